/*
 * Checks a SHA-1 implementation through its context calls, its text, path and open-file entry
 * points, and a separate one-block generator. Expected digests are either fixed hex strings or
 * computed at run time by OpenSSL over the same bytes, and both sides are compared as lowercase
 * hex. Small wrappers reduce the context, buffer and OpenSSL routes to a hex string, so one table
 * can drive two of them. A context goes through Init, any number of Updates and then End. The file
 * tests share a fixture that writes a known binary file into its own temporary directory and
 * removes the directory afterwards.
 */
#include "util/sha1.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

// Writes two digits per byte, high half first, so 0xA9 becomes "a9". The buffer must hold n bytes;
// the default of 20 is the size of a SHA-1 digest.
std::string Hex(const unsigned char* d, size_t n = 20) {
    static const char k[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += k[d[i] >> 4];
        s += k[d[i] & 15];
    }
    return s;
}

std::string ViaUpdate(const void* data, size_t len) {
    tSHA1Context ctx;
    SHA1_Init(&ctx);
    SHA1_Update(&ctx, data, len);
    unsigned char out[20];
    SHA1_End(&ctx, out);
    return Hex(out);
}

// The length is a signed int passed on unchanged, which lets tests hand over negative lengths and
// a null text.
std::string ViaBuffer(const char* text, int len) {
    unsigned char out[20];
    SHA1_ExecuteBuffer(text, len, out);
    return Hex(out);
}

std::string OpenSsl(const void* data, size_t len) {
    unsigned char out[20];
    SHA1(static_cast<const unsigned char*>(data), len, out);
    return Hex(out);
}

const char kEmpty[] = "da39a3ee5e6b4b0d3255bfef95601890afd80709";
const char kAbc[] = "a9993e364706816aba3e25717850c26c9cd0d89d";

TEST(Sha1, StandardDigests) {
    struct Case {
        const char* name;
        std::string text;
        const char* digest;
    };
    // These 56 characters sit on the padding boundary. SHA-1 adds one 0x80 byte and an 8-byte
    // length, so 55 + 9 = 64 fills one block exactly, while 56 + 9 = 65 spills into a second.
    const std::string m448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    const Case cases[] = {
        {"empty", "", kEmpty},
        {"abc", "abc", kAbc},
        {"55 bytes, one final block", m448.substr(0, 55), "47b172810795699fe739197d1a1f5960700242f1"},
        {"56 bytes, second block", m448, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"million a", std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ViaBuffer(c.text.c_str(), int(c.text.size())), c.digest);
        // One Update of the whole text, whatever its size, gives the same digest.
        EXPECT_EQ(ViaUpdate(c.text.data(), c.text.size()), c.digest);
    }
}

TEST(Sha1, ExecuteBufferStopsAtLengthOrNul) {
    // With the NUL the literal ends itself, the array has 8 bytes. Length 7 therefore reaches past
    // the inner NUL to the z, and length 100 exceeds the array, so the hash has to stop at the
    // NUL.
    const char text[] = "abc\0xyz";  // bytes after the NUL must not be hashed
    EXPECT_EQ(ViaBuffer(text, 100), kAbc);
    EXPECT_EQ(ViaBuffer(text, 7), kAbc);
    EXPECT_EQ(ViaBuffer("abcdef", 3), kAbc);
    // A zero or negative length and a null text all count as empty input and still produce a
    // digest.
    EXPECT_EQ(ViaBuffer("abc", 0), kEmpty);
    EXPECT_EQ(ViaBuffer("abc", -5), kEmpty);
    EXPECT_EQ(ViaBuffer(nullptr, 10), kEmpty);
}

TEST(Sha1, MatchesOpenSslInRandomPieces) {
    // The fixed seed repeats the same lengths, bytes and cuts on each run, so a failure can be
    // reproduced.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> byte(0, 255), length(0, 300), piece(0, 70);
    for (int round = 0; round < 400; ++round) {
        std::vector<unsigned char> data(size_t(length(rng)));
        for (auto& b : data) b = static_cast<unsigned char>(byte(rng));

        tSHA1Context ctx;
        SHA1_Init(&ctx);
        size_t at = 0;
        while (at < data.size()) {
            // A piece may be 0 bytes long, which checks that an empty Update changes nothing; the
            // loop then simply draws again. The cap keeps the last piece inside the data.
            size_t n = std::min(size_t(piece(rng)), data.size() - at);
            SHA1_Update(&ctx, data.data() + at, n);
            at += n;
        }
        unsigned char out[20];
        SHA1_End(&ctx, out);
        ASSERT_EQ(Hex(out), OpenSsl(data.data(), data.size())) << "length " << data.size();
    }
}

TEST(Sha1, RandomGeneratorCompressesOneBlock) {
    // A block already carrying the standard padding of "abc" compresses to its digest.
    unsigned char padded[64] = {'a', 'b', 'c', 0x80};
    // The last byte of the block is the low byte of the message length in bits: 3 bytes times 8 is
    // 24.
    padded[63] = 24;
    std::vector<unsigned char> counting(64);  // exact size: a read past 64 bytes trips ASan
    for (int i = 0; i < 64; ++i) counting[size_t(i)] = static_cast<unsigned char>(i);
    const unsigned char abc[] = {'a', 'b', 'c'};

    struct Case {
        const char* name;
        int flag;
        const unsigned char* data;
        int length;
        const char* digest;
    };
    // The first row shows that flag 0 starts from the standard SHA-1 words. The second differs
    // from the digest of "abc" because the rest of the block is plain zeros, without the 0x80 and
    // the length.
    const Case cases[] = {
        {"padded abc", 0, padded, 64, kAbc},
        {"short data zero-filled", 0, abc, 3, "97b2748b4f5bbcca5bc0e6ea2d40b4a07c6e08b8"},
        {"rotated start words", 1, abc, 3, "f0f0949b0268f9431247d78af2272f7c24871d96"},
        {"no data", 1, nullptr, 0, "dd40049049bec3ef358731c86e2fc429ff0bdd33"},
        {"length above 64 uses 64", 1, counting.data(), 1000, "20845cbf9f839c442bfeb7384c00c74ddd4b57a8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned char out[20];
        SHA1_RandomGenerator(c.flag, c.data, c.length, out);
        EXPECT_EQ(Hex(out), c.digest);
    }
}

class Sha1File : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = ::testing::TempDir() + "sha1_XXXXXX";
        // mkdtemp replaces the six X characters in place, so it needs the string's own writable
        // buffer, and the name is copied to dir_ only afterwards.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        // Not a multiple of the block size, with NUL bytes inside.
        for (int i = 0; i < 1000; ++i) content_.push_back(static_cast<unsigned char>(i * 7));
        path_ = dir_ + "/data.bin";
        FILE* f = fopen(path_.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fwrite(content_.data(), 1, content_.size(), f), content_.size());
        fclose(f);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string dir_, path_;
    std::vector<unsigned char> content_;
};

TEST_F(Sha1File, PathFormHashesEveryByte) {
    unsigned char out[20];
    SHA1_Execute(path_.c_str(), out);
    EXPECT_EQ(Hex(out), OpenSsl(content_.data(), content_.size()));

    const std::string empty = dir_ + "/empty.bin";
    fclose(fopen(empty.c_str(), "wb"));
    SHA1_Execute(empty.c_str(), out);
    EXPECT_EQ(Hex(out), kEmpty);
}

TEST_F(Sha1File, NoFileLeavesOutputUntouched) {
    unsigned char out[20];
    // A recognisable fill makes any write to the output visible, even one of zeros.
    memset(out, 0xA5, sizeof out);
    const std::string untouched = Hex(out);
    SHA1_Execute((dir_ + "/missing.bin").c_str(), out);
    EXPECT_EQ(Hex(out), untouched);
    // The cast picks the overload, since a bare nullptr would fit both the path and the FILE*
    // form.
    SHA1_Execute(static_cast<const char*>(nullptr), out);
    EXPECT_EQ(Hex(out), untouched);
    SHA1_Execute(static_cast<FILE*>(nullptr), out);
    EXPECT_EQ(Hex(out), untouched);
}

TEST_F(Sha1File, OpenFileHashedFromStartAndStaysOpen) {
    FILE* f = fopen(path_.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char skip[100];
    // Moves the position to byte 100, so a hash taken from the current position would miss the
    // start and fail the comparison.
    ASSERT_EQ(fread(skip, 1, sizeof skip, f), sizeof skip);

    unsigned char out[20];
    SHA1_Execute(f, out);
    EXPECT_EQ(Hex(out), OpenSsl(content_.data(), content_.size()));

    // Still usable by the caller.
    ASSERT_EQ(fseek(f, 0, SEEK_SET), 0);
    unsigned char first = 0;
    EXPECT_EQ(fread(&first, 1, 1, f), 1u);
    EXPECT_EQ(first, content_[0]);
    EXPECT_EQ(fclose(f), 0);
}

}  // namespace

/*
 * Checks the base64 encoder and decoder with fixed vectors, odd input, refused arguments and
 * random buffers compared with Python's output. The tests reach the C-style functions mostly
 * through Encode and Decode, which own the returned buffer and turn a null into the text "<null>",
 * so that a refusal can be compared like any other result. Refusals are tested by calling the
 * functions directly, because the null itself and the out-length matter there.
 */
#include "util/base64.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/hex.h"

namespace {

// The returned buffers are released with free, so a unique_ptr with its default delete would not
// match them.
struct Freed {
    void operator()(void* p) const { free(p); }
};

std::string Encode(const std::string& bytes, int* length = nullptr) {
    int n = -1;
    std::unique_ptr<char, Freed> text(
        base64(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()), &n));
    EXPECT_NE(text, nullptr);
    if (length != nullptr) *length = n;
    // EXPECT_NE records a failure and carries on, so the null has to be caught here before strlen
    // reads the text.
    if (text == nullptr) return "<null>";
    EXPECT_EQ(static_cast<size_t>(n), strlen(text.get()));
    return text.get();
}

// The decoded bytes, or "<null>".
std::string Decode(const std::string& text, int* length = nullptr) {
    int n = -1;
    std::unique_ptr<unsigned char, Freed> bytes(unbase64(text.data(), static_cast<int>(text.size()), &n));
    // Copied before the null check, so a caller also sees the length that came with a refusal.
    if (length != nullptr) *length = n;
    if (bytes == nullptr) return "<null>";
    // Built from the length and not from a terminator: decoded bytes may hold zeros.
    return std::string(reinterpret_cast<const char*>(bytes.get()), static_cast<size_t>(n));
}

TEST(Base64, Rfc4648VectorsBothWays) {
    const struct {
        const char* bytes;
        const char* text;
    } vectors[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                   {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.bytes);
        int length = -1;
        EXPECT_EQ(Encode(v.bytes, &length), v.text);
        EXPECT_EQ(length, static_cast<int>(strlen(v.text)));
        // The empty text is left out because unbase64 answers fewer than two characters with null,
        // which Decode would show as "<null>".
        if (strlen(v.text) > 1) {
            EXPECT_EQ(Decode(v.text), v.bytes);
        }
    }
}

TEST(Base64, HighBitBytesAndTheBasicAuthorisationForm) {
    // The explicit 5 keeps the zero byte inside the literal. FF FE 80 splits into the six-bit
    // values 63, 63, 58, 0, hence "//6A"; the two bytes left over give "AH8=".
    EXPECT_EQ(Encode(std::string("\xFF\xFE\x80\x00\x7F", 5)), "//6AAH8=");
    EXPECT_EQ(Encode("usuario:s\xEAnha"), "dXN1YXJpbzpz6m5oYQ==");
    EXPECT_EQ(Decode("//6AAH8="), std::string("\xFF\xFE\x80\x00\x7F", 5));
}

// Odd lengths and stray characters: out-length by the rule, whole groups
// decoded, the bytes no whole group fills zero.
TEST(Base64, UnbaseEdgeInputs) {
    // The expected lengths follow 3 * characters / 4 in whole numbers, less one for each '=' at
    // the end, and not below 0: "Zm9vYmE" gives 21 / 4 = 5, "QQ=" gives 9 / 4 - 1 = 1.
    const struct {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"Zm9vY", "foo"},                              // 5 characters: 3 bytes
        {"Zm9vYg", std::string("foo\0", 4)},           // 6: 4 bytes, the last one no group fills
        {"Zm9vYmE", std::string("foo\0\0", 5)},        // 7: 5 bytes
        {"QQ=", std::string("\0", 1)},                 // no whole group
        {"==", ""},                                    // out-length would be -1
        {"Zm9*", "fo@"},                               // '*' counts as 0, like 'A'
        {"Zm8=Zg==", std::string("fo\0f", 4)},         // '=' inside counts as 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int length = -1;
        // Compared as hex so that zero bytes show in a failure message. For "==" this also demands
        // an empty buffer and not a null.
        EXPECT_EQ(testsupport::ToHex(Decode(c.text, &length)), testsupport::ToHex(c.bytes));
        EXPECT_EQ(length, static_cast<int>(c.bytes.size()));
    }
}

TEST(Base64, TooShortAndBadArguments) {
    for (const char* text : {"", "Q"}) {
        // The message goes to standard output; each capture is ended by its GetCapturedStdout, so
        // every pass starts its own.
        testing::internal::CaptureStdout();
        int length = -1;
        EXPECT_EQ(unbase64(text, static_cast<int>(strlen(text)), &length), nullptr);
        EXPECT_EQ(length, 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "ERROR: You passed an invalid base64 string (too short). You get NULL back.\n");
    }
    int length = -1;
    EXPECT_EQ(base64(nullptr, 3, &length), nullptr);
    EXPECT_EQ(base64(reinterpret_cast<const unsigned char*>("abc"), -1, &length), nullptr);
    EXPECT_EQ(unbase64(nullptr, 8, &length), nullptr);
    EXPECT_EQ(length, 0);
}

// Random buffers against Python's base64 module, both ways.
TEST(Base64, RandomBuffersAgreeWithPython) {
    if (system("python3 -c 'import base64' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 not available";
    // A fixed seed gives the same buffers on every run, so a failure can be repeated.
    std::mt19937 generator(20260101);
    std::vector<std::string> buffers;
    std::ostringstream hexLines;
    for (int i = 0; i < 60; ++i) {
        std::string b(generator() % 200 + (i < 3 ? 0 : 1), '\0');
        // The first three buffers get the lengths 0, 1 and 2, one for each padding case; the
        // others have 1 to 200 bytes.
        if (i < 3) b.resize(static_cast<size_t>(i));
        for (char& c : b) c = static_cast<char>(generator() & 0xFF);
        buffers.push_back(b);
        // Every buffer takes one line, the empty one too, which keeps Python's output in step with
        // the vector.
        hexLines << testsupport::ToHex(b) << "\n";
    }
    testsupport::TempDir dir;
    const std::string input = dir.str() + "/buffers.hex";
    testsupport::WriteFile(input, hexLines.str());
    const std::string out = testsupport::Capture(
        "python3 -c 'import base64,sys\nfor l in open(sys.argv[1]):\n"
        " print(base64.b64encode(bytes.fromhex(l.strip())).decode())' " +
        input);
    std::istringstream lines(out);
    for (const std::string& b : buffers) {
        std::string expected;
        // Fatal, since without a line from Python there is nothing left to compare.
        ASSERT_TRUE(std::getline(lines, expected));
        SCOPED_TRACE(testsupport::ToHex(b));
        EXPECT_EQ(Encode(b), expected);
        if (expected.size() > 1) {
            EXPECT_EQ(testsupport::ToHex(Decode(expected)), testsupport::ToHex(b));
        }
    }
}

}  // namespace

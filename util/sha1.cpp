#include "util/sha1.h"

#include <cstring>

namespace {

const uint32_t kInitial[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};

inline uint32_t Rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t LoadBE(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void StoreBE(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// The schedule is kept as a 16-word ring: W[t] only needs the last 16 words.
#define SHA1_LOAD(i) (w[i] = LoadBE(p + 4 * (i)))
#define SHA1_NEXT(i) \
    (w[(i) & 15] = Rol(w[((i) + 13) & 15] ^ w[((i) + 8) & 15] ^ w[((i) + 2) & 15] ^ w[(i) & 15], 1))

#define SHA1_CH(b, c, d) ((d) ^ ((b) & ((c) ^ (d))))
#define SHA1_PAR(b, c, d) ((b) ^ (c) ^ (d))
#define SHA1_MAJ(b, c, d) (((b) & (c)) + ((d) & ((b) ^ (c))))

#define SHA1_ROUND(f, k, a, b, c, d, e, wv) \
    do {                                    \
        e += Rol(a, 5) + f(b, c, d) + (k) + (wv); \
        b = Rol(b, 30);                     \
    } while (0)

#define R0(a, b, c, d, e, i) SHA1_ROUND(SHA1_CH, 0x5A827999u, a, b, c, d, e, SHA1_LOAD(i))
#define R1(a, b, c, d, e, i) SHA1_ROUND(SHA1_CH, 0x5A827999u, a, b, c, d, e, SHA1_NEXT(i))
#define R2(a, b, c, d, e, i) SHA1_ROUND(SHA1_PAR, 0x6ED9EBA1u, a, b, c, d, e, SHA1_NEXT(i))
#define R3(a, b, c, d, e, i) SHA1_ROUND(SHA1_MAJ, 0x8F1BBCDCu, a, b, c, d, e, SHA1_NEXT(i))
#define R4(a, b, c, d, e, i) SHA1_ROUND(SHA1_PAR, 0xCA62C1D6u, a, b, c, d, e, SHA1_NEXT(i))

// Five rounds rotate the roles of a..e back to where they started.
#define FIVE(R, i)              \
    R(a, b, c, d, e, (i));      \
    R(e, a, b, c, d, (i) + 1);  \
    R(d, e, a, b, c, (i) + 2);  \
    R(c, d, e, a, b, (i) + 3);  \
    R(b, c, d, e, a, (i) + 4)

void Compress(uint32_t h[5], const uint8_t* p, size_t blocks) {
    uint32_t w[16];
    while (blocks--) {
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        FIVE(R0, 0);
        FIVE(R0, 5);
        FIVE(R0, 10);
        R0(a, b, c, d, e, 15);
        R1(e, a, b, c, d, 16);
        R1(d, e, a, b, c, 17);
        R1(c, d, e, a, b, 18);
        R1(b, c, d, e, a, 19);
        FIVE(R2, 20);
        FIVE(R2, 25);
        FIVE(R2, 30);
        FIVE(R2, 35);
        FIVE(R3, 40);
        FIVE(R3, 45);
        FIVE(R3, 50);
        FIVE(R3, 55);
        FIVE(R4, 60);
        FIVE(R4, 65);
        FIVE(R4, 70);
        FIVE(R4, 75);
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
        p += 64;
    }
}

#undef FIVE
#undef R0
#undef R1
#undef R2
#undef R3
#undef R4
#undef SHA1_ROUND
#undef SHA1_MAJ
#undef SHA1_PAR
#undef SHA1_CH
#undef SHA1_NEXT
#undef SHA1_LOAD

void WriteDigest(const uint32_t h[5], unsigned char out[20]) {
    for (int i = 0; i < 5; ++i) StoreBE(out + 4 * i, h[i]);
}

void HashStream(FILE* file, unsigned char out[20]) {
    tSHA1Context ctx;
    SHA1_Init(&ctx);
    unsigned char buf[4096];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, file)) > 0) SHA1_Update(&ctx, buf, got);
    SHA1_End(&ctx, out);
}

}  // namespace

void SHA1_Init(tSHA1Context* ctx) {
    memcpy(ctx->dwH, kInitial, sizeof ctx->dwH);
    ctx->qwBits = 0;
    memset(ctx->abBlock, 0, sizeof ctx->abBlock);
    ctx->bUsed = 0;
}

void SHA1_Update(tSHA1Context* ctx, const void* data, size_t length) {
    if (length == 0 || data == nullptr) return;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    ctx->qwBits += uint64_t(length) << 3;

    if (ctx->bUsed > 0) {
        size_t room = 64 - ctx->bUsed;
        if (length < room) {
            memcpy(ctx->abBlock + ctx->bUsed, p, length);
            ctx->bUsed = uint8_t(ctx->bUsed + length);
            return;
        }
        memcpy(ctx->abBlock + ctx->bUsed, p, room);
        Compress(ctx->dwH, ctx->abBlock, 1);
        ctx->bUsed = 0;
        p += room;
        length -= room;
    }
    // Whole blocks straight from the caller's memory, no copy.
    size_t blocks = length / 64;
    if (blocks > 0) {
        Compress(ctx->dwH, p, blocks);
        p += blocks * 64;
        length -= blocks * 64;
    }
    if (length > 0) {
        memcpy(ctx->abBlock, p, length);
        ctx->bUsed = uint8_t(length);
    }
}

void SHA1_End(tSHA1Context* ctx, unsigned char out[20]) {
    uint8_t used = ctx->bUsed;
    ctx->abBlock[used++] = 0x80;
    if (used > 56) {
        memset(ctx->abBlock + used, 0, 64 - used);
        Compress(ctx->dwH, ctx->abBlock, 1);
        used = 0;
    }
    memset(ctx->abBlock + used, 0, 56 - used);
    uint64_t bits = ctx->qwBits;
    StoreBE(ctx->abBlock + 56, uint32_t(bits >> 32));
    StoreBE(ctx->abBlock + 60, uint32_t(bits));
    Compress(ctx->dwH, ctx->abBlock, 1);
    ctx->bUsed = 0;
    WriteDigest(ctx->dwH, out);
}

void SHA1_ExecuteBuffer(const char* text, int length, unsigned char out[20]) {
    tSHA1Context ctx;
    SHA1_Init(&ctx);
    if (text != nullptr && length > 0) SHA1_Update(&ctx, text, strnlen(text, size_t(length)));
    SHA1_End(&ctx, out);
}

void SHA1_Execute(const char* path, unsigned char out[20]) {
    if (path == nullptr) return;
    FILE* file = fopen(path, "rb");
    if (file == nullptr) return;
    HashStream(file, out);
    fclose(file);
}

void SHA1_Execute(FILE* file, unsigned char out[20]) {
    if (file == nullptr) return;
    rewind(file);
    HashStream(file, out);
}

void SHA1_RandomGenerator(int flag, const unsigned char* data, int length, unsigned char out[20]) {
    uint32_t h[5];
    for (int i = 0; i < 5; ++i) h[i] = flag ? kInitial[(i + 1) % 5] : kInitial[i];
    uint8_t block[64] = {};
    if (data != nullptr && length > 0) memcpy(block, data, length > 64 ? 64 : size_t(length));
    Compress(h, block, 1);
    WriteDigest(h, out);
}

// SHA-1 (FIPS 180-4): incremental context plus one-call forms. Used for the
// NFC-e QR code hash; the library carries its own code so it needs no crypto
// dependency at run time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct tSHA1Context {
    uint32_t dwH[5];        // chaining words H0..H4
    uint64_t qwBits;        // message length absorbed so far, in bits
    uint8_t abBlock[64];    // current message block
    uint8_t bUsed;          // bytes held in abBlock (0..64)
};

void SHA1_Init(tSHA1Context* ctx);
// Absorbs length bytes of data; any length, any number of calls.
void SHA1_Update(tSHA1Context* ctx, const void* data, size_t length);
// Pads and writes the 20-byte digest (H0's high byte first). Init again before reuse.
void SHA1_End(tSHA1Context* ctx, unsigned char out[20]);

// Digest of text up to length bytes or its NUL, whichever comes first.
void SHA1_ExecuteBuffer(const char* text, int length, unsigned char out[20]);

// Digest of a file's bytes; out is left untouched when the file cannot be opened.
void SHA1_Execute(const char* path, unsigned char out[20]);
// Digest of an open file from its start; the file stays open. A null file writes nothing.
void SHA1_Execute(FILE* file, unsigned char out[20]);

// One compression of data (at most 64 bytes used, zero-padded, no length
// padding); with flag set the chaining words start rotated (H1..H4, H0).
void SHA1_RandomGenerator(int flag, const unsigned char* data, int length, unsigned char out[20]);

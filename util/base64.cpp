#include "util/base64.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

unsigned SextetOf(char c) {
    const char* at = c != '\0' ? strchr(kAlphabet, c) : nullptr;
    return at != nullptr ? static_cast<unsigned>(at - kAlphabet) : 0;
}

void OutOfMemory(const char* who) {
    printf("ERROR: %s could not allocate enough memory.\n", who);
    printf("I must stop because I could not get enough\n");
}

}  // namespace

char* base64(const unsigned char* data, int length, int* outLength) {
    if (outLength != nullptr) *outLength = 0;
    if (length < 0 || (data == nullptr && length > 0)) return nullptr;
    // Long long: 4 x ceil(length / 3) passes an int for lengths near its top.
    const long long size = 4LL * ((static_cast<long long>(length) + 2) / 3);
    if (size >= 0x7FFFFFFF) {
        OutOfMemory("base64");
        return nullptr;
    }
    if (outLength != nullptr) *outLength = static_cast<int>(size);
    char* out = static_cast<char*>(malloc(static_cast<size_t>(size) + 1));
    if (out == nullptr) {
        OutOfMemory("base64");
        return nullptr;
    }
    char* p = out;
    int i = 0;
    for (; i + 2 < length; i += 3) {
        const unsigned v = static_cast<unsigned>(data[i]) << 16 | static_cast<unsigned>(data[i + 1]) << 8 | data[i + 2];
        *p++ = kAlphabet[v >> 18];
        *p++ = kAlphabet[(v >> 12) & 63];
        *p++ = kAlphabet[(v >> 6) & 63];
        *p++ = kAlphabet[v & 63];
    }
    if (i < length) {
        const bool two = i + 1 < length;
        const unsigned v = static_cast<unsigned>(data[i]) << 16 | (two ? static_cast<unsigned>(data[i + 1]) << 8 : 0);
        *p++ = kAlphabet[v >> 18];
        *p++ = kAlphabet[(v >> 12) & 63];
        *p++ = two ? kAlphabet[(v >> 6) & 63] : '=';
        *p++ = '=';
    }
    *p = '\0';
    return out;
}

unsigned char* unbase64(const char* text, int length, int* outLength) {
    if (outLength != nullptr) *outLength = 0;
    if (length <= 1) {
        printf("ERROR: You passed an invalid base64 string (too short). You get NULL back.\n");
        return nullptr;
    }
    if (text == nullptr) return nullptr;
    const int padding = (text[length - 1] == '=') + (text[length - 2] == '=');
    long long size = static_cast<long long>(length) * 3 / 4 - padding;
    if (size < 0) size = 0;  // "==" alone
    // Zeroed: a short or odd-length text leaves bytes that no group fills.
    unsigned char* out = static_cast<unsigned char*>(calloc(static_cast<size_t>(size) + 1, 1));
    if (out == nullptr) {
        OutOfMemory("unbase64");
        return nullptr;
    }
    long long at = 0;
    for (int i = 0; i + 3 < length && at < size; i += 4) {
        const unsigned v = SextetOf(text[i]) << 18 | SextetOf(text[i + 1]) << 12 | SextetOf(text[i + 2]) << 6 |
                           SextetOf(text[i + 3]);
        const unsigned char bytes[3] = {static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 8),
                                        static_cast<unsigned char>(v)};
        for (int k = 0; k < 3 && at < size; ++k) out[at++] = bytes[k];
    }
    if (outLength != nullptr) *outLength = static_cast<int>(size);
    return out;
}

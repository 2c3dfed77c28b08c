#include "util/helpers.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "util/text.h"

namespace {

// Integer value of a decimal text the way strtol reads it, clamped to int.
int ParseInt(const char* text) {
    if (text == nullptr) return 0;
    long v = strtol(text, nullptr, 10);
    if (v > 1000000000L) return 1000000000;
    if (v < -1000000000L) return -1000000000;
    return int(v);
}

}  // namespace

unsigned int dwValidaString(const char* text, int limit, int mandatory, int mode) {
    if (text == nullptr) return mandatory == 1 ? 0 : 1;
    size_t len = strlen(text);
    if (limit < 0) return 0;
    size_t lim = size_t(limit);
    if (mode == 2 ? len != lim : len > lim) return 0;
    if (mandatory == 1 && len == 0) return 0;
    return 1;
}

int iTenPow(int n) {
    if (n < 0) return 0;
    if (n >= 32) return 0;  // 10^32 is a multiple of 2^32
    uint32_t v = 1;
    for (int i = 0; i < n; ++i) v *= 10u;
    return int(v);
}

int64_t iTenPow64(int n) {
    if (n < 0) return 0;
    if (n >= 64) return 0;  // 10^64 is a multiple of 2^64
    uint64_t v = 1;
    for (int i = 0; i < n; ++i) v *= 10u;
    return int64_t(v);
}

int64_t iConvertBase(const char* text, const char* places, int target) {
    const size_t kWork = 63;
    if (text == nullptr) text = "";
    int64_t shift = int64_t(target) - ParseInt(places);
    int64_t len = int64_t(strlen(text));
    int64_t outLen = len + shift;
    if (outLen <= 0) return 0;
    if (outLen > int64_t(kWork)) return 0;  // never cut into a different number

    char work[kWork + 1];
    if (shift >= 0) {
        memcpy(work, text, size_t(len));
        memset(work + len, '0', size_t(shift));
    } else {
        memcpy(work, text, size_t(outLen));
    }
    work[outLen] = '\0';
    return strtoll(work, nullptr, 10);
}

int iConvertDecimalPlaces(const char* src, char* dst, int size, int from, int to) {
    if (dst == nullptr || size <= 0) return 0;
    if (src == nullptr) src = "";
    int64_t len = int64_t(strlen(src));
    int64_t outLen = len - int64_t(from) + int64_t(to);
    if (outLen + 1 > int64_t(size)) return 0;
    if (outLen < 0) outLen = 0;  // more to drop than the text has

    if (outLen <= len) {
        // Same places or fewer: a prefix of src (memmove: dst may be src).
        orvan::CopyTextN(dst, size_t(size), src, size_t(outLen));
    } else {
        orvan::CopyTextN(dst, size_t(size), src, size_t(len));
        memset(dst + len, '0', size_t(outLen - len));
        dst[outLen] = '\0';
    }
    return 1;
}

void vTrimNonNum(char* text) {
    if (text == nullptr) return;
    char* out = text;
    for (const char* p = text; *p != '\0'; ++p)
        if (isdigit_utils(static_cast<unsigned char>(*p))) *out++ = *p;
    *out = '\0';
}

void vTrimFormatNum(char* text, int target, size_t cap) {
    if (text == nullptr || cap == 0) return;
    char work[257];
    if (strnlen(text, sizeof work) >= sizeof work) {
        text[0] = '\0';
        return;
    }
    orvan::CopyText(work, sizeof work, text);

    int decimals = 2;
    const char* sep = strpbrk(work, ".,");
    if (sep != nullptr && sep[1] != '\0') decimals = int(strlen(sep + 1));

    vTrimNonNum(work);
    char out[256];
    if (!iConvertDecimalPlaces(work, out, sizeof out, decimals, target) || !orvan::CopyText(text, cap, out))
        text[0] = '\0';
}

int isdigit_utils(int c) { return c >= '0' && c <= '9' ? 1 : 0; }

int STR_TO_HEX(const unsigned char* bytes, int n, char* out) {
    static const char kDigits[] = "0123456789ABCDEF";
    if (bytes == nullptr || out == nullptr || n <= 0) return 1;
    for (int i = 0; i < n; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
    out[2 * n] = '\0';
    return 1;
}

void vSleep(long ms) {
    if (ms <= 0) return;
    timespec left;
    left.tv_sec = ms / 1000;
    left.tv_nsec = (ms % 1000) * 1000000L;
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

long long MonotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

char* strtokEx(char* text, char delimiter) {
    static char* s_line = nullptr;
    static size_t s_length = 0;
    if (text != nullptr) {
        s_line = text;
        s_length = strlen(text);
    }
    if (s_line == nullptr) return nullptr;

    char* start = s_line;
    for (size_t i = 0; i < s_length; ++i) {
        if (s_line[i] == '\0') {
            start = s_line + i + 1;  // delimiter cut by an earlier call
        } else if (s_line[i] == delimiter) {
            s_line[i] = '\0';
            return start;
        }
    }
    return nullptr;
}

#include "util/text.h"

#include <cstdio>
#include <cstring>

namespace orvan {

bool CopyTextN(char* dst, size_t cap, const char* src, size_t n) {
    if (dst == nullptr || cap == 0) return src == nullptr || n == 0 || *src == '\0';
    if (src == nullptr) {
        dst[0] = '\0';
        return true;
    }
    size_t len = strnlen(src, n);
    bool whole = true;
    if (len >= cap) {
        len = cap - 1;
        whole = false;
    }
    memmove(dst, src, len);
    dst[len] = '\0';
    return whole && (len == n || src[len] == '\0');
}

bool CopyText(char* dst, size_t cap, const char* src) {
    return CopyTextN(dst, cap, src, static_cast<size_t>(-1));
}

bool AppendText(char* dst, size_t cap, const char* src) {
    if (dst == nullptr || cap == 0) return src == nullptr || *src == '\0';
    size_t used = strnlen(dst, cap);
    if (used >= cap) {  // no terminator inside the field: repair, report
        dst[cap - 1] = '\0';
        return false;
    }
    return CopyText(dst + used, cap - used, src);
}

bool FormatTextV(char* dst, size_t cap, const char* fmt, va_list ap) {
    if (dst == nullptr || cap == 0) return false;
    int n = vsnprintf(dst, cap, fmt, ap);
    if (n < 0) {
        dst[0] = '\0';
        return false;
    }
    return static_cast<size_t>(n) < cap;
}

bool FormatText(char* dst, size_t cap, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    bool ok = FormatTextV(dst, cap, fmt, ap);
    va_end(ap);
    return ok;
}

bool AppendFormat(char* dst, size_t cap, const char* fmt, ...) {
    if (dst == nullptr || cap == 0) return false;
    size_t used = strnlen(dst, cap);
    if (used >= cap) {
        dst[cap - 1] = '\0';
        return false;
    }
    va_list ap;
    va_start(ap, fmt);
    bool ok = FormatTextV(dst + used, cap - used, fmt, ap);
    va_end(ap);
    return ok;
}

}  // namespace orvan

namespace orvan {

bool AppendData(char* dst, size_t cap, const char* src) {
    if (cap == 0) return false;
    size_t n = strnlen(dst, cap);
    if (n >= cap) return false;
    if (src == nullptr) return true;
    for (; *src != '\0'; ++src) {
        if (n + 1 >= cap) {
            dst[n] = '\0';
            return false;
        }
        dst[n++] = NeutralByte(*src);
    }
    dst[n] = '\0';
    return true;
}

}  // namespace orvan

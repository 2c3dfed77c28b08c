// Command lengths by prefix byte.
#include "sim_measure.h"

namespace orvan::sim::detail {

namespace {

const Span kNeedMore{0, false};

Span Whole(size_t total, size_t have) { return Span{total, total <= have}; }

// GS k function A data ends at NUL, at the first byte its symbology cannot
// hold, or at its fixed digit count: the library ends these with LF, not NUL.
bool BarcodeAChar(uint8_t m, uint8_t c) {
    const bool digit = c >= '0' && c <= '9';
    switch (m) {
    case 4:
        return digit || (c >= 'A' && c <= 'Z') || c == ' ' || c == '$' || c == '%' || c == '*' ||
               c == '+' || c == '-' || c == '.' || c == '/';
    case 6:
        return digit || (c >= 'A' && c <= 'D') || (c >= 'a' && c <= 'd') || c == '$' || c == '+' ||
               c == '-' || c == '.' || c == '/' || c == ':';
    default:
        return digit;
    }
}

size_t BarcodeAMax(uint8_t m) {
    switch (m) {
    case 0:
    case 1:
        return 12;
    case 2:
        return 13;
    case 3:
        return 8;
    default:
        return 255;
    }
}

Span MeasureBarcode(const uint8_t* p, size_t n) {
    if (n < 3) return kNeedMore;
    const uint8_t m = p[2];
    if (m <= 6) {
        const size_t max = BarcodeAMax(m);
        size_t count = 0;
        for (size_t i = 3;; ++i, ++count) {
            if (i >= n) return kNeedMore;
            if (p[i] == 0) return Span{i + 1, true};
            if (count == max || !BarcodeAChar(m, p[i])) return Span{i, true};
        }
    }
    if (m >= 65) {
        if (n < 4) return kNeedMore;
        return Whole(4 + size_t{p[3]}, n);
    }
    return Span{3, true};
}

Span MeasureEsc(const uint8_t* p, size_t n) {
    if (n < 2) return kNeedMore;
    const uint8_t c = p[1];
    if (c == 0x0C) return Span{2, true};  // ESC FF
    if (c < 0x20) return Span{1, true};   // a lone ESC before another command
    switch (c) {
    case '2': case '<': case '@': case 'L': case 'S': case 'i': case 'm': case 'v':
        return Span{2, true};
    case ' ': case '!': case '%': case '-': case '3': case '=': case '?': case 'E': case 'F':
    case 'G': case 'J': case 'K': case 'M': case 'R': case 'T': case 'U': case 'V': case 'a':
    case 'd': case 'e': case 'r': case 't': case 'u': case '{':
        return Whole(3, n);
    case '$': case '\\': case 'c': case 'f':
        return Whole(4, n);
    case 'p':
        return Whole(5, n);
    case 'W':
        return Whole(10, n);
    case '(':
        if (n < 5) return kNeedMore;
        return Whole(5 + U16(p + 3), n);
    case '*': {
        if (n < 5) return kNeedMore;
        const size_t per = (p[2] == 32 || p[2] == 33) ? 3 : 1;
        return Whole(5 + U16(p + 3) * per, n);
    }
    case 'D':  // tab stops: up to NUL, at most 32 of them
        for (size_t i = 2; i < n; ++i) {
            if (p[i] == 0) return Span{i + 1, true};
            if (i - 2 == 32) return Span{i, true};
        }
        return kNeedMore;
    case '&': {  // user characters c1..c2, each x columns of y bytes
        if (n < 5) return kNeedMore;
        size_t pos = 5;
        for (int code = p[3]; code <= p[4]; ++code) {
            if (pos >= n) return kNeedMore;
            pos += 1 + size_t{p[2]} * p[pos];
        }
        return Whole(pos, n);
    }
    default:
        return Span{2, true};
    }
}

Span MeasureGs(const uint8_t* p, size_t n) {
    if (n < 2) return kNeedMore;
    const uint8_t c = p[1];
    if (c < 0x20) return Span{1, true};
    switch (c) {
    case ':': case 'c':
        return Span{2, true};
    case '!': case '/': case 'B': case 'E': case 'H': case 'I': case 'T': case 'a': case 'b':
    case 'f': case 'h': case 'j': case 'r': case 'w':
        return Whole(3, n);
    case '$': case 'L': case 'P': case 'W': case '\\':
        return Whole(4, n);
    case '^': case 'z':
        return Whole(5, n);
    case 'g':
        return Whole(6, n);
    case 'V': {
        if (n < 3) return kNeedMore;
        const uint8_t m = p[2];
        const bool feed = m == 65 || m == 66 || m == 97 || m == 98 || m == 103 || m == 104;
        return Whole(feed ? 4 : 3, n);
    }
    case 'C': {
        if (n < 3) return kNeedMore;
        const uint8_t m = p[2];
        if (m == '0' || m == 0 || m == '2' || m == 2) return Whole(5, n);
        if (m == '1' || m == 1) return Whole(9, n);
        return Whole(3, n);
    }
    case '(':
        if (n < 5) return kNeedMore;
        return Whole(5 + U16(p + 3), n);
    case '8':
        if (n < 7) return kNeedMore;
        return Whole(7 + U32(p + 3), n);
    case '*':
        if (n < 4) return kNeedMore;
        return Whole(4 + size_t{p[2]} * p[3] * 8, n);
    case 'v': case 'Q':
        if (n < 3) return kNeedMore;
        if (p[2] != '0') return Span{2, true};
        if (n < 8) return kNeedMore;
        return Whole(8 + U16(p + 4) * U16(p + 6), n);
    case 'k':
        return MeasureBarcode(p, n);
    default:
        return Span{2, true};
    }
}

Span MeasureFs(const uint8_t* p, size_t n) {
    if (n < 2) return kNeedMore;
    const uint8_t c = p[1];
    if (c < 0x20) return Span{1, true};
    switch (c) {
    case '&': case '.':
        return Span{2, true};
    case '!': case '-': case 'C': case 'W':
        return Whole(3, n);
    case 'S': case '?': case 'p':
        return Whole(4, n);
    case '2':
        return Whole(76, n);
    case '(':
        if (n < 5) return kNeedMore;
        return Whole(5 + U16(p + 3), n);
    case 'a':
        if (n < 3) return kNeedMore;
        return Whole(p[2] == '0' ? 4 : 3, n);
    case 'g':
        if (n < 3) return kNeedMore;
        if (p[2] == '1') {
            if (n < 10) return kNeedMore;
            return Whole(10 + U16(p + 8), n);
        }
        return Whole(p[2] == '2' ? 10 : 3, n);
    case 'q': {  // n images, each xL xH yL yH and x * y * 8 bytes
        if (n < 3) return kNeedMore;
        size_t pos = 3;
        for (int k = 0; k < p[2]; ++k) {
            // Past the data we have, the length so far is at least a lower bound.
            if (pos + 4 > n) return pos > n ? Span{pos, false} : kNeedMore;
            pos += 4 + U16(p + pos) * U16(p + pos + 2) * 8;
        }
        return Whole(pos, n);
    }
    default:
        return Span{2, true};
    }
}

Span MeasureDle(const uint8_t* p, size_t n) {
    if (n < 2) return kNeedMore;
    switch (p[1]) {
    case 0x04: {
        if (n < 3) return kNeedMore;
        const uint8_t k = p[2];
        return Whole(k == 0 || k == 7 || k == 8 || k == 18 ? 4 : 3, n);
    }
    case 0x05:
        return Whole(3, n);
    case 0x14: {
        if (n < 3) return kNeedMore;
        const uint8_t fn = p[2];
        return Whole(fn == 1 || fn == 2 || fn == 3 ? 5 : fn == 7 ? 4 : fn == 8 ? 10 : 3, n);
    }
    default:
        return Span{1, true};
    }
}

}  // namespace

Span Measure(const uint8_t* p, size_t n) {
    switch (p[0]) {
    case kEsc: return MeasureEsc(p, n);
    case kGs: return MeasureGs(p, n);
    case kFs: return MeasureFs(p, n);
    case kDle: return MeasureDle(p, n);
    default: return Span{1, true};
    }
}

}  // namespace orvan::sim::detail

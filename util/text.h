// Bounded text helpers: every copy, append and format into a fixed field goes
// through these, so a long input is cut (and reported) instead of overrunning.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace orvan {

// Copies src into dst (capacity cap bytes, terminator included).
// Returns false when src had to be cut. A null src gives an empty text.
bool CopyText(char* dst, size_t cap, const char* src);

// As CopyText, taking at most n bytes of src.
bool CopyTextN(char* dst, size_t cap, const char* src, size_t n);

// Appends src to the text already in dst. Returns false when cut.
bool AppendText(char* dst, size_t cap, const char* src);

// snprintf into dst. Returns false when the result was cut.
bool FormatText(char* dst, size_t cap, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
bool FormatTextV(char* dst, size_t cap, const char* fmt, va_list ap);

// Appends a formatted text. Returns false when cut.
bool AppendFormat(char* dst, size_t cap, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

template <size_t N>
inline bool CopyField(char (&dst)[N], const char* src) { return CopyText(dst, N, src); }

template <size_t N>
inline bool AppendField(char (&dst)[N], const char* src) { return AppendText(dst, N, src); }

}  // namespace orvan

namespace orvan {

// Data that goes into tag-language text (names, codes, messages, URLs read
// from a sale, a file or a peer) must never act as markup: '<' becomes 0x8B
// and control bytes other than LF, CR and TAB (and 7F) become a blank.
// Appends the neutralised src to the text in dst; false when cut.
bool AppendData(char* dst, size_t cap, const char* src);
// The same for one byte, in place.
inline char NeutralByte(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u == '<') return static_cast<char>(0x8B);
    if ((u < 0x20 && u != '\n' && u != '\r' && u != '\t') || u == 0x7F) return ' ';
    return c;
}

}  // namespace orvan

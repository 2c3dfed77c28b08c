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

// Small number and text helpers shared by every subsystem: caller text checks,
// moving the implied decimal point of digit texts, hex output, sleeping.
#pragma once

#include <cstddef>
#include <cstdint>

// 1 when text is acceptable for a field of limit characters: mode 2 asks for
// exactly limit characters, any other mode for at most limit; mandatory 1
// rejects a null or empty text. A null text is accepted when not mandatory.
unsigned int dwValidaString(const char* text, int limit, int mandatory, int mode);

// 10^n; 0 for negative n. Wraps modulo 2^32 (2^64) past 10^9 (10^18).
int iTenPow(int n);
int64_t iTenPow64(int n);

// Value of a digit text carrying `places` implied decimals, rescaled to `target`
// decimals (zeros added or trailing digits dropped, never rounded). 0 when the
// rescaled text would exceed 63 characters.
int64_t iConvertBase(const char* text, const char* places, int target);

// The same rescaling into dst (size bytes, NUL included). 0 and dst untouched
// when the result does not fit.
int iConvertDecimalPlaces(const char* src, char* dst, int size, int from, int to);

// Keeps only '0'..'9', in order.
void vTrimNonNum(char* text);

// Turns a number text ("1.234", "1,65", "18") into a digit text with target
// implied decimals. The decimals are the characters after the first '.' or
// ','; none (or a trailing separator) means 2. The text is emptied when it is
// longer than 256 characters or the result does not fit in cap bytes.
void vTrimFormatNum(char* text, int target, size_t cap = 256);

int isdigit_utils(int c);

// Writes n bytes as 2n upper-case hex digits plus NUL (out holds 2n + 1 bytes).
// n <= 0 leaves out as it was. Always 1.
int STR_TO_HEX(const unsigned char* bytes, int n, char* out);

// Sleeps ms milliseconds, resuming after signals for the time left.
void vSleep(long ms);

// Milliseconds from a monotonic clock, for time-outs; not wall-clock time.
long long MonotonicMs();

// Tokenizer over one remembered line (not re-entrant): returns each field that
// a delimiter ends, empty ones included, then null. The text after the last
// delimiter is never returned. A null text continues the remembered line.
char* strtokEx(char* text, char delimiter);

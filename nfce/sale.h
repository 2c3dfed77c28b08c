// Number texts of the sale operations: how a caller's digits become the
// centavos, ten-thousandths and hundredths the sale record keeps, and the
// item arithmetic. Pure functions, shared by the operations and their tests.
#pragma once

#include <cstdint>

namespace orvan {

// The largest amount the record supports: 15 significant digits.
constexpr int64_t kMaxSaleAmount = 999999999999999LL;

// A whole number read the way a C conversion reads it (blanks, sign, digits up
// to the first other character), saturating at the int range instead of
// wrapping. Null or no digits reads as 0.
int ReadCount(const char* text);

// The digits of text (every other character dropped, leading zeros too),
// rescaled from the decimals the caller gave (a text, read by ReadCount) to
// target decimals: zeros appended, or surplus trailing digits dropped.
// False when the rescaled number has more than 15 digits.
bool RescaleDigits(const char* text, const char* decimals, int target, int64_t* out);

// ICMS rate: F, I, N (any case) first give -1, -2, -3; otherwise the text's
// digits as hundredths of a percent. False when they pass 15 digits.
bool IcmsRate(const char* text, int32_t* out);

// PIS or COFINS rate scaled to target decimals (the text's decimals are the
// characters after its first '.' or ','; none means 2). False above the
// 32-bit range.
bool TaxRate(const char* text, int target, int32_t* out);

// qCom x vUnCom / 10,000, truncated toward zero. False past 15 digits.
bool ItemGrossTotal(int64_t qCom, int64_t vUnCom, int64_t* out);

// value x rate / 10,000, truncated toward zero. False past 15 digits.
bool ApplyRate(int64_t value, int64_t rate, int64_t* out);

}  // namespace orvan

// Layout code from the configuration file, money and quantity texts and the
// NFC-e item line.
#include "nfce/layout.h"

#include <cstring>

#include "core/config.h"
#include "core/orvanlink.h"
#include "util/text.h"

using namespace orvan;

namespace {

constexpr int kWidths[kLayoutCount] = {35, 42, 42, 48, 56, 64};

constexpr ST_ITEM_COLUMNS kColumns[kLayoutCount] = {
    {5, 15, 19, 27, 34}, {5, 23, 27, 35, 41}, {5, 23, 27, 35, 41},
    {5, 28, 32, 40, 47}, {5, 36, 40, 48, 55}, {5, 44, 48, 56, 63},
};

constexpr size_t kMaxIntegerText = 15;
constexpr size_t kMaxQuantityText = 19;
constexpr size_t kConfigValueSize = 1025;

bool Contains(const char* text, const char* const* codes, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (strstr(text, codes[i]) != nullptr) return true;
    return false;
}

// The integer part with a point before every group of three digits from the
// right; a minus sign stays in front of the digits.
std::string GroupThousands(long long value) {
    std::string text = to_string<long long>(value);
    const size_t digitsFrom = text[0] == '-' ? 1 : 0;
    for (long long pos = static_cast<long long>(text.size()) - 3; pos > static_cast<long long>(digitsFrom);
         pos -= 3)
        text.insert(static_cast<size_t>(pos), ".");
    return text;
}

// Magnitude of value % base as digits, so a negative value gives no second sign.
unsigned long long Fraction(long long value, long long base) {
    const long long r = value % base;
    return static_cast<unsigned long long>(r < 0 ? -r : r);
}

// Writes text from column start on; columns outside 0 to width - 1 are skipped.
void Put(char* line, int width, long long start, const char* text) {
    for (long long col = start; *text != '\0'; ++text, ++col)
        if (col >= 0 && col < width) line[col] = *text;
}

long long Len(const char* text) { return static_cast<long long>(strlen(text)); }

}  // namespace

namespace orvan {

int LayoutWidth(int layout) { return kWidths[NormalLayout(layout) - 1]; }

bool LayoutCondensed(int layout) {
    const int l = NormalLayout(layout);
    return l == 3 || l == 5 || l == 6;
}

const ST_ITEM_COLUMNS& LayoutColumns(int layout) { return kColumns[NormalLayout(layout) - 1]; }

template <>
std::string to_string<long long>(long long value) {
    // Built from the unsigned magnitude, so the most negative value has a text too.
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    char digits[24];
    size_t n = sizeof digits;
    digits[--n] = '\0';
    do {
        digits[--n] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) digits[--n] = '-';
    return std::string(digits + n);
}

}  // namespace orvan

int COrvanlink::dwNFCeObterModeloImpressora() {
    char model[kConfigValueSize] = "";
    char font[kConfigValueSize] = "";
    CMarkup xml;
    if (!LoadNaoFiscal(xml)) return 5;
    if (xml.FindChildElem("Modelo")) CopyField(model, xml.GetChildData().c_str());
    if (xml.FindChildElem("Fonte")) CopyField(font, xml.GetChildData().c_str());

    static const char* const kFamilyR[] = {"R31", "r31"};
    static const char* const kFamilyW[] = {"W72", "w72", "W34", "w34"};
    static const char* const kFontA[] = {"FontA", "fonta", "FONTA"};
    char family = 'D';
    if (Contains(model, kFamilyR, 2)) family = 'R';
    if (Contains(model, kFamilyW, 4)) family = 'W';
    const bool fontA = Contains(font, kFontA, 3);
    switch (family) {
        case 'W': return fontA ? 1 : 3;
        case 'R': return fontA ? 4 : 6;
        default: return fontA ? 2 : 5;
    }
}

void COrvanlink::vFormatValue(char* out, long long centavos) {
    const std::string integer = GroupThousands(centavos / 100);
    if (integer.size() > kMaxIntegerText) return;
    // A negative value of less than one real keeps its sign on the zero.
    const char* sign = centavos < 0 && integer[0] != '-' ? "-" : "";
    FormatText(out, kNumberTextSize, "%s%s,%02llu", sign, integer.c_str(), Fraction(centavos, 100));
}

void COrvanlink::vFormatQuantity(char* out, long long tenThousandths) {
    char fraction[8];
    FormatText(fraction, sizeof fraction, "%04llu", Fraction(tenThousandths, 10000));
    for (size_t n = strlen(fraction); n > 0 && fraction[n - 1] == '0'; --n) fraction[n - 1] = '\0';

    const std::string integer = GroupThousands(tenThousandths / 10000);
    if (integer.size() > kMaxIntegerText) return;
    const char* sign = tenThousandths < 0 && integer[0] != '-' ? "-" : "";
    if (fraction[0] == '\0') {
        FormatText(out, kNumberTextSize, "%s%s", sign, integer.c_str());
        return;
    }
    if (strlen(sign) + integer.size() + 1 + strlen(fraction) > kMaxQuantityText) return;
    FormatText(out, kNumberTextSize, "%s%s,%s", sign, integer.c_str(), fraction);
}

void COrvanlink::vFormatLine(const char* code, const char* description, const char* quantity, const char* unit,
                             const char* unitPrice, const char* total, const ST_ITEM_COLUMNS& columns, int width,
                             char* line) {
    if (line == nullptr || width <= 0) return;
    if (code == nullptr) code = "";
    if (description == nullptr) description = "";
    if (quantity == nullptr) quantity = "";
    if (unit == nullptr) unit = "";
    if (unitPrice == nullptr) unitPrice = "";
    if (total == nullptr) total = "";

    memset(line, ' ', static_cast<size_t>(width));
    line[width] = '\0';

    const long long totalStart = columns.iTotalEnd + 1 - Len(total);
    const long long x = totalStart < columns.iTotalLimit ? totalStart : columns.iTotalLimit;
    const long long priceStart = x - 1 - Len(unitPrice);
    const long long y = (priceStart < columns.iUnitPriceLimit ? priceStart : columns.iUnitPriceLimit) - 1;
    const long long unitStart = y - Len(unit) > columns.iUnit ? columns.iUnit : y - Len(unit);
    const long long z = unitStart < columns.iUnit ? unitStart : columns.iUnit;
    const long long quantityStart = z - 1 - Len(quantity);
    Put(line, width, totalStart, total);
    Put(line, width, priceStart, unitPrice);
    Put(line, width, unitStart, unit);
    Put(line, width, quantityStart, quantity);

    const long long codeStart = Len(code) <= columns.iCodeEnd + 1 ? columns.iCodeEnd + 1 - Len(code) : 0;
    Put(line, width, codeStart, code);
    long long n = codeStart + Len(code) + 1;
    if (description[0] != '\0') {
        Put(line, width, n, description);
        n += Len(description) + 1;
    }
    if (n <= quantityStart) return;

    // Packed: the numbers right to left with one blank between them. The line
    // is written afresh, as the unpacked numbers may have reached under the code.
    memset(line, ' ', static_cast<size_t>(width));
    Put(line, width, codeStart, code);
    if (description[0] != '\0') Put(line, width, codeStart + Len(code) + 1, description);
    const long long packedTotal = columns.iTotalEnd + 1 - Len(total);
    const long long packedPrice = packedTotal - 1 - Len(unitPrice);
    const long long packedUnit = packedPrice - 1 - Len(unit);
    const long long packedQuantity = packedUnit - 1 - Len(quantity);
    Put(line, width, packedTotal, total);
    Put(line, width, packedPrice, unitPrice);
    Put(line, width, packedUnit, unit);
    Put(line, width, packedQuantity, quantity);
}

bool COrvanlink::bCheckPaymentExist(int code) {
    return (code >= 1 && code <= 5) || (code >= 10 && code <= 13) || (code >= 15 && code <= 20) || code == 90 ||
           code == 99;
}

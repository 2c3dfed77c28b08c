// Receipt layouts: the six layout codes, their widths, the condensed ones and
// the item column rows, shared by the NFC-e and the CF-e SAT receipts.
#pragma once

#include <string>

// Column numbers of an item line, counted from 0 at the left edge.
struct ST_ITEM_COLUMNS {
    int iCodeEnd;
    int iUnit;
    int iUnitPriceLimit;
    int iTotalLimit;
    int iTotalEnd;
};

namespace orvan {

constexpr int kLayoutCount = 6;
// Room of the money and quantity texts: 19 characters and the NUL.
constexpr size_t kNumberTextSize = 20;

// A code outside 1 to 6 counts as 5, the layout of a missing configuration.
constexpr int NormalLayout(int layout) { return layout >= 1 && layout <= kLayoutCount ? layout : 5; }

// Line width W of the layout: 35, 42, 42, 48, 56 or 64 columns.
int LayoutWidth(int layout);

// Layouts 3, 5 and 6 print in the smaller font: their blocks begin with "<c>".
bool LayoutCondensed(int layout);

// The item column row of the layout.
const ST_ITEM_COLUMNS& LayoutColumns(int layout);

// Decimal text of an integer, with a leading "-" for a negative one.
template <typename T>
std::string to_string(T value);
template <>
std::string to_string<long long>(long long value);

}  // namespace orvan

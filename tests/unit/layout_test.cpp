// Receipt layout code, money and quantity texts, and the item line.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/orvanlink.h"
#include "nfce/layout.h"
#include "tests/support/files.h"

namespace {

// The text area starts zeroed, so a value that vFormatValue refuses comes back as an empty string.
// The four bytes of 0x5A ("ZZZZ") behind it are a guard: if one changes, the formatter wrote past
// kNumberTextSize.
std::string Value(long long v) {
    char out[orvan::kNumberTextSize + 4];
    memset(out, 0, sizeof out);
    memset(out + orvan::kNumberTextSize, 0x5A, 4);
    clsOrvanlink.vFormatValue(out, v);
    EXPECT_EQ(std::string(out + orvan::kNumberTextSize, 4), "ZZZZ") << "value " << v;
    return out;
}

// Same guard as in Value, here for the quantity formatter; an empty result again means that no
// text was produced.
std::string Quantity(long long v) {
    char out[orvan::kNumberTextSize + 4];
    memset(out, 0, sizeof out);
    memset(out + orvan::kNumberTextSize, 0x5A, 4);
    clsOrvanlink.vFormatQuantity(out, v);
    EXPECT_EQ(std::string(out + orvan::kNumberTextSize, 4), "ZZZZ") << "quantity " << v;
    return out;
}

// The last two digits are the decimals: 123456 splits into 1234 and 56 and gives "1.234,56". Texts
// of up to 19 characters are accepted; 100000000000000 would need 20 ("1.000.000.000.000,00") and
// gives none.
TEST(Layout, MoneyText) {
    const struct {
        long long value;
        const char* text;
    } cases[] = {
        {0, "0,00"},
        {5, "0,05"},
        {99, "0,99"},
        {100, "1,00"},
        {123456, "1.234,56"},
        {100000000, "1.000.000,00"},
        {99999999999999LL, "999.999.999.999,99"},
        {100000000000000LL, ""},  // 13-digit integer part: 17 characters with points
        {LLONG_MAX, ""},
        {-5, "-0,05"},
        {-123456, "-1.234,56"},
        {LLONG_MIN, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Value(c.value), c.text) << "value " << c.value;
}

// A refused value must leave the caller's buffer untouched, not cleared. The quantity used here
// has 17 characters before the comma and would need 22 with ",0001".
TEST(Layout, MoneyTextLeavesOutputAsPreparedWhenTooLong) {
    char out[orvan::kNumberTextSize] = "kept";
    clsOrvanlink.vFormatValue(out, 100000000000000LL);
    EXPECT_STREQ(out, "kept");
    clsOrvanlink.vFormatQuantity(out, 1000000000000LL * 10000 + 1);
    EXPECT_STREQ(out, "kept");
}

// Quantities count ten-thousandths, and zeros at the end of the fraction are dropped: 2500 is
// 0,2500 and prints "0,25", while 10000 loses the comma as well. Next to a 12-digit integer part
// (15 characters), three decimals reach 19 and still fit.
TEST(Layout, QuantityText) {
    const struct {
        long long value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {10000, "1"},
        {15000, "1,5"},
        {12345, "1,2345"},
        {2500, "0,25"},
        {1, "0,0001"},
        {12345670000LL, "1.234.567"},
        // 12-digit integer part: with the fraction 0001 20 characters, too long
        {999999999999LL * 10000 + 1, ""},
        {999999999999LL * 10000, "999.999.999.999"},
        {999999999999LL * 10000 + 1000, "999.999.999.999,1"},
        {999999999999LL * 10000 + 1200, "999.999.999.999,12"},
        {999999999999LL * 10000 + 1230, "999.999.999.999,123"},
        {1000000000000LL * 10000, ""},
        {LLONG_MAX, ""},
        {-15000, "-1,5"},
        {-2500, "-0,25"},
        {LLONG_MIN, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Quantity(c.value), c.text) << "quantity " << c.value;
}

TEST(Layout, AnyInt64WithoutCrash) {
    // The fixed seed gives the same draws on each run, so a failing value can be reproduced.
    std::mt19937_64 rng(12345);
    std::vector<long long> values = {LLONG_MIN, LLONG_MIN + 1, -1, 0, 1, LLONG_MAX, LLONG_MAX - 1};
    for (int i = 0; i < 20000; ++i) {
        // Shifting by 0 to 63 bits spreads the values over short and long numbers. Unshifted draws
        // would nearly all be too long to print and would test little but the refusal.
        const int bits = static_cast<int>(rng() % 64);
        values.push_back(static_cast<long long>(rng() >> bits) * (rng() % 2 ? 1 : -1));
    }
    for (long long v : values) {
        const std::string money = Value(v);
        const std::string quantity = Quantity(v);
        EXPECT_LE(money.size(), 19u);
        EXPECT_LE(quantity.size(), 19u);
        EXPECT_EQ(orvan::to_string<long long>(v), std::to_string(v));
    }
}

TEST(Layout, PaymentCodes) {
    std::string accepted;
    // Building one text from the accepted codes checks both sides at once: a missing code and a
    // wrongly accepted one (6 to 9 or 14, say) both change it.
    for (int code = -2; code <= 120; ++code)
        if (clsOrvanlink.bCheckPaymentExist(code)) accepted += std::to_string(code) + " ";
    EXPECT_EQ(accepted, "1 2 3 4 5 10 11 12 13 15 16 17 18 19 20 90 99 ");
    EXPECT_FALSE(clsOrvanlink.bCheckPaymentExist(INT_MIN));
    EXPECT_FALSE(clsOrvanlink.bCheckPaymentExist(INT_MAX));
}

TEST(Layout, WidthsAndCondensed) {
    // Indexed by layout minus 1. Layouts 2 and 3 share 42 columns and differ only in condensed
    // print, so the width alone does not identify a layout.
    const int widths[] = {35, 42, 42, 48, 56, 64};
    const bool condensed[] = {false, false, true, false, true, true};
    for (int l = 1; l <= 6; ++l) {
        EXPECT_EQ(orvan::LayoutWidth(l), widths[l - 1]) << l;
        EXPECT_EQ(orvan::LayoutCondensed(l), condensed[l - 1]) << l;
        EXPECT_EQ(orvan::LayoutColumns(l).iTotalEnd, widths[l - 1] - 1) << l;
    }
    for (int l : {0, 7, -1, INT_MAX}) {  // outside 1 to 6 counts as 5
        EXPECT_EQ(orvan::LayoutWidth(l), 56);
        EXPECT_TRUE(orvan::LayoutCondensed(l));
        // Addresses are compared, so an unknown layout must return the very entry of layout 5, not
        // an equal copy.
        EXPECT_EQ(&orvan::LayoutColumns(l), &orvan::LayoutColumns(5));
    }
    const ST_ITEM_COLUMNS& c4 = orvan::LayoutColumns(4);
    // Columns count from 0: on the 48-column line the last total character stands at 47, and a
    // code ends at 5, leaving column 6 blank before the description.
    EXPECT_EQ(c4.iCodeEnd, 5);
    EXPECT_EQ(c4.iUnit, 28);
    EXPECT_EQ(c4.iUnitPriceLimit, 32);
    EXPECT_EQ(c4.iTotalLimit, 40);
    EXPECT_EQ(c4.iTotalEnd, 47);
}

std::string Line(int layout, const char* code, const char* description, const char* quantity, const char* unit,
                 const char* price, const char* total) {
    // The widest layout has 64 columns, so 96 bytes hold the line, its terminator and a guard area
    // of at least 31 bytes.
    char line[96];
    memset(line, 0, sizeof line);
    const int width = orvan::LayoutWidth(layout);
    // The guard starts after line[width], which stays zero for the terminator. Bytes from width +
    // 1 on must still be 0x5A after the call.
    memset(line + width + 1, 0x5A, sizeof line - width - 1);
    clsOrvanlink.vFormatLine(code, description, quantity, unit, price, total, orvan::LayoutColumns(layout), width,
                             line);
    for (size_t i = static_cast<size_t>(width) + 1; i < sizeof line; ++i)
        EXPECT_EQ(line[i], 0x5A) << "written past the line at " << i;
    // A zero byte inside the line would make strlen shorter, so this also proves that gaps and the
    // line's end are filled with blanks.
    EXPECT_EQ(strlen(line), static_cast<size_t>(width));
    return line;
}

// A line of width blanks with each text at its column.
std::string Cols(int width, std::initializer_list<std::pair<int, const char*>> texts) {
    std::string line(static_cast<size_t>(width), ' ');
    // The replaced range is as long as the text, so the line keeps its width as long as each text
    // ends inside it. A text running past the end would make the expected line longer.
    for (const auto& t : texts) line.replace(static_cast<size_t>(t.first), strlen(t.second), t.second);
    return line;
}

// Codes and amounts are aligned to the right: in layout 5 "123" takes columns 3 to 5 and "20,00"
// columns 51 to 55. A longer code pushes the description right, as with "1234567", which moves it
// from 7 to 8. Long amounts push the texts before them left: in layout 1 the 12-character total
// starts at 23, so the price ends at 21. In the "packed" case the description reaches column 18,
// beyond the usual quantity column 13, so quantity, unit and price close up against the total with
// one blank between them.
TEST(Layout, ItemLine) {
    const struct {
        const char* name;
        int layout;
        const char* code;
        const char* description;
        const char* quantity;
        const char* unit;
        const char* price;
        const char* total;
        std::string line;
    } cases[] = {
        {"example", 5, "123", "ARROZ 5KG", "2", "UN", "10,00", "20,00",
         Cols(56, {{3, "123"}, {7, "ARROZ 5KG"}, {34, "2"}, {36, "UN"}, {42, "10,00"}, {51, "20,00"}})},
        {"empty texts", 5, "", "", "0", "", "0,00", "0,00", Cols(56, {{34, "0"}, {43, "0,00"}, {52, "0,00"}})},
        {"seven-character code", 5, "1234567", "X", "1", "UN", "1,00", "1,00",
         Cols(56, {{0, "1234567"}, {8, "X"}, {34, "1"}, {36, "UN"}, {43, "1,00"}, {52, "1,00"}})},
        {"six-character code", 1, "123456", "AB", "1", "KG", "1,00", "1,00",
         Cols(35, {{0, "123456"}, {7, "AB"}, {13, "1"}, {15, "KG"}, {22, "1,00"}, {31, "1,00"}})},
        {"long values move left", 1, "1", "A", "1", "UN", "1.234,56", "1.234.567,89",
         Cols(35, {{5, "1"}, {7, "A"}, {9, "1"}, {11, "UN"}, {14, "1.234,56"}, {23, "1.234.567,89"}})},
        {"packed", 1, "1", "ABCDEFGHIJKL", "2", "UN", "1,00", "2,00",
         Cols(35, {{5, "1"}, {7, "ABCDEFGHIJKL"}, {21, "2"}, {23, "UN"}, {26, "1,00"}, {31, "2,00"}})},
        // the unpacked quantity reached under the code: no piece of it stays
        {"packed after a long code", 1, "ABCDEFGHIJ", "W", "RHRXG", "", "TYTHSUKO", "H",
         Cols(35, {{0, "ABCDEFGHIJ"}, {11, "W"}, {18, "RHRXG"}, {25, "TYTHSUKO"}, {34, "H"}})},
        {"layout 6", 6, "42", "LEITE", "1,5", "LT", "4,00", "6,00",
         Cols(64, {{4, "42"}, {7, "LEITE"}, {40, "1,5"}, {44, "LT"}, {51, "4,00"}, {60, "6,00"}})},
        {"empty description", 2, "9", "", "3", "CX", "1,10", "3,30",
         Cols(42, {{5, "9"}, {21, "3"}, {23, "CX"}, {30, "1,10"}, {38, "3,30"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Line(c.layout, c.code, c.description, c.quantity, c.unit, c.price, c.total), c.line);
    }
}

// Lines that pass the receipt's fit test (a short code counted as six
// columns): every line is W bytes, all six texts appear whole and in order.
TEST(Layout, ItemLineNeverOverlaps) {
    std::mt19937 rng(7);
    // Words are capital letters without blanks, so splitting the finished line at white space
    // gives them back unchanged. With allowEmpty false, a drawn length of 0 becomes 1.
    auto word = [&](size_t maxLen, bool allowEmpty) {
        size_t n = rng() % (maxLen + 1);
        if (n == 0 && !allowEmpty) n = 1;
        std::string s;
        for (size_t i = 0; i < n; ++i) s += static_cast<char>('A' + rng() % 26);
        return s;
    };
    int checked = 0;
    for (int round = 0; round < 20000; ++round) {
        const int layout = 1 + static_cast<int>(rng() % 6);
        const int width = orvan::LayoutWidth(layout);
        const std::string code = word(10, false), description = word(40, true), quantity = word(8, false),
                          unit = word(3, true), price = word(10, false), total = word(12, false);
        const size_t codeColumns = code.size() < 6 ? 6 : code.size();
        // Six texts need five blanks between them, hence width - 5. In layout 1 that leaves 30
        // columns for the texts; longer sets are skipped here, since whole texts are promised only
        // when they fit.
        if (codeColumns + description.size() + quantity.size() + unit.size() + price.size() + total.size() >
            static_cast<size_t>(width - 5))
            continue;
        const std::string line = Line(layout, code.c_str(), description.c_str(), quantity.c_str(), unit.c_str(),
                                      price.c_str(), total.c_str());
        std::vector<std::string> expected;
        // An empty description or unit leaves just blanks and therefore no word, so it must not be
        // expected either.
        for (const std::string* s : {&code, &description, &quantity, &unit, &price, &total})
            if (!s->empty()) expected.push_back(*s);
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        ASSERT_EQ(words, expected) << "layout " << layout << " line [" << line << "]";
        // The word comparison ignores positions; this line pins the total to the right edge of the
        // paper.
        ASSERT_EQ(line.substr(width - total.size()), total);
        ++checked;
    }
    // Skipped rounds do not count. Without this bound the test could pass with hardly a line
    // checked.
    EXPECT_GT(checked, 1000);
}

// Texts that do not fit: still W bytes, nothing outside the line.
TEST(Layout, ItemLineOverlongTextsStayInside) {
    // Longer than the whole 96-byte buffer in Line, so a text copied without a limit would hit the
    // guard area.
    const std::string big(120, 'X');
    for (int layout = 1; layout <= 6; ++layout) {
        Line(layout, big.c_str(), big.c_str(), big.c_str(), big.c_str(), big.c_str(), big.c_str());
        // A single long text among empty ones exercises the quantity and then the total on its
        // own, without neighbours that limit it.
        Line(layout, "", "", big.c_str(), "", "", "");
        Line(layout, "", "", "", "", "", big.c_str());
        // Null texts must also produce a blank-filled line of full width; Line makes the checks,
        // so its result is not needed.
        Line(layout, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
}

// Gives each test its own working directory, because the layout code is expected to pick up
// Orvanlink.xml from the current one. The directory belongs to the whole process, so these tests
// cannot share a process with others running at the same time.
class LayoutCodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getcwd(oldCwd_, sizeof oldCwd_), nullptr);
        ASSERT_EQ(chdir(dir_.str().c_str()), 0);
    }
    // Runs before the members are destroyed, so the process has already left the folder when dir_
    // goes away.
    void TearDown() override { EXPECT_EQ(chdir(oldCwd_), 0); }
    void Config(const std::string& text) { testsupport::WriteFile(dir_.path() / "Orvanlink.xml", text); }

    testsupport::TempDir dir_;
    char oldCwd_[4096] = {};
};

// The layout follows from a model family (W, R, or D for anything else) and the font: W gives 1 or
// 3, D 2 or 5, R 4 or 6, with font A first. A font that is missing or not recognised counts as B.
// Only certain spellings match: "FontA", "FONTA" and "fonta" do, "Fonta" and "fontA" do not.
TEST_F(LayoutCodeTest, FromModelAndFont) {
    EXPECT_EQ(clsOrvanlink.dwNFCeObterModeloImpressora(), 5) << "no configuration file";
    const struct {
        const char* name;
        const char* body;
        int layout;
    } cases[] = {
        {"empty section", "", 5},
        {"W font A", "<Modelo>MP-W72</Modelo><Fonte>FontA</Fonte>", 1},
        {"D font A", "<Modelo>X</Modelo><Fonte>FONTA</Fonte>", 2},
        {"W font B", "<Modelo>w34</Modelo><Fonte>FontB</Fonte>", 3},
        {"R font A", "<Modelo>R31</Modelo><Fonte>fonta</Fonte>", 4},
        {"D font B", "<Modelo>MP-4200</Modelo>", 5},
        {"R font B", "<Modelo>xr31x</Modelo><Fonte>B</Fonte>", 6},
        {"both families: W holds", "<Modelo>XX-R31-W72</Modelo><Fonte>FontA</Fonte>", 1},
        {"mixed-case font", "<Modelo>W72</Modelo><Fonte>Fonta</Fonte>", 3},
        {"mixed-case model", "<Modelo>r31 w72 R31</Modelo>", 3},
        {"other case forms do not match", "<Modelo>w3 4 W7 2 R3 1</Modelo><Fonte>fontA</Fonte>", 5},
        {"font without model", "<Fonte>FontA</Fonte>", 2},
        {"font before model is not looked for after it", "<Fonte>FontA</Fonte><Modelo>W72</Modelo>", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Config(std::string("<ORVAN><NAO_FISCAL>") + c.body + "</NAO_FISCAL></ORVAN>");
        EXPECT_EQ(clsOrvanlink.dwNFCeObterModeloImpressora(), c.layout);
    }
    // An unclosed section, another root and another section. Each holds W72, so a reader that
    // accepted it would return 3, 1 and 3 instead of the default 5.
    const char* broken[] = {"<ORVAN><NAO_FISCAL><Modelo>W72</Modelo>", "<OTHER><NAO_FISCAL><Modelo>W72</Modelo>"
                            "<Fonte>FontA</Fonte></NAO_FISCAL></OTHER>",
                            "<ORVAN><NFCE><Modelo>W72</Modelo></NFCE></ORVAN>"};
    for (const char* text : broken) {
        Config(text);
        EXPECT_EQ(clsOrvanlink.dwNFCeObterModeloImpressora(), 5) << text;
    }
    // Read afresh on every call.
    Config("<ORVAN><NAO_FISCAL><Modelo>R31</Modelo><Fonte>FontA</Fonte></NAO_FISCAL></ORVAN>");
    EXPECT_EQ(clsOrvanlink.dwNFCeObterModeloImpressora(), 4);
    Config("<ORVAN><NAO_FISCAL><Modelo>R31</Modelo></NAO_FISCAL></ORVAN>");
    // Only the font was taken out, so 4 turns into 6; a font remembered from the previous call
    // would still give 4.
    EXPECT_EQ(clsOrvanlink.dwNFCeObterModeloImpressora(), 6);
    // A model value longer than 1,024 characters is cut before the search.
    Config("<ORVAN><NAO_FISCAL><Modelo>" + std::string(1024, 'x') + "W72</Modelo><Fonte>FontA</Fonte>"
           "</NAO_FISCAL></ORVAN>");
    // With W72 cut off, the x's match no family and font A gives 2. An uncut value would give 1.
    EXPECT_EQ(clsOrvanlink.dwNFCeObterModeloImpressora(), 2);
}

}  // namespace

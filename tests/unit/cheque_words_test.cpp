// Amounts and dates of a cheque in words: value text, words and the
// refusals of the cheque's value check.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/orvanlink.h"
#include "util/text.h"

namespace {

// The currency names behind the expected texts: one unit reads REAL, more read REAIS. The braces
// zero whatever is not set here.
ST_CHEQUE_MOEDA Defaults() {
    ST_CHEQUE_MOEDA m{};
    orvan::CopyField(m.szSingular, "REAL");
    orvan::CopyField(m.szPlural, "REAIS");
    orvan::CopyField(m.szCentavos, "S");
    return m;
}

// Runs both steps a cheque amount goes through: the value becomes figures between '#' marks, and
// the figures become words. A refusal in either step comes back as "(refused)", so the tables can
// expect it like any other text.
std::string Words(const std::string& value, const ST_CHEQUE_MOEDA& m = Defaults()) {
    char figures[kValorTexto];
    clsOrvanlink.vFormataValor(value.c_str(), figures);
    if (figures[0] == '\0') return "(refused)";  // integer part over 19 characters
    char words[kExtenso];
    // The buffer has no initial value, so it is read only after a result of 1.
    if (clsOrvanlink.dwFormataValorExtenso(figures, words, &m, true) != 1) return "(refused)";
    return words;
}

// Decimals are padded or cut, not rounded: "12,5" becomes 12,50 and "12,034" becomes 12,03. Points
// stay in the figures but do not count for the words, so "12.50" reads as 1250. The highest amount
// is 2147483647 centavos, the largest 32-bit signed value; one centavo more still gets its figures
// but no words.
TEST(ChequeWords, ValueTextAndWords) {
    struct Case {
        const char* value;
        const char* figures;
        const char* words;
    } cases[] = {
        {"1.234,56", "#1.234,56#", "#UM MIL,DUZENTOS E TRINTA E QUATRO REAIS E CINQUENTA E SEIS CENTAVOS#"},
        {"1015", "#1015,00#", "#UM MIL, E QUINZE REAIS#"},
        {"10000,05", "#10000,05#", "#DEZ MIL REAIS E CINCO CENTAVOS#"},
        {"1,05", "#1,05#", "#UM REAL E CINCO CENTAVOS#"},
        {"2.000.000", "#2.000.000,00#", "#DOIS MILHOES REAIS#"},
        {"0,01", "#0,01#", "#UM CENTAVO#"},
        {"0,05", "#0,05#", "#CINCO CENTAVOS#"},
        {"1,00", "#1,00#", "#UM REAL#"},
        {"15", "#15,00#", "#QUINZE REAIS#"},
        {"100", "#100,00#", "#CEM REAIS#"},
        {"101", "#101,00#", "#CENTO E UM REAIS#"},
        {"1.100,00", "#1.100,00#", "#UM MIL, E CEM REAIS#"},
        {"1.000.000,00", "#1.000.000,00#", "#UM MILHAO REAIS#"},
        {"1000000,00", "#1000000,00#", "#UM MILHAO REAIS#"},
        {"1.000,05", "#1.000,05#", "#UM MIL REAIS E CINCO CENTAVOS#"},
        {"12,5", "#12,50#", "#DOZE REAIS E CINQUENTA CENTAVOS#"},
        {"12,034", "#12,03#", "#DOZE REAIS E TRES CENTAVOS#"},
        {"12,", "#12,00#", "#DOZE REAIS#"},
        {"12.50", "#12.50,00#", "#UM MIL,DUZENTOS E CINQUENTA REAIS#"},
        {"0", "#0,00#", "##"},
        {"21.474.836,47", "#21.474.836,47#",
         "#VINTE E UM MILHOES,QUATROCENTOS E SETENTA E QUATRO MIL,OITOCENTOS E TRINTA E SEIS REAIS E "
         "QUARENTA E SETE CENTAVOS#"},
        {"21.474.836,48", "#21.474.836,48#", "(refused)"},
        {"12345678901234567890", "", "(refused)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        char figures[kValorTexto];
        clsOrvanlink.vFormataValor(c.value, figures);
        EXPECT_STREQ(figures, c.figures);
        // Words formats the value again by itself, so the figures checked above are not what it
        // works on.
        EXPECT_EQ(Words(c.value), c.words);
    }
}

// The longest amount in range fills the classic 128 characters with the
// default names and 155 with a 32-character plural, which still fit.
TEST(ChequeWords, LongestWordsFitWithTheLongestNames) {
    // Both sizes include the two '#' marks. The plural grows from the 5 characters of REAIS to 32,
    // which adds 27: 128 + 27 = 155.
    const std::string defaults = Words("21.454.454,54");
    EXPECT_EQ(defaults.size(), 128u) << defaults;
    ST_CHEQUE_MOEDA m = Defaults();
    orvan::CopyField(m.szPlural, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF");
    const std::string longNames = Words("21.454.454,54", m);
    EXPECT_EQ(longNames.size(), 155u) << longNames;
    // The space on each side shows that the long name arrived whole, without its end cut off.
    EXPECT_NE(longNames.find(" ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF E "), std::string::npos);
}

// Groups spelled first and after another group.
TEST(ChequeWords, GroupsFirstAndLater) {
    // A later group gets " E " in front when it is a single word such as 1, 15, 100 or 200, but
    // not for 20 or for groups that already contain an E, such as 21 or 101. 0 and 1000 lie
    // outside the spelled range and give nothing.
    struct Case {
        int n;
        const char* first;
        const char* later;
    } cases[] = {
        {1, "UM", " E UM"},
        {15, "QUINZE", " E QUINZE"},
        {20, "VINTE", "VINTE"},
        {21, "VINTE E UM", "VINTE E UM"},
        {100, "CEM", " E CEM"},
        {101, "CENTO E UM", "CENTO E UM"},
        {110, "CENTO E DEZ", "CENTO E DEZ"},
        {199, "CENTO E NOVENTA E NOVE", "CENTO E NOVENTA E NOVE"},
        {200, "DUZENTOS", " E DUZENTOS"},
        {999, "NOVECENTOS E NOVENTA E NOVE", "NOVECENTOS E NOVENTA E NOVE"},
        {0, "", ""},
        {1000, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // Both start empty, so the rows for 0 and 1000 hold even if the method leaves the buffer
        // alone.
        char first[64] = "", later[64] = "";
        clsOrvanlink.vNumeroExtenso(c.n, first, true, sizeof first);
        clsOrvanlink.vNumeroExtenso(c.n, later, false, sizeof later);
        EXPECT_STREQ(first, c.first);
        EXPECT_STREQ(later, c.later);
    }
}

// The value a cheque accepts: digits, thousands points before three digits,
// one comma, 0,01 to 21.474.836,47.
TEST(ChequeWords, ChequeValueCheck) {
    // This check is stricter than the formatting above: "12.50" has two digits after the point and
    // is refused here, though vFormataValor accepts it. The two long rows of nines exceed what
    // int64_t can hold, so they must be refused without the sum wrapping into the valid range.
    struct Case {
        const char* value;
        long long centavos;  // -1: refused
    } cases[] = {
        {"1.234,56", 123456}, {"1234,56", 123456}, {"0,01", 1}, {"12,034", 1203}, {"12,", 1200},
        {"21.474.836,47", 2147483647}, {"1.000.000", 100000000},
        {"21.474.836,48", -1}, {"99999999999999999999", -1}, {"9999999999999999999", -1},
        {"12.50", -1}, {"1.2345", -1}, {".123", -1}, {"1..234", -1}, {"1.234.", -1},
        {"R$ 12", -1}, {"-5", -1}, {"0", -1}, {"0,00", -1}, {"", -1}, {",50", -1},
        {"1,2,3", -1}, {"12,5a", -1}, {" 12", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        int64_t got = -1;
        EXPECT_EQ(clsOrvanlink.bValorCheque(c.value, &got), c.centavos >= 0);
        if (c.centavos >= 0) {
            EXPECT_EQ(got, c.centavos);
        }
    }
    // A null value is refused even when there is no place for the result.
    EXPECT_FALSE(clsOrvanlink.bValorCheque(nullptr, nullptr));
}

// The result is -5 for a wrong length and -6 for a bad month. The rows fit a limit of 16
// characters for the whole text and exactly eight once the slashes are gone: "1/1/2024" leaves six
// and is refused, while "01012024" passes without any slash.
TEST(ChequeWords, Dates) {
    struct Case {
        const char* date;
        int rc;
        const char* day;
        const char* month;
        const char* year;
    } cases[] = {
        {"01/01/2024", 1, "01", "JANEIRO", "2024"},
        {"15/03/2024", 1, "15", "MAR\xC7O", "2024"},
        {"01012024", 1, "01", "JANEIRO", "2024"},
        {"31/12/1999", 1, "31", "DEZEMBRO", "1999"},
        {"99/02/0000", 1, "99", "FEVEREIRO", "0000"},  // day and year as given
        {"1/1/2024", -5, "", "", ""},
        {"01/01/2024//////", 1, "01", "JANEIRO", "2024"},
        {"01/01/2024///////", -5, "", "", ""},  // 17 characters
        {"", -5, "", "", ""},
        {"01/13/2024", -6, "", "", ""},
        {"01/00/2024", -6, "", "", ""},
        {"01/ab/2024", -6, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        // Starting empty lets the refused rows check that no part of the date was written.
        char day[kDia] = "", month[kMesNome] = "", year[kAno] = "";
        EXPECT_EQ(clsOrvanlink.dwFormataDataExtenso(c.date, day, month, year), c.rc);
        EXPECT_STREQ(day, c.day);
        EXPECT_STREQ(month, c.month);
        EXPECT_STREQ(year, c.year);
    }
    EXPECT_EQ(clsOrvanlink.dwFormataDataExtenso(nullptr, nullptr, nullptr, nullptr), -5);
}

TEST(ChequeWords, SplitAndClear) {
    int b, m, t, u, c;
    // 2147483647 centavos are 21474836 whole units and 47 centavos; the units then split by
    // thousands into 21, 474 and 836, with nothing above the millions.
    clsOrvanlink.vQuebraValor(2147483647, &b, &m, &t, &u, &c);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(m, 21);
    EXPECT_EQ(t, 474);
    EXPECT_EQ(u, 836);
    EXPECT_EQ(c, 47);
    char text[] = "#1.234,56#";
    // Each call removes one character from the text in place, so two calls are needed:
    // "#1.234,56#" becomes "#1234,56#" and then "1234,56".
    clsOrvanlink.vClearData(text, '.', sizeof text);
    clsOrvanlink.vClearData(text, '#', sizeof text);
    EXPECT_STREQ(text, "1234,56");
}

}  // namespace

// Sale operations on venda.bin, read back at the file's own offsets: which
// state accepts what, how number texts become the record's integers, the
// 15-digit range, payments and their table, tax text, the issued mark.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <string>

#include "core/orvanlink.h"
#include "nfce/sale.h"
#include "nfce/sale_file.h"
#include "tests/support/files.h"
#include "tests/support/own_mount.h"
#include "tests/support/sale_folder.h"
#include "tests/support/sale_image.h"

namespace {

namespace fs = std::filesystem;
using testsupport::SaleImage;

COrvanlink& o = clsOrvanlink;

// Open, Sell and Pay are static so that the case tables and the mount test can call them from
// lambdas that do not capture the fixture.
class SaleOpsTest : public testsupport::InSaleFolder {
protected:
    std::string Log() const { return TempLog(); }
    // The line break is part of the search, so the text must end its log line; whatever stands
    // before it on the line is ignored.
    bool LogHas(const std::string& line) const { return Log().find(line + "\n") != std::string::npos; }
    // Without this, a message logged by an earlier call would satisfy a later LogHas.
    void ClearLog() const { testsupport::WriteFile(dir_.path() / "temp.txt", ""); }

    static int Open() { return o.dwNFCeAbrir("", "", "", "", "", "", "", "", ""); }
    static int Sell(const char* qty, const char* qdec, const char* price, const char* pdec, const char* icms = "0",
                    const char* cst = "", const char* pis = "", const char* cofins = "") {
        return o.dwNFCeVenderItemEX("P1", "Produto", qty, qdec, "UN", price, pdec, icms, "", cst, pis, cofins, "",
                                    "");
    }
    // The value is in centavos. A brand brings the other card fields with it; without one they all
    // go out empty, which makes the payment card-less.
    static int Pay(const char* code, const char* value, const char* brand = "") {
        return o.dwNFCEPagamento(code, value, "2", Empty(brand) ? "" : "1", Empty(brand) ? "" : "12345678000199",
                                 brand, Empty(brand) ? "" : "AUT1");
    }
    static bool Empty(const char* s) { return *s == '\0'; }
    static SaleImage Saved() { return SaleImage::FromFile(); }

    // The file as it is: its bytes and which file it is.
    struct Mark {
        std::string bytes;
        // A save that puts a new file in place of the old one changes the inode even when the
        // bytes are equal, so a needless save is noticed too.
        ino_t inode;
    };
    static Mark Now() {
        struct stat st;
        stat("venda.bin", &st);
        return {testsupport::ReadFile("venda.bin"), st.st_ino};
    }
    static bool Untouched(const Mark& m) {
        const Mark now = Now();
        return now.bytes == m.bytes && now.inode == m.inode;
    }
};

// The total is written as given, not computed, so the caller has to pass one that fits: 10000 x
// 100 / 10000 is 100. The sale's item counters are left to the caller as well.
void SetItem(SaleImage& im, int n, int64_t qCom, int64_t vUnCom, int64_t vProd) {
    im.SetText(SaleImage::ItemOffset(n, "cProd"), 61, "A");
    im.SetInt(SaleImage::ItemOffset(n, "qCom"), 8, qCom);
    im.SetInt(SaleImage::ItemOffset(n, "vUnCom"), 8, vUnCom);
    im.SetInt(SaleImage::ItemOffset(n, "vProd"), 8, vProd);
}

// Fills the entry only; nPagamentos and vPago must be set to match it.
void SetPayment(SaleImage& im, int k, const char* code, int64_t vPag, const char* brand = "") {
    im.SetText(SaleImage::PaymentOffset(k, "tPag"), 4, code);
    im.SetText(SaleImage::PaymentOffset(k, "tBand"), 3, brand);
    im.SetInt(SaleImage::PaymentOffset(k, "vPag"), 8, vPag);
}

// A sale in each state as a POS program leaves it: one item of 1.00 from
// -2 on, 0.40 paid in -3, paid in -4 and in the closed sale of state 0.
SaleImage InState(int state) {
    SaleImage im;
    // States are 0 and the negative numbers down to -4. Each later return adds what that stage of
    // a sale has on top of the one before.
    im.Set("status", state);
    if (state == VENDA_ABERTA) return im;
    SetItem(im, 1, 10000, 100, 100);
    im.Set("nUltimoItem", 1);
    im.Set("nItensAtivos", 1);
    if (state == VENDA_ITENS) return im;
    const int64_t paid = state == VENDA_PAGAMENTO ? 40 : 100;
    // The total appears only from -3 on, as the first payment is what writes it.
    im.Set("vNF", 100);
    im.Set("vPago", paid);
    im.Set("nPagamentos", 1);
    SetPayment(im, 0, "1", paid);
    return im;
}

TEST_F(SaleOpsTest, EachOperationInEachStateGivesItsResultAndStateAfter) {
    char out[16];
    struct Case {
        const char* name;
        std::function<int()> call;
        // The index is the state with its sign removed, so result[3] belongs to state -3. A
        // refusal for the state itself returns that state's number.
        int result[5];  // in states 0, -1, -2, -3, -4
        // Cancelling the only item takes -2 back to -1. A payment of 1.00 ends in -4 from both -2
        // and -3; in the latter 0.40 was paid, so 0.60 is recorded and 0.40 is change.
        int after[5];
    } cases[] = {
        {"open", [] { return Open(); }, {1, -1, -2, -3, -4}, {-1, -1, -2, -3, -4}},
        {"open EX", [] { return o.dwNFCeAbrirEX("1", "N", "", "", "", "", "", "", "", "", ""); },
         {1, -1, -2, -3, -4}, {-1, -1, -2, -3, -4}},
        {"item", [] { return Sell("1", "0", "250", "2"); }, {0, 1, 1, -3, -4}, {0, -2, -2, -3, -4}},
        {"discount", [] { return o.dwNFCEDescAcresItem("1", "0", "1", "10", "2"); }, {0, -1, 1, -3, -4},
         {0, -1, -2, -3, -4}},
        {"item cancel", [] { return o.dwNFCECancelaItem("1"); }, {0, -1, 1, -3, -4}, {0, -1, -1, -3, -4}},
        {"partial cancel", [] { return o.dwNFCECancelaItemParcial("1", "5000", "4"); }, {0, -1, 1, -3, -4},
         {0, -1, -2, -3, -4}},
        {"discount cancel", [] { return o.dwNFCECancelaDescAcreItem("1", "0"); }, {0, -1, 1, -3, -4},
         {0, -1, -2, -3, -4}},
        {"payment", [] { return Pay("1", "100"); }, {0, -1, 1, 1, -4}, {0, -1, -4, -4, -4}},
        {"reversal", [] { return o.dwNFCEEstornoPagamento("1", "2", "30", "2"); }, {1, -16, -16, 1, 1},
         {0, -1, -2, -3, -4}},
        {"consumer", [] { return o.dwNFCeDadosConsumidor("12345678901", "Ana", "", "", "", "", "", "", "", ""); },
         {1, 1, 1, 1, 1}, {0, -1, -2, -3, -4}},
        {"carrier", [] { return o.dwNFCeDadosTransportadora("1", "T", "", "", "", "SP"); }, {1, 1, 1, 1, 1},
         {0, -1, -2, -3, -4}},
        {"tax text", [] { return o.dwNFCeLeiImposto("1", "", "2", "", "3", "", "", ""); }, {1, 1, 1, 1, 1},
         {0, -1, -2, -3, -4}},
        {"tax text EX", [] { return o.dwNFCeLeiImpostoEX("Trib"); }, {1, 1, 1, 1, 1}, {0, -1, -2, -3, -4}},
        {"state query", [&out] { return o.dwNFCeObterEstado(out); }, {1, 1, 1, 1, 1}, {0, -1, -2, -3, -4}},
    };
    for (const Case& c : cases)
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(std::string(c.name) + " in state " + std::to_string(-i));
            // The state is written straight into the file, so a case does not depend on the other
            // operations that would normally lead there.
            InState(-i).Save();
            const Mark before = Now();
            EXPECT_EQ(c.call(), c.result[i]);
            EXPECT_EQ(Saved().Get("status"), c.after[i]);
            // The operations accepted in every state are never compared with the mark, because
            // they save the record.
            if (c.result[i] != 1) {
                EXPECT_TRUE(Untouched(before)) << "a refusal writes nothing";
            }
        }
    InState(VENDA_PAGAMENTO).Save();
    ASSERT_EQ(o.dwNFCeObterEstado(out), 1);
    EXPECT_STREQ(out, "-3");
    EXPECT_EQ(o.dwNFCeObterEstado(nullptr), 0);
}

TEST(SaleNumbers, ACountIsReadSaturatingNeverWrapping) {
    // Numbers past the int range stop at its ends; wrapped around, a huge text could come out as
    // the number of an existing item.
    EXPECT_EQ(orvan::ReadCount("99999999999"), INT_MAX);
    EXPECT_EQ(orvan::ReadCount("-99999999999"), INT_MIN);
    // Leading blanks are skipped and reading ends at the first character that is not a digit. A
    // text without a number and a null pointer both give 0.
    EXPECT_EQ(orvan::ReadCount(" 12x"), 12);
    EXPECT_EQ(orvan::ReadCount("abc"), 0);
    EXPECT_EQ(orvan::ReadCount(nullptr), 0);
}

// Item sale: texts to qCom, vUnCom, rates, vProd and vICMS, and the edges of
// the 15-digit range.
TEST_F(SaleOpsTest, ItemTextsBecomeTheRecordsIntegersWithinFifteenDigits) {
    struct Case {
        const char* name;
        const char *qty, *qdec, *price, *pdec, *icms, *cst, *pis;
        int rc;
        // The upper edge: 999999999999999 x 10000 / 10000 still has 15 digits, while x 10001 gives
        // 1000099999999998 with 16 and is refused. For refused rows these columns are not
        // compared.
        int64_t qCom, vUnCom, vProd, vICMS;
        // ICMS is read by its digits, so "18" is 18 hundredths of a percent and "18,0" is 180. PIS
        // "1,65" becomes 165, but with CST 03 it is stored with four decimals, as 16500.
        int32_t pICMS, pPIS;
    } cases[] = {
        {"1.500 x 2.99", "1500", "3", "299", "2", "1800", "", "", 1, 15000, 299, 448, 80, 1800, 0},
        {"quantity with a comma", "1,500", "3", "299", "2", "0", "", "", 1, 15000, 299, 448, 0, 0, 0},
        {"price truncated", "1", "0", "2,999", "3", "0", "", "", 1, 10000, 299, 299, 0, 0, 0},
        {"rate 18 is 0.18 %", "1", "0", "10000", "2", "18", "", "", 1, 10000, 10000, 10000, 18, 18, 0},
        {"rate 18,0 is 1.80 %", "1", "0", "10000", "2", "18,0", "", "", 1, 10000, 10000, 10000, 180, 180, 0},
        {"F", "1", "0", "100", "2", "F", "", "", 1, 10000, 100, 100, 0, -1, 0},
        {"i", "1", "0", "100", "2", "i", "", "", 1, 10000, 100, 100, 0, -2, 0},
        {"n", "1", "0", "100", "2", "n", "", "", 1, 10000, 100, 100, 0, -3, 0},
        {"PIS 165", "1", "0", "100", "2", "0", "", "165", 1, 10000, 100, 100, 0, 0, 165},
        {"PIS 1,65", "1", "0", "100", "2", "0", "", "1,65", 1, 10000, 100, 100, 0, 0, 165},
        {"PIS 1,65 with CST 03", "1", "0", "100", "2", "0", "03", "1,65", 1, 10000, 100, 100, 0, 0, 16500},
        {"PIS at the 32-bit edge", "1", "0", "100", "2", "0", "", "2147483647", 1, 10000, 100, 100, 0, 0,
         2147483647},
        {"PIS past 32 bits", "1", "0", "100", "2", "0", "", "2147483648", 0, 0, 0, 0, 0, 0, 0},
        {"0.0001 x 0.01", "1", "4", "1", "2", "0", "", "", -27, 0, 0, 0, 0, 0, 0},
        {"15 digits x 99.99", "999999999999999", "4", "9999", "2", "9999", "", "", 1, 999999999999999, 9999,
         999899999999999, 999800009999999, 9999, 0},
        {"15 digits x 100.00", "999999999999999", "4", "10000", "2", "0", "", "", 1, 999999999999999, 10000,
         999999999999999, 0, 0, 0},
        {"15 digits x 100.01", "999999999999999", "4", "10001", "2", "0", "", "", 0, 0, 0, 0, 0, 0, 0},
        {"leading zeros dropped", "000000000001500", "0", "1", "2", "0", "", "", 1, 15000000, 1, 1500, 0, 0, 0},
        {"quantity rescaled past 15 digits", "999999999999999", "0", "1", "2", "0", "", "", 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An open sale refuses to be opened again with -1, so each case starts without a file.
        fs::remove("venda.bin");
        ASSERT_EQ(Open(), 1);
        ClearLog();
        const Mark before = Now();
        // The PIS text is sent as COFINS too, which is why both rates are compared with pPIS
        // below.
        EXPECT_EQ(Sell(c.qty, c.qdec, c.price, c.pdec, c.icms, c.cst, c.pis, c.pis), c.rc);
        const SaleImage s = Saved();
        if (c.rc != 1) {
            EXPECT_TRUE(Untouched(before));
            // A refused item must not use up an item number.
            EXPECT_EQ(s.Get("nUltimoItem"), 0);
            // Result 0 covers values out of range and comes with a log line; -27, a total cut to
            // 0, is a result of its own and its log is not checked.
            if (c.rc == 0) {
                EXPECT_TRUE(LogHas("Valor fora da faixa suportada"));
            }
            continue;
        }
        EXPECT_EQ(s.Get("nUltimoItem"), 1);
        EXPECT_EQ(s.Item(1, "qCom"), c.qCom);
        EXPECT_EQ(s.Item(1, "vUnCom"), c.vUnCom);
        EXPECT_EQ(s.Item(1, "vProd"), c.vProd);
        EXPECT_EQ(s.Item(1, "vICMS"), c.vICMS);
        EXPECT_EQ(s.Item(1, "pICMS"), c.pICMS);
        EXPECT_EQ(s.Item(1, "pPIS"), c.pPIS);
        EXPECT_EQ(s.Item(1, "pCOFINS"), c.pPIS);
    }
}

// Discounts and surcharges on an item of 10.00 at 18 %.
TEST_F(SaleOpsTest, DiscountsAndSurchargesKeepTheItemTotalAndItsTax) {
    // At 99.99 % the discount is 999.9, cut to 999; 1 centavo is left and its tax is cut to 0. A
    // surcharge of "5000" with three decimals is 5.00 %, so 50 on 1000, and the tax rises to 189.
    struct Case {
        const char* name;
        const char *item, *type, *mode, *value, *dec;
        int rc;
        // Refused rows list the untouched item, 1000 with tax 180, so these values are compared in
        // every case.
        int64_t vDesc, vOutro, vProd, vICMS;
    } cases[] = {
        {"99.99 %", "1", "0", "0", "9999", "2", 1, 999, 0, 1, 0},
        {"100.00 %", "1", "0", "0", "10000", "2", -12, 0, 0, 1000, 180},
        {"the whole total", "1", "0", "1", "1000", "2", -12, 0, 0, 1000, 180},
        {"all but a centavo", "1", "0", "1", "999", "2", 1, 999, 0, 1, 0},
        {"10 % given as 10,00 in 2 decimals", "1", "0", "0", "1000", "2", 1, 100, 0, 900, 162},
        {"surcharge 5.00", "1", "1", "9", "500", "2", 1, 0, 500, 1500, 270},
        {"surcharge 5 %, 3 decimals", "1", "1", "0", "5000", "3", 1, 0, 50, 1050, 189},
        {"type 2", "1", "2", "1", "1", "2", -11, 0, 0, 1000, 180},
        {"value check before type", "1", "2", "1", "1000", "2", -12, 0, 0, 1000, 180},
        {"item 0", "0", "0", "1", "1", "2", -9, 0, 0, 1000, 180},
        {"negative item", "-1", "0", "1", "1", "2", -9, 0, 0, 1000, 180},
        {"item after the last", "2", "0", "1", "1", "2", -9, 0, 0, 1000, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove("venda.bin");
        ASSERT_EQ(Open(), 1);
        ASSERT_EQ(Sell("1", "0", "1000", "2", "1800"), 1);
        const Mark before = Now();
        EXPECT_EQ(o.dwNFCEDescAcresItem(c.item, c.type, c.mode, c.value, c.dec), c.rc);
        if (c.rc != 1) {
            EXPECT_TRUE(Untouched(before));
        }
        const SaleImage s = Saved();
        EXPECT_EQ(s.Item(1, "vDesc"), c.vDesc);
        EXPECT_EQ(s.Item(1, "vOutro"), c.vOutro);
        EXPECT_EQ(s.Item(1, "vProd"), c.vProd);
        EXPECT_EQ(s.Item(1, "vICMS"), c.vICMS);
    }
}

TEST_F(SaleOpsTest, ADiscountIsGivenOnceUntilCancelledAndNoCancelLeavesANegativeTotal) {
    ASSERT_EQ(Open(), 1);
    ASSERT_EQ(Sell("1", "0", "1000", "2"), 1);
    EXPECT_EQ(o.dwNFCEDescAcresItem("1", "0", "1", "100", "2"), 1);
    EXPECT_EQ(o.dwNFCEDescAcresItem("1", "0", "1", "100", "2"), -10);
    EXPECT_EQ(o.dwNFCECancelaDescAcreItem("1", "0"), 1);
    EXPECT_EQ(Saved().Item(1, "vProd"), 1000);
    EXPECT_EQ(o.dwNFCEDescAcresItem("1", "0", "1", "200", "2"), 1);
    // The partial cancel is refused while a discount stands; the line after removes it so that the
    // next part starts from 10.00 again.
    EXPECT_EQ(o.dwNFCECancelaItemParcial("1", "5000", "4"), -14) << "partial cancel of a discounted item";
    EXPECT_EQ(o.dwNFCECancelaDescAcreItem("1", "0"), 1);

    // Surcharge 5.00, then a discount taken on the 15.00: removing the
    // surcharge would leave -4.00.
    ASSERT_EQ(o.dwNFCEDescAcresItem("1", "1", "1", "500", "2"), 1);
    // 14.00 is more than the item's own price, but below the 15.00 it has with the surcharge, and
    // that total is the limit.
    ASSERT_EQ(o.dwNFCEDescAcresItem("1", "0", "1", "1400", "2"), 1);
    const Mark before = Now();
    EXPECT_EQ(o.dwNFCECancelaDescAcreItem("1", "1"), -12);
    EXPECT_TRUE(Untouched(before));
    // In this order both can be removed: without the discount the total is 15.00, and without the
    // surcharge it is 10.00.
    EXPECT_EQ(o.dwNFCECancelaDescAcreItem("1", "0"), 1);
    EXPECT_EQ(o.dwNFCECancelaDescAcreItem("1", "1"), 1);
    EXPECT_EQ(Saved().Item(1, "vProd"), 1000);
    EXPECT_EQ(o.dwNFCECancelaDescAcreItem("1", "1"), 1) << "an absent surcharge: saved, nothing changes";

    // A surcharge that takes the item past 15 digits.
    ASSERT_EQ(Sell("999999999999999", "4", "10000", "2"), 1);
    ClearLog();
    // The item's total is already 999999999999999 centavos, so one more centavo would need a 16th
    // digit.
    EXPECT_EQ(o.dwNFCEDescAcresItem("2", "1", "1", "1", "2"), 0);
    EXPECT_TRUE(LogHas("Valor fora da faixa suportada"));
}

TEST_F(SaleOpsTest, CancelsFindTheirItemAndTheLastCancelReopensTheSale) {
    ASSERT_EQ(Open(), 1);
    ASSERT_EQ(Sell("2", "0", "100", "2"), 1);
    ASSERT_EQ(Sell("3", "0", "100", "2"), 1);
    // Two items were sold, so 3 lies past the last number. That is -9, while a number that was
    // given out and then cancelled is -13.
    EXPECT_EQ(o.dwNFCECancelaItem("3"), -9);
    EXPECT_EQ(o.dwNFCECancelaItem("-1"), -9);
    EXPECT_EQ(o.dwNFCECancelaItem(""), 1) << "empty: the last item";
    EXPECT_EQ(o.dwNFCECancelaItem(""), -13);
    EXPECT_EQ(o.dwNFCECancelaItemParcial("2", "1", "0"), -13);
    // The quantity passed is what should remain, so the present 2 is refused as well as 3.
    EXPECT_EQ(o.dwNFCECancelaItemParcial("1", "2", "0"), -15);
    EXPECT_EQ(o.dwNFCECancelaItemParcial("1", "3", "0"), -15);
    // "1,5" with one decimal is 15 tenths, stored as 15000; at 1.00 each the total becomes 150.
    EXPECT_EQ(o.dwNFCECancelaItemParcial("1", "1,5", "1"), 1);
    SaleImage s = Saved();
    EXPECT_EQ(s.Item(1, "qCom"), 15000);
    EXPECT_EQ(s.Item(1, "vProd"), 150);
    EXPECT_EQ(o.dwNFCECancelaItemParcial("1", "0", "0"), 1) << "to 0: the item stays";
    s = Saved();
    EXPECT_EQ(s.Item(1, "vProd"), 0);
    EXPECT_EQ(s.Get("nItensAtivos"), 1);
    EXPECT_EQ(o.dwNFCECancelaItem("abc"), -13) << "reads as 0: the last item, already cancelled";
    EXPECT_EQ(o.dwNFCECancelaItem("1"), 1);
    s = Saved();
    // Cancelling the last live item puts the sale back in the state without items, so payments are
    // refused with -1 until something is sold again.
    EXPECT_EQ(s.Get("status"), VENDA_ABERTA);
    EXPECT_EQ(s.Get("nItensAtivos"), 0);
    EXPECT_EQ(s.Get("nUltimoItem"), 2) << "item numbers are never given out again";
    EXPECT_EQ(Pay("1", "100"), -1);
    EXPECT_EQ(Sell("1", "0", "100", "2"), 1);
    EXPECT_EQ(Saved().Get("nUltimoItem"), 3);
}

TEST_F(SaleOpsTest, PaymentsFillEntriesUpToTheTotalAndTheRestIsChange) {
    ASSERT_EQ(Open(), 1);
    ASSERT_EQ(Sell("1", "0", "3000", "2"), 1);
    // The first payment computes the totals before it can be accepted. Comparing the whole file
    // shows that a refused one saves none of them.
    Mark before = Now();
    EXPECT_EQ(Pay("6", "1000"), -16);
    EXPECT_TRUE(Untouched(before)) << "a refused first payment leaves the totals unsaved";
    // Reading as 1 is not enough for a code: "0001" is refused here, whereas "01" is accepted
    // further down.
    EXPECT_EQ(Pay("0001", "1000"), -16);
    EXPECT_EQ(Pay("1", "5000"), 1);
    SaleImage s = Saved();
    EXPECT_EQ(s.Get("status"), VENDA_PAGA);
    EXPECT_EQ(s.Get("vNF"), 3000);
    EXPECT_EQ(s.Pay(0, "vPag"), 3000);
    // 5000 was handed over for 3000: the entry and vPago hold 3000 and the remaining 2000 is
    // change.
    EXPECT_EQ(s.Get("vTrocoPagamento"), 2000);
    EXPECT_EQ(s.Get("vPago"), 3000);

    // The sale is fully paid and would refuse a new opening with -4, so the file is removed.
    fs::remove("venda.bin");
    ASSERT_EQ(Open(), 1);
    ASSERT_EQ(Sell("1", "0", "10000", "2", "1800"), 1);
    ASSERT_EQ(Sell("1", "0", "5000", "2", "F"), 1);
    EXPECT_EQ(Pay("1", "2000"), 1);
    s = Saved();
    EXPECT_EQ(s.Get("status"), VENDA_PAGAMENTO);
    EXPECT_EQ(s.Get("vNF"), 15000);
    // Only the first item adds tax, 10000 at 18 %; the one sold with F has none.
    EXPECT_EQ(s.Get("vICMS"), 1800);
    EXPECT_EQ(Sell("1", "0", "100", "2"), -3) << "totals are fixed";
    EXPECT_EQ(Pay("01", "3000"), 1);
    EXPECT_EQ(Pay("3", "1000", "01"), 1);
    EXPECT_EQ(Pay("3", "1000", "02"), 1);
    EXPECT_EQ(Pay("3", "500"), 1) << "card-less: into the first entry of the code";
    s = Saved();
    ASSERT_EQ(s.Get("nPagamentos"), 3);
    EXPECT_EQ(s.PayText(0, "tPag"), "1");
    // "1" and "01" are the same code, so 2000 and 3000 share one entry, which keeps the first
    // text.
    EXPECT_EQ(s.Pay(0, "vPag"), 5000);
    EXPECT_EQ(s.PayText(1, "tBand"), "01");
    EXPECT_EQ(s.PayText(1, "cAut"), "AUT1");
    EXPECT_EQ(s.PayText(1, "CNPJ"), "12345678000199");
    EXPECT_EQ(s.PayText(1, "tpIntegra"), "1");
    // 1000 from the card payment plus the card-less 500; the second card entry stays at 1000.
    EXPECT_EQ(s.Pay(1, "vPag"), 1500);
    EXPECT_EQ(s.PayText(2, "tBand"), "02");
    EXPECT_EQ(s.Pay(2, "vPag"), 1000);
    EXPECT_EQ(s.Get("vPago"), 7500);

    // Unchecked texts are refused, never cut.
    ClearLog();
    EXPECT_EQ(o.dwNFCEPagamento("3", "1", "2", "1", "12345678000199", "01", std::string(24, 'A').c_str()), 0);
    EXPECT_EQ(o.dwNFCEPagamento("1", "1234567890123456", "2", "", "", "", ""), 0);
    EXPECT_TRUE(LogHas("Texto maior que o campo"));

    // Reversal: digits only, from an entry that holds the amount.
    before = Now();
    ClearLog();
    // A reversal refuses the comma that a quantity may have, and the sign as well; both calls give
    // 0.
    EXPECT_EQ(o.dwNFCEEstornoPagamento("1", "2", "1,50", "2"), 0);
    EXPECT_EQ(o.dwNFCEEstornoPagamento("1", "2", "-150", "2"), 0);
    EXPECT_TRUE(LogHas("Valor do estorno deve ter somente d\xEDgitos"));
    // The first entry holds exactly 5000, so one centavo more is the smallest amount that fails.
    EXPECT_EQ(o.dwNFCEEstornoPagamento("1", "2", "5001", "2"), -17);
    EXPECT_EQ(o.dwNFCEEstornoPagamento("4", "2", "1", "2"), -16) << "no entry of the source code";
    EXPECT_EQ(o.dwNFCEEstornoPagamento("1", "7", "1", "2"), -16);
    EXPECT_TRUE(Untouched(before));
    EXPECT_EQ(o.dwNFCEEstornoPagamento("1", "02", "150", "2"), 1);
    // "5" without decimals is 5.00. It leaves the first entry of code 3, which goes from 1500 to
    // 1000, and joins the cash entry.
    EXPECT_EQ(o.dwNFCEEstornoPagamento("3", "1", "5", "0"), 1);
    s = Saved();
    ASSERT_EQ(s.Get("nPagamentos"), 4);
    // The code was sent as "02" and the new entry stores it as "2".
    EXPECT_EQ(s.PayText(3, "tPag"), "2");
    EXPECT_EQ(s.Pay(3, "vPag"), 150);
    EXPECT_EQ(s.Pay(0, "vPag"), 5000 - 150 + 500);
    EXPECT_EQ(s.Pay(1, "vPag"), 1000);
    EXPECT_EQ(s.Get("vPago"), 7500) << "a reversal moves, never adds";
    // The total is 15000 and 7500 has been paid, so this settles the sale exactly and leaves no
    // change.
    EXPECT_EQ(Pay("2", "7500"), 1);
    s = Saved();
    EXPECT_EQ(s.Get("status"), VENDA_PAGA);
    EXPECT_EQ(s.Pay(3, "vPag"), 150 + 7500);
    EXPECT_EQ(s.Get("vTrocoPagamento"), 0);
}

TEST_F(SaleOpsTest, FullTablesRefuseTheNextEntryWithTheRecordUntouched) {
    SaleImage items = InState(VENDA_ITENS);
    // The slots between 1 and 1999 stay empty. The table counts as full by the last number given
    // out, not by how many items are live.
    SetItem(items, 1999, 10000, 100, 100);
    items.Set("nUltimoItem", 1999);
    items.Save();
    Mark before = Now();
    EXPECT_EQ(Sell("1", "0", "100", "2"), 0);
    EXPECT_TRUE(LogHas("Tabela de itens cheia"));
    EXPECT_TRUE(Untouched(before));
    // A full table stops only new items; the last one can still be cancelled.
    EXPECT_EQ(o.dwNFCECancelaItem("1999"), 1);

    SaleImage pays = InState(VENDA_PAGAMENTO);
    pays.Set("vNF", 100000);
    // Must equal the thirty entries of 10 set below, and stay far below vNF so that the sale still
    // takes payments.
    pays.Set("vPago", 300);
    pays.Set("nPagamentos", 30);
    for (int k = 0; k < 30; ++k) SetPayment(pays, k, "3", 10, "01");
    pays.Save();
    before = Now();
    ClearLog();
    // Each of these three calls needs a new entry: code 1 has none, a branded payment opens its
    // own even for a known code, and code 4 is missing as the target.
    EXPECT_EQ(Pay("1", "100"), 0);
    EXPECT_EQ(Pay("3", "100", "01"), 0);
    EXPECT_EQ(o.dwNFCEEstornoPagamento("3", "4", "1", "2"), 0);
    EXPECT_TRUE(LogHas("Tabela de pagamentos cheia"));
    EXPECT_TRUE(Untouched(before));
    EXPECT_EQ(Pay("3", "100"), 1) << "card-less joins the first entry";
    EXPECT_EQ(Saved().Pay(0, "vPag"), 110);
}

TEST_F(SaleOpsTest, TotalsPastFifteenDigitsAreRefusedAtTheFirstPayment) {
    ASSERT_EQ(Open(), 1);
    ASSERT_EQ(Sell("999999999999999", "4", "10000", "2"), 1);
    // This item is fine by itself, but the sum becomes 1000000000000000, which has 16 digits. The
    // sale accepts both items because the sum is formed only at the first payment.
    ASSERT_EQ(Sell("1", "0", "1", "2"), 1);
    const Mark before = Now();
    ClearLog();
    EXPECT_EQ(Pay("1", "1"), 0);
    EXPECT_TRUE(LogHas("Valor fora da faixa suportada"));
    EXPECT_TRUE(Untouched(before));
    // The refused payment must not leave the sale in the payment state, or its items could no
    // longer be changed.
    EXPECT_EQ(Saved().Get("status"), VENDA_ITENS);
}

TEST_F(SaleOpsTest, OpenZeroesTheLastSaleWritesTheNumberAndClearsTheLastError) {
    testsupport::WriteFile("Orvanlink.xml",
                           "<ORVAN><NAO_FISCAL><NFCE><cStat>999</cStat><xMotivo>falha</xMotivo>"
                           "<ide><serie>1</serie><nNF>10</nNF></ide></NFCE></NAO_FISCAL></ORVAN>");
    SaleImage last = InState(VENDA_FECHADA);
    // Gives the old sale a text outside the items and payments, so that the later check shows the
    // whole record is cleared.
    last.SetText(SaleImage::Offset("config.nProt"), 33, "135200000000001");
    last.Save();
    ASSERT_EQ(o.dwNFCeAbrirEX("12345678901", "Ana", "Rua A", "1", "Centro", "3550308", "S\xE3o Paulo", "SP",
                              "01001000", "123", "7"),
              1);
    const SaleImage s = Saved();
    EXPECT_EQ(s.Get("status"), VENDA_ABERTA);
    EXPECT_EQ(s.Str("dest.CNPJCPF"), "12345678901");
    EXPECT_EQ(s.Str("dest.xMun"), "S\xE3o Paulo");
    EXPECT_EQ(s.Str("dest.CEP"), "01001000");
    EXPECT_EQ(s.Get("nUltimoItem"), 0);
    EXPECT_EQ(s.Item(1, "vUnCom"), 0);
    EXPECT_EQ(s.Get("nPagamentos"), 0);
    EXPECT_EQ(s.Str("config.nProt"), "");
    const std::string xml = testsupport::ReadFile("Orvanlink.xml");
    // The last two arguments are the number and then the series, the reverse of their order in the
    // XML.
    EXPECT_NE(xml.find("<serie>7</serie><nNF>123</nNF>"), std::string::npos) << xml;
    // The element is kept and only its text removed.
    EXPECT_NE(xml.find("<cStat></cStat>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("falha"), std::string::npos) << xml;

    const Mark open = Now();
    // The result is 0 although a sale is open, which by itself would give -1: the texts are
    // checked before the state.
    EXPECT_EQ(o.dwNFCeAbrir("", "", "", "", "", "", "", "", "123456789"), 0) << "checks come first";
    EXPECT_TRUE(Untouched(open));
    fs::remove("venda.bin");
    EXPECT_EQ(o.dwNFCeAbrir(std::string(21, '1').c_str(), "", "", "", "", "", "", "", ""), 0);
    EXPECT_FALSE(fs::exists("venda.bin")) << "a failed check touches nothing";
    // Null arguments are taken as empty texts, and a sale can be opened with all of them empty.
    EXPECT_EQ(o.dwNFCeAbrir(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
}

TEST_F(SaleOpsTest, ACatalogueSaleTakesTheProductsTaxDataAndTheCfopOfItsRate) {
    ASSERT_EQ(Open(), 1);
    // Without produtos.xml the result is -20; with the file but without the product's code it is
    // -19. In both cases nothing is sold, so the two sales below get numbers 1 and 2.
    EXPECT_EQ(o.dwNFCeVenderItem("X1", "Caf\xE9", "1", "0", "UN", "500", "2", "F"), -20);
    testsupport::WriteFile("produtos.xml",
                           "<PRODUTOS><PRODUTO><CODIGO>X1</CODIGO><EAN>789</EAN><DESCRICAO>Outro</DESCRICAO>"
                           "<NCM>09012100</NCM><CST>03</CST><PIS>1,65</PIS><COFINS>7,6</COFINS></PRODUTO>"
                           "</PRODUTOS>");
    EXPECT_EQ(o.dwNFCeVenderItem("X2", "Caf\xE9", "1", "0", "UN", "500", "2", "F"), -19);
    EXPECT_EQ(o.dwNFCeVenderItem("X1", "Caf\xE9", "1", "0", "UN", "500", "2", "f"), 1);
    EXPECT_EQ(o.dwNFCeVenderItem("X1", "Caf\xE9", "1", "0", "UN", "500", "2", "1800"), 1);
    const SaleImage s = Saved();
    EXPECT_EQ(s.ItemText(1, "CFOP"), "5102");
    EXPECT_EQ(s.ItemText(2, "CFOP"), "5405");
    EXPECT_EQ(s.ItemText(1, "xProd"), "Caf\xE9") << "the caller's description";
    // The catalogue has an EAN for this product, but the sale does not copy it.
    EXPECT_EQ(s.ItemText(1, "cEAN"), "");
    EXPECT_EQ(s.ItemText(1, "NCM"), "09012100");
    EXPECT_EQ(s.ItemText(1, "CST"), "03");
    EXPECT_EQ(s.ItemText(1, "CEST"), "");
    // The CST 03 from the catalogue selects four decimals, so 1,65 is stored as 16500 and 7,6 as
    // 76000.
    EXPECT_EQ(s.Item(1, "pPIS"), 16500);
    EXPECT_EQ(s.Item(1, "pCOFINS"), 76000);
}

TEST_F(SaleOpsTest, ConsumerAndCarrierChecksAndTheirFields) {
    ASSERT_EQ(Open(), 1);
    // One mark serves all the refusals that follow: if any of them saved something, the comparison
    // after them fails.
    const Mark before = Now();
    EXPECT_EQ(o.dwNFCeDadosConsumidor("", "Ana", "", "", "", "", "", "", "", ""), 0) << "document required";
    EXPECT_EQ(o.dwNFCeDadosConsumidor("1", "Ana", "Rua", "", "Centro", "1", "M", "SP", "", ""), 0)
        << "a street asks for the number";
    EXPECT_EQ(o.dwNFCeDadosConsumidor("1", "Ana", "", "", "", "12345678", "", "", "", ""), 0);
    // Sends every address field, so the only thing wrong is the street, which is too long at 61
    // characters.
    EXPECT_EQ(o.dwNFCeDadosConsumidor("1", "Ana", std::string(61, 'r').c_str(), "1", "C", "1", "M", "SP", "", ""),
              0);
    EXPECT_EQ(o.dwNFCeDadosConsumidor("1", "Ana", "", "", "", "", "", "", "", std::string(61, 'e').c_str()), 0);
    EXPECT_EQ(o.dwNFCeDadosTransportadora("1", "T", std::string(15, '9').c_str(), "", "", ""), 0);
    EXPECT_TRUE(Untouched(before));
    EXPECT_EQ(o.dwNFCeDadosConsumidor("1", "Ana", "Rua", "10", "Centro", "3550308", "SP-Capital", "SP", "01001000",
                                      "ana@example.com"),
              1);
    EXPECT_EQ(o.dwNFCeDadosTransportadora("12345678000199", "Transp", "123456789012", "Av. B", "Santos", "SP"), 1);
    const SaleImage s = Saved();
    EXPECT_EQ(s.Str("dest.nro"), "10");
    EXPECT_EQ(s.Str("dest.email"), "ana@example.com");
    EXPECT_EQ(s.Str("transporta.IE"), "123456789012");
    EXPECT_EQ(s.Str("transporta.xMun"), "Santos");
}

TEST_F(SaleOpsTest, TaxTextsAreBuiltByteForByte) {
    // With all three values present the text uses the short names, otherwise the long ones. Of a
    // value only the digits count, so "R$ 4,56" and "456" print alike, and a percentage without
    // its value is left out.
    struct Case {
        const char* name;
        const char *vMun, *pMun, *vEst, *pEst, *vFed, *pFed, *fonte, *versao;
        const char* text;
    } cases[] = {
        {"short form", "90", "", "456", "", "123", "345", "", "",
         "Trib aprox R$ 1,23 (3,45%) Fed, R$ 4,56 Est, R$ 0,90 Mun"},
        {"state only", "", "", "456", "", "", "", "", "", "Trib aprox , R$ 4,56 Estadual"},
        {"long form with source", "", "1", "R$ 4,56", "18,00", "123", "", "01", "17.2.B",
         "Trib aprox R$ 1,23 Federal, R$ 4,56 (18,00%) Estadual\nFonte: IBPT/FECOMERCIO ( 01 ) 17.2.B"},
        {"64-bit values", "", "", "", "", "999999999999999", "", "", "",
         "Trib aprox R$ 9999999999999,99 Federal"},
    };
    // One sale serves all cases, since each call replaces the text of the one before.
    ASSERT_EQ(Open(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(o.dwNFCeLeiImposto(c.vMun, c.pMun, c.vEst, c.pEst, c.vFed, c.pFed, c.fonte, c.versao), 1);
        // The text is kept twice, in the object and in the saved record, and both must match.
        EXPECT_STREQ(o.szLeiImposto, c.text);
        EXPECT_EQ(Saved().Str("textoLeiImposto"), c.text);
    }
    EXPECT_EQ(o.dwNFCeLeiImposto("", "", "", "", "1", "", "123", ""), 0);
    EXPECT_STREQ(o.szLeiImposto, "") << "cleared before the checks";
    // 256 characters still fit; one more is refused and not cut.
    EXPECT_EQ(o.dwNFCeLeiImpostoEX(std::string(257, 't').c_str()), 0);
    EXPECT_EQ(o.dwNFCeLeiImpostoEX(std::string(256, 't').c_str()), 1);
}

TEST_F(SaleOpsTest, AnIssuedSaleKeepsItsContent) {
    SaleImage issued = InState(VENDA_FECHADA);
    // This byte marks the sale as issued. State 0 alone does not stop these operations; the state
    // test above shows them succeeding on a closed sale without the mark.
    issued.bytes()[604868] = 1;
    issued.Save();
    const Mark before = Now();
    EXPECT_EQ(o.dwNFCEEstornoPagamento("1", "2", "30", "2"), 0);
    EXPECT_EQ(o.dwNFCeDadosConsumidor("12345678901", "Ana", "", "", "", "", "", "", "", ""), 0);
    EXPECT_EQ(o.dwNFCeDadosTransportadora("1", "T", "", "", "", ""), 0);
    EXPECT_EQ(o.dwNFCeLeiImposto("1", "", "", "", "", "", "", ""), 0);
    EXPECT_EQ(o.dwNFCeLeiImpostoEX("x"), 0);
    EXPECT_TRUE(LogHas("NFC-e j\xE1 emitida: a venda n\xE3o pode ser alterada"));
    EXPECT_TRUE(Untouched(before));
    // Just enough for the longest state text, a sign and one digit, with its terminator.
    char state[4];
    EXPECT_EQ(o.dwNFCeObterEstado(state), 1);
    EXPECT_STREQ(state, "0");
    EXPECT_EQ(Open(), 1) << "a new sale starts over it";
    // Opening clears the mark with the rest of the record; otherwise the new sale could not be
    // changed either.
    EXPECT_EQ(Saved().bytes()[604868], 0);
}

TEST_F(SaleOpsTest, AFailedSaveReturnsZeroWithTheOldFileWhole) {
    fs::create_directory("mnt");
    const std::string mnt = (dir_.path() / "mnt").string();
    o.dwLog(0, dir_.str().c_str());
    // The steps run inside the private mount and report by return value: 2 to 7 tell which step
    // failed, and 0 means all passed.
    const int rc = testsupport::InOwnMount(mnt, [mnt] {
        if (Open() != 1 || Sell("1", "0", "100", "2") != 1) return 2;
        const std::string before = testsupport::ReadFile("venda.bin");
        // The mount becomes read-only after a good save, so every later save has to fail while the
        // file can still be read for the comparison.
        if (mount(nullptr, mnt.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return 3;
        if (Sell("1", "0", "100", "2") != 0) return 4;
        if (Pay("1", "100") != 0) return 5;
        if (o.dwNFCeDadosTransportadora("1", "", "", "", "", "") != 0) return 6;
        return testsupport::ReadFile("venda.bin") == before ? 0 : 7;
    }, "size=4m");
    // 77 means that the mount could not be set up, as on systems that do not permit it, and says
    // nothing about the code under test.
    if (rc == 77) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(rc, 0);
}

}  // namespace

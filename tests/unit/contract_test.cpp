// The rules every integrator back-end shares: access key, item and payment
// values, QR text, reply copies and the settings reader. Python's own mod-11
// and hashlib are the oracles where a number is computed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/orvanlink.h"
#include "integrators/contract.h"
#include "nfce/sale_file.h"
#include "tests/support/files.h"
#include "transport_test_support.h"
#include "util/seams.h"

namespace {

using testsupport::Capture;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Output of a Python program, or "" when there is no python3.
std::string Python(const std::string& program) {
    TempDir dir;
    // The directory object has to outlive the Capture call below, because the script is read from
    // it while python3 runs.
    const std::string path = dir.str() + "/oracle.py";
    WriteFile(path, program);
    // Standard error is merged into the captured text, so a Python traceback ends up in the
    // compared output and breaks the comparison instead of vanishing.
    return Capture("python3 '" + path + "' 2>&1");
}

// The shell prints the path of python3 if it finds one and nothing otherwise, so empty output
// means the oracle tests skip.
bool HavePython() { return Capture("command -v python3") != ""; }

// Takes the array by reference so that N is its real size. strnlen then stops at the end of a
// field that is filled to the last byte and has no terminator.
template <size_t N>
std::string F(const char (&field)[N]) { return std::string(field, strnlen(field, N)); }

// Takes calendar numbers as people write them: struct tm counts years from 1900 and months from 0,
// so 2016 and 3 become 116 and 2.
time_t LocalTime(int y, int mo, int d, int h, int mi, int s) {
    struct tm t = {};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    // A negative value lets mktime work out whether daylight saving applies. Zero would assert
    // standard time and could shift the hour in some zones.
    t.tm_isdst = -1;
    return mktime(&t);
}

// Draws handed to the key builder in order.
std::vector<uint64_t> g_draws;
// Index of the next draw to hand out. Once the list is used up NextDraw returns 0, so a test need
// not supply every draw; resetting the list means resetting this too.
size_t g_drawn = 0;
uint64_t NextDraw() { return g_drawn < g_draws.size() ? g_draws[g_drawn++] : 0; }
time_t g_now = 0;

// Each test starts from a record that the key builder accepts, with the clock and the random
// source replaced through the seams. The replacements read the globals above, so a test steers the
// builder by assigning to them.
class KeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Zeroing the record leaves the output fields empty and gives every byte a known value,
        // which the memcmp checks below depend on.
        memset(&c, 0, sizeof c);
        SetField(c.cUF, "35");
        SetField(c.CNPJ, "99999090910270");
        SetField(c.mod, "65");
        // Series and number are given unpadded. In the key they are filled with zeros to 3 and 9
        // digits: 1 becomes 001 and 41 becomes 000000041.
        SetField(c.serie, "1");
        SetField(c.nNF, "41");
        SetField(c.tpEmis, "1");
        // Before the build this field holds just the UTC offset. The build puts the date and time
        // in front of it, giving 2016-03-01T14:05:09-03:00.
        SetField(c.dhEmi, "-03:00");
        SetField(c.finNFe, "1");
        SetField(c.indFinal, "1");
        SetField(c.indPres, "1");
        g_now = LocalTime(2016, 3, 1, 14, 5, 9);
        g_draws = {3, 0};
        g_drawn = 0;
        orvan::SeamsForTests().wallClock = [] { return g_now; };
        orvan::SeamsForTests().random = NextDraw;
    }
    // The seams outlive the fixture, so without this reset later tests would run with the fixed
    // clock and the scripted draws.
    void TearDown() override { orvan::ResetSeams(); }
    ST_NFCE_CONFIG c;
};

TEST_F(KeyTest, CheckDigitAgreesWithAPythonModulo11) {
    if (!HavePython()) GTEST_SKIP() << "python3 is needed for the oracle";
    std::mt19937 gen(11);
    // Keys are listed as 43 digits, without the check digit. The third differs from the second in
    // one digit, 3 against 5, at weight 6: that adds 2 x 6 = 12 to the sum, so r moves from 0 to
    // 1.
    std::vector<std::string> keys = {"3508059999909091027055001000000001518005127",
                                     "3516039999909091027065001000000041100030000",
                                     "3516039999909091027065001000000041100050000"};
    // The generator has a fixed seed and the standard defines its sequence, so the same 200 keys
    // come up on every run and a failure can be repeated.
    for (int i = 0; i < 200; ++i) {
        std::string k;
        for (int j = 0; j < 43; ++j) k += static_cast<char>('0' + gen() % 10);
        keys.push_back(k);
    }
    std::string program = "keys = [\n";
    for (const std::string& k : keys) program += "'" + k + "',\n";
    // The weights run 4, 3, 2 and then five times 9 down to 2, which makes 43, one per digit. A
    // remainder of 0 or 1 gives digit 0, since 11 - r would be 11 or 10 and not fit in one digit.
    program +=
        "]\nfor k in keys:\n"
        "    w = [4, 3, 2] + [9, 8, 7, 6, 5, 4, 3, 2] * 5\n"
        "    r = sum(int(d) * x for d, x in zip(k, w)) % 11\n"
        "    print(0 if r < 2 else 11 - r)\n";
    // All keys go through a single Python run, which prints one digit per line in the order of the
    // list.
    const std::string out = Python(program);
    std::istringstream in(out);
    for (const std::string& k : keys) {
        // If the output ends early, the failed read leaves -1 here. No check digit equals that, so
        // a missing line fails the comparison.
        int want = -1;
        in >> want;
        EXPECT_EQ(orvan::KeyCheckDigit(k.c_str()), want) << k;
    }
    // the manual's key, and the two with r 0 and r 1
    EXPECT_EQ(orvan::KeyCheckDigit(keys[0].c_str()), 3);
    // For this key the weighted sum is 561 = 51 x 11, so r is 0.
    EXPECT_EQ(orvan::KeyCheckDigit(keys[1].c_str()), 0);
    EXPECT_EQ(orvan::KeyCheckDigit(keys[2].c_str()), 0);
}

TEST_F(KeyTest, BuildsKeyDatesAndCodeFromOneClockReading) {
    ASSERT_EQ(orvan::dwNFCeMontaChaveAcesso(&c), 1);
    // Reads as 35, 1603 for year and month, the 14 digits of the CNPJ, 65, 001, 000000041, tpEmis
    // 1, the code 00030000 and the check digit 0: 44 characters in total.
    EXPECT_EQ(F(c.chNFe), "35160399999090910270650010000000411000300000");
    EXPECT_EQ(F(c.cDV), "0");
    // Two draws make the code, four digits each: 3 gives 0003 and 0 gives 0000.
    EXPECT_EQ(F(c.cNF), "00030000");
    EXPECT_EQ(F(c.dhEmi), "2016-03-01T14:05:09-03:00");
    EXPECT_EQ(F(c.dEmi), "01/03/2016");
    EXPECT_EQ(F(c.hEmi), "14:05:09");

    // a second build on the same record is refused and changes nothing
    const ST_NFCE_CONFIG before = c;
    // After the first build dhEmi holds a full timestamp instead of the bare offset, the same
    // state that the "dhEmi full" case below expects to be refused.
    EXPECT_EQ(orvan::dwNFCeMontaChaveAcesso(&c), 0);
    // Comparing raw bytes also catches a write behind a field's terminator, which a string
    // comparison would miss.
    EXPECT_EQ(memcmp(&before, &c, sizeof c), 0);
}

TEST_F(KeyTest, EachHalfOfTheCodeStaysBelow9999) {
    // These values sit on both sides of the limit: 9998 is kept as it is, while 9999 comes out as
    // 0000, as a remainder by 9999 would give.
    g_draws = {9998, 9999};
    ASSERT_EQ(orvan::dwNFCeMontaChaveAcesso(&c), 1);
    EXPECT_EQ(F(c.cNF), "99980000");
    // The code starts at offset 35, after 2 + 4 + 14 + 2 + 3 + 9 + 1 characters.
    EXPECT_EQ(F(c.chNFe).substr(35, 8), "99980000");
}

TEST_F(KeyTest, RefusedInputsChangeNothing) {
    struct Case {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers and the table
        // needs no other type.
        void (*spoil)(ST_NFCE_CONFIG&);
    } cases[] = {
        {"cUF short", [](ST_NFCE_CONFIG& x) { SetField(x.cUF, "3"); }},
        {"CNPJ short", [](ST_NFCE_CONFIG& x) { SetField(x.CNPJ, "9999909091027"); }},
        {"mod empty", [](ST_NFCE_CONFIG& x) { SetField(x.mod, ""); }},
        {"dhEmi full", [](ST_NFCE_CONFIG& x) { SetField(x.dhEmi, "2016-03-01T14:05:09-03:00"); }},
        {"finNFe empty", [](ST_NFCE_CONFIG& x) { SetField(x.finNFe, ""); }},
        {"indFinal empty", [](ST_NFCE_CONFIG& x) { SetField(x.indFinal, ""); }},
        {"indPres empty", [](ST_NFCE_CONFIG& x) { SetField(x.indPres, ""); }},
        {"serie empty", [](ST_NFCE_CONFIG& x) { SetField(x.serie, ""); }},
        {"serie letters", [](ST_NFCE_CONFIG& x) { SetField(x.serie, "A1"); }},
        {"nNF empty", [](ST_NFCE_CONFIG& x) { SetField(x.nNF, ""); }},
        {"nNF letters", [](ST_NFCE_CONFIG& x) { SetField(x.nNF, "4x"); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case spoils a fresh copy of the valid record, so a refusal can come from that one
        // field alone. The snapshot is taken after spoiling, just before the call.
        ST_NFCE_CONFIG spoilt = c;
        k.spoil(spoilt);
        const ST_NFCE_CONFIG before = spoilt;
        EXPECT_EQ(orvan::dwNFCeMontaChaveAcesso(&spoilt), 0);
        EXPECT_EQ(memcmp(&before, &spoilt, sizeof spoilt), 0);
    }
}

TEST_F(KeyTest, TheHostsRandomSequenceIsUntouched) {
    orvan::ResetSeams();  // the shipped generator
    // rand() has one state for the whole process, and the host program may depend on its sequence.
    // The first run records eight numbers; the second, with the same seed, builds a key after the
    // fourth. If the build called rand() or srand(), the last four would differ.
    srand(7);
    std::vector<int> alone;
    for (int i = 0; i < 8; ++i) alone.push_back(rand());
    srand(7);
    std::vector<int> around;
    for (int i = 0; i < 4; ++i) around.push_back(rand());
    ST_NFCE_CONFIG k = c;
    ASSERT_EQ(orvan::dwNFCeMontaChaveAcesso(&k), 1);
    for (int i = 0; i < 4; ++i) around.push_back(rand());
    EXPECT_EQ(alone, around);
}

// ---- item, total, consumer and payment values

struct Written {
    // Receives copies of what the walkers pass to the callbacks, in call order. The tests hand its
    // address over as the untyped ctx argument and the callbacks cast it back.
    std::vector<orvan::ItemValues> items;
    std::vector<orvan::PaymentValues> payments;
};

bool KeepItem(const orvan::ItemValues& v, void* ctx) {
    static_cast<Written*>(ctx)->items.push_back(v);
    return true;
}
bool KeepPayment(const orvan::PaymentValues& p, void* ctx) {
    static_cast<Written*>(ctx)->payments.push_back(p);
    return true;
}

// Amounts are in centavos, so 1000 is 10.00. Percent rates are in hundredths (1800 is 18.00) and
// quantities in ten-thousandths (10000 is one unit). COFINS gets the same rate as PIS. Discount
// and surcharge are left alone, so a slot that is filled again keeps the old ones.
void PutItem(ST_VENDA* v, int slot, int64_t vProd, const char* cst, int32_t pICMS, int32_t pPIS,
             int64_t qCom = 10000) {
    ST_NFCE_ITEM& it = v->det[slot];
    SetField(it.xProd, "ITEM");
    SetField(it.CST, cst);
    it.pICMS = pICMS;
    it.pPIS = pPIS;
    it.pCOFINS = pPIS;
    it.qCom = qCom;
    it.vUnCom = vProd;
    it.vProd = vProd;
    // The last used slot is raised but not lowered, so slots can be filled in any order. Here they
    // are numbered from 1.
    if (v->nUltimoItem < slot) v->nUltimoItem = slot;
}

TEST(ContentRules, ItemTaxAndNumberingTable) {
    struct Case {
        const char* name;
        unsigned char simples;
        int64_t vProd;
        const char* cst;
        int32_t pICMS;
        int32_t pPIS;
        int64_t qCom;
        const char* icmsGroup;
        const char* icmsCst;
        const char* icmsRate;
        const char* pisGroup;
        const char* pisCst;
        const char* pisRate;
        const char* pisValue;
    } cases[] = {
        {"PIS 16 centavos", 0, 1000, "01", 1800, 165, 10000, "ICMS00", "00", "18.00", "PISAliq", "01", "1.65", "0.16"},
        {"PIS per unit 30 centavos", 0, 1000, "03", 1800, 1200, 25000, "ICMS00", "00", "18.00", "PISQtde", "03", "0.1200", "0.30"},
        {"per-unit rate 0.1234", 0, 1000, "03", 1800, 1234, 10000, "ICMS00", "00", "18.00", "PISQtde", "03", "0.1234", "0.12"},
        {"empty CST reads 0", 0, 1000, "", 1800, 100, 10000, "ICMS00", "00", "18.00", "PISOutr", "00", "1.00", "0.10"},
        {"CST 7 not taxed", 0, 1000, "07", 1800, 100, 10000, "ICMS00", "00", "18.00", "PISNT", "07", "", ""},
        {"substitution", 0, 1000, "01", -1, 0, 10000, "ICMS60", "60", "", "PISAliq", "01", "0.00", "0.00"},
        {"exempt", 0, 1000, "01", -2, 0, 10000, "ICMS40", "40", "", "PISAliq", "01", "0.00", "0.00"},
        {"not taxed", 0, 1000, "01", -3, 0, 10000, "ICMS40", "41", "", "PISAliq", "01", "0.00", "0.00"},
        {"Simples substitution", 1, 1000, "01", -1, 0, 10000, "ICMSSN500", "500", "", "PISAliq", "01", "0.00", "0.00"},
        {"Simples exempt", 1, 1000, "01", -2, 0, 10000, "ICMSSN102", "103", "", "PISAliq", "01", "0.00", "0.00"},
        {"Simples not taxed", 1, 1000, "01", -3, 0, 10000, "ICMSSN102", "400", "", "PISAliq", "01", "0.00", "0.00"},
        {"Simples rate", 1, 1000, "01", 725, 0, 10000, "ICMSSN101", "101", "7.25", "PISAliq", "01", "0.00", "0.00"},
        {"Simples byte 2 is regular", 2, 1000, "01", 725, 0, 10000, "ICMS00", "00", "7.25", "PISAliq", "01", "0.00", "0.00"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::unique_ptr<ST_VENDA> v = NewVenda();
        // Just the value 1 switches to the Simples groups. The last row sets 2 and expects the
        // regular ICMS00 with the same rate of 7.25.
        v->config.SimplesNacional = k.simples;
        PutItem(v.get(), 1, k.vProd, k.cst, k.pICMS, k.pPIS, k.qCom);
        Written w;
        ASSERT_EQ(orvan::WalkItems(v.get(), KeepItem, &w), 1);
        ASSERT_EQ(w.items.size(), 1u);
        const orvan::ItemValues& it = w.items[0];
        EXPECT_STREQ(it.icmsGroup, k.icmsGroup);
        EXPECT_STREQ(it.icmsCst, k.icmsCst);
        EXPECT_STREQ(it.icmsRate, k.icmsRate);
        EXPECT_STREQ(it.pis.pisGroup, k.pisGroup);
        EXPECT_STREQ(it.pis.CST, k.pisCst);
        EXPECT_STREQ(it.pis.rate, k.pisRate);
        EXPECT_STREQ(it.pis.value, k.pisValue);
        EXPECT_STREQ(it.vProd, "10.00");
    }
}

TEST(ContentRules, CancelledSlotsLeaveNoGapAndTotalsAreSummed) {
    std::unique_ptr<ST_VENDA> v = NewVenda();
    for (int slot = 1; slot <= 4; ++slot) PutItem(v.get(), slot, 1000, "01", 1800, 165);
    // Slot 7 is filled while 5 and 6 stay empty, so the walk has to skip two slots in the middle
    // of the range.
    PutItem(v.get(), 7, 2000, "01", 1800, 165);
    v->det[7].vDesc = 150;
    v->det[7].vOutro = 70;
    v->nUltimoItem = 7;  // slots 5 and 6 cancelled (vProd 0)
    v->vNF = 6000;
    v->vICMS = 80;
    Written w;
    ASSERT_EQ(orvan::WalkItems(v.get(), KeepItem, &w), 1);
    ASSERT_EQ(w.items.size(), 5u);
    // The item number counts the items written, while slot keeps the position in the sale. They
    // differ after a gap: slot 7 becomes item 5.
    EXPECT_EQ(w.items[4].nItem, 5);
    EXPECT_EQ(w.items[4].slot, 7);
    EXPECT_TRUE(w.items[4].hasDesc);
    EXPECT_STREQ(w.items[4].vDesc, "1.50");
    // The total adds up the rounded item values, 4 x 16 + 33 = 97. Applying the rate to the sum
    // instead, 6000 x 165 / 10000, would give 99 and no longer match the items.
    EXPECT_EQ(v->vPIS, 4 * 16 + 33);
    EXPECT_EQ(v->vDesc, 150);
    EXPECT_EQ(v->vOutro, 70);
    orvan::TotalValues t;
    // Called after WalkItems, which leaves its sums in the sale: the 97 stored in vPIS appears
    // here as 0.97.
    orvan::GetTotalValues(v.get(), &t);
    EXPECT_STREQ(t.vBC, "60.00");
    EXPECT_STREQ(t.vProd, "60.00");
    EXPECT_STREQ(t.vNF, "60.00");
    EXPECT_STREQ(t.vICMS, "0.80");
    EXPECT_STREQ(t.vPIS, "0.97");
    // The surcharge total is written as zero even though the sale itself now holds 70.
    EXPECT_STREQ(t.vOutro, "0.00");
}

TEST(ContentRules, AmountsBeyond15DigitsRefuseTheSend) {
    std::unique_ptr<ST_VENDA> v = NewVenda();
    PutItem(v.get(), 1, 999999999999999LL, "01", 1800, 165);
    // With no callback the walk still checks amounts and adds up totals, so it can serve as a test
    // of the sale before anything is written.
    EXPECT_EQ(orvan::WalkItems(v.get(), nullptr, nullptr), 1) << "15 digits still fit";
    PutItem(v.get(), 1, 1000000000000000LL, "01", 1800, 165);
    EXPECT_EQ(orvan::WalkItems(v.get(), nullptr, nullptr), 0);
    // value x rate passes 64 bits on the way and 15 digits at the end
    PutItem(v.get(), 1, 999999999999999LL, "01", 1800, 2000000000);
    EXPECT_EQ(orvan::WalkItems(v.get(), nullptr, nullptr), 0);
    // a surcharge is summed though never written: it is an amount all the same
    PutItem(v.get(), 1, 1000, "01", 1800, 165);
    PutItem(v.get(), 2, 1000, "01", 1800, 165);
    // Adding these two as signed 64-bit numbers would overflow, which is undefined in C++, so the
    // limit has to be applied before the sum is trusted.
    v->det[1].vOutro = v->det[2].vOutro = INT64_MAX;
    EXPECT_EQ(orvan::WalkItems(v.get(), nullptr, nullptr), 0);
}

// A document of 11 digits is a CPF and one of 14 a CNPJ. A name without a document still counts as
// a consumer, and indIEDest is filled in even when there is none.
TEST(ContentRules, ConsumerAndPayments) {
    struct Case {
        const char* name;
        const char* doc;
        const char* xNome;
        bool present;
        bool isCNPJ;
    } cases[] = {
        {"CPF", "12345678901", "", true, false},
        {"CNPJ", "12345678000190", "", true, true},
        {"name alone", "", "MARIA", true, false},
        {"nobody", "", "", false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::unique_ptr<ST_VENDA> v = NewVenda();
        SetField(v->dest.CNPJCPF, k.doc);
        SetField(v->dest.xNome, k.xNome);
        orvan::ConsumerValues c;
        orvan::GetConsumerValues(v.get(), &c);
        EXPECT_EQ(c.present, k.present);
        EXPECT_EQ(c.isCNPJ, k.isCNPJ);
        EXPECT_STREQ(c.document, k.doc);
        EXPECT_STREQ(c.indIEDest, "9");
    }

    std::unique_ptr<ST_VENDA> v = NewVenda();
    // Payments are counted from slot 0, unlike the items. The count covers the zero amount in the
    // middle, which the walk leaves out, so two of three arrive.
    v->nPagamentos = 3;
    SetField(v->detPag[0].tPag, "3");
    v->detPag[0].vPag = 500;
    SetField(v->detPag[1].tPag, "01");
    v->detPag[1].vPag = 0;  // skipped
    SetField(v->detPag[2].tPag, "99");
    v->detPag[2].vPag = 5;
    Written w;
    ASSERT_EQ(orvan::WalkPayments(v.get(), KeepPayment, &w), 1);
    ASSERT_EQ(w.payments.size(), 2u);
    // A one-digit payment code is padded to two digits, 3 to 03, while 01 and 99 already have that
    // width.
    EXPECT_STREQ(w.payments[0].tPag, "03");
    EXPECT_STREQ(w.payments[0].vPag, "5.00");
    EXPECT_STREQ(w.payments[1].tPag, "99");
    EXPECT_STREQ(w.payments[1].vPag, "0.05");
}

// ---- QR text and reply copies

TEST(QrText, HashAgreesWithHashlibAndTheCscStaysOut) {
    if (!HavePython()) GTEST_SKIP() << "python3 is needed for the oracle";
    TempDir dir;
    Logger logger;
    logger.SetPath(dir.str().c_str());
    // The CSC is passed as an argument and goes into the hash alone. The checks below make sure it
    // stays out of both the record's CSC field and the log.
    const char* csc = "0123456789ABCDEF0123456789ABCDEF0123";
    // Runs with and without a consumer document, because an empty one drops the whole cDest
    // parameter from the text and so changes the hash.
    for (const char* cDest : {"12345678901", ""}) {
        SCOPED_TRACE(cDest);
        std::unique_ptr<ST_VENDA> v = NewVenda();
        ST_NFCE_CONFIG& c = v->config;
        SetField(c.chNFe, "35160399999090910270650010000000411000300000");
        SetField(c.tpAmb, "2");
        SetField(c.dhEmi, "2016-03-01T14:05:09-03:00");
        SetField(c.digVal, "aBcD+/=");
        SetField(c.cIdToken, "000001");
        SetField(c.UrlFisco, "https://fisco.example/qr");
        SetField(v->dest.CNPJCPF, cDest);
        v->vNF = 1234;
        v->vICMS = 5;
        // Must come before the QR text is built: it carries the sale's consumer and amounts into
        // the config, from which MontaQRCodeV100 takes its input. 1234 centavos show up as
        // vNF=12.34.
        orvan::SetQrInputs(v.get());
        ASSERT_EQ(orvan::MontaQRCodeV100(&c, csc, &logger, 2), 1);

        // P and its hash as Python writes them
        const std::string out = Python(
            "import hashlib\n"
            "p = 'chNFe=35160399999090910270650010000000411000300000&nVersao=100&tpAmb=2'\n"
            "cdest = '" + std::string(cDest) + "'\n"
            "if cdest: p += '&cDest=' + cdest\n"
            "p += '&dhEmi=' + b'2016-03-01T14:05:09-03:00'.hex().upper()\n"
            "p += '&vNF=12.34&vICMS=0.05&digVal=' + b'aBcD+/='.hex().upper() + '&cIdToken=000001'\n"
            "h = hashlib.sha1((p + '" + csc + "').encode()).hexdigest().upper()\n"
            "print('https://fisco.example/qr?' + p + '&cHashQRCode=' + h)\n");
        // Python's print ends its line with a newline, so one is added here. The date and digest
        // value are in the text as uppercase hex of their characters, and the CSC is joined to the
        // parameters without a separator before hashing.
        EXPECT_EQ(F(c.qrCode) + "\n", out);
        EXPECT_EQ(F(c.CSC), "");
    }
    const std::string log = ReadFile(dir.path() / "temp.txt");
    EXPECT_EQ(log.find(csc), std::string::npos);
}

TEST(QrText, ATextTooLongIsNeverCut) {
    std::unique_ptr<ST_VENDA> v = NewVenda();
    // 1024 characters is the longest text that is accepted; one more makes the call return 0.
    const std::string fits(1024, 'q');
    EXPECT_EQ(orvan::StoreQrText(&v->config, fits.c_str(), nullptr, 2), 1);
    EXPECT_EQ(F(v->config.qrCode), fits);
    const std::string over(1025, 'q');
    EXPECT_EQ(orvan::StoreQrText(&v->config, over.c_str(), nullptr, 2), 0);
    // strnlen returns the full array size only if there is no zero byte in it. Code that reads
    // this field must therefore bound its search, as F does.
    EXPECT_EQ(strnlen(v->config.qrCode, sizeof v->config.qrCode), sizeof v->config.qrCode)
        << "no terminator: the receipt refuses it";
}

TEST(ReplyFields, CopiedOnlyWhenTheReplyHoldsThem) {
    std::unique_ptr<ST_VENDA> v = NewVenda();
    ST_NFCE_CONFIG& c = v->config;
    SetField(c.nProt, "135160000000001");
    // Null stands for a field the reply doesn't have, and the old value stays. An empty string is
    // a field that is present but blank, and it clears the value.
    orvan::CopyReplyField(c.nProt, nullptr);
    EXPECT_EQ(F(c.nProt), "135160000000001");
    // A value that is too long is cut, here from 40 characters to 32, whereas the QR text above is
    // refused.
    orvan::CopyReplyField(c.nProt, std::string(40, '7').c_str());
    EXPECT_EQ(F(c.nProt), std::string(32, '7'));
    orvan::CopyReplyField(c.nProt, "");
    EXPECT_EQ(F(c.nProt), "");

    struct Case {
        const char* in;
        const char* out;
    } recbto[] = {
        {"2016-03-01T14:05:12-03:00", "01/03/2016 14:05:12"},
        {"2016-03-01T14:05:12", "01/03/2016 14:05:12"},
        {"2016-03-01T14:05", "2016-03-01T14:05"},
        {"", ""},
    };
    // A timestamp complete to the second is rearranged to day/month/year and loses its offset. A
    // shorter one, such as 2016-03-01T14:05, is copied unchanged.
    for (const Case& k : recbto) {
        orvan::CopyRecbto(&c, k.in);
        EXPECT_EQ(F(c.dhRecbto), k.out) << k.in;
    }
    orvan::CopyRecbto(&c, nullptr);
    EXPECT_EQ(F(c.dhRecbto), "");

    SetField(c.nProt, "");
    SetField(c.tpEmis, "1");
    EXPECT_EQ(orvan::ApplyContingency(&c, 0), 0);
    EXPECT_EQ(F(c.tpEmis), "1");
    SetField(c.nProt, "1");
    // With a protocol number present the call still returns 1 but leaves tpEmis alone. Only a sale
    // without one is switched to 9.
    EXPECT_EQ(orvan::ApplyContingency(&c, 1), 1);
    EXPECT_EQ(F(c.tpEmis), "1");
    SetField(c.nProt, "");
    EXPECT_EQ(orvan::ApplyContingency(&c, 1), 1);
    EXPECT_EQ(F(c.tpEmis), "9");
}

// ---- settings reader

class SettingsReader : public ::testing::Test {
protected:
    // The reader opens ./Orvanlink.xml relative to the working directory, so each test moves into
    // its own directory. No settings file is written here, which lets a test check the
    // missing-file case.
    void SetUp() override {
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
        std::filesystem::create_directory("logs");
        logger_.SetPath("./logs");
    }
    // The working directory belongs to the whole process. It is put back before dir_ is destroyed,
    // so later tests don't start in a directory of this test.
    void TearDown() override { std::filesystem::current_path(old_); }

    // The daily log is named after the local day of the month in two digits, so on the 5th it is
    // logs/ovlog_05.txt.
    std::vector<std::string> DayLines() const {
        const time_t now = time(nullptr);
        struct tm t;
        localtime_r(&now, &t);
        char name[32];
        snprintf(name, sizeof name, "logs/ovlog_%02d.txt", t.tm_mday);
        return transport_test::TimedLines(ReadFile(name));
    }

    static void WriteConfig(const std::string& service) {
        WriteFile("Orvanlink.xml", "<?xml version=\"1.0\"?>\n<ORVAN><NAO_FISCAL><NFCE>" + service +
                                       "</NFCE></NAO_FISCAL></ORVAN>\n");
    }

    TempDir dir_;
    std::filesystem::path old_;
    Logger logger_;
};

TEST_F(SettingsReader, ReadsForwardInTableOrderCutToWidthAtLevelOne) {
    WriteConfig("<OOBJ><IP>10.0.0.9</IP><PORTA>6001</PORTA><NOME>abcdefghij</NOME></OOBJ>");
    char ip[16] = "127.0.0.1";
    char port[6] = "9000";
    // Room for four characters and the terminator, so abcdefghij is cut to abcd.
    char name[5] = "";
    char timeout[4] = "30";
    // TIMEOUT is missing: keeps its default; PORTA listed before IP in the
    // table is searched after IP was found, so the file's order is the table's
    const orvan::SettingField inOrder[] = {
        {"IP", ip, sizeof ip}, {"PORTA", port, sizeof port}, {"NOME", name, sizeof name}, {"TIMEOUT", timeout, sizeof timeout}};
    ASSERT_TRUE(orvan::ReadServiceSettings(&logger_, "OOBJ", inOrder, 4));
    EXPECT_STREQ(ip, "10.0.0.9");
    EXPECT_STREQ(port, "6001");
    EXPECT_STREQ(name, "abcd");
    EXPECT_STREQ(timeout, "30");

    char p2[6] = "9000";
    char ip2[16] = "127.0.0.1";
    // The search goes on from the last match and does not start over. PORTA is found first, and
    // the IP element already lies behind that point, so ip2 keeps its default while the call still
    // succeeds.
    const orvan::SettingField outOfOrder[] = {{"PORTA", p2, sizeof p2}, {"IP", ip2, sizeof ip2}};
    ASSERT_TRUE(orvan::ReadServiceSettings(&logger_, "OOBJ", outOfOrder, 2));
    EXPECT_STREQ(p2, "6001");
    EXPECT_STREQ(ip2, "127.0.0.1") << "IP lies before PORTA: not found going forward";

    const std::vector<std::string> lines = DayLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "./Orvanlink.xml");
    // The log text is in Latin-1, one byte for each accented letter, so the bytes are written as
    // escapes. The second escape ends before the O because O is not a hex digit.
    EXPECT_EQ(lines.back(), "XML DE CONFIGURA\xC7\xC3O ABERTO COM SUCESSO");
}

TEST_F(SettingsReader, AMissingFileOrSectionFails) {
    char ip[16] = "127.0.0.1";
    const orvan::SettingField f[] = {{"IP", ip, sizeof ip}};
    EXPECT_FALSE(orvan::ReadServiceSettings(&logger_, "OOBJ", f, 1)) << "no file";
    // The file is valid and even has an IP, but under another service. The lookup must not pick it
    // up, so the default address is still there afterwards.
    WriteConfig("<ITWORKS><IP>10.0.0.9</IP></ITWORKS>");
    EXPECT_FALSE(orvan::ReadServiceSettings(&logger_, "OOBJ", f, 1)) << "no section";
    EXPECT_STREQ(ip, "127.0.0.1");
    const std::vector<std::string> lines = DayLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), "ERRO AO ABRIR O XML DE CONFIGURA\xC7\xC3O");
}

}  // namespace

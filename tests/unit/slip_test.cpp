// Cheques, MICR, authentications, instalments and slip text against the
// printer simulator's slip station, byte for byte, with the waits taken
// through the seams: no test sleeps for real.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "Orvanlink.h"
#include "core/orvanlink.h"
#include "printer_sim.h"
#include "tests/support/files.h"
#include "tests/support/hex.h"
#include "transport/devices.h"
#include "transport/serial.h"
#include "util/helpers.h"
#include "util/seams.h"

namespace {

using orvan::sim::PrinterModel;
// Turns spaced hex text into raw bytes. The constants below call it while they are initialised, so
// it has to stand before them.
const auto H = testsupport::FromHex;
using testsupport::ToHex;

const char kAddress[] = "127.0.0.14";

// Opens the cheque, MICR, authentication and slip text sequences, before their first paper poll.
// The instalment sequence does not use it.
const std::string kPreamble = H("1B 3D 01 1B 66 00 05 1B 4A 00");
// Follows the preamble for cheques and MICR readings only; the authentications and slip text go
// straight to the paper poll.
const std::string kMicrSetup = H("1C 28 66 08 00 00 FF 01 01 02 01 03 01");
// One request for status 5, the slip paper poll. Its three bytes are the unit in which the
// time-out test counts polls.
const std::string kSlip5 = H("10 04 05");
const std::string kSlipStation = H("1D 28 47 02 00 30 04 1D 28 47 02 00 54 01");
// 1B 4C begins the page, and tests search for those two bytes to prove that nothing was printed.
// The area after 1B 57 is given as low-byte-first words: 1C 02 is 540 and 5A 03 is 858.
const std::string kPageSetUp = kSlipStation + H("1B 4C 1B 57 00 00 00 00 1C 02 5A 03 1B 54 01");
// Prints the page, returns to standard mode and ejects, in that order, as the simulator's view
// confirms in the cheque test.
const std::string kPageEnd = H("1B 0C 1B 53 0C");
// What dwImprimeTexto sends before a text: the status request with the
// paper-sensor synchronisation a ready reply brings, and code table 16.
const std::string kBeforeText = H("10 04 02 1D 72 31 1B 74 10");
// A status 2 request and what follows a ready reply. When the reply reports an error the last
// three bytes are not sent, which the error cases for instalments rely on.
const std::string kStatus2 = H("10 04 02 1D 72 31");

// Low byte first, so 565 (0x0235) becomes 35 02. Meant for 0 to 65535.
std::string U16(int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

// A text placed at dots x, y.
std::string At(int x, int y, const std::string& text) {
    // Each placed text carries its own status request, so a sequence has one more status 2
    // exchange per text. That matters when a scripted status sequence is counted out.
    return H("1B 24") + U16(x) + H("1D 24") + U16(y) + kBeforeText + text + "\n";
}

// The clock moves by what the library slept, plus a step on every reading
// when a test wants a bound reached at once.
struct FakeTime {
    // Static because the seams take plain functions; the values therefore survive from test to
    // test and SetUp has to clear them.
    static long long offset;
    static long long step;
    static std::vector<long> sleeps;
    static void Sleep(long ms) {
        sleeps.push_back(ms);
        offset += ms;
    }
    // The step is added before the reading, so with a step of 10000 two readings in a row lie at
    // least 10 s apart. Real time still runs underneath, which is why tests with a time limit
    // accept a small range of slept time and not one exact total.
    static long long Now() {
        offset += step;
        return ::MonotonicMs() + offset;
    }
    static long Slept() { return std::accumulate(sleeps.begin(), sleeps.end(), 0L); }
};
long long FakeTime::offset = 0;
long long FakeTime::step = 0;
std::vector<long> FakeTime::sleeps;

struct Position {
    const char* name;
    int h, v;
};

// A complete layout for code 1: every position above 0.
const Position kLayout[8] = {{"VALOR", 54, 43}, {"EXTENSO", 10, 30}, {"PARA", 10, 40}, {"CIDADE", 60, 50},
                             {"DIA", 90, 50},   {"MES", 100, 50},   {"ANO", 130, 50}, {"ADICIONAL", 20, 80}};

// A null code leaves CODIGO out altogether, and count cuts the layout short: 7 of the 8 positions
// in kLayout drops ADICIONAL, 2 leaves VALOR and EXTENSO.
std::string Cheque(const char* code, const Position* positions, int count) {
    std::string xml = "<CHEQUE>";
    if (code != nullptr) xml += std::string("<CODIGO>") + code + "</CODIGO>";
    for (int k = 0; k < count; ++k) {
        xml += std::string("<") + positions[k].name + "><HORIZONTAL>" + std::to_string(positions[k].h) +
               "</HORIZONTAL><VERTICAL>" + std::to_string(positions[k].v) + "</VERTICAL></" + positions[k].name +
               ">";
    }
    return xml + "</CHEQUE>";
}

// Its place matters: a layout that stands before MOEDA is not found and the cheque is refused with
// -2. Without any MOEDA the names read are still REAL, REAIS and S.
const std::string kMoeda =
    "<MOEDA><SINGULAR>REAL</SINGULAR><PLURAL>REAIS</PLURAL><CENTAVOS>S</CENTAVOS></MOEDA>";

// Gives each test its own directory, simulator, fake clock and open connection. The library's
// configuration and its log, temp.txt, both live in that directory, so tests steer it by writing
// one file and check it by reading the other.
class SlipTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getcwd(oldCwd_, sizeof oldCwd_), nullptr);
        ASSERT_EQ(chdir(dir_.str().c_str()), 0);
        std::string error;
        ASSERT_TRUE(sim_.ListenTcp(kAddress, 0, &error)) << error;
        // The open calls keep naming port 9100; this override leads them to the free port the
        // simulator was given by listening on 0.
        orvan::TransportDevicesForTests().tcpPort = sim_.Port();
        clsOrvanlink.bAbreFechaAuto = false;
        clsOrvanlink.dwLog(2, dir_.str().c_str());
        FakeTime::offset = FakeTime::step = 0;
        FakeTime::sleeps.clear();
        // Both seams are in place before the port is opened, so waits during the opening are faked
        // as well.
        orvan::SeamsForTests().sleepMs = FakeTime::Sleep;
        orvan::SeamsForTests().monotonicMs = FakeTime::Now;
        ASSERT_EQ(_iSerial_Open_PortIP(kAddress, 9100, false), 0);
    }
    // The session, log, seams and devices are process-wide and outlive the fixture, so each is put
    // back for the next test. The port is closed first, while the simulator still runs; after a
    // final Got() it is already closed and this is a second close.
    void TearDown() override {
        _iSerial_Close_Port();
        orvan::ResetSeams();
        clsOrvanlink.bFirstStatusCheck = true;
        clsOrvanlink.dwLog(0, dir_.str().c_str());
        orvan::ResetTransportDevices();
        sim_.Stop();
        EXPECT_EQ(chdir(oldCwd_), 0);
    }

    // Replaces the whole file. Tests rewrite it between calls and expect the next call to see the
    // new contents.
    void Config(const std::string& naoFiscal) {
        testsupport::WriteFile(dir_.path() / "Orvanlink.xml",
                               "<?xml version=\"1.0\"?>\n<ORVAN><NAO_FISCAL>" + naoFiscal + "</NAO_FISCAL></ORVAN>\n");
    }
    // The time-out is in seconds and is passed as XML, so that a test can change it. It stands
    // before the currency and the layout.
    void ChequeConfig(const std::string& timeout = "<TIMEOUT>2</TIMEOUT>") {
        Config("<CHEQUES>" + timeout + kMoeda + Cheque("1", kLayout, 8) + "</CHEQUES>");
    }
    void Script(const std::function<void(PrinterModel&)>& change) { sim_.Configure(change); }

    // What reached the printer, once the library's bytes have all arrived.
    std::string Got() {
        // Closing is what guarantees that all bytes have arrived, so a test must use REOPEN()
        // before it talks to the printer again. closes_ counts up with each call because the
        // simulator counts closed connections from its start; a call without an open connection
        // would wait for a close that never comes.
        _iSerial_Close_Port();
        EXPECT_TRUE(sim_.WaitForClosedConnections(++closes_, 2000));
        const orvan::sim::Bytes b = sim_.Received();
        return std::string(b.begin(), b.end());
    }
    std::vector<std::string> Log() const {
        const std::string text = testsupport::ReadFile(dir_.path() / "temp.txt");
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(start, end - start);
            // Keeps only lines with colons at offsets 2 and 5, as in a time of day, and drops
            // their first 10 characters. Other lines are skipped, so continuation text never
            // reaches the comparisons.
            if (line.size() >= 10 && line[2] == ':' && line[5] == ':') lines.push_back(line.substr(10));
            start = end + 1;
        }
        return lines;
    }
    // Compares whole lines, not parts of them, over everything logged since temp.txt was last
    // removed.
    bool Logged(const std::string& line) const {
        for (const std::string& l : Log())
            if (l == line) return true;
        return false;
    }
    // The frame lines of an entry point, in order.
    std::vector<std::string> Frame() const {
        // HLI lines give the entry point and its arguments, HLO lines the result. Lower-level
        // lines, such as the CRB ones, are left out.
        std::vector<std::string> out;
        for (const std::string& l : Log())
            if (l.rfind("HLI ", 0) == 0 || l.rfind("HLO ", 0) == 0) out.push_back(l);
        return out;
    }

    testsupport::TempDir dir_;
    orvan::sim::PrinterSim sim_;
    char oldCwd_[4096] = {};
    int closes_ = 0;
};

// A macro and not a function, because ASSERT_EQ returns from the function it stands in: here a
// failed reopening ends the test itself.
#define REOPEN() ASSERT_EQ(_iSerial_Open_PortIP(kAddress, 9100, false), 0)

// ---- cheques --------------------------------------------------------------------------

TEST_F(SlipTest, ChequeByteForByte) {
    struct Case {
        const char* name;
        const char* payee;
        const char* extra;
        std::string texts;  // payee and extra as placed
    } cases[] = {
        {"payee, no extra", "FULANO DE TAL", "", At(813, 328, "FULANO DE TAL")},
        {"extra, no payee", "", "NOMINAL", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChequeConfig();
        sim_.ClearRecording();
        // Two readings without paper and then one with it, which accounts for the three polls and
        // the two sleeps expected below.
        Script([](PrinterModel& m) { m.SetStatusSequence(5, {0x60, 0x60, 0x00}); });
        FakeTime::sleeps.clear();
        // "001" finds the layout whose CODIGO is 1, so codes are matched as numbers. In the value,
        // dots group thousands and the comma starts the cents.
        EXPECT_EQ(ImprimeCheque("001", "1.234,56", "15/03/2024", c.payee, "SAO PAULO", c.extra), 1);
        const std::string words = "#UM MIL,DUZENTOS E TRINTA E QUATRO REAIS E CINQUENTA E SEIS CENTAVOS#";
        // An empty text sends nothing, not even its position, so the expected bytes drop the whole
        // placement. The same holds for the payee in the second case.
        const std::string extra = c.extra[0] != '\0' ? At(757, 80, c.extra) : "";
        // The order is value, words, payee, city, day, month, year, extra text. The month is sent
        // in a single-byte code, with C7 for the cedilla, while the simulator's view shows the
        // same letter in UTF-8.
        EXPECT_EQ(ToHex(Got()), ToHex(kPreamble + kMicrSetup + kSlip5 + kSlip5 + kSlip5 + kPageSetUp +
                                      At(565, 310, "#1.234,56#") + At(813, 390, words) + c.texts +
                                      At(531, 266, "SAO PAULO") + At(361, 266, "15") +
                                      At(305, 266, "MAR\xC7O") + At(135, 266, "2024") + extra + kPageEnd));
        EXPECT_EQ(FakeTime::sleeps, (std::vector<long>{100, 100})) << "two empty polls, 100 ms apart";
        const std::string view = sim_.View();
        EXPECT_NE(view.find("[AT 565,310]#1.234,56#\n"), std::string::npos) << view;
        EXPECT_NE(view.find("[AT 305,266]MAR\xC3\x87O\n"), std::string::npos) << view;
        EXPECT_NE(view.find("[PRINT PAGE]\n[STANDARD MODE]\n[EJECT]\n"), std::string::npos) << view;
        REOPEN();  // a fresh connection for the next case
    }
    std::vector<std::string> frame = Frame();
    // The log covers both cases, so only the first three lines are compared; they belong to the
    // first case.
    ASSERT_GE(frame.size(), 3u);
    EXPECT_EQ(frame[0], "HLI ImprimeCheque");
    EXPECT_EQ(frame[1], "HLI {\"001\", \"1.234,56\", \"15/03/2024\", \"FULANO DE TAL\", \"SAO PAULO\", \"\"}");
    EXPECT_EQ(frame[2], "HLO {\"1\"}");
}

// The expected dots fit x = (154 - h) * 5.65 and y = (93 - v) * 6.2, cut to whole numbers and
// never below 0. For 54, 43 that is 100 * 5.65 = 565 and 50 * 6.2 = 310. Beyond 154 or 93 the
// result stays at 0, while a negative h goes past 870: 164 * 5.65 gives 926.
TEST_F(SlipTest, PositionsOnTheForm) {
    struct Case {
        int h, v;
        int x, y;
    } cases[] = {
        {0, 43, 870, 310}, {54, 43, 565, 310}, {154, 43, 0, 310}, {200, 43, 0, 310},
        {54, 0, 565, 576}, {54, 93, 565, 0},   {54, 100, 565, 0},  {-10, 43, 926, 310},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.h) + "," + std::to_string(c.v));
        sim_.ClearRecording();
        EXPECT_EQ(clsOrvanlink.dwEnviaTextoCoordenada(c.h, c.v, 154, "X"), 0);
        EXPECT_EQ(ToHex(Got()), ToHex(At(c.x, c.y, "X")));
        REOPEN();
    }
}

TEST_F(SlipTest, NoChequeBeforeTheTimeOut) {
    ChequeConfig();
    Script([](PrinterModel& m) { m.SetPaperAfter(-1); });
    // Taken from the real clock: a 2 s time-out that finishes in under 1 s shows that the waits
    // went through the seam.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ImprimeCheque("1", "10,00", "01/01/2024", "", "CIDADE", ""), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_GE(FakeTime::Slept(), 1900);
    EXPECT_LE(FakeTime::Slept(), 2000);
    const std::string got = Got();
    EXPECT_EQ(got.substr(0, kPreamble.size() + kMicrSetup.size()), kPreamble + kMicrSetup);
    const std::string polls = got.substr(kPreamble.size() + kMicrSetup.size());
    EXPECT_EQ(polls.size() % 3, 0u);
    // Builds a run of polls of the same length and compares the two, which shows that no other
    // byte is mixed in.
    EXPECT_EQ(polls, [&] {
        std::string p;
        while (p.size() < polls.size()) p += kSlip5;
        return p;
    }()) << "nothing but paper polls";
    // The first poll comes before any sleep and one more follows each sleep.
    EXPECT_EQ(polls.size() / 3, FakeTime::sleeps.size() + 1);
}

TEST_F(SlipTest, TimeOutZeroWaitsWithoutLimit) {
    ChequeConfig("<TIMEOUT>0</TIMEOUT>");
    Script([](PrinterModel& m) { m.SetPaperAfter(400); });  // 40 s of polling
    EXPECT_EQ(ImprimeCheque("1", "10,00", "01/01/2024", "", "CIDADE", ""), 1);
    EXPECT_EQ(FakeTime::sleeps.size(), 400u);
}

TEST_F(SlipTest, NoStatusByteIsNoPaper) {
    ChequeConfig("<TIMEOUT>1</TIMEOUT>");
    // -1 makes the simulator give no answer to status 5. A missing byte must not be taken for
    // 0x00, which would mean that paper is present.
    Script([](PrinterModel& m) { m.SetStatus(5, -1); });
    EXPECT_EQ(ImprimeCheque("1", "10,00", "01/01/2024", "", "CIDADE", ""), -1);
    const std::string got = Got();
    EXPECT_EQ(got.find("\x1B\x4C"), std::string::npos) << "no page begun";
}

// Layout errors, bad dates and refused values send nothing at all.
TEST_F(SlipTest, ChequeRefusalsSendNothing) {
    const Position some[2] = {kLayout[0], kLayout[1]};
    // ADICIONAL is above 0 here and the layout is still refused as having no position, because the
    // extra text does not count towards a complete layout.
    const Position zero[8] = {{"VALOR", 0, 0},  {"EXTENSO", 0, 0}, {"PARA", 0, 0}, {"CIDADE", 0, 0},
                              {"DIA", 0, 0},    {"MES", 0, 0},     {"ANO", 0, 0},  {"ADICIONAL", 5, 5}};
    struct Case {
        const char* name;
        std::string config;  // NAO_FISCAL contents; "-" no file
        // Amounts are bounded by a 32-bit count of cents: 21.474.836,48 is 2147483648, one more
        // than the largest int.
        const char* value;
        const char* date;
        int rc;
        const char* log;  // a line that must be logged, or null
    } cases[] = {
        {"no file", "-", "1,00", "01/01/2024", -4, nullptr},
        {"no section", "<MICR/>", "1,00", "01/01/2024", -4, nullptr},
        {"no layout for the code", "<CHEQUES>" + kMoeda + Cheque("2", kLayout, 8) + "</CHEQUES>", "1,00",
         "01/01/2024", -2, nullptr},
        {"layout before MOEDA", "<CHEQUES>" + Cheque("1", kLayout, 8) + kMoeda + "</CHEQUES>", "1,00",
         "01/01/2024", -2, nullptr},
        {"no position above 0", "<CHEQUES>" + Cheque("1", zero, 8) + "</CHEQUES>", "1,00", "01/01/2024", -2,
         nullptr},
        {"some positions", "<CHEQUES>" + Cheque("1", some, 2) + "</CHEQUES>", "1,00", "01/01/2024", -3, nullptr},
        {"short date", "<CHEQUES>" + Cheque("1", kLayout, 8) + "</CHEQUES>", "1,00", "1/1/2024", -5, nullptr},
        {"bad month", "<CHEQUES>" + Cheque("1", kLayout, 8) + "</CHEQUES>", "1,00", "01/13/2024", -6, nullptr},
        {"above the largest cheque", "<CHEQUES>" + Cheque("1", kLayout, 8) + "</CHEQUES>", "21.474.836,48",
         "01/01/2024", 0,
         "Valor do cheque \"21.474.836,48\" invalido ou fora do limite de 21.474.836,47: nada foi enviado"},
        {"a decimal point", "<CHEQUES>" + Cheque("1", kLayout, 8) + "</CHEQUES>", "12.50", "01/01/2024", 0,
         nullptr},
        {"zero", "<CHEQUES>" + Cheque("1", kLayout, 8) + "</CHEQUES>", "0", "01/01/2024", 0, nullptr},
        {"currency sign", "<CHEQUES>" + Cheque("1", kLayout, 8) + "</CHEQUES>", "R$ 12", "01/01/2024", 0,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the file of the previous case would remain and the "-" case would find a
        // layout.
        unlink((dir_.path() / "Orvanlink.xml").c_str());
        if (c.config != "-") Config(c.config);
        EXPECT_EQ(ImprimeCheque("1", c.value, c.date, "P", "C", ""), c.rc);
        if (c.log != nullptr) {
            EXPECT_TRUE(Logged(c.log));
        }
    }
    const std::string longText(255, 'x');
    Config("<CHEQUES>" + Cheque("1", kLayout, 8) + "</CHEQUES>");
    EXPECT_EQ(ImprimeCheque("1", "1,00", "01/01/2024", longText.c_str(), "C", ""), 0) << "refused, not cut";
    // All the refusals ran on one connection, so this single empty recording covers every one of
    // them.
    EXPECT_EQ(ToHex(Got()), "");
}

TEST_F(SlipTest, LayoutReading) {
    const Position other[8] = {{"VALOR", 1, 2},  {"EXTENSO", 3, 4}, {"PARA", 5, 6},   {"CIDADE", 7, 8},
                               {"DIA", 9, 10},   {"MES", 11, 12},   {"ANO", 13, 14},  {"ADICIONAL", 15, 16}};
    // Eight characters over the limit, to show that a currency name is cut to 32, whereas an
    // overlong payee is refused.
    const std::string longName(40, 'N');
    struct Case {
        const char* name;
        std::string cheques;
        int code;
        int rc;
        int valor;  // horizontal of VALOR read
        const char* singular;
        const char* plural;
        int timeout;
    } cases[] = {
        {"first of two with the same code",
         "<TIMEOUT>7</TIMEOUT>" + kMoeda + Cheque("1", other, 8) + Cheque("1", kLayout, 8), 1, 1, 1, "REAL",
         "REAIS", 7},
        {"no CODIGO matches what no earlier one did", Cheque("2", other, 8) + Cheque(nullptr, kLayout, 8), 1, 1,
         54, "REAL", "REAIS", 0},
        {"the one for the code", Cheque("2", other, 8) + Cheque(nullptr, kLayout, 8), 2, 1, 1, "REAL", "REAIS", 0},
        {"names cut to 32", "<MOEDA><SINGULAR>" + longName + "</SINGULAR><PLURAL>DOLARES</PLURAL></MOEDA>" +
                                Cheque("1", kLayout, 8),
         1, 1, 54, "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN", "DOLARES", 0},
        {"the extra text is not counted", Cheque("1", kLayout, 7), 1, 1, 54, "REAL", "REAIS", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Config("<CHEQUES>" + c.cheques + "</CHEQUES>");
        // Neither structure is filled beforehand, so the names checked below must be set by the
        // call even when the file gives none.
        ST_CHEQUE_DATA data;
        ST_CHEQUE_MOEDA moeda;
        int timeout = 0;
        EXPECT_EQ(clsOrvanlink.dwLerCoordenadas(c.code, &data, &moeda, &timeout), c.rc);
        // Entry 0 holds the 154 that horizontal positions are measured back from, and entry 1 the
        // horizontal of VALOR.
        EXPECT_EQ(data.iPosicao[0], 154);
        EXPECT_EQ(data.iPosicao[1], c.valor);
        EXPECT_STREQ(moeda.szSingular, c.singular);
        EXPECT_STREQ(moeda.szPlural, c.plural);
        EXPECT_STREQ(moeda.szCentavos, "S");
        EXPECT_EQ(timeout, c.timeout);
    }
}

// ---- slip status -------------------------------------------------------------------------

TEST_F(SlipTest, SlipStatusTexts) {
    // The three digits fit these bits of status 5: the first is 1 when 0x08 is set, the second
    // when 0x20 is clear, the third when 0x40 is clear. So 0x68 gives "100" and 0x20 gives "001".
    // The EX form gives one digit, 1 when 0x20 of status 6 is clear.
    struct Case {
        int n;
        int status;
        const char* text;
    } cases[] = {
        {5, 0x68, "100"}, {5, 0x00, "011"}, {5, 0x60, "000"}, {5, 0x20, "001"}, {5, 0x40, "010"},
        {6, 0x00, "1"},   {6, 0x20, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + " " + c.text);
        sim_.SetStatus(c.n, c.status);
        char text[8] = "junk";
        EXPECT_EQ(c.n == 5 ? Le_Status_Slip(text) : Le_Status_SlipEX(text), 1);
        EXPECT_STREQ(text, c.text);
    }
    EXPECT_EQ(ToHex(Got()), ToHex(kSlip5 + kSlip5 + kSlip5 + kSlip5 + kSlip5 + H("10 04 06 10 04 06")));
    const std::vector<std::string> frame = Frame();
    // Seven calls with two lines each. The text is an output, so it appears with the result and
    // there is no argument line.
    ASSERT_EQ(frame.size(), 14u);
    EXPECT_EQ(frame[0], "HLI Le_Status_Slip");
    EXPECT_EQ(frame[1], "HLO {\"1\", \"100\"}");
    EXPECT_EQ(frame[12], "HLI Le_Status_SlipEX");
    EXPECT_EQ(frame[13], "HLO {\"1\", \"0\"}");
}

// No answer gives result 0 and an empty text, so a caller can tell it from "000", which is a real
// reading.
TEST_F(SlipTest, SilentSlipStatusIsNotZeros) {
    sim_.SetStatus(5, -1);
    char text[8] = "junk";
    EXPECT_EQ(Le_Status_Slip(text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_TRUE(Logged("HLO {\"0\", \"\"}"));
}

// ---- MICR --------------------------------------------------------------------------------

TEST_F(SlipTest, MicrReadings) {
    const std::string line64(64, '7');
    // A good reply is 37 2A, one byte of any value, 40 1F, then up to 64 characters and a NUL. The
    // first row has extra bytes before and inside that start and the second has 99 in place of 30,
    // and both are still read.
    struct Case {
        const char* name;
        std::string reply;  // empty: no reply at all
        int rc;
        std::string text;
        bool clockJumps;  // a reply that never ends: the bound comes at the first failed read
    } cases[] = {
        {"after junk", H("55 37 41 2A 30 40 1F") + "<00123<4567>" + std::string(1, '\0'), 1, "<00123<4567>", false},
        {"empty reading", H("37 2A 99 40 1F 00"), 1, "", false},
        {"64 characters", H("37 2A 30 40 1F") + line64 + std::string(1, '\0'), 1, line64, false},
        {"41 where 40 belongs", H("37 2A 30 41"), -8, "", false},
        {"65 characters", H("37 2A 30 40 1F") + line64 + "7" + std::string(1, '\0'), -8, "", false},
        {"a stream of junk", std::string(600, 'x'), -8, "", false},
        {"no NUL", H("37 2A 30 40 1F") + "123", -8, "", true},
        {"silence", "", -8, "", true},
    };
    // No limit for the cheque, so that a jumping clock bounds the reply only.
    Config("<MICR><TIMEOUT>0</TIMEOUT><TIPO>1</TIPO></MICR>");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim_.ClearRecording();
        Script([&](PrinterModel& m) {
            if (c.reply.empty()) {
                m.ClearMicr();
            } else {
                m.SetMicrReply(orvan::sim::Bytes(c.reply.begin(), c.reply.end()));
            }
        });
        FakeTime::sleeps.clear();
        FakeTime::step = c.clockJumps ? 10000 : 0;
        // Room for 64 characters and the NUL, which is why the reply with 65 has to be refused.
        // The junk shows that a failed reading empties the text.
        char text[65] = "junk";
        EXPECT_EQ(LeMICR(text), c.rc);
        // Put back before the connection is closed and reopened, so that only the reading sees the
        // jumping clock.
        FakeTime::step = 0;
        EXPECT_EQ(std::string(text), c.text);
        EXPECT_EQ(FakeTime::sleeps, std::vector<long>{1000});
        // The same bytes are expected for good and failed readings: the cheque is ejected either
        // way.
        EXPECT_EQ(ToHex(Got()), ToHex(kPreamble + kMicrSetup + kSlip5 + H("1C 61 30 01 1D 28 47 02 00 30 04") +
                                      H("1B 3D 01 0C")))
            << "read, then the eject";
        EXPECT_TRUE(Logged("HLO {\"" + std::to_string(c.rc) + "\", \"" + c.text + "\"}"));
        REOPEN();
    }
}

// A reading cut short leaves the rest of the reply on the line; the next
// status request must not take it for its answer (a NUL would be paper).
TEST_F(SlipTest, MicrReplyLeftOverIsNotAStatus) {
    const std::string line64(64, '7');
    // What remains on the line would pass for a status. The NUL is 0x00, which reads as "011" with
    // paper present, and an x is 0x78, which reads as "100". The right answer afterwards is "000".
    const std::string leftovers[] = {
        H("37 2A 30 40 1F") + line64 + "77" + std::string(1, '\0'),
        std::string(600, 'x'),
    };
    Config("<MICR><TIMEOUT>0</TIMEOUT></MICR>");
    for (const std::string& reply : leftovers) {
        SCOPED_TRACE(reply.size());
        sim_.ClearRecording();
        Script([&](PrinterModel& m) {
            m.SetPaperAfter(0);
            m.SetMicrReply(orvan::sim::Bytes(reply.begin(), reply.end()));
        });
        char text[65] = "";
        // Starts the log afresh so that the count below covers this reading alone.
        unlink((dir_.path() / "temp.txt").c_str());
        EXPECT_EQ(LeMICR(text), -8);
        if (reply.size() == 600) {
            const std::vector<std::string> log = Log();
            EXPECT_EQ(std::count(log.begin(), log.end(), "CRB LLI: 78"), 600 - 512) << "read up to the bound";
        }
        // Set only after the reading, which needed paper at once. From here an authentication has
        // to wait in vain and return -1.
        Script([](PrinterModel& m) { m.SetPaperAfter(-1); });  // the cheque is out and stays out
        char status[4] = "";
        EXPECT_EQ(Le_Status_Slip(status), 1);
        EXPECT_STREQ(status, "000");
        EXPECT_EQ(ImprimeAutenticacao("54", "43", "AUT"), -1);
        EXPECT_EQ(Got().find("\x1B\x4C"), std::string::npos) << "nothing printed into an empty station";
        REOPEN();
    }
}

TEST_F(SlipTest, MicrWithoutCheque) {
    Config("<MICR><TIMEOUT>3</TIMEOUT><TIPO>1</TIPO></MICR>");
    // A MICR line is ready in the simulator, yet without paper it must never be asked for.
    Script([](PrinterModel& m) {
        m.SetPaperAfter(-1);
        m.SetMicr("1");
    });
    char text[65] = "junk";
    EXPECT_EQ(LeMICR(text), -1);
    EXPECT_STREQ(text, "");
    EXPECT_GE(FakeTime::Slept(), 2900);
    EXPECT_EQ(Got().find("\x1C\x61"), std::string::npos) << "no read asked";
}

// ---- authentications and slip text -------------------------------------------------------

TEST_F(SlipTest, AuthenticationsAndSlipByteForByte) {
    // The validation form polls status 6, begins no page and ends with a plain 0C. Its position
    // 154, 93 is the corner that maps to dots 0, 0. Slip text begins no page either, but closes
    // with the same bytes as one, and its tags become 1B 45 01 and 1B 45 00.
    struct Case {
        const char* name;
        std::function<int()> call;
        std::string bytes;
        std::vector<std::string> frame;
    } cases[] = {
        {"document", [] { return ImprimeAutenticacao("54", "43", "AUT 123"); },
         kPreamble + kSlip5 + kPageSetUp + At(565, 310, "AUT 123") + kPageEnd,
         {"HLI ImprimeAutenticacao", "HLI {\"54\", \"43\", \"AUT 123\"}", "HLO {\"1\"}"}},
        {"validation paper", [] { return ImprimeAutenticacaoEX("154", "93", "AUT 9"); },
         kPreamble + H("10 04 06 1B 63 30 08") + At(0, 0, "AUT 9") + H("0C"),
         {"HLI ImprimeAutenticacaoEX", "HLI {\"154\", \"93\", \"AUT 9\"}", "HLO {\"1\"}"}},
        {"slip text with tags", [] { return ImprimeSlip("<an>A<dn> B"); },
         kPreamble + kSlip5 + kSlipStation + kBeforeText + H("1B 45 01") + "A" + H("1B 45 00") + " B" + kPageEnd,
         {"HLI ImprimeSlip", "HLI {\"<an>A<dn> B\"}", "HLO {\"1\"}"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Frame() is compared in full here, so lines of the case before must be gone.
        unlink((dir_.path() / "temp.txt").c_str());
        sim_.ClearRecording();
        EXPECT_EQ(c.call(), 1);
        EXPECT_EQ(ToHex(Got()), ToHex(c.bytes));
        EXPECT_EQ(Frame(), c.frame);
        REOPEN();
    }
}

TEST_F(SlipTest, DocumentPrintsWithoutPaperWaitTenSeconds) {
    Script([](PrinterModel& m) { m.SetPaperAfter(-1); });
    EXPECT_EQ(ImprimeAutenticacao("1", "1", "X"), -1);
    EXPECT_EQ(ImprimeAutenticacaoEX("1", "1", "X"), -1);
    EXPECT_EQ(ImprimeSlip("X"), -1);
    // Three waits of 10 s each on the fake clock, each allowed to end one 100 ms poll early.
    EXPECT_GE(FakeTime::Slept(), 3 * 9900);
    EXPECT_LE(FakeTime::Slept(), 3 * 10000);
    EXPECT_EQ(Got().find('X'), std::string::npos);
}

// ---- instalments -------------------------------------------------------------------------

const char kParcelas[] =
    "<AUTENTICA_PARCELAS>"
    "<PARCELA><NUMERO>1</NUMERO><PAGAMENTO>100</PAGAMENTO><ATRASO>200</ATRASO><EXPULSAR>b</EXPULSAR></PARCELA>"
    "<PARCELA><NUMERO>24</NUMERO><PAGAMENTO>300</PAGAMENTO><ATRASO>400</ATRASO><EXPULSAR>F</EXPULSAR></PARCELA>"
    "<PARCELA><NUMERO>2</NUMERO><PAGAMENTO>10</PAGAMENTO><ATRASO>20</ATRASO></PARCELA>"
    "<PARCELA><NUMERO>30</NUMERO><PAGAMENTO>1</PAGAMENTO><ATRASO>1</ATRASO></PARCELA>"
    "<PARCELA><PAGAMENTO>2</PAGAMENTO></PARCELA>"
    "<PARCELA><NUMERO>0</NUMERO><ATRASO>5</ATRASO></PARCELA>"
    "<PARCELA><NUMERO>3</NUMERO><PAGAMENTO>30</PAGAMENTO></PARCELA>"
    "<PARCELA><ATRASO>33</ATRASO><EXPULSAR>B</EXPULSAR></PARCELA>"
    "</AUTENTICA_PARCELAS>";

// Record k holds instalment k + 1. A PARCELA without NUMERO goes on with the number before it:
// ATRASO 33 lands in instalment 3, and PAGAMENTO 2 is dropped because it follows the ignored 30. A
// later entry changes only the fields it names, so instalment 1 keeps PAGAMENTO 100 and takes
// ATRASO 5. F sets bExpulsar, b or B clears it, and an instalment never named stays at zeros.
TEST_F(SlipTest, InstalmentSettings) {
    Config(kParcelas);
    ST_PARCELAS p;
    EXPECT_EQ(clsOrvanlink.dwLerConfigParcelas(&p), 1);
    struct Want {
        int record, pagamento, atraso, expulsar;
    } want[] = {
        {0, 100, 5, 0},  // NUMERO 0 fills instalment 1 again
        {1, 10, 20, 0},  {2, 30, 33, 0}, {23, 300, 400, 1}, {4, 0, 0, 0},
    };
    for (const Want& w : want) {
        SCOPED_TRACE(w.record);
        EXPECT_EQ(p.parcela[w.record].iPagamento, w.pagamento);
        EXPECT_EQ(p.parcela[w.record].iAtraso, w.atraso);
        EXPECT_EQ(p.parcela[w.record].bExpulsar, w.expulsar);
    }
    EXPECT_TRUE(Logged("PARCELA com NUMERO 30 ignorada: o limite \xE9 24"));
}

std::string Instalment(int line, int y, const std::string& text, const char* eject) {
    return H("10 05 03 1B 46 00 0C") + kStatus2 + kSlip5 + kSlip5 + kSlipStation + H("1B 4C") +
           H("1B 57 00 00 00 00 1C 02") + U16(line + 75) + H("1B 54 00") + At(0, y, text) + H("1B 0C") + kSlip5 +
           kStatus2 + H("1B 53") + H(eject) + H("0C") + kStatus2;
}

TEST_F(SlipTest, InstalmentsAtTheirLines) {
    // A late value of 0 selects PAGAMENTO, and 1 and 2 both select ATRASO. Instalment 24 is the
    // one with F, and so the one that ends with 1B 46 00.
    struct Case {
        int n, late;
        std::string bytes;
    } cases[] = {
        {1, 0, Instalment(100, 125, "L1\nL2", "1B 46 01")},
        {1, 1, Instalment(5, 30, "L1\nL2", "1B 46 01")},
        {24, 0, Instalment(300, 325, "L1\nL2", "1B 46 00")},
        {24, 2, Instalment(400, 425, "L1\nL2", "1B 46 00")},
        {2, 0, Instalment(10, 35, "L1\nL2", "1B 46 01")},
    };
    Config(kParcelas);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + " late " + std::to_string(c.late));
        sim_.ClearRecording();
        FakeTime::sleeps.clear();
        EXPECT_EQ(Autenticar_Imprimir_Parcela("L1", "L2", c.n, c.late), 1);
        EXPECT_EQ(ToHex(Got()), ToHex(c.bytes));
        EXPECT_EQ(FakeTime::sleeps, std::vector<long>{500});
        REOPEN();
    }
    EXPECT_TRUE(Logged("HLI {\"L1\", \"L2\", \"24\", \"2\"}"));
}

// The table runs from 1 to 24. The number is refused before any byte is sent and before any wait.
TEST_F(SlipTest, InstalmentOutsideTheTableSendsNothing) {
    Config(kParcelas);
    for (int n : {-1, 0, 25}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Autenticar_Imprimir_Parcela("L1", "L2", n, 0), -18);
    }
    EXPECT_EQ(ToHex(Got()), "");
    EXPECT_TRUE(FakeTime::sleeps.empty());
}

TEST_F(SlipTest, InstalmentWaitsAndErrors) {
    // Accented letters are written as single bytes because the log is compared byte by byte.
    const std::string waiting =
        "Detectado Slip aguardando inser\xE7\xE3o do papel antes da impress\xE3o da autentica\xE7\xE3o - tenta "
        "cancelar a inser\xE7\xE3o.";
    const std::string stillWaiting =
        "Slip aguardando inser\xE7\xE3o do papel - envia comando de cancelamento da opera\xE7\xE3o ap\xF3s "
        "tentativa de impress\xE3o.";
    // Each script places its fault by position in a status sequence. On status 5, 0x1A is 0x12
    // with the waiting bit 0x08, and 0x7A adds the two no-paper bits. On status 2, 0x52 is the
    // error; as third reading it falls after the page, as fourth after the eject.
    struct Case {
        const char* name;
        std::function<void(PrinterModel&)> script;
        int rc;
        std::vector<long> sleeps;
        std::string ending;  // the last bytes sent
        std::string log;     // a line logged, or empty
    } cases[] = {
        // DLE ENQ 3 of step 3 ends any wait, so the reading itself says it.
        {"a slip waiting before the print", [](PrinterModel& m) { m.SetStatusSequence(5, {0x1A}); }, 1,
         {1000, 500}, H("1B 53 1B 46 01 0C") + kStatus2, waiting},
        {"waiting with no paper after the page",
         [](PrinterModel& m) { m.SetStatusSequence(5, {0x12, 0x12, 0x7A}); }, -1, {500},
         kSlip5 + kStatus2 + H("10 05 03"), stillWaiting},
        {"still waiting after every poll", [](PrinterModel& m) { m.SetWaitAfterPage(true); }, -1,
         std::vector<long>(12, 500), kSlip5 + kSlip5 + kStatus2 + H("10 05 03"), stillWaiting},
        {"error before the print", [](PrinterModel& m) { m.SetStatusSequence(2, {0x52}); }, -1, {6000},
         H("10 05 03 1B 46 00 0C 10 04 02 10 05 02"), ""},
        {"error after the page", [](PrinterModel& m) { m.SetStatusSequence(2, {0x12, 0x12, 0x52}); }, -1,
         {500, 6000}, kSlip5 + H("10 04 02 10 05 02"), ""},
        {"error after the eject", [](PrinterModel& m) { m.SetStatusSequence(2, {0x12, 0x12, 0x12, 0x52}); }, -1,
         {500, 6000}, H("1B 53 1B 46 01 0C 10 04 02 10 05 02"), ""},
        {"no paper", [](PrinterModel& m) { m.SetPaperAfter(-1); }, -1, {}, kSlip5, ""},
    };
    Config(kParcelas);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim_.ClearRecording();
        // Clearing the recording does not undo the settings of the case before, so all of them are
        // reset first. The script runs last so that it can override them.
        Script([&](PrinterModel& m) {
            m.SetSlipWaiting(false);
            m.SetWaitAfterPage(false);
            m.SetPaperAfter(0);
            m.SetSlipPaper(false, false);
            c.script(m);
        });
        FakeTime::sleeps.clear();
        EXPECT_EQ(Autenticar_Imprimir_Parcela("L1", "L2", 1, 0), c.rc);
        const std::string got = Got();
        ASSERT_GE(got.size(), c.ending.size());
        EXPECT_EQ(ToHex(got.substr(got.size() - c.ending.size())), ToHex(c.ending));
        // How many polls fit into the 10 s depends on real time as well, so only the total is
        // checked and the sleeps in the table are not used.
        if (std::string(c.name) == "no paper") {
            EXPECT_GE(FakeTime::Slept(), 9900);
            EXPECT_EQ(got.find("\x1B\x4C"), std::string::npos);
        } else {
            EXPECT_EQ(FakeTime::sleeps, c.sleeps);
        }
        if (!c.log.empty()) {
            EXPECT_TRUE(Logged(c.log));
        }
        // A message from this case must not satisfy the log check of a later one.
        unlink((dir_.path() / "temp.txt").c_str());
        REOPEN();
    }
}

// The wait for paper loading, which no operation calls, ends after 10 s.
TEST_F(SlipTest, LoadingPaperWaitIsBounded) {
    EXPECT_EQ(clsOrvanlink.dwVerificaCarregandoPapel(), 1);
    sim_.SetStatus(0, 0x16);
    EXPECT_EQ(clsOrvanlink.dwVerificaCarregandoPapel(), 0);
    EXPECT_GE(FakeTime::Slept(), 9500);
    EXPECT_LE(FakeTime::Slept(), 10000);
    // A request is 4 bytes long. The first call sent one and the second sent one more than it
    // slept, hence the 2.
    EXPECT_EQ(FakeTime::sleeps.size() + 2, Got().size() / 4) << "one request every 500 ms";
}

// ---- NULL arguments ----------------------------------------------------------------------

TEST_F(SlipTest, NullArguments) {
    // No configuration is written here. The cheque still gives 0 and not the -4 of a missing file,
    // so null arguments are refused before the file is read. The authentications and the
    // instalment accept null texts and print, the instalment even without any settings.
    struct Case {
        const char* name;
        std::function<int()> call;
        int want;
        bool reachesPrinter;
    } cases[] = {
        {"ImprimeCheque", [] { return ImprimeCheque(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }, 0,
         false},
        {"LeMICR", [] { return LeMICR(nullptr); }, 0, false},
        {"Le_Status_Slip", [] { return Le_Status_Slip(nullptr); }, 0, false},
        {"Le_Status_SlipEX", [] { return Le_Status_SlipEX(nullptr); }, 0, false},
        {"ImprimeSlip", [] { return ImprimeSlip(nullptr); }, 0, false},
        {"ImprimeAutenticacao", [] { return ImprimeAutenticacao(nullptr, nullptr, nullptr); }, 1, true},
        {"ImprimeAutenticacaoEX", [] { return ImprimeAutenticacaoEX(nullptr, nullptr, nullptr); }, 1, true},
        {"Autenticar_Imprimir_Parcela", [] { return Autenticar_Imprimir_Parcela(nullptr, nullptr, 1, 0); }, 1,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim_.ClearRecording();
        EXPECT_EQ(c.call(), c.want);
        EXPECT_EQ(!Got().empty(), c.reachesPrinter);
        REOPEN();
    }
    for (const char* refusal : {"Sem area para o texto do MICR: nada foi enviado",
                                "Sem area para o estado do slip: nada foi enviado",
                                "Sem texto para o slip: nada foi enviado"}) {
        EXPECT_TRUE(Logged(refusal)) << refusal;
    }
    char text[4] = "";
    // The last REOPEN() left a session open, and the refusals must not have disturbed it: "011" is
    // the normal reading with paper in place.
    EXPECT_EQ(Le_Status_Slip(text), 1) << "the session goes on";
    EXPECT_STREQ(text, "011");
}

}  // namespace

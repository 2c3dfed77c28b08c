/*
 * Reads status and identity replies from the simulator through the C API and checks how the reply
 * bytes become return codes, buffer contents and log lines. A test sets the raw replies, makes the
 * call and compares the result. Buffers filled beforehand show how much a call reads or writes.
 * The identity calls share one parameterised test, as they differ only in the number requested and
 * the text expected.
 */
#include <algorithm>

#include "tests/api/api_fixture.h"

namespace apitest {
namespace {

using StatusApi = ApiTest;

TEST_F(StatusApi, LeStatusReadsPrinterThenPaper) {
    struct Case {
        const char* name;
        int printer, paper, want;
    } cases[] = {
        {"ready", 0x12, 0x12, 24},
        {"cover open", 0x16, 0x12, 9},
        {"paper near end", 0x12, 0x1E, 5},
        {"paper end", 0x12, 0x7E, 32},
        {"cover open wins over paper end", 0x16, 0x7E, 9},
        {"reply without the fixed bits is no status", 0x17, 0x12, 0},
    };
    StartPrinter();
    Load();
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.SetStatus(2, c.printer);
        sim.SetStatus(4, c.paper);
        EXPECT_EQ(api.Le_Status(), c.want);
        EXPECT_TRUE(LogHas("HLO {\"" + std::to_string(c.want) + "\"}", true));
    }
    EXPECT_TRUE(LogHas("HLI Le_Status", true));
    // The ready printer was synchronised with GS r 1 after its status.
    EXPECT_TRUE(sim.WaitForPattern(Hex("10 04 02 1D 72 31"), 100));
}

TEST_F(StatusApi, DrawerAndSilentStatus) {
    StartPrinter();
    Load();
    Open();
    // Bit 0x04 of this reply is the drawer signal: with it the call returns 2, without it 1.
    sim.SetStatus(1, 0x16);
    EXPECT_EQ(api.Le_Status_Gaveta(), 2);
    sim.SetStatus(1, 0x12);
    EXPECT_EQ(api.Le_Status_Gaveta(), 1);
    size_t before = LogLines().size();
    EXPECT_EQ(api.Le_StatusEX(), 24);
    EXPECT_EQ(LogLines().size(), before) << "Le_StatusEX logs nothing";
    // The paper request shows that the call did talk to the printer and was quiet only in the log.
    EXPECT_TRUE(sim.WaitForPattern(Hex("10 04 04"), 100));
    // ... and gives the log back to the calls after it, transport included.
    EXPECT_EQ(api.Le_Status_Gaveta(), 1);
    std::vector<std::string> lines = LogLines();
    ASSERT_GT(lines.size(), before);
    EXPECT_EQ(lines[before], "HLI Le_Status_Gaveta");
    // The search starts at the lines added since the count was taken, so an earlier LLO cannot
    // satisfy it.
    EXPECT_NE(std::find(lines.begin() + static_cast<long>(before), lines.end(), "LLO"), lines.end());
}

// An inert call with an output buffer: nothing is sent, and its argument line
// reads no more than the three characters of the reply the buffer is for.
TEST_F(StatusApi, SummaryStatusIsInertAndReadsOnlyItsReplyLength) {
    StartPrinter();
    Load();
    Open();
    char buf[8] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};  // no terminator
    EXPECT_EQ(api.VerificaEstadoResumido(buf), 1);
    EXPECT_EQ(FrameLines(),
              (std::vector<std::string>{"HLI VerificaEstadoResumido", "HLI {\"ABC\"}", "HLO {\"1\"}"}));
    EXPECT_TRUE(Got().empty());
}

TEST_F(StatusApi, ExtendedStatusBytes) {
    struct Case {
        const char* name;
        int paper;
        const char* want;
    } cases[] = {
        {"paper ok", 0x12, "88 95 90 91 40"},
        {"paper end", 0x7E, "88 DD 90 91 40"},
        {"near end only", 0x1E, "88 D5 90 91 40"},
    };
    StartPrinter();
    Load();
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.SetStatus(4, c.paper);
        // The five letters must all be overwritten, while the terminator in out[5] serves as the
        // guard byte.
        unsigned char out[6] = "abcde";
        EXPECT_EQ(api.LeituraStatusEstendido(out), 0);
        EXPECT_EQ(ToHex(Bytes(out, out + 5)), c.want);
        EXPECT_EQ(out[5], 0) << "nothing written past the five bytes";
    }
    sim.SetSilent(true);
    unsigned char out[5] = {0};
    // Returns 0 here as with a printer that answers, so the caller can tell silence only from the
    // bytes: the first drops from 88 to 80.
    EXPECT_EQ(api.LeituraStatusEstendido(out), 0);
    EXPECT_EQ(ToHex(Bytes(out, out + 5)), "80 91 90 91 40");
}

// The argument line shows at most the five bytes of the buffer.
TEST_F(StatusApi, ExtendedStatusLogsOnlyItsFiveBytes) {
    StartPrinter();
    Load();
    Open();
    unsigned char buf[8] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};  // no terminator
    EXPECT_EQ(api.LeituraStatusEstendido(buf), 0);
    EXPECT_TRUE(LogHas("HLI {\"ABCDE\"}", true));
}

// One request and its outcome; n both sets which reply the simulator gives and selects the API
// call to make.
struct IdentityCase {
    const char* name;
    int n;            // GS I n
    const char* reply;
    int want;
    const char* text;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of the type; failures
// then show the name instead of raw bytes.
void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.name; }

class IdentityApi : public ApiTest, public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(IdentityApi, ReadsTheReplyWithItsMark) {
    const IdentityCase& c = GetParam();
    StartPrinter();
    sim.SetIdentity(c.n, c.reply);
    Load();
    Open();
    // The filler shows that the buffer is written on failure too: it must then hold the error text
    // and not the old one.
    char out[64] = "untouched";
    int rc = 0;
    switch (c.n) {
        case 0x43: rc = api.LeModelo(out); break;
        case 0x44: rc = api.LeNumeroSerie(out); break;
        case 0x41: rc = api.LeFirmware(out); break;
        case 0x42: rc = api.LeFabricante(out); break;
    }
    EXPECT_EQ(rc, c.want);
    EXPECT_STREQ(out, c.text);
    EXPECT_TRUE(LogHas("HLO {\"" + std::to_string(c.want) + "\", \"" + c.text + "\"}", true));
}

// A model or maker that is not the expected one gives 0, while an overlong serial number is cut
// and still gives 1. The names become test names, so they must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Replies, IdentityApi,
    ::testing::Values(IdentityCase{"model", 0x43, "QX-1000", 1, "_QX-1000"},
                      IdentityCase{"model_without_mark", 0x43, "TM-88", 0, "Erro de Leitura"},
                      IdentityCase{"serial", 0x44, "A123", 1, "_A123"},
                      IdentityCase{"firmware", 0x41, "1.05", 1, "_1.05"},
                      IdentityCase{"maker", 0x42, "ORVAN LTDA", 1, "_ORVAN LTDA"},
                      IdentityCase{"maker_other", 0x42, "OTHER", 0, "Erro de Leitura"},
                      IdentityCase{"long_reply_cut", 0x44, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 1,
                                   "_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace apitest

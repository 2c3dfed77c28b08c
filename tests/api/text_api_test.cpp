/*
 * Drives the library's text, cut, drawer and raw-data calls against a simulated printer and checks
 * three things for them: the return code, the bytes that arrive and the log lines. The usual path
 * is StartPrinter, Load and Open, then Clear before a call so that the recording holds that call
 * alone. Got gives the whole stream, status request and recovery included, while Printed is
 * compared without them. The log is not emptied by Clear, so a test can look for an early call's
 * lines at its end.
 */
#include <csignal>

#include "tests/api/api_fixture.h"

namespace apitest {
namespace {

using TextApi = ApiTest;

TEST_F(TextApi, FourCharacterTagsBecomeAttributeCommands) {
    // Sizes share one command byte, so each tag changes its own half and keeps the other: AA gives
    // 01, AL on top of it gives 11, and DA takes the 01 away and leaves 10. Text that forms no
    // known tag passes byte by byte, as in 3C 58 59 3E for an unknown pair of letters.
    struct Case {
        const char* name;
        const char* text;
        const char* want;  // after ESC t 16
    } cases[] = {
        {"bold", "A<AN>B<DN>C", "41 1B 45 01 42 1B 45 00 43"},
        {"lower case", "<an>x<dn>", "1B 45 01 78 1B 45 00"},
        {"sizes accumulate", "<AA><AL><DA>", "1D 21 01 1D 21 11 1D 21 10"},
        {"wide on and off", "<AL><DL>", "1D 21 10 1D 21 00"},
        {"condensed reverse underline", "<AC><AI><AS><DS><DI><DC>",
         "1B 4D 01 1D 42 01 1B 2D 01 1B 2D 00 1D 42 00 1B 4D 00"},
        {"unknown letters print as they stand", "<XY><AQ>", "3C 58 59 3E 3C 41 51 3E"},
        {"lone bracket near the end", "ab<AN", "61 62 3C 41 4E"},
        {"not a candidate", "<A>", "3C 41 3E"},
    };
    StartPrinter();
    Load();
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the second case would also see the first one's bytes, and the full-stream
        // comparison would fail.
        Clear();
        EXPECT_EQ(api.ImprimeTexto(c.text), 1);
        EXPECT_EQ(ToHex(Printed()), std::string("1B 74 10 ") + c.want);
    }
    EXPECT_TRUE(LogHas("HLI ImprimeTexto", true));
    EXPECT_TRUE(LogHas("HLI {\"A<AN>B<DN>C\"}", true));
    EXPECT_TRUE(LogHas("LLO", true));
}

TEST_F(TextApi, TextLongerThanTheWorkBufferIsRefused) {
    StartPrinter();
    Load();
    Open();
    // 4096 characters is the last accepted length; one more is refused before the printer is
    // contacted.
    EXPECT_EQ(api.ImprimeTexto(std::string(4096, 'a').c_str()), 1);
    Clear();
    EXPECT_EQ(api.ImprimeTexto(std::string(4097, 'a').c_str()), 0);
    EXPECT_EQ(Got().size(), 0u) << "nothing, not even the status request";
    EXPECT_EQ(api.ImprimeTexto(nullptr), 0);
    // A caller text longer than the log buffer is cut in the argument line.
    EXPECT_EQ(api.ImprimeTexto(std::string(30000, 'b').c_str()), 0);
    // An uncut line would run past 30,000 characters and end in the closing quote and brace.
    // Exactly 20,480 characters ending in a 'b' prove that the tail was dropped.
    bool cut = false;
    for (const std::string& l : LogLines(true))
        if (l.rfind("HLI {\"bbb", 0) == 0) cut = l.size() == 20480 && l.back() == 'b';
    EXPECT_TRUE(cut) << "the line fills the buffer but its terminator";
}

TEST_F(TextApi, FormataTxWrapsTheTextInItsOptions) {
    // Options open in the order condensed, underline, wide, bold and close in reverse around the
    // text. Italic is accepted and logged but adds no bytes, which the second case shows: italic
    // and wide are on, yet only 1D 21 10 and 1D 21 00 surround the text.
    struct Case {
        const char* name;
        const char* text;
        int condensed, italic, underline, wide, bold;
        const char* want;  // the whole stream: no status request without instalments
    } cases[] = {
        {"all options", "Hi", 1, 1, 1, 1, 1,
         "1B 74 10 1B 4D 01 1B 2D 01 1D 21 10 1B 45 01 48 69 1B 45 00 1D 21 00 1B 2D 00 1B 4D 00"},
        {"no tag translation", "<AN>", 0, 1, 0, 1, 0, "1B 74 10 1D 21 10 3C 41 4E 3E 1D 21 00"},
        {"only the value 1 switches an option on", "y", 2, 0, -1, 2, 2, "1B 74 10 79"},
    };
    StartPrinter();
    Load();
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        EXPECT_EQ(api.FormataTX(c.text, c.condensed, c.italic, c.underline, c.wide, c.bold), 1);
        EXPECT_EQ(ToHex(Got()), c.want);
    }
    EXPECT_TRUE(LogHas("HLI {\"Hi\",\"1\",\"1\",\"1\",\"1\",\"1\"}", true));
}

// One configuration with the single stream that four calls in a row must leave on the printer.
struct InstalmentCase {
    const char* name;
    const char* config;  // extra elements of NAO_FISCAL
    const char* want;    // FormataTX, AcionaGuilhotina, AcionaGuilhotinaLabel, AcionaGaveta
};

// GoogleTest finds this overload by argument-dependent lookup and shows the case name in failures
// instead of a dump of the struct.
void PrintTo(const InstalmentCase& c, std::ostream* os) { *os << c.name; }

class InstalmentApi : public ApiTest, public ::testing::WithParamInterface<InstalmentCase> {};

// Instalment authentication asks for the status before attribute text and the
// cut (not before the label cut or the drawer), except through the agent.
TEST_P(InstalmentApi, StatusBeforeAttributeTextAndCut) {
    const InstalmentCase& c = GetParam();
    StartPrinter();
    Load(Config(c.config));
    ASSERT_EQ(api.IniciaPorta("127.0.0.1"), 1);
    // Drops whatever opening the port recorded, so the comparison starts at FormataTX.
    Clear();
    EXPECT_EQ(api.FormataTX("x", 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(api.AcionaGuilhotina(0), 1);
    EXPECT_EQ(api.AcionaGuilhotinaLabel(), 1);
    EXPECT_EQ(api.AcionaGaveta(), 1);
    EXPECT_EQ(ToHex(Got()), c.want);
}

constexpr const char* kInstalments =
    "    <AUTENTICA_PARCELAS><PARCELA><NUMERO>1</NUMERO></PARCELA></AUTENTICA_PARCELAS>\n";
// In order: code page and "x" (1B 74 10 78), the cut (1D 56 41 00), the label cut (1C 28 4C up to
// 1D 56 31) and the two drawer pulses (1B 70 00 and 1B 70 01). The instalment case adds 10 04 02
// 1D 72 31 before the first two only.
constexpr const char* kPlainStream =
    "1B 74 10 78 1D 56 41 00 1C 28 4C 02 00 42 31 1D 56 31 1B 70 00 19 FA 1B 70 01 19 FA";

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Configurations, InstalmentApi,
    ::testing::Values(
        InstalmentCase{"without_instalments", "", kPlainStream},
        InstalmentCase{"with_instalments", kInstalments,
                       "10 04 02 1D 72 31 1B 74 10 78 10 04 02 1D 72 31 1D 56 41 00 "
                       "1C 28 4C 02 00 42 31 1D 56 31 1B 70 00 19 FA 1B 70 01 19 FA"},
        InstalmentCase{"with_instalments_through_the_agent",
                       "    <AUTENTICA_PARCELAS/>\n    <Servidor>127.0.0.1</Servidor>\n", kPlainStream}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextApi, CutDrawerAndLabel) {
    StartPrinter();
    Load();
    Open();
    EXPECT_EQ(api.AcionaGuilhotina(0), 1);
    EXPECT_EQ(ToHex(Got()), "1D 56 41 00");
    Clear();
    EXPECT_EQ(api.AcionaGaveta(), 1);
    EXPECT_EQ(ToHex(Got()), "1B 70 00 19 FA 1B 70 01 19 FA");
    Clear();
    EXPECT_EQ(api.AcionaGuilhotinaLabel(), 1);
    EXPECT_EQ(ToHex(Got()), "1C 28 4C 02 00 42 31 1D 56 31");
    EXPECT_EQ(FrameLines(), (std::vector<std::string>{
                                "HLI AcionaGuilhotina", "HLI {\"0\"}", "HLO {\"1\"}", "HLI AcionaGaveta",
                                "HLO {\"1\"}", "HLI AcionaGuilhotinaLabel", "HLO {\"1\"}"}));
}

// Open is left out on purpose: the prints report 0, the drawer still reports 1, and no call
// connects by itself.
TEST_F(TextApi, ClosedPortFailsPrintsButDrawerSaysOne) {
    StartPrinter();
    Load();
    EXPECT_EQ(api.ImprimeTexto("x"), 0);
    EXPECT_EQ(api.AcionaGuilhotina(0), 0);
    EXPECT_EQ(api.AcionaGaveta(), 1);
    EXPECT_EQ(sim.Connections(), 0);
}

TEST_F(TextApi, RawCommandGoesOutInPieces) {
    StartPrinter();
    Load();
    Open();
    std::string block(50000, '\0');
    // The alphabet repeats every 26 bytes and 20,480 is no multiple of 26, so a lost, doubled or
    // swapped piece breaks the pattern.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>('A' + i % 26);
    EXPECT_EQ(api.ComandoTX(block.data(), static_cast<int>(block.size())), 1);
    // The call can return while bytes are still in the socket buffers, so wait for them before
    // comparing.
    ASSERT_TRUE(sim.WaitForBytes(50000, 5000));
    EXPECT_EQ(sim.Received(), Text(block));
    int dumps = 0;
    for (const std::string& l : LogLines(true)) dumps += l == "LLO";
    EXPECT_EQ(dumps, 3) << "20,480 + 20,480 + 9,040";
    EXPECT_EQ(api.ComandoTX("abc", -1), 0);
    // The argument line shows no more than the given length.
    EXPECT_EQ(api.ComandoTX("ABCDEF", 2), 1);
    EXPECT_TRUE(LogHas("HLI {\"AB\", \"2\"}", true));
}

TEST_F(TextApi, CoverOpenIsNotReadyAndGetsNoRecovery) {
    StartPrinter();
    Load();
    Open();
    // 0x16 is the ready reply 0x12 with one more bit set. The stream must stop after the
    // three-byte status request.
    sim.SetStatus(2, 0x16);
    EXPECT_EQ(api.ImprimeTexto("x"), 0);
    EXPECT_EQ(ToHex(Got()), "10 04 02");
}

// Slow by nature: the printer gets six seconds to recover.
TEST_F(TextApi, ErrorBitIsAnsweredWithRecoveryOnce) {
    StartPrinter();
    Load();
    Open();
    sim.SetErrorUntilRecover(true);
    EXPECT_EQ(api.ImprimeTexto("ok"), 1);
    Bytes got = Got();
    // The status request comes first and the recovery command 10 05 02 straight after it; the text
    // follows once the error has cleared.
    EXPECT_EQ(ToHex(Bytes(got.begin(), got.begin() + 6)), "10 04 02 10 05 02");
    EXPECT_EQ(ToHex(Printed()), "1B 74 10 6F 6B");
}

// Writing to a connection the peer has closed raises SIGPIPE by default, which would end the whole
// test process. Reaching the last line is therefore part of the check.
TEST_F(TextApi, PrinterVanishingMidSendFailsAndTheHostSurvives) {
    StartPrinter();
    Load();
    Open();
    sim.DropAfterBytes(1000);
    std::string block(8 << 20, 'x');
    // A few sends: the first may still fit in the socket buffers.
    int ok = 1;
    // Stops at the first failed send, so ok holds 0 as soon as the loss is noticed, at the latest
    // by the fourth block.
    for (int i = 0; i < 4 && ok == 1; ++i) ok = api.ComandoTX(block.data(), static_cast<int>(block.size()));
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(api.ImprimeTexto("x"), 0);
}

}  // namespace
}  // namespace apitest

/*
 * Drives the opening, use and closing of a printer connection through the C API and judges it by
 * return codes, log lines and the connections the simulator counts. IniciaPorta picks the link
 * from its argument or, in agent mode, from the configuration; later calls use that link until
 * FechaPorta, a failed first check or the unload ends it. The configuration has to be loaded
 * before the port is opened, since it decides on logging, automatic opening and agent mode. Bytes
 * and closings reach the simulator with a delay, so tests wait for them before comparing.
 */
#include "tests/api/api_fixture.h"

namespace apitest {
namespace {

using SessionApi = ApiTest;

// Arguments that select no link must not touch any port.
TEST_F(SessionApi, ArgumentsThatSelectNoLinkTouchNothing) {
    // The printer runs although no call should reach it; otherwise a count of zero connections
    // would prove nothing.
    StartPrinter();
    Load();
    for (const char* port : {"LPT1", "lpt2", "1.2.3.4", "Usb", "", "COM", "999.1.1.1", "not-an-address"}) {
        SCOPED_TRACE(port);
        EXPECT_EQ(api.IniciaPorta(port), 0);
        EXPECT_TRUE(LogHas(std::string("HLI {\"") + port + "\"}"));
    }
    EXPECT_EQ(sim.Connections(), 0);
    EXPECT_TRUE(LogHas("HLI IniciaPorta"));
    EXPECT_TRUE(LogHas("HLO {\"0\"}"));
    EXPECT_FALSE(LogHas("Inicio da Sessao de Configuracao"));
}

TEST_F(SessionApi, SerialPortNeedsASpeedAndAValidNumber) {
    Load();
    // The device number is one less than the COM number: COM1 gives ttyS0 and COM2 ttyS1. Before
    // any speed is set the attempt is logged with 0 bps and fails.
    EXPECT_EQ(api.IniciaPorta("COM1"), 0);
    EXPECT_TRUE(LogHas("Trying Connect /dev/ttyS0 - BAUD:0 bps"));
    EXPECT_EQ(api.ConfiguraTaxaSerial(9600), 1);
    EXPECT_EQ(api.IniciaPorta("com1"), 0);  // no such device here
    EXPECT_TRUE(LogHas("Trying Connect /dev/ttyS0 - BAUD:9600 bps"));
    // COM10 is refused as a number, yet the attempt is still logged, with a text in place of the
    // device.
    EXPECT_EQ(api.IniciaPorta("COM10"), 0);
    EXPECT_TRUE(LogHas("Trying Connect Invalid Com Port - BAUD:9600 bps"));
    // A speed that does not fit keeps the one set before.
    EXPECT_EQ(api.ConfiguraTaxaSerial(-2000000000), 1);
    EXPECT_EQ(api.IniciaPorta("COM2"), 0);
    EXPECT_TRUE(LogHas("Trying Connect /dev/ttyS1 - BAUD:9600 bps"));

    // ConfiguraTaxaSerial logs its two HLI lines and no HLO line.
    std::vector<std::string> lines = LogLines();
    // After each ConfiguraTaxaSerial line come its arguments and then at once the next call, which
    // leaves no room for an HLO line. The size check guards the two reads ahead.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != "HLI ConfiguraTaxaSerial") continue;
        ASSERT_LT(i + 2, lines.size());
        EXPECT_EQ(lines[i + 1].rfind("HLI {\"", 0), 0u);
        EXPECT_EQ(lines[i + 2], "HLI IniciaPorta");
    }
}

TEST_F(SessionApi, TcpSessionOpensChecksStatusAndCloses) {
    StartPrinter();
    Load();
    ASSERT_EQ(api.IniciaPorta("127.0.0.1"), 1);
    ASSERT_TRUE(sim.WaitForBytes(3, 1000));
    Bytes got = Got();
    ASSERT_GE(got.size(), 3u);
    // Only the first three bytes are compared, as more may follow the opening status request.
    EXPECT_EQ(ToHex(Bytes(got.begin(), got.begin() + 3)), "10 04 02");
    EXPECT_TRUE(LogHas("Trying Connect ETHERNET"));
    EXPECT_TRUE(LogHas("Inicio da Sessao de Configuracao"));
    EXPECT_TRUE(LogHas("Fim da Sessao de Configuracao"));
    EXPECT_TRUE(LogHas("HLO {\"1\"}"));

    EXPECT_EQ(api.FechaPorta(), 1);
    EXPECT_TRUE(sim.WaitForClosedConnections(1, 2000));
    EXPECT_EQ(api.FechaPorta(), 1) << "closing a closed port";
}

// The opening status request must bring a non-zero byte.
TEST_F(SessionApi, OpenWithoutAUsableStatusLeavesNoConnection) {
    struct Case {
        const char* name;
        bool silent;
        int status;
    } cases[] = {
        {"silent printer", true, 0x12},
        {"status byte 00", false, 0x00},
    };
    StartPrinter();
    Load();
    int closed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.SetSilent(c.silent);
        sim.SetStatus(2, c.status);
        EXPECT_EQ(api.IniciaPorta("127.0.0.1"), 0);
        // Each failed open must have connected and then hung up, so the number of closed
        // connections grows by one per case.
        EXPECT_TRUE(sim.WaitForClosedConnections(++closed, 2000));
    }
    EXPECT_FALSE(LogHas("Inicio da Sessao de Configuracao"));
    // A later open is not refused as "already open".
    sim.SetSilent(false);
    sim.SetStatus(2, 0x12);
    EXPECT_EQ(api.IniciaPorta("127.0.0.1"), 1);
}

// Silence at the first status check of a session closes the port.
TEST_F(SessionApi, PrinterThatStopsAnsweringIsNotDetected) {
    StartPrinter();
    Load();
    Open();
    sim.SetSilent(true);
    // The reply received while opening does not count as the session's first check: this call is
    // the first, and its silence closes the port.
    EXPECT_EQ(api.Le_Status(), 0);
    EXPECT_TRUE(LogHas("Printer not detected.", true));
    EXPECT_TRUE(sim.WaitForClosedConnections(1, 2000));
}

// Once a session has had its first reply, silence is only "no status" and the
// port stays; FechaPorta starts a new session whose first check may close it.
TEST_F(SessionApi, OnlyTheFirstCheckOfASessionClosesForASilentPrinter) {
    StartPrinter();
    Load();
    Open();
    // This answered check uses up the session's first one, so the silence that follows is
    // tolerated.
    EXPECT_EQ(api.Le_Status_Gaveta(), 1);
    sim.SetSilent(true);
    EXPECT_EQ(api.Le_Status_Gaveta(), 1) << "no answer counts as no drawer signal";
    EXPECT_FALSE(LogHas("Printer not detected.", true));
    sim.SetSilent(false);
    EXPECT_EQ(api.Le_Status(), 24) << "still connected";
    // Still one connection, so the good status came over the old link and not through a hidden
    // reconnect.
    EXPECT_EQ(sim.Connections(), 1);

    EXPECT_EQ(api.FechaPorta(), 1);
    ASSERT_TRUE(sim.WaitForClosedConnections(1, 2000));
    ASSERT_EQ(api.IniciaPorta("127.0.0.1"), 1);
    // The new session was opened with a good reply, yet its first check meets silence. The return
    // value is again 1; only the log and the closed connection tell the two cases apart.
    sim.SetSilent(true);
    EXPECT_EQ(api.Le_Status_Gaveta(), 1);
    EXPECT_TRUE(LogHas("Printer not detected.", true));
    EXPECT_TRUE(sim.WaitForClosedConnections(2, 2000));
}

TEST_F(SessionApi, AutomaticOpeningReconnectsAroundEachCall) {
    StartPrinter();
    Load(Config("    <AbreFechaAuto>1</AbreFechaAuto>\n"));
    EXPECT_TRUE(LogHas("Abertura e fechamento autom\xE1tico da porta habilitado"));
    ASSERT_EQ(api.IniciaPorta("127.0.0.1"), 1);
    ASSERT_TRUE(sim.WaitForClosedConnections(1, 2000)) << "closed when IniciaPorta returns";
    // Each call opens and closes its own connection, so the closed count rises to 2 here and to 3
    // with Le_Status.
    EXPECT_EQ(api.AcionaGaveta(), 1);
    ASSERT_TRUE(sim.WaitForClosedConnections(2, 2000));
    EXPECT_EQ(api.Le_Status(), 24);
    ASSERT_TRUE(sim.WaitForClosedConnections(3, 2000));
    EXPECT_TRUE(WaitConnections(3));
    // Calls that do not print leave the port alone.
    EXPECT_EQ(api.CortaPapel(), 1);
    EXPECT_EQ(sim.Connections(), 3);
}

TEST_F(SessionApi, AgentModeConnectsWithoutStatusAndSaysQuit) {
    StartPrinter();
    Load(Config("    <Servidor>127.0.0.1</Servidor>\n"));
    EXPECT_TRUE(LogHas("Comunica\xE7\xE3o via OVAgente no IP: 127.0.0.1"));
    // The address comes from the Servidor setting; the argument plays no part, and an empty one
    // works as well.
    ASSERT_EQ(api.IniciaPorta("ignored"), 1);
    ASSERT_TRUE(WaitConnections(1));
    EXPECT_TRUE(LogHas("Inicio da Sessao de Configuracao"));
    // No status request in agent mode: the text goes straight out.
    EXPECT_EQ(api.ImprimeTexto("Ola"), 1);
    ASSERT_TRUE(sim.WaitForPattern(Text("Ola"), 1000));
    // ESC t 16 selects the code page, then come the three letters. Closing appends 51 75 69 74,
    // the word Quit, to the same stream.
    EXPECT_EQ(ToHex(Got()), "1B 74 10 4F 6C 61");
    EXPECT_EQ(api.FechaPorta(), 1);
    ASSERT_TRUE(sim.WaitForClosedConnections(1, 2000));
    EXPECT_EQ(ToHex(Got()), "1B 74 10 4F 6C 61 51 75 69 74");
}

TEST_F(SessionApi, AgentModeSaysQuitAtUnload) {
    StartPrinter();
    Load(Config("    <Servidor>127.0.0.1</Servidor>\n"));
    ASSERT_EQ(api.IniciaPorta(""), 1);
    // No FechaPorta here: unloading itself must send Quit and hang up. Nothing was printed, so
    // those four bytes are the whole stream.
    Unload();
    ASSERT_TRUE(sim.WaitForClosedConnections(1, 2000));
    EXPECT_EQ(ToHex(Got()), "51 75 69 74");
    EXPECT_TRUE(LogHas("Biblioteca descarregada com sucesso"));
}

TEST_F(SessionApi, StartUpLogAndFlags) {
    Load(Config("    <GuilhotinaComprovantes>0</GuilhotinaComprovantes>\n"));
    std::vector<std::string> lines = LogLines();
    // The lines are read by fixed index up to 7, so a shorter log must stop the test here.
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0].rfind("Arquivo criado em ", 0), 0u);
    const std::string bar(65, '=');
    EXPECT_EQ(lines[1], bar);
    EXPECT_EQ(lines[2], "Log Ativado (1) - Biblioteca Orvanlink.so ver 02.03.08");
    EXPECT_EQ(lines[3], bar);
    EXPECT_EQ(lines[4], "XML Values");
    EXPECT_EQ(lines[5], "\t\t\t\tLog: 1");
    EXPECT_EQ(lines[6], "\t\t\t\tPath: ./logs");
    EXPECT_EQ(lines[7], bar);
    EXPECT_TRUE(LogHas("Guilhotina desabilita com sucesso."));
}

// Path must follow Log: a search never goes back.
TEST_F(SessionApi, PathBeforeLogLeavesLoggingOff) {
    // The document is given whole because the order of its two elements is the point: Path stands
    // before Log and is not found by the search that starts after it.
    Load("<ORVAN><NAO_FISCAL><Path>./logs</Path><Log>1</Log></NAO_FISCAL></ORVAN>");
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(std::filesystem::is_empty("logs"));
}

TEST_F(SessionApi, HabilitaLogSwitchesFolderAndLogsItsOwnCall) {
    Load("");  // no configuration file: logging off
    EXPECT_TRUE(std::filesystem::is_empty("logs"));
    EXPECT_EQ(api.Habilita_Log(1, "logs"), 1);
    std::vector<std::string> lines = LogLines();
    // The first of the five is not compared; the other four are the call's own frame with the
    // version in between, so logging is switched on before the call is logged.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "HLI Log");
    EXPECT_EQ(lines[2], "HLI {\"1\", \"logs\"}");
    EXPECT_EQ(lines[3], "LIB VERSION: 02 03 08");
    EXPECT_EQ(lines[4], "HLO {\"1\"}");
    // An empty folder means the working directory.
    EXPECT_EQ(api.Habilita_Log(1, ""), 1);
    std::string here = testsupport::ReadFile(DayFileName());
    EXPECT_NE(here.find("HLI {\"1\", \"\"}"), std::string::npos) << "its HLI lines are in the new file";
}

}  // namespace
}  // namespace apitest

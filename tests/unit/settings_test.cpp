// Memory switch 1 and the configuration session at the start of a session,
// against a scripted printer on the loopback (exact replies, malformed ones
// included) and, end to end, against the printer simulator.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Orvanlink.h"
#include "core/orvanlink.h"
#include "printer_sim.h"
#include "tests/support/files.h"
#include "transport/devices.h"
#include "transport/serial.h"
#include "transport_test_support.h"
#include "util/helpers.h"
#include "tests/support/hex.h"

namespace {

const auto H = testsupport::FromHex;
using testsupport::ToHex;
std::string Hex(const std::string& bytes) { return ToHex(bytes); }

using transport_test::Listener;
using transport_test::Readable;
using transport_test::TimedLines;
using transport_test::WriteText;



// 1D 28 45 opens each setting command. The next two bytes count what follows, low byte first: 02
// 00 here covers function 04 and switch number 01.
const std::string kReadSwitch = H("1D 28 45 02 00 04 01");
// Function 01 with the letters "IN"; the leave command below is function 02 with "OUT".
const std::string kEnter = H("1D 28 45 03 00 01 49 4E");
const std::string kLeave = H("1D 28 45 04 00 02 4F 55 54");
// '7', a blank and NUL. The library must see this before it counts setting mode as entered; the
// tests use "8 " and NUL as the refusal.
const std::string kEnterReply = H("37 20 00");

// Function 06 asks for the value numbered a, sent as one byte: 101 goes out as 65.
std::string ReadValue(int a) { return H("1D 28 45 02 00 06") + static_cast<char>(a); }
// Function 05 stores n as two bytes, low first. The high byte is fixed at zero, so n may go up to
// 255: Write(13, 255) ends in 0D FF 00.
std::string Write(int a, int n) { return H("1D 28 45 04 00 05") + static_cast<char>(a) + static_cast<char>(n) + '\0'; }
// 37 27, a in decimal, 1F, the value, NUL.
std::string ValueReply(int a, const std::string& value) {
    // The NUL is added as a string of one character, since a plain literal would end before it.
    // ValueReply(13, "75") gives 37 27 31 33 1F 37 35 00.
    return std::string("7'") + std::to_string(a) + '\x1F' + value + std::string(1, '\0');
}
// Eight characters, '0' for off and '1' for on. The tests count the switches from the left, so the
// seventh is bits[6].
std::string SwitchReply(const std::string& bits) { return "7!" + bits + std::string(1, '\0'); }

// A printer that answers each known request with a fixed reply and records
// everything it receives until the library closes the connection.
class ScriptedPrinter {
public:
    // The device table has to point at the listener before a test opens the port. The thread
    // starts in the body, not in the initialiser list, because Run uses members declared after
    // thread_.
    ScriptedPrinter() {
        orvan::TransportDevicesForTests().tcpPort = listener_.port();
        thread_ = std::thread([this] { Run(); });
    }
    // Covers tests that leave early through an ASSERT: a std::thread destroyed while still
    // joinable ends the process.
    ~ScriptedPrinter() { Finish(); }

    // The lock is needed because Run reads the rules on its own thread. Rules belong before the
    // request they answer, as a request that arrives without one gets no reply at that moment.
    void Answer(const std::string& request, const std::string& reply) {
        std::lock_guard<std::mutex> lock(mu_);
        rules_.emplace_back(request, reply);
    }
    // Closes the library's side and returns every byte that reached the printer.
    std::string Finish() {
        // Closing comes before the join, since it is the end of the connection that makes read
        // return 0 in Run and lets the thread finish. After the join nothing else writes
        // received_, so it is read without the lock. A second call, from the destructor, finds no
        // thread to join and returns the same bytes.
        _iSerial_Close_Port();
        if (thread_.joinable()) thread_.join();
        return received_;
    }

private:
    void Run() {
        const int fd = listener_.Accept(3000);
        if (fd < 0) return;
        // Offset just past the last answered request. The search runs over all bytes gathered from
        // there, so a request split over two reads is still found, and one already answered is not
        // answered again.
        size_t scanned = 0;
        for (;;) {
            // Gives up on a silent link so that Finish cannot wait forever. The limit has to be
            // longer than the pause of at least 3500 ms that dwAtivaASB makes.
            if (!Readable(fd, 5000)) break;
            char buf[4096];
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) break;
            received_.append(buf, static_cast<size_t>(n));
            std::lock_guard<std::mutex> lock(mu_);
            // One read may hold several requests. Each pass answers the earliest of them, so
            // replies leave in the order of the requests and not in the order of the rules.
            for (;;) {
                size_t best = std::string::npos;
                const std::pair<std::string, std::string>* rule = nullptr;
                for (const auto& r : rules_) {
                    const size_t at = received_.find(r.first, scanned);
                    // A rule that is not found yields npos, which is never below best. When two
                    // rules match at the same place, the one added first wins.
                    if (at < best) best = at, rule = &r;
                }
                if (rule == nullptr) break;
                WriteText(fd, rule->second);
                scanned = best + rule->first.size();
            }
        }
        close(fd);
    }

    Listener listener_;
    std::thread thread_;
    std::mutex mu_;
    std::vector<std::pair<std::string, std::string>> rules_;
    std::string received_;
};

// Each test runs in a working directory of its own (the configuration file
// lives there) and logs there, without the transport's dumps.
class SettingsTest : public ::testing::Test {
protected:
    // The old directory is saved before the change, because TearDown must return to it. The
    // asserts stop a test that would otherwise read or write files in the directory it was started
    // from.
    void SetUp() override {
        ASSERT_NE(getcwd(oldCwd_, sizeof oldCwd_), nullptr);
        ASSERT_EQ(chdir(dir_.str().c_str()), 0);
        clsOrvanlink.dwLog(2, dir_.str().c_str());
        // Several tests compare the whole log with an exact list, so lines from the transport
        // itself must stay out of temp.txt.
        _vSerial_Set_Log(nullptr, 0);
    }
    // clsOrvanlink and the device table outlive the test, so whatever a test may have changed is
    // put back for the next one. The working directory is left before dir_ is destroyed.
    void TearDown() override {
        _iSerial_Close_Port();
        clsOrvanlink.dwLog(0, dir_.str().c_str());
        orvan::ResetTransportDevices();
        clsOrvanlink.bTCP = false;
        clsOrvanlink.bFirstStatusCheck = true;
        EXPECT_EQ(chdir(oldCwd_), 0);
    }
    void Config(const std::string& text) { testsupport::WriteFile(dir_.path() / "Orvanlink.xml", text); }
    // Opens the transport directly instead of through IniciaPorta, which would run the first
    // status check and the configuration session. The printer thus receives only what the call
    // under test sends. The connection goes to the tcpPort of the device table.
    static bool Open() { return _iSerial_Open_PortIP("127.0.0.1", 9100, false) == 0; }
    std::vector<std::string> Log() const {
        return TimedLines(testsupport::ReadFile(dir_.path() / "temp.txt"));
    }
    void ClearLog() const { testsupport::WriteFile(dir_.path() / "temp.txt", ""); }

    testsupport::TempDir dir_;
    char oldCwd_[4096] = {};
};

// ---- memory switch 1 ----------------------------------------------------------

TEST_F(SettingsTest, BufferSizeIsTheSeventhSwitch) {
    // The result is 1 for a seventh switch that is on, 2 for one that is off and 0 for a reply
    // that cannot be read. Bytes ahead of the '7' are skipped, as the third case shows.
    struct Case {
        const char* name;
        std::string reply;
        int expected;
    } cases[] = {
        {"seventh off, the rest on", SwitchReply("11111101"), 2},
        {"seventh on, the rest off", SwitchReply("00000010"), 1},
        {"stale bytes before the reply", "\x12 " + SwitchReply("00000000"), 2},
        {"not a switch character", SwitchReply("000000X0"), 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ClearLog();
        ScriptedPrinter printer;
        printer.Answer(kReadSwitch, k.reply);
        ASSERT_TRUE(Open());
        EXPECT_EQ(VerificaTamanhoBuffer(), k.expected);
        // The exact comparison also proves that a bad reply is not followed by a second request.
        EXPECT_EQ(Hex(printer.Finish()), Hex(kReadSwitch));
        EXPECT_EQ(Log(), (std::vector<std::string>{"HLI VerificaTamanhoBuffer",
                                                   "HLO {\"" + std::to_string(k.expected) + "\"}"}));
    }
}

TEST_F(SettingsTest, AutomaticStatusBackAlreadyOnSendsOnlyTheRead) {
    ScriptedPrinter printer;
    // Automatic status is the sixth switch. It is already '1' here, so neither enter nor leave may
    // be sent.
    printer.Answer(kReadSwitch, SwitchReply("00000100"));
    ASSERT_TRUE(Open());
    EXPECT_EQ(clsOrvanlink.dwAtivaASB(), 1);
    EXPECT_EQ(Hex(printer.Finish()), Hex(kReadSwitch));
}

TEST_F(SettingsTest, AutomaticStatusBackOffIsSwitchedOnAndThePrinterGivenTimeToReset) {
    ScriptedPrinter printer;
    // The sixth switch is the only one off. The set command below therefore has '1' (31) in sixth
    // place and '2' (32), which leaves a switch as it is, in the seven others.
    printer.Answer(kReadSwitch, SwitchReply("11111011"));
    printer.Answer(kEnter, kEnterReply);
    ASSERT_TRUE(Open());
    const long long start = MonotonicMs();
    EXPECT_EQ(clsOrvanlink.dwAtivaASB(), 1);
    // The wait is part of the call itself: it returns only after the time the printer needs to
    // restart.
    EXPECT_GE(MonotonicMs() - start, 3500);
    EXPECT_EQ(Hex(printer.Finish()),
              Hex(kReadSwitch + kEnter + H("1D 28 45 0A 00 03 01 32 32 32 32 32 31 32 32") + kLeave));
}

TEST_F(SettingsTest, AutomaticStatusBackFailsWithoutTouchingABadReply) {
    struct Case {
        std::string reply;
        char firstUnread;  // reading stops at the byte that is wrong
    } cases[] = {{std::string("7?00000000") + '\0', '0'}, {std::string("X!00000000") + '\0', '!'}};
    // The reply is read byte by byte. In "7?0..." the '7' is accepted and the '?' is taken and
    // refused, so '0' is next; in "X!0..." the 'X' is refused at once and '!' is next.
    for (const Case& k : cases) {
        SCOPED_TRACE(Hex(k.reply));
        ScriptedPrinter printer;
        printer.Answer(kReadSwitch, k.reply);
        ASSERT_TRUE(Open());
        EXPECT_EQ(clsOrvanlink.dwAtivaASB(), 0);
        unsigned char next = 0;
        // Has to run before Finish, which closes the port and with it the unread rest of the
        // reply.
        EXPECT_EQ(_iSerial_Receive_Char(&next), 0);
        EXPECT_EQ(static_cast<char>(next), k.firstUnread);
        EXPECT_EQ(Hex(printer.Finish()), Hex(kReadSwitch));
    }
    EXPECT_EQ(clsOrvanlink.dwAtivaASB(), 0) << "no port";
}

// Both directions against the simulator, which keeps the switch it was given.
TEST_F(SettingsTest, BufferSizeChangeIsWrittenInSettingModeAndReadsBack) {
    orvan::sim::PrinterSim sim;
    ASSERT_TRUE(sim.ListenTcp("127.0.0.1", 0));
    // Port 0 lets the system choose a free port, so the number is known only after ListenTcp.
    orvan::TransportDevicesForTests().tcpPort = sim.Port();
    struct Case {
        int argument;
        const char* bit;
        // Argument 1 stores '1' and reads back as 1, while argument 0 stores '0' and reads back as
        // 2: the two calls use different codes for the same state.
        int reads;
    } cases[] = {{1, "31", 1}, {0, "30", 2}};
    int connections = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.argument);
        ASSERT_TRUE(Open());
        // Comes after Open, so that the log compared below holds the two calls and nothing from
        // the connection.
        ClearLog();
        EXPECT_EQ(AlteraTamanhoBuffer(k.argument), 1);
        EXPECT_EQ(VerificaTamanhoBuffer(), k.reads);
        _iSerial_Close_Port();
        // The simulator's count runs over all its connections, hence the running total. Waiting
        // for the close makes sure that the last bytes have been recorded.
        ASSERT_TRUE(sim.WaitForClosedConnections(++connections, 2000));
        const std::string set = H("1D 28 45 0A 00 03 01 32 32 32 32 32 32") + H(k.bit) + H("32");
        const orvan::sim::Bytes got = sim.Received();
        EXPECT_EQ(Hex(std::string(got.begin(), got.end())), Hex(kEnter + set + kLeave + kReadSwitch));
        EXPECT_EQ(Log(), (std::vector<std::string>{"HLI AlteraTamanhoBuffer",
                                                   "HLI {\"" + std::to_string(k.argument) + "\"}", "HLO {\"1\"}",
                                                   "HLI VerificaTamanhoBuffer",
                                                   "HLO {\"" + std::to_string(k.reads) + "\"}"}));
        sim.ClearRecording();
    }
    EXPECT_EQ(clsOrvanlink.dwAlteraTamanhoBuffer(1), 0u) << "no port: fails at once";
}

// ---- the configuration file -------------------------------------------------------

TEST_F(SettingsTest, ConfigurationLineScan) {
    // The angle brackets belong to the name searched for; they are what keeps
    // <MargemSuperiorBackFeed> and the closing tag from matching.
    const std::string name = "<MargemSuperior>";
    // value is the one character after the name and matched is the text from the name to the end
    // of its line, without CR or LF. A name that ends the file has no such character and gives
    // '\0'.
    struct Case {
        const char* what;
        std::string file;
        int found;
        char value;
        std::string matched;
    } cases[] = {
        {"value right after the name", "<ORVAN>\n  <MargemSuperior>1</MargemSuperior>\n", 1, '1',
         "<MargemSuperior>1</MargemSuperior>"},
        {"the first line wins", "<MargemSuperior>3\n<MargemSuperior>2\n", 1, '3', "<MargemSuperior>3"},
        {"a longer name is another element", "<MargemSuperiorBackFeed>1\n", 0, 0, ""},
        {"closing tag only", "</MargemSuperior>\n", 0, 0, ""},
        {"name at the end of the file", "x<MargemSuperior>", 1, '\0', "<MargemSuperior>"},
        {"CRLF lines", "<MargemSuperior>0\r\n", 1, '0', "<MargemSuperior>0"},
        // Lines longer than 99 characters must neither hide a name nor lose its value.
        {"name past a long line's first 99", std::string(150, ' ') + "<MargemSuperior>1\n", 1, '1',
         "<MargemSuperior>1"},
        {"name across the 99th character", std::string(90, ' ') + "<MargemSuperior>2\n", 1, '2',
         "<MargemSuperior>2"},
        {"value just past the 99th character", std::string(83, ' ') + "<MargemSuperior>3\n", 1, '3',
         "<MargemSuperior>3"},
        {"one-line document", "<ORVAN><NAO_FISCAL>" + std::string(200, ' ') +
                                  "<MargemInferior>0</MargemInferior><MargemSuperior>1</MargemSuperior>",
         1, '1', "<MargemSuperior>1</MargemSuperior>"},
        {"after a NUL byte", std::string("ab") + '\0' + "<MargemSuperior>1\n", 1, '1', "<MargemSuperior>1"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Config(k.file);
        // Both outputs start with recognisable contents and are compared only when the name was
        // found.
        char value = 'z';
        char matched[64] = "unchanged";
        EXPECT_EQ(clsOrvanlink.dwLeConfiguracaoXML(name.c_str(), &value, matched, sizeof matched), k.found);
        if (k.found == 1) {
            EXPECT_EQ(value, k.value);
            EXPECT_EQ(std::string(matched), k.matched);
        }
    }
    // Room for five characters and the NUL. The matched text is cut to fit, and neither the result
    // nor the value suffers from it.
    char small[6];
    Config("<MargemSuperior>1</MargemSuperior>\n");
    char value = 0;
    EXPECT_EQ(clsOrvanlink.dwLeConfiguracaoXML(name.c_str(), &value, small, sizeof small), 1);
    EXPECT_EQ(std::string(small), "<Marg");
    std::filesystem::remove(dir_.path() / "Orvanlink.xml");
    EXPECT_EQ(clsOrvanlink.dwLeConfiguracaoXML(name.c_str(), &value, nullptr, 0), 0) << "no file";
}

// A file the process may only read is read: it is not missing. Root may write
// anything, so the check then runs in a child that gave its rights up.
TEST_F(SettingsTest, ReadOnlyConfigurationIsRead) {
    Config("<MargemSuperior>1\n");
    // Opening the file for writing as well would now fail, and the settings would look absent.
    ASSERT_EQ(chmod((dir_.path() / "Orvanlink.xml").c_str(), 0444), 0);
    if (geteuid() != 0) {
        char value = 0;
        EXPECT_EQ(clsOrvanlink.dwLeConfiguracaoXML("<MargemSuperior>", &value, nullptr, 0), 1);
        EXPECT_EQ(value, '1');
        return;
    }
    // The child runs as another user, who needs the right to enter the directory and to read the
    // file in it.
    ASSERT_EQ(chmod(dir_.str().c_str(), 0755), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, since a process that is no longer root may not change it. Exit
        // code 3 keeps a failure here apart from a wrong reading, which gives 1.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        char value = 0;
        const int found = clsOrvanlink.dwLeConfiguracaoXML("<MargemSuperior>", &value, nullptr, 0);
        // An EXPECT in the child would not count in the parent, so the result travels in the exit
        // code. _exit skips the exit handlers and buffered output inherited from the test program.
        _exit(found == 1 && value == '1' ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so this is checked before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// ---- reading the printer's current values ----------------------------------------

TEST_F(SettingsTest, CurrentValueReplies) {
    // value is the character the configuration file would use, not the printer's number. For
    // element 13 the numbers 255, 75 and 0 become '0', '1' and '2'; 100 has no character and
    // becomes '\0', so it equals no configured setting. A reply that is malformed or has no digits
    // gives rc 0 and leaves value alone.
    struct Case {
        const char* element;
        int a;
        std::string reply;
        int rc;
        char value;
    } cases[] = {
        {"<MargemSuperior>", 101, ValueReply(101, "0"), 1, '0'},
        {"<AlturaLetras>", 106, ValueReply(106, "3"), 1, '3'},
        {"<ExecucaoComandoOffline>", 12, ValueReply(12, "1"), 1, '1'},
        {"<MargemSuperiorBackFeed>", 13, ValueReply(13, "255"), 1, '0'},
        {"<MargemSuperiorBackFeed>", 13, ValueReply(13, "75"), 1, '1'},
        {"<MargemSuperiorBackFeed>", 13, ValueReply(13, "0"), 1, '2'},
        {"<MargemSuperiorBackFeed>", 13, ValueReply(13, "100"), 1, '\0'},  // differs from any setting
        {"<MargemSuperior>", 101, "X" + ValueReply(101, "0").substr(1), 0, 'z'},
        {"<MargemSuperiorBackFeed>", 13, ValueReply(13, ""), 0, 'z'},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.element << " " << Hex(k.reply));
        ScriptedPrinter printer;
        printer.Answer(ReadValue(k.a), k.reply);
        ASSERT_TRUE(Open());
        char value = 'z';
        EXPECT_EQ(clsOrvanlink.dwVerificaConfiguracaoAtual(k.element, &value), k.rc);
        EXPECT_EQ(value, k.value);
        EXPECT_EQ(Hex(printer.Finish()), Hex(ReadValue(k.a)));
    }
    // The last printer has closed the port by now. The second call fails for its unknown element,
    // and neither call may touch value.
    char value = 'z';
    EXPECT_EQ(clsOrvanlink.dwVerificaConfiguracaoAtual("<MargemSuperior>", &value), 0) << "no port";
    EXPECT_EQ(clsOrvanlink.dwVerificaConfiguracaoAtual("<Outro>", &value), 0);
    EXPECT_EQ(value, 'z');
}

// A reply cut short costs one time-out, not one per missing byte, and is no value.
TEST_F(SettingsTest, CutReplyStopsAtTheFirstTimeOut) {
    ScriptedPrinter printer;
    // Ends after the first digit of "101", before the separator and the value.
    printer.Answer(ReadValue(101), "7'1");
    ASSERT_TRUE(Open());
    char value = 'z';
    const long long start = MonotonicMs();
    EXPECT_EQ(clsOrvanlink.dwVerificaConfiguracaoAtual("<MargemSuperior>", &value), 0);
    EXPECT_LT(MonotonicMs() - start, 3900);
    EXPECT_EQ(value, 'z');
}

TEST_F(SettingsTest, SettingModeWords) {
    {
        ScriptedPrinter printer;
        printer.Answer(kEnter, kEnterReply);
        ASSERT_TRUE(Open());
        EXPECT_EQ(clsOrvanlink.dwCMDEntradaSaidaConf("<EntrarConfig>"), 1);
        // No reply is scripted for the leave command, so success here means that it was sent, not
        // that the printer confirmed it.
        EXPECT_EQ(clsOrvanlink.dwCMDEntradaSaidaConf("<SairConfig>"), 1);
        // An unknown word fails without sending anything, as the byte comparison below confirms.
        EXPECT_EQ(clsOrvanlink.dwCMDEntradaSaidaConf("<Outra>"), 0);
        EXPECT_EQ(Hex(printer.Finish()), Hex(kEnter + kLeave));
    }
    {
        ScriptedPrinter printer;
        printer.Answer(kEnter, std::string("8 ") + '\0');
        ASSERT_TRUE(Open());
        EXPECT_EQ(clsOrvanlink.dwCMDEntradaSaidaConf("<EntrarConfig>"), 0);
    }
    // Each block's printer closes the port as it goes out of scope, so none is open here.
    EXPECT_EQ(clsOrvanlink.dwCMDEntradaSaidaConf("<SairConfig>"), 0) << "no port";
}

// ---- the configuration session ----------------------------------------------------

const char* const kOthers[] = {"<MargemInferior>", "<Espacamento>", "<AvancoLinha>", "<AlturaCodBarras>",
                               "<AlturaLetras>", "<MargemSuperiorBackFeed>", "<ExecucaoComandoOffline>"};

// Log lines for elements missing from the file, in the order in which the session goes through
// them. <MargemSuperior> comes before all of kOthers and is not part of it.
std::vector<std::string> Absent(size_t from) {
    std::vector<std::string> lines;
    for (size_t i = from; i < sizeof kOthers / sizeof kOthers[0]; ++i)
        lines.push_back(std::string("TAG ") + kOthers[i] + " nao esta no arquivo xml");
    return lines;
}

TEST_F(SettingsTest, DifferingSettingIsWrittenBetweenEnterAndLeave) {
    Config("<ORVAN>\n<NAO_FISCAL>\n<ConfiguraEconomiadePapel>1</ConfiguraEconomiadePapel>\n"
           "<MargemSuperior>1</MargemSuperior>\n</NAO_FISCAL>\n</ORVAN>\n");
    ScriptedPrinter printer;
    // The printer holds 0 and the file asks for 1. This is the only difference, and it alone
    // causes the enter, the write and the leave.
    printer.Answer(ReadValue(101), ValueReply(101, "0"));
    printer.Answer(kEnter, kEnterReply);
    ASSERT_TRUE(Open());
    EXPECT_EQ(clsOrvanlink.dwConfiguracaoInicial(), 1);
    // 65 is 101 in hexadecimal, followed by the value 1 in two bytes.
    EXPECT_EQ(Hex(printer.Finish()), Hex(ReadValue(101) + kEnter + H("1D 28 45 04 00 05 65 01 00") + kLeave));
    // The log gives the configured character as its code in hexadecimal, so '1' appears as 31. The
    // leave is reported after the absent elements, because setting mode stays on until the whole
    // table is done.
    std::vector<std::string> expected = {"Inicio do envio dos comandos de configuracao",
                                         "TAG <MargemSuperior> comando para consultar configuracao",
                                         "TAG <MargemSuperior> enviando comando para configurar",
                                         "TAG <MargemSuperior> configurada com sucesso",
                                         "Valor configurado {\"31\"}"};
    for (const std::string& l : Absent(0)) expected.push_back(l);
    expected.push_back("Sucesso no comando para sair das configuracoes");
    expected.push_back("Fim do envio dos comandos de configuracao");
    EXPECT_EQ(Log(), expected);
}

TEST_F(SettingsTest, EqualOrUnreadSettingSendsNeitherEnterNorLeave) {
    Config("<ConfiguraEconomiadePapel>1\n<MargemSuperior>1\n<MargemSuperiorBackFeed>1\n");
    // Element 13 is equal in the first case although the numbers differ: the printer's 75 is
    // translated to '1' before the comparison. In the second case the wrong first byte means that
    // no value is known, and the printer is then left as it is.
    struct Case {
        const char* what;
        std::string reply101, reply13;
    } cases[] = {
        {"same values", ValueReply(101, "1"), ValueReply(13, "75")},
        {"bad replies", "8" + ValueReply(101, "0").substr(1), "8" + ValueReply(13, "255").substr(1)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ClearLog();
        ScriptedPrinter printer;
        printer.Answer(ReadValue(101), k.reply101);
        printer.Answer(ReadValue(13), k.reply13);
        // Scripted although it must not be used: if the session did enter, it would go on to
        // write, and the extra bytes would show below.
        printer.Answer(kEnter, kEnterReply);
        ASSERT_TRUE(Open());
        EXPECT_EQ(clsOrvanlink.dwConfiguracaoInicial(), 1);
        EXPECT_EQ(Hex(printer.Finish()), Hex(ReadValue(101) + ReadValue(13)));
        const std::vector<std::string> log = Log();
        EXPECT_EQ(std::count(log.begin(), log.end(), "TAG <MargemSuperior> nao e necessario configurar"), 1);
        EXPECT_EQ(std::count(log.begin(), log.end(), "TAG <MargemSuperiorBackFeed> nao e necessario configurar"),
                  1);
        EXPECT_EQ(log.back(), "Fim do envio dos comandos de configuracao");
    }
    // Without a port no value is read, so none is taken for one.
    ClearLog();
    EXPECT_EQ(clsOrvanlink.dwConfiguracaoInicial(), 1);
    const std::vector<std::string> log = Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "TAG <MargemSuperior> nao e necessario configurar"), 1);
    for (const std::string& l : log) EXPECT_EQ(l.find("enviando"), std::string::npos) << l;
}

TEST_F(SettingsTest, SessionNotEnabled) {
    // Three ways of not being enabled: the enabling element is absent, it is 0, or there is no
    // file, which the empty string stands for. The session still returns 1, as having nothing to
    // do is no failure.
    for (const std::string& file : {std::string("<MargemSuperior>1\n"),
                                    std::string("<ConfiguraEconomiadePapel>0\n<MargemSuperior>1\n"), std::string()}) {
        SCOPED_TRACE(file);
        if (file.empty())
            std::filesystem::remove(dir_.path() / "Orvanlink.xml");
        else
            Config(file);
        ClearLog();
        ScriptedPrinter printer;
        ASSERT_TRUE(Open());
        EXPECT_EQ(clsOrvanlink.dwConfiguracaoInicial(), 1);
        // Not even a read of the current values is sent.
        EXPECT_EQ(printer.Finish(), "");
        EXPECT_EQ(Log(), std::vector<std::string>{"TAG <ConfiguraEconomiadePapel> nao habilitada no xml"});
    }
}

// Each configured character becomes the value its element's table gives.
TEST_F(SettingsTest, WrittenValueMapping) {
    // A write happens only if the printer's value, once translated, differs from the configured
    // character. The row with '0' for element 13 relies on this: the printer's 0 reads as '2', so
    // 255 is written. Characters outside an element's table, such as '7' for <AlturaLetras> or 'x'
    // for <ExecucaoComandoOffline>, are written as 0.
    struct Case {
        const char* element;
        int a;
        char configured;
        const char* printer;  // the printer's current value, different from the configured one
        int written;
    } cases[] = {
        {"<MargemSuperior>", 101, '1', "0", 1},     {"<MargemInferior>", 102, '0', "1", 0},
        {"<Espacamento>", 103, '3', "0", 3},        {"<AvancoLinha>", 104, '2', "0", 2},
        {"<AlturaCodBarras>", 105, '1', "0", 1},    {"<AlturaLetras>", 106, '7', "0", 0},
        {"<MargemSuperiorBackFeed>", 13, '0', "0", 255},
        {"<MargemSuperiorBackFeed>", 13, '1', "255", 75},
        {"<MargemSuperiorBackFeed>", 13, '2', "75", 0},
        {"<ExecucaoComandoOffline>", 12, '1', "0", 1}, {"<ExecucaoComandoOffline>", 12, 'x', "0", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.element << " " << k.configured);
        // No closing tags are needed, since the scan uses only the name and the character after
        // it.
        Config(std::string("<ConfiguraEconomiadePapel>1\n") + k.element + k.configured + "\n");
        ClearLog();
        ScriptedPrinter printer;
        printer.Answer(ReadValue(k.a), ValueReply(k.a, k.printer));
        printer.Answer(kEnter, kEnterReply);
        ASSERT_TRUE(Open());
        EXPECT_EQ(clsOrvanlink.dwConfiguracaoInicial(), 1);
        EXPECT_EQ(Hex(printer.Finish()), Hex(ReadValue(k.a) + kEnter + Write(k.a, k.written) + kLeave));
        char code[32];
        // The log shows the character from the file and not the number written: 'x' gives 78
        // although 0 is sent.
        snprintf(code, sizeof code, "Valor configurado {\"%x\"}", static_cast<unsigned char>(k.configured));
        const std::vector<std::string> log = Log();
        EXPECT_EQ(std::count(log.begin(), log.end(), code), 1);
    }
}

TEST_F(SettingsTest, SeveralChangesShareOneSettingModeInTableOrder) {
    // The file lists the elements in another order than the session handles them, and
    // <Espacamento> already has the printer's value.
    Config("<ConfiguraEconomiadePapel>1\n<ExecucaoComandoOffline>1\n<AvancoLinha>2\n<MargemInferior>1\n"
           "<Espacamento>0\n");
    ScriptedPrinter printer;
    printer.Answer(ReadValue(102), ValueReply(102, "0"));
    printer.Answer(ReadValue(103), ValueReply(103, "0"));
    printer.Answer(ReadValue(104), ValueReply(104, "0"));
    printer.Answer(ReadValue(12), ValueReply(12, "0"));
    printer.Answer(kEnter, kEnterReply);
    ASSERT_TRUE(Open());
    EXPECT_EQ(clsOrvanlink.dwConfiguracaoInicial(), 1);
    // Setting mode is entered at the first difference, 102, and kept. Later reads are therefore
    // sent inside it, 103 is read but not written, and the leave comes once, after the last
    // element.
    EXPECT_EQ(Hex(printer.Finish()), Hex(ReadValue(102) + kEnter + Write(102, 1) + ReadValue(103) + ReadValue(104) +
                                         Write(104, 2) + ReadValue(12) + Write(12, 1) + kLeave));
}

// The one attempt to enter is made for the first change; only that element
// reports the failure, and the leave is still sent.
TEST_F(SettingsTest, FailedEnterSkipsTheElementThatTriedIt) {
    Config("<ConfiguraEconomiadePapel>1\n<MargemSuperior>1\n<MargemInferior>1\n");
    ScriptedPrinter printer;
    printer.Answer(ReadValue(101), ValueReply(101, "0"));
    printer.Answer(ReadValue(102), ValueReply(102, "0"));
    // A wrong first byte makes the enter fail.
    printer.Answer(kEnter, "8 " + std::string(1, '\0'));
    ASSERT_TRUE(Open());
    EXPECT_EQ(clsOrvanlink.dwConfiguracaoInicial(), 1);
    // 101 is read but not written. 102 is written without a second enter, and the session still
    // returns 1.
    EXPECT_EQ(Hex(printer.Finish()), Hex(ReadValue(101) + kEnter + ReadValue(102) + Write(102, 1) + kLeave));
    const std::vector<std::string> log = Log();
    EXPECT_EQ(std::count(log.begin(), log.end(),
                         "TAG <MargemSuperior> erro no comando para entrar no modo configuracao"),
              1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "TAG <MargemInferior> configurada com sucesso"), 1);
}

// End to end: opening the port brings the simulator in line with the file, and
// a second session finds nothing to change.
TEST_F(SettingsTest, OpeningThePortConfiguresThePrinterOnce) {
    Config("<ORVAN><NAO_FISCAL>\n<ConfiguraEconomiadePapel>1</ConfiguraEconomiadePapel>\n"
           "<MargemSuperior>1</MargemSuperior>\n<AlturaLetras>2</AlturaLetras>\n"
           "<MargemSuperiorBackFeed>1</MargemSuperiorBackFeed>\n</NAO_FISCAL></ORVAN>\n");
    orvan::sim::PrinterSim sim;
    ASSERT_TRUE(sim.ListenTcp("127.0.0.1", 0));
    // Set before the port is opened, so that the session meets a difference: 255 reads as '0'
    // while the file asks for '1', which is written as 75.
    sim.Configure([](orvan::sim::PrinterModel& m) { m.SetSetting(13, 255); });
    orvan::TransportDevicesForTests().tcpPort = sim.Port();

    // Unlike Open, this runs the configuration session as part of opening the port.
    EXPECT_EQ(IniciaPorta("127.0.0.1"), 1);
    EXPECT_EQ(FechaPorta(), 1);
    ASSERT_TRUE(sim.WaitForClosedConnections(1, 2000));
    int top = -1, letters = -1, backFeed = -1;
    // The settings are looked at after the connection has closed, when no command can still be on
    // its way.
    sim.Inspect([&](const orvan::sim::PrinterModel& m) {
        top = m.Setting(101), letters = m.Setting(106), backFeed = m.Setting(13);
    });
    EXPECT_EQ(top, 1);
    EXPECT_EQ(letters, 2);
    EXPECT_EQ(backFeed, 75);
    std::vector<std::string> log = Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Sucesso no comando para sair das configuracoes"), 1);
    const std::string view = sim.View();
    EXPECT_LT(view.find("[CONFIG ENTER]"), view.find("[CONFIG SET 101=1]"));
    EXPECT_LT(view.find("[CONFIG SET 13=75]"), view.find("[CONFIG LEAVE]"));

    // Clears the recorded bytes but not the stored settings, which the second session has to find
    // again.
    sim.ClearRecording();
    ClearLog();
    EXPECT_EQ(IniciaPorta("127.0.0.1"), 1);
    EXPECT_EQ(FechaPorta(), 1);
    // Two, as the first session's connection is still counted.
    ASSERT_TRUE(sim.WaitForClosedConnections(2, 2000));
    // With every value equal, the second session must read without entering setting mode.
    EXPECT_EQ(sim.View().find("[CONFIG ENTER]"), std::string::npos);
    log = Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "TAG <MargemSuperiorBackFeed> nao e necessario configurar"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Fim da Sessao de Configuracao"), 1);
}

}  // namespace

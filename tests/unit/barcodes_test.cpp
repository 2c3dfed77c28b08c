// Barcode, PDF417 and QR entry points: the exact bytes the printer simulator
// receives, the refused arguments and the readiness rules.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Orvanlink.h"
#include "core/orvanlink.h"
#include "printer_sim.h"
#include "tests/support/files.h"
#include "transport/devices.h"
#include "transport/serial.h"
#include "tests/support/hex.h"

namespace {

// A pointer to FromHex. Extra spaces between bytes are harmless because strtol skips them, which
// lets the long vectors below separate commands with two spaces.
const auto H = testsupport::FromHex;
using testsupport::ToHex;
std::string Hex(const std::string& bytes) { return ToHex(bytes); }



// The status request and the paper-sensor synchronisation a ready reply (12) brings.
const std::string kReadiness = H("10 04 02 1D 72 31");
// An accepted symbol is centred first and the alignment put back to the left at the end, so kLeft
// as the last three bytes shows that a print ran to its end.
const std::string kCentre = H("1B 61 01");
const std::string kLeft = H("1B 61 00");

// The library runs inside the test process, and its settings, port and log are global. The fixture
// therefore saves what it changes and puts it back, so that the order of the tests does not
// matter.
class BarcodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Port 0 lets the system pick a free one, so parallel runs do not collide.
        ASSERT_TRUE(sim_.ListenTcp("127.0.0.1", 0));
        // Redirects the transport to the simulator's port. That is why Stream can ask for 9100 and
        // still reach the simulator.
        orvan::TransportDevicesForTests().tcpPort = sim_.Port();
        // The index order is height, width, HRI, HRI font; TearDown relies on the same order.
        saved_[0] = clsOrvanlink.iBarcodeHeight, saved_[1] = clsOrvanlink.iBarcodeWidth;
        saved_[2] = clsOrvanlink.iBarcodeHRI, saved_[3] = clsOrvanlink.iBarcodeHRIFont;
        clsOrvanlink.dwLog(2, dir_.str().c_str());
        _vSerial_Set_Log(nullptr, 0);
        // A known starting point for the expected streams: height 80, stored width 1 + 1 = 2, HRI
        // position 2. Calling the object and not the entry point keeps this out of the log that
        // the last test compares line by line.
        ASSERT_EQ(clsOrvanlink.dwConfiguraCodigoBarras(80, 1, 2, 0, 0), 1);
    }
    // Also runs after a failed assertion, so the agent flag or an open port cannot leak into the
    // next test.
    void TearDown() override {
        _iSerial_Close_Port();
        clsOrvanlink.bAgente = false;
        clsOrvanlink.bFirstStatusCheck = true;
        clsOrvanlink.iBarcodeHeight = saved_[0], clsOrvanlink.iBarcodeWidth = saved_[1];
        clsOrvanlink.iBarcodeHRI = saved_[2], clsOrvanlink.iBarcodeHRIFont = saved_[3];
        // Logging has to stop here because dir_, and temp.txt with it, is deleted when the fixture
        // is destroyed after TearDown.
        clsOrvanlink.dwLog(0, dir_.str().c_str());
        orvan::ResetTransportDevices();
        sim_.Stop();
    }
    // Runs call on a fresh connection and returns what reached the printer.
    std::string Stream(const std::function<void()>& call) {
        // Leaves only this call's bytes in the recording, so one test can use Stream many times.
        sim_.ClearRecording();
        EXPECT_EQ(_iSerial_Open_PortIP("127.0.0.1", 9100, false), 0);
        call();
        _iSerial_Close_Port();
        // The count runs over the simulator's whole life: the first Stream waits for one closed
        // connection, the second for two. Waiting for the close ensures the last bytes have
        // arrived before they are read. The call must not open a connection itself, or the count
        // falls out of step.
        EXPECT_TRUE(sim_.WaitForClosedConnections(++connections_, 2000));
        const orvan::sim::Bytes got = sim_.Received();
        return std::string(got.begin(), got.end());
    }
    std::vector<std::string> Log() const {
        std::vector<std::string> lines;
        const std::string text = testsupport::ReadFile(dir_.path() / "temp.txt");
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            // A last line without a newline still counts.
            if (end == std::string::npos) end = text.size();
            // Cuts the ten-character prefix in front of each message, so expected lines need no
            // times; shorter lines are skipped.
            if (end - start >= 10) lines.push_back(text.substr(start + 10, end - start - 10));
            start = end + 1;
        }
        return lines;
    }

    // Holds temp.txt, which Log reads back.
    testsupport::TempDir dir_;
    orvan::sim::PrinterSim sim_;
    // Connections Stream has opened so far in this test; each test has its own simulator, so it
    // starts at 0.
    int connections_ = 0;
    int saved_[4] = {};
};

// ---- one-dimensional barcodes -----------------------------------------------------

TEST_F(BarcodeTest, EachSymbologySendsItsTypeAndCount) {
    // The count covers what follows it, not just the caller's data: Code 128 puts 7B 42 in front
    // of "ABC", so 2 + 3 gives 05. The two symbologies without a count go straight from the type
    // byte to the data.
    struct Case {
        const char* name;
        int (*print)(const char*);
        const char* data;
        const char* typeAndCount;  // GS k m and what follows it before the data
    } cases[] = {
        {"UPC-A", ImprimeCodigoBarrasUPCA, "01234567890", "1D 6B 41 0B"},
        {"UPC-E (no count)", ImprimeCodigoBarrasUPCE, "0123456", "1D 6B 01"},
        {"EAN-13", ImprimeCodigoBarrasEAN13, "7891234567895", "1D 6B 43 0D"},
        {"EAN-8", ImprimeCodigoBarrasEAN8, "12345670", "1D 6B 44 08"},
        {"Code 39 (no count)", ImprimeCodigoBarrasCODE39, "ABC-123", "1D 6B 04"},
        {"ITF", ImprimeCodigoBarrasITF, "123456", "1D 6B 46 06"},
        {"Codabar", ImprimeCodigoBarrasCODABAR, "A1234B", "1D 6B 47 06"},
        {"Code 93", ImprimeCodigoBarrasCODE93, "CODE93", "1D 6B 48 06"},
        {"Code 128 in set B", ImprimeCodigoBarrasCODE128, "ABC", "1D 6B 49 05 7B 42"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // No entry point returns -99 here, so a call that did not run cannot pass for a result.
        int rc = -99;
        const std::string got = Stream([&] { rc = k.print(k.data); });
        EXPECT_EQ(rc, 1);
        // Height 80, module width 1 + 1, HRI position 2.
        EXPECT_EQ(Hex(got), Hex(kReadiness + kCentre + H("1D 68 50 1D 77 02 1D 48 02") + H(k.typeAndCount) +
                                k.data + H("0A") + kLeft));
    }
}

TEST_F(BarcodeTest, StoredSettingsAndTheirChecks) {
    // The accepted ranges can be read from the rows: height 1 to 255 (else -3), width 0 to 2 (-4),
    // HRI 0 to 3 (-5), font 0 or 1 (-6), margin 0 to 575 (-7). A failed check does not stop the
    // later ones, so height 0 with width 5 reports -4 and not -3.
    struct Case {
        int height, width, hri, font, margin;
        int rc;
    } cases[] = {
        {80, 1, 2, 0, 0, 1},      {1, 0, 0, 0, 575, 1},     {255, 2, 3, 1, 0, 1},
        {0, 1, 0, 0, 0, -3},      {256, 1, 0, 0, 0, -3},    {10, 3, 0, 0, 0, -4},
        {10, -1, 0, 0, 0, -4},    {10, 1, 4, 0, 0, -5},     {10, 1, 0, 2, 0, -6},
        {10, 1, 0, 0, 576, -7},   {10, 1, 0, 0, -1, -7},
        {0, 5, 0, 0, 0, -4},      // the later failure wins
        {0, 9, 9, 9, 999, -7},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.height << " " << k.width << " " << k.hri << " " << k.font << " "
                                        << k.margin);
        EXPECT_EQ(ConfiguraCodigoBarras(k.height, k.width, k.hri, k.font, k.margin), k.rc);
        // Stored whatever the checks found; the width as given plus one.
        EXPECT_EQ(clsOrvanlink.iBarcodeHeight, k.height);
        // The stored value is the module width sent to the printer, so an argument of 1 prints as
        // 2.
        EXPECT_EQ(clsOrvanlink.iBarcodeWidth, k.width + 1);
        EXPECT_EQ(clsOrvanlink.iBarcodeHRI, k.hri);
        EXPECT_EQ(clsOrvanlink.iBarcodeHRIFont, k.font);
    }
    // Height 0 as stored above: not configured.
    ASSERT_EQ(ConfiguraCodigoBarras(0, 5, 0, 0, 0), -4);
    int rc = 0;
    // The empty stream shows that the settings are checked before the status request.
    EXPECT_EQ(Stream([&] { rc = ImprimeCodigoBarrasEAN13("7891234567895"); }), "");
    EXPECT_EQ(rc, -2);
    ConfiguraCodigoBarras(50, -1, 0, 0, 0);  // width -1 + 1 = 0
    // Called with no port open: -2 and not 0 shows that the settings are checked before the port
    // matters.
    EXPECT_EQ(ImprimeCodigoBarrasCODE128("A"), -2);
    // The extreme widths are stored as the 32-bit field wraps, without overflow.
    EXPECT_EQ(ConfiguraCodigoBarras(50, INT_MAX, 0, 0, 0), -4);
    // INT_MAX + 1 wraps to INT_MIN. The call still reports -4, since the argument itself is out of
    // range.
    EXPECT_EQ(clsOrvanlink.iBarcodeWidth, INT_MIN);
    EXPECT_EQ(ConfiguraCodigoBarras(50, INT_MIN, 0, 0, 0), -4);
    EXPECT_EQ(clsOrvanlink.iBarcodeWidth, INT_MIN + 1);
}

// ---- PDF417 and QR ----------------------------------------------------------------

TEST_F(BarcodeTest, Pdf417AndQrVectors) {
    int rc = 0;
    // The arguments are level 5, row height 3, width 4, 6 columns. The level travels as the digit
    // '5' (35), the others as plain bytes. The data goes first, with the count 06 00 for three
    // command bytes plus "PDF", then the parameters, then the print command 30 51 30.
    std::string got = Stream([&] { rc = ImprimeCodigoBarrasPDF417(5, 3, 4, 6, "PDF"); });
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(Hex(got), Hex(kReadiness + kCentre + H("1D 28 6B 06 00 30 50 30") + "PDF" +
                            H("1D 28 6B 03 00 30 41 06  1D 28 6B 03 00 30 43 04  1D 28 6B 03 00 30 44 03"
                              "  1D 28 6B 04 00 30 45 30 35  1D 28 6B 03 00 30 51 30") +
                            kLeft));
    // Here the parameters go before the data. Size 40 is capped to 16 (10 hex) and level 2 is sent
    // as the digit 32. The count 0F is the 12 characters of the text plus three command bytes, and
    // a line feed follows the print command.
    got = Stream([&] { rc = ImprimeCodigoQRCODE(2, 40, 1, 40, 3, "https://x.br"); });
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(Hex(got), Hex(kReadiness + kCentre +
                            H("1D 28 6B 04 00 31 41 32 00  1D 28 6B 03 00 31 43 10  1D 28 6B 03 00 31 45 32"
                              "  1D 28 6B 0F 00 31 50 30") +
                            "https://x.br" + H("1D 28 6B 03 00 31 51 30 0A") + kLeft));
}

TEST_F(BarcodeTest, SymbolParametersBecomeTheirBytes) {
    // Both ends of the accepted ranges. QR sizes from 17 to 127 are accepted but sent as 16. The
    // count is low byte first: 300 characters plus 3 is 303, or 012F hex, which goes out as 2F 01.
    struct Case {
        const char* name;
        std::function<int()> print;
        const char* command;  // must appear in the stream
    } cases[] = {
        {"QR size 1", [] { return ImprimeCodigoQRCODE(0, 1, 0, 1, 0, "x"); }, "1D 28 6B 03 00 31 43 01"},
        {"QR size 16", [] { return ImprimeCodigoQRCODE(0, 16, 0, 1, 0, "x"); }, "1D 28 6B 03 00 31 43 10"},
        {"QR size 17 is 16", [] { return ImprimeCodigoQRCODE(0, 17, 0, 1, 0, "x"); }, "1D 28 6B 03 00 31 43 10"},
        {"QR size 127 is 16", [] { return ImprimeCodigoQRCODE(0, 127, 0, 1, 0, "x"); }, "1D 28 6B 03 00 31 43 10"},
        {"QR level 0", [] { return ImprimeCodigoQRCODE(0, 4, 0, 1, 0, "x"); }, "1D 28 6B 03 00 31 45 30"},
        {"QR level 3", [] { return ImprimeCodigoQRCODE(3, 4, 0, 1, 0, "x"); }, "1D 28 6B 03 00 31 45 33"},
        {"QR count, two bytes", [] { return ImprimeCodigoQRCODE(0, 4, 0, 1, 0, std::string(300, '9').c_str()); },
         "1D 28 6B 2F 01 31 50 30"},
        {"PDF417 level 0", [] { return ImprimeCodigoBarrasPDF417(0, 2, 2, 0, "x"); }, "1D 28 6B 04 00 30 45 30 30"},
        {"PDF417 level 8", [] { return ImprimeCodigoBarrasPDF417(8, 2, 2, 0, "x"); }, "1D 28 6B 04 00 30 45 30 38"},
        {"PDF417 columns 48", [] { return ImprimeCodigoBarrasPDF417(0, 2, 2, 48, "x"); }, "1D 28 6B 03 00 30 41 30"},
        {"PDF417 width 8", [] { return ImprimeCodigoBarrasPDF417(0, 2, 8, 0, "x"); }, "1D 28 6B 03 00 30 43 08"},
        {"PDF417 row height 8", [] { return ImprimeCodigoBarrasPDF417(0, 8, 2, 0, "x"); }, "1D 28 6B 03 00 30 44 08"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        int rc = 0;
        const std::string got = Stream([&] { rc = k.print(); });
        EXPECT_EQ(rc, 1);
        // Only the one parameter under test is looked for; the full order of commands is pinned by
        // the vectors test above.
        EXPECT_NE(got.find(H(k.command)), std::string::npos) << Hex(got);
    }
}

// ---- refused arguments: -2 and nothing sent, not even the status request ---------

TEST_F(BarcodeTest, RefusedArgumentsSendNothing) {
    // Each pair sits on the two sides of a limit that comes from the size of the count. With one
    // byte, Code 128 fits 253 + 2 = 255 and PDF417 fits 252 + 3 = 255; the PDF417 row gets its 252
    // bytes by starting s253 one character in.
    const std::string s255(255, '7'), s256(256, '7'), s253(253, 'A'), s254(254, 'A');
    // The QR count has two bytes: 65532 + 3 = 65535 is FF FF, and one more character would not
    // fit.
    const std::string q65532(65532, '1'), q65533(65533, '1');
    struct Case {
        const char* name;
        std::function<int()> print;
        int rc;
        // A null pointer marks a refused call, and the loop below then demands an empty stream.
        const char* counted;  // for the accepted limits: the count bytes that must appear
    } cases[] = {
        {"EAN-13 255 bytes", [&] { return ImprimeCodigoBarrasEAN13(s255.c_str()); }, 1, "1D 6B 43 FF"},
        {"EAN-13 256 bytes", [&] { return ImprimeCodigoBarrasEAN13(s256.c_str()); }, -2, nullptr},
        {"ITF 256 bytes", [&] { return ImprimeCodigoBarrasITF(s256.c_str()); }, -2, nullptr},
        {"Code 128 253 bytes", [&] { return ImprimeCodigoBarrasCODE128(s253.c_str()); }, 1, "1D 6B 49 FF 7B 42"},
        {"Code 128 254 bytes", [&] { return ImprimeCodigoBarrasCODE128(s254.c_str()); }, -2, nullptr},
        {"PDF417 252 bytes", [&] { return ImprimeCodigoBarrasPDF417(0, 2, 2, 0, s253.c_str() + 1); }, 1,
         "1D 28 6B FF 00 30 50 30"},
        {"PDF417 253 bytes", [&] { return ImprimeCodigoBarrasPDF417(0, 2, 2, 0, s253.c_str()); }, -2, nullptr},
        {"QR 65532 bytes", [&] { return ImprimeCodigoQRCODE(0, 4, 0, 1, 0, q65532.c_str()); }, 1,
         "1D 28 6B FF FF 31 50 30"},
        {"QR 65533 bytes", [&] { return ImprimeCodigoQRCODE(0, 4, 0, 1, 0, q65533.c_str()); }, -2, nullptr},
        {"barcode without data", [] { return ImprimeCodigoBarrasEAN8(nullptr); }, -2, nullptr},
        {"PDF417 without data", [] { return ImprimeCodigoBarrasPDF417(0, 2, 2, 0, nullptr); }, -2, nullptr},
        {"QR without data", [] { return ImprimeCodigoQRCODE(0, 4, 0, 1, 0, nullptr); }, -2, nullptr},
        {"PDF417 row height 1", [] { return ImprimeCodigoBarrasPDF417(0, 1, 2, 0, "x"); }, -2, nullptr},
        {"PDF417 row height 9", [] { return ImprimeCodigoBarrasPDF417(0, 9, 2, 0, "x"); }, -2, nullptr},
        {"PDF417 width 1", [] { return ImprimeCodigoBarrasPDF417(0, 2, 1, 0, "x"); }, -2, nullptr},
        {"PDF417 width 9", [] { return ImprimeCodigoBarrasPDF417(0, 2, 9, 0, "x"); }, -2, nullptr},
        {"PDF417 columns -1", [] { return ImprimeCodigoBarrasPDF417(0, 2, 2, -1, "x"); }, -2, nullptr},
        {"PDF417 columns 49", [] { return ImprimeCodigoBarrasPDF417(0, 2, 2, 49, "x"); }, -2, nullptr},
        {"PDF417 level -1", [] { return ImprimeCodigoBarrasPDF417(-1, 2, 2, 0, "x"); }, -2, nullptr},
        {"PDF417 level 9", [] { return ImprimeCodigoBarrasPDF417(9, 2, 2, 0, "x"); }, -2, nullptr},
        {"QR level -1", [] { return ImprimeCodigoQRCODE(-1, 4, 0, 1, 0, "x"); }, -2, nullptr},
        {"QR level 4", [] { return ImprimeCodigoQRCODE(4, 4, 0, 1, 0, "x"); }, -2, nullptr},
        {"QR size 0", [] { return ImprimeCodigoQRCODE(0, 0, 0, 1, 0, "x"); }, -2, nullptr},
        {"QR size 128", [] { return ImprimeCodigoQRCODE(0, 128, 0, 1, 0, "x"); }, -2, nullptr},
        {"QR third int 2", [] { return ImprimeCodigoQRCODE(0, 4, 2, 1, 0, "x"); }, -2, nullptr},
        {"QR fourth int 0", [] { return ImprimeCodigoQRCODE(0, 4, 0, 0, 0, "x"); }, -2, nullptr},
        {"QR fourth int 41", [] { return ImprimeCodigoQRCODE(0, 4, 0, 41, 0, "x"); }, -2, nullptr},
        {"QR fifth int 4", [] { return ImprimeCodigoQRCODE(0, 4, 0, 1, 4, "x"); }, -2, nullptr},
        {"QR fifth int -1", [] { return ImprimeCodigoQRCODE(0, 4, 0, 1, -1, "x"); }, -2, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        int rc = 0;
        const std::string got = Stream([&] { rc = k.print(); });
        EXPECT_EQ(rc, k.rc);
        if (k.counted == nullptr) {
            // An empty stream also rules out the status request, so the arguments are checked
            // before the printer is asked.
            EXPECT_EQ(Hex(got), "");
        } else {
            EXPECT_NE(got.find(H(k.counted)), std::string::npos);
            EXPECT_EQ(got.substr(got.size() - 3), kLeft) << "sent to the end";
        }
    }
}

// ---- readiness, agent mode and failed sends ---------------------------------------

const std::function<int()> kEachSymbol[] = {
    [] { return ImprimeCodigoBarrasEAN13("7891234567895"); },
    [] { return ImprimeCodigoBarrasPDF417(0, 2, 2, 0, "x"); },
    [] { return ImprimeCodigoQRCODE(0, 4, 0, 1, 0, "x"); },
};

TEST_F(BarcodeTest, PrinterNotReadyGetsOnlyTheStatusRequest) {
    // Set once for the whole loop: each of the three symbols must ask again and stop after its own
    // request. The result is 0, apart from the -2 of a refused argument.
    sim_.SetStatus(2, 0x16);  // cover open
    for (const auto& print : kEachSymbol) {
        int rc = -99;
        EXPECT_EQ(Hex(Stream([&] { rc = print(); })), Hex(H("10 04 02")));
        EXPECT_EQ(rc, 0);
    }
}

TEST_F(BarcodeTest, AgentModeCountsThePrinterAsReadyAndFailedSendsReportFailure) {
    // Through the agent no status is requested, so the cover-open reply set next has no effect.
    // TearDown clears the flag.
    clsOrvanlink.bAgente = true;
    sim_.SetStatus(2, 0x16);  // not asked
    for (const auto& print : kEachSymbol) {
        int rc = -99;
        const std::string got = Stream([&] { rc = print(); });
        EXPECT_EQ(rc, 1);
        // Centring as the very first bytes proves that no status request went before it.
        EXPECT_EQ(got.substr(0, 3), kCentre) << Hex(got);
        EXPECT_EQ(got.substr(got.size() - 3), kLeft);
        // No port: the first send fails and nothing more is tried.
        EXPECT_EQ(print(), 0);
    }
}

// ---- the frame --------------------------------------------------------------------

TEST_F(BarcodeTest, EntryPointLogLinesAndTheInertOnes) {
    // Filled inside the lambda and checked after it, so the five results and the single recorded
    // stream belong to the same connection.
    int rc[5] = {};
    const std::string got = Stream([&] {
        rc[0] = ImprimeCodigoBarrasISBN("978");
        rc[1] = ImprimeCodigoBarrasMSI("1");
        rc[2] = ImprimeCodigoBarrasPLESSEY("2");
        rc[3] = ImprimeCodigoBarras(1, 2, 3, 4, 5, "z");
        rc[4] = ConfiguraCodigoBarras(80, 1, 2, 0, 0);
    });
    EXPECT_EQ(got, "");
    // The first three report -1 without printing. The generic entry point and the configuration
    // call report 1, although nothing was sent for them either.
    EXPECT_EQ(std::vector<int>(rc, rc + 5), (std::vector<int>{-1, -1, -1, 1, 1}));
    // These three are refused, so they need no port. They are here for their log lines: the
    // arguments are written even when the call ends in -2, and a null text appears as (null).
    ImprimeCodigoBarrasPDF417(0, 9, 2, 0, "p");
    ImprimeCodigoQRCODE(1, 2, 0, 1, 0, nullptr);
    ImprimeCodigoBarrasCODE128(nullptr);
    // The spacing after the commas differs between entry points and is part of what is checked:
    // ConfiguraCodigoBarras writes none, ImprimeCodigoQRCODE writes one space.
    const std::vector<std::string> expected = {
        "HLI ImprimeCodigoBarrasISBN", "HLI {\"978\"}", "HLO {\"-1\"}",
        "HLI ImprimeCodigoBarrasMSI", "HLI {\"1\"}", "HLO {\"-1\"}",
        "HLI ImprimeCodigoBarrasPLESSEY", "HLI {\"2\"}", "HLO {\"-1\"}",
        "HLI ImprimeCodigoBarras", "HLI {\"1\", \"2\", \"3\", \"4\", \"5\", \"z\"}", "HLO {\"1\"}",
        "HLI ConfiguraCodigoBarras", "HLI {\"80\",\"1\",\"2\",\"0\",\"0\"}", "HLO {\"1\"}",
        "HLI ImprimeCodigoBarrasPDF417", "HLI {\"0\",\"9\",\"2\",\"0\",\"p\"}", "HLO {\"-2\"}",
        "HLI ImprimeCodigoQRCODE", "HLI {\"1\", \"2\", \"0\", \"1\", \"0\", \"(null)\"}", "HLO {\"-2\"}",
        "HLI ImprimeCodigoBarrasCODE128", "HLI {\"(null)\"}", "HLO {\"-2\"}",
    };
    // Compares the whole log, so an additional line or a changed order fails too.
    EXPECT_EQ(Log(), expected);
}

}  // namespace

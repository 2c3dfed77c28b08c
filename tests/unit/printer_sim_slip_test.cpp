// The simulator's slip station: sensors and the waiting bit from its state and
// scripts, the eject, MICR replies and the view of a slip page.
#include "printer_sim.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/hex.h"

using orvan::sim::Bytes;
using orvan::sim::PrinterModel;

namespace {

// Feeds the hex stream in one call and returns the replies as one hex string, with a space between
// replies. A request that gets no reply leaves no trace in the string, and an empty result means
// total silence. The model keeps its state, so further calls on the same model continue the
// stream.
std::string Replies(PrinterModel& m, const char* hex) {
    std::vector<Bytes> replies;
    m.Feed(testsupport::BytesFromHex(hex), &replies);
    std::string out;
    for (const Bytes& r : replies) out += (out.empty() ? "" : " ") + testsupport::ToHex(r);
    return out;
}

const char kSlip5[] = "10 04 05";
const char kSelectSlip[] = "1D 28 47 02 00 30 04";

// Read against the idle value 0x12, the expected bytes show one bit per condition: 0x20 for no
// paper at the top sensor, 0x40 for none at the bottom and 0x08 for waiting. Top only gives 0x12 |
// 0x40 = 0x52, and waiting with neither gives 0x12 | 0x60 | 0x08 = 0x7A. Request 6 shows missing
// validation paper as 0x32.
TEST(PrinterSimSlip, SensorsFollowTheStationAndItsScript) {
    struct Case {
        const char* name;
        // Runs before the first byte is fed; null leaves the model at its defaults.
        std::function<void(PrinterModel&)> script;
        const char* stream;
        // Holds just the answers given: in the sequence case four requests yield "60 00 12",
        // because -1 uses up the second request without a reply.
        const char* replies;
    } cases[] = {
        {"paper at the first reading by default", nullptr, "10 04 05 10 04 05 10 04 06", "12 12 12"},
        {"paper after two readings", [](PrinterModel& m) { m.SetPaperAfter(2); },
         "10 04 05 10 04 05 10 04 05 10 04 05", "72 72 12 12"},
        {"never", [](PrinterModel& m) { m.SetPaperAfter(-1); }, "10 04 05 10 04 06", "72 32"},
        {"top sensor only", [](PrinterModel& m) { m.SetPaperAfter(-1), m.SetSlipPaper(true, false); },
         kSlip5, "52"},
        {"bottom sensor only", [](PrinterModel& m) { m.SetPaperAfter(-1), m.SetSlipPaper(false, true); },
         kSlip5, "32"},
        {"waiting without paper", [](PrinterModel& m) { m.SetPaperAfter(-1), m.SetSlipWaiting(true); },
         kSlip5, "7A"},
        {"DLE ENQ 3 ends the wait", [](PrinterModel& m) { m.SetSlipWaiting(true); },
         "10 04 05 10 05 03 10 04 05", "1A 12"},
        {"the eject takes the paper out, the next comes after one reading",
         [](PrinterModel& m) { m.SetPaperAfter(1); },
         "10 04 05 10 04 05 1D 28 47 02 00 30 04 0C 10 04 05 10 04 05", "72 12 72 12"},
        {"still waiting after the page", [](PrinterModel& m) { m.SetWaitAfterPage(true); },
         "10 04 05 1D 28 47 02 00 30 04 1B 4C 1B 0C 10 04 05", "12 1A"},
        {"the validation paper goes with its own eject",
         [](PrinterModel& m) { m.SetPaperAfter(-1), m.SetValidationPaper(true), m.SetSlipPaper(true, true); },
         "10 04 06 1B 63 30 08 0C 10 04 06 10 04 05", "12 32 12"},
        {"a sequence first, then the station",
         [](PrinterModel& m) { m.SetStatusSequence(5, {0x60, -1, 0x00}); },
         "10 04 05 10 04 05 10 04 05 10 04 05", "60 00 12"},
        {"a fixed answer wins", [](PrinterModel& m) { m.SetStatus(5, 0x68); }, "10 04 05 10 04 06", "68 12"},
        {"silence", [](PrinterModel& m) { m.SetStatus(5, -1); }, "10 04 05 10 04 06", "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The paper countdown and the status sequence are used up by readings, so each case needs
        // a fresh model.
        PrinterModel m;
        if (c.script) c.script(m);
        EXPECT_EQ(Replies(m, c.stream), c.replies);
    }
}

TEST(PrinterSimSlip, EjectOnlyOutsidePageModeAndOffTheReceipt) {
    PrinterModel m;
    // With -1 the station inserts no paper by itself, so the sensors checked below change through
    // SetSlipPaper and the eject alone.
    m.SetPaperAfter(-1);
    m.SetSlipPaper(true, true);
    Replies(m, kSelectSlip);
    Replies(m, "1B 4C 0C");  // FF in page mode ends the page, the paper stays
    EXPECT_TRUE(m.Slip().top);
    // The same byte now arrives in standard mode, since the FF before it closed the page, and this
    // time it ejects.
    Replies(m, "0C");
    EXPECT_FALSE(m.Slip().top || m.Slip().bottom);
    // Ejecting the paper does not switch the station back.
    EXPECT_TRUE(m.Slip().slip_selected);
}

// SetMicr wraps the text: 37 2A 30 40 1F, then "A1:B" as 41 31 3A 42, then 00. SetMicrReply sends
// its bytes as given, and with nothing set, or after ClearMicr, the read request stays unanswered.
TEST(PrinterSimSlip, MicrReplies) {
    struct Case {
        const char* name;
        std::function<void(PrinterModel&)> script;
        const char* replies;
    } cases[] = {
        {"good", [](PrinterModel& m) { m.SetMicr("A1:B"); }, "37 2A 30 40 1F 41 31 3A 42 00"},
        {"raw", [](PrinterModel& m) { m.SetMicrReply(testsupport::BytesFromHex("37 2A 30 41")); }, "37 2A 30 41"},
        {"none", nullptr, ""},
        {"cleared", [](PrinterModel& m) { m.SetMicr("1"), m.ClearMicr(); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrinterModel m;
        if (c.script) c.script(m);
        EXPECT_EQ(Replies(m, "1C 61 30 01"), c.replies);
    }
}

TEST(PrinterSimSlip, ViewShowsSlipCommandsAndTextsAtTheirPositions) {
    PrinterModel m;
    Replies(m,
            "1B 3D 01 1B 66 00 05 1B 4A 00 1C 28 66 08 00 00 FF 01 01 02 01 03 01 10 04 05 "
            "1D 28 47 02 00 30 04 1D 28 47 02 00 54 01 1B 4C 1B 57 00 00 00 00 1C 02 5A 03 1B 54 01 "
            "1B 24 35 02 1D 24 36 01 10 04 02 1B 74 10 23 31 2C 30 30 23 0A "
            "1B 24 66 03 1D 24 40 02 0A 41 0A "
            "1B 0C 1B 53 0C 10 05 03 1B 46 01 1B 63 30 08 1B 24 10 00 1D 24 20 00 5A 0A 0C");
    // Numbers come low byte first: 35 02 is 0x0235 = 565. In the slip's page mode the two
    // positions are held until text or a line feed and shown as one AT line, which is why [STATUS
    // 2] comes before [AT 565,310] although it was sent after both. Outside page mode they appear
    // at once as POS X and POS Y.
    EXPECT_EQ(m.View(),
              "[SELECT 1]\n"
              "[SLIP WAIT 0 5]\n"
              "[FEED 0 DOTS]\n"
              "[MICR SETUP]\n"
              "[STATUS 5]\n"
              "[SLIP]\n"
              "[SLIP 0x54 1]\n"
              "[PAGE MODE]\n"
              "[AREA 0,0 540x858]\n"
              "[DIRECTION 1]\n"
              "[STATUS 2]\n"
              "[AT 565,310]#1,00#\n"
              "[AT 870,576]\n"
              "A\n"
              "[PRINT PAGE]\n"
              "[STANDARD MODE]\n"
              "[EJECT]\n"
              "[CANCEL SLIP WAIT]\n"
              "[EJECT SIDE 1]\n"
              "[VALIDATION]\n"
              "[POS X 16]\n"
              "[POS Y 32]\n"
              "Z\n"
              "[EJECT]\n");
}

}  // namespace

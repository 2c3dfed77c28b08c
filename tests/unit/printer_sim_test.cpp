/*
 * Checks the printer simulator at two levels: the byte parser with its answers and text view in
 * memory, and the server around it over loopback TCP and a pseudo-terminal. The in-memory tests
 * feed hand-built command streams to a PrinterModel and compare the replies, the recorded requests
 * or the view, several of them with the stream also cut into small pieces. The server tests act as
 * the client through Peer while a PrinterSim serves the other end. Since the two sides run at the
 * same time, a test waits for bytes, requests, replies or a closed connection before it relies on
 * what the simulator has done so far.
 */
#include "printer_sim.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <initializer_list>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/hex.h"

using orvan::sim::Bytes;
using orvan::sim::PrinterModel;
using orvan::sim::PrinterSim;
using orvan::sim::Request;
using orvan::sim::RequestKind;

namespace {

// "1D 28 6B" -> bytes.
const auto H = testsupport::BytesFromHex;

// Copies the characters as raw bytes. A literal ends at its first zero byte, so terminators are
// appended separately with H("00").
Bytes T(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Joins the parts with nothing between them, so a command header, its payload and the request
// after it can be written apart and still form one stream.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Drops the borders between replies: a comparison shows content and order, but not how the bytes
// were grouped. An unanswered request adds nothing.
Bytes Flatten(const std::vector<Bytes>& replies) {
    Bytes out;
    for (const Bytes& r : replies) out.insert(out.end(), r.begin(), r.end());
    return out;
}

// Feeds in pieces of `chunk` bytes (0: all at once); returns all replies joined.
Bytes FeedIn(PrinterModel& m, const Bytes& stream, size_t chunk = 0) {
    std::vector<Bytes> replies;
    // One more than the length makes the loop below run once for the whole stream.
    if (chunk == 0) chunk = stream.size() + 1;
    for (size_t i = 0; i < stream.size(); i += chunk) {
        // The last piece is cut to what is left: 13 bytes in pieces of 5 go in as 5, 5 and 3.
        m.Feed(stream.data() + i, std::min(chunk, stream.size() - i), &replies);
    }
    return Flatten(replies);
}

const Bytes kStatus4 = H("10 04 04");

// ---- parsing by command lengths ---------------------------------------------------

struct HiddenCase {
    const char* name;
    Bytes stream;  // must end with nothing but the one real DLE EOT 4 request
};

TEST(PrinterModelParse, BytesInsideCommandsAreNeverRequests) {
    // Twelve bytes that would be four requests if the parser ever read them as commands: two
    // status requests, an identity request and a recover.
    const Bytes hidden = H("10 04 02 10 04 01 1D 49 43 10 05 02");
    // The headers must declare exactly the payload that follows, or the final request is swallowed
    // or starts too early. For QR, 0F 00 is 15: three function bytes plus the 12 hidden ones. The
    // raster has 3 bytes by 4 rows = 12, the 24-dot image 4 columns of 3 bytes = 12, and the
    // download image 1 x 2 x 8 = 16, hence four zero bytes of filling.
    const std::vector<HiddenCase> cases = {
        {"QR data", Cat({H("1D 28 6B 0F 00 31 50 30"), hidden, kStatus4})},
        {"PDF417 data", Cat({H("1D 28 6B 0F 00 30 50 30"), hidden, kStatus4})},
        {"GS v 0 raster", Cat({H("1D 76 30 00 03 00 04 00"), hidden, kStatus4})},
        {"GS 8 L raster", Cat({H("1D 38 4C 16 00 00 00 30 70 30 01 01 31 30 00 04 00"), hidden, kStatus4})},
        {"GS ( L raster", Cat({H("1D 28 4C 16 00 30 70 30 01 01 31 30 00 04 00"), hidden, kStatus4})},
        {"GS k counted", Cat({H("1D 6B 49 0C"), hidden, kStatus4})},
        {"ESC * column image", Cat({H("1B 2A 00 0C 00"), hidden, kStatus4})},
        {"ESC * 24-dot image", Cat({H("1B 2A 21 04 00"), hidden, kStatus4})},
        {"GS * download image", Cat({H("1D 2A 01 02"), hidden, H("00 00 00 00"), kStatus4})},
        {"FS q NV image", Cat({H("1C 71 01 01 00 02 00"), hidden, H("00 00 00 00"), kStatus4})},
        {"ESC & user characters", Cat({H("1B 26 03 41 41 04"), hidden, kStatus4})},
        {"GS ( E write", Cat({H("1D 28 45 0D 00 05"), hidden, H("00"), kStatus4})},
        {"GS k ended by LF", Cat({H("1D 6B 02"), T("789123456789"), H("0A"), kStatus4})},
        {"GS k ended by count", Cat({H("1D 6B 03"), T("12345678"), kStatus4})},
        {"unknown ESC", Cat({H("1B FF"), kStatus4})},
        {"unknown GS", Cat({H("1D FE"), kStatus4})},
        {"unknown FS", Cat({H("1C 7F"), kStatus4})},
        {"lone ESC", Cat({H("1B"), kStatus4})},
        {"lone GS", Cat({H("1D"), kStatus4})},
        {"unknown DLE", Cat({H("10 41"), kStatus4})},
    };
    for (const HiddenCase& c : cases) {
        // Whole, byte by byte and in fives, so that piece borders also fall inside headers and
        // payloads.
        for (size_t chunk : {size_t{0}, size_t{1}, size_t{5}}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(chunk));
            PrinterModel m;
            // Differs from the default 0x12, so an answer to one of the hidden status requests
            // could not pass for the expected one.
            m.SetStatus(4, 0x1E);
            const Bytes replies = FeedIn(m, c.stream, chunk);
            EXPECT_EQ(replies, H("1E"));
            std::vector<Request> status;
            for (const Request& r : m.Requests()) {
                if (r.kind == RequestKind::kStatus) status.push_back(r);
            }
            ASSERT_EQ(status.size(), 1u);
            EXPECT_EQ(status[0].n, 4);
            // The offset is that of the request's first byte in the whole stream, and it must not
            // depend on how the stream was cut.
            EXPECT_EQ(status[0].offset, c.stream.size() - 3);
        }
    }
}

TEST(PrinterModelParse, OversizedCommandIsPassedOverWithoutHoldingIt) {
    // A raster declaring 5 MB whose data is full of status requests.
    const size_t data = size_t{5} << 20;
    PrinterModel m;
    std::vector<Bytes> replies;
    const Bytes head = H("1D 38 4C 0A 00 50 00 30 70 30 01 01 31 00 10 00 05");
    const uint32_t total = static_cast<uint32_t>(data + 10);
    Bytes first = head;
    // The length goes in low byte first at offsets 3 to 6: 5 MB plus the ten parameter bytes is
    // 0x50000A, written as 0A 00 50 00.
    for (int i = 0; i < 4; ++i) first[3 + i] = static_cast<uint8_t>(total >> (8 * i));
    m.Feed(first, &replies);
    // Repeats DLE EOT 2 and a lone GS. 65536 is a multiple of the four-byte pattern, so the pieces
    // join without a break in it.
    Bytes chunk;
    while (chunk.size() < 65536) chunk.insert(chunk.end(), {0x10, 0x04, 0x02, 0x1D});
    size_t sent = 0;
    while (sent < data) {
        const size_t n = std::min(chunk.size(), data - sent);
        m.Feed(chunk.data(), n, &replies);
        sent += n;
    }
    // Arrives right after the last counted byte. A parser that lost count would either answer
    // requests from the data or swallow this one, so exactly one 0x12 proves the length was
    // followed.
    m.Feed(kStatus4, &replies);
    EXPECT_EQ(Flatten(replies), H("12"));
    EXPECT_EQ(m.Requests().size(), 1u);
}

TEST(PrinterModelParse, UnfinishedCommandIsDroppedWhenThePeerGoes) {
    PrinterModel m;
    // The header announces 16 bytes (10 00) and four arrive, so the model is left waiting for
    // twelve more.
    EXPECT_TRUE(FeedIn(m, H("1D 28 6B 10 00 31 50 30 41")).empty());
    // Without this the three bytes of the next request would be taken as part of the missing data
    // and get no answer.
    m.EndOfStream();
    EXPECT_EQ(FeedIn(m, kStatus4), H("12"));
    // The nine bytes are the five of the header and the four of data that came.
    EXPECT_EQ(m.View(), "[INCOMPLETE 9 BYTES]\n[STATUS 4]\n");
}

// ---- answers ------------------------------------------------------------------------

struct AnswerCase {
    const char* name;
    std::vector<std::pair<int, int>> status;  // n, value
    // Also n and value, passed to SetSensor.
    std::vector<std::pair<int, int>> sensor;
    Bytes stream;
    // All answers joined; a request without one is simply absent.
    Bytes replies;
};

TEST(PrinterModelAnswers, StatusAndSensorPerRequest) {
    // Unset status requests answer 0x12 and unset sensors 0x00, while a status value of -1
    // suppresses the answer to that n alone. The sensor number is accepted as a digit character or
    // as a plain value: 1D 72 31 and 1D 72 01 both ask for sensor 1.
    const std::vector<AnswerCase> cases = {
        {"ready by default", {}, {}, H("10 04 01 10 04 02 10 04 03 10 04 04 10 04 05 10 04 06"),
         H("12 12 12 12 12 12")},
        {"cover open", {{2, 0x16}}, {}, H("10 04 02 10 04 04"), H("16 12")},
        {"paper near end", {{4, 0x1E}}, {}, H("10 04 02 10 04 04"), H("12 1E")},
        {"paper end", {{4, 0x7E}}, {}, H("10 04 04"), H("7E")},
        {"drawer", {{1, 0x16}}, {}, H("10 04 01"), H("16")},
        {"slip without paper", {{5, 0x7A}}, {}, H("10 04 05 10 04 06"), H("7A 12")},
        {"no reply for one n", {{2, -1}}, {}, H("10 04 02 10 04 04"), H("12")},
        // DLE EOT 7 carries one more byte: here a DLE that must not start a request.
        {"DLE EOT with a parameter", {{7, 0x33}}, {}, H("10 04 07 10 04 04"), H("33")},
        {"paper sensor", {}, {}, H("1D 72 31 1D 72 01 1D 72 32"), H("00 00 00")},
        {"paper sensor set", {}, {{1, 0x0C}}, H("1D 72 31 1D 72 02"), H("0C 00")},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        PrinterModel m;
        // Scripts are applied before feeding because the replies are formed while Feed runs.
        for (const auto& s : c.status) m.SetStatus(s.first, s.second);
        for (const auto& s : c.sensor) m.SetSensor(s.first, s.second);
        EXPECT_EQ(FeedIn(m, c.stream), c.replies);
    }
}

TEST(PrinterModelAnswers, ErrorBitStaysUntilRecovery) {
    // Two bases show that the error bit is added to the configured status and does not replace it.
    for (int base : {0x12, 0x16}) {
        SCOPED_TRACE(base);
        PrinterModel m;
        m.SetStatus(2, base);
        m.SetErrorUntilRecover(true);
        // 0x12 becomes 0x52 and 0x16 becomes 0x56. The bit shows in the answer to request 2;
        // request 4, sent in between, still gives 0x12.
        const uint8_t error = static_cast<uint8_t>(base | 0x40);
        EXPECT_EQ(FeedIn(m, H("10 04 02 10 04 04 10 04 02")), Bytes({error, 0x12, error}));
        EXPECT_EQ(FeedIn(m, H("10 05 01 10 04 02")), Bytes({error}));  // only DLE ENQ 2 recovers
        EXPECT_TRUE(m.ErrorPending());
        // Recovery takes effect within the stream: the status request right behind it in the same
        // feed already gets the plain value.
        EXPECT_EQ(FeedIn(m, H("10 05 02 10 04 02")), Bytes({static_cast<uint8_t>(base)}));
        EXPECT_FALSE(m.ErrorPending());
        const std::vector<Request>& r = m.Requests();
        // The three feeds add 3, 2 and 2 requests. DLE ENQ 1 is recorded as well, although it
        // recovers nothing, so DLE ENQ 2 stands at index 5.
        ASSERT_EQ(r.size(), 7u);
        EXPECT_EQ(r[5].kind, RequestKind::kRecover);
        EXPECT_EQ(r[5].n, 2);
        // A recover request sends no bytes back, so it counts as unanswered even though it worked.
        EXPECT_FALSE(r[5].answered);
    }
}

TEST(PrinterModelAnswers, IdentityReplies) {
    struct Case {
        int n;
        const char* text;  // nullptr: the default
        Bytes reply;
    };
    // For 0x41 to 0x44 the reply is an underscore, the text and a zero byte, so an empty text
    // still gives 5F 00. For 0x31 the text goes out bare. 0x45 has no default and stays silent.
    const std::vector<Case> cases = {
        {0x43, nullptr, Cat({T("_QX-4200"), H("00")})},
        {0x42, nullptr, Cat({T("_ORVAN"), H("00")})},
        {0x41, nullptr, Cat({T("_1.00.00"), H("00")})},
        {0x44, nullptr, Cat({T("_SIM0000001"), H("00")})},
        {0x43, "TM-88", Cat({T("_TM-88"), H("00")})},
        {0x43, "", H("5F 00")},
        {0x45, nullptr, {}},
        {0x31, "\x20", H("20")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        PrinterModel m;
        // A null text keeps the default, while an empty string is set like any other text; the two
        // cases must stay distinct.
        if (c.text != nullptr) m.SetIdentity(c.n, c.text);
        // One byte per Feed, so the command has to be put together across three calls.
        EXPECT_EQ(FeedIn(m, Bytes{0x1D, 0x49, static_cast<uint8_t>(c.n)}, 1), c.reply);
        ASSERT_EQ(m.Requests().size(), 1u);
        EXPECT_EQ(m.Requests()[0].kind, RequestKind::kIdentity);
        EXPECT_EQ(m.Requests()[0].answered, !c.reply.empty());
    }
}

TEST(PrinterModelAnswers, SettingSessionKeepsWhatWasWritten) {
    // Function 1 with the letters "IN"; the leave command is function 2 with "OUT".
    const Bytes enter = H("1D 28 45 03 00 01 49 4E");
    const Bytes leave = H("1D 28 45 04 00 02 4F 55 54");
    const Bytes read_switch = H("1D 28 45 02 00 04 01");
    // The length 0A 00 is 10: function 3, switch number 1 and eight characters. A 0 or 1 sets that
    // bit and a 2 keeps it, so 22222202 clears just the seventh character.
    const Bytes buffer_off = Cat({H("1D 28 45 0A 00 03 01"), T("22222202")});
    // Aims at the one bit that is set by default: had it been obeyed outside the setting mode,
    // 00000100 would have become 00000000.
    const Bytes asb_off = Cat({H("1D 28 45 0A 00 03 01"), T("22222022")});
    PrinterModel m;
    // Set directly on the model, which needs no setting session, unlike a write that comes through
    // the stream.
    m.SetSetting(13, 255);

    EXPECT_EQ(FeedIn(m, read_switch), Cat({T("7!00000100"), H("00")}));
    // Number and value come back as decimal text with 1F between them: 0x65 is asked for and "101"
    // is returned.
    EXPECT_EQ(FeedIn(m, H("1D 28 45 02 00 06 65")), Cat({H("37 27"), T("101"), H("1F"), T("0"), H("00")}));
    EXPECT_EQ(FeedIn(m, H("1D 28 45 02 00 06 0D")), Cat({H("37 27"), T("13"), H("1F"), T("255"), H("00")}));

    // Writes outside the setting mode do nothing.
    EXPECT_TRUE(FeedIn(m, Cat({asb_off, H("1D 28 45 04 00 05 65 01 00")})).empty());
    // Both values are still the defaults, so the ignored commands had no partial effect.
    EXPECT_EQ(m.MemorySwitch(1), "00000100");
    EXPECT_EQ(m.Setting(101), 0);

    EXPECT_EQ(FeedIn(m, enter, 1), H("37 20 00"));
    EXPECT_TRUE(m.InSettingMode());
    // The second command carries two settings of three bytes each, a number and a value with the
    // low byte first: 65 01 00 is 101=1 and 0D 4B 00 is 13=75. Pieces of three split both commands
    // away from their borders.
    EXPECT_TRUE(FeedIn(m, Cat({Cat({H("1D 28 45 0A 00 03 01"), T("22222212")}),
                               H("1D 28 45 07 00 05 65 01 00 0D 4B 00")}), 3).empty());
    EXPECT_EQ(m.MemorySwitch(1), "00000110");
    // Neither a write nor the leave command is answered; the enter command is.
    EXPECT_EQ(FeedIn(m, Cat({buffer_off, leave})), Bytes());
    EXPECT_FALSE(m.InSettingMode());
    EXPECT_EQ(m.MemorySwitch(1), "00000100");

    // Read again after leaving: the values written in the session have stayed.
    EXPECT_EQ(FeedIn(m, H("1D 28 45 02 00 06 65")), Cat({H("37 27"), T("101"), H("1F"), T("1"), H("00")}));
    EXPECT_EQ(FeedIn(m, H("1D 28 45 02 00 06 0D")), Cat({H("37 27"), T("13"), H("1F"), T("75"), H("00")}));
    // Ignored writes appear too, marked as such, so a view tells a refused setting from one that
    // was not sent.
    EXPECT_EQ(m.View(),
              "[CONFIG READ MSW 1]\n[CONFIG READ 101]\n[CONFIG READ 13]\n"
              "[CONFIG IGNORED SET MSW 1 22222022]\n[CONFIG IGNORED SET 101=1]\n"
              "[CONFIG ENTER]\n[CONFIG SET MSW 1 22222212]\n[CONFIG SET 101=1]\n[CONFIG SET 13=75]\n"
              "[CONFIG SET MSW 1 22222202]\n[CONFIG LEAVE]\n[CONFIG READ 101]\n[CONFIG READ 13]\n");
}

TEST(PrinterModelAnswers, SilenceAndReplyBudget) {
    PrinterModel m;
    m.SetSilent(true);
    EXPECT_TRUE(FeedIn(m, H("10 04 02 1D 49 43 1D 28 45 03 00 01 49 4E")).empty());
    // Entering the setting mode is recorded as a request, next to the status and identity ones.
    ASSERT_EQ(m.Requests().size(), 3u);
    for (const Request& r : m.Requests()) EXPECT_FALSE(r.answered);
    EXPECT_TRUE(m.InSettingMode());  // silent, not deaf

    m.SetSilent(false);
    m.SetRepliesBeforeSilence(1);
    // The budget of one is spent on the first request, and the second gets nothing.
    EXPECT_EQ(FeedIn(m, H("10 04 02 10 04 02")), H("12"));
    // -1 lifts the limit, so the model answers again.
    m.SetRepliesBeforeSilence(-1);
    EXPECT_EQ(FeedIn(m, H("10 04 02")), H("12"));
}

// ---- text view ------------------------------------------------------------------------

TEST(PrinterModelView, StyledTextCutAndDrawer) {
    // The stream leaves lines open on purpose: "tail" is followed by a cut and the last words by
    // nothing at all. With code page 0x10 selected, the bytes E7 and 80 are a c with cedilla and
    // the euro sign, which the view must give in UTF-8.
    const Bytes stream = Cat({
        H("1B 40 1B 74 10"),
        T("A"), H("1B 45 01"), T("B"), H("1B 45 00"), T("C"), H("0A"),
        H("1B 61 01 1B 21 08"), T("TOTAL"), H("1B 21 00 0D 0A 1B 61 00"),
        H("1D 21 11"), T("BIG"), H("1D 21 00 0A"),
        H("1D 42 01"), T("INV"), H("0A 1D 42 00"),
        H("1B 4D 01"), T("small"), H("1B 4D 00"), T(" "), H("1B 2D 01"), T("und"), H("1B 2D 00 0A"),
        T("x"), H("1B 45 01"), T("b"), H("1B 2D 01"), T("bu"), H("1B 45 00"), T("u"), H("1B 2D 00 0A"),
        H("1B 61 02"), T("Pre\xE7o \x80 5,00"), H("0A 1B 61 00"),
        H("1B 45 01"), T("two"), H("0A"), T("lines"), H("1B 45 00 0A 0A"),
        H("1B 64 03 1D 56 41 00 1B 70 00 19 FA 1B 70 01 19 FA"),
        T("tail"), H("1D 56 31"),
        H("10 04 02 10 05 02 1D 49 43 1D 72 31"),
        T("open"), H("1B 45 01"), T("end"),
    });
    // Style tags are closed at the end of a line and opened again on the next, as with "two" and
    // "lines". They follow the order of the commands and may overlap: [B]b[U]bu[/B]u[/U]. A cut
    // first ends the open line, and the view itself ends the last one.
    const std::string expected =
        "A[B]B[/B]C\n"
        "[CENTER][B]TOTAL[/B]\n"
        "[DW][DH]BIG[/DH][/DW]\n"
        "[INV]INV[/INV]\n"
        "[FONT B]small[/FONT B] [U]und[/U]\n"
        "x[B]b[U]bu[/B]u[/U]\n"
        "[RIGHT]Pre\xC3\xA7o \xE2\x82\xAC 5,00\n"
        "[B]two[/B]\n"
        "[B]lines[/B]\n"
        "\n"
        "[FEED 3]\n"
        "[CUT]\n"
        "[DRAWER 0]\n"
        "[DRAWER 1]\n"
        "tail\n"
        "[PARTIAL CUT]\n"
        "[STATUS 2]\n"
        "[RECOVER]\n"
        "[ID 0x43]\n"
        "[SENSOR 1]\n"
        "open[B]end[/B]\n";
    // The byte-by-byte run must give the same text, so no style or line may depend on where a
    // piece ends.
    for (size_t chunk : {size_t{0}, size_t{1}}) {
        PrinterModel m;
        FeedIn(m, stream, chunk);
        EXPECT_EQ(m.View(), expected) << "pieces of " << chunk;
    }
}

TEST(PrinterModelView, SymbolsImagesAndPageMode) {
    // Sizes follow from the headers: the 12x2 image takes 2 bytes per row and so 4 bytes, which
    // with ten parameter bytes makes 0E, while GS v 0 gives its width in bytes, so 02 is 16 dots.
    // In code set C each byte stands for two digits: 01 17 2D reads 01 23 45.
    const Bytes stream = Cat({
        H("1D 77 03 1D 6B 03"), T("1234567"), H("0A"),
        H("1D 68 64 1D 77 02 1D 48 00 1D 6B 49 05 7B 43 01 17 2D 0A"),
        H("1D 6B 49 05 7B 42"), T("ABC"),
        // QR with side text, as the tag language sends it.
        H("1B 4C 1D 50 BE B4 1B 57 00 00 00 00 00 02 B4 00 1B 54 30"),
        H("1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 31"),
        H("1D 28 6B 06 00 31 50 30"), T("A\x10Z"), H("1D 28 6B 03 00 31 51 30"),
        H("1B 57 A5 00 00 00 00 02 B4 00 00 1B 54 30 1B 33 11"),
        H("1B 21 08"), T("Side"), H("1B 21 00 0A"), T("text"), H("0A 0C 0A"),
        H("1D 38 4C 0E 00 00 00 30 70 30 01 01 31 0C 00 02 00 F0 F0 0F 0F 1D 28 4C 02 00 30 32"),
        H("1D 28 4C 06 00 30 45 31 20 01 01"),
        H("1D 76 30 00 02 00 03 00 FF FF FF FF FF FF"),
        H("1D 28 6B 06 00 30 50 30"), T("PDF"),
        H("1D 28 6B 03 00 30 41 02 1D 28 6B 03 00 30 44 04 1D 28 6B 04 00 30 45 30 32"),
        H("1D 28 6B 03 00 30 51 30"),
        H("1C 28 4C 02 00 42 31 1D 56 31"),
        H("1B 4C 1B 24 10 00 1D 24 20 00"), T("slip"), H("1B 0C 1B 53 0C"),
    });
    PrinterModel m;
    FeedIn(m, stream);
    // A symbol or image ends its own line, so the line feed behind a barcode shows as an empty
    // one. The PDF417 settings arrive after its data but before the print command, and still
    // count. FF closes the page here, whereas the last FF, in standard mode with no slip selected,
    // leaves no mark.
    EXPECT_EQ(m.View(),
              "[BARCODE EAN8 1234567]\n"
              "\n"
              "[BARCODE CODE128 012345]\n"
              "\n"
              "[BARCODE CODE128 ABC]\n"
              "[PAGE MODE]\n"
              "[AREA 0,0 512x180]\n"
              "[DIRECTION 0]\n"
              "[QR size=4 ec=M A\\x10Z]\n"
              "[AREA 165,0 512x180]\n"
              "[DIRECTION 0]\n"
              "[B]Side[/B]\n"
              "text\n"
              "[END PAGE]\n"
              "\n"
              "[IMAGE 12x2]\n"
              "[NV IMAGE 49 32]\n"
              "[IMAGE 16x3]\n"
              "[PDF417 cols=2 rows=0 width=3 height=4 ec=2 PDF]\n"
              "[FEED TO CUT]\n"
              "[PARTIAL CUT]\n"
              "[PAGE MODE]\n"
              "[POS X 16]\n"
              "[POS Y 32]\n"
              "slip\n"
              "[PRINT PAGE]\n"
              "[STANDARD MODE]\n");
    // The DLE inside the QR text is data, shown as \x10 in the view, and must not be recorded as a
    // request.
    EXPECT_TRUE(m.Requests().empty());
}

// ---- the server ---------------------------------------------------------------------

int Connect(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        // close may overwrite errno, and the refusal test reads it after this function returns, so
        // it is saved first and put back.
        const int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

// The client's end of a socket or pseudo-terminal. It owns the descriptor and closes it when it
// goes out of scope, so each descriptor should belong to one Peer. A failed open or connect can be
// handed in as -1 and shows up through ok().
class Peer {
public:
    explicit Peer(int fd) : fd_(fd) {}
    ~Peer() {
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    bool Send(const Bytes& b) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return, where SIGPIPE
        // would end the test program.
        ssize_t n = send(fd_, b.data(), b.size(), MSG_NOSIGNAL);
        // A pseudo-terminal is not a socket, so send fails with ENOTSOCK and the bytes go out
        // through write.
        if (n < 0 && errno == ENOTSOCK) n = write(fd_, b.data(), b.size());
        // A partial write counts as failure; the rest is not sent again.
        return n == static_cast<ssize_t>(b.size());
    }
    // Up to n bytes, until the time-out or the end of the stream.
    Bytes Read(size_t n, int timeout_ms) {
        Bytes out;
        // Fixed once for the whole call, so bytes that trickle in cannot extend the wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (out.size() < n) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()).count();
            pollfd p{fd_, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
            uint8_t buf[256];
            // Takes no more than the caller still wants, so later bytes stay queued for the next
            // Read.
            const ssize_t got = read(fd_, buf, std::min(sizeof buf, n - out.size()));
            // Zero is the end of the stream; an error such as a reset connection is treated as
            // closed too.
            if (got <= 0) {
                closed_ = true;
                break;
            }
            out.insert(out.end(), buf, buf + got);
        }
        return out;
    }
    bool SeesClose(int timeout_ms) {
        // Reads and discards up to 1 MiB. If the other end stays open and quiet, this takes the
        // full time-out and returns false.
        Read(1 << 20, timeout_ms);
        return closed_;
    }
    void Close() {
        close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
    bool closed_ = false;
};

class PrinterSimTcp : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // Port 0 lets the system pick a free port, which Port() then reports, so tests do not
        // collide over a fixed number. If listening fails, the test body is not run.
        ASSERT_TRUE(sim.ListenTcp("127.0.0.1", 0, &error)) << error;
        ASSERT_GT(sim.Port(), 0);
    }
    PrinterSim sim;
};

TEST_F(PrinterSimTcp, AnswersInOrderAndRecordsEveryByte) {
    // The QR command is 11 bytes long and carries a fake DLE EOT 2 as its data; the real requests
    // start at offsets 11 and 14.
    const Bytes stream = Cat({H("1D 28 6B 06 00 31 50 30 10 04 02"), H("10 04 02 1D 49 43")});
    {
        Peer peer(Connect(sim.Port()));
        ASSERT_TRUE(peer.ok());
        ASSERT_TRUE(peer.Send(Bytes(stream.begin(), stream.begin() + 9)));  // split inside the QR data
        // Waiting here makes sure the first nine bytes were taken in alone; otherwise TCP could
        // deliver both sends as one piece and the split would test nothing.
        ASSERT_TRUE(sim.WaitForBytes(9, 2000));
        ASSERT_TRUE(peer.Send(Bytes(stream.begin() + 9, stream.end())));
        // Ten bytes: one of status, eight of "_QX-4200" and the zero.
        EXPECT_EQ(peer.Read(10, 2000), Cat({H("12"), T("_QX-4200"), H("00")}));
        EXPECT_TRUE(sim.WaitForPattern(H("1D 49 43"), 2000));
        // This sequence was not sent, so the call has to time out, and a short limit keeps the
        // test quick.
        EXPECT_FALSE(sim.WaitForPattern(H("1D 49 44"), 20));
        EXPECT_EQ(sim.Received(), stream);
        const std::vector<Request> requests = sim.Requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].offset, 11u);
        EXPECT_EQ(requests[1].offset, 14u);
        EXPECT_LE(requests[0].at, requests[1].at);
    }
    // The next connection is served by the same printer.
    ASSERT_TRUE(sim.WaitForClosedConnections(1, 2000));
    sim.SetStatus(2, 0x16);
    Peer again(Connect(sim.Port()));
    ASSERT_TRUE(again.ok());
    ASSERT_TRUE(again.Send(H("10 04 02")));
    EXPECT_EQ(again.Read(1, 2000), H("16"));
    EXPECT_EQ(sim.Connections(), 2);
    // The recording goes on across connections: 17 bytes from the first and 3 from the second.
    EXPECT_EQ(sim.ReceivedSize(), stream.size() + 3);
}

TEST_F(PrinterSimTcp, SilentThenLate) {
    Peer peer(Connect(sim.Port()));
    ASSERT_TRUE(peer.ok());
    sim.SetSilent(true);
    ASSERT_TRUE(peer.Send(H("10 04 02")));
    // The request must have been handled while the simulator is silent; lifting the silence
    // earlier could let it be answered after all.
    ASSERT_TRUE(sim.WaitForRequests(1, 2000));
    EXPECT_FALSE(sim.Requests()[0].answered);

    // The first byte after silence is the answer to the next request, so the
    // silent one really got nothing.
    sim.SetSilent(false);
    // Gives the second request an answer of its own, 0x1E, so a late reply to the first one, 0x12,
    // would be noticed.
    sim.SetStatus(4, 0x1E);
    sim.SetReplyDelay(150);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(peer.Send(kStatus4));
    EXPECT_EQ(peer.Read(1, 3000), H("1E"));
    // Just a lower bound, so a slow machine cannot make this check fail.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
}

TEST_F(PrinterSimTcp, DropsMidStreamOnce) {
    sim.DropAfterBytes(10);
    // The limit of ten falls exactly after the digits, so the request behind them must be neither
    // recorded nor answered, even though it was sent in the same call.
    const Bytes stream = Cat({T("0123456789"), H("10 04 02"), T("lost")});
    {
        Peer peer(Connect(sim.Port()));
        ASSERT_TRUE(peer.ok());
        ASSERT_TRUE(peer.Send(stream));
        EXPECT_TRUE(peer.SeesClose(2000));
    }
    ASSERT_TRUE(sim.WaitForClosedConnections(1, 2000));
    EXPECT_EQ(sim.Received(), T("0123456789"));
    EXPECT_TRUE(sim.Requests().empty());

    Peer next(Connect(sim.Port()));
    ASSERT_TRUE(next.ok());
    // Twelve bytes, more than the limit of ten: if the limit applied again, the connection would
    // be cut before the request was complete.
    ASSERT_TRUE(next.Send(Cat({T("more text"), H("10 04 02")})));
    EXPECT_EQ(next.Read(1, 2000), H("12"));
}

TEST_F(PrinterSimTcp, RefusesAndDropsOnRequest) {
    sim.SetRefuseConnections(true);
    EXPECT_EQ(Connect(sim.Port()), -1);
    // Relies on Connect keeping errno across its own close.
    EXPECT_EQ(errno, ECONNREFUSED);
    sim.SetRefuseConnections(false);
    Peer peer(Connect(sim.Port()));
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(peer.Send(H("10 04 02")));
    // Getting the reply proves that the connection is being served before it is dropped.
    EXPECT_EQ(peer.Read(1, 2000), H("12"));
    sim.DropConnection();
    EXPECT_TRUE(peer.SeesClose(2000));
    EXPECT_EQ(sim.ClosedConnections(), 1);
}

TEST_F(PrinterSimTcp, StopsWhileAReplyWaits) {
    Peer peer(Connect(sim.Port()));
    ASSERT_TRUE(peer.ok());
    sim.SetReplyDelay(60000);
    ASSERT_TRUE(peer.Send(H("10 04 02")));
    // Stop has to be called while the reply is pending, so the test first waits until the request
    // is recorded.
    ASSERT_TRUE(sim.WaitForRequests(1, 2000));
    const auto start = std::chrono::steady_clock::now();
    sim.Stop();
    // Far below the 60-second delay, so Stop must break off the wait and not sit it out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(peer.SeesClose(2000));
    EXPECT_EQ(sim.ClosedConnections(), 1);
    EXPECT_EQ(sim.View(), "[STATUS 2]\n");  // the recording outlives the server
}

TEST(PrinterSimPty, AnswersOnTheSlaveAcrossOpens) {
    PrinterSim sim;
    std::string error;
    ASSERT_TRUE(sim.OpenPty(&error)) << error;
    ASSERT_FALSE(sim.PtyPath().empty());
    // The slave is closed at the end of each round, so the second round shows that the same path
    // can be opened and answered again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
        // process.
        Peer slave(open(sim.PtyPath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
        ASSERT_TRUE(slave.ok());
        const Bytes request = H("10 04 02 1D 49 42");
        ASSERT_TRUE(slave.Send(request));
        EXPECT_EQ(slave.Read(8, 2000), Cat({H("12"), T("_ORVAN"), H("00")}));
    }
    // Two requests per round; those of the first round are kept after its slave is closed.
    EXPECT_EQ(sim.Requests().size(), 4u);
}

}  // namespace

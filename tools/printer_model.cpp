// The printer itself: its settings and modes, the replies to its requests,
// and the text view of what it printed, fed with bytes.
#include "printer_sim.h"

#include <algorithm>
#include <deque>
#include <map>

#include "sim_measure.h"
#include "sim_view.h"

namespace orvan::sim {

using namespace detail;

// Turns a printer's byte stream into three results: a readable view, a list of requests and the
// reply bytes. Feed gathers bytes until Measure finds a whole command, and Handle passes it by its
// first byte to the ESC, GS, FS or DLE handler, or to Char and Control for a single byte. The
// handlers change the modes kept here and write bracketed marks into the view. A request must go
// through Record before Answer, since Answer marks the newest entry. The public PrinterModel
// methods mostly set or read this state directly, and nothing here locks it.
struct PrinterModel::Impl {
    // Answers and settings.
    int status[256];
    bool status_fixed[256];               // set by SetStatus: wins over the slip state
    std::deque<int> status_sequence[256]; // answered in turn before anything else
    // A negative entry means the sensor request gets no answer.
    int sensor[256];
    std::map<int, std::string> identity;
    std::map<int, std::string> switches;
    std::map<int, int> settings;
    bool has_micr = false;
    Bytes micr_reply;
    bool silent = false;
    // Replies still allowed: -1 is no limit, 0 is silence, and a positive count goes down by one
    // per reply.
    int reply_budget = -1;
    bool error_pending = false;
    bool setting_mode = false;

    // Parser.
    Bytes pending;
    uint64_t fed = 0;
    // Bytes of an oversized command that are still to come and will be dropped unread by Feed.
    uint64_t skip = 0;
    // Where the current command starts in the stream, counted from the last ClearRecording; Record
    // copies it into each request.
    uint64_t command_offset = 0;
    // Borrowed from the caller and set only while Feed runs; null at other times.
    std::vector<Bytes>* replies = nullptr;
    std::vector<Request> requests;

    // Printer modes.
    Style style;
    int align = 0;
    bool page_mode = false;
    int qr_size = 3;
    int qr_level = '0';
    Bytes qr_data;
    int pdf_columns = 0, pdf_rows = 0, pdf_width = 3, pdf_height = 3;
    int pdf_ec_mode = '1', pdf_ec_value = 1;
    Bytes pdf_data;
    std::map<int, Bytes> symbol_data;
    bool has_graphic = false;
    size_t graphic_width = 0, graphic_height = 0;

    // Slip station.
    enum Station { kReceipt, kSlip, kValidation };
    Station station = kReceipt;
    bool slip_top = false, slip_bottom = false;
    bool validation_paper = false;
    bool slip_waiting = false;
    int paper_after = 0;   // empty readings before the paper goes in; -1 never
    int slip_empty_reads = 0;
    int validation_empty_reads = 0;
    bool wait_after_page = false;
    int pos_x = 0, pos_y = 0;
    // Set by ESC $ and GS $, and cleared once PositionMark has shown the position.
    bool pos_pending = false;

    TextView view;

    Impl() {
        std::fill(std::begin(status), std::end(status), 0x12);
        std::fill(std::begin(status_fixed), std::end(status_fixed), false);
        std::fill(std::begin(sensor), std::end(sensor), 0x00);
        identity[0x41] = "1.00.00";
        identity[0x42] = "ORVAN";
        identity[0x43] = "QX-4200";
        identity[0x44] = "SIM0000001";
        // Status back already on, so that opening a port does not need a
        // configuration round (and its waits) by default.
        switches[1] = "00000100";
    }

    // ---- view -------------------------------------------------------------

    // Text placed on a slip page shows where it was placed.
    void PositionMark() {
        // The mark is written only at the start of a line. If a line is already open, the position
        // stays pending until the next one begins. With x 100 and y 50 the line opens with "[AT
        // 100,50]".
        if (!pos_pending || view.line_started || !page_mode || station == kReceipt) return;
        view.Begin("[AT " + Decimal(pos_x) + "," + Decimal(pos_y) + "]");
        pos_pending = false;
    }
    void Char(uint8_t b) {
        PositionMark();
        view.Char(b, style, align);
    }
    void FinishLine() { view.FinishLine(); }
    void LineFeed() {
        PositionMark();
        view.LineFeed();
    }
    void Placeholder(const std::string& text) { view.Placeholder(text); }

    // ---- replies ------------------------------------------------------------

    void Record(RequestKind kind, int n) {
        requests.push_back(Request{kind, n, command_offset, std::chrono::steady_clock::now(), false});
    }

    void Answer(Bytes reply) {
        // A withheld reply leaves its request in the list with answered still false, which is how
        // a silent printer can be told from one that was never asked.
        if (silent || reply_budget == 0) return;
        if (reply_budget > 0) --reply_budget;
        // back() needs a recorded request, so each caller runs Record first.
        requests.back().answered = true;
        if (replies != nullptr) replies->push_back(std::move(reply));
    }

    std::string& Switch(int a) {
        auto it = switches.find(a);
        // Even reading an unset switch creates it as eight zeros, so that a reference to stored
        // text can be returned.
        if (it == switches.end()) it = switches.emplace(a, "00000000").first;
        return it->second;
    }

    int SettingValue(int a) const {
        const auto it = settings.find(a);
        return it == settings.end() ? 0 : it->second;
    }

    // ---- slip station ---------------------------------------------------------

    // The station and its sensors as DLE EOT 5 and 6 report them: 08 waiting
    // for a slip, 20 / 40 top / bottom sensor without paper (5), 20 no
    // validation paper (6), on the fixed bits 12.
    int SlipStatus(int n) {
        if (n == 5) {
            // The reading that reaches the limit already sees the paper. With paper_after 2 the
            // first two readings return 0x72 (0x12, 0x20 and 0x40) and the third returns 0x12;
            // with 0 the first reading finds it. One sensor covered is enough to stop the
            // counting.
            if (!slip_top && !slip_bottom && paper_after >= 0 && slip_empty_reads++ >= paper_after) {
                slip_top = slip_bottom = true;
            }
            return 0x12 | (slip_waiting ? 0x08 : 0) | (slip_top ? 0 : 0x20) | (slip_bottom ? 0 : 0x40);
        }
        // Validation paper has its own counter, so readings of 5 do not bring it closer. An empty
        // reading returns 0x32.
        if (!validation_paper && paper_after >= 0 && validation_empty_reads++ >= paper_after) {
            validation_paper = true;
        }
        return 0x12 | (validation_paper ? 0 : 0x20);
    }

    bool Eject() {
        if (station == kValidation) {
            validation_paper = false;
            // Starting the count again makes the next sheet take paper_after empty readings too.
            validation_empty_reads = 0;
        } else if (station == kSlip || slip_top || slip_bottom) {
            // The slip station ejects even with no paper in, and a slip left under a sensor is
            // ejected while the receipt station is selected.
            slip_top = slip_bottom = false;
            slip_empty_reads = 0;
        } else {
            // False tells the form feed in Control that there was nothing to eject, so it ends the
            // open receipt line instead.
            return false;
        }
        Placeholder("[EJECT]");
        return true;
    }

    // ---- commands -----------------------------------------------------------

    void Initialize() {
        // Only print modes go back to their defaults. The station, paper, memory switches,
        // settings and stored symbol data survive, and page mode ends without a mark in the view.
        style = Style{};
        align = 0;
        page_mode = false;
        qr_size = 3;
        qr_level = '0';
        pdf_columns = pdf_rows = 0;
        pdf_width = pdf_height = 3;
        pdf_ec_mode = '1';
        pdf_ec_value = 1;
        has_graphic = false;
    }

    void Control(uint8_t b) {
        switch (b) {
        case 0x0A:
            LineFeed();
            break;
        case 0x09:
            Char(b);
            break;
        case 0x0C:
            // A form feed has three meanings, tried in order: end the page, eject a slip or
            // validation sheet, or finish a started receipt line. On an empty receipt line it does
            // nothing.
            if (page_mode) {
                page_mode = false;
                Placeholder("[END PAGE]");
            } else if (!Eject() && view.line_started) {
                FinishLine();
            }
            break;
        default:
            break;
        }
    }

    void Esc(const uint8_t* p, size_t len) {
        // Only p[2] is guarded by len. Cases that read p[3] and beyond rely on Measure calling a
        // command complete only when its parameters are in.
        const uint8_t n = len > 2 ? p[2] : 0;
        switch (p[1]) {
        case 0x0C:
            if (page_mode) Placeholder("[PRINT PAGE]");
            // With SetWaitAfterPage on, printing a slip page leaves the printer waiting for the
            // next slip, which status 5 shows as 0x08 until DLE ENQ 3 or SetSlipWaiting clears it.
            if (page_mode && station == kSlip && wait_after_page) slip_waiting = true;
            break;
        case '@':
            Initialize();
            break;
        case '!':
            // One byte replaces all five attributes, so a clear bit switches its attribute off.
            // 0x38 gives emphasis with double height and width, font 0 and no underline.
            style.font = n & 0x01;
            style.emphasis = (n & 0x08) != 0;
            style.height = (n & 0x10) ? 2 : 1;
            style.width = (n & 0x20) ? 2 : 1;
            style.underline = (n & 0x80) != 0;
            break;
        case 'E':
            style.emphasis = (n & 1) != 0;
            break;
        case 'G':
            style.double_strike = (n & 1) != 0;
            break;
        case '-':
            style.underline = Digit(n) == 1 || Digit(n) == 2;
            break;
        case 'M':
            style.font = Digit(n) == 1 ? 1 : Digit(n) == 2 ? 2 : 0;
            break;
        case 'a':
            align = Digit(n) == 1 ? 1 : Digit(n) == 2 ? 2 : 0;
            break;
        case 'd':
            Placeholder("[FEED " + Decimal(n) + "]");
            break;
        case 'J':
            Placeholder("[FEED " + Decimal(n) + " DOTS]");
            break;
        case 'p':
            Placeholder("[DRAWER " + Decimal(Digit(n) == 1 ? 1 : 0) + "]");
            break;
        case 'i':
        case 'm':
            Placeholder("[PARTIAL CUT]");
            break;
        case 'L':
            if (!page_mode) {
                page_mode = true;
                Placeholder("[PAGE MODE]");
            }
            break;
        case 'S':
            if (page_mode) {
                page_mode = false;
                Placeholder("[STANDARD MODE]");
            }
            break;
        case 'W':
            Placeholder("[AREA " + Decimal(U16(p + 2)) + "," + Decimal(U16(p + 4)) + " " +
                        Decimal(U16(p + 6)) + "x" + Decimal(U16(p + 8)) + "]");
            break;
        case 'T':
            Placeholder("[DIRECTION " + Decimal(n & 3) + "]");
            break;
        case '$':
            pos_x = static_cast<int>(U16(p + 2));
            pos_pending = true;
            // On a slip or validation page the position waits for text, so that x and y set by two
            // commands appear in one mark. Elsewhere it is shown at once.
            if (!page_mode || station == kReceipt) Placeholder("[POS X " + Decimal(pos_x) + "]");
            break;
        case '=':
            Placeholder("[SELECT " + Decimal(n) + "]");
            break;
        case 'f':
            Placeholder("[SLIP WAIT " + Decimal(n) + " " + Decimal(p[3]) + "]");
            break;
        case 'F':
            Placeholder("[EJECT SIDE " + Decimal(n & 1) + "]");
            break;
        case 'c':
            if (n == '0') {
                const uint8_t m = p[3];
                // Bit 0x08 wins over 0x04, so 0x0C selects validation; with neither bit set the
                // receipt station is selected.
                station = (m & 0x08) ? kValidation : (m & 0x04) ? kSlip : kReceipt;
                Placeholder(station == kValidation ? "[VALIDATION]" : station == kSlip ? "[SLIP]" : "[RECEIPT]");
            }
            break;
        case '*':
            // Modes 32 and 33 print 24 dots high, the others 8, so the height comes from the mode
            // and only the width from the command.
            Placeholder("[IMAGE " + Decimal(U16(p + 3)) + "x" + (n == 32 || n == 33 ? "24" : "8") + "]");
            break;
        default:
            break;
        }
    }

    void Barcode(const uint8_t* p, size_t len) {
        const uint8_t m = p[2];
        const uint8_t* data = p + 3;
        size_t n = 0;
        // There are two layouts. Up to 6 the data runs to a closing NUL, which is left out of the
        // view; from 65 on, p[3] holds the length.
        if (m <= 6) {
            n = len - 3;
            if (n > 0 && data[n - 1] == 0) --n;
        } else if (m >= 65) {
            data = p + 4;
            // An oversized command may arrive here cut short, so the stated length is limited to
            // the bytes present.
            n = std::min<size_t>(p[3], len - 4);
        }
        // Code 128 has its own formatter; the other types go through the general one.
        const std::string shown_data = m == 73 ? ShowCode128(data, n) : ShowData(data, n);
        Placeholder("[BARCODE " + BarcodeName(m) + " " + shown_data + "]");
    }

    void Symbol(const uint8_t* p, size_t len) {
        if (len < 7) return;
        const uint8_t cn = p[5];
        const uint8_t fn = p[6];
        const uint8_t* q = p + 7;
        // The parameters begin after seven bytes: the two-byte prefix, 'k', two length bytes, cn
        // and fn. Each function checks qn before using them.
        const size_t qn = len - 7;
        const int v = qn > 0 ? q[0] : 0;
        if (cn == 0x31) {
            if (fn == 0x43 && qn > 0) qr_size = v;
            if (fn == 0x45 && qn > 0) qr_level = v;
            // The first parameter byte is not symbol data and is left out. A new store replaces
            // the old data instead of adding to it.
            if (fn == 0x50 && qn > 0) qr_data.assign(q + 1, q + qn);
            // Printing keeps the stored data, so a second print command shows the same symbol
            // again.
            if (fn == 0x51) {
                const int level = Digit(static_cast<uint8_t>(qr_level));
                // The level indexes "LMQH", so level 1 shows "M"; a value outside 0 to 3 shows
                // "?".
                const std::string ec = level >= 0 && level <= 3 ? std::string(1, "LMQH"[level]) : "?";
                Placeholder("[QR size=" + Decimal(qr_size) + " ec=" + ec + " " + ShowData(qr_data) + "]");
            }
        } else if (cn == 0x30) {
            if (fn == 0x41 && qn > 0) pdf_columns = v;
            if (fn == 0x42 && qn > 0) pdf_rows = v;
            if (fn == 0x43 && qn > 0) pdf_width = v;
            if (fn == 0x44 && qn > 0) pdf_height = v;
            if (fn == 0x45 && qn > 1) {
                pdf_ec_mode = q[0];
                pdf_ec_value = q[1];
            }
            if (fn == 0x50 && qn > 0) pdf_data.assign(q + 1, q + qn);
            if (fn == 0x51) {
                // Mode '0' shows a fixed level as a bare number. Other modes show a ratio behind
                // "r", so the defaults give "r1".
                const std::string ec = pdf_ec_mode == '0' ? Decimal(Digit(static_cast<uint8_t>(pdf_ec_value)))
                                                          : "r" + Decimal(pdf_ec_value);
                Placeholder("[PDF417 cols=" + Decimal(pdf_columns) + " rows=" + Decimal(pdf_rows) +
                            " width=" + Decimal(pdf_width) + " height=" + Decimal(pdf_height) +
                            " ec=" + ec + " " + ShowData(pdf_data) + "]");
            }
        } else {
            // Other symbol types keep their data per cn. Printing one that was never stored shows
            // it with empty data.
            if (fn == 0x50 && qn > 0) symbol_data[cn].assign(q + 1, q + qn);
            if (fn == 0x51) Placeholder("[SYMBOL 0x" + Hex2(cn) + " " + ShowData(symbol_data[cn]) + "]");
        }
    }

    // GS ( L and GS 8 L share everything after their lengths.
    void Graphics(const uint8_t* p, size_t len, size_t head) {
        // head is the length of the prefix and length field: 5 for GS ( L and 7 for GS 8 L, whose
        // length is two bytes longer. The function code follows one byte after it.
        if (len < head + 2) return;
        const uint8_t fn = p[head + 1];
        const uint8_t* q = p + head + 2;
        const size_t qn = len - head - 2;
        switch (fn) {
        case 0x70:
        case 0x71:
            if (qn >= 8) {
                // Only the size is kept, because the view shows no pixels. The size is in the
                // first eight bytes, so an image cut short by Feed can still be shown.
                has_graphic = true;
                graphic_width = U16(q + 4);
                graphic_height = U16(q + 6);
            }
            break;
        case 0x32:
            if (has_graphic) {
                Placeholder("[IMAGE " + Decimal(graphic_width) + "x" + Decimal(graphic_height) + "]");
                // A stored graphic prints once; a second print without a new store shows nothing.
                has_graphic = false;
            }
            break;
        case 0x45:
            if (qn >= 2) Placeholder("[NV IMAGE " + Decimal(q[0]) + " " + Decimal(q[1]) + "]");
            break;
        default:
            break;
        }
    }

    void Configuration(const uint8_t* p, size_t len) {
        if (len < 6) return;
        const int fn = p[5];
        const uint8_t* q = p + 6;
        const size_t qn = len - 6;
        // Recording comes before the switch, so unknown functions are listed too and Answer has an
        // entry to mark.
        Record(RequestKind::kConfig, fn);
        // Outside the setting mode the set functions change nothing and their marks say IGNORED;
        // the read functions work in either mode.
        const std::string ignored = setting_mode ? "" : "IGNORED ";
        switch (fn) {
        case 1:
            if (qn == 2 && q[0] == 'I' && q[1] == 'N') {
                setting_mode = true;
                Placeholder("[CONFIG ENTER]");
                Answer(Bytes{0x37, 0x20, 0x00});
            } else {
                Placeholder("[CONFIG fn 1]");
            }
            break;
        case 2:
            if (qn == 3 && q[0] == 'O' && q[1] == 'U' && q[2] == 'T') {
                // The printer restarts when it leaves the setting mode.
                setting_mode = false;
                // The switches and settings written during the session are kept across this
                // restart; only the print modes are reset.
                Initialize();
                Placeholder("[CONFIG LEAVE]");
            } else {
                Placeholder("[CONFIG fn 2]");
            }
            break;
        case 3:
            // Each group is a switch number and eight characters. A short remainder is passed
            // over: 20 bytes hold two groups and the last 2 are not used.
            for (size_t i = 0; i + 9 <= qn; i += 9) {
                const std::string given(q + i + 1, q + i + 9);
                if (setting_mode) {
                    std::string& bits = Switch(q[i]);
                    for (size_t k = 0; k < 8; ++k) {
                        // Characters other than '0' and '1' leave their bit as it was: "1xxxxxx0"
                        // applied to "00000100" gives "10000100".
                        if (given[k] == '0' || given[k] == '1') bits[k] = given[k];
                    }
                }
                Placeholder("[CONFIG " + ignored + "SET MSW " + Decimal(q[i]) + " " + ShowData(q + i + 1, 8) + "]");
            }
            break;
        case 4:
            if (qn >= 1) {
                Placeholder("[CONFIG READ MSW " + Decimal(q[0]) + "]");
                // The reply is 11 bytes long: two header bytes, the eight switch characters and a
                // NUL.
                Bytes reply{0x37, 0x21};
                const std::string& bits = Switch(q[0]);
                reply.insert(reply.end(), bits.begin(), bits.end());
                reply.push_back(0x00);
                Answer(std::move(reply));
            }
            break;
        case 5:
            // Each group is a setting number and a two-byte value; an incomplete last group is
            // passed over.
            for (size_t i = 0; i + 3 <= qn; i += 3) {
                const int value = static_cast<int>(U16(q + i + 1));
                if (setting_mode) settings[q[i]] = value;
                Placeholder("[CONFIG " + ignored + "SET " + Decimal(q[i]) + "=" + Decimal(value) + "]");
            }
            break;
        case 6:
            if (qn >= 1) {
                Placeholder("[CONFIG READ " + Decimal(q[0]) + "]");
                const std::string a = Decimal(q[0]);
                const std::string value = Decimal(SettingValue(q[0]));
                // Number and value go back as decimal text with 0x1F between them: setting 5 at 3
                // is answered 37 27 '5' 1F '3' 00. An unset one reads as 0.
                Bytes reply{0x37, 0x27};
                reply.insert(reply.end(), a.begin(), a.end());
                reply.push_back(0x1F);
                reply.insert(reply.end(), value.begin(), value.end());
                reply.push_back(0x00);
                Answer(std::move(reply));
            }
            break;
        default:
            Placeholder("[CONFIG fn " + Decimal(fn) + "]");
            break;
        }
    }

    // GS ( G fn m: fn 30 m 04 selects the slip station.
    void SlipPaper(const uint8_t* p, size_t len) {
        if (len < 7) return;
        if (p[5] == 0x30) {
            // With this function code, any m other than 04 goes back to the receipt station, even
            // from validation.
            station = p[6] == 0x04 ? kSlip : kReceipt;
            Placeholder(station == kSlip ? "[SLIP]" : "[RECEIPT]");
        } else {
            Placeholder("[SLIP 0x" + Hex2(p[5]) + " " + Decimal(p[6]) + "]");
        }
    }

    void Gs(const uint8_t* p, size_t len) {
        const uint8_t n = len > 2 ? p[2] : 0;
        switch (p[1]) {
        case '!':
            // The high half holds the width and the low half the height, each stored as one less
            // than the factor: 0x21 gives width 3 and height 2.
            style.width = ((n >> 4) & 7) + 1;
            style.height = (n & 7) + 1;
            break;
        case 'B':
            style.reverse = (n & 1) != 0;
            break;
        case 'V': {
            const bool partial = n == 1 || n == 49 || n == 66 || n == 98 || n == 104;
            Placeholder(partial ? "[PARTIAL CUT]" : "[CUT]");
            break;
        }
        case 'r': {
            const int k = Digit(n);
            Record(RequestKind::kSensor, k);
            Placeholder("[SENSOR " + Decimal(k) + "]");
            // A sensor set negative stays recorded but unanswered.
            if (sensor[k] >= 0) Answer(Bytes{static_cast<uint8_t>(sensor[k])});
            break;
        }
        case 'I': {
            Record(RequestKind::kIdentity, n);
            Placeholder("[ID 0x" + Hex2(n) + "]");
            const auto it = identity.find(n);
            // An identity that was cleared or never set gets no answer, though the request is
            // already recorded.
            if (it == identity.end()) break;
            Bytes reply;
            // From 0x40 on, the text is framed by '_' and a NUL, so "ORVAN" takes 7 bytes. Below
            // that it goes out bare, and an empty text sends nothing.
            if (n >= 0x40) reply.push_back('_');
            reply.insert(reply.end(), it->second.begin(), it->second.end());
            if (n >= 0x40) reply.push_back(0x00);
            if (!reply.empty()) Answer(std::move(reply));
            break;
        }
        case '$':
            pos_y = static_cast<int>(U16(p + 2));
            pos_pending = true;
            if (!page_mode || station == kReceipt) Placeholder("[POS Y " + Decimal(pos_y) + "]");
            break;
        case 'k':
            Barcode(p, len);
            break;
        case '(':
            if (n == 'k') Symbol(p, len);
            if (n == 'L') Graphics(p, len, 5);
            if (n == 'E') Configuration(p, len);
            if (n == 'G') SlipPaper(p, len);
            break;
        case '8':
            if (n == 'L') Graphics(p, len, 7);
            break;
        case 'v':
        case 'Q':
            // The width is given in bytes of eight dots, so 48 is shown as 384; the height is
            // already in dots.
            if (len >= 8) Placeholder("[IMAGE " + Decimal(U16(p + 4) * 8) + "x" + Decimal(U16(p + 6)) + "]");
            break;
        default:
            break;
        }
    }

    void Fs(const uint8_t* p, size_t len) {
        if (len < 3) return;
        switch (p[1]) {
        case '(':
            if (p[2] == 'L' && len >= 6 && p[5] == 0x42) Placeholder("[FEED TO CUT]");
            if (p[2] == 'f') Placeholder("[MICR SETUP]");
            break;
        case 'a':
            if (p[2] == '0') {
                Record(RequestKind::kMicr, p[3]);
                Placeholder("[MICR]");
                // With no MICR reply set, the request stays unanswered, so a caller waiting for
                // one has to time out.
                if (has_micr) Answer(micr_reply);
            }
            break;
        case 'p':
            Placeholder("[NV IMAGE " + Decimal(p[2]) + "]");
            break;
        default:
            break;
        }
    }

    void Dle(const uint8_t* p) {
        const uint8_t n = p[2];
        switch (p[1]) {
        case 0x04: {
            Record(RequestKind::kStatus, n);
            Placeholder("[STATUS " + Decimal(n) + "]");
            int value = status[n];
            // A queued answer comes first, then the slip sensors for 5 and 6 unless SetStatus
            // fixed them, then the stored value. A queued answer skips SlipStatus, so it does not
            // count as an empty reading.
            if (!status_sequence[n].empty()) {
                value = status_sequence[n].front();
                status_sequence[n].pop_front();
            } else if ((n == 5 || n == 6) && !status_fixed[n]) {
                value = SlipStatus(n);
            }
            // The pending error is added to queued and fixed answers as well: 0x12 becomes 0x52. A
            // negative value is left alone, because it means no answer.
            if (n == 2 && error_pending && value >= 0) value |= 0x40;
            if (value >= 0) Answer(Bytes{static_cast<uint8_t>(value)});
            break;
        }
        case 0x05:
            Record(RequestKind::kRecover, n);
            // Recovery sends no reply; its effect shows in the next status reading, where 2 loses
            // the error bit or 5 the waiting bit.
            if (n == 2) error_pending = false;
            if (n == 3) slip_waiting = false;
            Placeholder(n == 2 ? "[RECOVER]" : n == 3 ? "[CANCEL SLIP WAIT]" : "[RECOVER " + Decimal(n) + "]");
            break;
        case 0x14:
            if (n == 1) Placeholder("[DRAWER " + Decimal(p[3] & 1) + "]");
            if (n == 2) Placeholder("[POWER OFF]");
            break;
        default:
            break;
        }
    }

    void Handle(const uint8_t* p, size_t len) {
        if (len == 1) {
            // A single byte from 0x20 up prints, except 0x7F. That one goes to Control with the
            // low bytes and is ignored there.
            if (p[0] >= 0x20 && p[0] != 0x7F) {
                Char(p[0]);
            } else {
                Control(p[0]);
            }
            return;
        }
        switch (p[0]) {
        case kEsc: Esc(p, len); break;
        case kGs: Gs(p, len); break;
        case kFs: Fs(p, len); break;
        case kDle: Dle(p); break;
        default: break;
        }
    }

    void Feed(const uint8_t* data, size_t size, std::vector<Bytes>* out) {
        replies = out;
        // Bytes about to be skipped are counted too; otherwise the offsets of later commands would
        // come out too low.
        fed += size;
        size_t first = 0;
        if (skip > 0) {
            // The rest of an oversized command may span several calls, so at most this call's size
            // is taken off.
            first = static_cast<size_t>(std::min<uint64_t>(skip, size));
            skip -= first;
        }
        pending.insert(pending.end(), data + first, data + size);
        size_t pos = 0;
        while (pos < pending.size()) {
            const uint8_t* p = pending.data() + pos;
            const size_t have = pending.size() - pos;
            const Span span = Measure(p, have);
            // The unread bytes end at the stream's end, so with 100 fed and 10 unread the command
            // starts at 90. After ClearRecording more bytes can be held than were counted, and the
            // offset is then 0 rather than a wrapped number.
            command_offset = fed >= have ? fed - have : 0;
            if (span.complete) {
                Handle(p, span.length);
                pos += span.length;
            } else if (span.length > kMaxHeld && have >= kHead) {
                // A command too long to hold is run on the bytes already here, and the rest is
                // dropped as it arrives. Handlers can therefore get a len below the command's
                // stated length and must limit data reads to it.
                Handle(p, have);
                skip = span.length - have;
                pos = pending.size();
            } else {
                // A command that is merely incomplete stays in pending and is measured again when
                // the next bytes come.
                break;
            }
        }
        // Erasing waits until the loop is over, because p points into this buffer while the
        // handlers run.
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(pos));
        // The list belongs to the caller and may be gone after this call.
        replies = nullptr;
    }
};

PrinterModel::PrinterModel() : impl_(std::make_unique<Impl>()) {}
PrinterModel::~PrinterModel() = default;

void PrinterModel::Feed(const uint8_t* data, size_t size, std::vector<Bytes>* replies) {
    impl_->Feed(data, size, replies);
}

void PrinterModel::EndOfStream() {
    if (!impl_->pending.empty()) {
        // A command cut off by the end of the stream is shown only by its byte count and is not
        // run.
        impl_->Placeholder("[INCOMPLETE " + Decimal(static_cast<long>(impl_->pending.size())) + " BYTES]");
        impl_->pending.clear();
    }
    // Without this, the next stream would lose its first bytes to a command that never finished.
    // Modes, station and paper carry over.
    impl_->skip = 0;
}

std::string PrinterModel::View() const { return impl_->view.Text(); }

const std::vector<Request>& PrinterModel::Requests() const { return impl_->requests; }

void PrinterModel::ClearRecording() {
    impl_->view.Clear();
    impl_->requests.clear();
    // Offsets start again at 0. Held bytes, modes and queued status answers are untouched, so a
    // command split around this call still completes.
    impl_->fed = 0;
}

void PrinterModel::SetStatus(int n, int value) {
    impl_->status[n & 0xFF] = value < 0 ? -1 : value & 0xFF;
    // For 5 and 6 this also stops the paper simulation, since SlipStatus is no longer called. No
    // method sets the flag back.
    impl_->status_fixed[n & 0xFF] = true;
}

void PrinterModel::SetStatusSequence(int n, const std::vector<int>& answers) {
    // A new list replaces answers not yet given. A negative entry makes that one reading go
    // unanswered.
    impl_->status_sequence[n & 0xFF].assign(answers.begin(), answers.end());
}
void PrinterModel::SetSensor(int n, int value) { impl_->sensor[n & 0xFF] = value < 0 ? -1 : value & 0xFF; }
void PrinterModel::SetIdentity(int n, const std::string& text) { impl_->identity[n & 0xFF] = text; }
void PrinterModel::ClearIdentity(int n) { impl_->identity.erase(n & 0xFF); }

bool PrinterModel::SetMemorySwitch(int a, const std::string& bits) {
    // Text that is not exactly eight binary digits is refused and the switch keeps its value.
    // Unlike the printer command, this works outside the setting mode.
    if (bits.size() != 8 || bits.find_first_not_of("01") != std::string::npos) return false;
    impl_->switches[a & 0xFF] = bits;
    return true;
}

std::string PrinterModel::MemorySwitch(int a) const {
    const auto it = impl_->switches.find(a & 0xFF);
    return it == impl_->switches.end() ? "00000000" : it->second;
}

// Values are held to the 16 bits the set command can carry, so 65536 is stored as 0.
void PrinterModel::SetSetting(int a, int value) { impl_->settings[a & 0xFF] = value & 0xFFFF; }
int PrinterModel::Setting(int a) const { return impl_->SettingValue(a & 0xFF); }

void PrinterModel::SetMicr(const std::string& text) {
    Bytes reply{0x37, 0x2A, 0x30, 0x40, 0x1F};
    reply.insert(reply.end(), text.begin(), text.end());
    reply.push_back(0x00);
    // The text is wrapped in a fixed five-byte header and a NUL; SetMicrReply takes the bytes
    // unframed, for replies of another shape.
    SetMicrReply(reply);
}

void PrinterModel::SetMicrReply(const Bytes& reply) {
    impl_->has_micr = true;
    impl_->micr_reply = reply;
}

void PrinterModel::ClearMicr() { impl_->has_micr = false; }

void PrinterModel::SetSlipPaper(bool top, bool bottom) {
    impl_->slip_top = top;
    impl_->slip_bottom = bottom;
    // The count of empty readings starts over here. Paper taken out this way comes back by itself
    // after paper_after readings unless that is -1.
    impl_->slip_empty_reads = 0;
}

void PrinterModel::SetValidationPaper(bool present) {
    impl_->validation_paper = present;
    impl_->validation_empty_reads = 0;
}

void PrinterModel::SetSlipWaiting(bool waiting) { impl_->slip_waiting = waiting; }
// The readings already counted are kept, so lowering the limit can bring the paper in at the very
// next reading.
void PrinterModel::SetPaperAfter(int requests) { impl_->paper_after = requests < 0 ? -1 : requests; }
void PrinterModel::SetWaitAfterPage(bool on) { impl_->wait_after_page = on; }

SlipState PrinterModel::Slip() const {
    const Impl& i = *impl_;
    // Looking at the state here does not count as a sensor reading, so it never brings the paper
    // closer.
    return SlipState{i.station == Impl::kSlip, i.station == Impl::kValidation, i.slip_top, i.slip_bottom,
                     i.validation_paper, i.slip_waiting};
}

bool PrinterModel::InSettingMode() const { return impl_->setting_mode; }
void PrinterModel::SetSilent(bool silent) { impl_->silent = silent; }
// With 2, two replies go out and later requests are recorded unanswered; 0 silences at once and a
// negative count lifts the limit. Requests met while SetSilent is on use none of it.
void PrinterModel::SetRepliesBeforeSilence(int count) { impl_->reply_budget = count < 0 ? -1 : count; }
void PrinterModel::SetErrorUntilRecover(bool on) { impl_->error_pending = on; }
bool PrinterModel::ErrorPending() const { return impl_->error_pending; }

}  // namespace orvan::sim

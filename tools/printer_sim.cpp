#include "printer_sim.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace orvan::sim {

namespace {

constexpr uint8_t kDle = 0x10;
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kFs = 0x1C;
constexpr uint8_t kGs = 0x1D;

// Bigger commands are shown from their head and their data passed over, so a
// wild length cannot make us hold gigabytes.
constexpr size_t kMaxHeld = size_t{4} << 20;
constexpr size_t kHead = 64;

// Length of the command at the start of a buffer. Not complete with a length:
// the declared total is known but has not all arrived; with 0: not even that.
struct Span {
    size_t length;
    bool complete;
};

const Span kNeedMore{0, false};

Span Whole(size_t total, size_t have) { return Span{total, total <= have}; }

size_t U16(const uint8_t* p) { return size_t{p[0]} | (size_t{p[1]} << 8); }

size_t U32(const uint8_t* p) {
    return size_t{p[0]} | (size_t{p[1]} << 8) | (size_t{p[2]} << 16) | (size_t{p[3]} << 24);
}

// GS k function A data ends at NUL, at the first byte its symbology cannot
// hold, or at its fixed digit count: the library ends these with LF, not NUL.
bool BarcodeAChar(uint8_t m, uint8_t c) {
    const bool digit = c >= '0' && c <= '9';
    switch (m) {
    case 4:
        return digit || (c >= 'A' && c <= 'Z') || c == ' ' || c == '$' || c == '%' || c == '*' ||
               c == '+' || c == '-' || c == '.' || c == '/';
    case 6:
        return digit || (c >= 'A' && c <= 'D') || (c >= 'a' && c <= 'd') || c == '$' || c == '+' ||
               c == '-' || c == '.' || c == '/' || c == ':';
    default:
        return digit;
    }
}

size_t BarcodeAMax(uint8_t m) {
    switch (m) {
    case 0:
    case 1:
        return 12;
    case 2:
        return 13;
    case 3:
        return 8;
    default:
        return 255;
    }
}

Span MeasureBarcode(const uint8_t* p, size_t n) {
    if (n < 3) return kNeedMore;
    const uint8_t m = p[2];
    if (m <= 6) {
        const size_t max = BarcodeAMax(m);
        size_t count = 0;
        for (size_t i = 3;; ++i, ++count) {
            if (i >= n) return kNeedMore;
            if (p[i] == 0) return Span{i + 1, true};
            if (count == max || !BarcodeAChar(m, p[i])) return Span{i, true};
        }
    }
    if (m >= 65) {
        if (n < 4) return kNeedMore;
        return Whole(4 + size_t{p[3]}, n);
    }
    return Span{3, true};
}

Span MeasureEsc(const uint8_t* p, size_t n) {
    if (n < 2) return kNeedMore;
    const uint8_t c = p[1];
    if (c == 0x0C) return Span{2, true};  // ESC FF
    if (c < 0x20) return Span{1, true};   // a lone ESC before another command
    switch (c) {
    case '2': case '<': case '@': case 'L': case 'S': case 'i': case 'm': case 'v':
        return Span{2, true};
    case ' ': case '!': case '%': case '-': case '3': case '=': case '?': case 'E': case 'F':
    case 'G': case 'J': case 'K': case 'M': case 'R': case 'T': case 'U': case 'V': case 'a':
    case 'd': case 'e': case 'r': case 't': case 'u': case '{':
        return Whole(3, n);
    case '$': case '\\': case 'c': case 'f':
        return Whole(4, n);
    case 'p':
        return Whole(5, n);
    case 'W':
        return Whole(10, n);
    case '(':
        if (n < 5) return kNeedMore;
        return Whole(5 + U16(p + 3), n);
    case '*': {
        if (n < 5) return kNeedMore;
        const size_t per = (p[2] == 32 || p[2] == 33) ? 3 : 1;
        return Whole(5 + U16(p + 3) * per, n);
    }
    case 'D':  // tab stops: up to NUL, at most 32 of them
        for (size_t i = 2; i < n; ++i) {
            if (p[i] == 0) return Span{i + 1, true};
            if (i - 2 == 32) return Span{i, true};
        }
        return kNeedMore;
    case '&': {  // user characters c1..c2, each x columns of y bytes
        if (n < 5) return kNeedMore;
        size_t pos = 5;
        for (int code = p[3]; code <= p[4]; ++code) {
            if (pos >= n) return kNeedMore;
            pos += 1 + size_t{p[2]} * p[pos];
        }
        return Whole(pos, n);
    }
    default:
        return Span{2, true};
    }
}

Span MeasureGs(const uint8_t* p, size_t n) {
    if (n < 2) return kNeedMore;
    const uint8_t c = p[1];
    if (c < 0x20) return Span{1, true};
    switch (c) {
    case ':': case 'c':
        return Span{2, true};
    case '!': case '/': case 'B': case 'E': case 'H': case 'I': case 'T': case 'a': case 'b':
    case 'f': case 'h': case 'j': case 'r': case 'w':
        return Whole(3, n);
    case '$': case 'L': case 'P': case 'W': case '\\':
        return Whole(4, n);
    case '^': case 'z':
        return Whole(5, n);
    case 'g':
        return Whole(6, n);
    case 'V': {
        if (n < 3) return kNeedMore;
        const uint8_t m = p[2];
        const bool feed = m == 65 || m == 66 || m == 97 || m == 98 || m == 103 || m == 104;
        return Whole(feed ? 4 : 3, n);
    }
    case 'C': {
        if (n < 3) return kNeedMore;
        const uint8_t m = p[2];
        if (m == '0' || m == 0 || m == '2' || m == 2) return Whole(5, n);
        if (m == '1' || m == 1) return Whole(9, n);
        return Whole(3, n);
    }
    case '(':
        if (n < 5) return kNeedMore;
        return Whole(5 + U16(p + 3), n);
    case '8':
        if (n < 7) return kNeedMore;
        return Whole(7 + U32(p + 3), n);
    case '*':
        if (n < 4) return kNeedMore;
        return Whole(4 + size_t{p[2]} * p[3] * 8, n);
    case 'v': case 'Q':
        if (n < 3) return kNeedMore;
        if (p[2] != '0') return Span{2, true};
        if (n < 8) return kNeedMore;
        return Whole(8 + U16(p + 4) * U16(p + 6), n);
    case 'k':
        return MeasureBarcode(p, n);
    default:
        return Span{2, true};
    }
}

Span MeasureFs(const uint8_t* p, size_t n) {
    if (n < 2) return kNeedMore;
    const uint8_t c = p[1];
    if (c < 0x20) return Span{1, true};
    switch (c) {
    case '&': case '.':
        return Span{2, true};
    case '!': case '-': case 'C': case 'W':
        return Whole(3, n);
    case 'S': case '?': case 'p':
        return Whole(4, n);
    case '2':
        return Whole(76, n);
    case '(':
        if (n < 5) return kNeedMore;
        return Whole(5 + U16(p + 3), n);
    case 'a':
        if (n < 3) return kNeedMore;
        return Whole(p[2] == '0' ? 4 : 3, n);
    case 'g':
        if (n < 3) return kNeedMore;
        if (p[2] == '1') {
            if (n < 10) return kNeedMore;
            return Whole(10 + U16(p + 8), n);
        }
        return Whole(p[2] == '2' ? 10 : 3, n);
    case 'q': {  // n images, each xL xH yL yH and x * y * 8 bytes
        if (n < 3) return kNeedMore;
        size_t pos = 3;
        for (int k = 0; k < p[2]; ++k) {
            // Past the data we have, the length so far is at least a lower bound.
            if (pos + 4 > n) return pos > n ? Span{pos, false} : kNeedMore;
            pos += 4 + U16(p + pos) * U16(p + pos + 2) * 8;
        }
        return Whole(pos, n);
    }
    default:
        return Span{2, true};
    }
}

Span MeasureDle(const uint8_t* p, size_t n) {
    if (n < 2) return kNeedMore;
    switch (p[1]) {
    case 0x04: {
        if (n < 3) return kNeedMore;
        const uint8_t k = p[2];
        return Whole(k == 0 || k == 7 || k == 8 || k == 18 ? 4 : 3, n);
    }
    case 0x05:
        return Whole(3, n);
    case 0x14: {
        if (n < 3) return kNeedMore;
        const uint8_t fn = p[2];
        return Whole(fn == 1 || fn == 2 || fn == 3 ? 5 : fn == 7 ? 4 : fn == 8 ? 10 : 3, n);
    }
    default:
        return Span{1, true};
    }
}

Span Measure(const uint8_t* p, size_t n) {
    switch (p[0]) {
    case kEsc: return MeasureEsc(p, n);
    case kGs: return MeasureGs(p, n);
    case kFs: return MeasureFs(p, n);
    case kDle: return MeasureDle(p, n);
    default: return Span{1, true};
    }
}

// Windows-1252 0x80..0x9F; 0 where the code page has no character.
const uint16_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

std::string Hex2(unsigned v) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s;
    s += kDigits[(v >> 4) & 0x0F];
    s += kDigits[v & 0x0F];
    return s;
}

void AppendEscaped(std::string& out, uint8_t b) { out += "\\x" + Hex2(b); }

void AppendCp1252(std::string& out, uint8_t b) {
    if (b < 0x80) {
        out += static_cast<char>(b);
        return;
    }
    const uint32_t cp = b >= 0xA0 ? b : kCp1252High[b - 0x80];
    if (cp == 0) {
        AppendEscaped(out, b);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// A byte of placeholder data: control bytes escaped, the rest as text.
void AppendShown(std::string& out, uint8_t b) {
    if (b < 0x20 || b == 0x7F) {
        AppendEscaped(out, b);
    } else {
        AppendCp1252(out, b);
    }
}

std::string ShowData(const uint8_t* p, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) AppendShown(out, p[i]);
    return out;
}

std::string ShowData(const Bytes& b) { return ShowData(b.data(), b.size()); }

// Code 128 data as a reader would see it: code set switches vanish, set C
// values become digit pairs, "{{" is a brace.
std::string ShowCode128(const uint8_t* p, size_t n) {
    std::string out;
    char set = 'B';
    for (size_t i = 0; i < n; ++i) {
        if (p[i] == '{' && i + 1 < n) {
            const uint8_t next = p[i + 1];
            if (next == 'A' || next == 'B' || next == 'C') {
                set = static_cast<char>(next);
                ++i;
                continue;
            }
            if (next == '{' && set != 'C') {
                out += '{';
                ++i;
                continue;
            }
        }
        if (set == 'C') {
            if (p[i] < 100) {
                out += static_cast<char>('0' + p[i] / 10);
                out += static_cast<char>('0' + p[i] % 10);
            } else {
                AppendEscaped(out, p[i]);
            }
        } else {
            AppendShown(out, p[i]);
        }
    }
    return out;
}

std::string BarcodeName(uint8_t m) {
    switch (m) {
    case 0: case 65: return "UPC-A";
    case 1: case 66: return "UPC-E";
    case 2: case 67: return "EAN13";
    case 3: case 68: return "EAN8";
    case 4: case 69: return "CODE39";
    case 5: case 70: return "ITF";
    case 6: case 71: return "CODABAR";
    case 72: return "CODE93";
    case 73: return "CODE128";
    case 74: return "GS1-128";
    case 75: return "GS1-DATABAR-OMNI";
    case 76: return "GS1-DATABAR-TRUNCATED";
    case 77: return "GS1-DATABAR-LIMITED";
    case 78: return "GS1-DATABAR-EXPANDED";
    case 79: return "CODE128-AUTO";
    default: return "TYPE " + std::to_string(m);
    }
}

// 0..3 and '0'..'3' both mean 0..3 in many one-byte parameters.
int Digit(uint8_t v) { return v >= '0' ? v - '0' : v; }

struct Style {
    bool emphasis = false;
    bool double_strike = false;
    bool underline = false;
    bool reverse = false;
    int font = 0;  // 0 A, 1 B, 2 C
    int width = 1;
    int height = 1;
};

// Marks in the order they open; they close in the reverse order.
enum Mark { kBold, kUnderline, kWide, kTall, kReverse, kFont, kMarks };

bool Has(const Style& s, int mark) {
    switch (mark) {
    case kBold: return s.emphasis || s.double_strike;
    case kUnderline: return s.underline;
    case kWide: return s.width > 1;
    case kTall: return s.height > 1;
    case kReverse: return s.reverse;
    default: return s.font != 0;
    }
}

std::string FontName(const Style& s) { return s.font == 1 ? "FONT B" : "FONT C"; }

std::string Open(const Style& s, int mark) {
    static const char* const kNames[] = {"[B]", "[U]", "[DW]", "[DH]", "[INV]"};
    return mark == kFont ? "[" + FontName(s) + "]" : kNames[mark];
}

std::string Close(const Style& s, int mark) {
    static const char* const kNames[] = {"[/B]", "[/U]", "[/DW]", "[/DH]", "[/INV]"};
    return mark == kFont ? "[/" + FontName(s) + "]" : kNames[mark];
}

std::string Decimal(long v) { return std::to_string(v); }

}  // namespace

struct PrinterModel::Impl {
    // Answers and settings.
    int status[256];
    int sensor[256];
    std::map<int, std::string> identity;
    std::map<int, std::string> switches;
    std::map<int, int> settings;
    bool has_micr = false;
    std::string micr;
    bool silent = false;
    int reply_budget = -1;
    bool error_pending = false;
    bool setting_mode = false;

    // Parser.
    Bytes pending;
    uint64_t fed = 0;
    uint64_t skip = 0;
    uint64_t command_offset = 0;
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

    // View.
    std::vector<std::string> lines;
    std::string line;
    bool line_started = false;
    Style shown;

    Impl() {
        std::fill(std::begin(status), std::end(status), 0x12);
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

    void SyncMarks() {
        for (int k = kMarks - 1; k >= 0; --k) {
            const bool changed = k == kFont && shown.font != style.font;
            if (Has(shown, k) && (!Has(style, k) || changed)) line += Close(shown, k);
        }
        for (int k = 0; k < kMarks; ++k) {
            const bool changed = k == kFont && shown.font != style.font;
            if (Has(style, k) && (!Has(shown, k) || changed)) line += Open(style, k);
        }
        shown = style;
    }

    static std::string Closed(const std::string& text, const Style& open) {
        std::string out = text;
        for (int k = kMarks - 1; k >= 0; --k) {
            if (Has(open, k)) out += Close(open, k);
        }
        return out;
    }

    void StartLine() {
        if (line_started) return;
        line_started = true;
        if (align == 1) line += "[CENTER]";
        if (align == 2) line += "[RIGHT]";
    }

    void Char(uint8_t b) {
        StartLine();
        SyncMarks();
        AppendCp1252(line, b);
    }

    void FinishLine() {
        lines.push_back(Closed(line, shown));
        line.clear();
        line_started = false;
        shown = Style{};
    }

    void LineFeed() {
        if (line_started) {
            FinishLine();
        } else {
            lines.emplace_back();
        }
    }

    void Placeholder(const std::string& text) {
        if (line_started) FinishLine();
        lines.push_back(text);
    }

    // ---- replies ------------------------------------------------------------

    void Record(RequestKind kind, int n) {
        requests.push_back(Request{kind, n, command_offset, std::chrono::steady_clock::now(), false});
    }

    void Answer(Bytes reply) {
        if (silent || reply_budget == 0) return;
        if (reply_budget > 0) --reply_budget;
        requests.back().answered = true;
        if (replies != nullptr) replies->push_back(std::move(reply));
    }

    std::string& Switch(int a) {
        auto it = switches.find(a);
        if (it == switches.end()) it = switches.emplace(a, "00000000").first;
        return it->second;
    }

    int SettingValue(int a) const {
        const auto it = settings.find(a);
        return it == settings.end() ? 0 : it->second;
    }

    // ---- commands -----------------------------------------------------------

    void Initialize() {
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
            if (page_mode) {
                page_mode = false;
                Placeholder("[END PAGE]");
            } else if (line_started) {
                FinishLine();
            }
            break;
        default:
            break;
        }
    }

    void Esc(const uint8_t* p, size_t len) {
        const uint8_t n = len > 2 ? p[2] : 0;
        switch (p[1]) {
        case 0x0C:
            if (page_mode) Placeholder("[PRINT PAGE]");
            break;
        case '@':
            Initialize();
            break;
        case '!':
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
            Placeholder("[POS X " + Decimal(U16(p + 2)) + "]");
            break;
        case '*':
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
        if (m <= 6) {
            n = len - 3;
            if (n > 0 && data[n - 1] == 0) --n;
        } else if (m >= 65) {
            data = p + 4;
            n = std::min<size_t>(p[3], len - 4);
        }
        const std::string shown_data = m == 73 ? ShowCode128(data, n) : ShowData(data, n);
        Placeholder("[BARCODE " + BarcodeName(m) + " " + shown_data + "]");
    }

    void Symbol(const uint8_t* p, size_t len) {
        if (len < 7) return;
        const uint8_t cn = p[5];
        const uint8_t fn = p[6];
        const uint8_t* q = p + 7;
        const size_t qn = len - 7;
        const int v = qn > 0 ? q[0] : 0;
        if (cn == 0x31) {
            if (fn == 0x43 && qn > 0) qr_size = v;
            if (fn == 0x45 && qn > 0) qr_level = v;
            if (fn == 0x50 && qn > 0) qr_data.assign(q + 1, q + qn);
            if (fn == 0x51) {
                const int level = Digit(static_cast<uint8_t>(qr_level));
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
                const std::string ec = pdf_ec_mode == '0' ? Decimal(Digit(static_cast<uint8_t>(pdf_ec_value)))
                                                          : "r" + Decimal(pdf_ec_value);
                Placeholder("[PDF417 cols=" + Decimal(pdf_columns) + " rows=" + Decimal(pdf_rows) +
                            " width=" + Decimal(pdf_width) + " height=" + Decimal(pdf_height) +
                            " ec=" + ec + " " + ShowData(pdf_data) + "]");
            }
        } else {
            if (fn == 0x50 && qn > 0) symbol_data[cn].assign(q + 1, q + qn);
            if (fn == 0x51) Placeholder("[SYMBOL 0x" + Hex2(cn) + " " + ShowData(symbol_data[cn]) + "]");
        }
    }

    // GS ( L and GS 8 L share everything after their lengths.
    void Graphics(const uint8_t* p, size_t len, size_t head) {
        if (len < head + 2) return;
        const uint8_t fn = p[head + 1];
        const uint8_t* q = p + head + 2;
        const size_t qn = len - head - 2;
        switch (fn) {
        case 0x70:
        case 0x71:
            if (qn >= 8) {
                has_graphic = true;
                graphic_width = U16(q + 4);
                graphic_height = U16(q + 6);
            }
            break;
        case 0x32:
            if (has_graphic) {
                Placeholder("[IMAGE " + Decimal(graphic_width) + "x" + Decimal(graphic_height) + "]");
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
        Record(RequestKind::kConfig, fn);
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
                Initialize();
                Placeholder("[CONFIG LEAVE]");
            } else {
                Placeholder("[CONFIG fn 2]");
            }
            break;
        case 3:
            for (size_t i = 0; i + 9 <= qn; i += 9) {
                const std::string given(q + i + 1, q + i + 9);
                if (setting_mode) {
                    std::string& bits = Switch(q[i]);
                    for (size_t k = 0; k < 8; ++k) {
                        if (given[k] == '0' || given[k] == '1') bits[k] = given[k];
                    }
                }
                Placeholder("[CONFIG " + ignored + "SET MSW " + Decimal(q[i]) + " " + ShowData(q + i + 1, 8) + "]");
            }
            break;
        case 4:
            if (qn >= 1) {
                Placeholder("[CONFIG READ MSW " + Decimal(q[0]) + "]");
                Bytes reply{0x37, 0x21};
                const std::string& bits = Switch(q[0]);
                reply.insert(reply.end(), bits.begin(), bits.end());
                reply.push_back(0x00);
                Answer(std::move(reply));
            }
            break;
        case 5:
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

    void Gs(const uint8_t* p, size_t len) {
        const uint8_t n = len > 2 ? p[2] : 0;
        switch (p[1]) {
        case '!':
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
            if (sensor[k] >= 0) Answer(Bytes{static_cast<uint8_t>(sensor[k])});
            break;
        }
        case 'I': {
            Record(RequestKind::kIdentity, n);
            Placeholder("[ID 0x" + Hex2(n) + "]");
            const auto it = identity.find(n);
            if (it == identity.end()) break;
            Bytes reply;
            if (n >= 0x40) reply.push_back('_');
            reply.insert(reply.end(), it->second.begin(), it->second.end());
            if (n >= 0x40) reply.push_back(0x00);
            if (!reply.empty()) Answer(std::move(reply));
            break;
        }
        case '$':
            Placeholder("[POS Y " + Decimal(U16(p + 2)) + "]");
            break;
        case 'k':
            Barcode(p, len);
            break;
        case '(':
            if (n == 'k') Symbol(p, len);
            if (n == 'L') Graphics(p, len, 5);
            if (n == 'E') Configuration(p, len);
            break;
        case '8':
            if (n == 'L') Graphics(p, len, 7);
            break;
        case 'v':
        case 'Q':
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
            break;
        case 'a':
            if (p[2] == '0') {
                Record(RequestKind::kMicr, p[3]);
                Placeholder("[MICR]");
                if (has_micr) {
                    Bytes reply{0x37, 0x2A, 0x30, 0x40, 0x1F};
                    reply.insert(reply.end(), micr.begin(), micr.end());
                    reply.push_back(0x00);
                    Answer(std::move(reply));
                }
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
            if (n == 2 && error_pending && value >= 0) value |= 0x40;
            if (value >= 0) Answer(Bytes{static_cast<uint8_t>(value)});
            break;
        }
        case 0x05:
            Record(RequestKind::kRecover, n);
            if (n == 2) error_pending = false;
            Placeholder(n == 2 ? "[RECOVER]" : "[RECOVER " + Decimal(n) + "]");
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
        fed += size;
        size_t first = 0;
        if (skip > 0) {
            first = static_cast<size_t>(std::min<uint64_t>(skip, size));
            skip -= first;
        }
        pending.insert(pending.end(), data + first, data + size);
        size_t pos = 0;
        while (pos < pending.size()) {
            const uint8_t* p = pending.data() + pos;
            const size_t have = pending.size() - pos;
            const Span span = Measure(p, have);
            command_offset = fed >= have ? fed - have : 0;
            if (span.complete) {
                Handle(p, span.length);
                pos += span.length;
            } else if (span.length > kMaxHeld && have >= kHead) {
                Handle(p, have);
                skip = span.length - have;
                pos = pending.size();
            } else {
                break;
            }
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(pos));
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
        impl_->Placeholder("[INCOMPLETE " + Decimal(static_cast<long>(impl_->pending.size())) + " BYTES]");
        impl_->pending.clear();
    }
    impl_->skip = 0;
}

std::string PrinterModel::View() const {
    std::string out;
    for (const std::string& l : impl_->lines) {
        out += l;
        out += '\n';
    }
    if (impl_->line_started) {
        out += Impl::Closed(impl_->line, impl_->shown);
        out += '\n';
    }
    return out;
}

const std::vector<Request>& PrinterModel::Requests() const { return impl_->requests; }

void PrinterModel::ClearRecording() {
    impl_->lines.clear();
    impl_->line.clear();
    impl_->line_started = false;
    impl_->shown = Style{};
    impl_->requests.clear();
    impl_->fed = 0;
}

void PrinterModel::SetStatus(int n, int value) { impl_->status[n & 0xFF] = value < 0 ? -1 : value & 0xFF; }
void PrinterModel::SetSensor(int n, int value) { impl_->sensor[n & 0xFF] = value < 0 ? -1 : value & 0xFF; }
void PrinterModel::SetIdentity(int n, const std::string& text) { impl_->identity[n & 0xFF] = text; }
void PrinterModel::ClearIdentity(int n) { impl_->identity.erase(n & 0xFF); }

bool PrinterModel::SetMemorySwitch(int a, const std::string& bits) {
    if (bits.size() != 8 || bits.find_first_not_of("01") != std::string::npos) return false;
    impl_->switches[a & 0xFF] = bits;
    return true;
}

std::string PrinterModel::MemorySwitch(int a) const {
    const auto it = impl_->switches.find(a & 0xFF);
    return it == impl_->switches.end() ? "00000000" : it->second;
}

void PrinterModel::SetSetting(int a, int value) { impl_->settings[a & 0xFF] = value & 0xFFFF; }
int PrinterModel::Setting(int a) const { return impl_->SettingValue(a & 0xFF); }

void PrinterModel::SetMicr(const std::string& text) {
    impl_->has_micr = true;
    impl_->micr = text;
}

bool PrinterModel::InSettingMode() const { return impl_->setting_mode; }
void PrinterModel::SetSilent(bool silent) { impl_->silent = silent; }
void PrinterModel::SetRepliesBeforeSilence(int count) { impl_->reply_budget = count < 0 ? -1 : count; }
void PrinterModel::SetErrorUntilRecover(bool on) { impl_->error_pending = on; }
bool PrinterModel::ErrorPending() const { return impl_->error_pending; }

// ---- PrinterSim ---------------------------------------------------------------

PrinterSim::PrinterSim() = default;

PrinterSim::~PrinterSim() { Stop(); }

bool PrinterSim::ListenTcp(const std::string& address, int port, std::string* error) {
    if (thread_.joinable()) {
        if (error != nullptr) *error = "already serving";
        return false;
    }
    in_addr a{};
    if (inet_pton(AF_INET, address.c_str(), &a) != 1 || port < 0 || port > 65535) {
        if (error != nullptr) *error = "bad address or port: " + address + ":" + Decimal(port);
        return false;
    }
    tcp_ = true;
    address_ = a.s_addr;
    port_ = port;
    if (!OpenListener(error)) return false;
    return StartThread(error);
}

bool PrinterSim::OpenListener(std::string* error) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (error != nullptr) *error = "socket failed";
        return false;
    }
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port_));
    sa.sin_addr.s_addr = address_;
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, 8) != 0) {
        if (error != nullptr) *error = "cannot listen on port " + Decimal(port_) + ": errno " + Decimal(errno);
        close(fd);
        return false;
    }
    if (port_ == 0) {
        socklen_t size = sizeof sa;
        getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &size);
        port_ = ntohs(sa.sin_port);
    }
    listen_fd_ = fd;
    return true;
}

bool PrinterSim::OpenPty(std::string* error) {
    if (thread_.joinable()) {
        if (error != nullptr) *error = "already serving";
        return false;
    }
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, name, sizeof name) != 0) {
        if (master >= 0) close(master);
        if (error != nullptr) *error = "cannot create a pseudo-terminal";
        return false;
    }
    const int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    if (slave < 0 || tcgetattr(slave, &tio) != 0) {
        if (slave >= 0) close(slave);
        close(master);
        if (error != nullptr) *error = "cannot open the pseudo-terminal slave";
        return false;
    }
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    pty_fd_ = master;
    pty_slave_fd_ = slave;
    pty_path_ = name;
    {
        std::lock_guard<std::mutex> lock(mu_);
        ++connections_;
    }
    return StartThread(error);
}

bool PrinterSim::StartThread(std::string* error) {
    wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd_ < 0) {
        if (error != nullptr) *error = "eventfd failed";
        for (int* fd : {&listen_fd_, &pty_fd_, &pty_slave_fd_}) {
            if (*fd >= 0) close(*fd);
            *fd = -1;
        }
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(mu_);
        stopping_ = false;
        running_ = true;
    }
    thread_ = std::thread(&PrinterSim::Run, this);
    return true;
}

void PrinterSim::Wake() {
    const uint64_t one = 1;
    if (wake_fd_ >= 0) {
        ssize_t ignored = write(wake_fd_, &one, sizeof one);
        (void)ignored;
    }
}

void PrinterSim::Stop() {
    if (thread_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mu_);
            stopping_ = true;
        }
        Wake();
        thread_.join();
    }
    CloseClient(false);
    for (int* fd : {&listen_fd_, &pty_fd_, &pty_slave_fd_, &wake_fd_}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}

void PrinterSim::Run() {
    Control();
    Bytes buffer(65536);
    for (;;) {
        {
            // A wait for a late reply may have taken the wake-up meant for us.
            std::lock_guard<std::mutex> lock(mu_);
            if (stopping_) break;
        }
        pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {-1, POLLIN, 0}};
        const int data_fd = pty_fd_ >= 0 ? pty_fd_ : client_fd_ >= 0 ? client_fd_ : listen_fd_;
        fds[1].fd = data_fd;
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents != 0) {
            if (!OnWake()) break;
            continue;
        }
        if (data_fd < 0 || fds[1].revents == 0) continue;
        if (data_fd == listen_fd_) {
            const int c = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (c >= 0) {
                client_fd_ = c;
                std::lock_guard<std::mutex> lock(mu_);
                ++connections_;
                cv_.notify_all();
            }
            continue;
        }
        const ssize_t n = read(data_fd, buffer.data(), buffer.size());
        if (n > 0) {
            OnData(buffer.data(), static_cast<size_t>(n));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            if (data_fd != client_fd_) break;  // the pseudo-terminal failed: nothing left to serve
            CloseClient(false);
        }
    }
    std::lock_guard<std::mutex> lock(mu_);
    running_ = false;
    cv_.notify_all();
}

// Runs on the server thread: applies what the control methods asked for.
void PrinterSim::Control() {
    bool drop = false;
    bool refuse = false;
    uint64_t asked = 0;
    {
        std::lock_guard<std::mutex> lock(mu_);
        drop = drop_now_;
        drop_now_ = false;
        refuse = refuse_;
        asked = control_asked_;
    }
    if (drop) CloseClient(true);
    if (tcp_ && refuse && listen_fd_ >= 0) {
        close(listen_fd_);
        listen_fd_ = -1;
    } else if (tcp_ && !refuse && listen_fd_ < 0) {
        OpenListener(nullptr);
    }
    std::lock_guard<std::mutex> lock(mu_);
    control_done_ = asked;
    cv_.notify_all();
}

void PrinterSim::AskControl() {
    std::unique_lock<std::mutex> lock(mu_);
    const uint64_t ticket = ++control_asked_;
    if (!running_) return;
    lock.unlock();
    Wake();
    lock.lock();
    cv_.wait(lock, [&] { return control_done_ >= ticket || !running_; });
}

void PrinterSim::CloseClient(bool reset) {
    if (client_fd_ < 0) return;
    if (reset) {
        const linger hard{1, 0};
        setsockopt(client_fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    close(client_fd_);
    client_fd_ = -1;
    std::lock_guard<std::mutex> lock(mu_);
    model_.EndOfStream();
    ++closed_;
    cv_.notify_all();
}

void PrinterSim::OnData(const uint8_t* data, size_t size) {
    std::vector<Bytes> replies;
    bool drop = false;
    int delay = 0;
    {
        std::lock_guard<std::mutex> lock(mu_);
        size_t keep = size;
        if (drop_budget_ >= 0) {
            if (size >= static_cast<size_t>(drop_budget_)) {
                keep = static_cast<size_t>(drop_budget_);
                drop = true;
                drop_budget_ = -1;
            } else {
                drop_budget_ -= static_cast<long>(size);
            }
        }
        raw_.insert(raw_.end(), data, data + keep);
        model_.Feed(data, keep, &replies);
        delay = reply_delay_ms_;
        cv_.notify_all();
    }
    for (const Bytes& reply : replies) {
        if (delay > 0 && !WaitWake(delay)) return;
        const int fd = pty_fd_ >= 0 ? pty_fd_ : client_fd_;
        if (fd < 0 || !WriteAll(fd, reply)) break;
    }
    if (drop) CloseClient(true);
}

// Sleeps without holding up the control methods; false when stopping.
bool PrinterSim::WaitWake(int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return true;
        pollfd fd{wake_fd_, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left.count()) + 1) > 0 && !OnWake()) return false;
    }
}

// Takes a wake-up and applies what the control methods asked for; false when stopping.
bool PrinterSim::OnWake() {
    uint64_t count = 0;
    ssize_t ignored = read(wake_fd_, &count, sizeof count);
    (void)ignored;
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (stopping_) return false;
    }
    Control();
    return true;
}

bool PrinterSim::WriteAll(int fd, const Bytes& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = tcp_ ? send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL)
                               : write(fd, data.data() + done, data.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd out{fd, POLLOUT, 0};
            if (poll(&out, 1, 2000) > 0) continue;
        }
        return false;
    }
    return true;
}

int PrinterSim::Port() const { return port_; }
std::string PrinterSim::PtyPath() const { return pty_path_; }

void PrinterSim::Configure(const std::function<void(PrinterModel&)>& change) {
    std::lock_guard<std::mutex> lock(mu_);
    change(model_);
}

void PrinterSim::Inspect(const std::function<void(const PrinterModel&)>& look) const {
    std::lock_guard<std::mutex> lock(mu_);
    look(model_);
}

void PrinterSim::SetStatus(int n, int value) {
    Configure([&](PrinterModel& m) { m.SetStatus(n, value); });
}

void PrinterSim::SetIdentity(int n, const std::string& text) {
    Configure([&](PrinterModel& m) { m.SetIdentity(n, text); });
}

void PrinterSim::SetSilent(bool silent) {
    Configure([&](PrinterModel& m) { m.SetSilent(silent); });
}

void PrinterSim::SetErrorUntilRecover(bool on) {
    Configure([&](PrinterModel& m) { m.SetErrorUntilRecover(on); });
}

void PrinterSim::SetReplyDelay(int ms) {
    std::lock_guard<std::mutex> lock(mu_);
    reply_delay_ms_ = ms < 0 ? 0 : ms;
}

void PrinterSim::DropAfterBytes(long n) {
    std::lock_guard<std::mutex> lock(mu_);
    drop_budget_ = n < 0 ? -1 : n;
}

void PrinterSim::SetRefuseConnections(bool refuse) {
    {
        std::lock_guard<std::mutex> lock(mu_);
        refuse_ = refuse;
    }
    AskControl();
}

void PrinterSim::DropConnection() {
    {
        std::lock_guard<std::mutex> lock(mu_);
        drop_now_ = true;
    }
    AskControl();
}

Bytes PrinterSim::Received() const {
    std::lock_guard<std::mutex> lock(mu_);
    return raw_;
}

size_t PrinterSim::ReceivedSize() const {
    std::lock_guard<std::mutex> lock(mu_);
    return raw_.size();
}

bool PrinterSim::WaitForBytes(size_t count, int timeout_ms) const {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return raw_.size() >= count; });
}

bool PrinterSim::WaitForPattern(const Bytes& pattern, int timeout_ms, size_t from) const {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
        const auto start = raw_.begin() + static_cast<std::ptrdiff_t>(std::min(from, raw_.size()));
        return pattern.empty() || std::search(start, raw_.end(), pattern.begin(), pattern.end()) != raw_.end();
    });
}

std::vector<Request> PrinterSim::Requests() const {
    std::lock_guard<std::mutex> lock(mu_);
    return model_.Requests();
}

bool PrinterSim::WaitForRequests(size_t count, int timeout_ms) const {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                        [&] { return model_.Requests().size() >= count; });
}

std::string PrinterSim::View() const {
    std::lock_guard<std::mutex> lock(mu_);
    return model_.View();
}

void PrinterSim::ClearRecording() {
    std::lock_guard<std::mutex> lock(mu_);
    raw_.clear();
    model_.ClearRecording();
}

int PrinterSim::Connections() const {
    std::lock_guard<std::mutex> lock(mu_);
    return connections_;
}

int PrinterSim::ClosedConnections() const {
    std::lock_guard<std::mutex> lock(mu_);
    return closed_;
}

bool PrinterSim::WaitForClosedConnections(int count, int timeout_ms) const {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return closed_ >= count; });
}

}  // namespace orvan::sim

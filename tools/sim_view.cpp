// Text view helpers: Windows-1252 shown as UTF-8, style marks, placeholders.
#include "sim_view.h"

namespace orvan::sim::detail {

namespace {

// Windows-1252 0x80..0x9F; 0 where the code page has no character.
const uint16_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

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

std::string Closed(const std::string& text, const Style& open) {
    std::string out = text;
    for (int k = kMarks - 1; k >= 0; --k) {
        if (Has(open, k)) out += Close(open, k);
    }
    return out;
}

}  // namespace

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

std::string ShowData(const ViewBytes& b) { return ShowData(b.data(), b.size()); }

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

void TextView::SyncMarks(const Style& style) {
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

void TextView::StartLine(int align) {
    if (line_started) return;
    line_started = true;
    if (align == 1) line += "[CENTER]";
    if (align == 2) line += "[RIGHT]";
}

void TextView::Begin(const std::string& mark) {
    if (line_started) return;
    line_started = true;
    line += mark;
}

void TextView::Char(uint8_t b, const Style& style, int align) {
    StartLine(align);
    SyncMarks(style);
    AppendCp1252(line, b);
}

void TextView::FinishLine() {
    lines.push_back(Closed(line, shown));
    line.clear();
    line_started = false;
    shown = Style{};
}

void TextView::LineFeed() {
    if (line_started) {
        FinishLine();
    } else {
        lines.emplace_back();
    }
}

void TextView::Placeholder(const std::string& text) {
    if (line_started) FinishLine();
    lines.push_back(text);
}

std::string TextView::Text() const {
    std::string out;
    for (const std::string& l : lines) {
        out += l;
        out += '\n';
    }
    if (line_started) {
        out += Closed(line, shown);
        out += '\n';
    }
    return out;
}

void TextView::Clear() {
    lines.clear();
    line.clear();
    line_started = false;
    shown = Style{};
}

}  // namespace orvan::sim::detail

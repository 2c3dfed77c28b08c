// The text view of what the printer received: Windows-1252 text shown as
// UTF-8, style marks that open and close within each line, placeholders for
// everything that is not text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvan::sim::detail {

using ViewBytes = std::vector<uint8_t>;

std::string Hex2(unsigned v);
void AppendEscaped(std::string& out, uint8_t b);
void AppendCp1252(std::string& out, uint8_t b);
// A byte of placeholder data: control bytes escaped, the rest as text.
void AppendShown(std::string& out, uint8_t b);
std::string ShowData(const uint8_t* p, size_t n);
std::string ShowData(const ViewBytes& b);
// Code 128 data as a reader would see it: code set switches vanish, set C
// values become digit pairs, "{{" is a brace.
std::string ShowCode128(const uint8_t* p, size_t n);
std::string BarcodeName(uint8_t m);
// 0..3 and '0'..'3' both mean 0..3 in many one-byte parameters.
inline int Digit(uint8_t v) { return v >= '0' ? v - '0' : v; }
inline std::string Decimal(long v) { return std::to_string(v); }

struct Style {
    bool emphasis = false;
    bool double_strike = false;
    bool underline = false;
    bool reverse = false;
    int font = 0;  // 0 A, 1 B, 2 C
    int width = 1;
    int height = 1;
};

// The lines shown so far and the one being printed.
struct TextView {
    std::vector<std::string> lines;
    std::string line;
    bool line_started = false;
    Style shown;

    // Starts a line with a mark of its own (nothing when one is started).
    void Begin(const std::string& mark);
    // One character in the style and alignment given.
    void Char(uint8_t b, const Style& style, int align);
    void FinishLine();
    void LineFeed();
    // A placeholder on a line of its own; a started line is ended first.
    void Placeholder(const std::string& text);
    std::string Text() const;
    void Clear();

private:
    void StartLine(int align);
    void SyncMarks(const Style& style);
};

}  // namespace orvan::sim::detail

// Command lengths of the printer's byte stream: how many bytes the command at
// the start of a buffer takes, so that the data of images, symbols and
// barcodes is never read as commands.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvan::sim::detail {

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

Span Measure(const uint8_t* p, size_t n);

inline size_t U16(const uint8_t* p) { return size_t{p[0]} | (size_t{p[1]} << 8); }

inline size_t U32(const uint8_t* p) {
    return size_t{p[0]} | (size_t{p[1]} << 8) | (size_t{p[2]} << 16) | (size_t{p[3]} << 24);
}

}  // namespace orvan::sim::detail

// CF-e SAT extract as tag-language chunks: a pure builder, record in, chunks
// out, so the printing method only syncs and sends.
#pragma once

#include <cstddef>
#include <functional>

#include "sat/sat.h"

namespace orvan {

constexpr size_t kSatChunkSize = 8193;     // 8,192 bytes of text and the NUL
constexpr size_t kSatChunkThreshold = 8000;  // flushed before an item beyond this

// Gets each chunk in order; syncFirst asks for the printer to finish what it
// was sent before this chunk is printed.
using SatChunkSink = std::function<void(const char* text, bool syncFirst)>;

// The extract of sat in layout (1 to 6, another counts as 5): the sale receipt,
// detailed or summary, or the cancellation receipt; the cut chunk when cut is set.
void BuildSatReceipt(const ST_SAT& sat, int layout, bool detailed, bool cut, const SatChunkSink& sink);

}  // namespace orvan

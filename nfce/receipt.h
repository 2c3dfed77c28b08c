// The NFC-e receipt and the cancellation receipt, built from one sale record
// as tag-language text block by block. The builder does no I/O: the method
// around it prints the blocks.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "nfce/sale_file.h"

class COrvanlink;

namespace orvan {

// A record text read within its field, whatever the bytes after it hold.
template <size_t N>
inline std::string FieldText(const char (&field)[N]) { return std::string(field, strnlen(field, N)); }

// Blocks larger than this get no further item before they are printed.
constexpr size_t kReceiptFlushAt = 8000;

struct ReceiptBlock {
    std::string text;
    bool syncBefore = false;  // an item block printed at the size limit waits for the printer first
};

struct ReceiptOptions {
    int layout = 5;
    int via = 1;              // 1 consumer's copy, 2 establishment's copy
    bool items = true;        // false: the short receipt without the item list
    bool cut = false;         // bGuilhotinaComprovantes
    bool messageTags = true;  // the caller's own message keeps its tags; a loaded infCpl is data
};

// The receipt of the sale (the cancellation receipt when indCancelamento is 1).
// core only lends its stateless number and line formatters.
std::vector<ReceiptBlock> BuildNfceReceipt(COrvanlink& core, const ST_VENDA& sale, const ReceiptOptions& options);

// The 44-character key in eleven groups of four; empty for another length.
std::string FormatAccessKey(const std::string& key);

// True when config.qrCode holds no terminator: a QR text too long for it.
bool QrTextOverflows(const ST_NFCE_CONFIG& config);

}  // namespace orvan

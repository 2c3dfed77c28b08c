// QR-code text of an NFC-e loaded from its authorised XML: the portal's
// address, the document's parameters and their hash with the taxpayer's CSC.
#pragma once

#include <cstddef>
#include <string>

#include "nfce/sale_file.h"

namespace orvan {

// Room of config.qrCode: a longer QR text is an error, never cut.
constexpr size_t kQrTextMax = sizeof(ST_NFCE_CONFIG::qrCode) - 1;

// The QR text of the document in version 1.00 (schema version 3 or less) or
// 2 (above 3). The CSC enters the hash only; it is never part of the text.
std::string BuildQrText(const ST_NFCE_CONFIG& config, int version);

// 40 upper-case hex digits of the SHA-1 of the parameters followed by the CSC.
std::string QrHash(const std::string& parameters, const std::string& csc);

}  // namespace orvan

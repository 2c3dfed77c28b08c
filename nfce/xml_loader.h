// Reading an authorised NFC-e (3.10 or 4.00) or its processed cancellation
// event into a sale record of its own, for printing only.
#pragma once

namespace orvan {

// The schema version of an infNFe versao attribute: its first character when
// a digit, else 3.
int SchemaVersion(const char* versao);

}  // namespace orvan

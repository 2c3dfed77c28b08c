// The NFCE section of Orvanlink.xml and the product catalogue produtos.xml.
#pragma once

#include "util/xmlkit.h"

namespace orvan {

// Loads ./Orvanlink.xml and leaves the main position on NFCE (its children
// are the child level). False when the file or any of ORVAN, NAO_FISCAL,
// NFCE is missing; *loaded tells whether the file itself was read.
bool LoadNfceSection(CMarkup& xml, bool* loaded = nullptr);

// A name the writers may give an element: ASCII letter or '_' first, then
// letters, digits, '_', '-', '.'.
bool IsElementName(const char* name);

}  // namespace orvan

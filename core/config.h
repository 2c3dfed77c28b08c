// Reading the start-up flags: each reader opens the configuration file itself
// and walks to ORVAN/NAO_FISCAL, as the settings may change between calls.
#pragma once

#include "util/xmlkit.h"

namespace orvan {

// Loads ./Orvanlink.xml and leaves the main position on NAO_FISCAL.
bool LoadNaoFiscal(CMarkup& xml);

}  // namespace orvan

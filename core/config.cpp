/*
 * Loads and positions the caller's document, returning false at the first step that fails.
 */
#include "core/config.h"

#include "core/orvanlink.h"
#include "util/text.h"

namespace orvan {

bool LoadNaoFiscal(CMarkup& xml) {
    char path[64];
    FormatText(path, sizeof path, "./%s", CONFIG_FILE_NAME);
    if (!xml.Load(path)) return false;
    if (!xml.FindElem("ORVAN")) return false;
    // Without this descent the next search would stay at ORVAN's own level.
    if (!xml.IntoElem()) return false;
    return xml.FindElem("NAO_FISCAL");
}

}  // namespace orvan

// Slip-station settings from the configuration file.
#include "core/config.h"
#include "core/orvanlink.h"

using namespace orvan;

int COrvanlink::dwChecaCoordenadas() {
    CMarkup xml;
    return LoadNaoFiscal(xml) && xml.FindChildElem("AUTENTICA_PARCELAS") ? 1 : 0;
}

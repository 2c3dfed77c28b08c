// Slip-station settings from the configuration file. Searches run forward in
// document order, so each section lists its elements in the order read here.
#include <cstring>
#include <string>

#include "core/config.h"
#include "core/orvanlink.h"
#include "util/text.h"

using namespace orvan;

namespace {

constexpr size_t kValorConfig = 128;

// A decimal integer from the first 128 characters, read as atoi would,
// without its overflow.
int ToInt(const std::string& text) {
    char value[kValorConfig + 1];
    CopyTextN(value, sizeof value, text.c_str(), kValorConfig);
    return DecimalInt(value);
}

// The child's value when it is found after the current child.
bool ChildInt(CMarkup& xml, const char* name, int* value) {
    if (!xml.FindChildElem(name)) return false;
    *value = ToInt(xml.GetChildData());
    return true;
}

// HORIZONTAL and VERTICAL of the child element name into pos[0], pos[1];
// the count of those above 0.
int ReadPosition(CMarkup& xml, const char* name, int32_t* pos) {
    if (!xml.FindChildElem(name) || !xml.IntoElem()) return 0;
    int counted = 0;
    for (int k = 0; k < 2; ++k) {
        int v = 0;
        if (ChildInt(xml, k == 0 ? "HORIZONTAL" : "VERTICAL", &v)) pos[k] = v;
        if (pos[k] > 0) ++counted;
    }
    xml.OutOfElem();
    return counted;
}

}  // namespace

int COrvanlink::dwChecaCoordenadas() {
    CMarkup xml;
    return LoadNaoFiscal(xml) && xml.FindChildElem("AUTENTICA_PARCELAS") ? 1 : 0;
}

int COrvanlink::dwLerCoordenadas(int code, ST_CHEQUE_DATA* data, ST_CHEQUE_MOEDA* moeda, int* timeout) {
    static const char* const kCampos[8] = {"VALOR", "EXTENSO", "PARA", "CIDADE",
                                           "DIA", "MES", "ANO", "ADICIONAL"};
    memset(data, 0, sizeof *data);
    memset(moeda, 0, sizeof *moeda);
    CopyField(moeda->szSingular, "REAL");
    CopyField(moeda->szPlural, "REAIS");
    CopyField(moeda->szCentavos, "S");
    data->iPosicao[kChequeLargura] = 154;

    CMarkup xml;
    if (!LoadNaoFiscal(xml) || !xml.FindChildElem("CHEQUES") || !xml.IntoElem()) return -4;
    int value = 0;
    if (ChildInt(xml, "TIMEOUT", &value) && timeout != nullptr) *timeout = value;
    if (xml.FindChildElem("MOEDA") && xml.IntoElem()) {
        if (xml.FindChildElem("SINGULAR")) CopyTextN(moeda->szSingular, sizeof moeda->szSingular,
                                                     xml.GetChildData().c_str(), kNomeMoeda);
        if (xml.FindChildElem("PLURAL")) CopyTextN(moeda->szPlural, sizeof moeda->szPlural,
                                                   xml.GetChildData().c_str(), kNomeMoeda);
        if (xml.FindChildElem("CENTAVOS")) CopyTextN(moeda->szCentavos, sizeof moeda->szCentavos,
                                                     xml.GetChildData().c_str(), 1);
        xml.OutOfElem();
    }
    int counted = 0;
    while (xml.FindChildElem("CHEQUE")) {
        if (!xml.IntoElem()) break;
        int codigo = 0;
        if (ChildInt(xml, "CODIGO", &codigo) && codigo != code) {
            xml.OutOfElem();
            continue;
        }
        for (int k = 0; k < 8; ++k) {
            const int n = ReadPosition(xml, kCampos[k], &data->iPosicao[kChequeValor + 2 * k]);
            if (k < 7) counted += n;  // the extra text is optional
        }
        break;
    }
    if (counted == 14) return 1;
    return counted == 0 ? -2 : -3;
}

int COrvanlink::dwLerConfigMICR(ST_MICR* micr) {
    memset(micr, 0, sizeof *micr);
    CMarkup xml;
    if (!LoadNaoFiscal(xml) || !xml.FindChildElem("MICR") || !xml.IntoElem()) return 1;
    int value = 0;
    if (ChildInt(xml, "TIMEOUT", &value)) micr->iTimeout = value;
    if (ChildInt(xml, "TIPO", &value)) micr->iTipo = value;
    return 1;
}

int COrvanlink::dwLerConfigParcelas(ST_PARCELAS* parcelas) {
    memset(parcelas, 0, sizeof *parcelas);
    CMarkup xml;
    if (!LoadNaoFiscal(xml) || !xml.FindChildElem("AUTENTICA_PARCELAS") || !xml.IntoElem()) return 1;
    int record = 0;  // a PARCELA without NUMERO fills the record before it
    while (xml.FindChildElem("PARCELA")) {
        if (!xml.IntoElem()) break;
        int numero = 0;
        if (ChildInt(xml, "NUMERO", &numero)) {
            if (numero > kParcelas) {
                vLogf("PARCELA com NUMERO %d ignorada: o limite \xE9 %d", numero, kParcelas);
                record = -1;
            } else {
                record = numero < 1 ? 0 : numero - 1;
            }
        }
        if (record < 0) {  // the rest of an instalment that has no record
            xml.OutOfElem();
            continue;
        }
        ST_PARCELA& p = parcelas->parcela[record];
        int value = 0;
        if (ChildInt(xml, "PAGAMENTO", &value)) p.iPagamento = value;
        if (ChildInt(xml, "ATRASO", &value)) p.iAtraso = value;
        if (xml.FindChildElem("EXPULSAR")) {
            const std::string e = xml.GetChildData();
            p.bExpulsar = e[0] == 'B' || e[0] == 'b' ? 0 : 1;
        }
        xml.OutOfElem();
    }
    return 1;
}

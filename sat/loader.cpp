// CF-e SAT document loader: one forward pass over the file in the order of
// the CF-e layout (the kit's searches never go back), every value cut to its field.
#include <cstdlib>
#include <cstring>

#include "core/orvanlink.h"
#include "sat/sat.h"
#include "util/helpers.h"
#include "util/text.h"
#include "util/xmlkit.h"

using namespace orvan;

namespace {

template <size_t N>
void Store(char (&field)[N], const std::string& value) {
    memset(field, 0, N);
    CopyText(field, N, value.c_str());
}

// The child's text into field when the child is found; untouched otherwise.
template <size_t N>
bool Child(CMarkup& xml, const char* name, char (&field)[N]) {
    if (!xml.FindChildElem(name)) return false;
    Store(field, xml.GetChildData());
    return true;
}

// The same for the next element of the main level.
template <size_t N>
bool Elem(CMarkup& xml, const char* name, char (&field)[N]) {
    if (!xml.FindElem(name)) return false;
    Store(field, xml.GetData());
    return true;
}

// sum += value, written back as reais, a point and two digits of centavos.
template <size_t N>
void AddCents(char (&sum)[N], const char* value) {
    const long long total = SatCents(sum) + SatCents(value);
    memset(sum, 0, N);
    FormatText(sum, N, "%lld.%02lld", total / 100, total % 100);
}

void ReadIde(COrvanlink& core, CMarkup& xml, ST_SAT* sat) {
    if (!xml.FindElem("ide")) return;
    if (Child(xml, "cUF", sat->ide.cUF)) core.vRecuperaUF(sat->ide.cUF);
    Child(xml, "nserieSAT", sat->ide.nserieSAT);
    Child(xml, "nCFe", sat->ide.nCFe);
    Child(xml, "dEmi", sat->ide.dEmi);
    Child(xml, "hEmi", sat->ide.hEmi);
    if (Child(xml, "tpAmb", sat->ide.tpAmb) && sat->ide.tpAmb[0] == '2') sat->teste = 1;
    Child(xml, "assinaturaQRCODE", sat->ide.assinaturaQRCODE);
}

void ReadEmit(CMarkup& xml, ST_SAT* sat) {
    if (!xml.FindElem("emit")) return;
    Child(xml, "CNPJ", sat->emit.CNPJ);
    Child(xml, "xNome", sat->emit.xNome);
    Child(xml, "xFant", sat->emit.xFant);
    if (xml.FindChildElem("enderEmit")) {
        xml.IntoElem();
        Child(xml, "xLgr", sat->emit.xLgr);
        Child(xml, "nro", sat->emit.nro);
        Child(xml, "xCpl", sat->emit.xCpl);
        Child(xml, "xBairro", sat->emit.xBairro);
        Child(xml, "xMun", sat->emit.xMun);
        xml.OutOfElem();
    }
    Child(xml, "IE", sat->emit.IE);
    Child(xml, "IM", sat->emit.IM);
}

void ReadDest(CMarkup& xml, ST_SAT* sat) {
    if (!xml.FindElem("dest")) return;
    Child(xml, "CNPJ", sat->dest.CNPJ);
    Child(xml, "CPF", sat->dest.CPF);
    Child(xml, "xNome", sat->dest.xNome);
}

// One det into item; its sums go into the record whether or not the item has a slot.
void ReadItem(CMarkup& xml, ST_SAT* sat, ST_ITEM_SAT* item) {
    Store(item->nItem, xml.GetAttrib("nItem"));
    if (xml.FindChildElem("prod")) {
        xml.IntoElem();
        Child(xml, "cProd", item->prod.cProd);
        Child(xml, "xProd", item->prod.xProd);
        Child(xml, "uCom", item->prod.uCom);
        Child(xml, "qCom", item->prod.qCom);
        Child(xml, "vUnCom", item->prod.vUnCom);
        Child(xml, "vProd", item->prod.vProd);
        Child(xml, "vDesc", item->prod.vDesc);
        Child(xml, "vOutro", item->prod.vOutro);
        Child(xml, "vRatDesc", item->prod.vRatDesc);
        Child(xml, "vRatAcr", item->prod.vRatAcr);
        xml.OutOfElem();
    }
    if (!xml.FindChildElem("imposto")) return;
    xml.IntoElem();
    if (Child(xml, "vItem12741", item->imposto.vItem12741))
        AddCents(sat->total.vCFeLei12741, item->imposto.vItem12741);
    if (xml.FindChildElem("ISSQN")) {
        xml.IntoElem();
        Child(xml, "vDeducISSQN", item->ISSQN.vDeducISSQN);
        Child(xml, "vBC", item->ISSQN.vBC);
        if (item->prod.vDesc[0] != '\0') AddCents(sat->vDescISSQN, item->prod.vDesc);
        if (item->prod.vOutro[0] != '\0') AddCents(sat->vOutroISSQN, item->prod.vOutro);
        xml.OutOfElem();
    }
    xml.OutOfElem();
}

void ReadObservations(CMarkup& xml, ST_SAT* sat) {
    while (xml.FindChildElem("obsFisco")) {
        ST_OBSFISCO_SAT spare;
        const bool stored = sat->nObsFisco < SAT_MAX_OBSFISCO;
        ST_OBSFISCO_SAT* obs = stored ? &sat->obsFisco[sat->nObsFisco] : &spare;
        memset(obs, 0, sizeof *obs);
        Store(obs->xCampo, xml.GetChildAttrib("xCampo"));
        xml.IntoElem();
        Child(xml, "xTexto", obs->xTexto);
        xml.OutOfElem();
        if (stored) {
            ++sat->nObsFisco;
        } else {
            ++sat->nObsFiscoDescartados;
        }
    }
}

void LoadSale(COrvanlink& core, CMarkup& xml, ST_SAT* sat) {
    sat->cancelamento = 0;
    sat->teste = 0;
    Store(sat->Id, xml.GetAttrib("Id"));
    xml.IntoElem();
    ReadIde(core, xml, sat);
    ReadEmit(xml, sat);
    ReadDest(xml, sat);
    if (xml.FindElem("entrega")) {
        Child(xml, "xLgr", sat->entrega.xLgr);
        Child(xml, "nro", sat->entrega.nro);
        Child(xml, "xCpl", sat->entrega.xCpl);
        Child(xml, "xBairro", sat->entrega.xBairro);
        Child(xml, "xMun", sat->entrega.xMun);
        Child(xml, "UF", sat->entrega.UF);
    }
    while (xml.FindElem("det")) {
        if (sat->nItens < SAT_MAX_ITENS) {
            ReadItem(xml, sat, &sat->det[sat->nItens++]);
        } else {
            ST_ITEM_SAT spare;
            memset(&spare, 0, sizeof spare);
            ReadItem(xml, sat, &spare);
            ++sat->nItensDescartados;
        }
    }
    if (xml.FindElem("total")) {
        if (xml.FindChildElem("ICMSTot")) {
            xml.IntoElem();
            Child(xml, "vProd", sat->total.ICMSTot.vProd);
            Child(xml, "vDesc", sat->total.ICMSTot.vDesc);
            Child(xml, "vOutro", sat->total.ICMSTot.vOutro);
            xml.OutOfElem();
        }
        Child(xml, "vCFe", sat->total.vCFe);
        if (xml.FindChildElem("DescAcrEntr")) {
            xml.IntoElem();
            Child(xml, "vDescSubtot", sat->total.DescAcrEntr.vDescSubtot);
            Child(xml, "vAcresSubtot", sat->total.DescAcrEntr.vAcresSubtot);
            xml.OutOfElem();
        }
        Child(xml, "vCFeLei12741", sat->total.vCFeLei12741);
    }
    if (xml.FindElem("pgto")) {
        while (xml.FindChildElem("MP")) {
            if (sat->nPagamentos >= SAT_MAX_PAGAMENTOS) {
                ++sat->nPagamentosDescartados;
                continue;
            }
            ST_PAGAMENTO_SAT* mp = &sat->MP[sat->nPagamentos++];
            xml.IntoElem();
            Child(xml, "cMP", mp->cMP);
            Child(xml, "vMP", mp->vMP);
            xml.OutOfElem();
        }
        Child(xml, "vTroco", sat->pgto.vTroco);
    }
    if (xml.FindElem("infAdic")) {
        Child(xml, "infCpl", sat->infAdic.infCpl);
        ReadObservations(xml, sat);
    }
    xml.OutOfElem();
}

void LoadCancellation(COrvanlink& core, CMarkup& xml, ST_SAT* sat) {
    sat->cancelamento = 1;
    sat->teste = 0;
    Store(sat->Id, xml.GetAttrib("Id"));
    Store(sat->chCanc, xml.GetAttrib("chCanc"));
    xml.IntoElem();
    Elem(xml, "dEmi", sat->infCFe.dEmi);
    Elem(xml, "hEmi", sat->infCFe.hEmi);
    ReadIde(core, xml, sat);
    ReadEmit(xml, sat);
    ReadDest(xml, sat);
    if (xml.FindElem("total")) Child(xml, "vCFe", sat->total.vCFe);
    if (xml.FindElem("infAdic")) ReadObservations(xml, sat);
    xml.OutOfElem();
}

struct State {
    int code;
    const char* letters;
};
constexpr State kStates[] = {
    {11, "RO"}, {12, "AC"}, {13, "AM"}, {14, "RR"}, {15, "PA"}, {16, "AP"}, {17, "TO"},
    {21, "MA"}, {22, "PI"}, {23, "CE"}, {24, "RN"}, {25, "PB"}, {26, "PE"}, {27, "AL"},
    {28, "SE"}, {29, "BA"}, {31, "MG"}, {32, "ES"}, {33, "RJ"}, {35, "SP"}, {41, "PR"},
    {42, "SC"}, {43, "RS"}, {50, "MS"}, {51, "MT"}, {52, "GO"}, {53, "DF"},
};

struct Payment {
    int code;
    const char* name;
};
constexpr Payment kPayments[] = {
    {1, "Dinheiro"},
    {2, "Cheque"},
    {3, "Cart\xE3o de Cr\xE9" "dito"},
    {4, "Cart\xE3o de D\xE9" "bito"},
    {5, "Cr\xE9" "dito Loja"},
    {10, "Vale Alimenta\xE7\xE3o"},
    {11, "Vale Refei\xE7\xE3o"},
    {12, "Vale Presente"},
    {13, "Vale Combust\xED" "vel"},
    {17, "Pagamento Instant\xE2neo (PIX)"},
};

}  // namespace

namespace orvan {

const char* SatPaymentName(const char* code) {
    const int n = code != nullptr ? atoi(code) : 0;
    for (const Payment& p : kPayments)
        if (p.code == n) return p.name;
    return "Outros";
}

bool SatIsZero(const char* value) { return value == nullptr || value[0] == '\0' || strcmp(value, "0.00") == 0; }

long long SatCents(const char* value) {
    char digits[64];
    CopyField(digits, value);
    vTrimNonNum(digits);
    return strtoll(digits, nullptr, 10);
}

}  // namespace orvan

int COrvanlink::dwSatCarregaXML(const char* path, ST_SAT* sat) {
    if (path == nullptr || sat == nullptr) return 0;
    CMarkup xml;
    if (!xml.Load(path)) return 0;
    if (xml.FindElem("CFe")) {
        xml.IntoElem();
        if (xml.FindElem("infCFe")) {
            sat->bInfCFe = 1;
            LoadSale(*this, xml, sat);
        }
        return 1;
    }
    if (xml.FindElem("CFeCanc")) {
        xml.IntoElem();
        if (xml.FindElem("infCFe")) {
            sat->bInfCFe = 1;
            LoadCancellation(*this, xml, sat);
        }
        return 1;
    }
    return 0;
}

void COrvanlink::vRecuperaUF(char* uf) {
    if (uf == nullptr) return;
    const int code = atoi(uf);
    for (const State& s : kStates) {
        if (s.code != code) continue;
        CopyText(uf, 3, s.letters);
        return;
    }
}

void COrvanlink::vRecuperaPagamento(ST_PAGAMENTO_SAT* mp) {
    if (mp == nullptr) return;
    memset(mp->xPagamento, 0, sizeof mp->xPagamento);
    CopyField(mp->xPagamento, SatPaymentName(mp->cMP));
}

int COrvanlink::vCheckIsZero(const char* value) { return SatIsZero(value) ? 1 : 0; }

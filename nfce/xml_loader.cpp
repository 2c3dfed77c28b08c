#include "nfce/xml_loader.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "core/orvanlink.h"
#include "nfce/receipt.h"
#include "nfce/sale_file.h"
#include "util/helpers.h"
#include "util/text.h"
#include "util/xmlkit.h"

namespace orvan {

int SchemaVersion(const char* versao) {
    return versao != nullptr && versao[0] >= '0' && versao[0] <= '9' ? versao[0] - '0' : 3;
}

namespace {

// A money or quantity text as an integer count of 10^-places.
long long Scaled(const std::string& text, int places) {
    char number[130];
    CopyText(number, sizeof number, text.c_str());
    vTrimFormatNum(number, places, sizeof number);
    return strtoll(number, nullptr, 10);
}

// "%.2s/%.2s/%.4s" and friends, from 1-based character positions of a date-time.
std::string DayMonthYear(const std::string& t) { return t.substr(8, 2) + "/" + t.substr(5, 2) + "/" + t.substr(0, 4); }

class Reader {
public:
    Reader(COrvanlink& core, CMarkup& xml, ST_VENDA& sale) : core_(core), xml_(xml), s_(sale), c_(sale.config) {}

    // The child's text into the field when the child is there.
    template <size_t N>
    bool Child(const char* name, char (&field)[N]) {
        if (!xml_.FindChildElem(name)) return false;
        SetField(field, xml_.GetChildData().c_str());
        return true;
    }
    // The same, at most keep characters of it, for a field wider than the element.
    template <size_t N>
    bool Child(const char* name, char (&field)[N], size_t keep) {
        if (!xml_.FindChildElem(name)) return false;
        SetField(field, xml_.GetChildData().substr(0, keep).c_str());
        return true;
    }
    bool Child(const char* name, long long* value, int places) {
        if (!xml_.FindChildElem(name)) return false;
        *value = Scaled(xml_.GetChildData(), places);
        return true;
    }
    bool Child(const char* name, int64_t* value, int places) {
        long long v = 0;
        if (!Child(name, &v, places)) return false;
        *value = v;
        return true;
    }

    int Document(int* version) {
        c_.chNFe[0] = '\0';
        s_.indCancelamento = 0;
        const std::string id = xml_.GetAttrib("Id");
        SetField(c_.chNFe, id.size() > 3 ? id.substr(3).c_str() : "");
        *version = SchemaVersion(xml_.GetAttrib("versao").c_str());
        xml_.IntoElem();
        Ide();
        Emit();
        Dest();
        Items();
        Totals();
        xml_.FindElem("transp");
        if (*version > 3) {
            if (!Payments400()) return 0;
        } else {
            Payments310();
        }
        if (xml_.FindElem("infAdic")) Child("infCpl", c_.infCpl);
        xml_.OutOfElem();
        return 1;
    }

    void Ide() {
        if (!xml_.FindElem("ide")) return;
        Child("cUF", c_.cUF);
        Child("cNF", c_.cNF);
        Child("natOp", c_.natOp);
        Child("indPag", c_.indPag);
        Child("mod", c_.mod);
        Child("serie", c_.serie);
        Child("nNF", c_.nNF);
        if (Child("dhEmi", c_.dhEmi)) {
            // reformatted only when long enough
            const std::string t = FieldText(c_.dhEmi);
            if (t.size() >= 10) SetField(c_.dEmi, DayMonthYear(t).c_str());
            if (t.size() >= 19) SetField(c_.hEmi, (t.substr(11, 2) + ":" + t.substr(14, 2) + ":" + t.substr(17, 2)).c_str());
        }
        Child("tpNF", c_.tpNF);
        Child("idDest", c_.idDest);
        Child("cMunFG", c_.cMunFG);
        Child("tpImp", c_.tpImp);
        Child("tpEmis", c_.tpEmis);
        Child("cDV", c_.cDV);
        Child("tpAmb", c_.tpAmb);
        Child("finNFe", c_.finNFe);
        Child("indFinal", c_.indFinal);
        Child("indPres", c_.indPres);
        xml_.FindChildElem("procEmi");
        Child("verProc", c_.verProc);
    }

    // The address group of the issuer or the consumer (same field names in both records).
    template <typename Record>
    void Address(const char* group, Record& r) {
        if (!xml_.FindChildElem(group) || !xml_.IntoElem()) return;
        Child("xLgr", r.xLgr);
        Child("nro", r.nro);
        Child("xBairro", r.xBairro);
        Child("cMun", r.cMun);
        Child("xMun", r.xMun);
        Child("UF", r.UF);
        Child("CEP", r.CEP);
        Child("fone", r.fone);
        xml_.OutOfElem();
    }

    void Emit() {
        if (!xml_.FindElem("emit")) return;
        Child("CNPJ", c_.CNPJ);
        Child("CPF", c_.CPF);
        Child("xNome", c_.xNome);
        Address("enderEmit", c_);
        Child("IE", c_.IE);
        Child("CRT", c_.CRT);
    }

    void Dest() {
        if (!xml_.FindElem("dest")) return;
        ST_NFCE_DEST& d = s_.dest;
        if (Child("CNPJ", d.CNPJCPF, 14)) {
            d.indCPF = 0;
            SetField(c_.cDest, d.CNPJCPF);
        }
        if (Child("CPF", d.CNPJCPF, 11)) {
            d.indCPF = 1;
            SetField(c_.cDest, d.CNPJCPF);
        }
        Child("xNome", d.xNome);
        Address("enderDest", d);
    }

    void Items() {
        bool full = false;
        while (xml_.FindElem("det")) {
            if (full || !xml_.FindChildElem("prod")) continue;
            if (s_.nItensAtivos >= NFCE_MAX_ITEM) {
                core_.vLogf("Documento com mais de %d itens: os demais n\xE3o foram lidos", NFCE_MAX_ITEM);
                full = true;
                continue;
            }
            if (!xml_.IntoElem()) continue;
            ST_NFCE_ITEM& item = s_.det[++s_.nItensAtivos];
            Child("cProd", item.cProd);
            Child("cEAN", item.cEAN);
            Child("xProd", item.xProd);
            Child("uCom", item.uCom);
            Child("qCom", &item.qCom, 4);
            Child("vUnCom", &item.vUnCom, 2);
            Child("vProd", &item.vProd, 2);
            s_.nUltimoItem = s_.nItensAtivos;
            xml_.OutOfElem();
        }
    }

    void Totals() {
        if (!xml_.FindElem("total") || !xml_.FindChildElem("ICMSTot") || !xml_.IntoElem()) return;
        Child("vICMS", c_.vICMS);
        Child("vFrete", &s_.vFrete, 2);
        Child("vSeg", &s_.vSeg, 2);
        Child("vDesc", &s_.vDesc, 2);
        Child("vOutro", &s_.vOutro, 2);
        if (Child("vNF", c_.vNF)) s_.vNF = Scaled(FieldText(c_.vNF), 2);
        Child("vTotTrib", &s_.vTotTrib, 2);
        xml_.OutOfElem();
    }

    // One payment entry from the current element's children; false at the table's end.
    bool Payment(bool* full) {
        if (s_.nPagamentos >= NFCE_MAX_PAGAMENTOS) {
            if (!*full)
                core_.vLogf("Documento com mais de %d pagamentos: os demais n\xE3o foram lidos", NFCE_MAX_PAGAMENTOS);
            *full = true;
            return false;
        }
        ST_NFCE_PAGAMENTO& p = s_.detPag[s_.nPagamentos];
        Child("tPag", p.tPag);
        Child("vPag", &p.vPag, 2);
        s_.vPago += p.vPag;
        ++s_.nPagamentos;
        return true;
    }

    bool Payments400() {
        if (!xml_.FindElem("pag") || !xml_.IntoElem()) return true;
        bool full = false;
        while (xml_.FindElem("detPag")) {
            if (full || !Payment(&full)) continue;
            // the code as stored: a missing or unknown one refuses the document
            if (!core_.bCheckPaymentExist(atoi(s_.detPag[s_.nPagamentos - 1].tPag))) return false;
        }
        xml_.OutOfElem();
        Child("vTroco", &s_.vTroco, 2);
        return true;
    }

    void Payments310() {
        bool full = false;
        while (xml_.FindElem("pag"))
            if (!full) Payment(&full);
    }

    void Protocol() {
        if (!xml_.FindElem("protNFe") || !xml_.IntoElem()) return;
        if (xml_.FindElem("infProt")) {
            if (Child("dhRecbto", c_.dhRecbto)) {
                const std::string t = FieldText(c_.dhRecbto);
                // a short one is kept as read
                if (t.size() >= 19) SetField(c_.dhRecbto, (DayMonthYear(t) + " " + t.substr(11, 8)).c_str());
            }
            Child("nProt", c_.nProt);
            Child("digVal", c_.digVal);
            Child("cStat", c_.cStat);
            Child("xMotivo", c_.xMotivo);
        }
        xml_.OutOfElem();
    }

    // 0 for an event that is no cancellation.
    int Event() {
        s_.indCancelamento = 1;
        char type[16] = "";
        if (xml_.FindElem("evento") && xml_.IntoElem()) {
            if (xml_.FindElem("infEvento")) {
                Child("CNPJ", c_.CNPJ);
                Child("chNFe", c_.chNFe);
                Child("tpEvento", type);
            }
            xml_.OutOfElem();
        }
        if (strcmp(type, "110111") != 0 && strcmp(type, "110112") != 0) {
            core_.vLogf("Evento de tipo \"%s\" n\xE3o \xE9 um cancelamento: nada foi impresso", type);
            return 0;
        }
        if (xml_.FindElem("retEvento") && xml_.IntoElem()) {
            if (xml_.FindElem("infEvento")) Child("nProt", c_.nProt);
            xml_.OutOfElem();
        }
        return 1;
    }

private:
    COrvanlink& core_;
    CMarkup& xml_;
    ST_VENDA& s_;
    ST_NFCE_CONFIG& c_;
};

}  // namespace

}  // namespace orvan

using namespace orvan;

int COrvanlink::dwNFCeCarregaXML(const char* path, ST_VENDA* sale) {
    if (path == nullptr || sale == nullptr) {
        vLog("Caminho do XML da NFC-e nulo");
        return 0;
    }
    CMarkup xml;
    if (!xml.Load(path)) return 0;
    enum { kNone, kProcessed, kNfce, kEvent } kind = kNone;
    if (xml.FindElem("nfeProc")) {
        kind = kProcessed;
        xml.IntoElem();
    }
    if (xml.FindElem("NFe")) {
        kind = kNfce;
        xml.IntoElem();
    } else if (xml.FindElem("procEventoNFe")) {
        kind = kEvent;
        xml.IntoElem();
    }
    SetField(sale->textoLeiImposto, szLeiImposto);
    Reader reader(*this, xml, *sale);
    int version = 3;
    if (kind == kNfce) {
        if (xml.FindElem("infNFe") && reader.Document(&version) != 1) return 0;
        if (xml.FindElem("infNFeSupl")) reader.Child("urlChave", sale->urlChave);
        xml.OutOfElem();
    }
    if (kind == kNfce || kind == kProcessed) {
        reader.Protocol();
        if (dwNFCeObterDadosQrCode(sale) == 1) {
            vLog("Iniciando a leitura da URL");
            if (dwNFCeObterUrlQrCode(sale, version) != 1) return 0;
        } else {
            vLog("Erro ao carregar os dados do QR CODE");
        }
    }
    if (kind == kEvent) return reader.Event();
    return 1;
}

int COrvanlink::dwImprimeNFCE_XML(const char* path, const char* mode) {
    std::unique_ptr<ST_VENDA> sale(new (std::nothrow) ST_VENDA);
    if (!sale) {
        vLog("Sem mem\xF3ria para o registro da NFC-e");
        return 0;
    }
    memset(sale.get(), 0, sizeof(ST_VENDA));
    if (dwNFCeCarregaXML(path, sale.get()) != 1) return 0;
    const char first = mode != nullptr ? mode[0] : '\0';
    const bool items = first != 'r' && first != 'R' && first != 's' && first != 'S';
    if (sale->config.tpEmis[0] == '9') iPrintNfce(sale.get(), 2, items, false);
    return iPrintNfce(sale.get(), 1, items, false);
}

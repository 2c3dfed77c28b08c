// NFC-e XML documents of the ITWORKS and OOBJ agents.
#include "integrators/document.h"

#include "integrators/contract.h"
#include "util/atomic_file.h"
#include "util/seams.h"
#include "util/text.h"
#include "util/xmlkit.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace orvan {

const char kNFeNamespace[] = "http://www.portalfiscal.inf.br/nfe";
const char kOOBJNamespace[] = "urn:orvanlink:oobj:nfce";

void CXmlText::Value(const char* text) {
    if (!text) return;
    // Control bytes are not allowed in XML text; tab, LF and CR are.
    std::string clean;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        switch (*p) {
        case '&': clean += "&amp;"; break;
        case '<': clean += "&lt;"; break;
        case '>': clean += "&gt;"; break;
        case '"': clean += "&quot;"; break;
        case '\'': clean += "&apos;"; break;
        default:
            if ((*p < 0x20 && *p != '\t' && *p != '\n' && *p != '\r') || *p == 0x7F)
                clean += ' ';
            else
                clean += static_cast<char>(*p);
        }
    }
    m_s += Cp1252ToUtf8(clean.c_str());
}

void CXmlText::Declaration(const char* encoding) {
    m_s += "<?xml version=\"1.0\"";
    if (encoding) {
        m_s += " encoding=\"";
        m_s += encoding;
        m_s += '"';
    }
    m_s += "?>";
}

void CXmlText::Open(const char* tag) {
    m_s += '<';
    m_s += tag;
    m_s += '>';
}

void CXmlText::Open(const char* tag, const char* attr, const char* value, const char* attr2,
                    const char* value2) {
    m_s += '<';
    m_s += tag;
    const char* names[2] = {attr, attr2};
    const char* values[2] = {value, value2};
    for (int i = 0; i < 2 && names[i]; ++i) {
        m_s += ' ';
        m_s += names[i];
        m_s += "=\"";
        Value(values[i]);
        m_s += '"';
    }
    m_s += '>';
}

void CXmlText::Close(const char* tag) {
    m_s += "</";
    m_s += tag;
    m_s += '>';
}

void CXmlText::Elem(const char* tag, const char* value) {
    Open(tag);
    Value(value);
    Close(tag);
}


int dwNFCeInsereHeader(CXmlText& doc, const ST_NFCE_CONFIG* config, NFCeForm form) {
    if (form == NFCeForm::OOBJ) {
        doc.Declaration("UTF-8");
        doc.Open("enviNFe", "versao", "3.10", "xmlns", kOOBJNamespace);
        doc.Elem("idLote", config->nNF);
        doc.Elem("indSinc", "1");
        doc.Elem("tpEmis", config->tpEmis);
        doc.Open("NFe");
        doc.Open("infNFe");
        return 1;
    }
    doc.Declaration(nullptr);
    doc.Open("NFe", "xmlns", kNFeNamespace);
    const std::string id = std::string("NFe") + config->chNFe;
    doc.Open("infNFe", "Id", id.c_str(), "versao", "3.10");
    return 1;
}

int dwNFCeInsereIDE(CXmlText& doc, const ST_NFCE_CONFIG* c, NFCeForm form) {
    const bool full = form == NFCeForm::ITWORKS;
    doc.Open("ide");
    doc.Elem("cUF", c->cUF);
    doc.Elem("cNF", c->cNF);
    doc.Elem("natOp", c->natOp);
    doc.Elem("indPag", c->indPag);
    doc.Elem("mod", c->mod);
    doc.Elem("serie", c->serie);
    doc.Elem("nNF", c->nNF);
    doc.Elem("dhEmi", c->dhEmi);
    doc.Elem("tpNF", "1");
    doc.Elem("idDest", c->idDest);
    doc.Elem("cMunFG", c->cMunFG);
    doc.Elem("tpImp", c->tpImp);
    if (full) doc.Elem("tpEmis", c->tpEmis);
    doc.Elem("cDV", c->cDV);
    if (full) doc.Elem("tpAmb", c->tpAmb);
    doc.Elem("finNFe", c->finNFe);
    doc.Elem("indFinal", c->indFinal);
    doc.Elem("indPres", c->indPres);
    if (full) {
        doc.Elem("procEmi", "0");
        doc.Elem("verProc", c->verProc);
    }
    doc.Close("ide");
    return 1;
}

namespace {

template <typename Address>
void WriteAddress(CXmlText& doc, const char* tag, const Address& a) {
    doc.Open(tag);
    doc.Elem("xLgr", a.xLgr);
    doc.Elem("nro", a.nro);
    doc.Elem("xBairro", a.xBairro);
    doc.Elem("cMun", a.cMun);
    doc.Elem("xMun", a.xMun);
    doc.Elem("UF", a.UF);
    doc.Elem("CEP", a.CEP);
    doc.Close(tag);
}

}  // namespace

int dwNFCeInsereEMIT(CXmlText& doc, const ST_NFCE_CONFIG* c) {
    doc.Open("emit");
    doc.Elem("CNPJ", c->CNPJ);
    doc.Elem("xNome", c->xNome);
    WriteAddress(doc, "enderEmit", *c);
    doc.Elem("IE", c->IE);
    doc.Elem("CRT", c->CRT);
    doc.Close("emit");
    return 1;
}

int dwNFCeInsereDEST(CXmlText& doc, const ST_VENDA* sale) {
    ConsumerValues d;
    GetConsumerValues(sale, &d);
    if (!d.present) return 1;
    doc.Open("dest");
    doc.Elem(d.isCNPJ ? "CNPJ" : "CPF", d.document);
    doc.Elem("xNome", d.xNome);
    WriteAddress(doc, "enderDest", d);
    doc.Elem("indIEDest", d.indIEDest);
    doc.Close("dest");
    return 1;
}

namespace {

void WriteICMS(CXmlText& doc, const ItemValues& v) {
    doc.Open("ICMS");
    doc.Open(v.icmsGroup);
    doc.Elem("orig", "0");
    doc.Elem(v.icmsCstName, v.icmsCst);
    if (v.icms == IcmsKind::k00) {
        doc.Elem("modBC", "3");
        doc.Elem("vBC", v.icmsVBC);
        doc.Elem("pICMS", v.icmsRate);
        doc.Elem("vICMS", v.icmsValue);
    } else if (v.icms == IcmsKind::kSN101) {
        doc.Elem("pCredSN", v.icmsRate);
        doc.Elem("vCredICMSSN", v.icmsValue);
    }
    doc.Close(v.icmsGroup);
    doc.Close("ICMS");
}

// One PIS or COFINS group (tax "PIS" or "COFINS").
void WriteContribution(CXmlText& doc, const char* tax, const char* group, const PisValues& p) {
    const std::string t(tax);
    doc.Open(tax);
    doc.Open(group);
    doc.Elem("CST", p.CST);
    if (p.kind == PisKind::kQtde) {
        doc.Elem("qBCProd", p.qBCProd);
        doc.Elem("vAliqProd", p.rate);
        doc.Elem(("v" + t).c_str(), p.value);
    } else if (p.kind != PisKind::kNT) {
        doc.Elem("vBC", p.vBC);
        doc.Elem(("p" + t).c_str(), p.rate);
        doc.Elem(("v" + t).c_str(), p.value);
    }
    doc.Close(group);
    doc.Close(tax);
}

struct Writing {
    CXmlText* doc;
    NFCeForm form;
};

bool WriteItem(const ItemValues& v, void* context) {
    const Writing& w = *static_cast<const Writing*>(context);
    CXmlText& doc = *w.doc;
    const ST_NFCE_ITEM& it = *v.item;
    doc.Open("det", "nItem", std::to_string(v.nItem).c_str());
    doc.Open("prod");
    doc.Elem("cProd", it.cProd);
    doc.Elem("cEAN", it.cEAN);
    doc.Elem("xProd", it.xProd);
    doc.Elem("NCM", it.NCM);
    if (w.form == NFCeForm::ITWORKS && it.CEST[0]) doc.Elem("CEST", it.CEST);
    doc.Elem("CFOP", it.CFOP);
    doc.Elem("uCom", it.uCom);
    doc.Elem("qCom", v.qCom);
    doc.Elem("vUnCom", v.vUnCom);
    doc.Elem("vProd", v.vProd);
    doc.Elem("cEANTrib", it.cEAN);
    doc.Elem("uTrib", it.uCom);
    doc.Elem("qTrib", v.qCom);
    doc.Elem("vUnTrib", v.vUnCom);
    if (v.hasDesc) doc.Elem("vDesc", v.vDesc);
    doc.Elem("indTot", "1");
    doc.Close("prod");
    doc.Open("imposto");
    WriteICMS(doc, v);
    WriteContribution(doc, "PIS", v.pis.pisGroup, v.pis);
    WriteContribution(doc, "COFINS", v.cofins.cofinsGroup, v.cofins);
    doc.Close("imposto");
    doc.Close("det");
    return true;
}

bool WritePayment(const PaymentValues& p, void* context) {
    const Writing& w = *static_cast<const Writing*>(context);
    CXmlText& doc = *w.doc;
    doc.Open("pag");
    doc.Elem("tPag", p.tPag);
    doc.Elem("vPag", p.vPag);
    if (w.form == NFCeForm::ITWORKS && p.entry->tBand[0]) {
        doc.Open("card");
        doc.Elem("tpIntegra", p.entry->tpIntegra);
        doc.Elem("CNPJ", p.entry->CNPJ);
        doc.Elem("tBand", p.entry->tBand);
        doc.Elem("cAut", p.entry->cAut);
        doc.Close("card");
    }
    doc.Close("pag");
    return true;
}

}  // namespace

int dwNFCeInsereITENS(CXmlText& doc, ST_VENDA* sale, NFCeForm form) {
    Writing w{&doc, form};
    return WalkItems(sale, WriteItem, &w);
}

int dwNFCeInsereTOTAL(CXmlText& doc, const ST_VENDA* sale) {
    TotalValues t;
    GetTotalValues(sale, &t);
    doc.Open("total");
    doc.Open("ICMSTot");
    // vBC and vProd repeat the document total, as the service expects them.
    doc.Elem("vBC", t.vBC);
    doc.Elem("vICMS", t.vICMS);
    doc.Elem("vICMSDeson", t.zero);
    doc.Elem("vBCST", t.zero);
    doc.Elem("vST", t.zero);
    doc.Elem("vProd", t.vProd);
    doc.Elem("vFrete", t.zero);
    doc.Elem("vSeg", t.zero);
    doc.Elem("vDesc", t.vDesc);
    doc.Elem("vII", t.zero);
    doc.Elem("vIPI", t.zero);
    doc.Elem("vPIS", t.vPIS);
    doc.Elem("vCOFINS", t.vCOFINS);
    doc.Elem("vOutro", t.vOutro);
    doc.Elem("vNF", t.vNF);
    doc.Close("ICMSTot");
    doc.Close("total");
    return 1;
}

int dwNFCeInsereTRANSP(CXmlText& doc, const ST_VENDA*) {
    doc.Open("transp");
    doc.Elem("modFrete", "9");
    doc.Close("transp");
    return 1;
}

int dwNFCeInserePAGTO(CXmlText& doc, const ST_VENDA* sale, NFCeForm form) {
    Writing w{&doc, form};
    return WalkPayments(sale, WritePayment, &w);
}

int dwNFCeInsereINFOADIC(CXmlText& doc, const ST_VENDA* sale) {
    if (!sale->config.infCpl[0]) return 1;
    doc.Open("infAdic");
    doc.Elem("infCpl", sale->config.infCpl);
    doc.Close("infAdic");
    return 1;
}

int dwNFCeInsereFooter(CXmlText& doc, NFCeForm form) {
    doc.Close("infNFe");
    doc.Close("NFe");
    if (form == NFCeForm::OOBJ) doc.Close("enviNFe");
    return 1;
}

std::string NFCeDocument(ST_VENDA* sale, NFCeForm form) {
    CXmlText doc;
    dwNFCeInsereHeader(doc, &sale->config, form);
    dwNFCeInsereIDE(doc, &sale->config, form);
    dwNFCeInsereEMIT(doc, &sale->config);
    dwNFCeInsereDEST(doc, sale);
    if (dwNFCeInsereITENS(doc, sale, form) != 1) return std::string();
    dwNFCeInsereTOTAL(doc, sale);
    dwNFCeInsereTRANSP(doc, sale);
    dwNFCeInserePAGTO(doc, sale, form);
    dwNFCeInsereINFOADIC(doc, sale);
    dwNFCeInsereFooter(doc, form);
    return doc.Str();
}

std::string NFCeCancelEvent(const ST_NFCE_CONFIG* c, NFCeForm form, const char* chNFe,
                            const char* nProt, const char* xJust, const char* dhEvento) {
    const bool itworks = form == NFCeForm::ITWORKS;
    CXmlText doc;
    doc.Declaration("utf-8");
    if (itworks) {
        doc.Open("evento", "xmlns", kNFeNamespace, "versao", "1.00");
        const std::string id = std::string("ID110111") + chNFe + "01";
        doc.Open("infEvento", "Id", id.c_str());
    } else {
        doc.Open("envEvento", "versao", "1.00", "xmlns", kOOBJNamespace);
        doc.Elem("idLote", "1");
        doc.Open("evento");
        doc.Open("infEvento");
    }
    doc.Elem("cOrgao", c->cUF);
    if (itworks) doc.Elem("tpAmb", c->tpAmb);
    doc.Elem("CNPJ", c->CNPJ);
    doc.Elem("chNFe", chNFe);
    doc.Elem("dhEvento", dhEvento);
    doc.Elem("tpEvento", "110111");
    doc.Elem("nSeqEvento", "1");
    doc.Elem("verEvento", "1.00");
    if (itworks)
        doc.Open("detEvento", "versao", "1.00");
    else
        doc.Open("detEvento");
    doc.Elem("descEvento", "Cancelamento");
    doc.Elem("nProt", nProt);
    doc.Elem("xJust", xJust);
    doc.Close("detEvento");
    doc.Close("infEvento");
    doc.Close("evento");
    if (!itworks) doc.Close("envEvento");
    return doc.Str();
}

std::string NFCeVoiding(const ST_NFCE_CONFIG* c, NFCeForm form, const char* first, const char* last,
                        const char* serie, const char* xJust, const char* year) {
    const bool itworks = form == NFCeForm::ITWORKS;
    CXmlText doc;
    doc.Declaration("UTF-8");
    if (itworks) {
        doc.Open("inutNFe", "xmlns", kNFeNamespace, "versao", "3.10");
        char id[160];
        snprintf(id, sizeof id, "ID%s%s%s65%03d%09ld%09ld", c->cUF, year, c->CNPJ, atoi(serie),
                 atol(first), atol(last));
        doc.Open("infInut", "Id", id);
    } else {
        doc.Open("inutNFe", "xmlns", kOOBJNamespace);
        doc.Open("infInut");
    }
    doc.Elem("tpAmb", c->tpAmb);
    if (itworks) doc.Elem("xServ", "INUTILIZAR");
    doc.Elem("cUF", c->cUF);
    doc.Elem("ano", year);
    doc.Elem("CNPJ", c->CNPJ);
    if (itworks) doc.Elem("mod", "65");
    doc.Elem("serie", serie);
    doc.Elem("nNFIni", first);
    doc.Elem("nNFFin", last);
    doc.Elem("xJust", xJust);
    doc.Close("infInut");
    doc.Close("inutNFe");
    return doc.Str();
}

std::string NFCeStatusRequest(const ST_NFCE_CONFIG* c) {
    CXmlText doc;
    doc.Declaration("utf-8");
    doc.Open("consStatServ", "xmlns", kNFeNamespace, "versao", "3.10");
    doc.Elem("tpAmb", "2");
    doc.Elem("cUF", c->cUF);
    doc.Elem("xServ", "STATUS");
    doc.Close("consStatServ");
    return doc.Str();
}

bool WriteWholeFile(const char* path, const std::string& text) {
    return ReplaceFileAtomic(path, text.data(), text.size());
}

bool ReadWholeFile(const char* path, std::string* out) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    out->clear();
    char buf[65536];
    while (ok) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        out->append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return ok;
}

bool RemoveIfPresent(const char* path) { return unlink(path) == 0 || errno == ENOENT; }

bool CopyNextChild(CMarkup& x, const char* name, char* field, size_t width, std::string* value) {
    if (!x.FindChildElem(name)) return false;
    const std::string v = x.GetChildData();
    CopyReplyField(field, width, v.c_str());
    if (value != nullptr) *value = v;
    return true;
}

bool Descend(CMarkup& x, std::initializer_list<const char*> names) {
    for (const char* n : names) {
        if (!x.FindChildElem(n) || !x.IntoElem()) return false;
    }
    return true;
}

bool BatchInProcess(CMarkup& x, ST_NFCE_CONFIG* config) {
    if (!x.FindChildElem("cStat") || x.GetChildData() != "105") return false;
    SetField(config->cStat, "105");
    SetField(config->xMotivo, "Lote em Processamento");
    return true;
}

int ReadAnswer(CMarkup& x, std::initializer_list<const char*> path, const char* want, ST_NFCE_CONFIG* config,
               bool* found) {
    *found = Descend(x, path);
    if (!*found) return 1;
    std::string cStat;
    CopyNext(x, "cStat", config->cStat, &cStat);
    CopyNext(x, "xMotivo", config->xMotivo);
    return cStat == want ? 1 : 0;
}

int Unconfirmed(Logger* logger, int level, const std::string& root) {
    char line[160];
    FormatText(line, sizeof line, "Resposta do integrador sem confirma\xE7\xE3o da opera\xE7\xE3o: %.64s", root.c_str());
    if (logger != nullptr) logger->LogLine(line, static_cast<unsigned char>(level));
    return 0;
}

namespace {

struct tm LocalNow() {
    const time_t now = WallClock();
    struct tm t;
    localtime_r(&now, &t);
    return t;
}

}  // namespace

std::string LocalDateTime(const char* offset) {
    const struct tm t = LocalNow();
    char text[64];
    FormatText(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%s", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
               t.tm_hour, t.tm_min, t.tm_sec, offset != nullptr ? offset : "");
    return text;
}

std::string LocalYear2() {
    const struct tm t = LocalNow();
    char year[8];
    FormatText(year, sizeof year, "%02d", (t.tm_year + 1900) % 100);
    return year;
}

}  // namespace orvan

// NFC-e XML documents of the ITWORKS and OOBJ agents.
#include "integrators/document.h"

#include "util/atomic_file.h"
#include "util/xmlkit.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orvan {

const char kNFeNamespace[] = "http://www.portalfiscal.inf.br/nfe";
const char kOOBJNamespace[] = "urn:orvanlink:oobj:nfce";

namespace {

// "%lld.%0*lld" of a fixed-point count; a negative count keeps its sign in front.
std::string FixedPoint(int64_t v, int places) {
    const int64_t scale = places == 4 ? 10000 : 100;
    const bool neg = v < 0;
    const uint64_t a = neg ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    char buf[48];
    snprintf(buf, sizeof buf, "%s%" PRIu64 ".%0*" PRIu64, neg ? "-" : "", a / scale, places, a % scale);
    return buf;
}

}  // namespace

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

void CXmlText::Amount(const char* tag, int64_t centavos) { Elem(tag, FixedPoint(centavos, 2).c_str()); }
void CXmlText::Quantity(const char* tag, int64_t v) { Elem(tag, FixedPoint(v, 4).c_str()); }
void CXmlText::Rate(const char* tag, int32_t hundredths) { Elem(tag, FixedPoint(hundredths, 2).c_str()); }
void CXmlText::Rate4(const char* tag, int32_t v) { Elem(tag, FixedPoint(v, 4).c_str()); }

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
    const auto& d = sale->dest;
    if (!d.CNPJCPF[0] && !d.xNome[0]) return 1;
    doc.Open("dest");
    doc.Elem(strlen(d.CNPJCPF) > 11 ? "CNPJ" : "CPF", d.CNPJCPF);
    doc.Elem("xNome", d.xNome);
    WriteAddress(doc, "enderDest", d);
    doc.Elem("indIEDest", "9");
    doc.Close("dest");
    return 1;
}

namespace {

void WriteICMS(CXmlText& doc, const ST_NFCE_ITEM& it, bool simples) {
    const char* group;
    const char* code;
    switch (it.pICMS) {
    case -1: group = simples ? "ICMSSN500" : "ICMS60", code = simples ? "500" : "60"; break;
    case -2: group = simples ? "ICMSSN102" : "ICMS40", code = simples ? "103" : "40"; break;
    case -3: group = simples ? "ICMSSN102" : "ICMS40", code = simples ? "400" : "41"; break;
    default: group = simples ? "ICMSSN101" : "ICMS00", code = simples ? "101" : "00"; break;
    }
    doc.Open("ICMS");
    doc.Open(group);
    doc.Elem("orig", "0");
    doc.Elem(simples ? "CSOSN" : "CST", code);
    if (it.pICMS >= 0 || it.pICMS < -3) {
        if (simples) {
            doc.Rate("pCredSN", it.pICMS);
            doc.Amount("vCredICMSSN", it.vICMS);
        } else {
            doc.Elem("modBC", "3");
            doc.Amount("vBC", it.vProd);
            doc.Rate("pICMS", it.pICMS);
            doc.Amount("vICMS", it.vICMS);
        }
    }
    doc.Close(group);
    doc.Close("ICMS");
}

// One PIS or COFINS group (tax "PIS" or "COFINS"); returns its value in centavos.
int64_t WriteContribution(CXmlText& doc, const char* tax, const ST_NFCE_ITEM& it, int32_t rate) {
    const int cst = atoi(it.CST);
    const std::string t(tax);
    char cstText[16];
    snprintf(cstText, sizeof cstText, "%02d", cst);
    const char* kind = cst == 1 || cst == 2 ? "Aliq" : cst == 3 ? "Qtde" : cst >= 4 && cst <= 9 ? "NT" : "Outr";
    const std::string group = t + kind;
    int64_t v = 0;
    doc.Open(tax);
    doc.Open(group.c_str());
    doc.Elem("CST", cstText);
    if (cst == 3) {
        v = static_cast<int64_t>(static_cast<__int128>(it.qCom) * rate / 10000 / 100);
        doc.Quantity("qBCProd", it.qCom);
        doc.Rate4("vAliqProd", rate);
        doc.Amount(("v" + t).c_str(), v);
    } else if (cst < 4 || cst > 9) {
        v = static_cast<int64_t>(static_cast<__int128>(it.vProd) * rate / 10000);
        doc.Amount("vBC", it.vProd);
        doc.Rate(("p" + t).c_str(), rate);
        doc.Amount(("v" + t).c_str(), v);
    }
    doc.Close(group.c_str());
    doc.Close(tax);
    return v;
}

}  // namespace

int dwNFCeInsereITENS(CXmlText& doc, ST_VENDA* sale, NFCeForm form) {
    sale->vDesc = sale->vOutro = sale->vPIS = sale->vCOFINS = 0;
    const bool simples = sale->config.SimplesNacional == 1;
    int last = sale->nUltimoItem;
    if (last > NFCE_MAX_ITEM) last = NFCE_MAX_ITEM;
    int n = 0;
    for (int i = 1; i <= last; ++i) {
        const ST_NFCE_ITEM& it = sale->det[i];
        if (it.vProd <= 0) continue;
        const std::string nItem = std::to_string(++n);
        doc.Open("det", "nItem", nItem.c_str());
        doc.Open("prod");
        doc.Elem("cProd", it.cProd);
        doc.Elem("cEAN", it.cEAN);
        doc.Elem("xProd", it.xProd);
        doc.Elem("NCM", it.NCM);
        if (form == NFCeForm::ITWORKS && it.CEST[0]) doc.Elem("CEST", it.CEST);
        doc.Elem("CFOP", it.CFOP);
        doc.Elem("uCom", it.uCom);
        doc.Quantity("qCom", it.qCom);
        doc.Amount("vUnCom", it.vUnCom);
        doc.Amount("vProd", it.vProd);
        doc.Elem("cEANTrib", it.cEAN);
        doc.Elem("uTrib", it.uCom);
        doc.Quantity("qTrib", it.qCom);
        doc.Amount("vUnTrib", it.vUnCom);
        if (it.vDesc > 0) {
            doc.Amount("vDesc", it.vDesc);
            sale->vDesc += it.vDesc;
        }
        if (it.vOutro > 0) sale->vOutro += it.vOutro;
        doc.Elem("indTot", "1");
        doc.Close("prod");
        doc.Open("imposto");
        WriteICMS(doc, it, simples);
        sale->vPIS += WriteContribution(doc, "PIS", it, it.pPIS);
        sale->vCOFINS += WriteContribution(doc, "COFINS", it, it.pCOFINS);
        doc.Close("imposto");
        doc.Close("det");
    }
    return 1;
}

int dwNFCeInsereTOTAL(CXmlText& doc, const ST_VENDA* sale) {
    doc.Open("total");
    doc.Open("ICMSTot");
    // vBC and vProd repeat the document total, as the service expects them.
    doc.Amount("vBC", sale->vNF);
    doc.Amount("vICMS", sale->vICMS);
    doc.Amount("vICMSDeson", 0);
    doc.Amount("vBCST", 0);
    doc.Amount("vST", 0);
    doc.Amount("vProd", sale->vNF);
    doc.Amount("vFrete", 0);
    doc.Amount("vSeg", 0);
    doc.Amount("vDesc", sale->vDesc);
    doc.Amount("vII", 0);
    doc.Amount("vIPI", 0);
    doc.Amount("vPIS", sale->vPIS);
    doc.Amount("vCOFINS", sale->vCOFINS);
    doc.Amount("vOutro", 0);
    doc.Amount("vNF", sale->vNF);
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
    int count = sale->nPagamentos;
    if (count > NFCE_MAX_PAGAMENTOS) count = NFCE_MAX_PAGAMENTOS;
    for (int i = 0; i < count; ++i) {
        const ST_NFCE_PAGAMENTO& p = sale->detPag[i];
        if (p.vPag <= 0) continue;
        char tPag[16];
        snprintf(tPag, sizeof tPag, "%02d", atoi(p.tPag));
        doc.Open("pag");
        doc.Elem("tPag", tPag);
        doc.Amount("vPag", p.vPag);
        if (form == NFCeForm::ITWORKS && p.tBand[0]) {
            doc.Open("card");
            doc.Elem("tpIntegra", p.tpIntegra);
            doc.Elem("CNPJ", p.CNPJ);
            doc.Elem("tBand", p.tBand);
            doc.Elem("cAut", p.cAut);
            doc.Close("card");
        }
        doc.Close("pag");
    }
    return 1;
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
    dwNFCeInsereITENS(doc, sale, form);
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

}  // namespace orvan

#include "integrator_sim_itworks.h"

#include <pugixml.hpp>

#include <cstdio>
#include <ctime>

namespace orvan::sim {

namespace {

const char kNs[] = "http://www.portalfiscal.inf.br/nfe";

// In the order of ItworksMode.
const char* const kModeNames[] = {"accept", "reject", "contingency", "processing", "receipt",
                                  "monitor", "batch", "status", "unknown", "missing",
                                  "garbage", "short", "close"};


// The root element of the request as received, without the declaration.
std::string RootText(const ItworksRequest& r) {
    const size_t at = r.document.find("<" + r.root);
    return at == std::string::npos ? r.document : r.document.substr(at);
}

// Text of the first element of that name anywhere in the request ("" when none).
std::string Find(const ItworksRequest& r, const char* name) {
    pugi::xml_document doc;
    if (!doc.load_string(r.document.c_str())) return "";
    const pugi::xml_node n = doc.find_node([name](pugi::xml_node x) { return std::string(x.name()) == name; });
    return n.child_value();
}

std::string Key(const ItworksRequest& r) {
    pugi::xml_document doc;
    if (!doc.load_string(r.document.c_str())) return "";
    const std::string id = doc.document_element().child("infNFe").attribute("Id").value();
    return id.size() > 3 ? id.substr(3) : Find(r, "chNFe");
}

std::string Protocol(int serial) {
    char buf[32];
    snprintf(buf, sizeof buf, "1352600%08d", serial);
    return buf;
}

const char kSignature[] =
    "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
    "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
    "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/><Reference URI=\"#NFe\">"
    "<Transforms><Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
    "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
    "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
    "<DigestValue>Q29udGluZ2VuY2lh</DigestValue></Reference></SignedInfo>"
    "<SignatureValue>AAAA</SignatureValue><KeyInfo><X509Data><X509Certificate>AAAA</X509Certificate>"
    "</X509Data></KeyInfo></Signature>";

std::string InfProt(const ItworksRequest& r, const char* cStat, const char* xMotivo, int serial, bool withProt) {
    std::string s = "<protNFe versao=\"3.10\"><infProt><tpAmb>2</tpAmb><verAplic>SIM-1.0</verAplic><chNFe>" +
                    Key(r) + "</chNFe><dhRecbto>" + ReplyDateTime() + "</dhRecbto>";
    if (withProt) s += "<nProt>" + Protocol(serial) + "</nProt><digVal>U2ltdWxhZG8=</digVal>";
    return s + "<cStat>" + cStat + "</cStat><xMotivo>" + xMotivo + "</xMotivo></infProt></protNFe>";
}

std::string Event(const ItworksRequest& r, const char* cStat, const char* xMotivo, int serial, bool inner) {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe xmlns=\"" + std::string(kNs) +
                    "\" versao=\"1.00\">" + RootText(r);
    if (inner)
        s += "<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>SIM-1.0</verAplic><cOrgao>" +
             Find(r, "cOrgao") + "</cOrgao><cStat>" + cStat + "</cStat><xMotivo>" + xMotivo +
             "</xMotivo><chNFe>" + Find(r, "chNFe") + "</chNFe><tpEvento>110111</tpEvento>"
             "<nSeqEvento>1</nSeqEvento><dhRegEvento>" + ReplyDateTime() + "</dhRegEvento><nProt>" + Protocol(serial) +
             "</nProt></infEvento></retEvento>";
    return s + "</procEventoNFe>";
}

std::string Voiding(const ItworksRequest& r, const char* cStat, const char* xMotivo, bool inner) {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retInutNFe xmlns=\"" + std::string(kNs) +
                    "\" versao=\"3.10\">";
    if (inner)
        s += "<infInut><tpAmb>2</tpAmb><verAplic>SIM-1.0</verAplic><cStat>" + std::string(cStat) +
             "</cStat><xMotivo>" + xMotivo + "</xMotivo><cUF>" + Find(r, "cUF") + "</cUF></infInut>";
    return s + "</retInutNFe>";
}

std::string Status(const char* cStat, const char* xMotivo, bool inner) {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retConsStatServ xmlns=\"" + std::string(kNs) +
                    "\" versao=\"3.10\"><tpAmb>2</tpAmb><verAplic>SIM-1.0</verAplic>";
    if (inner) s += "<cStat>" + std::string(cStat) + "</cStat><xMotivo>" + xMotivo + "</xMotivo>";
    return s + "<cUF>35</cUF><dhRecbto>" + ReplyDateTime() + "</dhRecbto></retConsStatServ>";
}

std::string Processed(const ItworksRequest& r, int serial, bool inner) {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"" + std::string(kNs) +
                    "\" versao=\"3.10\">" + RootText(r);
    if (inner) s += InfProt(r, "100", "Autorizado o uso da NF-e", serial, true);
    return s + "</nfeProc>";
}

std::string Contingency(const ItworksRequest& r) {
    std::string nfe = RootText(r);
    const size_t tp = nfe.find("<tpEmis>");
    if (tp != std::string::npos) nfe.replace(tp, 9, "<tpEmis>9");
    const size_t end = nfe.rfind("</NFe>");
    if (end != std::string::npos) nfe.insert(end, kSignature);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><enviNFe xmlns=\"" + std::string(kNs) +
           "\" versao=\"3.10\"><idLote>1</idLote><indSinc>1</indSinc>" + nfe + "</enviNFe>";
}

}  // namespace

int NameIndex(const char* const* names, size_t count, const std::string& name) {
    for (size_t i = 0; i < count; ++i) {
        if (name == names[i]) return static_cast<int>(i);
    }
    return -1;
}

bool ParseNameList(const std::string& list, const char* const* names, size_t count, std::vector<int>* out,
                   std::string* bad) {
    size_t from = 0;
    for (;;) {
        const size_t comma = list.find(',', from);
        const std::string name = list.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        const int i = NameIndex(names, count, name);
        if (i < 0) {
            *bad = name;
            return false;
        }
        out->push_back(i);
        if (comma == std::string::npos) return true;
        from = comma + 1;
    }
}

std::string ReplyDateTime() {
    const time_t t = time(nullptr);
    struct tm tm;
    localtime_r(&t, &tm);
    char buf[40];
    strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S-03:00", &tm);
    return buf;
}

bool ParseItworksMode(const std::string& name, ItworksMode* mode) {
    const int i = NameIndex(kModeNames, sizeof kModeNames / sizeof kModeNames[0], name);
    if (i >= 0) *mode = static_cast<ItworksMode>(i);
    return i >= 0;
}

bool ParseItworksMessage(const Bytes& message, ItworksRequest* out) {
    const std::string text(message.begin(), message.end());
    ItworksRequest r;
    size_t from = 0;
    for (int i = 0; i < 6; ++i) {
        const size_t bar = text.find('|', from);
        if (bar == std::string::npos) return false;
        r.fields.push_back(text.substr(from, bar - from));
        from = bar + 1;
    }
    r.document = text.substr(from);
    pugi::xml_document doc;
    if (!doc.load_string(r.document.c_str()) || !doc.document_element()) return false;
    r.root = doc.document_element().name();
    *out = std::move(r);
    return true;
}

std::string ItworksAnswer(ItworksMode mode, const ItworksRequest& r, int serial) {
    const bool sale = r.root == "NFe", cancel = r.root == "evento", voiding = r.root == "inutNFe";
    switch (mode) {
    case ItworksMode::kAccept:
    case ItworksMode::kMissing: {
        const bool inner = mode == ItworksMode::kAccept;
        if (sale) return Processed(r, serial, inner);
        if (cancel) return Event(r, "135", "Evento registrado e vinculado a NF-e", serial, inner);
        if (voiding) return Voiding(r, "102", "Inutilizacao de numero homologado", inner);
        return Status("107", "Servico em Operacao", inner);
    }
    case ItworksMode::kReject:
        if (sale)
            return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retEnviNFe xmlns=\"" + std::string(kNs) +
                   "\" versao=\"3.10\"><tpAmb>2</tpAmb><verAplic>SIM-1.0</verAplic><cStat>104</cStat>"
                   "<xMotivo>Lote processado</xMotivo><cUF>35</cUF>" +
                   InfProt(r, "539", "Rejeicao: Duplicidade de NF-e", serial, false) + "</retEnviNFe>";
        if (cancel) return Event(r, "573", "Rejeicao: Duplicidade de evento", serial, true);
        if (voiding) return Voiding(r, "563", "Rejeicao: Ja existe pedido de inutilizacao", true);
        return Status("108", "Servico Paralisado Momentaneamente", true);
    case ItworksMode::kContingency:
        return sale ? Contingency(r) : r.document;
    case ItworksMode::kProcessing:
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retConsReciNFe xmlns=\"" + std::string(kNs) +
               "\" versao=\"3.10\"><tpAmb>2</tpAmb><cStat>105</cStat><xMotivo>Lote em processamento</xMotivo>"
               "</retConsReciNFe>";
    case ItworksMode::kReceipt:
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retConsReciNFe xmlns=\"" + std::string(kNs) +
               "\" versao=\"3.10\"><tpAmb>2</tpAmb><cStat>104</cStat><xMotivo>Lote processado</xMotivo>" +
               InfProt(r, "100", "Autorizado o uso da NF-e", serial, true) + "</retConsReciNFe>";
    case ItworksMode::kMonitor:
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retRFDMonitor><cStat>999</cStat>"
               "<xMotivo>Monitor do agente ocupado</xMotivo></retRFDMonitor>";
    case ItworksMode::kBatch:
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retEnviNFe xmlns=\"" + std::string(kNs) +
               "\" versao=\"3.10\"><cStat>103</cStat><xMotivo>Lote recebido com sucesso</xMotivo>"
               "<protNFe versao=\"3.10\"></protNFe></retEnviNFe>";
    case ItworksMode::kStatus:
        return Status("107", "Servico em Operacao", true);
    case ItworksMode::kUnknownRoot:
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><resposta><cStat>100</cStat>"
               "<xMotivo>Formato desconhecido</xMotivo></resposta>";
    case ItworksMode::kGarbage:
        return "ERRO 500: o agente nao conseguiu processar o pedido agora";
    case ItworksMode::kShort:
        return std::string(37, 'X');
    case ItworksMode::kClose:
        break;
    }
    return "";
}

ItworksResponder::ItworksResponder(std::vector<ItworksMode> modes) : modes_(std::move(modes)) {
    if (modes_.empty()) modes_.push_back(ItworksMode::kAccept);
}

bool ItworksResponder::RequestComplete(const Bytes& request) {
    // Cheap test first: a whole document ends with '>'.
    if (request.empty() || request.back() != '>') return false;
    ItworksRequest r;
    return ParseItworksMessage(request, &r);
}

Bytes ItworksResponder::Reply(const Bytes& request) {
    ItworksMode mode;
    size_t serial;
    {
        std::lock_guard<std::mutex> lock(mu_);
        serial = ++next_;
        mode = modes_[serial - 1 < modes_.size() ? serial - 1 : modes_.size() - 1];
    }
    ItworksRequest r;
    if (!ParseItworksMessage(request, &r) && mode != ItworksMode::kClose) mode = ItworksMode::kGarbage;
    const std::string answer = ItworksAnswer(mode, r, static_cast<int>(serial));
    return Bytes(answer.begin(), answer.end());
}

namespace {

int RunItworks(const std::vector<std::string>& args) {
    PeerProgram program("itworks");
    program.script().quietMs = 200;
    std::vector<ItworksMode> modes;
    std::vector<std::string> all = {"--port", "3737"};
    all.insert(all.end(), args.begin(), args.end());
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i] == "--answers" && i + 1 < all.size()) {
            std::vector<int> list;
            std::string bad;
            if (!ParseNameList(all[++i], kModeNames, sizeof kModeNames / sizeof kModeNames[0], &list, &bad))
                return program.Fail("unknown answer: " + bad);
            for (int m : list) modes.push_back(static_cast<ItworksMode>(m));
            continue;
        }
        if (!program.TakeOption(all, &i)) return program.Fail("unknown option: " + all[i]);
    }
    return program.Serve(std::make_shared<ItworksResponder>(modes));
}

}  // namespace

const Role& ItworksRole() {
    static const Role role = {
        "itworks",
        "  --answers M,M,...    one per exchange, the last repeating (default accept): accept,\n"
        "                       reject, contingency, processing, receipt, monitor, batch, status,\n"
        "                       unknown, missing, garbage, short, close\n"
        "  (port 3737 unless --port is given; silence and lateness: --mode silent, --delay)\n",
        RunItworks};
    return role;
}

}  // namespace orvan::sim

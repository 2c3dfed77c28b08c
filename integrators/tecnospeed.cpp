#include "integrators/tecnospeed.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <strings.h>

#include "core/orvanlink.h"
#include "integrators/contract.h"
#include "nfce/sale_file.h"
#include "util/base64.h"
#include "util/seams.h"
#include "util/text.h"

using namespace orvan;

namespace {

const char kPathBase[] = "/ManagerAPIWeb/nfce/";
const char kServiceStatus[] = "Servi\xE7o em Opera\xE7\xE3o";
const char kMsgNoStatusLine[] = "resposta sem linha de status HTTP";
const char kMsgNoHeaderEnd[] = "resposta sem o fim do cabe\xE7" "alho";
const char kMsgShortBody[] = "resposta menor que o Content-Length";
const char kMsgNot2xx[] = "TECNOSPEED: resposta HTTP sem sucesso: ";
const char kMsgNoLine[] = "TECNOSPEED: resposta sem linha de resultado";
const char kMsgException[] = "TECNOSPEED: ";
const char kMsgNoCredentials[] = "TECNOSPEED: falha ao codificar as credenciais";

// The value of a TX2 line or a body parameter in its safe form.
std::string Clean(const char* text, bool body) {
    std::string out;
    if (text == nullptr) return out;
    for (const char* p = text; *p != '\0'; ++p) {
        const char c = *p;
        out.push_back(c == '\r' || c == '\n' || (body && c == '&') ? ' ' : c);
    }
    return out;
}

// A header value: no CR or LF may start a header of its own.
std::string HeaderValue(const char* text) { return Clean(text, false); }

struct Tx2 {
    std::string* out;
    bool body;
    void Line(const char* text) {
        out->append(text);
        out->append("\r\n");
    }
    void Pair(const char* key, const char* value) {
        out->append(key);
        out->push_back('=');
        out->append(Clean(value, body));
        out->append("\r\n");
    }
};

void WritePis(Tx2& t, const PisValues& p, bool cofins) {
    t.Pair(cofins ? "CST_S06" : "CST_Q06", p.CST);
    switch (p.kind) {
    case PisKind::kNT: return;
    case PisKind::kQtde:
        t.Pair(cofins ? "qBCProd_S09" : "qBCProd_Q10", p.qBCProd);
        t.Pair(cofins ? "vAliqProd_S10" : "vAliqProd_Q11", p.rate);
        break;
    case PisKind::kAliq:
    case PisKind::kOutr:
        t.Pair(cofins ? "vBC_S07" : "vBC_Q07", p.vBC);
        t.Pair(cofins ? "pCOFINS_S08" : "pPIS_Q08", p.rate);
        break;
    }
    t.Pair(cofins ? "vCOFINS_S11" : "vPIS_Q09", p.value);
}

bool WriteItem(const ItemValues& v, void* context) {
    Tx2& t = *static_cast<Tx2*>(context);
    const ST_NFCE_ITEM& i = *v.item;
    char n[16];
    FormatText(n, sizeof n, "%d", v.nItem);
    t.Line("INCLUIRITEM");
    t.Pair("nItem_H02", n);
    t.Pair("cEAN_I03", i.cEAN);
    t.Pair("cProd_I02", i.cProd);
    t.Pair("xProd_I04", i.xProd);
    t.Pair("NCM_I05", i.NCM);
    t.Pair("CFOP_I08", i.CFOP);
    t.Pair("uCom_I09", i.uCom);
    t.Pair("qCom_I10", v.qCom);
    t.Pair("vUnCom_I10a", v.vUnCom);
    t.Pair("vProd_I11", v.vProd);
    t.Pair("cEANTrib_I12", i.cEAN);
    t.Pair("uTrib_I13", i.uCom);
    t.Pair("qTrib_I14", v.qCom);
    t.Pair("vUnTrib_I14a", v.vUnCom);
    if (v.hasDesc) t.Pair("vDesc_I17", v.vDesc);
    t.Line("indTot_I17b=1");
    t.Line("orig_N11=0");
    const bool simples = strcmp(v.icmsCstName, "CSOSN") == 0;
    t.Pair(simples ? "CSOSN_N12a" : "CST_N12", v.icmsCst);
    if (v.icms == IcmsKind::k00) {
        t.Line("modBC_N13=3");
        t.Pair("vBC_N15", v.icmsVBC);
        t.Pair("pICMS_N16", v.icmsRate);
        t.Pair("vICMS_N17", v.icmsValue);
    } else if (v.icms == IcmsKind::kSN101) {
        t.Pair("pCredSN_N29", v.icmsRate);
        t.Pair("vCredICMSSN_N30", v.icmsValue);
    }
    WritePis(t, v.pis, false);
    WritePis(t, v.cofins, true);
    t.Line("SALVARITEM");
    return true;
}

bool WritePayment(const PaymentValues& p, void* context) {
    Tx2& t = *static_cast<Tx2*>(context);
    t.Line("INCLUIRPARTE=YA");
    t.Pair("tPag_YA02", p.tPag);
    t.Pair("vPag_YA03", p.vPag);
    t.Line("SALVARPARTE=YA");
    return true;
}

void AppendParam(std::string* out, const char* name, const char* value, bool body) {
    out->append(name);
    out->push_back('=');
    out->append(body ? Clean(value, true) : tecnospeed::Encode(value));
}

// "grupo=...&CNPJ=...", percent-encoded: every query names the issuer so.
void AppendGroupAndCnpj(std::string* out, const ST_TECNOSPEED& s) {
    AppendParam(out, "grupo", s.Grupo, false);
    out->push_back('&');
    AppendParam(out, "CNPJ", s.CNPJ, false);
}

void LocalTime(struct tm* t) {
    const time_t now = WallClock();
    localtime_r(&now, t);
}

bool ReadsAs(const std::string& text, int value) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return atoi(text.c_str()) == value;
}

std::string FieldAt(const std::vector<std::string>& f, size_t i) { return i < f.size() ? f[i] : ""; }

// Cancel and voiding: a line whose second field begins with a digit carries
// something before the status.
int ReadEventLine(const std::string& line, int expected, ST_NFCE_CONFIG* config) {
    const std::vector<std::string> f = tecnospeed::SplitLine(line);
    const std::string second = FieldAt(f, 1);
    const bool shifted = !second.empty() && static_cast<unsigned char>(second[0]) <= '9';
    const std::string cStat = shifted ? second : FieldAt(f, 0);
    const std::string xMotivo = shifted ? FieldAt(f, 2) : second;
    if (config != nullptr) {
        CopyReplyField(config->cStat, cStat.c_str());
        CopyReplyField(config->xMotivo, xMotivo.c_str());
    }
    return ReadsAs(cStat, expected) ? 1 : 0;
}

struct Buffer {
    std::unique_ptr<char[]> data;
    explicit Buffer(size_t size) : data(new (std::nothrow) char[size]) {
        if (data) memset(data.get(), 0, size);
    }
};

// "Usuario:Senha" in Base64; empty when it cannot be encoded.
std::string Credentials(const ST_TECNOSPEED& s) {
    char plain[sizeof s.Usuario + sizeof s.Senha + 1];
    FormatText(plain, sizeof plain, "%s:%s", s.Usuario, s.Senha);
    int length = 0;
    char* encoded = base64(reinterpret_cast<const unsigned char*>(plain), static_cast<int>(strlen(plain)), &length);
    std::string out = encoded != nullptr ? std::string(encoded) : std::string();
    if (encoded != nullptr) {
        memset(encoded, 0, static_cast<size_t>(length));
        free(encoded);
    }
    memset(plain, 0, sizeof plain);
    return out;
}

}  // namespace

// ---- pure parts

namespace orvan::tecnospeed {

std::string Encode(const char* text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    if (text == nullptr) return out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != '\0'; ++p) {
        const unsigned char c = *p;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

int WriteTx2(ST_VENDA* venda, bool body, std::string* out) {
    Tx2 t{out, body};
    const ST_NFCE_CONFIG& c = venda->config;
    for (const char* line : {"formato=tx2", "numLote=0", "INCLUIR", "Id_A03=0", "versao_A02=3.10"}) t.Line(line);
    t.Pair("cUF_B02", c.cUF);
    t.Pair("cNF_B03", c.cNF);
    t.Pair("natOp_B04", c.natOp);
    t.Pair("indPag_B05", c.indPag);
    t.Pair("mod_B06", c.mod);
    t.Pair("serie_B07", c.serie);
    t.Pair("nNF_B08", c.nNF);
    t.Pair("dhEmi_B09", c.dhEmi);
    t.Line("tpNF_B11=1");
    t.Pair("idDest_B11a", c.idDest);
    t.Pair("cMunFG_B12", c.cMunFG);
    t.Pair("tpImp_B21", c.tpImp);
    t.Pair("tpEmis_B22", c.tpEmis);
    t.Pair("cDV_B23", c.cDV);
    t.Pair("tpAmb_B24", c.tpAmb);
    t.Pair("finNFe_B25", c.finNFe);
    t.Pair("indFinal_B25a", c.indFinal);
    // The service's fixed values, whatever the configuration says.
    t.Line("indPres_B25b=1");
    t.Line("procEmi_B26=0");
    t.Line("verProc_B27=000");

    t.Pair("CNPJ_C02", c.CNPJ);
    t.Pair("xNome_C03", c.xNome);
    t.Pair("xLgr_C06", c.xLgr);
    t.Pair("nro_C07", c.nro);
    t.Pair("xBairro_C09", c.xBairro);
    t.Pair("cMun_C10", c.cMun);
    t.Pair("xMun_C11", c.xMun);
    t.Pair("UF_C12", c.UF);
    t.Pair("CEP_C13", c.CEP);
    t.Pair("IE_C17", c.IE);
    t.Pair("CRT_C21", c.CRT);

    ConsumerValues d;
    GetConsumerValues(venda, &d);
    t.Pair(d.isCNPJ ? "CNPJ_E02" : "CPF_E03", d.document);
    t.Pair("xNome_E04", d.xNome);
    t.Pair("xLgr_E06", d.xLgr);
    t.Pair("nro_E07", d.nro);
    t.Pair("xBairro_E09", d.xBairro);
    t.Pair("cMun_E10", d.cMun);
    t.Pair("xMun_E11", d.xMun);
    t.Pair("UF_E12", d.UF);
    t.Pair("CEP_E13", d.CEP);

    if (WalkItems(venda, WriteItem, &t) != 1) return 0;
    WalkPayments(venda, WritePayment, &t);

    TotalValues v;
    GetTotalValues(venda, &v);
    t.Pair("vBC_W03", v.vBC);
    t.Pair("vICMS_W04", v.vICMS);
    t.Line("vICMSDeson_W04a=0.00");
    t.Line("vBCST_W05=0.00");
    t.Line("vST_W06=0.00");
    t.Pair("vProd_W07", v.vProd);
    t.Line("vFrete_W08=0.00");
    t.Line("vSeg_W09=0.00");
    t.Pair("vDesc_W10", v.vDesc);
    t.Line("vII_W11=0.00");
    t.Line("vIPI_W12=0.00");
    t.Pair("vPIS_W13", v.vPIS);
    t.Pair("vCOFINS_W14", v.vCOFINS);
    t.Line("vOutro_W15=0.01");
    t.Pair("vNF_W16", v.vNF);
    t.Line("modFrete_X02=9");
    if (c.infCpl[0] != '\0') {
        t.Line("INCLUIRPARTE=Z01");
        t.Pair("infCpl_Z03", c.infCpl);
        t.Line("SALVARPARTE=Z01");
    }
    t.Line("");
    t.Line("SALVAR");
    return 1;
}

std::string Request(const ST_TECNOSPEED& s, const char* authorization, const std::string& target,
                    const std::string* body) {
    std::string out = target;
    out.append(" HTTP/1.1\r\nContent-Type: text\r\nHost: ");
    out.append(HeaderValue(s.IP));
    out.push_back(':');
    out.append(HeaderValue(s.PORTA));
    out.append("\r\nAuthorization: Basic ");
    out.append(authorization);
    out.append("\r\nConnection: close\r\n");
    if (body != nullptr) {
        char length[48];
        FormatText(length, sizeof length, "Content-Length: %zu\r\n", body->size());
        out.append(length);
    }
    // An empty line and one CR LF more, as the service has always received.
    out.append("\r\n\r\n");
    if (body != nullptr) out.append(*body);
    return out;
}

void SendTarget(const ST_TECNOSPEED& s, const std::string& tx2, std::string* target, std::string* body) {
    *target = "POST ";
    target->append(kPathBase);
    target->append("envia");
    body->clear();
    if (s.NeverStop == 1) {
        body->append("arquivo=");
        body->append(tx2);
        return;
    }
    target->push_back('?');
    AppendGroupAndCnpj(target, s);
    target->push_back('&');
    AppendParam(target, "arquivo", tx2.c_str(), false);
}

void CancelTarget(const ST_TECNOSPEED& s, const char* chNFe, const char* xJust, const char* dhevento,
                  std::string* target, std::string* body) {
    *target = "POST ";
    target->append(kPathBase);
    target->append("cancela");
    body->clear();
    const bool inBody = s.NeverStop == 1;
    std::string* p = inBody ? body : target;
    if (!inBody) p->push_back('?');
    AppendParam(p, "Chavenota", chNFe, inBody);
    p->push_back('&');
    AppendParam(p, "CNPJ", s.CNPJ, inBody);
    p->push_back('&');
    AppendParam(p, "Justificativa", xJust, inBody);
    p->push_back('&');
    AppendParam(p, "dhevento", dhevento, inBody);
    if (inBody) return;
    p->push_back('&');
    AppendGroupAndCnpj(p, s);
}

void VoidTarget(const ST_TECNOSPEED& s, int year, const char* serie, const char* first, const char* last,
                const char* xJust, std::string* target, std::string* body) {
    *target = "POST ";
    target->append(kPathBase);
    target->append("inutiliza");
    body->clear();
    const bool inBody = s.NeverStop == 1;
    std::string* p = inBody ? body : target;
    if (!inBody) p->push_back('?');
    char ano[16];
    FormatText(ano, sizeof ano, "%02d", year);
    AppendParam(p, "Ano", ano, inBody);
    p->push_back('&');
    AppendParam(p, "Serie", serie, inBody);
    p->push_back('&');
    AppendParam(p, "NFIni", first, inBody);
    p->push_back('&');
    AppendParam(p, "NFFin", last, inBody);
    p->push_back('&');
    AppendParam(p, "Justificativa", xJust, inBody);
    p->append("&Modelo=65");
    if (inBody) return;
    p->push_back('&');
    AppendGroupAndCnpj(p, s);
}

std::string StatusTarget(const ST_TECNOSPEED& s) {
    std::string target = "GET ";
    target.append(kPathBase);
    target.append("consulta");
    if (s.NeverStop == 1) return target;
    target.append("?limite=1&");
    AppendGroupAndCnpj(&target, s);
    return target;
}

std::string DadosTarget(const ST_TECNOSPEED& s, const char* chNFe) {
    std::string target = "GET ";
    target.append(kPathBase);
    target.append("consulta?Filtro=chave");
    // The key is our own digits; encoded all the same, it stays in its value.
    target.append(s.NeverStop == 1 ? "=" : "%3D");
    target.append(Encode(chNFe));
    target.append("&Campos=nprotenvio,dtautorizacao");
    if (s.NeverStop == 1) return target;
    target.push_back('&');
    AppendGroupAndCnpj(&target, s);
    return target;
}

int ReadReply(const char* text, size_t length, HttpReply* out, const char** why) {
    *out = HttpReply();
    const std::string reply(text, length);
    if (reply.compare(0, 7, "HTTP/1.") != 0 || reply.size() < 12 || reply[8] != ' ') {
        *why = kMsgNoStatusLine;
        return 0;
    }
    for (int i = 9; i < 12; ++i) {
        if (reply[i] < '0' || reply[i] > '9') {
            *why = kMsgNoStatusLine;
            return 0;
        }
        out->status = out->status * 10 + (reply[i] - '0');
    }
    const size_t end = reply.find("\r\n\r\n");
    if (end == std::string::npos) {
        *why = kMsgNoHeaderEnd;
        return 0;
    }
    const size_t bodyAt = end + 4;
    // Content-Length, when given, must be there whole.
    for (size_t at = reply.find("\r\n") + 2; at < end;) {
        size_t eol = reply.find("\r\n", at);
        if (eol > end) eol = end;
        if (strncasecmp(reply.c_str() + at, "Content-Length:", 15) == 0) {
            const unsigned long long wanted = strtoull(reply.c_str() + at + 15, nullptr, 10);
            if (reply.size() - bodyAt < wanted) {
                *why = kMsgShortBody;
                return 0;
            }
        }
        at = eol + 2;
    }
    // The result line: the first line of the body that is not empty.
    for (size_t at = bodyAt; at < reply.size();) {
        size_t eol = reply.find_first_of("\r\n", at);
        if (eol == std::string::npos) eol = reply.size();
        if (eol > at) {
            out->hasLine = true;
            out->line = reply.substr(at, eol - at);
            break;
        }
        at = eol + 1;
    }
    return 1;
}

std::vector<std::string> SplitLine(const std::string& line) {
    std::vector<std::string> fields;
    size_t at = 0;
    for (;;) {
        const size_t comma = line.find(',', at);
        fields.push_back(line.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos) return fields;
        at = comma + 1;
    }
}

}  // namespace orvan::tecnospeed

// ---- the back-end

CTECNOSPEED::CTECNOSPEED(Logger* logger, int logLevel) : m_pLogger(logger), m_iLogLevel(logLevel) {}

CTECNOSPEED::~CTECNOSPEED() = default;

void CTECNOSPEED::Log(const char* text) const {
    if (m_pLogger != nullptr) m_pLogger->LogLine(text, static_cast<unsigned char>(m_iLogLevel));
}

bool CTECNOSPEED::Exception(const std::string& line) const {
    if (line.compare(0, 9, "EXCEPTION") != 0) return false;
    std::string text = kMsgException;
    text += line;
    Log(text.c_str());
    return true;
}

int CTECNOSPEED::dwLerDados(ST_TECNOSPEED* s) {
    memset(s, 0, sizeof *s);
    CopyField(s->IP, "127.0.0.1");
    CopyField(s->PORTA, "8081");
    char timeout[129] = "";
    char neverStop[129] = "";
    const SettingField fields[] = {
        {"IP", s->IP, sizeof s->IP},
        {"PORTA", s->PORTA, sizeof s->PORTA},
        {"TIMEOUT_SOCKET", timeout, sizeof timeout},
        {"Usuario", s->Usuario, sizeof s->Usuario},
        {"Senha", s->Senha, sizeof s->Senha},
        {"Grupo", s->Grupo, sizeof s->Grupo},
        {"CNPJ", s->CNPJ, sizeof s->CNPJ},
        {"NeverStop", neverStop, sizeof neverStop},
        {"UrlConsulta", s->UrlConsulta, sizeof s->UrlConsulta},
        {"cIdToken", s->cIdToken, sizeof s->cIdToken},
        {"CSC", s->CSC, sizeof s->CSC},
    };
    const bool read = ReadServiceSettings(m_pLogger, "TECNOSPEED", fields, sizeof fields / sizeof fields[0]);
    s->TIMEOUT_SOCKET = atoi(timeout);
    s->NeverStop = neverStop[0] == 'S' || neverStop[0] == 's' ? 1 : 0;
    memset(neverStop, 0, sizeof neverStop);
    return read ? 1 : 0;
}

int CTECNOSPEED::dwEnviarHTTP(const ST_TECNOSPEED& s, const std::string& target, const std::string* body,
                              bool needLine, std::string* line) {
    const std::string auth = Credentials(s);
    if (auth.empty()) {
        Log(kMsgNoCredentials);
        return 0;
    }
    std::string request = tecnospeed::Request(s, auth.c_str(), target, body);
    // What the log sees: the same request with the credentials masked.
    const std::string view = tecnospeed::Request(s, "***", target, body);
    Buffer reply(kReplyBufferSize);
    if (!reply.data) return 0;
    ExchangeRequest r{};
    r.ip = s.IP;
    r.port = s.PORTA;
    r.timeoutSeconds = s.TIMEOUT_SOCKET;
    r.message = request.data();
    r.length = static_cast<int>(request.size());
    r.logView = view.data();
    r.logViewLength = static_cast<int>(view.size());
    const int exchanged = Exchange(m_pLogger, m_iLogLevel, r, reply.data.get(), kReplyBufferSize);
    std::fill(request.begin(), request.end(), '\0');
    if (exchanged != 1) return exchanged;

    tecnospeed::HttpReply parsed;
    const char* why = nullptr;
    if (tecnospeed::ReadReply(reply.data.get(), strnlen(reply.data.get(), kReplyBufferSize), &parsed, &why) != 1) {
        std::string text = "TECNOSPEED: ";
        text += why;
        Log(text.c_str());
        return 0;
    }
    if (parsed.status < 200 || parsed.status > 299) {
        char text[96];
        FormatText(text, sizeof text, "%s%d", kMsgNot2xx, parsed.status);
        Log(text);
        return 0;
    }
    if (needLine && !parsed.hasLine) {
        Log(kMsgNoLine);
        return 0;
    }
    if (line != nullptr) *line = parsed.line;
    return 1;
}

int CTECNOSPEED::dwEnviaNFCE(ST_VENDA* venda) {
    if (venda == nullptr) return 0;
    ST_TECNOSPEED s;
    if (dwLerDados(&s) != 1) {
        Log(kMsgSettingsUnreadable);
        return -1;
    }
    ST_NFCE_CONFIG& c = venda->config;
    if (dwNFCeMontaChaveAcesso(&c) != 1) return 0;
    std::string tx2;
    if (tecnospeed::WriteTx2(venda, s.NeverStop == 1, &tx2) != 1) return 0;
    std::string target, body;
    tecnospeed::SendTarget(s, tx2, &target, &body);
    SetQrInputs(venda);

    std::string line;
    const int exchanged = dwEnviarHTTP(s, target, s.NeverStop == 1 ? &body : nullptr, true, &line);
    if (exchanged != 1) return exchanged;
    CopySettingsToConfig(&c, s.cIdToken, s.UrlConsulta);

    if (Exception(line)) return 0;
    const std::vector<std::string> f = tecnospeed::SplitLine(line);
    // A reply for another document changes nothing.
    if (FieldAt(f, 0) != std::string(c.cNF, strnlen(c.cNF, 8))) return -29;
    if (FieldAt(f, 1) != std::string(c.chNFe)) return -30;
    CopyReplyField(c.cStat, FieldAt(f, 2).c_str());
    CopyReplyField(c.xMotivo, FieldAt(f, 3).c_str());
    if (!ReadsAs(FieldAt(f, 2), 100)) return 0;

    // The protocol comes from a query of its own; without it the note stands
    // in contingency.
    char nProt[sizeof c.nProt] = "";
    char dhRecbto[sizeof c.dhRecbto] = "";
    dwDadosAutorizacao(c.chNFe, nProt, dhRecbto);
    if (nProt[0] != '\0') SetField(c.nProt, nProt);
    if (dhRecbto[0] != '\0') SetField(c.dhRecbto, dhRecbto);
    ApplyContingency(&c, 1);
    MontaQRCodeV100(&c, s.CSC, m_pLogger, m_iLogLevel);
    return 1;
}

int CTECNOSPEED::dwDadosAutorizacao(const char* chNFe, char* nProt, char* dhRecbto) {
    ST_TECNOSPEED s;
    dwLerDados(&s);
    std::string line;
    const int result = dwEnviarHTTP(s, tecnospeed::DadosTarget(s, chNFe), nullptr, true, &line);
    if (result != 1) return result;
    if (Exception(line)) return 0;
    const std::vector<std::string> f = tecnospeed::SplitLine(line);
    if (nProt != nullptr && !FieldAt(f, 0).empty()) CopyText(nProt, 33, FieldAt(f, 0).c_str());
    if (dhRecbto != nullptr && !FieldAt(f, 1).empty()) CopyText(dhRecbto, 33, FieldAt(f, 1).c_str());
    return 1;
}

int CTECNOSPEED::dwCancelarNFCE(const char*, const char*, const char* chNFe, const char*, const char* xJust,
                                ST_NFCE_CONFIG* config) {
    ST_TECNOSPEED s;
    dwLerDados(&s);
    struct tm t;
    LocalTime(&t);
    char dhevento[32];
    FormatText(dhevento, sizeof dhevento, "%04d-%02d-%02dT%02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
               t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    std::string target, body;
    tecnospeed::CancelTarget(s, chNFe, xJust, dhevento, &target, &body);
    std::string line;
    const int result = dwEnviarHTTP(s, target, s.NeverStop == 1 ? &body : nullptr, true, &line);
    if (result != 1) return result;
    const int read = ReadEventLine(line, 135, config);
    return Exception(line) ? 0 : read;
}

int CTECNOSPEED::dwInutilizarNFCe(const char* first, const char* last, const char* serie, const char* xJust,
                                  ST_NFCE_CONFIG* config) {
    ST_TECNOSPEED s;
    dwLerDados(&s);
    struct tm t;
    LocalTime(&t);
    const int year = t.tm_year > 99 ? t.tm_year - 100 : t.tm_year;
    std::string target, body;
    tecnospeed::VoidTarget(s, year, serie, first, last, xJust, &target, &body);
    std::string line;
    const int result = dwEnviarHTTP(s, target, s.NeverStop == 1 ? &body : nullptr, true, &line);
    if (result != 1) return result;
    const int read = ReadEventLine(line, 102, config);
    return Exception(line) ? 0 : read;
}

int CTECNOSPEED::dwVerificaServidor(char* output, ST_NFCE_CONFIG* config) {
    ST_TECNOSPEED s;
    dwLerDados(&s);
    const int result = dwEnviarHTTP(s, tecnospeed::StatusTarget(s), nullptr, false, nullptr);
    if (result != 1) return result;
    if (output != nullptr) CopyText(output, 4, "107");
    if (config != nullptr) {
        SetField(config->cStat, "107");
        SetField(config->xMotivo, kServiceStatus);
    }
    return 1;
}

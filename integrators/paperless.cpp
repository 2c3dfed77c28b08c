/*
 * Turns a point-of-sale operation into a framed text request, exchanges it with the configured
 * service and maps the reply back onto the sale's record. An operation that talks to the service
 * reads its settings afresh, puts the values in safe form, frames them and hands the frame to
 * dwProcessarMensagem, which parses the reply and picks its handler by operation code. The Sessao
 * number links operations through the configuration file: configure, cancel and sequence store a
 * new one after success, and a later send reads it back. A send sets its date before writing the
 * document, because the first record carries it.
 */
#include "integrators/paperless.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

#include "core/orvanlink.h"
#include "integrators/contract.h"
#include "nfce/sale_file.h"
#include "util/seams.h"
#include "util/text.h"
#include "util/xmlkit.h"

using namespace orvan;

namespace {

// Both markers are four characters long, and Safe and ReadReply rely on that length in their
// literal counts and in offsets 4 and 5 of the code digits.
const char kBegin[] = "@**@";
const char kEnd[] = "*@@*";
const char kMsgSessaoSaved[] = "XML DE CONFIGURA\xC7\xC3O ATUALIZADO COM SUCESSO";
const char kMsgSessaoNotSaved[] = "ERRO AO GRAVAR O XML DE CONFIGURA\xC7\xC3O";
const char kMsgNotAReply[] = "PAPERLESS: resposta fora do formato do servi\xE7o";
const char kMsgBadKey[] = "PAPERLESS: chave de acesso inv\xE1lida na resposta: ";
const char kMsgBadDate[] = "PAPERLESS: data do servidor fora do formato, usada a hora local: ";
const char kMsgVoidNotSent[] = "PAPERLESS: inutiliza\xE7\xE3o n\xE3o enviada (o servi\xE7o n\xE3o a recebe)";
const char kServiceStatus[] = "Servi\xE7o em Opera\xE7\xE3o";

// ---- record writers

struct Record {
    // Borrowed from the caller: fields land in this string as the calls are made, and the line
    // stays open until End. Fields are told apart by position alone, so a value that does not
    // exist still needs its semicolon.
    std::string* out;
    explicit Record(std::string* o, const char* tag) : out(o) { out->append(tag); }
    // One field after the tag: ";" and the value in its safe form.
    Record& F(const char* value) {
        out->push_back(';');
        out->append(paperless::Safe(value));
        return *this;
    }
    Record& Empty(int count = 1) {
        out->append(static_cast<size_t>(count), ';');
        return *this;
    }
    void End() { out->push_back('\n'); }
};

void WriteIde(const ST_NFCE_CONFIG& c, std::string* out) {
    Record(out, "ID").F(c.cUF).F(c.cNF).F(c.natOp).F(c.mod).F(c.serie).F(c.nNF).F(c.dhEmi).Empty().F("1")
        .F(c.cMunFG).Empty().F(c.tpImp).F(c.tpEmis).F(c.indPag).F(c.cDV).F(c.tpAmb).F(c.finNFe).F("0")
        .F(c.verProc).F(c.idDest).F(c.indFinal).F(c.indPres).End();
}

void WriteEmit(const ST_NFCE_CONFIG& c, std::string* out) {
    Record(out, "DE").F(c.CNPJ).F(c.xNome).Empty().F(c.xLgr).F(c.nro).Empty().F(c.xBairro).F(c.cMun).F(c.xMun)
        .F(c.UF).F(c.CEP).Empty(3).F(c.IE).Empty(3).F(c.CRT).End();
}

void WriteDest(const ST_VENDA* venda, std::string* out) {
    ConsumerValues d;
    GetConsumerValues(venda, &d);
    if (!d.present) return;
    Record(out, "DT").F(d.document).F(d.xNome).F(d.xLgr).F(d.nro).Empty().F(d.xBairro).F(d.cMun).F(d.xMun)
        .F(d.UF).F(d.CEP).Empty(6).F("9").Empty().End();
}

void WriteIcms(const ItemValues& v, std::string* out) {
    switch (v.icms) {
    case IcmsKind::k00:
        Record(out, "IC00").F("0").F("00").F("3").F(v.icmsVBC).F(v.icmsRate).F(v.icmsValue).End();
        return;
    case IcmsKind::kSN101: Record(out, "IC101").F("0").F("101").F(v.icmsRate).F(v.icmsValue).End(); return;
    case IcmsKind::k60: Record(out, "IC60").F("0").F("60").Empty(2).End(); return;
    case IcmsKind::kSN500: Record(out, "IC500").F("0").F("500").Empty(2).End(); return;
    case IcmsKind::k40: Record(out, "IC40").F("0").F(v.icmsCst).Empty(2).End(); return;
    case IcmsKind::kSN102: Record(out, "IC102").F("0").F(v.icmsCst).End(); return;
    }
}

// PIS or COFINS, only for a rate above zero.
void WritePis(const char* tag, int32_t rate, const PisValues& p, std::string* out) {
    if (rate <= 0) return;
    Record r(out, tag);
    r.F(p.CST);
    // Every kind fills six fields after the tag: the code, a base and rate pair, a quantity and
    // rate pair, and the value. kQtde leaves the first pair blank, kAliq and kOutr the second, and
    // kNT everything but the code.
    switch (p.kind) {
    case PisKind::kQtde: r.Empty(2).F(p.qBCProd).F(p.rate).F(p.value); break;
    case PisKind::kNT: r.Empty(5); break;
    case PisKind::kAliq:
    case PisKind::kOutr: r.F(p.vBC).F(p.rate).Empty(2).F(p.value); break;
    }
    r.End();
}

// Callback of WalkItems; context must be the string given to that walk. One item becomes a DI
// line, its tax lines and a closing DF line. A missing discount is a blank field, not a zero
// amount.
bool WriteItem(const ItemValues& v, void* context) {
    std::string* out = static_cast<std::string*>(context);
    const ST_NFCE_ITEM& i = *v.item;
    Record(out, "DI").F(i.cProd).F(i.cEAN).F(i.xProd).F(i.NCM).Empty(2).F(i.CFOP).F(i.uCom).F(v.qCom).F(v.vUnCom)
        .F(v.vProd).F(i.cEAN).F(i.uCom).F(v.qCom).F(v.vUnCom).Empty(2).F(v.hasDesc ? v.vDesc : "").F("1").Empty(6)
        .End();
    WriteIcms(v, out);
    WritePis("PIS", i.pPIS, v.pis, out);
    WritePis("CF", i.pCOFINS, v.cofins, out);
    out->append("DF\n");
    return true;
}

void WriteTotal(const ST_VENDA* venda, std::string* out) {
    TotalValues t;
    GetTotalValues(venda, &t);
    Record(out, "TOIC").F(t.vNF).F(t.vICMS).F(t.zero).F(t.zero).F(t.vNF).F(t.zero).F(t.zero).F(t.vDesc).F(t.zero)
        .F(t.zero).F(t.vPIS).F(t.vCOFINS).F(t.zero).F(t.vNF).Empty().F(t.zero).End();
}

bool WritePayment(const PaymentValues& p, void* context) {
    std::string* out = static_cast<std::string*>(context);
    // No End here: the line stays open, and WriteDocument supplies the break itself when an IA
    // record follows.
    Record(out, "PG").F(p.tPag).F(p.vPag).Empty(4);
    return true;
}

// ---- reply fields

// A reply text quoted in a log line: a line break would start a line of its own.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

std::string FieldAt(const std::vector<std::string>& fields, size_t i) { return i < fields.size() ? fields[i] : ""; }

bool IsDigits(const std::string& text, size_t length) {
    if (text.size() != length) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

struct Buffer {
    std::unique_ptr<char[]> data;
    explicit Buffer(size_t size) : data(new (std::nothrow) char[size]) {
        // Zeroed so that the reply parser, which searches for a NUL-terminated text, finds an end
        // after a short reply. A failed allocation leaves data null for the caller to test.
        if (data) memset(data.get(), 0, size);
    }
};

void LocalDate(char* out, size_t cap) {
    const time_t now = WallClock();
    struct tm t;
    localtime_r(&now, &t);
    FormatText(out, cap, "%04d-%02d-%02dT%02d:%02d:%02d%s", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
               t.tm_min, t.tm_sec, "-03:00");
}

}  // namespace

// ---- pure parts

namespace orvan::paperless {

std::string Safe(const char* text) {
    std::string out;
    if (text == nullptr) return out;
    for (const char* p = text; *p != '\0';) {
        // Markers are tested before single characters, and four spaces replace four characters, so
        // the length never changes: "a;b" becomes "a b", and "@**@" four spaces.
        if (strncmp(p, kBegin, 4) == 0 || strncmp(p, kEnd, 4) == 0) {
            out.append(4, ' ');
            p += 4;
            continue;
        }
        const char c = *p++;
        out.push_back(c == ';' || c == '\t' || c == '\r' || c == '\n' ? ' ' : c);
    }
    return out;
}

void AppendFrame(std::string* out, int code, const std::vector<std::string>& fields) {
    out->append(kBegin);
    out->push_back(static_cast<char>('0' + code));
    for (size_t i = 0; i < fields.size(); ++i) {
        out->push_back('\t');
        out->append(fields[i]);
    }
    // The last value must not join the end marker: "*@@" + "*@@*" would end
    // the frame early, "@*" + "*@@*" hold a start marker.
    for (const char* tail : {"*@@", "@*"}) {
        const size_t n = strlen(tail);
        // The size test keeps the comparison inside the last value, away from the tab before it. A
        // last value "7*@@" goes out as "7" and three spaces, its length kept.
        if (!fields.empty() && fields.back().size() >= n && out->compare(out->size() - n, n, tail) == 0)
            out->replace(out->size() - n, n, n, ' ');
    }
    out->append(kEnd);
}

int WriteDocument(ST_VENDA* venda, std::string* out) {
    WriteIde(venda->config, out);
    WriteEmit(venda->config, out);
    WriteDest(venda, out);
    // A failed walk returns with the ID, DE and perhaps DT and item records already in out, so the
    // caller must throw the text away, as dwEnviaNFCE does.
    if (WalkItems(venda, WriteItem, out) != 1) return 0;
    WriteTotal(venda, out);
    out->append("TR;9;\n");
    WalkPayments(venda, WritePayment, out);
    if (venda->config.infCpl[0] != '\0') {
        out->append("\nIA;");
        out->append(Safe(venda->config.infCpl));
    }
    return 1;
}

bool ReadReply(const char* text, Reply* out) {
    out->code = -1;
    out->fields.clear();
    // The tests run left to right and stop at the first mismatch, so a text shorter than six
    // characters is not read past its NUL.
    if (text == nullptr || strncmp(text, kBegin, 4) != 0 || text[4] < '0' || text[4] > '9' || text[5] < '0' ||
        text[5] > '9')
        return false;
    const char* end = strstr(text, kEnd);
    if (end == nullptr) return false;
    out->code = (text[4] - '0') * 10 + (text[5] - '0');
    // The code field, then the others; empty fields vanish.
    bool first = true;
    // The first piece holds the start marker and the code and is skipped. "@**@00\t100
    // OK\t\tABC*@@*" gives code 0 and the fields "100 OK" and "ABC"; the blank between them is
    // gone, so an index counts filled fields, not tabs.
    for (const char* p = text; p < end;) {
        const char* tab = static_cast<const char*>(memchr(p, '\t', static_cast<size_t>(end - p)));
        const char* stop = tab == nullptr ? end : tab;
        if (stop > p) {
            if (!first) out->fields.emplace_back(p, static_cast<size_t>(stop - p));
            first = false;
        }
        p = stop + (tab == nullptr ? 0 : 1);
    }
    return true;
}

bool DateShaped(const char* text) {
    static const char kShape[] = "dddd-dd-ddTdd:dd:dd";
    // A NUL fails the comparison at its own position, so short text ends the loop there. Only the
    // form is tested, not the range of a month or hour, and what follows the seconds is ignored.
    for (int i = 0; kShape[i] != '\0'; ++i) {
        const char c = text[i];
        if (kShape[i] == 'd' ? c < '0' || c > '9' : c != kShape[i]) return false;
    }
    return true;
}

}  // namespace orvan::paperless

// ---- the back-end

CPAPERLESS::CPAPERLESS(Logger* logger, int logLevel) : m_pLogger(logger), m_iLogLevel(logLevel) {}

CPAPERLESS::~CPAPERLESS() = default;

void CPAPERLESS::Log(const char* text) const {
    if (m_pLogger != nullptr) m_pLogger->LogLine(text, static_cast<unsigned char>(m_iLogLevel));
}

int CPAPERLESS::dwLerDados(ST_PAPERLESS* s) {
    // Zeroing first makes each setting without a default an empty string. The defaults must come
    // before the read, so that values from the file replace them.
    memset(s, 0, sizeof *s);
    CopyField(s->IP, "127.0.0.1");
    CopyField(s->PORTA, "5500");
    CopyField(s->Modo, "0");
    char timeout[129] = "";
    const SettingField fields[] = {
        {"IP", s->IP, sizeof s->IP},         {"PORTA", s->PORTA, sizeof s->PORTA},
        {"TIMEOUT_SOCKET", timeout, sizeof timeout}, {"Modo", s->Modo, sizeof s->Modo},
        {"CNPJ", s->CNPJ, sizeof s->CNPJ},   {"Loja", s->Loja, sizeof s->Loja},
        {"PDV", s->PDV, sizeof s->PDV},      {"Sessao", s->Sessao, sizeof s->Sessao},
    };
    const bool read = ReadServiceSettings(m_pLogger, "PAPERLESS", fields, sizeof fields / sizeof fields[0]);
    s->TIMEOUT_SOCKET = atoi(timeout);
    return read ? 1 : 0;
}

void CPAPERLESS::dwGeraSessao(char* out, size_t cap) {
    // Zero padding gives the number a width of five, 42 becoming "00042", which with its NUL fills
    // the callers' six-byte buffers.
    FormatText(out, cap, "%05d", static_cast<int>(RandomBelow(99999)));
}

void CPAPERLESS::vAtualizaSessao(const char* sessao) {
    char path[64];
    FormatText(path, sizeof path, "./%s", CONFIG_FILE_NAME);
    CMarkup xml;
    if (!xml.Load(path) || !xml.FindElem("ORVAN") || !xml.IntoElem() || !xml.FindElem("NAO_FISCAL") ||
        !xml.IntoElem() || !xml.FindElem("NFCE") || !xml.IntoElem() || !xml.FindElem("PAPERLESS")) {
        if (m_pLogger != nullptr) m_pLogger->LogLine(kMsgConfigNotOpened, 1);
        return;
    }
    // A missing Sessao element is not added.
    if (xml.FindChildElem("Sessao") && (!xml.SetChildData(sessao) || !xml.Save(path))) {
        if (m_pLogger != nullptr) m_pLogger->LogLine(kMsgSessaoNotSaved, 1);
        return;
    }
    if (m_pLogger != nullptr) m_pLogger->LogLine(kMsgSessaoSaved, 1);
}

int CPAPERLESS::dwProcessarMensagem(int code, const std::string& request, ST_NFCE_CONFIG* config,
                                    const ST_PAPERLESS& s) {
    Buffer reply(kReplyBufferSize);
    if (!reply.data) return 0;
    ExchangeRequest r{};
    r.ip = s.IP;
    r.port = s.PORTA;
    r.timeoutSeconds = s.TIMEOUT_SOCKET;
    r.message = request.data();
    r.length = static_cast<int>(request.size());
    r.endMarker = kEnd;
    const int exchanged = Exchange(m_pLogger, m_iLogLevel, r, reply.data.get(), kReplyBufferSize);
    // A failed exchange hands its own result up unchanged, so callers must expect values other
    // than 1 and 0. A reply that cannot be parsed gives 0.
    if (exchanged != 1) return exchanged;

    paperless::Reply parsed;
    if (!paperless::ReadReply(reply.data.get(), &parsed)) {
        Log(kMsgNotAReply);
        return 0;
    }
    // Here code is the operation that was asked for, while parsed.code is the service's answer,
    // with 0 for success. Only operations 2 and 6 write into config.
    switch (code) {
    case 2: return dwRetornoEnvioNFCE(parsed.code, parsed.fields, config);
    case 6: return dwRetornoDataServidor(parsed.code, parsed.fields, config);
    default: return parsed.code == 0 ? 1 : 0;  // 1, 4 and 5: the fields are not kept
    }
}

int CPAPERLESS::dwTrocaGuardandoSessao(int code, const std::string& request, const char* sessao,
                                       const ST_PAPERLESS& s) {
    ST_NFCE_CONFIG scratch;
    memset(&scratch, 0, sizeof scratch);
    const int result = dwProcessarMensagem(code, request, &scratch, s);
    // Stored only after success: a refused or failed exchange leaves the number in the file, which
    // the next send will carry, as it was.
    if (result == 1) vAtualizaSessao(sessao);
    return result;
}

int CPAPERLESS::dwRetornoEnvioNFCE(int code, const std::vector<std::string>& f, ST_NFCE_CONFIG* c) {
    const std::string status = FieldAt(f, 0);
    // A status such as "100 Autorizado" splits into "100" and, past the separator at index 3,
    // "Autorizado". Both are stored before the code is judged, so a refusal still leaves its
    // reason in the sale.
    SetField(c->cStat, status.substr(0, 3).c_str());
    SetField(c->xMotivo, status.size() > 4 ? status.c_str() + 4 : "");
    // A refusal carries no key or protocol: the sale keeps its own.
    if (code != 0) return 0;
    const std::string key = FieldAt(f, 1);
    if (!IsDigits(key, 44)) {
        std::string line = kMsgBadKey;
        line += OneLine(key);
        Log(line.c_str());
        return 0;
    }
    SetField(c->chNFe, key.c_str());
    if (f.size() > 2) StoreQrText(c, f[2].c_str(), m_pLogger, m_iLogLevel);
    if (f.size() > 3) {
        // The fourth field decides the layout. Text starting with "http" is the URL and sets
        // tpEmis to 9; other text is the protocol, and the URL may then follow in the fifth field.
        if (f[3].compare(0, 4, "http") == 0) {
            // Contingency: the URL stands where the protocol would, the Sessao follows.
            SetField(c->UrlFisco, f[3].c_str());
            SetField(c->tpEmis, "9");
        } else {
            SetField(c->nProt, f[3].c_str());
            if (f.size() > 4) SetField(c->UrlFisco, f[4].c_str());
        }
    }
    return 1;
}

int CPAPERLESS::dwRetornoDataServidor(int code, const std::vector<std::string>& f, ST_NFCE_CONFIG* c) {
    const std::string field = FieldAt(f, 0);
    if (code != 0) {
        char text[8];
        FormatText(text, sizeof text, "%02d", code);
        SetField(c->cStat, text);
        SetField(c->xMotivo, field.c_str());
        return 0;
    }
    CopyTextN(c->dhEmi, sizeof c->dhEmi, field.c_str(), 25);
    return 1;
}

int CPAPERLESS::dwRecuperaDataServidor(char* out, size_t cap) {
    ST_PAPERLESS s;
    dwLerDados(&s);
    char sessao[6];
    dwGeraSessao(sessao, sizeof sessao);
    std::string request;
    paperless::AppendFrame(&request, 6,
                           {"0", paperless::Safe(s.CNPJ), paperless::Safe(s.PDV), sessao});
    // A scratch record takes the reply, so asking for the date leaves the sale's own status and
    // date alone. A refusal's code and reason go no further than here.
    ST_NFCE_CONFIG scratch;
    memset(&scratch, 0, sizeof scratch);
    const int result = dwProcessarMensagem(6, request, &scratch, s);
    if (result == 1) CopyTextN(out, cap, scratch.dhEmi, 25);
    return result;
}

int CPAPERLESS::dwMontaChaveAcesso(ST_NFCE_CONFIG* c) {
    if (dwNFCeMontaChaveAcesso(c) != 1) return 0;
    char date[26] = "";
    const int asked = dwRecuperaDataServidor(date, sizeof date);
    // Both tests matter, since the exchange can succeed with text that is no date. The fixed
    // offsets below need this shape, so otherwise local time is used; only a malformed date is
    // logged here.
    if (asked != 1 || !paperless::DateShaped(date)) {
        if (asked == 1) {
            std::string line = kMsgBadDate;
            line += OneLine(date);
            Log(line.c_str());
        }
        LocalDate(date, sizeof date);
    }
    SetField(c->dhEmi, date);
    char text[16];
    // Cut from fixed positions: "yyyy-mm-ddThh:mm:ss" has its day at 8, month at 5 and year at 0,
    // giving "dd/mm/yyyy". The hour, minute and second sit at 11, 14 and 17.
    FormatText(text, sizeof text, "%.2s/%.2s/%.4s", date + 8, date + 5, date);
    SetField(c->dEmi, text);
    FormatText(text, sizeof text, "%.2s:%.2s:%.2s", date + 11, date + 14, date + 17);
    SetField(c->hEmi, text);
    return 1;
}

int CPAPERLESS::dwEnviaNFCE(ST_VENDA* venda) {
    if (venda == nullptr) return 0;
    ST_PAPERLESS s;
    dwLerDados(&s);
    // The service gives the key of record: the send goes on without one.
    dwMontaChaveAcesso(&venda->config);

    std::string document;
    if (paperless::WriteDocument(venda, &document) != 1) return 0;
    std::string request;
    // The document goes in without Safe, because its semicolons and line breaks are its structure;
    // its values were made safe as they were written. Sessao here is the stored number, not a new
    // one.
    paperless::AppendFrame(&request, 2,
                           {paperless::Safe(s.Modo), paperless::Safe(s.CNPJ), paperless::Safe(s.PDV), document,
                            paperless::Safe(s.Sessao)});
    SetQrInputs(venda);
    return dwProcessarMensagem(2, request, &venda->config, s);
}

int CPAPERLESS::dwCancelarNFCE(const char*, const char*, const char* chNFe, const char*, const char*) {
    ST_PAPERLESS s;
    dwLerDados(&s);
    char sessao[6];
    dwGeraSessao(sessao, sizeof sessao);
    std::string request;
    paperless::AppendFrame(&request, 4,
                           {paperless::Safe(s.Modo), paperless::Safe(s.CNPJ), paperless::Safe(s.PDV),
                            paperless::Safe(chNFe), sessao});
    return dwTrocaGuardandoSessao(4, request, sessao, s);
}

int CPAPERLESS::dwInutilizarNFCe(const char*, const char*, const char*, const char*) {
    Log(kMsgVoidNotSent);
    return 1;
}

int CPAPERLESS::dwVerificaServidor(char* output, ST_NFCE_CONFIG* config) {
    char date[26] = "";
    const int result = dwRecuperaDataServidor(date, sizeof date);
    if (result != 1) return result;
    // The output buffer must hold at least four bytes, three digits and the NUL. On any result but
    // 1 neither output nor config is touched.
    if (output != nullptr) CopyText(output, 4, "107");
    if (config != nullptr) {
        SetField(config->cStat, "107");
        SetField(config->xMotivo, kServiceStatus);
    }
    return 1;
}

int CPAPERLESS::dwConfiguraEPos() {
    ST_PAPERLESS s;
    dwLerDados(&s);
    char sessao[6];
    dwGeraSessao(sessao, sizeof sessao);
    std::string request;
    paperless::AppendFrame(&request, 1,
                           {paperless::Safe(s.Modo), paperless::Safe(s.Loja), paperless::Safe(s.PDV),
                            paperless::Safe(s.CNPJ), sessao});
    return dwTrocaGuardandoSessao(1, request, sessao, s);
}

int CPAPERLESS::dwConfiguraSequencia(const char* serie, const char* nNF) {
    ST_PAPERLESS s;
    dwLerDados(&s);
    // Both frames share these four leading fields and differ only in the last one, nNF in the
    // first frame and "0" in the second.
    const std::vector<std::string> head = {paperless::Safe(s.Modo), paperless::Safe(s.CNPJ), paperless::Safe(s.PDV),
                                           paperless::Safe(serie)};
    char sessao[6];
    dwGeraSessao(sessao, sizeof sessao);
    std::string request;
    std::vector<std::string> fields = head;
    fields.push_back(paperless::Safe(nNF));
    paperless::AppendFrame(&request, 5, fields);
    dwTrocaGuardandoSessao(5, request, sessao, s);

    // The second frame goes behind the first: this message holds both.
    dwGeraSessao(sessao, sizeof sessao);
    fields = head;
    fields.push_back("0");
    paperless::AppendFrame(&request, 5, fields);
    // The caller gets the result of this second exchange, not of the first.
    return dwTrocaGuardandoSessao(5, request, sessao, s);
}

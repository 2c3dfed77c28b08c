/*
 * Writes a sale, cancellation, voiding or status request to a file, sends the text of that file to
 * the agent over a socket and copies the answer into the caller's config. Each of these operations
 * ends in dwProcessar, which reads the settings, has dwNFCeEnviaXml do the exchange and
 * dwVerificaRetorno judge the reply. Those two hand the reply over through retorno.xml, not
 * through memory. NFCE.xml also serves as the memory between sends: a repeated sale is recognised
 * there and its stored document goes out again. The file names are relative and fixed, so two
 * exchanges must not run at once in one working directory.
 */
#include "integrators/itworks.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "integrators/contract.h"
#include "integrators/document.h"
#include "nfce/sale_file.h"
#include "util/helpers.h"
#include "util/seams.h"
#include "util/text.h"
#include "util/xmlkit.h"

using orvan::CopyNext;
using orvan::CopyReplyField;
using orvan::CopyText;
using orvan::Descend;
using orvan::FormatText;

namespace {

const char kDocumentFile[] = "NFCE.xml";
const char kCancelFile[] = "CANCELA.xml";
const char kVoidingFile[] = "INUTILIZA.xml";
const char kReplyFile[] = "retorno.xml";

const char kMsgSendFailed[] = "ERRO AO ENVIAR O ARQUIVO XML IT WORKS";
const char kMsgStatusFailed[] = "ERRO AO ENVIAR O ARQUIVO XML";
const char kMsgStatusNotCreated[] = "ERRO AO CRIAR O ARQUIVO NFCE.xml";

// Replies of this many characters or fewer carry no document.
constexpr size_t kShortReply = 37;
// The agent answers a send with the document itself inside nfeProc.
constexpr size_t kReplyRoom = 64 * 1024;

// An element's text as a number, atoi-like (empty reads 0).
int Number(const std::string& text) { return atoi(text.c_str()); }

// The length must match exactly, so the empty text left by a missing element fails too.
bool AllDigits(const std::string& s, size_t length) {
    if (s.size() != length) return false;
    for (char c : s) {
        if (!isdigit_utils(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// The stored document's identity, for a resend of the same file.
struct StoredDocument {
    std::string chNFe, cNF, cDV, dhEmi;
};

// False unless the whole identity is usable, so the caller never mixes stored values with new
// ones.
bool ReadStoredDocument(StoredDocument* out) {
    CMarkup x;
    if (!x.Load(kDocumentFile) || !x.FindElem("NFe") || !x.FindChildElem("infNFe")) return false;
    const std::string id = x.GetChildAttrib("Id");
    // 47 is the three letters NFe plus the 44 digits of the key; the digits themselves are checked
    // at the end.
    if (id.size() != 47 || id.compare(0, 3, "NFe") != 0) return false;
    out->chNFe = id.substr(3);
    if (!x.IntoElem() || !x.FindChildElem("ide") || !x.IntoElem()) return false;
    // The lookups move forward through the children of ide, so they have to follow the document's
    // order: cNF, dhEmi, cDV.
    if (x.FindChildElem("cNF")) out->cNF = x.GetChildData();
    if (x.FindChildElem("dhEmi")) out->dhEmi = x.GetChildData();
    if (x.FindChildElem("cDV")) out->cDV = x.GetChildData();
    // 19 characters are YYYY-MM-DDTHH:MM:SS, as far as dwEnviaNFCE slices the text for its date
    // and hour.
    return AllDigits(out->chNFe, 44) && AllDigits(out->cNF, 8) && AllDigits(out->cDV, 1) && out->dhEmi.size() >= 19;
}

}  // namespace

CITWORKS::CITWORKS(Logger* logger, int logLevel) : m_pLogger(logger), m_iLogLevel(logLevel) {}

CITWORKS::~CITWORKS() = default;

void CITWORKS::Log(const char* text) const {
    // Without a logger the message is dropped and the operation goes on.
    if (m_pLogger != nullptr) m_pLogger->LogLine(text, static_cast<unsigned char>(m_iLogLevel));
}

// The defaults must come after the memset, which would erase them, and before the read, which
// fills the same fields.
int CITWORKS::dwNFCeLerDados(ST_IT_WORKS* s) {
    memset(s, 0, sizeof *s);
    SetField(s->IP, "127.0.0.1");
    SetField(s->PORTA, "3737");
    SetField(s->AssinarXML, "1");
    char timeout[16] = "";
    const orvan::SettingField fields[] = {
        {"IP", s->IP, sizeof s->IP},
        {"PORTA", s->PORTA, sizeof s->PORTA},
        {"TIMEOUT_SOCKET", timeout, sizeof timeout},
        {"Centralizador", s->Centralizador, sizeof s->Centralizador},
        {"CaixaEntrada", s->CaixaEntrada, sizeof s->CaixaEntrada},
        {"PDV", s->PDV, sizeof s->PDV},
        {"AssinarXML", s->AssinarXML, sizeof s->AssinarXML},
        {"UrlFisco", s->UrlFisco, sizeof s->UrlFisco},
        {"cIdToken", s->cIdToken, sizeof s->cIdToken},
        {"CSC", s->CSC, sizeof s->CSC},
    };
    if (!orvan::ReadServiceSettings(m_pLogger, "ITWORKS", fields, sizeof fields / sizeof fields[0])) return 0;
    // The settings table holds only text buffers, so the timeout is converted after the read; an
    // empty text gives 0.
    s->TIMEOUT_SOCKET = atoi(timeout);
    return 1;
}

// Any missing level of the path gives 0, which makes the caller build a new document.
int CITWORKS::dwVericaNFCEAnterior(const char* file, int nNF, int serie) {
    CMarkup x;
    if (!x.Load(file) || !x.FindElem("NFe") || !x.IntoElem() || !x.FindElem("infNFe") || !x.IntoElem() ||
        !x.FindElem("ide"))
        return 0;
    int storedSerie = 0, storedNumber = 0;
    std::string dhEmi;
    if (x.FindChildElem("serie")) storedSerie = Number(x.GetChildData());
    if (x.FindChildElem("nNF")) storedNumber = Number(x.GetChildData());
    if (x.FindChildElem("dhEmi")) dhEmi = x.GetChildData();
    // Compared as numbers, so leading zeros do not matter: a stored 000123 equals 123.
    if (storedSerie != serie || storedNumber != nNF) return 0;
    // Same date and same tens digit of the hour.
    const std::string now = orvan::LocalDateTime(nullptr);
    // Twelve characters are the date, the T and the first digit of the hour. A document of 14:05
    // still matches at 19:50, as both hours begin with 1, but no longer at 20:01.
    return dhEmi.size() >= 12 && dhEmi.compare(0, 12, now, 0, 12) == 0 ? 1 : 0;
}

// Both branches end with the document in NFCE.xml and its key and date in config; the steps after
// them rely on that.
int CITWORKS::dwEnviaNFCE(ST_VENDA* venda) {
    if (venda == nullptr) return 0;
    ST_NFCE_CONFIG& config = venda->config;
    StoredDocument stored;
    // A file that matches by number and series but has a damaged key or date fails the second test
    // and is replaced by a new document.
    if (dwVericaNFCEAnterior(kDocumentFile, atoi(config.nNF), atoi(config.serie)) == 1 &&
        ReadStoredDocument(&stored)) {
        // The same file goes again: the key, number and date it carries are
        // the ones the QR text and the receipt must show.
        SetField(config.chNFe, stored.chNFe.c_str());
        // These overwrite what the caller had in config, so that it agrees with the file being
        // sent and not with the current clock.
        SetField(config.cNF, stored.cNF.c_str());
        SetField(config.cDV, stored.cDV.c_str());
        SetField(config.dhEmi, stored.dhEmi.c_str());
        const std::string& d = stored.dhEmi;
        // Turns YYYY-MM-DD into DD/MM/YYYY.
        const std::string dEmi = d.substr(8, 2) + "/" + d.substr(5, 2) + "/" + d.substr(0, 4);
        SetField(config.dEmi, dEmi.c_str());
        // Characters 11 to 18 are HH:MM:SS; the offset after them is left out.
        SetField(config.hEmi, d.substr(11, 8).c_str());
    } else {
        // Has to run before NFCeDocument, which expects the key in the sale's config.
        if (orvan::dwNFCeMontaChaveAcesso(&config) != 1) return 0;
        const std::string doc = orvan::NFCeDocument(venda, orvan::NFCeForm::ITWORKS);
        // Amounts beyond what a document may carry: nothing is sent.
        if (doc.empty()) return 0;
        if (!orvan::WriteWholeFile(kDocumentFile, doc)) {
            Log("Erro ao gravar o arquivo NFCE.xml");
            return 0;
        }
    }
    // Must precede the exchange, because reading an nfeProc or enviNFe reply builds the QR text
    // from config at once.
    orvan::SetQrInputs(venda);
    const int result = dwProcessar(kDocumentFile, "1", &config, Expect::kSend);
    // Only a send passes its result through ApplyContingency; the other operations return that of
    // dwProcessar directly.
    return orvan::ApplyContingency(&config, result);
}

// Until the exchange has succeeded config is not touched here, so after a failed one it holds no
// values of a reply.
int CITWORKS::dwProcessar(const char* file, const char* operation, ST_NFCE_CONFIG* config, Expect expect) {
    ST_IT_WORKS settings;
    if (dwNFCeLerDados(&settings) != 1) {
        Log(orvan::kMsgSettingsUnreadable);
        return orvan::kSettingsUnreadable;
    }
    const int sent = dwNFCeEnviaXml(settings, file, operation);
    if (sent != 1) {
        Log(kMsgSendFailed);
        // The exchange's own code is passed on, so the caller can tell its failures apart.
        return sent;
    }
    // Comes before the reply is judged, since the QR text is built from config during that step.
    orvan::CopySettingsToConfig(config, settings.cIdToken, settings.UrlFisco);
    return dwVerificaRetorno(config, settings, expect);
}

// Stores the reply only when it is long enough to hold a document, so after a failure
// dwVerificaRetorno has nothing to read.
int CITWORKS::dwNFCeEnviaXml(const ST_IT_WORKS& s, const char* file, const char* operation) {
    std::string text;
    if (!orvan::ReadWholeFile(file, &text)) return 0;
    // A reply left by an earlier exchange must never be read as this one's.
    if (!orvan::RemoveIfPresent(kReplyFile)) {
        Log("Erro ao remover o arquivo retorno.xml anterior");
        return 0;
    }
    // With Centralizador A, CaixaEntrada B, PDV 7, AssinarXML 1 and operation 2 the message begins
    // A|B|1|7|1|2| and the file's text follows directly. The fields are told apart by position, so
    // an empty one still keeps its separator.
    std::string message = std::string(s.Centralizador) + "|" + s.CaixaEntrada + "|1|" + s.PDV + "|" +
                           s.AssinarXML + "|" + operation + "|";
    message += text;
    // The length is handed over as an int, which a longer message would overflow in the cast
    // below.
    if (message.size() > 0x7FFFFFFF) return 0;

    // The reply may repeat the document, so the buffer grows with the message: 100,000 bytes sent
    // give room for at least 165,536.
    std::vector<char> reply(std::max(orvan::kReplyBufferSize, message.size() + kReplyRoom));
    orvan::ExchangeRequest request{};
    request.ip = s.IP;
    request.port = s.PORTA;
    request.timeoutSeconds = s.TIMEOUT_SOCKET;
    // request holds pointers only: message and the settings must stay unchanged until Exchange
    // returns.
    request.message = message.data();
    request.length = static_cast<int>(message.size());
    const int result = orvan::Exchange(m_pLogger, m_iLogLevel, request, reply.data(), reply.size());
    if (result != 1) return result;
    // Bounded by the buffer, so a reply without a closing zero does not run past it; whatever
    // follows the first zero is dropped.
    const size_t length = strnlen(reply.data(), reply.size());
    // 37 characters still count as nothing received; 38 are stored and read.
    if (length <= kShortReply) return orvan::kNothingReceived;
    if (!orvan::WriteWholeFile(kReplyFile, std::string(reply.data(), length))) {
        Log("Erro ao gravar o arquivo retorno.xml");
        return 0;
    }
    return 1;
}

// The root element chooses the branch, and fields are copied into config even when the result is a
// failure, so cStat and xMotivo can explain it.
int CITWORKS::dwVerificaRetorno(ST_NFCE_CONFIG* config, const ST_IT_WORKS& settings, Expect expect) {
    CMarkup x;
    if (!x.Load(kReplyFile)) {
        // A cancel, voiding or status the agent's answer cannot confirm.
        if (expect != Expect::kSend) Log("Resposta do ITWORKS ileg\xEDvel");
        return 0;
    }
    int result = 1;
    // Kept apart from result, which may be 1 merely because no branch lowered it.
    bool confirmed = false;  // the operation's own answer was there
    bool qr = false;
    const std::string root = x.FindElem() ? x.GetTagName() : std::string();
    if (root == "retConsReciNFe") {
        // Returns before infProt is looked for, so the cStat and xMotivo of the pending batch stay
        // in config.
        if (orvan::BatchInProcess(x, config)) return orvan::kBatchInProcess;
        if (Descend(x, {"protNFe", "infProt"})) {
            CopyNext(x, "cStat", config->cStat);
            CopyNext(x, "xMotivo", config->xMotivo);
            // Any result other than 1 skips the confirmation test at the end and reaches the
            // caller as it is.
            result = -22;
        }
    } else if (root == "retRFDMonitor") {
        CopyNext(x, "cStat", config->cStat);
        CopyNext(x, "xMotivo", config->xMotivo);
        result = -23;
    } else if (root == "nfeProc" || root == "enviNFe") {
        const bool processed = root == "nfeProc";
        if (x.FindChildElem("NFe") && x.IntoElem()) {
            std::string tpEmis;
            if (Descend(x, {"infNFe", "ide"}) && CopyNext(x, "tpEmis", config->tpEmis, &tpEmis) && tpEmis == "9") {
                // Descend stopped inside ide; two steps out lead back to NFe. Signature comes
                // after infNFe there, so the forward search still finds it.
                x.OutOfElem();
                x.OutOfElem();
                if (Descend(x, {"Signature", "SignedInfo", "Reference"})) CopyNext(x, "DigestValue", config->digVal);
            }
        }
        if (processed) {
            // The lookups above may have stopped at any depth, so the protocol is searched from
            // the root again.
            x.ResetPos();
            x.FindElem("nfeProc");
            if (Descend(x, {"protNFe", "infProt"})) {
                if (x.FindChildElem("chNFe")) CopyReplyField(config->chNFe, x.GetChildData().c_str());
                if (x.FindChildElem("dhRecbto")) orvan::CopyRecbto(config, x.GetChildData().c_str());
                CopyNext(x, "nProt", config->nProt);
                // Replaces a digest taken from the signature above; when infProt has none, that
                // one stays.
                CopyNext(x, "digVal", config->digVal);
                CopyNext(x, "cStat", config->cStat);
                CopyNext(x, "xMotivo", config->xMotivo);
            }
        }
        qr = true;
    } else if (root == "retEnviNFe") {
        // The codes come from infProt when there is a protNFe, otherwise from the root itself;
        // wherever they are read the result is 0.
        if (x.FindChildElem("protNFe")) {
            x.IntoElem();
            if (x.FindChildElem("infProt") && x.IntoElem()) {
                CopyNext(x, "cStat", config->cStat);
                CopyNext(x, "xMotivo", config->xMotivo);
                result = 0;
            }
        } else {
            CopyNext(x, "cStat", config->cStat);
            CopyNext(x, "xMotivo", config->xMotivo);
            result = 0;
        }
    } else if (root == "retConsStatServ") {
        // CopyNext stands left of the && so that cStat is copied even when no status was asked
        // for.
        confirmed = CopyNext(x, "cStat", config->cStat) && expect == Expect::kStatus;
        CopyNext(x, "xMotivo", config->xMotivo);
    } else if (root == "retInutNFe") {
        result = orvan::ReadAnswer(x, {"infInut"}, "102", config, &confirmed);
        // ReadAnswer also returns 1 when infInut is missing, so its found flag is needed as well.
        // The test on expect keeps a voiding reply from confirming a cancellation.
        confirmed = confirmed && result == 1 && expect == Expect::kVoiding;
    } else if (root == "procEventoNFe") {
        result = orvan::ReadAnswer(x, {"retEvento", "infEvento"}, "135", config, &confirmed);
        confirmed = confirmed && result == 1 && expect == Expect::kCancel;
    }
    // Runs after the branches, when the key and digest brought by the reply are already in config.
    if (qr) orvan::MontaQRCodeV100(config, settings.CSC, m_pLogger, m_iLogLevel);
    // A cancel, voiding or status is done only when the reply says so.
    if (expect != Expect::kSend && result == 1 && !confirmed) return orvan::Unconfirmed(m_pLogger, m_iLogLevel, root);
    return result;
}

// The number and series are not used; chNFe alone names the document to cancel.
int CITWORKS::dwCancelarNFCE(const char*, const char*, const char* chNFe, const char* nProt, const char* xJust,
                             ST_NFCE_CONFIG* config) {
    if (config == nullptr || chNFe == nullptr || nProt == nullptr || xJust == nullptr) return 0;
    // config->dhEmi must hold just the offset here, such as -03:00, because it is appended to the
    // local time as it stands.
    const std::string dhEvento = orvan::LocalDateTime(config->dhEmi);
    const std::string doc =
        orvan::NFCeCancelEvent(config, orvan::NFCeForm::ITWORKS, chNFe, nProt, xJust, dhEvento.c_str());
    if (!orvan::WriteWholeFile(kCancelFile, doc)) {
        Log("Erro ao gravar o arquivo CANCELA.xml");
        return 0;
    }
    return dwProcessar(kCancelFile, "2", config, Expect::kCancel);
}

int CITWORKS::dwInutilizarNFCe(const char* first, const char* last, const char* serie, const char* xJust,
                               ST_NFCE_CONFIG* config) {
    if (config == nullptr || first == nullptr || last == nullptr || serie == nullptr || xJust == nullptr) return 0;
    // The year is the clock's at the time of the call, not one taken from the numbers being
    // voided.
    const std::string doc = orvan::NFCeVoiding(config, orvan::NFCeForm::ITWORKS, first, last, serie, xJust,
                                               orvan::LocalYear2().c_str());
    if (!orvan::WriteWholeFile(kVoidingFile, doc)) {
        Log("Erro ao gravar o arquivo INUTILIZA.xml");
        return 0;
    }
    return dwProcessar(kVoidingFile, "6", config, Expect::kVoiding);
}

int CITWORKS::dwVerificaServidor(char* output, ST_NFCE_CONFIG* config) {
    if (config == nullptr) return 0;
    if (!orvan::WriteWholeFile(kDocumentFile, orvan::NFCeStatusRequest(config))) {
        Log(kMsgStatusNotCreated);
        return 0;
    }
    const int result = dwProcessar(kDocumentFile, "6", config, Expect::kStatus);
    if (result == 1) {
        // The limit is the size of config->cStat, so output must have at least that much room.
        if (output != nullptr) CopyText(output, sizeof config->cStat, config->cStat);
    } else {
        Log(kMsgStatusFailed);
    }
    return result;
}

// Returns 1 only when the stored document was the one named and has been rewritten; otherwise the
// file is left for the next send to judge.
int CITWORKS::dwAnulaNFCEAnterior(const char* nNF, const char* serie) {
    if (nNF == nullptr || serie == nullptr) return 0;
    CMarkup x;
    if (!x.Load(kDocumentFile) || !x.FindElem("NFe") || !x.IntoElem() || !x.FindElem("infNFe") || !x.IntoElem() ||
        !x.FindElem("ide"))
        return 0;
    // serie is looked up before nNF because the search only moves forward; a missing one counts as
    // 0.
    const int storedSerie = x.FindChildElem("serie") ? Number(x.GetChildData()) : 0;
    // This lookup also leaves the position on nNF, the element emptied below; another lookup in
    // between would empty the wrong one.
    if (!x.FindChildElem("nNF")) return 0;
    if (Number(x.GetChildData()) != atoi(nNF) || storedSerie != atoi(serie)) return 0;
    // Never taken for the previous document again: its number reads 0.
    if (!x.SetChildData("") || !x.Save(kDocumentFile)) return 0;
    return 1;
}

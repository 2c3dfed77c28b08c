/*
 * Exchanges documents with the agent through folders: a request file goes into the input folder
 * and the reply is awaited in the output folder. Each operation starts with Prepare, which loads
 * the settings, forms the paths from the document number and clears an old reply; only then is the
 * request written and dwProcessar called. That method polls through dwVerificaRetorno until a
 * reply parses or the time limit passes. A single ST_OOBJ, local to the operation, carries
 * settings and paths through all these steps, so the object itself keeps nothing between calls.
 */
#include "integrators/oobj.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "integrators/contract.h"
#include "integrators/document.h"
#include "nfce/sale_file.h"
#include "util/helpers.h"
#include "util/seams.h"
#include "util/text.h"
#include "util/xmlkit.h"

using orvan::CopyNext;
using orvan::CopyReplyField;
using orvan::Descend;
using orvan::FormatText;

namespace {

// 1 to 9 digits: a number that may be part of a file name.
bool FileNumber(const char* text) {
    // Looks at 10 characters at most, so a longer text counts as 10 and is refused. 000000123
    // passes, while 12/3 fails at the slash, which would otherwise change the path.
    const size_t n = strnlen(text, 10);
    if (n == 0 || n > 9) return false;
    for (size_t i = 0; i < n; ++i) {
        if (!isdigit_utils(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

}  // namespace

COOBJ::COOBJ(Logger* logger, int logLevel) : m_pLogger(logger), m_iLogLevel(logLevel) {}

COOBJ::~COOBJ() = default;

void COOBJ::Log(const char* text) const {
    if (m_pLogger != nullptr) m_pLogger->LogLine(text, static_cast<unsigned char>(m_iLogLevel));
}

// The memset leaves both folder names empty until the read fills them, and the check at the end
// relies on that.
int COOBJ::dwLerDadosConfig(ST_OOBJ* s) {
    memset(s, 0, sizeof *s);
    const orvan::SettingField fields[] = {
        {"PASTA_ENTRADA", s->PASTA_ENTRADA, sizeof s->PASTA_ENTRADA},
        {"PASTA_SAIDA", s->PASTA_SAIDA, sizeof s->PASTA_SAIDA},
        {"PASTA_TEMPORARIA", s->PASTA_TEMPORARIA, sizeof s->PASTA_TEMPORARIA},
        {"UrlConsulta", s->UrlConsulta, sizeof s->UrlConsulta},
        {"cIdToken", s->cIdToken, sizeof s->cIdToken},
        {"CSC", s->CSC, sizeof s->CSC},
    };
    if (!orvan::ReadServiceSettings(m_pLogger, "OOBJ", fields, sizeof fields / sizeof fields[0])) return 0;
    // Without these a path would point at the root folder.
    if (s->PASTA_ENTRADA[0] == '\0' || s->PASTA_SAIDA[0] == '\0') {
        // The literal is split because d and a are hex digits and would be taken into the \xED
        // escape.
        Log("Pasta de entrada ou de sa\xED" "da do OOBJ n\xE3o configurada");
        return 0;
    }
    return 1;
}

// Needs the folders already loaded into s. The document number is the only thing that tells one
// exchange's files from another's.
bool COOBJ::ComposePaths(ST_OOBJ* s, Operation operation, const char* nNF) {
    if (!FileNumber(nNF)) {
        Log("N\xFAmero da NFC-e inv\xE1lido para o nome do arquivo do OOBJ");
        return false;
    }
    // For number 123 a send uses temp-123.xml and lotenfce-123.xml in the input folder and waits
    // for respLotenfce-123.xml in the output folder.
    switch (operation) {
    case Operation::kSend:
        FormatText(s->ARQUIVO_LOTE, sizeof s->ARQUIVO_LOTE, "%s/lotenfce-%s.xml", s->PASTA_ENTRADA, nNF);
        FormatText(s->ARQUIVO_RESPOSTA, sizeof s->ARQUIVO_RESPOSTA, "%s/respLotenfce-%s.xml", s->PASTA_SAIDA, nNF);
        // Placed in the same folder as the final name, so the later rename stays within one file
        // system, where it replaces the name in one step.
        FormatText(s->ARQUIVO_TEMPORARIO, sizeof s->ARQUIVO_TEMPORARIO, "%s/temp-%s.xml", s->PASTA_ENTRADA, nNF);
        break;
    case Operation::kCancel:
        FormatText(s->ARQUIVO_LOTE, sizeof s->ARQUIVO_LOTE, "%s/loteEventonfce-%s.xml", s->PASTA_ENTRADA, nNF);
        FormatText(s->ARQUIVO_RESPOSTA, sizeof s->ARQUIVO_RESPOSTA, "%s/respLoteEventonfce-%s.xml", s->PASTA_SAIDA,
                   nNF);
        FormatText(s->ARQUIVO_TEMPORARIO, sizeof s->ARQUIVO_TEMPORARIO, "%s/loteEventonfce-%s.xml",
                   s->PASTA_TEMPORARIA, nNF);
        break;
    case Operation::kVoiding:
        FormatText(s->ARQUIVO_LOTE, sizeof s->ARQUIVO_LOTE, "%s/inutnfce-%s.xml", s->PASTA_ENTRADA, nNF);
        FormatText(s->ARQUIVO_RESPOSTA, sizeof s->ARQUIVO_RESPOSTA, "%s/respInutnfce-%s.xml", s->PASTA_SAIDA, nNF);
        FormatText(s->ARQUIVO_TEMPORARIO, sizeof s->ARQUIVO_TEMPORARIO, "%s/inutnfce-%s.xml", s->PASTA_TEMPORARIA,
                   nNF);
        break;
    }
    return true;
}

// The order is fixed: the paths need the folders, and the old reply must go before a request is
// written, or the first poll would take it for the answer.
int COOBJ::Prepare(ST_OOBJ* s, Operation operation, const char* nNF) {
    if (dwLerDadosConfig(s) != 1) {
        Log(orvan::kMsgSettingsUnreadable);
        return orvan::kSettingsUnreadable;
    }
    if (!ComposePaths(s, operation, nNF)) return 0;
    // A reply left by an earlier exchange of the same number is not this one's.
    if (!orvan::RemoveIfPresent(s->ARQUIVO_RESPOSTA)) {
        char line[1200];
        FormatText(line, sizeof line, "Erro ao remover o arquivo de resposta anterior %s", s->ARQUIVO_RESPOSTA);
        Log(line);
        return 0;
    }
    return 1;
}

int COOBJ::dwEnviaNFCE(ST_VENDA* venda) {
    if (venda == nullptr) return 0;
    ST_NFCE_CONFIG& config = venda->config;
    ST_OOBJ s;
    // The file names come from config.nNF, so the caller must have set it. A failure here is
    // returned directly, without passing through ApplyContingency.
    const int ready = Prepare(&s, Operation::kSend, config.nNF);
    if (ready != 1) return ready;
    if (orvan::dwNFCeMontaChaveAcesso(&config) != 1) return 0;
    const std::string doc = orvan::NFCeDocument(venda, orvan::NFCeForm::OOBJ);
    if (doc.empty()) return 0;  // an amount no document may carry
    // Written under the temporary name; the agent's file name appears only with the rename in
    // dwProcessar.
    if (!orvan::WriteWholeFile(s.ARQUIVO_TEMPORARIO, doc)) {
        Log("Erro ao gravar o arquivo tempor\xE1rio do OOBJ");
        return 0;
    }
    // Must come before the polling, because an accepted reply builds the QR text from config as
    // soon as it is read.
    orvan::SetQrInputs(venda);
    const int result = dwProcessar(&s, &config, Operation::kSend);
    return orvan::ApplyContingency(&config, result);
}

int COOBJ::dwProcessar(ST_OOBJ* s, ST_NFCE_CONFIG* config, Operation operation) {
    // Only the send moves its request into the input folder: the others are
    // written there under their final name, and no folder setting may make
    // this step remove a request.
    if (operation == Operation::kSend && rename(s->ARQUIVO_TEMPORARIO, s->ARQUIVO_LOTE) != 0) {
        Log("Erro ao renomear o arquivo tempor\xE1rio do OOBJ");
        // Leaves no half-finished send behind in the input folder.
        remove(s->ARQUIVO_TEMPORARIO);
        return 0;
    }
    const long long deadline = orvan::NowMs() + kReplyLimitMs;
    // Separates a reply that appeared but never parsed, which ends in 0, from one that never came,
    // which ends in kNothingReceived.
    bool seen = false;
    for (;;) {
        bool parsed = false;
        const int result = dwVerificaRetorno(s, config, operation, &parsed);
        // parsed decides, not result: a reply that was read completely may itself give 0.
        if (parsed) return result;
        seen = seen || result == 0;
        // Tested after the look at the reply, so there is at least one look and another after the
        // last pause. The wait may therefore exceed kReplyLimitMs by about one kPollMs.
        if (orvan::NowMs() >= deadline) break;
        orvan::SleepMs(kPollMs);
    }
    if (seen) {
        Log("Resposta do OOBJ ileg\xEDvel");
        return 0;
    }
    // Nobody took the request: take it back, so it is not issued later.
    char line[1200];
    FormatText(line, sizeof line, "Tempo esgotado aguardando a resposta %s", s->ARQUIVO_RESPOSTA);
    Log(line);
    remove(s->ARQUIVO_LOTE);
    return orvan::kNothingReceived;
}

// The return value has to be read together with parsed. While that is false, -1 means no readable
// file and 0 a text that does not parse, and config is untouched; once it is true, the value is
// the operation's result.
int COOBJ::dwVerificaRetorno(const ST_OOBJ* s, ST_NFCE_CONFIG* config, Operation operation, bool* parsed) {
    *parsed = false;
    std::string text;
    if (!orvan::ReadWholeFile(s->ARQUIVO_RESPOSTA, &text)) return -1;  // not there yet
    CMarkup x;
    if (!x.SetDoc(text.c_str())) return 0;  // not whole yet, or not XML
    *parsed = true;
    // Comes before the branches, since the QR text is built from config in the first of them.
    orvan::CopySettingsToConfig(config, s->cIdToken, s->UrlConsulta);

    std::string value;
    int result = 1;
    bool confirmed = false;
    const std::string root = x.FindElem() ? x.GetTagName() : std::string();
    if (root == "retConsReciNFe") {
        if (orvan::BatchInProcess(x, config)) return orvan::kBatchInProcess;
        if (Descend(x, {"protNFe", "infProt"})) {
            if (x.FindChildElem("chNFe")) CopyReplyField(config->chNFe, x.GetChildData().c_str());
            if (x.FindChildElem("dhRecbto")) orvan::CopyRecbto(config, x.GetChildData().c_str());
            CopyNext(x, "nProt", config->nProt);
            CopyNext(x, "digVal", config->digVal);
            // value keeps the whole cStat text for the comparison below, while the field in config
            // is cut to its width.
            CopyNext(x, "cStat", config->cStat, &value);
            CopyNext(x, "xMotivo", config->xMotivo);
            // Built only for cStat 100, and last, when the key and digest of the reply are already
            // in config.
            if (value == "100") orvan::MontaQRCodeV100(config, s->CSC, m_pLogger, m_iLogLevel);
        }
    } else if (root == "retConsStatServ") {
        CopyNext(x, "cStat", config->cStat);
        CopyNext(x, "xMotivo", config->xMotivo);
    } else if (root == "retInutNFe") {
        // A cStat other than 102 gives 0 here. Without infInut the result is 1 but confirmed stays
        // false, which the test at the end turns into a failure.
        result = orvan::ReadAnswer(x, {"infInut"}, "102", config, &confirmed);
        confirmed = confirmed && result == 1 && operation == Operation::kVoiding;
    } else if (root == "retEvento") {
        // Here retEvento is the root itself, so a single step leads to the answer.
        result = orvan::ReadAnswer(x, {"infEvento"}, "135", config, &confirmed);
        confirmed = confirmed && result == 1 && operation == Operation::kCancel;
    }
    // Also catches a reply whose root matches no branch: for a cancellation or voiding, the
    // initial 1 is not enough.
    if (operation != Operation::kSend && result == 1 && !confirmed)
        return orvan::Unconfirmed(m_pLogger, m_iLogLevel, root);
    return result;
}

int COOBJ::dwCancelarNFCE(const char*, const char*, const char* chNFe, const char* nProt, const char* xJust,
                          ST_NFCE_CONFIG* config) {
    if (config == nullptr || chNFe == nullptr || nProt == nullptr || xJust == nullptr) return 0;
    ST_OOBJ s;
    // The file is named after config->nNF; the number and series arguments are not used.
    const int ready = Prepare(&s, Operation::kCancel, config->nNF);
    if (ready != 1) return ready;
    // config->dhEmi has to hold only the offset, which is appended to the local time.
    const std::string doc = orvan::NFCeCancelEvent(config, orvan::NFCeForm::OOBJ, chNFe, nProt, xJust,
                                                   orvan::LocalDateTime(config->dhEmi).c_str());
    // Written straight to the final name: WriteWholeFile renames a hidden file into place itself,
    // so dwProcessar has nothing to move.
    if (!orvan::WriteWholeFile(s.ARQUIVO_LOTE, doc)) {
        Log("Erro ao gravar o arquivo de cancelamento do OOBJ");
        return 0;
    }
    return dwProcessar(&s, config, Operation::kCancel);
}

int COOBJ::dwInutilizarNFCe(const char* first, const char* last, const char* serie, const char* xJust,
                            ST_NFCE_CONFIG* config) {
    if (config == nullptr || first == nullptr || last == nullptr || serie == nullptr || xJust == nullptr) return 0;
    ST_OOBJ s;
    // Even for a range the file name comes from config->nNF, not from first or last, so config
    // needs a valid number of 1 to 9 digits.
    const int ready = Prepare(&s, Operation::kVoiding, config->nNF);
    if (ready != 1) return ready;
    const std::string doc =
        orvan::NFCeVoiding(config, orvan::NFCeForm::OOBJ, first, last, serie, xJust, orvan::LocalYear2().c_str());
    if (!orvan::WriteWholeFile(s.ARQUIVO_LOTE, doc)) {
        Log("Erro ao gravar o arquivo de inutiliza\xE7\xE3o do OOBJ");
        return 0;
    }
    return dwProcessar(&s, config, Operation::kVoiding);
}

// Fails at once for any caller, leaving output and config as they were; no request is written for
// a status.
int COOBJ::dwVerificaServidor(char*, ST_NFCE_CONFIG*) { return 0; }

// Closing the sale through the configured integrator, and the integrator
// operations around it: cancel or abandon, voiding, status, the PAPERLESS
// registration and the last key or protocol.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/orvanlink.h"
#include "integrators/contract.h"
#include "integrators/dispatch.h"
#include "nfce/sale_file.h"
#include "util/helpers.h"
#include "util/text.h"

using namespace orvan;

namespace {

constexpr int kIntegratorNone = 0;
constexpr int kIntegratorPaperless = 2;
constexpr int kMaxSends = 5;
constexpr size_t kInformationSize = 45;  // the caller's output of Obter_Informacao
constexpr size_t kStatusSize = 4;        // the caller's output of Verifica_Servidor

const char* Text(const char* s) { return s != nullptr ? s : ""; }

// The caller's argument texts, each optional and at most n characters.
bool ValidOptional(std::initializer_list<std::pair<const char*, int>> args) {
    for (const auto& a : args)
        if (dwValidaString(a.first, a.second, 0, 0) != 1) return false;
    return true;
}

std::unique_ptr<ST_NFCE_CONFIG> FreshConfig(COrvanlink& core) {
    std::unique_ptr<ST_NFCE_CONFIG> config(new ST_NFCE_CONFIG());
    memset(config.get(), 0, sizeof *config);
    core.dwNFCeLerXMLConfiguracao(config.get());
    return config;
}

// The issued sale's number advance, when it is still due (mark 1): the next
// number is the sale's own nNF + 1, so a repeat writes the same number. 1 with
// the mark at 2 and the sale saved, or 0 with the sale as it was.
int AdvanceIssuedNumber(COrvanlink& core, ST_VENDA* venda) {
    if (venda->issuedMark != VENDA_EMITIDA_SEM_AVANCO) return 1;
    char serie[4];
    CopyField(serie, venda->config.serie);
    char next[16];
    FormatText(next, sizeof next, "%d", atoi(venda->config.nNF) + 1);
    if (core.dwNFCeAtualizaSerieNumero(serie, next) != 1) return 0;
    venda->issuedMark = VENDA_EMITIDA_AVANCADA;
    if (core.dwGravarArquivoVenda(venda) != 1) {
        venda->issuedMark = VENDA_EMITIDA_SEM_AVANCO;
        return 0;
    }
    return 1;
}

}  // namespace

int COrvanlink::dwRetornaPaperlessConfigurada() {
    if (iPaperlessRegistered == 1) return 1;
    const BackEndCall call{&clsLogger, iLogLevel};
    int flag = DispatchPaperlessConfigure(call);
    if (flag == 1) {
        std::unique_ptr<ST_NFCE_CONFIG> config = FreshConfig(*this);
        flag = DispatchPaperlessSequence(call, config->serie, config->nNF);
    }
    iPaperlessRegistered = flag;
    return flag;
}

int COrvanlink::dwEnviaNFCE(ST_VENDA* venda) {
    const int code = dwCheckPartner();
    if (code == kIntegratorNone) return 0;
    if (code == kIntegratorPaperless && dwRetornaPaperlessConfigurada() != 1) return kPaperlessNotRegistered;
    const int rc = DispatchSend(BackEndCall{&clsLogger, iLogLevel}, code, venda);
    if (rc != 1) return rc;

    // The document exists at the tax authority from here on: keep that on
    // disk before anything else may fail, so it is never sent again.
    venda->issuedMark = VENDA_EMITIDA_SEM_AVANCO;
    if (dwGravarArquivoVenda(venda) != 1) {
        vLogf("NFC-e emitida e venda n\xE3o gravada: chave %s, protocolo %s", venda->config.chNFe,
              venda->config.nProt);
        return 0;
    }
    return AdvanceIssuedNumber(*this, venda);
}

int COrvanlink::dwNFCeFechar(const char* imprime) {
    if (dwValidaString(imprime, 1, 1, 0) != 1) {
        vLog("Erro de valida\xE7\xE3o do par\xE2metro de entrada");
        return 0;
    }
    std::unique_ptr<ST_VENDA> sale = NewVenda();
    if (!sale || dwLerArquivoVenda(sale.get()) != 1) {
        vLog("Erro ao ler o arquivo de venda");
        return 0;
    }
    if (sale->status != VENDA_PAGA) {
        vLog("Status da NFCe n\xE3o permite seu fechamento");
        return sale->status;
    }

    if (sale->issuedMark == VENDA_NAO_EMITIDA) {
        dwNFCeLerXMLConfiguracao(&sale->config);
        SetField(sale->config.tpEmis, "1");
        SetField(sale->config.tpNF, "1");
        int rc = dwEnviaNFCE(sale.get());
        for (int sends = 1; rc < 0 && sends < kMaxSends; ++sends) rc = dwEnviaNFCE(sale.get());
        // the back-end's results stay in the file also after a failed send
        if (dwGravarArquivoVenda(sale.get()) != 1) return 0;
        if (sale->config.cStat[0] != '\0') dwNFCeAtualizaErro(sale->config.cStat, sale->config.xMotivo);
        if (rc != 1) return rc;
    } else if (AdvanceIssuedNumber(*this, sale.get()) != 1) {
        return 0;  // issued before: nothing is sent again
    }

    if (imprime[0] == 'S' || imprime[0] == 's') {
        if (sale->config.tpEmis[0] == '9') dwImprimeNFCE(sale.get(), 2, true);
        const int printed = dwImprimeNFCE(sale.get(), 1, true);
        if (printed != 1) return printed;
    }
    sale->status = VENDA_FECHADA;
    return dwGravarArquivoVenda(sale.get()) == 1 ? 1 : 0;
}

int COrvanlink::dwNFCeCancelar(const char* nNF, const char* serie, const char* chNFe, const char* nProt,
                               const char* xJust) {
    if (!ValidOptional({{nNF, 9}, {serie, 3}, {chNFe, 44}, {nProt, 15}, {xJust, 255}})) return 0;
    std::unique_ptr<ST_VENDA> sale = NewVenda();
    if (!sale || dwLerArquivoVenda(sale.get()) != 1) return 0;
    std::unique_ptr<ST_NFCE_CONFIG> config = FreshConfig(*this);
    const int code = dwCheckPartner();
    const BackEndCall call{&clsLogger, iLogLevel};

    // Only a sale never issued is abandoned; an issued one is cancelled.
    if (sale->status != VENDA_FECHADA && sale->issuedMark == VENDA_NAO_EMITIDA) {
        DispatchAbandon(call, code, sale->config.nNF, sale->config.serie);
        return dwZerarArquivoVenda(sale.get()) == 1 ? 1 : 0;
    }
    if (AdvanceIssuedNumber(*this, sale.get()) != 1) return 0;

    int rc = 0;
    if (code == kIntegratorPaperless && dwRetornaPaperlessConfigurada() != 1)
        rc = kPaperlessNotRegistered;
    else if (code != kIntegratorNone)
        rc = DispatchCancel(call, code, Text(nNF), Text(serie), Text(chNFe), Text(nProt), Text(xJust),
                            config.get());
    dwNFCeAtualizaErro(config->cStat, config->xMotivo);
    if (rc == 1 && sale->status != VENDA_FECHADA) {
        sale->status = VENDA_FECHADA;  // key and protocol stay
        if (dwGravarArquivoVenda(sale.get()) != 1) return 0;
    }
    return rc;
}

int COrvanlink::dwNFCeInutilizar(const char* first, const char* last, const char* serie, const char* xJust) {
    if (!ValidOptional({{first, 9}, {last, 9}, {serie, 3}, {xJust, 255}})) return 0;
    std::unique_ptr<ST_NFCE_CONFIG> config = FreshConfig(*this);
    const int code = dwCheckPartner();
    int rc = 0;
    if (code == kIntegratorPaperless && dwRetornaPaperlessConfigurada() != 1)
        rc = kPaperlessNotRegistered;
    else if (code != kIntegratorNone)
        rc = DispatchVoid(BackEndCall{&clsLogger, iLogLevel}, code, Text(first), Text(last), Text(serie),
                          Text(xJust), config.get());
    if (config->cStat[0] != '\0') dwNFCeAtualizaErro(config->cStat, config->xMotivo);
    return rc;
}

int COrvanlink::dwVerificaServidor(char* output) {
    std::unique_ptr<ST_NFCE_CONFIG> config = FreshConfig(*this);
    const int code = dwCheckPartner();
    // The back-ends write into a room of their own; the caller gets the
    // status code only, in the 4 bytes its output is documented to hold.
    char status[1025] = "";
    int rc = 0;
    if (code == kIntegratorPaperless && dwRetornaPaperlessConfigurada() != 1)
        rc = kPaperlessNotRegistered;
    else if (code != kIntegratorNone)
        rc = DispatchStatus(BackEndCall{&clsLogger, iLogLevel}, code, status, config.get());
    status[sizeof status - 1] = '\0';
    if (output != nullptr && status[0] != '\0') CopyText(output, kStatusSize, status);
    dwNFCeAtualizaErro(config->cStat, config->xMotivo);
    return rc;
}

int COrvanlink::dwNFCeObterInformacao(const char* which, char* output) {
    std::unique_ptr<ST_VENDA> sale = NewVenda();
    if (!sale) return 0;
    const int rc = dwLerArquivoVenda(sale.get());
    if (rc != 1) return rc;
    if (output == nullptr) return 1;
    const int what = which != nullptr ? atoi(which) : 0;
    if (what == 1) CopyText(output, kInformationSize, sale->config.chNFe);
    if (what == 2) CopyText(output, kInformationSize, sale->config.nProt);
    return 1;
}

// Printing a CF-e SAT extract: load the file into a record of its own, check
// its kind, build the chunks and send them, syncing where the builder asks.
#include <cstring>
#include <memory>
#include <new>

#include "core/orvanlink.h"
#include "sat/receipt.h"
#include "sat/sat.h"
#include "util/text.h"

using namespace orvan;

namespace {

// One zeroed record per request (about 185 KB, so on the heap) with the file
// loaded into it; null, after a log line, when there is nothing to print.
std::unique_ptr<ST_SAT> LoadForPrint(COrvanlink& core, const char* path) {
    if (path == nullptr) {
        core.vLog("Extrato SAT: arquivo nulo, nada foi impresso");
        return nullptr;
    }
    std::unique_ptr<ST_SAT> sat(new (std::nothrow) ST_SAT());
    if (!sat) {
        core.vLog("Extrato SAT: sem mem\xF3ria para o documento, nada foi impresso");
        return nullptr;
    }
    if (core.dwSatCarregaXML(path, sat.get()) != 1) {
        core.vLogf("Extrato SAT: %s n\xE3o \xE9 um CF-e SAT leg\xEDvel, nada foi impresso", path);
        return nullptr;
    }
    return sat;
}

bool StartsWithAny(const char* text, const char* letters) {
    return text != nullptr && text[0] != '\0' && strchr(letters, text[0]) != nullptr;
}

}  // namespace

int COrvanlink::dwImprimeSAT_XML(const char* path, const char* mode) {
    std::unique_ptr<ST_SAT> sat = LoadForPrint(*this, path);
    if (!sat) return 0;
    if (sat->bInfCFe == 0) {
        vLogf("Extrato SAT: %s n\xE3o tem infCFe, nada foi impresso", path);
        return 0;
    }
    if (sat->cancelamento == 1) {
        vLogf("Extrato SAT: %s \xE9 um cancelamento, nada foi impresso", path);
        return 0;
    }
    return dwImprimeSAT(sat.get(), !StartsWithAny(mode, "rRsS"));
}

int COrvanlink::dwImprimeCancelamentoSAT_XML(const char* path, const char* signature, const char* test) {
    std::unique_ptr<ST_SAT> sat = LoadForPrint(*this, path);
    if (!sat) return 0;
    if (sat->cancelamento != 1) {
        vLogf("Extrato SAT: %s n\xE3o \xE9 um cancelamento, nada foi impresso", path);
        return 0;
    }
    if (StartsWithAny(test, "sS")) sat->teste = 1;
    memset(sat->assinaturaQRCODECancelado, 0, sizeof sat->assinaturaQRCODECancelado);
    CopyField(sat->assinaturaQRCODECancelado, signature);
    return dwImprimeSAT(sat.get(), true);
}

int COrvanlink::dwImprimeSAT(ST_SAT* sat, bool detalhado) {
    if (sat == nullptr) return 0;
    const int layout = dwNFCeObterModeloImpressora();
    for (int i = 0; i < sat->nPagamentos && i < SAT_MAX_PAGAMENTOS; ++i) vRecuperaPagamento(&sat->MP[i]);
    if (sat->nItensDescartados > 0)
        vLogf("Extrato SAT: %d itens al\xE9m de %d ficaram de fora", sat->nItensDescartados, SAT_MAX_ITENS);
    if (sat->nPagamentosDescartados > 0)
        vLogf("Extrato SAT: %d pagamentos al\xE9m de %d ficaram de fora", sat->nPagamentosDescartados,
              SAT_MAX_PAGAMENTOS);
    if (sat->nObsFiscoDescartados > 0)
        vLogf("Extrato SAT: %d observa\xE7\xF5" "es al\xE9m de %d ficaram de fora", sat->nObsFiscoDescartados,
              SAT_MAX_OBSFISCO);
    int chunks = 0;
    int failed = 0;
    BuildSatReceipt(*sat, layout, detalhado, bGuilhotinaComprovantes, [&](const char* text, bool syncFirst) {
        if (syncFirst) vSincronizaImpressora();
        ++chunks;
        if (dwImprimeTextoTag(reinterpret_cast<const unsigned char*>(text)) != 0) ++failed;
    });
    if (failed > 0) {
        vLogf("Extrato SAT: %d de %d blocos n\xE3o foram impressos", failed, chunks);
        return 0;
    }
    return 1;
}

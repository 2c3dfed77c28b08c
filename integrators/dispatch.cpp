#include "integrators/dispatch.h"

#include "integrators/edicom.h"
#include "integrators/itworks.h"
#include "integrators/oobj.h"
#include "integrators/paperless.h"
#include "integrators/tecnospeed.h"

namespace orvan {
namespace {

const ScriptedBackEnd* g_scripts[6] = {};

const ScriptedBackEnd* Script(int code) { return code >= 1 && code <= 5 ? g_scripts[code] : nullptr; }

}  // namespace

void SetScriptedBackEndForTests(int code, const ScriptedBackEnd* script) {
    if (code >= 1 && code <= 5) g_scripts[code] = script;
}

void ResetScriptedBackEnds() {
    for (const ScriptedBackEnd*& s : g_scripts) s = nullptr;
}

int DispatchSend(const BackEndCall& call, int code, ST_VENDA* venda) {
    const ScriptedBackEnd* s = Script(code);
    if (s != nullptr && s->send != nullptr) return s->send(venda, call);
    switch (code) {
    case 1: return CITWORKS(call.logger, call.level).dwEnviaNFCE(venda);
    case 2: return CPAPERLESS(call.logger, call.level).dwEnviaNFCE(venda);
    case 3: return COOBJ(call.logger, call.level).dwEnviaNFCE(venda);
    case 4: return CTECNOSPEED(call.logger, call.level).dwEnviaNFCE(venda);
    case 5: return CEDICOM(call.logger, call.level).dwEnviaNFCE(venda);
    default: return 0;
    }
}

int DispatchCancel(const BackEndCall& call, int code, const char* nNF, const char* serie,
                   const char* chNFe, const char* nProt, const char* xJust, ST_NFCE_CONFIG* config) {
    const ScriptedBackEnd* s = Script(code);
    if (s != nullptr && s->cancel != nullptr) return s->cancel(nNF, serie, chNFe, nProt, xJust, config);
    switch (code) {
    case 1: return CITWORKS(call.logger, call.level).dwCancelarNFCE(nNF, serie, chNFe, nProt, xJust, config);
    case 2: return CPAPERLESS(call.logger, call.level).dwCancelarNFCE(nNF, serie, chNFe, nProt, xJust);
    case 3: return COOBJ(call.logger, call.level).dwCancelarNFCE(nNF, serie, chNFe, nProt, xJust, config);
    case 4: return CTECNOSPEED(call.logger, call.level).dwCancelarNFCE(nNF, serie, chNFe, nProt, xJust, config);
    case 5: return CEDICOM(call.logger, call.level).dwCancelarNFCE(nNF, serie, chNFe, nProt, xJust);
    default: return 0;
    }
}

int DispatchVoid(const BackEndCall& call, int code, const char* first, const char* last,
                 const char* serie, const char* xJust, ST_NFCE_CONFIG* config) {
    const ScriptedBackEnd* s = Script(code);
    if (s != nullptr && s->voiding != nullptr) return s->voiding(first, last, serie, xJust, config);
    switch (code) {
    case 1: return CITWORKS(call.logger, call.level).dwInutilizarNFCe(first, last, serie, xJust, config);
    case 2: return CPAPERLESS(call.logger, call.level).dwInutilizarNFCe(first, last, serie, xJust);
    case 3: return COOBJ(call.logger, call.level).dwInutilizarNFCe(first, last, serie, xJust, config);
    case 4: return CTECNOSPEED(call.logger, call.level).dwInutilizarNFCe(first, last, serie, xJust, config);
    case 5: return CEDICOM(call.logger, call.level).dwInutilizarNFCe(first, last, serie, xJust);
    default: return 0;
    }
}

int DispatchStatus(const BackEndCall& call, int code, char* output, ST_NFCE_CONFIG* config) {
    const ScriptedBackEnd* s = Script(code);
    if (s != nullptr && s->status != nullptr) return s->status(output, config);
    switch (code) {
    case 1: return CITWORKS(call.logger, call.level).dwVerificaServidor(output, config);
    case 2: return CPAPERLESS(call.logger, call.level).dwVerificaServidor(output, config);
    case 3: return COOBJ(call.logger, call.level).dwVerificaServidor(output, config);
    case 4: return CTECNOSPEED(call.logger, call.level).dwVerificaServidor(output, config);
    case 5: return CEDICOM(call.logger, call.level).dwVerificaServidor(output);
    default: return 0;
    }
}

void DispatchAbandon(const BackEndCall& call, int code, const char* nNF, const char* serie) {
    if (code != 1 && code != 5) return;  // the others keep no document to blank
    const ScriptedBackEnd* s = Script(code);
    if (s != nullptr && s->abandon != nullptr) {
        s->abandon(nNF, serie);
        return;
    }
    if (code == 1) CITWORKS(call.logger, call.level).dwAnulaNFCEAnterior(nNF, serie);
    if (code == 5) CEDICOM(call.logger, call.level).dwAnulaNFCEAnterior(nNF, serie);
}

int DispatchPaperlessConfigure(const BackEndCall& call) {
    const ScriptedBackEnd* s = Script(2);
    if (s != nullptr && s->configure != nullptr) return s->configure();
    return CPAPERLESS(call.logger, call.level).dwConfiguraEPos();
}

int DispatchPaperlessSequence(const BackEndCall& call, const char* serie, const char* nNF) {
    const ScriptedBackEnd* s = Script(2);
    if (s != nullptr && s->sequence != nullptr) return s->sequence(serie, nNF);
    return CPAPERLESS(call.logger, call.level).dwConfiguraSequencia(serie, nNF);
}

}  // namespace orvan

// Which back-end serves an operation, by integrator code (1 ITWORKS,
// 2 PAPERLESS, 3 OOBJ, 4 TECNOSPEED, 5 EDICOM). Each call constructs the
// service's class with the instance's Logger and level, runs one operation
// and destroys it. Codes without a class answer 0.
#pragma once

#include "util/logger.h"

struct ST_VENDA;
struct ST_NFCE_CONFIG;

namespace orvan {

struct BackEndCall {
    Logger* logger;
    int level;
};

int DispatchSend(const BackEndCall& call, int code, ST_VENDA* venda);
int DispatchCancel(const BackEndCall& call, int code, const char* nNF, const char* serie,
                   const char* chNFe, const char* nProt, const char* xJust, ST_NFCE_CONFIG* config);
int DispatchVoid(const BackEndCall& call, int code, const char* first, const char* last,
                 const char* serie, const char* xJust, ST_NFCE_CONFIG* config);
int DispatchStatus(const BackEndCall& call, int code, char* output, ST_NFCE_CONFIG* config);
// Codes 1 and 5 only; the result is not used.
void DispatchAbandon(const BackEndCall& call, int code, const char* nNF, const char* serie);
// PAPERLESS registration: configure, then the sequence with serie and nNF.
int DispatchPaperlessConfigure(const BackEndCall& call);
int DispatchPaperlessSequence(const BackEndCall& call, const char* serie, const char* nNF);

// A back-end played by a test, standing in for the class of one code. Null
// members fall through to the real class. Internal: not exported.
struct ScriptedBackEnd {
    int (*send)(ST_VENDA* venda, const BackEndCall& call);
    int (*cancel)(const char* nNF, const char* serie, const char* chNFe, const char* nProt,
                  const char* xJust, ST_NFCE_CONFIG* config);
    int (*voiding)(const char* first, const char* last, const char* serie, const char* xJust,
                   ST_NFCE_CONFIG* config);
    int (*status)(char* output, ST_NFCE_CONFIG* config);
    void (*abandon)(const char* nNF, const char* serie);
    int (*configure)();
    int (*sequence)(const char* serie, const char* nNF);
};
// Puts script in place of the class of code 1 to 5 (kept by pointer); null
// brings the class back.
void SetScriptedBackEndForTests(int code, const ScriptedBackEnd* script);
void ResetScriptedBackEnds();

}  // namespace orvan

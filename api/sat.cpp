// CF-e SAT extract entry points: the method's result is returned unchanged.
#include "api/export.h"
#include "api/frame.h"

using namespace orvan;

extern "C" {

int ORVAN_SAT_Imprimir(const char* arquivo, const char* modo) {
    LogName("ORVAN_SAT_Imprimir");
    clsOrvanlink.vLogf("HLI {\"%s\", \"%s\"}", Arg(arquivo), Arg(modo));
    return LogResult(WithPort([&] { return clsOrvanlink.dwImprimeSAT_XML(arquivo, modo); }));
}

int ORVAN_SAT_Imprimir_Cancelamento(const char* arquivo, const char* assinatura, const char* teste) {
    LogName("ORVAN_SAT_Imprimir_Cancelamento");
    clsOrvanlink.vLogf("HLI {\"%s\", \"%s\", \"%s\"}", Arg(arquivo), Arg(assinatura), Arg(teste));
    return LogResult(
        WithPort([&] { return clsOrvanlink.dwImprimeCancelamentoSAT_XML(arquivo, assinatura, teste); }));
}

}  // extern "C"

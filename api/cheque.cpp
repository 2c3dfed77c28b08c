// Cheque entry point.
#include "api/export.h"
#include "api/frame.h"

using namespace orvan;

extern "C" {

int ImprimeCheque(const char* codigo, const char* valor, const char* data, const char* favorecido,
                  const char* cidade, const char* adicional) {
    LogName("ImprimeCheque");
    clsOrvanlink.vLogf("HLI {\"%s\", \"%s\", \"%s\", \"%s\", \"%s\", \"%s\"}", Arg(codigo), Arg(valor), Arg(data),
                       Arg(favorecido), Arg(cidade), Arg(adicional));
    return LogResult(WithPort(
        [&] { return clsOrvanlink.dwImprimeCheque(codigo, valor, data, favorecido, cidade, adicional); }));
}

}  // extern "C"

// MICR, authentication, slip text and slip status entry points.
#include "api/export.h"
#include "api/frame.h"

using namespace orvan;

namespace {

int Status(const char* name, int (COrvanlink::*read)(char*), char* text) {
    LogName(name);
    const int rc = WithPort([&] { return (clsOrvanlink.*read)(text); });
    return LogResultText(rc, text != nullptr ? text : "");
}

int Authentication(const char* name, int (COrvanlink::*print)(int, int, const char*), const char* horizontal,
                   const char* vertical, const char* text) {
    LogName(name);
    clsOrvanlink.vLogf("HLI {\"%s\", \"%s\", \"%s\"}", Arg(horizontal), Arg(vertical), Arg(text));
    return LogResult(WithPort(
        [&] { return (clsOrvanlink.*print)(DecimalInt(horizontal), DecimalInt(vertical), text); }));
}

}  // namespace

extern "C" {

int LeMICR(char* micr) {
    LogName("LeMICR");
    const int rc = WithPort([&] { return clsOrvanlink.dwLeMICR(micr); });
    return LogResultText(rc, micr != nullptr ? micr : "");
}

int Autenticar_Imprimir_Parcela(const char* linha1, const char* linha2, int parcela, int atraso) {
    LogName("Autenticar_Imprimir_Parcela");
    clsOrvanlink.vLogf("HLI {\"%s\", \"%s\", \"%d\", \"%d\"}", Arg(linha1), Arg(linha2), parcela, atraso);
    return LogResult(
        WithPort([&] { return clsOrvanlink.dwAutenticarImprimirParcela(linha1, linha2, parcela, atraso); }));
}

int Le_Status_Slip(char* status) { return Status("Le_Status_Slip", &COrvanlink::dwVerificaSlip, status); }

int ImprimeAutenticacao(const char* horizontal, const char* vertical, const char* texto) {
    return Authentication("ImprimeAutenticacao", &COrvanlink::dwAutenticarImprimir, horizontal, vertical, texto);
}

int ImprimeSlip(const char* texto) {
    LogName("ImprimeSlip");
    clsOrvanlink.vLogf("HLI {\"%s\"}", Arg(texto));
    return LogResult(WithPort([&] { return clsOrvanlink.dwSlipImprimir(texto); }));
}

// Only in the relocatable object: the version script keeps them out of the
// shared library.
int Le_Status_SlipEX(char* status) { return Status("Le_Status_SlipEX", &COrvanlink::dwVerificaSlipEX, status); }

int ImprimeAutenticacaoEX(const char* horizontal, const char* vertical, const char* texto) {
    return Authentication("ImprimeAutenticacaoEX", &COrvanlink::dwAutenticarImprimirEX, horizontal, vertical,
                          texto);
}

}  // extern "C"

// Session entry points: opening, closing, serial speed and log.
#include "api/export.h"
#include "api/frame.h"
#include "util/text.h"

using namespace orvan;

extern "C" {

int IniciaPorta(const char* porta) {
    LogName("IniciaPorta");
    clsOrvanlink.vLogf("HLI {\"%s\"}", Arg(porta));
    return LogResult(clsOrvanlink.dwIniciaPorta(porta));
}

int FechaPorta(void) {
    LogName("FechaPorta");
    return LogResult(Sent(clsOrvanlink.dwFechaPorta()));
}

int ConfiguraTaxaSerial(int taxa) {
    LogName("ConfiguraTaxaSerial");
    clsOrvanlink.vLogf("HLI {\"%d\"}", taxa);
    // A value that does not fit the field keeps the speed set before.
    char text[sizeof clsOrvanlink.szBaudRate];
    if (FormatText(text, sizeof text, "%ld", static_cast<long>(taxa)))
        CopyField(clsOrvanlink.szBaudRate, text);
    return 1;
}

int Habilita_Log(int nivel, const char* pasta) {
    clsOrvanlink.dwLog(nivel, pasta);
    LogName("Log");
    clsOrvanlink.vLogf("HLI {\"%d\", \"%s\"}", nivel, Arg(pasta));
    clsOrvanlink.vLogf("LIB VERSION: %02d %02d %02d", LIB_VERSION_MAJOR, LIB_VERSION_MINOR,
                       LIB_VERSION_PATCH);
    return LogResult(1);
}

int AbrePorta(const char* porta, const char* parametros) {
    LogName("AbrePorta");
    clsOrvanlink.vLogf("HLI {\"%s\", \"%s\"}", Arg(porta), Arg(parametros));
    return LogResult(1);
}

}  // extern "C"

// Status and identity entry points.
#include "api/export.h"
#include "api/frame.h"
#include "transport/serial.h"

using namespace orvan;

namespace {

int Identity(const char* name, int (COrvanlink::*read)(char*), char* text) {
    LogName(name);
    int rc = WithPort([&] { return (clsOrvanlink.*read)(text); });
    return LogResultText(rc, text);
}

}  // namespace

extern "C" {

int Le_Status(void) {
    LogName("Le_Status");
    return LogResult(WithPort([&] { return clsOrvanlink.iLeStatus(); }));
}

int Le_StatusEX(void) {
    // Polled often: silent for its whole length, transport included.
    int level = clsOrvanlink.iLogLevel;
    clsOrvanlink.iLogLevel = 0;
    _vSerial_Set_Log(&clsOrvanlink.clsLogger, 0);
    int rc = WithPort([] { return clsOrvanlink.iLeStatus(); });
    clsOrvanlink.iLogLevel = level;
    _vSerial_Set_Log(&clsOrvanlink.clsLogger, static_cast<unsigned char>(level));
    return rc;
}

int Le_Status_Gaveta(void) {
    LogName("Le_Status_Gaveta");
    int status = WithPort([] { return clsOrvanlink.dwVerificaEstado(1); });
    return LogResult((status & 0x04) ? 2 : 1);
}

int LeituraStatusEstendido(unsigned char* status) {
    LogName("LeituraStatusEstendido");
    // The buffer holds five status bytes, not a text: log no more than those.
    clsOrvanlink.vLogf("HLI {\"%.5s\"}", Arg(reinterpret_cast<const char*>(status)));
    return LogResult(WithPort([&] { return clsOrvanlink.dwVerificaEstadoExtendido(status); }));
}

int LeModelo(char* modelo) { return Identity("LeModelo", &COrvanlink::dwLeModelo, modelo); }
int LeNumeroSerie(char* numero) { return Identity("LeNumeroSerie", &COrvanlink::dwNumeroSerie, numero); }
int LeFirmware(char* firmware) { return Identity("LeFirmware", &COrvanlink::dwFirmware, firmware); }
int LeFabricante(char* fabricante) { return Identity("LeFabricante", &COrvanlink::dwFabricante, fabricante); }

}  // extern "C"

// Construction, start-up settings and the printer session (opening and closing).
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <arpa/inet.h>

#include "core/config.h"
#include "core/orvanlink.h"
#include "transport/serial.h"
#include "util/helpers.h"
#include "util/text.h"

using namespace orvan;

namespace {

constexpr int kTcpPort = 9100;
constexpr int kAgentPort = 2000;

// The three buffers cannot be missing: without them nothing can work, so a
// failed allocation at load is fatal like any other out-of-memory at start.
template <typename T>
T* AllocateBuffer(size_t size, bool zero) {
    void* p = zero ? calloc(size, 1) : malloc(size);
    if (p == nullptr) {
        fputs("Orvanlink: out of memory at load\n", stderr);
        abort();
    }
    return static_cast<T*>(p);
}

// Text of a child of NAO_FISCAL, cut to cap; false when the file, the section or
// the child is missing.
bool ReadFlag(const char* name, char* out, size_t cap) {
    CMarkup xml;
    if (!LoadNaoFiscal(xml) || !xml.FindChildElem(name)) return false;
    CopyText(out, cap, xml.GetChildData().c_str());
    return true;
}

}  // namespace

COrvanlink::COrvanlink()
    : pucTagBuffer(nullptr),
      pcLogBuffer(nullptr),
      pcCaptureBuffer(nullptr),
      ucStatusCommand{0x10, 0x04, 0x02},
      ucStatus{0, 0},
      szBaudRate{},
      szComPort{},
      szPrinterIP{},
      iLogLevel(0),
      iBarcodeHeight(0),
      iBarcodeWidth(0),
      iBarcodeHRI(0),
      iBarcodeHRIFont(0),
      iPaperlessRegistered(0),
      bUSB(false),
      bTCP(false),
      bFirstStatusCheck(true),
      szLeiImposto{},
      bAutenticaParcelas(false),
      bAbreFechaAuto(false),
      bGuilhotinaComprovantes(true),
      bAgente(false),
      szServidor{} {
    pucTagBuffer = AllocateBuffer<unsigned char>(TAG_BUFFER_SIZE, true);
    pcLogBuffer = AllocateBuffer<char>(LOG_BUFFER_SIZE, true);
    pcCaptureBuffer = AllocateBuffer<char>(CAPTURE_BUFFER_SIZE, false);
    // No folder configured yet: logging stays off and nothing is touched.
    clsLogger.SetPath("");
    _vSerial_Set_Log(&clsLogger, LogLevel());
    vHabilitaLog();
    vHabilitaPortAuto();
    vDesabilitaGuilhotina();
    if (dwChecaCoordenadas() == 1) bAutenticaParcelas = true;
    vEnviaServidor();
}

COrvanlink::~COrvanlink() {
    if (bAgente) dwFechaPorta();
    vLogSeparator();
    vLog("Biblioteca descarregada com sucesso");
    vLogSeparator();
    // The transport outlives us and must not reach the logger any more.
    _vSerial_Set_Log(nullptr, 0);
    free(pucTagBuffer);
    free(pcLogBuffer);
    free(pcCaptureBuffer);
    pucTagBuffer = nullptr;
    pcLogBuffer = nullptr;
    pcCaptureBuffer = nullptr;
}

void COrvanlink::vLog(const char* text) {
    if (iLogLevel == 0) return;
    clsLogger.LogLine(text, LogLevel());
}

void COrvanlink::vLogf(const char* fmt, ...) {
    if (iLogLevel == 0 || pcLogBuffer == nullptr) return;
    va_list ap;
    va_start(ap, fmt);
    FormatTextV(pcLogBuffer, LOG_BUFFER_SIZE, fmt, ap);
    va_end(ap);
    clsLogger.LogLine(pcLogBuffer, LogLevel());
}

void COrvanlink::vLogSeparator() {
    vLog("=================================================================");
}

void COrvanlink::vHabilitaLog() {
    CMarkup xml;
    if (!LoadNaoFiscal(xml) || !xml.FindChildElem("Log")) return;
    char value[129];
    CopyText(value, sizeof value, xml.GetChildData().c_str());
    if (atoi(value) != 1) return;
    // Path is searched forward from Log's place.
    if (!xml.FindChildElem("Path")) return;
    char path[1025];
    CopyText(path, sizeof path, xml.GetChildData().c_str());
    dwLog(1, path);
    vLogSeparator();
    vLogf("Log Ativado (1) - Biblioteca Orvanlink.so ver %02d.%02d.%02d", LIB_VERSION_MAJOR,
          LIB_VERSION_MINOR, LIB_VERSION_PATCH);
    vLogSeparator();
    vLog("XML Values");
    vLogf("\t\t\t\tLog: %d", atoi(value));
    vLogf("\t\t\t\tPath: %s", path);
    vLogSeparator();
}

void COrvanlink::vHabilitaPortAuto() {
    char value[129];
    if (!ReadFlag("AbreFechaAuto", value, sizeof value) || atoi(value) != 1) return;
    bAbreFechaAuto = true;
    vLog("Abertura e fechamento autom\xE1tico da porta habilitado");
}

void COrvanlink::vDesabilitaGuilhotina() {
    char value[129];
    if (!ReadFlag("GuilhotinaComprovantes", value, sizeof value) || atoi(value) != 0) return;
    bGuilhotinaComprovantes = false;
    vLog("Guilhotina desabilita com sucesso.");
}

void COrvanlink::vEnviaServidor() {
    char value[1025];
    if (!ReadFlag("Servidor", value, sizeof value)) return;
    memset(szServidor, 0, sizeof szServidor);
    CopyTextN(szServidor, sizeof szServidor, value, 15);
    if (szServidor[0] == '\0') return;
    vLogf("Comunica\xE7\xE3o via OVAgente no IP: %s", szServidor);
    bAgente = true;
}

int COrvanlink::dwLog(int level, const char* folder) {
    iLogLevel = level;
    clsLogger.SetPath(folder != nullptr && folder[0] != '\0' ? folder : "./");
    _vSerial_Set_Log(&clsLogger, LogLevel());
    return 1;
}

int COrvanlink::dwAbrePorta(const char* port, const char* speed) {
    STSERIAL_CONFIG cfg{};
    cfg.sPort = static_cast<int16_t>(atoi(port != nullptr ? port : ""));
    cfg.iBaudRate = atoi(speed != nullptr ? speed : "");
    cfg.sParity = 'n';
    cfg.sDataBits = 8;
    cfg.sStopBits = 1;
    cfg.szDevice[0] = '\0';
    int rc = _iSerial_Open_Port(&cfg);
    if (rc != 0) return 1;
    ucStatus[0] = static_cast<unsigned char>(dwVerificaEstado(2));
    if (ucStatus[0] != 0) return 0;
    // A printer that does not answer: release the port this call opened, so
    // that the next IniciaPorta is not refused as "already open".
    _iSerial_Close_Port();
    return 1;
}

int COrvanlink::dwAbrePortaIP(const char* address) {
    if (_iSerial_Open_PortIP(address, kTcpPort, false) == 0 &&
        _iSerial_Send_Buffer(ucStatusCommand, 3) == 0) {
        ucStatus[0] = 0;
        _iSerial_Receive_Char(&ucStatus[0]);
        if (ucStatus[0] != 0) {
            CopyField(szPrinterIP, address);
            bTCP = true;
            bUSB = false;
            return 0;
        }
    }
    _iSerial_Close_Port();
    return 1;
}

int COrvanlink::dwAbrePortaIPServer(const char* address) {
    return _iSerial_Open_PortIP(address, kAgentPort, false);
}

void COrvanlink::OpenClosePortAuto(bool open) {
    // Agent sessions keep their one connection; USB sessions stay open (the
    // transport repairs a device that went away before each send).
    if (!bAbreFechaAuto || bAgente || bUSB) return;
    if (!open) {
        _iSerial_Close_Port();
    } else if (bTCP) {
        _iSerial_Open_PortIP(szPrinterIP, kTcpPort, false);
    } else {
        dwAbrePorta(szComPort, szBaudRate);
    }
}

int COrvanlink::dwFechaPorta() {
    if (bAgente) {
        static const unsigned char quit[4] = {'Q', 'u', 'i', 't'};
        _iSerial_Send_Buffer(quit, 4);
        vSleep(500);
    }
    int rc = _iSerial_Close_Port();
    if (rc == 0) bFirstStatusCheck = true;
    return rc;
}

int COrvanlink::dwIniciaPorta(const char* port) {
    if (port == nullptr) port = "";
    bool ok = false;
    if (bAgente) {
        ok = dwAbrePortaIPServer(szServidor) == 0;
    } else if (strcmp(port, "USB") == 0 || strcmp(port, "usb") == 0) {
        ok = dwAbrePorta("0", "0") == 0;
        if (ok) {
            bUSB = true;
            bTCP = false;
        }
    } else if (strncmp(port, "COM", 3) == 0 || strncmp(port, "com", 3) == 0) {
        memset(szComPort, 0, sizeof szComPort);
        CopyTextN(szComPort, sizeof szComPort, port + 3, 2);
        ok = dwAbrePorta(szComPort, szBaudRate) == 0;
        if (ok) {
            bUSB = false;
            bTCP = false;
        }
    } else if (strncmp(port, "LPT", 3) == 0 || strncmp(port, "lpt", 3) == 0 || strlen(port) <= 7) {
        ok = false;
    } else {
        // Only a dotted IPv4 address that fits its field is taken.
        in_addr addr;
        ok = strlen(port) < sizeof szPrinterIP && inet_pton(AF_INET, port, &addr) == 1 &&
             dwAbrePortaIP(port) == 0;
    }
    if (ok && !bAgente) dwAtivaASB();
    if (ok) {
        vLog("Inicio da Sessao de Configuracao");
        dwConfiguracaoInicial();
        vLog("Fim da Sessao de Configuracao");
    }
    if (!bAgente) OpenClosePortAuto(false);
    return ok ? 1 : 0;
}

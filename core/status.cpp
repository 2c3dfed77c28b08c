// Real-time status with its retries, synchronisation, recovery and identity.
#include <cstring>

#include "core/orvanlink.h"
#include "transport/serial.h"
#include "util/helpers.h"
#include "util/text.h"

using namespace orvan;

namespace {

constexpr int kStatusAttempts = 10;
constexpr unsigned char kFixedBitsMask = 0x93;
constexpr unsigned char kFixedBitsValue = 0x12;
constexpr unsigned char kReady = 0x12;
constexpr size_t kIdentityReply = 33;
// A printer ends its identity reply with a 0 byte; one that streams forever
// must not hold the call, so stop reading after this many bytes.
constexpr int kIdentityReadLimit = 256;

}  // namespace

int COrvanlink::dwVerificaEstado(int n) {
    ucStatus[0] = 0;
    ucStatusCommand[2] = static_cast<unsigned char>(n);
    int status = 0;
    bool answered = false;
    bool usbSendFailed = false;
    for (int attempt = 0; attempt < kStatusAttempts; ++attempt) {
        _iSerial_Clear_Reception_Buffer();
        if (_iSerial_Send_Buffer(ucStatusCommand, 3) != 0) {
            if (bUSB) {
                vLog("Saindo do loop por timeout na USB");
                usbSendFailed = true;
                break;
            }
            continue;
        }
        ucStatus[0] = 0;
        answered = _iSerial_Receive_Char(&ucStatus[0]) == 0;
        if (!answered && bFirstStatusCheck) {
            vLog("Printer not detected.");
            _iSerial_Close_Port();
            ucStatusCommand[2] = 0x02;
            ucStatus[0] = 0;
            return 0;
        }
        bFirstStatusCheck = false;
        if (!answered) break;
        unsigned char b = ucStatus[0];
        if (n == 2 && (b & (0x04 | 0x20 | 0x40)) == 0) vSincronizaImpressora();
        if ((b & kFixedBitsMask) == kFixedBitsValue) {
            status = b;
            break;
        }
    }
    if (!answered && !usbSendFailed && bUSB) {
        unsigned char asb = 0;
        _iSerial_Get_Last_ASB(&asb);
        status = 0x12;
        if (asb & 0x20) status |= 0x04;
        if (asb & 0x40) status |= 0x08;
        if ((asb & 0x08) && !(asb & 0x20)) status |= 0x20;
        if (asb & 0x08) status |= 0x40;
    }
    ucStatus[0] = static_cast<unsigned char>(status);
    ucStatusCommand[2] = 0x02;
    return status;
}

void COrvanlink::vSincronizaImpressora() {
    static const unsigned char kPaperSensor[3] = {0x1D, 0x72, 0x31};
    _iSerial_Clear_Reception_Buffer();
    _iSerial_Send_Buffer(kPaperSensor, 3);
    bool received = false;
    unsigned char b = 0;
    for (int i = 0; i < 5; ++i) {
        if (received && (b & (0x80 | 0x10)) == 0) break;
        if (_iSerial_Receive_Char(&b) == 0) received = true;
    }
}

bool COrvanlink::bPrintPreamble() {
    int status = dwVerificaEstado(2);
    if (status & 0x40) {
        vRecupera();
        dwVerificaEstado(2);
    }
    return ucStatus[0] == kReady;
}

void COrvanlink::vRecupera() {
    static const unsigned char kRecover[3] = {0x10, 0x05, 0x02};
    dwSendCommand(kRecover, 3);
    vSleep(6000);
}

int COrvanlink::iLeStatus() {
    int s2 = dwVerificaEstado(2);
    int s4 = dwVerificaEstado(4);
    if (s2 == 0 || s4 == 0) return 0;
    if (s2 & 0x04) return 9;
    if (s4 & 0x60) return 32;
    if (s4 & 0x0C) return 5;
    return 24;
}

int COrvanlink::dwVerificaEstadoExtendido(unsigned char* out5) {
    int s = dwVerificaEstado(4);
    unsigned char bytes[5] = {0x88, 0x95, 0x90, 0x91, 0x40};
    if (s == 0) {
        bytes[0] = 0x80;
        bytes[1] = 0x91;
    } else {
        if (s & 0x60) bytes[1] = 0x9D;
        if (s & 0x0C) bytes[1] |= 0x40;
    }
    if (out5 != nullptr) memcpy(out5, bytes, sizeof bytes);
    return 0;
}

int COrvanlink::dwLeIdentidade(unsigned char n, const char* mark, char* text) {
    char reply[kIdentityReply];
    memset(reply, 0, sizeof reply);
    _iSerial_Clear_Reception_Buffer();
    const unsigned char cmd[3] = {0x1D, 0x49, n};
    if (_iSerial_Send_Buffer(cmd, 3) == 0) {
        unsigned char b = 0;
        for (int count = 0; count < kIdentityReadLimit && _iSerial_Receive_Char(&b) == 0; ++count) {
            if (count < static_cast<int>(kIdentityReply) - 1) reply[count] = static_cast<char>(b);
        }
    }
    if (strstr(reply, mark) != nullptr) {
        if (text != nullptr) CopyText(text, kIdentityReply, reply);
        return 1;
    }
    if (text != nullptr) CopyText(text, kIdentityReply, "Erro de Leitura");
    return 0;
}

int COrvanlink::dwLeModelo(char* text) { return dwLeIdentidade(0x43, "_QX-", text); }
int COrvanlink::dwNumeroSerie(char* text) { return dwLeIdentidade(0x44, "_", text); }
int COrvanlink::dwFirmware(char* text) { return dwLeIdentidade(0x41, "_", text); }
int COrvanlink::dwFabricante(char* text) { return dwLeIdentidade(0x42, "_ORVAN", text); }

int COrvanlink::dwVerificaEstadoResumido(char* text) {
    if (_iSerial_Send_Buffer(ucStatusCommand, 3) != 0) return 0;
    unsigned char b = 0;
    const char* result = "000";
    if (_iSerial_Receive_Char(&b) == 0) result = b == 0x12 ? "011" : "110";
    if (text != nullptr) CopyText(text, 4, result);
    return 0;
}

int COrvanlink::dwImprimeLogo(int key1, int key2) {
    dwVerificaEstado(2);
    if (ucStatus[0] != kReady) return 1;
    const unsigned char cmd[11] = {0x1D, 0x28, 0x4C, 0x06, 0x00, 0x30, 0x45,
                                   static_cast<unsigned char>(key1), static_cast<unsigned char>(key2),
                                   0x01, 0x01};
    _iSerial_Send_Buffer(cmd, sizeof cmd);
    return 0;
}

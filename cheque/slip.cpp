// The slip station: sensors, MICR reading, authentications on a document,
// on validation paper and at an instalment's line, and free text on a slip.
#include <cstring>

#include "cheque/slip_io.h"
#include "core/orvanlink.h"
#include "util/seams.h"
#include "util/text.h"

using namespace orvan;
using namespace orvan::slip;

namespace {

constexpr int kPaperWaitSeconds = 10;
constexpr size_t kMicrTexto = 64;
// A MICR reply is awaited at most this long and this many bytes: a printer
// that streams or stays silent must not hold the call.
constexpr long long kMicrReplyMs = 10000;
constexpr int kMicrReplyBytes = 512;
constexpr int kPolls = 12;
constexpr long kPollMs = 500;
constexpr long kRecoveryMs = 6000;
constexpr long long kLoadingPaperMs = 10000;
constexpr size_t kSlipTexto = 4096;

const unsigned char kMicrRead[] = {0x1C, 0x61, 0x30, 0x01};
const unsigned char kSelect[] = {0x1B, 0x3D, 0x01};
const unsigned char kValidation[] = {0x1B, 0x63, 0x30, 0x08};
const unsigned char kCancelInsertion[] = {0x10, 0x05, 0x03};
const unsigned char kRecover[] = {0x10, 0x05, 0x02};
const unsigned char kEjectBack[] = {0x1B, 0x46, 0x00};
const unsigned char kEjectFront[] = {0x1B, 0x46, 0x01};
const unsigned char kDirection0[] = {0x1B, 0x54, 0x00};

// 37 2A, any byte, 40 1F, then the text up to its NUL.
bool ReadMicrReply(char* text) {
    enum { kWait37, kWait2A, kAny, kWant40, kWant1F, kText } state = kWait37;
    size_t length = 0;
    const long long deadline = NowMs() + kMicrReplyMs;
    for (int bytes = 0; bytes < kMicrReplyBytes;) {
        unsigned char b = 0;
        if (_iSerial_Receive_Char(&b) != 0) {
            if (NowMs() >= deadline) return false;
            continue;
        }
        ++bytes;
        switch (state) {
        case kWait37: if (b == 0x37) state = kWait2A; break;
        case kWait2A: if (b == 0x2A) state = kAny; break;
        case kAny: state = kWant40; break;
        case kWant40: if (b != 0x40) return false; state = kWant1F; break;
        case kWant1F: if (b != 0x1F) return false; state = kText; break;
        case kText:
            if (b == 0) {
                text[length] = '\0';
                return true;
            }
            if (length == kMicrTexto) return false;
            text[length++] = static_cast<char>(b);
            break;
        }
    }
    return false;
}

// DLE ENQ 2, the printer's recovery time, -1.
int ErrorEnd() {
    Command(kRecover);
    SleepMs(kRecoveryMs);
    return -1;
}

// A status read needs the caller's text; without one nothing is asked.
bool StatusArea(const char* text) {
    if (text != nullptr) return true;
    clsOrvanlink.vLog("Sem area para o estado do slip: nada foi enviado");
    return false;
}

bool ErrorBit() { return (clsOrvanlink.dwVerificaEstado(2) & 0x40) != 0; }

}  // namespace

int COrvanlink::dwVerificaSlip(char* text) {
    if (!StatusArea(text)) return 0;
    text[0] = '\0';
    unsigned char s = 0;
    if (ReadStatus(5, &s) != 1) return 0;
    FormatText(text, 4, "%d%d%d", (s & 0x08) ? 1 : 0, (s & 0x20) ? 0 : 1, (s & 0x40) ? 0 : 1);
    return 1;
}

int COrvanlink::dwVerificaSlipEX(char* text) {
    if (!StatusArea(text)) return 0;
    text[0] = '\0';
    unsigned char s = 0;
    if (ReadStatus(6, &s) != 1) return 0;
    FormatText(text, 4, "%d", (s & 0x20) ? 0 : 1);
    return 1;
}

int COrvanlink::dwVerificaPapelChequeEX(int timeout) { return dwEsperaPapel(timeout, 6, 0x20); }

int COrvanlink::dwLeMICR(char* out) {
    if (out == nullptr) {
        vLog("Sem area para o texto do MICR: nada foi enviado");
        return 0;
    }
    out[0] = '\0';
    ST_MICR micr;
    dwLerConfigMICR(&micr);
    Raw(kPreambulo);
    Raw(kMicrSetup);
    if (dwVerificaPapelCheque(micr.iTimeout) != 1) return -1;
    Raw(kMicrRead);
    char text[kMicrTexto + 1] = "";
    bool read = false;
    if (Raw(kSlipStation) == 0) {
        SleepMs(1000);
        read = ReadMicrReply(text);
        Raw(kSelect);
        Raw(kEject);
        // The rest of a reply cut short would answer the next status request.
        if (!read) _iSerial_Clear_Reception_Buffer();
    }
    if (!read) return -8;
    CopyText(out, kMicrTexto + 1, text);
    return 1;
}

int COrvanlink::dwAutenticarImprimir(int horizontal, int vertical, const char* text) {
    const char* t = Text(text);
    if (!FitsPosition(strlen(t))) return 0;
    Raw(kPreambulo);
    if (dwVerificaPapelCheque(kPaperWaitSeconds) != 1) return -1;
    PageSetUp();
    const bool sent = dwEnviaTextoCoordenada(horizontal, vertical, kFormWidth, t) == 0;
    return PageEnd() == 1 && sent ? 1 : 0;
}

int COrvanlink::dwAutenticarImprimirEX(int horizontal, int vertical, const char* text) {
    const char* t = Text(text);
    if (!FitsPosition(strlen(t))) return 0;
    Raw(kPreambulo);
    if (dwVerificaPapelChequeEX(kPaperWaitSeconds) != 1) return -1;
    Command(kValidation);
    const bool sent = dwEnviaTextoCoordenada(horizontal, vertical, kFormWidth, t) == 0;
    return Command(kEject) == 1 && sent ? 1 : 0;
}

int COrvanlink::dwSlipImprimir(const char* text) {
    if (text == nullptr) {
        vLog("Sem texto para o slip: nada foi enviado");
        return 0;
    }
    if (strlen(text) > kSlipTexto) {
        vLogf("Texto com %zu caracteres excede o limite de %zu: nada foi enviado", strlen(text), kSlipTexto);
        return 0;
    }
    Raw(kPreambulo);
    if (dwVerificaPapelCheque(kPaperWaitSeconds) != 1) return -1;
    Command(kSlipStation);
    Command(kSlipPaper);
    const bool sent = dwImprimeTexto(text) == 0;
    return PageEnd() == 1 && sent ? 1 : 0;
}

int COrvanlink::dwAutenticarImprimirParcela(const char* line1, const char* line2, int instalment, int late) {
    if (instalment < 1 || instalment > kParcelas) {
        vLogf("Parcela %d fora de 1 a %d: nada foi enviado", instalment, kParcelas);
        return -18;
    }
    ST_PARCELAS parcelas;
    dwLerConfigParcelas(&parcelas);
    const ST_PARCELA& record = parcelas.parcela[instalment - 1];
    const size_t length = strlen(Text(line1)) + 1 + strlen(Text(line2));
    if (!FitsPosition(length)) return 0;
    char text[kTextoPosicao];
    FormatText(text, sizeof text, "%s\n%s", Text(line1), Text(line2));

    Command(kCancelInsertion);
    Command(kEjectBack);
    Command(kEject);
    if (ErrorBit()) return ErrorEnd();
    char slip[4] = "";
    dwVerificaSlip(slip);
    if (slip[0] == '1') {
        vLog("Detectado Slip aguardando inser\xE7\xE3o do papel antes da impress\xE3o da autentica\xE7\xE3o"
             " - tenta cancelar a inser\xE7\xE3o.");
        Command(kCancelInsertion);
        SleepMs(1000);
    }
    if (dwVerificaPapelCheque(kPaperWaitSeconds) != 1) return -1;
    Command(kSlipStation);
    Command(kSlipPaper);
    Command(kPageMode);
    const int line = late > 0 ? record.iAtraso : record.iPagamento;
    long long height = static_cast<long long>(line) + 75;
    height = height < 0 ? 0 : height > 65535 ? 65535 : height;
    const unsigned char area[10] = {0x1B, 0x57, 0x00, 0x00, 0x00, 0x00, 0x1C, 0x02,
                                    static_cast<unsigned char>(height & 0xFF),
                                    static_cast<unsigned char>(height >> 8)};
    dwSendCommand(area, sizeof area);
    Command(kDirection0);
    const long long y = static_cast<long long>(line) + 25;
    const bool sent =
        dwEnviaTextoCoordenadaPura(0, y < 0 ? 0 : y > 65535 ? 65535 : static_cast<int>(y), text) == 0;
    Command(kPrintPage);

    bool stopped = false;
    for (int poll = 0; poll < kPolls && !stopped; ++poll) {
        SleepMs(kPollMs);
        dwVerificaSlip(slip);
        stopped = strncmp(slip, "01", 2) == 0 || strcmp(slip, "100") == 0;
    }
    if (!stopped) dwVerificaSlip(slip);  // a last reading, counted as still waiting
    const bool waiting = !stopped || slip[0] == '1';
    if (ErrorBit()) return ErrorEnd();
    if (waiting) {
        vLog("Slip aguardando inser\xE7\xE3o do papel - envia comando de cancelamento da opera\xE7\xE3o"
             " ap\xF3s tentativa de impress\xE3o.");
        Command(kCancelInsertion);
        return -1;
    }
    Command(kStandardMode);
    if (record.bExpulsar != 0) {
        Command(kEjectBack);
    } else {
        Command(kEjectFront);
    }
    Command(kEject);
    if (ErrorBit()) return ErrorEnd();
    return sent ? 1 : 0;
}

int COrvanlink::dwVerificaCarregandoPapel() {
    static const unsigned char kRequest[4] = {0x10, 0x04, 0x00, 0x01};
    const long long deadline = NowMs() + kLoadingPaperMs;
    for (;;) {
        if (dwSendCommand(kRequest, 4) != 1) return 0;
        unsigned char b = 0;
        if (_iSerial_Receive_Char(&b) == 0 && b == 0x12) return 1;
        if (NowMs() >= deadline) return 0;
        SleepMs(kPollMs);
    }
}

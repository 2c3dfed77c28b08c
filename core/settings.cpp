// Printer memory switch 1 (receive buffer size, automatic status back) and the
// customised values that the configuration file asks for at the start of a session.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/types.h>

#include "core/orvanlink.h"
#include "transport/serial.h"
#include "util/helpers.h"
#include "util/text.h"

using namespace orvan;

namespace {

const unsigned char kReadSwitch1[7] = {0x1D, 0x28, 0x45, 0x02, 0x00, 0x04, 0x01};
const unsigned char kEnter[8] = {0x1D, 0x28, 0x45, 0x03, 0x00, 0x01, 0x49, 0x4E};
const unsigned char kLeave[9] = {0x1D, 0x28, 0x45, 0x04, 0x00, 0x02, 0x4F, 0x55, 0x54};
// Set memory switch 1: '0' off, '1' on, '2' leave as it is, for bits 1 to 8.
const unsigned char kBufferOn[15] = {0x1D, 0x28, 0x45, 0x0A, 0x00, 0x03, 0x01, '2', '2', '2', '2', '2', '2', '1', '2'};
const unsigned char kBufferOff[15] = {0x1D, 0x28, 0x45, 0x0A, 0x00, 0x03, 0x01, '2', '2', '2', '2', '2', '2', '0', '2'};
const unsigned char kStatusBackOn[15] = {0x1D, 0x28, 0x45, 0x0A, 0x00, 0x03, 0x01, '2', '2', '2', '2', '2', '1', '2', '2'};

// The printer resets after leaving the setting mode.
constexpr long kResetMs = 3500;
// A switch reply is 11 bytes; a printer streaming anything else must not hold the call.
constexpr int kSwitchReadLimit = 256;

template <size_t N>
bool Send(const unsigned char (&bytes)[N]) {
    return _iSerial_Send_Buffer(bytes, static_cast<int>(N)) == 0;
}

bool Receive(unsigned char* b) { return _iSerial_Receive_Char(b) == 0; }

// Receives up to n bytes into out, stopping at the first time-out (and after a
// NUL when stopAtNul); the number received.
int ReceiveReply(unsigned char* out, int n, bool stopAtNul) {
    int count = 0;
    while (count < n && Receive(&out[count])) {
        if (stopAtNul && out[count] == 0) return count + 1;
        ++count;
    }
    return count;
}

enum class Mapping { kBinary, kFour, kBackFeed };

struct Setting {
    const char* element;
    unsigned char a;
    Mapping mapping;
};

// In the order they are sent.
const Setting kSettings[] = {
    {"<MargemSuperior>", 101, Mapping::kBinary},
    {"<MargemInferior>", 102, Mapping::kBinary},
    {"<Espacamento>", 103, Mapping::kFour},
    {"<AvancoLinha>", 104, Mapping::kFour},
    {"<AlturaCodBarras>", 105, Mapping::kFour},
    {"<AlturaLetras>", 106, Mapping::kFour},
    {"<MargemSuperiorBackFeed>", 13, Mapping::kBackFeed},
    {"<ExecucaoComandoOffline>", 12, Mapping::kBinary},
};

const Setting* FindSetting(const char* element) {
    if (element == nullptr) return nullptr;
    for (const Setting& s : kSettings)
        if (strcmp(s.element, element) == 0) return &s;
    return nullptr;
}

// The value written for a configured character; any other character gives 0.
unsigned char WrittenValue(Mapping mapping, char c) {
    switch (mapping) {
        case Mapping::kBinary: return c == '1' ? 1 : 0;
        case Mapping::kFour: return c >= '0' && c <= '3' ? static_cast<unsigned char>(c - '0') : 0;
        case Mapping::kBackFeed: return c == '0' ? 255 : c == '1' ? 75 : 0;
    }
    return 0;
}

// The configuration character that a back-feed value reads back as.
char BackFeedCharacter(const char* digits) {
    if (strcmp(digits, "255") == 0) return '0';
    if (strcmp(digits, "75") == 0) return '1';
    if (strcmp(digits, "0") == 0) return '2';
    return '\0';  // a value the configuration cannot name: it differs from any setting
}

}  // namespace

unsigned COrvanlink::dwVerificaTamanhoBuffer() {
    // A reply left over from an earlier command (the "7 " of enter) would pass
    // for the start of this one.
    _iSerial_Clear_Reception_Buffer();
    if (!Send(kReadSwitch1)) return 0;
    // "7", "!", then the characters of bits 1 to 8; anything before them is stale.
    unsigned char kept[10];
    int count = 0;
    unsigned char b = 0;
    for (int read = 0; count < 10 && read < kSwitchReadLimit && Receive(&b); ++read) {
        if (count == 1 && b != '!') count = 0;
        if (count == 0 && b != '7') continue;
        kept[count++] = b;
    }
    if (count < 10) return 0;
    Receive(&b);  // the closing NUL
    if (kept[8] == '0') return 2;
    if (kept[8] == '1') return 1;
    return 0;
}

unsigned COrvanlink::dwAlteraTamanhoBuffer(int on) {
    if (!Send(kEnter)) return 0;
    if (!(on == 1 ? Send(kBufferOn) : Send(kBufferOff))) return 0;
    if (!Send(kLeave)) return 0;
    vSleep(kResetMs);
    return 1;
}

int COrvanlink::dwAtivaASB() {
    _iSerial_Clear_Reception_Buffer();
    if (!Send(kReadSwitch1)) return 0;
    // 37 21, bits 1 to 8, NUL: the sixth bit is the automatic status back.
    unsigned char reply[11];
    // Byte by byte: after a wrong byte nothing more is read (nor waited for).
    if (!Receive(&reply[0]) || reply[0] != '7') return 0;
    if (!Receive(&reply[1]) || reply[1] != '!') return 0;
    if (ReceiveReply(reply + 2, 6, false) < 6) return 0;
    ReceiveReply(reply + 8, 3, false);  // bits 7, 8 and the NUL are not needed
    if (reply[7] != '0') return 1;
    if (!Send(kEnter) || !Send(kStatusBackOn) || !Send(kLeave)) return 0;
    vSleep(kResetMs);
    return 1;
}

int COrvanlink::dwLeConfiguracaoXML(const char* element, char* value, char* matched, size_t matchedCap) {
    if (element == nullptr || element[0] == '\0') return 0;
    char path[64];
    FormatText(path, sizeof path, "./%s", CONFIG_FILE_NAME);
    FILE* f = fopen(path, "r");
    if (f == nullptr) return 0;
    // Whole lines, however long: a cut line could split a name or lose the
    // character after it.
    char* line = nullptr;
    size_t size = 0;
    ssize_t length;
    const size_t nameLength = strlen(element);
    int found = 0;
    while (!found && (length = getline(&line, &size, f)) > 0) {
        const size_t len = static_cast<size_t>(length);
        const void* at = memmem(line, len, element, nameLength);
        if (at == nullptr) continue;
        const size_t pos = static_cast<size_t>(static_cast<const char*>(at) - line);
        const size_t after = pos + nameLength;
        if (value != nullptr) *value = after < len ? line[after] : '\0';
        if (matched != nullptr && matchedCap > 0) {
            size_t end = len;
            while (end > pos && (line[end - 1] == '\n' || line[end - 1] == '\r')) --end;
            CopyTextN(matched, matchedCap, line + pos, end - pos);
        }
        found = 1;
    }
    free(line);
    fclose(f);
    return found;
}

int COrvanlink::dwVerificaConfiguracaoAtual(const char* element, char* current) {
    const Setting* s = FindSetting(element);
    if (s == nullptr) return 0;
    _iSerial_Clear_Reception_Buffer();
    const unsigned char cmd[7] = {0x1D, 0x28, 0x45, 0x02, 0x00, 0x06, s->a};
    if (!Send(cmd)) return 0;  // nothing was read: never taken as a value
    // 37 27, a in decimal, 1F, the value, NUL.
    unsigned char reply[9];
    char value = '\0';
    if (s->a == 13) {
        const int got = ReceiveReply(reply, 9, true);
        // Complete at its NUL or after nine bytes; the value is bytes 6 to 8.
        const bool complete = got == 9 || (got > 0 && reply[got - 1] == 0);
        if (!complete || reply[0] != '7' || got < 6) return 0;
        char digits[4];
        const int digitsEnd = reply[got - 1] == 0 ? got - 1 : 8;
        CopyTextN(digits, sizeof digits, reinterpret_cast<const char*>(reply + 5),
                  digitsEnd > 5 ? static_cast<size_t>(digitsEnd - 5) : 0);
        if (digits[0] == '\0') return 0;
        value = BackFeedCharacter(digits);
    } else {
        const int position = s->a == 12 ? 6 : 7;
        const int got = ReceiveReply(reply, 7, false);
        if (got < 1 || reply[0] != '7' || got < position) return 0;
        value = static_cast<char>(reply[position - 1]);
    }
    if (current != nullptr) *current = value;
    return 1;
}

int COrvanlink::dwCMDEntradaSaidaConf(const char* word) {
    if (word == nullptr) return 0;
    if (strcmp(word, "<EntrarConfig>") == 0) {
        _iSerial_Clear_Reception_Buffer();
        if (!Send(kEnter)) return 0;
        unsigned char reply[3];
        const int got = ReceiveReply(reply, 3, false);
        return got > 0 && reply[0] == '7' ? 1 : 0;
    }
    if (strcmp(word, "<SairConfig>") == 0) return dwSendCommand(kLeave, sizeof kLeave);
    return 0;
}

int COrvanlink::dwConfiguracaoInicial() {
    char enabled = '\0';
    if (dwLeConfiguracaoXML("<ConfiguraEconomiadePapel>", &enabled, nullptr, 0) != 1 || enabled != '1') {
        vLog("TAG <ConfiguraEconomiadePapel> nao habilitada no xml");
        return 1;
    }
    vLog("Inicio do envio dos comandos de configuracao");
    bool entered = false;
    for (const Setting& s : kSettings) {
        char configured = '\0';
        if (dwLeConfiguracaoXML(s.element, &configured, nullptr, 0) != 1) {
            vLogf("TAG %s nao esta no arquivo xml", s.element);
            continue;
        }
        vLogf("TAG %s comando para consultar configuracao", s.element);
        char current = '\0';
        if (dwVerificaConfiguracaoAtual(s.element, &current) != 1 || configured == current) {
            vLogf("TAG %s nao e necessario configurar", s.element);
            continue;
        }
        // One attempt per run: only the element that made it reports its failure.
        if (!entered) {
            entered = true;
            if (dwCMDEntradaSaidaConf("<EntrarConfig>") != 1) {
                vLogf("TAG %s erro no comando para entrar no modo configuracao", s.element);
                continue;
            }
        }
        vLogf("TAG %s enviando comando para configurar", s.element);
        const unsigned char cmd[9] = {0x1D, 0x28, 0x45, 0x04, 0x00, 0x05, s.a, WrittenValue(s.mapping, configured),
                                      0x00};
        if (dwSendCommand(cmd, sizeof cmd) == 1) {
            vLogf("TAG %s configurada com sucesso", s.element);
            vLogf("Valor configurado {\"%x\"}", static_cast<unsigned>(static_cast<unsigned char>(configured)));
        } else {
            vLogf("TAG %s erro na configuracao", s.element);
        }
    }
    if (entered) {
        vLog(dwCMDEntradaSaidaConf("<SairConfig>") == 1 ? "Sucesso no comando para sair das configuracoes"
                                                         : "Erro no comando para sair das configuracoes");
    }
    vLog("Fim do envio dos comandos de configuracao");
    return 1;
}

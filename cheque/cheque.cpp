// Cheque printing: texts at the configured positions of the bank's layout,
// the position primitives and the wait for paper that the slip shares.
#include <cmath>
#include <cstring>

#include "cheque/slip_io.h"
#include "core/orvanlink.h"
#include "util/seams.h"
#include "util/text.h"

using namespace orvan;
using namespace orvan::slip;

namespace {

// "At once" would send hundreds of requests a second, each dumped to the log.
constexpr long kPaperPollMs = 100;

int ClampDots(double v) {
    if (!(v > 0)) return 0;
    if (v > 65535) return 65535;
    return static_cast<int>(v);
}

}  // namespace

namespace orvan::slip {

bool FitsPosition(size_t length) {
    if (length + 1 <= kTextoPosicao) return true;
    clsOrvanlink.vLogf("Texto com %zu caracteres excede o limite de %zu: nada foi enviado", length,
                       kTextoPosicao - 1);
    return false;
}

int ReadStatus(unsigned char n, unsigned char* status) {
    const unsigned char request[3] = {0x10, 0x04, n};
    if (clsOrvanlink.dwSendCommand(request, 3) != 1) return -1;
    *status = 0;
    return _iSerial_Receive_Char(status) == 0 ? 1 : 0;
}

}  // namespace orvan::slip

int COrvanlink::dwEnviaTextoCoordenadaPura(int x, int y, const char* text) {
    const char* t = Text(text);
    if (!FitsPosition(strlen(t))) return 1;
    x = ClampDots(x);
    y = ClampDots(y);
    const unsigned char h[4] = {0x1B, 0x24, static_cast<unsigned char>(x & 0xFF), static_cast<unsigned char>(x >> 8)};
    const unsigned char v[4] = {0x1D, 0x24, static_cast<unsigned char>(y & 0xFF), static_cast<unsigned char>(y >> 8)};
    // A text without its position would print somewhere else on the form.
    if (dwSendCommand(h, 4) != 1 || dwSendCommand(v, 4) != 1) return 7;
    char line[kTextoPosicao + 1];
    FormatText(line, sizeof line, "%s\n", t);
    return dwImprimeTexto(line);
}

int COrvanlink::dwEnviaTextoCoordenada(int horizontal, int vertical, int width, const char* text) {
    if (horizontal > width) horizontal = width;
    const double x = std::floor((static_cast<double>(width) - horizontal) * 5.65);
    const double y = std::floor((93.0 - vertical) * 6.2);
    return dwEnviaTextoCoordenadaPura(ClampDots(x), ClampDots(y), text);
}

int COrvanlink::dwEsperaPapel(int timeout, unsigned char n, unsigned char mask) {
    const long long start = NowMs();
    for (;;) {
        unsigned char status = 0;
        const int read = ReadStatus(n, &status);
        if (read < 0) return 0;
        if (timeout > 0 && NowMs() - start >= static_cast<long long>(timeout) * 1000) return -1;
        // A sensor sees paper when its bit is clear; no answer is no paper.
        if (read == 1 && (status & mask) != mask) return 1;
        SleepMs(kPaperPollMs);
    }
}

int COrvanlink::dwVerificaPapelCheque(int timeout) { return dwEsperaPapel(timeout, 5, 0x60); }

int COrvanlink::dwImprimeCheque(const char* code, const char* value, const char* date, const char* payee,
                                const char* city, const char* extra) {
    const char* texts[3] = {Text(payee), Text(city), Text(extra)};
    for (const char* t : texts) {
        if (strlen(t) + 1 > kTextoPosicao) {
            vLogf("Texto do cheque com %zu caracteres excede o limite de %zu: nada foi enviado", strlen(t),
                  kTextoPosicao - 1);
            return 0;
        }
    }
    if (!bValorCheque(value, nullptr)) {
        vLogf("Valor do cheque \"%s\" invalido ou fora do limite de 21.474.836,47: nada foi enviado",
              Text(value));
        return 0;
    }
    char valor[kValorTexto];
    vFormataValor(value, valor);
    ST_CHEQUE_DATA data;
    ST_CHEQUE_MOEDA moeda;
    int timeout = 0;
    const int layout = dwLerCoordenadas(DecimalInt(code), &data, &moeda, &timeout);
    if (layout != 1) return layout;
    char extenso[kExtenso];
    if (dwFormataValorExtenso(valor, extenso, &moeda, true) != 1) {
        vLog("Valor por extenso nao cabe no cheque: nada foi enviado");
        return 0;
    }
    char dia[kDia], mes[kMesNome], ano[kAno];
    const int when = dwFormataDataExtenso(Text(date), dia, mes, ano);
    if (when != 1) return when;

    Raw(kPreambulo);
    Raw(kMicrSetup);
    if (dwVerificaPapelCheque(timeout) != 1) return -1;
    PageSetUp();
    const int* p = data.iPosicao;
    const int width = kFormWidth;
    bool sent = true;
    auto place = [&](int field, const char* t) {
        if (dwEnviaTextoCoordenada(p[field], p[field + 1], width, t) != 0) sent = false;
    };
    place(kChequeValor, valor);
    place(kChequeExtenso, extenso);
    if (texts[0][0] != '\0') place(kChequePara, texts[0]);
    place(kChequeCidade, texts[1]);
    place(kChequeDia, dia);
    place(kChequeMes, mes);
    place(kChequeAno, ano);
    if (texts[2][0] != '\0') place(kChequeAdicional, texts[2]);
    const int last = PageEnd();
    return last == 1 && sent ? 1 : 0;
}

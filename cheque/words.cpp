// Amount and date of a cheque in Portuguese words: pure builders into
// bounded outputs.
#include <cstdio>
#include <cstring>

#include "core/orvanlink.h"
#include "util/text.h"

using namespace orvan;

const char* const _messages[kMessages] = {
    ",", " ", "UM", "UM", "DOIS", "TRES", "QUATRO", "CINCO", "SEIS", "SETE", "OITO", "NOVE",
    "DEZ", "ONZE", "DOZE", "TREZE", "QUATORZE", "QUINZE", "DEZESSEIS", "DEZESSETE", "DEZOITO",
    "DEZENOVE", "VINTE", "TRINTA", "QUARENTA", "CINQUENTA", "SESSENTA", "SETENTA", "OITENTA",
    "NOVENTA", "CENTO", "DUZENTOS", "TREZENTOS", "QUATROCENTOS", "QUINHENTOS", "SEISCENTOS",
    "SETECENTOS", "OITOCENTOS", "NOVECENTOS", "CEM", " MIL", " MILHAO", " MILHOES", " BILHAO",
    " BILHOES", " TRILHAO", " TRILHOES", " E ", "CENTAVO", "CENTAVOS",
};

const char* const _meses[12] = {
    "JANEIRO", "FEVEREIRO", "MAR\xC7O", "ABRIL", "MAIO", "JUNHO",
    "JULHO", "AGOSTO", "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO",
};

namespace {

constexpr size_t kInteiroMax = 19;
constexpr size_t kValorCopia = 32;
constexpr size_t kDataCopia = 16;
// Room for any amount in range with names of kNomeMoeda characters, so the
// words are never cut while built; the caller's size is checked at the end.
constexpr size_t kTrabalho = 512;

bool Digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void COrvanlink::vFormataValor(const char* value, char* out) {
    if (out == nullptr) return;
    out[0] = '\0';
    const char* v = value != nullptr ? value : "";
    const char* comma = strchr(v, ',');
    const size_t integer = comma != nullptr ? static_cast<size_t>(comma - v) : strlen(v);
    if (integer > kInteiroMax) return;
    char cents[3] = {'0', '0', '\0'};
    if (comma != nullptr) {
        const char* d = comma + 1;
        if (d[0] != '\0') {
            cents[0] = d[0];
            if (d[1] != '\0') cents[1] = d[1];
        }
    }
    FormatText(out, kValorTexto, "#%.*s,%s#", static_cast<int>(integer), v, cents);
}

bool COrvanlink::bValorCheque(const char* value, int64_t* centavos) {
    if (value == nullptr) return false;
    int64_t reais = 0;
    size_t digits = 0;
    size_t i = 0;
    const size_t len = strlen(value);
    for (; i < len && value[i] != ','; ++i) {
        if (Digit(value[i])) {
            if (++digits > kInteiroMax) return false;
            // Saturated: anything past the largest cheque is refused below.
            if (reais <= kMaiorValor) reais = reais * 10 + (value[i] - '0');
            continue;
        }
        // A thousands point stands after a digit and before exactly three.
        if (value[i] != '.' || digits == 0) return false;
        for (size_t k = 1; k <= 3; ++k)
            if (i + k >= len || !Digit(value[i + k])) return false;
        if (i + 4 < len && value[i + 4] != '.' && value[i + 4] != ',') return false;
    }
    if (digits == 0 || i > kInteiroMax) return false;
    int64_t cents = 0;
    if (i < len) {
        size_t decimals = 0;
        for (size_t k = i + 1; k < len; ++k, ++decimals) {
            if (!Digit(value[k])) return false;
            if (decimals < 2) cents = cents * 10 + (value[k] - '0');
        }
        if (decimals == 1) cents *= 10;
    }
    if (reais > kMaiorValor / 100) return false;
    const int64_t total = reais * 100 + cents;
    if (total < 1 || total > kMaiorValor) return false;
    if (centavos != nullptr) *centavos = total;
    return true;
}

void COrvanlink::vClearData(char* text, char c, int length) {
    if (text == nullptr || length <= 0) return;
    const size_t n = strnlen(text, static_cast<size_t>(length));
    size_t out = 0;
    for (size_t i = 0; i < n; ++i)
        if (text[i] != c) text[out++] = text[i];
    if (out < n) text[out] = '\0';
}

void COrvanlink::vAdicionaTexto(tMessage message, char* out, size_t cap) {
    if (message >= 0 && message < kMessages) AppendText(out, cap, _messages[message]);
}

void COrvanlink::vAdicionaChar(char c, char* out, size_t cap) {
    const char one[2] = {c, '\0'};
    AppendText(out, cap, one);
}

void COrvanlink::vAdicionaMoeda(char* out, int units, const ST_CHEQUE_MOEDA* moeda, size_t cap) {
    const char* name = units <= 1 ? moeda->szSingular : moeda->szPlural;
    char kept[kNomeMoeda + 1];
    CopyTextN(kept, sizeof kept, name, kNomeMoeda);
    AppendText(out, cap, kept);
}

void COrvanlink::vQuebraValor(int centavos, int* billions, int* millions, int* thousands, int* units,
                              int* cents) {
    char digits[32];
    FormatText(digits, sizeof digits, "%017lld", static_cast<long long>(centavos));
    // Groups from the right: cents, then units, thousands, millions, billions.
    auto group = [&](size_t from, size_t count) {
        int v = 0;
        for (size_t k = 0; k < count; ++k) v = v * 10 + (digits[from + k] - '0');
        return v;
    };
    const size_t n = strlen(digits);
    *cents = group(n - 2, 2);
    *units = group(n - 5, 3);
    *thousands = group(n - 8, 3);
    *millions = group(n - 11, 3);
    *billions = group(n - 14, 3);
}

void COrvanlink::vNumeroExtenso(int n, char* out, bool first, size_t cap) {
    if (n < 1 || n > 999) return;
    const int h = n / 100, t = n / 10 % 10, u = n % 10;
    if (!first && (n % 100 == 0 || n < 20)) vAdicionaTexto(kE, out, cap);
    if (n == 100) {
        vAdicionaTexto(kCem, out, cap);
    } else if (h == 1) {
        vAdicionaTexto(kCento, out, cap);
    } else if (h >= 2) {
        vAdicionaTexto(static_cast<tMessage>(kDuzentos + h - 2), out, cap);
    }
    if (h != 0 && t != 0) vAdicionaTexto(kE, out, cap);
    if (t == 1) {
        vAdicionaTexto(static_cast<tMessage>(kDez + u), out, cap);
        return;
    }
    if (t >= 2) vAdicionaTexto(static_cast<tMessage>(kVinte + t - 2), out, cap);
    if ((h != 0 || t != 0) && u != 0) vAdicionaTexto(kE, out, cap);
    if (u == 1) vAdicionaTexto(kUm, out, cap);
    if (u >= 2) vAdicionaTexto(static_cast<tMessage>(kDois + u - 2), out, cap);
}

int COrvanlink::dwFormataValorExtenso(const char* valueText, char* out, const ST_CHEQUE_MOEDA* moeda,
                                      bool centsWord) {
    if (out == nullptr || moeda == nullptr) return 0;
    out[0] = '\0';
    char value[kValorCopia + 1];
    CopyTextN(value, sizeof value, valueText, kValorCopia);
    vClearData(value, ',', sizeof value);
    vClearData(value, '.', sizeof value);
    vClearData(value, '#', sizeof value);
    int64_t centavos = 0;
    for (const char* p = value; Digit(*p); ++p) {
        centavos = centavos * 10 + (*p - '0');
        if (centavos > kMaiorValor) return 0;
    }
    int billions, millions, thousands, units, cents;
    vQuebraValor(static_cast<int>(centavos), &billions, &millions, &thousands, &units, &cents);
    const int reais = static_cast<int>(centavos / 100);

    char w[kTrabalho] = "#";
    const size_t cap = sizeof w;
    bool first = true;
    if (billions != 0) {
        vNumeroExtenso(billions, w, first, cap);
        vAdicionaTexto(billions > 1 ? kBilhoes : kBilhao, w, cap);
        first = false;
    }
    if (millions != 0) {
        if (billions != 0) {
            vAdicionaTexto(kVirgula, w, cap);
            vAdicionaTexto(kEspaco, w, cap);
        }
        vNumeroExtenso(millions, w, first, cap);
        vAdicionaTexto(millions > 1 ? kMilhoes : kMilhao, w, cap);
        first = false;
    }
    if (thousands != 0) {
        if (millions != 0 || billions != 0) vAdicionaTexto(kVirgula, w, cap);
        vNumeroExtenso(thousands, w, first, cap);
        vAdicionaTexto(kMil, w, cap);
        first = false;
    }
    if (units != 0) {
        if (thousands != 0 || millions != 0 || billions != 0) vAdicionaTexto(kVirgula, w, cap);
        vNumeroExtenso(units, w, first, cap);
    }
    if (reais > 0) {
        vAdicionaTexto(kEspaco, w, cap);
        vAdicionaMoeda(w, reais, moeda, cap);
    }
    if (cents != 0 && reais != 0) vAdicionaTexto(kE, w, cap);
    vNumeroExtenso(cents, w, true, cap);
    if (centsWord && cents > 0) {
        vAdicionaTexto(kEspaco, w, cap);
        vAdicionaTexto(cents == 1 ? kCentavo : kCentavos, w, cap);
    }
    vAdicionaChar('#', w, cap);
    // Refused rather than cut: a cut amount in words would be a wrong cheque.
    if (strlen(w) >= kExtenso) return 0;
    CopyText(out, kExtenso, w);
    return 1;
}

int COrvanlink::dwFormataDataExtenso(const char* date, char* day, char* month, char* year) {
    if (date == nullptr || strlen(date) > kDataCopia) return -5;
    char d[kDataCopia + 1];
    CopyText(d, sizeof d, date);
    vClearData(d, '/', sizeof d);
    if (strlen(d) != 8) return -5;
    const int m = Digit(d[2]) && Digit(d[3]) ? (d[2] - '0') * 10 + (d[3] - '0') : 0;
    if (m < 1 || m > 12) return -6;
    if (day != nullptr) CopyTextN(day, kDia, d, 2);
    if (month != nullptr) CopyText(month, kMesNome, _meses[m - 1]);
    if (year != nullptr) CopyTextN(year, kAno, d + 4, 4);
    return 1;
}

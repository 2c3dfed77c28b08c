// Records of the slip station: cheque layouts, currency names, MICR and
// instalment settings, and the word table of amounts in Portuguese.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// One cheque layout in configuration units; [0] is the form width.
struct ST_CHEQUE_DATA {
    int32_t iPosicao[17];
};
static_assert(sizeof(ST_CHEQUE_DATA) == 68, "17 int32");

// Positions of ST_CHEQUE_DATA, each a horizontal and a vertical value.
enum tChequeCampo : int {
    kChequeLargura = 0,
    kChequeValor = 1,
    kChequeExtenso = 3,
    kChequePara = 5,
    kChequeCidade = 7,
    kChequeDia = 9,
    kChequeMes = 11,
    kChequeAno = 13,
    kChequeAdicional = 15,
};

struct ST_CHEQUE_MOEDA {
    char szSingular[33];
    char szPlural[33];
    char szCentavos[2];
};
static_assert(sizeof(ST_CHEQUE_MOEDA) == 68, "33 + 33 + 2");
static_assert(offsetof(ST_CHEQUE_MOEDA, szPlural) == 33, "plural after singular");
static_assert(offsetof(ST_CHEQUE_MOEDA, szCentavos) == 66, "cents marker last");

struct ST_MICR {
    int32_t iTimeout;  // seconds to wait for the cheque, 0 = no limit
    int32_t iTipo;     // read, not put to use
};
static_assert(sizeof(ST_MICR) == 8, "two int32");

struct ST_PARCELA {
    int32_t iPagamento;  // dot line of a payment on time
    int32_t iAtraso;     // dot line of a late payment
    uint8_t bExpulsar;   // 0: eject with 1B 46 01, other: 1B 46 00
};
static_assert(offsetof(ST_PARCELA, iAtraso) == 4 && offsetof(ST_PARCELA, bExpulsar) == 8, "layout");

constexpr int kParcelas = 24;
struct ST_PARCELAS {
    ST_PARCELA parcela[kParcelas];
};
static_assert(sizeof(ST_PARCELAS) == kParcelas * sizeof(ST_PARCELA), "24 records");

// The word table of amounts.
enum tMessage : int {
    kVirgula = 0,
    kEspaco = 1,
    kUm = 2,
    kUma = 3,
    kDois = 4,
    kDez = 12,
    kVinte = 22,
    kCento = 30,
    kDuzentos = 31,
    kCem = 39,
    kMil = 40,
    kMilhao = 41,
    kMilhoes = 42,
    kBilhao = 43,
    kBilhoes = 44,
    kTrilhao = 45,
    kTrilhoes = 46,
    kE = 47,
    kCentavo = 48,
    kCentavos = 49,
    kMessages = 50,
};

extern const char* const _messages[kMessages];
extern const char* const _meses[12];

// Sizes of the texts the cheque places on the form.
constexpr size_t kValorTexto = 25;     // "#" + 19-character integer part + ",cc#"
constexpr size_t kNomeMoeda = 32;      // currency names kept from the configuration
// The longest words use the plural name: the classic 128-character field holds them
// with "REAIS"; a 32-character plural needs 27 more.
constexpr size_t kExtenso = 128 - 5 + kNomeMoeda + 1;
constexpr size_t kDia = 3;
constexpr size_t kMesNome = 17;
constexpr size_t kAno = 5;
// The largest cheque: a signed 32-bit count of centavos.
constexpr int64_t kMaiorValor = 2147483647;
// Text the position printer takes in one call, line feed included.
constexpr size_t kTextoPosicao = 255;

// A decimal text (bank code, position, setting) read as atoi would, but held
// inside the int range; null reads as 0.
inline int DecimalInt(const char* text) {
    if (text == nullptr) return 0;
    const long long v = strtoll(text, nullptr, 10);
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

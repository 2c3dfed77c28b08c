// A cheque's value and date texts from the caller: the value check, the value
// text and the words stay inside their buffers and agree with each other.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/orvanlink.h"
#include "util/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // value NUL date NUL plural name
    std::string parts[3];
    size_t k = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && k < 2) {
            ++k;
        } else {
            parts[k] += static_cast<char>(data[i]);
        }
    }
    const char* value = parts[0].c_str();
    const char* date = parts[1].c_str();
    const char* plural = parts[2].c_str();

    ST_CHEQUE_MOEDA moeda{};
    orvan::CopyField(moeda.szSingular, "REAL");
    orvan::CopyTextN(moeda.szPlural, sizeof moeda.szPlural, plural, kNomeMoeda);
    orvan::CopyField(moeda.szCentavos, "S");

    int64_t centavos = 0;
    const bool accepted = clsOrvanlink.bValorCheque(value, &centavos);
    char figures[kValorTexto];
    clsOrvanlink.vFormataValor(value, figures);
    if (strnlen(figures, sizeof figures) >= sizeof figures) abort();
    char words[kExtenso];
    const int rc = clsOrvanlink.dwFormataValorExtenso(figures, words, &moeda, true);
    if (strnlen(words, sizeof words) >= sizeof words) abort();
    // Every value a cheque accepts has its words, and they are never "##".
    if (accepted && (centavos < 1 || centavos > kMaiorValor || rc != 1 || strcmp(words, "##") == 0)) abort();

    char day[kDia], month[kMesNome], year[kAno];
    const int when = clsOrvanlink.dwFormataDataExtenso(date, day, month, year);
    if (when != 1 && when != -5 && when != -6) abort();
    if (when == 1 && (strlen(day) != 2 || strlen(year) != 4)) abort();
    return 0;
}

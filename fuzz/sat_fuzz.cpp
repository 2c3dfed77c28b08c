// The CF-e SAT loader and extract builder on any file bytes: every chunk stays
// within 8,192 bytes, and the only tags in it are the layout's own, with no
// control byte but LF, CR and TAB, whatever the document holds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/orvanlink.h"
#include "sat/receipt.h"
#include "sat/sat.h"

namespace {

const char* const kTags[] = {"<cespl>", "</cespl>", "<c>", "<ce>", "</ce>", "<b>", "</b>",
                             "<code128c>", "</code128c>", "<qrcode>", "</qrcode>", "<correcao>",
                             "</correcao>", "<lmodulo>", "</lmodulo>", "<gui>", "</gui>"};

void Check(const char* text) {
    const size_t n = strlen(text);
    if (n > 8192) abort();
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n' && c != '\r' && c != '\t') || c == 0x7F) abort();
        if (c != '<') continue;
        bool known = false;
        for (const char* tag : kTags) known = known || strncmp(text + i, tag, strlen(tag)) == 0;
        if (!known) abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/orvan_sat_fuzz_" + std::to_string(getpid()) + ".xml";
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    std::unique_ptr<ST_SAT> sat(new ST_SAT());
    const int loaded = clsOrvanlink.dwSatCarregaXML(path.c_str(), sat.get());
    unlink(path.c_str());
    if (loaded != 1) return 0;
    if (sat->nItens > SAT_MAX_ITENS || sat->nPagamentos > SAT_MAX_PAGAMENTOS || sat->nObsFisco > SAT_MAX_OBSFISCO)
        abort();
    for (int layout = 0; layout <= 7; ++layout)
        for (bool detailed : {true, false})
            orvan::BuildSatReceipt(*sat, layout, detailed, true, [](const char* text, bool) { Check(text); });
    return 0;
}

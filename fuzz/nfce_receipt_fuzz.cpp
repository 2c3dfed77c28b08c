// The authorised-XML loader and the receipt builder on any input. An input
// starting with 0xFF is taken as a damaged sale record instead of a file.
// Besides the sanitizers' checks: no data may reach the printer as markup or
// as a control byte, in any layout, and every block must translate.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/orvanlink.h"
#include "nfce/receipt.h"
#include "nfce/sale_file.h"

namespace {

void CheckBlocks(const ST_VENDA& sale) {
    static std::vector<unsigned char> out(TAG_BUFFER_SIZE);
    for (int layout = 1; layout <= 6; ++layout) {
        for (bool items : {true, false}) {
            orvan::ReceiptOptions o;
            o.layout = layout;
            o.items = items;
            o.via = layout % 2 + 1;
            o.cut = true;
            o.messageTags = false;
            const std::vector<orvan::ReceiptBlock> blocks = orvan::BuildNfceReceipt(clsOrvanlink, sale, o);
            for (size_t i = 0; i < blocks.size(); ++i) {
                std::string t = blocks[i].text;
                // the layout's own cut: a block of its own, or the cancellation's end
                const std::string cut = "<gui></gui>";
                if (t.size() >= cut.size() && t.compare(t.size() - cut.size(), cut.size(), cut) == 0)
                    t.resize(t.size() - cut.size());
                if ((t.find("<gui>") != std::string::npos || t.find("<g>") != std::string::npos ||
                                  t.find("<ibmp>") != std::string::npos || t.find("<bmp>") != std::string::npos))
                    abort();
                for (unsigned char c : t)
                    if ((c < 0x20 && c != '\n' && c != '\r' && c != '\t') || c == 0x7F) abort();
                clsOrvanlink.iBarcodeHeight = clsOrvanlink.iBarcodeWidth = clsOrvanlink.iBarcodeHRI = 0;
                int length = -1;
                const auto* text = reinterpret_cast<const unsigned char*>(blocks[i].text.c_str());
                clsOrvanlink.vFormatPrintLineTag(text, out.data(), &length, out.size());
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<ST_VENDA> sale = NewVenda();
    if (size > 0 && data[0] == 0xFF) {
        memcpy(sale.get(), data + 1, std::min(size - 1, sizeof(ST_VENDA)));
        if (orvan::QrTextOverflows(sale->config)) return 0;  // refused before building
        CheckBlocks(*sale);
        return 0;
    }
    FILE* f = fopen("nfce_fuzz_input.xml", "wb");
    if (f == nullptr) return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    if (clsOrvanlink.dwNFCeCarregaXML("nfce_fuzz_input.xml", sale.get()) != 1) return 0;
    if (orvan::QrTextOverflows(sale->config)) abort();  // the loader never leaves one
    CheckBlocks(*sale);
    return 0;
}

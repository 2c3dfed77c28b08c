// Building the NFC-e document of the ITWORKS and OOBJ agents: a sale of 10
// items against the longest one (every item slot filled, every text at its
// full width of '&', five bytes each once escaped).
#include <benchmark/benchmark.h>

#include <string>

#include "integrators/document.h"
#include "nfce/sale_file.h"
#include "tests/support/sale_items.h"

namespace {

// Builds a sale in memory and has the ITWORKS form of its document generated repeatedly. The two
// benchmarks differ only in the item count and text widths passed to one shared body, so their
// times compare directly. The sale is made once before timing starts, and only the document is
// rebuilt in each iteration.
std::unique_ptr<ST_VENDA> MakeSale(int items, bool longTexts) {
    auto s = NewVenda();
    ST_NFCE_CONFIG& c = s->config;
    SetField(c.cUF, "35");
    SetField(c.CNPJ, "11222333000181");
    SetField(c.mod, "65");
    SetField(c.serie, "1");
    SetField(c.nNF, "42");
    SetField(c.tpEmis, "1");
    SetField(c.chNFe, "35261211222333000181650010000000421012345670");
    SetField(c.dhEmi, "2026-12-31T10:15:00-03:00");
    SetField(c.xNome, "Loja Exemplo Ltda");
    const std::string amp(120, '&');
    for (int i = 1; i <= items; ++i) {
        testsupport::SetItem(s.get(), {i, longTexts ? amp.c_str() : "7891", "", longTexts ? amp.c_str() : "Produto de exemplo",
                                       "22021000", "01", "5102", 1800, 165, 760, 10000, 100, 0, 100, 18});
        if (longTexts) SetField(s->det[i].uCom, amp.c_str());
        // The total grows from the stored item values, and the single payment copies it after the
        // loop, so the sale is paid exactly.
        s->vNF += s->det[i].vProd;
    }
    s->nPagamentos = 1;
    SetField(s->detPag[0].tPag, "01");
    s->detPag[0].vPag = s->vNF;
    if (longTexts) SetField(c.infCpl, std::string(5000, '&').c_str());
    return s;
}

void Document(benchmark::State& state, int items, bool longTexts) {
    auto sale = MakeSale(items, longTexts);
    size_t size = 0;
    for (auto _ : state) {
        const std::string doc = orvan::NFCeDocument(sale.get(), orvan::NFCeForm::ITWORKS);
        // Assigned, not added up: the counter shows the size of one document, whatever the number
        // of iterations.
        size = doc.size();
        // Keeps the compiler from dropping a document whose text is otherwise unused.
        benchmark::DoNotOptimize(doc.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}

void BM_NFCeDocument10Items(benchmark::State& state) { Document(state, 10, false); }
void BM_NFCeDocumentLongestSale(benchmark::State& state) { Document(state, NFCE_MAX_ITEM, true); }

}  // namespace

BENCHMARK(BM_NFCeDocument10Items);
BENCHMARK(BM_NFCeDocumentLongestSale)->Unit(benchmark::kMillisecond);

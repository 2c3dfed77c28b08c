// The PAPERLESS records and the TECNOSPEED request in query mode (TX2 text,
// percent-encoded into the target) of a sale of long items, against the same
// documents of a 10-item sale built in the same iterations: "bytes" and
// "x_bytes" (size and how many times the 10-item size), "x_time" (how many
// times longer the build takes).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "integrators/paperless.h"
#include "integrators/tecnospeed.h"
#include "nfce/sale_file.h"
#include "tests/support/sale_items.h"

namespace {

using Clock = std::chrono::steady_clock;

// Every text of each item at its width.
std::unique_ptr<ST_VENDA> LongSale(int items) {
    std::unique_ptr<ST_VENDA> v = NewVenda();
    ST_NFCE_CONFIG& c = v->config;
    SetField(c.cUF, "35");
    SetField(c.cNF, "12345678");
    SetField(c.natOp, "VENDA");
    SetField(c.mod, "65");
    SetField(c.serie, "1");
    SetField(c.nNF, "25");
    SetField(c.dhEmi, "2026-12-31T10:20:30-03:00");
    SetField(c.CNPJ, "12345678000195");
    SetField(c.xNome, "LOJA TESTE");
    testsupport::SetLongItems(v.get(), items);
    for (int n = 1; n <= items; ++n) SetField(v->det[n].uCom, "UNIDAD");
    v->vNF = 1234567LL * items;
    return v;
}

size_t Paperless(ST_VENDA* v) {
    std::string out;
    orvan::paperless::WriteDocument(v, &out);
    return out.size();
}

size_t TecnospeedQuery(ST_VENDA* v) {
    ST_TECNOSPEED s;
    memset(&s, 0, sizeof s);
    std::string tx2, target, body;
    orvan::tecnospeed::WriteTx2(v, false, &tx2);
    orvan::tecnospeed::SendTarget(s, tx2, &target, &body);
    return orvan::tecnospeed::Request(s, "AUTH", target, nullptr).size();
}

void Run(benchmark::State& state, size_t (*build)(ST_VENDA*)) {
    const int items = static_cast<int>(state.range(0));
    auto big = LongSale(items);
    auto small = LongSale(10);
    double bigNs = 0, smallNs = 0;
    size_t bigBytes = 0, smallBytes = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        bigBytes = build(big.get());
        const auto t1 = Clock::now();
        smallBytes = build(small.get());
        const auto t2 = Clock::now();
        bigNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        smallNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    state.counters["bytes"] = static_cast<double>(bigBytes);
    state.counters["x_bytes"] = static_cast<double>(bigBytes) / static_cast<double>(smallBytes);
    state.counters["x_time"] = smallNs > 0 ? bigNs / smallNs : 0;
    state.counters["ms"] = bigNs / static_cast<double>(state.iterations()) / 1e6;
}

void BM_PaperlessRecords(benchmark::State& state) { Run(state, Paperless); }
void BM_TecnospeedQueryRequest(benchmark::State& state) { Run(state, TecnospeedQuery); }

BENCHMARK(BM_PaperlessRecords)->Arg(10)->Arg(NFCE_MAX_ITEM)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TecnospeedQueryRequest)->Arg(10)->Arg(NFCE_MAX_ITEM)->Unit(benchmark::kMillisecond);

}  // namespace

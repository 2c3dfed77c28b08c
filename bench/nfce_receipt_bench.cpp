// A full sale record's receipt (1,999 items, 60-character codes, 120-character
// descriptions, layout 5) printed to the printer simulator over loopback. The
// calling thread's CPU time per receipt is reported next to the CPU time of
// translating the same block texts with the tag-language formatter alone,
// measured in the same run, and their ratio.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "Orvanlink.h"
#include "core/orvanlink.h"
#include "nfce/receipt.h"
#include "nfce/sale_file.h"
#include "printer_sim.h"
#include "transport/devices.h"

namespace {

// Prints one full receipt repeatedly and splits its cost by reading the calling thread's CPU clock
// around three steps: printing, translating the prebuilt blocks, and building the blocks again.
// Time spent waiting or in other threads does not enter these figures. The port must be open
// before the loop, and the simulator must be listening before the port is opened. The printing
// options are kept equal on both sides, so that the ratio compares the same block texts.
double ThreadCpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

std::unique_ptr<ST_VENDA> FullSale() {
    std::unique_ptr<ST_VENDA> s = NewVenda();
    SetField(s->config.CNPJ, "12345678000195");
    SetField(s->config.xNome, "Loja Exemplo");
    SetField(s->config.chNFe, "41190612345678000195650010000001231000001234");
    SetField(s->config.tpEmis, "1");
    SetField(s->config.nProt, "141190000000001");
    SetField(s->config.qrCode, std::string("https://sefaz.example/qr?p=41190612345678000195650010000001231000001234"
                                           "|2|1|000001|0123456789ABCDEF0123456789ABCDEF01234567")
                                   .c_str());
    for (int i = 1; i <= NFCE_MAX_ITEM; ++i) {
        ST_NFCE_ITEM& it = s->det[i];
        const std::string code = std::to_string(7890000000000 + i);
        // Pads the 13-digit number with 47 letters to exactly 60 characters, so each item has a
        // distinct code of full length.
        SetField(it.cProd, (code + std::string(60 - code.size(), 'C')).c_str());
        // The 120 letters alone fill the description, however many digits the item number has.
        SetField(it.xProd, ("Produto " + std::to_string(i) + " " + std::string(120, 'd')).c_str());
        SetField(it.uCom, "UN");
        // The figures agree with qCom counted in ten-thousandths: 12345 * 1999 / 10000 = 2467.77,
        // stored as 2467.
        it.qCom = 12345;
        it.vUnCom = 1999;
        it.vProd = 2467;
    }
    s->nItensAtivos = s->nUltimoItem = NFCE_MAX_ITEM;
    SetField(s->detPag[0].tPag, "01");
    // Payment and total get the same value, 2467 * 1999 = 4,931,533.
    s->detPag[0].vPag = s->vNF = 2467LL * NFCE_MAX_ITEM;
    s->nPagamentos = 1;
    return s;
}

void BM_NfceFullReceipt(benchmark::State& state) {
    // a working folder without Orvanlink.xml: layout 5
    char dir[] = "/tmp/orvan-bench-XXXXXX";
    char old[4096];
    // The old folder is read before the change, since the end of the benchmark has to return to
    // it.
    if (mkdtemp(dir) == nullptr || getcwd(old, sizeof old) == nullptr || chdir(dir) != 0) {
        state.SkipWithError("no working folder");
        return;
    }
    orvan::sim::PrinterSim sim;
    // Port 0 lets the system choose a free port, which is then handed to the transport before the
    // connection is opened.
    bool ok = sim.ListenTcp("127.0.0.1", 0);
    orvan::TransportDevicesForTests().tcpPort = sim.Port();
    // Opening the port reports success as 0, while printing below reports it as 1.
    ok = ok && clsOrvanlink.dwAbrePortaIP("127.0.0.1") == 0;
    std::unique_ptr<ST_VENDA> sale = FullSale();
    orvan::ReceiptOptions options;
    options.layout = 5;
    // Built once outside the loop, so the translation figure contains no building time.
    const std::vector<orvan::ReceiptBlock> blocks = orvan::BuildNfceReceipt(clsOrvanlink, *sale, options);
    std::vector<unsigned char> out(TAG_BUFFER_SIZE);
    double receiptCpu = 0, translateCpu = 0, buildCpu = 0;
    double translated = 0;
    for (auto _ : state) {
        if (!ok) break;
        double t0 = ThreadCpuSeconds();
        if (clsOrvanlink.dwImprimeNFCE(sale.get(), 1, true) != 1) state.SkipWithError("receipt not printed");
        double t1 = ThreadCpuSeconds();
        for (const orvan::ReceiptBlock& b : blocks) {
            int length = 0;
            if (clsOrvanlink.vFormatPrintLineTag(reinterpret_cast<const unsigned char*>(b.text.c_str()), out.data(),
                                                 &length, out.size()) != COrvanlink::kTagOk)
                state.SkipWithError("block not translated");
            translated += length;
        }
        double t2 = ThreadCpuSeconds();
        // Timed by itself for build_cpu_ms; it enters neither side of the ratio.
        benchmark::DoNotOptimize(orvan::BuildNfceReceipt(clsOrvanlink, *sale, options));
        double t3 = ThreadCpuSeconds();
        receiptCpu += t1 - t0;
        translateCpu += t2 - t1;
        buildCpu += t3 - t2;
        // Empties the simulator's recording after the last clock reading, so it does not grow from
        // receipt to receipt and the clearing is not measured.
        sim.ClearRecording();
    }
    if (!ok) state.SkipWithError("simulator not reachable");
    const double n = static_cast<double>(state.iterations());
    state.counters["blocks"] = static_cast<double>(blocks.size());
    state.counters["receipt_cpu_ms"] = receiptCpu * 1e3 / n;
    state.counters["translate_cpu_ms"] = translateCpu * 1e3 / n;
    state.counters["build_cpu_ms"] = buildCpu * 1e3 / n;
    state.counters["translated_kb"] = translated / n / 1024;
    state.counters["ratio"] = translateCpu > 0 ? receiptCpu / translateCpu : 0;
    clsOrvanlink.dwFechaPorta();
    orvan::ResetTransportDevices();
    if (chdir(old) != 0) state.SkipWithError("working folder not restored");
    // rmdir removes only an empty folder, so it has to come after the port is closed and the old
    // folder restored.
    rmdir(dir);
}
BENCHMARK(BM_NfceFullReceipt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

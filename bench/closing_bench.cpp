// Closing a full sale (1,999 items, 30 payments) through EDICOM without
// printing, against one save of the sale file measured in the same run. The
// "ratio" counter is the closing's time over one save's; "saves" counts the
// sale file writes of one closing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/orvanlink.h"
#include "nfce/sale_file.h"

namespace {

// Closes one sale filled to its limits over and over in a temporary folder, and relates the time
// to that of a single save. The folder is the working directory for the whole benchmark, because
// the configuration and the log are opened there by relative name. One closing with the log on
// comes first and yields the number of saves; the timed rounds follow with the log off. Each round
// first rewrites the configuration and the sale file, so that it closes the same paid sale.
class Folder {
public:
    Folder() {
        char name[] = "/tmp/orvan-bench-XXXXXX";
        const char* made = mkdtemp(name);
        path_ = made != nullptr ? made : "/tmp";
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~Folder() {
        // Leaves the folder before deleting it. The error_code overload keeps a failed removal
        // from throwing out of the destructor.
        std::filesystem::current_path(old_);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }

private:
    std::string path_;
    std::filesystem::path old_;
};

const char kConfig[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ORVAN><NAO_FISCAL><NFCE>"
    "<ide><cUF>35</cUF><mod>65</mod><serie>1</serie><nNF>41</nNF><dhEmi>-03:00</dhEmi></ide>"
    "<emit><CNPJ>99999090910270</CNPJ></emit><cStat></cStat><xMotivo></xMotivo><EDICOM/>"
    "</NFCE></NAO_FISCAL></ORVAN>\n";

std::unique_ptr<ST_VENDA> FullSale() {
    std::unique_ptr<ST_VENDA> v = NewVenda();
    v->status = VENDA_PAGA;
    // Item slots count from 1, so the last one used is det[NFCE_MAX_ITEM]; the payments below
    // count from 0.
    for (int slot = 1; slot <= NFCE_MAX_ITEM; ++slot) {
        ST_NFCE_ITEM& it = v->det[slot];
        SetField(it.cProd, "7891000100103");
        SetField(it.xProd, "PRODUTO DE DESCRICAO LONGA PARA OCUPAR O CAMPO INTEIRO DO ITEM DA VENDA");
        it.qCom = 10000;
        it.vUnCom = it.vProd = 100;
        v->vNF += it.vProd;
    }
    v->nItensAtivos = v->nUltimoItem = NFCE_MAX_ITEM;
    v->nPagamentos = NFCE_MAX_PAGAMENTOS;
    for (int k = 0; k < NFCE_MAX_PAGAMENTOS; ++k) {
        SetField(v->detPag[k].tPag, "01");
        // The extra 1 makes up for the integer division: 199,900 / 30 gives 6,663, and 30 payments
        // of 6,664 add up to 199,920, which covers the total.
        v->detPag[k].vPag = v->vNF / NFCE_MAX_PAGAMENTOS + 1;
        v->vPago += v->detPag[k].vPag;
    }
    return v;
}

void Prepare(const ST_VENDA& sale) {
    // The temporary stream closes at the end of this statement, so the configuration is complete
    // on disk before the next call.
    std::ofstream("Orvanlink.xml", std::ios::binary | std::ios::trunc) << kConfig;
    clsOrvanlink.dwGravarArquivoVenda(&sale);
}

// Sale file writes of one closing, counted on their log lines.
int CountSaves(const ST_VENDA& sale) {
    Prepare(sale);
    // The log goes on only after Prepare, which itself saves the sale; otherwise that save would
    // be counted too.
    clsOrvanlink.dwLog(2, "./");
    std::filesystem::remove("temp.txt");
    clsOrvanlink.dwNFCeFechar("N");
    clsOrvanlink.dwLog(0, "./");
    std::ifstream in("temp.txt");
    std::string line;
    int saves = 0;
    while (std::getline(in, line)) saves += line.find("Fun\xE7\xE3o dwGravarArquivoVenda") != std::string::npos;
    return saves;
}

void BM_FecharEdicomFullSale(benchmark::State& state) {
    Folder folder;
    const std::unique_ptr<ST_VENDA> sale = FullSale();
    const int saves = CountSaves(*sale);

    double saveNs = 0;
    int saveRuns = 0;
    double closeNs = 0;
    for (auto _ : state) {
        // Preparation and the reference save stay out of the framework's own time; the save is
        // timed by its own clock readings instead.
        state.PauseTiming();
        Prepare(*sale);
        const auto s0 = std::chrono::steady_clock::now();
        clsOrvanlink.dwGravarArquivoVenda(sale.get());
        saveNs += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - s0).count();
        ++saveRuns;
        state.ResumeTiming();
        const auto c0 = std::chrono::steady_clock::now();
        if (clsOrvanlink.dwNFCeFechar("N") != 1) state.SkipWithError("closing failed");
        closeNs += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - c0).count();
    }
    state.counters["saves"] = saves;
    state.counters["close_ms"] = closeNs / saveRuns / 1e6;
    // Both sums cover the same number of rounds, so their quotient equals the ratio of the
    // averages.
    state.counters["ratio"] = saveNs > 0 ? closeNs / saveNs : 0;
}
BENCHMARK(BM_FecharEdicomFullSale)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

// venda.bin on a disk: the atomic durable save and one item sale step (read,
// change, durable save), each next to a plain durable write of the same 604,872
// bytes in the same folder and the same run. Reported as medians, p95 and
// their ratios; the folder's filesystem type is printed, since tmpfs makes
// fsync free and the figures meaningless.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Orvanlink.h"
#include "core/orvanlink.h"
#include "nfce/sale_file.h"

namespace {

namespace fs = std::filesystem;

const char* FsType(long type) {
    switch (static_cast<unsigned long>(type)) {
        case 0xEF53: return "ext4";
        case 0x01021994: return "tmpfs";
        case 0x794C7630: return "overlay";
        case 0x58465342: return "xfs";
        case 0x9123683E: return "btrfs";
        default: return "other";
    }
}

// A folder of the bench beside the build, on whatever disk holds it.
struct Folder {
    Folder() {
        old = fs::current_path();
        path = old / "bench-venda";
        fs::create_directories(path);
        fs::current_path(path);
        struct statfs st;
        if (statfs(".", &st) == 0)
            fprintf(stderr, "venda.bin bench folder %s: filesystem %s (0x%lx)\n", path.c_str(), FsType(st.f_type),
                    static_cast<unsigned long>(st.f_type));
    }
    ~Folder() {
        fs::current_path(old);
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path old, path;
};

Folder& TheFolder() {
    static Folder folder;
    return folder;
}

double Us(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double Quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

// open with truncation, write, fsync, close
void PlainInPlace(const std::vector<char>& data) {
    int fd = open("plain.bin", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size()) || fsync(fd) != 0) abort();
    close(fd);
}

// temporary file, write, fsync, rename
void PlainReplace(const std::vector<char>& data) {
    int fd = open("plain.tmp", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size()) || fsync(fd) != 0) abort();
    close(fd);
    if (rename("plain.tmp", "plain.bin") != 0) abort();
}

// Runs prepare (untimed), then the baseline and the step, iteration by
// iteration; reports medians, p95 and the step-to-baseline ratios.
template <typename Prepare, typename Base, typename Step>
void Compare(benchmark::State& state, Prepare prepare, Base base, Step step) {
    std::vector<double> baseUs, stepUs;
    for (auto _ : state) {
        prepare();
        auto t0 = std::chrono::steady_clock::now();
        base();
        auto t1 = std::chrono::steady_clock::now();
        step();
        auto t2 = std::chrono::steady_clock::now();
        baseUs.push_back(Us(t1 - t0));
        stepUs.push_back(Us(t2 - t1));
    }
    state.counters["plain_med_us"] = Quantile(baseUs, 0.5);
    state.counters["plain_p95_us"] = Quantile(baseUs, 0.95);
    state.counters["step_med_us"] = Quantile(stepUs, 0.5);
    state.counters["step_p95_us"] = Quantile(stepUs, 0.95);
    state.counters["ratio_med"] = Quantile(stepUs, 0.5) / Quantile(baseUs, 0.5);
    state.counters["ratio_p95"] = Quantile(stepUs, 0.95) / Quantile(baseUs, 0.95);
}

const std::vector<char>& PlainData() {
    static const std::vector<char> data(sizeof(ST_VENDA), 'v');
    return data;
}

void BM_SaveNextToPlainDurableWrite(benchmark::State& state) {
    TheFolder();
    clsOrvanlink.dwLog(0, "");
    std::unique_ptr<ST_VENDA> v = NewVenda();
    v->status = VENDA_ITENS;
    Compare(
        state, [] {}, [] { PlainInPlace(PlainData()); },
        [&] {
            if (clsOrvanlink.dwGravarArquivoVenda(v.get()) != 1) abort();
        });
}
BENCHMARK(BM_SaveNextToPlainDurableWrite)->Iterations(60)->Unit(benchmark::kMillisecond);

// One item sale through the entry point at item number n (log off): the sale
// holds n - 1 items before each step, restored untimed between steps.
void BM_VenderItemEX(benchmark::State& state) {
    TheFolder();
    clsOrvanlink.dwLog(0, "");
    const int n = static_cast<int>(state.range(0));
    std::unique_ptr<ST_VENDA> before = NewVenda();
    before->status = n > 1 ? VENDA_ITENS : VENDA_ABERTA;
    for (int i = 1; i < n; ++i) {
        ST_NFCE_ITEM& it = before->det[i];
        SetField(it.cProd, "7891000100103");
        SetField(it.xProd, "Produto");
        it.qCom = 10000;
        it.vUnCom = 199;
        it.vProd = 199;
    }
    before->nUltimoItem = n - 1;
    before->nItensAtivos = n - 1;
    Compare(
        state,
        [&] {
            if (clsOrvanlink.dwGravarArquivoVenda(before.get()) != 1) abort();
        },
        [] { PlainReplace(PlainData()); },
        [] {
            if (ORVAN_NFCe_Vender_ItemEX("7891000100103", "Produto", "1", "0", "UN", "199", "2", "1800", "22030000",
                                         "00", "1,65", "7,60", "5102", "") != 1)
                abort();
        });
}
BENCHMARK(BM_VenderItemEX)->Arg(1)->Arg(500)->Arg(1000)->Arg(1999)->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace

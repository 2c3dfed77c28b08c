// SHA-1 throughput against OpenSSL's measured in the same run, and logger
// throughput. The "ratio" counter is our speed over OpenSSL's (1.0 = equal).
#define OPENSSL_SUPPRESS_DEPRECATED  // the low-level SHA1_* calls are the fair baseline
#include <benchmark/benchmark.h>
#include <openssl/sha.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "util/logger.h"
#include "util/sha1.h"

namespace {

std::string Text(size_t n) {
    std::string s(n, ' ');
    for (size_t i = 0; i < n; ++i) s[i] = char('A' + i % 26);  // no NUL: the whole text is hashed
    return s;
}

void OpenSslDigest(const std::string& text, unsigned char out[20]) {
    SHA_CTX ctx;
    SHA1_Init(&ctx);
    SHA1_Update(&ctx, text.data(), text.size());
    SHA1_Final(out, &ctx);
}

void BM_Sha1Own(benchmark::State& state) {
    const std::string text = Text(size_t(state.range(0)));
    unsigned char out[20];
    for (auto _ : state) {
        SHA1_ExecuteBuffer(text.c_str(), int(text.size()), out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_Sha1OpenSsl(benchmark::State& state) {
    const std::string text = Text(size_t(state.range(0)));
    unsigned char out[20];
    for (auto _ : state) {
        OpenSslDigest(text, out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

// Both digests interleaved in each iteration, so they see the same machine state.
void BM_Sha1Ratio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const std::string text = Text(size_t(state.range(0)));
    const int reps = int(std::max<int64_t>(1, 16384 / state.range(0)));
    unsigned char a[20], b[20];
    Clock::duration own{}, ref{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < reps; ++i) {
            SHA1_ExecuteBuffer(text.c_str(), int(text.size()), a);
            benchmark::DoNotOptimize(a);
        }
        auto t1 = Clock::now();
        for (int i = 0; i < reps; ++i) {
            OpenSslDigest(text, b);
            benchmark::DoNotOptimize(b);
        }
        auto t2 = Clock::now();
        own += t1 - t0;
        ref += t2 - t1;
    }
    if (memcmp(a, b, sizeof a) != 0) state.SkipWithError("digests differ");
    state.counters["ratio"] = own.count() > 0 ? double(ref.count()) / double(own.count()) : 0.0;
    state.SetBytesProcessed(int64_t(state.iterations()) * reps * state.range(0) * 2);
}

BENCHMARK(BM_Sha1Own)->Arg(64)->Arg(1024)->Arg(65536);
BENCHMARK(BM_Sha1OpenSsl)->Arg(64)->Arg(1024)->Arg(65536);
BENCHMARK(BM_Sha1Ratio)->Arg(64)->Arg(1024)->Arg(65536);

// A private folder for the log files, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "orvan_bench_XXXXXX").string();
        if (mkdtemp(tmpl.data()) != nullptr) path_ = tmpl;
    }
    ~TempFolder() {
        if (!path_.empty()) std::filesystem::remove_all(path_);
    }
    // Drops the log files so a long run does not fill the disk.
    void Empty() const {
        for (const auto& e : std::filesystem::directory_iterator(path_)) std::filesystem::remove_all(e.path());
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

template <typename Write>
void RunLogger(benchmark::State& state, int64_t bytesPerCall, Write write) {
    TempFolder dir;
    if (dir.path().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    Logger log;
    log.SetPath(dir.path().c_str());
    int64_t n = 0;
    for (auto _ : state) {
        write(log);
        if ((++n & 8191) == 0) {
            state.PauseTiming();
            dir.Empty();
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytesPerCall);
}

void BM_LoggerLine(benchmark::State& state) {
    const std::string line = Text(80);
    RunLogger(state, 80, [&](Logger& log) { log.LogLine(line.c_str(), 1); });
}

void BM_LoggerData(benchmark::State& state) {
    std::vector<unsigned char> block(1024);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i * 31);
    RunLogger(state, 1024, [&](Logger& log) { log.LogData("Dados", block.data(), int(block.size()), 1); });
}

BENCHMARK(BM_LoggerLine);
BENCHMARK(BM_LoggerData);

}  // namespace

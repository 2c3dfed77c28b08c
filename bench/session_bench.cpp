// A 4 KB text through ImprimeTexto to the printer simulator over loopback,
// and a status request that times out. Both report the process CPU time per
// call next to the wall time: waiting must not cost CPU.
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

#include "Orvanlink.h"
#include "core/orvanlink.h"
#include "printer_sim.h"
#include "transport/devices.h"

namespace {

double ProcessCpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The simulator on a free loopback port, with the transport pointed at it.
struct Printer {
    orvan::sim::PrinterSim sim;
    bool ok;
    Printer() {
        ok = sim.ListenTcp("127.0.0.1", 0);
        orvan::TransportDevicesForTests().tcpPort = sim.Port();
        ok = ok && IniciaPorta("127.0.0.1") == 1;
    }
    ~Printer() {
        FechaPorta();
        orvan::ResetTransportDevices();
    }
};

void BM_ImprimeTexto4K(benchmark::State& state) {
    Printer p;
    if (!p.ok) {
        state.SkipWithError("simulator not reachable");
        return;
    }
    std::string text(4096, ' ');
    for (size_t i = 0; i < text.size(); ++i) text[i] = (i % 49 == 48) ? '\n' : static_cast<char>('A' + i % 26);
    double cpu0 = ProcessCpuSeconds();
    for (auto _ : state) {
        if (ImprimeTexto(text.c_str()) != 1) state.SkipWithError("print failed");
        p.sim.ClearRecording();
    }
    state.counters["cpu_ms_per_call"] =
        benchmark::Counter((ProcessCpuSeconds() - cpu0) * 1e3 / static_cast<double>(state.iterations()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4096);
}
BENCHMARK(BM_ImprimeTexto4K)->Unit(benchmark::kMillisecond)->UseRealTime();

// The printer answers once, then goes silent: each request waits out its 2 s.
void BM_StatusTimeout(benchmark::State& state) {
    Printer p;
    if (!p.ok || clsOrvanlink.dwVerificaEstado(2) != 0x12) {
        state.SkipWithError("simulator not reachable");
        return;
    }
    p.sim.SetSilent(true);
    double cpu0 = ProcessCpuSeconds();
    for (auto _ : state) benchmark::DoNotOptimize(clsOrvanlink.dwVerificaEstado(2));
    state.counters["cpu_ms_per_call"] =
        benchmark::Counter((ProcessCpuSeconds() - cpu0) * 1e3 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_StatusTimeout)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

// Tests of the C API as a POS program sees it: the shared library is loaded
// with dlopen from a working directory of the test's own (where its
// Orvanlink.xml and logs live), against the printer simulator on
// 127.0.0.1:9100 of the test's own network namespace.
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvanlink.h"
#include "printer_sim.h"
#include "tests/support/files.h"
#include "tests/support/hex.h"

namespace apitest {

using orvan::sim::Bytes;
using testsupport::ToHex;
inline Bytes Hex(const std::string& hex) { return testsupport::BytesFromHex(hex.c_str()); }

// Every entry point the tests call, resolved from the loaded library.
struct Api {
#define ORVAN_ENTRY(name) decltype(&::name) name = nullptr;
#include "tests/api/entries.inc"
#undef ORVAN_ENTRY
};



inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The configuration file of a test: logging on into ./logs, plus extra flags.
inline std::string Config(const std::string& extra = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ORVAN>\n  <NAO_FISCAL>\n"
           "    <Log>1</Log>\n    <Path>./logs</Path>\n" +
           extra + "  </NAO_FISCAL>\n</ORVAN>\n";
}

class ApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_cwd_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
        std::filesystem::create_directory("logs");
    }

    void TearDown() override {
        Unload();
        sim.Stop();
        std::filesystem::current_path(old_cwd_);
    }

    // Starts the simulator on the printer port of this namespace.
    void StartPrinter() {
        std::string error;
        ASSERT_TRUE(sim.ListenTcp("127.0.0.1", 9100, &error)) << error;
    }

    // Writes the configuration and loads the library (constructing its instance).
    void Load(const std::string& config = Config()) {
        if (!config.empty()) testsupport::WriteFile("Orvanlink.xml", config);
        handle_ = dlopen(ORVAN_LIB_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
#define ORVAN_ENTRY(name)                                                        \
    api.name = reinterpret_cast<decltype(api.name)>(dlsym(handle_, #name));      \
    ASSERT_NE(api.name, nullptr) << #name;
#include "tests/api/entries.inc"
#undef ORVAN_ENTRY
    }

    // Unloads the library, running its destructors.
    void Unload() {
        if (handle_ != nullptr) dlclose(handle_);
        handle_ = nullptr;
        api = Api{};
    }

    // Opens the printer at 127.0.0.1 and forgets the opening traffic.
    void Open() {
        ASSERT_EQ(api.IniciaPorta("127.0.0.1"), 1);
        Clear();
        log_mark_ = Log().size();
    }

    // Name of today's day file.
    static std::string DayFileName() {
        time_t now = time(nullptr);
        struct tm tm;
        localtime_r(&now, &tm);
        char name[32];
        snprintf(name, sizeof name, "ovlog_%02d.txt", tm.tm_mday);
        return name;
    }

    // Today's log file in ./logs (lines with their time stamps).
    std::string Log() const { return testsupport::ReadFile("logs/" + DayFileName()); }

    // The log's texts without time stamps, from the mark set by Open().
    std::vector<std::string> LogLines(bool sinceOpen = false) const {
        std::string text = Log();
        if (sinceOpen && log_mark_ <= text.size()) text = text.substr(log_mark_);
        std::vector<std::string> lines;
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(at, end - at);
            // "HH:MM:SS  " in front of every line that starts an entry
            if (line.size() >= 10 && line[2] == ':' && line[5] == ':' && line[8] == ' ')
                line = line.substr(10);
            lines.push_back(line);
            at = end + 1;
        }
        return lines;
    }

    bool LogHas(const std::string& line, bool sinceOpen = false) const {
        for (const std::string& l : LogLines(sinceOpen))
            if (l == line) return true;
        return false;
    }

    // The HLI/HLO frame lines logged since Open(), in order.
    std::vector<std::string> FrameLines() const {
        std::vector<std::string> out;
        for (const std::string& l : LogLines(true))
            if (l.rfind("HLI ", 0) == 0 || l.rfind("HLO ", 0) == 0) out.push_back(l);
        return out;
    }

    // True once the printer has accepted n connections.
    bool WaitConnections(int n, int timeoutMs = 2000) const {
        for (int waited = 0; sim.Connections() < n && waited < timeoutMs; waited += 5) usleep(5000);
        return sim.Connections() >= n;
    }

    // Everything the printer received, once the stream has gone quiet: a call
    // returns when its bytes are in the socket, not yet at the printer.
    Bytes Got() const {
        size_t seen = sim.ReceivedSize();
        for (int quiet = 0; quiet < 6;) {
            usleep(5000);
            size_t now = sim.ReceivedSize();
            quiet = now == seen ? quiet + 1 : 0;
            seen = now;
        }
        return sim.Received();
    }

    // Forgets what the printer received so far, late bytes included.
    void Clear() {
        Got();
        sim.ClearRecording();
    }

    // What the printer received after the status and synchronisation
    // requests that precede a print.
    Bytes Printed() const {
        Bytes all = Got();
        size_t i = 0;
        for (;;) {
            if (i + 3 <= all.size() && all[i] == 0x10 && (all[i + 1] == 0x04 || all[i + 1] == 0x05)) {
                i += 3;
            } else if (i + 3 <= all.size() && all[i] == 0x1D && all[i + 1] == 0x72 && all[i + 2] == 0x31) {
                i += 3;
            } else {
                break;
            }
        }
        return Bytes(all.begin() + static_cast<long>(i), all.end());
    }

    orvan::sim::PrinterSim sim;
    Api api;

private:
    testsupport::TempDir dir_;
    std::filesystem::path old_cwd_;
    void* handle_ = nullptr;
    size_t log_mark_ = 0;
};

}  // namespace apitest

// A working folder of its own for a back-end test: its Orvanlink.xml, a
// logger writing into ./logs, and the sleep and clock seams turned into a
// fake clock, so that waits of seconds pass in a few milliseconds while
// the agents' threads still get to run.
#pragma once

#include "nfce_doc_support.h"
#include "util/logger.h"
#include "util/seams.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace backendtest {

inline std::atomic<long long> g_fakeMs{0};
inline std::atomic<long long> g_sleptMs{0};

inline void FakeSleep(long ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms > 0 ? 10 : 0));
    g_fakeMs += ms;
    g_sleptMs += ms;
}
inline long long FakeNow() { return g_fakeMs; }

// Orvanlink.xml with logging and one NFCE section holding section.
inline std::string ConfigWith(const std::string& section) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ORVAN>\n  <NAO_FISCAL>\n"
           "    <Log>1</Log>\n    <Path>./logs</Path>\n    <NFCE>\n" +
           section + "    </NFCE>\n  </NAO_FISCAL>\n</ORVAN>\n";
}

class BackEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
        std::filesystem::create_directory("logs");
        logger_.SetPath("./logs");
        orvan::Seams& s = orvan::SeamsForTests();
        s.sleepMs = FakeSleep;
        s.monotonicMs = FakeNow;
        g_fakeMs = 1000000;
        g_sleptMs = 0;
    }
    void TearDown() override {
        orvan::ResetSeams();
        std::filesystem::current_path(old_);
    }

    // Every line logged so far.
    std::string LogText() const {
        std::string all;
        for (const auto& e : std::filesystem::directory_iterator(dir_.path() / "logs"))
            all += testsupport::ReadFile(e.path());
        return all;
    }

    // A paid sale ready for its closing: the configuration as the engine
    // reloads it (dhEmi holding only the offset, no key yet).
    static std::unique_ptr<ST_VENDA> Sale() {
        auto s = nfcedoc::FullSale(false);
        SetField(s->config.dhEmi, "-03:00");
        SetField(s->config.chNFe, "");
        SetField(s->config.cNF, "");
        SetField(s->config.cDV, "");
        nfcedoc::Consumer(*s, "12345678909", "Cliente Pessoa");
        return s;
    }

    std::filesystem::path Dir() const { return dir_.path(); }

    testsupport::TempDir dir_;
    std::filesystem::path old_;
    Logger logger_;
};

}  // namespace backendtest

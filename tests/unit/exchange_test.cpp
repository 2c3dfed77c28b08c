// The back-ends' socket exchange against the raw integrator peer: its codes,
// its log lines and dumps, and a reply that is not whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "integrator_sim.h"
#include "integrators/contract.h"
#include "tests/support/files.h"
#include "transport_test_support.h"
#include "util/seams.h"

namespace {

using orvan::sim::IntegratorSim;
using orvan::sim::Mode;
using testsupport::ReadFile;
using testsupport::TempDir;

class ExchangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        logger.SetPath(dir.str().c_str());
        // Pauses in the exchange cost no time here. The replacement outlives the fixture, so
        // TearDown has to reset it for other tests.
        orvan::SeamsForTests().sleepMs = [](long) {};
    }
    void TearDown() override {
        sim.Stop();
        orvan::ResetSeams();
    }
    // Port 0 lets the system choose, so the port is known only after Listen. Run takes address and
    // port from the members, which must therefore be set first.
    void Start(int host, Mode mode, const std::string& reply) {
        address = "127.0.0." + std::to_string(host);
        orvan::sim::Script s;
        s.mode = mode;
        s.reply.assign(reply.begin(), reply.end());
        sim.SetScript(s);
        std::string error;
        ASSERT_TRUE(sim.Listen(address, 0, &error)) << error;
        port = std::to_string(sim.Port());
    }
    // cap may be smaller than the real buffer, to try the limits. Without a view, its pointer is
    // null and its length 0.
    int Run(const char* message, const char* view = nullptr, size_t cap = sizeof reply) {
        orvan::ExchangeRequest r{address.c_str(), port.c_str(), 1, message, static_cast<int>(strlen(message)),
                                 view, view != nullptr ? static_cast<int>(strlen(view)) : 0};
        return orvan::Exchange(&logger, 2, r, reply, cap);
    }
    std::string Log() const { return ReadFile(dir.path() / "temp.txt"); }
    std::vector<std::string> Lines() const { return transport_test::TimedLines(Log()); }

    TempDir dir;
    Logger logger;
    IntegratorSim sim;
    std::string address, port;
    char reply[256];
};

TEST_F(ExchangeTest, AWholeReplyIsHandedOnWithBothDumps) {
    Start(160, Mode::kAnswerAndClose, "<retorno>ok</retorno>");
    EXPECT_EQ(Run("user:SECRETPW|NFCE", "user:***|NFCE"), 1);
    EXPECT_STREQ(reply, "<retorno>ok</retorno>");
    ASSERT_TRUE(sim.WaitForFinished(1, 2000));
    const std::vector<orvan::sim::Exchange> got = sim.Exchanges();
    // The peer must get the real message, password included; the view replaces it in the dump
    // alone.
    EXPECT_EQ(std::string(got[0].received.begin(), got[0].received.end()), "user:SECRETPW|NFCE");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"LLO SOCKET", "LLI SOCKET"}));
    EXPECT_EQ(Log().find("SECRETPW"), std::string::npos) << "the dump shows the masked view";
    EXPECT_NE(Log().find("user:***|NFCE"), std::string::npos);
}

TEST_F(ExchangeTest, FailuresAnswerTheirCodesWithTheirLines) {
    // The reply is 21 bytes long. A capacity of 21 keeps one byte for the terminator, so 20 are
    // received and the reply counts as incomplete; in the same way 256 stops the stream at 255.
    struct Case {
        const char* name;
        int host;
        Mode mode;
        bool listen;
        size_t cap;
        int want;
        const char* line;
    } cases[] = {
        {"closed port", 161, Mode::kAnswerAndClose, false, 256, -24, "Erro ao abrir o socket."},
        {"silent", 162, Mode::kSilent, true, 256, -26, "Erro ao receber mensagem do socket."},
        {"stream fills the buffer", 163, Mode::kStream, true, 256, -26,
         "Resposta do socket incompleta: 255 bytes recebidos"},
        {"reply one byte too long", 164, Mode::kAnswerAndClose, true, 21, -26,
         "Resposta do socket incompleta: 20 bytes recebidos"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        if (k.listen) {
            Start(k.host, k.mode, "<retorno>ok</retorno>");
        } else {
            address = "127.0.0." + std::to_string(k.host);
            // No simulator is started for this case, so the connection to port 1 is expected to
            // fail.
            port = "1";
        }
        EXPECT_EQ(Run("NFCE", nullptr, k.cap), k.want);
        // The log grows over the cases, so its last line is the one that belongs to the case at
        // hand.
        EXPECT_EQ(Lines().back(), k.line);
        sim.Stop();
    }
}

}  // namespace

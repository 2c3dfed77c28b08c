#include "integrator_sim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <poll.h>
#include <unistd.h>

#include "transport/io.h"

using orvan::sim::Bytes;
using orvan::sim::IntegratorSim;
using orvan::sim::Mode;
using orvan::sim::Script;

namespace {

using Clock = std::chrono::steady_clock;

// A non-blocking client socket.
int Connect(const std::string& address, int port) {
    const int fd = orvan::ConnectTcp(address.c_str(), port, 1000);
    EXPECT_GE(fd, 0);
    return fd;
}

// Everything until the peer closes (or 3 s); *ms the time it took.
std::string ReadAll(int fd, long* ms = nullptr) {
    const auto start = Clock::now();
    std::string got;
    char buffer[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 3000) <= 0) break;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<size_t>(n));
    }
    if (ms != nullptr)
        *ms = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    return got;
}

// A service whose requests end with '#' and whose answer echoes the request.
class EchoUntilHash : public orvan::sim::Responder {
public:
    bool RequestComplete(const Bytes& request) override { return !request.empty() && request.back() == '#'; }
    Bytes Reply(const Bytes& request) override {
        const std::string text = "OK:" + std::string(request.begin(), request.end());
        return Bytes(text.begin(), text.end());
    }
};

class IntegratorSimTest : public ::testing::Test {
protected:
    // Each test listens on a loopback address of its own.
    void Start(int host, const Script& script) {
        address = "127.0.0." + std::to_string(host);
        sim.SetScript(script);
        std::string error;
        ASSERT_TRUE(sim.Listen(address, 0, &error)) << error;
    }
    int Connect(int port) { return ::Connect(address, port); }
    IntegratorSim sim;
    std::string address;
};

TEST_F(IntegratorSimTest, AnswersAfterTheQuietGapAndRecordsBothSides) {
    Script script;
    script.reply = {'r', 'e', 'p'};
    script.quietMs = 50;
    Start(121, script);
    const int fd = Connect(sim.Port());
    ASSERT_EQ(write(fd, "part1", 5), 5);
    usleep(10 * 1000);  // within the gap: still one request
    ASSERT_EQ(write(fd, "part2", 5), 5);
    EXPECT_EQ(ReadAll(fd), "rep");
    close(fd);
    ASSERT_TRUE(sim.WaitForFinished(1, 2000));
    const auto exchanges = sim.Exchanges();
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_EQ(std::string(exchanges[0].received.begin(), exchanges[0].received.end()), "part1part2");
    EXPECT_EQ(std::string(exchanges[0].sent.begin(), exchanges[0].sent.end()), "rep");
    EXPECT_EQ(exchanges[0].sentTotal, 3u);
}

TEST_F(IntegratorSimTest, ResponderDecidesTheRequestEndAndTheAnswer) {
    Script script;
    script.quietMs = 5000;  // never reached: the responder sees the end
    Start(122, script);
    sim.SetResponder(std::make_shared<EchoUntilHash>());
    const int fd = Connect(sim.Port());
    ASSERT_EQ(write(fd, "abc#", 4), 4);
    long ms = 0;
    EXPECT_EQ(ReadAll(fd, &ms), "OK:abc#");
    EXPECT_LT(ms, 1000);
    close(fd);
}

TEST_F(IntegratorSimTest, SlowModeSpreadsTheReplyAndStayModeWaitsForTheClient) {
    Script script;
    script.mode = Mode::kSlow;
    script.reply = {'1', '2', '3', '4'};
    script.chunkBytes = 2;
    script.chunkMs = 200;
    script.quietMs = 10;
    Start(123, script);
    int fd = Connect(sim.Port());
    ASSERT_EQ(write(fd, "x", 1), 1);
    long ms = 0;
    EXPECT_EQ(ReadAll(fd, &ms), "1234");
    EXPECT_GE(ms, 180);
    close(fd);

    script.mode = Mode::kAnswerAndStay;
    sim.SetScript(script);
    fd = Connect(sim.Port());
    ASSERT_EQ(write(fd, "y", 1), 1);
    char buffer[8] = {};
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 2000), 1);
    EXPECT_EQ(read(fd, buffer, sizeof buffer), 4);
    EXPECT_EQ(poll(&p, 1, 300), 0);  // still open
    ASSERT_EQ(write(fd, "more", 4), 4);
    usleep(50 * 1000);
    close(fd);
    ASSERT_TRUE(sim.WaitForFinished(2, 2000));
    const auto exchanges = sim.Exchanges();
    EXPECT_EQ(std::string(exchanges[1].received.begin(), exchanges[1].received.end()), "ymore");
    EXPECT_TRUE(exchanges[1].clientClosed);
}

TEST_F(IntegratorSimTest, CloseOnAcceptReadsNothingAndStopEndsAHeldConnection) {
    Script script;
    script.mode = Mode::kCloseOnAccept;
    Start(124, script);
    int fd = Connect(sim.Port());
    EXPECT_EQ(ReadAll(fd), "");
    close(fd);

    sim.SetMode(Mode::kSilent);
    fd = Connect(sim.Port());
    ASSERT_EQ(write(fd, "z", 1), 1);
    ASSERT_TRUE(sim.WaitForConnections(2, 2000));
    const auto start = Clock::now();
    sim.Stop();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(ReadAll(fd), "");
    close(fd);
    EXPECT_EQ(sim.FinishedConnections(), 2);
}

}  // namespace

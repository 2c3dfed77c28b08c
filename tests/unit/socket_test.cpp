/*
 * Runs CNFCeSocket against a scripted loopback peer and checks how an exchange ends: the result,
 * the bytes kept, the reason for stopping, wall and CPU time, and descriptors left open. The
 * receive tests build a Script with Peer and give it to Exchange, which starts a simulator, opens,
 * sends and receives once, closes both sides and returns an Outcome to compare. The other tests
 * drive the socket directly, where opening or sending is the point. The ceiling for a time-out of
 * zero is shared by the whole process, so the fixture resets it after each test.
 */
#include "integrators/socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "integrator_sim.h"
#include "transport/io.h"

using orvan::sim::Bytes;
using orvan::sim::IntegratorSim;
using orvan::sim::Mode;
using orvan::sim::Script;
using End = CNFCeSocket::ReceiveEnd;

namespace {

using Clock = std::chrono::steady_clock;

long MsSince(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// CPU time of this thread in milliseconds.
double ThreadCpuMs() {
    // RUSAGE_THREAD counts the calling thread alone, so work done on other threads stays out of
    // the figure.
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

// Listing the directory opens a descriptor of its own, which is counted too. It is in each count
// alike, so only the difference between two calls means anything.
int OpenDescriptors() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

Bytes B(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Every test listens on a loopback address of its own, so tests running side
// by side never meet each other's peers or ports.
std::string Loopback(int n) { return "127.0.0." + std::to_string(n); }

// Sent without its terminator: sizeof minus 1 gives 16 bytes, and the simulator must record
// exactly those.
const char kRequest[] = "REQUEST|1|<xml/>";

// What one exchange showed. The result starts at -1, a value no test expects, so a receive that
// never ran cannot pass for a failed one.
struct Outcome {
    int open = 0;
    int sent = 0;
    int result = -1;
    std::string reply;
    End end = End::kNone;
    bool truncated = false;
    long ms = 0;        // the receive alone
    double cpuMs = 0;   // the receive alone
    bool cloexec = false;
};

// One exchange as a back-end makes it, against a simulator with the script,
// every descriptor of both sides closed at the end.
class SocketTest : public ::testing::Test {
protected:
    void TearDown() override { orvan::ResetSocketCeiling(); }

    // The descriptor count is taken before the simulator exists and compared after both scopes
    // have ended, so a leak on either side shows. Port 0 lets the system choose a free port, which
    // sim.Port() then reports.
    Outcome Exchange(int host, const Script& script, int timeout, int bufferSize = CNFCeSocket::kReplyBufferSize) {
        const std::string address = Loopback(host);
        const int before = OpenDescriptors();
        Outcome out;
        {
            IntegratorSim sim;
            sim.SetScript(script);
            std::string error;
            EXPECT_TRUE(sim.Listen(address, 0, &error)) << error;
            // Filled with 'x' so that the strlen check below holds only if the receive writes the
            // terminator itself, right after the last byte it counts.
            std::vector<char> buffer(static_cast<size_t>(bufferSize), 'x');
            {
                CNFCeSocket sock;
                out.open = sock.AbreSocket(address.c_str(), sim.Port(), timeout);
                // With no open descriptor fcntl returns -1, whose bits would include FD_CLOEXEC;
                // hence the test for a negative value first.
                const int flags = fcntl(sock.Descriptor(), F_GETFD);
                out.cloexec = flags >= 0 && (flags & FD_CLOEXEC) != 0;
                out.sent = sock.EnviaMensagem(kRequest, static_cast<int>(sizeof kRequest - 1));
                // Both clocks start after the send, so the time spent connecting and sending does
                // not count towards the bounds of the cases.
                const auto start = Clock::now();
                const double cpu = ThreadCpuMs();
                out.result = sock.RecebeMensagem(buffer.data(), bufferSize);
                out.cpuMs = ThreadCpuMs() - cpu;
                out.ms = MsSince(start);
                out.end = sock.End();
                out.truncated = sock.Truncated();
                EXPECT_EQ(sock.Received(), static_cast<int>(strlen(buffer.data())));
                out.reply.assign(buffer.data(), static_cast<size_t>(sock.Received()));
            }
            // The socket's scope has ended by now, so a peer that was keeping the connection open
            // can see it close and finish.
            EXPECT_TRUE(sim.WaitForFinished(1, 2000));
            const auto exchanges = sim.Exchanges();
            // Peers that close or reset on accept do not wait for the request, so what they
            // recorded is not compared.
            if (script.mode != Mode::kCloseOnAccept && script.mode != Mode::kResetOnAccept && !exchanges.empty()) {
                EXPECT_EQ(std::string(exchanges[0].received.begin(), exchanges[0].received.end()), kRequest);
            }
            sim.Stop();
        }
        EXPECT_EQ(OpenDescriptors(), before) << "a descriptor leaked";
        return out;
    }
};

// Sets quietMs to 20 for every peer, which is why the first byte of the slow case is expected at
// about 20 ms and not at once.
Script Peer(Mode mode, const std::string& reply = "") {
    Script s;
    s.mode = mode;
    s.reply = B(reply);
    s.quietMs = 20;
    return s;
}

// One row of the table: the peer, the expected outcome, and the bounds in milliseconds for the
// receive alone. The name becomes part of the test name.
struct Case {
    const char* name;
    int host;
    Script script;
    int result;
    End end;
    std::string reply;
    long minMs, maxMs;
};

// Ten bytes with 300 ms between them: the last would come at about 20 + 9 * 300 = 2720 ms, well
// past a one-second time-out.
Script Slow() {
    Script s = Peer(Mode::kSlow, "ABCDEFGHIJ");
    s.chunkMs = 300;
    return s;
}

// Stops after 7 of the 13 bytes, so exactly "PARTIAL" arrives before the close.
Script Partial() {
    Script s = Peer(Mode::kCloseEarly, "PARTIAL-REPLY");
    s.partialBytes = 7;
    return s;
}

Script Late() {
    Script s = Peer(Mode::kAnswerAndClose, "LATE");
    s.delayMs = 600;
    return s;
}

// The result says only whether bytes arrived; the end says why the receive stopped. A reply cut
// short by a close or a time-out therefore still gives 1. OneBytePer300Ms shows that the time-out
// covers the whole receive: no gap reaches a second, yet it ends after one.
const Case kOneSecondCases[] = {
    {"AnswerAndClose", 101, Peer(Mode::kAnswerAndClose, "<retorno>OK</retorno>"), 1, End::kPeerClosed,
     "<retorno>OK</retorno>", 0, 500},
    {"AnswerLateWithinTheTimeOut", 102, Late(), 1, End::kPeerClosed, "LATE", 550, 1000},
    {"AnswerAndStay", 103, Peer(Mode::kAnswerAndStay, "KEPT OPEN"), 1, End::kTimeOut, "KEPT OPEN", 950, 1300},
    // Bytes at about 20, 320, 620 and 920 ms; the fifth comes after the deadline.
    {"OneBytePer300Ms", 104, Slow(), 1, End::kTimeOut, "ABCD", 950, 1300},
    {"CloseEarlyNothingSent", 105, Peer(Mode::kCloseEarly, "NEVER"), 0, End::kPeerClosed, "", 0, 500},
    {"CloseEarlyPartSent", 106, Partial(), 1, End::kPeerClosed, "PARTIAL", 0, 500},
    {"Reset", 107, Peer(Mode::kReset, "NEVER"), 0, End::kReadError, "", 0, 500},
    {"Silent", 108, Peer(Mode::kSilent), 0, End::kTimeOut, "", 950, 1300},
};

class OneSecondTimeOut : public SocketTest, public ::testing::WithParamInterface<Case> {};

TEST_P(OneSecondTimeOut, AgainstThePeer) {
    const Case& c = GetParam();
    const Outcome o = Exchange(c.host, c.script, 1);
    EXPECT_EQ(o.open, 1);
    EXPECT_TRUE(o.cloexec);
    EXPECT_EQ(o.sent, 1);
    EXPECT_EQ(o.result, c.result);
    EXPECT_EQ(o.end, c.end);
    EXPECT_FALSE(o.truncated);
    EXPECT_EQ(o.reply, c.reply);
    EXPECT_GE(o.ms, c.minMs);
    EXPECT_LE(o.ms, c.maxMs);
    // A receive that polled in a busy loop would use CPU time close to the wall time, up to a
    // second here.
    EXPECT_LT(o.cpuMs, 50.0);
}

// Google Test accepts only letters, digits and underscores in these names and needs them unique,
// so a new row must keep to that.
INSTANTIATE_TEST_SUITE_P(Peers, OneSecondTimeOut, ::testing::ValuesIn(kOneSecondCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST_F(SocketTest, EndlessStreamIsCutAtTheBufferWithLittleCpu) {
    const Outcome o = Exchange(111, Peer(Mode::kStream), 1);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.end, End::kBufferFull);
    EXPECT_TRUE(o.truncated);
    // One byte of the buffer is kept for the terminator, so the data stops at the size minus 1.
    EXPECT_EQ(o.reply.size(), static_cast<size_t>(CNFCeSocket::kReplyBufferSize - 1));
    EXPECT_EQ(o.reply.substr(0, 12), "012345678901");
    // Under the one-second time-out, which proves that the full buffer ended the receive and not
    // the deadline.
    EXPECT_LT(o.ms, 900);
    EXPECT_LT(o.cpuMs, 200.0);
}

TEST_F(SocketTest, ReplyThatExactlyFillsTheBufferCountsAsCut) {
    // A buffer of 11 holds ten bytes and the terminator. The reply fills it before the close is
    // read, so the receive cannot tell a whole reply from a cut one. Nine bytes leave room to go
    // on and meet the close.
    const Outcome o = Exchange(112, Peer(Mode::kAnswerAndClose, "0123456789"), 1, 11);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.reply, "0123456789");
    EXPECT_EQ(o.end, End::kBufferFull);
    EXPECT_TRUE(o.truncated);
    const Outcome shorter = Exchange(112, Peer(Mode::kAnswerAndClose, "012345678"), 1, 11);
    EXPECT_EQ(shorter.end, End::kPeerClosed);
    EXPECT_FALSE(shorter.truncated);
}

TEST_F(SocketTest, TimeOutZeroReadsASpreadReplyUntilTheClose) {
    Script spread = Peer(Mode::kSlow, "<a>1</a><b>2</b>");
    spread.chunkBytes = 4;
    spread.chunkMs = 600;  // four chunks over about 1.8 s
    const Outcome o = Exchange(113, spread, 0);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.reply, "<a>1</a><b>2</b>");
    EXPECT_EQ(o.end, End::kPeerClosed);
    EXPECT_FALSE(o.truncated);
    // Sixteen bytes in chunks of four leave three gaps of 600 ms, 1800 ms in all; the bound leaves
    // a little slack.
    EXPECT_GE(o.ms, 1750);
    EXPECT_LT(o.cpuMs, 50.0);
}

TEST_F(SocketTest, TimeOutZeroStopsAtTheCeiling) {
    // The first value limits the time in milliseconds, the second the bytes. The silent peer runs
    // into the first, the stream into the second.
    orvan::SocketCeilingForTests() = {300, 1000};
    const Outcome silent = Exchange(114, Peer(Mode::kSilent), 0);
    EXPECT_EQ(silent.result, 0);
    EXPECT_EQ(silent.end, End::kCeiling);
    EXPECT_GE(silent.ms, 280);
    EXPECT_LE(silent.ms, 700);

    const Outcome stream = Exchange(114, Peer(Mode::kStream), 0);
    EXPECT_EQ(stream.result, 1);
    EXPECT_EQ(stream.end, End::kCeiling);
    EXPECT_TRUE(stream.truncated);
    EXPECT_EQ(stream.reply.size(), 1000u);

    // Bytes, then no close before the ceiling: not whole either.
    const Outcome stay = Exchange(114, Peer(Mode::kAnswerAndStay, "HALF"), 0);
    EXPECT_EQ(stay.result, 1);
    EXPECT_EQ(stay.reply, "HALF");
    // With a time-out of one second the same kind of peer ends in kTimeOut and is not marked as
    // cut. Here no deadline was asked for, so only a close would have made the reply whole.
    EXPECT_EQ(stay.end, End::kCeiling);
    EXPECT_TRUE(stay.truncated);
}

TEST_F(SocketTest, OpenFailsWithoutLeavingADescriptor) {
    // The simulator is destroyed before its port is used, so nothing listens there and the connect
    // is refused at once.
    int closedPort = 0;
    {
        IntegratorSim sim;
        ASSERT_TRUE(sim.Listen(Loopback(115), 0));
        closedPort = sim.Port();
    }
    const int before = OpenDescriptors();
    // Only the dotted form: the short and hex forms below name 127.0.0.115 too.
    struct {
        const char* address;
        int port;
    } const cases[] = {
        {"127.0.0.115", closedPort},  {"localhost", closedPort}, {"127.0.115", closedPort},
        {"0x7f.0.0.115", closedPort}, {"", closedPort},          {nullptr, closedPort},
        {"127.0.0.115", 0},           {"127.0.0.115", 70000},    {"127.0.0.115 ", closedPort},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address != nullptr ? c.address : "(null)");
        const auto start = Clock::now();
        CNFCeSocket sock;
        EXPECT_EQ(sock.AbreSocket(c.address, c.port, 1), 0);
        EXPECT_EQ(sock.Descriptor(), -1);
        EXPECT_EQ(sock.EnviaMensagem("x", 1), 0);
        char buffer[8];
        // A receive on a socket that never opened must still terminate the buffer, so callers can
        // read it as an empty string.
        EXPECT_EQ(sock.RecebeMensagem(buffer, sizeof buffer), 0);
        EXPECT_EQ(buffer[0], '\0');
        EXPECT_LT(MsSince(start), 200);
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(SocketTest, PeerGoneBeforeTheSendFailsWithoutSigpipe) {
    // SIGPIPE at its default would end the test program.
    struct sigaction old {};
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &dfl, &old);
    for (const Mode mode : {Mode::kResetOnAccept, Mode::kCloseOnAccept}) {
        SCOPED_TRACE(orvan::sim::ModeName(mode));
        IntegratorSim sim;
        sim.SetMode(mode);
        ASSERT_TRUE(sim.Listen(Loopback(116), 0));
        CNFCeSocket sock;
        ASSERT_EQ(sock.AbreSocket(Loopback(116).c_str(), sim.Port(), 1), 1);
        // The peer must be done with the connection before the first send, or the send could
        // succeed against a live peer.
        ASSERT_TRUE(sim.WaitForFinished(1, 2000));
        // After a plain close the first send may still be taken by the
        // kernel; the peer's reset makes a later one fail.
        int sent = 1;
        for (int i = 0; i < 5 && sent == 1; ++i) {
            usleep(20 * 1000);
            sent = sock.EnviaMensagem(kRequest, static_cast<int>(sizeof kRequest - 1));
        }
        EXPECT_EQ(sent, 0);
        char buffer[16];
        EXPECT_EQ(sock.RecebeMensagem(buffer, sizeof buffer), 0);
    }
    sigaction(SIGPIPE, &old, nullptr);
}

TEST_F(SocketTest, LargeRequestGoesOutWhole) {
    IntegratorSim sim;
    Script script = Peer(Mode::kAnswerAndClose, "OK");
    script.delayMs = 0;
    sim.SetScript(script);
    ASSERT_TRUE(sim.Listen(Loopback(117), 0));
    std::string request(3 << 20, 'n');
    // A changing letter every 997 bytes, 'a' at 0 and 'j' at 997, makes a lost, repeated or
    // swapped piece visible among the filler.
    for (size_t i = 0; i < request.size(); i += 997) request[i] = static_cast<char>('a' + i % 26);
    CNFCeSocket sock;
    ASSERT_EQ(sock.AbreSocket(Loopback(117).c_str(), sim.Port(), 1), 1);
    EXPECT_EQ(sock.EnviaMensagem(request.data(), static_cast<int>(request.size())), 1);
    // An empty message reports 0 and puts nothing on the wire: the reply still arrives and the
    // recorded request stays the same.
    EXPECT_EQ(sock.EnviaMensagem(request.data(), 0), 0);
    char buffer[16] = {};
    EXPECT_EQ(sock.RecebeMensagem(buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "OK");
    ASSERT_TRUE(sim.WaitForFinished(1, 2000));
    const Bytes got = sim.Exchanges()[0].received;
    // Compared as a truth value, so a mismatch does not print two strings of 3 MB.
    EXPECT_TRUE(std::string(got.begin(), got.end()) == request);
}

// A listener whose queue is full drops the handshake: the connect waits out
// the time-out, not the kernel's minutes of retries.
TEST_F(SocketTest, ConnectIsBoundedByTheTimeOut) {
    const std::string address = Loopback(119);
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    inet_pton(AF_INET, address.c_str(), &at.sin_addr);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    socklen_t length = sizeof at;
    getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length);
    const int port = ntohs(at.sin_port);
    std::vector<int> fillers;
    // Nobody accepts, so these connections stay in the queue until one more attempt fails. They
    // are kept open to the end, because closing them could make room again.
    for (int i = 0; i < 8; ++i) {
        const int fd = orvan::ConnectTcp(address.c_str(), port, 200);
        if (fd < 0) break;
        fillers.push_back(fd);
    }
    ASSERT_LT(fillers.size(), 8u) << "the queue never filled";
    // Counted after the listener and the fillers are open, so only a descriptor left by the failed
    // connect would change it.
    const int before = OpenDescriptors();
    const auto start = Clock::now();
    {
        CNFCeSocket sock;
        EXPECT_EQ(sock.AbreSocket(address.c_str(), port, 1), 0);
        EXPECT_EQ(sock.Descriptor(), -1);
    }
    const long ms = MsSince(start);
    EXPECT_GE(ms, 950);
    EXPECT_LE(ms, 1300);
    EXPECT_EQ(OpenDescriptors(), before);
    for (int fd : fillers) close(fd);
    close(listener);
}

// The measurement of a 2-second receive on a silent peer: the wait is a poll,
// so the CPU time is a few milliseconds at most.
TEST_F(SocketTest, TwoSecondSilentReceiveCostsLittleCpu) {
    const Outcome o = Exchange(118, Peer(Mode::kSilent), 2);
    EXPECT_EQ(o.result, 0);
    EXPECT_GE(o.ms, 1950);
    EXPECT_LT(o.cpuMs, 20.0);
    std::printf("[ measure ] 2 s receive on a silent peer: %ld ms wall, %.3f ms CPU\n", o.ms, o.cpuMs);
    // Stored as whole microseconds, since the property takes an integer: 1.234 ms becomes 1234.
    RecordProperty("cpu_us", static_cast<int>(o.cpuMs * 1000));
}

}  // namespace

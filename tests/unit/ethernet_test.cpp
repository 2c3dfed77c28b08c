/*
 * Runs CEthernet over real loopback TCP connections and checks its return codes, the bytes the
 * other end receives, its log entries and its timing. Tests on the fixture share a listener and a
 * log folder; Connect opens the port first, then accepts, and leaves the accepted end in peer,
 * through which a test plays the far device. A 0 means success, 3 a failed open or close, 6 no
 * connection or no byte to read, and 7 a frame that was not sent. The last test does without the
 * fixture, and so without a logger.
 */
#include "transport/ethernet.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "transport_test_support.h"

using namespace transport_test;

namespace {

class EthernetTest : public ::testing::Test {
protected:
    void SetUp() override {
        eth = std::make_unique<CEthernet>();
        eth->vSetLog(log.logger(), LogFolder::kLevel);
    }
    void TearDown() override {
        eth.reset();
        if (peer >= 0) close(peer);
    }
    // Returns the accepted descriptor, or -1 when the open answers anything but 0. The open can
    // finish before Accept runs because the system completes connections to a listening socket by
    // itself.
    int Connect(bool prefix, Listener& to) {
        if (eth->iCEthernet_Open_Ethernet_Port("127.0.0.1", to.port(), prefix) != 0) return -1;
        peer = to.Accept();
        return peer;
    }
    int Connect(bool prefix) { return Connect(prefix, listener); }

    LogFolder log;
    Listener listener;
    std::unique_ptr<CEthernet> eth;
    // -1 means no descriptor is held. A test that closes peer must set it back, or TearDown closes
    // that number again, when it may belong to something else.
    int peer = -1;
};

// Gives 7, 38, 69 and so on modulo 256. As 31 is odd, the sequence repeats only after 256 bytes,
// so lost or shifted stretches show up in a comparison.
std::string Pattern(int n) {
    std::string s(static_cast<size_t>(n), '\0');
    for (int i = 0; i < n; ++i) s[static_cast<size_t>(i)] = static_cast<char>(i * 31 + 7);
    return s;
}

const unsigned char* U(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

TEST_F(EthernetTest, FramesWithAndWithoutTheLengthPrefix) {
    // With the prefix the limit is 20,480 - 6 = 20,474 bytes, without it 20,480. One byte more, or
    // a negative length, is refused without a dump, while an empty frame goes through the tries.
    struct Case {
        bool prefix;
        int length;
        int rc;
        const char* head;  // what goes before the bytes
        int dumps;         // "LLO" entries logged
    } cases[] = {
        {true, 12, 0, "000012", 1},
        {false, 12, 0, "", 1},
        {true, 0, 0, "000000", 1},
        {false, 0, 7, nullptr, 3},  // an empty frame is not sent, each of the three tries says so
        {true, 20474, 0, "020474", 1},
        {false, 20480, 0, "", 1},
        {true, 20475, 7, nullptr, 0},  // does not fit the frame with its prefix
        {false, 20481, 7, nullptr, 0},
        {true, -1, 7, nullptr, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.prefix << " " << k.length);
        LogFolder folder;
        eth = std::make_unique<CEthernet>();
        eth->vSetLog(folder.logger(), LogFolder::kLevel);
        ASSERT_GE(Connect(k.prefix), 0);
        const std::string data = Pattern(k.length > 0 ? k.length : 0);
        EXPECT_EQ(k.rc, eth->iCEthernet_Send_Buffer(U(data), k.length));
        const std::string expected = k.head != nullptr ? k.head + data : "";
        // One byte more than expected is asked for, so that a surplus byte fails the comparison.
        // For a frame that must not go out, a single byte is enough.
        EXPECT_TRUE(expected == ReadSome(peer, expected.size() + 1, 50));
        EXPECT_EQ(k.dumps, folder.Count("LLO"));
        eth->iCEthernet_Close_Ethernet_Port();
        close(peer);
        peer = -1;
    }
}

// The lower bound is three pauses, not two, because the pause follows the last failed try as well.
// A send that works must not pause at all.
TEST_F(EthernetTest, EachFailedTryIsFollowedByTheRetryPause) {
    struct Case {
        const char* name;
        bool connect;
        int length;
        int rc;
        long long minMs, maxMs;
    } cases[] = {
        {"sent at once", true, 4, 0, 0, 90},
        {"empty frame", true, 0, 7, 3 * CEthernet::kRetryPauseMs, 2000},
        {"not connected", false, 4, 6, 3 * CEthernet::kRetryPauseMs, 2000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        LogFolder folder;
        eth = std::make_unique<CEthernet>();
        eth->vSetLog(folder.logger(), LogFolder::kLevel);
        if (k.connect) {
            ASSERT_GE(Connect(false), 0);
        }
        const unsigned char bytes[] = {'a', 'b', 'c', 'd'};
        const long long start = NowMs();
        EXPECT_EQ(k.rc, eth->iCEthernet_Send_Buffer(bytes, k.length));
        const long long took = NowMs() - start;
        EXPECT_GE(took, k.minMs - 5);
        EXPECT_LT(took, k.maxMs);
        // Each try writes its own dump, even with no connection.
        EXPECT_EQ(k.rc == 0 ? 1 : CEthernet::kSendTries, folder.Count("LLO"));
        if (peer >= 0) close(peer);
        peer = -1;
    }
}

TEST_F(EthernetTest, OpenLogsAndASecondOpenKeepsTheFirstConnection) {
    ASSERT_GE(Connect(true), 0);
    EXPECT_EQ((std::vector<std::string>{"Trying Connect ETHERNET", "127.0.0.1"}), log.Lines());
    EXPECT_EQ(1, eth->iCEthernet_Get_Comm_State());
    const int fd = eth->Descriptor();
    // Close-on-exec keeps the socket from being passed on to a program this process starts.
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);

    Listener other;
    // The refused attempt is still logged, hence the count of 2 below, but it answers 1 and the
    // new listener sees no connection.
    EXPECT_EQ(1, eth->iCEthernet_Open_Ethernet_Port("127.0.0.1", other.port(), false));
    EXPECT_EQ(fd, eth->Descriptor());
    EXPECT_EQ(-1, other.Accept(100));
    EXPECT_EQ(2, log.Count("Trying Connect ETHERNET"));
    // Still the first connection, still with its prefix.
    const unsigned char b = 'k';
    EXPECT_EQ(0, eth->iCEthernet_Send_Buffer(&b, 1));
    EXPECT_EQ("000001k", ReadSome(peer, 8, 150));
}

TEST_F(EthernetTest, OpenFailureAndClosing) {
    // Listening and closing again yields a port number with nobody behind it.
    Listener closed;
    const int deadPort = closed.port();
    closed.Close();
    const int before = OpenDescriptors();
    EXPECT_EQ(3, eth->iCEthernet_Open_Ethernet_Port("127.0.0.1", deadPort, false));
    EXPECT_EQ(3, eth->iCEthernet_Open_Ethernet_Port("not.an.address", listener.port(), false));
    EXPECT_EQ(3, eth->iCEthernet_Open_Ethernet_Port(nullptr, listener.port(), false));
    EXPECT_EQ(0, eth->iCEthernet_Get_Comm_State());
    // A failed open that kept its socket would raise this count.
    EXPECT_EQ(before, OpenDescriptors());
    EXPECT_EQ(3, eth->iCEthernet_Close_Ethernet_Port());  // not connected

    ASSERT_GE(Connect(false), 0);
    EXPECT_EQ(0, eth->iCEthernet_Close_Ethernet_Port());
    EXPECT_EQ(0, eth->iCEthernet_Get_Comm_State());
    EXPECT_EQ(3, eth->iCEthernet_Close_Ethernet_Port());
    EXPECT_EQ(before + 1, OpenDescriptors());  // the peer end the test holds
    const unsigned char b = 'x';
    EXPECT_EQ(6, eth->iCEthernet_Send_Buffer(&b, 1));
}

TEST_F(EthernetTest, ReceiveWithoutWaitReturnsAtOnceAndWithWaitWithinHalfASecond) {
    ASSERT_GE(Connect(false), 0);
    unsigned char b = 0;
    long long start = NowMs();
    EXPECT_EQ(6, eth->iCEthernet_Receive_Char(&b, false));
    EXPECT_LT(NowMs() - start, 100);

    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        WriteText(peer, "\x12");
    });
    EXPECT_EQ(0, eth->iCEthernet_Receive_Char(&b, true));
    late.join();
    EXPECT_EQ(0x12, b);
    EXPECT_EQ(1, log.Count("LLI"));

    start = NowMs();
    EXPECT_EQ(6, eth->iCEthernet_Receive_Char(&b, true));
    const long long waited = NowMs() - start;
    EXPECT_GE(waited, CEthernet::kReceiveMs - 5);
    EXPECT_LT(waited, 2000);

    ASSERT_TRUE(WriteText(peer, "\x34"));
    // Waits until the byte has reached this end; a receive without wait could otherwise run ahead
    // of it and answer 6.
    ASSERT_TRUE(Readable(eth->Descriptor(), 1000));
    EXPECT_EQ(0, eth->iCEthernet_Receive_Char(&b, false));
    EXPECT_EQ(0x34, b);

    // A peer that has closed: nothing to read, and no waiting for it either.
    close(peer);
    peer = -1;
    ASSERT_TRUE(Readable(eth->Descriptor(), 1000));
    start = NowMs();
    EXPECT_EQ(6, eth->iCEthernet_Receive_Char(&b, true));
    // A socket whose peer has closed is readable at once, so even the waiting receive answers
    // early. Half the limit tells this from a timeout.
    EXPECT_LT(NowMs() - start, CEthernet::kReceiveMs / 2);
    EXPECT_EQ(2, log.Count("LLI"));
}

TEST_F(EthernetTest, DrainingLogsEachByte) {
    ASSERT_GE(Connect(false), 0);
    ASSERT_TRUE(WriteText(peer, "\x01\xFE\x41"));
    ASSERT_TRUE(Readable(eth->Descriptor(), 1000));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // all three on loopback
    EXPECT_EQ(0, eth->iCEthernet_Clear_Reception_Buffer());
    EXPECT_EQ(1, log.Count("CRB LLI: 01"));
    EXPECT_EQ(1, log.Count("CRB LLI: FE"));
    EXPECT_EQ(1, log.Count("CRB LLI: 41"));
    unsigned char b = 0;
    EXPECT_EQ(6, eth->iCEthernet_Receive_Char(&b, false));
}

TEST_F(EthernetTest, RetryAfterAPartialSendContinuesWithTheRest) {
    // Small buffers on both ends and a peer that starts reading late make the
    // first try go out only in part.
    Listener tight(4096);
    ASSERT_EQ(0, eth->iCEthernet_Open_Ethernet_Port("127.0.0.1", tight.port(), true));
    const int small = 8192;
    setsockopt(eth->Descriptor(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    peer = tight.Accept();
    ASSERT_GE(peer, 0);
    const std::string data = Pattern(CEthernet::kFrameSize - CEthernet::kPrefixSize);
    std::string received;
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        received = ReadSome(peer, CEthernet::kFrameSize + 1, 250);
    });
    const int rc = eth->iCEthernet_Send_Buffer(U(data), static_cast<int>(data.size()));
    reader.join();
    const std::string frame = "020474" + data;
    // Whatever the timing, the peer never sees a byte twice.
    ASSERT_LE(received.size(), frame.size());
    EXPECT_TRUE(frame.compare(0, received.size(), received) == 0);
    // There is one dump per try, so fewer than two means no retry took place and the last check
    // would say nothing about one.
    if (log.Count("LLO") < 2) GTEST_SKIP() << "the first try went out whole";
    if (rc == 0) {
        EXPECT_TRUE(received == frame);
    }
}

TEST(EthernetWithoutLogger, WorksSilentlyAndKeepsTheInertFields) {
    Listener listener;
    CEthernet eth;
    ASSERT_EQ(0, eth.iCEthernet_Open_Ethernet_Port("127.0.0.1", listener.port(), false));
    const int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    const unsigned char b[] = {'h', 'i'};
    EXPECT_EQ(0, eth.iCEthernet_Send_Buffer(b, 2));
    EXPECT_EQ("hi", ReadSome(peer, 3, 150));
    // Starts as 0xEE so that the 0 expected below must have been written by the call.
    unsigned char asb = 0xEE;
    EXPECT_EQ(0, eth.iCEthernet_GetLastASB(&asb));
    EXPECT_EQ(0, asb);
    eth.vCEthernet_Set_Last_Comm_Error(42);
    EXPECT_EQ(42, eth.iCEthernet_Get_Last_Comm_Error());
    EXPECT_EQ(0, eth.iCEthernet_Get_Comm_Status());
    EXPECT_FALSE(eth.bCEthernet_Is_Data_Available());
    EXPECT_EQ(0, eth.iCEthernet_Receive_Buffer());
    close(peer);
}

}  // namespace

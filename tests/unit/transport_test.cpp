#include "transport/serial.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <ctime>
#include <memory>
#include <termios.h>
#include <thread>

#include "transport/devices.h"
#include "transport/line_settings.h"
#include "transport_test_support.h"
#include "util/text.h"

using namespace transport_test;
using orvan::ResetTransportDevices;
using orvan::TransportDevices;
using orvan::TransportDevicesForTests;

namespace {

STSERIAL_CONFIG Config(int port, int speed, char parity = 'n', int dataBits = 8, int stopBits = 1) {
    STSERIAL_CONFIG c{};
    c.sPort = static_cast<int16_t>(port);
    c.iBaudRate = speed;
    c.sParity = parity;
    c.sDataBits = static_cast<int16_t>(dataBits);
    c.sStopBits = static_cast<int16_t>(stopBits);
    return c;
}

bool LinesUp(int) { return true; }

double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

class TransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetTransportDevices();
        serial = std::make_unique<CSerial>();
        serial->SetLog(log.logger(), LogFolder::kLevel);
    }
    void TearDown() override {
        serial.reset();
        ResetTransportDevices();
    }
    TransportDevices& devices() { return TransportDevicesForTests(); }
    std::string Path(const std::string& name) const { return log.path() + "/" + name; }

    // Device prefixes inside the test folder, where symlinks stand for devices.
    void DevicesInFolder() {
        usbLp = Path("lp");
        usbTty = Path("ttyUSB");
        ttyS = Path("ttyS");
        devices().usbLp = usbLp.c_str();
        devices().usbTty = usbTty.c_str();
        devices().serial = ttyS.c_str();
    }
    void Link(const Pty& pty, const std::string& name) {
        ASSERT_TRUE(pty.ok());
        ASSERT_EQ(0, symlink(pty.slave().c_str(), Path(name).c_str()));
    }

    LogFolder log;
    std::unique_ptr<CSerial> serial;
    std::string usbLp, usbTty, ttyS;
};

// ---- serial and USB opening -------------------------------------------------

TEST_F(TransportTest, UsbSearchWithoutDevicesTriesSixteenPathsAndFails) {
    DevicesInFolder();
    const int before = OpenDescriptors();
    STSERIAL_CONFIG c = Config(0, 0);
    EXPECT_EQ(15, serial->OpenPort(&c));
    std::vector<std::string> expected;
    for (int n = 0; n < 8; ++n) expected.push_back("Trying Connect " + usbLp + std::to_string(n));
    for (int n = 0; n < 8; ++n) expected.push_back("Trying Connect " + usbTty + std::to_string(n));
    EXPECT_EQ(expected, log.Lines());
    EXPECT_EQ(-1, serial->Descriptor());
    EXPECT_EQ(0, serial->CommState());
    EXPECT_EQ(before, OpenDescriptors());
}

TEST_F(TransportTest, UsbSearchOpensTheFirstDeviceThatOpensAtFullSpeed) {
    struct Case {
        const char* device;
        int tries;
    } cases[] = {{"lp0", 1}, {"lp5", 6}, {"ttyUSB0", 9}, {"ttyUSB7", 16}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.device);
        LogFolder folder;
        serial = std::make_unique<CSerial>();
        serial->SetLog(folder.logger(), LogFolder::kLevel);
        const std::string lp = folder.path() + "/lp", tty = folder.path() + "/ttyUSB";
        devices().usbLp = lp.c_str();
        devices().usbTty = tty.c_str();
        Pty pty;
        ASSERT_TRUE(pty.ok());
        ASSERT_EQ(0, symlink(pty.slave().c_str(), (folder.path() + "/" + k.device).c_str()));

        STSERIAL_CONFIG c = Config(0, 0);  // speed 0: USB opens at 115,200
        ASSERT_EQ(0, serial->OpenPort(&c));
        EXPECT_TRUE(serial->IsUSB());
        EXPECT_FALSE(serial->IsEthernet());
        EXPECT_EQ(1, serial->CommState());
        EXPECT_EQ(folder.path() + "/" + k.device, serial->DevicePath());
        EXPECT_EQ(k.tries, folder.CountPrefix("Trying Connect "));
        EXPECT_EQ("Trying Connect " + folder.path() + "/" + k.device, folder.Lines().back());
        termios tio{};
        ASSERT_EQ(0, tcgetattr(serial->Descriptor(), &tio));
        EXPECT_EQ(B115200, cfgetospeed(&tio));
        const int flags = fcntl(serial->Descriptor(), F_GETFD);
        EXPECT_TRUE(flags & FD_CLOEXEC);
        serial->ClosePort();
    }
}

TEST(LineSettings, RequestToTerminalAttributes) {
    struct Case {
        char parity;
        int dataBits, stopBits, speed;
        bool usb;
        int rc;
        tcflag_t parityBits;  // PARENB / PARODD
        tcflag_t size;
        bool twoStops;
        speed_t code;
    } cases[] = {
        {'n', 8, 1, 9600, false, 0, 0, CS8, false, B9600},
        {'N', 7, 2, 1200, false, 0, 0, CS7, true, B1200},
        {'e', 8, 1, 2400, false, 0, PARENB, CS8, false, B2400},
        {'P', 7, 1, 4800, false, 0, PARENB, CS7, false, B4800},
        {'o', 8, 2, 19200, false, 0, PARENB | PARODD, CS8, true, B19200},
        {'I', 8, 1, 38400, false, 0, PARENB | PARODD, CS8, false, B38400},
        {'E', 8, 1, 57600, false, 0, PARENB, CS8, false, B57600},
        {'i', 8, 1, 115200, false, 0, PARENB | PARODD, CS8, false, B115200},
        {'n', 8, 1, 0, true, 0, 0, CS8, false, B115200},      // USB takes any speed
        {'n', 8, 1, 9600, true, 0, 0, CS8, false, B9600},
        {'n', 8, 1, 14400, true, 0, 0, CS8, false, B115200},
        {'x', 8, 1, 9600, false, 17, 0, 0, false, 0},
        {'n', 6, 1, 9600, false, 18, 0, 0, false, 0},
        {'n', 9, 1, 9600, false, 18, 0, 0, false, 0},
        {'n', 8, 0, 9600, false, 19, 0, 0, false, 0},
        {'n', 8, 3, 9600, false, 19, 0, 0, false, 0},
        {'n', 8, 1, 0, false, 5, 0, 0, false, 0},
        {'n', 8, 1, 14400, false, 5, 0, 0, false, 0},
        {'x', 6, 3, 0, false, 17, 0, 0, false, 0},  // parity first, then data and stop bits
        {'n', 6, 3, 0, false, 18, 0, 0, false, 0},
        {'n', 8, 3, 0, false, 19, 0, 0, false, 0},
        {'x', 8, 1, 0, true, 17, 0, 0, false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.parity << k.dataBits << k.stopBits << " " << k.speed
                                        << (k.usb ? " usb" : ""));
        termios tio{};
        tio.c_iflag = ~tcflag_t{0};
        tio.c_oflag = ~tcflag_t{0};
        tio.c_lflag = ~tcflag_t{0};
        tio.c_cflag = CRTSCTS | PARENB | PARODD | CSTOPB | CS6;
        ASSERT_EQ(k.rc, orvan::MakeLineSettings(Config(1, k.speed, k.parity, k.dataBits, k.stopBits), k.usb, &tio));
        if (k.rc != 0) continue;
        EXPECT_EQ(k.parityBits, tio.c_cflag & (PARENB | PARODD));
        EXPECT_EQ(k.size, tio.c_cflag & CSIZE);
        EXPECT_EQ(k.twoStops, (tio.c_cflag & CSTOPB) != 0);
        EXPECT_EQ(k.code, cfgetospeed(&tio));
        EXPECT_EQ(k.code, cfgetispeed(&tio));
        EXPECT_EQ(CREAD | CLOCAL, tio.c_cflag & (CREAD | CLOCAL | CRTSCTS));
        EXPECT_EQ(0u, tio.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR));
        EXPECT_EQ(0u, tio.c_lflag & (ICANON | ECHO | ECHOE | ISIG));
        EXPECT_EQ(0u, tio.c_oflag & OPOST);
    }
}

TEST_F(TransportTest, SerialOpenAppliesTheSettingsAndAFailedOneLeavesNothingOpen) {
    DevicesInFolder();
    Pty pty;
    Link(pty, "ttyS2");
    const int before = OpenDescriptors();
    STSERIAL_CONFIG c = Config(3, 19200, 'o', 8, 2);
    ASSERT_EQ(0, serial->OpenPort(&c));
    EXPECT_EQ(1, serial->CommState());
    EXPECT_FALSE(serial->IsUSB());
    EXPECT_FALSE(serial->IsEthernet());
    EXPECT_EQ(ttyS + "2", serial->DevicePath());
    EXPECT_EQ(1, log.Count("Trying Connect " + ttyS + "2 - BAUD:19200 bps"));
    // A pseudo-terminal keeps speed, stop bits and the raw mode (not parity or size).
    termios tio{};
    ASSERT_EQ(0, tcgetattr(serial->Descriptor(), &tio));
    EXPECT_EQ(B19200, cfgetospeed(&tio));
    EXPECT_TRUE(tio.c_cflag & CSTOPB);
    EXPECT_EQ(0u, tio.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_EQ(0u, tio.c_oflag & OPOST);
    EXPECT_TRUE(fcntl(serial->Descriptor(), F_GETFD) & FD_CLOEXEC);
    EXPECT_EQ(0, serial->ClosePort());
    EXPECT_EQ(before, OpenDescriptors());

    struct Case {
        STSERIAL_CONFIG config;
        int rc;
    } failures[] = {
        {Config(3, 9600, 'x'), 17}, {Config(3, 9600, 'n', 6), 18}, {Config(3, 9600, 'n', 8, 3), 19},
        {Config(3, 0), 5},  // serial speed 0: ConfiguraTaxaSerial never called
    };
    for (const Case& k : failures) {
        SCOPED_TRACE(k.rc);
        EXPECT_EQ(k.rc, serial->OpenPort(&k.config));
        EXPECT_EQ(-1, serial->Descriptor());
        EXPECT_EQ(0, serial->CommState());
        EXPECT_EQ(before, OpenDescriptors());
    }
    EXPECT_EQ(1, log.Count("Trying Connect " + ttyS + "2 - BAUD:0 bps"));
}

TEST_F(TransportTest, PortNumberOutsideOneToEightIsRefusedWithoutOpening) {
    const int before = OpenDescriptors();
    for (int port : {9, -1, 100}) {
        SCOPED_TRACE(port);
        STSERIAL_CONFIG c = Config(port, 9600);
        EXPECT_EQ(4, serial->OpenPort(&c));
        EXPECT_EQ(-1, serial->Descriptor());
        EXPECT_EQ(0, serial->CommState());
    }
    EXPECT_EQ(3, log.Count("Trying Connect Invalid Com Port - BAUD:9600 bps"));
    EXPECT_EQ(before, OpenDescriptors());
}

TEST_F(TransportTest, MissingSerialDeviceIs15AndShippedPathsAreTheRealOnes) {
    DevicesInFolder();
    STSERIAL_CONFIG c = Config(1, 9600);
    EXPECT_EQ(15, serial->OpenPort(&c));
    EXPECT_EQ(1, log.Count("Trying Connect " + ttyS + "0 - BAUD:9600 bps"));
    ResetTransportDevices();
    EXPECT_STREQ("/dev/usb/lp", devices().usbLp);
    EXPECT_STREQ("/dev/ttyUSB", devices().usbTty);
    EXPECT_STREQ("/dev/ttyS", devices().serial);
    EXPECT_EQ(9100, devices().tcpPort);
    EXPECT_EQ(&orvan::SerialLinesUp, devices().lineCheck);
    EXPECT_EQ(&orvan::UsbDeviceStatus, devices().usbStatus);
}

TEST_F(TransportTest, DevicePathInTheRequestIsUsedAsItStands) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    STSERIAL_CONFIG c = Config(9, 9600);
    orvan::CopyField(c.szDevice, pty.slave().c_str());
    ASSERT_EQ(0, serial->OpenPort(&c));
    EXPECT_EQ(pty.slave(), serial->DevicePath());
    EXPECT_EQ(1, log.Count("Trying Connect " + pty.slave() + " - BAUD:9600 bps"));
}

TEST_F(TransportTest, SecondOpenReturnsOneAndKeepsTheFirstDescriptor) {
    DevicesInFolder();
    Pty pty;
    Link(pty, "ttyS0");
    STSERIAL_CONFIG c = Config(1, 9600);
    ASSERT_EQ(0, serial->OpenPort(&c));
    const int fd = serial->Descriptor();
    const int held = OpenDescriptors();
    EXPECT_EQ(1, serial->OpenPort(&c));
    EXPECT_EQ(1, serial->OpenPortIP("127.0.0.1"));  // a TCP open is refused as well
    EXPECT_EQ(fd, serial->Descriptor());
    EXPECT_TRUE(IsOpen(fd));
    EXPECT_FALSE(serial->IsEthernet());
    EXPECT_EQ(held, OpenDescriptors());
}

// ---- serial and USB sending -------------------------------------------------

TEST_F(TransportTest, SerialSendNeedsTheModemLines) {
    DevicesInFolder();
    Pty pty;
    Link(pty, "ttyS0");
    STSERIAL_CONFIG c = Config(1, 9600);
    ASSERT_EQ(0, serial->OpenPort(&c));
    const unsigned char bytes[] = {0x1B, 0x40, 'o', 'k', 0x0A, 0x00, 0xFF};

    // The shipped check reads the modem lines; a pseudo-terminal has none.
    EXPECT_EQ(8, serial->SendBuffer(bytes, sizeof bytes));
    EXPECT_EQ("", ReadSome(pty.master(), 100, 50));
    EXPECT_EQ(0, log.Count("LLO"));

    devices().lineCheck = LinesUp;
    EXPECT_EQ(0, serial->SendBuffer(bytes, sizeof bytes));
    EXPECT_EQ(Bytes(bytes, sizeof bytes), ReadSome(pty.master(), sizeof bytes));
    EXPECT_EQ(1, log.Count("LLO"));
    EXPECT_NE(std::string::npos, log.Text().find("1B 40 6F 6B 0A 00 FF "));
}

TEST_F(TransportTest, SendDiscardsUnreadInputAndReceiveGetsLaterReplies) {
    DevicesInFolder();
    devices().lineCheck = LinesUp;
    Pty pty;
    Link(pty, "ttyS0");
    STSERIAL_CONFIG c = Config(1, 9600);
    ASSERT_EQ(0, serial->OpenPort(&c));

    ASSERT_TRUE(WriteText(pty.master(), "stale"));
    ASSERT_TRUE(Readable(serial->Descriptor(), 1000));
    const unsigned char request[] = {0x10, 0x04, 0x01};
    ASSERT_EQ(0, serial->SendBuffer(request, sizeof request));
    EXPECT_EQ(Bytes(request, sizeof request), ReadSome(pty.master(), sizeof request));
    unsigned char b = 0;
    EXPECT_EQ(6, serial->ReceiveChar(&b, 100));

    ASSERT_TRUE(WriteText(pty.master(), "\x12"));
    EXPECT_EQ(0, serial->ReceiveChar(&b, 1000));
    EXPECT_EQ(0x12, b);
    EXPECT_EQ(1, log.Count("LLI"));
    EXPECT_NE(std::string::npos, log.Text().find("\t000: 12 "));
}

TEST_F(TransportTest, UsbCheckReopensADeviceThatWentAway) {
    static int calls;
    static int failFirst;  // status calls that report the device as gone
    static bool noAccess;  // every status reads as character device without permissions
    struct Case {
        const char* name;
        int failFirst;
        bool noAccess;
        bool removeDevice;
        int rc;
        const char* lastLine;
        bool arrives;
    } cases[] = {
        {"status fails once, reopen works", 1, false, false, 0,
         "Erro de status da USB. Efetuando o fechamento e nova abertura da porta de comunica\xE7\xE3o.", true},
        {"mode 0x2000 twice", 0, true, false, 8, "Erro de status na segunda tentativa. iStatus: 0 - Mode: 8192",
         false},
        {"device gone for good", 1, false, true, 7, "Erro ao abrir o Handle novamente.", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        LogFolder folder;
        serial = std::make_unique<CSerial>();
        serial->SetLog(folder.logger(), LogFolder::kLevel);
        const std::string lp = folder.path() + "/lp";
        devices().usbLp = lp.c_str();
        Pty pty;
        ASSERT_TRUE(pty.ok());
        ASSERT_EQ(0, symlink(pty.slave().c_str(), (lp + "0").c_str()));
        STSERIAL_CONFIG c = Config(0, 0);
        ASSERT_EQ(0, serial->OpenPort(&c));
        const int held = OpenDescriptors();

        calls = 0;
        failFirst = k.failFirst;
        noAccess = k.noAccess;
        devices().usbStatus = [](int fd, unsigned* mode) {
            ++calls;
            if (calls <= failFirst) return -1;
            const int rc = orvan::UsbDeviceStatus(fd, mode);
            if (noAccess) *mode = 0x2000;
            return rc;
        };
        if (k.removeDevice) {
            ASSERT_EQ(0, unlink((lp + "0").c_str()));
        }

        const unsigned char bytes[] = {'A', 'B', 0x0A};
        EXPECT_EQ(k.rc, serial->SendBuffer(bytes, sizeof bytes));
        EXPECT_EQ(k.arrives ? Bytes(bytes, sizeof bytes) : "", ReadSome(pty.master(), sizeof bytes, 100));
        const std::vector<std::string> lines = folder.Lines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(k.lastLine, k.rc == 8 ? lines.back() : lines[lines.size() - 2]);  // else "LLO" is last
        EXPECT_EQ(k.rc == 8 ? 0 : 1, folder.Count("LLO"));
        // The old descriptor is never kept beside the new one.
        EXPECT_EQ(k.removeDevice ? held - 1 : held, OpenDescriptors());
        EXPECT_EQ(k.removeDevice, serial->Descriptor() < 0);
        devices().usbStatus = orvan::UsbDeviceStatus;
    }
}

TEST_F(TransportTest, UsbSendAfterCloseReopensTheLastDeviceAndTheNextOpenReleasesIt) {
    DevicesInFolder();
    Pty pty;
    Link(pty, "lp2");
    STSERIAL_CONFIG c = Config(0, 0);
    ASSERT_EQ(0, serial->OpenPort(&c));
    EXPECT_EQ(0, serial->ClosePort());
    const int closed = OpenDescriptors();

    const unsigned char bytes[] = {'x', 'y'};
    EXPECT_EQ(0, serial->SendBuffer(bytes, sizeof bytes));
    EXPECT_EQ("xy", ReadSome(pty.master(), 2));
    EXPECT_EQ(closed + 1, OpenDescriptors());
    EXPECT_EQ(0, serial->CommState());

    ASSERT_EQ(0, serial->OpenPort(&c));
    EXPECT_EQ(closed + 1, OpenDescriptors());
    serial->ClosePort();
    EXPECT_EQ(closed, OpenDescriptors());
}

// ---- TCP --------------------------------------------------------------------

class TcpTest : public TransportTest {
protected:
    void SetUp() override {
        TransportTest::SetUp();
        devices().tcpPort = listener.port();
    }
    // Opens a connection to the listener; the peer's end or -1.
    int Connect() {
        if (serial->OpenPortIP("127.0.0.1") != 0) return -1;
        peer = listener.Accept();
        return peer;
    }
    void TearDown() override {
        if (peer >= 0) close(peer);
        TransportTest::TearDown();
    }
    Listener listener;
    int peer = -1;
};

TEST_F(TcpTest, OpenLogsTheAddressAndSendsEveryByteAsGiven) {
    ASSERT_GE(Connect(), 0);
    EXPECT_EQ((std::vector<std::string>{"Trying Connect ETHERNET", "127.0.0.1"}), log.Lines());
    EXPECT_TRUE(serial->IsEthernet());
    EXPECT_FALSE(serial->IsUSB());
    EXPECT_EQ(0, serial->CommState());  // TCP links are not marked open
    EXPECT_TRUE(fcntl(serial->Descriptor(), F_GETFD) & FD_CLOEXEC);

    unsigned char all[256];
    for (int i = 0; i < 256; ++i) all[i] = static_cast<unsigned char>(i);
    EXPECT_EQ(0, serial->SendBuffer(all, sizeof all));
    EXPECT_EQ(Bytes(all, sizeof all), ReadSome(peer, sizeof all));
    EXPECT_EQ(1, log.Count("LLO"));
}

TEST_F(TcpTest, LargeBlockGoesOutWholeThroughPartialWrites) {
    serial->SetLog(nullptr, 0);
    ASSERT_GE(Connect(), 0);
    std::string block(8 << 20, '\0');
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7 + i / 251);
    std::string received;
    std::thread reader([&] { received = ReadSome(peer, block.size(), 2000); });
    EXPECT_EQ(0, serial->SendBuffer(reinterpret_cast<const unsigned char*>(block.data()), static_cast<int>(block.size())));
    reader.join();
    EXPECT_TRUE(received == block);
}

TEST_F(TcpTest, OpenFailuresAreThreeAndLeaveNothingOpen) {
    Listener closed;
    const int deadPort = closed.port();
    closed.Close();
    struct Case {
        const char* address;
        bool deadPort;
    } cases[] = {{"127.0.0.1", true}, {"localhost", false}, {"1.2.3", false}, {"", false}, {nullptr, false}};
    const int before = OpenDescriptors();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.address != nullptr ? k.address : "(null)");
        devices().tcpPort = k.deadPort ? deadPort : listener.port();
        EXPECT_EQ(3, serial->OpenPortIP(k.address));
        EXPECT_EQ(-1, serial->Descriptor());
        EXPECT_TRUE(serial->IsEthernet());
        EXPECT_EQ(before, OpenDescriptors());
    }
    EXPECT_EQ(-1, listener.Accept(0));
    EXPECT_EQ(5, log.Count("Trying Connect ETHERNET"));
}

TEST_F(TcpTest, ReceiveDeliversAByteThatArrivesWithinTheTimeOut) {
    ASSERT_GE(Connect(), 0);
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        WriteText(peer, "\x5A");
    });
    unsigned char b = 0;
    const long long start = NowMs();
    EXPECT_EQ(0, serial->ReceiveChar(&b, 300));
    EXPECT_LT(NowMs() - start, 300);
    late.join();
    EXPECT_EQ(0x5A, b);
    EXPECT_EQ(1, log.Count("LLI"));
}

TEST_F(TcpTest, ByteAfterTheTimeOutIsLeftForTheNextReceive) {
    ASSERT_GE(Connect(), 0);
    unsigned char b = 0x77;
    const long long start = NowMs();
    EXPECT_EQ(6, serial->ReceiveChar(&b, 200));
    EXPECT_GE(NowMs() - start, 195);
    EXPECT_EQ(0x77, b);
    EXPECT_EQ(0, log.Count("LLI"));
    ASSERT_TRUE(WriteText(peer, "\x01"));
    EXPECT_EQ(0, serial->ReceiveChar(&b, 300));
    EXPECT_EQ(0x01, b);
}

TEST_F(TcpTest, WaitingForABytePollsInsteadOfSpinning) {
    // An idle link and one whose peer has gone: both wait out the time-out
    // asleep and return 6.
    for (bool peerGone : {false, true}) {
        SCOPED_TRACE(peerGone ? "peer gone" : "idle");
        ASSERT_GE(Connect(), 0);
        if (peerGone) {
            close(peer);
            peer = -1;
        }
        unsigned char b = 0;
        const long long start = NowMs();
        const double cpu = ThreadCpuMs();
        EXPECT_EQ(6, serial->ReceiveChar(&b, 250));
        const long long elapsed = NowMs() - start;
        EXPECT_GE(elapsed, 245);
        EXPECT_LT(ThreadCpuMs() - cpu, 50.0);
    }
    // No descriptor at all: the same.
    serial->ClosePort();
    unsigned char b = 0;
    const long long start = NowMs();
    const double cpu = ThreadCpuMs();
    EXPECT_EQ(6, serial->ReceiveChar(&b, 200));
    EXPECT_GE(NowMs() - start, 195);
    EXPECT_LT(ThreadCpuMs() - cpu, 50.0);
}

TEST_F(TcpTest, DrainingLogsEveryByteAndStopsWhenQuiet) {
    ASSERT_GE(Connect(), 0);
    ASSERT_TRUE(WriteText(peer, std::string("\x01\x02\xAB\x00\x7F", 5)));
    ASSERT_TRUE(Readable(serial->Descriptor(), 1000));
    serial->ClearReceptionBuffer();
    std::vector<std::string> crb;
    for (const std::string& l : log.Lines())
        if (l.compare(0, 4, "CRB ") == 0) crb.push_back(l);
    EXPECT_EQ((std::vector<std::string>{"CRB LLI: 01", "CRB LLI: 02", "CRB LLI: AB", "CRB LLI: 00", "CRB LLI: 7F"}),
              crb);
    EXPECT_EQ(5, log.Count("LLI"));
    unsigned char b = 0;
    EXPECT_EQ(6, serial->ReceiveChar(&b, 0));
}

TEST_F(TcpTest, DrainingAPeerThatNeverStopsIsBounded) {
    struct Case {
        const char* name;
        int maxBytes, maxMs, pauseMs;
    } cases[] = {{"byte bound", 100, 60000, 0}, {"time bound", 1 << 30, 150, 10}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        LogFolder folder;
        serial = std::make_unique<CSerial>();
        serial->SetLog(folder.logger(), LogFolder::kLevel);
        devices().drainMaxBytes = k.maxBytes;
        devices().drainMaxMs = k.maxMs;
        ASSERT_GE(Connect(), 0);
        std::atomic<bool> stop{false};
        std::thread streamer([&, fd = peer] {
            const std::string chunk(k.pauseMs > 0 ? 1 : 512, 'S');
            while (!stop && send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0)
                if (k.pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(k.pauseMs));
        });
        ASSERT_TRUE(Readable(serial->Descriptor(), 1000));
        const long long start = NowMs();
        serial->ClearReceptionBuffer();
        const long long elapsed = NowMs() - start;
        stop = true;
        serial->ClosePort();
        streamer.join();
        close(peer);
        peer = -1;
        EXPECT_LT(elapsed, 5000);
        const int drained = folder.Count("CRB LLI: 53");
        EXPECT_EQ(1, folder.Count("CRB stopped after " + std::to_string(drained) + " bytes, input still arriving"));
        if (k.maxBytes == 100) {
            EXPECT_EQ(100, drained);
        } else {
            EXPECT_GE(drained, 1);
        }
    }
}

TEST_F(TcpTest, SendOfNothingWritesNothing) {
    ASSERT_GE(Connect(), 0);
    const unsigned char z = 'Z';
    EXPECT_EQ(0, serial->SendBuffer(&z, 0));
    EXPECT_EQ(0, serial->SendBuffer(nullptr, 0));
    EXPECT_EQ(2, log.Count("LLO"));
    EXPECT_EQ(7, serial->SendBuffer(&z, -1));
    EXPECT_EQ(7, serial->SendBuffer(nullptr, 3));
    EXPECT_EQ(2, log.Count("LLO"));
    EXPECT_EQ(0, serial->SendBuffer(&z, 1));
    EXPECT_EQ("Z", ReadSome(peer, 10, 100));
}

TEST_F(TcpTest, PeerVanishingMidSendIsSevenAndNoSignal) {
    signal(SIGPIPE, SIG_DFL);  // without MSG_NOSIGNAL the process would die here
    serial->SetLog(nullptr, 0);
    ASSERT_GE(Connect(), 0);
    std::thread vanish([fd = peer] {
        ReadSome(fd, 65536, 1000);
        linger reset = {1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        close(fd);
    });
    peer = -1;
    const std::string block(32 << 20, 'v');
    EXPECT_EQ(7, serial->SendBuffer(reinterpret_cast<const unsigned char*>(block.data()), static_cast<int>(block.size())));
    vanish.join();
    // The socket is still held and the next send fails the same way.
    const unsigned char b = 'b';
    EXPECT_EQ(7, serial->SendBuffer(&b, 1));
}

TEST_F(TcpTest, WriteWithoutProgressGivesUp) {
    devices().stallMs = 200;
    serial->SetLog(nullptr, 0);
    Listener small(4096);
    devices().tcpPort = small.port();
    ASSERT_EQ(0, serial->OpenPortIP("127.0.0.1"));
    peer = small.Accept();  // and never reads
    ASSERT_GE(peer, 0);
    const std::string block(16 << 20, 's');
    const long long start = NowMs();
    EXPECT_EQ(7, serial->SendBuffer(reinterpret_cast<const unsigned char*>(block.data()), static_cast<int>(block.size())));
    EXPECT_LT(NowMs() - start, 5000);
}

TEST_F(TcpTest, SecondOpenReplacesTheFirstConnection) {
    ASSERT_GE(Connect(), 0);
    const int first = peer;
    const int held = OpenDescriptors();
    ASSERT_EQ(0, serial->OpenPortIP("127.0.0.1"));
    const int second = listener.Accept();
    ASSERT_GE(second, 0);
    EXPECT_EQ(held + 1, OpenDescriptors());  // only the test's new peer end
    char c;
    ASSERT_TRUE(Readable(first, 1000));
    EXPECT_EQ(0, read(first, &c, 1));  // the old connection was closed
    const unsigned char b = 'n';
    EXPECT_EQ(0, serial->SendBuffer(&b, 1));
    EXPECT_EQ("n", ReadSome(second, 1));
    close(second);
}

TEST_F(TcpTest, ClosingAndTheLineCheckAfterIt) {
    const int before = OpenDescriptors();
    EXPECT_EQ(0, serial->ClosePort());  // nothing open
    EXPECT_EQ(before, OpenDescriptors());
    ASSERT_GE(Connect(), 0);
    EXPECT_EQ(0, serial->ClosePort());
    EXPECT_EQ(-1, serial->Descriptor());
    EXPECT_TRUE(serial->IsEthernet());  // the flags keep their values
    const unsigned char b = 'q';
    EXPECT_EQ(8, serial->SendBuffer(&b, 1));
    EXPECT_EQ(0, log.Count("LLO"));
    EXPECT_EQ(0, serial->ClosePort());
    EXPECT_EQ(before + 1, OpenDescriptors());  // the peer end the test holds
}

// ---- the functions on the one instance --------------------------------------

TEST_F(TcpTest, FunctionsWorkOnTheOneInstanceAndDroppingTheLoggerStopsLogging) {
    Logger* const oldLogger = clsSerial_Host.LogTarget();
    const unsigned char oldLevel = clsSerial_Host.LogLevel();
    _iSerial_Close_Port();
    _vSerial_Set_Log(log.logger(), LogFolder::kLevel);

    ASSERT_EQ(0, _iSerial_Open_PortIP("127.0.0.1", 2000, true));  // port and flag unused
    peer = listener.Accept();
    ASSERT_GE(peer, 0);
    EXPECT_EQ(0, _iSerial_Get_Comm_Status());
    const unsigned char request[] = {0x1D, 0x72, 0x01};
    EXPECT_EQ(0, _iSerial_Send_Buffer(request, sizeof request));
    EXPECT_EQ(Bytes(request, sizeof request), ReadSome(peer, 3));
    ASSERT_TRUE(WriteText(peer, std::string("\x00\x33", 2)));
    unsigned char b = 0xEE;
    EXPECT_EQ(0, _iSerial_Receive_Char(&b));
    EXPECT_EQ(0x00, b);
    EXPECT_EQ(0, _iSerial_Receive_Char_Timeout(&b, 300));
    EXPECT_EQ(0x33, b);
    unsigned char asb = 0xEE;
    _iSerial_Get_Last_ASB(&asb);
    EXPECT_EQ(0, asb);
    ASSERT_TRUE(WriteText(peer, "\x44"));
    ASSERT_TRUE(Readable(clsSerial_Host.Descriptor(), 1000));
    _iSerial_Clear_Reception_Buffer();
    EXPECT_EQ(1, log.Count("CRB LLI: 44"));

    const size_t logged = log.Text().size();
    _vSerial_Set_Log(nullptr, 0);
    EXPECT_EQ(0, _iSerial_Send_Buffer(request, sizeof request));
    EXPECT_EQ(0, _iSerial_Close_Port());
    EXPECT_EQ(-1, clsSerial_Host.Descriptor());
    EXPECT_EQ(logged, log.Text().size());
    _vSerial_Set_Log(oldLogger, oldLevel);
}

TEST(TransportFraming, TheUnusedFramingLayerTouchesNoDevice) {
    unsigned char frame[CSerial::kFrameSize];
    int length = -1;
    EXPECT_EQ(14, _iSerial_Get_Sent_Frame(nullptr, &length));
    EXPECT_EQ(14, _iSerial_Get_Sent_Frame(frame, nullptr));
    EXPECT_EQ(14, _iSerial_Get_Received_Frame(nullptr, &length));
    EXPECT_EQ(0, _iSerial_Get_Received_Frame(frame, &length));
    const unsigned char data[] = {1, 2};
    EXPECT_EQ(0, _iSerial_Add_Field(data, 2));
    EXPECT_EQ(0, _iSerial_Add_FieldEx(data, 2, 1));
    EXPECT_EQ(0, _iSerial_Get_Field(0, frame, &length));
    EXPECT_EQ(0, _iSerial_Get_FieldEx(0, frame, &length, 1));
    EXPECT_EQ(0, _iSerial_Get_Field_Counter());
    const int commState = _iSerial_Get_Comm_State();
    EXPECT_EQ(0, _iSerial_Send_Message());
    EXPECT_EQ(0, _iSerial_Resend_Message());
    std::thread sender([] { EXPECT_EQ(nullptr, _iSerial_Launch_Send_Thread(nullptr)); });
    sender.join();
    _vSerial_Purge_Message();
    EXPECT_EQ(0, _iSerial_Get_Last_Comm_Error());
    EXPECT_EQ(commState, _iSerial_Get_Comm_State());
    EXPECT_EQ(0, _iSerial_Get_Sent_Frame(frame, &length));
    EXPECT_EQ(0, length);
}

}  // namespace

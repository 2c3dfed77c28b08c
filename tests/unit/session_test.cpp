// The session over serial and USB links, reached through the transport's
// device table: the simulator serves a pseudo-terminal that stands in for
// /dev/ttyS0 and /dev/usb/lp0.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "Orvanlink.h"
#include "core/orvanlink.h"
#include "printer_sim.h"
#include "tests/support/files.h"
#include "transport/devices.h"
#include "transport/serial.h"

namespace {

namespace fs = std::filesystem;
using orvan::TransportDevicesForTests;

class SerialSession : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(sim_.OpenPty(&error)) << error;
        // ttyS0 and lp0 both lead to the simulator; lp1.. do not exist.
        fs::create_symlink(sim_.PtyPath(), dir_.path() / "ttyS0");
        fs::create_symlink(sim_.PtyPath(), dir_.path() / "lp0");
        serial_ = (dir_.path() / "ttyS").string();
        lp_ = (dir_.path() / "lp").string();
        tty_ = (dir_.path() / "ttyUSB").string();
        auto& d = TransportDevicesForTests();
        d.serial = serial_.c_str();
        d.usbLp = lp_.c_str();
        d.usbTty = tty_.c_str();
        d.lineCheck = [](int) { return true; };
        clsOrvanlink.dwLog(2, dir_.str().c_str());
    }
    void TearDown() override {
        FechaPorta();
        clsOrvanlink.dwLog(0, dir_.str().c_str());
        orvan::ResetTransportDevices();
        clsOrvanlink.bUSB = false;
        clsOrvanlink.bTCP = false;
        clsOrvanlink.bAbreFechaAuto = false;
        sim_.Stop();
    }
    std::string Log() const { return testsupport::ReadFile(dir_.path() / "temp.txt"); }

    testsupport::TempDir dir_;
    orvan::sim::PrinterSim sim_;
    std::string serial_, lp_, tty_;
};

TEST_F(SerialSession, ComPortOpensAtTheConfiguredSpeed) {
    EXPECT_EQ(IniciaPorta("COM1"), 0) << "no speed set yet";
    ASSERT_EQ(ConfiguraTaxaSerial(9600), 1);
    ASSERT_EQ(IniciaPorta("COM1"), 1);
    EXPECT_NE(Log().find("Trying Connect " + serial_ + "0 - BAUD:9600 bps"), std::string::npos);
    EXPECT_TRUE(sim_.WaitForPattern({0x10, 0x04, 0x02}, 1000));
    // A second open of the open port is refused and leaves it open.
    EXPECT_EQ(IniciaPorta("COM1"), 0);
    EXPECT_EQ(_iSerial_Get_Comm_State(), 1);
    EXPECT_EQ(Le_Status(), 24);
}

TEST_F(SerialSession, UsbSearchTakesTheFirstDeviceThatOpens) {
    ASSERT_EQ(IniciaPorta("usb"), 1);
    EXPECT_TRUE(clsOrvanlink.bUSB);
    EXPECT_NE(Log().find("Trying Connect " + lp_ + "0"), std::string::npos);
    EXPECT_EQ(ImprimeTexto("x"), 1);
    EXPECT_TRUE(sim_.WaitForPattern({0x1B, 0x74, 0x10, 'x'}, 1000));
}

TEST_F(SerialSession, FirstStatusWithoutAnswerClosesThePort) {
    sim_.SetSilent(true);
    ASSERT_EQ(ConfiguraTaxaSerial(115200), 1);
    EXPECT_EQ(IniciaPorta("COM1"), 0);
    EXPECT_NE(Log().find("Printer not detected."), std::string::npos);
    EXPECT_EQ(_iSerial_Get_Comm_State(), 0);
    sim_.SetSilent(false);
    EXPECT_EQ(IniciaPorta("COM1"), 1) << "the failed open left nothing behind";
}

// On USB a printer that stops answering after its first reply counts as ready.
TEST_F(SerialSession, UsbPrinterThatStopsAnsweringReadsReady) {
    ASSERT_EQ(IniciaPorta("USB"), 1);
    sim_.SetSilent(true);
    EXPECT_EQ(clsOrvanlink.dwVerificaEstado(2), 0x12);
}

// A USB device that refuses the request ends the check at once, without
// falling back to the "ready" reading that covers a silent printer.
TEST_F(SerialSession, UsbSendFailureGivesNoStatus) {
    ASSERT_EQ(IniciaPorta("USB"), 1);
    TransportDevicesForTests().usbStatus = [](int, unsigned* mode) {
        *mode = S_IFCHR;  // a device node without access
        return 0;
    };
    EXPECT_EQ(clsOrvanlink.dwVerificaEstado(2), 0);
    std::string log = Log();
    size_t at = log.find("Saindo do loop por timeout na USB");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(log.find("Saindo do loop por timeout na USB", at + 1), std::string::npos) << "one attempt";
}

// In automatic mode a serial port is closed between calls and reopened by
// each; a USB session stays open, as nothing would reopen it. Each open sets
// the kind of link afresh.
TEST_F(SerialSession, AutomaticModeAroundEachCall) {
    struct Case {
        const char* port;
        int openBetweenCalls;
    } cases[] = {{"USB", 1}, {"COM1", 0}};
    ASSERT_EQ(ConfiguraTaxaSerial(9600), 1);
    clsOrvanlink.bAbreFechaAuto = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        ASSERT_EQ(IniciaPorta(c.port), 1);
        EXPECT_EQ(_iSerial_Get_Comm_State(), c.openBetweenCalls);
        size_t from = sim_.ReceivedSize();
        EXPECT_EQ(ImprimeTexto("x"), 1);
        EXPECT_TRUE(sim_.WaitForPattern({0x1B, 0x74, 0x10, 'x'}, 1000, from));
        EXPECT_EQ(_iSerial_Get_Comm_State(), c.openBetweenCalls);
        FechaPorta();
    }
}

}  // namespace

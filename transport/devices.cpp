#include "transport/devices.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>

namespace orvan {

namespace {

const TransportDevices kShipped = {
    "/dev/usb/lp",
    "/dev/ttyUSB",
    "/dev/ttyS",
    SerialLinesUp,
    UsbDeviceStatus,
    9100,
    3000,
    3000,
    65536,
    2000,
};

TransportDevices g_devices = kShipped;

}  // namespace

TransportDevices& TransportDevicesForTests() { return g_devices; }

void ResetTransportDevices() { g_devices = kShipped; }

const TransportDevices& Devices() { return g_devices; }

bool SerialLinesUp(int fd) {
    int lines = 0;
    if (fd < 0 || ioctl(fd, TIOCMGET, &lines) != 0) return false;
    const int needed = TIOCM_DTR | TIOCM_DSR | TIOCM_CTS;
    return (lines & needed) == needed;
}

int UsbDeviceStatus(int fd, unsigned* mode) {
    struct stat st {};
    int rc = fstat(fd, &st);
    if (mode != nullptr) *mode = rc == 0 ? static_cast<unsigned>(st.st_mode) : 0u;
    return rc;
}

}  // namespace orvan

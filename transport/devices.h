// Device paths, line checks and bounds of the printer transport, gathered in
// one internal table so that tests can point them at pseudo-terminals and
// loopback listeners. Not exported from the shared library; nothing but a
// caller inside the process changes it.
#pragma once

namespace orvan {

struct TransportDevices {
    const char* usbLp;    // USB printer devices: prefix, then 0 to 7
    const char* usbTty;   // USB serial adapters: prefix, then 0 to 7
    const char* serial;   // serial ports: prefix, then the port number minus 1
    bool (*lineCheck)(int fd);                // serial modem lines before a send
    int (*usbStatus)(int fd, unsigned* mode); // USB device status: 0 and the mode, or -1
    int tcpPort;          // printer port of every TCP open
    int connectMs;        // bound of a TCP connect
    int stallMs;          // a write that makes no progress this long fails
    int drainMaxBytes;    // draining stops after this many bytes ...
    int drainMaxMs;       // ... or after this long
};

// The shipped values; tests change fields and put them back with
// ResetTransportDevices().
TransportDevices& TransportDevicesForTests();
void ResetTransportDevices();

const TransportDevices& Devices();

// The real checks behind the table.
bool SerialLinesUp(int fd);              // DTR, DSR and CTS all on
int UsbDeviceStatus(int fd, unsigned* mode);  // fstat mode

}  // namespace orvan

// Bytes of the slip station shared by the cheque and slip operations.
#pragma once

#include <cstddef>

#include "core/orvanlink.h"
#include "transport/serial.h"

namespace orvan::slip {

// Printer selection, slip wait time and no feed: sent straight to the
// transport before every document, results not used.
inline constexpr unsigned char kPreambulo[] = {0x1B, 0x3D, 0x01, 0x1B, 0x66, 0x00, 0x05, 0x1B, 0x4A, 0x00};
inline constexpr unsigned char kMicrSetup[] = {0x1C, 0x28, 0x66, 0x08, 0x00, 0x00, 0xFF,
                                               0x01, 0x01, 0x02, 0x01, 0x03, 0x01};
inline constexpr unsigned char kSlipStation[] = {0x1D, 0x28, 0x47, 0x02, 0x00, 0x30, 0x04};
inline constexpr unsigned char kSlipPaper[] = {0x1D, 0x28, 0x47, 0x02, 0x00, 0x54, 0x01};
inline constexpr unsigned char kPageMode[] = {0x1B, 0x4C};
// Print area 540 x 858 dots at the origin.
inline constexpr unsigned char kPageArea[] = {0x1B, 0x57, 0x00, 0x00, 0x00, 0x00, 0x1C, 0x02, 0x5A, 0x03};
inline constexpr unsigned char kDirection1[] = {0x1B, 0x54, 0x01};
inline constexpr unsigned char kPrintPage[] = {0x1B, 0x0C};
inline constexpr unsigned char kStandardMode[] = {0x1B, 0x53};
inline constexpr unsigned char kEject[] = {0x0C};
inline constexpr int kFormWidth = 154;

// Straight to the transport: the transport result (0 sent).
template <size_t N>
int Raw(const unsigned char (&bytes)[N]) {
    return _iSerial_Send_Buffer(bytes, static_cast<int>(N));
}

// Through dwSendCommand: 1 sent, 0 not.
template <size_t N>
int Command(const unsigned char (&bytes)[N]) {
    return clsOrvanlink.dwSendCommand(bytes, static_cast<int>(N));
}

// The page set-up of cheques and authentications on the slip: station,
// page mode, print area, direction.
inline void PageSetUp() {
    Command(kSlipStation);
    Command(kSlipPaper);
    Command(kPageMode);
    Command(kPageArea);
    Command(kDirection1);
}

// Prints the page, back to standard mode, ejects: the eject's result.
inline int PageEnd() {
    Command(kPrintPage);
    Command(kStandardMode);
    return Command(kEject);
}

// A caller text that may be null counts as empty.
inline const char* Text(const char* t) { return t != nullptr ? t : ""; }

// Whether a text of this length goes to the position printer; when not,
// a log line says so and nothing is sent.
bool FitsPosition(size_t length);

// One DLE EOT n request and its answer byte: 1 answered, 0 no answer,
// -1 request not sent.
int ReadStatus(unsigned char n, unsigned char* status);

}  // namespace orvan::slip

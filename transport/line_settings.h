// Terminal attributes of a serial or USB open request, kept apart from the
// device so the mapping can be checked on its own.
#pragma once

#include <termios.h>

struct STSERIAL_CONFIG;

namespace orvan {

// Raw mode plus parity, data bits, stop bits and speed of the request, laid
// over tio. Returns 0, or 17 (parity), 18 (data bits), 19 (stop bits), 5
// (speed; a USB link takes any speed as 115,200), checked in that order.
int MakeLineSettings(const STSERIAL_CONFIG& config, bool usb, termios* tio);

}  // namespace orvan

#include "transport/line_settings.h"

#include "transport/serial.h"

namespace orvan {

namespace {

bool SpeedCode(int32_t bps, speed_t* code) {
    switch (bps) {
        case 1200: *code = B1200; return true;
        case 2400: *code = B2400; return true;
        case 4800: *code = B4800; return true;
        case 9600: *code = B9600; return true;
        case 19200: *code = B19200; return true;
        case 38400: *code = B38400; return true;
        case 57600: *code = B57600; return true;
        case 115200: *code = B115200; return true;
        default: return false;
    }
}

}  // namespace

int MakeLineSettings(const STSERIAL_CONFIG& config, bool usb, termios* tio) {
    tio->c_cflag &= ~CRTSCTS;
    tio->c_cflag |= CREAD | CLOCAL;
    tio->c_iflag &= ~(IXON | IXOFF | IXANY | ICRNL | INLCR);
    tio->c_lflag &= ~(ICANON | ECHO | ECHOE | ISIG);
    tio->c_oflag &= ~OPOST;

    switch (config.sParity) {
        case 'p': case 'P': case 'e': case 'E':
            tio->c_cflag |= PARENB;
            tio->c_cflag &= ~PARODD;
            break;
        case 'i': case 'I': case 'o': case 'O':
            tio->c_cflag |= PARENB | PARODD;
            break;
        case 'n': case 'N':
            tio->c_cflag &= ~(PARENB | PARODD);
            break;
        default:
            return 17;
    }
    tio->c_cflag &= ~CSIZE;
    if (config.sDataBits == 7)
        tio->c_cflag |= CS7;
    else if (config.sDataBits == 8)
        tio->c_cflag |= CS8;
    else
        return 18;
    if (config.sStopBits == 1)
        tio->c_cflag &= ~CSTOPB;
    else if (config.sStopBits == 2)
        tio->c_cflag |= CSTOPB;
    else
        return 19;
    speed_t speed = B115200;
    if (!SpeedCode(config.iBaudRate, &speed) && !usb) return 5;
    cfsetispeed(tio, speed);
    cfsetospeed(tio, speed);
    return 0;
}

}  // namespace orvan

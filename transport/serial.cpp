#include "transport/serial.h"

#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <termios.h>

#include "transport/devices.h"
#include "transport/io.h"
#include "transport/line_settings.h"
#include "util/helpers.h"
#include "util/logger.h"
#include "util/text.h"

using namespace orvan;

namespace {

constexpr size_t kLogLineSize = 512;
constexpr unsigned kModeCharDeviceNoAccess = 0x2000;

int OpenDevice(const char* path) {
    if (path == nullptr || path[0] == '\0') return -1;
    return open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

}  // namespace

CSerial::CSerial()
    : m_iDescriptor(-1),
      m_bUSB(false),
      m_bEthernet(false),
      m_szDevicePath(),
      m_iCommState(0),
      m_ucLastASB(0),
      m_pLogger(nullptr),
      m_ucLogLevel(1),
      m_ucFrame(),
      m_iFrameLength(0),
      m_ucReceivedFrame(),
      m_iReceivedLength(0),
      m_ucSavedFrame(),
      m_iSavedLength(0),
      m_ucLastSentFrame(),
      m_iLastSentLength(0),
      m_iFieldCounter(0),
      m_iLastCommError(0),
      m_iSendState(0) {}

CSerial::~CSerial() { CloseDescriptor(m_iDescriptor); }

void CSerial::SetLog(Logger* logger, unsigned char level) {
    m_pLogger = logger;
    m_ucLogLevel = level;
}

void CSerial::Log(const char* text) {
    if (m_pLogger == nullptr) return;
    char line[kLogLineSize];
    CopyText(line, sizeof line, text);
    m_pLogger->LogLine(line, m_ucLogLevel);
}

void CSerial::Logf(const char* format, ...) {
    if (m_pLogger == nullptr) return;
    char line[kLogLineSize];
    va_list ap;
    va_start(ap, format);
    FormatTextV(line, sizeof line, format, ap);
    va_end(ap);
    m_pLogger->LogLine(line, m_ucLogLevel);
}

void CSerial::Dump(const char* title, const unsigned char* data, int length) {
    if (m_pLogger != nullptr) m_pLogger->LogData(title, data, length, m_ucLogLevel);
}

int CSerial::OpenPort(const STSERIAL_CONFIG* config) {
    if (m_iCommState == 1) return 1;
    if (config == nullptr) return 15;
    // A socket, or a device the USB check reopened after a close, is not
    // marked open; release it instead of losing it.
    CloseDescriptor(m_iDescriptor);
    const TransportDevices& devices = Devices();
    m_bEthernet = false;
    int fd = -1;
    if (config->szDevice[0] != '\0') {
        m_bUSB = false;
        CopyTextN(m_szDevicePath, sizeof m_szDevicePath, config->szDevice, sizeof config->szDevice);
        Logf("Trying Connect %s - BAUD:%d bps", m_szDevicePath, config->iBaudRate);
        fd = OpenDevice(m_szDevicePath);
    } else if (config->sPort == 0) {
        const char* prefixes[2] = {devices.usbLp, devices.usbTty};
        for (int p = 0; p < 2 && fd < 0; ++p) {
            for (int n = 0; n < 8 && fd < 0; ++n) {
                FormatText(m_szDevicePath, sizeof m_szDevicePath, "%s%d", prefixes[p], n);
                m_bUSB = true;
                Logf("Trying Connect %s", m_szDevicePath);
                fd = OpenDevice(m_szDevicePath);
            }
        }
    } else {
        m_bUSB = false;
        const bool valid = config->sPort >= 1 && config->sPort <= 8;
        if (valid)
            FormatText(m_szDevicePath, sizeof m_szDevicePath, "%s%d", devices.serial, config->sPort - 1);
        else
            CopyField(m_szDevicePath, "Invalid Com Port");
        Logf("Trying Connect %s - BAUD:%d bps", m_szDevicePath, config->iBaudRate);
        if (!valid) return 4;
        fd = OpenDevice(m_szDevicePath);
    }
    if (fd < 0) return 15;
    m_iDescriptor = fd;
    const int rc = Configure(config);
    if (rc != 0) {
        CloseDescriptor(m_iDescriptor);
        m_iCommState = 0;
        return rc;
    }
    m_iCommState = 1;
    return 0;
}

// A USB printer device is no terminal: its attributes cannot be read or set,
// and only the checks apply.
int CSerial::Configure(const STSERIAL_CONFIG* config) {
    struct termios tio {};
    const bool terminal = tcgetattr(m_iDescriptor, &tio) == 0;
    const int rc = MakeLineSettings(*config, m_bUSB, &tio);
    if (rc == 0 && terminal) tcsetattr(m_iDescriptor, TCSANOW, &tio);
    return rc;
}

int CSerial::OpenPortIP(const char* address) {
    Log("Trying Connect ETHERNET");
    Log(address != nullptr ? address : "");
    if (m_iCommState == 1) return 1;
    CloseDescriptor(m_iDescriptor);
    m_bEthernet = true;
    m_bUSB = false;
    const TransportDevices& devices = Devices();
    m_iDescriptor = ConnectTcp(address, devices.tcpPort, devices.connectMs);
    return m_iDescriptor >= 0 ? 0 : 3;
}

int CSerial::CheckLink() {
    if (m_bEthernet) {
        int err = 0;
        socklen_t len = sizeof err;
        return getsockopt(m_iDescriptor, SOL_SOCKET, SO_ERROR, &err, &len) == 0 ? 0 : 8;
    }
    if (m_bUSB) return CheckUsb();
    return Devices().lineCheck(m_iDescriptor) ? 0 : 8;
}

// A printer switched off and on again leaves a dead descriptor: reopen the
// same device before writing.
int CSerial::CheckUsb() {
    const TransportDevices& devices = Devices();
    unsigned mode = 0;
    int status = devices.usbStatus(m_iDescriptor, &mode);
    if (status == 0 && mode != kModeCharDeviceNoAccess) return 0;
    Log("Erro de status da USB. Efetuando o fechamento e nova abertura da porta de comunica\xE7\xE3o.");
    CloseDescriptor(m_iDescriptor);
    m_iDescriptor = OpenDevice(m_szDevicePath);
    if (m_iDescriptor < 0) {
        Log("Erro ao abrir o Handle novamente.");
        return 0;  // the write fails and tells the caller
    }
    mode = 0;
    status = devices.usbStatus(m_iDescriptor, &mode);
    if (mode == kModeCharDeviceNoAccess) {
        Logf("Erro de status na segunda tentativa. iStatus: %d - Mode: %u", status, mode);
        return 8;
    }
    return 0;
}

int CSerial::SendBuffer(const unsigned char* data, int length) {
    if (length < 0 || (data == nullptr && length > 0)) return 7;
    const int check = CheckLink();
    if (check != 0) return check;
    Dump("LLO", data, length);
    if (!m_bEthernet) tcflush(m_iDescriptor, TCIFLUSH);
    const int stallMs = Devices().stallMs;
    const size_t size = static_cast<size_t>(length);
    if (m_bEthernet || m_bUSB) return WriteAll(m_iDescriptor, data, size, m_bEthernet, stallMs) ? 0 : 7;
    // Serial ports get one write per byte.
    for (size_t i = 0; i < size; ++i)
        if (!WriteAll(m_iDescriptor, data + i, 1, false, stallMs)) return 7;
    return 0;
}

int CSerial::ReceiveChar(unsigned char* byte, int timeoutMs) {
    unsigned char b = 0;
    if (ReadByteWithin(m_iDescriptor, &b, timeoutMs) != 0) return 6;
    if (byte != nullptr) *byte = b;
    Dump("LLI", &b, 1);
    return 0;
}

// Bounded: a peer that never stops sending cannot hold the caller.
void CSerial::ClearReceptionBuffer() {
    const TransportDevices& devices = Devices();
    const long long deadline = MonotonicMs() + devices.drainMaxMs;
    int count = 0;
    unsigned char b = 0;
    while (ReceiveChar(&b, kDrainMs) == 0) {
        Logf("CRB LLI: %02X", b);
        if (++count >= devices.drainMaxBytes || MonotonicMs() >= deadline) {
            Logf("CRB stopped after %d bytes, input still arriving", count);
            return;
        }
    }
}

int CSerial::ClosePort() {
    CloseDescriptor(m_iDescriptor);
    m_iCommState = 0;
    return 0;
}

void CSerial::GetLastASB(unsigned char* byte) const {
    if (byte != nullptr) *byte = m_ucLastASB;
}

int CSerial::SendMessage() {
    m_iSendState = 2;
    memcpy(m_ucLastSentFrame, m_ucFrame, static_cast<size_t>(m_iFrameLength));
    m_iLastSentLength = m_iFrameLength;
    m_iLastCommError = 0;
    m_iSendState = 1;
    PurgeMessage();
    return 0;
}

void CSerial::PurgeMessage() {
    memset(m_ucFrame, 0, sizeof m_ucFrame);
    m_iFrameLength = 0;
}

int CSerial::GetSentFrame(unsigned char* frame, int* length) const {
    if (frame == nullptr || length == nullptr) return 14;
    memcpy(frame, m_ucLastSentFrame, static_cast<size_t>(m_iLastSentLength));
    *length = m_iLastSentLength;
    return 0;
}

void _vSerial_Set_Log(Logger* logger, unsigned char level) { clsSerial_Host.SetLog(logger, level); }

int _iSerial_Open_Port(const STSERIAL_CONFIG* config) { return clsSerial_Host.OpenPort(config); }

int _iSerial_Open_PortIP(const char* address, int, bool) { return clsSerial_Host.OpenPortIP(address); }

int _iSerial_Send_Buffer(const unsigned char* data, int length) { return clsSerial_Host.SendBuffer(data, length); }

int _iSerial_Receive_Char(unsigned char* byte) {
    return clsSerial_Host.ReceiveChar(byte, CSerial::kDefaultReceiveMs);
}

int _iSerial_Receive_Char_Timeout(unsigned char* byte, int timeoutMs) {
    return clsSerial_Host.ReceiveChar(byte, timeoutMs);
}

void _iSerial_Clear_Reception_Buffer() { clsSerial_Host.ClearReceptionBuffer(); }

int _iSerial_Close_Port() { return clsSerial_Host.ClosePort(); }

void _iSerial_Get_Last_ASB(unsigned char* byte) { clsSerial_Host.GetLastASB(byte); }

int _iSerial_Send_Message() { return clsSerial_Host.SendMessage(); }

int _iSerial_Resend_Message() { return clsSerial_Host.SendMessage(); }

void* _iSerial_Launch_Send_Thread(void*) {
    clsSerial_Host.SendMessage();
    return nullptr;  // returning ends the thread
}

int _iSerial_Add_Field(const unsigned char*, int) { return 0; }

int _iSerial_Add_FieldEx(const unsigned char*, int, int) { return 0; }

int _iSerial_Get_Field(int, unsigned char*, int*) { return 0; }

int _iSerial_Get_FieldEx(int, unsigned char*, int*, int) { return 0; }

int _iSerial_Get_Field_Counter() { return 0; }

int _iSerial_Get_Sent_Frame(unsigned char* frame, int* length) { return clsSerial_Host.GetSentFrame(frame, length); }

int _iSerial_Get_Received_Frame(unsigned char* frame, int* length) {
    return frame == nullptr || length == nullptr ? 14 : 0;
}

int _iSerial_Get_Last_Comm_Error() { return clsSerial_Host.LastCommError(); }

int _iSerial_Get_Comm_State() { return clsSerial_Host.CommState(); }

int _iSerial_Get_Comm_Status() { return clsSerial_Host.CheckLink(); }

void _vSerial_Purge_Message() { clsSerial_Host.PurgeMessage(); }

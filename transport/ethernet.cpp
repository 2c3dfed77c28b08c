#include "transport/ethernet.h"

#include <cstring>
#include <poll.h>
#include <sys/socket.h>

#include "transport/devices.h"
#include "transport/io.h"
#include "util/helpers.h"
#include "util/logger.h"
#include "util/text.h"

using namespace orvan;

namespace {

constexpr int kDrainMaxBytes = 65536;

}  // namespace

CEthernet::CEthernet()
    : m_iDescriptor(-1),
      m_ucFrame(),
      m_iFrameLength(0),
      m_ucSavedFrame(),
      m_iSavedLength(0),
      m_iCommState(0),
      m_iLastCommError(0),
      m_ucLastASB(0),
      m_tLastOpen(0),
      m_tLastSend(0),
      m_pLogger(nullptr),
      m_ucLogLevel(0),
      m_szAddress(),
      m_iPort(0),
      m_bLengthPrefix(false) {}

CEthernet::~CEthernet() { CloseDescriptor(m_iDescriptor); }

void CEthernet::vSetLog(Logger* logger, unsigned char level) {
    m_pLogger = logger;
    m_ucLogLevel = level;
}

void CEthernet::Log(const char* text) {
    if (m_pLogger == nullptr) return;
    char line[512];
    CopyText(line, sizeof line, text);
    m_pLogger->LogLine(line, m_ucLogLevel);
}

void CEthernet::Dump(const char* title, const unsigned char* data, int length) {
    if (m_pLogger != nullptr) m_pLogger->LogData(title, data, length, m_ucLogLevel);
}

int CEthernet::iCEthernet_Open_Ethernet_Port(const char* address, int port, bool lengthPrefix) {
    Log("Trying Connect ETHERNET");
    Log(address != nullptr ? address : "");
    if (m_iCommState == 1) return 1;
    m_bLengthPrefix = lengthPrefix;
    CopyField(m_szAddress, address);
    m_iPort = port;
    CloseDescriptor(m_iDescriptor);
    m_iDescriptor = ConnectTcp(address, port, Devices().connectMs);
    m_iCommState = m_iDescriptor >= 0 ? 1 : 0;
    m_tLastOpen = time(nullptr);
    return m_iCommState == 1 ? 0 : 3;
}

int CEthernet::iCEthernet_Close_Ethernet_Port() {
    if (m_iDescriptor < 0) return 3;
    CloseDescriptor(m_iDescriptor);
    m_iCommState = 0;
    return 0;
}

int CEthernet::iCEthernet_Send_Buffer(const unsigned char* data, int length) {
    const int prefix = m_bLengthPrefix ? kPrefixSize : 0;
    // A block that does not fit the frame is refused rather than cut.
    if (length < 0 || length > kFrameSize - prefix || (data == nullptr && length > 0)) return 7;
    if (prefix != 0) {
        char digits[kPrefixSize + 1];
        FormatText(digits, sizeof digits, "%06d", length);
        memcpy(m_ucFrame, digits, kPrefixSize);
    }
    if (length > 0) memcpy(m_ucFrame + prefix, data, static_cast<size_t>(length));
    m_iFrameLength = prefix + length;
    memcpy(m_ucSavedFrame, m_ucFrame, static_cast<size_t>(m_iFrameLength));
    m_iSavedLength = m_iFrameLength;

    // A retry goes on with the bytes the peer has not yet taken, so it never
    // sees the start of the frame twice. An empty frame fails every try.
    int sent = 0;
    int rc = 7;
    // Every failed try, the last one too, is followed by the pause.
    for (int attempt = 0; attempt < kSendTries; ++attempt) {
        m_tLastSend = time(nullptr);
        Dump("LLO", m_ucFrame + sent, m_iFrameLength - sent);
        if (m_iFrameLength == 0) {
            vSleep(kRetryPauseMs);
            continue;
        }
        if (m_iDescriptor >= 0) {
            struct pollfd p = {m_iDescriptor, POLLOUT, 0};
            if (poll(&p, 1, kReceiveMs) > 0) {
                const ssize_t n = send(m_iDescriptor, m_ucFrame + sent, static_cast<size_t>(m_iFrameLength - sent),
                                       MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0) sent += static_cast<int>(n);
            }
        }
        if (sent == m_iFrameLength) return 0;
        rc = 6;
        vSleep(kRetryPauseMs);
    }
    return rc;
}

// A peer that has closed gives 6 at once instead of after the time-out.
int CEthernet::iCEthernet_Receive_Char(unsigned char* byte, bool wait) {
    unsigned char b = 0;
    if (ReadByte(m_iDescriptor, &b, wait ? kReceiveMs : 0) != 0) return 6;
    if (byte != nullptr) *byte = b;
    Dump("LLI", &b, 1);
    return 0;
}

int CEthernet::iCEthernet_Clear_Reception_Buffer() {
    unsigned char b = 0;
    char line[64];
    for (int count = 0; iCEthernet_Receive_Char(&b, false) == 0;) {
        FormatText(line, sizeof line, "CRB LLI: %02X", b);
        Log(line);
        if (++count >= kDrainMaxBytes) {
            FormatText(line, sizeof line, "CRB stopped after %d bytes, input still arriving", count);
            Log(line);
            break;
        }
    }
    return 0;
}

int CEthernet::iCEthernet_GetLastASB(unsigned char* byte) const {
    if (byte != nullptr) *byte = m_ucLastASB;
    return 0;
}

void CEthernet::vCEthernet_Purge_Message() {
    memset(m_ucFrame, 0, sizeof m_ucFrame);
    m_iFrameLength = 0;
}

void CEthernet::vCEthernet_Recover_Message() {
    memcpy(m_ucFrame, m_ucSavedFrame, sizeof m_ucFrame);
    m_iFrameLength = m_iSavedLength;
}

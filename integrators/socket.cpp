/*
 * Carries one request and its reply over a TCP connection, within time and size limits. The
 * connection is opened first, and the timeout given then also governs the later send and receive.
 * Receiving gathers blocks into the caller's buffer until a marker, the peer's close, a limit or
 * an error ends it; the cause is kept so that Truncated can judge the last reply.
 */
#include "integrators/socket.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

#include "transport/io.h"
#include "util/helpers.h"

using namespace orvan;

namespace orvan {
namespace {

// Limits for a receive without a configured timeout: 30000 is in milliseconds, and 1 << 20 is
// 1,048,576 bytes.
constexpr SocketCeiling kShippedCeiling = {30000, 1 << 20};
SocketCeiling g_ceiling = kShippedCeiling;

}  // namespace

SocketCeiling& SocketCeilingForTests() { return g_ceiling; }
void ResetSocketCeiling() { g_ceiling = kShippedCeiling; }

}  // namespace orvan

CNFCeSocket::CNFCeSocket() : m_iDescriptor(-1), m_iTimeout(0), m_iReceived(0), m_eEnd(ReceiveEnd::kNone) {}

CNFCeSocket::~CNFCeSocket() { CloseDescriptor(m_iDescriptor); }

long long CNFCeSocket::WaitMs() const {
    // Multiplied as long long because 3,000,000 seconds already make 3,000,000,000 ms, beyond a
    // 32-bit int; the callers clamp the result to INT_MAX.
    return (m_iTimeout > 0 ? static_cast<long long>(m_iTimeout) : kDefaultConnectSeconds) * 1000;
}

int CNFCeSocket::AbreSocket(const char* address, int port, int timeoutSeconds) {
    CloseDescriptor(m_iDescriptor);
    m_iTimeout = timeoutSeconds > 0 ? timeoutSeconds : 0;
    const long long ms = WaitMs();
    m_iDescriptor = ConnectTcp(address, port, ms > INT_MAX ? INT_MAX : static_cast<int>(ms));
    return m_iDescriptor >= 0 ? 1 : 0;
}

int CNFCeSocket::EnviaMensagem(const char* data, int length) {
    if (m_iDescriptor < 0 || data == nullptr || length <= 0) return 0;
    const long long ms = WaitMs();
    return WriteAll(m_iDescriptor, reinterpret_cast<const unsigned char*>(data), static_cast<size_t>(length), true,
                    ms > INT_MAX ? INT_MAX : static_cast<int>(ms))
               ? 1
               : 0;
}

int CNFCeSocket::RecebeMensagem(char* buffer, int size) {
    m_iReceived = 0;
    m_eEnd = ReceiveEnd::kNone;
    if (buffer == nullptr || size <= 0) return 0;
    buffer[0] = '\0';
    if (m_iDescriptor < 0 || size < 2) return 0;

    SocketCeiling ceiling = g_ceiling;
    if (m_iCeilingBytes > ceiling.bytes) ceiling.bytes = m_iCeilingBytes;
    int limit = size - 1;  // the last byte stays NUL
    bool ceilingLimits = false;
    // With no timeout, a 2,000,000-byte buffer stops at 1,048,576 bytes as kCeiling, while a
    // 65,536-byte one stops at 65,535 as kBufferFull.
    if (m_iTimeout == 0 && ceiling.bytes < limit) {
        limit = ceiling.bytes > 0 ? ceiling.bytes : 0;
        ceilingLimits = true;
    }
    // One deadline covers the whole reply, so a peer sending a byte at a time cannot extend it.
    const long long deadline =
        MonotonicMs() + (m_iTimeout > 0 ? static_cast<long long>(m_iTimeout) * 1000 : ceiling.ms);

    for (;;) {
        if (m_iReceived >= limit) {
            m_eEnd = ceilingLimits ? ReceiveEnd::kCeiling : ReceiveEnd::kBufferFull;
            break;
        }
        const long long left = deadline - MonotonicMs();
        if (left <= 0) {
            m_eEnd = m_iTimeout > 0 ? ReceiveEnd::kTimeOut : ReceiveEnd::kCeiling;
            break;
        }
        struct pollfd p = {m_iDescriptor, POLLIN, 0};
        const int r = poll(&p, 1, left > INT_MAX ? INT_MAX : static_cast<int>(left));
        if (r < 0 && errno != EINTR) {
            m_eEnd = ReceiveEnd::kReadError;
            break;
        }
        // A poll that ran out or was interrupted goes back to the deadline check, which names the
        // ending.
        if (r <= 0) continue;
        // Every byte up to the close belongs to this reply, so it is read in
        // blocks rather than one at a time.
        const ssize_t n =
            recv(m_iDescriptor, buffer + m_iReceived, static_cast<size_t>(limit - m_iReceived), MSG_DONTWAIT);
        if (n > 0) {
            const int before = m_iReceived;
            m_iReceived += static_cast<int>(n);
            if (HoldsEndMarker(buffer, before, m_iReceived)) {
                m_eEnd = ReceiveEnd::kEndMarker;
                break;
            }
        } else if (n == 0) {
            m_eEnd = ReceiveEnd::kPeerClosed;
            break;
        } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            m_eEnd = ReceiveEnd::kReadError;
            break;
        }
    }
    buffer[m_iReceived] = '\0';
    return m_iReceived > 0 ? 1 : 0;
}

// The search steps back one byte less than the marker's length, to catch a marker split between
// reads. With 10 bytes held and a 4-byte marker it starts at 7.
bool CNFCeSocket::HoldsEndMarker(const char* buffer, int before, int now) const {
    if (m_pszEndMarker == nullptr || m_pszEndMarker[0] == '\0') return false;
    const int length = static_cast<int>(strlen(m_pszEndMarker));
    // Only where the new bytes can complete it.
    const int from = before - length + 1 > 0 ? before - length + 1 : 0;
    return now - from >= length &&
           memmem(buffer + from, static_cast<size_t>(now - from), m_pszEndMarker, static_cast<size_t>(length)) != nullptr;
}

bool CNFCeSocket::Truncated() const {
    switch (m_eEnd) {
        case ReceiveEnd::kBufferFull:
        case ReceiveEnd::kCeiling:
            return true;
        case ReceiveEnd::kReadError:
            // A read error counts as truncation only when part of a reply had arrived.
            return m_iReceived > 0;
        default:
            return false;
    }
}

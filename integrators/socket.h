// The TCP client through which the socket back-ends (ITWORKS, PAPERLESS,
// TECNOSPEED) make one exchange with their service: connect to a dotted IPv4
// address, send the whole request, read the reply until the service closes
// or the time-out passes. One object per exchange, on the back-end's stack;
// the destructor closes the socket. It logs nothing: the exchange does.
//
// The exchange, as a back-end writes it (the codes and log texts are the
// back-end contract's):
//   CNFCeSocket sock;
//   if (sock.AbreSocket(address, port, timeout) != 1)   -> "Erro ao abrir o socket.", -24
//   dump the request under "LLO SOCKET";
//   if (sock.EnviaMensagem(request, length) != 1)       -> "Erro ao enviar mensagem para o socket.", -25
//   pause 500 ms; zero the reply buffer;
//   const int got = sock.RecebeMensagem(reply, sizeof reply);
//   dump the reply under "LLI SOCKET" (also when nothing arrived);
//   if (got != 1)                                        -> "Erro ao receber mensagem do socket.", -26
//   if (sock.Truncated())                                -> a log line, -26 (the reply is not whole)
//   hand the reply text to the reply reader.
//
// Time-out in seconds, as configured (TIMEOUT_SOCKET):
//   > 0  the connect and each stalled send wait at most that long; reading
//        ends that long after the receive started, with what came so far
//        (a service that stays connected after answering is normal).
//   0    the connect and a stalled send wait 10 s; reading goes on until
//        the service closes, under a ceiling of 30 s and 1 MiB; a reply
//        that meets the ceiling is cut.
// Every wait is a poll() on a CLOCK_MONOTONIC deadline; a vanished service
// is an error, never SIGPIPE; the descriptor is close-on-exec.
#pragma once

namespace orvan {

// The ceiling of a receive with time-out 0. Tests lower it; not exported.
struct SocketCeiling {
    int ms;     // 30,000
    int bytes;  // 1 MiB
};
SocketCeiling& SocketCeilingForTests();
void ResetSocketCeiling();

}  // namespace orvan

class CNFCeSocket {
public:
    // The reply buffer of the back-ends' exchange.
    static constexpr int kReplyBufferSize = 409600;
    static constexpr int kDefaultConnectSeconds = 10;  // time-out 0

    // Why the last receive ended.
    enum class ReceiveEnd {
        kNone,        // no receive yet, or nothing to read into
        kPeerClosed,  // the service closed: the reply is whole
        kTimeOut,     // the time-out passed (time-out > 0)
        kBufferFull,  // size - 1 bytes stored: cut
        kCeiling,     // time-out 0 and 30 s or 1 MiB reached before the close: cut
        kReadError,   // a reset or another read error
        kEndMarker,   // the reply holds the end marker: whole
    };

    CNFCeSocket();
    ~CNFCeSocket();  // closes the socket when there is one
    CNFCeSocket(const CNFCeSocket&) = delete;
    CNFCeSocket& operator=(const CNFCeSocket&) = delete;

    // 1 connected, 0 failure (bad address or port, refused, or no answer in
    // time; no descriptor is left open). A second call drops the first socket.
    int AbreSocket(const char* address, int port, int timeoutSeconds);
    // 1 when every one of the length bytes was sent, else 0 (also for an
    // empty message or no connection).
    int EnviaMensagem(const char* data, int length);
    // Reads the reply into buffer (size bytes): at most size - 1 bytes, then
    // a NUL after them. 1 when at least one byte arrived, else 0. A reply cut
    // by the buffer, by the ceiling or by a read error is reported by
    // Truncated(); its bytes are still there.
    int RecebeMensagem(char* buffer, int size);
    // A service whose reply ends with a marker of its own may keep the
    // connection open: the receive also ends once the bytes hold marker
    // (kept by pointer; null: until the close or the time-out).
    void SetEndMarker(const char* marker) { m_pszEndMarker = marker; }

    // Raises the byte ceiling of a time-out 0 receive for this socket, for a
    // service whose reply carries the request back; never lowers it.
    void SetCeilingBytes(int bytes) { m_iCeilingBytes = bytes; }

    int Received() const { return m_iReceived; }  // bytes stored by the last receive
    ReceiveEnd End() const { return m_eEnd; }
    // The last reply is not whole: cut by the buffer or the ceiling, or
    // broken off by a read error after some bytes.
    bool Truncated() const;
    int Descriptor() const { return m_iDescriptor; }

private:
    long long WaitMs() const;  // bound of the connect and of a stalled send
    bool HoldsEndMarker(const char* buffer, int before, int now) const;

    int m_iDescriptor;  // -1: none
    int m_iTimeout;     // seconds
    int m_iReceived;
    ReceiveEnd m_eEnd;
    int m_iCeilingBytes = 0;  // 0: the shipped ceiling
    const char* m_pszEndMarker = nullptr;
};

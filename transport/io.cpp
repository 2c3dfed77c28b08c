#include "transport/io.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "util/helpers.h"

namespace orvan {

namespace {

int Left(long long deadline) {
    long long left = deadline - MonotonicMs();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool WouldBlock(int err) { return err == EAGAIN || err == EWOULDBLOCK; }

int ReadByteBy(int fd, unsigned char* byte, long long deadline) {
    unsigned char scratch = 0;
    if (byte == nullptr) byte = &scratch;
    for (;;) {
        const int left = Left(deadline);
        if (fd < 0) return -1;
        struct pollfd p = {fd, POLLIN, 0};
        const int r = poll(&p, 1, left);
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) return 6;
        if (p.revents & POLLNVAL) return -1;
        const ssize_t n = read(fd, byte, 1);
        if (n == 1) return 0;
        if (n < 0 && (errno == EINTR || WouldBlock(errno))) {
            if (left == 0) return 6;
            continue;
        }
        return -1;  // end of stream or a read error: the link is gone
    }
}

long long DeadlineIn(int ms) { return MonotonicMs() + (ms > 0 ? ms : 0); }

}  // namespace

int ReadByte(int fd, unsigned char* byte, int ms) { return ReadByteBy(fd, byte, DeadlineIn(ms)); }

int ReadByteWithin(int fd, unsigned char* byte, int ms) {
    const long long deadline = DeadlineIn(ms);
    const int rc = ReadByteBy(fd, byte, deadline);
    if (rc >= 0) return rc;
    vSleep(Left(deadline));
    return 6;
}

bool WriteAll(int fd, const unsigned char* data, size_t length, bool socket, int stallMs) {
    size_t done = 0;
    long long lastProgress = MonotonicMs();
    while (done < length) {
        const ssize_t n = socket ? send(fd, data + done, length - done, MSG_NOSIGNAL | MSG_DONTWAIT)
                                 : write(fd, data + done, length - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            lastProgress = MonotonicMs();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && !WouldBlock(errno)) return false;
        const int left = Left(lastProgress + stallMs);
        if (left == 0) return false;
        struct pollfd p = {fd, POLLOUT, 0};
        if (poll(&p, 1, left) < 0 && errno != EINTR) return false;
        // Errors and hang-ups show in the next write.
    }
    return true;
}

int ConnectTcp(const char* address, int port, int ms) {
    struct sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    if (address == nullptr || port <= 0 || port > 65535 || inet_pton(AF_INET, address, &peer.sin_addr) != 1)
        return -1;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    // Commands go out as several small blocks, a request is followed by its
    // reply: without this each small block after the first waits for the
    // peer's delayed acknowledgement.
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (connect(fd, reinterpret_cast<struct sockaddr*>(&peer), sizeof peer) == 0) return fd;
    if (errno == EINPROGRESS) {
        const long long deadline = MonotonicMs() + ms;
        for (;;) {
            struct pollfd p = {fd, POLLOUT, 0};
            const int r = poll(&p, 1, Left(deadline));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            int err = 0;
            socklen_t len = sizeof err;
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) return fd;
            break;
        }
    }
    CloseDescriptor(fd);
    return -1;
}

void CloseDescriptor(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

}  // namespace orvan

// Descriptor primitives shared by the TCP and serial transports: every wait
// is a poll() on the time left of a monotonic deadline, never a busy loop.
#pragma once

#include <cstddef>

namespace orvan {

// Reads one byte, waiting at most ms milliseconds (0: only a byte already
// waiting). Returns 0 with the byte, 6 when none came in time, or -1 at once
// when the link is closed or broken (end of stream, read error, no descriptor).
int ReadByte(int fd, unsigned char* byte, int ms);

// As ReadByte, but a closed or broken link is not read again: the call
// sleeps out the time left and returns 6.
int ReadByteWithin(int fd, unsigned char* byte, int ms);

// Writes the whole block, resuming after partial writes. Sockets are written
// with send(MSG_NOSIGNAL), so a vanished peer is an error, not SIGPIPE.
// False on a write error or when no byte went out for stallMs.
bool WriteAll(int fd, const unsigned char* data, size_t length, bool socket, int stallMs);

// A non-blocking IPv4 stream socket connected to the dotted address and port
// within ms milliseconds (no name lookup), or -1.
int ConnectTcp(const char* address, int port, int ms);

// Closes fd when it is a descriptor and sets it to -1.
void CloseDescriptor(int& fd);

}  // namespace orvan

// Shared pieces of the transport tests: a temporary folder with a real log,
// a loopback TCP peer, pseudo-terminals and descriptor counting.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "tests/support/files.h"
#include "util/logger.h"

namespace transport_test {

namespace fs = std::filesystem;

inline long long NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

inline int OpenDescriptors() {
    int count = 0;
    DIR* d = opendir("/proc/self/fd");
    if (d == nullptr) return -1;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') ++count;
    closedir(d);
    return count - 1;  // the directory stream itself
}

inline bool IsOpen(int fd) { return fd >= 0 && fcntl(fd, F_GETFD) != -1; }

// The timed lines of a log text without their "hh:mm:ss  " stamps; dump
// bodies (which begin with a tab) are left out.
inline std::vector<std::string> TimedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.size() >= 10 && line[2] == ':' && line[5] == ':') lines.push_back(line.substr(10));
    return lines;
}

// A temporary folder holding the log file "temp.txt" (level 2 is never rotated
// and has no creation line, so nothing depends on the date).
class LogFolder {
public:
    static constexpr unsigned char kLevel = 2;

    LogFolder() {
        char name[] = "/tmp/orvan-transport-XXXXXX";
        const char* made = mkdtemp(name);
        path_ = made != nullptr ? made : "";
        logger_.SetPath(path_.c_str());
    }
    ~LogFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    Logger* logger() { return &logger_; }
    const std::string& path() const { return path_; }

    std::string Text() const { return testsupport::ReadFile(path_ + "/temp.txt"); }
    std::vector<std::string> Lines() const { return TimedLines(Text()); }
    int Count(const std::string& line) const {
        int n = 0;
        for (const std::string& l : Lines()) n += l == line;
        return n;
    }
    int CountPrefix(const std::string& prefix) const {
        int n = 0;
        for (const std::string& l : Lines()) n += l.compare(0, prefix.size(), prefix) == 0;
        return n;
    }

private:
    std::string path_;
    Logger logger_;
};

// A listening socket on 127.0.0.1 at a free port.
class Listener {
public:
    explicit Listener(int receiveBuffer = 0) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd_, 8);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~Listener() { Close(); }
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    int port() const { return port_; }

    // The next connection, or -1 when none comes within ms.
    int Accept(int ms = 2000) {
        pollfd p = {fd_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return -1;
        return accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Up to n bytes from fd, stopping early when nothing comes for quietMs.
inline std::string ReadSome(int fd, size_t n, int quietMs = 300) {
    std::string out;
    char buf[65536];
    while (out.size() < n) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, quietMs) <= 0) break;
        const size_t want = n - out.size() < sizeof buf ? n - out.size() : sizeof buf;
        const ssize_t got = read(fd, buf, want);
        if (got <= 0) break;
        out.append(buf, static_cast<size_t>(got));
    }
    return out;
}

inline bool WriteText(int fd, const std::string& s) {
    return write(fd, s.data(), s.size()) == static_cast<ssize_t>(s.size());
}

inline bool Readable(int fd, int ms) {
    pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, ms) > 0;
}

// A pseudo-terminal: the test holds the master, the transport opens the slave.
class Pty {
public:
    Pty() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
            const char* name = ptsname(master_);
            if (name != nullptr) slave_ = name;
        }
    }
    ~Pty() {
        if (master_ >= 0) close(master_);
    }
    bool ok() const { return master_ >= 0 && !slave_.empty(); }
    int master() const { return master_; }
    const std::string& slave() const { return slave_; }

private:
    int master_ = -1;
    std::string slave_;
};

inline std::string Bytes(const unsigned char* p, size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

}  // namespace transport_test

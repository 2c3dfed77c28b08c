#include "integrator_sim.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvan::sim {

namespace {

struct ModeName_ {
    Mode mode;
    const char* name;
};

const ModeName_ kModes[] = {
    {Mode::kAnswerAndClose, "answer-close"}, {Mode::kAnswerAndStay, "answer-stay"},
    {Mode::kSlow, "slow"},                   {Mode::kCloseEarly, "close-early"},
    {Mode::kReset, "reset"},                 {Mode::kStream, "stream"},
    {Mode::kSilent, "silent"},               {Mode::kCloseOnAccept, "close-on-accept"},
    {Mode::kResetOnAccept, "reset-on-accept"},
};

using Clock = std::chrono::steady_clock;

int MsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

void CloseSocket(int fd, bool reset) {
    if (reset) {
        const linger hard{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    close(fd);
}

// What a stream sends when the script has no reply.
Bytes Filler() {
    Bytes out(16384);
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>('0' + i % 10);
    return out;
}

}  // namespace

bool ParseMode(const std::string& name, Mode* mode) {
    for (const ModeName_& m : kModes) {
        if (name == m.name) {
            *mode = m.mode;
            return true;
        }
    }
    return false;
}

const char* ModeName(Mode mode) {
    for (const ModeName_& m : kModes) {
        if (m.mode == mode) return m.name;
    }
    return "?";
}

// ---- IntegratorSim --------------------------------------------------------------

IntegratorSim::IntegratorSim() = default;

IntegratorSim::~IntegratorSim() { Stop(); }

bool IntegratorSim::Listen(const std::string& address, int port, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error != nullptr) *error = why;
        for (int* fd : {&listen_fd_, &wake_fd_}) {
            if (*fd >= 0) close(*fd);
            *fd = -1;
        }
        return false;
    };
    if (thread_.joinable()) return fail("already serving");
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1 || port < 0 || port > 65535)
        return fail("bad address or port: " + address + ":" + std::to_string(port));
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) return fail("socket failed");
    const int one = 1;
    setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(listen_fd_, 16) != 0)
        return fail("cannot listen on " + address + ":" + std::to_string(port) + ": errno " + std::to_string(errno));
    socklen_t size = sizeof sa;
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&sa), &size);
    port_ = ntohs(sa.sin_port);
    wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd_ < 0) return fail("eventfd failed");
    {
        std::lock_guard<std::mutex> lock(mu_);
        stopping_ = false;
    }
    thread_ = std::thread(&IntegratorSim::Run, this);
    return true;
}

void IntegratorSim::Stop() {
    if (thread_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mu_);
            stopping_ = true;
        }
        const uint64_t one = 1;
        ssize_t ignored = write(wake_fd_, &one, sizeof one);
        (void)ignored;
        thread_.join();
    }
    for (int* fd : {&listen_fd_, &wake_fd_}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}

int IntegratorSim::Port() const { return port_; }

bool IntegratorSim::Stopping() const {
    std::lock_guard<std::mutex> lock(mu_);
    return stopping_;
}

int IntegratorSim::WaitFor(int fd, short events, int ms, short* revents) {
    pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {fd, events, 0}};
    const int r = poll(fds, 2, ms);
    if (Stopping()) return -1;
    if (r <= 0) return 0;  // time passed, or a signal: the caller looks again
    if (revents != nullptr) *revents = fds[1].revents;
    return fds[1].revents != 0 ? 1 : 0;
}

bool IntegratorSim::Pause(int ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (int left = ms; left > 0; left = MsUntil(deadline)) {
        if (WaitFor(-1, 0, left, nullptr) < 0) return false;
    }
    return !Stopping();
}

void IntegratorSim::Run() {
    for (;;) {
        const int r = WaitFor(listen_fd_, POLLIN, -1, nullptr);
        if (r < 0) break;
        if (r == 0) continue;
        const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) Serve(fd);
    }
}

void IntegratorSim::Record(size_t index, bool received, const uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> lock(mu_);
    Exchange& e = exchanges_[index];
    if (received) {
        e.received.insert(e.received.end(), data, data + size);
    } else {
        const size_t keep = std::min(size, kSentKept - std::min(kSentKept, e.sent.size()));
        e.sent.insert(e.sent.end(), data, data + keep);
        e.sentTotal += size;
    }
    cv_.notify_all();
}

void IntegratorSim::Serve(int fd) {
    Script script;
    std::shared_ptr<Responder> responder;
    size_t index = 0;
    {
        std::lock_guard<std::mutex> lock(mu_);
        script = script_;
        responder = responder_;
        index = exchanges_.size();
        exchanges_.emplace_back();
        ++connections_;
        cv_.notify_all();
    }
    bool reset = script.mode == Mode::kResetOnAccept;
    bool clientGone = false;
    if (script.mode != Mode::kCloseOnAccept && script.mode != Mode::kResetOnAccept) {
        Bytes request;
        if (ReadRequest(fd, index, script, responder.get(), &request, &clientGone)) {
            const Bytes reply = responder != nullptr ? responder->Reply(request) : script.reply;
            Answer(fd, index, script, reply, clientGone, &reset);
        }
    }
    CloseSocket(fd, reset);
    std::lock_guard<std::mutex> lock(mu_);
    exchanges_[index].finished = true;
    if (clientGone) exchanges_[index].clientClosed = true;
    ++finished_;
    cv_.notify_all();
}

bool IntegratorSim::ReadRequest(int fd, size_t index, const Script& script, Responder* responder, Bytes* request,
                                bool* clientGone) {
    uint8_t buffer[65536];
    auto last = Clock::now();
    for (;;) {
        int wait = -1;
        if (!request->empty()) {
            wait = MsUntil(last + std::chrono::milliseconds(script.quietMs));
            if (wait == 0) return true;
        }
        const int r = WaitFor(fd, POLLIN, wait, nullptr);
        if (r < 0) return false;
        if (r == 0) continue;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            Record(index, true, buffer, static_cast<size_t>(n));
            request->insert(request->end(), buffer, buffer + n);
            last = Clock::now();
            if (responder != nullptr && responder->RequestComplete(*request)) return true;
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            *clientGone = true;  // a shut-down side may still read the answer
            return true;
        }
    }
}

bool IntegratorSim::SendAll(int fd, size_t index, const uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = send(fd, data + done, size - done, MSG_NOSIGNAL);
        if (n > 0) {
            Record(index, false, data + done, static_cast<size_t>(n));
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (WaitFor(fd, POLLOUT, -1, nullptr) < 0) return false;
        } else {
            return false;
        }
    }
    return true;
}

void IntegratorSim::Answer(int fd, size_t index, const Script& script, const Bytes& reply, bool clientGone,
                           bool* reset) {
    if (script.mode != Mode::kSilent && !Pause(script.delayMs)) return;
    switch (script.mode) {
        case Mode::kAnswerAndClose:
            SendAll(fd, index, reply.data(), reply.size());
            break;
        case Mode::kAnswerAndStay:
            if (SendAll(fd, index, reply.data(), reply.size()) && !clientGone) ReadUntilClosed(fd, index);
            break;
        case Mode::kSlow: {
            const size_t chunk = static_cast<size_t>(std::max(1, script.chunkBytes));
            for (size_t at = 0; at < reply.size(); at += chunk) {
                if (at > 0 && !Pause(script.chunkMs)) return;
                if (!SendAll(fd, index, reply.data() + at, std::min(chunk, reply.size() - at))) return;
            }
            break;
        }
        case Mode::kCloseEarly:
        case Mode::kReset:
            SendAll(fd, index, reply.data(), std::min(script.partialBytes, reply.size()));
            *reset = script.mode == Mode::kReset;
            break;
        case Mode::kStream: {
            const Bytes filler = reply.empty() ? Filler() : reply;
            while (SendAll(fd, index, filler.data(), filler.size())) {
            }
            break;
        }
        case Mode::kSilent:
            if (!clientGone) ReadUntilClosed(fd, index);
            break;
        case Mode::kCloseOnAccept:
        case Mode::kResetOnAccept:
            break;
    }
}

void IntegratorSim::ReadUntilClosed(int fd, size_t index) {
    uint8_t buffer[65536];
    for (;;) {
        const int r = WaitFor(fd, POLLIN, -1, nullptr);
        if (r < 0) return;
        if (r == 0) continue;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            Record(index, true, buffer, static_cast<size_t>(n));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            std::lock_guard<std::mutex> lock(mu_);
            exchanges_[index].clientClosed = true;
            return;
        }
    }
}

void IntegratorSim::SetScript(const Script& script) {
    std::lock_guard<std::mutex> lock(mu_);
    script_ = script;
}

Script IntegratorSim::GetScript() const {
    std::lock_guard<std::mutex> lock(mu_);
    return script_;
}

void IntegratorSim::SetMode(Mode mode) {
    std::lock_guard<std::mutex> lock(mu_);
    script_.mode = mode;
}

void IntegratorSim::SetReply(const Bytes& reply) {
    std::lock_guard<std::mutex> lock(mu_);
    script_.reply = reply;
}

void IntegratorSim::SetReply(const std::string& reply) { SetReply(Bytes(reply.begin(), reply.end())); }

void IntegratorSim::SetResponder(std::shared_ptr<Responder> responder) {
    std::lock_guard<std::mutex> lock(mu_);
    responder_ = std::move(responder);
}

int IntegratorSim::Connections() const {
    std::lock_guard<std::mutex> lock(mu_);
    return connections_;
}

int IntegratorSim::FinishedConnections() const {
    std::lock_guard<std::mutex> lock(mu_);
    return finished_;
}

bool IntegratorSim::WaitForFinished(int count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return finished_ >= count; });
}

bool IntegratorSim::WaitForConnections(int count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return connections_ >= count; });
}

std::vector<Exchange> IntegratorSim::Exchanges() const {
    std::lock_guard<std::mutex> lock(mu_);
    return exchanges_;
}

Bytes IntegratorSim::Received() const {
    std::lock_guard<std::mutex> lock(mu_);
    Bytes all;
    for (const Exchange& e : exchanges_) all.insert(all.end(), e.received.begin(), e.received.end());
    return all;
}

// ---- PeerProgram ------------------------------------------------------------------

const char PeerProgram::kUsage[] =
    "  --listen ADDR        IPv4 address to bind (default 127.0.0.1)\n"
    "  --port N             TCP port (default 0: a free one)\n"
    "  --mode M             answer-close (default), answer-stay, slow, close-early,\n"
    "                       reset, stream, silent, close-on-accept, reset-on-accept\n"
    "  --reply TEXT         the answer (roles with answers of their own ignore it)\n"
    "  --reply-file FILE    the answer, read from a file\n"
    "  --delay MS           wait before the first reply byte\n"
    "  --chunk N            slow: bytes per chunk (default 1)\n"
    "  --interval MS        slow: wait between chunks (default 300)\n"
    "  --partial N          close-early, reset: reply bytes sent first (default 0)\n"
    "  --quiet MS           a request is whole after MS without a byte (default 100)\n"
    "  --once               exit after the first connection ends\n"
    "  --record DIR         write DIR/NNN.in and DIR/NNN.out for connection NNN\n";

PeerProgram::PeerProgram(const std::string& role) : role_(role) {}

bool PeerProgram::TakeOption(const std::vector<std::string>& args, size_t* i) {
    const std::string& opt = args[*i];
    if (opt == "--once") {
        once_ = true;
        return true;
    }
    static const char* const kWithValue[] = {"--listen", "--port",     "--mode",    "--reply", "--reply-file",
                                             "--delay",  "--chunk",    "--interval", "--partial", "--quiet",
                                             "--record"};
    if (std::find(std::begin(kWithValue), std::end(kWithValue), opt) == std::end(kWithValue)) return false;
    auto bad = [&](const std::string& why) {
        if (error_.empty()) error_ = "bad " + opt + ": " + why;
        return true;
    };
    if (*i + 1 >= args.size()) return bad("missing value");
    const std::string value = args[++*i];
    char* end = nullptr;
    const long number = std::strtol(value.c_str(), &end, 10);
    const bool isNumber = !value.empty() && end != nullptr && *end == '\0' && number >= 0 && number <= 3600000;
    if (opt == "--listen") {
        address_ = value;
    } else if (opt == "--mode") {
        if (!ParseMode(value, &script_.mode)) return bad(value);
    } else if (opt == "--reply") {
        script_.reply.assign(value.begin(), value.end());
    } else if (opt == "--reply-file") {
        if (!ReadFileBytes(value, &script_.reply)) return bad("cannot read " + value);
    } else if (opt == "--record") {
        record_dir_ = value;
    } else if (!isNumber) {
        return bad("not a number: " + value);
    } else if (opt == "--port") {
        if (number > 65535) return bad(value);
        port_ = static_cast<int>(number);
    } else if (opt == "--delay") {
        script_.delayMs = static_cast<int>(number);
    } else if (opt == "--chunk") {
        script_.chunkBytes = std::max(1, static_cast<int>(number));
    } else if (opt == "--interval") {
        script_.chunkMs = static_cast<int>(number);
    } else if (opt == "--partial") {
        script_.partialBytes = static_cast<size_t>(number);
    } else if (opt == "--quiet") {
        script_.quietMs = static_cast<int>(number);
    }
    return true;
}

int PeerProgram::Fail(const std::string& message) const {
    std::cerr << "orvan-integrator-sim " << role_ << ": " << message << "\n";
    return 2;
}

void PeerProgram::WriteRecording(const IntegratorSim& sim) const {
    if (record_dir_.empty()) return;
    mkdir(record_dir_.c_str(), 0777);
    const std::vector<Exchange> exchanges = sim.Exchanges();
    for (size_t i = 0; i < exchanges.size(); ++i) {
        char stem[32];
        std::snprintf(stem, sizeof stem, "/%03zu", i + 1);
        for (const bool in : {true, false}) {
            const Bytes& data = in ? exchanges[i].received : exchanges[i].sent;
            std::ofstream out(record_dir_ + stem + (in ? ".in" : ".out"), std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        }
    }
}

int PeerProgram::Serve(std::shared_ptr<Responder> responder) {
    if (!error_.empty()) return Fail(error_);
    // Taken synchronously below; blocked before the server thread starts so
    // that it never receives them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    IntegratorSim sim;
    sim.SetScript(script_);
    sim.SetResponder(std::move(responder));
    std::string error;
    if (!sim.Listen(address_, port_, &error)) {
        Fail(error);
        return 1;
    }
    std::cout << address_ << ":" << sim.Port() << std::endl;
    int written_for = 0;
    for (;;) {
        const timespec tick{0, 200 * 1000 * 1000};
        if (sigtimedwait(&signals, nullptr, &tick) >= 0) break;
        const int finished = sim.FinishedConnections();
        if (finished != written_for) {
            written_for = finished;
            WriteRecording(sim);
            if (once_) break;
        }
    }
    sim.Stop();
    WriteRecording(sim);
    return 0;
}

bool ReadFileBytes(const std::string& path, Bytes* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace orvan::sim

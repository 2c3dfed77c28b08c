// The printer on a TCP port or a pseudo-terminal, served on a thread of its own.
#include "printer_sim.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace orvan::sim {

namespace {

std::string Decimal(long v) { return std::to_string(v); }

}  // namespace

PrinterSim::PrinterSim() = default;

// A joinable std::thread must not be destroyed, so the thread is joined here. Calling Stop() by
// hand first is harmless, because it leaves the descriptors at -1 and the thread not joinable.
PrinterSim::~PrinterSim() { Stop(); }

bool PrinterSim::ListenTcp(const std::string& address, int port, std::string* error) {
    if (thread_.joinable()) {
        if (error != nullptr) *error = "already serving";
        return false;
    }
    in_addr a{};
    if (inet_pton(AF_INET, address.c_str(), &a) != 1 || port < 0 || port > 65535) {
        if (error != nullptr) *error = "bad address or port: " + address + ":" + Decimal(port);
        return false;
    }
    tcp_ = true;
    address_ = a.s_addr;
    port_ = port;
    if (!OpenListener(error)) return false;
    return StartThread(error);
}

// Runs on the caller's thread from ListenTcp before the server thread exists, and later on the
// server thread from Control, which reopens the listener after a refusal ends. It works from
// address_ and port_ alone, so both must be set first.
bool PrinterSim::OpenListener(std::string* error) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (error != nullptr) *error = "socket failed";
        return false;
    }
    const int one = 1;
    // Lets the port be bound again while connections accepted earlier on it are still held or
    // winding down, as happens when refusing is switched off with a client connected.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port_));
    sa.sin_addr.s_addr = address_;
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, 8) != 0) {
        if (error != nullptr) *error = "cannot listen on port " + Decimal(port_) + ": errno " + Decimal(errno);
        close(fd);
        return false;
    }
    // The port the kernel picked replaces the 0, so a later reopening in Control binds that same
    // port instead of picking another one.
    if (port_ == 0) {
        socklen_t size = sizeof sa;
        getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &size);
        port_ = ntohs(sa.sin_port);
    }
    listen_fd_ = fd;
    return true;
}

bool PrinterSim::OpenPty(std::string* error) {
    if (thread_.joinable()) {
        if (error != nullptr) *error = "already serving";
        return false;
    }
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, name, sizeof name) != 0) {
        if (master >= 0) close(master);
        if (error != nullptr) *error = "cannot create a pseudo-terminal";
        return false;
    }
    const int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    if (slave < 0 || tcgetattr(slave, &tio) != 0) {
        if (slave >= 0) close(slave);
        close(master);
        if (error != nullptr) *error = "cannot open the pseudo-terminal slave";
        return false;
    }
    // Outside raw mode the terminal layer would translate or act on control bytes in the stream,
    // and would echo the replies back to the master, where they would be read as printer data.
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
    // Non-blocking, so that a write to a full terminal returns EAGAIN and WriteAll can limit its
    // wait.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    pty_fd_ = master;
    pty_slave_fd_ = slave;
    pty_path_ = name;
    {
        std::lock_guard<std::mutex> lock(mu_);
        // The terminal counts as one connection from the start, since nothing is ever accepted on
        // it.
        ++connections_;
    }
    return StartThread(error);
}

// Expects the listener or the terminal pair to be open already. If the eventfd cannot be made, it
// closes whichever of them is open, so a failed start leaves no descriptors behind.
bool PrinterSim::StartThread(std::string* error) {
    wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd_ < 0) {
        if (error != nullptr) *error = "eventfd failed";
        for (int* fd : {&listen_fd_, &pty_fd_, &pty_slave_fd_}) {
            if (*fd >= 0) close(*fd);
            *fd = -1;
        }
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(mu_);
        stopping_ = false;
        // Set before the thread exists: a control call made right after the start then waits for
        // the server thread instead of returning early in AskControl.
        running_ = true;
    }
    thread_ = std::thread(&PrinterSim::Run, this);
    return true;
}

// Adds one to the eventfd counter, which makes the server thread's poll return. Several wake-ups
// before the next read merge into one, so the flags under mu_ say what is wanted, not the number
// of wake-ups.
void PrinterSim::Wake() {
    const uint64_t one = 1;
    if (wake_fd_ >= 0) {
        ssize_t ignored = write(wake_fd_, &one, sizeof one);
        (void)ignored;
    }
}

// The flag is set before the wake-up, so the thread finds it when it looks. The descriptors are
// closed only after the join, because until then the server thread may be polling or reading them.
void PrinterSim::Stop() {
    if (thread_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mu_);
            stopping_ = true;
        }
        Wake();
        thread_.join();
    }
    CloseClient(false);
    for (int* fd : {&listen_fd_, &pty_fd_, &pty_slave_fd_, &wake_fd_}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}

void PrinterSim::Run() {
    // Applies flags set before the thread ran: if refusing was asked for beforehand, the listener
    // just opened is closed again here.
    Control();
    Bytes buffer(65536);
    for (;;) {
        {
            // A wait for a late reply may have taken the wake-up meant for us.
            std::lock_guard<std::mutex> lock(mu_);
            if (stopping_) break;
        }
        pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {-1, POLLIN, 0}};
        // While a client is held the listener is not polled, so further connects wait in its
        // backlog. With no descriptor to serve, data_fd is -1, which poll skips, and only a
        // wake-up ends the wait.
        const int data_fd = pty_fd_ >= 0 ? pty_fd_ : client_fd_ >= 0 ? client_fd_ : listen_fd_;
        fds[1].fd = data_fd;
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents != 0) {
            if (!OnWake()) break;
            continue;
        }
        if (data_fd < 0 || fds[1].revents == 0) continue;
        if (data_fd == listen_fd_) {
            const int c = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (c >= 0) {
                client_fd_ = c;
                std::lock_guard<std::mutex> lock(mu_);
                ++connections_;
                cv_.notify_all();
            }
            continue;
        }
        const ssize_t n = read(data_fd, buffer.data(), buffer.size());
        if (n > 0) {
            OnData(buffer.data(), static_cast<size_t>(n));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            if (data_fd != client_fd_) break;  // the pseudo-terminal failed: nothing left to serve
            CloseClient(false);
        }
    }
    std::lock_guard<std::mutex> lock(mu_);
    // Releases callers blocked in AskControl, whose requests would otherwise never be marked done.
    running_ = false;
    cv_.notify_all();
}

// Runs on the server thread: applies what the control methods asked for.
void PrinterSim::Control() {
    bool drop = false;
    bool refuse = false;
    uint64_t asked = 0;
    {
        std::lock_guard<std::mutex> lock(mu_);
        drop = drop_now_;
        drop_now_ = false;
        refuse = refuse_;
        // The ticket number is copied together with the flags and reported done at the end. A
        // request arriving while the sockets are being changed has a higher number and waits for
        // the next pass.
        asked = control_asked_;
    }
    // mu_ is released by now, since CloseClient locks it itself and the mutex is not recursive.
    if (drop) CloseClient(true);
    if (tcp_ && refuse && listen_fd_ >= 0) {
        close(listen_fd_);
        listen_fd_ = -1;
    } else if (tcp_ && !refuse && listen_fd_ < 0) {
        OpenListener(nullptr);
    }
    std::lock_guard<std::mutex> lock(mu_);
    control_done_ = asked;
    cv_.notify_all();
}

void PrinterSim::AskControl() {
    std::unique_lock<std::mutex> lock(mu_);
    // Callers store their flag before taking a ticket, so a pass that sees the ticket also sees
    // the flag. If two callers hold tickets 1 and 2, one pass reading 2 releases both.
    const uint64_t ticket = ++control_asked_;
    // Without a running thread the flag simply stays set until Run starts with Control.
    if (!running_) return;
    lock.unlock();
    Wake();
    lock.lock();
    cv_.wait(lock, [&] { return control_done_ >= ticket || !running_; });
}

void PrinterSim::CloseClient(bool reset) {
    // Makes repeated closes harmless: closed_ rises once per client, and not at all for a
    // pseudo-terminal.
    if (client_fd_ < 0) return;
    if (reset) {
        // Lingering for zero seconds makes close() discard unsent data and send a reset instead of
        // an orderly end.
        const linger hard{1, 0};
        setsockopt(client_fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    close(client_fd_);
    client_fd_ = -1;
    std::lock_guard<std::mutex> lock(mu_);
    model_.EndOfStream();
    ++closed_;
    cv_.notify_all();
}

void PrinterSim::OnData(const uint8_t* data, size_t size) {
    std::vector<Bytes> replies;
    bool drop = false;
    int delay = 0;
    {
        std::lock_guard<std::mutex> lock(mu_);
        size_t keep = size;
        // With a budget of 10, a read of 4 bytes leaves 6. A following read of 8 keeps 6, loses 2
        // and sets drop. A budget of 0 discards the whole next read.
        if (drop_budget_ >= 0) {
            if (size >= static_cast<size_t>(drop_budget_)) {
                keep = static_cast<size_t>(drop_budget_);
                drop = true;
                drop_budget_ = -1;
            } else {
                drop_budget_ -= static_cast<long>(size);
            }
        }
        raw_.insert(raw_.end(), data, data + keep);
        model_.Feed(data, keep, &replies);
        delay = reply_delay_ms_;
        // Waiters are told before any reply is written, so WaitForBytes can return while the reply
        // is still delayed.
        cv_.notify_all();
    }
    for (const Bytes& reply : replies) {
        if (delay > 0 && !WaitWake(delay)) return;
        // Looked up anew for each reply, because Control may have closed the client during
        // WaitWake.
        const int fd = pty_fd_ >= 0 ? pty_fd_ : client_fd_;
        if (fd < 0 || !WriteAll(fd, reply)) break;
    }
    // Comes after the replies, so requests completed within the budget are still answered before
    // the reset.
    if (drop) CloseClient(true);
}

// Sleeps without holding up the control methods; false when stopping.
bool PrinterSim::WaitWake(int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return true;
        pollfd fd{wake_fd_, POLLIN, 0};
        // The count is cut to whole milliseconds, so one is added: with 4.7 ms left it is 4 and
        // poll gets 5. A wake-up is handled at once, then the loop waits out the remainder.
        if (poll(&fd, 1, static_cast<int>(left.count()) + 1) > 0 && !OnWake()) return false;
    }
}

// Takes a wake-up and applies what the control methods asked for; false when stopping.
bool PrinterSim::OnWake() {
    uint64_t count = 0;
    // The counter is emptied before the flags are read, so a wake-up arriving in between leaves
    // the eventfd readable and causes another pass.
    ssize_t ignored = read(wake_fd_, &count, sizeof count);
    (void)ignored;
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (stopping_) return false;
    }
    Control();
    return true;
}

bool PrinterSim::WriteAll(int fd, const Bytes& data) {
    size_t done = 0;
    while (done < data.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE. send()
        // works on sockets only, hence write() for the terminal.
        const ssize_t n = tcp_ ? send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL)
                               : write(fd, data.data() + done, data.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd out{fd, POLLOUT, 0};
            // The two seconds apply to each stall, not to the whole reply. On a timeout the rest
            // is given up and OnData skips the remaining replies.
            if (poll(&out, 1, 2000) > 0) continue;
        }
        return false;
    }
    return true;
}

int PrinterSim::Port() const { return port_; }
std::string PrinterSim::PtyPath() const { return pty_path_; }

// The callback runs with mu_ held, so it must use only the model it is given. Calling a PrinterSim
// method that locks, such as View(), would deadlock.
void PrinterSim::Configure(const std::function<void(PrinterModel&)>& change) {
    std::lock_guard<std::mutex> lock(mu_);
    change(model_);
}

void PrinterSim::Inspect(const std::function<void(const PrinterModel&)>& look) const {
    std::lock_guard<std::mutex> lock(mu_);
    look(model_);
}

void PrinterSim::SetStatus(int n, int value) {
    Configure([&](PrinterModel& m) { m.SetStatus(n, value); });
}

void PrinterSim::SetIdentity(int n, const std::string& text) {
    Configure([&](PrinterModel& m) { m.SetIdentity(n, text); });
}

void PrinterSim::SetSilent(bool silent) {
    Configure([&](PrinterModel& m) { m.SetSilent(silent); });
}

void PrinterSim::SetErrorUntilRecover(bool on) {
    Configure([&](PrinterModel& m) { m.SetErrorUntilRecover(on); });
}

// OnData copies the delay once per read, so a change affects the replies to later reads and not a
// batch already being sent.
void PrinterSim::SetReplyDelay(int ms) {
    std::lock_guard<std::mutex> lock(mu_);
    reply_delay_ms_ = ms < 0 ? 0 : ms;
}

void PrinterSim::DropAfterBytes(long n) {
    std::lock_guard<std::mutex> lock(mu_);
    drop_budget_ = n < 0 ? -1 : n;
}

void PrinterSim::SetRefuseConnections(bool refuse) {
    {
        std::lock_guard<std::mutex> lock(mu_);
        refuse_ = refuse;
    }
    AskControl();
}

void PrinterSim::DropConnection() {
    {
        std::lock_guard<std::mutex> lock(mu_);
        drop_now_ = true;
    }
    AskControl();
}

Bytes PrinterSim::Received() const {
    std::lock_guard<std::mutex> lock(mu_);
    return raw_;
}

size_t PrinterSim::ReceivedSize() const {
    std::lock_guard<std::mutex> lock(mu_);
    return raw_.size();
}

bool PrinterSim::WaitForBytes(size_t count, int timeout_ms) const {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return raw_.size() >= count; });
}

bool PrinterSim::WaitForPattern(const Bytes& pattern, int timeout_ms, size_t from) const {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
        // Clamped so that a start beyond the recording means its end: from = 50 with 20 bytes
        // recorded searches nothing yet. Each wake-up searches again from there, so a pattern
        // split over two reads is found.
        const auto start = raw_.begin() + static_cast<std::ptrdiff_t>(std::min(from, raw_.size()));
        return pattern.empty() || std::search(start, raw_.end(), pattern.begin(), pattern.end()) != raw_.end();
    });
}

std::vector<Request> PrinterSim::Requests() const {
    std::lock_guard<std::mutex> lock(mu_);
    return model_.Requests();
}

bool PrinterSim::WaitForRequests(size_t count, int timeout_ms) const {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                        [&] { return model_.Requests().size() >= count; });
}

std::string PrinterSim::View() const {
    std::lock_guard<std::mutex> lock(mu_);
    return model_.View();
}

// Both recordings are cleared under one lock, which keeps request offsets in step with positions
// in raw_. Counts and start positions passed to the wait methods then begin at 0 again, while the
// connection counters run on.
void PrinterSim::ClearRecording() {
    std::lock_guard<std::mutex> lock(mu_);
    raw_.clear();
    model_.ClearRecording();
}

int PrinterSim::Connections() const {
    std::lock_guard<std::mutex> lock(mu_);
    return connections_;
}

int PrinterSim::ClosedConnections() const {
    std::lock_guard<std::mutex> lock(mu_);
    return closed_;
}

// Compares with the total since the object was made, so to wait for the next close, pass the
// earlier ClosedConnections() plus one.
bool PrinterSim::WaitForClosedConnections(int count, int timeout_ms) const {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return closed_ >= count; });
}

}  // namespace orvan::sim

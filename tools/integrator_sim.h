// The integrator's side of the library's TCP exchanges, for tests and the
// demo: a raw TCP peer that takes one connection at a time, records what it
// received and what it sent, and answers as its script says: answer and
// close, answer and stay, answer late, send slowly, close early, reset,
// stream endlessly or stay silent. It knows nothing of the Orvanlink library.
//
// IntegratorSim is the peer, used in-process by the tests (like PrinterSim).
// What a service says is a Responder; without one the peer answers the
// script's fixed reply bytes. How and when the answer goes out (the Mode,
// delays, slow sending) stays the script's, so every service can also be
// silent, late, cut or reset without code of its own.
//
// Adding a service role (the ITWORKS agent, the PAPERLESS service, the
// TECNOSPEED HTTP service, the OOBJ folder agent):
//   1. tools/integrator_sim_<role>.{h,cpp}: for a TCP service, a Responder
//      subclass (when a request is whole, what to answer: accept, reject,
//      contingency, garbage ...) and a Role whose run() reads the role's own
//      options and hands the rest to PeerProgram (see integrator_sim_raw.cpp,
//      the smallest such role). A role that is not a TCP peer (the folder
//      agent) is just a Role with a run() of its own. The tools CMakeLists
//      picks every integrator_sim_*.cpp into the integrator_sim library.
//   2. One line in the role table of integrator_sim_main.cpp (and its
//      #include), in the slot left for it.
// Tests use the role's Responder with an IntegratorSim directly.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvan::sim {

using Bytes = std::vector<uint8_t>;

// What the peer does with each connection, once the request is whole (see
// Responder::RequestComplete) unless the mode says otherwise.
enum class Mode {
    kAnswerAndClose,  // the reply, then close
    kAnswerAndStay,   // the reply, then keep reading until the client closes
    kSlow,            // the reply in chunks of chunkBytes every chunkMs, then close
    kCloseEarly,      // the first partialBytes of the reply, then close
    kReset,           // the first partialBytes of the reply, then a reset (RST)
    kStream,          // the reply (or a filler when empty) again and again until the client goes
    kSilent,          // nothing; keep reading until the client closes
    kCloseOnAccept,   // close at once after the accept, reading nothing
    kResetOnAccept,   // reset at once after the accept, reading nothing
};

// Parses "answer-close", "answer-stay", "slow", "close-early", "reset",
// "stream", "silent", "close-on-accept", "reset-on-accept".
bool ParseMode(const std::string& name, Mode* mode);
const char* ModeName(Mode mode);

// How the peer behaves; it applies from the next connection on.
struct Script {
    Mode mode = Mode::kAnswerAndClose;
    Bytes reply;            // the answer when no Responder is set
    int delayMs = 0;        // wait between the whole request and the first reply byte
    int chunkBytes = 1;     // kSlow
    int chunkMs = 300;      // kSlow
    size_t partialBytes = 0;  // kCloseEarly, kReset
    // Without a Responder, or when it has not decided, a request is whole
    // once this long has passed without a byte (after at least one), or when
    // the client shuts its side down.
    int quietMs = 100;
};

// One service's side of the exchange. Called on the server thread, never
// concurrently, with the object kept alive by the peer while in use.
class Responder {
public:
    virtual ~Responder() = default;
    // True once `request` (every byte of this connection so far) is whole;
    // false leaves it to the quiet gap or the client's shutdown.
    virtual bool RequestComplete(const Bytes& request) {
        (void)request;
        return false;
    }
    // The answer to a whole request.
    virtual Bytes Reply(const Bytes& request) = 0;
};

constexpr size_t kSentKept = 1 << 20;

// One connection as the peer saw it.
struct Exchange {
    Bytes received;
    Bytes sent;               // the first kSentKept bytes sent
    uint64_t sentTotal = 0;   // every byte sent (a stream goes beyond what is kept)
    bool clientClosed = false;  // the client closed or reset its side
    bool finished = false;      // the connection is over
};

// The peer on a TCP port. All methods are thread-safe.
class IntegratorSim {
public:
    IntegratorSim();
    ~IntegratorSim();  // Stop()
    IntegratorSim(const IntegratorSim&) = delete;
    IntegratorSim& operator=(const IntegratorSim&) = delete;

    // Binds the IPv4 address (port 0 picks a free one) and serves one
    // connection at a time; others wait in the backlog.
    bool Listen(const std::string& address, int port, std::string* error = nullptr);
    // Ends the connection in hand, joins the thread, closes every descriptor;
    // the recording stays.
    void Stop();
    int Port() const;  // bound port, 0 when none

    void SetScript(const Script& script);
    Script GetScript() const;
    void SetMode(Mode mode);
    void SetReply(const Bytes& reply);
    void SetReply(const std::string& reply);
    // Null goes back to the script's fixed reply.
    void SetResponder(std::shared_ptr<Responder> responder);

    int Connections() const;          // accepted so far
    int FinishedConnections() const;  // ended so far
    bool WaitForFinished(int count, int timeoutMs) const;
    bool WaitForConnections(int count, int timeoutMs) const;
    // Every connection so far, the one in hand included, in order.
    std::vector<Exchange> Exchanges() const;
    // What every connection received, one after the other.
    Bytes Received() const;

private:
    void Run();
    void Serve(int fd);
    // Reads until the request is whole; false when stopping.
    bool ReadRequest(int fd, size_t index, const Script& script, Responder* responder, Bytes* request,
                     bool* clientGone);
    // Writes every byte; false when the client went away or the peer is stopping.
    bool SendAll(int fd, size_t index, const uint8_t* data, size_t size);
    void Answer(int fd, size_t index, const Script& script, const Bytes& reply, bool clientGone, bool* reset);
    bool Pause(int ms);  // false when stopping
    void ReadUntilClosed(int fd, size_t index);
    // Waits for fd (events) or a wake-up, at most ms (-1: no limit).
    // 1 fd ready, 0 time passed, -1 stopping.
    int WaitFor(int fd, short events, int ms, short* revents);
    void Record(size_t index, bool received, const uint8_t* data, size_t size);
    bool Stopping() const;

    mutable std::mutex mu_;
    mutable std::condition_variable cv_;
    Script script_;
    std::shared_ptr<Responder> responder_;
    std::vector<Exchange> exchanges_;
    int connections_ = 0;
    int finished_ = 0;
    bool stopping_ = false;

    int listen_fd_ = -1;
    int wake_fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// ---- the program side ---------------------------------------------------------

// A role of orvan-integrator-sim: `orvan-integrator-sim --role NAME ...`.
struct Role {
    const char* name;
    const char* usage;  // its own option lines, each ending with '\n'
    // Runs the role with the arguments after "--role NAME"; the exit status.
    int (*run)(const std::vector<std::string>& args);
};

// The options every TCP role shares and the serving loop, so a TCP role only
// parses its own options and gives its Responder:
//   PeerProgram program("itworks");
//   for (size_t i = 0; i < args.size(); ++i) {
//       if (own option) { ...; continue; }
//       if (!program.TakeOption(args, &i)) return program.Fail("unknown option: " + args[i]);
//   }
//   return program.Serve(std::make_shared<ItworksResponder>(...));
class PeerProgram {
public:
    static const char kUsage[];  // the shared option lines

    explicit PeerProgram(const std::string& role);
    // Consumes args[*i] (and its value, moving *i) when it is a shared option;
    // false when it is not one. A bad value is reported by Serve().
    bool TakeOption(const std::vector<std::string>& args, size_t* i);
    Script& script() { return script_; }
    // Listens, prints ADDR:PORT on a line, serves until SIGINT or SIGTERM (or
    // the first finished connection with --once), writing the recording
    // after every finished connection. The exit status.
    int Serve(std::shared_ptr<Responder> responder);
    int Fail(const std::string& message) const;

private:
    void WriteRecording(const IntegratorSim& sim) const;

    std::string role_;
    std::string address_ = "127.0.0.1";
    int port_ = 0;
    bool once_ = false;
    std::string record_dir_;
    std::string error_;
    Script script_;
};

// Reads a whole file into *out; false when it cannot.
bool ReadFileBytes(const std::string& path, Bytes* out);

}  // namespace orvan::sim

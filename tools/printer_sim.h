// A receipt printer for tests and the demo: it answers the requests the library
// sends, can be told to misbehave, records every byte it receives and shows
// the stream as a readable text view. PrinterModel is the printer itself (pure,
// fed with bytes, returns the replies); PrinterSim puts it behind a TCP port or
// a pseudo-terminal on a thread of its own.
//
// Replies (defaults mean "ready"):
//   DLE EOT n (10 04 n)     one status byte, configurable per n; default 12 for
//                           every n. Library readings: n=2 12 ready, 16 cover
//                           open, 32/72 paper-end stop, 52 error; n=4 12 paper
//                           ok, 1E near end, 7E end; n=1 bit 04 drawer; n=5/6
//                           slip and validation sensors (20/40 = no paper).
//                           n = 0, 7, 8, 18 take one more parameter byte.
//                           Unless fixed, n=5/6 come from the slip station:
//                           12 | 08 waiting | 20 top empty | 40 bottom empty
//                           (5), 12 | 20 no validation paper (6).
//   DLE ENQ n (10 05 n)     recorded, no reply; n=2 clears the pending error,
//                           n=3 the slip station's wait for a slip.
//   GS r n (1D 72 n)        one byte, configurable per n (1, 2, 4; 49..52 count
//                           as 1..4); default 00.
//   GS I n (1D 49 n)        "_" + text + 00 for n >= 0x40 with a text (0x41
//                           firmware, 0x42 maker, 0x43 model, 0x44 serial),
//                           the bare text below 0x40, nothing without a text.
//   GS ( E fn=1 enter       37 20 00; the setting mode lasts until fn=2.
//   GS ( E fn=4 a           memory switch a: 37 21, eight '0'/'1' for bits
//                           1..8, 00 (answered in and out of setting mode).
//   GS ( E fn=6 a           customised value a: 37 27, a in decimal, 1F, the
//                           value in decimal, 00.
//   GS ( E fn=3 / fn=5      write switches ('0' off, '1' on, '2' unchanged) /
//                           values (a nL nH); applied only in setting mode and
//                           kept for the life of the object, across connections.
//   FS a 0 n (1C 61 30 n)   with a MICR text set: 37 2A 30 40 1F text 00, or
//                           the reply bytes set.
//   Slip station            GS ( G 30 04 / ESC c 0 n select the slip (n 04) or
//                           the validation paper (n 08); FF in standard mode
//                           ejects the paper of the selected station.
//
// Text view (UTF-8; every view line ends with '\n'):
//   - Bytes 20..FF are Windows-1252 shown as UTF-8 (the five unassigned ones
//     as \xNN); HT shows as a tab; LF ends a line (a bare LF gives an empty
//     line); CR and the other control bytes show nothing.
//   - A line that starts under centre or right alignment begins with [CENTER]
//     or [RIGHT].
//   - Style marks open before the first character printed with the style and
//     close where it ends, and at the end of each line, so that every line
//     stands alone: [B] bold (ESC E, ESC G, ESC ! 08), [U] underline (ESC -,
//     ESC ! 80), [DW] / [DH] wider / taller than normal (GS !, ESC ! 20 / 10),
//     [INV] reverse (GS B), [FONT B] / [FONT C] (ESC M, ESC ! 01: condensed).
//     Closing marks are [/B], [/U], [/DW], [/DH], [/INV], [/FONT B].
//   - Everything else is a placeholder on a line of its own (a started text
//     line is ended first):
//       [CUT] [PARTIAL CUT] [FEED TO CUT] [DRAWER m] [FEED n] (ESC d)
//       [FEED n DOTS] (ESC J) [BARCODE type data] [QR size=s ec=E data]
//       [PDF417 cols=c rows=r width=w height=h ec=e data] [SYMBOL 0xCN data]
//       [IMAGE WxH] (raster, W in dots) [NV IMAGE k1 k2] [NV IMAGE n]
//       [PAGE MODE] [AREA x,y WxH] [DIRECTION n] [POS X n] [POS Y n]
//       [PRINT PAGE] (ESC FF) [END PAGE] (FF) [STANDARD MODE] (ESC S)
//       [STATUS n] [SENSOR n] [ID 0xNN] [RECOVER] (DLE ENQ 2) [RECOVER n]
//       [MICR] [MICR SETUP] [SLIP] [VALIDATION] [RECEIPT] [SLIP 0xNN m]
//       [SELECT n] (ESC =) [SLIP WAIT t1 t2] (ESC f)
//       [EJECT SIDE n] (ESC F) [EJECT] [CANCEL SLIP WAIT] (DLE ENQ 3)
//       [POWER OFF] [CONFIG ENTER] [CONFIG LEAVE] [CONFIG READ MSW a]
//       [CONFIG SET MSW a bbbbbbbb] [CONFIG READ a] [CONFIG SET a=n]
//       [CONFIG IGNORED ...] (a write outside setting mode) [CONFIG fn n]
//       [INCOMPLETE n BYTES] (an unfinished command when the peer went away)
//     On a slip page, ESC $ and GS $ show no placeholder: the next line
//     begins with [AT x,y].
//     Data in placeholders is shown like text, control bytes as \xNN.
//     Code 128 data is decoded ({A {B {C code sets, set C as digit pairs).
//
// Parsing goes by command lengths, so the data of GS ( k, GS ( L, GS 8 L,
// GS v 0, GS k, ESC *, ESC &, FS q ... is never read as commands. An unknown
// ESC / GS / FS x is taken as two bytes, a prefix followed by a control byte as
// one, an unknown DLE x as one. A command declaring more than 4 MB is shown
// from its head and the rest of its data passed over without being held.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvan::sim {

using Bytes = std::vector<uint8_t>;

// What the slip station holds now.
struct SlipState {
    bool slip_selected;
    bool validation_selected;
    bool top;         // top sensor sees paper
    bool bottom;      // bottom sensor sees paper
    bool validation;  // validation paper in place
    bool waiting;     // waiting for a slip to be inserted
};

enum class RequestKind { kStatus, kRecover, kSensor, kIdentity, kConfig, kMicr };

// A command that asks for (or is about) an answer.
struct Request {
    RequestKind kind;
    int n;           // DLE EOT n, DLE ENQ n, GS r n, GS I n, GS ( E fn, FS a 0 n
    uint64_t offset; // position of its first byte in the recording
    std::chrono::steady_clock::time_point at;
    bool answered;   // false when the printer kept silent
};

class PrinterModel {
public:
    PrinterModel();
    ~PrinterModel();
    PrinterModel(const PrinterModel&) = delete;
    PrinterModel& operator=(const PrinterModel&) = delete;

    // Interprets the bytes (commands may be split anywhere across calls) and
    // appends each reply, in order, to *replies (may be null).
    void Feed(const uint8_t* data, size_t size, std::vector<Bytes>* replies);
    void Feed(const Bytes& data, std::vector<Bytes>* replies) { Feed(data.data(), data.size(), replies); }
    // The peer went away: an unfinished command is dropped (printer modes stay).
    void EndOfStream();

    std::string View() const;
    const std::vector<Request>& Requests() const;
    // Forgets the view, the requests and the offset count; printer state stays.
    void ClearRecording();

    // Answers. A value of -1 means no reply for that n.
    void SetStatus(int n, int value);
    void SetSensor(int n, int value);
    void SetIdentity(int n, const std::string& text);
    void ClearIdentity(int n);
    bool SetMemorySwitch(int a, const std::string& bits);  // eight '0'/'1'
    std::string MemorySwitch(int a) const;                  // default "00000100"
    void SetSetting(int a, int value);
    int Setting(int a) const;                               // default 0
    // Answers to DLE EOT n taken in turn before anything else (-1: no reply).
    void SetStatusSequence(int n, const std::vector<int>& answers);
    void SetMicr(const std::string& text);                  // the reply 37 2A 30 40 1F text 00
    void SetMicrReply(const Bytes& reply);                  // any reply bytes, as given
    void ClearMicr();                                       // no reply to FS a

    // Slip station. DLE EOT 5 / 6 report its sensors unless SetStatus fixed
    // their answer. The paper goes in after the given count of readings that
    // found the station empty (0, the default: at the first; -1: never); an
    // eject takes it out and the count starts again.
    void SetSlipPaper(bool top, bool bottom);
    void SetValidationPaper(bool present);
    void SetSlipWaiting(bool waiting);
    void SetPaperAfter(int requests);
    void SetWaitAfterPage(bool on);  // ESC FF on the slip leaves it waiting for a slip
    SlipState Slip() const;
    bool InSettingMode() const;

    // Misbehaviour.
    void SetSilent(bool silent);                 // answer nothing
    void SetRepliesBeforeSilence(int count);     // answer count more, then none; -1 = no limit
    void SetErrorUntilRecover(bool on);          // DLE EOT 2 gets 40 until DLE ENQ 2
    bool ErrorPending() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The printer on a port. All methods are thread-safe. Bytes are interpreted by
// one PrinterModel that lives as long as the object, so printer modes and
// settings carry over from one connection to the next.
class PrinterSim {
public:
    PrinterSim();
    ~PrinterSim();  // Stop()
    PrinterSim(const PrinterSim&) = delete;
    PrinterSim& operator=(const PrinterSim&) = delete;

    // Binds the IPv4 address given (port 0 picks a free one) and serves one
    // connection at a time, accepting the next after a disconnect.
    bool ListenTcp(const std::string& address, int port, std::string* error = nullptr);
    // Serves a pseudo-terminal in raw mode; the slave stays open on this side
    // too, so clients may open and close it at will (no disconnects).
    bool OpenPty(std::string* error = nullptr);
    // Joins the thread and closes every descriptor; the recording stays.
    void Stop();

    int Port() const;             // bound TCP port, 0 when none
    std::string PtyPath() const;  // slave path, empty when none

    // Changes the printer under the lock, e.g. [](PrinterModel& m) { m.SetSetting(13, 75); }.
    void Configure(const std::function<void(PrinterModel&)>& change);
    void Inspect(const std::function<void(const PrinterModel&)>& look) const;
    void SetStatus(int n, int value);
    void SetIdentity(int n, const std::string& text);
    void SetSilent(bool silent);
    void SetErrorUntilRecover(bool on);

    void SetReplyDelay(int ms);   // wait before every reply
    // Closes the connection (with a reset) once n more bytes have come; bytes
    // beyond them are neither recorded nor interpreted. One-shot; -1 disarms.
    // On a pseudo-terminal those bytes are lost but nothing closes.
    void DropAfterBytes(long n);
    // Closes the listening socket so that connects are refused (a held
    // connection stays); false listens again on the same port. Takes effect
    // before the call returns.
    void SetRefuseConnections(bool refuse);
    void DropConnection();        // closes the held connection now

    Bytes Received() const;
    size_t ReceivedSize() const;
    bool WaitForBytes(size_t count, int timeout_ms) const;
    bool WaitForPattern(const Bytes& pattern, int timeout_ms, size_t from = 0) const;
    std::vector<Request> Requests() const;
    bool WaitForRequests(size_t count, int timeout_ms) const;
    std::string View() const;
    void ClearRecording();

    int Connections() const;        // accepted so far
    int ClosedConnections() const;  // ended so far (by the peer or by us)
    bool WaitForClosedConnections(int count, int timeout_ms) const;

private:
    bool StartThread(std::string* error);
    void Run();
    void Wake();
    void Control();
    void AskControl();
    void OnData(const uint8_t* data, size_t size);
    void CloseClient(bool reset);
    bool OpenListener(std::string* error);
    bool WaitWake(int ms);
    bool OnWake();
    bool WriteAll(int fd, const Bytes& data);

    mutable std::mutex mu_;
    mutable std::condition_variable cv_;
    PrinterModel model_;
    Bytes raw_;
    int connections_ = 0;
    int closed_ = 0;
    int reply_delay_ms_ = 0;
    long drop_budget_ = -1;
    bool refuse_ = false;
    bool drop_now_ = false;
    bool stopping_ = false;
    bool running_ = false;
    uint64_t control_asked_ = 0;
    uint64_t control_done_ = 0;

    // Owned by the server thread once it runs.
    int wake_fd_ = -1;
    int listen_fd_ = -1;
    int client_fd_ = -1;
    int pty_fd_ = -1;
    int pty_slave_fd_ = -1;
    bool tcp_ = false;
    uint32_t address_ = 0;  // network order
    int port_ = 0;
    std::string pty_path_;
    std::thread thread_;
};

}  // namespace orvan::sim

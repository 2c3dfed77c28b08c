// orvan-printer-sim: the printer simulator as a program, for the demo and for
// trying the library by hand. Runs until SIGINT / SIGTERM (or, with --once,
// until the first connection closes), then writes the text view and the raw
// bytes; both files are also rewritten each time a connection closes.
#include "printer_sim.h"

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <pthread.h>

namespace {

const char kUsage[] =
    "usage: orvan-printer-sim [options]\n"
    "  --listen ADDR        IPv4 address to bind (default 127.0.0.1)\n"
    "  --port N             TCP port (default 9100; 0 picks a free one)\n"
    "  --pty                serve a pseudo-terminal instead of TCP\n"
    "  --status n=0xNN      reply to DLE EOT n (-1: no reply); repeatable\n"
    "  --sensor n=0xNN      reply to GS r n (-1: no reply); repeatable\n"
    "  --model TEXT         GS I 0x43 text      --firmware TEXT  GS I 0x41\n"
    "  --maker TEXT         GS I 0x42 text      --serial TEXT    GS I 0x44\n"
    "  --identity n=TEXT    GS I n text; repeatable\n"
    "  --switch a=BITS      memory switch a, eight 0/1 for bits 1..8\n"
    "  --setting a=N        customised value a; repeatable\n"
    "  --micr TEXT          answer the MICR read with TEXT\n"
    "  --micr-raw HEX       answer the MICR read with these bytes (\"37 2A 30 41\")\n"
    "  --slip-paper-after N the slip and validation paper go in after N empty\n"
    "                       readings (default 0: paper at the first; -1: never)\n"
    "  --slip-waiting       the slip station starts waiting for a slip\n"
    "  --slip-wait-after-page  the slip station waits again after each page\n"
    "  --status-sequence n=0xNN,0xNN,..  answers to DLE EOT n in turn (-1: none)\n"
    "  --silent             answer nothing\n"
    "  --delay MS           wait before every reply\n"
    "  --error              report the error bit until DLE ENQ 2\n"
    "  --drop-after N       close the connection after N bytes (once)\n"
    "  --once               exit after the first connection closes\n"
    "  --view FILE          write the text view there ('-' = standard output)\n"
    "  --raw FILE           write the received bytes there\n"
    "On start the program prints ADDR:PORT, or the slave path with --pty, on a line.\n";

bool SplitPair(const std::string& arg, long* key, std::string* value) {
    const size_t eq = arg.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    char* end = nullptr;
    const std::string k = arg.substr(0, eq);
    *key = std::strtol(k.c_str(), &end, 0);
    if (end == nullptr || *end != '\0') return false;
    *value = arg.substr(eq + 1);
    return true;
}

bool Number(const std::string& text, long* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    *out = std::strtol(text.c_str(), &end, 0);
    return end != nullptr && *end == '\0';
}

bool IntPair(const std::string& arg, long* key, long* value) {
    std::string v;
    return SplitPair(arg, key, &v) && Number(v, value);
}

// "0x60,96,-1" -> values; false on anything else.
bool Values(const std::string& text, std::vector<int>* out) {
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        long v = 0;
        if (!Number(text.substr(start, comma - start), &v) || v < -1 || v > 255) return false;
        out->push_back(static_cast<int>(v));
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
    return false;
}

// "37 2A 30 41" -> bytes.
bool HexBytes(const std::string& text, orvan::sim::Bytes* out) {
    const char* p = text.c_str();
    for (;;) {
        while (*p == ' ') ++p;
        if (*p == '\0') return true;
        char* end = nullptr;
        const long v = std::strtol(p, &end, 16);
        if (end == p || v < 0 || v > 255) return false;
        out->push_back(static_cast<uint8_t>(v));
        p = end;
    }
}

bool WriteFile(const std::string& path, const std::string& data) {
    if (path == "-") {
        std::cout << data;
        std::cout.flush();
        return static_cast<bool>(std::cout);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

// Standard output gets the outputs once, at the end; files are rewritten.
bool WriteOutputs(const orvan::sim::PrinterSim& sim, const std::string& view, const std::string& raw,
                  bool final) {
    bool ok = true;
    if (!final) {
        return WriteOutputs(sim, view == "-" ? "" : view, raw == "-" ? "" : raw, true);
    }
    if (!raw.empty()) {
        const orvan::sim::Bytes bytes = sim.Received();
        ok = WriteFile(raw, std::string(bytes.begin(), bytes.end())) && ok;
    }
    if (!view.empty()) ok = WriteFile(view, sim.View()) && ok;
    return ok;
}

int Fail(const std::string& message) {
    std::cerr << "orvan-printer-sim: " << message << "\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string address = "127.0.0.1";
    long port = 9100;
    bool pty = false;
    bool once = false;
    std::string view_path;
    std::string raw_path;
    long delay = 0;
    long drop_after = -1;
    orvan::sim::PrinterSim sim;

    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        const bool has_value = i + 1 < argc;
        auto value = [&]() { return std::string(argv[++i]); };
        long key = 0;
        long number = 0;
        std::string text;
        if (opt == "-h" || opt == "--help") {
            std::cout << kUsage;
            return 0;
        } else if (opt == "--pty") {
            pty = true;
        } else if (opt == "--once") {
            once = true;
        } else if (opt == "--silent") {
            sim.SetSilent(true);
        } else if (opt == "--error") {
            sim.SetErrorUntilRecover(true);
        } else if (opt == "--slip-waiting") {
            sim.Configure([](orvan::sim::PrinterModel& m) { m.SetSlipWaiting(true); });
        } else if (opt == "--slip-wait-after-page") {
            sim.Configure([](orvan::sim::PrinterModel& m) { m.SetWaitAfterPage(true); });
        } else if (!has_value) {
            return Fail("unknown option or missing value: " + opt + "\n" + kUsage);
        } else if (opt == "--listen") {
            address = value();
        } else if (opt == "--port") {
            if (!Number(value(), &port) || port < 0 || port > 65535) return Fail("bad --port");
        } else if (opt == "--status" || opt == "--sensor") {
            if (!IntPair(value(), &key, &number) || key < 0 || key > 255 || number > 255)
                return Fail("bad " + opt + " (n=0xNN)");
            if (opt == "--status") {
                sim.SetStatus(static_cast<int>(key), static_cast<int>(number));
            } else {
                sim.Configure([&](orvan::sim::PrinterModel& m) {
                    m.SetSensor(static_cast<int>(key), static_cast<int>(number));
                });
            }
        } else if (opt == "--model") {
            sim.SetIdentity(0x43, value());
        } else if (opt == "--firmware") {
            sim.SetIdentity(0x41, value());
        } else if (opt == "--maker") {
            sim.SetIdentity(0x42, value());
        } else if (opt == "--serial") {
            sim.SetIdentity(0x44, value());
        } else if (opt == "--identity") {
            if (!SplitPair(value(), &key, &text) || key < 0 || key > 255) return Fail("bad --identity (n=TEXT)");
            sim.SetIdentity(static_cast<int>(key), text);
        } else if (opt == "--switch") {
            bool ok = SplitPair(value(), &key, &text) && key >= 0 && key <= 255;
            sim.Configure([&](orvan::sim::PrinterModel& m) {
                ok = ok && m.SetMemorySwitch(static_cast<int>(key), text);
            });
            if (!ok) return Fail("bad --switch (a=BITS, eight 0/1)");
        } else if (opt == "--setting") {
            if (!IntPair(value(), &key, &number) || key < 0 || key > 255 || number < 0 || number > 65535)
                return Fail("bad --setting (a=N)");
            sim.Configure([&](orvan::sim::PrinterModel& m) {
                m.SetSetting(static_cast<int>(key), static_cast<int>(number));
            });
        } else if (opt == "--micr") {
            text = value();
            sim.Configure([&](orvan::sim::PrinterModel& m) { m.SetMicr(text); });
        } else if (opt == "--micr-raw") {
            orvan::sim::Bytes bytes;
            if (!HexBytes(value(), &bytes)) return Fail("bad --micr-raw (hex bytes)");
            sim.Configure([&](orvan::sim::PrinterModel& m) { m.SetMicrReply(bytes); });
        } else if (opt == "--slip-paper-after") {
            if (!Number(value(), &number) || number < -1 || number > 1000000) return Fail("bad --slip-paper-after");
            sim.Configure([&](orvan::sim::PrinterModel& m) { m.SetPaperAfter(static_cast<int>(number)); });
        } else if (opt == "--status-sequence") {
            std::vector<int> answers;
            if (!SplitPair(value(), &key, &text) || key < 0 || key > 255 || !Values(text, &answers))
                return Fail("bad --status-sequence (n=0xNN,0xNN,...)");
            sim.Configure([&](orvan::sim::PrinterModel& m) { m.SetStatusSequence(static_cast<int>(key), answers); });
        } else if (opt == "--delay") {
            if (!Number(value(), &delay) || delay < 0 || delay > 600000) return Fail("bad --delay");
        } else if (opt == "--drop-after") {
            if (!Number(value(), &drop_after) || drop_after < 0) return Fail("bad --drop-after");
        } else if (opt == "--view") {
            view_path = value();
        } else if (opt == "--raw") {
            raw_path = value();
        } else {
            return Fail("unknown option: " + opt + "\n" + kUsage);
        }
    }
    sim.SetReplyDelay(static_cast<int>(delay));
    sim.DropAfterBytes(drop_after);

    // The signals are taken synchronously below; block them before the server
    // thread starts so that it never receives them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    std::string error;
    if (pty ? !sim.OpenPty(&error) : !sim.ListenTcp(address, static_cast<int>(port), &error)) {
        std::cerr << "orvan-printer-sim: " << error << "\n";
        return 1;
    }
    if (pty) {
        std::cout << sim.PtyPath() << std::endl;
    } else {
        std::cout << address << ":" << sim.Port() << std::endl;
    }

    int written_for = 0;
    for (;;) {
        const timespec tick{0, 200 * 1000 * 1000};
        if (sigtimedwait(&signals, nullptr, &tick) >= 0) break;
        const int closed = sim.ClosedConnections();
        if (closed != written_for) {
            written_for = closed;
            WriteOutputs(sim, view_path, raw_path, false);
            if (once) break;
        }
    }
    sim.Stop();
    return WriteOutputs(sim, view_path, raw_path, true) ? 0 : 1;
}

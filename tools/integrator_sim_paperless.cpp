/*
 * Answers tab-separated frames as a scripted service. ParsePaperlessMessage cuts a message into
 * frames, and PaperlessResponder::Reply picks an answer by the code of the last one, taking a
 * queued answer before the standing one, and frames the result. For a send frame the access key is
 * rebuilt from the document's own records. The scripted answers, the message log and the protocol
 * counter share one mutex, so tests can change or read them while messages are being answered. The
 * role's run function turns options into such a script and then serves it.
 */
#include "integrator_sim_paperless.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>

namespace orvan::sim {

namespace {

const char kBegin[] = "@**@";
const char kEnd[] = "*@@*";

// Records may be cut short, so an index past the end reads as an empty field.
std::string Field(const std::vector<std::string>& record, size_t i) { return i < record.size() ? record[i] : ""; }

// Pads but never cuts: "7" at width 3 gives "007", while "1234" stays four digits long. Text that
// is not a number gives zeros.
std::string Digits(const std::string& text, int width) {
    char buf[32];
    snprintf(buf, sizeof buf, "%0*ld", width, atol(text.c_str()));
    return buf;
}

std::string LocalDate() {
    const time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    char buf[32];
    strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S-03:00", &t);
    return buf;
}

// Frame("00", {"OK", "123"}) gives @**@00, a tab, OK, a tab, 123 and *@@*. With end false only the
// closing marker is left out.
std::string Frame(const char* code, const std::vector<std::string>& fields, bool end = true) {
    std::string out = kBegin;
    out += code;
    for (const std::string& f : fields) out += "\t" + f;
    if (end) out += kEnd;
    return out;
}

}  // namespace

// The result has at least one part, even for an empty text, and callers rely on this when they
// read the first part unchecked. "a;;b" gives "a", "" and "b".
std::vector<std::string> SplitText(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t at = 0;
    for (;;) {
        const size_t next = text.find(separator, at);
        parts.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos) return parts;
        at = next + 1;
    }
}

// Weights run 2 to 9 from the rightmost digit and then start again at 2. For "12" the sum is 2*2 +
// 1*3 = 7, so the digit is 11 - 7 = 4. Remainders 0 and 1 give 0, as 11 and 10 are not single
// digits. The text must hold digits only.
char KeyCheckDigit(const std::string& digits) {
    int sum = 0, weight = 2;
    for (size_t i = digits.size(); i-- > 0;) {
        sum += (digits[i] - '0') * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    const int r = sum % 11;
    return static_cast<char>('0' + (r < 2 ? 0 : 11 - r));
}

bool ParsePaperlessAnswer(const std::string& name, PaperlessAnswer* answer) {
    static const std::pair<const char*, PaperlessAnswer> kNames[] = {
        {"accept", PaperlessAnswer::kAccept},     {"contingency", PaperlessAnswer::kContingency},
        {"reject", PaperlessAnswer::kReject},     {"no-digits", PaperlessAnswer::kNoDigits},
        {"no-end", PaperlessAnswer::kNoEnd},      {"garbage", PaperlessAnswer::kGarbage},
        {"close", PaperlessAnswer::kClose},
    };
    for (const auto& n : kNames) {
        if (name == n.first) {
            *answer = n.second;
            return true;
        }
    }
    return false;
}

// Bytes before the first opening marker are dropped, and a message without one gives no frames.
std::vector<PaperlessFrame> ParsePaperlessMessage(const std::string& message) {
    std::vector<PaperlessFrame> frames;
    size_t at = message.find(kBegin);
    while (at != std::string::npos) {
        const size_t body = at + 4;
        size_t end = message.find(kEnd, body);
        const size_t next = message.find(kBegin, body);
        // A frame whose closing marker is missing ends where the next frame opens, or at the end
        // of the message. Without the second test it would swallow the following frame up to that
        // one's marker.
        if (end == std::string::npos || (next != std::string::npos && next < end)) end = next;
        const std::string text = message.substr(body, end == std::string::npos ? std::string::npos : end - body);
        PaperlessFrame frame;
        std::vector<std::string> parts = SplitText(text, '\t');
        // Only a single digit counts as a code: "2" gives 2, while "12" or an empty part leaves
        // -1.
        if (!parts.empty() && parts[0].size() == 1 && parts[0][0] >= '0' && parts[0][0] <= '9')
            frame.code = parts[0][0] - '0';
        frame.fields.assign(parts.begin() + 1, parts.end());
        // The fourth field holds the document, one record per line. With fewer fields the records
        // stay empty, and PaperlessKey then gives no key.
        if (frame.code == 2 && frame.fields.size() >= 4) {
            for (const std::string& line : SplitText(frame.fields[3], '\n')) frame.records.push_back(SplitText(line, ';'));
        }
        frames.push_back(frame);
        at = next;
    }
    return frames;
}

std::string PaperlessKey(const PaperlessFrame& frame) {
    const std::vector<std::string>* id = nullptr;
    const std::vector<std::string>* de = nullptr;
    for (const auto& r : frame.records) {
        // The first record of each tag wins; later ones with the same tag are ignored.
        if (!r.empty() && r[0] == "ID" && id == nullptr) id = &r;
        if (!r.empty() && r[0] == "DE" && de == nullptr) de = &r;
    }
    if (id == nullptr || de == nullptr) return "";
    const std::string dhEmi = Field(*id, 7);
    // The year and month are cut at offsets 2 and 5, so 2026-03 is the shortest usable start and
    // gives "26" and "03".
    if (dhEmi.size() < 7) return "";
    std::string key = Field(*id, 1) + dhEmi.substr(2, 2) + dhEmi.substr(5, 2) + Field(*de, 1) + Field(*id, 4) +
                      Digits(Field(*id, 5), 3) + Digits(Field(*id, 6), 9) + Field(*id, 13) + Field(*id, 2);
    // The parts should be 2+2+2+14+2+3+9+1+8 = 43 digits long. A missing field or a number too
    // long for its place changes that total and gives an empty key rather than a wrong one.
    if (key.size() != 43 || key.find_first_not_of("0123456789") != std::string::npos) return "";
    return key + KeyCheckDigit(key);
}

void PaperlessResponder::SetAnswer(int code, PaperlessAnswer answer) {
    std::lock_guard<std::mutex> lock(mu_);
    if (code != 0) {
        answers_[code] = answer;
        return;
    }
    // Codes outside this list, such as the -1 of an unreadable frame, keep the default accept.
    // Queued answers are not changed.
    for (int c : {1, 2, 4, 5, 6}) answers_[c] = answer;
}

// The code is used as given; 0 does not stand for every code here as it does in SetAnswer.
void PaperlessResponder::QueueAnswer(int code, PaperlessAnswer answer) {
    std::lock_guard<std::mutex> lock(mu_);
    queued_[code].push_back(answer);
}

void PaperlessResponder::SetDate(const std::string& date) {
    std::lock_guard<std::mutex> lock(mu_);
    date_ = date;
}

bool PaperlessResponder::RequestComplete(const Bytes& request) {
    (void)request;
    return false;  // a second frame may follow: the quiet gap decides
}

Bytes PaperlessResponder::Reply(const Bytes& request) {
    const std::vector<PaperlessFrame> frames = ParsePaperlessMessage(std::string(request.begin(), request.end()));
    std::lock_guard<std::mutex> lock(mu_);
    // Logged before the answer is chosen, so messages that get a closed connection or hold no
    // frame are in the log too.
    messages_.push_back(frames);
    // A message without frames is treated as code -1 with no fields.
    const PaperlessFrame last = frames.empty() ? PaperlessFrame() : frames.back();
    PaperlessAnswer answer = PaperlessAnswer::kAccept;
    auto standing = answers_.find(last.code);
    if (standing != answers_.end()) answer = standing->second;
    auto queue = queued_.find(last.code);
    if (queue != queued_.end() && !queue->second.empty()) {
        answer = queue->second.front();
        // Taken off even when the answer is kClose, so the next message already sees the following
        // one.
        queue->second.erase(queue->second.begin());
    }

    // The last field of the request is echoed as the last field of every framed answer.
    const std::string sessao = last.fields.empty() ? "00000" : last.fields.back();
    std::string out;
    switch (answer) {
    case PaperlessAnswer::kClose: return Bytes();
    case PaperlessAnswer::kGarbage: out = "\x15GARBAGE\r\n"; break;
    case PaperlessAnswer::kNoDigits: out = Frame("XX", {"Erro", sessao}); break;
    case PaperlessAnswer::kReject:
        out = last.code == 6 ? Frame("01", {"Servico indisponivel", sessao})
                             : Frame("01", {"999 Rejeicao: simulada", sessao});
        break;
    // These share one path. Contingency changes only the answer to code 2; other codes reply as
    // for accept.
    case PaperlessAnswer::kNoEnd:
    case PaperlessAnswer::kAccept:
    case PaperlessAnswer::kContingency: {
        const bool end = answer != PaperlessAnswer::kNoEnd;
        switch (last.code) {
        case 2: {
            const std::string key = PaperlessKey(last);
            const std::string qr = "http://qr.sim/nfce?p=" + key + "|2|1|1|HASH";
            char protocol[32];
            // The first one is 135000000000001. The counter also moves for a contingency answer,
            // which does not carry the number, so the next accepted sale shows a gap.
            snprintf(protocol, sizeof protocol, "1350000%08d", ++protocol_);
            // The contingency answer has one field fewer: the protocol between the QR text and the
            // consultation address is missing.
            if (answer == PaperlessAnswer::kContingency)
                out = Frame("00", {"100 Emitida em contingencia", key, qr, "http://consulta.sim/nfce", sessao}, end);
            else
                out = Frame("00", {"100 Autorizado o uso da NF-e", key, qr, protocol, "http://consulta.sim/nfce",
                                   sessao},
                            end);
            break;
        }
        case 4: out = Frame("00", {"135 Evento registrado e vinculado a NF-e", sessao}, end); break;
        case 6: out = Frame("00", {date_.empty() ? LocalDate() : date_, sessao}, end); break;
        case 1: out = Frame("00", {"OK", "Ponto de venda configurado", sessao}, end); break;
        default: out = Frame("00", {"OK", sessao}, end); break;
        }
        break;
    }
    }
    return Bytes(out.begin(), out.end());
}

std::vector<std::vector<PaperlessFrame>> PaperlessResponder::Messages() const {
    std::lock_guard<std::mutex> lock(mu_);
    return messages_;
}

std::vector<int> PaperlessResponder::Codes() const {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<int> codes;
    for (const auto& m : messages_)
        for (const auto& f : m) codes.push_back(f.code);
    return codes;
}

namespace {

int RunPaperless(const std::vector<std::string>& args) {
    PeerProgram program("paperless");
    auto responder = std::make_shared<PaperlessResponder>();
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--answer" && i + 1 < args.size()) {
            // CODE=ANSWER or ANSWER for every code
            const std::string value = args[++i];
            const size_t eq = value.find('=');
            PaperlessAnswer answer;
            // Code 0 is SetAnswer's "every code". Options apply in order, so "reject" followed by
            // "2=accept" leaves only code 2 accepting, while the reverse order rejects all.
            const int code = eq == std::string::npos ? 0 : atoi(value.substr(0, eq).c_str());
            if (!ParsePaperlessAnswer(eq == std::string::npos ? value : value.substr(eq + 1), &answer))
                return program.Fail("bad answer: " + value);
            responder->SetAnswer(code, answer);
            continue;
        }
        if (args[i] == "--date" && i + 1 < args.size()) {
            responder->SetDate(args[++i]);
            continue;
        }
        // The role's own options are tried first; an --answer or --date without a value also ends
        // up here.
        if (!program.TakeOption(args, &i)) return program.Fail("unknown option: " + args[i]);
    }
    return program.Serve(responder);
}

}  // namespace

const Role& PaperlessRole() {
    static const Role role = {
        "paperless",
        "  --answer [CODE=]ANSWER  accept|contingency|reject|no-digits|no-end|garbage|close\n"
        "                          (for one code 1, 2, 4, 5, 6, or every code)\n"
        "  --date TEXT             the date-time of code 6 (default: local time, -03:00)\n",
        RunPaperless};
    return role;
}

}  // namespace orvan::sim

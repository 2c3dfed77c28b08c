// The PAPERLESS service's side: tab-separated frames between "@**@" and
// "*@@*" over TCP (port 5500). A message ends at "*@@*" once nothing more
// comes for the quiet gap (the sequence request sends two frames in one
// message). Each message is answered for the code of its last frame, as
// scripted for that code: accept (the access key rebuilt from the ID and DE
// records; the date for code 6), contingency, reject, a code without
// digits, no end marker, garbage, or close without a word. Silence and a
// held connection are the script's modes.
#pragma once

#include "integrator_sim.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace orvan::sim {

enum class PaperlessAnswer { kAccept, kContingency, kReject, kNoDigits, kNoEnd, kGarbage, kClose };

// "accept", "contingency", "reject", "no-digits", "no-end", "garbage", "close".
bool ParsePaperlessAnswer(const std::string& name, PaperlessAnswer* answer);

struct PaperlessFrame {
    int code = -1;                    // the digit after "@**@"; -1 when it is not one
    std::vector<std::string> fields;  // the tab-separated fields after the code
    // Code 2: the document's records, each cut at ';' (the tag first).
    std::vector<std::vector<std::string>> records;
};

class PaperlessResponder : public Responder {
public:
    // The answer for one code (1, 2, 4, 5, 6); 0 sets it for every code.
    // Every code starts with kAccept.
    void SetAnswer(int code, PaperlessAnswer answer);
    // The date-time code 6 gives ("" : the host's local time with -03:00).
    void SetDate(const std::string& date);
    // Answers still to come for a code, used one per message before the
    // code's standing answer.
    void QueueAnswer(int code, PaperlessAnswer answer);

    bool RequestComplete(const Bytes& request) override;
    Bytes Reply(const Bytes& request) override;

    // Every message so far, its frames in order.
    std::vector<std::vector<PaperlessFrame>> Messages() const;
    // The codes of every frame received, in order.
    std::vector<int> Codes() const;

private:
    mutable std::mutex mu_;
    std::map<int, PaperlessAnswer> answers_;
    std::map<int, std::vector<PaperlessAnswer>> queued_;
    std::string date_;
    std::vector<std::vector<PaperlessFrame>> messages_;
    int protocol_ = 0;
};

// Shared with the TECNOSPEED role: a text cut at every separator (empty
// parts kept) and the modulo-11 check digit of an access key's 43 digits.
std::vector<std::string> SplitText(const std::string& text, char separator);
char KeyCheckDigit(const std::string& digits);

// Cuts a message into its frames.
std::vector<PaperlessFrame> ParsePaperlessMessage(const std::string& message);
// The key the ID and DE records of a send frame give (empty when they do not).
std::string PaperlessKey(const PaperlessFrame& frame);

const Role& PaperlessRole();

}  // namespace orvan::sim

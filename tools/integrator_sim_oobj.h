// The OOBJ folder agent: watches an input folder for lotenfce-N.xml,
// loteEventonfce-N.xml and inutnfce-N.xml (never temp-*), takes each request
// (reads and removes it) and writes respLotenfce-N.xml ... into the output
// folder under a hidden name first and then renames it, so the reply appears
// whole. One mode per request, the last one repeating.
#pragma once

#include "integrator_sim.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace orvan::sim {

enum class OobjMode {
    kAccept,       // retConsReciNFe/infProt 100 with protocol; retEvento 135; retInutNFe 102
    kReject,       // retConsReciNFe/infProt 539; retEvento 573; retInutNFe 563
    kContingency,  // retConsReciNFe 104 without protNFe
    kProcessing,   // retConsReciNFe 105
    kStatus,       // retConsStatServ 107, whatever was asked
    kUnknownRoot,  // a root no reader knows
    kMissing,      // the accept's root without its inner element
    kGarbage,      // a reply file that is not XML
    kHalf,         // half of the accept under the final name, the whole a second later
    kSilence,      // the request is left where it is, no reply
};

// "accept", "reject", "contingency", "processing", "status", "unknown",
// "missing", "garbage", "half", "silence".
bool ParseOobjMode(const std::string& name, OobjMode* mode);

// The reply file name for a request name ("" when the name is not a request).
std::string OobjReplyName(const std::string& request);

// The answer of one mode to a request (name and content).
std::string OobjAnswer(OobjMode mode, const std::string& name, const std::string& content, int serial);

struct OobjRequest {
    std::string name;
    std::string content;
};

class OobjAgent {
public:
    OobjAgent(std::string input, std::string output, std::vector<OobjMode> modes);
    ~OobjAgent();  // Stop()
    OobjAgent(const OobjAgent&) = delete;
    OobjAgent& operator=(const OobjAgent&) = delete;

    void Start();
    void Stop();
    std::vector<OobjRequest> Requests() const;  // every request seen, in order
    bool WaitForRequests(size_t count, int timeoutMs) const;

private:
    void Run();
    void Poll();
    void WriteWhole(const std::string& name, const std::string& text);

    std::string in_, out_;
    std::vector<OobjMode> modes_;
    size_t next_ = 0;
    std::set<std::string> left_;  // requests left in place (silence)
    struct Pending {
        long long dueMs;
        std::string name, text;
    };
    std::vector<Pending> pending_;

    mutable std::mutex mu_;
    mutable std::condition_variable cv_;
    std::vector<OobjRequest> requests_;
    bool stopping_ = false;
    std::thread thread_;
};

const Role& OobjRole();

}  // namespace orvan::sim

// The ITWORKS agent: takes "Centralizador|CaixaEntrada|1|PDV|AssinarXML|op|
// document" over TCP (the client neither ends the message nor half-closes,
// so it is whole once the document after the sixth '|' parses) and answers
// as its list of modes says, one mode per exchange, the last one repeating.
// Silence, lateness and cut answers are the shared script's (--mode, --delay).
#pragma once

#include "integrator_sim.h"

#include <mutex>
#include <string>
#include <vector>

namespace orvan::sim {

enum class ItworksMode {
    kAccept,       // nfeProc echo with infProt 100; procEventoNFe 135; retInutNFe 102; retConsStatServ 107
    kReject,       // retEnviNFe/infProt 539; procEventoNFe 573; retInutNFe 563; retConsStatServ 108
    kContingency,  // the document echoed in enviNFe with tpEmis 9 and a signature digest
    kProcessing,   // retConsReciNFe 105
    kReceipt,      // retConsReciNFe with protNFe/infProt
    kMonitor,      // retRFDMonitor
    kBatch,        // retEnviNFe with protNFe but no infProt
    kStatus,       // retConsStatServ 107, whatever was asked
    kUnknownRoot,  // a root no reader knows
    kMissing,      // the accept's root without its inner element
    kGarbage,      // text that is not XML
    kShort,        // exactly 37 bytes
    kClose,        // no answer: close at once
};

// "accept", "reject", "contingency", "processing", "receipt", "monitor",
// "batch", "status", "unknown", "missing", "garbage", "short", "close".
bool ParseItworksMode(const std::string& name, ItworksMode* mode);

struct ItworksRequest {
    std::vector<std::string> fields;  // the six routing fields
    std::string document;             // the text after the sixth '|'
    std::string root;                 // its root element's name
};

// False when the message has fewer than six '|' or its document is not XML.
bool ParseItworksMessage(const Bytes& message, ItworksRequest* out);

// The answer of one mode to one request (empty for kClose).
std::string ItworksAnswer(ItworksMode mode, const ItworksRequest& request, int serial);

class ItworksResponder : public Responder {
public:
    explicit ItworksResponder(std::vector<ItworksMode> modes);
    bool RequestComplete(const Bytes& request) override;
    Bytes Reply(const Bytes& request) override;

private:
    std::mutex mu_;
    std::vector<ItworksMode> modes_;
    size_t next_ = 0;
};

const Role& ItworksRole();

// Shared by the ITWORKS and OOBJ roles.
// Index of name among names (-1 when absent).
int NameIndex(const char* const* names, size_t count, const std::string& name);
// The indexes of a comma-separated list of names; false (and *bad) on an unknown one.
bool ParseNameList(const std::string& list, const char* const* names, size_t count, std::vector<int>* out,
                   std::string* bad);
// The local date-time as the replies carry it.
std::string ReplyDateTime();

}  // namespace orvan::sim

// The TECNOSPEED service's side: HTTP/1.1 on TCP (port 8081). A request is
// whole after its header block, the one CR LF more that the library sends
// and its Content-Length bytes, or after the quiet gap (200 ms). The
// parameters come from the percent-encoded query or from a body of
// name=value pairs; the send's TX2 text is read line by line and the access
// key rebuilt from it. Each operation answers as scripted: accept (the
// result line after a three-line header block), no protocol, 539, EXCEPTION,
// another cNF, another key, a two- or three-field status line, no result
// line, a short body, more headers, 401, or close without a word. Silence is
// the script's mode.
#pragma once

#include "integrator_sim.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace orvan::sim {

enum class TecnospeedAnswer {
    kAccept,       // envia 100, cancela 135, inutiliza 102, consulta 200, the protocol of a key
    kNoProtocol,   // the authorisation data without a protocol
    k539,          // envia: status 539 (rejected)
    kException,    // "EXCEPTION,..."
    kOtherCnf,     // envia: the first field for another cNF
    kOtherKey,     // envia: the second field for another key
    kThreeFields,  // cancela, inutiliza: "key,status,text"
    kThreeLines,   // no result line after the header block
    kShortBody,    // Content-Length over the bytes sent
    kMoreHeaders,  // the answer behind more header lines
    k401,          // 401 Unauthorized
    kClose,        // close without a word
};

// "accept", "no-protocol", "539", "exception", "other-cnf", "other-key",
// "three-fields", "three-lines", "short-body", "more-headers", "401", "close".
bool ParseTecnospeedAnswer(const std::string& name, TecnospeedAnswer* answer);

// The operations, by path and parameters.
enum class TecnospeedOp { kEnvia, kCancela, kInutiliza, kStatus, kDados, kUnknown };

struct TecnospeedRequest {
    std::string method, target, path, query, version;
    std::vector<std::pair<std::string, std::string>> headers;  // as received
    bool extraLine = false;  // the body began with one CR LF more
    std::string body;        // the body after that CR LF
    // Parameters of the query (decoded) or of the body (as sent), in order.
    std::vector<std::pair<std::string, std::string>> params;
    // The TX2 text's lines (envia), each cut at the first '='.
    std::vector<std::pair<std::string, std::string>> tx2;
    TecnospeedOp op = TecnospeedOp::kUnknown;

    std::string Header(const std::string& name) const;  // first one, case-insensitive; "" when absent
    std::string Param(const std::string& name) const;   // first one; "" when absent
    std::string Tx2(const std::string& key) const;      // first one; "" when absent
    int Tx2Count(const std::string& key) const;
};

// Parses one whole request; false when it is no HTTP request.
bool ParseTecnospeedRequest(const std::string& raw, TecnospeedRequest* request);
// The key rebuilt from the TX2 (empty when it cannot be).
std::string TecnospeedKey(const TecnospeedRequest& request);
// Decodes %xx; other bytes unchanged.
std::string PercentDecode(const std::string& text);

class TecnospeedResponder : public Responder {
public:
    // Every operation starts with kAccept.
    void SetAnswer(TecnospeedOp op, TecnospeedAnswer answer);
    void SetAnswerAll(TecnospeedAnswer answer);

    bool RequestComplete(const Bytes& request) override;
    Bytes Reply(const Bytes& request) override;

    std::vector<TecnospeedRequest> Requests() const;

private:
    mutable std::mutex mu_;
    std::map<TecnospeedOp, TecnospeedAnswer> answers_;
    std::vector<TecnospeedRequest> requests_;
    std::map<std::string, std::string> protocols_;  // per key accepted
    int protocol_ = 0;
};

const Role& TecnospeedRole();

}  // namespace orvan::sim

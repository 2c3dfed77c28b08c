/*
 * Answers the HTTP requests of a sales-document service with scripted results. RequestComplete
 * decides from the headers when a request is whole, ParseTecnospeedRequest sorts it into an
 * operation with its parameters, and Reply builds a result line for that operation and then wraps
 * it in the HTTP response the script asks for. Protocols given to accepted sales are remembered by
 * access key, so a later query for the same key can return them. The answers, protocols and
 * request log share one mutex.
 */
#include "integrator_sim_tecnospeed.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "integrator_sim_paperless.h"

namespace orvan::sim {

namespace {

const char kHeaderEnd[] = "\r\n\r\n";

std::string Digits(const std::string& text, int width) {
    char buf[32];
    snprintf(buf, sizeof buf, "%0*ld", width, atol(text.c_str()));
    return buf;
}

// Parameters "a=1&b=2": each cut at its first '='.
void ReadParams(const std::string& text, bool decode, std::vector<std::pair<std::string, std::string>>* out) {
    // Splitting an empty text gives one empty part, which would otherwise become a parameter
    // without a name.
    if (text.empty()) return;
    for (const std::string& part : SplitText(text, '&')) {
        // Later equal signs stay in the value: "Filtro=chave=35" gives the name Filtro and the
        // value "chave=35". A part without one is a name with an empty value.
        const size_t eq = part.find('=');
        std::string name = part.substr(0, eq);
        std::string value = eq == std::string::npos ? "" : part.substr(eq + 1);
        // Decoded only after the cuts, so an encoded & or = inside a value does not split it.
        if (decode) {
            name = PercentDecode(name);
            value = PercentDecode(value);
        }
        out->emplace_back(name, value);
    }
}

// lengthExtra raises the announced length without adding bytes. The line OK makes a 4-byte body
// with its CR LF, and with 50 extra the header says 54. An empty line gives no body at all and a
// length of 0.
std::string Response(const char* status, const std::string& line, const char* extraHeaders = "",
                     int lengthExtra = 0) {
    const std::string body = line.empty() ? "" : line + "\r\n";
    // snprintf cuts what does not fit, so the status and the extra headers must stay well below
    // this size or the blank line that ends the head is lost.
    char head[512];
    snprintf(head, sizeof head, "HTTP/1.1 %s\r\n%sContent-Type: text/plain\r\nContent-Length: %zu\r\n\r\n", status,
             extraHeaders, body.size() + lengthExtra);
    return head + body;
}

}  // namespace

// *answer is written only when the name is known.
bool ParseTecnospeedAnswer(const std::string& name, TecnospeedAnswer* answer) {
    static const std::pair<const char*, TecnospeedAnswer> kNames[] = {
        {"accept", TecnospeedAnswer::kAccept},           {"no-protocol", TecnospeedAnswer::kNoProtocol},
        {"539", TecnospeedAnswer::k539},                 {"exception", TecnospeedAnswer::kException},
        {"other-cnf", TecnospeedAnswer::kOtherCnf},      {"other-key", TecnospeedAnswer::kOtherKey},
        {"three-fields", TecnospeedAnswer::kThreeFields}, {"three-lines", TecnospeedAnswer::kThreeLines},
        {"short-body", TecnospeedAnswer::kShortBody},    {"more-headers", TecnospeedAnswer::kMoreHeaders},
        {"401", TecnospeedAnswer::k401},                 {"close", TecnospeedAnswer::kClose},
    };
    for (const auto& n : kNames) {
        if (name == n.first) {
            *answer = n.second;
            return true;
        }
    }
    return false;
}

// "a%20b" becomes "a b". A % not followed by two hex digits is kept as it stands, and so is a plus
// sign.
std::string PercentDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The casts matter because isxdigit is undefined for negative values, which bytes above
        // 127 can be as plain char.
        if (text[i] == '%' && i + 2 < text.size() && isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out.push_back(static_cast<char>(strtol(text.substr(i + 1, 2).c_str(), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Names are compared without regard to case, as HTTP requires, and the first match wins. An absent
// header and an empty one both give "".
std::string TecnospeedRequest::Header(const std::string& name) const {
    for (const auto& h : headers)
        if (strcasecmp(h.first.c_str(), name.c_str()) == 0) return h.second;
    return "";
}

// Unlike header names, parameter names must match in case.
std::string TecnospeedRequest::Param(const std::string& name) const {
    for (const auto& p : params)
        if (p.first == name) return p.second;
    return "";
}

std::string TecnospeedRequest::Tx2(const std::string& key) const {
    for (const auto& l : tx2)
        if (l.first == key) return l.second;
    return "";
}

// Shows repeated keys, which Tx2 hides by returning the first one.
int TecnospeedRequest::Tx2Count(const std::string& key) const {
    int n = 0;
    for (const auto& l : tx2) n += l.first == key;
    return n;
}

// Both failures return before anything is written to *r, so a rejected request leaves it as the
// caller passed it.
bool ParseTecnospeedRequest(const std::string& raw, TecnospeedRequest* r) {
    const size_t end = raw.find(kHeaderEnd);
    if (end == std::string::npos) return false;
    const std::vector<std::string> lines = SplitText(raw.substr(0, end), '\n');
    std::vector<std::string> first = SplitText(lines[0], ' ');
    if (first.size() != 3) return false;
    r->method = first[0];
    r->target = first[1];
    r->version = first[2];
    // The lines were split at LF, so the CR is still at the end of the version here and of each
    // header below.
    if (!r->version.empty() && r->version.back() == '\r') r->version.pop_back();
    const size_t q = r->target.find('?');
    r->path = r->target.substr(0, q);
    r->query = q == std::string::npos ? "" : r->target.substr(q + 1);
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string line = lines[i];
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t colon = line.find(':');
        std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
        if (!value.empty() && value[0] == ' ') value.erase(0, 1);
        r->headers.emplace_back(line.substr(0, colon), value);
    }
    r->body = raw.substr(end + 4);
    // The client sends one more CR LF between the headers and the body. It is noted and removed,
    // or it would become part of the first parameter's name.
    if (r->body.compare(0, 2, "\r\n") == 0) {
        r->extraLine = true;
        r->body.erase(0, 2);
    }
    ReadParams(r->query, true, &r->params);
    // A POST body counts as parameters only when the target has no query, and it is taken as sent,
    // without percent decoding.
    if (r->method == "POST" && r->query.empty()) ReadParams(r->body, false, &r->params);

    if (r->path == "/ManagerAPIWeb/nfce/envia") r->op = TecnospeedOp::kEnvia;
    else if (r->path == "/ManagerAPIWeb/nfce/cancela") r->op = TecnospeedOp::kCancela;
    else if (r->path == "/ManagerAPIWeb/nfce/inutiliza") r->op = TecnospeedOp::kInutiliza;
    else if (r->path == "/ManagerAPIWeb/nfce/consulta")
        r->op = r->Param("Filtro").empty() ? TecnospeedOp::kStatus : TecnospeedOp::kDados;

    if (r->op == TecnospeedOp::kEnvia) {
        const std::string text = r->Param("arquivo");
        size_t at = 0;
        // Each CR LF line of the document becomes one key and value, in order and with repeats
        // kept. A last line without CR LF is still read: eol is then the text's size, and at moves
        // past the end.
        while (at < text.size()) {
            size_t eol = text.find("\r\n", at);
            if (eol == std::string::npos) eol = text.size();
            const std::string line = text.substr(at, eol - at);
            const size_t eq = line.find('=');
            r->tx2.emplace_back(line.substr(0, eq), eq == std::string::npos ? "" : line.substr(eq + 1));
            at = eol + 2;
        }
    }
    return true;
}

std::string TecnospeedKey(const TecnospeedRequest& r) {
    const std::string dhEmi = r.Tx2("dhEmi_B09");
    if (dhEmi.size() < 7) return "";
    const std::string key = r.Tx2("cUF_B02") + dhEmi.substr(2, 2) + dhEmi.substr(5, 2) + r.Tx2("CNPJ_C02") +
                            r.Tx2("mod_B06") + Digits(r.Tx2("serie_B07"), 3) + Digits(r.Tx2("nNF_B08"), 9) +
                            r.Tx2("tpEmis_B22") + r.Tx2("cNF_B03");
    // The parts must add up to 2+2+2+14+2+3+9+1+8 = 43 digits, with a dhEmi of 2026-12 giving "26"
    // and "12". A missing or misshapen tag leads to an empty key, which the reply then carries as
    // an empty field.
    if (key.size() != 43 || key.find_first_not_of("0123456789") != std::string::npos) return "";
    return key + KeyCheckDigit(key);
}

void TecnospeedResponder::SetAnswer(TecnospeedOp op, TecnospeedAnswer answer) {
    std::lock_guard<std::mutex> lock(mu_);
    answers_[op] = answer;
}

void TecnospeedResponder::SetAnswerAll(TecnospeedAnswer answer) {
    std::lock_guard<std::mutex> lock(mu_);
    // The operations are listed by hand, so a new one has to be added here to be covered by an
    // answer for all.
    for (TecnospeedOp op : {TecnospeedOp::kEnvia, TecnospeedOp::kCancela, TecnospeedOp::kInutiliza,
                            TecnospeedOp::kStatus, TecnospeedOp::kDados, TecnospeedOp::kUnknown})
        answers_[op] = answer;
}

// With the blank line found at offset 100 and a Content-Length of 20, the request is whole at 100
// + 4 + 2 + 20 = 126 bytes. Without that header the length counts as 0.
bool TecnospeedResponder::RequestComplete(const Bytes& request) {
    const std::string raw(request.begin(), request.end());
    const size_t end = raw.find(kHeaderEnd);
    if (end == std::string::npos) return false;
    size_t length = 0;
    const std::vector<std::string> lines = SplitText(raw.substr(0, end), '\n');
    for (const std::string& line : lines) {
        // strtoul skips the space after the colon and stops at the CR left on the line.
        if (strncasecmp(line.c_str(), "Content-Length:", 15) == 0) length = strtoul(line.c_str() + 15, nullptr, 10);
    }
    // The library's one CR LF more, then the body.
    return raw.size() >= end + 4 + 2 + length;
}

Bytes TecnospeedResponder::Reply(const Bytes& bytes) {
    TecnospeedRequest r;
    const bool parsed = ParseTecnospeedRequest(std::string(bytes.begin(), bytes.end()), &r);
    std::lock_guard<std::mutex> lock(mu_);
    // Unparsed requests are logged too, as an empty entry, so the log's size equals the number of
    // calls.
    requests_.push_back(r);
    if (!parsed) return Bytes();
    TecnospeedAnswer answer = TecnospeedAnswer::kAccept;
    auto found = answers_.find(r.op);
    if (found != answers_.end()) answer = found->second;

    std::string line;
    // First the result line by operation, then the response around it by answer. The first step
    // runs even when the second drops the line, so a sale answered with close or exception still
    // gets its protocol, and a later query finds it.
    switch (r.op) {
    case TecnospeedOp::kEnvia: {
        const std::string key = TecnospeedKey(r);
        const std::string cnf = r.Tx2("cNF_B03").substr(0, 8);
        if (answer == TecnospeedAnswer::kOtherCnf) {
            // The second value is for a request whose own cNF is 99999999, so that the two always
            // differ.
            line = (cnf == "99999999" ? "11111111" : "99999999") + ("," + key + ",100,Autorizado o uso da NF-e");
        } else if (answer == TecnospeedAnswer::kOtherKey) {
            std::string other = key.empty() ? std::string(44, '1') : key;
            // Changing the last character is enough to make another key: a 0 becomes 1 and
            // anything else becomes 0. Without a key, 44 ones ending in that 0 are sent.
            other.back() = other.back() == '0' ? '1' : '0';
            line = cnf + "," + other + ",100,Autorizado o uso da NF-e";
        } else if (answer == TecnospeedAnswer::k539) {
            line = cnf + "," + key + ",539,Rejeicao: Duplicidade de NF-e com diferenca na Chave de Acesso";
        } else {
            line = cnf + "," + key + ",100,Autorizado o uso da NF-e";
            if (answer != TecnospeedAnswer::kNoProtocol) {
                char protocol[32];
                // The first protocol is 141000000000001. Sending the same key again stores a newer
                // one in its place.
                snprintf(protocol, sizeof protocol, "1410000%08d", ++protocol_);
                protocols_[key] = protocol;
            }
        }
        break;
    }
    case TecnospeedOp::kCancela:
        line = answer == TecnospeedAnswer::kThreeFields ? r.Param("Chavenota") + ",135,Evento registrado"
                                                        : "135,Evento registrado e vinculado a NF-e";
        break;
    case TecnospeedOp::kInutiliza:
        line = answer == TecnospeedAnswer::kThreeFields ? "65,102,Inutilizacao de numero homologado"
                                                        : "102,Inutilizacao de numero homologado";
        break;
    case TecnospeedOp::kStatus: line = "OK,Servico em operacao"; break;
    case TecnospeedOp::kDados: {
        std::string key = r.Param("Filtro");
        // The parameter was cut at its first equal sign only, so the value can still begin with
        // "chave=".
        if (key.compare(0, 6, "chave=") == 0) key.erase(0, 6);
        auto p = protocols_.find(key);
        // An unknown key gives a lone comma, meaning two empty fields. kNoProtocol set for this
        // operation hides a stored protocol in the same way.
        line = p == protocols_.end() || answer == TecnospeedAnswer::kNoProtocol
                   ? ","
                   : p->second + ",2026-12-31T10:00:00-03:00";
        break;
    }
    case TecnospeedOp::kUnknown: line = "EXCEPTION,EspdManRecursoNaoEncontrado,Recurso desconhecido"; break;
    }

    std::string out;
    switch (answer) {
    case TecnospeedAnswer::kClose: return Bytes();
    case TecnospeedAnswer::kException:
        out = Response("200 OK", "EXCEPTION,EspdManNFCeDataSetException,Erro simulado");
        break;
    // With no body the response is just the status line and two headers.
    case TecnospeedAnswer::kThreeLines: out = Response("200 OK", ""); break;
    case TecnospeedAnswer::kShortBody: out = Response("200 OK", line, "", 50); break;
    case TecnospeedAnswer::kMoreHeaders:
        out = Response("200 OK", line, "Date: Thu, 31 Dec 2026 13:00:00 GMT\r\nServer: sim\r\nX-Sim: 1\r\n");
        break;
    case TecnospeedAnswer::k401:
        out = Response("401 Unauthorized", "Unauthorized", "WWW-Authenticate: Basic realm=\"ManagerAPIWeb\"\r\n");
        break;
    // Answers that already shaped the line above, or that do not apply to this operation, go out
    // as a normal response.
    default: out = Response("200 OK", line); break;
    }
    return Bytes(out.begin(), out.end());
}

std::vector<TecnospeedRequest> TecnospeedResponder::Requests() const {
    std::lock_guard<std::mutex> lock(mu_);
    return requests_;
}

namespace {

int RunTecnospeed(const std::vector<std::string>& args) {
    PeerProgram program("tecnospeed");
    // Set before the options are read, so that a shared option can still replace it.
    program.script().quietMs = 200;
    auto responder = std::make_shared<TecnospeedResponder>();
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--answer" && i + 1 < args.size()) {
            // OP=ANSWER (envia, cancela, inutiliza, status, dados) or ANSWER for every one
            const std::string value = args[++i];
            const size_t eq = value.find('=');
            TecnospeedAnswer answer;
            if (!ParseTecnospeedAnswer(eq == std::string::npos ? value : value.substr(eq + 1), &answer))
                return program.Fail("bad answer: " + value);
            if (eq == std::string::npos) {
                // Covers every operation, overwriting earlier choices, so a general answer belongs
                // before the ones for single operations.
                responder->SetAnswerAll(answer);
                continue;
            }
            static const std::pair<const char*, TecnospeedOp> kOps[] = {
                {"envia", TecnospeedOp::kEnvia},     {"cancela", TecnospeedOp::kCancela},
                {"inutiliza", TecnospeedOp::kInutiliza}, {"status", TecnospeedOp::kStatus},
                {"dados", TecnospeedOp::kDados}};
            bool known = false;
            for (const auto& op : kOps) {
                if (value.compare(0, eq, op.first) == 0 && strlen(op.first) == eq) {
                    responder->SetAnswer(op.second, answer);
                    known = true;
                }
            }
            // The operation must be one of the whole names above; an empty one, as in "=accept",
            // fails here too.
            if (!known) return program.Fail("bad operation: " + value);
            continue;
        }
        if (!program.TakeOption(args, &i)) return program.Fail("unknown option: " + args[i]);
    }
    return program.Serve(responder);
}

}  // namespace

const Role& TecnospeedRole() {
    static const Role role = {
        "tecnospeed",
        "  --answer [OP=]ANSWER  OP envia|cancela|inutiliza|status|dados (default: every one);\n"
        "                        ANSWER accept|no-protocol|539|exception|other-cnf|other-key|\n"
        "                        three-fields|three-lines|short-body|more-headers|401|close\n"
        "  (the quiet gap defaults to 200 ms)\n",
        RunTecnospeed};
    return role;
}

}  // namespace orvan::sim

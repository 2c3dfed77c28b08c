/*
 * Plays a folder-based agent: a worker thread polls the input folder, takes the files whose names
 * it recognises and puts scripted answers in the output folder. Poll drives the work, with
 * OobjReplyName deciding what counts as a request and OobjAnswer building the text. A reply first
 * written by half is queued with a due time and completed by a later pass. The mode cursor, the
 * queue and the set of files left in place are used by the worker alone, while mu_ guards the
 * request log and the stop flag that callers share.
 */
#include "integrator_sim_oobj.h"

#include "integrator_sim_itworks.h"

#include <dirent.h>
#include <pugixml.hpp>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>

namespace orvan::sim {

namespace {

// The order must match OobjMode, because a name's index is cast straight to the enum: "half" is
// index 8 and so becomes kHalf. A mode added to one list needs the same place in the other.
const char* const kModeNames[] = {"accept", "reject", "contingency", "processing", "status",
                                  "unknown", "missing", "garbage", "half", "silence"};
const char* const kPrefixes[] = {"lotenfce-", "loteEventonfce-", "inutnfce-"};
const char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The steady clock keeps the due times of delayed replies right when the host's wall clock is
// changed.
long long MonoMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}


// pugixml gives an empty string for a null node or a missing child, so the lookups in BatchKey can
// be chained without checks.
std::string Child(pugi::xml_node n, const char* name) { return n.child_value(name); }

// The access key of an OOBJ batch, rebuilt from its ide (the batch has no Id).
std::string BatchKey(const std::string& content) {
    pugi::xml_document doc;
    // Text that does not parse gives an empty key; the reply is still built, with an empty chNFe.
    if (!doc.load_string(content.c_str())) return "";
    const pugi::xml_node env = doc.child("enviNFe");
    const pugi::xml_node inf = env.child("NFe").child("infNFe");
    const pugi::xml_node ide = inf.child("ide");
    const std::string dh = Child(ide, "dhEmi");
    char key[64];
    // A dhEmi starting 2026-03 gives "26" from offset 2 and "03" from offset 5; one shorter than 7
    // characters gives "00" twice. Series 1 is padded to "001" and number 42 to "000000042". The
    // last digit is the batch's own cDV, not a computed one.
    snprintf(key, sizeof key, "%s%.2s%.2s%s%s%03d%09ld%s%s%s", Child(ide, "cUF").c_str(),
             dh.size() >= 7 ? dh.c_str() + 2 : "00", dh.size() >= 7 ? dh.c_str() + 5 : "00",
             Child(inf.child("emit"), "CNPJ").c_str(), Child(ide, "mod").c_str(), atoi(Child(ide, "serie").c_str()),
             atol(Child(ide, "nNF").c_str()), Child(env, "tpEmis").c_str(), Child(ide, "cNF").c_str(),
             Child(ide, "cDV").c_str());
    return key;
}

std::string Receipt(const std::string& inner) {
    return std::string(kDecl) + "<retConsReciNFe versao=\"3.10\"><tpAmb>2</tpAmb><verAplic>SIM-1.0</verAplic>" +
           inner + "</retConsReciNFe>";
}

}  // namespace

// Leaves *mode untouched when the name is not known, so a caller must look at the result first.
bool ParseOobjMode(const std::string& name, OobjMode* mode) {
    const int i = NameIndex(kModeNames, sizeof kModeNames / sizeof kModeNames[0], name);
    if (i >= 0) *mode = static_cast<OobjMode>(i);
    return i >= 0;
}

// A request needs a known prefix, at least one character after it and the ending ".xml". The first
// letter is raised after "resp" is put in front: lotenfce-12.xml gives respLotenfce-12.xml.
std::string OobjReplyName(const std::string& request) {
    for (const char* prefix : kPrefixes) {
        const std::string p(prefix);
        if (request.compare(0, p.size(), p) == 0 && request.size() > p.size() + 4 &&
            request.compare(request.size() - 4, 4, ".xml") == 0) {
            std::string reply = "resp" + request;
            reply[4] = static_cast<char>(reply[4] - 'a' + 'A');
            return reply;
        }
    }
    return "";
}

// The request kind comes from the file name alone: what is neither a sale nor a cancel is answered
// as an inutilizacao. The content is read only to rebuild the key of a sale.
std::string OobjAnswer(OobjMode mode, const std::string& name, const std::string& content, int serial) {
    const bool sale = name.rfind("lotenfce-", 0) == 0, cancel = name.rfind("loteEventonfce-", 0) == 0;
    const bool inner = mode != OobjMode::kMissing;
    char prot[32];
    // Serial 7 gives 135260000000007: the fixed seven digits, then the serial padded to eight.
    snprintf(prot, sizeof prot, "1352600%08d", serial);
    switch (mode) {
    case OobjMode::kAccept:
    case OobjMode::kReject:
    case OobjMode::kMissing:
    case OobjMode::kHalf: {
        // Only kReject turns the result into a refusal. kHalf gets the full accept text here, and
        // Poll does the cutting.
        const bool ok = mode != OobjMode::kReject;
        if (sale) {
            // Without its protNFe a sale's answer has the same text as the kContingency one.
            if (!inner) return Receipt("<cStat>104</cStat><xMotivo>Lote processado</xMotivo>");
            std::string s = "<cStat>104</cStat><xMotivo>Lote processado</xMotivo><protNFe versao=\"3.10\"><infProt>"
                            "<tpAmb>2</tpAmb><verAplic>SIM-1.0</verAplic><chNFe>" + BatchKey(content) +
                            "</chNFe><dhRecbto>" + ReplyDateTime() + "</dhRecbto>";
            if (ok) s += std::string("<nProt>") + prot + "</nProt><digVal>U2ltdWxhZG8=</digVal>";
            s += ok ? "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
                    : "<cStat>539</cStat><xMotivo>Rejeicao: Duplicidade de NF-e</xMotivo>";
            return Receipt(s + "</infProt></protNFe>");
        }
        if (cancel) {
            std::string s = std::string(kDecl) + "<retEvento versao=\"1.00\">";
            if (inner)
                s += std::string("<infEvento><tpAmb>2</tpAmb><verAplic>SIM-1.0</verAplic><cOrgao>35</cOrgao>") +
                     (ok ? "<cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo>"
                         : "<cStat>573</cStat><xMotivo>Rejeicao: Duplicidade de evento</xMotivo>") +
                     "<nProt>" + prot + "</nProt></infEvento>";
            return s + "</retEvento>";
        }
        std::string s = std::string(kDecl) + "<retInutNFe versao=\"3.10\">";
        if (inner)
            s += std::string("<infInut><tpAmb>2</tpAmb><verAplic>SIM-1.0</verAplic>") +
                 (ok ? "<cStat>102</cStat><xMotivo>Inutilizacao de numero homologado</xMotivo>"
                     : "<cStat>563</cStat><xMotivo>Rejeicao: Ja existe pedido de inutilizacao</xMotivo>") +
                 "</infInut>";
        return s + "</retInutNFe>";
    }
    // From here on the answer ignores the request's kind, so a cancel can also receive a
    // retConsReciNFe.
    case OobjMode::kContingency:
        return Receipt("<cStat>104</cStat><xMotivo>Lote processado</xMotivo>");
    case OobjMode::kProcessing:
        return Receipt("<cStat>105</cStat><xMotivo>Lote em processamento</xMotivo>");
    case OobjMode::kStatus:
        return std::string(kDecl) + "<retConsStatServ versao=\"3.10\"><tpAmb>2</tpAmb><cStat>107</cStat>"
                                    "<xMotivo>Servico em Operacao</xMotivo></retConsStatServ>";
    case OobjMode::kUnknownRoot:
        return std::string(kDecl) + "<resposta><cStat>100</cStat></resposta>";
    case OobjMode::kGarbage:
        return "ERRO: agente sem resposta valida";
    case OobjMode::kSilence:
        break;
    }
    return "";
}

OobjAgent::OobjAgent(std::string input, std::string output, std::vector<OobjMode> modes)
    : in_(std::move(input)), out_(std::move(output)), modes_(std::move(modes)) {
    // Poll falls back on the last mode by index size() - 1, so the list must never be empty.
    if (modes_.empty()) modes_.push_back(OobjMode::kAccept);
}

OobjAgent::~OobjAgent() { Stop(); }

// A second call while the thread exists does nothing. After a Stop the agent can be started again,
// and it goes on in the mode list where it was, since next_ is not reset.
void OobjAgent::Start() {
    if (thread_.joinable()) return;
    stopping_ = false;
    thread_ = std::thread([this] { Run(); });
}

// The lock is released before the join because Run has to take mu_ to see the flag; joining with
// it held would deadlock. A repeated call finds nothing to join, which lets the destructor follow
// an explicit Stop.
void OobjAgent::Stop() {
    {
        std::lock_guard<std::mutex> lock(mu_);
        stopping_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
}

std::vector<OobjRequest> OobjAgent::Requests() const {
    std::lock_guard<std::mutex> lock(mu_);
    return requests_;
}

// Counts from the agent's construction, not from the call, so requests already taken satisfy it at
// once. The result is false when the time runs out first.
bool OobjAgent::WaitForRequests(size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return requests_.size() >= count; });
}

void OobjAgent::Run() {
    std::unique_lock<std::mutex> lock(mu_);
    while (!stopping_) {
        // Poll locks mu_ itself and the mutex is not recursive, so it has to run unlocked. This
        // also lets callers read the log during file work.
        lock.unlock();
        Poll();
        lock.lock();
        // Stop cuts this pause short; otherwise the folder is looked at again after 20 ms.
        cv_.wait_for(lock, std::chrono::milliseconds(20), [&] { return stopping_; });
    }
}

void OobjAgent::WriteWhole(const std::string& name, const std::string& text) {
    const std::string hidden = out_ + "/." + name + ".part";
    {
        // The inner scope closes the stream, and so flushes it, before the rename makes the file
        // visible under its final name.
        std::ofstream f(hidden, std::ios::binary | std::ios::trunc);
        f << text;
    }
    rename(hidden.c_str(), (out_ + "/" + name).c_str());
}

void OobjAgent::Poll() {
    const long long now = MonoMs();
    // The index moves only when nothing was erased, because an erase shifts the next entry into
    // the same place.
    for (size_t i = 0; i < pending_.size();) {
        if (pending_[i].dueMs <= now) {
            WriteWhole(pending_[i].name, pending_[i].text);
            pending_.erase(pending_.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    std::vector<std::string> names;
    if (DIR* d = opendir(in_.c_str())) {
        while (dirent* e = readdir(d)) names.push_back(e->d_name);
        closedir(d);
    }
    std::set<std::string> present(names.begin(), names.end());
    // A silenced file that has disappeared is forgotten here, so a later file of the same name
    // counts as a new request.
    for (auto it = left_.begin(); it != left_.end();) it = present.count(*it) ? std::next(it) : left_.erase(it);
    // The names come in the directory's order, which is not sorted, so several requests found in
    // one pass use up the modes in that order.
    for (const std::string& name : names) {
        const std::string reply = OobjReplyName(name);
        if (reply.empty() || left_.count(name)) continue;
        const std::string path = in_ + "/" + name;
        std::ifstream f(path, std::ios::binary);
        if (!f) continue;
        std::ostringstream s;
        s << f.rdbuf();
        // With the modes reject,accept the first request is rejected and every later one accepted.
        // A silent request uses up its mode too.
        const OobjMode mode = modes_[next_ < modes_.size() ? next_ : modes_.size() - 1];
        ++next_;
        {
            std::lock_guard<std::mutex> lock(mu_);
            requests_.push_back({name, s.str()});
        }
        cv_.notify_all();
        if (mode == OobjMode::kSilence) {
            left_.insert(name);
            continue;
        }
        unlink(path.c_str());
        // next_ was already raised, so the first request has serial 1.
        const std::string answer = OobjAnswer(mode, name, s.str(), static_cast<int>(next_));
        if (mode == OobjMode::kHalf) {
            // Written straight under the final name so that a reader can catch the incomplete
            // file. The whole text replaces it by rename on the first pass at least 1000 ms later.
            std::ofstream half(out_ + "/" + reply, std::ios::binary | std::ios::trunc);
            half << answer.substr(0, answer.size() / 2);
            pending_.push_back({MonoMs() + 1000, reply, answer});
        } else {
            WriteWhole(reply, answer);
        }
    }
}

namespace {

int RunOobj(const std::vector<std::string>& args) {
    std::string in, out;
    std::vector<OobjMode> modes;
    for (size_t i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--in" && hasValue) {
            in = args[++i];
        } else if (args[i] == "--out" && hasValue) {
            out = args[++i];
        } else if (args[i] == "--answers" && hasValue) {
            std::vector<int> list;
            std::string bad;
            if (!ParseNameList(args[++i], kModeNames, sizeof kModeNames / sizeof kModeNames[0], &list, &bad)) {
                std::cerr << "orvan-integrator-sim oobj: unknown answer: " << bad << "\n";
                return 2;
            }
            // The modes are appended, so a repeated --answers extends the list instead of
            // replacing it.
            for (int m : list) modes.push_back(static_cast<OobjMode>(m));
        } else {
            std::cerr << "orvan-integrator-sim oobj: unknown option: " << args[i] << "\n";
            return 2;
        }
    }
    if (in.empty() || out.empty()) {
        std::cerr << "orvan-integrator-sim oobj: --in and --out are needed\n";
        return 2;
    }
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Blocked before the agent starts, because a new thread inherits the mask. Otherwise a signal
    // could reach the worker and end the process instead of waking sigwait.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    OobjAgent agent(in, out, modes);
    agent.Start();
    std::cout << "watching " << in << std::endl;
    int sig = 0;
    sigwait(&signals, &sig);
    agent.Stop();
    // Printed after Stop has joined the worker, so no request can be added any more.
    for (const OobjRequest& r : agent.Requests()) std::cout << r.name << "\n" << r.content << "\n";
    return 0;
}

}  // namespace

const Role& OobjRole() {
    static const Role role = {
        "oobj",
        "  --in DIR --out DIR   the agent's input and output folders (needed)\n"
        "  --answers M,M,...    one per request, the last repeating (default accept): accept,\n"
        "                       reject, contingency, processing, status, unknown, missing,\n"
        "                       garbage, half, silence\n"
        "  (no TCP; runs until SIGINT / SIGTERM, then prints every request taken)\n",
        RunOobj};
    return role;
}

}  // namespace orvan::sim

// The frame every entry point shares: name line, argument line, automatic
// port handling around the call, result line.
#pragma once

#include <initializer_list>
#include <string>

#include "core/orvanlink.h"

namespace orvan {

// A caller text that may be null, for the argument lines.
inline const char* Arg(const char* text) { return text != nullptr ? text : "(null)"; }

// "HLI <name>"
inline void LogName(const char* name) { clsOrvanlink.vLogf("HLI %s", name); }

// Argument line of texts: "HLI {"%s", "%s", ...}", one quoted text per argument.
inline void LogTexts(std::initializer_list<const char*> args) {
    if (clsOrvanlink.iLogLevel == 0) return;
    std::string line = "HLI {";
    const char* sep = "";
    for (const char* a : args) {
        line.append(sep).append("\"").append(Arg(a)).append("\"");
        sep = ", ";
    }
    line.append("}");
    if (line.size() >= LOG_BUFFER_SIZE) line.resize(LOG_BUFFER_SIZE - 1);
    clsOrvanlink.vLog(line.c_str());
}

// Result line "HLO {"%d"}"; returns the result.
inline int LogResult(int result) {
    clsOrvanlink.vLogf("HLO {\"%d\"}", result);
    return result;
}

// Result line with the text returned in the caller's buffer.
inline int LogResultText(int result, const char* text) {
    clsOrvanlink.vLogf("HLO {\"%d\", \"%s\"}", result, Arg(text));
    return result;
}

// Transport results (0 sent) become 1 for success, 0 for failure.
inline int Sent(int transportResult) { return transportResult == 0 ? 1 : 0; }

// Runs a printing or status call with the port opened around it when
// AbreFechaAuto is on; the port is closed again before the result is logged.
template <typename Call>
int WithPort(Call call) {
    clsOrvanlink.OpenClosePortAuto(true);
    int rc = call();
    clsOrvanlink.OpenClosePortAuto(false);
    return rc;
}

}  // namespace orvan

// The frame every entry point shares: name line, argument line, automatic
// port handling around the call, result line.
#pragma once

#include "core/orvanlink.h"

namespace orvan {

// A caller text that may be null, for the argument lines.
inline const char* Arg(const char* text) { return text != nullptr ? text : "(null)"; }

// "HLI <name>"
inline void LogName(const char* name) { clsOrvanlink.vLogf("HLI %s", name); }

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

// Opens the port for the length of a printing or status call when
// AbreFechaAuto is on, and closes it afterwards.
class PortBracket {
public:
    PortBracket() { clsOrvanlink.OpenClosePortAuto(true); }
    ~PortBracket() { clsOrvanlink.OpenClosePortAuto(false); }
    PortBracket(const PortBracket&) = delete;
    PortBracket& operator=(const PortBracket&) = delete;
};

}  // namespace orvan

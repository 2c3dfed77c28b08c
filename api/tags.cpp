// Tag-language text entry points.
#include "api/export.h"
#include "api/frame.h"

using namespace orvan;

namespace {

const char* Text(const unsigned char* text) { return Arg(reinterpret_cast<const char*>(text)); }

}  // namespace

extern "C" {

int ImprimeTextoTag(const unsigned char* texto) {
    LogName("ImprimeTextoTag");
    clsOrvanlink.vLogf("HLI {\"%s\"}", Text(texto));
    return LogResult(WithPort([&] { return Sent(clsOrvanlink.dwImprimeTextoTag(texto)); }));
}

// Only in the relocatable object: the version script keeps it out of the
// shared library.
int ImprimeTextoTagEX(const unsigned char* texto) {
    LogName("ImprimeTextoTagEX");
    clsOrvanlink.vLogf("HLI {\"%s\"}", Text(texto));
    return LogResult(WithPort([&] { return Sent(clsOrvanlink.dwImprimeTextoTagEX(texto)); }));
}

}  // extern "C"

// The four-character tag translation, which works in place: its output may
// never outgrow its input.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/orvanlink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    const size_t length = strlen(text.data());
    int out = -1;
    clsOrvanlink.vFormatPrintLineNF(text.data(), &out);
    if (out < 0 || static_cast<size_t>(out) > length) abort();
    return 0;
}

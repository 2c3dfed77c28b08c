// The PAPERLESS and TECNOSPEED reply readers, which take what a service (or
// anything listening in its place) sends: the first byte chooses the reader.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "integrators/paperless.h"
#include "integrators/tecnospeed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        orvan::paperless::Reply r;
        const std::string z = text.c_str();  // the exchange hands over a NUL-ended text
        if (orvan::paperless::ReadReply(z.c_str(), &r)) {
            if (r.code < 0 || r.code > 99) abort();
            for (const std::string& f : r.fields)
                if (f.empty() || f.find('\t') != std::string::npos || f.find("*@@*") != std::string::npos) abort();
        }
        return 0;
    }
    orvan::tecnospeed::HttpReply r;
    const char* why = nullptr;
    if (orvan::tecnospeed::ReadReply(text.data(), text.size(), &r, &why) == 1) {
        if (r.line.find_first_of("\r\n") != std::string::npos) abort();
        orvan::tecnospeed::SplitLine(r.line);
    } else if (why == nullptr) {
        abort();
    }
    return 0;
}

// The tag-language formatter on any text. Besides the sanitizers' checks, the
// bounded output must agree with itself: a translation that fits in L bytes
// gives the same bytes with a capacity of exactly L and fails with L - 1.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/orvanlink.h"

namespace {

int Translate(const std::vector<unsigned char>& text, unsigned char* out, size_t capacity, int* length) {
    // The stored barcode settings change with <code128c>; each run starts alike.
    clsOrvanlink.iBarcodeHeight = clsOrvanlink.iBarcodeWidth = clsOrvanlink.iBarcodeHRI = 0;
    return clsOrvanlink.vFormatPrintLineTag(text.data(), out, length, capacity);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<unsigned char> first(TAG_BUFFER_SIZE), second(TAG_BUFFER_SIZE);
    std::vector<unsigned char> text(data, data + size);
    text.push_back(0);

    int length = -1;
    int rc = Translate(text, first.data(), first.size(), &length);
    if (length < 0 || static_cast<size_t>(length) > first.size()) abort();
    if (rc != COrvanlink::kTagOk) return 0;
    if (length < 1 || first[static_cast<size_t>(length) - 1] != 0x0A) abort();  // the final LF

    int again = -1;
    if (Translate(text, second.data(), static_cast<size_t>(length), &again) != COrvanlink::kTagOk) abort();
    if (again != length || memcmp(first.data(), second.data(), static_cast<size_t>(length)) != 0) abort();
    if (Translate(text, second.data(), static_cast<size_t>(length) - 1, &again) != COrvanlink::kTagOutputFull)
        abort();
    return 0;
}

// The BMP reader on any file bytes: it reads only inside them, writes only
// inside its output and builds a command that matches its own head.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/orvanlink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<unsigned char> out(TAG_BUFFER_SIZE);
    // An exact-size copy, so that any read past the file is caught.
    std::vector<unsigned char> file(data, data + size);
    int length = -1;
    int rc = clsOrvanlink.iBuildBmpCommand(file.data(), file.size(), out.data(), out.size(), &length);
    if (rc != COrvanlink::kBmpOk) return length == 0 ? 0 : (abort(), 0);
    // GS 8 L: the declared size is the raster plus 10, and the raster is
    // (width + 7) / 8 bytes for each of the height rows.
    const size_t declared = out[3] | out[4] << 8 | static_cast<size_t>(out[5]) << 16 | static_cast<size_t>(out[6]) << 24;
    const size_t w = out[13] | out[14] << 8, h = out[15] | out[16] << 8;
    if (declared != (w + 7) / 8 * h + 10 || static_cast<size_t>(length) != declared - 10 + 24) abort();
    return 0;
}

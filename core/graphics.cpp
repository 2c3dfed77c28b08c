// Monochrome BMP files as raster graphics, and QR codes written as BMP files.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <qrencode.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/orvanlink.h"
#include "core/tag_writer.h"

using namespace orvan;

namespace {

constexpr size_t kBmpHeader = 54;
constexpr size_t kHeadSize = 17;
constexpr size_t kTailSize = 7;
constexpr unsigned long kMaxSide = 65535;
// The command must fit the formatter's buffer, so that every image that
// prints alone also prints inside a tag text.
constexpr size_t kMaxRaster = TAG_BUFFER_SIZE - kHeadSize - kTailSize;
// No usable file needs more than its header, two palette entries and rows
// padded by at most 3 bytes each; the rest of a file is never read.
constexpr size_t kMaxFileBytes = kBmpHeader + 8 + kMaxRaster + 3 * kMaxSide;

const unsigned char kPrintGraphic[kTailSize] = {0x1D, 0x28, 0x4C, 0x02, 0x00, 0x30, 0x32};

// Reads a regular file, at most limit bytes of it. FIFOs and devices are
// refused: they could hold the call forever.
bool ReadRegularFile(const char* path, size_t limit, std::vector<unsigned char>& bytes) {
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    size_t want = static_cast<size_t>(st.st_size) < limit ? static_cast<size_t>(st.st_size) : limit;
    bytes.resize(want);
    size_t got = 0;
    while (got < want) {
        ssize_t n = read(fd, bytes.data() + got, want - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    bytes.resize(got);
    return true;
}

void PutLE32(unsigned char* p, long v) {
    const unsigned long u = static_cast<unsigned long>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(u >> (8 * i));
}

void PutLE16(unsigned char* p, unsigned v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

}  // namespace

long COrvanlink::getImageInfo(const unsigned char* file, size_t size, size_t position, int count) {
    if (file == nullptr || count < 1 || count > 4 || position > size || size - position < static_cast<size_t>(count))
        return -1;
    unsigned long v = 0;
    for (int i = count - 1; i >= 0; --i) v = (v << 8) | file[position + static_cast<size_t>(i)];
    return static_cast<long>(v);
}

int COrvanlink::iBuildBmpCommand(const unsigned char* file, size_t size, unsigned char* out, size_t capacity,
                                 int* outLength) {
    if (outLength != nullptr) *outLength = 0;
    if (file == nullptr || size < kBmpHeader + 4) return kBmpUnusable;
    const long width = getImageInfo(file, size, 18, 4);
    const long height = getImageInfo(file, size, 22, 4);
    long colours = getImageInfo(file, size, 46, 4);
    const bool blackFirst = getImageInfo(file, size, 54, 4) == 0;
    if (colours == 0) colours = 2;
    if (colours > 2) return kBmpUnusable;
    if (width < 1 || height < 1 || static_cast<unsigned long>(width) > kMaxSide ||
        static_cast<unsigned long>(height) > kMaxSide)
        return kBmpUnusable;
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    const size_t rowBytes = (w + 7) / 8;
    const size_t stride = (rowBytes + 3) & ~static_cast<size_t>(3);
    const size_t raster = rowBytes * h;
    if (raster > kMaxRaster) return kBmpUnusable;
    if (out == nullptr || capacity < kHeadSize + raster + kTailSize) return kBmpNoRoom;

    TagWriter o(out, capacity);
    const size_t p = raster + 10;
    o.Put({0x1D, 0x38, 0x4C, static_cast<unsigned char>(p), static_cast<unsigned char>(p >> 8),
           static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 24), 0x30, 0x70, 0x30, 0x01, 0x01,
           0x31, static_cast<unsigned char>(w), static_cast<unsigned char>(w >> 8), static_cast<unsigned char>(h),
           static_cast<unsigned char>(h >> 8)});
    const size_t rowsAt = kBmpHeader + 4 * static_cast<size_t>(colours);
    for (size_t r = 0; r < h; ++r) {
        unsigned char* row = o.end();
        memset(row, 0, rowBytes);
        // Rows are stored bottom-up; a file that ends early leaves the rest blank.
        const size_t at = rowsAt + (h - 1 - r) * stride;
        const size_t have = at < size ? (size - at < rowBytes ? size - at : rowBytes) : 0;
        // Bits past the width go out as the file has them; the printer ignores them.
        for (size_t i = 0; i < have; ++i) row[i] = blackFirst ? static_cast<unsigned char>(~file[at + i]) : file[at + i];
        o.Advance(rowBytes);
    }
    o.Put(kPrintGraphic, sizeof kPrintGraphic);
    if (o.full()) return kBmpNoRoom;
    if (outLength != nullptr) *outLength = static_cast<int>(o.size());
    return kBmpOk;
}

int COrvanlink::iReadBmpCommand(const char* path, unsigned char* out, size_t capacity, int* outLength) {
    if (outLength != nullptr) *outLength = 0;
    std::vector<unsigned char> file;
    if (path == nullptr || !ReadRegularFile(path, kMaxFileBytes, file)) return kBmpUnusable;
    return iBuildBmpCommand(file.data(), file.size(), out, capacity, outLength);
}

unsigned COrvanlink::dwImprimeBMP(const char* path, int mode, unsigned char* out, int* outLength, size_t capacity) {
    if (outLength != nullptr) *outLength = 0;
    if (mode != 0 && mode != 1) return 0;
    int length = 0;
    unsigned char* target = mode == 1 ? out : pucTagBuffer;
    int rc = iReadBmpCommand(path, target, mode == 1 ? capacity : TAG_BUFFER_SIZE, &length);
    if (rc != kBmpOk) {
        vLogf("Arquivo BMP %s nao pode ser impresso", path != nullptr ? path : "(null)");
        return 0;
    }
    if (mode == 1) {
        if (outLength != nullptr) *outLength = length;
        return 1;
    }
    // Stop at the first piece that did not go out: raster bytes without their
    // head would print as text.
    const int raster = length - static_cast<int>(kHeadSize + kTailSize);
    if (dwSendCommand(target, static_cast<int>(kHeadSize)) != 1) return 0;
    if (dwSendCommand(target + kHeadSize, raster) != 1) return 0;
    return dwSendCommand(target + kHeadSize + raster, static_cast<int>(kTailSize)) == 1 ? 1 : 0;
}

unsigned COrvanlink::dwGerarQRCodeArquivo(const char* path, const char* text) {
    if (path == nullptr || text == nullptr) return 0;
    QRcode* qr = QRcode_encodeString(text, 0, QR_ECLEVEL_H, QR_MODE_8, 1);
    if (qr == nullptr) return 0;
    constexpr int kMaxModules = 177;
    const int m = qr->width;
    if (m < 1 || m > kMaxModules) {
        QRcode_free(qr);
        return 0;
    }
    const long side = 8L * m;
    const long rowBytes = 3 * side;  // 24 bits a pixel; 24M is a multiple of 4
    const long pixelBytes = rowBytes * side;

    unsigned char header[kBmpHeader] = {'B', 'M'};
    PutLE32(header + 2, static_cast<long>(kBmpHeader) + pixelBytes);
    PutLE32(header + 10, static_cast<long>(kBmpHeader));
    PutLE32(header + 14, 40);
    PutLE32(header + 18, side);
    PutLE32(header + 22, -side);  // top-down rows
    PutLE16(header + 26, 1);
    PutLE16(header + 28, 24);

    FILE* f = fopen(path, "wb");
    if (f == nullptr) {
        QRcode_free(qr);
        return 0;
    }
    // Only a regular file that this call wrote is removed after a failure.
    struct stat st;
    const bool regular = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    bool ok = fwrite(header, 1, sizeof header, f) == sizeof header;
    // Each module row is eight equal pixel rows; one is built and written eight times.
    unsigned char row[3 * 8 * kMaxModules];
    for (int y = 0; ok && y < m; ++y) {
        for (int x = 0; x < m; ++x) {
            const bool dark = (qr->data[y * m + x] & 0x01) != 0;
            memset(row + 24 * x, dark ? 0x00 : 0xFF, 24);
        }
        for (int k = 0; ok && k < 8; ++k) ok = fwrite(row, 1, static_cast<size_t>(rowBytes), f) == static_cast<size_t>(rowBytes);
    }
    if (fclose(f) != 0) ok = false;
    QRcode_free(qr);
    if (!ok) {
        // A cut image must not be taken for a good one.
        if (regular) remove(path);
        vLogf("Arquivo de QR Code %s nao foi gravado por inteiro", path);
        return 0;
    }
    return 1;
}

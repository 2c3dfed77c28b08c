// One-dimensional barcodes, PDF417 and QR symbols printed from a caller's
// arguments, and the stored barcode settings they share with the tag text.
#include <cstring>

#include "core/orvanlink.h"
#include "transport/serial.h"

namespace {

constexpr unsigned char kReady = 0x12;
constexpr int kCode128 = 73;
// Largest data each count byte (or pair) can announce.
constexpr size_t kMaxCounted = 255;
constexpr size_t kMaxCode128 = 255 - 2;     // the count includes "{B"
constexpr size_t kMaxPdf417 = 255 - 3;      // one-byte pL, pH fixed at 0
constexpr size_t kMaxQrCode = 65535 - 3;    // pL pH

const unsigned char kCentre[3] = {0x1B, 0x61, 0x01};
const unsigned char kLeft[3] = {0x1B, 0x61, 0x00};

// Sends piece after piece; after the first failure nothing more goes out, as
// the rest would reach the printer without its beginning.
class Sender {
public:
    void operator()(const unsigned char* bytes, size_t n) {
        if (ok_ && n != 0) ok_ = _iSerial_Send_Buffer(bytes, static_cast<int>(n)) == 0;
    }
    template <size_t N>
    void operator()(const unsigned char (&bytes)[N]) { (*this)(bytes, N); }
    void operator()(const char* text, size_t n) { (*this)(reinterpret_cast<const unsigned char*>(text), n); }
    int Result() const { return ok_ ? 1 : 0; }

private:
    bool ok_ = true;
};

// No recovery here: a printer that is not ready gets nothing.
bool SymbolPrinterReady(COrvanlink& core) {
    if (core.bAgente) {
        core.ucStatus[0] = kReady;
    } else {
        core.dwVerificaEstado(2);
    }
    return core.ucStatus[0] == kReady;
}

unsigned char Byte(int v) { return static_cast<unsigned char>(v); }

}  // namespace

int COrvanlink::dwConfiguraCodigoBarras(int height, int width, int hriPosition, int hriFont, int margin) {
    int result = 1;
    if (height < 1 || height > 255) result = -3;
    if (width < 0 || width > 2) result = -4;
    if (hriPosition < 0 || hriPosition > 3) result = -5;
    if (hriFont < 0 || hriFont > 1) result = -6;
    if (margin < 0 || margin > 575) result = -7;
    // Stored even when a check failed: callers rely on the values they gave.
    iBarcodeHeight = height;
    // Wraps like the 32-bit field it is; a plain + 1 overflows for INT_MAX.
    iBarcodeWidth = static_cast<int>(static_cast<unsigned>(width) + 1u);
    iBarcodeHRI = hriPosition;
    iBarcodeHRIFont = hriFont;
    return result;
}

int COrvanlink::dwImprimeCodigoBarrasEX(int symbology, const char* data) {
    if (iBarcodeHeight == 0 || iBarcodeWidth == 0) return -2;
    if (data == nullptr) return -2;
    const size_t n = strlen(data);
    const bool code128 = symbology == kCode128;
    const bool counted = symbology > 64;
    if ((code128 && n > kMaxCode128) || (counted && n > kMaxCounted)) return -2;
    if (!SymbolPrinterReady(*this)) return 0;

    Sender send;
    send(kCentre);
    const unsigned char height[3] = {0x1D, 0x68, Byte(iBarcodeHeight)};
    const unsigned char width[3] = {0x1D, 0x77, Byte(iBarcodeWidth)};
    const unsigned char hri[3] = {0x1D, 0x48, Byte(iBarcodeHRI)};
    const unsigned char select[3] = {0x1D, 0x6B, Byte(symbology)};
    send(height);
    send(width);
    send(hri);
    send(select);
    if (code128) {
        const unsigned char count[3] = {Byte(static_cast<int>(n) + 2), 0x7B, 0x42};  // code set B
        send(count);
    } else if (counted) {
        const unsigned char count[1] = {Byte(static_cast<int>(n))};
        send(count);
    }
    send(data, n);
    const unsigned char lf[1] = {0x0A};
    send(lf);
    send(kLeft);
    return send.Result();
}

int COrvanlink::dwImprimeCodigoBarrasPDF(int level, int rowHeight, int moduleWidth, int columns,
                                         const char* data) {
    if (rowHeight < 2 || rowHeight > 8 || moduleWidth < 2 || moduleWidth > 8 || columns < 0 || columns > 48 ||
        level < 0 || level > 8)
        return -2;
    if (data == nullptr) return -2;
    const size_t n = strlen(data);
    if (n > kMaxPdf417) return -2;
    if (!SymbolPrinterReady(*this)) return 0;

    Sender send;
    send(kCentre);
    const unsigned char store[8] = {0x1D, 0x28, 0x6B, Byte(static_cast<int>(n) + 3), 0x00, 0x30, 0x50, 0x30};
    send(store);
    send(data, n);
    const unsigned char cols[8] = {0x1D, 0x28, 0x6B, 0x03, 0x00, 0x30, 0x41, Byte(columns)};
    const unsigned char width[8] = {0x1D, 0x28, 0x6B, 0x03, 0x00, 0x30, 0x43, Byte(moduleWidth)};
    const unsigned char height[8] = {0x1D, 0x28, 0x6B, 0x03, 0x00, 0x30, 0x44, Byte(rowHeight)};
    const unsigned char correction[9] = {0x1D, 0x28, 0x6B, 0x04, 0x00, 0x30, 0x45, 0x30, Byte(0x30 + level)};
    static const unsigned char print[8] = {0x1D, 0x28, 0x6B, 0x03, 0x00, 0x30, 0x51, 0x30};
    send(cols);
    send(width);
    send(height);
    send(correction);
    send(print);
    send(kLeft);
    return send.Result();
}

int COrvanlink::dwImprimeCodigoBarrasQRCode(int level, int moduleSize, int model, int version, int mode,
                                            const char* data) {
    if (level < 0 || level > 3 || moduleSize < 1 || moduleSize > 127) return -2;
    // Checked for the caller's sake; the printer is always given model 2.
    if (model < 0 || model > 1 || version < 1 || version > 40 || mode < 0 || mode > 3) return -2;
    if (data == nullptr) return -2;
    const size_t n = strlen(data);
    if (n > kMaxQrCode) return -2;
    if (moduleSize > 16) moduleSize = 16;
    if (!SymbolPrinterReady(*this)) return 0;

    Sender send;
    send(kCentre);
    static const unsigned char model2[9] = {0x1D, 0x28, 0x6B, 0x04, 0x00, 0x31, 0x41, 0x32, 0x00};
    const unsigned char size[8] = {0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x43, Byte(moduleSize)};
    const unsigned char correction[8] = {0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x45, Byte(0x30 + level)};
    const size_t count = n + 3;
    const unsigned char store[8] = {0x1D, 0x28, 0x6B, Byte(static_cast<int>(count & 0xFF)),
                                    Byte(static_cast<int>(count >> 8)), 0x31, 0x50, 0x30};
    static const unsigned char print[9] = {0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x51, 0x30, 0x0A};
    send(model2);
    send(size);
    send(correction);
    send(store);
    send(data, n);
    send(print);
    send(kLeft);
    return send.Result();
}

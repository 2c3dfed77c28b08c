// Text with four-character tags, attribute text, cut, drawer and raw commands.
#include <cctype>
#include <cstring>

#include "core/orvanlink.h"
#include "transport/serial.h"

namespace {

// Longest text dwImprimeTexto takes, in bytes without the terminator: 4096 is sent, 4097 is
// refused.
constexpr size_t kTextWorkSize = 4096;
constexpr int kCommandPiece = 20480;

// Both print methods send this ahead of the text and ignore its result, so their return value
// speaks for the text alone.
const unsigned char kCodeTable1252[3] = {0x1B, 0x74, 0x10};

// Sends a fixed command; the transport result.
template <size_t N>
int Send(const unsigned char (&bytes)[N]) {
    return _iSerial_Send_Buffer(bytes, static_cast<int>(N));
}

}  // namespace

// Converts tags in place: <A?> turns an attribute on, <D?> turns it off. The output may hold zero
// bytes and gets no new terminator, so only outLength tells where it ends. "<AN>Oi<DN>" goes from
// 10 characters to 3 + 2 + 3 = 8 bytes, the last one zero.
void COrvanlink::vFormatPrintLineNF(char* text, int* outLength) {
    if (text == nullptr) {
        if (outLength != nullptr) *outLength = 0;
        return;
    }
    size_t len = strlen(text);
    size_t out = 0;
    unsigned char size = 0;  // GS ! m, kept across the tags of this text
    for (size_t i = 0; i < len;) {
        // The length test comes before text[i + 3] is read, so an unfinished tag such as "<AN" at
        // the end stays plain text.
        if (text[i] == '<' && i + 4 <= len && text[i + 3] == '>') {
            char on = static_cast<char>(toupper(static_cast<unsigned char>(text[i + 1])));
            char what = static_cast<char>(toupper(static_cast<unsigned char>(text[i + 2])));
            unsigned char cmd[3] = {0, 0, 0};
            bool known = on == 'A' || on == 'D';
            bool set = on == 'A';
            if (known) {
                switch (what) {
                    case 'A':
                    case 'L': {
                        // A and L share one size byte, so every change resends both bits: <AA><AL>
                        // sends 0x01 then 0x11, and a following <DA> sends 0x10, which leaves L
                        // on.
                        unsigned char bit = what == 'A' ? 0x01 : 0x10;
                        size = set ? (size | bit) : (size & ~bit);
                        cmd[0] = 0x1D, cmd[1] = 0x21, cmd[2] = size;
                        break;
                    }
                    case 'C': cmd[0] = 0x1B, cmd[1] = 0x4D, cmd[2] = set; break;
                    case 'I': cmd[0] = 0x1D, cmd[1] = 0x42, cmd[2] = set; break;
                    case 'N': cmd[0] = 0x1B, cmd[1] = 0x45, cmd[2] = set; break;
                    case 'S': cmd[0] = 0x1B, cmd[1] = 0x2D, cmd[2] = set; break;
                    default: known = false;
                }
            }
            if (known) {
                // Three bytes replace four characters: the output never outgrows the text.
                memcpy(text + out, cmd, 3);
                out += 3;
                i += 4;
                continue;
            }
        }
        // Advances by one byte only, so in "<<AN>" the first '<' is printed and the tag after it
        // is still found.
        text[out++] = text[i++];
    }
    if (outLength != nullptr) *outLength = static_cast<int>(out);
}

// Returns 1 when the text is refused, otherwise the transport result; this is the reverse of
// dwSendCommand, where 1 is success.
int COrvanlink::dwImprimeTexto(const char* text) {
    if (text == nullptr) return 1;
    size_t len = strlen(text);
    if (len > kTextWorkSize) {
        vLogf("Texto com %zu caracteres excede o limite de %zu: nada foi enviado", len, kTextWorkSize);
        return 1;
    }
    if (!bAgente && !bPrintPreamble()) return 1;
    Send(kCodeTable1252);
    // The conversion overwrites its input, so it works on a copy; len + 1 brings the terminator
    // that its strlen needs.
    char work[kTextWorkSize + 1];
    memcpy(work, text, len + 1);
    int outLength = 0;
    vFormatPrintLineNF(work, &outLength);
    return _iSerial_Send_Buffer(reinterpret_cast<unsigned char*>(work), outLength);
}

int COrvanlink::dwImprimeTextoEX(const char* text, int condensed, int /*unused*/, int underline,
                                 int doubleWidth, int bold) {
    static const unsigned char kCondOn[3] = {0x1B, 0x4D, 0x01}, kCondOff[3] = {0x1B, 0x4D, 0x00};
    static const unsigned char kUnderOn[3] = {0x1B, 0x2D, 0x01}, kUnderOff[3] = {0x1B, 0x2D, 0x00};
    // Both commands set the whole size byte, so they also clear the bit that an <AA> tag left on.
    static const unsigned char kWideOn[3] = {0x1D, 0x21, 0x10}, kWideOff[3] = {0x1D, 0x21, 0x00};
    static const unsigned char kBoldOn[3] = {0x1B, 0x45, 0x01}, kBoldOff[3] = {0x1B, 0x45, 0x00};
    // The status is queried only when the first two conditions hold; otherwise nothing is asked of
    // the printer.
    if (bAutenticaParcelas && !bAgente && (dwVerificaEstado(2) & 0x40)) vRecupera();
    Send(kCodeTable1252);
    if (condensed == 1) Send(kCondOn);
    if (underline == 1) Send(kUnderOn);
    if (doubleWidth == 1) Send(kWideOn);
    if (bold == 1) Send(kBoldOn);
    const char* t = text != nullptr ? text : "";
    int rc = _iSerial_Send_Buffer(reinterpret_cast<const unsigned char*>(t), static_cast<int>(strlen(t)));
    // Attributes are switched off even if the text failed, so they do not carry over to the next
    // print.
    if (bold == 1) Send(kBoldOff);
    if (doubleWidth == 1) Send(kWideOff);
    if (underline == 1) Send(kUnderOff);
    if (condensed == 1) Send(kCondOff);
    return rc;
}

int COrvanlink::dwCortaPapel() {
    static const unsigned char kCut[4] = {0x1D, 0x56, 0x41, 0x00};
    if (bAutenticaParcelas && !bAgente && (dwVerificaEstado(2) & 0x40)) vRecupera();
    return Send(kCut);
}

int COrvanlink::dwCortaPapelLabel() {
    static const unsigned char kLabel[7] = {0x1C, 0x28, 0x4C, 0x02, 0x00, 0x42, 0x31};
    static const unsigned char kCut[3] = {0x1D, 0x56, 0x31};
    Send(kLabel);
    return Send(kCut);
}

int COrvanlink::dwAcionaGaveta() {
    static const unsigned char kPulse0[5] = {0x1B, 0x70, 0x00, 0x19, 0xFA};
    static const unsigned char kPulse1[5] = {0x1B, 0x70, 0x01, 0x19, 0xFA};
    Send(kPulse0);
    Send(kPulse1);
    return 1;
}

int COrvanlink::dwAvancaPapel(int lines) {
    if (lines < 0) lines = 0;
    // The count travels in one byte: 300 is clamped to 255, where a bare cast would give 44.
    const unsigned char cmd[3] = {0x1B, 0x64, static_cast<unsigned char>(lines > 255 ? 255 : lines)};
    return _iSerial_Send_Buffer(cmd, 3);
}

// Returns 1 when everything was sent and 0 otherwise. A null pointer is accepted only with length
// 0.
int COrvanlink::dwSendCommand(const unsigned char* bytes, int length) {
    if (length < 0 || (bytes == nullptr && length > 0)) return 0;
    if (length <= kCommandPiece) return _iSerial_Send_Buffer(bytes, length) == 0 ? 1 : 0;
    // Stop at the first piece that did not go out: the rest would reach the
    // printer out of context.
    for (int offset = 0; offset < length; offset += kCommandPiece) {
        // The last piece takes what remains: 50000 bytes go out as 20480, 20480 and 9040.
        int piece = length - offset < kCommandPiece ? length - offset : kCommandPiece;
        if (_iSerial_Send_Buffer(bytes + offset, piece) != 0) return 0;
    }
    return 1;
}

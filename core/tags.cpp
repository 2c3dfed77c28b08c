// The formatting-tag language: translation of a tag text into one block of
// printer commands, and printing it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/orvanlink.h"
#include "core/tag_writer.h"
#include "transport/serial.h"
#include "util/text.h"

using namespace orvan;

namespace {

constexpr size_t kMaxTag = 32;            // '<' through '>'
constexpr size_t kCaptureData = CAPTURE_BUFFER_SIZE - 1;
constexpr size_t kMaxCountedData = 255;   // one-byte count
constexpr size_t kMaxCode128Data = 253;   // the count also holds the code set
constexpr size_t kSideTextInput = 2048;
constexpr size_t kSideTextOutput = 1024;
constexpr size_t kPathLength = 1024;

enum class Kind : unsigned char {
    kStyleOn, kStyleOff, kStyleSend, kReverseOn, kReverseOff,
    kAlign, kAlignEnd,
    kFeedOpen, kFeedClose, kSpacingOpen, kSpacingClose, kDrawer, kCut,
    kBmpOpen, kBmpClose, kIbmpOpen, kIbmpClose,
    kBarOpen, kBarOpenQuiet, kBarClose, kBarCloseCounted, kBarDrop, kCode128Close, kCode128cClose,
    kQrOpen, kQrClose, kQrInnerOpen, kQrInnerClose,
    kNothing,
};

struct TagDef {
    std::string_view name;
    Kind kind;
    unsigned char arg;  // style bits, alignment, GS k function or QR inner element
};

enum QrInner : unsigned char { kPageV, kPageH, kModule, kCorrection, kSideText, kQrInnerCount };

constexpr TagDef kTags[] = {
    {"<b>", Kind::kStyleOn, 0x08}, {"</b>", Kind::kStyleOff, 0x08},
    {"<ne>", Kind::kStyleOn, 0x08}, {"</ne>", Kind::kStyleOff, 0x08},
    {"<s>", Kind::kStyleOn, 0x80}, {"</s>", Kind::kStyleOff, 0x80},
    {"<e>", Kind::kStyleOn, 0x20}, {"</e>", Kind::kStyleOff, 0x20},
    {"<da>", Kind::kStyleOn, 0x10}, {"</da>", Kind::kStyleOff, 0x10},
    {"<xl>", Kind::kStyleOn, 0x30}, {"</xl>", Kind::kStyleOff, 0x30},
    {"<c>", Kind::kStyleOn, 0x01}, {"</c>", Kind::kStyleOff, 0x01},
    {"<n>", Kind::kStyleSend, 0},
    {"<modoreverso>", Kind::kReverseOn, 0}, {"</modoreverso>", Kind::kReverseOff, 0},
    {"<ce>", Kind::kAlign, 0x01}, {"</ce>", Kind::kAlignEnd, 0},
    {"<ad>", Kind::kAlign, 0x02}, {"</ad>", Kind::kAlignEnd, 0},
    {"<l>", Kind::kFeedOpen, 0}, {"</l>", Kind::kFeedClose, 0},
    {"<sl>", Kind::kFeedOpen, 0}, {"</sl>", Kind::kFeedClose, 0},
    {"<cespl>", Kind::kSpacingOpen, 0}, {"</cespl>", Kind::kSpacingClose, 0},
    {"<g>", Kind::kDrawer, 0}, {"<gui>", Kind::kCut, 0},
    {"<bmp>", Kind::kBmpOpen, 0}, {"</bmp>", Kind::kBmpClose, 0},
    {"<ibmp>", Kind::kIbmpOpen, 0}, {"</ibmp>", Kind::kIbmpClose, 0},
    {"<upc-a>", Kind::kBarOpen, 0}, {"</upc-a>", Kind::kBarClose, 0x00},
    {"<ean13>", Kind::kBarOpen, 0}, {"</ean13>", Kind::kBarClose, 0x02},
    {"<ean8>", Kind::kBarOpen, 0}, {"</ean8>", Kind::kBarClose, 0x03},
    {"<code39>", Kind::kBarOpen, 0}, {"</code39>", Kind::kBarClose, 0x04},
    {"<code93>", Kind::kBarOpen, 0}, {"</code93>", Kind::kBarCloseCounted, 0x48},
    {"<codabar>", Kind::kBarOpen, 0}, {"</codabar>", Kind::kBarCloseCounted, 0x47},
    {"<i2of5>", Kind::kBarOpen, 0}, {"</i2of5>", Kind::kBarCloseCounted, 0x46},
    {"<s2of5>", Kind::kBarOpen, 0}, {"</s2of5>", Kind::kBarCloseCounted, 0x46},
    {"<pdf>", Kind::kBarOpen, 0}, {"</pdf>", Kind::kBarDrop, 0},
    {"<msi>", Kind::kBarOpenQuiet, 0}, {"</msi>", Kind::kBarDrop, 0},
    {"<code11>", Kind::kBarOpenQuiet, 0}, {"</code11>", Kind::kBarDrop, 0},
    {"<code128>", Kind::kBarOpenQuiet, 0}, {"</code128>", Kind::kCode128Close, 0},
    {"<code128c>", Kind::kBarOpenQuiet, 0}, {"</code128c>", Kind::kCode128cClose, 0},
    {"<qrcode>", Kind::kQrOpen, 0}, {"</qrcode>", Kind::kQrClose, 0},
    {"<pmqrcode>", Kind::kQrInnerOpen, kPageV}, {"</pmqrcode>", Kind::kQrInnerClose, kPageV},
    {"<pmtextolateral>", Kind::kQrInnerOpen, kPageH}, {"</pmtextolateral>", Kind::kQrInnerClose, kPageH},
    {"<lmodulo>", Kind::kQrInnerOpen, kModule}, {"</lmodulo>", Kind::kQrInnerClose, kModule},
    {"<correcao>", Kind::kQrInnerOpen, kCorrection}, {"</correcao>", Kind::kQrInnerClose, kCorrection},
    {"<texto_qrcode>", Kind::kQrInnerOpen, kSideText}, {"</texto_qrcode>", Kind::kQrInnerClose, kSideText},
    // Known to older callers; they print nothing.
    {"<i>", Kind::kNothing, 0}, {"</i>", Kind::kNothing, 0}, {"<tc>", Kind::kNothing, 0},
    {"</tc>", Kind::kNothing, 0}, {"<dt>", Kind::kNothing, 0}, {"</dt>", Kind::kNothing, 0},
    {"<hr>", Kind::kNothing, 0}, {"</hr>", Kind::kNothing, 0}, {"<sp>", Kind::kNothing, 0},
    {"</sp>", Kind::kNothing, 0}, {"<tb>", Kind::kNothing, 0}, {"</tb>", Kind::kNothing, 0},
    {"<fe>", Kind::kNothing, 0}, {"</fe>", Kind::kNothing, 0}, {"<slm>", Kind::kNothing, 0},
    {"</slm>", Kind::kNothing, 0}, {"<dti>", Kind::kNothing, 0}, {"</dti>", Kind::kNothing, 0},
    {"<hri>", Kind::kNothing, 0}, {"</hri>", Kind::kNothing, 0}, {"<sn>", Kind::kNothing, 0},
    {"</sn>", Kind::kNothing, 0}, {"</g>", Kind::kNothing, 0}, {"<a>", Kind::kNothing, 0},
    {"</a>", Kind::kNothing, 0}, {"</gui>", Kind::kNothing, 0}, {"<confgui>", Kind::kNothing, 0},
    {"</confgui>", Kind::kNothing, 0}, {"<bm>", Kind::kNothing, 0}, {"</bm>", Kind::kNothing, 0},
    {"<mg>", Kind::kNothing, 0}, {"</mg>", Kind::kNothing, 0}, {"</n>", Kind::kNothing, 0},
};

// Tags are looked up once per tag of every text: an open-addressing hash
// table over the names, built once, costs one comparison for most lookups.
class TagTable {
public:
    TagTable() {
        for (short& s : slots_) s = -1;
        for (size_t i = 0; i < sizeof kTags / sizeof kTags[0]; ++i) {
            size_t h = Hash(kTags[i].name) & kMask;
            while (slots_[h] >= 0) h = (h + 1) & kMask;
            slots_[h] = static_cast<short>(i);
        }
    }
    const TagDef* Find(std::string_view tag) const {
        for (size_t h = Hash(tag) & kMask; slots_[h] >= 0; h = (h + 1) & kMask) {
            const TagDef& d = kTags[slots_[h]];
            if (d.name.size() == tag.size() && memcmp(d.name.data(), tag.data(), tag.size()) == 0) return &d;
        }
        return nullptr;
    }

private:
    static constexpr size_t kSlots = 512;  // over four times the tags: short probe runs
    static constexpr size_t kMask = kSlots - 1;
    static size_t Hash(std::string_view s) {
        uint32_t h = 2166136261u;
        for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        return h ^ (h >> 15);
    }
    short slots_[kSlots];
};

const TagDef* FindTag(std::string_view tag) {
    static const TagTable table;
    return table.Find(tag);
}

// Decimal value of a kept text, as atoi. Kept texts have at most 16
// characters, so the 64-bit value is exact: its low byte is the value as one
// byte, and a huge module size stays out of range instead of wrapping into it.
long long Number(const char* text) { return strtoll(text, nullptr, 10); }

unsigned char Byte(long long v) { return static_cast<unsigned char>(v); }

// The content of an element: from the end of its opener to the start of its
// closer. A closer without its opener has none.
struct Span {
    const unsigned char* data = nullptr;
    size_t size = 0;
    const char* chars() const { return reinterpret_cast<const char*>(data); }
};

// One translation; all of its state starts fresh at every call.
class Translator {
public:
    Translator(COrvanlink& core, const unsigned char* text, size_t length, TagWriter& out)
        : core_(core), text_(text), len_(length), w_(out) {}

    int Run();

private:
    static constexpr long kNone = -1;

    Span Content(long& start, size_t closerAt) {
        Span s;
        if (start != kNone && static_cast<size_t>(start) <= closerAt) {
            s.data = text_ + start;
            s.size = closerAt - static_cast<size_t>(start);
        }
        start = kNone;
        return s;
    }
    template <size_t N>
    static void Keep(char (&field)[N], const Span& s) {
        CopyTextN(field, N, s.chars(), s.size);
    }
    // Copies barcode or QR data into the capture buffer (zeroed first).
    void Capture(const Span& s) {
        memset(core_.pcCaptureBuffer, 0, kCaptureData);
        if (s.size != 0) memcpy(core_.pcCaptureBuffer, s.data, s.size);
        core_.pcCaptureBuffer[s.size] = '\0';
    }

    int Tag(const TagDef& def, size_t tagAt);
    void BarClose(const TagDef& def, const Span& data);
    void Code128Close(const Span& data);
    void Code128cClose(const Span& data);
    void Code128(unsigned char set, const void* data, size_t n);
    void CutQrData(size_t at);
    int QrInnerClose(unsigned char which, const Span& s);
    void QrClose(size_t closerAt);

    COrvanlink& core_;
    const unsigned char* text_;
    size_t len_;
    TagWriter& w_;
    size_t pos_ = 0;

    unsigned char style_ = 0;
    bool capture_ = false;
    long feedStart_ = kNone;  // <l> and <sl>
    long bmpStart_ = kNone;
    long ibmpStart_ = kNone;
    long spacingStart_ = kNone;
    long codeStart_ = kNone;  // every barcode and <qrcode>
    long innerStart_[kQrInnerCount] = {kNone, kNone, kNone, kNone, kNone};

    bool qrOpen_ = false;
    bool qrDataCut_ = false;  // the data of the open <qrcode> has been cut off
    Span qrData_;
    char qrPageV_[8] = {};
    char qrPageH_[8] = {};
    char qrModule_[17] = {};
    char qrCorrection_[17] = {};
    unsigned char side_[kSideTextOutput];
    size_t sideLen_ = 0;
};

int Translator::Run() {
    while (pos_ < len_) {
        const unsigned char* at = text_ + pos_;
        if (*at != '<') {
            const void* next = memchr(at, '<', len_ - pos_);
            size_t run = next != nullptr ? static_cast<const unsigned char*>(next) - at : len_ - pos_;
            if (!capture_) w_.Put(at, run);
            pos_ += run;
            continue;
        }
        size_t run = 1;
        while (pos_ + run < len_ && text_[pos_ + run] == '<') ++run;
        if (run > 1) {  // "<<" is text, also inside a captured element
            w_.Put(at, run);
            pos_ += run;
            continue;
        }
        size_t window = std::min(len_ - pos_, kMaxTag);
        const void* gt = memchr(at + 1, '>', window - 1);
        if (gt == nullptr) {  // no tag here: the '<' is ordinary text
            if (!capture_) w_.Put('<');
            ++pos_;
            continue;
        }
        size_t tagLen = static_cast<const unsigned char*>(gt) - at + 1;
        size_t tagAt = pos_;
        pos_ += tagLen;
        const TagDef* def = FindTag(std::string_view(reinterpret_cast<const char*>(at), tagLen));
        if (def == nullptr) continue;
        int rc = Tag(*def, tagAt);
        if (rc != COrvanlink::kTagOk) return rc;
        if (w_.full()) return COrvanlink::kTagOutputFull;
    }
    w_.Put(0x0A);
    return w_.full() ? COrvanlink::kTagOutputFull : COrvanlink::kTagOk;
}

int Translator::Tag(const TagDef& def, size_t tagAt) {
    switch (def.kind) {
        case Kind::kStyleOn:
            style_ |= def.arg;
            w_.Put({0x1B, 0x21, style_});
            break;
        case Kind::kStyleOff:
            style_ &= Byte(~def.arg);
            w_.Put({0x1B, 0x21, style_});
            break;
        case Kind::kStyleSend:
            w_.Put({0x1B, 0x21, style_});
            break;
        case Kind::kReverseOn:
            style_ |= 0x01;
            w_.Put({0x1D, 0x42, style_});
            break;
        case Kind::kReverseOff:
            style_ &= Byte(~0x01);
            w_.Put({0x1D, 0x42, style_});
            break;
        case Kind::kAlign:
            w_.Put({0x1B, 0x61, def.arg});
            break;
        case Kind::kAlignEnd:
            // The line ends before the alignment goes back to the left.
            while (pos_ < len_ && (text_[pos_] == 0x0D || text_[pos_] == 0x0A)) w_.Put(text_[pos_++]);
            w_.Put({0x1B, 0x61, 0x00});
            break;
        case Kind::kFeedOpen:
            capture_ = true;
            feedStart_ = static_cast<long>(pos_);
            break;
        case Kind::kFeedClose: {
            capture_ = false;
            char count[6];
            Keep(count, Content(feedStart_, tagAt));
            long long n = Number(count);
            if (n >= 0) {
                w_.Put(0x0A);
                w_.PutPairs(0x20, 0x0A, static_cast<size_t>(n));
            }
            break;
        }
        case Kind::kSpacingOpen:
            capture_ = true;
            spacingStart_ = static_cast<long>(pos_);
            break;
        case Kind::kSpacingClose: {
            capture_ = false;
            char value[17];
            Keep(value, Content(spacingStart_, tagAt));
            w_.Put({0x1B, 0x33, Byte(Number(value))});
            break;
        }
        case Kind::kDrawer:
            w_.Put({0x1B, 0x70, 0x00, 0x19, 0xFA, 0x1B, 0x70, 0x01, 0x19, 0xFA});
            break;
        case Kind::kCut:
            w_.Put({0x1D, 0x56, 0x41, 0x00});
            break;
        case Kind::kBmpOpen:
            capture_ = true;
            bmpStart_ = static_cast<long>(pos_);
            break;
        case Kind::kBmpClose: {
            capture_ = false;
            Span key = Content(bmpStart_, tagAt);
            unsigned char k1 = 32, k2 = 32;
            if (key.size == 5) {
                char first[4], second[3];
                CopyTextN(first, sizeof first, key.chars(), 3);
                CopyTextN(second, sizeof second, key.chars() + 3, 2);
                k1 = Byte(Number(first));
                k2 = Byte(Number(second));
            }
            w_.Put({0x1D, 0x28, 0x4C, 0x06, 0x00, 0x30, 0x45, k1, k2, 0x01, 0x01});
            break;
        }
        case Kind::kIbmpOpen:
            capture_ = true;
            ibmpStart_ = static_cast<long>(pos_);
            break;
        case Kind::kIbmpClose: {
            capture_ = false;
            Span path = Content(ibmpStart_, tagAt);
            if (path.size == 0 || path.size > kPathLength) break;  // no file to use
            char file[kPathLength + 1];
            Keep(file, path);
            int length = 0;
            int rc = core_.iReadBmpCommand(file, w_.end(), w_.room(), &length);
            if (rc == COrvanlink::kBmpOk) {
                w_.Advance(static_cast<size_t>(length));
            } else if (rc == COrvanlink::kBmpNoRoom) {
                w_.Overflow();
            }
            break;
        }
        case Kind::kBarOpen:
            w_.Put({0x1D, 0x77, 0x03});
            [[fallthrough]];
        case Kind::kBarOpenQuiet:
            capture_ = true;
            codeStart_ = static_cast<long>(pos_);
            break;
        case Kind::kBarClose:
        case Kind::kBarCloseCounted:
            capture_ = false;
            BarClose(def, Content(codeStart_, tagAt));
            break;
        case Kind::kBarDrop:
            // Only capture ends: the start stays for the element still open
            // around these symbols.
            capture_ = false;
            break;
        case Kind::kCode128Close:
            capture_ = false;
            Code128Close(Content(codeStart_, tagAt));
            break;
        case Kind::kCode128cClose:
            capture_ = false;
            Code128cClose(Content(codeStart_, tagAt));
            break;
        case Kind::kQrOpen:
            capture_ = true;
            codeStart_ = static_cast<long>(pos_);
            qrOpen_ = true;
            qrDataCut_ = false;
            qrData_ = Span();
            break;
        case Kind::kQrInnerOpen:
            CutQrData(tagAt);
            capture_ = true;
            innerStart_[def.arg] = static_cast<long>(pos_);
            if (def.arg == kSideText) sideLen_ = 0;
            break;
        case Kind::kQrInnerClose:
            capture_ = false;
            return QrInnerClose(def.arg, Content(innerStart_[def.arg], tagAt));
        case Kind::kQrClose:
            capture_ = false;
            QrClose(tagAt);
            break;
        case Kind::kNothing:
            break;
    }
    return COrvanlink::kTagOk;
}

void Translator::BarClose(const TagDef& def, const Span& data) {
    // Data the count cannot carry is left out whole: a part of it could reach
    // the printer as commands.
    if (data.size > kMaxCountedData) return;
    Capture(data);
    w_.Put({0x1D, 0x6B, def.arg});
    if (def.kind == Kind::kBarCloseCounted) w_.Put(Byte(static_cast<int>(data.size)));
    w_.Put(data.data, data.size);
    w_.Put(0x0A);
}

void Translator::Code128Close(const Span& data) {
    if (data.size > kMaxCode128Data) return;
    Capture(data);
    if (data.size == 0) return;
    Code128(0x42, data.data, data.size);
}

void Translator::Code128cClose(const Span& data) {
    if (data.size > kCaptureData || (data.size + 1) / 2 > kMaxCode128Data) return;
    Capture(data);
    if (data.size == 0) return;
    int count = 0;
    iPrepareCode128Cdata(core_.pcCaptureBuffer, &count);
    // The defaults stay stored for the barcodes that follow.
    if (core_.iBarcodeHeight == 0) core_.iBarcodeHeight = 100;
    if (core_.iBarcodeWidth == 0) core_.iBarcodeWidth = 2;
    Code128(0x43, core_.pcCaptureBuffer, static_cast<size_t>(count));
}

// The stored height, module width and HRI position, then GS k 73 with the
// count, code set B or C, the data and a line feed.
void Translator::Code128(unsigned char set, const void* data, size_t n) {
    w_.Put({0x1D, 0x68, Byte(core_.iBarcodeHeight), 0x1D, 0x77, Byte(core_.iBarcodeWidth), 0x1D, 0x48,
            Byte(core_.iBarcodeHRI), 0x1D, 0x6B, 0x49, Byte(static_cast<long long>(n) + 2), 0x7B, set});
    w_.Put(data, n);
    w_.Put(0x0A);
}

// The QR data ends at the first inner element of the open <qrcode>, or at its
// closer when it has none.
void Translator::CutQrData(size_t at) {
    if (!qrOpen_ || qrDataCut_) return;
    qrDataCut_ = true;
    qrData_ = Content(codeStart_, at);
    if (qrData_.size <= kCaptureData) Capture(qrData_);
}

int Translator::QrInnerClose(unsigned char which, const Span& s) {
    switch (which) {
        case kPageV: Keep(qrPageV_, s); break;
        case kPageH: Keep(qrPageH_, s); break;
        case kModule: Keep(qrModule_, s); break;
        case kCorrection: Keep(qrCorrection_, s); break;
        default: {
            if (s.size > kSideTextInput) return COrvanlink::kTagSideTextTooLong;
            TagWriter side(side_, sizeof side_);
            int rc = Translator(core_, s.data != nullptr ? s.data : side_, s.size, side).Run();
            if (rc == COrvanlink::kTagOutputFull) rc = COrvanlink::kTagSideTextTooLong;
            if (rc != COrvanlink::kTagOk) return rc;
            sideLen_ = side.size();
        }
    }
    return COrvanlink::kTagOk;
}

void Translator::QrClose(size_t closerAt) {
    if (!qrOpen_) {
        codeStart_ = kNone;
        qrData_ = Span();
    }
    CutQrData(closerAt);
    qrOpen_ = false;
    qrDataCut_ = false;
    const size_t d = qrData_.size;
    if (d > kCaptureData) return;

    const long long v = Number(qrPageV_), h = Number(qrPageH_);
    const unsigned char y = Byte(d <= 119 && v == 0 ? 180 : v >= 151 && v <= 255 ? v : 250);
    const unsigned char x = Byte(d <= 119 && h == 0 ? 165 : h >= 151 && h <= 255 ? h : 250);
    const bool side = sideLen_ > 0;
    if (side) {
        w_.Put({0x1B, 0x4C, 0x1D, 0x50, 0xBE, 0xB4, 0x1B, 0x57, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, y, 0x00,
                0x1B, 0x54, 0x30});
    }
    w_.Put({0x1D, 0x28, 0x6B, 0x04, 0x00, 0x31, 0x41, 0x32, 0x00});
    if (qrModule_[0] != '\0') {
        long long m = Number(qrModule_);
        if (m < 2 || m > 5) {
            m = 3;
            CopyField(qrModule_, "3");
        }
        w_.Put({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x43, Byte(m)});
    }
    if (qrCorrection_[0] != '\0') {
        unsigned char e = strcmp(qrCorrection_, "L") == 0   ? 0x30
                          : strcmp(qrCorrection_, "M") == 0 ? 0x31
                          : strcmp(qrCorrection_, "Q") == 0 ? 0x32
                                                            : 0x33;
        w_.Put({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x45, e});
    }
    if (d > 0) {
        const size_t p = d + 3;
        w_.Put({0x1D, 0x28, 0x6B, Byte(static_cast<int>(p & 0xFF)), Byte(static_cast<int>(p >> 8)), 0x31, 0x50,
                0x30});
        w_.Put(qrData_.data, d);
        w_.Put({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x51, 0x30});
    }
    if (side) {
        w_.Put({0x1B, 0x57, x, 0x00, 0x00, 0x00, 0x00, 0x02, y, 0x00, 0x00, 0x1B, 0x54, 0x30, 0x1B, 0x33, 0x11});
        w_.Put(side_, sideLen_);
    }
    w_.Put(0x0C);
}

const unsigned char kInitialise[2] = {0x1B, 0x40};
const unsigned char kCodeTable1252[3] = {0x1B, 0x74, 0x10};

// Both print methods. The status comes first: a printer that is not ready
// gets nothing and the text is not translated, so it leaves no stored barcode
// defaults behind. A text that cannot be translated whole is not sent at all.
int PrintTagText(COrvanlink& core, const unsigned char* text, bool initialise) {
    if (text == nullptr) {
        core.vLog("Texto com tags nulo: nada foi enviado");
        return 1;
    }
    core.ucStatus[0] = 0;
    // The EX form keeps the printer's styles and checks the status also for
    // the agent.
    if ((!initialise || !core.bAgente) && !core.bPrintPreamble()) return 1;
    memset(core.pucTagBuffer, 0, TAG_BUFFER_SIZE);
    int length = 0;
    int rc = core.vFormatPrintLineTag(text, core.pucTagBuffer, &length, TAG_BUFFER_SIZE);
    if (rc == COrvanlink::kTagOutputFull) {
        core.vLogf("Texto com tags excede o buffer de %zu bytes: nada foi enviado", TAG_BUFFER_SIZE);
        return 1;
    }
    if (rc == COrvanlink::kTagSideTextTooLong) {
        core.vLogf("Texto lateral do QR Code excede %zu caracteres ou %zu bytes: nada foi enviado",
                   kSideTextInput, kSideTextOutput);
        return 1;
    }
    if (initialise) _iSerial_Send_Buffer(kInitialise, sizeof kInitialise);
    _iSerial_Send_Buffer(kCodeTable1252, sizeof kCodeTable1252);
    return _iSerial_Send_Buffer(core.pucTagBuffer, length);
}

}  // namespace

int iPrepareCode128Cdata(char* digits, int* count) {
    if (digits == nullptr) return 0;
    const size_t n = strlen(digits);
    size_t in = 0, out = 0;
    auto emit = [&](char a, char b) {
        const char pair[3] = {a, b, '\0'};
        digits[out++] = static_cast<char>(strtol(pair, nullptr, 10));
        if (count != nullptr) ++*count;
    };
    if (n % 2 != 0) {
        emit('0', digits[0]);
        in = 1;
    }
    for (; in < n; in += 2) emit(digits[in], digits[in + 1]);
    return 0;
}

int COrvanlink::vFormatPrintLineTag(const unsigned char* text, unsigned char* out, int* outLength,
                                    size_t capacity) {
    if (outLength != nullptr) *outLength = 0;
    if (text == nullptr) return kTagNullText;
    TagWriter w(out, capacity);
    int rc = Translator(*this, text, strlen(reinterpret_cast<const char*>(text)), w).Run();
    if (outLength != nullptr) *outLength = static_cast<int>(w.size());
    return rc;
}

int COrvanlink::dwImprimeTextoTag(const unsigned char* text) { return PrintTagText(*this, text, true); }

int COrvanlink::dwImprimeTextoTagEX(const unsigned char* text) { return PrintTagText(*this, text, false); }

int COrvanlink::dwCountChar(const char* text, int length, char c) {
    if (text == nullptr) return 0;
    int n = 0;
    for (int i = 0; i < length && text[i] != '\0'; ++i) n += text[i] == c;
    return n;
}

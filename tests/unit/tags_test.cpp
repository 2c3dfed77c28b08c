// The tag-language formatter (pure translation, byte for byte) and the tag
// text print methods against the printer simulator.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "Orvanlink.h"
#include "core/orvanlink.h"
#include "core/tag_writer.h"
#include "printer_sim.h"
#include "tests/support/files.h"
#include "transport/devices.h"
#include "transport/serial.h"
#include "util/text.h"
#include "tests/support/hex.h"

namespace {

using orvan::sim::PrinterSim;

std::string Hex(const unsigned char* p, size_t n) { return testsupport::ToHex(p, n); }
std::string Hex(const std::string& s) { return testsupport::ToHex(s); }

// "ABC" -> "41 42 43"
std::string H(const std::string& text) { return Hex(text); }

// Joins hex pieces with single blanks.
std::string J(std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& p : parts) {
        // Empty pieces are skipped, or they would leave two blanks in a row and break the
        // comparison with Hex.
        if (p.empty()) continue;
        if (!out.empty()) out += ' ';
        out += p;
    }
    return out;
}

std::string Repeat(const std::string& s, size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

// The pointer leads into the string given, so a temporary is good only until the end of the full
// expression that makes the call.
const unsigned char* U(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.c_str()); }

// The instance is shared by every test: each one starts from the same
// barcode settings and leaves them as it found them.
class TagFormat : public ::testing::Test {
public:
    // Zero means that no setting was given, and <code128c> replaces a zero height or width by its
    // own default. Static and public because RunCases, which is not a member, calls it between
    // rows.
    static void Reset() {
        clsOrvanlink.iBarcodeHeight = 0;
        clsOrvanlink.iBarcodeWidth = 0;
        clsOrvanlink.iBarcodeHRI = 0;
        clsOrvanlink.iBarcodeHRIFont = 0;
    }

    // Output of the formatter, or "FAIL <result>".
    std::string Format(const std::string& text, size_t capacity = TAG_BUFFER_SIZE) {
        // Sixteen guard bytes of 0xEE follow the capacity. They are checked before the result, so
        // a write past the end is reported even when the formatter also returned a failure.
        out.assign(capacity + 16, 0xEE);
        int length = -1;
        int rc = clsOrvanlink.vFormatPrintLineTag(U(text), out.data(), &length, capacity);
        for (size_t i = capacity; i < out.size(); ++i)
            if (out[i] != 0xEE) return "WROTE PAST THE CAPACITY";
        if (rc != COrvanlink::kTagOk) return "FAIL " + std::to_string(rc);
        // Two digits a byte with single blanks between them, so n bytes give 3n - 1 characters.
        // Tests that check sizes rely on this.
        return Hex(out.data(), static_cast<size_t>(length));
    }
    std::vector<unsigned char> out;

protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
};

struct Case {
    const char* name;
    std::string input;
    std::string expected;  // hex
};

// The settings are reset before each row, because a <code128c> row stores its defaults and would
// change what a later <code128> row emits.
void RunCases(TagFormat* t, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TagFormat::Reset();
        EXPECT_EQ(c.expected, t->Format(c.input));
    }
}

// Sent when a QR element closes, ahead of its settings and data. The print command below follows
// only if there was data: an empty element gives this one and the final 0C.
const std::string kQrModel = "1D 28 6B 04 00 31 41 32 00";
const std::string kQrPrint = "1D 28 6B 03 00 31 51 30";

// The examples the printer documentation of this language gives.
TEST_F(TagFormat, DocumentedVectors) {
    // The style commands carry one byte of added bits: bold 08 and double height 10 make 18, and
    // </xl> clears both size bits, 30, which leaves 08. In <code128c>, 12345 packs into 1, 23, 45,
    // or 01 17 2D, and the count 05 includes the two bytes 7B 43. A QR length counts three bytes
    // besides the data, so ABC gives 06 00. An image key is three digits and two: 04932 becomes 49
    // and 32, or 31 20, while a shorter text gets 20 20.
    RunCases(this, {
        {"plain text", "ABC", "41 42 43 0A"},
        {"final LF also after a LF", "ABC\n", "41 42 43 0A 0A"},
        {"empty text", "", "0A"},
        {"bold", "<b>X</b>", "1B 21 08 58 1B 21 00 0A"},
        {"xl closer clears double height of da", "<b><da>X</xl>", "1B 21 08 1B 21 18 58 1B 21 08 0A"},
        {"centre closer takes the line end", "<ce>TOTAL</ce>\r\n", J({"1B 61 01", H("TOTAL"), "0D 0A 1B 61 00 0A"})},
        {"two feeds", "<l>2</l>", "0A 20 0A 20 0A 0A"},
        {"two < are text", "<<b>", "3C 3C 62 3E 0A"},
        {"unknown tag vanishes", "a<B>b", "61 62 0A"},
        {"code128c odd length, defaults", "<code128c>12345</code128c>",
         "1D 68 64 1D 77 02 1D 48 00 1D 6B 49 05 7B 43 01 17 2D 0A 0A"},
        {"ean8 seven digits", "<ean8>1234567</ean8>", J({"1D 77 03 1D 6B 03", H("1234567"), "0A 0A"})},
        {"qr code", "<qrcode>ABC</qrcode>",
         J({kQrModel, "1D 28 6B 06 00 31 50 30 41 42 43", kQrPrint, "0C 0A"})},
        {"module size out of range", "<qrcode>A<lmodulo>9</lmodulo></qrcode>",
         J({kQrModel, "1D 28 6B 03 00 31 43 03", "1D 28 6B 04 00 31 50 30 41", kQrPrint, "0C 0A"})},
        {"nv image key codes", "<bmp>04932</bmp>", "1D 28 4C 06 00 30 45 31 20 01 01 0A"},
        {"nv image default keys", "<bmp>1</bmp>", "1D 28 4C 06 00 30 45 20 20 01 01 0A"},
    });
}

TEST_F(TagFormat, StoredCode128cDefaultsStay) {
    // With nothing set, <code128c> fills in height 100 and width 2 and writes them back to the
    // shared instance, where later barcodes find them.
    Format("<code128c>12</code128c>");
    EXPECT_EQ(100, clsOrvanlink.iBarcodeHeight);
    EXPECT_EQ(2, clsOrvanlink.iBarcodeWidth);
    // Code 128 takes the stored values as they stand, without defaults.
    EXPECT_EQ("1D 68 64 1D 77 02 1D 48 00 1D 6B 49 04 7B 42 41 42 0A 0A", Format("<code128>AB</code128>"));
    // Now only the width is unset. <code128> sends it as 00 and leaves it at zero; <code128c> then
    // replaces just that zero by 2 and keeps the height of 50, or 32 in hex.
    Reset();
    clsOrvanlink.iBarcodeHeight = 50;
    clsOrvanlink.iBarcodeHRI = 2;
    EXPECT_EQ("1D 68 32 1D 77 00 1D 48 02 1D 6B 49 04 7B 42 41 42 0A 0A", Format("<code128>AB</code128>"));
    EXPECT_EQ(0, clsOrvanlink.iBarcodeWidth);
    EXPECT_EQ("1D 68 32 1D 77 02 1D 48 02 1D 6B 49 03 7B 43 0C 0A 0A", Format("<code128c>12</code128c>"));
    EXPECT_EQ(50, clsOrvanlink.iBarcodeHeight);
}

// One row per tag family.
TEST_F(TagFormat, Families) {
    // Comes before a QR code that has side text. The two bytes after it are the Y position, low
    // byte first: 180 is B4 00. The second 1B 57 command repeats that Y and puts the X position of
    // the side text in front: 165 is A5 00. A position out of range becomes 250, or FA, even for
    // short data.
    const std::string side = "1B 4C 1D 50 BE B4 1B 57 00 00 00 00 00 02";
    // Style bits add up within one text: 08, then 88 with underline, then A8 with double width,
    // and 28 once </s> takes 80 away. Each call starts again from 00, and QR settings last only to
    // the end of the text. A tag met inside barcode data is emitted at once and also stays in the
    // data, so its bytes come before the barcode itself. Numbers can wrap or be cut: 4294967326 is
    // 2^32 + 30 and gives 1E, and 000001 is read as 00000.
    RunCases(this, {
        // character styles and the style byte
        {"ne", "<ne>a</ne>", "1B 21 08 61 1B 21 00 0A"},
        {"underline", "<s>a</s>", "1B 21 80 61 1B 21 00 0A"},
        {"double width", "<e>a</e>", "1B 21 20 61 1B 21 00 0A"},
        {"double height", "<da>a</da>", "1B 21 10 61 1B 21 00 0A"},
        {"xl", "<xl>a</xl>", "1B 21 30 61 1B 21 00 0A"},
        {"small font", "<c>a</c>", "1B 21 01 61 1B 21 00 0A"},
        {"styles add up", "<b><s><e>a</s>", "1B 21 08 1B 21 88 1B 21 A8 61 1B 21 28 0A"},
        {"n resends the style byte", "<b><n>a</n>", "1B 21 08 1B 21 08 61 0A"},
        {"reverse sets bit 01", "<b><modoreverso>a</modoreverso><e>",
         "1B 21 08 1D 42 09 61 1D 42 08 1B 21 28 0A"},
        {"reverse bit carried by ESC !", "<modoreverso><b>", "1D 42 01 1B 21 09 0A"},
        // alignment
        {"right", "<ad>a</ad>b", "1B 61 02 61 1B 61 00 62 0A"},
        {"closer takes every CR and LF", "<ad>a</ad>\n\r\n\nb", "1B 61 02 61 0A 0D 0A 0A 1B 61 00 62 0A"},
        {"centre closer without line end", "</ce>x", "1B 61 00 78 0A"},
        // feeds, spacing, drawer, cut
        {"sl zero", "<sl>0</sl>", "0A 0A"},
        {"l negative", "<l>-3</l>x", "78 0A"},
        {"l count text read as atoi", "<l>1x</l>", "0A 20 0A 0A"},
        {"l count kept to 5 characters", "<l>000001</l>", "0A 0A"},
        {"line spacing", "<cespl>30</cespl>", "1B 33 1E 0A"},
        {"line spacing as one byte", "<cespl>257</cespl>", "1B 33 01 0A"},
        {"line spacing beyond 32 bits keeps its low byte", "<cespl>4294967326</cespl>", "1B 33 1E 0A"},
        {"drawer", "<g></g>", "1B 70 00 19 FA 1B 70 01 19 FA 0A"},
        {"cut", "<gui></gui>", "1D 56 41 00 0A"},
        // stored images
        {"bmp key of four characters", "<bmp>0493</bmp>", "1D 28 4C 06 00 30 45 20 20 01 01 0A"},
        {"bmp key 255 01", "<bmp>25501</bmp>", "1D 28 4C 06 00 30 45 FF 01 01 01 0A"},
        {"missing ibmp file adds nothing", "a<ibmp>/nonexistent/x.bmp</ibmp>b", "61 62 0A"},
        // one-dimensional barcodes
        {"upc-a", "<upc-a>12345678901</upc-a>", J({"1D 77 03 1D 6B 00", H("12345678901"), "0A 0A"})},
        {"ean13", "<ean13>789123456789</ean13>", J({"1D 77 03 1D 6B 02", H("789123456789"), "0A 0A"})},
        {"code39", "<code39>AB-1</code39>", J({"1D 77 03 1D 6B 04", H("AB-1"), "0A 0A"})},
        {"code93", "<code93>AB1</code93>", J({"1D 77 03 1D 6B 48 03", H("AB1"), "0A 0A"})},
        {"codabar", "<codabar>A12B</codabar>", J({"1D 77 03 1D 6B 47 04", H("A12B"), "0A 0A"})},
        {"i2of5", "<i2of5>1234</i2of5>", J({"1D 77 03 1D 6B 46 04", H("1234"), "0A 0A"})},
        {"s2of5 prints interleaved", "<s2of5>12</s2of5>", J({"1D 77 03 1D 6B 46 02", H("12"), "0A 0A"})},
        {"pdf dropped", "<pdf>abc</pdf>x", "1D 77 03 78 0A"},
        {"msi dropped", "<msi>123</msi>x", "78 0A"},
        {"code11 dropped", "<code11>123</code11>x", "78 0A"},
        {"dropped closer only ends capture: barcode keeps its data", "<ean13>12</pdf>34</ean13>",
         J({"1D 77 03 33 34 1D 6B 02", H("12</pdf>34"), "0A 0A"})},
        {"dropped closer only ends capture: qr keeps its data", "<qrcode>AB</msi>C</code11>D</qrcode>",
         J({"43 44", kQrModel, "1D 28 6B 16 00 31 50 30", H("AB</msi>C</code11>D"), kQrPrint, "0C 0A"})},
        {"code128 empty", "<code128></code128>x", "78 0A"},
        {"code128c empty", "<code128c></code128c>x", "78 0A"},
        {"code128c even", "<code128c>0099</code128c>", "1D 68 64 1D 77 02 1D 48 00 1D 6B 49 04 7B 43 00 63 0A 0A"},
        {"tags inside data emit and stay", "<ean8>12<b>34</ean8>",
         J({"1D 77 03 1B 21 08 1D 6B 03", H("12<b>34"), "0A 0A"})},
        {"opener without closer swallows the text", "<ean13>123 rest", "1D 77 03 0A"},
        {"barcode closer without opener", "</ean13></code93>", "1D 6B 02 0A 1D 6B 48 00 0A 0A"},
        // QR codes and their inner elements
        {"qr correction L", "<qrcode>A<correcao>L</correcao></qrcode>",
         J({kQrModel, "1D 28 6B 03 00 31 45 30 1D 28 6B 04 00 31 50 30 41", kQrPrint, "0C 0A"})},
        {"qr correction M Q and other", "<qrcode><correcao>M</correcao></qrcode><qrcode><correcao>Q</correcao>"
                                        "</qrcode><qrcode><correcao>h</correcao></qrcode>",
         J({kQrModel, "1D 28 6B 03 00 31 45 31 0C", kQrModel, "1D 28 6B 03 00 31 45 32 0C", kQrModel,
            "1D 28 6B 03 00 31 45 33 0C 0A"})},
        {"qr module size that wraps into range in 32 bits", "<qrcode>A<lmodulo>4294967300</lmodulo></qrcode>",
         J({kQrModel, "1D 28 6B 03 00 31 43 03 1D 28 6B 04 00 31 50 30 41", kQrPrint, "0C 0A"})},
        {"qr module size kept", "<qrcode>A<lmodulo>4</lmodulo></qrcode>",
         J({kQrModel, "1D 28 6B 03 00 31 43 04 1D 28 6B 04 00 31 50 30 41", kQrPrint, "0C 0A"})},
        {"text after an inner closer prints", "<qrcode>A<lmodulo>4</lmodulo>zz</qrcode>",
         J({"7A 7A", kQrModel, "1D 28 6B 03 00 31 43 04 1D 28 6B 04 00 31 50 30 41", kQrPrint, "0C 0A"})},
        {"qr settings stay for the next qr", "<qrcode>A<lmodulo>9</lmodulo></qrcode><qrcode>B</qrcode>",
         J({kQrModel, "1D 28 6B 03 00 31 43 03 1D 28 6B 04 00 31 50 30 41", kQrPrint, "0C", kQrModel,
            "1D 28 6B 03 00 31 43 03 1D 28 6B 04 00 31 50 30 42", kQrPrint, "0C 0A"})},
        {"empty qr still ends the page", "<qrcode></qrcode>", J({kQrModel, "0C 0A"})},
        {"qr closer without opener", "x</qrcode>", J({"78", kQrModel, "0C 0A"})},
        // the tags of the side text are also translated where they stand
        {"side text, short data: Y 180 X 165",
         "<qrcode>AB<texto_qrcode><b>T</b></texto_qrcode></qrcode>",
         J({"1B 21 08 1B 21 00", side, "B4 00 1B 54 30", kQrModel, "1D 28 6B 05 00 31 50 30 41 42", kQrPrint,
            "1B 57 A5 00 00 00 00 02 B4 00 00 1B 54 30 1B 33 11", "1B 21 08 54 1B 21 00 0A", "0C 0A"})},
        {"side text positions given", "<qrcode>AB<pmqrcode>200</pmqrcode><pmtextolateral>160</pmtextolateral>"
                                      "<texto_qrcode>T</texto_qrcode></qrcode>",
         J({side, "C8 00 1B 54 30", kQrModel, "1D 28 6B 05 00 31 50 30 41 42", kQrPrint,
            "1B 57 A0 00 00 00 00 02 C8 00 00 1B 54 30 1B 33 11 54 0A 0C 0A"})},
        {"side text positions out of range", "<qrcode>AB<pmqrcode>100</pmqrcode><pmtextolateral>256"
                                             "</pmtextolateral><texto_qrcode>T</texto_qrcode></qrcode>",
         J({side, "FA 00 1B 54 30", kQrModel, "1D 28 6B 05 00 31 50 30 41 42", kQrPrint,
            "1B 57 FA 00 00 00 00 02 FA 00 00 1B 54 30 1B 33 11 54 0A 0C 0A"})},
        {"side text stays for the next qr", "<qrcode>A<texto_qrcode>T</texto_qrcode></qrcode><qrcode>B</qrcode>",
         J({side, "B4 00 1B 54 30", kQrModel, "1D 28 6B 04 00 31 50 30 41", kQrPrint,
            "1B 57 A5 00 00 00 00 02 B4 00 00 1B 54 30 1B 33 11 54 0A 0C", side, "B4 00 1B 54 30", kQrModel,
            "1D 28 6B 04 00 31 50 30 42", kQrPrint, "1B 57 A5 00 00 00 00 02 B4 00 00 1B 54 30 1B 33 11 54 0A 0C 0A"})},
        // what is not a tag
        {"< without >", "a<b", "61 3C 62 0A"},
        {"< without > while capturing", "<l>1<x", "0A"},
        {"tag of 33 characters is text", "<" + std::string(31, 'a') + ">", H("<" + std::string(31, 'a') + ">\n")},
        {"tag of 32 characters vanishes", "<" + std::string(30, 'a') + ">x", "78 0A"},
        {"long tag prints, a short one inside still works", "<" + std::string(31, 'a') + "<b>",
         J({H("<" + std::string(31, 'a')), "1B 21 08 0A"})},
        {"known but silent tags", "<i></i><tc><hr><sp><tb><fe><slm><dti><hri><sn><a></a><confgui><bm><mg>x", "78 0A"},
        {"bytes above 7F pass", "\xE7\xE3", "E7 E3 0A"},
    });
}

TEST_F(TagFormat, SideTextWithY250ForLongData) {
    // 120 bytes is the shortest data that moves both positions to 250, FA in hex; with 119 they
    // are still 180 and 165.
    const std::string data(120, 'D');
    std::string got = Format("<qrcode>" + data + "<texto_qrcode>T</texto_qrcode></qrcode>");
    EXPECT_EQ(0u, got.find("1B 4C 1D 50 BE B4 1B 57 00 00 00 00 00 02 FA 00 1B 54 30")) << got;
    EXPECT_NE(std::string::npos, got.find("1B 57 FA 00 00 00 00 02 FA 00 00 1B 54 30")) << got;
    // 119 bytes keep the short-data positions
    got = Format("<qrcode>" + data.substr(1) + "<texto_qrcode>T</texto_qrcode></qrcode>");
    EXPECT_NE(std::string::npos, got.find("1B 57 A5 00 00 00 00 02 B4 00 00")) << got;
}

TEST_F(TagFormat, CaptureBufferKeepsTheLastData) {
    Format("<ean13>789</ean13>");
    EXPECT_STREQ("789", clsOrvanlink.pcCaptureBuffer);
    // The value of an inner element is captured apart from the QR data, and text after its closer
    // is not captured, so neither 3 nor "more" ends up here.
    Format("<qrcode>QRDATA<lmodulo>3</lmodulo>more</qrcode>");
    EXPECT_STREQ("QRDATA", clsOrvanlink.pcCaptureBuffer);
    Format("<code128c>12345</code128c>");
    // The digits were packed in place, so the buffer now holds the values 1, 23 and 45 as bytes.
    // They are compared by length, not as text.
    EXPECT_EQ(std::string("\x01\x17\x2D", 3), std::string(clsOrvanlink.pcCaptureBuffer, 3));
}

TEST(Code128C, PacksInPlace) {
    // With an odd number of digits the first stands alone and the rest form pairs: 12345 gives 1,
    // 23, 45, and 7 gives 7.
    struct {
        const char* digits;
        std::vector<int> values;
    } cases[] = {
        {"12345", {1, 23, 45}}, {"1234", {12, 34}}, {"7", {7}}, {"", {}}, {"0099", {0, 99}},
    };
    for (const auto& c : cases) {
        char text[16];
        orvan::CopyField(text, c.digits);
        // Starting from 10 shows that the count is added to and not overwritten: three values make
        // it 13. A caller has to set it beforehand.
        int count = 10;  // the values are added to what the count holds
        EXPECT_EQ(0, iPrepareCode128Cdata(text, &count));
        ASSERT_EQ(10 + static_cast<int>(c.values.size()), count) << c.digits;
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(c.values[i], static_cast<unsigned char>(text[i])) << c.digits << " value " << i;
    }
}

TEST(CountChar, CountsWithinTheLength) {
    // The first four characters, "a;b;", hold two separators. With a length of 100 the count stops
    // at the terminator and finds three, and a null text counts as zero.
    EXPECT_EQ(2, clsOrvanlink.dwCountChar("a;b;c;d", 4, ';'));
    EXPECT_EQ(3, clsOrvanlink.dwCountChar("a;b;c;d", 100, ';'));
    EXPECT_EQ(0, clsOrvanlink.dwCountChar(nullptr, 5, ';'));
}

// ---- limits ------------------------------------------------------------------

TEST_F(TagFormat, OutputThatDoesNotFitFails) {
    // The final LF needs room too: AB takes exactly three bytes, while ABC and the three-byte bold
    // command would each need four.
    EXPECT_EQ("41 42 0A", Format("AB", 3));
    EXPECT_EQ("FAIL " + std::to_string(COrvanlink::kTagOutputFull), Format("ABC", 3));
    EXPECT_EQ("FAIL " + std::to_string(COrvanlink::kTagOutputFull), Format("<b>", 3));
    // 99,999 feeds are 200,000 bytes: three fit the buffer, the whole does not
    const std::string feeds = "<l>99999</l>";
    // One element gives an LF and then two bytes per feed, 199,999 in all. Two of them and the
    // final LF make 399,999 bytes, which fit the 409300 that the log message names; three would
    // need 599,998.
    EXPECT_EQ(std::string::npos, Format(Repeat(feeds, 2)).find("FAIL"));
    EXPECT_EQ("FAIL " + std::to_string(COrvanlink::kTagOutputFull), Format(Repeat(feeds, 3)));
    // text longer than the buffer
    EXPECT_EQ("FAIL " + std::to_string(COrvanlink::kTagOutputFull), Format(std::string(TAG_BUFFER_SIZE, 'x')));
    // One character less leaves room for the LF, so the output fills the buffer to the last byte.
    EXPECT_EQ(3 * TAG_BUFFER_SIZE - 1, Format(std::string(TAG_BUFFER_SIZE - 1, 'x')).size());
}

TEST_F(TagFormat, NullText) {
    // Starts at 7 to show that the formatter itself sets the length to zero when it refuses a null
    // text.
    int length = 7;
    EXPECT_EQ(COrvanlink::kTagNullText, clsOrvanlink.vFormatPrintLineTag(nullptr, clsOrvanlink.pucTagBuffer, &length));
    EXPECT_EQ(0, length);
}

TEST_F(TagFormat, SideTextLimits) {
    // Side text that is too long fails the whole text with a code of its own, unlike barcode data
    // that is too long, which is merely left out.
    const std::string tooLong = "<qrcode>A<texto_qrcode>" + std::string(2049, 'x') + "</texto_qrcode></qrcode>";
    EXPECT_EQ("FAIL " + std::to_string(COrvanlink::kTagSideTextTooLong), Format(tooLong));
    // 1,023 characters and the final LF fill the side text output exactly
    std::string fits = Format("<qrcode>A<texto_qrcode>" + std::string(1023, 'x') + "</texto_qrcode></qrcode>");
    EXPECT_EQ(std::string::npos, fits.find("FAIL"));
    EXPECT_EQ("FAIL " + std::to_string(COrvanlink::kTagSideTextTooLong),
              Format("<qrcode>A<texto_qrcode>" + std::string(1024, 'x') + "</texto_qrcode></qrcode>"));
    // many characters of input may translate into few bytes
    std::string tags = Format("<qrcode>A<texto_qrcode>" + Repeat("<i>", 600) + "</texto_qrcode></qrcode>");
    EXPECT_NE(std::string::npos, tags.find("1B 33 11 0A 0C")) << tags.substr(0, 80);
}

TEST_F(TagFormat, DataBeyondTheCountIsLeftOut) {
    // These barcodes carry their length in one byte, so 255 is the most they can hold. Beyond that
    // the element is dropped, not cut, and the text after it still prints. The 1D 77 03 remains
    // because it goes out with the opener, before the length is known.
    const std::string d255(255, '1'), d256(256, '1');
    EXPECT_EQ(J({"1D 77 03 1D 6B 48 FF", H(d255), "0A 0A"}), Format("<code93>" + d255 + "</code93>"));
    EXPECT_EQ("1D 77 03 78 0A", Format("<code93>" + d256 + "</code93>x"));
    EXPECT_EQ("1D 77 03 78 0A", Format("<ean13>" + d256 + "</ean13>x"));
    // The count for Code 128 includes the two bytes 7B 42, which leaves 253 for data. All its
    // commands wait for the closer, so a dropped element leaves no trace.
    const std::string c253(253, 'A');
    EXPECT_EQ(J({"1D 68 00 1D 77 00 1D 48 00 1D 6B 49 FF 7B 42", H(c253), "0A 0A"}),
              Format("<code128>" + c253 + "</code128>"));
    EXPECT_EQ("78 0A", Format("<code128>" + c253 + "A</code128>x"));
    // set C: 506 digits are 253 values, 507 are 254
    std::string c = Format("<code128c>" + std::string(506, '1') + "</code128c>");
    EXPECT_EQ(0u, c.find("1D 68 64 1D 77 02 1D 48 00 1D 6B 49 FF 7B 43 0B 0B")) << c.substr(0, 60);
    // The 506 digits have just stored height 100. Without this reset the last check could not show
    // that the dropped element stores nothing.
    Reset();
    EXPECT_EQ("78 0A", Format("<code128c>" + std::string(507, '1') + "</code128c>x"));
    EXPECT_EQ(0, clsOrvanlink.iBarcodeHeight);  // a skipped element stores nothing
}

TEST_F(TagFormat, QrDataBeyondTheCaptureBufferIsLeftOut) {
    // The longest data that can be captured with its terminator. With the three bytes that the QR
    // length also counts it makes 20,483, sent low byte first as 03 50.
    const std::string most(CAPTURE_BUFFER_SIZE - 1, 'Q');
    std::string got = Format("<qrcode>" + most + "</qrcode>");
    // 20,483 = 50 03
    EXPECT_EQ(0u, got.find(J({kQrModel, "1D 28 6B 03 50 31 50 30 51 51"}))) << got.substr(0, 60);
    EXPECT_EQ(J({kQrPrint, "0C 0A"}), got.substr(got.size() - J({kQrPrint, "0C 0A"}).size()));
    // One byte more drops the whole element, including the model command and the closing 0C. The
    // next line shows that its settings and side text go with it.
    EXPECT_EQ("78 0A", Format("<qrcode>" + most + "Q</qrcode>x"));
    EXPECT_EQ("78 0A", Format("<qrcode>" + most + "Q<lmodulo>4</lmodulo><texto_qrcode>T</texto_qrcode></qrcode>x"));
}

// ---- <ibmp> ------------------------------------------------------------------

TEST_F(TagFormat, FileImageGoesWhereTheTagStands) {
    const std::string path = std::string(ORVAN_TEST_DATA) + "/bmp/bars12x2_white_first.bmp";
    // The image is 12 dots by 2, sent as 0C 00 and 02 00, with two bytes for each row: F0 30 and
    // 0F C0. The count 0E covers the 14 bytes from 30 70 to the end of the rows.
    const std::string image =
        "1D 38 4C 0E 00 00 00 30 70 30 01 01 31 0C 00 02 00 F0 30 0F C0 1D 28 4C 02 00 30 32";
    EXPECT_EQ(J({"61", image, "62 0A"}), Format("a<ibmp>" + path + "</ibmp>b"));
    // an image that does not fit what is left fails the text; a short text fits
    const std::string text = "<ibmp>" + path + "</ibmp>";
    // The two image commands take 28 bytes, so 29 is the smallest capacity that also holds the
    // final LF.
    EXPECT_EQ(J({image, "0A"}), Format(text, 29));
    EXPECT_EQ("FAIL " + std::to_string(COrvanlink::kTagOutputFull), Format(text, 28));  // no room for the LF
    EXPECT_EQ("FAIL " + std::to_string(COrvanlink::kTagOutputFull), Format(text, 20));
    // A path that is too long is treated like a missing file: the element adds nothing and the
    // text goes on.
    EXPECT_EQ("78 0A", Format("<ibmp>" + std::string(1025, 'p') + "</ibmp>x"));
}

// ---- printing through the transport ------------------------------------------

class TagPrint : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.ListenTcp("127.0.0.1", 0));
        // The port has to be redirected before the open, which takes only an address. The
        // simulator picked its port itself, so tests do not compete for a fixed one.
        orvan::TransportDevicesForTests().tcpPort = sim.Port();
        ASSERT_EQ(0, clsOrvanlink.dwAbrePortaIP("127.0.0.1"));
        // Opening the port sends bytes of its own. They are waited for before the recording is
        // cleared; arriving later, they would upset the checks on how a stream starts.
        ASSERT_TRUE(sim.WaitForBytes(3, 2000));
        sim.ClearRecording();
        agent = clsOrvanlink.bAgente;
    }
    void TearDown() override {
        // The port is closed while the test settings still apply, and only then are the transport
        // defaults restored.
        clsOrvanlink.bAgente = agent;
        clsOrvanlink.dwFechaPorta();
        orvan::ResetTransportDevices();
    }
    std::string Received() {
        auto bytes = sim.Received();
        return Hex(bytes.data(), bytes.size());
    }
    // Waits until the stream ends with the pattern given.
    std::string ReceivedEndingWith(const std::string& hex) {
        // Looks every 20 ms for about two seconds at most. If the ending never comes, it returns
        // what did arrive, so the caller's check fails with the real bytes in its message.
        for (int i = 0; i < 100; ++i) {
            std::string r = Received();
            if (r.size() >= hex.size() && r.compare(r.size() - hex.size(), hex.size(), hex) == 0) return r;
            usleep(20000);
        }
        return Received();
    }
    int StatusRequests() {
        int n = 0;
        // Each comparison adds 1 or 0, so the sum is the number of status requests recorded.
        for (const auto& r : sim.Requests()) n += r.kind == orvan::sim::RequestKind::kStatus;
        return n;
    }
    PrinterSim sim;
    bool agent = false;
};

TEST_F(TagPrint, InitialisesThenSendsTheBlock) {
    EXPECT_EQ(0, clsOrvanlink.dwImprimeTextoTag(U("<b>X</b>")));
    std::string tail = "1B 40 1B 74 10 1B 21 08 58 1B 21 00 0A";
    std::string got = ReceivedEndingWith(tail);
    // The status request opens the stream, and the first 1B 40 stands where the expected tail
    // begins. So the printer is initialised once, and only after it has been asked for its status.
    EXPECT_EQ(0u, got.find("10 04 02")) << got;
    EXPECT_EQ(got.size() - tail.size(), got.find("1B 40")) << got;
    EXPECT_GE(StatusRequests(), 1);
}

TEST_F(TagPrint, ExVariantKeepsTheStylesAndAlwaysChecks) {
    // Agent mode makes the plain call skip the status request; setting it here shows that the EX
    // call asks all the same. It also sends no 1B 40, so styles set earlier are not reset.
    clsOrvanlink.bAgente = true;
    EXPECT_EQ(0, clsOrvanlink.dwImprimeTextoTagEX(U("X")));
    std::string got = ReceivedEndingWith("1B 74 10 58 0A");
    EXPECT_EQ(0u, got.find("10 04 02")) << got;
    EXPECT_EQ(std::string::npos, got.find("1B 40")) << got;
}

TEST_F(TagPrint, AgentModeSendsWithoutStatus) {
    clsOrvanlink.bAgente = true;
    EXPECT_EQ(0, clsOrvanlink.dwImprimeTextoTag(U("X")));
    // Compared in full and not only at the end: in agent mode these seven bytes are all that the
    // printer receives.
    EXPECT_EQ("1B 40 1B 74 10 58 0A", ReceivedEndingWith("1B 40 1B 74 10 58 0A"));
    EXPECT_EQ(0, StatusRequests());
}

TEST_F(TagPrint, NotReadySendsNothingButTheStatusRequest) {
    sim.SetStatus(2, 0x16);  // cover open
    EXPECT_EQ(1, clsOrvanlink.dwImprimeTextoTag(U("X")));
    // The exported function turns the result round: where the method returns 1 for a failure, this
    // returns 0.
    EXPECT_EQ(0, ImprimeTextoTag(U("X")));
    // Gives stray bytes time to arrive before their absence is checked.
    usleep(100000);
    EXPECT_EQ(std::string::npos, Received().find("1B 74 10")) << Received();
    // nor is the text translated: no Code 128 defaults get stored
    const int height = clsOrvanlink.iBarcodeHeight, width = clsOrvanlink.iBarcodeWidth;
    // Zeroed so that a translation would show: <code128c> would store 100 and 2 here. The status
    // is therefore read before the text is translated.
    clsOrvanlink.iBarcodeHeight = clsOrvanlink.iBarcodeWidth = 0;
    EXPECT_EQ(1, clsOrvanlink.dwImprimeTextoTagEX(U("<code128c>12</code128c>")));
    EXPECT_EQ(0, clsOrvanlink.iBarcodeHeight);
    EXPECT_EQ(0, clsOrvanlink.iBarcodeWidth);
    clsOrvanlink.iBarcodeHeight = height;
    clsOrvanlink.iBarcodeWidth = width;
}

TEST_F(TagPrint, TextThatCannotBeTranslatedWholeTouchesNothing) {
    testsupport::TempDir dir;
    clsOrvanlink.dwLog(2, dir.str().c_str());
    const std::string huge = Repeat("<l>99999</l>", 3);
    // In agent mode nothing is sent ahead of the translation, so a text that fails must leave the
    // recording empty.
    clsOrvanlink.bAgente = true;
    EXPECT_EQ(1, clsOrvanlink.dwImprimeTextoTag(U(huge)));
    EXPECT_EQ(0, ImprimeTextoTag(nullptr));
    // The EX call asks for the status even in agent mode, yet nothing is recorded below, so a null
    // text is turned away before that request.
    EXPECT_EQ(1, clsOrvanlink.dwImprimeTextoTagEX(nullptr));
    usleep(100000);
    EXPECT_EQ("", Received());
    // with the status read, the status requests are all that goes out
    clsOrvanlink.bAgente = false;
    // Outside agent mode the status request comes before the translation, so it is on the wire
    // when the text turns out to be too long. Neither 1B 40 nor part of the feeds may follow it.
    EXPECT_EQ(1, clsOrvanlink.dwImprimeTextoTag(U(huge)));
    usleep(100000);
    EXPECT_EQ(0u, Received().find("10 04 02")) << Received();
    EXPECT_EQ(std::string::npos, Received().find("1B")) << Received();
    EXPECT_EQ(std::string::npos, Received().find("20 0A")) << Received();
    // Logging is switched off before the file is read and the temporary directory goes away.
    clsOrvanlink.dwLog(0, dir.str().c_str());
    const std::string log = testsupport::ReadFile(dir.path() / "temp.txt");
    EXPECT_NE(std::string::npos, log.find("Texto com tags excede o buffer de 409300 bytes: nada foi enviado"));
    // A null text is logged as (null), and the 0 on the next line is the exported function's
    // result, not the 1 that the methods return for a failure.
    EXPECT_NE(std::string::npos, log.find("HLI {\"(null)\"}"));
    EXPECT_NE(std::string::npos, log.find("HLO {\"0\"}"));
}

TEST_F(TagPrint, EntryPointsMapTheResult) {
    EXPECT_EQ(1, ImprimeTextoTag(U("A")));
    // Waits for the first block to arrive, so that the second is sent to a recording that already
    // holds it.
    ReceivedEndingWith("1B 40 1B 74 10 41 0A");
    EXPECT_EQ(1, ImprimeTextoTagEX(U("B")));
    // The recording is not cleared between the calls, so the end of the first text, 41 0A, must
    // still be found in front of the second.
    EXPECT_NE(std::string::npos, ReceivedEndingWith("1B 74 10 42 0A").find("41 0A")) << Received();
}

}  // namespace

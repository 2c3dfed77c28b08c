// BMP files as raster commands, and the QR code image file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <qrencode.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Orvanlink.h"
#include "core/orvanlink.h"
#include "printer_sim.h"
#include "tests/support/files.h"
#include "transport/devices.h"
#include "tests/support/hex.h"

namespace {

using Bytes = std::vector<unsigned char>;

std::string Hex(const Bytes& b) { return testsupport::ToHex(b.data(), b.size()); }
std::string Hex(const unsigned char* p, size_t n) { return testsupport::ToHex(p, n); }

std::string Fixture(const char* name) { return std::string(ORVAN_TEST_DATA) + "/bmp/" + name; }

void Le32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}
uint32_t ReadLe32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

// A 1-bit BMP, white first; rows given top first, each of (w + 7) / 8 bytes.
Bytes MakeBmp(uint32_t w, uint32_t h, const std::vector<Bytes>& rows, uint32_t colours = 2) {
    const size_t stride = ((w + 7) / 8 + 3) & ~size_t{3};
    Bytes b(54 + 8, 0);
    b[0] = 'B', b[1] = 'M';
    Le32(b, 18, w);
    Le32(b, 22, h);
    Le32(b, 46, colours);
    Le32(b, 54, 0x00FFFFFF);
    for (size_t r = rows.size(); r-- > 0;) {
        Bytes row = rows[r];
        row.resize(stride, 0);
        b.insert(b.end(), row.begin(), row.end());
    }
    Le32(b, 2, static_cast<uint32_t>(b.size()));
    return b;
}

// The raster command of a file's bytes, or "REFUSED" / "NO ROOM".
std::string Command(const Bytes& file, size_t capacity = TAG_BUFFER_SIZE) {
    Bytes out(capacity);
    int length = -1;
    int rc = clsOrvanlink.iBuildBmpCommand(file.data(), file.size(), out.data(), capacity, &length);
    if (rc == COrvanlink::kBmpUnusable) return "REFUSED";
    if (rc == COrvanlink::kBmpNoRoom) return "NO ROOM";
    return Hex(out.data(), static_cast<size_t>(length));
}

std::string ViaFile(const std::string& path, unsigned* result = nullptr) {
    Bytes out(TAG_BUFFER_SIZE);
    int length = -1;
    unsigned rc = clsOrvanlink.dwImprimeBMP(path.c_str(), 1, out.data(), &length);
    if (result != nullptr) *result = rc;
    return rc == 1 ? Hex(out.data(), static_cast<size_t>(length)) : "FAILED";
}

const char* const kBars12x2 =
    "1D 38 4C 0E 00 00 00 30 70 30 01 01 31 0C 00 02 00 F0 30 0F C0 1D 28 4C 02 00 30 32";

TEST(Bmp, TwelveByTwo) { EXPECT_EQ(kBars12x2, ViaFile(Fixture("bars12x2_white_first.bmp"))); }

// Every byte of a black-first file is inverted, its padding bits too: the
// printer ignores the bits past the width, so the image is the same.
TEST(Bmp, BothPalettesGiveTheSameImage) {
    EXPECT_EQ("1D 38 4C 0E 00 00 00 30 70 30 01 01 31 0C 00 02 00 F0 3F 0F CF 1D 28 4C 02 00 30 32",
              ViaFile(Fixture("bars12x2_black_first.bmp")));
    // 5 x 1 pixels, black white black white black, with zero padding bits
    Bytes black = MakeBmp(5, 1, {{0x50}});
    Le32(black, 54, 0);
    Le32(black, 58, 0x00FFFFFF);
    EXPECT_EQ("1D 38 4C 0B 00 00 00 30 70 30 01 01 31 05 00 01 00 A8 1D 28 4C 02 00 30 32",
              Command(MakeBmp(5, 1, {{0xA8}})));
    EXPECT_EQ("1D 38 4C 0B 00 00 00 30 70 30 01 01 31 05 00 01 00 AF 1D 28 4C 02 00 30 32", Command(black));
}

TEST(Bmp, TwentyFourBitFileIsReadAsOneBit) {
    EXPECT_EQ("1D 38 4C 0C 00 00 00 30 70 30 01 01 31 02 00 02 00 FF 00 1D 28 4C 02 00 30 32",
              ViaFile(Fixture("rgb24_2x2.bmp")));
}

TEST(Bmp, RefusedFiles) {
    testsupport::TempDir dir;
    const std::string fifo = dir.str() + "/fifo.bmp";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    for (const std::string& path : {Fixture("gray16_2x2.bmp"), Fixture("missing.bmp"), dir.str(), fifo}) {
        unsigned rc = 9;
        EXPECT_EQ("FAILED", ViaFile(path, &rc)) << path;
        EXPECT_EQ(0u, rc);
    }
    int length = 0;
    EXPECT_EQ(0u, clsOrvanlink.dwImprimeBMP(nullptr, 1, clsOrvanlink.pucTagBuffer, &length));
    EXPECT_EQ(0u, clsOrvanlink.dwImprimeBMP(Fixture("bars12x2_white_first.bmp").c_str(), 2, clsOrvanlink.pucTagBuffer,
                                            &length));
}

TEST(Bmp, HeaderLimits) {
    const Bytes row{0x80};
    struct {
        const char* name;
        Bytes file;
        const char* expected;
    } cases[] = {
        {"width 0", MakeBmp(0, 1, {row}), "REFUSED"},
        {"height 0", MakeBmp(1, 0, {}), "REFUSED"},
        {"width 65536", MakeBmp(65536, 1, {}), "REFUSED"},
        {"height 65536", MakeBmp(1, 65536, {}), "REFUSED"},
        {"top-down height", MakeBmp(1, 0xFFFFFFFF, {}), "REFUSED"},
        {"three colours", MakeBmp(1, 1, {row}, 3), "REFUSED"},
        {"colours 0 counts as 2", MakeBmp(1, 1, {row}, 0),
         "1D 38 4C 0B 00 00 00 30 70 30 01 01 31 01 00 01 00 80 1D 28 4C 02 00 30 32"},
        {"header cut short", Bytes(57, 0), "REFUSED"},
        // 65,535 x 50 would need 409,600 raster bytes
        {"raster beyond the buffer", MakeBmp(65535, 50, {}), "REFUSED"},
        {"largest width", MakeBmp(65535, 1, {}), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string got = Command(c.file);
        if (c.expected[0] != '\0') {
            EXPECT_EQ(c.expected, got);
        } else {
            EXPECT_EQ(3u * (24 + 8192) - 1, got.size());
        }
    }
    EXPECT_EQ("NO ROOM", Command(MakeBmp(12, 2, {{0xF0, 0x30}, {0x0F, 0xC0}}), 27));
    EXPECT_EQ(kBars12x2, Command(MakeBmp(12, 2, {{0xF0, 0x30}, {0x0F, 0xC0}}), 28));
}

// Rows far wider than 256 bytes, top first, each row keeping its own bytes.
TEST(Bmp, WideRows) {
    const uint32_t w = 2100, h = 3;  // 263 bytes a row, stride 264
    std::vector<Bytes> rows;
    for (uint32_t r = 0; r < h; ++r) {
        Bytes row(263);
        for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<unsigned char>(i * 7 + r * 31);
        row.back() &= 0xF0;  // 2100 = 262 * 8 + 4
        rows.push_back(row);
    }
    const Bytes file = MakeBmp(w, h, rows);
    Bytes out(TAG_BUFFER_SIZE);
    int length = 0;
    ASSERT_EQ(COrvanlink::kBmpOk,
              clsOrvanlink.iBuildBmpCommand(file.data(), file.size(), out.data(), out.size(), &length));
    ASSERT_EQ(17 + 263 * 3 + 7, length);
    EXPECT_EQ("1D 38 4C 1F 03 00 00 30 70 30 01 01 31 34 08 03 00", Hex(out.data(), 17));
    for (uint32_t r = 0; r < h; ++r)
        EXPECT_EQ(Hex(rows[r]), Hex(out.data() + 17 + 263 * r, 263)) << "row " << r;
}

// A file that ends inside its rows: the missing rows (the top ones, as rows
// are stored bottom-up) print blank and nothing past the file is read.
TEST(Bmp, ShortFileLeavesTheMissingRowsBlank) {
    Bytes file = MakeBmp(8, 3, {{0xAA}, {0xBB}, {0xCC}});
    file.resize(file.size() - 5);  // the top row and one byte of padding of the next
    EXPECT_EQ("1D 38 4C 0D 00 00 00 30 70 30 01 01 31 08 00 03 00 00 BB CC 1D 28 4C 02 00 30 32", Command(file));
    EXPECT_EQ(-1, clsOrvanlink.getImageInfo(file.data(), 20, 18, 4));
    EXPECT_EQ(8, clsOrvanlink.getImageInfo(file.data(), 22, 18, 4));
}

// Printing sends the command in three pieces and reports a failed send.
TEST(Bmp, PrintSendsTheCommand) {
    EXPECT_EQ(0u, clsOrvanlink.dwImprimeBMP(Fixture("bars12x2_white_first.bmp").c_str(), 0, nullptr, nullptr));

    orvan::sim::PrinterSim sim;
    ASSERT_TRUE(sim.ListenTcp("127.0.0.1", 0));
    orvan::TransportDevicesForTests().tcpPort = sim.Port();
    ASSERT_EQ(0, clsOrvanlink.dwAbrePortaIP("127.0.0.1"));
    ASSERT_TRUE(sim.WaitForBytes(3, 2000));
    sim.ClearRecording();
    EXPECT_EQ(1, ImprimeBmpEspecial(Fixture("bars12x2_white_first.bmp").c_str(), 0, 0, 0));
    EXPECT_TRUE(sim.WaitForBytes(28, 2000));
    EXPECT_EQ(kBars12x2, Hex(sim.Received()));
    EXPECT_EQ(0, ImprimeBmpEspecial(Fixture("gray16_2x2.bmp").c_str(), 0, 0, 0));
    clsOrvanlink.dwFechaPorta();
    orvan::ResetTransportDevices();
}

TEST(Bmp, CompatibilityEntryPointsSucceed) {
    EXPECT_EQ(1, ImprimeBitmap("x.bmp", 0));
    EXPECT_EQ(1, SelectDithering(1));
    EXPECT_EQ(1, DefineNVBitmap(1));
    EXPECT_EQ(1, PrintNVBitmap(1, 0));
    EXPECT_EQ(1, Define1NVBitmap("x.bmp"));
    EXPECT_EQ(1, DefineDLBitmap("x.bmp"));
    EXPECT_EQ(1, PrintDLBitmap(0));
}

// ---- the QR code image file --------------------------------------------------

// The written file with a white border of 32 pixels, as a bottom-up 24-bit
// BMP: readers look for the quiet zone that the file itself does not have.
bool AddBorder(const std::string& in, const std::string& out) {
    const std::string s = testsupport::ReadFile(in);
    if (s.size() < 54) return false;
    const int32_t w = static_cast<int32_t>(ReadLe32(s, 18));
    const int32_t h = -static_cast<int32_t>(ReadLe32(s, 22));
    const int border = 32;
    const int bw = w + 2 * border, bh = h + 2 * border;
    const size_t stride = (static_cast<size_t>(bw) * 3 + 3) & ~size_t{3};
    if (w <= 0 || h <= 0 || s.size() != 54 + static_cast<size_t>(w) * h * 3) return false;
    Bytes b(54 + stride * bh, 0xFF);
    std::memset(b.data(), 0, 54);
    b[0] = 'B', b[1] = 'M';
    Le32(b, 2, static_cast<uint32_t>(b.size()));
    Le32(b, 10, 54);
    Le32(b, 14, 40);
    Le32(b, 18, static_cast<uint32_t>(bw));
    Le32(b, 22, static_cast<uint32_t>(bh));
    b[26] = 1, b[28] = 24;
    for (int y = 0; y < h; ++y) {
        unsigned char* row = b.data() + 54 + stride * static_cast<size_t>(bh - 1 - (y + border));
        std::memcpy(row + 3 * border, s.data() + 54 + static_cast<size_t>(y) * w * 3, static_cast<size_t>(w) * 3);
    }
    testsupport::WriteFile(out, std::string(b.begin(), b.end()));
    return true;
}

std::string Decode(const std::string& path) {
    return testsupport::Capture("zbarimg --raw -q -Sbinary '" + path + "' 2>/dev/null");
}

TEST(QrFile, SizeAndHeader) {
    testsupport::TempDir dir;
    const std::string path = dir.str() + "/qr.bmp";
    ASSERT_EQ(1, GerarQRCodeArquivo(path.c_str(), "ABC"));
    const std::string s = testsupport::ReadFile(path);
    ASSERT_EQ(84726u, s.size());  // 21 modules: 168 x 168 pixels
    EXPECT_EQ("BM", s.substr(0, 2));
    EXPECT_EQ(84726u, ReadLe32(s, 2));
    EXPECT_EQ(0u, ReadLe32(s, 6));
    EXPECT_EQ(54u, ReadLe32(s, 10));
    EXPECT_EQ(40u, ReadLe32(s, 14));
    EXPECT_EQ(168u, ReadLe32(s, 18));
    EXPECT_EQ(static_cast<uint32_t>(-168), ReadLe32(s, 22));
    EXPECT_EQ(0x00180001u, ReadLe32(s, 26));  // 1 plane, 24 bits
    for (size_t at = 30; at < 54; at += 4) EXPECT_EQ(0u, ReadLe32(s, at)) << at;
    // no quiet zone: the finder pattern's corner is black, 8 x 8 pixels
    EXPECT_EQ(std::string(24, '\0'), s.substr(54, 24));
    for (unsigned char c : s.substr(54)) ASSERT_TRUE(c == 0x00 || c == 0xFF);

    // every size is 54 + 192 M^2
    ASSERT_EQ(1, GerarQRCodeArquivo(path.c_str(), std::string(300, 'x').c_str()));
    const std::string big = testsupport::ReadFile(path);
    const size_t m = ReadLe32(big, 18) / 8;
    EXPECT_GT(m, 21u);
    EXPECT_EQ(54 + 192 * m * m, big.size());
}

// Readers accept mirrored and transposed symbols, so the layout is checked
// pixel by pixel: module (x, y) is the 8 x 8 square at column 8x of row 8y
// counted from the top, black (00 00 00) when its bit 01 is set.
TEST(QrFile, PixelsAreTheModulesScaledEightTimes) {
    testsupport::TempDir dir;
    const std::string path = dir.str() + "/qr.bmp";
    const char* text = "Orientation 0123456789";
    ASSERT_EQ(1, GerarQRCodeArquivo(path.c_str(), text));
    const std::string s = testsupport::ReadFile(path);
    QRcode* qr = QRcode_encodeString(text, 0, QR_ECLEVEL_H, QR_MODE_8, 1);
    ASSERT_NE(nullptr, qr);
    const size_t m = static_cast<size_t>(qr->width), side = 8 * m;
    ASSERT_EQ(54 + 3 * side * side, s.size());
    size_t wrong = 0;
    for (size_t py = 0; py < side; ++py)
        for (size_t px = 0; px < side; ++px) {
            const bool dark = (qr->data[(py / 8) * m + px / 8] & 0x01) != 0;
            const std::string pixel = s.substr(54 + 3 * (py * side + px), 3);
            if (pixel != (dark ? std::string(3, '\0') : std::string(3, '\xFF'))) ++wrong;
        }
    QRcode_free(qr);
    EXPECT_EQ(0u, wrong);
}

TEST(QrFile, DecodesToTheText) {
    ASSERT_NE("", testsupport::Capture("command -v zbarimg")) << "zbar-tools is needed";
    testsupport::TempDir dir;
    std::string longText;
    for (int i = 0; longText.size() < 600; ++i) longText += "Item " + std::to_string(i) + " R$ 1,99; ";
    const std::string texts[] = {
        "ABC",
        "https://www.sefaz.example/nfce/qrcode?p=35200114200166000187650010000000011000000015|2|1|1|0A1B2C3D",
        longText,
        "Cora\xE7\xE3o S\xE3o Paulo \x80 5,00 \xA9 \xFF",  // Windows-1252 bytes as they are
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        const std::string path = dir.str() + "/qr.bmp", framed = dir.str() + "/framed.bmp";
        ASSERT_EQ(1u, clsOrvanlink.dwGerarQRCodeArquivo(path.c_str(), text.c_str()));
        ASSERT_TRUE(AddBorder(path, framed));
        EXPECT_EQ(text, Decode(framed));
    }
}

TEST(QrFile, Failures) {
    testsupport::TempDir dir;
    EXPECT_EQ(0, GerarQRCodeArquivo((dir.str() + "/no/such/folder/qr.bmp").c_str(), "ABC"));
    EXPECT_EQ(0, GerarQRCodeArquivo(nullptr, "ABC"));
    EXPECT_EQ(0, GerarQRCodeArquivo((dir.str() + "/qr.bmp").c_str(), nullptr));
    EXPECT_EQ(0, GerarQRCodeArquivo((dir.str() + "/qr.bmp").c_str(), ""));
    // too long for any symbol at level H
    EXPECT_EQ(0, GerarQRCodeArquivo((dir.str() + "/qr.bmp").c_str(), std::string(1300, '\xE7').c_str()));
    // a device that takes nothing: the write or the close fails, and the device stays
    struct stat st;
    if (stat("/dev/full", &st) == 0) {
        EXPECT_EQ(0, GerarQRCodeArquivo("/dev/full", "ABC"));
        EXPECT_EQ(0, stat("/dev/full", &st));
    }
}

}  // namespace

// Real CF-e SAT documents from ../shared/samples/cfe-sat, when that folder is
// there: every one prints in every layout within the chunk limit, with its own
// key and QR data, read here straight from the file's text.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/orvanlink.h"
#include "sat/receipt.h"
#include "sat/sat.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSamples = fs::path(ORVAN_TEST_DATA) / ".." / ".." / ".." / "shared" / "samples" / "cfe-sat";

// Text of the first <name> after from in raw ("" when absent or empty).
std::string Element(const std::string& raw, const std::string& name, size_t from = 0, size_t to = std::string::npos) {
    // The '>' in the search string keeps a short name from matching a longer one, and a tag that
    // carries attributes is not found.
    const size_t open = raw.find("<" + name + ">", from);
    // Only the start of the opening tag is bounded by to. A from of npos, as for a document
    // without "<dest", finds nothing and gives "".
    if (open == std::string::npos || open >= to) return "";
    const size_t start = open + name.size() + 2;
    return raw.substr(start, raw.find("</" + name + ">", start) - start);
}

std::string Attribute(const std::string& raw, const std::string& name) {
    const size_t at = raw.find(" " + name + "=\"");
    if (at == std::string::npos) return "";
    // Skips the blank, the name, '=' and the quote: for "Id" that is 2 + 3 characters.
    const size_t start = at + name.size() + 3;
    return raw.substr(start, raw.find('"', start) - start);
}

// Eleven groups of four digits with two blanks between them, so key needs 44 characters.
std::string KeyLine(const std::string& key) {
    std::string line = "<ce><b>";
    for (size_t g = 0; g < 11; ++g) line += (g ? "  " : "") + key.substr(g * 4, 4);
    return line + "</b>\n</ce>";
}

TEST(SatSamples, EveryFilePrintsInEveryLayout) {
    // directory_iterator throws on a missing folder, so the check comes first.
    if (!fs::is_directory(kSamples)) GTEST_SKIP() << "no samples at " << kSamples;
    // Counted so that a folder without any .xml file fails at the end instead of passing with
    // nothing checked.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(kSamples)) {
        if (entry.path().extension() != ".xml") continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        const std::string raw = testsupport::ReadFile(entry.path());
        std::unique_ptr<ST_SAT> sat(new ST_SAT());
        ASSERT_EQ(clsOrvanlink.dwSatCarregaXML(entry.path().c_str(), sat.get()), 1);

        const std::string id = Attribute(raw, "Id");
        ASSERT_EQ(id.size(), 47u);
        // 47 characters less a prefix of three leave the 44 that KeyLine splits.
        const std::string key = id.substr(3);
        const size_t ide = raw.find("<ide>");
        const size_t dest = raw.find("<dest");
        const size_t destEnd = raw.find("</dest>", dest);
        // CNPJ and CPF are looked up inside <dest> only, as the same names may occur elsewhere;
        // the one that is absent adds "", and with neither the field between the bars stays empty.
        const std::string qr = "<ce><qrcode>" + key + "|" + Element(raw, "dEmi", ide) + Element(raw, "hEmi", ide) +
                               "|" + Element(raw, "vCFe") + "|" + Element(raw, "CNPJ", dest, destEnd) +
                               Element(raw, "CPF", dest, destEnd) + "|" + Element(raw, "assinaturaQRCODE", ide) +
                               "<correcao>L</correcao><lmodulo>5</lmodulo></qrcode></ce>";
        // The closing chunk's key: chCanc of a cancellation, the document's own of a sale.
        const bool cancellation = raw.find("<CFeCanc") != std::string::npos;
        EXPECT_EQ(sat->cancelamento, cancellation ? 1 : 0);
        const std::string closingKey = cancellation ? Attribute(raw, "chCanc").substr(3) : key;

        for (int layout = 1; layout <= 6; ++layout) {
            for (bool detailed : {true, false}) {
                // Layout 3 shows as 31 when detailed and as 30 when not.
                SCOPED_TRACE(layout * 10 + detailed);
                std::vector<std::string> chunks;
                orvan::BuildSatReceipt(*sat, layout, detailed, true,
                                       [&](const char* text, bool) { chunks.push_back(text); });
                // Must stop the test here: the indexes below count back from the end and would
                // wrap on a shorter list.
                ASSERT_GE(chunks.size(), 5u);
                for (const std::string& c : chunks) EXPECT_LE(c.size(), 8192u);
                EXPECT_EQ(chunks[chunks.size() - 2], qr);
                EXPECT_NE(chunks[chunks.size() - 3].find(KeyLine(closingKey)), std::string::npos);
                // A cancellation carries two keys: its own in the second chunk and the cancelled
                // sale's near the end.
                if (cancellation) {
                    EXPECT_NE(chunks[1].find(KeyLine(key)), std::string::npos);
                }
            }
        }
    }
    EXPECT_GT(files, 0);
}

}  // namespace

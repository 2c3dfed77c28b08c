// CF-e SAT extracts through the C API against the printer simulator.
#include <string>
#include <vector>

#include "tests/api/api_fixture.h"

namespace apitest {
namespace {

// Joined with a file name this gives the exact path passed to the call, and the log must repeat
// that path unchanged, so expected log lines are built from it too.
const std::string kData = std::string(ORVAN_TEST_DATA) + "/sat/";

using SatApi = ApiTest;

// 35 dashes are the full line width of the W72, FontA layout; without a configuration file the
// rule is 56 wide and this helper does not match.
std::string Sep() { return std::string(35, '-') + "\n"; }
// Blanks push amounts to the right edge of the 35 columns: ARROZ (5) + B(25) + 10.00 (5) = 35, and
// TOTAL R$ (8) + B(23) + 9.50 (4) = 35. A changed label or amount needs its count changed with it.
std::string B(int n) { return std::string(n, ' '); }

// One printed block: text holds the tagged input as ImprimeTextoTag takes it, and sync tells that
// GS r 1 must precede the block in the stream.
struct Chunk {
    std::string text;
    bool sync;
};

// Layout 1 (W72, FontA): the chunks of api_sale.xml, written from the receipt's literals.
std::vector<Chunk> SaleChunks() {
    // Seven chunks, four of them synced, which the counts in the byte test rely on. The 44-digit
    // key is split into two Code 128 symbols of 22 digits, since set C packs digits in pairs. The
    // QR text joins key, time stamp, total, consumer and signature with bars. The line for
    // discounts over items is longer than 35 columns by itself and so has no padding.
    return {
        {"<cespl>40</cespl><ce>Loja\n</ce><ce>Loja Ltda\n</ce><ce>Rua A 10  Centro Campinas SP\n</ce>\n"
         "<ce>CNPJ 11111111111111\n</ce><ce>IE 111</ce>\n" + Sep(),
         false},
        {"<ce>Extrato No. 000123\n</ce><ce>CUPOM FISCAL ELETR\xD4NICO - SAT\n</ce>" + Sep() +
             "CPF/CNPJ do Consumidor: 12345678909\n" + Sep() + "#| COD| QTD|UN|VL UN R$|(VL TR R$)*\nDESC | VL ITEM R$",
         false},
        {"1 001 2 KG X 5.00 (1.25)\nARROZ" + B(25) + "10.00\ndesconto sobre item" + B(10) + "- 0.50\n", true},
        {"Total bruto de itens" + B(10) + "10.00\nTotal de descontos/acr\xE9scimos sobre item- 0.50\n<b>TOTAL R$" +
             B(23) + "9.50\n</b>\nDinheiro" + B(22) + "10.00\nTroco R$" + B(23) +
             "0.50\n\n*Valor aproximado dos tributos do item\nValor aproximado dos tributos deste\n"
             "cupom(conforme Lei Fed.12.741/2012)\nR$" + B(29) + "1.25\n",
         true},
        {Sep() + "<ce>SAT No. <b>900001234</b>\n</ce><ce>12/08/2015 - 14:30:15\n</ce>\n"
                 "<ce><b>3515  0811  1111  1111  1111  5912  3456  7890  0012  3456  7890</b>\n</ce>"
                 "<ce><code128c>3515081111111111111159</code128c><code128c>1234567890001234567890</code128c>\n</ce>",
         true},
        {"<ce><qrcode>35150811111111111111591234567890001234567890|20150812143015|9.50|12345678909|SIG"
         "<correcao>L</correcao><lmodulo>5</lmodulo></qrcode></ce>",
         true},
        {"<gui></gui>", false},
    };
}

std::vector<Chunk> CancellationChunks() {
    // The header is the sale's first chunk, so a change there moves both receipts. The two QR
    // texts differ only in the last field: the first carries CALLER, the signature argument of the
    // call, the second CSIG, which the caller does not pass.
    return {
        SaleChunks()[0],
        {"<b><ce>Extrato No. 000123\nCUPOM FISCAL ELETR\xD4NICO - SAT\nCANCELAMENTO\n</ce></b>" + Sep() +
             "DADOS DO CUPOM FISCAL ELETR\xD4NICO CANCELADO\nCPF/CNPJ do Consumidor: 12345678909\n"
             "<b>TOTAL R$ 9.50\n</b>\n<ce>SAT No. <b>900001234</b>\n</ce><ce>12/08/2015 - 14:30:15\n</ce>"
             "<ce><b>3515  0822  2222  2222  2222  5912  3456  7890  0099  9999  9999</b>\n</ce>"
             "<ce><code128c>3515082222222222222259</code128c></ce><ce><code128c>1234567890009999999999</code128c></ce>"
             "\n\n\n<ce><qrcode>35150822222222222222591234567890009999999999|20150812150102|9.50|12345678909|CALLER"
             "<correcao>L</correcao><lmodulo>5</lmodulo></qrcode></ce>",
         true},
        {Sep() + "<ce><b>DADOS DO CUPOM FISCAL ELETR\xD4NICO\nDE CANCELAMENTO</b>\n</ce>"
                 "<ce>SAT No. <b>900001234</b>\n</ce><ce>12/08/2015 - 15:01:02\n</ce>\n"
                 "<ce><b>3515  0811  1111  1111  1111  5912  3456  7890  0012  3456  7890</b>\n</ce>"
                 "<ce><code128c>3515081111111111111159</code128c></ce><ce><code128c>1234567890001234567890</code128c></ce>",
         true},
        {"<ce><qrcode>35150822222222222222591234567890009999999999|20150812150102|9.50|12345678909|CSIG"
         "<correcao>L</correcao><lmodulo>5</lmodulo></qrcode></ce>",
         true},
        {"<gui></gui>", false},
    };
}

// Counts overlapping matches, because the search resumes one byte after the start of each hit: QQ
// is found twice in QQQ. An empty pattern would match at every byte and give the size of the
// stream.
size_t Count(const Bytes& all, const Bytes& what) {
    size_t n = 0;
    // The assignment in the condition moves it to the next hit or to the end; the end stops the
    // loop before ++it could step past it.
    for (auto it = all.begin(); (it = std::search(it, all.end(), what.begin(), what.end())) != all.end(); ++it) ++n;
    return n;
}

// Compares raw bytes, so accented letters in the pattern must be given in the printer's
// single-byte code, not in UTF-8.
bool Has(const Bytes& all, const std::string& what) { return Count(all, Text(what)) > 0; }

// Adds a way to derive the expected extract from the text call, so that tests compare the SAT
// calls with ordinary tagged printing instead of with a long hex dump.
class SatPrint : public ApiTest {
protected:
    // The stream the chunks give printed one by one through ImprimeTextoTag,
    // with the sync request before the marked ones.
    Bytes Expected(const std::vector<Chunk>& chunks) {
        // Needs a started printer and an open port, as it really prints each chunk under the
        // configuration in force. Clearing before each one keeps the bytes of its neighbours out
        // of the piece that is appended.
        Bytes want;
        for (const Chunk& c : chunks) {
            Clear();
            EXPECT_EQ(api.ImprimeTextoTag(reinterpret_cast<const unsigned char*>(c.text.c_str())), 1);
            Bytes one = Got();
            // The sync request goes ahead of everything the chunk sends, its own status check
            // included.
            if (c.sync) want.insert(want.end(), {0x1D, 0x72, 0x31});
            want.insert(want.end(), one.begin(), one.end());
        }
        // Drops the trial prints, so that the next capture starts with the call under test.
        Clear();
        return want;
    }
};

TEST_F(SatPrint, SaleAndCancellationByteForByte) {
    StartPrinter();
    Load(Config("    <Modelo>W72</Modelo>\n    <Fonte>FontA</Fonte>\n"));
    Open();
    // Must run before the SAT call: it prints through the same connection and clears the capture
    // when done.
    const Bytes sale = Expected(SaleChunks());
    EXPECT_EQ(api.ORVAN_SAT_Imprimir((kData + "api_sale.xml").c_str(), "D"), 1);
    const Bytes got = Got();
    // Both sides come from the same library, so a mistake shared by the two paths would pass here;
    // the literal counts below cover that. Hex text makes a mismatch readable.
    EXPECT_EQ(ToHex(got), ToHex(sale));
    // What the stream must hold, stated on its own.
    EXPECT_EQ(Count(got, Hex("1B 40 1B 74 10")), 7u) << "ESC @ and ESC t 16 before each chunk";
    EXPECT_EQ(Count(got, Hex("10 04 02")), 7u) << "a status check before each chunk";
    // Eleven in all: each of the seven status checks ends with one, and the four synced chunks add
    // one each.
    EXPECT_EQ(Count(got, Hex("1D 72 31")), 7u + 4u) << "GS r 1 in each status check and before the synced ones";
    // 0x28 is the 40 of the cespl tag in the first chunk.
    EXPECT_EQ(Count(got, Hex("1B 33 28")), 1u) << "line spacing 40 once, in the header";
    EXPECT_EQ(Count(got, Hex("1D 6B 49")), 2u) << "two Code 128 symbols";
    EXPECT_EQ(Count(got, Hex("1D 28 6B")) > 0, true) << "QR";
    EXPECT_EQ(ToHex(Bytes(got.end() - 5, got.end())), "1D 56 41 00 0A") << "the cut, and the final LF";
    EXPECT_TRUE(Has(got, "|20150812143015|9.50|12345678909|SIG"));

    const std::vector<std::string> frame = FrameLines();
    // Stops the test before size() - 3 could wrap around on a short list. Reading from the back
    // skips the lines left by the earlier text calls.
    ASSERT_GE(frame.size(), 3u);
    EXPECT_EQ(frame[frame.size() - 3], "HLI ORVAN_SAT_Imprimir");
    EXPECT_EQ(frame[frame.size() - 2], "HLI {\"" + kData + "api_sale.xml\", \"D\"}");
    EXPECT_EQ(frame.back(), "HLO {\"1\"}");

    const Bytes canc = Expected(CancellationChunks());
    EXPECT_EQ(api.ORVAN_SAT_Imprimir_Cancelamento((kData + "api_cancel.xml").c_str(), "CALLER", "N"), 1);
    EXPECT_EQ(ToHex(Got()), ToHex(canc));
    EXPECT_TRUE(LogHas("HLI {\"" + kData + "api_cancel.xml\", \"CALLER\", \"N\"}", true));
}

TEST_F(SatPrint, LayoutModeAndTestLetters) {
    StartPrinter();
    Load("");  // no configuration file: layout 5
    Open();
    ASSERT_EQ(api.ORVAN_SAT_Imprimir((kData + "api_sale.xml").c_str(), ""), 1);
    Bytes got = Got();
    // The pair fixes the width: the first check alone would also accept a longer rule, as its last
    // 56 dashes and line feed match, and the second rules that out.
    EXPECT_TRUE(Has(got, std::string(56, '-') + "\n"));
    EXPECT_FALSE(Has(got, std::string(57, '-')));
    EXPECT_TRUE(Has(got, "#| COD| DESC| QTD| UN| VL UN R$| (VL TR R$)*| VL ITEM R$"));
    EXPECT_GT(Count(got, Hex("1B 21 01")), 0u) << "condensed";

    // Only R and S words, in either case, select the short form; empty, null and unknown modes
    // such as x fall back to the detailed one.
    const struct {
        const char* mode;
        bool detailed;
    } modes[] = {{"D", true}, {"", true}, {"x", true}, {"R", false}, {"r", false},
                 {"s", false}, {"Sumario", false}, {nullptr, true}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode != nullptr ? m.mode : "(null)");
        Clear();
        EXPECT_EQ(api.ORVAN_SAT_Imprimir((kData + "api_sale.xml").c_str(), m.mode), 1);
        got = Got();
        EXPECT_EQ(Has(got, "#| COD"), m.detailed);
        EXPECT_EQ(Has(got, "Dinheiro"), m.detailed);
        // The total belongs to both forms. Without this check an empty stream would pass as a
        // summary, since the other two texts are expected to be missing there.
        EXPECT_TRUE(Has(got, "TOTAL R$"));
    }
    const struct {
        const char* test;
        bool banner;
    } tests[] = {{"S", true}, {"sim", true}, {"N", false}, {"", false}, {nullptr, false}};
    // In test mode the banner appears and the extract number is printed as 000000; empty and null
    // count as not a test.
    for (const auto& t : tests) {
        SCOPED_TRACE(t.test != nullptr ? t.test : "(null)");
        Clear();
        EXPECT_EQ(api.ORVAN_SAT_Imprimir_Cancelamento((kData + "api_cancel.xml").c_str(), "X", t.test), 1);
        got = Got();
        EXPECT_EQ(Has(got, "= T E S T E ="), t.banner);
        EXPECT_EQ(Has(got, "Extrato No. 000000"), t.banner);
    }
}

TEST_F(SatPrint, WrongKindsPrintNothing) {
    // A CFe root with nothing usable inside. The same file is refused for different reasons: the
    // sale call reports the lacking infCFe, the cancellation call that it is no cancellation.
    testsupport::WriteFile("no_infcfe.xml", "<CFe><x/></CFe>");
    StartPrinter();
    Load();
    Open();
    const struct {
        const char* name;
        bool cancellation;
        std::string file;
        const char* log;
    } cases[] = {
        {"cancellation as a sale", false, kData + "api_cancel.xml", " \xE9 um cancelamento, nada foi impresso"},
        {"sale as a cancellation", true, kData + "api_sale.xml", " n\xE3o \xE9 um cancelamento, nada foi impresso"},
        {"NFe root", false, kData + "nfe_root.xml", " n\xE3o \xE9 um CF-e SAT leg\xEDvel, nada foi impresso"},
        {"NFe root as a cancellation", true, kData + "nfe_root.xml", " n\xE3o \xE9 um CF-e SAT leg\xEDvel"},
        {"malformed", false, kData + "malformed.xml", " n\xE3o \xE9 um CF-e SAT leg\xEDvel"},
        {"missing", true, "missing.xml", " n\xE3o \xE9 um CF-e SAT leg\xEDvel"},
        {"no infCFe", false, "no_infcfe.xml", " n\xE3o tem infCFe, nada foi impresso"},
        {"no infCFe as a cancellation", true, "no_infcfe.xml", " n\xE3o \xE9 um cancelamento"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        const int rc = c.cancellation ? api.ORVAN_SAT_Imprimir_Cancelamento(c.file.c_str(), "x", "N")
                                      : api.ORVAN_SAT_Imprimir(c.file.c_str(), "D");
        EXPECT_EQ(rc, 0);
        // Empty means that not even a status request went out, so the document is judged before
        // the printer is addressed.
        EXPECT_TRUE(Got().empty());
        bool logged = false;
        // rfind with position 0 can match only at the start of the line, so the message must begin
        // with the file name as passed; the reason may stand anywhere in it.
        for (const std::string& l : LogLines(true))
            logged = logged || (l.rfind("Extrato SAT: " + c.file, 0) == 0 && l.find(c.log) != std::string::npos);
        EXPECT_TRUE(logged);
        EXPECT_EQ(FrameLines().back(), "HLO {\"0\"}");
    }
}

TEST_F(SatPrint, SignatureIsCutTo344) {
    StartPrinter();
    Load();
    Open();
    const std::string signature(400, 'Q');
    ASSERT_EQ(api.ORVAN_SAT_Imprimir_Cancelamento((kData + "api_cancel.xml").c_str(), signature.c_str(), "N"), 1);
    const Bytes got = Got();
    // The consumer number in front fixes where the signature starts, and the 345 check fixes where
    // it ends: 344 of the 400 letters remain.
    EXPECT_TRUE(Has(got, "|12345678909|" + std::string(344, 'Q')));
    EXPECT_FALSE(Has(got, std::string(345, 'Q')));
}

// A printer that is not ready is not a printed extract; every chunk is still
// tried. (A silent one takes the core's status time-outs per chunk.)
TEST_F(SatPrint, UnreadyPrinterIsNotAPrintedExtract) {
    StartPrinter();
    Load();
    Open();
    // 0x16 is the ready value 0x12 with bit 0x04 added. It answers the request 10 04 02 that
    // precedes each chunk, so all seven fail.
    sim.SetStatus(2, 0x16);  // cover open
    EXPECT_EQ(api.ORVAN_SAT_Imprimir((kData + "api_sale.xml").c_str(), "D"), 0);
    EXPECT_TRUE(LogHas("Extrato SAT: 7 de 7 blocos n\xE3o foram impressos", true));
    EXPECT_EQ(FrameLines().back(), "HLO {\"0\"}");
    EXPECT_EQ(Count(Got(), Hex("10 04 02")), 7u) << "a status check for every chunk";
}

TEST_F(SatPrint, ItemsPastFiveHundredAreLoggedAndLeftOut) {
    std::string xml = "<CFe><infCFe Id=\"CFe35150811111111111111591234567890001234567890\"><ide><nCFe>1</nCFe></ide>";
    for (int i = 1; i <= 503; ++i)
        xml += "<det nItem=\"" + std::to_string(i) + "\"><prod><cProd>P" + std::to_string(i) +
               "</cProd><xProd>ITEM</xProd><vProd>1.00</vProd></prod></det>";
    xml += "<total><vCFe>503.00</vCFe></total></infCFe></CFe>";
    testsupport::WriteFile("big.xml", xml);
    StartPrinter();
    Load();
    Open();
    // Leaving items out is not a failure: the call still returns 1, and only the log tells of the
    // three dropped from 503.
    EXPECT_EQ(api.ORVAN_SAT_Imprimir("big.xml", ""), 1);
    const Bytes got = Got();
    EXPECT_TRUE(Has(got, "500 P500 ITEM"));
    EXPECT_FALSE(Has(got, "P501"));
    EXPECT_TRUE(LogHas("Extrato SAT: 3 itens al\xE9m de 500 ficaram de fora", true));
}

TEST_F(SatPrint, DocumentTextsNeverBecomePrinterCommands) {
    std::string xml = testsupport::ReadFile(kData + "injection.xml");
    const std::string bmp = std::string(ORVAN_TEST_DATA) + "/bmp/rgb24_2x2.bmp";
    // Puts in the path of a real bitmap, so that a missing raster image cannot be put down to a
    // missing file. The loop ends because the path does not itself contain the placeholder.
    for (size_t at; (at = xml.find("BMP_PATH")) != std::string::npos;) xml.replace(at, 8, bmp);
    testsupport::WriteFile("injection.xml", xml);
    StartPrinter();
    // With the cutter disabled the extract's own closing cut is not sent, so any GS V in the
    // stream would have to come from the document's texts.
    Load(Config("    <GuilhotinaComprovantes>0</GuilhotinaComprovantes>\n"));
    Open();
    ASSERT_EQ(api.ORVAN_SAT_Imprimir("injection.xml", "D"), 1);
    const Bytes got = Got();
    EXPECT_EQ(Count(got, Hex("1D 56")), 0u) << "no cut";
    EXPECT_EQ(Count(got, Hex("1B 70")), 0u) << "no drawer";
    EXPECT_EQ(Count(got, Hex("1D 76 30")), 0u) << "no raster image";
    // The opening bracket of document text is printed as 0x8B, which keeps it from starting a tag.
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // escape.
    EXPECT_TRUE(Has(got, "\x8B" "b>Loja\x8B/b>"));
    EXPECT_TRUE(Has(got, "\x8Bibmp>" + bmp + "\x8B/ibmp>\x8Bgui>\x8B/gui> VA V0"));
    EXPECT_TRUE(Has(got, "\x8Bg>\x8B/g> p0"));
    const std::string view = sim.View();
    EXPECT_EQ(view.find("[CUT]"), std::string::npos) << view;
    EXPECT_EQ(view.find("[DRAWER"), std::string::npos);
    EXPECT_EQ(view.find("[IMAGE"), std::string::npos);
    EXPECT_NE(view.find("\xE2\x80\xB9" "gui>"), std::string::npos) << "0x8B shows as a single guillemet";
}

}  // namespace
}  // namespace apitest

// Printing an authorised NFC-e XML or its cancellation event, the reprint of
// the last sale and the promotional message, through the C API against the
// printer simulator.
#include <cstring>
#include <fstream>
#include <memory>

#include "nfce/sale_file.h"
#include "tests/api/api_fixture.h"
#include "tests/support/nfce_closing.h"

namespace apitest {
namespace {

const std::string kData = ORVAN_TEST_DATA "/nfce/";
// Kept as a constant because the loader table searches the log for exactly this text after each
// case.
const char kCsc[] = "SEGREDO0123456789CSC";

std::string NfceSection() {
    return std::string("    <NFCE>\n      <UrlFisco>https://sefaz.example/nfce</UrlFisco>\n"
                       "      <UrlFiscoQRCode>https://sefaz.example/qr</UrlFiscoQRCode>\n"
                       "      <cIdToken>000001</cIdToken>\n      <CSC>") +
           kCsc + "</CSC>\n    </NFCE>\n";
}

// The simulator shows what was printed in UTF-8: a Windows-1252 text as it
// appears there.
std::string U8(const std::string& cp1252) {
    // Bytes below 0x80 are copied, and those from 0x80 up become two bytes: 0xE3 gives 0xC0 | 3 =
    // 0xC3 and 0x80 | 0x23 = 0xA3.
    std::string out;
    for (unsigned char c : cp1252) {
        unsigned code = c;
        // In Windows-1252 these two bytes stand for code points above 0x7FF, which need three
        // bytes in UTF-8: 0x8B is U+2039 and becomes E2 80 B9. Other bytes from 0x80 to 0x9F take
        // the two-byte path with their own value, so an expected text that uses one needs a
        // mapping here first.
        if (c == 0x8B) code = 0x2039;
        if (c == 0x96) code = 0x2013;
        if (c == 0x8B || c == 0x96) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code >= 0x80) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search resumes one character after each hit, so overlapping matches count separately:
    // "aa" is found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The fixture with one text replaced, written into the working folder.
std::string Variant(const std::string& fixture, const std::string& from, const std::string& to,
                    const std::string& prefix = "variant_") {
    std::string text = testsupport::ReadFile(kData + fixture);
    // Only the first occurrence is replaced. If the text is absent the test is marked as failed
    // but goes on, and the file is written unchanged.
    const size_t at = text.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    // The name is built from the prefix and the fixture alone, so two variants of one fixture need
    // different prefixes or the second overwrites the first. The result is relative to the working
    // folder.
    const std::string name = prefix + fixture;
    testsupport::WriteFile(name, text);
    return name;
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

class NfcePrintApi : public ApiTest {
protected:
    // The simulator runs before the library is loaded and the port opened. Passing false loads a
    // configuration with no NFCE section at all, for the case where the QR data can't be read.
    void Start(bool nfce = true) {
        StartPrinter();
        Load(Config(nfce ? NfceSection() : ""));
        Open();
    }
    // Got() is called first and its result dropped, so the view returned is the one taken after
    // it.
    std::string View() {
        Got();
        return sim.View();
    }
};

// One row of the loader table: the file and mode passed in, the return code, the number of cuts,
// then texts that must and must not be printed and texts that must be logged. The trailing fields
// have defaults, so a row may stop after the present list.
struct LoadCase {
    const char* name;
    std::string file;
    const char* mode;
    int rc;
    size_t copies;
    std::vector<std::string> present;
    std::vector<std::string> absent = {};
    std::vector<std::string> logged = {};
    bool nfce = true;
};

TEST_F(NfcePrintApi, LoaderTable) {
    // The limits are tested on copies of one valid document, changed just enough to exceed a
    // single limit each.
    const std::string twoPayments = "receipt_400_two_payments.xml";
    // The 1,999 extra items go in front of the fixture's own two, which makes 2,001. The
    // replacement ends with the tag it replaced, so the first original item stays well formed.
    const std::string items2001 =
        Variant(twoPayments, "<det nItem=\"1\">",
                Repeat("<det><prod><cProd>9</cProd><xProd>Bala</xProd><uCom>UN</uCom><qCom>1.0000</qCom>"
                       "<vUnCom>0.10</vUnCom><vProd>0.10</vProd></prod></det>",
                       1999) +
                    "<det nItem=\"1\">");
    // The fixture's 11 digits are kept as the start of a 14-digit value. The row can then require
    // the first 11 in print and reject the full 14.
    const std::string longCpf =
        Variant(twoPayments, "<CPF>12345678909</CPF>", "<CPF>12345678909000</CPF>", "cpf_");
    const std::string payments31 = "p31_" + twoPayments;
    {
        std::string text = testsupport::ReadFile(kData + twoPayments);
        // Inserting 29 payments before the fixture's two makes 31. The cash payment becomes the
        // 30th and is still printed; the credit card becomes the 31st and must be missing, which
        // shows that the excess is dropped from the end.
        text.replace(text.find("<detPag>"), 0, Repeat("<detPag><tPag>04</tPag><vPag>1.00</vPag></detPag>", 29));
        testsupport::WriteFile(payments31, text);
    }
    // Expected texts are Windows-1252 and pass through U8 before they are compared with the view.
    // Literals such as "\xE9" "dito" are split because a hex escape takes in every hex digit that
    // follows, and 'd' is one. Rows with return code 0 expect no cut and no "[STATUS" either, so
    // not even the printer's status may be asked for.
    const LoadCase cases[] = {
        {"4.00 with two detPag and vTroco", twoPayments, "", 1, 1,
         {"Dinheiro", "Cart\xE3o de Cr\xE9" "dito", "Troco R$                                            4,00",
          "[QR size=5 ec=L https://sefaz.example/qr?p=41190612345678000195650010000001231000001234|2|2|000001|",
          "https://consulta.example/nfce", "CONSUMIDOR CPF: 12345678909 - Maria Silva",
          "NFC-e n\xB0 123 S\xE9rie:1 05/06/2019 10:20:30", "141190000000001", "05/06/2019 10:20:35",
          "4119 0612 3456 7800 0195 6500 1000 0001 2310 0000 1234", "Volte sempre", "Cafe", "HOMOLOGA"},
         {"ignored", "Via "},
         {"Tentando abrir o xml", "./Orvanlink.xml", "Arquivo encontrado", "Iniciando a leitura da URL"}},
        {"mode S: no item block", twoPayments, "S", 1, 1, {"Dinheiro"}, {"Cafe", "Descri\xE7\xE3o"}},
        {"mode r: no item block", twoPayments, "r", 1, 1, {"Dinheiro"}, {"Cafe"}},
        {"mode NULL: with items", twoPayments, nullptr, 1, 1, {"Cafe"}},
        {"mode x: with items", twoPayments, "x", 1, 1, {"Cafe"}},
        {"3.10 without protocol: unlisted code, contingency in two copies", "receipt_310_unlisted_code.xml", "", 1,
         2,
         {"Outros", "Dinheiro", "[QR size=5 ec=L https://sefaz.example/qr?chNFe=41170612345678000195650020000000451000000457&nVersao=100&tpAmb=1&dhEmi=",
          "&cHashQRCode=", "Via Estabelecimento", "Via Consumidor", "EMITIDA EM CONTING\xCANCIA"},
         {"Protocolo"},
         {"Inicio da fun\xE7\xE3o de QR Code"}},
        {"4.00 tPag 14: nothing printed", "receipt_400_code14.xml", "", 0, 0, {}, {"[STATUS"}},
        {"4.00 tpEmis 9: two copies", "receipt_400_contingency.xml", "", 1, 2,
         {"Via Estabelecimento", "Via Consumidor", "|2|1|05|3.00||000001|"},
         {"Protocolo"}},
        {"cancellation event 110111", "receipt_cancel_110111.xml", "", 1, 1,
         {"CANCELAMENTO NFC-e", "12345678000195", "N\xFAmero da NFCe Cancelada: 000000123  S\xE9rie: 001",
          "4119 0612 3456 7800 0195 6500 1000 0001 2310 0000 1234", "141190000000099"},
         {"Documento Auxiliar", "[QR"}},
        {"event 110110: not a cancellation", "receipt_event_110110.xml", "", 0, 0, {}, {"[STATUS"},
         {"Evento de tipo \"110110\" n\xE3o \xE9 um cancelamento: nada foi impresso"}},
        {"unknown root: an empty receipt", "receipt_unknown_root.xml", "", 1, 1,
         {"CONSUMIDOR N\xC3O IDENTIFICADO"},
         {"4119", "[QR "}},
        {"no versao, short dates, 2-character Id", "receipt_short_dates.xml", "", 1, 1,
         {"[QR size=5 ec=L https://sefaz.example/qr?chNFe=&nVersao=100&tpAmb=&dhEmi=323031392D30362D3035&",
          "NFC-e n\xB0 9 S\xE9rie: 05/06/2019 [", "141190000000002", "Data de autoriza\xE7\xE3o [/B] 2019["},
         {"10:20"}},
        {"no NFCE section: empty QR text", twoPayments, "", 1, 1, {"Cafe"}, {"[QR "},
         {"Arquivo n\xE3o encontrado", "Erro ao carregar os dados do QR CODE"}, false},
        {"2,001 det: the table's 1,999", items2001, "S", 1, 1,
         {"Qtde. total de itens                                1999"}, {},
         {"Documento com mais de 1999 itens: os demais n\xE3o foram lidos"}},
        {"31 detPag: the table's 30", payments31, "S", 1, 1, {"Dinheiro"}, {"Cart\xE3o de Cr\xE9" "dito "},
         {"Documento com mais de 30 pagamentos: os demais n\xE3o foram lidos"}},
        {"a consumer CPF longer than 11 digits: the 11 kept", longCpf, "S", 1, 1,
         {"CONSUMIDOR CPF: 12345678909 - Maria Silva"}, {"12345678909000"}},
        {"missing file", "receipt_none.xml", "", 0, 0, {}, {"[STATUS"}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from a freshly loaded library and a restarted simulator, so neither
        // settings nor print data from the row before can satisfy its checks.
        Unload();
        sim.Stop();
        Start(c.nfce);
        // Only names beginning with "receipt_" are looked up in the data folder. The generated
        // files begin with "variant_", "cpf_" or "p31_" and are opened from the working folder, so
        // a new prefix must not begin with "receipt_".
        const std::string path = c.file.rfind("receipt_", 0) == 0 ? kData + c.file : c.file;
        EXPECT_EQ(c.rc, api.ORVAN_NFCe_Imprimir(path.c_str(), c.mode));
        const std::string view = View();
        // Each printed copy ends in one full cut, so the number of cuts is the number of copies: 2
        // in contingency, 1 otherwise, 0 when the file is refused.
        EXPECT_EQ(c.copies, Count(view, "[CUT]")) << view;
        for (const std::string& p : c.present) EXPECT_NE(std::string::npos, view.find(U8(p))) << p << "\n" << view;
        for (const std::string& a : c.absent) EXPECT_EQ(std::string::npos, view.find(U8(a))) << a << "\n" << view;
        // Log texts are compared without U8, since the log holds Windows-1252 bytes while the view
        // holds UTF-8.
        for (const std::string& l : c.logged) EXPECT_TRUE(LogHas(l, true)) << l;
        // The establishment's copy must come out before the consumer's. Rows with one copy have
        // neither heading to compare.
        if (c.copies == 2) {
            EXPECT_LT(view.find("Via Estabelecimento"), view.find("Via Consumidor"));
        }
        // Checked for each row, so paths that fail while building the QR text are covered as well
        // as those that print.
        EXPECT_EQ(std::string::npos, Log().find(kCsc)) << "the CSC is never logged";
        EXPECT_TRUE(LogHas("HLI ORVAN_NFCe_Imprimir", true));
        EXPECT_TRUE(LogHas("HLO {\"" + std::to_string(c.rc) + "\"}", true));
    }
}

TEST_F(NfcePrintApi, NullPathIsRefusedWithALogLine) {
    Start();
    EXPECT_EQ(0, api.ORVAN_NFCe_Imprimir(nullptr, nullptr));
    // The frame line shows a NULL argument as (null), which keeps it distinct from the empty text
    // "".
    EXPECT_TRUE(LogHas("HLI {\"(null)\", \"(null)\"}", true));
    EXPECT_TRUE(LogHas("Caminho do XML da NFC-e nulo", true));
    EXPECT_EQ(std::string::npos, View().find("[STATUS"));
}

// The address has 22 + 950 = 972 characters. The call adds 94: "?p=", the 44-digit key, "|2|2|1|"
// and 40 more after the last bar, which gives the 1066 named in the log line. No UrlFiscoQRCode is
// set, so the QR text is built on UrlFisco.
TEST_F(NfcePrintApi, OverlongQrTextRefusesTheFileBeforeSending) {
    StartPrinter();
    Load(Config("    <NFCE><UrlFisco>https://sefaz.example/" + std::string(950, 'q') +
                "</UrlFisco><cIdToken>1</cIdToken></NFCE>\n"));
    Open();
    EXPECT_EQ(0, api.ORVAN_NFCe_Imprimir((kData + "receipt_400_two_payments.xml").c_str(), ""));
    // Stricter than counting cuts: not one byte may arrive, so the length has to be checked before
    // the first part of the receipt is sent.
    EXPECT_TRUE(Got().empty());
    bool named = false;
    // Comparing with 0 asks for a line that begins with the message, not one that merely contains
    // it.
    for (const std::string& l : LogLines(true))
        named |= l.find("Texto do QR Code com 1066 caracteres excede o limite de 1024") == 0;
    EXPECT_TRUE(named);
}

TEST_F(NfcePrintApi, MarkupInAnXmlPrintsAsText) {
    Start();
    // The path names an image that exists, so if the tag were obeyed an image could really be
    // printed. With a missing file the test could pass for the wrong reason.
    const std::string bmp = ORVAN_TEST_DATA "/bmp/bars12x2_black_first.bmp";
    const std::string file = Variant("receipt_injection.xml", "@BMP@", bmp);
    EXPECT_EQ(1, api.ORVAN_NFCe_Imprimir(file.c_str(), ""));
    const std::string view = View();
    EXPECT_EQ(1u, Count(view, "[CUT]")) << view;
    // The view names the actions the printer performed, so any of these marks would mean that text
    // from the XML had been run as a command. The count above covers an additional full cut.
    for (const char* never : {"[DRAWER", "[IMAGE", "[NV IMAGE", "[PARTIAL CUT"})
        EXPECT_EQ(std::string::npos, view.find(never)) << never << "\n" << view;
    // The opening '<' of a tag is expected as byte 0x8B, a similar-looking character that starts
    // no tag, while '>' stays as it is. Only 20 characters of the image path are compared, because
    // the path's length depends on where the test data lies and the item line has a fixed width.
    for (const std::string& text : {std::string("\x8Bg>Loja\x8Bgui>\x8B/gui>"), std::string("\x8Bibmp>") + bmp.substr(0, 20),
                                    std::string("\x8Bibmp>/etc/passwd\x8B/ibmp> V "),
                                    std::string("\x8Bgui>\x8B/gui>https://x.example"),
                                    std::string("\x8Bgui>\x8B/gui>\x8Bg>")})
        EXPECT_NE(std::string::npos, view.find(U8(text))) << text << "\n" << view;
    // The raw bytes are searched as well, so the check does not rest on how the simulator names
    // things: ESC p (1B 70) is the command that opens the drawer.
    const Bytes got = sim.Received();
    EXPECT_EQ(std::string::npos, ToHex(got).find("1B 70")) << "no drawer pulse";
}

TEST_F(NfcePrintApi, AccentedUtf8PrintsAsWindows1252InItsColumns) {
    Start();
    EXPECT_EQ(1, api.ORVAN_NFCe_Imprimir((kData + "receipt_utf8_accents.xml").c_str(), ""));
    const std::string view = View();
    EXPECT_NE(std::string::npos, view.find(U8("Padaria S\xE3o Jo\xE3o"))) << view;
    EXPECT_NE(std::string::npos, view.find(U8("CONSUMIDOR CNPJ: 12345678000195 - Jos\xE9 ? Concei\xE7\xE3o"))) << view;
    // the item line (after the header) keeps the 56 columns of layout 5, one byte a letter
    const std::string line = " A\xE7\xE3o1 P\xE3o de a\xE7\xFA" "car              1 UN     3,00     3,00";
    // The size is taken before U8, where one byte is one column. The five accented letters each
    // grow by a byte in the conversion, so the text looked up in the view is 61 bytes long while
    // still filling 56 columns.
    EXPECT_EQ(56u, line.size());
    // The marks on both sides pin the line's position: it directly follows the bold header and
    // ends where the small font does, so extra padding would fail.
    EXPECT_NE(std::string::npos, view.find("[/B]" + U8(line) + "[/FONT B]")) << view;
}

TEST_F(NfcePrintApi, EverySampleDocumentPrints) {
    const std::filesystem::path samples = std::filesystem::path(ORVAN_TEST_DATA) / ".." / ".." / ".." / "shared" /
                                          "samples";
    std::vector<std::filesystem::path> files;
    // The folder is tested first because directory_iterator throws when it does not exist. Only
    // .xml files directly inside folders whose name starts with "nfce" are taken; deeper levels
    // are not searched.
    if (std::filesystem::is_directory(samples))
        for (const auto& dir : std::filesystem::directory_iterator(samples))
            if (dir.is_directory() && dir.path().filename().string().rfind("nfce", 0) == 0)
                for (const auto& f : std::filesystem::directory_iterator(dir.path()))
                    if (f.path().extension() == ".xml") files.push_back(f.path());
    // A tree without samples skips the test, since a loop over no files would count as a pass.
    if (files.empty()) GTEST_SKIP() << "no sample documents in " << samples;
    Start();
    for (const auto& f : files) {
        SCOPED_TRACE(f.string());
        // The recording is emptied for each file, so a key found below must come from this
        // document.
        sim.ClearRecording();
        EXPECT_EQ(1, api.ORVAN_NFCe_Imprimir(f.c_str(), ""));
        const std::string text = testsupport::ReadFile(f);
        const size_t at = text.find("Id=\"NFe");
        // These checks use ASSERT because the substring arithmetic depends on them. A failure ends
        // the whole test, so the remaining files are not tried.
        ASSERT_NE(at, std::string::npos);
        // The searched text is 7 characters long, so the 44-digit access key starts right after
        // it.
        const std::string digits = text.substr(at + 7, 44);
        ASSERT_EQ(digits.size(), 44u);
        ASSERT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << digits;
        std::string key;
        // The receipt prints the key in eleven groups of four with single spaces between them, so
        // it is rebuilt that way for the search.
        for (size_t i = 0; i < 44; i += 4) key += (i ? " " : "") + digits.substr(i, 4);
        EXPECT_NE(std::string::npos, View().find(key)) << key;
    }
}

// ---- reprint and message of the sale in venda.bin ------------------------------

const std::string kBmp = ORVAN_TEST_DATA "/bmp/bars12x2_black_first.bmp";

// Writes a complete sale straight into venda.bin, so reprint and message can be tested from any
// sale state without selling anything. Tests change the struct in memory, call Save() and only
// then start the library.
class NfceSaleFileApi : public NfcePrintApi {
protected:
    void SetUp() override {
        NfcePrintApi::SetUp();
        // The parentheses make the struct start zeroed, so every field not set below is zero or an
        // empty text.
        sale.reset(new ST_VENDA());
        sale->status = VENDA_ITENS;
        Put(sale->config.CNPJ, "12345678000195");
        Put(sale->config.xNome, "Loja Exemplo");
        Put(sale->config.chNFe, "41190612345678000195650010000001231000001234");
        Put(sale->config.nNF, "123");
        Put(sale->config.tpEmis, "1");
        Put(sale->config.nProt, "141190000000001");
        // Items count from 1 while payments count from 0, so the first product is det[1] and the
        // first payment detPag[0]. The product and consumer texts carry printer tags on purpose,
        // to show that a reprint treats them as plain text.
        Put(sale->det[1].cProd, "<g>1");
        Put(sale->det[1].xProd, ("<gui></gui><ibmp>" + kBmp + "</ibmp>").c_str());
        Put(sale->dest.CNPJCPF, "12345678909");
        Put(sale->dest.xNome, "<ibmp>/etc/passwd</ibmp>");
        Put(sale->det[1].uCom, "UN");
        // The quantity has four implied decimals and the amounts two: 10000 is one unit, which at
        // 300 (3,00) gives an item value of 300. The payment and both totals below use the same
        // 300, so the sale balances.
        sale->det[1].qCom = 10000;
        sale->det[1].vUnCom = sale->det[1].vProd = 300;
        sale->nItensAtivos = sale->nUltimoItem = 1;
        Put(sale->detPag[0].tPag, "01");
        sale->detPag[0].vPag = 300;
        sale->nPagamentos = 1;
        sale->vNF = sale->vPago = 300;
    }
    template <size_t N>
    static void Put(char (&field)[N], const char* text) {
        // Clearing the field first leaves no remains of a longer earlier text. At most N - 1 bytes
        // are copied, so the field stays terminated and a longer text is cut. N is deduced from
        // the array, so a plain pointer does not compile.
        memset(field, 0, N);
        memcpy(field, text, std::min(strlen(text), N - 1));
    }
    void Save() {
        std::ofstream out("venda.bin", std::ios::binary | std::ios::trunc);
        // The file is the struct's raw memory image, so the test and the library must be built
        // with the same ST_VENDA layout. The stream closes when the function returns, so the file
        // is complete before the library reads it.
        out.write(reinterpret_cast<const char*>(sale.get()), sizeof(ST_VENDA));
    }
    std::unique_ptr<ST_VENDA> Saved() {
        std::unique_ptr<ST_VENDA> s(new ST_VENDA());
        std::ifstream in("venda.bin", std::ios::binary);
        // Reading into a zeroed struct means that a short file leaves the rest at zero.
        in.read(reinterpret_cast<char*>(s.get()), sizeof(ST_VENDA));
        return s;
    }
    std::unique_ptr<ST_VENDA> sale;
};

TEST_F(NfceSaleFileApi, OpenSaleIsNotReprinted) {
    Save();
    Start();
    // A refusal returns the sale's own status instead of 0; the frame line below shows that
    // VENDA_ITENS is -2.
    EXPECT_EQ(VENDA_ITENS, api.ORVAN_NFCe_Reimprimir());
    EXPECT_EQ(std::string::npos, View().find("[STATUS"));
    EXPECT_EQ((std::vector<std::string>{"HLI ORVAN_NFCe_Reimprimir", "HLO {\"-2\"}"}), FrameLines());
}

TEST_F(NfceSaleFileApi, MessageThenReprintOfTheClosedSale) {
    Save();
    Start();
    // The three refused messages come before the accepted one, so the text found in the file
    // afterwards can only be from the accepted call.
    EXPECT_EQ(0, api.ORVAN_NFCe_Imprimir_Mensagem(std::string(4097, 'm').c_str()));
    EXPECT_EQ(0, api.ORVAN_NFCe_Imprimir_Mensagem(""));
    EXPECT_EQ(0, api.ORVAN_NFCe_Imprimir_Mensagem(nullptr));
    EXPECT_EQ(1, api.ORVAN_NFCe_Imprimir_Mensagem("<b>Volte sempre</b>"));
    EXPECT_TRUE(LogHas("HLI {\"<b>Volte sempre</b>\"}", true));
    // The tags are stored as the caller wrote them and take effect only when the receipt is
    // printed.
    EXPECT_STREQ("<b>Volte sempre</b>", Saved()->config.infCpl);
    EXPECT_EQ(std::string::npos, View().find("[STATUS")) << "the message prints nothing";

    // closed in contingency: the establishment's copy first
    sale = Saved();
    sale->status = VENDA_FECHADA;
    sale->issuedMark = VENDA_EMITIDA_AVANCADA;
    // Contingency is what turns one copy into two: with "1" here the reprint would be cut once, as
    // in the next test.
    Put(sale->config.tpEmis, "9");
    Save();
    EXPECT_EQ(0, api.ORVAN_NFCe_Imprimir_Mensagem("tarde demais")) << "no sale open";
    sim.ClearRecording();
    EXPECT_EQ(1, api.ORVAN_NFCe_Reimprimir());
    const std::string view = View();
    EXPECT_EQ(2u, Count(view, "[CUT]"));
    EXPECT_LT(view.find("Via Estabelecimento"), view.find("Via Consumidor"));
    // the caller's message keeps its tags; the sale's texts are text
    EXPECT_EQ(2u, Count(view, "[B][FONT B]Volte sempre[/FONT B][/B]")) << view;
    EXPECT_NE(std::string::npos, view.find(U8("\x8Bg>1 \x8Bgui>\x8B/gui>\x8Bibmp>") + kBmp.substr(0, 20))) << view;
    EXPECT_NE(std::string::npos, view.find(U8("CONSUMIDOR CPF: 12345678909 - \x8Bibmp>/etc/passwd\x8B/ibmp>"))) << view;
    for (const char* never : {"[DRAWER", "[IMAGE", "[NV IMAGE", "[PARTIAL CUT"})
        EXPECT_EQ(std::string::npos, view.find(never)) << never << "\n" << view;
}

TEST_F(NfceSaleFileApi, IssuedSaleIsReprintedButTakesNoMessage) {
    // The status alone says paid but not closed; the issued mark is what allows the reprint and
    // blocks the message. The blocked message returns the status, not 0.
    sale->status = VENDA_PAGA;
    sale->issuedMark = VENDA_EMITIDA_SEM_AVANCO;
    Save();
    Start();
    EXPECT_EQ(VENDA_PAGA, api.ORVAN_NFCe_Imprimir_Mensagem("oi"));
    EXPECT_TRUE(LogHas("Venda j\xE1 emitida: mensagem n\xE3o aceita", true));
    EXPECT_EQ(1, api.ORVAN_NFCe_Reimprimir());
    EXPECT_EQ(1u, Count(View(), "[CUT]"));
}

TEST_F(NfceSaleFileApi, UnreadableSaleFileIsNoReprint) {
    testsupport::WriteFile("venda.bin", "short");
    Start();
    EXPECT_EQ(0, api.ORVAN_NFCe_Reimprimir());
    EXPECT_EQ(0, api.ORVAN_NFCe_Imprimir_Mensagem("oi"));
    // A file too short to hold a sale must be left exactly as found, not replaced by an empty
    // sale.
    EXPECT_EQ("short", testsupport::ReadFile("venda.bin"));
}

// ---- a sale built through the entry points, closed through EDICOM (nothing sent) --

std::string EdicomSection() {
    // Emission type 1 is the normal one, so receipts of these sales come out in a single copy.
    return testsupport::NfceSection(
        "      <ide><serie>1</serie><nNF>41</nNF><tpEmis>1</tpEmis><tpAmb>2</tpAmb></ide>\n"
        "      <emit><CNPJ>99999090910270</CNPJ><xNome>PADARIA MODELO</xNome></emit>\n",
        "<EDICOM/>");
}

class EntrySaleApi : public NfcePrintApi {
protected:
    // Hides the base class's Start(bool), which is not virtual: tests of this class get the EDICOM
    // configuration, and the inherited variant can't be called by its plain name.
    void Start() {
        StartPrinter();
        Load(Config(EdicomSection()));
        Open();
    }
    // An item of R$ 3,00 with the caller's code, description and unit.
    int Sell(const std::string& code, const std::string& description, const char* unit = "UN") {
        // Numbers travel as digits plus a count of decimals: "1" with "0" is one unit, "300" with
        // "2" is 3,00.
        return api.ORVAN_NFCe_Vender_ItemEX(code.c_str(), description.c_str(), "1", "0", unit, "300", "2", "1800", "",
                                            "", "", "", "", "");
    }
};

TEST_F(EntrySaleApi, MarkupInASoldProductPrintsAsTextOnReprint) {
    Start();
    // The steps build on each other, so ASSERT stops at the first that fails instead of reporting
    // errors that merely follow from it.
    ASSERT_EQ(1, api.ORVAN_NFCe_Abrir("12345678909", "<ibmp>/etc/passwd</ibmp>", "", "", "", "", "", "", ""));
    ASSERT_EQ(1, Sell("<g>1", "<gui></gui><ibmp>" + kBmp + "</ibmp>"));
    ASSERT_EQ(1, Sell("<gui>", "<ibmp>/etc/passwd</ibmp>", "<g>"));
    // Two items at 3,00 make 6,00, so this payment covers the sale exactly and it can be closed.
    ASSERT_EQ(1, api.ORVAN_NFCe_Pagamento("1", "600", "2"));
    ASSERT_EQ(1, api.ORVAN_NFCe_Fechar("N"));
    // Closing with "N" prints nothing, so whatever is received later comes from the reprint.
    ASSERT_TRUE(Got().empty());

    EXPECT_EQ(1, api.ORVAN_NFCe_Reimprimir());
    const std::string view = View();
    EXPECT_EQ(1u, Count(view, "[CUT]")) << view;
    for (const char* never : {"[DRAWER", "[IMAGE", "[NV IMAGE", "[PARTIAL CUT"})
        EXPECT_EQ(std::string::npos, view.find(never)) << never << "\n" << view;
    const std::string hex = ToHex(sim.Received());
    // Besides the drawer pulse these are the ESC/POS image commands GS v 0, ESC * and GS *, looked
    // for in the raw bytes so that an image is noticed whatever the view calls it.
    for (const char* never : {"1B 70", "1D 76 30", "1B 2A", "1D 2A"})
        EXPECT_EQ(std::string::npos, hex.find(never)) << never;
    // The second text is a full item line of 56 columns: each replaced bracket still takes one
    // column, so tags in the code, description and unit do not shift the amounts.
    for (const std::string& text :
         {U8("\x8Bg>1 \x8Bgui>\x8B/gui>\x8Bibmp>") + kBmp.substr(0, 20),
          "[FONT B]" + U8(" \x8Bgui> \x8Bibmp>/etc/passwd\x8B/ibmp>   1 \x8Bg>    3,00     3,00") + "[/FONT B]",
          U8("CONSUMIDOR CPF: 12345678909 - \x8Bibmp>/etc/passwd\x8B/ibmp>")})
        EXPECT_NE(std::string::npos, view.find(text)) << text << "\n" << view;
}

// Values are digits with two implied decimals: 123 prints as 1,23 and 345 as 3,45%. The arguments
// run municipal, state, federal, while the printed text runs the other way round.
struct TaxTextCase {
    const char* name;
    const char* args[8];  // municipal, its percentage, state, its percentage, federal, its percentage, source, version
    const char* text;
};

TEST_F(EntrySaleApi, TaxTextReachesTheReceiptAsBuilt) {
    // With several values the levels are shortened to Fed, Est and Mun, but a single one is
    // written out as Estadual. Empty arguments leave their part out.
    const TaxTextCase cases[] = {
        {"the three values, a federal percentage", {"90", "", "456", "", "123", "345", "", ""},
         "Trib aprox R$ 1,23 (3,45%) Fed, R$ 4,56 Est, R$ 0,90 Mun"},
        {"a state value alone", {"", "", "456", "", "", "", "", ""}, "Trib aprox , R$ 4,56 Estadual"},
        {"with its source", {"90", "", "456", "", "123", "345", "01", "1.0"},
         "Trib aprox R$ 1,23 (3,45%) Fed, R$ 4,56 Est, R$ 0,90 Mun\nFonte: IBPT/FECOMERCIO ( 01 ) 1.0"},
    };
    for (const TaxTextCase& c : cases) {
        SCOPED_TRACE(c.name);
        Unload();
        sim.Stop();
        // An open or closed sale survives an unload in this file, so it is removed to let each
        // case open a new one.
        std::filesystem::remove("venda.bin");
        Start();
        ASSERT_EQ(1, api.ORVAN_NFCe_Abrir("", "", "", "", "", "", "", "", ""));
        ASSERT_EQ(1, Sell("1", "Pao"));
        const char* const* a = c.args;
        ASSERT_EQ(1, api.ORVAN_NFCe_Dados_Lei_Imposto(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]));
        // The message has to be set while the sale is still open, since an issued sale accepts
        // none.
        ASSERT_EQ(1, api.ORVAN_NFCe_Imprimir_Mensagem("Volte sempre"));
        ASSERT_EQ(1, api.ORVAN_NFCe_Pagamento("1", "300", "2"));
        ASSERT_EQ(1, api.ORVAN_NFCe_Fechar("S"));
        // the whole information block of layout 5 (ESC @, ESC t 16, line spacing 40, the small
        // font, the text, the message, the closing LF), then the cut block's status request
        const std::string block =
            std::string("\x1B\x40\x1B\x74\x10\x1B\x33\x28\x1B\x21\x01") + c.text + "\nVolte sempre\n\x10\x04\x02";
        // Searching for the block in one piece proves that nothing stands between the font
        // command, the tax text, the message and the status request.
        EXPECT_NE(std::string::npos, ToHex(Got()).find(ToHex(Text(block)))) << ToHex(Got());

        // the same text in a document loaded in this process, which carries its own infCpl
        Clear();
        // The tax text stays in the loaded library after the sale, so it also heads the
        // information block of a document printed later. The same block fits because this
        // fixture's own message is "Volte sempre" too, as the loader table expects.
        EXPECT_EQ(1, api.ORVAN_NFCe_Imprimir((kData + "receipt_400_two_payments.xml").c_str(), "S"));
        EXPECT_NE(std::string::npos, ToHex(Got()).find(ToHex(Text(block)))) << ToHex(Got());
    }
}

}  // namespace
}  // namespace apitest

// CF-e SAT extract builder: chunks and sync marks against goldens written from
// the receipt's own literals, the line rules as one table, the chunk limits.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sat/receipt.h"
#include "sat/sat.h"
#include "util/text.h"

namespace {

using orvan::CopyField;

// One call of the builder's sink. It keeps its own copy of the text, so a receipt can be examined
// after the builder has returned.
struct Chunk {
    std::string text;
    bool sync;
    // The sync mark counts as much as the text; comparing whole vectors of chunks relies on this
    // operator too.
    bool operator==(const Chunk& o) const { return text == o.text && sync == o.sync; }
};

// Has to stay in the namespace of Chunk, where gtest finds it by argument type; otherwise a
// failure would not print as readable text.
std::ostream& operator<<(std::ostream& os, const Chunk& c) {
    return os << (c.sync ? "[sync] " : "[no sync] ") << '"' << c.text << '"';
}

// Runs the builder and returns its chunks in the order they were sent, so an index is a position
// in the receipt.
std::vector<Chunk> Build(const ST_SAT& sat, int layout, bool detailed, bool cut = true) {
    std::vector<Chunk> out;
    orvan::BuildSatReceipt(sat, layout, detailed, cut,
                           [&](const char* text, bool sync) { out.push_back({text, sync}); });
    return out;
}

// A negative count gives no blanks. Passed on as it is, it would turn into a huge size and the
// string constructor would throw.
std::string B(int n) { return std::string(n > 0 ? n : 0, ' '); }

// The 44 digits without the "CFe" that the record puts in front. The receipt prints them bare, so
// the prefix is added where a record is filled.
const char* kKey = "35150811111111111111591234567890001234567890";
const char* kKeyLine = "<ce><b>3515  0811  1111  1111  1111  5912  3456  7890  0012  3456  7890</b>\n</ce>";
const char* kCancKey = "35150822222222222222591234567890009999999999";
const char* kCancKeyLine =
    "<ce><b>3515  0822  2222  2222  2222  5912  3456  7890  0099  9999  9999</b>\n</ce>";

// A record built by hand, independent of the loader. Its numbers agree: 10.00 less 0.50 is 9.50,
// and 10.00 paid leaves 0.50 change. The golden texts spell these values out, so a change here
// must be carried into them.
std::unique_ptr<ST_SAT> Sale() {
    std::unique_ptr<ST_SAT> s(new ST_SAT());
    CopyField(s->Id, (std::string("CFe") + kKey).c_str());
    CopyField(s->ide.cUF, "SP");
    CopyField(s->ide.nserieSAT, "900001234");
    CopyField(s->ide.nCFe, "000123");
    CopyField(s->ide.dEmi, "20150812");
    CopyField(s->ide.hEmi, "143015");
    CopyField(s->ide.assinaturaQRCODE, "SIG");
    CopyField(s->emit.CNPJ, "11111111111111");
    CopyField(s->emit.xNome, "Loja Ltda");
    CopyField(s->emit.xFant, "Loja");
    // The address complement is left empty, which is why the golden header has two blanks between
    // "10" and "Centro".
    CopyField(s->emit.xLgr, "Rua A");
    CopyField(s->emit.nro, "10");
    CopyField(s->emit.xBairro, "Centro");
    CopyField(s->emit.xMun, "Campinas");
    CopyField(s->emit.IE, "111");
    CopyField(s->dest.CPF, "12345678909");
    s->nItens = 1;
    ST_ITEM_SAT& it = s->det[0];
    CopyField(it.nItem, "1");
    CopyField(it.prod.cProd, "001");
    CopyField(it.prod.xProd, "ARROZ");
    CopyField(it.prod.uCom, "KG");
    CopyField(it.prod.qCom, "2");
    CopyField(it.prod.vUnCom, "5.00");
    CopyField(it.prod.vProd, "10.00");
    CopyField(it.prod.vDesc, "0.50");
    CopyField(it.imposto.vItem12741, "1.25");
    CopyField(s->total.ICMSTot.vProd, "10.00");
    CopyField(s->total.ICMSTot.vDesc, "0.50");
    CopyField(s->total.vCFe, "9.50");
    CopyField(s->total.vCFeLei12741, "1.25");
    s->nPagamentos = 1;
    // Just the code is set, not the name: the receipt still prints "Dinheiro", so the builder has
    // to find the name itself.
    CopyField(s->MP[0].cMP, "01");
    CopyField(s->MP[0].vMP, "10.00");
    CopyField(s->pgto.vTroco, "0.50");
    return s;
}

// Starts from the sale, so shop, consumer and total stay the same, and then replaces what tells
// the two documents apart.
std::unique_ptr<ST_SAT> Cancellation() {
    std::unique_ptr<ST_SAT> s = Sale();
    s->cancelamento = 1;
    CopyField(s->Id, (std::string("CFe") + kCancKey).c_str());
    // The original sale is known by its key here; Id above now holds the cancellation's own.
    CopyField(s->chCanc, (std::string("CFe") + kKey).c_str());
    CopyField(s->infCFe.dEmi, "20150812");
    CopyField(s->infCFe.hEmi, "143015");
    // The sale's 143015 has moved to infCFe, and ide now says when the cancellation was issued.
    CopyField(s->ide.hEmi, "150102");
    CopyField(s->ide.assinaturaQRCODE, "CSIG");
    // This signature is supplied by the caller. Its text differs from CSIG, so the goldens show
    // which of the two ends up in which QR code.
    CopyField(s->assinaturaQRCODECancelado, "CALLER");
    return s;
}

// Pads of the golden sale, counted by hand per layout.
struct LayoutCase {
    int layout;
    // Columns in a line. Separators have this many dashes, and the pads below bring each value to
    // end at this column.
    int width;
    const char* c;            // "<c>" for the condensed layouts
    const char* registration; // the header's CNPJ/IE lines
    const char* itemHeader;
    std::string item;         // the item's lines before its discount line
    // One number serves both lines because label and value add up to 25 in each: 19 + 6 for "-
    // 0.50" and 20 + 5 for "10.00". In 35 columns that leaves 10.
    int adjustPad;            // "desconto sobre item" and "Total bruto de itens"
    // The label has 40 characters and "- 0.50" has 6, so 48 columns leave 2. In 35 and 42 columns
    // nothing is left, the pad is 0 and the line runs over the width.
    int netPad;
    // Both labels have 8 characters and both values 4, so the pad is the width less 12.
    int totalPad;             // TOTAL R$ and Troco R$
    // The value has 5 characters here, hence one blank fewer than totalPad.
    int payPad;               // Dinheiro
    // The end differs too: layouts 1 to 4 close with a line break after the value, layouts 5 and 6
    // with the law's name and no break.
    std::string tax;
    const char* saleBarcodes;
};

// The pointers in the result refer to string literals, which outlive the call; the texts put
// together here are held as std::string.
std::vector<LayoutCase> Layouts() {
    const char* reg14 = "<ce>CNPJ 11111111111111\n</ce><ce>IE 111</ce>\n";
    const char* reg56 = "<ce>CNPJ 11111111111111 IE 111 \n</ce>";
    // The key is split into halves of 22 digits. Code 128 C packs digits in pairs, so each half
    // needs an even count. Layout 6 is wide enough in these goldens for a single code.
    const char* two = "<ce><code128c>3515081111111111111159</code128c><code128c>1234567890001234567890</code128c>\n</ce>";
    const char* one = "<ce><code128c>35150811111111111111591234567890001234567890</code128c></ce>";
    const std::string taxLong = "Valor aproximado dos tributos deste cupom\n(conforme Lei Fed.12.741/2012)R$";
    // With "R$" this label has 44 characters: 44 + 8 + 4 fills the 56 columns of layout 5, and 16
    // blanks fill the 64 of layout 6.
    const std::string taxLine = "Valor aproximado dos tributos deste cupom R$";
    return {
        {1, 35, "", reg14, "#| COD| QTD|UN|VL UN R$|(VL TR R$)*\nDESC | VL ITEM R$",
         "1 001 2 KG X 5.00 (1.25)\nARROZ" + B(25) + "10.00\n", 10, 0, 23, 22,
         "Valor aproximado dos tributos deste\ncupom(conforme Lei Fed.12.741/2012)\nR$" + B(29) + "1.25\n", two},
        {2, 42, "", reg14, "#| COD | QTD | UN | VL UN R$ | (VL TR R$)*\nDESC | VL ITEM R$",
         "1 001 2 KG X 5.00 (1.25)\nARROZ" + B(32) + "10.00\n", 17, 0, 30, 29, taxLong + B(6) + "1.25\n", two},
        {3, 42, "<c>", reg14, "#| COD | QTD | UN | VL UN R$ | (VL TR R$)*\nDESC | VL ITEM R$",
         "1 001 2 KG X 5.00 (1.25)\nARROZ" + B(32) + "10.00\n", 17, 0, 30, 29, taxLong + B(6) + "1.25\n", two},
        {4, 48, "", reg14, "#| COD   | QTD   | UN  | VL UN R$  | (VL TR R$)*\nDESC | VL ITEM R$",
         "1   001   2  KG  X 5.00 (1.25)\nARROZ" + B(38) + "10.00\n", 23, 2, 36, 35, taxLong + B(12) + "1.25\n",
         two},
        {5, 56, "<c>", reg56, "#| COD| DESC| QTD| UN| VL UN R$| (VL TR R$)*| VL ITEM R$",
         "1 001 ARROZ 2 KG X 5.00 (1.25)" + B(21) + "10.00\n", 31, 10, 44, 43,
         taxLine + B(8) + "1.25\n(conforme Lei Fed.12.741/2012)", two},
        {6, 64, "<c>", reg56, "#| COD | DESC | QTD | UN | VL UN R$ | (VL TR R$)* |   VL ITEM R$",
         "1 001 ARROZ 2 KG X 5.00 (1.25)" + B(29) + "10.00\n", 39, 18, 52, 51,
         taxLine + B(16) + "1.25\n(conforme Lei Fed.12.741/2012)", one},
    };
}

// The same for sale and cancellation, so all the goldens share it. Starting from a std::string
// makes the plus signs join text instead of adding pointers.
std::string Header(const LayoutCase& l) {
    return std::string("<cespl>40</cespl>") + l.c +
           "<ce>Loja\n</ce><ce>Loja Ltda\n</ce><ce>Rua A 10  Centro Campinas SP\n</ce>\n" + l.registration +
           std::string(l.width, '-') + "\n";
}

// The bars separate key, moment, value, consumer and signature. The consumer is fixed to the CPF
// that Sale sets, so this fits records built from it.
std::string Qr(const char* key, const char* when, const char* value, const char* sig) {
    return std::string("<ce><qrcode>") + key + "|" + when + "|" + value + "|12345678909|" + sig +
           "<correcao>L</correcao><lmodulo>5</lmodulo></qrcode></ce>";
}

TEST(SatReceipt, DetailedSaleInEveryLayout) {
    auto sat = Sale();
    for (const LayoutCase& l : Layouts()) {
        SCOPED_TRACE(l.layout);
        const std::string sep = std::string(l.width, '-') + "\n";
        // The order is part of the contract. Header, banner and cut go out without a sync; the
        // item, totals, closing and QR chunks ask for one.
        const std::vector<Chunk> want = {
            {Header(l), false},
            {std::string(l.c) + "<ce>Extrato No. 000123\n</ce><ce>CUPOM FISCAL ELETR\xD4NICO - SAT\n</ce>" + sep +
                 "CPF/CNPJ do Consumidor: 12345678909\n" + sep + l.itemHeader,
             false},
            {l.c + l.item + "desconto sobre item" + B(l.adjustPad) + "- 0.50\n", true},
            {l.c + ("Total bruto de itens" + B(l.adjustPad) + "10.00\n") +
                 "Total de descontos/acr\xE9scimos sobre item" + B(l.netPad) + "- 0.50\n" + "<b>TOTAL R$" +
                 B(l.totalPad) + "9.50\n</b>" + "\n" + "Dinheiro" + B(l.payPad) + "10.00\n" + "Troco R$" +
                 B(l.totalPad) + "0.50\n" + "\n*Valor aproximado dos tributos do item\n" + l.tax,
             true},
            {l.c + sep + "<ce>SAT No. <b>900001234</b>\n</ce><ce>12/08/2015 - 14:30:15\n</ce>\n" + kKeyLine +
                 l.saleBarcodes,
             true},
            {Qr(kKey, "20150812143015", "9.50", "SIG"), true},
            {"<gui></gui>", false},
        };
        const std::vector<Chunk> got = Build(*sat, l.layout, true);
        // Stops here on a different count, since the loop below indexes both vectors by the
        // expected size.
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "chunk " << i;
    }
}

TEST(SatReceipt, SummaryAndCancellationInLayoutsOneAndFive) {
    auto sale = Sale();
    CopyField(sale->infAdic.infCpl, "Volte sempre");
    auto canc = Cancellation();
    for (const LayoutCase& l : Layouts()) {
        // These two stand for the two forms of the texts: 35 columns without the condensed tag and
        // 56 columns with it.
        if (l.layout != 1 && l.layout != 5) continue;
        SCOPED_TRACE(l.layout);
        const std::string sep = std::string(l.width, '-') + "\n";
        // Without items the banner and the total share one chunk, and that chunk now carries the
        // sync mark. The notes come before the tax text.
        const std::vector<Chunk> summary = {
            {Header(l), false},
            {std::string(l.c) + "<ce>Extrato No. 000123\n</ce><ce>CUPOM FISCAL ELETR\xD4NICO - SAT\n</ce>" + sep +
                 "CPF/CNPJ do Consumidor: 12345678909\n" + "<b>TOTAL R$" + B(l.totalPad) + "9.50\n</b>" + sep +
                 "OBSERVA\xC7\xD5" "ES DO CONTRIBUINTE\nVolte sempre\n" + "\n" + l.tax,
             true},
            {l.c + sep + "<ce>SAT No. <b>900001234</b>\n</ce><ce>12/08/2015 - 14:30:15\n</ce>\n" + kKeyLine +
                 l.saleBarcodes,
             true},
            {Qr(kKey, "20150812143015", "9.50", "SIG"), true},
        };
        // The last argument turns the cut off, so the list ends with the QR code and has four
        // chunks instead of five.
        EXPECT_EQ(Build(*sale, l.layout, false, false), summary);

        // The title has 48 characters: too long for 35 columns, where it breaks in two, but not
        // for 56.
        const std::string title = l.layout == 1
                                      ? "<ce><b>DADOS DO CUPOM FISCAL ELETR\xD4NICO\nDE CANCELAMENTO</b>\n</ce>"
                                      : "<ce><b>DADOS DO CUPOM FISCAL ELETR\xD4NICO DE CANCELAMENTO</b>\n</ce>";
        // Here each half of the key is centred in a block of its own, while a sale puts both
        // halves in one.
        const std::string cancBarcodes =
            "<ce><code128c>3515081111111111111159</code128c></ce><ce><code128c>1234567890001234567890</code128c></ce>";
        const std::string ownBarcodes =
            "<ce><code128c>3515082222222222222259</code128c></ce><ce><code128c>1234567890009999999999</code128c></ce>";
        // The second chunk is long: it holds the cancelled sale's block with barcodes and a QR
        // code of its own. In that block the total follows its label after a single blank, not
        // padded to the width.
        const std::vector<Chunk> cancellation = {
            {Header(l), false},
            {std::string(l.c) +
                 "<b><ce>Extrato No. 000123\nCUPOM FISCAL ELETR\xD4NICO - SAT\nCANCELAMENTO\n</ce></b>" + sep +
                 "DADOS DO CUPOM FISCAL ELETR\xD4NICO CANCELADO\n" + "CPF/CNPJ do Consumidor: 12345678909\n" +
                 "<b>TOTAL R$ 9.50\n</b>\n" + "<ce>SAT No. <b>900001234</b>\n</ce>" +
                 "<ce>12/08/2015 - 14:30:15\n</ce>" + kCancKeyLine + ownBarcodes + "\n\n\n" +
                 Qr(kCancKey, "20150812150102", "9.50", "CALLER"),
             true},
            {l.c + sep + title + "<ce>SAT No. <b>900001234</b>\n</ce><ce>12/08/2015 - 15:01:02\n</ce>\n" +
                 kKeyLine + cancBarcodes,
             true},
            {Qr(kCancKey, "20150812150102", "9.50", "CSIG"), true},
            {"<gui></gui>", false},
        };
        EXPECT_EQ(Build(*canc, l.layout, true), cancellation);
        // The detailed flag chooses between item list and summary for sales; a cancellation must
        // come out identical with either value.
        EXPECT_EQ(Build(*canc, l.layout, false), cancellation) << "the cancellation ignores the mode";
    }
}

TEST(SatReceipt, TestBanners) {
    // Three lines of 35 signs, the width of layout 1, which both parts of this test use.
    const std::string banners = std::string(35, '>') + "\n" + std::string(35, '>') + "\n" + std::string(35, '>') +
                                "</b>\n";
    auto sale = Sale();
    sale->teste = 1;
    std::vector<Chunk> got = Build(*sale, 1, false);
    ASSERT_GE(got.size(), 2u);
    // Position 0 is required, not mere presence: the banner must open the chunk.
    EXPECT_EQ(got[1].text.substr(0, std::string::npos).find(
                  "<b><ce>Extrato No. 000000</ce>\n<ce>CUPOM FISCAL ELETR\xD4NICO - SAT</ce>\n"
                  "<ce>\n= T E S T E =\n</ce>\n" + banners + std::string(35, '-') + "\n"),
              0u)
        << got[1];
    // Looks at this chunk alone, because the digits 000123 also occur inside the access key
    // printed further on.
    EXPECT_EQ(got[1].text.find("000123"), std::string::npos) << "the number is not printed";

    auto canc = Cancellation();
    canc->teste = 1;
    got = Build(*canc, 1, true);
    ASSERT_GE(got.size(), 2u);
    // A cancellation arranges the same banner differently: all its lines stand in one centred
    // block, with the test mark after CANCELAMENTO.
    EXPECT_EQ(got[1].text.find("<b><ce>Extrato No. 000000\nCUPOM FISCAL ELETR\xD4NICO - SAT\nCANCELAMENTO\n"
                               "= T E S T E =</ce>\n" + banners + std::string(35, '-') + "\n"),
              0u)
        << got[1];
}

// The byte between chunks keeps a search from matching text that runs from the end of one chunk
// into the next.
std::string All(const std::vector<Chunk>& chunks) {
    std::string s;
    for (const Chunk& c : chunks) s += c.text + "\x01";
    return s;
}

// An item of one-character fields but the description, and a value of 6:
// its layout-5 text is 22 characters longer than the description.
void ShortItem(ST_ITEM_SAT& it, const char* xProd) {
    CopyField(it.nItem, "1");
    CopyField(it.prod.cProd, "1");
    // With the six characters of "100.00" in 56 columns, 8 letters make a text of 30 and leave 20
    // blanks. 28 letters make 50, and 50 + 6 leaves no blank, so the value moves to the end of a
    // second line: 112 - 50 - 6 = 56 blanks.
    CopyField(it.prod.xProd, xProd);
    CopyField(it.prod.qCom, "1");
    CopyField(it.prod.uCom, "U");
    CopyField(it.prod.vUnCom, "1.00");
    CopyField(it.imposto.vItem12741, "0.10");
    CopyField(it.prod.vProd, "100.00");
}

TEST(SatReceipt, LineCases) {
    const struct Case {
        const char* name;
        int layout;
        // Alters a fresh Sale, so a case states just its difference from that record. Lambdas
        // without captures convert to this plain function pointer.
        void (*change)(ST_SAT&);
        const char* want;        // found in the receipt
        const char* notWanted;   // nor this
    } cases[] = {
        {"layout 1 description pad 26", 1,
         [](ST_SAT& s) {
             // Four letters, 26 blanks and five characters of "10.00" fill the 35 columns.
             CopyField(s.det[0].prod.xProd, "ABCD");
         },
         "\nABCD                          10.00\n", nullptr},
        {"layout 5 text of 50 ends the second line", 5,
         [](ST_SAT& s) { ShortItem(s.det[0], "XXXXXXXXXXXXXXXXXXXXXXXXXXXX"); },  // 28: T = 50
         "1 1 XXXXXXXXXXXXXXXXXXXXXXXXXXXX 1 U X 1.00 (0.10)"
         "                                                        100.00\n",
         nullptr},
        {"layout 5 text of 30 ends the first line", 5,
         [](ST_SAT& s) { ShortItem(s.det[0], "XXXXXXXX"); },  // 8: T = 30
         "1 1 XXXXXXXX 1 U X 1.00 (0.10)                    100.00\n", nullptr},
        {"long label, no blanks", 1, [](ST_SAT&) {},
         "\nTotal de descontos/acr\xE9scimos sobre item- 0.50\n", nullptr},
        {"net -1.00", 5,
         [](ST_SAT& s) {
             // The ISSQN amounts join the totals: discounts of 1.00 + 0.50 less an addition of
             // 0.50 leave 1.00 to subtract.
             CopyField(s.total.ICMSTot.vDesc, "1.00");
             CopyField(s.vDescISSQN, "0.50");
             CopyField(s.total.ICMSTot.vOutro, "0.50");
         },
         "\nTotal de descontos/acr\xE9scimos sobre item          - 1.00\n", nullptr},
        {"net +0.50", 5,
         [](ST_SAT& s) {
             // 0.70 added against 0.20 taken off gives + 0.50. In the next case 0.50 meets 0.50:
             // the line still prints, with a plus, so it depends on the amounts and not on their
             // balance.
             CopyField(s.total.ICMSTot.vDesc, "0.20");
             CopyField(s.vOutroISSQN, "0.70");
         },
         "\nTotal de descontos/acr\xE9scimos sobre item          + 0.50\n", nullptr},
        {"net even prints a plus", 5,
         [](ST_SAT& s) { CopyField(s.total.ICMSTot.vOutro, "0.50"); },
         "\nTotal de descontos/acr\xE9scimos sobre item          + 0.00\n", nullptr},
        {"no adjustment, no net line", 5, [](ST_SAT& s) { CopyField(s.total.ICMSTot.vDesc, "0.00"); },
         "Total bruto de itens", "Total de descontos"},
        {"PIX then a named payment", 1,
         [](ST_SAT& s) {
             s.nPagamentos = 2;
             // Replaces the cash payment of the sale. The 27 letters of the PIX name leave four
             // blanks before "5.00", the 16 of the card name fifteen.
             CopyField(s.MP[0].cMP, "17");
             CopyField(s.MP[0].vMP, "5.00");
             CopyField(s.MP[1].cMP, "04");
             CopyField(s.MP[1].vMP, "5.00");
         },
         "\nPagamento Instant\xE2neo (PIX)    5.00\nCart\xE3o de D\xE9" "bito               5.00\n", nullptr},
        {"sale of 0.00 has no TOTAL line", 1, [](ST_SAT& s) { CopyField(s.total.vCFe, "0.00"); }, nullptr,
         "TOTAL R$"},
        {"cancellation of 0.00 prints it", 1,
         [](ST_SAT& s) {
             // The flag alone turns the sale into a cancellation. Its total line prints even for
             // 0.00, where a sale leaves the line out.
             s.cancelamento = 1;
             CopyField(s.total.vCFe, "0.00");
         },
         "<b>TOTAL R$ 0.00\n</b>\n", nullptr},
        {"adjustment lines in order", 1,
         [](ST_SAT& s) {
             ST_ITEM_SAT& it = s.det[0];
             // Six different amounts show which field feeds which line and in what order.
             // Discounts and the deduction print a minus, additions a plus, and the tax base no
             // sign. The two "rateio" labels are too long for 35 columns and take no blanks.
             CopyField(it.prod.vDesc, "0.01");
             CopyField(it.prod.vOutro, "0.02");
             CopyField(it.prod.vRatDesc, "0.03");
             CopyField(it.prod.vRatAcr, "0.04");
             CopyField(it.ISSQN.vDeducISSQN, "0.05");
             CopyField(it.ISSQN.vBC, "9.00");
         },
         "10.00\ndesconto sobre item          - 0.01\nacr\xE9scimo sobre item         + 0.02\n"
         "rateio de desconto sobre subtotal- 0.03\nrateio de acr\xE9scimo sobre subtotal+ 0.04\n"
         "dedu\xE7\xE3o para ISSQN           - 0.05\nbase de c\xE1lculo ISSQN          9.00\n",
         nullptr},
        {"short date and time print as they stand", 1,
         [](ST_SAT& s) {
             CopyField(s.ide.dEmi, "2015081");
             CopyField(s.ide.hEmi, "1430");
         },
         "<ce>2015081 - 1430\n</ce>\n", nullptr},
        {"observations and delivery", 1,
         [](ST_SAT& s) {
             s.nObsFisco = 1;
             // The field name must not appear anywhere in the receipt; the observation prints its
             // text alone.
             CopyField(s.obsFisco[0].xCampo, "campo");
             CopyField(s.obsFisco[0].xTexto, "texto");
             // Street and state are enough to bring up the delivery block. The empty fields
             // between them still leave their separators, hence the five blanks.
             CopyField(s.entrega.xLgr, "Rua B");
             CopyField(s.entrega.UF, "SP");
         },
         "0.50\n\ntexto\n-----------------------------------\nDADOS PARA ENTREGA\n"
         "Endere\xE7o: Rua B     SP\nNome: \n",
         "campo"},
        {"layout outside 1 to 6 counts as 5", 9, [](ST_SAT&) {}, "#| COD| DESC| QTD| UN| VL UN R$", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sat = Sale();
        c.change(*sat);
        const std::string all = All(Build(*sat, c.layout, true));
        // Either text may be null, and that half of the check is then left out.
        if (c.want != nullptr) {
            EXPECT_NE(all.find(c.want), std::string::npos) << all;
        }
        if (c.notWanted != nullptr) {
            EXPECT_EQ(all.find(c.notWanted), std::string::npos) << all;
        }
    }

    auto sat = Sale();
    std::vector<Chunk> got = Build(*sat, 1, true, false);
    EXPECT_EQ(All(got).find("<gui>"), std::string::npos) << "cut off: no cut";
    // With the cut off nothing follows the QR code, so it has to be the last chunk.
    EXPECT_EQ(got.back().text.find("<ce><qrcode>"), 0u);
}

TEST(SatReceipt, NoItemsStillPrintTheItemChunk) {
    auto sat = Sale();
    // The item data stays in the record; the counter alone decides what is printed.
    sat->nItens = 0;
    std::vector<Chunk> got = Build(*sat, 5, true);
    ASSERT_EQ(got.size(), 7u);
    // The chunk goes out with its sync mark even without items. It holds the condensed tag in
    // layout 5 and is an empty string in layout 1, so a sink must accept empty text.
    EXPECT_EQ(got[2], (Chunk{"<c>", true}));
    got = Build(*sat, 1, true);
    EXPECT_EQ(got[2], (Chunk{"", true}));
}

// Items by their number, in order of the chunks; every item whole in one chunk.
std::vector<int> ItemNumbers(const std::vector<Chunk>& chunks, size_t first, size_t last) {
    std::vector<int> numbers;
    // The last index is included, so callers pass the position of the final item chunk, not one
    // past it.
    for (size_t i = first; i <= last; ++i) {
        const std::string& t = chunks[i].text;
        // A condensed chunk opens with its tag, and the first item follows on the same line.
        size_t at = t.rfind("<c>", 0) == 0 ? 3 : 0;
        while (at < t.size()) {
            // The marker counts at the start of a line alone. The product code comes after one or
            // more blanks, depending on the layout, and atoi skips them.
            if (t.compare(at, 2, "N=") == 0) numbers.push_back(atoi(t.c_str() + at + 2));
            size_t nl = t.find('\n', at);
            // A last line without a break ends the walk through this chunk.
            if (nl == std::string::npos) break;
            at = nl + 1;
        }
    }
    return numbers;
}

TEST(SatReceipt, FiveHundredItemsInChunksOfTheirThreshold) {
    auto sat = Sale();
    sat->nItens = SAT_MAX_ITENS;
    for (int i = 0; i < SAT_MAX_ITENS; ++i) {
        ST_ITEM_SAT& it = sat->det[i];
        // The first item still carries what Sale wrote, its tax value among them; clearing makes
        // all 500 alike.
        memset(&it, 0, sizeof it);
        // The number goes in the product code so that every item is recognised.
        CopyField(it.nItem, "N=");
        // The marker in nItem followed by this code prints as "N= 17", the form ItemNumbers reads.
        CopyField(it.prod.cProd, std::to_string(i + 1).c_str());
        CopyField(it.prod.xProd, "PRODUTO DE TESTE");
        CopyField(it.prod.qCom, "1.0000");
        CopyField(it.prod.uCom, "UN");
        CopyField(it.prod.vUnCom, "1.00");
        CopyField(it.prod.vProd, "1.00");
        CopyField(it.prod.vDesc, "0.10");
    }
    for (int layout = 1; layout <= 6; ++layout) {
        SCOPED_TRACE(layout);
        std::vector<Chunk> got = Build(*sat, layout, true);
        // header, banner with the item header, item chunks, totals, closing, QR, cut
        ASSERT_GT(got.size(), 8u);
        // Four chunks follow the items: totals, closing, QR code and cut. The last item chunk is
        // therefore the fifth from the end.
        const size_t lastItems = got.size() - 5;
        std::vector<int> numbers;
        for (size_t i = 2; i <= lastItems; ++i) {
            EXPECT_TRUE(got[i].sync);
            EXPECT_LE(got[i].text.size(), 8192u);
            // The last chunk is sent because the items have run out, so it may be of any size
            // below the limit. The earlier ones must have passed the threshold by less than 200
            // bytes, room for about one item.
            if (i < lastItems) {
                EXPECT_GT(got[i].text.size(), orvan::kSatChunkThreshold) << "flushed only past 8,000 bytes";
                EXPECT_LT(got[i].text.size(), orvan::kSatChunkThreshold + 200) << "and at the next item";
            }
        }
        numbers = ItemNumbers(got, 2, lastItems);
        ASSERT_EQ(numbers.size(), 500u);
        // Consecutive numbers show that no item was lost, repeated or moved where one chunk ends
        // and the next begins.
        for (int i = 0; i < 500; ++i) ASSERT_EQ(numbers[i], i + 1);
    }
}

// Items of 80 bytes each (layout 1): at 8,000 bytes the chunk takes one more
// item, and the next item goes after a sync.
TEST(SatReceipt, ItemChunkIsPrintedOnlyPastEightThousandBytes) {
    auto sat = Sale();
    sat->nItens = 150;
    for (int i = 0; i < sat->nItens; ++i) {
        ST_ITEM_SAT& it = sat->det[i];
        // Removes the discount and tax that Sale put in the first item; an extra line there would
        // break the count of 80 bytes.
        memset(&it, 0, sizeof it);
        CopyField(it.nItem, "1");
        CopyField(it.prod.cProd, std::string(30, 'C').c_str());
        CopyField(it.prod.qCom, "1");
        CopyField(it.prod.uCom, "U");
        CopyField(it.prod.vUnCom, "1");
        CopyField(it.prod.xProd, "A");
        CopyField(it.prod.vProd, "1.00");
    }
    // The first line has 44 bytes with its break, the second 1 + 30 + 4 + 1 = 36. An empty tax
    // still prints its brackets.
    const std::string item = "1 " + std::string(30, 'C') + " 1 U X 1 ()\nA" + B(30) + "1.00\n";
    ASSERT_EQ(item.size(), 80u);
    std::string first, second;
    // 100 items make exactly 8,000 bytes, which is not past the threshold, so item 101 still goes
    // in and the chunk ends at 8,080. The other 49 form the next one.
    for (int i = 0; i < 101; ++i) first += item;
    for (int i = 101; i < 150; ++i) second += item;
    const std::vector<Chunk> got = Build(*sat, 1, true);
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got[2], (Chunk{first, true}));
    EXPECT_EQ(got[3], (Chunk{second, true}));
}

TEST(SatReceipt, FullWidthItemsAndNotesNeverPassAChunk) {
    auto sat = Sale();
    sat->nItens = SAT_MAX_ITENS;
    // Fifteen characters and a terminator fill the amount fields, which the copy below treats as
    // 16 bytes.
    const std::string f15(15, '9');
    for (int i = 0; i < SAT_MAX_ITENS; ++i) {
        ST_ITEM_SAT& it = sat->det[i];
        CopyField(it.nItem, "999");
        CopyField(it.prod.cProd, std::string(60, 'C').c_str());
        CopyField(it.prod.xProd, std::string(120, 'X').c_str());
        CopyField(it.prod.uCom, "UUUUUU");
        // Through a char pointer the size of the array is lost, so it is passed by hand. A field
        // added to this list must have the same 16 bytes.
        for (char* f : {it.prod.qCom, it.prod.vUnCom, it.prod.vProd, it.prod.vDesc, it.prod.vOutro,
                        it.prod.vRatDesc, it.prod.vRatAcr, it.imposto.vItem12741, it.ISSQN.vDeducISSQN,
                        it.ISSQN.vBC})
            orvan::CopyText(f, 16, f15.c_str());
    }
    CopyField(sat->infAdic.infCpl, std::string(5000, 'n').c_str());
    sat->nPagamentos = SAT_MAX_PAGAMENTOS;
    sat->nObsFisco = SAT_MAX_OBSFISCO;
    for (int i = 0; i < SAT_MAX_OBSFISCO; ++i) CopyField(sat->obsFisco[i].xTexto, std::string(60, 'o').c_str());
    for (int i = 0; i < SAT_MAX_PAGAMENTOS; ++i) CopyField(sat->MP[i].vMP, f15.c_str());
    // The same holds here: each of these fields must be 61 bytes, for 60 characters and the
    // terminator.
    for (char* f : {sat->emit.xFant, sat->emit.xNome, sat->emit.xLgr, sat->emit.nro, sat->emit.xCpl,
                    sat->emit.xBairro, sat->emit.xMun, sat->dest.xNome, sat->entrega.xLgr, sat->entrega.nro,
                    sat->entrega.xCpl, sat->entrega.xBairro, sat->entrega.xMun})
        orvan::CopyText(f, 61, std::string(60, 'e').c_str());
    for (int layout = 1; layout <= 6; ++layout) {
        SCOPED_TRACE(layout);
        const std::vector<Chunk> got = Build(*sat, layout, true);
        size_t items = 0;
        bool notes = false;
        for (const Chunk& c : got) {
            EXPECT_LE(c.text.size(), 8192u);
            // The digits also end quantities and prices in the middle of a line. An item is
            // therefore counted where the match opens the chunk or follows a tag or a line break.
            for (size_t at = c.text.find("999 "); at != std::string::npos; at = c.text.find("999 ", at + 1))
                if (at == 0 || c.text[at - 1] == '>' || c.text[at - 1] == '\n') {
                    ++items;
                    // six adjustment lines follow in the same chunk
                    EXPECT_NE(c.text.find("base de c\xE1lculo ISSQN", at), std::string::npos);
                }
            notes = notes || c.text.find(std::string(5000, 'n')) != std::string::npos;
        }
        // The count covers all chunks of the receipt, so an item that was dropped or printed twice
        // shows here.
        EXPECT_EQ(items, 500u);
        EXPECT_TRUE(notes) << "the notes whole in one chunk";
    }
}

TEST(SatReceipt, DataNeverActsAsMarkup) {
    auto sat = Sale();
    // Tags the receipt itself uses, others it does not, and a control byte followed by two
    // letters. The same text goes into fields that reach the item list, header, notes, barcodes
    // and QR code.
    const char* evil = "<gui></gui><g><ibmp>/etc/passwd</ibmp><b>\x1D\x56\x41";
    CopyField(sat->det[0].prod.xProd, evil);
    CopyField(sat->emit.xFant, evil);
    CopyField(sat->infAdic.infCpl, evil);
    sat->nObsFisco = 1;
    CopyField(sat->obsFisco[0].xTexto, evil);
    CopyField(sat->ide.assinaturaQRCODE, evil);
    CopyField(sat->Id, (std::string("CFe") + evil).c_str());
    // The cut is off because the builder would write a <gui> of its own, and the search could not
    // tell it from one in the data.
    const std::string all = All(Build(*sat, 5, true, false));
    EXPECT_EQ(all.find("<gui>"), std::string::npos);
    EXPECT_EQ(all.find("<g>"), std::string::npos);
    EXPECT_EQ(all.find("<ibmp>"), std::string::npos);
    EXPECT_EQ(all.find('\x1D'), std::string::npos);
    // The text is kept but changed: "<" becomes \x8B, a single angle quote in Windows-1252, ">"
    // stays, and the control byte turns into a blank before "VA". The literal is split before "b",
    // which would otherwise be read as a hex digit.
    EXPECT_NE(all.find("\x8Bgui>\x8B/gui>\x8Bg>\x8B" "ibmp>/etc/passwd\x8B/ibmp>\x8B" "b> VA"), std::string::npos);

    // The cancellation's own texts: the key of the cancelled sale, its dates
    // and the signature the caller hands in.
    auto canc = Cancellation();
    CopyField(canc->chCanc, (std::string("CFe") + evil).c_str());
    // Short enough for a date field. It does not have the form of a date, so it also takes the
    // path of a date printed as it stands.
    CopyField(canc->infCFe.dEmi, "<gui>");
    CopyField(canc->assinaturaQRCODECancelado, evil);
    const std::string cancAll = All(Build(*canc, 1, true, false));
    EXPECT_EQ(cancAll.find("<gui>"), std::string::npos) << cancAll;
    EXPECT_EQ(cancAll.find("<ibmp>"), std::string::npos);
    EXPECT_EQ(cancAll.find('\x1D'), std::string::npos);
    // The signature comes right after the consumer in the QR text, so this finds the caller's
    // value in its place, with its tags already changed.
    EXPECT_NE(cancAll.find("|12345678909|\x8Bgui>\x8B/gui>\x8Bg>"), std::string::npos) << cancAll;
}

}  // namespace

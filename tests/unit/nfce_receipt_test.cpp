// The NFC-e receipt builder block by block (Windows-1252 tag text), its edge
// cases, the bytes a printer receives for it, and the QR-code text.
#include <gtest/gtest.h>

#include <openssl/sha.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "core/orvanlink.h"
#include "nfce/layout.h"
#include "nfce/qrcode.h"
#include "nfce/receipt.h"
#include "nfce/sale_file.h"
#include "printer_sim.h"
#include "tests/support/files.h"
#include "tests/support/hex.h"
#include "transport/devices.h"

namespace {

using orvan::BuildNfceReceipt;
using orvan::ReceiptBlock;
using orvan::ReceiptOptions;

// Forty-four digits whose parts the receipts reuse: after 41, 1906, the CNPJ and 65 come the
// series 001 and the number 000000123. SmallSale's CNPJ, series, number and date agree with it.
const char kKey[] = "41190612345678000195650010000001231000001234";
const char kQr[] =
    "https://sefaz.example/qr?p=41190612345678000195650010000001231000001234|2|2|1|"
    "0123456789ABCDEF0123456789ABCDEF01234567";

// Taking the array by reference passes its size along to SetField. A plain char pointer does not
// fit this template.
template <size_t N>
void Set(char (&field)[N], const std::string& text) {
    SetField(field, text.c_str());
}

// Two items, a discount, two payments above the total, an identified consumer.
std::unique_ptr<ST_VENDA> SmallSale(bool contingency) {
    // The authorised and the contingency sale differ in three fields: tpEmis is "1" or "9", and
    // the protocol and its date are filled only for the authorised one. The rest is identical, so
    // a difference between their receipts comes from those fields.
    std::unique_ptr<ST_VENDA> s = NewVenda();
    ST_NFCE_CONFIG& c = s->config;
    Set(c.CNPJ, "12345678000195");
    Set(c.xNome, "Loja Exemplo");
    Set(c.xLgr, "Rua A");
    Set(c.nro, "10");
    Set(c.xBairro, "Centro");
    Set(c.xMun, "Curitiba");
    Set(c.UF, "PR");
    Set(c.chNFe, kKey);
    Set(c.nNF, "123");
    Set(c.serie, "1");
    Set(c.dEmi, "05/06/2019");
    Set(c.hEmi, "10:20:30");
    Set(c.tpEmis, contingency ? "9" : "1");
    Set(c.tpAmb, "2");
    if (!contingency) {
        Set(c.nProt, "141190000000001");
        Set(c.dhRecbto, "05/06/2019 10:20:35");
    }
    Set(c.qrCode, kQr);
    Set(c.UrlFisco, "https://sefaz.example/nfce");
    Set(c.infCpl, "Obrigado pela prefer\xEAncia");
    ST_NFCE_DEST& d = s->dest;
    Set(d.CNPJCPF, "12345678909");
    Set(d.xNome, "Maria Silva");
    Set(d.xLgr, "Rua B");
    Set(d.nro, "20");
    Set(d.xBairro, "Batel");
    Set(d.xMun, "Curitiba");
    Set(d.UF, "PR");
    Set(d.CEP, "80000000");
    Set(d.fone, "4133334444");
    ST_NFCE_ITEM& a = s->det[1];
    Set(a.cProd, "7891000");
    Set(a.xProd, "Caf\xE9");
    Set(a.uCom, "UN");
    // Quantities have four decimals and money two: 20000 is 2 units at 5,50, making 11,00. The
    // second item is 0,5 KG at 39,90, making 19,95.
    a.qCom = 20000;
    a.vUnCom = 550;
    a.vProd = 1100;
    ST_NFCE_ITEM& b = s->det[2];
    Set(b.cProd, "123");
    Set(b.xProd, "Queijo minas frescal");
    Set(b.uCom, "KG");
    b.qCom = 5000;
    b.vUnCom = 3990;
    b.vProd = 1995;
    s->nItensAtivos = s->nUltimoItem = 2;
    Set(s->detPag[0].tPag, "01");
    s->detPag[0].vPag = 2000;
    Set(s->detPag[1].tPag, "03");
    s->detPag[1].vPag = 1500;
    s->nPagamentos = 2;
    // The items add up to 1100 + 1995 = 3095, and the discount of 95 leaves 3000. The payments
    // come to 3500, so the receipt has to work out a change of 5,00 itself, as no change field is
    // set.
    s->vNF = 3000;
    s->vDesc = 95;
    s->vTotTrib = 345;
    return s;
}

// ---- the expected texts, written out from the receipt's rules ---------------

const int kWidth[7] = {0, 35, 42, 42, 48, 56, 64};

// Tables are indexed by layout number, 1 to 6, and entry 0 is a filler. The texts are
// Windows-1252, one byte to a character, so strlen gives the printed width. Where a letter such as
// d follows an escape, the literal is split, because the compiler would read the letter as another
// hex digit.
const char* const kBannerTop[7] = {
    "",
    "----- EMITIDA EM CONTING\xCANCIA -----",
    "---       EMITIDA EM CONTING\xCANCIA       --",
    "---       EMITIDA EM CONTING\xCANCIA       --",
    "------       EMITIDA EM CONTING\xCANCIA       -----",
    "----------      EMITIDA EM CONTING\xCANCIA        ---------",
    "--------------       EMITIDA EM CONTING\xCANCIA       -------------",
};
const char* const kBannerBottom[7] = {
    "",
    "Deve ser autorizada em at\xE9 24 horas",
    "--- Deve ser autorizada em at\xE9 24 horas --",
    "--- Deve ser autorizada em at\xE9 24 horas --",
    "------ Deve ser autorizada em at\xE9 24 horas -----",
    "---------- Deve ser autorizada em at\xE9 24 horas ---------",
    "-------------- Deve ser autorizada em at\xE9 24 horas -------------",
};
// The item header's printed lines (the receipt adds "</b>").
const std::vector<std::string> kItemHeader[7] = {
    {},
    {"C\xF3" "digo   Descri\xE7\xE3o                 ", "         Qtde  UN  Vl Unit Vl Total"},
    {"C\xF3" "digo Descri\xE7\xE3o Qtde UN  Vl Unit Vl Total"},
    {"C\xF3" "digo Descri\xE7\xE3o Qtde UN  Vl Unit Vl Total"},
    {"C\xF3" "digo Descri\xE7\xE3o       Qtde UN  Vl Unit Vl Total"},
    {"C\xF3" "digo Descri\xE7\xE3o               Qtde UN  Vl Unit Vl Total"},
    {"C\xF3" "digo Descri\xE7\xE3o                       Qtde UN  Vl Unit Vl Total"},
};
// The left label and the right label are pushed apart until the line is exactly as wide as the
// layout.
const char* const kPaymentHeader[7] = {
    "",
    "FORMA PAGAMENTO       VALOR PAGO R$",
    "FORMA PAGAMENTO              VALOR PAGO R$",
    "FORMA PAGAMENTO              VALOR PAGO R$",
    "FORMA PAGAMENTO                    VALOR PAGO R$",
    "FORMA PAGAMENTO                            VALOR PAGO R$",
    "FORMA PAGAMENTO                                    VALOR PAGO R$",
};

// Item lines and total lines of the small sale, per layout.
const std::vector<std::string> kItemLines[7] = {
    {},
    {"7891000 Caf\xE9 2 UN     5,50    11,00", "123 Queijo minas frescal", "           0,5 KG    39,90    19,95"},
    {"7891000 Caf\xE9         2 UN     5,50   11,00", "123 Queijo minas frescal",
     "                   0,5 KG    39,90   19,95"},
    {"7891000 Caf\xE9         2 UN     5,50   11,00", "123 Queijo minas frescal",
     "                   0,5 KG    39,90   19,95"},
    {"7891000 Caf\xE9              2 UN     5,50    11,00", "   123 Queijo minas frescal   0,5 KG 39,90 19,95"},
    {"7891000 Caf\xE9                      2 UN     5,50    11,00",
     "   123 Queijo minas frescal     0,5 KG    39,90    19,95"},
    {"7891000 Caf\xE9                              2 UN     5,50    11,00",
     "   123 Queijo minas frescal             0,5 KG    39,90    19,95"},
};
// Seven lines in a fixed order that ExpectedSmallSale picks by index: 0 the item count, 1 the
// total, 2 the discount, 3 the amount to pay, 4 and 5 the payments, 6 the change. The payment
// header goes between 3 and 4.
const std::vector<std::string> kTotalLines[7] = {
    {},
    {"Qtde. total de itens              2", "Valor total R$                30,95", "Desconto R$                    0,95",
     "<b>Valor a Pagar R$              30,00</b>", "Dinheiro                      20,00",
     "Cart\xE3o de Cr\xE9" "dito             15,00", "Troco R$                       5,00"},
    {"Qtde. total de itens                     2", "Valor total R$                       30,95",
     "Desconto R$                           0,95", "<b>Valor a Pagar R$                     30,00</b>",
     "Dinheiro                             20,00", "Cart\xE3o de Cr\xE9" "dito                    15,00",
     "Troco R$                              5,00"},
    {"Qtde. total de itens                     2", "Valor total R$                       30,95",
     "Desconto R$                           0,95", "<b>Valor a Pagar R$                     30,00</b>",
     "Dinheiro                             20,00", "Cart\xE3o de Cr\xE9" "dito                    15,00",
     "Troco R$                              5,00"},
    {"Qtde. total de itens                           2", "Valor total R$                             30,95",
     "Desconto R$                                 0,95", "<b>Valor a Pagar R$                           30,00</b>",
     "Dinheiro                                   20,00", "Cart\xE3o de Cr\xE9" "dito                          15,00",
     "Troco R$                                    5,00"},
    {"Qtde. total de itens                                   2",
     "Valor total R$                                     30,95",
     "Desconto R$                                         0,95",
     "<b>Valor a Pagar R$                                   30,00</b>",
     "Dinheiro                                           20,00",
     "Cart\xE3o de Cr\xE9" "dito                                  15,00",
     "Troco R$                                            5,00"},
    {"Qtde. total de itens                                           2",
     "Valor total R$                                             30,95",
     "Desconto R$                                                 0,95",
     "<b>Valor a Pagar R$                                           30,00</b>",
     "Dinheiro                                                   20,00",
     "Cart\xE3o de Cr\xE9" "dito                                          15,00",
     "Troco R$                                                    5,00"},
};

// Layouts 2 and 3 are both 42 wide and share the same texts; the condensed tag is what sets them
// apart.
bool Condensed(int layout) { return layout == 3 || layout == 5 || layout == 6; }

// The opening tags are repeated for each text block because a printed block begins with ESC @,
// which resets the printer and with it the spacing and the font.
std::string Start(int layout) { return std::string("<cespl>40</cespl>") + (Condensed(layout) ? "<c>" : ""); }

// Seven blocks in a fixed order: header, items, totals with payments, access key, QR code with its
// side text, messages, cut. The short-receipt test removes the second and the last by position, so
// the order counts.
std::vector<std::string> ExpectedSmallSale(int L, bool contingency, int via) {
    std::vector<std::string> blocks;
    std::string header = Start(L) +
                         "<ce>CNPJ: 12.345.678/0001-95 Loja Exemplo\n</ce>"
                         "<ce>Rua A, 10, Centro, Curitiba, PR\n</ce>";
    // The title on one line takes 58 characters, which fits the 64 columns of layout 6 but not the
    // 56 of layout 5, so the other layouts break it in two.
    header += L == 6 ? "<ce>Documento Auxiliar da Nota Fiscal de Consumidor Eletr\xF4nica</ce>"
                     : "<ce>Documento Auxiliar da Nota Fiscal\nde Consumidor Eletr\xF4nica</ce>";
    if (contingency)
        header += std::string("\n<da><b>") + kBannerTop[L] + "</b>\n" + kBannerBottom[L] + "</da>";
    blocks.push_back(header);

    std::string items = Start(L) + "<b>";
    for (size_t i = 0; i < kItemHeader[L].size(); ++i) items += (i ? "\n" : "") + kItemHeader[L][i];
    items += "</b>";
    // Lines are joined by line feeds without one at either end, so the first item follows directly
    // after the header's closing tag.
    for (size_t i = 0; i < kItemLines[L].size(); ++i) items += (i ? "\n" : "") + kItemLines[L][i];
    blocks.push_back(items);

    const std::vector<std::string>& t = kTotalLines[L];
    blocks.push_back(Start(L) + t[0] + "\n" + t[1] + "\n" + t[2] + "\n" + t[3] + "\n" + kPaymentHeader[L] + "\n" +
                     t[4] + "\n" + t[5] + "\n" + t[6]);

    blocks.push_back(Start(L) +
                     "<b><ce>Consulte pela Chave de Acesso em</ce></b>\n<ce>https://sefaz.example/nfce</ce>\n"
                     "<ce>4119 0612 3456 7800 0195 6500 1000 0001 2310 0000 1234</ce>");

    std::string qr = Start(L) + "<qrcode>" + kQr + "<lmodulo>5</lmodulo><texto_qrcode>" + (Condensed(L) ? "<c>" : "") +
                     "\nCONSUMIDOR CPF: 12345678909 - Maria Silva, Rua B, 20, Batel, Curitiba, PR, CEP: 80000000, "
                     "4133334444\n\n<b>NFC-e n\xB0 123 S\xE9rie:1 05/06/2019 10:20:30</b>";
    // The via shows only in contingency: 1 is the consumer's copy and 2 the establishment's. An
    // authorised receipt prints the protocol instead, and the homologation line because tpAmb is
    // "2".
    if (contingency) {
        qr += via == 1 ? "\nVia Consumidor\n\n" : "\nVia Estabelecimento\n\n";
        qr += "<da><b>EMITIDA EM CONTING\xCANCIA</b>\n\nDeve ser autorizada em at\xE9 24 horas</da>";
    } else {
        qr += "\n\n<b>Protocolo de Autoriza\xE7\xE3o:</b> 141190000000001\n<b>Data de autoriza\xE7\xE3o </b> "
              "05/06/2019 10:20:35<b><ce>\n\nEMITIDA EM AMBIENTE DE HOMOLOGA\xC7\xC3O \x96 SEM VALOR FISCAL\n</ce></b>";
    }
    blocks.push_back(qr + "</texto_qrcode></qrcode>");

    blocks.push_back(Start(L) +
                     "Informa\xE7\xE3o dos Tributos Totais Incidentes (Lei Federal 12.741/2012) R$ 3,45\n"
                     "Obrigado pela prefer\xEAncia");
    blocks.push_back("<gui></gui>");
    return blocks;
}

// Keeps the texts alone; tests that care about syncBefore call BuildNfceReceipt directly.
std::vector<std::string> Texts(const std::vector<ReceiptBlock>& blocks) {
    std::vector<std::string> out;
    for (const ReceiptBlock& b : blocks) out.push_back(b.text);
    return out;
}

// The defaults stand for the full receipt: first copy, with items, with the cut block and with
// tags allowed in the message.
std::vector<std::string> Build(const ST_VENDA& sale, int layout, int via = 1, bool items = true, bool cut = true,
                               bool messageTags = true) {
    ReceiptOptions o;
    o.layout = layout;
    o.via = via;
    o.items = items;
    o.cut = cut;
    o.messageTags = messageTags;
    return Texts(BuildNfceReceipt(clsOrvanlink, sale, o));
}

// Ends each block with a line holding "#", so a searched text that contains a line feed cannot
// match across the border of two blocks by accident.
std::string Joined(const std::vector<std::string>& blocks) {
    std::string all;
    for (const std::string& b : blocks) all += b + "\n#\n";
    return all;
}

// ---- byte-exact receipts ------------------------------------------------------

TEST(NfceReceipt, FixedLinesAreTheLayoutWidth) {
    // Checks the expected tables themselves against the library's LayoutWidth, so that a typing
    // slip in a table is reported here and not as a puzzling difference in a receipt.
    for (int L = 1; L <= 6; ++L) {
        SCOPED_TRACE(L);
        const size_t w = static_cast<size_t>(kWidth[L]);
        EXPECT_EQ(w, static_cast<size_t>(orvan::LayoutWidth(L)));
        EXPECT_EQ(w, strlen(kBannerTop[L]));
        EXPECT_EQ(w, strlen(kBannerBottom[L]));
        EXPECT_EQ(w, strlen(kPaymentHeader[L]));
        for (const std::string& line : kItemHeader[L]) EXPECT_EQ(w, line.size()) << line;
        for (const std::string& line : kTotalLines[L]) {
            // The bold line carries "<b>" and "</b>", seven characters that are not printed.
            const bool bold = line.rfind("<b>", 0) == 0;
            EXPECT_EQ(w, line.size() - (bold ? 7 : 0)) << line;
        }
        // the padded item lines; the wrapped code line is as long as it is
        for (const std::string& line : kItemLines[L])
            if (line.rfind("123 ", 0) != 0) {
                // The lines left out start with "123 ": in layouts 1 to 3 the second item's text
                // stands on a line of its own, without padding. In layouts 4 to 6 that item is
                // indented and fits with its numbers, so it is measured as well.
                EXPECT_EQ(w, line.size()) << line;
            }
    }
}

TEST(NfceReceipt, SmallSaleInEveryLayoutBlockByBlock) {
    for (bool contingency : {false, true}) {
        std::unique_ptr<ST_VENDA> sale = SmallSale(contingency);
        for (int L = 1; L <= 6; ++L) {
            for (int via : {1, 2}) {
                SCOPED_TRACE(testing::Message() << "layout " << L << (contingency ? " contingency" : " authorised")
                                                << " via " << via);
                const std::vector<std::string> got = Build(*sale, L, via);
                const std::vector<std::string> want = ExpectedSmallSale(L, contingency, via);
                // Fatal, because the loop below indexes both lists by the same counter.
                ASSERT_EQ(want.size(), got.size());
                for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(want[i], got[i]) << "block " << i;
            }
        }
    }
}

TEST(NfceReceipt, ShortReceiptLeavesOutTheItemBlockOnly) {
    std::unique_ptr<ST_VENDA> sale = SmallSale(false);
    std::vector<std::string> want = ExpectedSmallSale(5, false, 1);
    // Position 1 is the item block; the totals still count both items although no line is printed
    // for them.
    want.erase(want.begin() + 1);
    EXPECT_EQ(want, Build(*sale, 5, 1, false));
    // no cut flag: no cut block
    want.pop_back();
    EXPECT_EQ(want, Build(*sale, 5, 1, false, false));
}

TEST(NfceReceipt, CancellationIsOneBlock) {
    std::unique_ptr<ST_VENDA> sale = NewVenda();
    sale->indCancelamento = 1;
    Set(sale->config.CNPJ, "12345678000195");
    Set(sale->config.chNFe, kKey);
    Set(sale->config.nProt, "141190000000099");
    // The rule is 42 dashes, the width shared by layouts 2 and 3, which are the two tried here.
    const std::string dashes(42, '-');
    const std::string body = dashes + "\n<ce>CANCELAMENTO NFC-e\n</ce>" + dashes +
                             "\n<b>CNPJ do Emitente:</b> 12345678000195\n\n"
                             "N\xFAmero da NFCe Cancelada: 000000123  S\xE9rie: 001\n\n"
                             "<ce><b>CHAVE DE ACESSO NFCe CANCELADA\n</b></ce>"
                             "<ce>4119 0612 3456 7800 0195 6500 1000 0001 2310 0000 1234</ce>\n\n"
                             "<ce>Protocolo de Autoriza\xE7\xE3o Cancelamento: 141190000000099</ce>\n";
    // Via 2 and items off make no difference to a cancellation. The cut tag is part of the same
    // block here, whereas a sale's receipt has it as a block of its own.
    EXPECT_EQ(std::vector<std::string>{"<cespl>40</cespl>" + body + "<gui></gui>"}, Build(*sale, 2, 2, false));
    EXPECT_EQ(std::vector<std::string>{"<cespl>40</cespl><c>" + body}, Build(*sale, 3, 1, true, false));
    // a short key gives the pieces it has
    Set(sale->config.chNFe, "4119061234567800019565001000");
    const std::string text = Build(*sale, 2)[0];
    EXPECT_NE(std::string::npos, text.find("Cancelada: 000  S\xE9rie: 001\n")) << text;
}

// ---- edge cases ------------------------------------------------------------

struct EdgeCase {
    const char* name;
    int layout;
    // Applied to a fresh authorised SmallSale; the receipt must then contain each text in present
    // and no text in absent.
    std::function<void(ST_VENDA&)> change;
    std::vector<std::string> present;
    std::vector<std::string> absent = {};
    int via = 1;
};

TEST(NfceReceipt, EdgeCases) {
    // Sixty characters for each of these consumer fields, to check that long texts are joined
    // whole and that the block still fits the translation buffer.
    const std::string fullName(60, 'N'), fullStreet(60, 'L'), fullNo(60, '9'), fullDistrict(60, 'B'),
        fullTown(60, 'M');
    // Where a case changes an amount it keeps vNF in step. With freight 1000 and insurance 5 the
    // total is 3095 - 95 + 1005 = 4005. In the vTrocoPagamento case the payments are lowered to
    // 2000 + 1000, equal to vNF, so their sum gives no change and the 2,50 can only come from the
    // field. In the case of a payment of no amount, 1500 is less than 3000, so no change line is
    // due either.
    const EdgeCase cases[] = {
        {"no discount, surcharge, freight or insurance: no amount to pay", 5,
         [](ST_VENDA& s) { s.vDesc = 0; s.vNF = 3095; },
         {"Valor total R$                                     30,95\nFORMA"},
         {"Valor a Pagar", "Desconto"}},
        {"one payment equal to the total: no change", 5,
         [](ST_VENDA& s) { s.nPagamentos = 1; s.detPag[0].vPag = 3000; },
         {"Dinheiro                                           30,00"},
         {"Troco"}},
        {"vTroco wins over the payments' sum", 5, [](ST_VENDA& s) { s.vTroco = 123; },
         {"\nTroco R$                                            1,23"},
         {"Troco R$                                            5,00"}},
        {"vTrocoPagamento when vTroco is 0", 1,
         [](ST_VENDA& s) { s.detPag[1].vPag = 1000; s.vTrocoPagamento = 250; },
         {"\nTroco R$                       2,50"}},
        {"contingency, establishment's copy: banner twice", 5, [](ST_VENDA& s) { Set(s.config.tpEmis, "9"); },
         {"\nVia Estabelecimento\n\n<da><b>EMITIDA EM CONTING\xCANCIA</b>",
          "---------- Deve ser autorizada em at\xE9 24 horas ---------</da>"},
         {"Via Consumidor", "Protocolo"},
         2},
        {"cancelled item: no line, count of the active ones", 5,
         [](ST_VENDA& s) { s.det[1].vUnCom = 0; s.nItensAtivos = 1; },
         {"Qtde. total de itens                                   1"},
         {"7891000"}},
        {"freight and insurance lines 42 wide in layout 2", 2,
         [](ST_VENDA& s) { s.vFrete = 1000; s.vSeg = 5; s.vNF = 4005; },
         {"\nFrete R$                             10,00\nSeguro R$                             0,05\n",
          "<b>Valor a Pagar R$                     40,05</b>"},
         {"Acr"}},
        {"surcharge", 4, [](ST_VENDA& s) { s.vOutro = 7; s.vNF = 3007; },
         {"\nAcr\xE9scimo R$                                0,07\n"}},
        {"no infCpl: neither tax text nor message", 5,
         [](ST_VENDA& s) { s.config.infCpl[0] = '\0'; Set(s.textoLeiImposto, "Tributos R$ 1,00"); },
         {},
         {"Tributos", "Informa\xE7\xE3o dos Tributos"}},
        {"tax text wins over vTotTrib", 5, [](ST_VENDA& s) { Set(s.textoLeiImposto, "Tributos: R$ 9,99"); },
         {"<c>Tributos: R$ 9,99\nObrigado"},
         {"Lei Federal"}},
        {"urlChave wins over UrlFisco", 5, [](ST_VENDA& s) { Set(s.urlChave, "https://consulta.example"); },
         {"\n<ce>https://consulta.example</ce>\n"},
         {"sefaz.example/nfce"}},
        {"unnamed payment code prints as Outros", 1, [](ST_VENDA& s) { Set(s.detPag[1].tPag, "07"); },
         {"\nOutros                        15,00"}},
        {"payment of no amount is left out", 1, [](ST_VENDA& s) { s.detPag[0].vPag = 0; },
         {"VALOR PAGO R$\nCart\xE3o"},
         {"Dinheiro", "Troco"}},
        {"consumer with 14 digits: CNPJ label", 5, [](ST_VENDA& s) { Set(s.dest.CNPJCPF, "12345678000195"); },
         {"CONSUMIDOR CNPJ: 12345678000195 - Maria Silva"}},
        {"consumer marked as CPF whatever its length", 5,
         [](ST_VENDA& s) { Set(s.dest.CNPJCPF, "12345678000195"); s.dest.indCPF = 1; },
         {"CONSUMIDOR CPF: 12345678000195"}},
        {"consumer document only", 5,
         [](ST_VENDA& s) {
             // A zeroed record drops the name and the whole address, so the test shows that no
             // stray comma or dash follows the document.
             ST_NFCE_DEST d{};
             Set(d.CNPJCPF, "12345678909");
             s.dest = d;
         },
         {"<c>\nCONSUMIDOR CPF: 12345678909\n\n<b>NFC-e"}},
        {"no consumer", 5, [](ST_VENDA& s) { s.dest = ST_NFCE_DEST{}; },
         {"<c>\nCONSUMIDOR N\xC3O IDENTIFICADO\n\n<b>NFC-e"}},
        {"every consumer field at full width", 1,
         [&](ST_VENDA& s) {
             Set(s.dest.CNPJCPF, "12345678901234567890");
             Set(s.dest.xNome, fullName);
             Set(s.dest.xLgr, fullStreet);
             Set(s.dest.nro, fullNo);
             Set(s.dest.xBairro, fullDistrict);
             Set(s.dest.xMun, fullTown);
             Set(s.dest.UF, "PR");
             Set(s.dest.CEP, "80000000");
             Set(s.dest.fone, "041333344445555");
         },
         {"\nCONSUMIDOR CNPJ: 12345678901234567890 - " + fullName + ", " + fullStreet + ", " + fullNo + ", " +
          fullDistrict + ", " + fullTown + ", PR, CEP: 80000000, 041333344445555\n\n"}},
        {"production environment: no homologation line", 5, [](ST_VENDA& s) { Set(s.config.tpAmb, "1"); },
         {"10:20:35</texto_qrcode>"},
         {"HOMOLOGA"}},
        {"wrong key length: the stored formatted key", 5,
         [](ST_VENDA& s) {
             // Ending the text at index 43 leaves 43 digits, one short of a key that can be
             // formatted, so the receipt falls back on the stored form.
             s.config.chNFe[43] = '\0';
             Set(s.config.chNFeFormatada, "KEPT");
         },
         {"\n<ce>KEPT</ce>"}},
        {"damaged counts stay inside the tables", 6,
         [](ST_VENDA& s) { s.nUltimoItem = 1000000; s.nPagamentos = 1000; },
         {"7891000", "Dinheiro"}},
        {"negative counts print no line", 6,
         [](ST_VENDA& s) { s.nUltimoItem = -5; s.nPagamentos = -5; s.vTrocoPagamento = 0; },
         {"VALOR PAGO R$</"},
         {"7891000", "Dinheiro"}},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sale for each case, since change edits it in place.
        std::unique_ptr<ST_VENDA> sale = SmallSale(false);
        c.change(*sale);
        std::string all = Joined(Build(*sale, c.layout, c.via));
        // the payment block ends its block: mark where for the checks above
        size_t at;
        while ((at = all.find("VALOR PAGO R$\n#")) != std::string::npos) all.replace(at, 15, "VALOR PAGO R$</");
        // The loop above has swapped the 15 characters of the payment header, its line feed and
        // "#" for the header and "</". Finding "VALOR PAGO R$</" therefore means that no payment
        // line followed it.
        for (const std::string& p : c.present) EXPECT_NE(std::string::npos, all.find(p)) << p << "\n" << all;
        for (const std::string& a : c.absent) EXPECT_EQ(std::string::npos, all.find(a)) << a << "\n" << all;
        // and every block still translates whole (the full side text included)
        std::vector<unsigned char> out(TAG_BUFFER_SIZE);
        // The receipt is built a second time, because Joined adds separators that do not belong in
        // the text given to the translator. kTagOk means that the block went through within the
        // buffer's size.
        for (const std::string& block : Build(*sale, c.layout, c.via)) {
            int n = 0;
            EXPECT_EQ(COrvanlink::kTagOk,
                      clsOrvanlink.vFormatPrintLineTag(reinterpret_cast<const unsigned char*>(block.c_str()),
                                                       out.data(), &n, out.size()));
        }
    }
}

// Layout 1 is used because its 35 columns are the narrowest, so the wrapping can be counted by
// hand.
TEST(NfceReceipt, CodeOfExactlyTheWidthThenTheDescriptionFromItsStart) {
    std::unique_ptr<ST_VENDA> sale = SmallSale(false);
    // The code fills the first line completely. The description must then begin the next line at
    // its first letter, with no separating space carried over and no letter lost.
    Set(sale->det[1].cProd, std::string(35, 'C'));
    Set(sale->det[1].xProd, "Descricao");
    const std::string items = Build(*sale, 1)[1];
    EXPECT_NE(std::string::npos, items.find("</b>" + std::string(35, 'C') + "\nDescricao    2 UN     5,50    11,00\n"))
        << items;
    // a code of 60 characters: two whole pieces, the last one with the description's start
    Set(sale->det[1].cProd, std::string(60, 'K'));
    Set(sale->det[1].xProd, std::string(120, 'd'));
    const std::string wrapped = Build(*sale, 1)[1];
    EXPECT_NE(std::string::npos,
              wrapped.find("</b>" + std::string(35, 'K') + "\n" + std::string(25, 'K') + " " + std::string(9, 'd') +
                           "\n" + std::string(35, 'd') + "\n" + std::string(35, 'd') + "\n" + std::string(35, 'd') +
                           "\ndddddd       2 UN     5,50    11,00\n"))
        << wrapped;
}

TEST(NfceReceipt, WrappedItemEndsWhenTheNumbersAloneFillTheLine) {
    std::unique_ptr<ST_VENDA> sale = SmallSale(false);
    // Quantity, price and value together are longer than the 35 columns, so no room is left beside
    // them for the description. The text must go on its own line and the wrapping must come to an
    // end, however little space the numbers leave.
    sale->det[1].qCom = 99999999999990000LL;
    sale->det[1].vUnCom = 99999999999999LL;
    sale->det[1].vProd = 99999999999999LL;
    Set(sale->det[1].xProd, "Longo");
    const std::vector<std::string> blocks = Build(*sale, 1);
    EXPECT_NE(std::string::npos, blocks[1].find("7891000 Longo\n")) << blocks[1];
}

TEST(NfceReceipt, LongListInSeveralItemBlocksWithoutHeader) {
    std::unique_ptr<ST_VENDA> sale = SmallSale(false);
    // In 56 columns the code, a space and the description take 181 characters: three full lines
    // and a rest of 13 that goes with the numbers. That makes four lines an item.
    for (int i = 1; i <= 1999; ++i) {
        ST_NFCE_ITEM& it = sale->det[i];
        Set(it.cProd, std::string(60, static_cast<char>('0' + i % 10)));
        Set(it.xProd, std::string(120, 'x'));
        Set(it.uCom, "UNIDAD");
        it.qCom = 10000;
        it.vUnCom = 100;
        it.vProd = 100;
    }
    sale->nItensAtivos = sale->nUltimoItem = 1999;
    ReceiptOptions o;
    o.layout = 5;
    o.cut = true;
    const std::vector<ReceiptBlock> blocks = BuildNfceReceipt(clsOrvanlink, *sale, o);
    size_t itemBlocks = 0, lines = 0;
    // Block 0 is the header and five blocks follow the items: totals, key, QR code, messages and
    // cut. Adding 5 to the index therefore keeps the loop inside the item blocks.
    for (size_t i = 1; i + 5 < blocks.size(); ++i) {
        const std::string& t = blocks[i].text;
        ++itemBlocks;
        // past 8,000 characters one more item goes in before the flush
        EXPECT_LE(t.size(), orvan::kReceiptFlushAt + 5 * 57);
        EXPECT_EQ(0u, t.find("<cespl>40</cespl><c>"));
        EXPECT_EQ(i == 1, t.find("Descri") != std::string::npos) << "header in block " << i;
        // a block printed at the limit waits for the printer first
        EXPECT_EQ(i + 6 < blocks.size(), blocks[i].syncBefore) << i;
        // Index 20 is the first character after the opening tags, 17 for the spacing and 3 for the
        // condensed font.
        EXPECT_NE('\n', t[20]) << "a new block starts without a line feed";
        for (char c : t) lines += c == '\n';
    }
    EXPECT_GT(itemBlocks, 50u);
    // four lines an item; the first line of each block follows without a line feed
    EXPECT_EQ(1999u * 4 - itemBlocks, lines);
}

// The return value tells whether the key was formatted. With 43 digits the earlier formatted text
// survives, which the receipt's fallback to the stored key depends on.
TEST(NfceReceipt, FormattedKeyOnlyFor44Characters) {
    ST_NFCE_CONFIG c{};
    Set(c.chNFeFormatada, "old");
    Set(c.chNFe, std::string(kKey).substr(0, 43));
    EXPECT_EQ(0, clsOrvanlink.dwNFCeFormataChaveAcesso(&c));
    EXPECT_STREQ("old", c.chNFeFormatada);
    Set(c.chNFe, kKey);
    EXPECT_EQ(1, clsOrvanlink.dwNFCeFormataChaveAcesso(&c));
    EXPECT_STREQ("4119 0612 3456 7800 0195 6500 1000 0001 2310 0000 1234", c.chNFeFormatada);
    EXPECT_EQ(0, clsOrvanlink.dwNFCeFormataChaveAcesso(nullptr));
}

// ---- data never becomes markup --------------------------------------------------

TEST(NfceReceipt, RecordTextsAreNeutralised) {
    // Holds tags that the translator acts on, then two control bytes, 1D and 01, around a plain V.
    const std::string evil = "<g><gui></gui><ibmp>/etc/passwd</ibmp>\x1D" "V\x01";
    // Each "<" turns into 8B, the small angle quote of Windows-1252, and each control byte into a
    // space. The ">" and the other characters stay, so the text remains readable but no longer
    // opens a tag.
    const std::string neutral = "\x8Bg>\x8Bgui>\x8B/gui>\x8Bibmp>/etc/passwd\x8B/ibmp> V ";
    std::unique_ptr<ST_VENDA> sale = SmallSale(false);
    ST_NFCE_CONFIG& c = sale->config;
    // These fields are reached through pointers, so the size is passed by hand: 4 is the three
    // characters of "<b>" and the terminator.
    for (char* f : {c.xNome, c.xLgr, c.nro, c.xBairro, c.xMun, c.nNF, c.serie, c.dEmi, c.hEmi, c.nProt, c.dhRecbto})
        SetRecordText(f, 4, "<b>");
    Set(c.qrCode, "<gui>");
    Set(c.UrlFisco, evil);
    Set(c.infCpl, evil);
    Set(sale->textoLeiImposto, evil);
    Set(sale->dest.xNome, evil);
    Set(sale->det[1].cProd, "<g>");
    Set(sale->det[1].xProd, "<gui>");
    Set(sale->det[2].xProd, evil);
    Set(sale->det[2].uCom, "<g>");
    // Built without the cut block, whose own "<gui>" would spoil the searches below, and with
    // messageTags off, so that infCpl is treated like any other record text.
    const std::string all = Joined(Build(*sale, 5, 1, true, false, false));
    EXPECT_EQ(std::string::npos, all.find("<g>")) << all;
    EXPECT_EQ(std::string::npos, all.find("<gui>")) << all;
    EXPECT_EQ(std::string::npos, all.find("<ibmp>")) << all;
    EXPECT_EQ(std::string::npos, all.find('\x1D')) << all;
    EXPECT_NE(std::string::npos, all.find("<ce>CNPJ: 12.345.678/0001-95 \x8B" "b>\n</ce>")) << all;
    EXPECT_NE(std::string::npos, all.find("<qrcode>\x8Bgui><lmodulo>")) << all;
    EXPECT_NE(std::string::npos, all.find(neutral + "\n" + neutral)) << "tax text and a loaded infCpl";
    // the caller's own message keeps its tags
    Set(c.infCpl, "<b>Volte sempre</b>");
    // With messageTags on, infCpl alone keeps its tags. The message block is the last one here
    // because no cut block follows.
    const std::vector<std::string> own = Build(*sale, 5, 1, true, false, true);
    EXPECT_NE(std::string::npos, own.back().find("\n<b>Volte sempre</b>")) << own.back();
}

// ---- QR-code text ------------------------------------------------------------

std::string OpensslSha1Hex(const std::string& text) {
    // Computes the hash directly with OpenSSL, apart from the code under test. ToHex writes a
    // space between the bytes, and the URL has none, so the spaces are dropped.
    unsigned char d[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), d);
    std::string hex = testsupport::ToHex(d, sizeof d);
    std::string out;
    for (char ch : hex)
        if (ch != ' ') out += ch;
    return out;
}

// A configuration with a protocol, meaning an authorised note. Tests clear nProt to get the
// contingency form. Amounts are texts with a decimal point, since they go into the URL as they
// stand.
ST_NFCE_CONFIG QrConfig() {
    ST_NFCE_CONFIG c{};
    Set(c.chNFe, kKey);
    Set(c.tpAmb, "2");
    Set(c.dhEmi, "2019-06-05T10:20:30-03:00");
    Set(c.vNF, "30.00");
    Set(c.vICMS, "1.23");
    Set(c.digVal, "q3vZ7WmF9n0h2K8xHc1kPq7S0Tg=");
    Set(c.cIdToken, "000001");
    Set(c.CSC, "0123456789ABCDEF0123456789ABCDEF");
    Set(c.UrlFiscoQRCode, "https://sefaz.example/qr");
    Set(c.nProt, "141190000000001");
    return c;
}

// "q3vZ7WmF9n0h2K8xHc1kPq7S0Tg=" and "2019-06-05T10:20:30-03:00" in hex
const char kDigValHex[] = "7133765A37576D46396E3068324B38784863316B507137533054673D";
const char kDhEmiHex[] = "323031392D30362D30355431303A32303A33302D30333A3030";

TEST(NfceQrText, VersionTwoAuthorisedAndContingency) {
    ST_NFCE_CONFIG c = QrConfig();
    // The value 4 asks for the version 2 text: key, version, tpAmb and token joined by bars. The
    // hash covers these parameters with the CSC attached at the end, while the CSC itself never
    // appears in the address.
    const std::string authorised = std::string(kKey) + "|2|2|000001";
    EXPECT_EQ("https://sefaz.example/qr?p=" + authorised + "|" +
                  OpensslSha1Hex(authorised + "0123456789ABCDEF0123456789ABCDEF"),
              orvan::BuildQrText(c, 4));
    // digest computed once with Python's hashlib
    EXPECT_EQ("https://sefaz.example/qr?p=" + authorised + "|" + "BC2D8A181526D06E1B3019824CC3FD538BBB4933",
              orvan::BuildQrText(c, 4));
    // The missing protocol alone selects the contingency form, as tpEmis is not set in this
    // record. The day of dhEmi, the total and the digest in hex then go in before the token.
    c.nProt[0] = '\0';
    const std::string contingency = std::string(kKey) + "|2|2|05|30.00|" + std::string(kDigValHex) +
                                    "|000001";
    EXPECT_EQ("https://sefaz.example/qr?p=" + contingency + "|" +
                  OpensslSha1Hex(contingency + "0123456789ABCDEF0123456789ABCDEF"),
              orvan::BuildQrText(c, 4));
    // no CSC: the parameters alone
    c.CSC[0] = '\0';
    EXPECT_EQ("https://sefaz.example/qr?p=" + contingency + "|" + OpensslSha1Hex(contingency), orvan::BuildQrText(c, 4));
    // a short emission date gives an empty day
    Set(c.dhEmi, "2019");
    // The day is taken from a fixed place in dhEmi. "2019" ends before it, which leaves an empty
    // part between two bars, so the later parts keep their positions.
    EXPECT_NE(std::string::npos, orvan::BuildQrText(c, 4).find("|2|2||30.00|")) << orvan::BuildQrText(c, 4);
}

TEST(NfceQrText, VersionOneWithAndWithoutConsumer) {
    ST_NFCE_CONFIG c = QrConfig();
    // The values 3 and 1 both give the version 1 text with named parameters. Their order is fixed,
    // because the hash is computed over the string as written.
    const std::string params = "chNFe=" + std::string(kKey) + "&nVersao=100&tpAmb=2&dhEmi=" + kDhEmiHex +
                               "&vNF=30.00&vICMS=1.23&digVal=" + std::string(kDigValHex) +
                               "&cIdToken=000001";
    const std::string csc = "0123456789ABCDEF0123456789ABCDEF";
    EXPECT_EQ("https://sefaz.example/qr?" + params + "&cHashQRCode=" + OpensslSha1Hex(params + csc),
              orvan::BuildQrText(c, 3));
    // digest computed once with Python's hashlib
    EXPECT_EQ("https://sefaz.example/qr?" + params + "&cHashQRCode=" + "D88C47987F204A598DE053CBCA2FF9ADF8673C7C",
              orvan::BuildQrText(c, 3));
    Set(c.cDest, "12345678909");
    std::string withConsumer = params;
    // cDest goes between tpAmb and dhEmi, and the parameter is left out entirely when there is no
    // consumer.
    withConsumer.insert(withConsumer.find("&dhEmi"), "&cDest=12345678909");
    EXPECT_EQ("https://sefaz.example/qr?" + withConsumer + "&cHashQRCode=" + OpensslSha1Hex(withConsumer + csc),
              orvan::BuildQrText(c, 1));
    EXPECT_EQ(orvan::BuildQrText(c, 3), orvan::BuildQrText(c, 3)) << "no salt, no time";
}

TEST(NfceQrText, VersionOneWithoutProtocolMarksContingency) {
    std::unique_ptr<ST_VENDA> sale = NewVenda();
    sale->config = QrConfig();
    Set(sale->config.tpEmis, "1");
    sale->config.nProt[0] = '\0';
    // The call with 4 must come first: the one with 3 writes "9" into tpEmis, after which an
    // untouched "1" could no longer be shown.
    EXPECT_EQ(1, clsOrvanlink.dwNFCeObterUrlQrCode(sale.get(), 4));
    EXPECT_STREQ("1", sale->config.tpEmis) << "version 2 leaves tpEmis";
    EXPECT_EQ(1, clsOrvanlink.dwNFCeObterUrlQrCode(sale.get(), 3));
    EXPECT_STREQ("9", sale->config.tpEmis);
    // Compares 31 characters, the address and the first parameter's name, enough to tell version 1
    // from version 2.
    EXPECT_EQ(0, strncmp(sale->config.qrCode, "https://sefaz.example/qr?chNFe=", 31));
}

TEST(NfceQrText, TooLongIsAnErrorNeverCut) {
    std::unique_ptr<ST_VENDA> sale = NewVenda();
    sale->config = QrConfig();
    // Twenty-two characters of address and 1002 of filler make 1024, so any parameter at all takes
    // the text past the field. The result is then 0 with an empty qrCode, not a shortened address
    // that would look usable.
    const std::string base = "https://sefaz.example/" + std::string(1024 - 22, 'q');
    Set(sale->config.UrlFiscoQRCode, base);
    EXPECT_EQ(0, clsOrvanlink.dwNFCeObterUrlQrCode(sale.get(), 4));
    EXPECT_EQ('\0', sale->config.qrCode[0]);
    // exactly 1,024 characters fits
    const size_t rest = orvan::BuildQrText(sale->config, 4).size() - 1024;
    sale->config.UrlFiscoQRCode[1024 - rest] = '\0';
    EXPECT_EQ(1, clsOrvanlink.dwNFCeObterUrlQrCode(sale.get(), 4));
    EXPECT_EQ(1024u, strlen(sale->config.qrCode));
}

// Runs each test in a temporary folder, because the configuration is read as Orvanlink.xml from
// the current one.
class NfceQrSettings : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getcwd(oldCwd_, sizeof oldCwd_), nullptr);
        ASSERT_EQ(chdir(dir_.str().c_str()), 0);
    }
    // Goes back before dir_ is destroyed, so the process is not left standing in the temporary
    // folder when its object goes away.
    void TearDown() override { EXPECT_EQ(chdir(oldCwd_), 0); }
    testsupport::TempDir dir_;
    char oldCwd_[4096] = {};
};

TEST_F(NfceQrSettings, ReadInSearchOrder) {
    // An absent element does not stop the search: the token and the CSC are found without
    // UrlFisco. An element that stands above one already found is missed. The long CSC has 40
    // characters and is cut to 36, and the token goes from 8 to 6. An empty section still counts
    // as success, while a missing one gives 0.
    const struct {
        const char* name;
        const char* section;
        int rc;
        const char* url;
        const char* qrUrl;
        const char* token;
        const char* csc;
    } cases[] = {
        {"all four", "<NFCE><UrlFisco>u</UrlFisco><UrlFiscoQRCode>q</UrlFiscoQRCode><cIdToken>000001</cIdToken>"
                     "<CSC>c</CSC></NFCE>", 1, "u", "q", "000001", "c"},
        {"UrlFisco alone: both addresses", "<NFCE><UrlFisco>u</UrlFisco></NFCE>", 1, "u", "u", "", ""},
        {"token and CSC cut to their fields", "<NFCE><cIdToken>12345678</cIdToken><CSC>" "0123456789012345678901"
                                              "234567890123456789</CSC></NFCE>",
         1, "", "", "123456", "012345678901234567890123456789012345"},
        {"searched forward only: a CSC above UrlFisco is not found", "<NFCE><CSC>c</CSC><UrlFisco>u</UrlFisco></NFCE>",
         1, "u", "u", "", ""},
        {"empty section", "<NFCE/>", 1, "", "", "", ""},
        {"no section", "<Log>0</Log>", 0, "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteFile("Orvanlink.xml",
                               std::string("<ORVAN><NAO_FISCAL>") + c.section + "</NAO_FISCAL></ORVAN>");
        // A new sale each time, so a text left over from the previous case cannot pass for one
        // that was read.
        std::unique_ptr<ST_VENDA> sale = NewVenda();
        EXPECT_EQ(c.rc, clsOrvanlink.dwNFCeObterDadosQrCode(sale.get()));
        EXPECT_STREQ(c.url, sale->config.UrlFisco);
        EXPECT_STREQ(c.qrUrl, sale->config.UrlFiscoQRCode);
        EXPECT_STREQ(c.token, sale->config.cIdToken);
        EXPECT_STREQ(c.csc, sale->config.CSC);
    }
    unlink("Orvanlink.xml");
    std::unique_ptr<ST_VENDA> sale = NewVenda();
    EXPECT_EQ(0, clsOrvanlink.dwNFCeObterDadosQrCode(sale.get())) << "no configuration file";
}

// ---- printed through the transport ---------------------------------------------

class NfceReceiptPrint : public ::testing::Test {
protected:
    // Connects the library to a simulated printer on the local machine, in a temporary folder of
    // its own.
    void SetUp() override {
        ASSERT_NE(getcwd(oldCwd_, sizeof oldCwd_), nullptr);
        ASSERT_EQ(chdir(dir_.str().c_str()), 0);
        // Port 0 lets the system choose a free port, so the number has to be handed to the
        // transport before the port is opened.
        ASSERT_TRUE(sim.ListenTcp("127.0.0.1", 0));
        orvan::TransportDevicesForTests().tcpPort = sim.Port();
        ASSERT_EQ(0, clsOrvanlink.dwAbrePortaIP("127.0.0.1"));
        // Opening sends bytes of its own. They are awaited and then erased, so that the recordings
        // in the tests hold nothing but the receipt.
        ASSERT_TRUE(sim.WaitForBytes(3, 2000));
        Quiet();
        sim.ClearRecording();
        // The cut setting belongs to the global object; its old value is kept and put back in
        // TearDown for the tests that follow.
        cut_ = clsOrvanlink.bGuilhotinaComprovantes;
        clsOrvanlink.bGuilhotinaComprovantes = true;
    }
    void TearDown() override {
        clsOrvanlink.bGuilhotinaComprovantes = cut_;
        // The port is closed while the test's transport settings still apply, and only then are
        // they reset.
        clsOrvanlink.dwFechaPorta();
        orvan::ResetTransportDevices();
        EXPECT_EQ(chdir(oldCwd_), 0);
    }
    // Modelo and Fonte that select the layout.
    void Layout(int L) {
        static const char* const body[7] = {"",
                                            "<Modelo>W72</Modelo><Fonte>FontA</Fonte>",
                                            "<Modelo>MP</Modelo><Fonte>FontA</Fonte>",
                                            "<Modelo>W72</Modelo>",
                                            "<Modelo>R31</Modelo><Fonte>FontA</Fonte>",
                                            "",
                                            "<Modelo>R31</Modelo>"};
        testsupport::WriteFile("Orvanlink.xml",
                               std::string("<ORVAN><NAO_FISCAL>") + body[L] + "</NAO_FISCAL></ORVAN>");
        // Confirms that the settings really select layout L. A fatal failure here leaves this
        // helper only, and the calling test goes on.
        ASSERT_EQ(L, clsOrvanlink.dwNFCeObterModeloImpressora());
    }
    // Waits until the printer has received nothing new for six checks in a row, about 30 ms, and
    // returns everything recorded. Each new byte starts the count again, and there is no upper
    // limit on the wait.
    orvan::sim::Bytes Quiet() {
        size_t seen = sim.ReceivedSize();
        for (int quiet = 0; quiet < 6;) {
            usleep(5000);
            const size_t now = sim.ReceivedSize();
            quiet = now == seen ? quiet + 1 : 0;
            seen = now;
        }
        return sim.Received();
    }
    // The expected bytes come from the library's own tag translator, so the print tests check
    // which blocks are sent and how they are framed, not the translation of single tags.
    static std::string Translated(const std::string& text) {
        std::vector<unsigned char> out(TAG_BUFFER_SIZE);
        int n = 0;
        EXPECT_EQ(COrvanlink::kTagOk,
                  clsOrvanlink.vFormatPrintLineTag(reinterpret_cast<const unsigned char*>(text.c_str()), out.data(),
                                                   &n, out.size()));
        return std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(n));
    }

    orvan::sim::PrinterSim sim;
    testsupport::TempDir dir_;
    char oldCwd_[4096] = {};
    bool cut_ = false;
};

// There is no zero byte inside, so it can be used with its size less the terminator or as a plain
// C string.
const char kBlockStart[] = "\x10\x04\x02\x1D\x72\x31\x1B\x40\x1B\x74\x10";

TEST_F(NfceReceiptPrint, BytesAndViewOfTheSmallSale) {
    std::string views;
    for (bool contingency : {false, true}) {
        for (int L = 1; L <= 6; ++L) {
            SCOPED_TRACE(testing::Message() << "layout " << L << (contingency ? " contingency" : ""));
            Layout(L);
            std::unique_ptr<ST_VENDA> sale = SmallSale(contingency);
            // Clears the bytes of the previous receipt, as the simulator stays connected through
            // all twelve.
            sim.ClearRecording();
            EXPECT_EQ(1, clsOrvanlink.dwImprimeNFCE(sale.get(), 1, true));
            const orvan::sim::Bytes got = Quiet();
            // each block: the status and paper requests, ESC @, ESC t 16 and the translation
            std::string want;
            for (const std::string& block : ExpectedSmallSale(L, contingency, 1))
                want += std::string(kBlockStart, sizeof kBlockStart - 1) + Translated(block);
            // Compared as hex text, so a difference can be read in the failure message although
            // the data is binary.
            EXPECT_EQ(testsupport::ToHex(want), testsupport::ToHex(got));
            views += "==== layout " + std::to_string(L) + (contingency ? " contingency" : " authorised") + "\n" +
                     sim.View();
        }
    }
    const std::string golden = std::string(ORVAN_TEST_DATA) + "/nfce/receipt_small_sale.view";
    // With this variable set the views are written over the stored file first, so the comparison
    // below then passes whatever was printed; the new file has to be read through by a person.
    if (getenv("ORVAN_WRITE_GOLDEN") != nullptr) testsupport::WriteFile(golden, views);
    EXPECT_EQ(testsupport::ReadFile(golden), views);
}

TEST_F(NfceReceiptPrint, LostBlockFailsTheReceiptButEveryBlockIsSent) {
    Layout(5);
    std::unique_ptr<ST_VENDA> sale = SmallSale(false);
    // the header finds the cover open; the printer is ready again for the rest
    sim.SetStatus(2, 0x16);
    // The slow reply holds the first block at its status request while the other thread makes the
    // printer ready again, so the trouble falls on the header alone.
    sim.SetReplyDelay(200);
    // Waits for the first request, so that the status does not change before the header has asked
    // for it.
    std::thread later([&] {
        sim.WaitForRequests(1, 2000);
        sim.SetStatus(2, 0x12);
        sim.SetReplyDelay(0);
    });
    const int rc = clsOrvanlink.dwImprimeNFCE(sale.get(), 1, true);
    // Joined before the checks: the thread uses sim, and destroying a thread that has not been
    // joined ends the program.
    later.join();
    // One lost block makes the whole call return 0, although the blocks after it are still sent,
    // as the loop below shows.
    EXPECT_EQ(0, rc);
    const std::string got = testsupport::ToHex(Quiet());
    const std::vector<std::string> blocks = ExpectedSmallSale(5, false, 1);
    EXPECT_EQ(std::string::npos, got.find(testsupport::ToHex(Translated(blocks[0])))) << got;
    for (size_t i = 1; i < blocks.size(); ++i)
        EXPECT_NE(std::string::npos, got.find(testsupport::ToHex(Translated(blocks[i])))) << i;
}

TEST_F(NfceReceiptPrint, OverlongQrTextRefusesTheReceiptBeforeSending) {
    Layout(5);
    std::unique_ptr<ST_VENDA> sale = SmallSale(false);
    // Fills the field to its last byte and leaves no terminator, so the text has no end within the
    // field. The call must refuse this before the first block goes out, or half a receipt would be
    // printed.
    memset(sale->config.qrCode, 'q', sizeof sale->config.qrCode);
    EXPECT_EQ(0, clsOrvanlink.dwImprimeNFCE(sale.get(), 1, true));
    EXPECT_TRUE(Quiet().empty());
}

TEST_F(NfceReceiptPrint, FlushWaitsForThePrinterBeforeTheFullBlock) {
    Layout(5);
    std::unique_ptr<ST_VENDA> sale = SmallSale(false);
    // At four lines of 57 bytes an item, 200 items come to about 45,600 bytes, several times the
    // flush limit of 8,000.
    for (int i = 1; i <= 200; ++i) {
        ST_NFCE_ITEM& it = sale->det[i];
        Set(it.cProd, std::string(60, 'c'));
        Set(it.xProd, std::string(120, 'x'));
        Set(it.uCom, "UN");
        it.qCom = 10000;
        it.vUnCom = it.vProd = 100;
    }
    sale->nItensAtivos = sale->nUltimoItem = 200;
    ReceiptOptions o;
    o.layout = 5;
    size_t flushes = 0;
    // Adding the flags counts the blocks that ask for a wait. The same sale and layout are printed
    // below, and the number found in the bytes has to match.
    for (const ReceiptBlock& b : BuildNfceReceipt(clsOrvanlink, *sale, o)) flushes += b.syncBefore;
    ASSERT_GE(flushes, 2u);
    EXPECT_EQ(1, clsOrvanlink.dwImprimeNFCE(sale.get(), 1, true));
    const std::string got = testsupport::ToHex(Quiet());
    // the paper request of the sync comes right before the full item block's own requests
    const std::string synced = "0A 1D 72 31 " + testsupport::ToHex(kBlockStart);
    size_t seen = 0;
    for (size_t at = got.find(synced); at != std::string::npos; at = got.find(synced, at + 1)) ++seen;
    EXPECT_EQ(flushes, seen);
}

}  // namespace

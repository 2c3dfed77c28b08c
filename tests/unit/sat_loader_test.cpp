// CF-e SAT loader: one table over small documents, each showing one rule.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "core/orvanlink.h"
#include "sat/receipt.h"
#include "sat/sat.h"
#include "tests/support/files.h"
#include "util/text.h"

namespace {

// The trailing slash is part of the prefix, so a bare file name can be appended. ORVAN_TEST_DATA
// has to reach the compiler as a string.
const std::string kData = std::string(ORVAN_TEST_DATA) + "/sat/";

// The parentheses value-initialise the record, so it starts zeroed, padding included, and AllZero
// depends on that. The 500 items sit inside the struct, which makes it large for a stack frame.
std::unique_ptr<ST_SAT> Fresh() { return std::unique_ptr<ST_SAT>(new ST_SAT()); }

// Compares raw bytes, padding and counters too, so one written field anywhere in the record is
// enough to fail it. It needs a record that came from Fresh.
bool AllZero(const ST_SAT& sat) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&sat);
    for (size_t i = 0; i < sizeof sat; ++i)
        if (p[i] != 0) return false;
    return true;
}

TEST(SatLoader, Documents) {
    const struct Case {
        const char* file;
        int result;
        // An ASSERT inside these lambdas returns from the lambda alone: the rest of that
        // document's checks are skipped and the loop goes on to the next file.
        std::function<void(const ST_SAT&)> check;
    } cases[] = {
        {"sale.xml", 1,
         [](const ST_SAT& s) {
             EXPECT_EQ(s.cancelamento, 0);
             EXPECT_EQ(s.teste, 0) << "tpAmb 1";
             // The prefix "CFe" stays in the record: 3 letters and 44 digits make 47 characters.
             EXPECT_STREQ(s.Id, "CFe35150811111111111111591234567890001234567890");
             EXPECT_STREQ(s.ide.cUF, "SP");
             EXPECT_STREQ(s.ide.nserieSAT, "900001234");
             EXPECT_STREQ(s.ide.nCFe, "000123");
             EXPECT_STREQ(s.ide.dEmi, "20150812");
             EXPECT_STREQ(s.ide.hEmi, "143015");
             EXPECT_STREQ(s.ide.assinaturaQRCODE, "QRSIG");
             EXPECT_STREQ(s.emit.xFant, "Mercado Exemplo");
             EXPECT_STREQ(s.emit.xCpl, "Sala 2");
             EXPECT_STREQ(s.emit.xMun, "Campinas");
             EXPECT_STREQ(s.emit.IE, "111111111111");
             EXPECT_STREQ(s.emit.IM, "12345");
             EXPECT_STREQ(s.dest.CPF, "12345678909");
             // The sale names its consumer by CPF, so the other identifier keeps the empty string
             // it started with.
             EXPECT_STREQ(s.dest.CNPJ, "");
             EXPECT_STREQ(s.dest.xNome, "Maria");
             EXPECT_STREQ(s.entrega.xBairro, "Vila");
             EXPECT_STREQ(s.entrega.UF, "SP");
             ASSERT_EQ(s.nItens, 4) << "a det without prod counts";
             EXPECT_STREQ(s.det[0].nItem, "1");
             EXPECT_STREQ(s.det[0].prod.qCom, "2.0000");
             EXPECT_STREQ(s.det[0].prod.vOutro, "0.10");
             EXPECT_STREQ(s.det[1].prod.vRatAcr, "0.20");
             // every prod field of an item, each asked for after the one before it
             const auto& p = s.det[1].prod;
             const char* prod[] = {p.cProd, p.xProd, p.uCom, p.qCom, p.vUnCom, p.vProd, p.vDesc, p.vRatDesc};
             const char* want[] = {"002", "CORTE", "UN", "1.0000", "20.00", "20.00", "0.50", "0.30"};
             for (size_t i = 0; i < 8; ++i) EXPECT_STREQ(prod[i], want[i]) << i;
             EXPECT_STREQ(s.det[1].imposto.vItem12741, "0.80");
             EXPECT_STREQ(s.emit.CNPJ, "11111111111111");
             EXPECT_STREQ(s.emit.xNome, "Mercado Exemplo Ltda");
             EXPECT_STREQ(s.emit.xLgr, "Rua A");
             EXPECT_STREQ(s.emit.nro, "10");
             EXPECT_STREQ(s.emit.xBairro, "Centro");
             EXPECT_STREQ(s.entrega.xLgr, "Rua B");
             EXPECT_STREQ(s.entrega.nro, "20");
             EXPECT_STREQ(s.entrega.xCpl, "Casa");
             EXPECT_STREQ(s.entrega.xMun, "Campinas");
             EXPECT_STREQ(s.total.ICMSTot.vDesc, "0.40");
             EXPECT_STREQ(s.total.ICMSTot.vOutro, "0.10");
             EXPECT_STREQ(s.total.DescAcrEntr.vDescSubtot, "0.30");
             EXPECT_STREQ(s.MP[0].cMP, "01");
             EXPECT_STREQ(s.MP[0].vMP, "20.00");
             EXPECT_STREQ(s.det[1].ISSQN.vDeducISSQN, "1.00");
             EXPECT_STREQ(s.det[2].ISSQN.vBC, "5.00");
             EXPECT_STREQ(s.det[3].nItem, "4");
             EXPECT_STREQ(s.det[3].prod.xProd, "");
             // This sale takes the value from its items. In test_override.xml an element of the
             // document wins over the sum.
             EXPECT_STREQ(s.total.vCFeLei12741, "2.05") << "1.25 + 0.80";
             EXPECT_STREQ(s.vDescISSQN, "1.50") << "only the ISSQN items: 0.50 + 1.00";
             EXPECT_STREQ(s.vOutroISSQN, "0.25");
             EXPECT_STREQ(s.total.ICMSTot.vProd, "35.00");
             EXPECT_STREQ(s.total.vCFe, "32.95");
             EXPECT_STREQ(s.total.DescAcrEntr.vAcresSubtot, "0.20");
             ASSERT_EQ(s.nPagamentos, 2);
             EXPECT_STREQ(s.MP[1].cMP, "17");
             EXPECT_STREQ(s.MP[1].vMP, "15.00");
             // The numbers agree with the rest of the sale: payments of 20.00 and 15.00 make
             // 35.00, less 32.95 leaves 2.05.
             EXPECT_STREQ(s.pgto.vTroco, "2.05") << "read after the last MP";
             EXPECT_STREQ(s.infAdic.infCpl, "Volte sempre");
             ASSERT_EQ(s.nObsFisco, 2);
             EXPECT_STREQ(s.obsFisco[0].xCampo, "xCampo1");
             EXPECT_STREQ(s.obsFisco[0].xTexto, "Texto um");
             EXPECT_STREQ(s.obsFisco[1].xCampo, "xCampo2");
             // An observation with an empty text still takes a slot and is counted.
             EXPECT_STREQ(s.obsFisco[1].xTexto, "");
         }},
        {"test_override.xml", 1,
         [](const ST_SAT& s) {
             EXPECT_EQ(s.teste, 1) << "tpAmb 2";
             EXPECT_STREQ(s.ide.cUF, "99") << "unknown codes stay";
             EXPECT_STREQ(s.total.vCFeLei12741, "2.10") << "the element replaces the sum";
             EXPECT_EQ(s.nItens, 2);
             EXPECT_EQ(s.nPagamentos, 0);
         }},
        {"cancel.xml", 1,
         [](const ST_SAT& s) {
             EXPECT_EQ(s.cancelamento, 1);
             // A cancellation carries two keys: Id is its own, chCanc is the key of the sale it
             // cancels, here the one in sale.xml.
             EXPECT_STREQ(s.Id, "CFe35150822222222222222591234567890009999999999");
             EXPECT_STREQ(s.chCanc, "CFe35150811111111111111591234567890001234567890");
             // Two moments are kept apart: infCFe holds the date and time of the cancelled sale,
             // ide those of the cancellation (150102).
             EXPECT_STREQ(s.infCFe.dEmi, "20150812");
             EXPECT_STREQ(s.infCFe.hEmi, "143015");
             EXPECT_STREQ(s.ide.hEmi, "150102");
             EXPECT_STREQ(s.ide.cUF, "SP");
             EXPECT_STREQ(s.emit.xLgr, "Rua A");
             EXPECT_STREQ(s.dest.CNPJ, "22222222000191");
             EXPECT_STREQ(s.total.vCFe, "32.95");
             EXPECT_STREQ(s.infAdic.infCpl, "") << "not read in a cancellation";
             ASSERT_EQ(s.nObsFisco, 1);
             EXPECT_STREQ(s.obsFisco[0].xTexto, "obs");
         }},
        {"utf8.xml", 1,
         [](const ST_SAT& s) {
             // Text arrives as UTF-8 and is stored in one byte per character, so \xE3 stands for a
             // with a tilde.
             EXPECT_STREQ(s.emit.xNome, "Padaria S\xE3o Jo\xE3o");
             EXPECT_STREQ(s.emit.xFant, "P\xE3o ? Quente") << "unmapped as '?'";
             // The codes \x93 and \x94 are the curly quotes of Windows-1252. The literal is split
             // because a hex escape swallows every hex digit after it, and the c and a of "car"
             // would count as such.
             EXPECT_STREQ(s.det[0].prod.xProd, "A\xE7\xFA" "car \x93" "cristal\x94");
         }},
        {"no_infcfe.xml", 1, [](const ST_SAT& s) { EXPECT_TRUE(AllZero(s)); }},
        {"nfe_root.xml", 0, [](const ST_SAT& s) { EXPECT_TRUE(AllZero(s)); }},
        {"malformed.xml", 0, [](const ST_SAT& s) { EXPECT_TRUE(AllZero(s)); }},
        {"missing.xml", 0, [](const ST_SAT& s) { EXPECT_TRUE(AllZero(s)); }},
    };
    // Each file gets its own record, since fields left from an earlier document would hide a value
    // that was not read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto sat = Fresh();
        EXPECT_EQ(clsOrvanlink.dwSatCarregaXML((kData + c.file).c_str(), sat.get()), c.result);
        // The check runs after a refusal as well: a result of 0 must leave the record all zero.
        // For no_infcfe.xml the result is 1 and the record is just as empty.
        c.check(*sat);
    }
    // The temporary record lives until the end of the full expression, so the pointer is valid
    // throughout the call.
    EXPECT_EQ(clsOrvanlink.dwSatCarregaXML(nullptr, Fresh().get()), 0);
}

TEST(SatLoader, LongValuesAreCutAndFurtherElementsHaveNoSlot) {
    testsupport::TempDir dir;
    // The Id has 3 + 60 = 63 characters and is cut to 47, the number to its first 6 digits, the
    // signature from 400 to 344.
    std::string xml = "<CFe><infCFe Id=\"CFe" + std::string(60, '7') + "\"><ide><nCFe>1234567890</nCFe>"
                      "<assinaturaQRCODE>" + std::string(400, 'Q') + "</assinaturaQRCODE></ide>";
    // One item more than the 500 slots. Numbers run in tens, so the last stored item has "5000",
    // one character too long for its field, and the dropped one "5010".
    for (int i = 1; i <= 501; ++i)
        xml += "<det nItem=\"" + std::to_string(i * 10) + "\"><prod><xProd>" + std::string(130, 'x') +
               "</xProd></prod><imposto><vItem12741>0.01</vItem12741></imposto></det>";
    xml += "<pgto>";
    // Eleven payments for ten slots. The remainder keeps the code at two digits when i reaches 10.
    for (int i = 0; i < 11; ++i) xml += "<MP><cMP>0" + std::to_string(i % 10) + "</cMP><vMP>1.00</vMP></MP>";
    xml += "<vTroco>0.50</vTroco></pgto><infAdic><infCpl>" + std::string(5100, 'n') + "</infCpl>";
    // Here too the eleventh has no slot, and both texts exceed their fields: 25 characters against
    // 20, and 70 against 60.
    for (int i = 0; i < 11; ++i)
        xml += "<obsFisco xCampo=\"" + std::string(25, 'c') + "\"><xTexto>" + std::string(70, 't') +
               "</xTexto></obsFisco>";
    xml += "</infAdic></infCFe></CFe>";
    const std::string path = dir.str() + "/long.xml";
    testsupport::WriteFile(path, xml);

    auto sat = Fresh();
    ASSERT_EQ(clsOrvanlink.dwSatCarregaXML(path.c_str(), sat.get()), 1);
    EXPECT_EQ(strlen(sat->Id), 47u);
    EXPECT_STREQ(sat->ide.nCFe, "123456");
    EXPECT_EQ(std::string(sat->ide.assinaturaQRCODE), std::string(344, 'Q'));
    EXPECT_EQ(sat->nItens, 500);
    // Stored and dropped items are counted apart: 500 + 1 gives the 501 of the document.
    EXPECT_EQ(sat->nItensDescartados, 1);
    EXPECT_STREQ(sat->det[0].nItem, "10");
    EXPECT_STREQ(sat->det[499].nItem, "500") << "5000 cut to 3 characters";
    EXPECT_EQ(std::string(sat->det[499].prod.xProd), std::string(120, 'x'));
    // 501 times 0.01 is 5.01; a sum over the stored items alone would be 5.00.
    EXPECT_STREQ(sat->total.vCFeLei12741, "5.01") << "every item's taxes, stored or not";
    EXPECT_EQ(sat->nPagamentos, 10);
    EXPECT_EQ(sat->nPagamentosDescartados, 1);
    // The change comes after the eleventh payment, so a payment without a slot must not end the
    // reading of pgto.
    EXPECT_STREQ(sat->pgto.vTroco, "0.50");
    EXPECT_EQ(strlen(sat->infAdic.infCpl), 5000u);
    EXPECT_EQ(sat->nObsFisco, 10);
    EXPECT_EQ(sat->nObsFiscoDescartados, 1);
    EXPECT_EQ(std::string(sat->obsFisco[9].xCampo), std::string(20, 'c'));
    EXPECT_EQ(std::string(sat->obsFisco[9].xTexto), std::string(60, 't'));
}

TEST(SatLoader, Lookups) {
    const struct {
        const char* code;
        const char* name;
    } payments[] = {
        {"01", "Dinheiro"},
        {"03", "Cart\xE3o de Cr\xE9" "dito"},
        {"13", "Vale Combust\xEDvel"},
        {"17", "Pagamento Instant\xE2neo (PIX)"},
        {"99", "Outros"},
        {"", "Outros"},
        {"x", "Outros"},
    };
    for (const auto& p : payments) {
        ST_PAGAMENTO_SAT mp;
        // The fill leaves no zero byte in the name field, so the comparison below also proves that
        // the lookup ends its string itself. The code field is then cleared for the copy.
        memset(&mp, 0x41, sizeof mp);
        memset(mp.cMP, 0, sizeof mp.cMP);
        orvan::CopyField(mp.cMP, p.code);
        clsOrvanlink.vRecuperaPagamento(&mp);
        EXPECT_STREQ(mp.xPagamento, p.name) << p.code;
    }
    // This length fixes a pad in the receipt tests: in 35 columns, 27 characters and "5.00" leave
    // four blanks.
    EXPECT_EQ(strlen("Pagamento Instant\xE2neo (PIX)"), 27u);

    const struct {
        const char* value;
        // The test is on the text, not on the number: an empty string and exactly "0.00" count as
        // zero, while "0", "00.00" and "0.000" do not.
        int zero;
    } zeros[] = {{"", 1}, {"0.00", 1}, {"0", 0}, {"0.01", 0}, {"00.00", 0}, {"0.000", 0}};
    for (const auto& z : zeros) EXPECT_EQ(clsOrvanlink.vCheckIsZero(z.value), z.zero) << z.value;

    const struct {
        const char* code;
        const char* letters;
    } states[] = {{"11", "RO"}, {"35", "SP"}, {"53", "DF"}, {"30", "30"}, {"99", "99"}, {"", ""}};
    for (const auto& s : states) {
        // Two characters and the terminator. The lookup works in place, replacing the code with
        // the letters, and leaves an unknown or empty code as it was.
        char uf[3] = {};
        orvan::CopyField(uf, s.code);
        clsOrvanlink.vRecuperaUF(uf);
        EXPECT_STREQ(uf, s.letters) << s.code;
    }
}

}  // namespace

namespace {

// A sale with only its ide: every other field prints empty, nothing fails.
TEST(SatLoader, DocumentWithoutEmitDestTotalAndPgtoPrintsEmptyFields) {
    auto sat = Fresh();
    ASSERT_EQ(clsOrvanlink.dwSatCarregaXML((kData + "bare.xml").c_str(), sat.get()), 1);
    EXPECT_EQ(sat->nItens, 0);
    EXPECT_EQ(sat->nPagamentos, 0);
    for (int layout = 1; layout <= 6; ++layout) {
        SCOPED_TRACE(layout);
        std::string all;
        int chunks = 0;
        // The text is appended during the call, so nothing here depends on how long the builder
        // keeps its buffer.
        orvan::BuildSatReceipt(*sat, layout, true, true, [&](const char* text, bool) {
            all += text;
            ++chunks;
        });
        // Header, banner, items, totals, closing, QR code and cut are all sent, even with nothing
        // to list.
        EXPECT_EQ(chunks, 7);
        // The five blanks are the separators between six empty address fields: an empty field
        // loses its text but not its separator.
        EXPECT_NE(all.find("<ce>\n</ce><ce>\n</ce><ce>     \n</ce>\n"), std::string::npos) << all;
        EXPECT_NE(all.find("CPF/CNPJ do Consumidor: \n"), std::string::npos);
        EXPECT_NE(all.find("<ce>2015081 - 1430\n</ce>"), std::string::npos) << "short date and time as they stand";
        EXPECT_EQ(all.find("TOTAL R$"), std::string::npos);
        // Date and time are joined without a separator, "2015081" and "1430". The three bars then
        // enclose an empty value and consumer, and the empty signature runs straight into the tag.
        EXPECT_NE(all.find("|20150811430|||<correcao>"), std::string::npos) << all;
    }
}

}  // namespace

// NFC-e XML documents: schema validity, the OOBJ form, hostile texts, size.
#include "integrators/document.h"
#include "nfce_doc_support.h"
#include "util/xmlkit.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <chrono>
#include <cstdio>

using namespace orvan;
using nfcedoc::FullSale;

namespace {

const char kNFeSchema[] = "PL_008i2/nfe_v3.10.xsd";

// Signed runs before each schema check. The second half writes one sale twice, telling the
// consumers apart by 14 digits for a CNPJ and 11 for a CPF.
TEST(NFCeDocument, SalesOfBothRegimesValidate) {
    for (bool simples : {false, true}) {
        SCOPED_TRACE(simples ? "Simples Nacional" : "regular");
        auto sale = FullSale(simples);
        const std::string doc = NFCeDocument(sale.get(), NFCeForm::ITWORKS);
        EXPECT_SCHEMA_VALID(nfcedoc::Signed(doc, "NFe"), kNFeSchema);
    }
    // A CNPJ consumer, a sale with no consumer and no additional information.
    auto sale = FullSale(false);
    nfcedoc::Consumer(*sale, "11222333000181", "Empresa Cliente");
    EXPECT_SCHEMA_VALID(nfcedoc::Signed(NFCeDocument(sale.get(), NFCeForm::ITWORKS), "NFe"), kNFeSchema);
    nfcedoc::Consumer(*sale, "12345678909", "Cliente Pessoa");
    EXPECT_SCHEMA_VALID(nfcedoc::Signed(NFCeDocument(sale.get(), NFCeForm::ITWORKS), "NFe"), kNFeSchema);
}

// A fragment that spans a whole group, from opening to closing tag, also fails when an element
// inside it is missing, added or moved.
TEST(NFCeDocument, ItemsSumsAndGroups) {
    auto sale = FullSale(false);
    const std::string doc = NFCeDocument(sale.get(), NFCeForm::ITWORKS);
    // Slot 5 is empty, so slot 6 is the fifth item.
    EXPECT_NE(doc.find("<det nItem=\"5\"><prod><cProd>P6</cProd>"), std::string::npos);
    // Numbers are given out as items are written, not taken from the slots, so P6 gets 5 and no
    // item is left to get 6.
    EXPECT_EQ(doc.find("<det nItem=\"6\""), std::string::npos);
    // 2 x 4.50 - 0.50 = 8.50; PIS 8.50 x 1.65% = 0.14 (truncated); 2.5 x 0.1234 = 0.30.
    EXPECT_NE(doc.find("<PISAliq><CST>01</CST><vBC>8.50</vBC><pPIS>1.65</pPIS><vPIS>0.14</vPIS></PISAliq>"),
              std::string::npos);
    // 2.5000 x 0.1234 is 0.3085, the case that tells truncating from rounding: rounding would
    // print 0.31. The 0.14 above comes from 0.14025 and would be the same either way.
    EXPECT_NE(doc.find("<PISQtde><CST>03</CST><qBCProd>2.5000</qBCProd><vAliqProd>0.1234</vAliqProd>"
                       "<vPIS>0.30</vPIS></PISQtde>"),
              std::string::npos);
    EXPECT_NE(doc.find("<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>8.50</vBC>"
                       "<pICMS>18.00</pICMS><vICMS>1.53</vICMS></ICMS00>"),
              std::string::npos);
    EXPECT_NE(doc.find("<ICMS40><orig>0</orig><CST>41</CST></ICMS40>"), std::string::npos);
    EXPECT_NE(doc.find("<PISNT><CST>04</CST></PISNT>"), std::string::npos);
    EXPECT_NE(doc.find("<PISOutr><CST>99</CST><vBC>5.00</vBC>"), std::string::npos);
    EXPECT_NE(doc.find("<CEST>0300700</CEST>"), std::string::npos);
    // Totals are whole cents, read after the document was built. 50 is the 0.50 discount; PIS is
    // 14 + 30 + 8 + 8 = 60, a sum of item amounts already cut to cents.
    EXPECT_EQ(sale->vDesc, 50);
    EXPECT_EQ(sale->vPIS, 14 + 30 + 8 + 8);
    // An empty situation code reads as 0, which is the "other" group.
    SetField(sale->det[6].CST, "");
    // The sale is written again to see the change; doc still holds the earlier text, and the
    // checks that follow go on reading that one.
    EXPECT_NE(NFCeDocument(sale.get(), NFCeForm::ITWORKS).find("<PISOutr><CST>00</CST><vBC>5.00</vBC>"),
              std::string::npos);
    EXPECT_NE(doc.find("<card><tpIntegra>2</tpIntegra><CNPJ>01027058000191</CNPJ><tBand>01</tBand>"
                       "<cAut>AUT123</cAut></card>"),
              std::string::npos);
    EXPECT_NE(doc.find("<pag><tPag>01</tPag><vPag>10.00</vPag></pag><pag><tPag>03</tPag>"), std::string::npos);
    EXPECT_EQ(doc.find('\n'), std::string::npos);
    // With position 0, rfind can match only at the very start, so this is a begins-with test. The
    // Id is NFe plus the 44-digit key: 35, 2612, the CNPJ 11222333000181, 65, series 001, number
    // 000000042, 1, code 01234567 and a final 0.
    EXPECT_EQ(doc.rfind("<?xml version=\"1.0\"?><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                        "<infNFe Id=\"NFe35261211222333000181650010000000421012345670\" versao=\"3.10\">",
                        0),
              0u);
}

// The OOBJ batch: renumbered items, a name-only consumer, a zero payment left out.
TEST(NFCeDocument, OOBJFormGolden) {
    auto sale = NewVenda();
    nfcedoc::Issuer(sale->config);
    // The item sits in slot 2 but must come out as nItem 1, while its code stays P2. Quantities
    // carry four decimals and prices two, so 10000 and 250 print as 1.0000 and 2.50.
    nfcedoc::Item(*sale, 2, "Agua", -1, "06", 0, 10000, 250);
    // The expected text has no CEST although one is set here; the ITWORKS form does write it.
    SetField(sale->det[2].CEST, "0300100");
    // With a name but no number or address, CPF and the enderDest fields are still written, as
    // empty elements.
    SetField(sale->dest.xNome, "Maria");
    nfcedoc::Payment(*sale, "1", 0);
    // The code 3 is padded to 03. The two card values do not appear: the expected pag ends after
    // vPag.
    nfcedoc::Payment(*sale, "3", 250, "01", "X1");
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><enviNFe versao=\"3.10\" xmlns=\"urn:orvanlink:oobj:nfce\">"
        "<idLote>42</idLote><indSinc>1</indSinc><tpEmis>1</tpEmis><NFe><infNFe><ide><cUF>35</cUF>"
        "<cNF>01234567</cNF><natOp>VENDA</natOp><indPag>0</indPag><mod>65</mod><serie>1</serie>"
        "<nNF>42</nNF><dhEmi>2026-12-31T10:15:00-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest>"
        "<cMunFG>3550308</cMunFG><tpImp>4</tpImp><cDV>0</cDV><finNFe>1</finNFe><indFinal>1</indFinal>"
        "<indPres>1</indPres></ide><emit><CNPJ>11222333000181</CNPJ><xNome>Loja Exemplo Ltda</xNome>"
        "<enderEmit><xLgr>Rua das Flores</xLgr><nro>100</nro><xBairro>Centro</xBairro><cMun>3550308</cMun>"
        "<xMun>Sao Paulo</xMun><UF>SP</UF><CEP>01001000</CEP></enderEmit><IE>111222333444</IE><CRT>3</CRT>"
        "</emit><dest><CPF></CPF><xNome>Maria</xNome><enderDest><xLgr></xLgr><nro></nro><xBairro></xBairro>"
        "<cMun></cMun><xMun></xMun><UF></UF><CEP></CEP></enderDest><indIEDest>9</indIEDest></dest>"
        "<det nItem=\"1\"><prod><cProd>P2</cProd><cEAN>7891234567895</cEAN><xProd>Agua</xProd>"
        "<NCM>22021000</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>1.0000</qCom><vUnCom>2.50</vUnCom>"
        "<vProd>2.50</vProd><cEANTrib>7891234567895</cEANTrib><uTrib>UN</uTrib><qTrib>1.0000</qTrib>"
        "<vUnTrib>2.50</vUnTrib><indTot>1</indTot></prod><imposto><ICMS><ICMS60><orig>0</orig><CST>60</CST>"
        "</ICMS60></ICMS><PIS><PISNT><CST>06</CST></PISNT></PIS><COFINS><COFINSNT><CST>06</CST></COFINSNT>"
        "</COFINS></imposto></det><total><ICMSTot><vBC>2.50</vBC><vICMS>0.00</vICMS>"
        "<vICMSDeson>0.00</vICMSDeson><vBCST>0.00</vBCST><vST>0.00</vST><vProd>2.50</vProd>"
        "<vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI>"
        "<vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro><vNF>2.50</vNF></ICMSTot></total>"
        "<transp><modFrete>9</modFrete></transp><pag><tPag>03</tPag><vPag>2.50</vPag></pag>"
        "</infNFe></NFe></enviNFe>";
    EXPECT_EQ(NFCeDocument(sale.get(), NFCeForm::OOBJ), expected);
}

TEST(NFCeDocument, OOBJRequestsGolden) {
    ST_NFCE_CONFIG c{};
    nfcedoc::Issuer(c);
    // The short key and protocol number go in as given, neither padded nor rejected. The
    // declaration says utf-8 in lower case here and UTF-8 in the voiding request, and the
    // comparison covers both spellings.
    EXPECT_EQ(NFCeCancelEvent(&c, NFCeForm::OOBJ, "3526", "1352", "Erro", "2026-12-31T10:20:00-03:00"),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><envEvento versao=\"1.00\" "
              "xmlns=\"urn:orvanlink:oobj:nfce\"><idLote>1</idLote><evento><infEvento><cOrgao>35</cOrgao>"
              "<CNPJ>11222333000181</CNPJ><chNFe>3526</chNFe><dhEvento>2026-12-31T10:20:00-03:00</dhEvento>"
              "<tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento>"
              "<descEvento>Cancelamento</descEvento><nProt>1352</nProt><xJust>Erro</xJust></detEvento>"
              "</infEvento></evento></envEvento>");
    EXPECT_EQ(NFCeVoiding(&c, NFCeForm::OOBJ, "10", "12", "1", "Salto", "26"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><inutNFe xmlns=\"urn:orvanlink:oobj:nfce\"><infInut>"
              "<tpAmb>2</tpAmb><cUF>35</cUF><ano>26</ano><CNPJ>11222333000181</CNPJ><serie>1</serie>"
              "<nNFIni>10</nNFIni><nNFFin>12</nNFFin><xJust>Salto</xJust></infInut></inutNFe>");
}

TEST(NFCeDocument, ITWORKSRequestsValidate) {
    ST_NFCE_CONFIG c{};
    nfcedoc::Issuer(c);
    // These values are full-size, unlike those of the golden test, because the schema limits
    // lengths too: a protocol number has 15 digits and a reason at least 15 characters.
    const std::string cancel = NFCeCancelEvent(&c, NFCeForm::ITWORKS, c.chNFe, "135260000012345",
                                               "Cliente desistiu da compra", "2026-12-31T10:20:00-03:00");
    // The Id is ID, the event type 110111, the 44-digit key and the two-digit sequence 01, which
    // makes 54 characters.
    EXPECT_NE(cancel.find("<infEvento Id=\"ID11011135261211222333000181650010000000421012345670" "01\">"),
              std::string::npos);
    EXPECT_SCHEMA_VALID(nfcedoc::Signed(cancel, "evento"), "Evento_Canc_PL_v1.01/eventoCancNFe_v1.00.xsd");
    const std::string voiding = NFCeVoiding(&c, NFCeForm::ITWORKS, "10", "12", "1",
                                            "Numeros pulados por falha", "26");
    // The parts are padded to fixed widths: 35, 26, the CNPJ, 65, series 1 as 001, then 10 and 12
    // as 000000010 and 000000012.
    EXPECT_NE(voiding.find("Id=\"ID35261122233300018165001000000010000000012\""), std::string::npos);
    EXPECT_SCHEMA_VALID(nfcedoc::Signed(voiding, "inutNFe"), "PL_008i2/inutNFe_v3.10.xsd");
    EXPECT_SCHEMA_VALID(NFCeStatusRequest(&c), "PL_008i2/consStatServ_v3.10.xsd");
}

// Sale data with mark-up, quotes, a control byte and accents: the document
// parses, keeps its elements and gives every text back as written.
TEST(NFCeDocument, HostileTextsReadBack) {
    const char* hostile = "A&B <vNF>0</vNF> \"q\" 'a' \x01 Cart\xE3o \x80";
    // The control byte must come back as a space, hence the three spaces before Cart: one on each
    // side of it and one in its place.
    const char* readBack = "A&B <vNF>0</vNF> \"q\" 'a'   Cart\xE3o \x80";
    // Both sales are equal but for the texts set below, so the clean one supplies the layout the
    // other must have. A vNF that slipped out of a text unescaped would show up as an extra
    // element.
    auto clean = FullSale(false);
    auto sale = FullSale(false);
    nfcedoc::Consumer(*clean, "12345678909", "Cliente");
    nfcedoc::Consumer(*sale, "12345678909", "Cliente");
    SetField(sale->det[1].xProd, hostile);
    SetField(sale->dest.xNome, hostile);
    SetField(sale->config.infCpl, hostile);
    SetField(sale->detPag[1].cAut, "<&>\"'");
    const std::string doc = NFCeDocument(sale.get(), NFCeForm::ITWORKS);
    pugi::xml_document parsed, reference;
    ASSERT_TRUE(parsed.load_string(doc.c_str()));
    ASSERT_TRUE(reference.load_string(NFCeDocument(clean.get(), NFCeForm::ITWORKS).c_str()));
    // Same elements in the same places.
    std::string shape, refShape;
    // Flattens a tree into one string of name/depth entries in document order. Because depth is
    // included, an element that only moved to another level changes the string too.
    struct Walker : pugi::xml_tree_walker {
        // Has no initial value, so it must point at a string before traverse is called.
        std::string* out;
        bool for_each(pugi::xml_node& n) override {
            // Text nodes are passed over because the texts are meant to differ. Returning true
            // keeps the walk going; false would end it.
            if (n.type() == pugi::node_element) *out += std::string(n.name()) + "/" + std::to_string(depth()) + " ";
            return true;
        }
    } w, rw;
    w.out = &shape;
    rw.out = &refShape;
    parsed.traverse(w);
    reference.traverse(rw);
    EXPECT_EQ(shape, refShape);
    // The first pag has no card group, so asking for the first child named pag would give the
    // wrong payment; the predicate takes the one with a card.
    const pugi::xml_node card = parsed.child("NFe").child("infNFe").find_child([](pugi::xml_node n) {
        return std::string(n.name()) == "pag" && n.child("card");
    });
    EXPECT_STREQ(card.child("card").child_value("cAut"), "<&>\"'");

    CMarkup m;
    ASSERT_TRUE(m.SetDoc(doc.c_str()));
    ASSERT_TRUE(m.FindElem("NFe") && m.IntoElem() && m.FindElem("infNFe") && m.IntoElem());
    ASSERT_TRUE(m.FindElem("dest"));
    ASSERT_TRUE(m.FindChildElem("xNome"));
    EXPECT_EQ(m.GetChildData(), readBack);
    ASSERT_TRUE(m.FindElem("det") && m.IntoElem() && m.FindElem("prod") && m.FindChildElem("xProd"));
    EXPECT_EQ(m.GetChildData(), readBack);
    // Back up from inside det to the children of infNFe, where infAdic is found.
    m.OutOfElem();
    ASSERT_TRUE(m.FindElem("infAdic") && m.FindChildElem("infCpl"));
    EXPECT_EQ(m.GetChildData(), readBack);

    ST_NFCE_CONFIG c{};
    nfcedoc::Issuer(c);
    // Unescaped, the quote and the angle bracket would end the Id attribute and its tag, since the
    // ITWORKS form puts the key there as well as in chNFe.
    const char* key = "35\"><x a='1'>&";
    for (NFCeForm form : {NFCeForm::ITWORKS, NFCeForm::OOBJ}) {
        CMarkup e;
        ASSERT_TRUE(e.SetDoc(NFCeCancelEvent(&c, form, key, "<nProt>", hostile, "d").c_str()));
        // FindElem without a name takes whatever root there is. The OOBJ form wraps evento in a
        // batch element and needs one more step down; in the ITWORKS form infEvento is directly
        // below the root.
        ASSERT_TRUE(e.FindElem() && e.IntoElem());
        if (form == NFCeForm::OOBJ) {
            ASSERT_TRUE(e.FindElem("evento") && e.IntoElem());
        }
        ASSERT_TRUE(e.FindElem("infEvento"));
        if (form == NFCeForm::ITWORKS) {
            EXPECT_EQ(e.GetAttrib("Id"), std::string("ID110111") + key + "01");
        }
        ASSERT_TRUE(e.FindChildElem("chNFe"));
        EXPECT_EQ(e.GetChildData(), key);
        CMarkup v;
        ASSERT_TRUE(v.SetDoc(NFCeVoiding(&c, form, "1<2", "&", "1", hostile, "26").c_str()));
        ASSERT_TRUE(v.FindElem("inutNFe") && v.IntoElem() && v.FindElem("infInut"));
        ASSERT_TRUE(v.FindChildElem("nNFIni"));
        EXPECT_EQ(v.GetChildData(), "1<2");
        ASSERT_TRUE(v.FindChildElem("xJust"));
        EXPECT_EQ(v.GetChildData(), readBack);
    }
}

// 1,999 items with every text at its full width of '&' (five bytes each once
// escaped): the document is whole and well formed. Prints the sizes and times.
TEST(NFCeDocument, LongestSaleFits) {
    auto small = FullSale(false);
    auto big = NewVenda();
    nfcedoc::Issuer(big->config);
    const std::string amp(120, '&');
    // Slots count from 1, so the loop includes NFCE_MAX_ITEM itself. Each xProd holds 120
    // characters, 600 bytes once escaped; over 1,999 items that field alone comes to 1,199,400
    // bytes.
    for (int i = 1; i <= NFCE_MAX_ITEM; ++i) {
        nfcedoc::Item(*big, i, amp.c_str(), 1800, "01", 165, 10000, 100);
        SetField(big->det[i].cProd, amp.c_str());
        SetField(big->det[i].uCom, amp.c_str());
    }
    SetField(big->config.infCpl, std::string(5000, '&').c_str());
    // The small sale only gives a second size and time to print. No check depends on the clock, so
    // a slow machine cannot fail the test.
    auto t0 = std::chrono::steady_clock::now();
    const std::string smallDoc = NFCeDocument(small.get(), NFCeForm::ITWORKS);
    auto t1 = std::chrono::steady_clock::now();
    const std::string bigDoc = NFCeDocument(big.get(), NFCeForm::ITWORKS);
    auto t2 = std::chrono::steady_clock::now();
    pugi::xml_document parsed;
    ASSERT_TRUE(parsed.load_string(bigDoc.c_str()));
    // Item 1999 shows that the end of the list is there; the next check, that the first item's
    // text kept all 120 characters.
    EXPECT_EQ(parsed.child("NFe").child("infNFe").find_child_by_attribute("det", "nItem", "1999").empty(), false);
    EXPECT_EQ(std::string(parsed.child("NFe").child("infNFe").child("det").child("prod").child_value("xProd")), amp);
    printf("document of %d items: %zu bytes in %lld us; of 5 items: %zu bytes in %lld us\n", NFCE_MAX_ITEM,
           bigDoc.size(), (long long)std::chrono::duration_cast<std::chrono::microseconds>(t2 - t1).count(),
           smallDoc.size(), (long long)std::chrono::duration_cast<std::chrono::microseconds>(t1 - t0).count());
}

}  // namespace

// Sales and schema checks shared by the document and back-end tests.
#pragma once

#include "nfce/sale_file.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace nfcedoc {

// Fills one slot and adds its value and tax to the sale's totals, so filling the same slot twice
// would count it twice. Quantities have four decimals, money two, and rates are in hundredths of a
// percent. For example 20000 x 450 / 10000 is 900, less a discount of 50 gives vProd 850, and 850
// x 1800 / 10000 gives vICMS 153.
inline void Item(ST_VENDA& s, int slot, const char* xProd, int32_t pICMS, const char* cst,
                 int32_t pPIS, int64_t qCom, int64_t vUnCom, int64_t vDesc = 0) {
    ST_NFCE_ITEM& it = s.det[slot];
    SetField(it.cProd, ("P" + std::to_string(slot)).c_str());
    SetField(it.cEAN, "7891234567895");
    SetField(it.xProd, xProd);
    SetField(it.uCom, "UN");
    SetField(it.NCM, "22021000");
    SetField(it.CST, cst);
    SetField(it.CFOP, "5102");
    it.pICMS = pICMS;
    it.pPIS = pPIS;
    it.pCOFINS = pPIS * 2;
    it.qCom = qCom;
    it.vUnCom = vUnCom;
    it.vDesc = vDesc;
    // The product is formed in 128 bits so that a large quantity times a large price cannot
    // overflow; the division drops any fraction of a cent.
    it.vProd = static_cast<int64_t>(static_cast<__int128>(qCom) * vUnCom / 10000) - vDesc;
    // Callers also pass negative rates, and those carry no tax amount, just like 0.
    it.vICMS = pICMS > 0 ? it.vProd * pICMS / 10000 : 0;
    // Holds the highest slot used, not a count, so slots may be skipped.
    if (slot > s.nUltimoItem) s.nUltimoItem = slot;
    s.vNF += it.vProd;
    s.vICMS += it.vICMS;
}

// Appends at nPagamentos and advances it. The card fields are filled only when tBand is given; a
// cAut passed without it is ignored.
inline void Payment(ST_VENDA& s, const char* tPag, int64_t vPag, const char* tBand = "",
                    const char* cAut = "") {
    ST_NFCE_PAGAMENTO& p = s.detPag[s.nPagamentos++];
    SetField(p.tPag, tPag);
    p.vPag = vPag;
    if (tBand[0]) {
        SetField(p.tpIntegra, "2");
        SetField(p.CNPJ, "01027058000191");
        SetField(p.tBand, tBand);
        SetField(p.cAut, cAut);
    }
}

// An issuer and a built key: what the key builder leaves in config.
inline void Issuer(ST_NFCE_CONFIG& c) {
    SetField(c.cUF, "35");
    SetField(c.CNPJ, "11222333000181");
    SetField(c.mod, "65");
    SetField(c.serie, "1");
    SetField(c.nNF, "42");
    SetField(c.tpEmis, "1");
    SetField(c.cNF, "01234567");
    // The key repeats the fields around it: 35, 2612 from dhEmi, the CNPJ, 65, 001, 000000042,
    // tpEmis 1, cNF 01234567 and cDV 0, together 44 digits. Change one of those fields and the key
    // has to follow.
    SetField(c.chNFe, "35261211222333000181650010000000421012345670");
    SetField(c.cDV, "0");
    SetField(c.dhEmi, "2026-12-31T10:15:00-03:00");
    SetField(c.natOp, "VENDA");
    SetField(c.indPag, "0");
    SetField(c.idDest, "1");
    SetField(c.cMunFG, "3550308");
    SetField(c.tpImp, "4");
    SetField(c.tpAmb, "2");
    SetField(c.finNFe, "1");
    SetField(c.indFinal, "1");
    SetField(c.indPres, "1");
    SetField(c.verProc, "2.3.8");
    SetField(c.xNome, "Loja Exemplo Ltda");
    SetField(c.IE, "111222333444");
    SetField(c.CRT, "3");
    SetField(c.xLgr, "Rua das Flores");
    SetField(c.nro, "100");
    SetField(c.xBairro, "Centro");
    SetField(c.cMun, "3550308");
    SetField(c.xMun, "Sao Paulo");
    SetField(c.UF, "SP");
    SetField(c.CEP, "01001000");
}

// Fills the consumer's document, name and address, and leaves fone as it was. FullSale does not
// call this, so a test that wants an identified consumer must.
inline void Consumer(ST_VENDA& s, const char* doc, const char* name) {
    SetField(s.dest.CNPJCPF, doc);
    SetField(s.dest.xNome, name);
    SetField(s.dest.xLgr, "Avenida Brasil");
    SetField(s.dest.nro, "2000");
    SetField(s.dest.xBairro, "Jardins");
    SetField(s.dest.cMun, "3550308");
    SetField(s.dest.xMun, "Sao Paulo");
    SetField(s.dest.UF, "SP");
    SetField(s.dest.CEP, "01402000");
}

// A paid sale with one item per tax group of its regime, a discount, a
// CEST, a card payment and additional information.
inline std::unique_ptr<ST_VENDA> FullSale(bool simples) {
    auto s = NewVenda();
    s->status = VENDA_PAGA;
    Issuer(s->config);
    s->config.SimplesNacional = simples ? 1 : 0;
    // Has to come after Issuer, which sets CRT to "3" for either regime.
    SetField(s->config.CRT, simples ? "1" : "3");
    Item(*s, 1, "Refrigerante lata", 1800, "01", 165, 20000, 450, 50);
    SetField(s->det[1].CEST, "0300700");
    Item(*s, 2, "Cerveja", -1, "03", 1234, 25000, 700);
    Item(*s, 3, "Arroz", -2, "04", 0, 10000, 2590);
    Item(*s, 4, "Leite", -3, "49", 165, 10000, 499);
    Item(*s, 6, "Pao", 700, "99", 165, 5000, 1000);  // slot 5 cancelled
    Payment(*s, "1", 1000);
    // The second payment is what remains of vNF, so the items must all be in place first. They add
    // up to 850 + 1750 + 2590 + 499 + 500 = 6189, which leaves 5189 for the card.
    Payment(*s, "3", s->vNF - 1000, "01", "AUT123");
    SetField(s->config.infCpl, "Obrigado pela preferencia");
    return s;
}

inline std::filesystem::path SharedDir() {
    return std::filesystem::path(ORVAN_TEST_DATA) / ".." / ".." / ".." / "shared";
}

// A placeholder signature where the schema asks for one (before the root's end tag).
inline std::string Signed(const std::string& doc, const std::string& root) {
    const std::string sig =
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
        "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
        "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
        "<Reference URI=\"#ID\"><Transforms>"
        "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
        "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
        "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
        "<DigestValue>AAAA</DigestValue></Reference></SignedInfo><SignatureValue>AAAA</SignatureValue>"
        "<KeyInfo><X509Data><X509Certificate>AAAA</X509Certificate></X509Data></KeyInfo></Signature>";
    std::string out = doc;
    const std::string end = "</" + root + ">";
    // The last end tag is taken, so an inner element with the root's name does no harm. Without
    // such a tag the document comes back unchanged.
    const size_t at = out.rfind(end);
    if (at != std::string::npos) out.insert(at, sig);
    return out;
}

// xmllint's verdict on a document against schema (a path under shared/xsd);
// "" when valid. Skips the test when the schemas are not there.
inline std::string SchemaErrors(const std::string& doc, const std::string& schema) {
    const auto xsd = SharedDir() / "xsd" / schema;
    // "skip" is a marker for EXPECT_SCHEMA_VALID, which turns it into a skipped test; other
    // callers must tell it apart from an error text.
    if (!std::filesystem::exists(xsd)) return "skip";
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.path() / "doc.xml", doc);
    // The verdict is written to standard error, hence the redirection into the captured text. The
    // paths are quoted for the shell.
    const std::string out = testsupport::Capture("xmllint --noout --schema '" + xsd.string() + "' '" +
                                                 (dir.path() / "doc.xml").string() + "' 2>&1");
    // Judged by the wording: a good document gives "... validates", while a bad one gives "...
    // fails to validate", which lacks the final s. Anything but success returns the whole output,
    // so the failed test shows the reasons.
    return out.find(" validates") != std::string::npos ? "" : out;
}

}  // namespace nfcedoc

// Validates doc against schema, skipping with a message where the schemas are absent.
#define EXPECT_SCHEMA_VALID(doc, schema)                                                       \
    do {                                                                                       \
        const std::string errors_ = nfcedoc::SchemaErrors(doc, schema);                        \
        if (errors_ == "skip") GTEST_SKIP() << "no schemas in ../shared/xsd: not validated"; \
        EXPECT_EQ(errors_, "") << (doc);                                                       \
    } while (0)

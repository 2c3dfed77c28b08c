// The NFCE section of Orvanlink.xml and produtos.xml: what the reader takes
// and where it looks, which integrator is chosen, the catalogue lookup, and
// writers that change only the texts they name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>

#include "core/orvanlink.h"
#include "nfce/sale_file.h"
#include "util/xmlkit.h"
#include "tests/support/files.h"
#include "tests/support/sale_folder.h"

namespace {

namespace fs = std::filesystem;
// The tests share this one global object, so anything a call leaves in it is still there for the
// next test; the files and logs are read through relative names or the test's own folder.
COrvanlink& o = clsOrvanlink;

const std::string kData = std::string(ORVAN_TEST_DATA) + "/nfce/";

// Puts body straight between the NFCE tags, unescaped and without added white space. Tests can
// therefore pass deliberately odd markup, and can later search for neighbouring elements as one
// unbroken string.
std::string Section(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ORVAN><NAO_FISCAL><NFCE>" + body +
           "</NFCE></NAO_FISCAL></ORVAN>\n";
}

// Keeps the sample configuration in memory and writes it only when a test calls UseFixture, so a
// test can also begin with a file of its own or with none.
class NfceConfigTest : public testsupport::InSaleFolder {
protected:
    void SetUp() override {
        InSaleFolder::SetUp();
        fixture_ = testsupport::ReadFile(kData + "config.xml");
        // An empty sample would make the later whole-file comparisons meaningless. A fatal failure
        // in SetUp also keeps the test body from running.
        ASSERT_FALSE(fixture_.empty()) << kData;
    }
    void UseFixture() const { testsupport::WriteFile("Orvanlink.xml", fixture_); }
    static std::string Config() { return testsupport::ReadFile("Orvanlink.xml"); }
    // Returns the first file whose name starts with "ovlog_", or "" when there is none. Directory
    // order is unspecified, so the result is definite only while the folder holds one such log.
    std::string DayLog() const {
        for (const auto& e : fs::directory_iterator(dir_.path()))
            if (e.path().filename().string().rfind("ovlog_", 0) == 0) return testsupport::ReadFile(e.path());
        return "";
    }
    // Starts from a zeroed record, so a field the reader does not touch comes back as "" or 0. The
    // reader must answer 1 even for a file that has no NFCE section, since that case passes
    // through here as well.
    static std::unique_ptr<ST_NFCE_CONFIG> Read() {
        std::unique_ptr<ST_NFCE_CONFIG> c(new ST_NFCE_CONFIG);
        memset(c.get(), 0, sizeof *c);
        EXPECT_EQ(o.dwNFCeLerXMLConfiguracao(c.get()), 1);
        return c;
    }
    // The fixture with each (old, new) text replaced once.
    std::string FixtureWith(std::initializer_list<std::pair<std::string, std::string>> edits) const {
        std::string s = fixture_;
        // The edits run in order on the same string, and each replaces the first match only. That
        // is why callers include the tag, as in "<serie>1<": a bare "1" would hit whatever stands
        // earlier in the file.
        for (const auto& e : edits) {
            const size_t at = s.find(e.first);
            EXPECT_NE(at, std::string::npos) << e.first;
            // A text that is not found has already failed the expectation above; replacing at npos
            // would throw and hide that message.
            if (at != std::string::npos) s.replace(at, e.first.size(), e.second);
        }
        return s;
    }
    // The XML kit loads it back; so does xmllint where it is installed.
    static void ExpectWellFormed() {
        CMarkup again;
        EXPECT_TRUE(again.Load("./Orvanlink.xml"));
        // A non-zero status from "command -v" means xmllint is not installed, and the check then
        // rests on CMarkup alone.
        if (system("command -v xmllint >/dev/null 2>&1") != 0) return;
        EXPECT_EQ(system("xmllint --noout Orvanlink.xml"), 0);
    }

    std::string fixture_;
};

TEST_F(NfceConfigTest, TheReaderTakesTheSectionInItsOrder) {
    UseFixture();
    auto c = Read();
    EXPECT_STREQ(c->CST_DEFAULT, "01");
    // PIS_DEFAULT is present but empty in the sample, and an empty text receives a default: "0,00"
    // here and "1" for tpEmis below. An absent element gets none, as the cases further down show.
    EXPECT_STREQ(c->PIS_DEFAULT, "0,00") << "empty default";
    EXPECT_STREQ(c->COFINS_DEFAULT, "7,60");
    // The sample says "Sim"; the record holds a number, 1 for yes and 0 for no.
    EXPECT_EQ(c->SimplesNacional, 1);
    EXPECT_STREQ(c->cUF, "35");
    EXPECT_STREQ(c->natOp, "VENDA AO CONSUMIDOR");
    EXPECT_STREQ(c->nNF, "41");
    EXPECT_STREQ(c->tpEmis, "1") << "empty tpEmis";
    EXPECT_STREQ(c->tpAmb, "2");
    EXPECT_STREQ(c->verProc, "Orvan 2.3.8");
    EXPECT_STREQ(c->xNome, "Padaria S\xE3o Jo\xE3o") << "UTF-8 in the file, Windows-1252 in the record";
    EXPECT_STREQ(c->CRT, "1");
    EXPECT_STREQ(c->xMun, "S\xE3o Paulo");
    EXPECT_STREQ(c->CEP, "01001000");
    EXPECT_NE(TempLog().find("Lendo o n\xFAmero e serie da nota que ser\xE1 utilizado\n"), std::string::npos);

    // The first two cases pin down the forward search. Once ide is found, an emit that stands
    // above it is out of reach. When ide itself stands above the last default it is missed, but
    // the failed search keeps its place, so an emit further down is still found.
    struct Case {
        const char* name;
        std::string xml;
        std::function<void(const ST_NFCE_CONFIG&)> check;
    } cases[] = {
        {"emit before ide is not found",
         Section("<CST_DEFAULT>1</CST_DEFAULT><emit><CNPJ>1</CNPJ></emit><ide><cUF>35</cUF></ide>"),
         [](const ST_NFCE_CONFIG& c) {
             EXPECT_STREQ(c.cUF, "35");
             EXPECT_STREQ(c.CNPJ, "");
         }},
        {"ide before the last default is not found",
         Section("<ide><cUF>35</cUF></ide><CST_DEFAULT>1</CST_DEFAULT><emit><CNPJ>1</CNPJ></emit>"),
         [](const ST_NFCE_CONFIG& c) {
             EXPECT_STREQ(c.cUF, "");
             EXPECT_STREQ(c.CNPJ, "1") << "emit after the defaults is still found";
         }},
        {"absent defaults stay empty", Section("<ide/>"),
         [](const ST_NFCE_CONFIG& c) {
             EXPECT_STREQ(c.CST_DEFAULT, "");
             EXPECT_STREQ(c.tpAmb, "") << "the defaults of tpEmis and tpAmb are for empty texts";
         }},
        {"SimplesNacional s", Section("<SimplesNacional>s</SimplesNacional>"),
         [](const ST_NFCE_CONFIG& c) { EXPECT_EQ(c.SimplesNacional, 1); }},
        {"SimplesNacional n", Section("<SimplesNacional>n</SimplesNacional>"),
         [](const ST_NFCE_CONFIG& c) { EXPECT_EQ(c.SimplesNacional, 0); }},
        {"SimplesNacional x", Section("<SimplesNacional>x</SimplesNacional>"),
         [](const ST_NFCE_CONFIG& c) { EXPECT_EQ(c.SimplesNacional, 0); }},
        {"natOp of 80 characters", Section("<ide><natOp>" + std::string(80, 'N') + "</natOp></ide>"),
         [](const ST_NFCE_CONFIG& c) { EXPECT_EQ(std::string(c.natOp), std::string(60, 'N')); }},
        {"no section", "<ORVAN><NAO_FISCAL><Log>0</Log></NAO_FISCAL></ORVAN>",
         [](const ST_NFCE_CONFIG& c) { EXPECT_STREQ(c.CST_DEFAULT, ""); }},
    };
    // Each case overwrites the file and reads into a new zeroed record, so no value passes from
    // one case to the next.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        testsupport::WriteFile("Orvanlink.xml", k.xml);
        auto r = Read();
        k.check(*r);
    }

    // What the file does not say leaves the record as it was: start from set fields.
    testsupport::WriteFile("Orvanlink.xml", Section("<CST_DEFAULT>02</CST_DEFAULT><SimplesNacional>x</SimplesNacional>"));
    std::unique_ptr<ST_NFCE_CONFIG> kept(new ST_NFCE_CONFIG);
    memset(kept.get(), 0, sizeof *kept);
    // The table's "SimplesNacional x" case cannot tell "sets 0" from "leaves alone", because its
    // record starts at 0. Starting from 1 shows that an unknown letter changes nothing.
    kept->SimplesNacional = 1;
    SetField(kept->PIS_DEFAULT, "1,65");
    SetField(kept->cUF, "41");
    ASSERT_EQ(o.dwNFCeLerXMLConfiguracao(kept.get()), 1);
    EXPECT_EQ(kept->SimplesNacional, 1) << "x leaves the byte";
    EXPECT_STREQ(kept->CST_DEFAULT, "02");
    EXPECT_STREQ(kept->PIS_DEFAULT, "1,65") << "an absent default leaves the field";
    EXPECT_STREQ(kept->cUF, "41") << "no ide: the field stays";
}

TEST_F(NfceConfigTest, TheIntegratorIsTheFirstOfTheFixedOrderFound) {
    // The numbers follow a fixed order of names: ITWORKS 1, PAPERLESS 2, OOBJ 3, TECNOSPEED 4,
    // EDICOM 5. The order in the file does not matter: EDICOM followed by TECNOSPEED gives 4.
    // Names are compared by case, so "itworks" gives 0.
    struct Case {
        const char* body;
        int want;
    } cases[] = {
        {"<OOBJ/><ITWORKS/>", 1},     {"<PAPERLESS/>", 2}, {"<OOBJ><IP>1</IP></OOBJ>", 3},
        {"<x/><TECNOSPEED/>", 4},     {"<EDICOM/>", 5},    {"<EDICOM/><TECNOSPEED/>", 4},
        {"<itworks/>", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        testsupport::WriteFile("Orvanlink.xml", Section(c.body));
        EXPECT_EQ(o.dwCheckPartner(), c.want);
    }
    // A missing file gives the same 0 as a section without a known integrator; the error line in
    // the day's log tells the two apart.
    fs::remove("Orvanlink.xml");
    EXPECT_EQ(o.dwCheckPartner(), 0);
    const std::string day = DayLog();
    EXPECT_NE(day.find("./Orvanlink.xml\n"), std::string::npos) << "the path line, at level 2 too";
    EXPECT_NE(day.find("ERRO AO ABRIR O XML DE CONFIGURA\xC7\xC3O\n"), std::string::npos);
}

TEST_F(NfceConfigTest, TheCatalogueFindsAProductByItsExactCode) {
    // make_unique value-initialises the record, so its texts start empty. The same record is then
    // reused for all the lookups. The results are 1 for found, -19 for an unknown code and -20
    // when there is no catalogue file.
    auto p = std::make_unique<ST_NFCE_PRODUTO>();
    EXPECT_EQ(o.dwNFCeLerXMLProduto(p.get(), "100"), -20) << "no file";
    testsupport::WriteFile("produtos.xml", testsupport::ReadFile(kData + "produtos.xml"));
    ASSERT_EQ(o.dwNFCeLerXMLProduto(p.get(), "200"), 1);
    EXPECT_STREQ(p->NCM, "19052090");
    EXPECT_STREQ(p->CST, "03");
    EXPECT_STREQ(p->PIS, "0,10");
    EXPECT_STREQ(p->EAN, "") << "no EAN: never the previous product's";
    EXPECT_STREQ(p->DESCRICAO, "P\xE3o franc\xEAs");
    EXPECT_EQ(o.dwNFCeLerXMLProduto(p.get(), "100"), 1);
    EXPECT_STREQ(p->EAN, "7890000000017");
    EXPECT_STREQ(p->COMBUSTIVEL, "N");
    EXPECT_EQ(o.dwNFCeLerXMLProduto(p.get(), "ABC"), -19) << "case counts";
    EXPECT_EQ(o.dwNFCeLerXMLProduto(p.get(), "abc"), 1);
    EXPECT_EQ(o.dwNFCeLerXMLProduto(p.get(), ""), -19) << "a product without CODIGO never matches";
    EXPECT_EQ(o.dwNFCeLerXMLProduto(p.get(), "300"), -19);
}

// The whole file is compared byte for byte with an edited copy of the sample, so a writer that
// touched spacing, order or some other element would fail here too.
TEST_F(NfceConfigTest, EachWriterChangesOnlyTheTextsItNames) {
    UseFixture();
    // Arguments come in as Windows-1252 and are stored as UTF-8: the single byte E3 of "N\xE3o"
    // becomes C3 A3 in the file.
    ASSERT_EQ(o.dwNFCeConfigPadrao("02", "1,65", "3,00", "N\xE3o"), 1);
    EXPECT_EQ(Config(), FixtureWith({{"<CST_DEFAULT>01<", "<CST_DEFAULT>02<"},
                                     {"<PIS_DEFAULT><", "<PIS_DEFAULT>1,65<"},
                                     {"<COFINS_DEFAULT>7,60<", "<COFINS_DEFAULT>3,00<"},
                                     {">Sim<", ">N\xC3\xA3o<"}}));
    ExpectWellFormed();

    UseFixture();
    // The arguments are positional, and an empty one leaves its element alone. Here the 1st, 2nd,
    // 5th, 6th and 11th are given: cUF, natOp, serie, nNF and tpEmis. The last of these was empty
    // in the sample, so an empty element can be filled as well.
    ASSERT_EQ(o.dwNFCeConfigIde("41", "VENDA", "", "", "2", "77", "", "", "", "", "9", "", "", "", "", "", ""), 1);
    EXPECT_EQ(Config(), FixtureWith({{"<cUF>35<", "<cUF>41<"},
                                     {"<natOp>VENDA AO CONSUMIDOR<", "<natOp>VENDA<"},
                                     {"<serie>1<", "<serie>2<"},
                                     {"<nNF>41<", "<nNF>77<"},
                                     {"<tpEmis><", "<tpEmis>9<"}}));

    UseFixture();
    ASSERT_EQ(o.dwNFCeConfigEmit("", "Padaria Nova", "", "3", "", "", "", "", "Santos", "", ""), 1);
    EXPECT_EQ(Config(), FixtureWith({{"S\xC3\xA3o Jo\xC3\xA3o", "Nova"},
                                     {"<CRT>1<", "<CRT>3<"},
                                     {"<xMun>S\xC3\xA3o Paulo<", "<xMun>Santos<"}}));

    UseFixture();
    ASSERT_EQ(o.dwNFCeConfigIntegrador("ITWORKS", "IP", "127.0.0.9"), 1);
    EXPECT_EQ(Config(), FixtureWith({{"<IP>127.0.0.1<", "<IP>127.0.0.9<"}}));

    // The file is not reset before this call, so the expected text still carries the changed IP
    // from the step above.
    ASSERT_EQ(o.dwNFCeAtualizaErro("204", "Duplicidade de NF-e"), 1);
    EXPECT_EQ(Config(), FixtureWith({{"<IP>127.0.0.1<", "<IP>127.0.0.9<"},
                                     {"<cStat>999<", "<cStat>204<"},
                                     {"Rejei\xC3\xA7\xC3\xA3o anterior", "Duplicidade de NF-e"}}));
    char cStat[6], xMotivo[513];
    ASSERT_EQ(o.dwNFCeObterErro(cStat, xMotivo), 1);
    EXPECT_STREQ(cStat, "204");
    EXPECT_STREQ(xMotivo, "Duplicidade de NF-e");
    // Empty arguments clear the two texts here, unlike in the dwNFCeConfigIde and dwNFCeConfigEmit
    // calls above, where "" means keep what is there.
    ASSERT_EQ(o.dwNFCeAtualizaErro("", ""), 1);
    ASSERT_EQ(o.dwNFCeObterErro(cStat, xMotivo), 1);
    EXPECT_STREQ(cStat, "");
    EXPECT_STREQ(xMotivo, "");
    ExpectWellFormed();
}

// Position matters because the reader only searches forward. cUF must land before natOp, serie
// between natOp and nNF, and a new enderEmit between CRT and fone. The integrator's group is
// created whole. Reading the file back then proves that the new values are found.
TEST_F(NfceConfigTest, WritersAddMissingChildrenWhereTheReaderLooks) {
    testsupport::WriteFile("Orvanlink.xml", Section("<ide><natOp>V</natOp><nNF>1</nNF></ide>"
                                                    "<emit><CNPJ>1</CNPJ><CRT>1</CRT><fone>9</fone></emit>"));
    ASSERT_EQ(o.dwNFCeConfigIde("35", "", "", "", "3", "", "", "", "", "", "", "", "", "", "", "", ""), 1);
    ASSERT_EQ(o.dwNFCeConfigEmit("", "", "", "", "", "", "", "", "", "SP", ""), 1);
    ASSERT_EQ(o.dwNFCeConfigIntegrador("PAPERLESS", "Usuario", "loja1"), 1);
    const std::string xml = Config();
    EXPECT_NE(xml.find("<ide><cUF>35</cUF><natOp>V</natOp><serie>3</serie><nNF>1</nNF></ide>"), std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<CRT>1</CRT><enderEmit><UF>SP</UF></enderEmit><fone>9</fone>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<PAPERLESS><Usuario>loja1</Usuario></PAPERLESS>"), std::string::npos) << xml;
    auto c = Read();
    EXPECT_STREQ(c->cUF, "35");
    EXPECT_STREQ(c->serie, "3");
    EXPECT_STREQ(c->UF, "SP");
    EXPECT_EQ(o.dwCheckPartner(), 2);
}

TEST_F(NfceConfigTest, RefusalsLeaveTheFileAsItWas) {
    UseFixture();
    // None of these can be an XML element name: empty, starting with a digit, containing a space,
    // containing angle brackets. Each is tried both as the group's name and as the name of the
    // element inside it.
    for (const char* bad : {"", "1IP", "a b", "<x>"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(o.dwNFCeConfigIntegrador(bad, "IP", "1"), 0);
        EXPECT_EQ(o.dwNFCeConfigIntegrador("OOBJ", bad, "1"), 0);
    }
    EXPECT_EQ(o.dwNFCeConfigIntegrador(nullptr, "IP", "1"), 0);
    EXPECT_EQ(Config(), fixture_);

    testsupport::WriteFile("Orvanlink.xml", Section("<ide><serie>1</serie></ide>"));
    const std::string noNumber = Config();
    // Series and number are written together or not at all: nNF is missing, so serie must stay "1"
    // although its own element exists.
    EXPECT_EQ(o.dwNFCeAtualizaSerieNumero("2", "5"), 0);
    EXPECT_EQ(Config(), noNumber);
    EXPECT_NE(TempLog().find("Elemento nNF n\xE3o encontrado: n\xFAmero da nota n\xE3o gravado\n"),
              std::string::npos);

    const std::string noSection = "<ORVAN><NAO_FISCAL><Log>0</Log></NAO_FISCAL></ORVAN>";
    testsupport::WriteFile("Orvanlink.xml", noSection);
    EXPECT_EQ(o.dwNFCeConfigIntegrador("ITWORKS", "IP", "1"), 0);
    EXPECT_EQ(o.dwNFCeConfigIde("35", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""), 1)
        << "kept: saved and 1 without the group";
    EXPECT_NE(TempLog().find("Grupo ide n\xE3o encontrado no XML de configura\xE7\xE3o\n"), std::string::npos);
    EXPECT_EQ(o.dwNFCeAtualizaSerieNumero("2", "5"), 0);
    fs::remove("Orvanlink.xml");
    EXPECT_EQ(o.dwNFCeConfigPadrao("1", "1", "1", "S"), 0) << "no file";
    EXPECT_EQ(o.dwNFCeAtualizaErro("1", "x"), 1) << "kept: always 1";
    // The buffers hold text beforehand, but only the return value is checked: 0 when the file is
    // gone.
    char cStat[6] = "x", xMotivo[513] = "y";
    EXPECT_EQ(o.dwNFCeObterErro(cStat, xMotivo), 0);
}

}  // namespace

// Closing a paid sale through EDICOM and the integrator entry points, as a
// POS program calls them, with the printer simulator of the test's namespace.
#include <functional>

#include "tests/api/api_fixture.h"
#include "tests/support/nfce_closing.h"
#include "tests/support/sale_image.h"

namespace apitest {

using testsupport::ConfigNNF;
using testsupport::kIssuedMark;
using testsupport::NfceSection;
using testsupport::SaleImage;

// Runs the sale-closing entry points of the loaded library and checks the return value, the saved
// sale, the next number in the configuration, the log and what reaches the simulated printer. This
// function builds the configuration section: an issuer, a number that starts at 41 and the given
// integrator. PaidSale writes the sale that a call works on and Sale reads it back afterwards, so
// a test sees what was stored. The configuration is written before the library is loaded, and a
// test that prints starts the simulator before Open.
std::string Nfce(const std::string& integrator, const std::string& nNF = "41") {
    return NfceSection("      <ide><cUF>35</cUF><natOp>VENDA</natOp><mod>65</mod><serie>1</serie><nNF>" + nNF +
                           "</nNF><dhEmi>-03:00</dhEmi><tpEmis>1</tpEmis><tpAmb>2</tpAmb></ide>\n"
                           "      <emit><CNPJ>99999090910270</CNPJ><xNome>PADARIA MODELO</xNome><IE>111111111111</IE>"
                           "<enderEmit><xLgr>RUA DAS FLORES</xLgr><nro>10</nro><xBairro>CENTRO</xBairro>"
                           "<xMun>SAO PAULO</xMun><UF>SP</UF></enderEmit></emit>\n",
                       integrator);
}

class ClosingApi : public ApiTest {
protected:
    // A paid sale of two items and one payment, as the sale operations leave it.
    static SaleImage PaidSale(int32_t status = -4) {
        // The default of -4 is a state that Fechar accepts; -2 and 0 are refused. Saving replaces
        // whatever sale an earlier call left.
        SaleImage s = testsupport::TwoItemSale(status);
        testsupport::CashPayment(s, 1000);
        s.Save();
        return s;
    }
    static SaleImage Sale() { return SaleImage::FromFile(); }
    void LoadNfce(const std::string& integrator = "<EDICOM/>") { Load(Config(Nfce(integrator))); }
    // Hides the fixture's Printed() without arguments, which returns bytes; this one looks for a
    // text in the simulator's View().
    bool Printed(const std::string& utf8) const { return sim.View().find(utf8) != std::string::npos; }
};

TEST_F(ClosingApi, EdicomClosesAdvancesAndPrints) {
    StartPrinter();
    LoadNfce();
    Open();
    PaidSale();
    EXPECT_EQ(Sale().bytes()[kIssuedMark], 0) << "an older file: not issued";
    EXPECT_EQ(api.ORVAN_NFCe_Fechar("S"), 1);
    EXPECT_EQ(ConfigNNF(), "42");
    SaleImage s = Sale();
    EXPECT_EQ(s.Get("status"), 0);
    EXPECT_EQ(s.bytes()[kIssuedMark], 2);
    EXPECT_EQ(s.Str("config.nNF"), "41") << "the number it went out with";
    EXPECT_EQ(s.Str("config.tpEmis"), "1");
    EXPECT_EQ(s.Str("config.CSC"), "");
    EXPECT_TRUE(Printed("CAFE COADO"));
    EXPECT_TRUE(Printed("PAO DE QUEIJO"));
    EXPECT_TRUE(Printed("PADARIA MODELO"));
    // The list is compared whole, so an extra frame or another order fails.
    EXPECT_EQ(FrameLines(), (std::vector<std::string>{"HLI ORVAN_NFCe_Fechar", "HLI {\"S\"}", "HLO {\"1\"}"}));
}

TEST_F(ClosingApi, FlagNPrintsNothing) {
    StartPrinter();
    LoadNfce();
    Open();
    PaidSale();
    EXPECT_EQ(api.ORVAN_NFCe_Fechar("N"), 1);
    // Got() returns after six unchanged polls of 5 ms, so bytes that arrive shortly after the call
    // would be seen too.
    EXPECT_TRUE(Got().empty());
    EXPECT_EQ(Sale().Get("status"), 0);
    EXPECT_EQ(ConfigNNF(), "42");
}

TEST_F(ClosingApi, RefusedFlagsAndStatesChangeNothing) {
    LoadNfce();
    struct Case {
        const char* flag;
        int32_t state;
        int want;
        const char* line;
    } cases[] = {
        {"", -4, 0, "Erro de valida\xE7\xE3o do par\xE2metro de entrada"},
        {"SS", -4, 0, "Erro de valida\xE7\xE3o do par\xE2metro de entrada"},
        {nullptr, -4, 0, "Erro de valida\xE7\xE3o do par\xE2metro de entrada"},
        {"S", -2, -2, "Status da NFCe n\xE3o permite seu fechamento"},
        {"S", 0, 0, "Status da NFCe n\xE3o permite seu fechamento"},
    };
    // Each case saves a fresh sale and marks the log, so a message left by the case before cannot
    // satisfy the check. A bad flag gives 0, while a refused state comes back as the result, -2 or
    // 0.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.flag != nullptr ? k.flag : "NULL");
        const std::string before = PaidSale(k.state).bytes();
        const size_t mark = Log().size();
        EXPECT_EQ(api.ORVAN_NFCe_Fechar(k.flag), k.want);
        EXPECT_NE(Log().find(std::string(k.line) + "\n", mark), std::string::npos);
        EXPECT_EQ(Sale().bytes(), before);
        EXPECT_EQ(ConfigNNF(), "41");
    }
}

TEST_F(ClosingApi, AFailedPrintAfterAcceptanceIsFinishedWithoutSendingAgain) {
    StartPrinter();
    LoadNfce();
    Open();
    PaidSale();
    sim.SetStatus(2, 0x16);  // cover open
    EXPECT_EQ(api.ORVAN_NFCe_Fechar("S"), 0);
    // The sale was accepted and the print failed: the result is 0 and the state stays at -4, yet
    // the issued mark is 2 and the number has moved on. The reprint and the second Fechar below
    // start from this combination.
    SaleImage s = Sale();
    EXPECT_EQ(s.Get("status"), -4);
    EXPECT_EQ(s.bytes()[kIssuedMark], 2);
    EXPECT_EQ(ConfigNNF(), "42");

    // reprint of the issued sale: printed, nothing written
    sim.SetStatus(2, 0x12);
    Clear();
    const std::string issued = Sale().bytes();
    EXPECT_EQ(api.ORVAN_NFCe_Reimprimir(), 1);
    EXPECT_TRUE(Printed("CAFE COADO"));
    EXPECT_EQ(Sale().bytes(), issued);

    // with no integrator left, a send would fail: the retry sends nothing
    testsupport::WriteFile("Orvanlink.xml", Config(Nfce("", "42")));
    Clear();
    sim.ClearRecording();
    EXPECT_EQ(api.ORVAN_NFCe_Fechar("S"), 1);
    // The rewritten file starts at 42, so a retry that advanced the number again would show 43.
    EXPECT_EQ(ConfigNNF(), "42");
    EXPECT_TRUE(Printed("PAO DE QUEIJO"));
    EXPECT_EQ(Sale().Get("status"), 0);
    EXPECT_EQ(Sale().Str("config.nNF"), "41");
}

TEST_F(ClosingApi, CancelAnIssuedSaleOrAbandonAnOpenOne) {
    StartPrinter();
    LoadNfce();
    Open();
    PaidSale();
    // The open cover leaves a sale that is issued but still at -4, the starting point for the
    // cancellation.
    sim.SetStatus(2, 0x16);
    EXPECT_EQ(api.ORVAN_NFCe_Fechar("S"), 0);
    SaleImage issued = Sale();
    // The protocol is put in by the test, so that its survival after the cancellation can be
    // checked.
    issued.SetText(SaleImage::Offset("config.nProt"), 33, "135160000000001");
    issued.Save();

    // EDICOM accepts the cancel: state 0, key and protocol kept
    EXPECT_EQ(api.ORVAN_NFCe_Cancelar("41", "1", "", "135160000000001", "cliente desistiu"), 1);
    SaleImage s = Sale();
    EXPECT_EQ(s.Get("status"), 0);
    EXPECT_EQ(s.bytes()[kIssuedMark], 2);
    EXPECT_EQ(s.Str("config.nProt"), "135160000000001");
    EXPECT_EQ(ConfigNNF(), "42");
    EXPECT_TRUE(LogHas("HLI {\"41\", \"1\", \"\", \"135160000000001\", \"cliente desistiu\"}"));

    // an open sale is abandoned: 1 and a zeroed file
    PaidSale(-2);
    EXPECT_EQ(api.ORVAN_NFCe_Cancelar("", "", "", "", ""), 1);
    // Compared at full length, so a file that was shortened instead of zeroed would fail.
    EXPECT_EQ(Sale().bytes(), std::string(604872, '\0'));
}

TEST_F(ClosingApi, StatusVoidingAndInformation) {
    LoadNfce();
    PaidSale(0);
    SaleImage s = Sale();
    s.SetText(SaleImage::Offset("config.chNFe"), 45, "35160399999090910270650010000000411000300000");
    s.SetText(SaleImage::Offset("config.nProt"), 33, "135160000000001");
    s.Save();

    // Preset, so that an untouched buffer can be told from one that was written to; the same text
    // then turns up in the logged HLO frame.
    char status[4] = "old";
    EXPECT_EQ(api.ORVAN_NFCe_Verifica_Servidor(status), 1);
    EXPECT_STREQ(status, "old") << "EDICOM writes nothing";
    EXPECT_EQ(api.ORVAN_NFCe_Inutilizar_Numeros("10", "12", "1", "salto de numeracao"), 1);

    // Holds the 44 digits of the key and the NUL.
    char info[45] = "";
    EXPECT_EQ(api.ORVAN_NFCe_Obter_Informacao("1", info), 1);
    EXPECT_STREQ(info, "35160399999090910270650010000000411000300000");
    EXPECT_EQ(api.ORVAN_NFCe_Obter_Informacao("2", info), 1);
    EXPECT_STREQ(info, "135160000000001");
    EXPECT_EQ(api.ORVAN_NFCe_Obter_Informacao("3", info), 1);
    EXPECT_STREQ(info, "135160000000001");

    // Open() is not called in this test, so the mark is still 0 and the frames are taken from the
    // whole log.
    const std::vector<std::string> frames = FrameLines();
    const std::vector<std::string> want = {
        "HLI ORVAN_NFCe_Verifica_Servidor", "HLO {\"1\", \"old\"}",
        "HLI ORVAN_NFCe_Inutilizar_Numeros", "HLI {\"10\", \"12\", \"1\", \"salto de numeracao\"}", "HLO {\"1\"}",
        "HLI ORVAN_NFCe_Obter_Informacao", "HLI {\"1\"}",
        "HLO {\"1\", \"35160399999090910270650010000000411000300000\"}",
        "HLI ORVAN_NFCe_Obter_Informacao", "HLI {\"2\"}", "HLO {\"1\", \"135160000000001\"}",
        "HLI ORVAN_NFCe_Obter_Informacao", "HLI {\"3\"}", "HLO {\"1\", \"135160000000001\"}"};
    EXPECT_EQ(frames, want);

    const size_t mark = Log().size();
    EXPECT_EQ(api.ORVAN_NFCe_Obter_QRCode(), 0);
    EXPECT_EQ(api.ORVAN_NFCe_Obter_Dados_Notas(), 0);
    EXPECT_EQ(Log().size(), mark) << "the two stubs log nothing";
}

TEST_F(ClosingApi, NullArgumentsGiveAResult) {
    StartPrinter();
    LoadNfce();
    Open();
    PaidSale(0);
    // The entry points differ in their parameters, so each call is wrapped in a function that
    // takes the resolved Api.
    struct Case {
        const char* name;
        std::function<int(Api&)> call;
        int want;
    } cases[] = {
        {"Fechar", [](Api& a) { return a.ORVAN_NFCe_Fechar(nullptr); }, 0},
        {"Cancelar", [](Api& a) { return a.ORVAN_NFCe_Cancelar(nullptr, nullptr, nullptr, nullptr, nullptr); }, 1},
        {"Inutilizar", [](Api& a) { return a.ORVAN_NFCe_Inutilizar_Numeros(nullptr, nullptr, nullptr, nullptr); }, 1},
        {"Verifica_Servidor", [](Api& a) { return a.ORVAN_NFCe_Verifica_Servidor(nullptr); }, 1},
        {"Obter_Informacao", [](Api& a) { return a.ORVAN_NFCe_Obter_Informacao(nullptr, nullptr); }, 1},
        {"Obter_Informacao out", [](Api& a) { return a.ORVAN_NFCe_Obter_Informacao("1", nullptr); }, 1},
    };
    // The cases share one sale, saved once at state 0; a case that needs another state has to save
    // its own.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(api), c.want);
    }
    EXPECT_EQ(api.Le_Status(), 24) << "the session survives";
}

}  // namespace apitest

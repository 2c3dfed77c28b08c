// The OOBJ back-end against the folder agent of the integrator simulator,
// run in-process on folders of the test's own.
#include "backend_support.h"
#include "core/orvanlink.h"
#include "integrators/dispatch.h"
#include "integrators/oobj.h"
#include "integrator_sim_oobj.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using backendtest::BackEndTest;
using orvan::sim::OobjAgent;
using orvan::sim::OobjMode;
namespace fs = std::filesystem;

namespace {

// Fixture that gives a test its own in, out and tmp folders and a settings file pointing at them.
// The tests use relative names such as "in/temp-42.xml" while the settings hold absolute paths
// under Dir(), so both name the same place only while Dir() is the current directory.
class OobjTest : public BackEndTest {
protected:
    // The base set-up has to run first: the folders are created by relative name and the settings
    // are built from Dir().
    void SetUp() override {
        BackEndTest::SetUp();
        fs::create_directory("in");
        fs::create_directory("out");
        fs::create_directory("tmp");
        Configure((Dir() / "in").string(), (Dir() / "out").string(), (Dir() / "tmp").string());
    }
    // The agent stops before the base tear-down so it no longer works on folders being given up.
    // The null check is for tests that start no agent. Tests that stop it themselves reach Stop a
    // second time here, so Stop must bear a repeated call.
    void TearDown() override {
        if (agent_) agent_->Stop();
        BackEndTest::TearDown();
    }

    // Rewrites the whole settings file, so a second call in the middle of a test replaces the
    // folders that later operations read.
    void Configure(const std::string& in, const std::string& out, const std::string& temp) {
        testsupport::WriteFile("Orvanlink.xml",
                               backendtest::ConfigWith("      <OOBJ>\n        <PASTA_ENTRADA>" + in +
                                                       "</PASTA_ENTRADA>\n        <PASTA_SAIDA>" + out +
                                                       "</PASTA_SAIDA>\n        <PASTA_TEMPORARIA>" + temp +
                                                       "</PASTA_TEMPORARIA>\n"
                                                       "        <UrlConsulta>https://sefaz.example/qr</UrlConsulta>\n"
                                                       "        <cIdToken>000001</cIdToken>\n"
                                                       "        <CSC>SEGREDO-CSC-0001</CSC>\n      </OOBJ>\n"));
    }

    // Replaces agent_, so a later Requests() covers the last agent started and not earlier ones.
    // Loops stop the old agent before calling this again.
    void StartAgent(std::vector<OobjMode> modes, const std::string& in = "in") {
        agent_ = std::make_unique<OobjAgent>((Dir() / in).string(), (Dir() / "out").string(), std::move(modes));
        agent_->Start();
    }

    // Builds a new COOBJ for each call, so nothing held in the object passes from one send to the
    // next; what does pass lies in the sale, the settings file and the folders.
    int Send(ST_VENDA* sale) { return COOBJ(&logger_, 1).dwEnviaNFCE(sale); }

    // Record for the operations that take no sale: cancel, voiding and the status query. It is
    // zeroed first, so fields left unset read as empty strings.
    static std::unique_ptr<ST_NFCE_CONFIG> Config() {
        auto c = std::make_unique<ST_NFCE_CONFIG>();
        memset(c.get(), 0, sizeof *c);
        nfcedoc::Issuer(*c);
        SetField(c->dhEmi, "-03:00");
        // This number, not the one passed to the operation, names the request files: a cancel of
        // note 42 is written as loteEventonfce-43.xml.
        SetField(c->nNF, "43");  // the next number to issue
        return c;
    }

    // Null until StartAgent. It is kept after Stop because tests still read Requests() from the
    // stopped agent.
    std::unique_ptr<OobjAgent> agent_;
};

TEST_F(OobjTest, AcceptedSendFillsTheProtocolAndQr) {
    StartAgent({OobjMode::kAccept});
    auto sale = Sale();
    ASSERT_EQ(Send(sale.get()), 1);
    const ST_NFCE_CONFIG& c = sale->config;
    EXPECT_STREQ(c.cStat, "100");
    EXPECT_STRNE(c.nProt, "");
    EXPECT_STREQ(c.tpEmis, "1");
    EXPECT_STREQ(c.digVal, "U2ltdWxhZG8=");
    // Searching with rfind from position 0 is a starts-with test: a match can lie at index 0 and
    // nowhere else, so the QR text must open with the configured address followed by this sale's
    // own key.
    EXPECT_EQ(std::string(c.qrCode).rfind(std::string("https://sefaz.example/qr?chNFe=") + c.chNFe, 0), 0u);
    EXPECT_NE(std::string(c.qrCode).find("&cHashQRCode="), std::string::npos);
    EXPECT_STREQ(c.cIdToken, "000001");
    EXPECT_STREQ(c.CSC, "") << "the CSC stays in the settings record";
    EXPECT_EQ(strlen(c.dhRecbto), 19u);

    const auto requests = agent_->Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The sale's number 42 is used twice, in the file name and as idLote, and the reply is matched
    // by the same number in respLotenfce-42.xml.
    EXPECT_EQ(requests[0].name, "lotenfce-42.xml");
    EXPECT_EQ(requests[0].content.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><enviNFe versao=\"3.10\"", 0),
              0u);
    EXPECT_NE(requests[0].content.find("<idLote>42</idLote><indSinc>1</indSinc><tpEmis>1</tpEmis><NFe><infNFe>"),
              std::string::npos);
    // The temporary name must not be left in the input folder once the request has its final name.
    EXPECT_FALSE(fs::exists("in/temp-42.xml"));
    EXPECT_TRUE(fs::exists("out/respLotenfce-42.xml")) << "replies are left where the agent put them";
    EXPECT_EQ(LogText().find("SEGREDO-CSC"), std::string::npos);
}

// A result of 1 does not mean authorised: a rejection also returns 1, with cStat 539, tpEmis "9"
// and no QR text. Callers have to look at tpEmis to tell a sale authorised online from one issued
// in contingency.
TEST_F(OobjTest, EverySendAnswer) {
    struct Case {
        OobjMode mode;
        int result;
        const char* cStat;
        const char* tpEmis;
        bool qr;
    } const cases[] = {
        {OobjMode::kReject, 1, "539", "9", false},       // refused: issued in contingency
        {OobjMode::kContingency, 1, "", "9", false},
        {OobjMode::kProcessing, -21, "105", "1", false},
        {OobjMode::kStatus, 1, "107", "9", false},
        {OobjMode::kUnknownRoot, 1, "", "9", false},
        {OobjMode::kMissing, 1, "", "9", false},
        {OobjMode::kHalf, 1, "100", "1", true},          // read once whole
        {OobjMode::kGarbage, 0, "", "1", false},         // never readable: no contingency
        {OobjMode::kSilence, -26, "", "1", false},       // nobody answered
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.mode));
        StartAgent({k.mode});
        auto sale = Sale();
        EXPECT_EQ(Send(sale.get()), k.result);
        EXPECT_STREQ(sale->config.cStat, k.cStat);
        EXPECT_STREQ(sale->config.tpEmis, k.tpEmis);
        EXPECT_EQ(sale->config.qrCode[0] != '\0', k.qr);
        // A batch still being processed must not be issued in contingency, as the service may yet
        // authorise it; hence -21 and tpEmis still "1".
        if (k.mode == OobjMode::kProcessing) {
            EXPECT_STREQ(sale->config.xMotivo, "Lote em Processamento");
        }
        if (k.mode == OobjMode::kSilence) {
            EXPECT_FALSE(fs::exists("in/lotenfce-42.xml")) << "a request nobody took is withdrawn";
            // The bounds apply to the waiting counted in g_sleptMs: the full reply limit must be
            // used up, and the overrun must stay below one second.
            EXPECT_GE(backendtest::g_sleptMs.load(), COOBJ::kReplyLimitMs);
            EXPECT_LT(backendtest::g_sleptMs.load(), COOBJ::kReplyLimitMs + 1000);
        }
        agent_->Stop();
        // The counter is global and outlives the case. Without the reset, waits of earlier cases
        // would add to those measured for kSilence.
        backendtest::g_sleptMs = 0;
    }
    const std::string log = LogText();
    EXPECT_NE(log.find("Tempo esgotado aguardando a resposta"), std::string::npos);
    // Log texts are compared as single Latin-1 bytes. A hex escape swallows every hex digit after
    // it, so the next letter must not be one of a to f unless the literal is split.
    EXPECT_NE(log.find("Resposta do OOBJ ileg\xEDvel"), std::string::npos);
}

// With no contingency to fall back on, the same answers weigh differently than in a send: kReject,
// kMissing, kStatus and kUnknownRoot give 1 there but 0 here, while kProcessing gives -21 in both.
TEST_F(OobjTest, CancelAndVoidingSucceedOnlyWhenConfirmed) {
    struct Case {
        OobjMode mode;
        int result;
    } const cases[] = {
        {OobjMode::kAccept, 1}, {OobjMode::kReject, 0},      {OobjMode::kMissing, 0},
        {OobjMode::kStatus, 0}, {OobjMode::kUnknownRoot, 0}, {OobjMode::kProcessing, -21},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.mode));
        StartAgent({k.mode});
        auto c = Config();
        EXPECT_EQ(COOBJ(&logger_, 1).dwCancelarNFCE("42", "1", "35261211222333000181650010000000421012345670",
                                                    "135260000000001", "Erro de digitacao", c.get()),
                  k.result);
        if (k.mode == OobjMode::kAccept) {
            EXPECT_STREQ(c->cStat, "135");
        }
        // A fresh record, so that the "102" checked below cannot be confused with what the cancel
        // left in cStat.
        c = Config();
        EXPECT_EQ(COOBJ(&logger_, 1).dwInutilizarNFCe("10", "12", "1", "Falha na sequencia", c.get()), k.result);
        if (k.mode == OobjMode::kAccept) {
            EXPECT_STREQ(c->cStat, "102");
        }
        agent_->Stop();
    }
    // These are the two requests of the last case, kProcessing, since each case had its own agent.
    const auto requests = agent_->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].name, "loteEventonfce-43.xml");
    EXPECT_EQ(requests[1].name, "inutnfce-43.xml");
    // No Id, no tpAmb in the event; no Id, xServ or mod in the voiding.
    EXPECT_NE(requests[0].content.find("<envEvento versao=\"1.00\""), std::string::npos);
    EXPECT_NE(requests[0].content.find("<idLote>1</idLote><evento><infEvento><cOrgao>35</cOrgao><CNPJ>"),
              std::string::npos);
    EXPECT_EQ(requests[0].content.find("tpAmb"), std::string::npos);
    EXPECT_NE(requests[1].content.find("<infInut><tpAmb>2</tpAmb><cUF>35</cUF><ano>"), std::string::npos);
    EXPECT_NE(requests[1].content.find("<serie>1</serie><nNFIni>10</nNFIni><nNFFin>12</nNFFin>"), std::string::npos);
    EXPECT_EQ(requests[1].content.find("xServ"), std::string::npos);
    EXPECT_NE(LogText().find("Resposta do integrador sem confirma\xE7\xE3o da opera\xE7\xE3o: retEvento"),
              std::string::npos);
}

TEST_F(OobjTest, OneFolderForInputAndTemporaryKeepsTheRequest) {
    // With both settings naming one folder, moving the request into place must not end in deleting
    // it.
    Configure((Dir() / "in").string(), (Dir() / "out").string(), (Dir() / "in").string());
    StartAgent({OobjMode::kAccept});
    auto c = Config();
    // Number and series are empty here and the cancel still succeeds, because the file name comes
    // from the record.
    EXPECT_EQ(COOBJ(&logger_, 1).dwCancelarNFCE("", "", "35261211222333000181650010000000421012345670", "1", "x",
                                                c.get()),
              1);
    EXPECT_EQ(COOBJ(&logger_, 1).dwInutilizarNFCe("10", "12", "1", "Falha na sequencia", c.get()), 1);
    EXPECT_EQ(agent_->Requests().size(), 2u);
    auto sale = Sale();
    EXPECT_EQ(Send(sale.get()), 1);
}

TEST_F(OobjTest, AStaleReplyIsNeverThisExchangesAnswer) {
    // An earlier accept for the same number, and an agent that does not answer.
    testsupport::WriteFile("out/respLotenfce-42.xml",
                           "<retConsReciNFe><cStat>104</cStat><protNFe><infProt><nProt>1</nProt><cStat>100</cStat>"
                           "</infProt></protNFe></retConsReciNFe>");
    // A silent agent leaves the planted file as the sole possible source of a reply, so its
    // protocol "1" would show up in nProt if it were read.
    StartAgent({OobjMode::kSilence});
    auto sale = Sale();
    EXPECT_EQ(Send(sale.get()), -26);
    EXPECT_STREQ(sale->config.nProt, "");
    // With no agent running, an empty input folder proves that nothing was written, rather than
    // that something was already taken.
    agent_->Stop();

    // A reply path that cannot be removed: nothing is written.
    fs::create_directories("out/respLotenfce-42.xml/x");
    sale = Sale();
    EXPECT_EQ(Send(sale.get()), 0);
    EXPECT_TRUE(fs::is_empty("in"));
    EXPECT_NE(LogText().find("Erro ao remover o arquivo de resposta anterior"), std::string::npos);

    // The request name taken by a folder: the rename fails, the temporary file goes.
    fs::remove_all("out/respLotenfce-42.xml");
    fs::create_directories("in/lotenfce-42.xml/x");
    sale = Sale();
    EXPECT_EQ(Send(sale.get()), 0);
    EXPECT_FALSE(fs::exists("in/temp-42.xml"));
    EXPECT_NE(LogText().find("Erro ao renomear"), std::string::npos);
}

TEST_F(OobjTest, SettingsAndNumbersAreCheckedBeforeAnyPath) {
    auto sale = Sale();
    // The number becomes part of a file name. An empty text, a letter, a path step and a space are
    // each refused with 0, and the same sale can be reused because a refusal leaves no key behind.
    for (const char* bad : {"", "12a", "../1", "1 2"}) {
        SCOPED_TRACE(bad);
        SetField(sale->config.nNF, bad);
        EXPECT_EQ(Send(sale.get()), 0);
        EXPECT_STREQ(sale->config.chNFe, "") << "no key for a number that cannot name a file";
    }
    EXPECT_TRUE(fs::is_empty("in"));

    // Missing folders and, further down, a missing settings file give -1, which sets them apart
    // from the 0 of an unusable number.
    Configure("", (Dir() / "out").string(), "");
    sale = Sale();
    EXPECT_EQ(Send(sale.get()), -1);
    auto c = Config();
    EXPECT_EQ(COOBJ(&logger_, 1).dwCancelarNFCE("", "", "1", "1", "x", c.get()), -1);
    fs::remove("Orvanlink.xml");
    EXPECT_EQ(COOBJ(&logger_, 1).dwInutilizarNFCe("1", "2", "1", "x", c.get()), -1);
    EXPECT_NE(LogText().find("ERRO AO LER OS DADOS DO XML DE CONFIGURA\xC7\xC3O"), std::string::npos);

    // No status query for this service; the caller's text stays.
    char out[40] = "antes";
    EXPECT_EQ(COOBJ(&logger_, 1).dwVerificaServidor(out, c.get()), 0);
    EXPECT_STREQ(out, "antes");
}

// The closing as the entry point runs it, in-process so the clock seams reach
// the wait: an agent that never answers leaves the sale paid and unissued,
// its number not advanced and the request withdrawn.
TEST_F(OobjTest, AClosingTimedOutIsNotIssued) {
    const std::string here = Dir().string();
    // Replaces the fixture's settings with a full set, because the closing also needs the ide and
    // emit blocks. The nNF of 41 is the value that must still be there at the end.
    testsupport::WriteFile(
        "Orvanlink.xml",
        backendtest::ConfigWith(
            "      <ide><cUF>35</cUF><natOp>VENDA</natOp><indPag>0</indPag><mod>65</mod><serie>1</serie>"
            "<nNF>41</nNF><dhEmi>-03:00</dhEmi><idDest>1</idDest><cMunFG>3550308</cMunFG><tpImp>4</tpImp>"
            "<tpEmis>1</tpEmis><tpAmb>2</tpAmb><finNFe>1</finNFe><indFinal>1</indFinal><indPres>1</indPres>"
            "</ide>\n      <emit><CNPJ>99999090910270</CNPJ><xNome>LOJA</xNome><CRT>3</CRT></emit>\n"
            "      <cStat></cStat><xMotivo></xMotivo>\n      <OOBJ><PASTA_ENTRADA>" + here +
            "/in</PASTA_ENTRADA><PASTA_SAIDA>" + here + "/out</PASTA_SAIDA><PASTA_TEMPORARIA>" + here +
            "/tmp</PASTA_TEMPORARIA></OOBJ>\n"));
    auto sale = nfcedoc::FullSale(false);
    sale->status = VENDA_PAGA;
    sale->vPago = sale->vNF;
    // The closing takes no sale as argument; it finds the sale in the file written here, so the
    // paid status and the amount must be set before this line.
    ASSERT_EQ(clsOrvanlink.dwGravarArquivoVenda(sale.get()), 1);
    StartAgent({OobjMode::kSilence});

    EXPECT_NE(clsOrvanlink.dwNFCeFechar("N"), 1);
    EXPECT_GE(backendtest::g_sleptMs.load(), COOBJ::kReplyLimitMs);
    // Read back from disk into a new record, so the checks see what was stored and not what the
    // test still holds in memory.
    auto after = NewVenda();
    ASSERT_EQ(clsOrvanlink.dwLerArquivoVenda(after.get()), 1);
    EXPECT_EQ(after->status, VENDA_PAGA);
    EXPECT_EQ(after->issuedMark, VENDA_NAO_EMITIDA);
    EXPECT_STREQ(after->config.nProt, "");
    EXPECT_NE(testsupport::ReadFile("Orvanlink.xml").find("<nNF>41</nNF>"), std::string::npos);
    // One request in total: the time-out is not followed by a second attempt. The agent has seen
    // the file although it gave no answer.
    EXPECT_EQ(agent_->Requests().size(), 1u);
    EXPECT_FALSE(fs::exists("in/lotenfce-41.xml"));
}

TEST_F(OobjTest, DispatchReachesTheService) {
    StartAgent({OobjMode::kAccept});
    auto sale = Sale();
    // Service number 3 has to lead to OOBJ, since the protocol can come from this folder agent
    // alone.
    EXPECT_EQ(orvan::DispatchSend({&logger_, 1}, 3, sale.get()), 1);
    EXPECT_STRNE(sale->config.nProt, "");
}

}  // namespace

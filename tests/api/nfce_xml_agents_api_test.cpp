// Closing, cancelling, voiding and the status query through the ITWORKS agent
// (TCP 127.0.0.1:3737 of the test's namespace) and the OOBJ folder agent (the
// test's own folders), as a POS program calls them.
#include "integrator_sim.h"
#include "integrator_sim_itworks.h"
#include "integrator_sim_oobj.h"
#include "tests/api/api_fixture.h"
#include "tests/support/nfce_closing.h"
#include "tests/support/sale_image.h"

namespace apitest {

using orvan::sim::IntegratorSim;
using orvan::sim::ItworksMode;
using orvan::sim::OobjMode;
using testsupport::ConfigNNF;
using testsupport::FullIdeEmit;
using testsupport::kIssuedMark;
using testsupport::NfceSection;
using testsupport::ReadFile;
using testsupport::SaleImage;

namespace {

std::string Nfce(const std::string& integrator) {
    return NfceSection(FullIdeEmit("<procEmi>0</procEmi><verProc>2.3.8</verProc>"), integrator);
}

const char kItworks[] =
    "<ITWORKS><IP>127.0.0.1</IP><PORTA>3737</PORTA><TIMEOUT_SOCKET>0</TIMEOUT_SOCKET>"
    "<Centralizador>CENTRAL</Centralizador><CaixaEntrada>CAIXA01</CaixaEntrada><PDV>0007</PDV>"
    "<AssinarXML>1</AssinarXML><UrlFisco>https://sefaz.example/qr</UrlFisco><cIdToken>000001</cIdToken>"
    "<CSC>SEGREDO-CSC-0001</CSC></ITWORKS>";

std::string Oobj(const std::string& dir) {
    return "<OOBJ><PASTA_ENTRADA>" + dir + "/in</PASTA_ENTRADA><PASTA_SAIDA>" + dir +
           "/out</PASTA_SAIDA><PASTA_TEMPORARIA>" + dir +
           "/tmp</PASTA_TEMPORARIA><UrlConsulta>https://sefaz.example/qr</UrlConsulta>"
           "<cIdToken>000001</cIdToken><CSC>SEGREDO-CSC-0001</CSC></OOBJ>";
}

class XmlAgentsApi : public ApiTest {
protected:
    void TearDown() override {
        agent.Stop();
        if (folders) folders->Stop();
        ApiTest::TearDown();
    }

    void StartAgent(std::vector<ItworksMode> modes) {
        std::string error;
        ASSERT_TRUE(agent.Listen("127.0.0.1", 3737, &error)) << error;
        // The agent ends a message once it parses; a short quiet gap would cut
        // a long request that a loaded machine sends with pauses.
        orvan::sim::Script script = agent.GetScript();
        script.quietMs = 5000;
        agent.SetScript(script);
        Answer(std::move(modes));
    }
    // The agent's answers from the next exchange on.
    void Answer(std::vector<ItworksMode> modes) {
        agent.SetResponder(std::make_shared<orvan::sim::ItworksResponder>(std::move(modes)));
    }

    void StartFolders(std::vector<OobjMode> modes) {
        for (const char* d : {"in", "out", "tmp"}) std::filesystem::create_directory(d);
        const std::string here = std::filesystem::current_path().string();
        folders = std::make_unique<orvan::sim::OobjAgent>(here + "/in", here + "/out", std::move(modes));
        folders->Start();
    }

    // A paid sale of two items, a card payment and a consumer.
    static void PaidSale() {
        SaleImage s = testsupport::TwoItemSale();
        for (int n = 1; n <= 2; ++n) {
            s.SetText(SaleImage::ItemOffset(n, "NCM"), 9, "21069090");
            s.SetText(SaleImage::ItemOffset(n, "CFOP"), 5, "5102");
            s.SetText(SaleImage::ItemOffset(n, "CST"), 3, "01");
        }
        s.Set("nPagamentos", 1);
        s.SetText(SaleImage::PaymentOffset(0, "tPag"), 4, "03");
        s.SetText(SaleImage::PaymentOffset(0, "tpIntegra"), 2, "2");
        s.SetText(SaleImage::PaymentOffset(0, "CNPJ"), 15, "01027058000191");
        s.SetText(SaleImage::PaymentOffset(0, "tBand"), 3, "01");
        s.SetText(SaleImage::PaymentOffset(0, "cAut"), 24, "AUT123");
        s.SetInt(SaleImage::PaymentOffset(0, "vPag"), 8, 900);
        s.Set("vPago", 900);
        s.SetText(SaleImage::Offset("dest.CNPJCPF"), 21, "12345678909");
        s.SetText(SaleImage::Offset("dest.xNome"), 61, "MARIA DA SILVA");
        s.Save();
    }
    static SaleImage Sale() { return SaleImage::FromFile(); }
    std::string View() const {
        Got();
        return sim.View();
    }
    std::string Request(size_t n) const {
        const auto e = agent.Exchanges();
        return n < e.size() ? std::string(e[n].received.begin(), e[n].received.end()) : std::string();
    }

    IntegratorSim agent;
    std::unique_ptr<orvan::sim::OobjAgent> folders;
};

TEST_F(XmlAgentsApi, ItworksClosesPrintsTheQrAndNeverSendsTwice) {
    StartPrinter();
    StartAgent({ItworksMode::kAccept});
    Load(Config(Nfce(kItworks)));
    Open();
    PaidSale();
    EXPECT_EQ(api.ORVAN_NFCe_Fechar("S"), 1);
    SaleImage s = Sale();
    EXPECT_EQ(s.Get("status"), 0);
    EXPECT_EQ(s.bytes()[kIssuedMark], 2);
    EXPECT_EQ(ConfigNNF(), "42");
    EXPECT_EQ(s.Str("config.cStat"), "100");
    EXPECT_EQ(s.Str("config.tpEmis"), "1");
    EXPECT_EQ(s.Str("config.CSC"), "");
    const std::string qr = s.Str("config.qrCode");
    EXPECT_EQ(qr.rfind("https://sefaz.example/qr?chNFe=" + s.Str("config.chNFe"), 0), 0u);
    const std::string view = View();
    EXPECT_NE(view.find(qr), std::string::npos) << view;
    EXPECT_EQ(view.find("Via Estabelecimento"), std::string::npos);
    EXPECT_NE(view.find(s.Str("config.nProt")), std::string::npos);
    EXPECT_EQ(Request(0).rfind("CENTRAL|CAIXA01|1|0007|1|1|<?xml version=\"1.0\"?><NFe", 0), 0u);
    EXPECT_NE(Request(0).find("<card><tpIntegra>2</tpIntegra>"), std::string::npos);
    EXPECT_NE(Request(0).find("<dest><CPF>12345678909</CPF><xNome>MARIA DA SILVA</xNome>"), std::string::npos);

    // Nothing is left to close, nothing goes out.
    EXPECT_EQ(api.ORVAN_NFCe_Fechar("S"), 0);
    EXPECT_EQ(agent.Connections(), 1);

    char key[64] = "";
    EXPECT_EQ(api.ORVAN_NFCe_Obter_Informacao("1", key), 1);
    EXPECT_EQ(std::string(key), s.Str("config.chNFe"));
    EXPECT_EQ(Log().find("SEGREDO-CSC"), std::string::npos);
}

TEST_F(XmlAgentsApi, ItworksContingencyPrintsTheEstablishmentsCopyFirst) {
    StartPrinter();
    StartAgent({ItworksMode::kContingency});
    Load(Config(Nfce(kItworks)));
    Open();
    PaidSale();
    EXPECT_EQ(api.ORVAN_NFCe_Fechar("S"), 1);
    SaleImage s = Sale();
    EXPECT_EQ(s.Str("config.tpEmis"), "9");
    EXPECT_EQ(s.Str("config.nProt"), "");
    EXPECT_EQ(ConfigNNF(), "42");
    const std::string view = View();
    const size_t establishment = view.find("Via Estabelecimento"), consumer = view.find("Via Consumidor");
    ASSERT_NE(establishment, std::string::npos);
    ASSERT_NE(consumer, std::string::npos);
    EXPECT_LT(establishment, consumer);
    EXPECT_NE(view.find(s.Str("config.qrCode")), std::string::npos);
}

TEST_F(XmlAgentsApi, ItworksFailuresLeaveTheSaleOpen) {
    struct Case {
        std::vector<ItworksMode> modes;
        int result;
        int exchanges;
        const char* cStat;
    } const cases[] = {
        {{ItworksMode::kReject}, 0, 1, "539"},
        {{ItworksMode::kProcessing}, -21, 5, "105"},  // sent again while negative
        {{ItworksMode::kShort}, -26, 5, ""},
        {{ItworksMode::kShort, ItworksMode::kAccept}, 1, 2, "100"},
    };
    StartPrinter();
    StartAgent({ItworksMode::kAccept});
    Load(Config(Nfce(kItworks)));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.result);
        Answer(k.modes);
        const int before = agent.Connections();
        std::filesystem::remove("NFCE.xml");
        PaidSale();
        EXPECT_EQ(api.ORVAN_NFCe_Fechar("N"), k.result);
        EXPECT_EQ(agent.Connections() - before, k.exchanges);
        EXPECT_EQ(Sale().Get("status"), k.result == 1 ? 0 : -4);
        EXPECT_EQ(Sale().Str("config.cStat"), k.cStat);
        if (k.exchanges > 1) {
            EXPECT_EQ(Request(before + 1), Request(before)) << "a retry resends the stored file";
        }
        char cStat[64] = "", xMotivo[1100] = "";
        api.ORVAN_NFCe_Obter_Erro(cStat, xMotivo);
        if (k.cStat[0] != '\0') {
            EXPECT_STREQ(cStat, k.cStat);
        }
    }
    EXPECT_EQ(ConfigNNF(), "42");
}

TEST_F(XmlAgentsApi, ItworksCancelVoidingAndStatus) {
    StartAgent({ItworksMode::kAccept, ItworksMode::kAccept, ItworksMode::kAccept, ItworksMode::kMissing,
                ItworksMode::kUnknownRoot, ItworksMode::kReject});
    Load(Config(Nfce(kItworks)));
    SaleImage closed;  // state 0: the last document is cancelled at the service
    closed.Save();
    const char* key = "35261299999090910270650010000000411012345670";
    EXPECT_EQ(api.ORVAN_NFCe_Cancelar("41", "1", key, "135260000000001", "Cliente desistiu"), 1);
    EXPECT_NE(Request(0).find(std::string("<infEvento Id=\"ID110111") + key + "01\">"), std::string::npos);
    EXPECT_EQ(api.ORVAN_NFCe_Inutilizar_Numeros("10", "12", "1", "Falha de sequencia"), 1);
    EXPECT_NE(Request(1).find("<xServ>INUTILIZAR</xServ>"), std::string::npos);
    char status[64] = "";
    EXPECT_EQ(api.ORVAN_NFCe_Verifica_Servidor(status), 1);
    EXPECT_STREQ(status, "107");
    // Without their confirmation they fail.
    EXPECT_EQ(api.ORVAN_NFCe_Cancelar("41", "1", key, "135260000000001", "Cliente desistiu"), 0);
    EXPECT_EQ(api.ORVAN_NFCe_Inutilizar_Numeros("10", "12", "1", "Falha de sequencia"), 0);
    EXPECT_EQ(api.ORVAN_NFCe_Cancelar("41", "1", key, "135260000000001", "Cliente desistiu"), 0);
    char cStat[64] = "", xMotivo[1100] = "";
    api.ORVAN_NFCe_Obter_Erro(cStat, xMotivo);
    EXPECT_STREQ(cStat, "573");
    EXPECT_EQ(Sale().bytes(), closed.bytes());
}

TEST_F(XmlAgentsApi, ItworksAbandonBlanksTheStoredDocument) {
    StartAgent({ItworksMode::kClose});
    Load(Config(Nfce(kItworks)));
    PaidSale();
    EXPECT_EQ(api.ORVAN_NFCe_Fechar("N"), -26);
    EXPECT_NE(ReadFile("NFCE.xml").find("<nNF>41</nNF>"), std::string::npos);
    EXPECT_EQ(api.ORVAN_NFCe_Cancelar("", "", "", "", ""), 1);
    EXPECT_NE(ReadFile("NFCE.xml").find("<nNF></nNF>"), std::string::npos);
    EXPECT_EQ(Sale().Get("status"), 0);
}

TEST_F(XmlAgentsApi, OobjClosesCancelsAndVoids) {
    StartPrinter();
    StartFolders({OobjMode::kAccept});
    Load(Config(Nfce(Oobj(std::filesystem::current_path().string()))));
    Open();
    PaidSale();
    EXPECT_EQ(api.ORVAN_NFCe_Fechar("S"), 1);
    SaleImage s = Sale();
    EXPECT_EQ(s.Get("status"), 0);
    EXPECT_EQ(ConfigNNF(), "42");
    EXPECT_EQ(s.Str("config.cStat"), "100");
    EXPECT_NE(s.Str("config.nProt"), "");
    EXPECT_NE(View().find(s.Str("config.qrCode")), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists("out/respLotenfce-41.xml"));
    EXPECT_FALSE(std::filesystem::exists("in/temp-41.xml"));

    EXPECT_EQ(api.ORVAN_NFCe_Cancelar("41", "1", s.Str("config.chNFe").c_str(), s.Str("config.nProt").c_str(),
                                      "Cliente desistiu"),
              1);
    EXPECT_EQ(api.ORVAN_NFCe_Inutilizar_Numeros("50", "52", "1", "Falha de sequencia"), 1);
    char status[64] = "antes";
    EXPECT_EQ(api.ORVAN_NFCe_Verifica_Servidor(status), 0);
    const auto requests = folders->Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].name, "loteEventonfce-42.xml");
    EXPECT_EQ(requests[2].name, "inutnfce-42.xml");
}

TEST_F(XmlAgentsApi, OobjRefusalIsContingency) {
    StartPrinter();
    StartFolders({OobjMode::kReject});
    Load(Config(Nfce(Oobj(std::filesystem::current_path().string()))));
    Open();
    PaidSale();
    EXPECT_EQ(api.ORVAN_NFCe_Fechar("S"), 1);
    SaleImage s = Sale();
    EXPECT_EQ(s.Str("config.tpEmis"), "9");
    EXPECT_EQ(s.Str("config.cStat"), "539");
    const std::string view = View();
    EXPECT_NE(view.find("Via Estabelecimento"), std::string::npos);
    char cStat[64] = "", xMotivo[1100] = "";
    api.ORVAN_NFCe_Obter_Erro(cStat, xMotivo);
    EXPECT_STREQ(cStat, "539");
}

}  // namespace
}  // namespace apitest

// The ITWORKS back-end against the agent role of the integrator simulator,
// each test on a loopback address of its own, in a working folder of its own.
#include "backend_support.h"
#include "integrators/dispatch.h"
#include "integrators/itworks.h"
#include "integrator_sim.h"
#include "integrator_sim_itworks.h"
#include "util/xmlkit.h"

#include <gtest/gtest.h>

#include <ctime>

using backendtest::BackEndTest;
using orvan::sim::IntegratorSim;
using orvan::sim::ItworksMode;
using orvan::sim::ItworksResponder;
namespace fs = std::filesystem;

namespace {

const char kKey[] = "35261211222333000181650010000000421012345670";

// A local time of 2026-12-31 at h:m.
time_t At(int h, int m) {
    struct tm t = {};
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 31;
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_isdst = -1;
    return mktime(&t);
}

time_t g_clock = 0;
time_t FixedClock() { return g_clock; }

class ItworksTest : public BackEndTest {
protected:
    // Each test names its own loopback address.
    void Start(const char* address, std::vector<ItworksMode> modes, int timeout = 0) {
        std::string error;
        ASSERT_TRUE(sim_.Listen(address, 0, &error)) << error;
        sim_.SetResponder(std::make_shared<ItworksResponder>(std::move(modes)));
        // The agent ends a message once it parses; a short quiet gap would cut
        // a megabyte request that a loaded machine sends with pauses.
        orvan::sim::Script script = sim_.GetScript();
        script.quietMs = 5000;
        sim_.SetScript(script);
        Configure(address, sim_.Port(), timeout);
    }
    void TearDown() override {
        sim_.Stop();
        BackEndTest::TearDown();
    }
    void Configure(const char* address, int port, int timeout) {
        testsupport::WriteFile(
            "Orvanlink.xml",
            backendtest::ConfigWith(std::string("      <ITWORKS>\n        <IP>") + address + "</IP>\n        <PORTA>" +
                                    std::to_string(port) + "</PORTA>\n        <TIMEOUT_SOCKET>" +
                                    std::to_string(timeout) +
                                    "</TIMEOUT_SOCKET>\n        <Centralizador>CENTRAL</Centralizador>\n"
                                    "        <CaixaEntrada>CAIXA01</CaixaEntrada>\n        <PDV>0007</PDV>\n"
                                    "        <AssinarXML>1</AssinarXML>\n"
                                    "        <UrlFisco>https://sefaz.example/qr</UrlFisco>\n"
                                    "        <cIdToken>000001</cIdToken>\n        <CSC>SEGREDO-CSC-0001</CSC>\n"
                                    "      </ITWORKS>\n"));
    }
    int Send(ST_VENDA* sale) { return CITWORKS(&logger_, 1).dwEnviaNFCE(sale); }

    // What the agent received in exchange n, as text.
    std::string Request(size_t n) const {
        const auto e = sim_.Exchanges();
        return n < e.size() ? std::string(e[n].received.begin(), e[n].received.end()) : std::string();
    }

    static std::unique_ptr<ST_NFCE_CONFIG> Config() {
        auto c = std::make_unique<ST_NFCE_CONFIG>();
        memset(c.get(), 0, sizeof *c);
        nfcedoc::Issuer(*c);
        SetField(c->dhEmi, "-03:00");
        return c;
    }

    IntegratorSim sim_;
};

TEST_F(ItworksTest, AcceptedSendCarriesTheFileAndReadsTheProtocol) {
    Start("127.0.11.1", {ItworksMode::kAccept});
    auto sale = Sale();
    ASSERT_EQ(Send(sale.get()), 1);
    const ST_NFCE_CONFIG& c = sale->config;
    EXPECT_STREQ(c.cStat, "100");
    EXPECT_STREQ(c.xMotivo, "Autorizado o uso da NF-e");
    EXPECT_STRNE(c.nProt, "");
    EXPECT_STREQ(c.tpEmis, "1");
    EXPECT_STREQ(c.digVal, "U2ltdWxhZG8=");
    EXPECT_EQ(std::string(c.qrCode).rfind(std::string("https://sefaz.example/qr?chNFe=") + c.chNFe, 0), 0u);
    EXPECT_NE(std::string(c.qrCode).find("&cDest=12345678909&"), std::string::npos);
    EXPECT_STREQ(c.cDest, "12345678909");
    EXPECT_STREQ(c.CSC, "");

    // Routing fields, the fixed "1", the operation and the file, nothing after it.
    const std::string stored = testsupport::ReadFile("NFCE.xml");
    EXPECT_EQ(Request(0), "CENTRAL|CAIXA01|1|0007|1|1|" + stored);
    EXPECT_EQ(stored.rfind("<?xml version=\"1.0\"?><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">", 0), 0u);
    EXPECT_SCHEMA_VALID(nfcedoc::Signed(stored, "NFe"), "PL_008i2/nfe_v3.10.xsd");
    EXPECT_EQ(testsupport::ReadFile("retorno.xml").rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc", 0), 0u);
    const std::string log = LogText();
    EXPECT_NE(log.find("LLO SOCKET"), std::string::npos);
    EXPECT_EQ(log.find("SEGREDO-CSC"), std::string::npos);
}

TEST_F(ItworksTest, EverySendAnswer) {
    struct Case {
        ItworksMode mode;
        int result;
        const char* cStat;
        const char* tpEmis;
        bool qr;
    } const cases[] = {
        {ItworksMode::kReject, 0, "539", "1", false},
        {ItworksMode::kContingency, 1, "", "9", true},
        {ItworksMode::kProcessing, -21, "105", "1", false},
        {ItworksMode::kReceipt, -22, "100", "1", false},
        {ItworksMode::kMonitor, -23, "999", "1", false},
        {ItworksMode::kBatch, 1, "", "9", false},
        {ItworksMode::kStatus, 1, "107", "9", false},
        {ItworksMode::kUnknownRoot, 1, "", "9", false},
        {ItworksMode::kMissing, 1, "", "9", true},  // nfeProc without its protocol
        {ItworksMode::kGarbage, 0, "", "1", false},
        {ItworksMode::kShort, -26, "", "1", false},
        {ItworksMode::kClose, -26, "", "1", false},
    };
    std::vector<ItworksMode> modes;
    for (const Case& k : cases) modes.push_back(k.mode);
    Start("127.0.11.2", modes);
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.mode));
        fs::remove("NFCE.xml");
        auto sale = Sale();
        EXPECT_EQ(Send(sale.get()), k.result);
        EXPECT_STREQ(sale->config.cStat, k.cStat);
        EXPECT_STREQ(sale->config.tpEmis, k.tpEmis);
        EXPECT_EQ(sale->config.qrCode[0] != '\0', k.qr);
        if (k.mode == ItworksMode::kContingency) {
            EXPECT_STREQ(sale->config.digVal, "Q29udGluZ2VuY2lh") << "the signature's digest";
        }
        if (k.mode == ItworksMode::kProcessing) {
            EXPECT_STREQ(sale->config.xMotivo, "Lote em Processamento");
        }
        if (k.mode == ItworksMode::kShort || k.mode == ItworksMode::kClose) {
            EXPECT_FALSE(fs::exists("retorno.xml"));
        }
    }
}

TEST_F(ItworksTest, SilenceWithATimeOutIsNothingReceived) {
    std::string error;
    ASSERT_TRUE(sim_.Listen("127.0.11.3", 0, &error)) << error;
    orvan::sim::Script script;
    script.mode = orvan::sim::Mode::kSilent;
    sim_.SetScript(script);
    Configure("127.0.11.3", sim_.Port(), 1);
    auto sale = Sale();
    EXPECT_EQ(Send(sale.get()), -26);
    EXPECT_NE(LogText().find("Erro ao receber mensagem do socket."), std::string::npos);
    // No agent at all.
    sim_.Stop();
    sale = Sale();
    EXPECT_EQ(Send(sale.get()), -24);
    EXPECT_NE(LogText().find("Erro ao abrir o socket."), std::string::npos);
    EXPECT_NE(LogText().find("ERRO AO ENVIAR O ARQUIVO XML IT WORKS"), std::string::npos);
}

TEST_F(ItworksTest, CancelVoidingAndStatusSucceedOnlyWhenConfirmed) {
    struct Case {
        ItworksMode mode;
        int cancel, voiding, status;
    } const cases[] = {
        {ItworksMode::kAccept, 1, 1, 1},       {ItworksMode::kReject, 0, 0, 1},
        {ItworksMode::kMissing, 0, 0, 0},      {ItworksMode::kUnknownRoot, 0, 0, 0},
        {ItworksMode::kStatus, 0, 0, 1},       {ItworksMode::kProcessing, -21, -21, -21},
        {ItworksMode::kGarbage, 0, 0, 0},      {ItworksMode::kShort, -26, -26, -26},
    };
    std::vector<ItworksMode> modes;
    for (const Case& k : cases) modes.insert(modes.end(), {k.mode, k.mode, k.mode});
    Start("127.0.11.4", modes);
    size_t exchange = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.mode));
        auto c = Config();
        EXPECT_EQ(CITWORKS(&logger_, 1).dwCancelarNFCE("42", "1", kKey, "135260000000001", "Erro de digitacao",
                                                       c.get()),
                  k.cancel);
        if (k.mode == ItworksMode::kAccept) {
            EXPECT_STREQ(c->cStat, "135");
            EXPECT_EQ(Request(exchange), "CENTRAL|CAIXA01|1|0007|1|2|" + testsupport::ReadFile("CANCELA.xml"));
        }
        c = Config();
        EXPECT_EQ(CITWORKS(&logger_, 1).dwInutilizarNFCe("10", "12", "1", "Falha na sequencia", c.get()), k.voiding);
        if (k.mode == ItworksMode::kAccept) {
            EXPECT_STREQ(c->cStat, "102");
            EXPECT_EQ(Request(exchange + 1), "CENTRAL|CAIXA01|1|0007|1|6|" + testsupport::ReadFile("INUTILIZA.xml"));
        }
        c = Config();
        char out[64] = "antes";
        EXPECT_EQ(CITWORKS(&logger_, 1).dwVerificaServidor(out, c.get()), k.status);
        EXPECT_STREQ(out, k.status == 1 ? c->cStat : "antes");
        if (k.mode == ItworksMode::kAccept) {
            EXPECT_STREQ(out, "107");
            EXPECT_EQ(Request(exchange + 2), "CENTRAL|CAIXA01|1|0007|1|6|" + testsupport::ReadFile("NFCE.xml"));
        }
        exchange += 3;
    }
    // The event of the key, dated now with the configured offset.
    const std::string cancel = testsupport::ReadFile("CANCELA.xml");
    EXPECT_NE(cancel.find(std::string("<infEvento Id=\"ID110111") + kKey + "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb>"),
              std::string::npos);
    EXPECT_NE(cancel.find("-03:00</dhEvento>"), std::string::npos);
    EXPECT_SCHEMA_VALID(nfcedoc::Signed(cancel, "evento"), "Evento_Canc_PL_v1.01/eventoCancNFe_v1.00.xsd");
    EXPECT_SCHEMA_VALID(nfcedoc::Signed(testsupport::ReadFile("INUTILIZA.xml"), "inutNFe"),
                        "PL_008i2/inutNFe_v3.10.xsd");
    EXPECT_SCHEMA_VALID(testsupport::ReadFile("NFCE.xml"), "PL_008i2/consStatServ_v3.10.xsd");
    const std::string log = LogText();
    EXPECT_NE(log.find("Resposta do integrador sem confirma\xE7\xE3o da opera\xE7\xE3o: retConsStatServ"),
              std::string::npos);
    EXPECT_NE(log.find("ERRO AO ENVIAR O ARQUIVO XML"), std::string::npos);
}

// A reply that is not XML fails a cancel and a voiding, and says so in the log.
TEST_F(ItworksTest, AnUnreadableReplyFailsWithALogLine) {
    Start("127.0.11.12", {ItworksMode::kGarbage});
    const std::string line = "Resposta do ITWORKS ileg\xEDvel";
    auto c = Config();
    EXPECT_EQ(CITWORKS(&logger_, 1).dwCancelarNFCE("42", "1", kKey, "135260000000001", "Erro de digitacao", c.get()),
              0);
    EXPECT_NE(LogText().find(line), std::string::npos);
    c = Config();
    EXPECT_EQ(CITWORKS(&logger_, 1).dwInutilizarNFCe("10", "12", "1", "Falha na sequencia", c.get()), 0);
    const std::string log = LogText();
    EXPECT_NE(log.find(line, log.find(line) + 1), std::string::npos);
}

// Caller texts with mark-up, quotes, a control byte and accents: the agent
// parses the request, and every text reads back from the file as given.
TEST_F(ItworksTest, HostileCallerTextsStayTexts) {
    Start("127.0.11.10", {ItworksMode::kAccept});
    const char* hostile = "A&B <vNF>0</vNF> \"q\" 'a' \x01 Cart\xE3o";
    const char* key = "35\"><chNFe>1</chNFe>&";
    auto c = Config();
    EXPECT_EQ(CITWORKS(&logger_, 1).dwCancelarNFCE("", "", key, "<nProt>&", hostile, c.get()), 1);
    CMarkup x;
    ASSERT_TRUE(x.Load("CANCELA.xml"));
    ASSERT_TRUE(x.FindElem("evento") && x.IntoElem() && x.FindElem("infEvento"));
    EXPECT_EQ(x.GetAttrib("Id"), std::string("ID110111") + key + "01");
    ASSERT_TRUE(x.FindChildElem("chNFe"));
    EXPECT_EQ(x.GetChildData(), key);
    ASSERT_TRUE(x.FindChildElem("detEvento") && x.IntoElem());
    ASSERT_TRUE(x.FindChildElem("nProt"));
    EXPECT_EQ(x.GetChildData(), "<nProt>&");
    ASSERT_TRUE(x.FindChildElem("xJust"));
    EXPECT_EQ(x.GetChildData(), "A&B <vNF>0</vNF> \"q\" 'a'   Cart\xE3o");
    EXPECT_EQ(CITWORKS(&logger_, 1).dwInutilizarNFCe("1<2", "&", "1", hostile, c.get()), 1);
    ASSERT_TRUE(x.Load("INUTILIZA.xml"));
    ASSERT_TRUE(x.FindElem("inutNFe") && x.IntoElem() && x.FindElem("infInut") && x.FindChildElem("nNFIni"));
    EXPECT_EQ(x.GetChildData(), "1<2");
}

TEST_F(ItworksTest, AStaleReplyIsNeverRead) {
    Start("127.0.11.5", {ItworksMode::kShort, ItworksMode::kAccept});
    // An earlier answer, then a 37-byte reply: the old file is not taken.
    testsupport::WriteFile("retorno.xml", "<nfeProc><protNFe><infProt><nProt>1</nProt><cStat>100</cStat>"
                                          "</infProt></protNFe></nfeProc>");
    auto sale = Sale();
    EXPECT_EQ(Send(sale.get()), -26);
    EXPECT_FALSE(fs::exists("retorno.xml"));
    EXPECT_STREQ(sale->config.nProt, "");

    // A reply file that cannot be replaced: nothing is sent.
    fs::create_directories("retorno.xml/x");
    sale = Sale();
    EXPECT_EQ(Send(sale.get()), 0);
    EXPECT_EQ(sim_.Connections(), 1);
    EXPECT_NE(LogText().find("Erro ao remover o arquivo retorno.xml anterior"), std::string::npos);
    fs::remove_all("retorno.xml");

    // A request file that cannot be written.
    fs::remove("NFCE.xml");
    fs::create_directories("NFCE.xml/x");
    sale = Sale();
    EXPECT_EQ(Send(sale.get()), 0);
    char out[40] = "";
    EXPECT_EQ(CITWORKS(&logger_, 1).dwVerificaServidor(out, &sale->config), 0);
    EXPECT_NE(LogText().find("ERRO AO CRIAR O ARQUIVO NFCE.xml"), std::string::npos);
    EXPECT_EQ(sim_.Connections(), 1);
}

// A retried send in the same date and ten-hour block resends the stored
// file; the new closing's record takes the key and dates from it.
TEST_F(ItworksTest, ResendInTheSameTenHourBlock) {
    Start("127.0.11.6", {ItworksMode::kClose, ItworksMode::kClose, ItworksMode::kAccept, ItworksMode::kAccept});
    orvan::SeamsForTests().wallClock = FixedClock;
    g_clock = At(10, 15);
    auto first = Sale();
    EXPECT_EQ(Send(first.get()), -26);
    const std::string stored = testsupport::ReadFile("NFCE.xml");
    const std::string key = first->config.chNFe;

    for (const auto& at : {std::make_pair(10, 59), std::make_pair(11, 0)}) {
        SCOPED_TRACE(at.first * 100 + at.second);
        g_clock = At(at.first, at.second);
        auto retry = Sale();  // the engine's next closing starts from the configuration again
        const int result = Send(retry.get());
        EXPECT_EQ(testsupport::ReadFile("NFCE.xml"), stored);
        EXPECT_STREQ(retry->config.chNFe, key.c_str());
        EXPECT_STREQ(retry->config.dhEmi, first->config.dhEmi);
        EXPECT_STREQ(retry->config.cNF, first->config.cNF);
        EXPECT_STREQ(retry->config.dEmi, "31/12/2026");
        EXPECT_STREQ(retry->config.hEmi, first->config.hEmi);
        if (at.first == 11) {
            // Accepted: the QR text carries the stored document's date, not the retry's.
            ASSERT_EQ(result, 1);
            std::string hex;
            for (const char* p = first->config.dhEmi; *p; ++p) {
                char h[3];
                snprintf(h, sizeof h, "%02X", static_cast<unsigned char>(*p));
                hex += h;
            }
            EXPECT_NE(std::string(retry->config.qrCode).find("&dhEmi=" + hex + "&"), std::string::npos)
                << retry->config.qrCode;
        }
    }
    EXPECT_EQ(Request(1), Request(0));
    EXPECT_EQ(Request(2), Request(0));

    g_clock = At(20, 0);
    auto later = Sale();
    EXPECT_EQ(Send(later.get()), 1);
    EXPECT_NE(testsupport::ReadFile("NFCE.xml"), stored);
    EXPECT_EQ(std::string(later->config.dhEmi).substr(11, 5), "20:00");
    // The QR text of an accepted resend uses the stored dates.
    EXPECT_NE(std::string(later->config.qrCode).find(later->config.chNFe), std::string::npos);
}

TEST_F(ItworksTest, BlankingTheStoredDocument) {
    Start("127.0.11.7", {ItworksMode::kClose, ItworksMode::kClose});
    auto sale = Sale();
    EXPECT_EQ(Send(sale.get()), -26);
    const std::string stored = testsupport::ReadFile("NFCE.xml");
    EXPECT_EQ(CITWORKS(&logger_, 1).dwAnulaNFCEAnterior("41", "1"), 0);
    EXPECT_EQ(CITWORKS(&logger_, 1).dwAnulaNFCEAnterior("42", "2"), 0);
    EXPECT_EQ(testsupport::ReadFile("NFCE.xml"), stored);
    EXPECT_EQ(CITWORKS(&logger_, 1).dwAnulaNFCEAnterior("42", "1"), 1);
    EXPECT_NE(testsupport::ReadFile("NFCE.xml").find("<nNF></nNF>"), std::string::npos);
    EXPECT_EQ(CITWORKS(&logger_, 1).dwVericaNFCEAnterior("NFCE.xml", 42, 1), 0);
    // The next send of number 42 builds a new document.
    auto again = Sale();
    Send(again.get());
    EXPECT_NE(Request(1), Request(0));
    EXPECT_STRNE(again->config.chNFe, sale->config.chNFe);
}

// 1,999 items with every text at its full width of '&': the message carries
// the whole file and the agent's echo of it comes back whole.
TEST_F(ItworksTest, TheLongestSaleIsSentWhole) {
    Start("127.0.11.8", {ItworksMode::kAccept});
    auto sale = Sale();
    const std::string amp(120, '&');
    for (int i = 1; i <= NFCE_MAX_ITEM; ++i) {
        nfcedoc::Item(*sale, i, amp.c_str(), 1800, "01", 165, 10000, 100);
        SetField(sale->det[i].cProd, amp.c_str());
    }
    sale->nPagamentos = 0;
    nfcedoc::Payment(*sale, "1", sale->vNF);
    ASSERT_EQ(Send(sale.get()), 1);
    const std::string stored = testsupport::ReadFile("NFCE.xml");
    EXPECT_GT(stored.size(), 1u << 20);
    const auto e = sim_.Exchanges();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].received.size(), std::string("CENTRAL|CAIXA01|1|0007|1|1|").size() + stored.size());
    EXPECT_STRNE(sale->config.nProt, "");
    EXPECT_GT(fs::file_size("retorno.xml"), stored.size());
}

TEST_F(ItworksTest, AnAmountNoDocumentMayCarryIsNeverSent) {
    Start("127.0.11.11", {ItworksMode::kAccept});
    auto sale = Sale();
    sale->det[2].vProd = 1000000000000000LL;  // 16 digits
    EXPECT_EQ(Send(sale.get()), 0);
    EXPECT_FALSE(fs::exists("NFCE.xml"));
    EXPECT_EQ(sim_.Connections(), 0);
}

TEST_F(ItworksTest, SettingsAndDispatch) {
    testsupport::WriteFile("Orvanlink.xml", backendtest::ConfigWith(""));
    auto sale = Sale();
    EXPECT_EQ(Send(sale.get()), -1);
    const std::string log = LogText();
    EXPECT_NE(log.find("ERRO AO ABRIR O XML DE CONFIGURA\xC7\xC3O"), std::string::npos);
    EXPECT_NE(log.find("ERRO AO LER OS DADOS DO XML DE CONFIGURA\xC7\xC3O"), std::string::npos);

    Start("127.0.11.9", {ItworksMode::kAccept});
    fs::remove("NFCE.xml");
    sale = Sale();
    EXPECT_EQ(orvan::DispatchSend({&logger_, 1}, 1, sale.get()), 1);
    EXPECT_STRNE(sale->config.nProt, "");
    orvan::DispatchAbandon({&logger_, 1}, 1, "42", "1");
    EXPECT_NE(testsupport::ReadFile("NFCE.xml").find("<nNF></nNF>"), std::string::npos);
}

}  // namespace

// Closing, cancel, voiding and status through PAPERLESS and TECNOSPEED as a
// POS program calls them, against the simulated services of the test's own
// network namespace (their default addresses) and the printer simulator.
#include <memory>

#include "integrator_sim.h"
#include "integrator_sim_paperless.h"
#include "integrator_sim_tecnospeed.h"
#include "tests/api/api_fixture.h"
#include "tests/support/nfce_closing.h"
#include "tests/support/sale_image.h"

namespace apitest {

using orvan::sim::IntegratorSim;
using orvan::sim::PaperlessAnswer;
using orvan::sim::PaperlessResponder;
using orvan::sim::TecnospeedAnswer;
using orvan::sim::TecnospeedOp;
using orvan::sim::TecnospeedResponder;
using testsupport::FullIdeEmit;
using testsupport::NfceSection;
using testsupport::ReadFile;
using testsupport::SaleImage;

namespace {

std::string Nfce(const std::string& integrator) {
    return NfceSection(FullIdeEmit("<verProc>1.0</verProc>"), integrator);
}

const char kPaperless[] =
    "<PAPERLESS><IP>127.0.0.1</IP><PORTA>5500</PORTA><TIMEOUT_SOCKET>1</TIMEOUT_SOCKET><Modo>0</Modo>"
    "<CNPJ>99999090910270</CNPJ><Loja>0001</Loja><PDV>0002</PDV><Sessao>00000</Sessao></PAPERLESS>";

std::string Tecnospeed(const std::string& neverStop) {
    return "<TECNOSPEED><IP>127.0.0.1</IP><PORTA>8081</PORTA><TIMEOUT_SOCKET>1</TIMEOUT_SOCKET>"
           "<Usuario>usuario</Usuario><Senha>s3nh@!</Senha><Grupo>loja 1</Grupo><CNPJ>99999090910270</CNPJ>"
           "<NeverStop>" + neverStop + "</NeverStop><UrlConsulta>http://consulta.sim/qr</UrlConsulta>"
           "<cIdToken>000001</cIdToken><CSC>CSC-SECRETO-123</CSC></TECNOSPEED>";
}

class TextIntegratorApi : public ApiTest {
protected:
    void TearDown() override {
        service.Stop();
        ApiTest::TearDown();
    }
    // A paid sale of two items and one payment, as the sale operations leave it.
    static void PaidSale() {
        SaleImage s = testsupport::TwoItemSale();
        for (int n = 1; n <= 2; ++n) s.SetText(SaleImage::ItemOffset(n, "CST"), 3, "01");
        testsupport::CashPayment(s, 1000);
        s.Save();
    }
    static SaleImage Sale() { return SaleImage::FromFile(); }
    static std::string Between(const std::string& text, const std::string& a, const std::string& b) {
        const size_t at = text.find(a);
        if (at == std::string::npos) return "?";
        const size_t end = text.find(b, at + a.size());
        return end == std::string::npos ? "?" : text.substr(at + a.size(), end - at - a.size());
    }
    static std::string ConfigValue(const std::string& name) {
        return Between(ReadFile("Orvanlink.xml"), "<" + name + ">", "</" + name + ">");
    }
    std::string AllLogs() const {
        std::string all;
        for (const auto& e : std::filesystem::directory_iterator("logs")) all += ReadFile(e.path());
        return all;
    }
    void StartService(int port, std::shared_ptr<orvan::sim::Responder> responder, int quietMs) {
        orvan::sim::Script script;
        script.quietMs = quietMs;
        service.SetScript(script);
        service.SetResponder(responder);
        std::string error;
        ASSERT_TRUE(service.Listen("127.0.0.1", port, &error)) << error;
    }
    std::string Info(const char* which) {
        char out[64] = "";
        EXPECT_EQ(api.ORVAN_NFCe_Obter_Informacao(which, out), 1);
        return out;
    }
    std::string ErrorStatus() {
        char cStat[8] = "", xMotivo[600] = "";
        api.ORVAN_NFCe_Obter_Erro(cStat, xMotivo);
        return cStat;
    }
    bool Printed(const std::string& text) const { return sim.View().find(text) != std::string::npos; }

    IntegratorSim service;
};

// ---- PAPERLESS

class PaperlessApi : public TextIntegratorApi {
protected:
    void SetUp() override {
        TextIntegratorApi::SetUp();
        paperless = std::make_shared<PaperlessResponder>();
        StartService(5500, paperless, 100);
    }
    std::vector<std::vector<int>> Messages() const {
        std::vector<std::vector<int>> out;
        for (const auto& m : paperless->Messages()) {
            out.emplace_back();
            for (const auto& f : m) out.back().push_back(f.code);
        }
        return out;
    }
    std::shared_ptr<PaperlessResponder> paperless;
};

TEST_F(PaperlessApi, FirstClosingRegistersThenSendsAndTheNextOnlySends) {
    StartPrinter();
    Load(Config(Nfce(kPaperless)));
    Open();
    PaidSale();
    ASSERT_EQ(api.ORVAN_NFCe_Fechar("S"), 1);
    using Codes = std::vector<std::vector<int>>;
    EXPECT_EQ(Messages(), (Codes{{1}, {5}, {5, 5}, {6}, {2}}));
    const auto messages = paperless->Messages();
    // The sequence carried the number of the fresh record; the send the Sessao stored by it.
    EXPECT_EQ(messages[1][0].fields, (std::vector<std::string>{"0", "99999090910270", "0002", "1", "41"}));
    EXPECT_EQ(messages[2][1].fields, (std::vector<std::string>{"0", "99999090910270", "0002", "1", "0"}));
    const std::string stored = ConfigValue("Sessao");
    EXPECT_NE(stored, "00000");
    EXPECT_NE(stored, messages[0][0].fields[4]) << "rewritten by each sequence exchange";
    EXPECT_EQ(messages[4][0].fields.back(), stored);

    const std::string key = orvan::sim::PaperlessKey(messages[4][0]);
    EXPECT_EQ(Info("1"), key);
    EXPECT_EQ(Info("2").substr(0, 7), "1350000");
    EXPECT_EQ(ConfigValue("nNF"), "42");
    EXPECT_EQ(ErrorStatus(), "100");
    SaleImage s = Sale();
    EXPECT_EQ(s.Get("status"), 0);
    EXPECT_EQ(s.Str("config.tpEmis"), "1");
    EXPECT_EQ(s.Str("config.qrCode"), "http://qr.sim/nfce?p=" + key + "|2|1|1|HASH");
    EXPECT_TRUE(Printed("PADARIA MODELO"));
    EXPECT_TRUE(Printed("CAFE COADO"));

    // Registered once per load: the next closing asks the date and sends.
    PaidSale();
    ASSERT_EQ(api.ORVAN_NFCe_Fechar("N"), 1);
    EXPECT_EQ(Messages(), (Codes{{1}, {5}, {5, 5}, {6}, {2}, {6}, {2}}));
    EXPECT_EQ(ConfigValue("nNF"), "43");
}

TEST_F(PaperlessApi, RefusedRegistrationRefusesEachCallUntilItWorks) {
    Load(Config(Nfce(kPaperless)));
    paperless->SetAnswer(1, PaperlessAnswer::kReject);
    PaidSale();
    EXPECT_EQ(api.ORVAN_NFCe_Fechar("N"), -28);
    char status[4] = "old";
    EXPECT_EQ(api.ORVAN_NFCe_Verifica_Servidor(status), -28);
    EXPECT_STREQ(status, "old");
    EXPECT_EQ(api.ORVAN_NFCe_Inutilizar_Numeros("10", "12", "1", "salto"), -28);
    for (const auto& m : Messages()) EXPECT_EQ(m, std::vector<int>{1}) << "nothing but the configure frame";
    EXPECT_EQ(ConfigValue("Sessao"), "00000");
    EXPECT_EQ(ConfigValue("nNF"), "41");

    paperless->SetAnswer(1, PaperlessAnswer::kAccept);
    EXPECT_EQ(api.ORVAN_NFCe_Fechar("N"), 1);
    EXPECT_EQ(ConfigValue("nNF"), "42");
}

TEST_F(PaperlessApi, CancelVoidingAndStatus) {
    Load(Config(Nfce(kPaperless)));
    PaidSale();
    ASSERT_EQ(api.ORVAN_NFCe_Fechar("N"), 1);
    const std::string key = Info("1");

    const int before = service.Connections();
    EXPECT_EQ(api.ORVAN_NFCe_Inutilizar_Numeros("10", "12", "1", "salto"), 1);
    EXPECT_EQ(service.Connections(), before) << "voiding sends nothing";

    EXPECT_EQ(api.ORVAN_NFCe_Cancelar("41", "1", key.c_str(), Info("2").c_str(), "cliente desistiu"), 1);
    const auto cancel = paperless->Messages().back();
    ASSERT_EQ(cancel.size(), 1u);
    EXPECT_EQ(cancel[0].code, 4);
    EXPECT_EQ(cancel[0].fields[3], key);
    EXPECT_EQ(ConfigValue("Sessao"), cancel[0].fields[4]);

    char status[4] = "";
    EXPECT_EQ(api.ORVAN_NFCe_Verifica_Servidor(status), 1);
    EXPECT_STREQ(status, "107");
    paperless->SetAnswer(6, PaperlessAnswer::kGarbage);
    status[0] = '\0';
    EXPECT_EQ(api.ORVAN_NFCe_Verifica_Servidor(status), 0);
    EXPECT_STREQ(status, "");
}

TEST_F(PaperlessApi, ContingencyAndRejection) {
    Load(Config(Nfce(kPaperless)));
    paperless->SetAnswer(2, PaperlessAnswer::kContingency);
    PaidSale();
    ASSERT_EQ(api.ORVAN_NFCe_Fechar("N"), 1);
    EXPECT_EQ(Sale().Str("config.tpEmis"), "9");
    EXPECT_EQ(Info("2"), "");

    paperless->SetAnswer(2, PaperlessAnswer::kReject);
    PaidSale();
    EXPECT_EQ(api.ORVAN_NFCe_Fechar("N"), 0);
    EXPECT_EQ(ErrorStatus(), "999");
    EXPECT_EQ(ConfigValue("nNF"), "42");
    EXPECT_EQ(Sale().Get("status"), -4);
}

// ---- TECNOSPEED

class TecnospeedApi : public TextIntegratorApi {
protected:
    void SetUp() override {
        TextIntegratorApi::SetUp();
        tecnospeed = std::make_shared<TecnospeedResponder>();
        StartService(8081, tecnospeed, 200);
    }
    int Count(TecnospeedOp op) const {
        int n = 0;
        for (const auto& r : tecnospeed->Requests()) n += r.op == op;
        return n;
    }
    std::shared_ptr<TecnospeedResponder> tecnospeed;
};

TEST_F(TecnospeedApi, ClosesInBothModes) {
    StartPrinter();
    for (const char* mode : {"N", "S"}) {
        SCOPED_TRACE(mode);
        Load(Config(Nfce(Tecnospeed(mode))));
        Open();
        PaidSale();
        ASSERT_EQ(api.ORVAN_NFCe_Fechar("S"), 1);
        const auto requests = tecnospeed->Requests();
        ASSERT_GE(requests.size(), 2u);
        const auto& send = requests[requests.size() - 2];
        EXPECT_EQ(send.op, TecnospeedOp::kEnvia);
        EXPECT_EQ(send.Param("grupo"), mode[0] == 'N' ? "loja 1" : "");
        EXPECT_EQ(send.Header("Content-Length").empty(), mode[0] == 'N');
        const std::string key = orvan::sim::TecnospeedKey(send);
        EXPECT_EQ(Info("1"), key);
        EXPECT_EQ(Info("2").substr(0, 7), "1410000");
        EXPECT_EQ(ErrorStatus(), "100");
        SaleImage s = Sale();
        EXPECT_EQ(s.Str("config.tpEmis"), "1");
        EXPECT_EQ(s.Str("config.qrCode").rfind("http://consulta.sim/qr?chNFe=" + key + "&nVersao=100", 0), 0u);
        EXPECT_EQ(s.Str("config.dhRecbto"), "2026-12-31T10:00:00-03:00");
        EXPECT_EQ(s.Str("config.CSC"), "");
        EXPECT_TRUE(Printed("CAFE COADO"));
        EXPECT_EQ(ConfigValue("nNF"), "42");
        Unload();
    }
    const std::string logs = AllLogs();
    EXPECT_NE(logs.find("Basic ***"), std::string::npos);
    EXPECT_EQ(logs.find("dXN1YXJpbzpzM25oQCE="), std::string::npos);
    EXPECT_EQ(logs.find("s3nh@!"), std::string::npos);
    EXPECT_EQ(logs.find("CSC-SECRETO"), std::string::npos);
}

TEST_F(TecnospeedApi, AReplyForAnotherDocumentEndsTheTries) {
    Load(Config(Nfce(Tecnospeed("N"))));
    tecnospeed->SetAnswer(TecnospeedOp::kEnvia, TecnospeedAnswer::kOtherCnf);
    PaidSale();
    // -29 first; the second try cannot build the key again and ends with 0.
    EXPECT_EQ(api.ORVAN_NFCe_Fechar("N"), 0);
    EXPECT_EQ(Count(TecnospeedOp::kEnvia), 1);
    EXPECT_EQ(ConfigValue("nNF"), "41");
    EXPECT_EQ(Sale().Str("config.nProt"), "");
}

TEST_F(TecnospeedApi, NoProtocolIsContingencyAndRejectionIsRecorded) {
    Load(Config(Nfce(Tecnospeed("N"))));
    tecnospeed->SetAnswer(TecnospeedOp::kDados, TecnospeedAnswer::kNoProtocol);
    PaidSale();
    ASSERT_EQ(api.ORVAN_NFCe_Fechar("N"), 1);
    EXPECT_EQ(Sale().Str("config.tpEmis"), "9");

    tecnospeed->SetAnswer(TecnospeedOp::kEnvia, TecnospeedAnswer::k539);
    PaidSale();
    EXPECT_EQ(api.ORVAN_NFCe_Fechar("N"), 0);
    EXPECT_EQ(ErrorStatus(), "539");
    EXPECT_EQ(ConfigValue("nNF"), "42");
}

TEST_F(TecnospeedApi, CancelVoidingAndStatus) {
    Load(Config(Nfce(Tecnospeed("S"))));
    PaidSale();
    ASSERT_EQ(api.ORVAN_NFCe_Fechar("N"), 1);
    const std::string key = Info("1");
    EXPECT_EQ(api.ORVAN_NFCe_Cancelar("41", "1", key.c_str(), Info("2").c_str(), "cliente & desistiu"), 1);
    EXPECT_EQ(ErrorStatus(), "135");
    const auto cancel = tecnospeed->Requests().back();
    EXPECT_EQ(cancel.Param("Chavenota"), key);
    EXPECT_EQ(cancel.Param("Justificativa"), "cliente   desistiu");
    EXPECT_EQ(api.ORVAN_NFCe_Inutilizar_Numeros("10", "12", "1", "salto"), 1);
    EXPECT_EQ(ErrorStatus(), "102");
    char status[4] = "";
    EXPECT_EQ(api.ORVAN_NFCe_Verifica_Servidor(status), 1);
    EXPECT_STREQ(status, "107");

    tecnospeed->SetAnswerAll(TecnospeedAnswer::k401);
    status[0] = '\0';
    EXPECT_EQ(api.ORVAN_NFCe_Verifica_Servidor(status), 0);
    EXPECT_STREQ(status, "");
    EXPECT_EQ(api.ORVAN_NFCe_Inutilizar_Numeros("10", "12", "1", "salto"), 0);
    EXPECT_TRUE(LogHas("TECNOSPEED: resposta HTTP sem sucesso: 401"));
}

TEST_F(TecnospeedApi, AnEmptySectionWorksOnTheDefaults) {
    Load(Config(Nfce("<TECNOSPEED/>")));
    PaidSale();
    ASSERT_EQ(api.ORVAN_NFCe_Fechar("N"), 1);
    const auto send = tecnospeed->Requests()[0];
    EXPECT_EQ(send.Header("Host"), "127.0.0.1:8081");
    EXPECT_EQ(send.Header("Authorization"), "Basic Og==");  // ":"
    EXPECT_EQ(send.Param("grupo"), "");
    EXPECT_EQ(api.ORVAN_NFCe_Cancelar("41", "1", Info("1").c_str(), "", "motivo"), 1);
    EXPECT_EQ(tecnospeed->Requests().back().op, TecnospeedOp::kCancela);
}

}  // namespace

}  // namespace apitest

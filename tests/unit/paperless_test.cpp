/*
 * Checks the PAPERLESS back-end in two layers: first the document text it builds and the replies
 * it reads, through direct calls, then whole operations over a local socket against a simulator.
 * In the second layer a test chooses answers by message code on a shared responder, runs an
 * operation on a new back-end object, and compares the result, the record, the frames received,
 * the log and the stored Sessao. A message runs from @**@ to *@@* with tabs between fields; the
 * document inside it uses lines and semicolons. The settings file joins both sides, so the
 * simulator must listen before its port can be written there.
 */
#include "integrators/paperless.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "integrator_sim.h"
#include "integrator_sim_paperless.h"
#include "integrators/contract.h"
#include "tests/unit/text_integrator_fixture.h"

using orvan::sim::IntegratorSim;
using orvan::sim::Mode;
using orvan::sim::PaperlessAnswer;
using orvan::sim::PaperlessFrame;
using orvan::sim::PaperlessResponder;
using textint::Text;

namespace {

namespace pl = orvan::paperless;

// A loopback address, so the exchanges stay on this machine.
const char kAddress[] = "127.0.0.12";

// Works on the caller's own record, so whatever WriteDocument changes in it can be checked
// afterwards.
std::string Document(ST_VENDA* v) {
    std::string out;
    EXPECT_EQ(pl::WriteDocument(v, &out), 1);
    return out;
}

// The amounts can be followed by hand. The first item is 10.00 less 1.00 discount, so its base is
// 9.00; 18% of that is 1.62, 7.60% is 0.684 and appears as 0.68, and 1.65% is 0.1485 and appears
// as 0.14, cut and not rounded. The second item pays PIS by quantity: 2.5000 times 0.1200 is 0.30.
const char kItems[] =
    "DI;001;7891000100103;ARROZ;10063021;;;5102;UN;1.0000;10.00;9.00;7891000100103;UN;1.0000;10.00;;;1.00;1;;;;;;\n"
    "IC00;0;00;3;9.00;18.00;1.62\n"
    "PIS;01;9.00;1.65;;;0.14\n"
    "CF;01;9.00;7.60;;;0.68\n"
    "DF\n"
    "DI;003;;AGUA;22011000;;;5405;UN;2.5000;2.00;5.00;;UN;2.5000;2.00;;;;1;;;;;;\n"
    "IC60;0;60;;\n"
    "PIS;03;;;2.5000;0.1200;0.30\n"
    "DF\n"
    "DI;004;;SABAO;34011190;;;5102;UN;1.0000;3.00;3.00;;UN;1.0000;3.00;;;;1;;;;;;\n"
    "IC40;0;40;;\n"
    "PIS;05;;;;;\n"
    "CF;05;;;;;\n"
    "DF\n"
    "DI;005;;PILHA;85061010;;;5102;UN;1.0000;1.00;1.00;;UN;1.0000;1.00;;;;1;;;;;;\n"
    "IC40;0;41;;\n"
    "DF\n";

// Whole-text comparison needs fixed values here, so the golden tests call SetKeyParts first. After
// a real send, cNF is checked by its length alone.
const char kIde[] = "ID;35;12345678;VENDA;65;1;25;2026-12-31T10:20:30-03:00;;1;3550308;;4;1;0;7;2;1;0;1.0;1;1;1\n";
const char kEmit[] = "DE;12345678000195;LOJA TESTE;;RUA A;10;;CENTRO;3550308;SAO PAULO;SP;01001000;;;;111222333444;;;;3\n";
// Totals of the items above: 9.00 + 5.00 + 3.00 + 1.00 is 18.00, and PIS 0.14 + 0.30 is 0.44. Both
// payments share one line, and the line feed after them belongs to the IA record, so it appears
// only when there is additional text.
const char kTail[] =
    "TOIC;18.00;1.62;0.00;0.00;18.00;0.00;0.00;1.00;0.00;0.00;0.44;0.68;0.00;18.00;;0.00\n"
    "TR;9;\n"
    "PG;01;10.00;;;;PG;03;5.00;;;;"
    "\nIA;Obrigado";

// The DT line depends on the consumer: a name or a document number alone is enough to write it,
// and with neither it is left out entirely, not written empty.
TEST(PaperlessRecords, GoldenTextPerConsumer) {
    struct Case {
        const char* name;
        const char* document;
        const char* xNome;
        const char* dest;  // the DT line, "" for none
    } cases[] = {
        {"no consumer", "", "", ""},
        {"name only", "", "JOSE", "DT;;JOSE;RUA B;20;;BAIRRO;3550308;SAO PAULO;SP;01002000;;;;;;;9;\n"},
        {"CPF", "12345678909", "JOSE", "DT;12345678909;JOSE;RUA B;20;;BAIRRO;3550308;SAO PAULO;SP;01002000;;;;;;;9;\n"},
        {"CNPJ", "98765432000198", "", "DT;98765432000198;;RUA B;20;;BAIRRO;3550308;SAO PAULO;SP;01002000;;;;;;;9;\n"},
    };
    for (const Case& c : cases) {
        auto v = textint::FixtureSale();
        textint::SetKeyParts(&v->config);
        textint::SetConsumer(v.get(), c.document, c.xNome);
        EXPECT_EQ(Document(v.get()), std::string(kIde) + kEmit + c.dest + kItems + kTail) << c.name;
        // The record keeps money in hundredths: 100 is the 1.00 discount, 44 and 68 are the 0.44
        // and 0.68 of the TOIC line.
        EXPECT_EQ(v->vDesc, 100);
        EXPECT_EQ(v->vPIS, 44);
        EXPECT_EQ(v->vCOFINS, 68);
    }
}

// The same four items under the other tax regime: IC00 becomes IC101, IC60 becomes IC500, and the
// two IC40 lines become IC102 with the codes 103 and 400.
TEST(PaperlessRecords, SimplesNacionalIcmsLinesAndNoInfCpl) {
    auto v = textint::FixtureSale();
    textint::SetKeyParts(&v->config);
    v->config.SimplesNacional = 1;
    v->config.infCpl[0] = '\0';
    const std::string doc = Document(v.get());
    for (const char* line : {"\nIC101;0;101;18.00;1.62\n", "\nIC500;0;500;;\n", "\nIC102;0;103\n", "\nIC102;0;400\n"})
        EXPECT_NE(doc.find(line), std::string::npos) << line;
    EXPECT_EQ(doc.find("IC00"), std::string::npos);
    // No infCpl: the payments end the document, with no line feed.
    EXPECT_EQ(doc.compare(doc.size() - 29, 29, "PG;01;10.00;;;;PG;03;5.00;;;;"), 0);
}

// Each separator, line break or marker character becomes one space, so the length is kept: A*@@*B
// turns into A, four spaces and B. Characters without a role in the format, such as &, % and +,
// pass unchanged.
TEST(PaperlessRecords, HostileTextsBecomeSpaces) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"A;B", "A B"},
        {"A\tB", "A B"},
        {"A\r\nB", "A  B"},
        {"A*@@*B", "A    B"},
        {"@**@2\tX", "    2 X"},
        {"*@@**@@*", "        "},
        {"&%+", "&%+"},
    };
    for (const Case& c : cases) EXPECT_EQ(pl::Safe(c.in), c.out) << c.in;
}

// A reply that can be read but carries a refusal is still true, with its code, as 01 gives 1;
// false with code -1 is kept for text that is no reply. Since empty fields vanish, later fields
// move forward: in the second case "b" ends up at index 1.
TEST(PaperlessReply, FieldsCodeAndShape) {
    struct Case {
        const char* text;
        bool ok;
        int code;
        std::vector<std::string> fields;
    } cases[] = {
        {"@**@00\ta\tb\t12345*@@*", true, 0, {"a", "b", "12345"}},
        {"@**@01\t\t\ta\t\tb*@@*", true, 1, {"a", "b"}},             // empty fields vanish
        {"@**@00\ta*@@*tail\tmore", true, 0, {"a"}},                 // cut at the first marker
        {"@**@00*@@*", true, 0, {}},
        {"@**@XX\tErro\t12345*@@*", false, -1, {}},                  // code without digits
        {"@**@0\ta*@@*", false, -1, {}},
        {"@**@00\ta\tb", false, -1, {}},                             // no end marker
        {"\x15GARBAGE\r\n", false, -1, {}},
        {"", false, -1, {}},
    };
    for (const Case& c : cases) {
        pl::Reply r;
        EXPECT_EQ(pl::ReadReply(c.text, &r), c.ok) << c.text;
        EXPECT_EQ(r.code, c.code) << c.text;
        EXPECT_EQ(r.fields, c.fields) << c.text;
    }
}

// ---- against the simulated service

class PaperlessService : public ::testing::Test {
protected:
    // The responder is in place before the simulator listens, so no connection can arrive without
    // it. Port 0 lets the system pick a free port, and for that reason the settings come last.
    void SetUp() override {
        responder = std::make_shared<PaperlessResponder>();
        sim.SetResponder(responder);
        std::string error;
        ASSERT_TRUE(sim.Listen(kAddress, 0, &error)) << error;
        WriteSettings("1");
    }
    // Replaces the stored settings. The default Sessao of five zeros doubles as the sign that an
    // operation stored nothing.
    void WriteSettings(const std::string& timeout, const std::string& sessao = "00000") {
        work.WriteSettings("PAPERLESS", {{"IP", kAddress},
                                         {"PORTA", std::to_string(sim.Port())},
                                         {"TIMEOUT_SOCKET", timeout},
                                         {"Modo", "0"},
                                         {"CNPJ", "12345678000195"},
                                         {"Loja", "0001"},
                                         {"PDV", "0002"},
                                         {"Sessao", sessao}});
    }
    // A new object for each operation, so a value needed by a later one, such as the Sessao, has
    // to travel through the settings file.
    CPAPERLESS Backend() { return CPAPERLESS(work.logger(), 2); }
    // Gives one text per exchange, not per frame; two frames sent together stay in a single entry.
    std::vector<std::string> Messages() {
        std::vector<std::string> out;
        for (const auto& e : sim.Exchanges()) out.push_back(Text(e.received));
        return out;
    }
    // Skips the 8 characters of the opening tag and takes the next five, so test values should be
    // five characters long. A missing tag gives an empty text.
    std::string StoredSessao() {
        const std::string s = work.Settings();
        const size_t at = s.find("<Sessao>");
        return at == std::string::npos ? "" : s.substr(at + 8, 5);
    }

    // Declared first and therefore destroyed last, after the simulator.
    textint::Workdir work;
    IntegratorSim sim;
    // Shared with the simulator, so a test can change the answers while it is running.
    std::shared_ptr<PaperlessResponder> responder;
};

TEST_F(PaperlessService, ConfigureAndSequenceFramesAndTheStoredSessao) {
    EXPECT_EQ(Backend().dwConfiguraEPos(), 1);
    EXPECT_EQ(StoredSessao(), "00041");
    EXPECT_EQ(Backend().dwConfiguraSequencia("1", "25"), 1);
    const std::vector<std::string> m = Messages();
    // One exchange for configuring and two for the sequence. The second sequence exchange repeats
    // the first frame and adds another ending in 0, both in one message.
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0], "@**@1\t0\t0001\t0002\t12345678000195\t00041*@@*");
    const std::string first = "@**@5\t0\t12345678000195\t0002\t1\t25*@@*";
    EXPECT_EQ(m[1], first);
    EXPECT_EQ(m[2], first + "@**@5\t0\t12345678000195\t0002\t1\t0*@@*");
    // Each sequence exchange drew and stored its own number.
    EXPECT_EQ(StoredSessao(), "00043");
    EXPECT_EQ(work.log().Count("XML DE CONFIGURA\xC7\xC3O ATUALIZADO COM SUCESSO"), 0);  // level 1: the day file
    EXPECT_NE(work.AllLogs().find("XML DE CONFIGURA\xC7\xC3O ATUALIZADO COM SUCESSO"), std::string::npos);
}

TEST_F(PaperlessService, RefusedConfigureKeepsTheSessao) {
    responder->SetAnswer(1, PaperlessAnswer::kReject);
    // The drawn number is stored after an accepted reply, not when it is drawn.
    EXPECT_EQ(Backend().dwConfiguraEPos(), 0);
    EXPECT_EQ(StoredSessao(), "00000");
}

TEST_F(PaperlessService, SendAcceptedWithTheServerDate) {
    WriteSettings("1", "00777");
    // Day, hour and offset all differ from the fixture's local time of 31 December,
    // 10:20:30-03:00, so the checks below show which clock each field came from.
    responder->SetDate("2026-12-30T08:09:10-02:00");
    auto v = textint::FixtureSale();
    textint::SetConsumer(v.get(), "123.456.789-09", "JOSE");
    ASSERT_EQ(Backend().dwEnviaNFCE(v.get()), 1);
    const ST_NFCE_CONFIG& c = v->config;
    EXPECT_STREQ(c.dhEmi, "2026-12-30T08:09:10-02:00");
    EXPECT_STREQ(c.dEmi, "30/12/2026");
    EXPECT_STREQ(c.hEmi, "08:09:10");
    EXPECT_EQ(strlen(c.cNF), 8u);
    EXPECT_EQ(std::string(c.chNFe).substr(0, 6), "352612");  // year and month from the local clock
    EXPECT_STREQ(c.cStat, "100");
    EXPECT_STREQ(c.xMotivo, "Autorizado o uso da NF-e");
    EXPECT_STREQ(c.nProt, "135000000000001");
    EXPECT_STREQ(c.UrlFisco, "http://consulta.sim/nfce");
    EXPECT_EQ(std::string(c.qrCode), "http://qr.sim/nfce?p=" + std::string(c.chNFe) + "|2|1|1|HASH");
    EXPECT_STREQ(c.tpEmis, "1");
    // The consumer's number was given with dots and a dash; the digits alone are kept.
    EXPECT_STREQ(c.cDest, "12345678909");
    EXPECT_STREQ(c.vNF, "18.00");
    EXPECT_STREQ(c.vICMS, "1.62");

    const std::vector<std::string> m = Messages();
    // The date is asked first with code 6, then the document goes out with code 2, because the
    // date has to be in the document.
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0], "@**@6\t0\t12345678000195\t0002\t00043*@@*");
    const std::string prefix = "@**@2\t0\t12345678000195\t0002\t";
    ASSERT_EQ(m[1].compare(0, prefix.size(), prefix), 0);
    // Ten characters are the tab, the five digits and the four of the end marker.
    EXPECT_EQ(m[1].substr(m[1].size() - 10), "\t00777*@@*");  // the stored Sessao, not a new one
    // The simulator rebuilt the same key from the ID and DE records.
    const auto frames = responder->Messages().back();
    ASSERT_EQ(frames.size(), 1u);
    // Equal keys show that the frame and the record describe the same note, as the simulator works
    // from the frame alone.
    EXPECT_EQ(orvan::sim::PaperlessKey(frames[0]), c.chNFe);
    EXPECT_EQ(StoredSessao(), "00777");  // the send stores nothing
}

// The reply has the address where an accepted one has the protocol. It must land in UrlFisco,
// leaving nProt empty, and tpEmis "9" records the contingency.
TEST_F(PaperlessService, ContingencyTakesTheUrlInThePlaceOfTheProtocol) {
    responder->SetAnswer(2, PaperlessAnswer::kContingency);
    auto v = textint::FixtureSale();
    ASSERT_EQ(Backend().dwEnviaNFCE(v.get()), 1);
    EXPECT_STREQ(v->config.tpEmis, "9");
    EXPECT_STREQ(v->config.nProt, "");
    EXPECT_STREQ(v->config.UrlFisco, "http://consulta.sim/nfce");
}

// A missing server date is not a reason to fail the send. Whether the service refuses, answers
// garbage or gives a date in another layout, the send returns 1 and all three date fields come
// from the local clock.
TEST_F(PaperlessService, LocalTimeWhenTheServerDateFailsOrIsMisshapen) {
    struct Case {
        const char* name;
        PaperlessAnswer answer;
        const char* date;
        const char* logged;  // a line that begins so, or null
    } cases[] = {
        {"refused", PaperlessAnswer::kReject, "", nullptr},
        {"garbage", PaperlessAnswer::kGarbage, "", "PAPERLESS: resposta fora do formato"},
        {"misshapen", PaperlessAnswer::kAccept, "31/12/2026 10:20:30", "PAPERLESS: data do servidor fora do formato"},
    };
    for (const Case& c : cases) {
        // Changes the answer to code 6 alone, so the send itself is still accepted.
        responder->SetAnswer(6, c.answer);
        responder->SetDate(c.date);
        auto v = textint::FixtureSale();
        EXPECT_EQ(Backend().dwEnviaNFCE(v.get()), 1) << c.name;
        EXPECT_STREQ(v->config.dhEmi, "2026-12-31T10:20:30-03:00") << c.name;
        EXPECT_STREQ(v->config.dEmi, "31/12/2026") << c.name;
        EXPECT_STREQ(v->config.hEmi, "10:20:30") << c.name;
        if (c.logged != nullptr) {
            // The log grows over the cases, but each expected line has its own beginning, so a
            // count of 1 holds.
            EXPECT_EQ(work.log().CountPrefix(c.logged), 1) << c.name;
        }
    }
}

TEST_F(PaperlessService, SilentDateServiceGivesLocalTimeAfterTheTimeOut) {
    sim.SetMode(Mode::kSilent);
    char date[26] = "unchanged";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Backend().dwRecuperaDataServidor(date, sizeof date), orvan::kNothingReceived);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // The time-out is set to one second. The lower bound leaves some timer slack, and the upper
    // one leaves room for a slow machine.
    EXPECT_GE(ms, 900);
    EXPECT_LT(ms, 2500);
    // The caller's buffer must stay as it was when nothing was received.
    EXPECT_STREQ(date, "unchanged");
    EXPECT_EQ(work.log().Count("Erro ao receber mensagem do socket."), 1);
}

TEST_F(PaperlessService, SendAfterASilentDateServiceUsesLocalTime) {
    sim.SetMode(Mode::kSilent);
    // The date exchange meets silence; the send's own connection is answered.
    std::thread answerNext([this] {
        if (sim.WaitForConnections(1, 5000)) sim.SetMode(Mode::kAnswerAndClose);
    });
    auto v = textint::FixtureSale();
    const int result = Backend().dwEnviaNFCE(v.get());
    // Joined before the checks, because destroying a thread that is still joinable ends the
    // process.
    answerNext.join();
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(v->config.dhEmi, "2026-12-31T10:20:30-03:00");
    EXPECT_STREQ(v->config.dEmi, "31/12/2026");
    EXPECT_STREQ(v->config.hEmi, "10:20:30");
    EXPECT_EQ(responder->Codes(), (std::vector<int>{6, 2}));
    EXPECT_EQ(work.log().Count("Erro ao receber mensagem do socket."), 1);
}

// A rejection is a well-formed reply: the result is 0, but its status and reason still reach the
// record for the caller to show.
TEST_F(PaperlessService, RejectedSendKeepsItsKeyAndRecordsTheStatus) {
    responder->SetAnswer(2, PaperlessAnswer::kReject);
    auto v = textint::FixtureSale();
    EXPECT_EQ(Backend().dwEnviaNFCE(v.get()), 0);
    EXPECT_STREQ(v->config.cStat, "999");
    EXPECT_STREQ(v->config.xMotivo, "Rejeicao: simulada");
    EXPECT_EQ(strlen(v->config.chNFe), 44u);  // the key built here, not the Sessao field
}

TEST_F(PaperlessService, RepliesOfTheWrongShapeFailEveryOperationWithALogLine) {
    struct Case {
        PaperlessAnswer answer;
        int result;  // of configure, sequence, cancel and send
        const char* logged;
    } cases[] = {
        {PaperlessAnswer::kNoDigits, 0, "PAPERLESS: resposta fora do formato do servi\xE7o"},
        {PaperlessAnswer::kNoEnd, 0, "PAPERLESS: resposta fora do formato do servi\xE7o"},
        {PaperlessAnswer::kGarbage, 0, "PAPERLESS: resposta fora do formato do servi\xE7o"},
        {PaperlessAnswer::kClose, orvan::kNothingReceived, "Erro ao receber mensagem do socket."},
    };
    for (const Case& c : cases) {
        // Code 0 stands for all message codes here, so each operation below meets the same answer.
        responder->SetAnswer(0, c.answer);
        // The log is not cleared between cases and three of them expect the same text, so the
        // lines are counted from this point on.
        const int before = work.log().Count(c.logged);
        EXPECT_EQ(Backend().dwConfiguraEPos(), c.result);
        EXPECT_EQ(Backend().dwConfiguraSequencia("1", "25"), c.result);
        EXPECT_EQ(Backend().dwCancelarNFCE("25", "1", std::string(44, '3').c_str(), "", "x"), c.result);
        auto v = textint::FixtureSale();
        EXPECT_EQ(Backend().dwEnviaNFCE(v.get()), c.result);
        char out[8] = "";
        EXPECT_EQ(Backend().dwVerificaServidor(out, &v->config), c.result);
        EXPECT_STREQ(out, "");
        // configure 1, sequence 2, cancel 1, the send's date and the send 2, status 1
        EXPECT_EQ(work.log().Count(c.logged) - before, 7) << c.logged;
        EXPECT_EQ(StoredSessao(), "00000");
    }
}

TEST_F(PaperlessService, AcceptedReplyWithoutAKeyIsRefused) {
    // A code-00 send reply whose second field is no 44-digit key.
    IntegratorSim fixed;
    ASSERT_TRUE(fixed.Listen(kAddress, 0));
    // The same bytes answer each connection, so the date request gets them too and the send falls
    // back to local time before its own reply is refused for the key 12345.
    fixed.SetReply("@**@00\t100 Autorizado\t12345\thttp://qr\t1350\thttp://c\t00001*@@*");
    work.WriteSettings("PAPERLESS", {{"IP", kAddress}, {"PORTA", std::to_string(fixed.Port())}, {"TIMEOUT_SOCKET", "1"}});
    auto v = textint::FixtureSale();
    EXPECT_EQ(Backend().dwEnviaNFCE(v.get()), 0);
    EXPECT_EQ(work.log().Count("PAPERLESS: chave de acesso inv\xE1lida na resposta: 12345"), 1);
    EXPECT_STREQ(v->config.nProt, "");
}

// Text quoted from the service must not be able to start a log line of its own. Each line-break
// character becomes a space, so the CR and LF after 123 leave two spaces before FORJADO.
TEST_F(PaperlessService, QuotedReplyTextsStayOneLogLine) {
    // The same reply answers the date and the send.
    struct Case {
        const char* reply;
        const char* quoted;
    } cases[] = {
        {"@**@00\t100 Autorizado\t123\r\nFORJADO\thttp://qr\t1350\t00001*@@*",
         "PAPERLESS: chave de acesso inv\xE1lida na resposta: 123  FORJADO"},
        {"@**@00\t2026\nFORJADO\t00001*@@*",
         "PAPERLESS: data do servidor fora do formato, usada a hora local: 2026 FORJADO"},
    };
    for (const Case& c : cases) {
        IntegratorSim fixed;
        ASSERT_TRUE(fixed.Listen(kAddress, 0));
        fixed.SetReply(c.reply);
        work.WriteSettings("PAPERLESS",
                           {{"IP", kAddress}, {"PORTA", std::to_string(fixed.Port())}, {"TIMEOUT_SOCKET", "1"}});
        auto v = textint::FixtureSale();
        Backend().dwEnviaNFCE(v.get());
        EXPECT_EQ(work.log().Count(c.quoted), 1) << c.quoted;
        EXPECT_EQ(work.log().Text().find("\nFORJADO"), std::string::npos) << c.quoted;
    }
}

// Without a key of its own the back-end skips the date request, sends with local time and takes
// the key from the reply.
TEST_F(PaperlessService, SendGoesOnWithoutAKey) {
    auto v = textint::FixtureSale();
    textint::SetKeyParts(&v->config);  // a second build on the same record fails
    EXPECT_EQ(Backend().dwEnviaNFCE(v.get()), 1);
    const std::vector<int> codes = responder->Codes();
    EXPECT_EQ(codes, std::vector<int>{2}) << "no date asked without a key";
    EXPECT_STREQ(v->config.dhEmi, "2026-12-31T10:20:30-03:00");
    EXPECT_EQ(strlen(v->config.chNFe), 44u) << "the service's key of record";
    // In the 44-digit key, 35 digits stand before cNF: 2 for the state, 4 for year and month, 14
    // for the CNPJ, 2 for the model, 3 for the series, 9 for the number and 1 for tpEmis. The
    // eight that follow must be the ones SetKeyParts put in the record.
    EXPECT_EQ(std::string(v->config.chNFe).substr(35, 8), "12345678");
}

TEST_F(PaperlessService, CancelSendsTheKeyAndStoresItsSessao) {
    const std::string key = "35261212345678000195650010000000251004100427";
    EXPECT_EQ(Backend().dwCancelarNFCE("25", "1", key.c_str(), "135", "motivo"), 1);
    EXPECT_EQ(Messages().back(), "@**@4\t0\t12345678000195\t0002\t" + key + "\t00041*@@*");
    EXPECT_EQ(StoredSessao(), "00041");
    responder->SetAnswer(4, PaperlessAnswer::kReject);
    EXPECT_EQ(Backend().dwCancelarNFCE("25", "1", key.c_str(), "135", "motivo"), 0);
    // Still the number of the accepted cancel; the refused one leaves the stored value alone.
    EXPECT_EQ(StoredSessao(), "00041");
    // A caller's key cannot add a field or a frame.
    Backend().dwCancelarNFCE("25", "1", "1\t2*@@*@**@1\t3;4\r\n", "", "");
    const auto frames = responder->Messages().back();
    ASSERT_EQ(frames.size(), 1u);
    // The five fields after the code are the 0, the CNPJ, the PDV, the key and the Sessao, so the
    // key has index 3. A tab let through from the key would raise this count.
    ASSERT_EQ(frames[0].fields.size(), 5u);
    EXPECT_EQ(frames[0].fields[3], "1 2        1 3 4  ");
}

TEST_F(PaperlessService, AValueEndingAFrameCannotJoinItsEndMarker) {
    // "*@@" + "*@@*" would end the frame three bytes early; "@*" + "*@@*"
    // would hold a start marker.
    for (const char* value : {"25*@@", "25@*"}) {
        // Keeps the leading 25 and puts one space for each character after it: three for "25*@@",
        // two for "25@*".
        const std::string spaced = "25" + std::string(strlen(value) - 2, ' ');
        WriteSettings("1", value);  // the stored Sessao ends the send frame
        auto v = textint::FixtureSale();
        Backend().dwEnviaNFCE(v.get());
        Backend().dwConfiguraSequencia("1", value);
        const auto all = responder->Messages();
        ASSERT_GE(all.size(), 4u);
        // The last three messages are the send and the two sequence exchanges. These two hold a
        // single frame each, with the tested value as the fifth field; the final message holds two
        // frames and is left out.
        for (const auto& frames : {all[all.size() - 3], all[all.size() - 2]}) {
            ASSERT_EQ(frames.size(), 1u) << value;
            ASSERT_EQ(frames[0].fields.size(), 5u) << value;
            EXPECT_EQ(frames[0].fields[4], spaced) << value;
        }
        const std::vector<std::string> raw = Messages();
        EXPECT_EQ(raw[raw.size() - 2], "@**@5\t0\t12345678000195\t0002\t1\t" + spaced + "*@@*");
    }
}

// A result of 1 here does not mean the service voided anything: no connection is opened, and the
// log line is the sole trace of the call.
TEST_F(PaperlessService, VoidingSendsNothingAndSaysSo) {
    EXPECT_EQ(Backend().dwInutilizarNFCe("1", "5", "1", "motivo"), 1);
    EXPECT_EQ(sim.Connections(), 0);
    EXPECT_EQ(work.log().CountPrefix("PAPERLESS: inutiliza\xE7\xE3o n\xE3o enviada"), 1);
}

// The query sends the same code 6 frame that a send uses to ask the date, and an accepted reply is
// turned into status 107.
TEST_F(PaperlessService, StatusInOperationAndItsFailure) {
    ST_NFCE_CONFIG c;
    memset(&c, 0, sizeof c);
    // Four bytes are just enough for "107" and its terminator.
    char out[4] = "";
    EXPECT_EQ(Backend().dwVerificaServidor(out, &c), 1);
    EXPECT_STREQ(out, "107");
    EXPECT_STREQ(c.cStat, "107");
    EXPECT_STREQ(c.xMotivo, "Servi\xE7o em Opera\xE7\xE3o");
    EXPECT_EQ(Messages().back(), "@**@6\t0\t12345678000195\t0002\t00041*@@*");

    memset(&c, 0, sizeof c);
    out[0] = '\0';
    responder->SetAnswer(6, PaperlessAnswer::kReject);
    EXPECT_EQ(Backend().dwVerificaServidor(out, &c), 0);
    EXPECT_STREQ(out, "");
    EXPECT_STREQ(c.cStat, "");
    // With nobody listening the result is kSocketNotOpened, which tells a failed connection from a
    // refusal, which gives 0.
    sim.Stop();
    EXPECT_EQ(Backend().dwVerificaServidor(out, &c), orvan::kSocketNotOpened);
}

// The simulator answers and keeps the connection open, so reading until the other side closes
// would hang or run late. The read must finish as soon as the end marker has arrived.
TEST_F(PaperlessService, HeldConnectionEndsAtTheMarker) {
    WriteSettings("0");
    sim.SetMode(Mode::kAnswerAndStay);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Backend().dwConfiguraEPos(), 1);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(ms, 2000);
}

TEST_F(PaperlessService, HostileTextsStayInsideTheirFields) {
    const char hostile[] = "A;B\tC\r\nD*@@*E@**@1\tF";
    auto v = textint::FixtureSale();
    // Item indexes start at 1 in the sale: det[1] is the first DI record of the document.
    SetField(v->det[1].xProd, hostile);
    SetField(v->det[1].cProd, hostile);
    SetField(v->config.infCpl, hostile);
    textint::SetConsumer(v.get(), "", hostile);
    SetField(v->dest.xLgr, hostile);
    ASSERT_EQ(Backend().dwEnviaNFCE(v.get()), 1);
    const auto frames = responder->Messages().back();
    ASSERT_EQ(frames.size(), 1u);
    const PaperlessFrame& f = frames[0];
    EXPECT_EQ(f.code, 2);
    ASSERT_EQ(f.fields.size(), 5u);
    EXPECT_EQ(f.fields[4], "00000");
    // Each special character has become one space: one for the semicolon and each tab, two for the
    // line break, four for each marker.
    const std::string spaced = "A B C  D    E    1 F";
    std::vector<std::string> tags;
    for (const auto& r : f.records) tags.push_back(r.empty() ? "" : r[0]);
    // One extra or missing record would show here, so this proves that no text broke a line. PG
    // appears once because both payments are on one line.
    EXPECT_EQ(tags, (std::vector<std::string>{"ID", "DE", "DT", "DI", "IC00", "PIS", "CF", "DF", "DI", "IC60", "PIS",
                                              "DF", "DI", "IC40", "PIS", "CF", "DF", "DI", "IC40", "DF", "TOIC", "TR",
                                              "PG", "IA"}));
    const auto& dt = f.records[2];
    // The count takes in the tag and the empty part after the last semicolon; a semicolon let
    // through from a text would make it larger. The same holds for the 26 of the DI record.
    ASSERT_EQ(dt.size(), 19u);
    EXPECT_EQ(dt[2], spaced);
    EXPECT_EQ(dt[3], spaced);
    const auto& di = f.records[3];
    ASSERT_EQ(di.size(), 26u);
    EXPECT_EQ(di[1], spaced);
    EXPECT_EQ(di[3], spaced);
    EXPECT_EQ(f.records.back(), (std::vector<std::string>{"IA", spaced}));
}

TEST_F(PaperlessService, LongestSaleGoesWhole) {
    auto v = NewVenda();
    textint::SetConfig(&v->config);
    textint::SetLongItems(v.get(), NFCE_MAX_ITEM);
    // The LL suffix makes the product 64 bits wide, so it cannot overflow an int.
    v->vNF = 1234567LL * NFCE_MAX_ITEM;
    ASSERT_EQ(Backend().dwEnviaNFCE(v.get()), 1);
    const auto frames = responder->Messages().back();
    ASSERT_EQ(frames.size(), 1u);
    int items = 0;
    // An item counts only if its 120-character name arrived whole, so a cut name fails the test as
    // surely as a lost item. The tag is tested first because other records can be too short to
    // have an index 3.
    for (const auto& r : frames[0].records) items += !r.empty() && r[0] == "DI" && r[3] == std::string(120, 'X');
    EXPECT_EQ(items, NFCE_MAX_ITEM);
    EXPECT_GT(Messages().back().size(), 368340u);  // beyond the old fixed buffer
}

}  // namespace

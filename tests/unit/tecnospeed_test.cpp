/*
 * Checks the TecnoSpeed backend at two levels: the pure builders and parsers of its text protocol,
 * compared byte for byte, and the whole CTECNOSPEED object talking over a real socket to a
 * simulator. The first level covers the TX2 sale text, percent encoding, request targets, header
 * layout and reply parsing. The second level starts a listener for each test, writes a settings
 * file that points at it, calls an operation and then inspects the request the responder recorded,
 * the fields filled in the sale and the log. Nearly everything is exercised in two modes chosen by
 * NeverStop: parameters percent-encoded in the query, or plain in the body.
 */
#include "integrators/tecnospeed.h"

#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "integrator_sim.h"
#include "integrator_sim_tecnospeed.h"
#include "integrators/contract.h"
#include "integrators/socket.h"
#include "tests/unit/text_integrator_fixture.h"
#include "util/text.h"

using orvan::sim::IntegratorSim;
using orvan::sim::Mode;
using orvan::sim::TecnospeedAnswer;
using orvan::sim::TecnospeedOp;
using orvan::sim::TecnospeedRequest;
using orvan::sim::TecnospeedResponder;
using textint::Text;

namespace {

namespace ts = orvan::tecnospeed;

// A loopback address shared by the simulator, the settings and the expected Host header. kHead
// spells it out again, so the two must change together.
const char kAddress[] = "127.0.0.13";
// Must stay the Base64 of the Usuario and Senha that WriteSettings stores, joined by a colon, or
// the header comparisons fail.
const char kAuth[] = "dXN1YXJpbzpzM25oQCE=";  // "usuario:s3nh@!"
// A full 44-digit access key for calls that take a key from the caller: state 35, year and month
// 2612, the 14-digit CNPJ, model 65, series 001, number 25 in nine digits, emission type 1, an
// eight-digit code and check digit 7. It is not the key of the golden sale, whose code is
// 12345678.
const char kKey[] = "35261212345678000195650010000000251004100427";

// Ends each line with CR LF, the last one included. An empty element therefore becomes a blank
// line, which is how the gap before the final SALVAR is expressed.
std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

// The expected TX2 text in its exact order. The amounts agree with each other: item 1 is 1.0000 x
// 10.00 less 1.00 discount, so vProd is 9.00, and 9.00 + 5.00 + 3.00 + 1.00 gives the 18.00 of
// vProd_W07 and vNF_W16. ICMS is 18% of 9.00, 1.62. PIS at 1.65% would be 0.1485 and appears as
// 0.14, cut and not rounded; with the 0.30 of item 2 it makes the total 0.44. The four items also
// cover different CST groups, each with its own set of lines.
const std::vector<std::string> kGolden = {
    "formato=tx2", "numLote=0", "INCLUIR", "Id_A03=0", "versao_A02=3.10",
    "cUF_B02=35", "cNF_B03=12345678", "natOp_B04=VENDA", "indPag_B05=0", "mod_B06=65", "serie_B07=1", "nNF_B08=25",
    "dhEmi_B09=2026-12-31T10:20:30-03:00", "tpNF_B11=1", "idDest_B11a=1", "cMunFG_B12=3550308", "tpImp_B21=4",
    "tpEmis_B22=1", "cDV_B23=7", "tpAmb_B24=2", "finNFe_B25=1", "indFinal_B25a=1", "indPres_B25b=1", "procEmi_B26=0",
    "verProc_B27=000",
    "CNPJ_C02=12345678000195", "xNome_C03=LOJA TESTE", "xLgr_C06=RUA A", "nro_C07=10", "xBairro_C09=CENTRO",
    "cMun_C10=3550308", "xMun_C11=SAO PAULO", "UF_C12=SP", "CEP_C13=01001000", "IE_C17=111222333444", "CRT_C21=3",
    "CPF_E03=12345678909", "xNome_E04=JOSE", "xLgr_E06=RUA B", "nro_E07=20", "xBairro_E09=BAIRRO", "cMun_E10=3550308",
    "xMun_E11=SAO PAULO", "UF_E12=SP", "CEP_E13=01002000",
    "INCLUIRITEM", "nItem_H02=1", "cEAN_I03=7891000100103", "cProd_I02=001", "xProd_I04=ARROZ", "NCM_I05=10063021",
    "CFOP_I08=5102", "uCom_I09=UN", "qCom_I10=1.0000", "vUnCom_I10a=10.00", "vProd_I11=9.00",
    "cEANTrib_I12=7891000100103", "uTrib_I13=UN", "qTrib_I14=1.0000", "vUnTrib_I14a=10.00", "vDesc_I17=1.00",
    "indTot_I17b=1", "orig_N11=0", "CST_N12=00", "modBC_N13=3", "vBC_N15=9.00", "pICMS_N16=18.00", "vICMS_N17=1.62",
    "CST_Q06=01", "vBC_Q07=9.00", "pPIS_Q08=1.65", "vPIS_Q09=0.14", "CST_S06=01", "vBC_S07=9.00", "pCOFINS_S08=7.60",
    "vCOFINS_S11=0.68", "SALVARITEM",
    "INCLUIRITEM", "nItem_H02=2", "cEAN_I03=", "cProd_I02=003", "xProd_I04=AGUA", "NCM_I05=22011000", "CFOP_I08=5405",
    "uCom_I09=UN", "qCom_I10=2.5000", "vUnCom_I10a=2.00", "vProd_I11=5.00", "cEANTrib_I12=", "uTrib_I13=UN",
    "qTrib_I14=2.5000", "vUnTrib_I14a=2.00", "indTot_I17b=1", "orig_N11=0", "CST_N12=60", "CST_Q06=03",
    "qBCProd_Q10=2.5000", "vAliqProd_Q11=0.1200", "vPIS_Q09=0.30", "CST_S06=03", "qBCProd_S09=2.5000",
    "vAliqProd_S10=0.0000", "vCOFINS_S11=0.00", "SALVARITEM",
    "INCLUIRITEM", "nItem_H02=3", "cEAN_I03=", "cProd_I02=004", "xProd_I04=SABAO", "NCM_I05=34011190", "CFOP_I08=5102",
    "uCom_I09=UN", "qCom_I10=1.0000", "vUnCom_I10a=3.00", "vProd_I11=3.00", "cEANTrib_I12=", "uTrib_I13=UN",
    "qTrib_I14=1.0000", "vUnTrib_I14a=3.00", "indTot_I17b=1", "orig_N11=0", "CST_N12=40", "CST_Q06=05", "CST_S06=05",
    "SALVARITEM",
    "INCLUIRITEM", "nItem_H02=4", "cEAN_I03=", "cProd_I02=005", "xProd_I04=PILHA", "NCM_I05=85061010", "CFOP_I08=5102",
    "uCom_I09=UN", "qCom_I10=1.0000", "vUnCom_I10a=1.00", "vProd_I11=1.00", "cEANTrib_I12=", "uTrib_I13=UN",
    "qTrib_I14=1.0000", "vUnTrib_I14a=1.00", "indTot_I17b=1", "orig_N11=0", "CST_N12=41", "CST_Q06=49",
    "vBC_Q07=1.00", "pPIS_Q08=0.00", "vPIS_Q09=0.00", "CST_S06=49", "vBC_S07=1.00", "pCOFINS_S08=0.00",
    "vCOFINS_S11=0.00", "SALVARITEM",
    "INCLUIRPARTE=YA", "tPag_YA02=01", "vPag_YA03=10.00", "SALVARPARTE=YA",
    "INCLUIRPARTE=YA", "tPag_YA02=03", "vPag_YA03=5.00", "SALVARPARTE=YA",
    "vBC_W03=18.00", "vICMS_W04=1.62", "vICMSDeson_W04a=0.00", "vBCST_W05=0.00", "vST_W06=0.00", "vProd_W07=18.00",
    "vFrete_W08=0.00", "vSeg_W09=0.00", "vDesc_W10=1.00", "vII_W11=0.00", "vIPI_W12=0.00", "vPIS_W13=0.44",
    "vCOFINS_W14=0.68", "vOutro_W15=0.01", "vNF_W16=18.00", "modFrete_X02=9",
    "INCLUIRPARTE=Z01", "infCpl_Z03=Obrigado", "SALVARPARTE=Z01",
    "", "SALVAR"};

// Builds the TX2 text and fails the test if the writer does not return 1. The check is not fatal,
// so the caller still gets whatever was written. The body flag matters only for characters that
// would clash with an unencoded form body.
std::string Tx2(ST_VENDA* v, bool body = false) {
    std::string out;
    EXPECT_EQ(ts::WriteTx2(v, body, &out), 1);
    return out;
}

// SetKeyParts supplies the parts of the key that the send would otherwise fill in, since WriteTx2
// is called here without it.
TEST(TecnospeedTx2, GoldenText) {
    auto v = textint::FixtureSale();
    textint::SetKeyParts(&v->config);
    textint::SetConsumer(v.get(), "12345678909", "JOSE");
    EXPECT_EQ(Tx2(v.get()), Join(kGolden));
}

// The recipient block is written even for an anonymous sale, with empty values. The document
// decides its first line: 14 digits give CNPJ_E02, while an empty document falls back to an empty
// CPF_E03.
TEST(TecnospeedTx2, ConsumerLinesAlwaysAndTheSimplesRows) {
    struct Case {
        const char* document;
        const char* name;
        const char* first;  // the document line
    } cases[] = {{"", "", "CPF_E03="}, {"", "JOSE", "CPF_E03="}, {"98765432000198", "", "CNPJ_E02=98765432000198"}};
    for (const Case& c : cases) {
        auto v = textint::FixtureSale();
        textint::SetConsumer(v.get(), c.document, c.name);
        const std::string tx2 = Tx2(v.get());
        // Searching for the neighbouring lines as one string proves the order too: the document
        // follows CRT_C21 directly and the name comes before the address.
        EXPECT_NE(tx2.find("\r\nCRT_C21=3\r\n" + std::string(c.first) + "\r\nxNome_E04=" + c.name + "\r\nxLgr_E06="),
                  std::string::npos)
            << c.first;
    }
    auto v = textint::FixtureSale();
    // Under SimplesNacional the same four items must carry a CSOSN in place of the CST: 00 becomes
    // 101 with its credit lines, 60 becomes 500, 40 becomes 103 and 41 becomes 400.
    v->config.SimplesNacional = 1;
    // An empty infCpl must drop the whole Z01 part, yet the blank line before SALVAR has to stay,
    // as the last expected fragment shows.
    v->config.infCpl[0] = '\0';
    const std::string tx2 = Tx2(v.get());
    for (const char* part : {"orig_N11=0\r\nCSOSN_N12a=101\r\npCredSN_N29=18.00\r\nvCredICMSSN_N30=1.62\r\nCST_Q06",
                             "orig_N11=0\r\nCSOSN_N12a=500\r\nCST_Q06", "orig_N11=0\r\nCSOSN_N12a=103\r\nCST_Q06",
                             "orig_N11=0\r\nCSOSN_N12a=400\r\nCST_Q06", "modFrete_X02=9\r\n\r\nSALVAR\r\n"})
        EXPECT_NE(tx2.find(part), std::string::npos) << part;
    EXPECT_EQ(tx2.find("Z01"), std::string::npos);
}

// TX2 is line based, so a line break inside a value would start a new field. CR and LF each turn
// into one space, which is why two spaces follow the A. The ampersand survives in query mode,
// where it is percent-encoded later, but becomes a space in body mode, where it would start
// another parameter.
TEST(TecnospeedTx2, ValuesCannotAddALine) {
    auto v = textint::FixtureSale();
    SetField(v->det[1].xProd, "A\r\nvNF_W16=0.00&B");
    const std::string query = Tx2(v.get(), false);
    EXPECT_NE(query.find("\r\nxProd_I04=A  vNF_W16=0.00&B\r\n"), std::string::npos);
    const std::string body = Tx2(v.get(), true);
    EXPECT_NE(body.find("\r\nxProd_I04=A  vNF_W16=0.00 B\r\n"), std::string::npos);
}

// Only letters, digits and "-._~" pass unchanged; everything else becomes a percent sign and two
// lower-case hex digits. The bytes above 0x7F check that a char is treated as unsigned, so 0xE7
// gives %e7.
TEST(TecnospeedHttp, PercentEncoding) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"a b", "a%20b"},   {"\r\n", "%0d%0a"},   {"Az09-._~", "Az09-._~"},
                 {"&%+=", "%26%25%2b%3d"}, {"\xE7\xE3", "%e7%e3"}, {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(ts::Encode(c.in), c.out) << c.in;
}

// Settings for the builder tests, which open no connection, so the port is just text that must
// match kHead. NeverStop is the switch between query mode (0) and body mode (1). The space in
// Grupo is there to show up as %20.
ST_TECNOSPEED Settings(bool body) {
    ST_TECNOSPEED s;
    memset(&s, 0, sizeof s);
    orvan::CopyField(s.IP, kAddress);
    orvan::CopyField(s.PORTA, "8081");
    orvan::CopyField(s.Grupo, "grupo 1");
    orvan::CopyField(s.CNPJ, "12345678000195");
    s.NeverStop = body ? 1 : 0;
    return s;
}

// The header lines common to both modes, starting with the space after the target. It stops after
// the Connection line, so each test adds its own Content-Length, if any, and the blank lines.
const char kHead[] = " HTTP/1.1\r\nContent-Type: text\r\nHost: 127.0.0.13:8081\r\nAuthorization: Basic AUTH\r\n"
                     "Connection: close\r\n";

// Compares complete targets and requests as literals, because parameter order, encoding and blank
// lines are all part of what is sent. Query mode leaves the body empty; body mode leaves the
// target without parameters, except for the authorisation query.
TEST(TecnospeedHttp, RequestsByteExactInBothModes) {
    std::string target, body;
    const std::string h = kHead;
    struct Case {
        const char* name;
        std::string query, bodyTarget, bodyText;
    };
    std::vector<Case> cases;
    const ST_TECNOSPEED q = Settings(false), b = Settings(true);
    std::string qt, qb, bt, bb;
    ts::SendTarget(q, "a=1\r\n", &qt, &qb);
    ts::SendTarget(b, "a=1\r\n", &bt, &bb);
    cases.push_back({"send", qt, bt, bb});
    EXPECT_EQ(qt, "POST /ManagerAPIWeb/nfce/envia?grupo=grupo%201&CNPJ=12345678000195&arquivo=a%3d1%0d%0a");
    EXPECT_EQ(qb, "");
    EXPECT_EQ(bt, "POST /ManagerAPIWeb/nfce/envia");
    EXPECT_EQ(bb, "arquivo=a=1\r\n");
    // Content-Length is 13: 8 bytes of "arquivo=" plus 5 of "a=1" with its CR LF. One more CR LF
    // stands between the end of the headers and the body and is not counted.
    EXPECT_EQ(ts::Request(b, "AUTH", bt, &bb), bt + h + "Content-Length: 13\r\n\r\n\r\narquivo=a=1\r\n");
    // A null body means no Content-Length line at all. The extra blank line after the headers is
    // sent here too.
    EXPECT_EQ(ts::Request(q, "AUTH", qt, nullptr), qt + h + "\r\n\r\n");

    // In query mode the CNPJ appears twice, once among the parameters of the cancel and once in
    // the group suffix added to every query-mode target. Both belong to the expected text.
    ts::CancelTarget(q, kKey, "erro de digitacao", "2026-12-31T10:20:30", &qt, &qb);
    EXPECT_EQ(qt, std::string("POST /ManagerAPIWeb/nfce/cancela?Chavenota=") + kKey +
                      "&CNPJ=12345678000195&Justificativa=erro%20de%20digitacao&dhevento=2026-12-31T10%3a20%3a30"
                      "&grupo=grupo%201&CNPJ=12345678000195");
    // The body is not percent-encoded, so the ampersand in the reason is replaced by a space; with
    // the spaces around it that makes three.
    ts::CancelTarget(b, kKey, "erro & digitacao", "2026-12-31T10:20:30", &bt, &bb);
    EXPECT_EQ(bt, "POST /ManagerAPIWeb/nfce/cancela");
    EXPECT_EQ(bb, std::string("Chavenota=") + kKey +
                      "&CNPJ=12345678000195&Justificativa=erro   digitacao&dhevento=2026-12-31T10:20:30");

    ts::VoidTarget(q, 26, "1", "10", "12", "faixa", &qt, &qb);
    EXPECT_EQ(qt, "POST /ManagerAPIWeb/nfce/inutiliza?Ano=26&Serie=1&NFIni=10&NFFin=12&Justificativa=faixa&Modelo=65"
                  "&grupo=grupo%201&CNPJ=12345678000195");
    // Body mode drops grupo and the trailing CNPJ, so the voiding request carries no CNPJ here.
    ts::VoidTarget(b, 26, "1", "10", "12", "faixa", &bt, &bb);
    EXPECT_EQ(bt, "POST /ManagerAPIWeb/nfce/inutiliza");
    EXPECT_EQ(bb, "Ano=26&Serie=1&NFIni=10&NFFin=12&Justificativa=faixa&Modelo=65");

    EXPECT_EQ(ts::StatusTarget(q), "GET /ManagerAPIWeb/nfce/consulta?limite=1&grupo=grupo%201&CNPJ=12345678000195");
    EXPECT_EQ(ts::StatusTarget(b), "GET /ManagerAPIWeb/nfce/consulta");
    // The %3D is upper case while Encode writes lower-case hex, so this part of the target is
    // fixed text and must not be run through Encode.
    EXPECT_EQ(ts::DadosTarget(q, kKey), std::string("GET /ManagerAPIWeb/nfce/consulta?Filtro=chave%3D") + kKey +
                                            "&Campos=nprotenvio,dtautorizacao&grupo=grupo%201&CNPJ=12345678000195");
    // A GET has no body to move its parameters to, so the filter stays in the target in body mode,
    // with a plain equals sign and without the group suffix.
    EXPECT_EQ(ts::DadosTarget(b, kKey),
              std::string("GET /ManagerAPIWeb/nfce/consulta?Filtro=chave=") + kKey + "&Campos=nprotenvio,dtautorizacao");
}

// With 1000 bytes of text the length must be 1008, the extra 8 being "arquivo=". The second check
// measures from that name to the end of the request, which proves that nothing follows the body.
TEST(TecnospeedHttp, ContentLengthCountsTheBodyOnly) {
    const ST_TECNOSPEED b = Settings(true);
    std::string target, body;
    ts::SendTarget(b, std::string(1000, 'x'), &target, &body);
    const std::string request = ts::Request(b, "AUTH", target, &body);
    EXPECT_NE(request.find("\r\nContent-Length: 1008\r\n\r\n\r\narquivo=x"), std::string::npos);
    EXPECT_EQ(request.size() - request.find("arquivo="), 1008u);
    // Header values cannot add a header.
    ST_TECNOSPEED evil = b;
    orvan::CopyField(evil.PORTA, "1\r\nX-Evil: 1");
    EXPECT_EQ(ts::Request(evil, "AUTH", target, nullptr).find("\r\nX-Evil"), std::string::npos);
}

// ReadReply reports whether a reply is well formed, not whether the service agreed: a complete 401
// still returns 1 and leaves the judgement to the caller. The result line is the first non-empty
// line after the headers, so additional headers or blank lines do not move it. A reply shorter
// than its Content-Length is refused even if it already holds a complete line.
TEST(TecnospeedHttp, ReplyShapes) {
    struct Case {
        const char* name;
        std::string text;
        int result;
        int status;
        const char* line;  // null: no result line
    } cases[] = {
        {"the service's layout", "HTTP/1.1 200 OK\r\nContent-Type: text\r\nContent-Length: 6\r\n\r\na,b,c\n", 1, 200, "a,b,c"},
        {"more headers", "HTTP/1.0 200 OK\r\nA: 1\r\nB: 2\r\nC: 3\r\n\r\n\r\nline\r\nnext\r\n", 1, 200, "line"},
        {"no body", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", 1, 200, nullptr},
        {"401", "HTTP/1.1 401 Unauthorized\r\n\r\nUnauthorized", 1, 401, "Unauthorized"},
        {"short body", "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n100,x\r\n", 0, 200, nullptr},
        {"no header end", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n", 0, 200, nullptr},
        {"no status line", "100,Autorizado\r\n\r\n", 0, 0, nullptr},
        {"garbage status", "HTTP/1.1 2x0 OK\r\n\r\n", 0, 0, nullptr},
        {"empty", "", 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        ts::HttpReply r;
        const char* why = nullptr;
        EXPECT_EQ(ts::ReadReply(c.text.data(), c.text.size(), &r, &why), c.result) << c.name;
        // The parsed fields are compared only for accepted replies. For refused ones the status in
        // the table is not checked; what counts is that a reason was given.
        if (c.result == 1) {
            EXPECT_EQ(r.status, c.status) << c.name;
            EXPECT_EQ(r.hasLine, c.line != nullptr) << c.name;
            if (c.line != nullptr) {
                EXPECT_EQ(r.line, c.line) << c.name;
            }
        } else {
            EXPECT_NE(why, nullptr) << c.name;
        }
    }
}

// ---- against the simulated service

std::string Sha1Hex(const std::string& text) {
    unsigned char d[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), d);
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : d) {
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
    }
    return out;
}

// The loop variable is unsigned so that a byte above 0x7F shifts to an index from 0 to 15 and not
// to a negative one.
std::string Hex(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : text) {
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
    }
    return out;
}

// CPU time of the whole process, all threads included. The waiting tests compare it before and
// after a call to tell a blocking wait from a busy loop, which elapsed time alone would not show.
double CpuMs() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Gives each test its own working directory, simulator and responder. The responder is shared with
// the simulator: tests set its answers before a call and read the recorded requests after it.
class TecnospeedService : public ::testing::Test {
protected:
    void SetUp() override {
        responder = std::make_shared<TecnospeedResponder>();
        sim.SetResponder(responder);
        orvan::sim::Script script;
        script.quietMs = 200;
        sim.SetScript(script);
        std::string error;
        ASSERT_TRUE(sim.Listen(kAddress, 0, &error)) << error;
        // Has to come after Listen: port 0 leaves the choice of port to the system, and the
        // settings need the real number.
        WriteSettings(false);
    }
    // May be called again in the middle of a test to change mode. The timeout is in seconds, and
    // "0" means no time limit.
    void WriteSettings(bool body, const std::string& timeout = "1") {
        work.WriteSettings("TECNOSPEED", {{"IP", kAddress},
                                          {"PORTA", std::to_string(sim.Port())},
                                          {"TIMEOUT_SOCKET", timeout},
                                          {"Usuario", "usuario"},
                                          {"Senha", "s3nh@!"},
                                          {"Grupo", "grupo 1"},
                                          {"CNPJ", "12345678000195"},
                                          {"NeverStop", body ? "Sim" : "N"},
                                          {"UrlConsulta", "http://consulta.sim/qr"},
                                          {"cIdToken", "000001"},
                                          {"CSC", "CSC-SECRETO-123"}});
    }
    // Returns a new object for each call, so settings rewritten between two calls take effect on
    // the next one.
    CTECNOSPEED Backend() { return CTECNOSPEED(work.logger(), 2); }
    // Needs at least one recorded request, since back() on an empty vector is undefined.
    TecnospeedRequest Last() { return responder->Requests().back(); }
    std::string Host() { return std::string(kAddress) + ":" + std::to_string(sim.Port()); }

    textint::Workdir work;
    IntegratorSim sim;
    std::shared_ptr<TecnospeedResponder> responder;
};

// A successful send makes two requests, the sale itself and then a query for the protocol and the
// authorisation time. Requests pile up across both modes, so the sale is found second from the
// end.
TEST_F(TecnospeedService, SendAuthorisedInBothModes) {
    for (bool body : {false, true}) {
        WriteSettings(body);
        auto v = textint::FixtureSale();
        // The punctuation must be gone by the time the number reaches the QR text, where cDest is
        // expected as 12345678909.
        textint::SetConsumer(v.get(), "123.456.789-09", "JOSE");
        ASSERT_EQ(Backend().dwEnviaNFCE(v.get()), 1) << body;
        const ST_NFCE_CONFIG& c = v->config;
        EXPECT_STREQ(c.cStat, "100");
        EXPECT_STREQ(c.xMotivo, "Autorizado o uso da NF-e");
        EXPECT_EQ(strlen(c.nProt), 15u);
        EXPECT_STREQ(c.dhRecbto, "2026-12-31T10:00:00-03:00");  // as received
        EXPECT_STREQ(c.tpEmis, "1");
        EXPECT_STREQ(c.UrlFisco, "http://consulta.sim/qr");
        EXPECT_STREQ(c.cIdToken, "000001");
        EXPECT_STREQ(c.CSC, "");  // stays in the settings
        EXPECT_STREQ(c.dEmi, "31/12/2026");
        EXPECT_STREQ(c.hEmi, "10:20:30");

        const std::vector<TecnospeedRequest> r = responder->Requests();
        ASSERT_GE(r.size(), 2u);
        const TecnospeedRequest& send = r[r.size() - 2];
        EXPECT_EQ(send.op, TecnospeedOp::kEnvia);
        EXPECT_EQ(send.method, "POST");
        EXPECT_EQ(send.version, "HTTP/1.1");
        EXPECT_EQ(send.Header("Authorization"), std::string("Basic ") + kAuth);
        EXPECT_EQ(send.Header("Host"), Host());
        EXPECT_EQ(send.Header("Connection"), "close");
        EXPECT_TRUE(send.extraLine);
        // An absent header reads as an empty string, so query mode is expected to send no
        // Content-Length.
        EXPECT_EQ(send.Header("Content-Length"), body ? std::to_string(send.body.size()) : "");
        EXPECT_EQ(send.Param("grupo"), body ? "" : "grupo 1");
        // The key derived from the fields that arrived must equal the one stored in the sale,
        // which ties the transmitted text to the result.
        EXPECT_EQ(orvan::sim::TecnospeedKey(send), c.chNFe);
        EXPECT_EQ(send.Tx2Count("INCLUIRITEM"), 4);
        EXPECT_EQ(send.Tx2("vNF_W16"), "18.00");
        EXPECT_EQ(r.back().op, TecnospeedOp::kDados);
        EXPECT_EQ(r.back().Param("Filtro"), std::string("chave=") + c.chNFe);

        // The QR text of the shared rules, hashed as any SHA-1 would.
        std::string p = std::string("chNFe=") + c.chNFe + "&nVersao=100&tpAmb=2&cDest=12345678909&dhEmi=" +
                        Hex(c.dhEmi) + "&vNF=18.00&vICMS=1.62&digVal=&cIdToken=000001";
        // The hash covers the parameters with the CSC appended directly, without a separator. The
        // CSC itself is not part of the URL.
        EXPECT_EQ(std::string(c.qrCode),
                  "http://consulta.sim/qr?" + p + "&cHashQRCode=" + Sha1Hex(p + "CSC-SECRETO-123"));
    }
}

// Separates failures of the sale from failures of the follow-up query. When only the query fails
// the sale stays authorised with cStat 100 and result 1, but tpEmis becomes 9. A rejection such as
// 539 returns 0 and keeps its cStat, while an answer for another code or another key has its own
// result, -29 or -30, and leaves cStat empty.
TEST_F(TecnospeedService, OutcomesOfTheSend) {
    struct Case {
        const char* name;
        TecnospeedOp op;
        TecnospeedAnswer answer;
        int result;
        const char* cStat;
        const char* tpEmis;
    } cases[] = {
        {"no protocol", TecnospeedOp::kDados, TecnospeedAnswer::kNoProtocol, 1, "100", "9"},
        {"authorisation query fails", TecnospeedOp::kDados, TecnospeedAnswer::kClose, 1, "100", "9"},
        {"539", TecnospeedOp::kEnvia, TecnospeedAnswer::k539, 0, "539", "1"},
        {"exception", TecnospeedOp::kEnvia, TecnospeedAnswer::kException, 0, "", "1"},
        {"other cNF", TecnospeedOp::kEnvia, TecnospeedAnswer::kOtherCnf, -29, "", "1"},
        {"other key", TecnospeedOp::kEnvia, TecnospeedAnswer::kOtherKey, -30, "", "1"},
        {"no result line", TecnospeedOp::kEnvia, TecnospeedAnswer::kThreeLines, 0, "", "1"},
        {"short body", TecnospeedOp::kEnvia, TecnospeedAnswer::kShortBody, 0, "", "1"},
        {"401", TecnospeedOp::kEnvia, TecnospeedAnswer::k401, 0, "", "1"},
        {"close", TecnospeedOp::kEnvia, TecnospeedAnswer::kClose, orvan::kNothingReceived, "", "1"},
        {"more headers", TecnospeedOp::kEnvia, TecnospeedAnswer::kMoreHeaders, 1, "100", "1"},
    };
    for (const Case& c : cases) {
        // Resets every operation first, so that the answer set for the previous case does not leak
        // into this one.
        responder->SetAnswerAll(TecnospeedAnswer::kAccept);
        responder->SetAnswer(c.op, c.answer);
        // Needs a fresh sale each time, because a record that has already been through a send
        // cannot have its key built again.
        auto v = textint::FixtureSale();
        EXPECT_EQ(Backend().dwEnviaNFCE(v.get()), c.result) << c.name;
        EXPECT_STREQ(v->config.cStat, c.cStat) << c.name;
        EXPECT_STREQ(v->config.tpEmis, c.tpEmis) << c.name;
        if (c.result != 1) {
            EXPECT_STREQ(v->config.nProt, "") << c.name;
            EXPECT_STREQ(v->config.qrCode, "") << c.name;
        }
    }
    // These counts span the whole table. Each message must appear exactly once, so a new case with
    // the same kind of failure has to raise its number.
    EXPECT_EQ(work.log().CountPrefix("TECNOSPEED: resposta HTTP sem sucesso: 401"), 1);
    EXPECT_EQ(work.log().CountPrefix("TECNOSPEED: resposta menor que o Content-Length"), 1);
    EXPECT_EQ(work.log().CountPrefix("TECNOSPEED: resposta sem linha de resultado"), 1);
    EXPECT_EQ(work.log().CountPrefix("TECNOSPEED: EXCEPTION,"), 1);
}

// Result lines are comma separated, and an EXCEPTION line can carry any text in the later fields.
// The first field must be checked before another one is read as a protocol, a date or a status.
TEST_F(TecnospeedService, AnExceptionLineIsNeitherAProtocolNorAStatus) {
    // The authorisation query failing so: no protocol, the note in contingency.
    responder->SetAnswer(TecnospeedOp::kDados, TecnospeedAnswer::kException);
    auto v = textint::FixtureSale();
    ASSERT_EQ(Backend().dwEnviaNFCE(v.get()), 1);
    EXPECT_STREQ(v->config.nProt, "");
    EXPECT_STREQ(v->config.dhRecbto, "");
    EXPECT_STREQ(v->config.tpEmis, "9");
    char nProt[33] = "", dh[33] = "";
    EXPECT_EQ(Backend().dwDadosAutorizacao(kKey, nProt, dh), 0);
    EXPECT_STREQ(nProt, "");
    // One line comes from the query inside the send and one from the direct call above.
    EXPECT_EQ(work.log().CountPrefix("TECNOSPEED: EXCEPTION,"), 2);

    // An exception whose second field reads as the awaited status.
    struct Case {
        // 135 is the status a cancel waits for and 102 the one a voiding waits for, so a parser
        // that looked only at the second field would report success.
        const char* line;
        bool cancel;
    } cases[] = {{"EXCEPTION,135,Erro simulado", true}, {"EXCEPTION,102,Erro simulado", false}};
    for (const Case& c : cases) {
        IntegratorSim fixed;
        ASSERT_TRUE(fixed.Listen(kAddress, 0));
        const std::string body = std::string(c.line) + "\r\n";
        fixed.SetReply("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n\r\n" + body);
        // Written inside the loop because each iteration has a new listener with its own port.
        work.WriteSettings("TECNOSPEED", {{"IP", kAddress}, {"PORTA", std::to_string(fixed.Port())},
                                          {"TIMEOUT_SOCKET", "1"}});
        ST_NFCE_CONFIG cfg;
        memset(&cfg, 0, sizeof cfg);
        const int result = c.cancel ? Backend().dwCancelarNFCE("25", "1", kKey, "", "x", &cfg)
                                    : Backend().dwInutilizarNFCe("1", "2", "1", "x", &cfg);
        EXPECT_EQ(result, 0) << c.line;
        EXPECT_EQ(work.log().CountPrefix(std::string("TECNOSPEED: ") + c.line), 1) << c.line;
    }
}

// Cancel and voiding need a result line with the right status. The server check needs only a
// complete, successful HTTP reply, so an exception line or a missing result line still counts as
// the service being up, while a 401 or a short body does not.
TEST_F(TecnospeedService, CancelVoidingAndStatus) {
    struct Case {
        const char* name;
        TecnospeedAnswer answer;
        int cancel, voiding, status;
    } cases[] = {
        {"accept", TecnospeedAnswer::kAccept, 1, 1, 1},
        {"three fields", TecnospeedAnswer::kThreeFields, 1, 1, 1},
        {"more headers", TecnospeedAnswer::kMoreHeaders, 1, 1, 1},
        {"exception", TecnospeedAnswer::kException, 0, 0, 1},
        {"no result line", TecnospeedAnswer::kThreeLines, 0, 0, 1},
        {"short body", TecnospeedAnswer::kShortBody, 0, 0, 0},
        {"401", TecnospeedAnswer::k401, 0, 0, 0},
        {"close", TecnospeedAnswer::kClose, orvan::kNothingReceived, orvan::kNothingReceived,
         orvan::kNothingReceived},
    };
    for (bool body : {false, true}) {
        WriteSettings(body);
        for (const Case& c : cases) {
            responder->SetAnswerAll(c.answer);
            ST_NFCE_CONFIG cfg;
            memset(&cfg, 0, sizeof cfg);
            EXPECT_EQ(Backend().dwCancelarNFCE("25", "1", kKey, "135", "erro de digitacao", &cfg), c.cancel) << c.name;
            if (c.cancel == 1) {
                EXPECT_STREQ(cfg.cStat, "135") << c.name;
            }
            const TecnospeedRequest cancel = Last();
            EXPECT_EQ(cancel.Param("Chavenota"), kKey);
            EXPECT_EQ(cancel.Param("Justificativa"), "erro de digitacao");
            EXPECT_EQ(cancel.Param("dhevento"), "2026-12-31T10:20:30");
            // Cleared between calls, otherwise the 135 left by the cancel could hide a voiding
            // that sets no status.
            memset(&cfg, 0, sizeof cfg);
            EXPECT_EQ(Backend().dwInutilizarNFCe("10", "12", "1", "faixa", &cfg), c.voiding) << c.name;
            if (c.voiding == 1) {
                EXPECT_STREQ(cfg.cStat, "102") << c.name;
            }
            EXPECT_EQ(Last().Param("Ano"), "26");
            EXPECT_EQ(Last().Param("NFFin"), "12");
            memset(&cfg, 0, sizeof cfg);
            char out[4] = "";
            EXPECT_EQ(Backend().dwVerificaServidor(out, &cfg), c.status) << c.name;
            // 107 is reported for every successful check, even when the reply had no result line,
            // and the buffer stays empty on failure.
            EXPECT_STREQ(out, c.status == 1 ? "107" : "") << c.name;
            EXPECT_EQ(Last().op, TecnospeedOp::kStatus);
        }
    }
}

// Compares the bytes that crossed the socket, so it also covers reading the settings, building the
// credentials and sending, which the builder tests leave out. Of the caller's arguments only the
// key and the reason appear in the request; the CNPJ comes from the settings.
TEST_F(TecnospeedService, CancelRequestByteExact) {
    const std::string head = std::string(" HTTP/1.1\r\nContent-Type: text\r\nHost: ") + Host() +
                             "\r\nAuthorization: Basic " + kAuth + "\r\nConnection: close\r\n";
    ST_NFCE_CONFIG cfg;
    memset(&cfg, 0, sizeof cfg);
    ASSERT_EQ(Backend().dwCancelarNFCE("25", "1", kKey, "135", "erro de digitacao", &cfg), 1);
    const std::string query = std::string("POST /ManagerAPIWeb/nfce/cancela?Chavenota=") + kKey +
                              "&CNPJ=12345678000195&Justificativa=erro%20de%20digitacao&dhevento=2026-12-31T10%3a20%3a30"
                              "&grupo=grupo%201&CNPJ=12345678000195";
    EXPECT_EQ(Text(sim.Exchanges().back().received), query + head + "\r\n\r\n");
    WriteSettings(true);
    ASSERT_EQ(Backend().dwCancelarNFCE("25", "1", kKey, "135", "erro de digitacao", &cfg), 1);
    const std::string body = std::string("Chavenota=") + kKey +
                             "&CNPJ=12345678000195&Justificativa=erro de digitacao&dhevento=2026-12-31T10:20:30";
    EXPECT_EQ(Text(sim.Exchanges().back().received), "POST /ManagerAPIWeb/nfce/cancela" + head +
                                                          "Content-Length: " + std::to_string(body.size()) +
                                                          "\r\n\r\n\r\n" + body);
}

// Uses one text full of separators in both modes. In the TX2 the line break becomes two spaces in
// either mode, while tab, semicolon, percent and plus arrive unchanged. The ampersand is lost only
// in body mode.
TEST_F(TecnospeedService, HostileTextsArriveExactlyOrSpaced) {
    const std::string hostile = "a;b\tc\r\nvNF_W16=0.00&x=%41+y *@@*";
    for (bool body : {false, true}) {
        WriteSettings(body);
        auto v = textint::FixtureSale();
        SetField(v->det[1].xProd, hostile.c_str());
        SetField(v->det[1].cProd, hostile.c_str());
        SetField(v->config.infCpl, hostile.c_str());
        textint::SetConsumer(v.get(), "", hostile.c_str());
        SetField(v->dest.xLgr, hostile.c_str());
        ASSERT_EQ(Backend().dwEnviaNFCE(v.get()), 1);
        const std::vector<TecnospeedRequest> r = responder->Requests();
        const TecnospeedRequest& send = r[r.size() - 2];
        std::string spaced = "a;b\tc  vNF_W16=0.00&x=%41+y *@@*";
        if (body) spaced = "a;b\tc  vNF_W16=0.00 x=%41+y *@@*";
        EXPECT_EQ(send.Tx2("xProd_I04"), spaced);
        EXPECT_EQ(send.Tx2("cProd_I02"), spaced);
        EXPECT_EQ(send.Tx2("xNome_E04"), spaced);
        EXPECT_EQ(send.Tx2("xLgr_E06"), spaced);
        EXPECT_EQ(send.Tx2("infCpl_Z03"), spaced);
        // The text contains something that looks like a total, so exactly one real vNF_W16 with
        // the true amount must arrive.
        EXPECT_EQ(send.Tx2Count("vNF_W16"), 1);
        EXPECT_EQ(send.Tx2("vNF_W16"), "18.00");
        // Body mode has arquivo alone; query mode adds grupo and CNPJ. A higher count would mean
        // that a value had split into another parameter.
        EXPECT_EQ(send.params.size(), body ? 1u : 3u);

        // Caller texts of the cancel: decoded exactly from the query, spaced in a body.
        ST_NFCE_CONFIG cfg;
        memset(&cfg, 0, sizeof cfg);
        Backend().dwCancelarNFCE("25", "1", hostile.c_str(), "135", hostile.c_str(), &cfg);
        const TecnospeedRequest cancel = Last();
        // Unlike a TX2 value, a query parameter can hold a line break once encoded, so in query
        // mode the text comes back exactly as given.
        EXPECT_EQ(cancel.Param("Chavenota"), body ? "a;b\tc  vNF_W16=0.00 x=%41+y *@@*" : hostile);
        EXPECT_EQ(cancel.Param("Justificativa"), body ? "a;b\tc  vNF_W16=0.00 x=%41+y *@@*" : hostile);
        EXPECT_EQ(cancel.params.size(), body ? 4u : 6u);
    }
}

// The bytes of every "LLO SOCKET"/"LLI SOCKET" dump of a log, as dumped.
std::string DumpedText(const std::string& log) {
    std::string out;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] != '\t') continue;
        size_t at = line.find(' ');
        for (int k = 0; k < 16 && at != std::string::npos; ++k) {
            while (at < line.size() && line[at] == ' ') ++at;
            // Stops at the first thing that is not exactly two hex digits followed by a space or
            // the end of the row, which ends a short row. The size test comes first because it
            // protects the two index reads after it.
            if (at + 2 > line.size() || !isxdigit(static_cast<unsigned char>(line[at])) ||
                !isxdigit(static_cast<unsigned char>(line[at + 1])) || (at + 2 < line.size() && line[at + 2] != ' '))
                break;
            out.push_back(static_cast<char>(std::stoi(line.substr(at, 2), nullptr, 16)));
            at += 2;
        }
    }
    return out;
}

// Runs a send, a cancel and a status check, then looks for each credential as dumped bytes, as
// plain log text and as unbroken hex digits.
TEST_F(TecnospeedService, CredentialsNeverReachTheLog) {
    auto v = textint::FixtureSale();
    ASSERT_EQ(Backend().dwEnviaNFCE(v.get()), 1);
    ST_NFCE_CONFIG cfg;
    memset(&cfg, 0, sizeof cfg);
    Backend().dwCancelarNFCE("25", "1", kKey, "135", "x", &cfg);
    char out[4];
    Backend().dwVerificaServidor(out, &cfg);
    const std::string logs = work.AllLogs();
    const std::string dumped = DumpedText(logs);
    // Shows that the dump was decoded and the header masked. Without it, an empty or unparsed log
    // would pass the absence checks below.
    EXPECT_NE(dumped.find("Authorization: Basic ***\r\n"), std::string::npos);
    for (const std::string& secret : {std::string(kAuth), std::string("s3nh@!"), std::string("CSC-SECRETO-123")}) {
        EXPECT_EQ(dumped.find(secret), std::string::npos) << secret;
        EXPECT_EQ(logs.find(secret), std::string::npos) << secret;
        // Twelve hex digits are the first six bytes, enough to notice the start of a value even if
        // the rest was cut off.
        EXPECT_EQ(logs.find(Hex(secret).substr(0, 12)), std::string::npos) << secret;
    }
    // The requests sent still carried them.
    EXPECT_NE(Text(sim.Received()).find(std::string("Basic ") + kAuth), std::string::npos);
}

// The file is removed after SetUp wrote it, by a path relative to the current directory. The send
// must stop before building a key or opening a connection, hence the empty chNFe and the zero
// connections.
TEST_F(TecnospeedService, SettingsUnreadableOnlyStopTheSend) {
    std::filesystem::remove("Orvanlink.xml");
    auto v = textint::FixtureSale();
    EXPECT_EQ(Backend().dwEnviaNFCE(v.get()), orvan::kSettingsUnreadable);
    // The message is Latin-1, so its accented letters are written as byte escapes. A hex escape
    // takes in all hex digits that follow, and it ends here only because O is not one.
    EXPECT_EQ(work.log().Count("ERRO AO LER OS DADOS DO XML DE CONFIGURA\xC7\xC3O"), 1);
    EXPECT_STREQ(v->config.chNFe, "");
    EXPECT_EQ(sim.Connections(), 0);
}

// dhEmi already has the form with date, T and offset that a build produces, so the key cannot be
// built from it. The result is 0 and no connection is made.
TEST_F(TecnospeedService, KeyNotBuiltSendsNothing) {
    auto v = textint::FixtureSale();
    SetField(v->config.dhEmi, "2026-12-31T10:20:30-03:00");  // a second build on the same record
    EXPECT_EQ(Backend().dwEnviaNFCE(v.get()), 0);
    EXPECT_EQ(sim.Connections(), 0);
}

// With a timeout of 1 second the call must last about that long: the lower bound catches giving up
// early and the upper one a second wait. The CPU limit shows that the time was spent blocked.
TEST_F(TecnospeedService, SilenceIsNothingReceivedAtTheTimeOut) {
    sim.SetMode(Mode::kSilent);
    auto v = textint::FixtureSale();
    const auto start = std::chrono::steady_clock::now();
    const double cpu = CpuMs();
    EXPECT_EQ(Backend().dwEnviaNFCE(v.get()), orvan::kNothingReceived);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(CpuMs() - cpu, 150.0);
    EXPECT_GE(ms, 900);
    EXPECT_LT(ms, 2500);
    EXPECT_EQ(work.log().Count("Erro ao receber mensagem do socket."), 1);
}

// With no timeout configured, a peer that answers but keeps the connection open would hold the
// call for good. The ceiling of 300 ms ends the wait, and the answer already received is then not
// taken as a result.
TEST_F(TecnospeedService, HeldConnectionWithoutTimeOutMeetsTheCeiling) {
    WriteSettings(false, "0");
    sim.SetMode(Mode::kAnswerAndStay);
    orvan::SocketCeilingForTests() = {300, 1 << 20};
    char out[4] = "";
    ST_NFCE_CONFIG cfg;
    memset(&cfg, 0, sizeof cfg);
    const auto start = std::chrono::steady_clock::now();
    const double cpu = CpuMs();
    EXPECT_EQ(Backend().dwVerificaServidor(out, &cfg), orvan::kNothingReceived);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // The ceiling is shared by the whole process, so it is restored before the checks. No fatal
    // assertion may be placed between setting and resetting it, or later tests would inherit the
    // short limit.
    orvan::ResetSocketCeiling();
    EXPECT_GE(ms, 250);
    EXPECT_LT(ms, 1500);
    EXPECT_LT(CpuMs() - cpu, 150.0);
    EXPECT_STREQ(out, "");
}

// The reply contains "100,ok", which must not be read as an authorisation because no HTTP status
// line comes before it.
TEST_F(TecnospeedService, GarbageFailsEveryOperationWithALogLine) {
    IntegratorSim fixed;
    ASSERT_TRUE(fixed.Listen(kAddress, 0));
    fixed.SetReply("\x15GARBAGE\r\n\r\n100,ok\r\n");
    work.WriteSettings("TECNOSPEED", {{"IP", kAddress}, {"PORTA", std::to_string(fixed.Port())},
                                      {"TIMEOUT_SOCKET", "1"}});
    auto v = textint::FixtureSale();
    EXPECT_EQ(Backend().dwEnviaNFCE(v.get()), 0);
    ST_NFCE_CONFIG cfg;
    memset(&cfg, 0, sizeof cfg);
    EXPECT_EQ(Backend().dwCancelarNFCE("25", "1", kKey, "", "x", &cfg), 0);
    EXPECT_EQ(Backend().dwInutilizarNFCe("1", "2", "1", "x", &cfg), 0);
    char out[4] = "";
    EXPECT_EQ(Backend().dwVerificaServidor(out, &cfg), 0);
    char nProt[33] = "", dh[33] = "";
    EXPECT_EQ(Backend().dwDadosAutorizacao(kKey, nProt, dh), 0);
    // One line for each of the five calls. The failed send does not go on to the authorisation
    // query, so it adds only one.
    EXPECT_EQ(work.log().Count("TECNOSPEED: resposta sem linha de status HTTP"), 5);
    EXPECT_STREQ(cfg.cStat, "");
    EXPECT_STREQ(v->config.cStat, "");
}

// Sends the largest number of items a sale can hold, to show that no buffer on the way cuts the
// text. The timeout is switched off so that a slow transfer cannot end it early.
TEST_F(TecnospeedService, LongestSaleGoesWholeInBothModes) {
    for (bool body : {false, true}) {
        WriteSettings(body, "0");
        auto v = NewVenda();
        textint::SetConfig(&v->config);
        textint::SetLongItems(v.get(), NFCE_MAX_ITEM);
        // The LL suffix makes the multiplication at least 64 bits wide before the item count is
        // applied.
        v->vNF = 1234567LL * NFCE_MAX_ITEM;
        ASSERT_EQ(Backend().dwEnviaNFCE(v.get()), 1) << body;
        const std::vector<TecnospeedRequest> r = responder->Requests();
        const TecnospeedRequest& send = r[r.size() - 2];
        EXPECT_EQ(send.Tx2Count("INCLUIRITEM"), NFCE_MAX_ITEM);
        EXPECT_EQ(send.Tx2Count("SALVARITEM"), NFCE_MAX_ITEM);
        // SALVAR closes the TX2 text, so finding it last proves that the end arrived as well as
        // the items.
        EXPECT_EQ(send.tx2.back().first, "SALVAR");
        EXPECT_GT(sim.Exchanges()[sim.Exchanges().size() - 2].received.size(), 409600u);
    }
}

}  // namespace

// Closing and the integrator operations against back-ends played by the test:
// how often a send is tried, what an accepted document leaves on disk when a
// later step fails, and what each operation hands to which back-end.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Orvanlink.h"
#include "core/orvanlink.h"
#include "integrators/contract.h"
#include "integrators/dispatch.h"
#include "nfce/sale_file.h"
#include "printer_sim.h"
#include "transport/devices.h"
#include "tests/support/files.h"
#include "transport_test_support.h"
#include "util/text.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Reads a fixed-size field up to its terminator, or to its full size when it has none, so a
// completely filled field is not read past its end. Taking the array by reference keeps the size
// N, which a pointer would lose.
template <size_t N>
std::string F(const char (&field)[N]) { return std::string(field, strnlen(field, N)); }

// Builds the text of Orvanlink.xml with the integrator's element inside NFCE. cStat and xMotivo
// start empty, so any text found there later was written by the operation under test.
std::string NfceConfig(const std::string& integrator, const std::string& nNF = "41") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ORVAN>\n  <NAO_FISCAL>\n"
           "    <NFCE>\n"
           "      <ide><cUF>35</cUF><mod>65</mod><serie>1</serie><nNF>" + nNF + "</nNF>"
           "<dhEmi>-03:00</dhEmi><tpEmis>1</tpEmis><tpAmb>2</tpAmb></ide>\n"
           "      <emit><CNPJ>99999090910270</CNPJ><xNome>LOJA</xNome></emit>\n"
           "      <cStat></cStat><xMotivo></xMotivo>\n" +
           integrator + "\n    </NFCE>\n  </NAO_FISCAL>\n</ORVAN>\n";
}

// Indexed by integrator code; 0 stands for no integrator configured. SetUp scripts the codes 1 to
// 4, so 5 has no scripted back-end.
const char* const kElement[] = {"", "<ITWORKS/>", "<PAPERLESS/>", "<OOBJ/>", "<TECNOSPEED/>", "<EDICOM/>"};

// What the scripted back-ends were given and how they answer.
struct Script {
    std::vector<int> sendResults;  // one per call, the last repeated
    int sends = 0;
    // Copied during the send, because the closing goes on changing the sale afterwards.
    std::string sentNNF, sentTpEmis, sentTpNF;
    // Runs inside the send, after the key is set and before the result is returned. Tests use it
    // to change the sale or the disk at the moment the document is accepted.
    void (*onSend)(ST_VENDA*) = nullptr;
    int result = 1;  // cancel, voiding, status
    // Name and arguments of the latest call. Send and configure do not write here, so after a
    // closing it can still hold the sequence call.
    std::vector<std::string> args;
    int abandons = 0;
    int configureResult = 1, configures = 0;
    int sequenceResult = 1, sequences = 0;
};
// The lambdas in Scripted capture nothing and reach their state through this object. Assigning a
// new Script resets counters and answers without registering the back-ends again.
Script g;

orvan::ScriptedBackEnd Scripted() {
    orvan::ScriptedBackEnd s{};
    s.send = [](ST_VENDA* v, const orvan::BackEndCall&) {
        // The index is taken before the count goes up, so the first call reads entry 0.
        const size_t i = static_cast<size_t>(g.sends++);
        g.sentNNF = F(v->config.nNF);
        g.sentTpEmis = F(v->config.tpEmis);
        g.sentTpNF = F(v->config.tpNF);
        SetField(v->config.chNFe, "35160399999090910270650010000000411000300000");
        if (g.onSend != nullptr) g.onSend(v);
        // With {-21, 1} the first call gives -21 and every later one 1, since the index stops at
        // the last entry. An empty list means accepted.
        return g.sendResults.empty() ? 1 : g.sendResults[std::min(i, g.sendResults.size() - 1)];
    };
    s.cancel = [](const char* a, const char* b, const char* c, const char* d, const char* e, ST_NFCE_CONFIG* cfg) {
        // The number from the configuration goes last, which lets the tests see that the
        // configuration was loaded before the back-end was called.
        g.args = {"cancel", a, b, c, d, e, F(cfg->nNF)};
        // Written whatever the result is, so a test can follow the service's answer into
        // Orvanlink.xml independently of the return value.
        SetField(cfg->cStat, "135");
        SetField(cfg->xMotivo, "Evento registrado");
        return g.result;
    };
    s.voiding = [](const char* a, const char* b, const char* c, const char* d, ST_NFCE_CONFIG* cfg) {
        g.args = {"void", a, b, c, d, F(cfg->nNF)};
        SetField(cfg->cStat, "102");
        SetField(cfg->xMotivo, "Inutilizado");
        return g.result;
    };
    s.status = [](char* out, ST_NFCE_CONFIG* cfg) {
        g.args = {"status", F(cfg->nNF)};
        // Longer than the four bytes the tests give dwVerificaServidor, which are expected to end
        // up with just "107".
        orvan::CopyText(out, 64, "107 em opera\xE7\xE3o");
        SetField(cfg->cStat, "107");
        SetField(cfg->xMotivo, "Servico em Operacao");
        return g.result;
    };
    s.abandon = [](const char* nNF, const char* serie) {
        ++g.abandons;
        g.args = {"abandon", nNF, serie};
    };
    s.configure = [] {
        ++g.configures;
        return g.configureResult;
    };
    s.sequence = [](const char* serie, const char* nNF) {
        ++g.sequences;
        g.args = {"sequence", serie, nNF};
        return g.sequenceResult;
    };
    return s;
}

// Gives each test a temporary working directory, because the sale, the configuration and the log
// are found under relative names, and puts scripted back-ends in place of the integrators. The
// object clsOrvanlink is shared by all tests, so what they change in it has to be set back.
class ClosingTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        // Must come before dwLog, whose "./" is meant to be this directory; LogCount reads
        // temp.txt from here.
        std::filesystem::current_path(dir_.path());
        clsOrvanlink.dwLog(2, "./");
        // Lives in the shared object, so a registration made by an earlier test would otherwise
        // count in this one.
        clsOrvanlink.iPaperlessRegistered = 0;
        g = Script();
        script_ = Scripted();
        // The address of script_ is handed over, which is why it is a member that lasts through
        // TearDown and not a local.
        for (int code = 1; code <= 4; ++code) orvan::SetScriptedBackEndForTests(code, &script_);
    }
    void TearDown() override {
        // Done first, while script_ still exists.
        orvan::ResetScriptedBackEnds();
        clsOrvanlink.dwLog(0, "./");
        clsOrvanlink.iPaperlessRegistered = 0;
        // The process has to leave the temporary directory before dir_ is destroyed.
        std::filesystem::current_path(old_);
    }

    // A paid sale of one item, saved through the sale file.
    static void PaidSale(int32_t status = VENDA_PAGA, unsigned char mark = VENDA_NAO_EMITIDA) {
        std::unique_ptr<ST_VENDA> v = NewVenda();
        v->status = status;
        // Items are counted from 1 and payments from 0: the single item is det[1], the single
        // payment detPag[0].
        v->nItensAtivos = v->nUltimoItem = 1;
        SetField(v->det[1].xProd, "CAFE");
        v->det[1].qCom = 10000;
        v->det[1].vUnCom = v->det[1].vProd = 450;
        v->nPagamentos = 1;
        SetField(v->detPag[0].tPag, "01");
        // Payment, amount paid and total are all 450, so the sale is settled in full with no
        // change due.
        v->detPag[0].vPag = v->vPago = v->vNF = 450;
        SetField(v->config.serie, "1");
        SetField(v->config.nNF, "41");
        SetField(v->config.chNFe, "35160399999090910270650010000000411000300000");
        SetField(v->config.nProt, "135160000000001");
        v->issuedMark = mark;
        // A fatal check leaves this function but not the calling test. The operations under test
        // load the sale from this file, so a test has to save before it calls them.
        ASSERT_EQ(clsOrvanlink.dwGravarArquivoVenda(v.get()), 1);
    }
    static std::unique_ptr<ST_VENDA> Sale() {
        std::unique_ptr<ST_VENDA> v = NewVenda();
        // Reads the file again, so the checks see what a restarted program would find and not what
        // is left in memory.
        EXPECT_EQ(clsOrvanlink.dwLerArquivoVenda(v.get()), 1);
        return v;
    }
    static std::string ConfigNNF() {
        const std::string x = ReadFile("Orvanlink.xml");
        const size_t a = x.find("<nNF>"), b = x.find("</nNF>");
        // A plain text search, which also works when the file is no longer valid XML; "?" then
        // tells a missing number from an empty one. The 5 is the length of "<nNF>".
        return a == std::string::npos || b == std::string::npos ? "?" : x.substr(a + 5, b - a - 5);
    }
    static std::string ConfigText(const std::string& tag) {
        const std::string x = ReadFile("Orvanlink.xml");
        const std::string open = "<" + tag + ">", close = "</" + tag + ">";
        const size_t a = x.find(open), b = x.find(close);
        // Here a missing element and an empty one both give "".
        return a == std::string::npos || b == std::string::npos ? "" : x.substr(a + open.size(), b - a - open.size());
    }
    static int LogCount(const std::string& line) {
        int n = 0;
        // Compares whole lines, so a message that merely contains the text is not counted.
        for (const std::string& l : transport_test::TimedLines(ReadFile("temp.txt"))) n += l == line;
        return n;
    }

    TempDir dir_;
    std::filesystem::path old_;
    orvan::ScriptedBackEnd script_;
};

// A negative result is tried again, up to five sends in all; zero or a positive one ends the tries
// at once. Only 1 counts as accepted: 3 is returned to the caller but leaves the sale paid, not
// issued, and the number at 41.
TEST_F(ClosingTest, SendsAtMostFiveTimesWhileNegative) {
    struct Case {
        const char* name;
        std::vector<int> results;
        int want, calls;
        unsigned char mark;
        const char* nNF;
        int32_t state;
    } cases[] = {
        {"always -24", {-24}, -24, 5, VENDA_NAO_EMITIDA, "41", VENDA_PAGA},
        {"refused", {0}, 0, 1, VENDA_NAO_EMITIDA, "41", VENDA_PAGA},
        {"other positive", {3}, 3, 1, VENDA_NAO_EMITIDA, "41", VENDA_PAGA},
        {"-21 then 1", {-21, 1}, 1, 2, VENDA_EMITIDA_AVANCADA, "42", VENDA_FECHADA},
        {"1 on the fifth", {-1, -1, -1, -1, 1}, 1, 5, VENDA_EMITIDA_AVANCADA, "42", VENDA_FECHADA},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // An accepted case closes the sale and moves the number to 42, so each case needs a fresh
        // configuration and sale.
        WriteFile("Orvanlink.xml", NfceConfig(kElement[1]));
        PaidSale();
        g = Script();
        g.sendResults = k.results;
        EXPECT_EQ(clsOrvanlink.dwNFCeFechar("N"), k.want);
        EXPECT_EQ(g.sends, k.calls);
        EXPECT_EQ(g.sentNNF, "41") << "the configuration is read into the sale";
        EXPECT_EQ(g.sentTpEmis, "1");
        // NfceConfig contains no tpNF, so this value does not come from the file.
        EXPECT_EQ(g.sentTpNF, "1");
        std::unique_ptr<ST_VENDA> v = Sale();
        EXPECT_EQ(v->issuedMark, k.mark);
        EXPECT_EQ(v->status, k.state);
        EXPECT_EQ(ConfigNNF(), k.nNF);
    }
}

TEST_F(ClosingTest, ABackEndWhoseServiceIsDownIsTriedFiveTimes) {
    WriteFile("Orvanlink.xml", NfceConfig(kElement[4]));
    PaidSale();
    orvan::ScriptedBackEnd down{};
    // Makes a real exchange over the transport instead of a scripted answer, so the error code and
    // the log lines come from the code a real back-end would use.
    down.send = [](ST_VENDA*, const orvan::BackEndCall& call) {
        ++g.sends;
        char reply[64];
        // nothing listens on this address of the loopback
        const orvan::ExchangeRequest r{"127.0.0.165", "1", 1, "NFCE", 4, nullptr, 0};
        return orvan::Exchange(call.logger, call.level, r, reply, sizeof reply);
    };
    // Replaces the script that SetUp registered for code 4.
    orvan::SetScriptedBackEndForTests(4, &down);
    EXPECT_EQ(clsOrvanlink.dwNFCeFechar("S"), -24);
    EXPECT_EQ(g.sends, 5);
    // One line per try shows that every send reached the socket and none was answered from an
    // earlier failure.
    EXPECT_EQ(LogCount("Erro ao abrir o socket."), 5);
    EXPECT_EQ(Sale()->issuedMark, VENDA_NAO_EMITIDA);
    EXPECT_EQ(Sale()->status, VENDA_PAGA);
    EXPECT_EQ(ConfigNNF(), "41");
}

// The document is accepted but the first print fails. The sale must then remember that it was
// issued, so that a second closing prints and closes it without sending the same document twice.
TEST_F(ClosingTest, AContingencyDocumentPrintsBothCopiesAndAFailedPrintIsRetriedWithoutASend) {
    orvan::sim::PrinterSim printer;
    std::string error;
    ASSERT_TRUE(printer.ListenTcp("127.0.0.166", 0, &error)) << error;
    // Port 0 let the system choose a free port, so the transport has to be told which one before
    // IniciaPorta connects.
    orvan::TransportDevicesForTests().tcpPort = printer.Port();
    ASSERT_EQ(IniciaPorta("127.0.0.166"), 1);
    WriteFile("Orvanlink.xml", NfceConfig(kElement[1]));
    PaidSale();
    g.onSend = [](ST_VENDA* v) {
        SetField(v->config.nProt, "");
        SetField(v->config.tpEmis, "9");  // issued in contingency
    };
    printer.SetStatus(2, 0x16);  // cover open
    // The result is 0 although the send was accepted: the number has advanced, but the sale stays
    // paid and can be closed again.
    EXPECT_EQ(clsOrvanlink.dwNFCeFechar("S"), 0);
    EXPECT_EQ(g.sends, 1);
    EXPECT_EQ(Sale()->status, VENDA_PAGA);
    EXPECT_EQ(Sale()->issuedMark, VENDA_EMITIDA_AVANCADA);

    printer.SetStatus(2, 0x12);
    // Forgets the failed attempt, so the view below contains what the retry printed and nothing
    // else.
    printer.ClearRecording();
    EXPECT_EQ(clsOrvanlink.dwNFCeFechar("S"), 1);
    EXPECT_EQ(g.sends, 1) << "the retry calls no back-end";
    // 42 and not 43: the first closing already advanced the number, and the retry must not do so
    // again.
    EXPECT_EQ(ConfigNNF(), "42");
    EXPECT_EQ(Sale()->status, VENDA_FECHADA);
    FechaPorta();
    const std::string view = printer.View();
    const size_t establishment = view.find("Via Estabelecimento"), consumer = view.find("Via Consumidor");
    // Both must be found before they are compared: npos is the largest value, so a missing
    // consumer copy would pass the order check below.
    ASSERT_NE(establishment, std::string::npos);
    ASSERT_NE(consumer, std::string::npos);
    EXPECT_LT(establishment, consumer) << "the establishment's copy first";
    printer.Stop();
    // Port and connection mode belong to the whole process and TearDown does not reset them, so
    // this test has to.
    orvan::ResetTransportDevices();
    clsOrvanlink.bTCP = false;
}

TEST_F(ClosingTest, AQrTextTooLongForItsFieldIsRefusedOnEveryPrint) {
    orvan::sim::PrinterSim printer;
    std::string error;
    ASSERT_TRUE(printer.ListenTcp("127.0.0.167", 0, &error)) << error;
    orvan::TransportDevicesForTests().tcpPort = printer.Port();
    ASSERT_EQ(IniciaPorta("127.0.0.167"), 1);
    WriteFile("Orvanlink.xml", NfceConfig(kElement[1]));
    PaidSale();
    g.onSend = [](ST_VENDA* v) {
        // The 1100 letters make the text longer than its field, and they are easy to search for in
        // the printer's output afterwards.
        const std::string qr = "https://fisco.example/qr?" + std::string(1100, 'q');
        orvan::StoreQrText(&v->config, qr.c_str(), nullptr, 2);
    };
    EXPECT_EQ(clsOrvanlink.dwNFCeFechar("S"), 0) << "a cut code is never printed";
    EXPECT_EQ(Sale()->issuedMark, VENDA_EMITIDA_AVANCADA);
    EXPECT_EQ(Sale()->status, VENDA_PAGA);

    // the saved sale still knows its text did not fit
    EXPECT_EQ(clsOrvanlink.dwNFCeReimprimir(), 0);
    EXPECT_EQ(clsOrvanlink.dwNFCeFechar("S"), 0);
    EXPECT_EQ(Sale()->status, VENDA_PAGA);
    // Closing without a print does not need the code, so the sale can still be finished, and again
    // without a second send.
    EXPECT_EQ(clsOrvanlink.dwNFCeFechar("N"), 1);
    EXPECT_EQ(g.sends, 1);
    FechaPorta();
    EXPECT_EQ(printer.View().find("qqqq"), std::string::npos);
    printer.Stop();
    orvan::ResetTransportDevices();
    clsOrvanlink.bTCP = false;
}

// A refusal has to leave its reason in two places: in Orvanlink.xml, where the last error is
// looked up, and in the saved sale.
TEST_F(ClosingTest, ARefusalRecordsTheServicesReasonAndKeepsItsResultsInTheSale) {
    WriteFile("Orvanlink.xml", NfceConfig(kElement[1]));
    PaidSale();
    g.sendResults = {0};
    g.onSend = [](ST_VENDA* v) {
        SetField(v->config.cStat, "539");
        SetField(v->config.xMotivo, "Duplicidade de NF-e");
    };
    EXPECT_EQ(clsOrvanlink.dwNFCeFechar("N"), 0);
    EXPECT_EQ(ConfigText("cStat"), "539");
    EXPECT_EQ(ConfigText("xMotivo"), "Duplicidade de NF-e");
    EXPECT_EQ(F(Sale()->config.cStat), "539");
}

TEST_F(ClosingTest, AFailedAdvanceIsFinishedByTheRetryWithoutSendingAgain) {
    WriteFile("Orvanlink.xml", NfceConfig(kElement[1]));
    PaidSale();
    // Breaks the configuration during the send, after it was read and before the number is
    // advanced, so the advance is the step that fails.
    g.onSend = [](ST_VENDA*) { WriteFile("Orvanlink.xml", "not xml <"); };
    EXPECT_EQ(clsOrvanlink.dwNFCeFechar("N"), 0);
    EXPECT_EQ(g.sends, 1);
    std::unique_ptr<ST_VENDA> v = Sale();
    // Saved before the advance was tried. This mark is how the retry knows that the document
    // exists and that just the number is outstanding.
    EXPECT_EQ(v->issuedMark, VENDA_EMITIDA_SEM_AVANCO);
    EXPECT_EQ(v->status, VENDA_PAGA);

    // the configuration comes back, still at 41; a number that would not be
    // read again: the retry must take the sale's own
    WriteFile("Orvanlink.xml", NfceConfig(kElement[1], "41"));
    // Otherwise a send would break the file again; with the hook gone, g.sends alone tells whether
    // one took place.
    g.onSend = nullptr;
    const std::string writing = "Gravando o n\xFAmero e serie da nota que ser\xE1 utilizado";
    // The failed closing may have logged this line already, so the check below looks at the
    // difference and not at the total.
    const int before = LogCount(writing);
    EXPECT_EQ(clsOrvanlink.dwNFCeFechar("N"), 1);
    EXPECT_EQ(g.sends, 1) << "nothing sent again";
    EXPECT_EQ(LogCount(writing), before + 1) << "42 written once";
    EXPECT_EQ(ConfigNNF(), "42");
    v = Sale();
    EXPECT_EQ(v->issuedMark, VENDA_EMITIDA_AVANCADA);
    EXPECT_EQ(v->status, VENDA_FECHADA);
    // The retry must keep the key of the accepted document, since no new send could supply it.
    EXPECT_EQ(F(v->config.chNFe), "35160399999090910270650010000000411000300000");

    EXPECT_EQ(clsOrvanlink.dwNFCeFechar("N"), 0) << "a closed sale is not closed again";
    EXPECT_EQ(LogCount(writing), before + 1);
}

TEST_F(ClosingTest, AnUnsavedAcceptanceNeitherAdvancesNorPrintsAndLogsTheKey) {
    WriteFile("Orvanlink.xml", NfceConfig(kElement[1]));
    PaidSale();
    g.onSend = [](ST_VENDA* v) {
        SetField(v->config.nProt, "135160000000077");
        // venda.bin can no longer be replaced
        std::filesystem::remove("venda.bin");
        // A directory with something in it cannot be replaced by a file, so saving the accepted
        // sale fails from here on.
        std::filesystem::create_directories("venda.bin/x");
    };
    // The acceptance could not be saved, so nothing that depends on it follows: no print, and the
    // number stays at 41. The log line is then the record of the key and protocol. The protocol
    // set in the hook differs from the one PaidSale stores, which proves that the logged one came
    // from this send.
    EXPECT_EQ(clsOrvanlink.dwNFCeFechar("S"), 0);
    EXPECT_EQ(g.sends, 1);
    EXPECT_EQ(ConfigNNF(), "41");
    EXPECT_EQ(LogCount("NFC-e emitida e venda n\xE3o gravada: chave 35160399999090910270650010000000411000300000, "
                       "protocolo 135160000000077"),
              1);
}

TEST_F(ClosingTest, PaperlessIsRegisteredBeforeUseOncePerLoad) {
    WriteFile("Orvanlink.xml", NfceConfig(kElement[2]));
    PaidSale();
    g.configureResult = 0;
    // A failed registration counts as a negative send result, so it goes through the same five
    // tries without reaching the back-end's send.
    EXPECT_EQ(clsOrvanlink.dwNFCeFechar("N"), -28);
    EXPECT_EQ(g.configures, 5) << "one registration try per send";
    EXPECT_EQ(g.sends, 0);
    EXPECT_EQ(g.sequences, 0);
    char out[4] = "";
    EXPECT_EQ(clsOrvanlink.dwVerificaServidor(out), -28);
    EXPECT_EQ(clsOrvanlink.dwNFCeInutilizar("1", "2", "1", "x"), -28);
    // Five from the closing and one each from the status and voiding calls.
    EXPECT_EQ(g.configures, 7);

    g.configureResult = 1;
    EXPECT_EQ(clsOrvanlink.dwNFCeFechar("N"), 1);
    EXPECT_EQ(g.configures, 8);
    // The back-end is told the series and next number once, with the registration that succeeded
    // and not with the failed ones.
    EXPECT_EQ(g.sequences, 1);
    EXPECT_EQ(g.args, (std::vector<std::string>{"sequence", "1", "41"}));
    EXPECT_EQ(clsOrvanlink.dwRetornaPaperlessConfigurada(), 1);
    EXPECT_EQ(clsOrvanlink.dwVerificaServidor(out), 1);
    // The flag in clsOrvanlink now skips the registration for later operations too, here the
    // status call.
    EXPECT_EQ(g.configures, 8) << "none after a success";
}

// With codes 1 to 4 the back-end's result is passed on unchanged; 7 is used because no branch of
// the class would produce it by chance. Code 0 gives 0, and code 5 gives 1 without touching the
// output or the configuration.
TEST_F(ClosingTest, CancelVoidAndStatusByCode) {
    struct Case {
        int code;
        int cancel, voiding, status;
        const char* output;   // what the caller's 4 bytes hold after the status
        const char* cStat;    // last error after the cancel
    } cases[] = {
        {0, 0, 0, 0, "old", ""},
        {1, 7, 7, 7, "107", "135"},
        {2, 7, 7, 7, "107", "135"},
        {3, 7, 7, 7, "107", "135"},
        {4, 7, 7, 7, "107", "135"},
        {5, 1, 1, 1, "old", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        WriteFile("Orvanlink.xml", NfceConfig(kElement[k.code]));
        PaidSale(VENDA_FECHADA, VENDA_EMITIDA_AVANCADA);
        // Kept as raw bytes, so that any rewriting of the file that changes its contents shows.
        const std::string saleBefore = ReadFile("venda.bin");
        g = Script();
        g.result = 7;
        // Counts Paperless as registered, so code 2 goes straight to the operation like the
        // others.
        clsOrvanlink.iPaperlessRegistered = 1;
        EXPECT_EQ(clsOrvanlink.dwNFCeCancelar("41", "1", "3516", "1351", "erro de digitacao"), k.cancel);
        if (k.code >= 1 && k.code <= 4) {
            EXPECT_EQ(g.args, (std::vector<std::string>{"cancel", "41", "1", "3516", "1351", "erro de digitacao", "41"}));
        }
        EXPECT_EQ(ConfigText("cStat"), k.cStat);
        EXPECT_EQ(ReadFile("venda.bin"), saleBefore) << "a closed sale's file is left alone";

        EXPECT_EQ(clsOrvanlink.dwNFCeInutilizar("10", "12", "1", "salto"), k.voiding);
        if (k.code >= 1 && k.code <= 4) {
            EXPECT_EQ(g.args, (std::vector<std::string>{"void", "10", "12", "1", "salto", "41"}));
        }

        // Four bytes hold exactly "107" and its terminator. The earlier content shows whether the
        // call wrote anything.
        char out[4] = "old";
        EXPECT_EQ(clsOrvanlink.dwVerificaServidor(out), k.status);
        EXPECT_STREQ(out, k.output);
        EXPECT_EQ(ConfigText("cStat"), k.code >= 1 && k.code <= 4 ? "107" : "");
    }
    EXPECT_EQ(g.abandons, 0);
}

TEST_F(ClosingTest, ArgumentsAreCheckedFirst) {
    WriteFile("Orvanlink.xml", NfceConfig(kElement[1]));
    // An open sale is used on purpose: a cancel that got past its argument checks would abandon
    // it, and the last check would notice.
    PaidSale(VENDA_ITENS);
    const std::string longer(256, 'x');
    // Each of these calls has one argument that is too long, with 10, 4, 45, 16 or 256 characters,
    // and short ones for the rest, so each refusal is due to that argument.
    EXPECT_EQ(clsOrvanlink.dwNFCeCancelar("1234567890", "1", "", "", ""), 0);
    EXPECT_EQ(clsOrvanlink.dwNFCeCancelar("", "1234", "", "", ""), 0);
    EXPECT_EQ(clsOrvanlink.dwNFCeCancelar("", "", std::string(45, '1').c_str(), "", ""), 0);
    EXPECT_EQ(clsOrvanlink.dwNFCeCancelar("", "", "", std::string(16, '1').c_str(), ""), 0);
    EXPECT_EQ(clsOrvanlink.dwNFCeCancelar("", "", "", "", longer.c_str()), 0);
    EXPECT_EQ(clsOrvanlink.dwNFCeInutilizar("1234567890", "", "", ""), 0);
    EXPECT_EQ(clsOrvanlink.dwNFCeInutilizar("", "", "", longer.c_str()), 0);
    EXPECT_TRUE(g.args.empty());
    EXPECT_EQ(Sale()->status, VENDA_ITENS) << "nothing abandoned";
}

// Cancelling depends on the saved sale. One that was not issued is dropped locally, and the 7 in
// those rows shows that the result does not come from a back-end; ITWORKS is told of it, OOBJ is
// not. An issued one needs the back-end's agreement, and a refusal leaves it paid.
TEST_F(ClosingTest, AnOpenSaleIsAbandonedAnIssuedOneCancelled) {
    struct Case {
        const char* name;
        int code;
        int32_t state;
        unsigned char mark;
        int result;
        int want;
        int abandons;
        int32_t stateAfter;
        bool zeroed;
    } cases[] = {
        {"open sale, ITWORKS", 1, VENDA_ITENS, VENDA_NAO_EMITIDA, 7, 1, 1, VENDA_FECHADA, true},
        {"open sale, OOBJ", 3, VENDA_PAGAMENTO, VENDA_NAO_EMITIDA, 7, 1, 0, VENDA_FECHADA, true},
        {"issued, cancel accepted", 1, VENDA_PAGA, VENDA_EMITIDA_AVANCADA, 1, 1, 0, VENDA_FECHADA, false},
        {"issued, cancel refused", 1, VENDA_PAGA, VENDA_EMITIDA_AVANCADA, 0, 0, 0, VENDA_PAGA, false},
        {"issued, not advanced", 3, VENDA_PAGA, VENDA_EMITIDA_SEM_AVANCO, 1, 1, 0, VENDA_FECHADA, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WriteFile("Orvanlink.xml", NfceConfig(kElement[k.code]));
        PaidSale(k.state, k.mark);
        g = Script();
        g.result = k.result;
        EXPECT_EQ(clsOrvanlink.dwNFCeCancelar("41", "1", "chave", "prot", "motivo"), k.want);
        EXPECT_EQ(g.abandons, k.abandons);
        if (k.abandons == 1) {
            EXPECT_EQ(g.args, (std::vector<std::string>{"abandon", "41", "1"}));
        }
        if (k.mark != VENDA_NAO_EMITIDA) {
            EXPECT_EQ(g.args, (std::vector<std::string>{"cancel", "41", "1", "chave", "prot", "motivo", "41"}));
        }
        std::unique_ptr<ST_VENDA> v = Sale();
        EXPECT_EQ(v->status, k.stateAfter);
        if (k.zeroed) {
            // The whole record is overwritten with zeros, and such a record reads back as
            // VENDA_FECHADA.
            EXPECT_EQ(ReadFile("venda.bin"), std::string(sizeof(ST_VENDA), '\0'));
        } else {
            EXPECT_EQ(F(v->config.chNFe), "35160399999090910270650010000000411000300000");
            EXPECT_EQ(F(v->config.nProt), "135160000000001");
            EXPECT_EQ(v->issuedMark, VENDA_EMITIDA_AVANCADA);
            // An accepted document whose number was not yet advanced gets that done along with the
            // cancel, so 41 becomes 42 and the mark changes. Where the number had already
            // advanced, the configuration is not touched.
            EXPECT_EQ(ConfigNNF(), k.mark == VENDA_EMITIDA_SEM_AVANCO ? "42" : "41");
        }
    }
}

TEST_F(ClosingTest, InformationOfTheLastSale) {
    PaidSale(VENDA_FECHADA, VENDA_EMITIDA_AVANCADA);
    // Room for the 44 digits of the key and its terminator. The filling with 'z' makes a missing
    // terminator show in the comparison.
    char out[45];
    memset(out, 'z', sizeof out);
    EXPECT_EQ(clsOrvanlink.dwNFCeObterInformacao("1", out), 1);
    EXPECT_STREQ(out, "35160399999090910270650010000000411000300000");
    EXPECT_EQ(clsOrvanlink.dwNFCeObterInformacao("2", out), 1);
    EXPECT_STREQ(out, "135160000000001");
    EXPECT_EQ(clsOrvanlink.dwNFCeObterInformacao("3", out), 1);
    // An unknown selector still returns 1 and does not write, so the protocol from the call before
    // remains.
    EXPECT_STREQ(out, "135160000000001") << "left as it was";
    EXPECT_EQ(clsOrvanlink.dwNFCeObterInformacao(nullptr, nullptr), 1);
    std::filesystem::remove("venda.bin");
    // A directory under the file's name cannot be read as a sale, which forces the failing result.
    std::filesystem::create_directory("venda.bin");
    EXPECT_EQ(clsOrvanlink.dwNFCeObterInformacao("1", out), 0);
}

}  // namespace

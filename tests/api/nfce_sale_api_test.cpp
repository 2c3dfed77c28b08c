// The NFC-e sale entry points as a POS program calls them: their frame lines
// in the day log as Windows-1252 bytes, and NULL for any text.
#include <functional>

#include "tests/api/api_fixture.h"

namespace apitest {

class NfceSaleApi : public ApiTest {};

// The calls form one sale and depend on their order. Abrir opens it, so AbrirEX is refused with
// -1. One unit at 10,00 is sold, its adjustment is added and cancelled again, and 5000 with four
// decimals cancels half a unit. That leaves 5,00, which two payments of 1,00 do not cover, and
// Obter_Estado reports -3.
TEST_F(NfceSaleApi, EachEntryPointLogsItsNameArgumentsAndResult) {
    Load();
    // The lambda for Obter_Estado captures this by reference, so it must be declared before the
    // table and outlive it.
    char state[4] = "";
    // Lines are compared with their letter case, and the logged names differ in it: the opening,
    // selling and Desconto_Acrescimo_Item calls log "Orvan_", the others "ORVAN_". Callers reading
    // the log see these spellings, so they are part of what is tested.
    struct Case {
        std::function<int(Api&)> call;
        std::vector<std::string> lines;
    } cases[] = {
        {[](Api& a) { return a.ORVAN_NFCe_Abrir("123", "Jos\xE9", "", "", "", "", "S\xE3o Paulo", "SP", ""); },
         {"HLI Orvan_NFCe_Abrir", "HLI {\"123\", \"Jos\xE9\", \"\", \"\", \"\", \"\", \"S\xE3o Paulo\", \"SP\", \"\"}",
          "HLO {\"1\"}"}},
        {[](Api& a) { return a.ORVAN_NFCe_AbrirEX("", "", "", "", "", "", "", "", "", "", ""); },
         {"HLI Orvan_NFCe_AbrirEX", "HLI {\"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\"}",
          "HLO {\"-1\"}"}},
        {[](Api& a) { return a.ORVAN_NFCe_Vender_Item("X", "A", "1", "0", "UN", "100", "2", "F"); },
         {"HLI Orvan_NFCe_Vender_Item", "HLI {\"X\", \"A\", \"1\", \"0\", \"UN\", \"100\", \"2\", \"F\"}",
          "HLO {\"-20\"}"}},
        {[](Api& a) {
             return a.ORVAN_NFCe_Vender_ItemEX("X", "P\xE3o", "1", "0", "UN", "1000", "2", "1800", "", "", "", "", "",
                                               "");
         },
         {"HLI Orvan_NFCe_Vender_ItemEX",
          "HLI {\"X\", \"P\xE3o\", \"1\", \"0\", \"UN\", \"1000\", \"2\", \"1800\", \"\", \"\", \"\", \"\", \"\", \"\"}",
          "HLO {\"1\"}"}},
        {[](Api& a) { return a.ORVAN_NFCe_Desconto_Acrescimo_Item("1", "0", "1", "100", "2"); },
         {"HLI Orvan_NFCe_Desconto_Acrescimo_Item", "HLI {\"1\", \"0\", \"1\", \"100\", \"2\"}", "HLO {\"1\"}"}},
        {[](Api& a) { return a.ORVAN_NFCe_Cancelar_Desconto_Acrescimo_Item("1", "0"); },
         {"HLI ORVAN_NFCe_Cancelar_Desconto_Acrescimo_Item", "HLI {\"1\", \"0\"}", "HLO {\"1\"}"}},
        {[](Api& a) { return a.ORVAN_NFCe_Cancelar_Item_Parcial("1", "5000", "4"); },
         {"HLI ORVAN_NFCe_Cancelar_Item_Parcial", "HLI {\"1\", \"5000\", \"4\"}", "HLO {\"1\"}"}},
        {[](Api& a) { return a.ORVAN_NFCe_Cancelar_Item("9"); },
         {"HLI ORVAN_NFCe_Cancelar_Item", "HLI {\"9\"}", "HLO {\"-9\"}"}},
        {[](Api& a) { return a.ORVAN_NFCe_Pagamento("1", "100", "2"); },
         {"HLI ORVAN_NFCe_Pagamento", "HLI {\"1\", \"100\", \"2\"}", "HLO {\"1\"}"}},
        {[](Api& a) { return a.ORVAN_NFCe_PagamentoEX("3", "100", "2", "1", "12345678000199", "01", "A1"); },
         {"HLI ORVAN_NFCe_PagamentoEX", "HLI {\"3\", \"100\", \"2\", \"1\", \"12345678000199\", \"01\", \"A1\"}",
          "HLO {\"1\"}"}},
        {[](Api& a) { return a.ORVAN_NFCe_Estorno_Pagamento("1", "2", "50", "2"); },
         {"HLI ORVAN_NFCe_Estorno_Pagamento", "HLI {\"1\", \"2\", \"50\", \"2\"}", "HLO {\"1\"}"}},
        {[](Api& a) {
             return a.ORVAN_NFCe_Dados_Consumidor("1", "Ana", "", "", "", "", "", "", "", "a@b.c");
         },
         {"HLI ORVAN_NFCe_Dados_Consumidor",
          "HLI {\"1\", \"Ana\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"a@b.c\"}", "HLO {\"1\"}"}},
        {[](Api& a) { return a.ORVAN_NFCe_Dados_Transportadora("1", "T", "", "", "", ""); },
         {"HLI ORVAN_NFCe_Dados_Transportadora", "HLI {\"1\", \"T\", \"\", \"\", \"\", \"\"}", "HLO {\"1\"}"}},
        {[](Api& a) { return a.ORVAN_NFCe_Dados_Lei_Imposto("90", "", "456", "", "123", "345", "", ""); },
         {"HLI ORVAN_NFCe_Dados_Lei_Imposto", "HLI {\"90\", \"\", \"456\", \"\", \"123\", \"345\", \"\", \"\"}",
          "HLO {\"1\"}"}},
        {[](Api& a) { return a.ORVAN_NFCe_Dados_Lei_ImpostoEX("Trib aprox"); },
         {"HLI ORVAN_NFCe_Dados_Lei_ImpostoEX", "HLI {\"Trib aprox\"}", "HLO {\"1\"}"}},
        {[&state](Api& a) { return a.ORVAN_NFCe_Obter_Estado(state); },
         {"HLI ORVAN_NFCe_Obter_Estado", "HLO {\"1\", \"-3\"}"}},
        {[](Api& a) { return a.ORVAN_NFCe_Obter_EstadoEX(); }, {}},
    };
    for (const Case& c : cases) {
        // The log keeps growing, so the number of lines before the call marks where its own lines
        // begin. That also lets a row expect no lines, as Obter_EstadoEX does.
        const size_t before = FrameLines().size();
        // The return value is not checked here because the HLO line already carries it.
        c.call(api);
        const std::vector<std::string> all = FrameLines();
        const std::vector<std::string> got(all.begin() + static_cast<long>(before), all.end());
        EXPECT_EQ(got, c.lines);
    }
    // Calls also write lines about the sale file that are not frame lines; the comparison above
    // passes only because FrameLines() leaves them out.
    EXPECT_TRUE(LogHas("Fun\xE7\xE3o dwGravarArquivoVenda")) << "the file lines between";
    // This entry point logs nothing, so its result has to be checked directly.
    EXPECT_EQ(api.ORVAN_NFCe_Obter_EstadoEX(), 0);
}

// NULL reads as an empty text; a NULL output is not written.
TEST_F(NfceSaleApi, EveryTextMayBeNull) {
    Load();
    // A typed pointer lets one short name stand for every text argument; the lambdas copy it, so
    // they do not depend on this variable.
    const char* n = nullptr;
    // These rows share one sale as well, so moving one can change what the later ones return:
    // AbrirEX gives -1 only because the row before it opened a sale.
    struct Case {
        const char* name;
        std::function<int(Api&)> call;
        int want;
    } cases[] = {
        {"Abrir", [n](Api& a) { return a.ORVAN_NFCe_Abrir(n, n, n, n, n, n, n, n, n); }, 1},
        {"AbrirEX", [n](Api& a) { return a.ORVAN_NFCe_AbrirEX(n, n, n, n, n, n, n, n, n, n, n); }, -1},
        {"Vender_Item", [n](Api& a) { return a.ORVAN_NFCe_Vender_Item(n, n, n, n, n, n, n, n); }, -20},
        {"Vender_ItemEX",
         [n](Api& a) { return a.ORVAN_NFCe_Vender_ItemEX(n, n, n, n, n, n, n, n, n, n, n, n, n, n); }, 0},
        {"item for the rest", [](Api& a) {
             // The only row with real values. The sale with NULL texts just before it returns 0,
             // so without this item the discount and cancel rows would have nothing to work on.
             return a.ORVAN_NFCe_Vender_ItemEX("X", "A", "1", "0", "UN", "100", "2", "0", nullptr, nullptr, nullptr,
                                               nullptr, nullptr, nullptr);
         }, 1},
        {"Desconto_Acrescimo_Item", [n](Api& a) { return a.ORVAN_NFCe_Desconto_Acrescimo_Item(n, n, n, n, n); }, 0},
        {"Cancelar_Desconto_Acrescimo_Item", [n](Api& a) {
             return a.ORVAN_NFCe_Cancelar_Desconto_Acrescimo_Item(n, n);
         }, 1},
        {"Cancelar_Item_Parcial", [n](Api& a) { return a.ORVAN_NFCe_Cancelar_Item_Parcial(n, n, n); }, 1},
        {"Pagamento", [n](Api& a) { return a.ORVAN_NFCe_Pagamento(n, n, n); }, -16},
        {"PagamentoEX", [n](Api& a) { return a.ORVAN_NFCe_PagamentoEX(n, n, n, n, n, n, n); }, -16},
        {"Estorno_Pagamento", [n](Api& a) { return a.ORVAN_NFCe_Estorno_Pagamento(n, n, n, n); }, -16},
        {"Dados_Consumidor", [n](Api& a) { return a.ORVAN_NFCe_Dados_Consumidor(n, n, n, n, n, n, n, n, n, n); }, 0},
        {"Dados_Transportadora", [n](Api& a) { return a.ORVAN_NFCe_Dados_Transportadora(n, n, n, n, n, n); }, 1},
        {"Dados_Lei_Imposto", [n](Api& a) { return a.ORVAN_NFCe_Dados_Lei_Imposto(n, n, n, n, n, n, n, n); }, 1},
        {"Dados_Lei_ImpostoEX", [n](Api& a) { return a.ORVAN_NFCe_Dados_Lei_ImpostoEX(n); }, 1},
        {"Obter_Estado", [n](Api& a) { return a.ORVAN_NFCe_Obter_Estado(nullptr); }, 0},
        {"Cancelar_Item", [n](Api& a) { return a.ORVAN_NFCe_Cancelar_Item(n); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only results are compared here, as the frame lines are covered by the test above. The
        // name in the trace tells which row failed.
        EXPECT_EQ(c.call(api), c.want);
    }
    char state[4] = "";
    // With a buffer the call returns 1, against 0 for the NULL one in the table. The state read
    // here also depends on Cancelar_Item being the last row: a later row could change it again.
    EXPECT_EQ(api.ORVAN_NFCe_Obter_Estado(state), 1);
    EXPECT_STREQ(state, "-1") << "the last cancel reopened the sale";
}

}  // namespace apitest

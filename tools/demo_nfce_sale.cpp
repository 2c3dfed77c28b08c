// Demo step "nfce-sale": sets up the NFCE section of Orvanlink.xml through the
// four configuration entry points, then builds a small NFC-e sale in venda.bin
// from open to fully paid, printing the state after each call.
#include <cstdio>
#include <string>

#include "Orvanlink.h"
#include "demo_nfce.h"
#include "demo_steps.h"

namespace {

using namespace demo_nfce;

// The groups the writers fill; the rest of the file is kept as it is.
const char* const kSection =
    "    <NFCE>\n"
    "      <CST_DEFAULT></CST_DEFAULT>\n"
    "      <PIS_DEFAULT></PIS_DEFAULT>\n"
    "      <COFINS_DEFAULT></COFINS_DEFAULT>\n"
    "      <SimplesNacional></SimplesNacional>\n"
    "      <cStat></cStat>\n"
    "      <xMotivo></xMotivo>\n"
    "      <ide><cUF></cUF><natOp></natOp><serie></serie><nNF></nNF></ide>\n"
    "      <emit><CNPJ></CNPJ><xNome></xNome><IE></IE><CRT></CRT></emit>\n"
    "    </NFCE>\n";

bool AddSection(const std::string& path) {
    std::string xml = ReadAll(path);
    if (xml.find("<NFCE>") != std::string::npos) return true;
    return InsertInNaoFiscal(&xml, kSection, true) && WriteAll(path, xml);
}

std::string State() {
    char state[4] = "";
    ORVAN_NFCe_Obter_Estado(state);
    return state;
}

int Show(const char* what, int rc) {
    printf("  %-40s = %3d   state %s\n", what, rc, State().c_str());
    return rc;
}

int NfceSale(const DemoContext& ctx) {
    if (!AddSection(ctx.dir + "/Orvanlink.xml")) {
        fprintf(stderr, "Orvanlink.xml has no NAO_FISCAL section\n");
        return 1;
    }
    int ok = 1;
    ok &= ORVAN_NFCe_Config_Padrao("00", "1,65", "7,60", "N") == 1;
    ok &= ORVAN_NFCe_Config_Integrador("ITWORKS", "IP", "127.0.0.1") == 1;
    ok &= ORVAN_NFCe_Config_Ide("35", "VENDA AO CONSUMIDOR", "0", "65", "1", "1", "-03:00", "1", "3550308", "4",
                                "1", "2", "1", "1", "1", "0", "demo 1.0") == 1;
    ok &= ORVAN_NFCe_Config_Emit("11222333000181", "Padaria Demo", "111222333444", "1", "Rua das Flores", "100",
                                 "Centro", "3550308", "S\xE3o Paulo", "SP", "01001000") == 1;
    printf("  NFCE section written through the four writers: %s\n", ok ? "yes" : "NO");
    if (!ok) return 1;

    // Payment codes: 1 cash, 3 credit card.
    int rc = 0;
    rc |= Show("Abrir EX (number 42, series 1)",
               ORVAN_NFCe_AbrirEX("12345678909", "Consumidor Demo", "", "", "", "", "", "", "", "42", "1")) != 1;
    rc |= Show("Vender_ItemEX 2 x 3,50 at 18%",
               ORVAN_NFCe_Vender_ItemEX("1001", "P\xE3o de queijo", "2", "0", "UN", "350", "2", "1800", "19059090",
                                        "00", "1,65", "7,60", "5102", "")) != 1;
    rc |= Show("Vender_ItemEX 0,750 kg x 12,90",
               ORVAN_NFCe_Vender_ItemEX("1002", "Queijo minas", "0,750", "3", "KG", "1290", "2", "F", "04069000",
                                        "00", "", "", "5405", "")) != 1;
    rc |= Show("Desconto_Acrescimo_Item 10% on item 2",
               ORVAN_NFCe_Desconto_Acrescimo_Item("2", "0", "0", "1000", "2")) != 1;
    rc |= Show("Dados_Lei_Imposto", ORVAN_NFCe_Dados_Lei_Imposto("0", "", "245", "", "310", "", "01", "demo")) != 1;
    rc |= Show("Pagamento 5,00 cash", ORVAN_NFCe_Pagamento("1", "500", "2")) != 1;
    rc |= Show("PagamentoEX 20,00 card (change back)",
               ORVAN_NFCe_PagamentoEX("3", "2000", "2", "2", "12345678000199", "01", "AUT123")) != 1;
    const std::string state = State();
    printf("  sale fully paid: %s (state %s), venda.bin kept for closing\n", state == "-4" ? "yes" : "NO",
           state.c_str());
    return rc != 0 || state != "-4" ? 1 : 0;
}

}  // namespace

DEMO_STEP("nfce-sale", NfceSale);

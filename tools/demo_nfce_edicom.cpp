// Demo step "nfce-edicom": a paid sale closed through EDICOM (which sends
// nothing and counts as accepted), its receipt printed, the number advanced.
#include <cstdio>
#include <string>

#include "Orvanlink.h"
#include "demo_nfce.h"
#include "demo_steps.h"

namespace {

using namespace demo_nfce;

int NfceEdicom(const DemoContext& ctx) {
    const std::string config = ctx.dir + "/Orvanlink.xml";
    // The NFCE section with its groups, for the writers to fill, and EDICOM
    // as the only integrator, in place of an earlier step's section.
    std::string xml = ReadAll(config);
    EraseNfceSection(&xml);
    if (!InsertInNaoFiscal(&xml, EmptyNfceSection("      <EDICOM></EDICOM>\n")) || !WriteAll(config, xml)) return 1;
    int rc = ConfigIde();
    printf("ORVAN_NFCe_Config_Ide(serie 1, nNF 41) = %d\n", rc);
    if (rc != 1) return 1;
    rc = ConfigEmit();
    printf("ORVAN_NFCe_Config_Emit = %d\n", rc);
    if (rc != 1) return 1;
    // A sale left paid by an earlier step is the one closed; alone, the step
    // writes its own.
    if (SaleLeftPaid()) {
        printf("venda.bin: the paid sale of the step before\n");
    } else {
        if (!WriteTwoItemCashSale(ctx.dir + "/venda.bin", false)) return 1;
        printf("venda.bin: 2 items, R$ 26,40, paid R$ 30,00 in cash\n");
    }

    if (IniciaPorta(ctx.printer.c_str()) != 1) return 1;
    const int closed = ORVAN_NFCe_Fechar("S");
    FechaPorta();
    printf("ORVAN_NFCe_Fechar(\"S\") = %d (EDICOM sends nothing: accepted at once)\n", closed);
    const std::string next = ConfiguredNumber(config);
    printf("next number in Orvanlink.xml: %s\n", next.c_str());
    char status[4] = "";
    printf("ORVAN_NFCe_Verifica_Servidor = %d\n", ORVAN_NFCe_Verifica_Servidor(status));
    return closed == 1 && next == "42" ? 0 : 1;
}

}  // namespace

DEMO_STEP("nfce-edicom", NfceEdicom);

// Demo step "sat": a CF-e SAT sale as the SAT equipment returns it, written
// into the working folder and printed as its detailed extract.
#include <cstdio>
#include <string>

#include "Orvanlink.h"
#include "demo_steps.h"

namespace {

const char kSale[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<CFe><infCFe Id=\"CFe35261212345678000190599000012340000123456789\" versao=\"0.07\">"
    "<ide><cUF>35</cUF><nserieSAT>900001234</nserieSAT><nCFe>000123</nCFe><dEmi>20261231</dEmi>"
    "<hEmi>101500</hEmi><tpAmb>2</tpAmb><assinaturaQRCODE>QmFzZTY0IGRlbW8gc2lnbmF0dXJlIG9mIHRoZSBTQVQ=</assinaturaQRCODE></ide>"
    "<emit><CNPJ>12345678000190</CNPJ><xNome>PADARIA BOM P\xC3\x83O LTDA</xNome><xFant>Padaria Bom P\xC3\xA3o</xFant>"
    "<enderEmit><xLgr>Rua das Flores</xLgr><nro>100</nro><xBairro>Centro</xBairro><xMun>S\xC3\xA3o Paulo</xMun>"
    "</enderEmit><IE>111111111111</IE></emit>"
    "<dest><CPF>12345678909</CPF></dest>"
    "<det nItem=\"1\"><prod><cProd>001</cProd><xProd>P\xC3\xA3o franc\xC3\xAAs</xProd><uCom>KG</uCom>"
    "<qCom>0.5000</qCom><vUnCom>15.00</vUnCom><vProd>7.50</vProd></prod>"
    "<imposto><vItem12741>1.02</vItem12741></imposto></det>"
    "<det nItem=\"2\"><prod><cProd>002</cProd><xProd>Caf\xC3\xA9 torrado 250g</xProd><uCom>UN</uCom>"
    "<qCom>1.0000</qCom><vUnCom>18.90</vUnCom><vProd>18.90</vProd><vDesc>0.90</vDesc></prod>"
    "<imposto><vItem12741>4.10</vItem12741></imposto></det>"
    "<total><ICMSTot><vProd>26.40</vProd><vDesc>0.90</vDesc><vOutro>0.00</vOutro></ICMSTot><vCFe>25.50</vCFe></total>"
    "<pgto><MP><cMP>01</cMP><vMP>20.00</vMP></MP><MP><cMP>17</cMP><vMP>10.00</vMP></MP><vTroco>4.50</vTroco></pgto>"
    "<infAdic><infCpl>Obrigado e volte sempre!</infCpl></infAdic>"
    "</infCFe></CFe>\n";

int SatStep(const DemoContext& ctx) {
    const std::string path = ctx.dir + "/sat_venda.xml";
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr || fwrite(kSale, 1, sizeof kSale - 1, f) != sizeof kSale - 1) {
        if (f != nullptr) fclose(f);
        fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    fclose(f);
    printf("CF-e SAT sale written to sat_venda.xml (2 items, test environment)\n");
    if (IniciaPorta(ctx.printer.c_str()) != 1) {
        fprintf(stderr, "IniciaPorta(%s) failed\n", ctx.printer.c_str());
        return 1;
    }
    const int printed = ORVAN_SAT_Imprimir(path.c_str(), "D");
    printf("ORVAN_SAT_Imprimir(sat_venda.xml, \"D\") = %d\n", printed);
    FechaPorta();
    return printed == 1 ? 0 : 1;
}

}  // namespace

DEMO_STEP("sat", SatStep);

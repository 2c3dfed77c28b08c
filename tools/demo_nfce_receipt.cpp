// Demo step "nfce-receipt": an authorised NFC-e and the event that cancelled
// it, written as files into the working folder and printed from there.
#include <cstdio>
#include <cstring>
#include <string>

#include "Orvanlink.h"
#include "demo_nfce.h"
#include "demo_steps.h"

namespace {

using namespace demo_nfce;

const char kNfce[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe>\n"
    "<infNFe Id=\"NFe35261212345678000190650010000012341000012345\" versao=\"4.00\">\n"
    "<ide><cUF>35</cUF><mod>65</mod><serie>1</serie><nNF>1234</nNF><dhEmi>2026-12-31T10:20:30-03:00</dhEmi>"
    "<tpEmis>1</tpEmis><tpAmb>2</tpAmb></ide>\n"
    "<emit><CNPJ>12345678000190</CNPJ><xNome>PADARIA BOM P\xC3\x83O LTDA</xNome><enderEmit><xLgr>Rua das Flores"
    "</xLgr><nro>100</nro><xBairro>Centro</xBairro><xMun>S\xC3\xA3o Paulo</xMun><UF>SP</UF></enderEmit></emit>\n"
    "<dest><CPF>12345678909</CPF><xNome>Maria Silva</xNome></dest>\n"
    "<det nItem=\"1\"><prod><cProd>7891000100103</cProd><xProd>P\xC3\xA3o franc\xC3\xAAs</xProd><uCom>KG</uCom>"
    "<qCom>0.7500</qCom><vUnCom>10.00</vUnCom><vProd>7.50</vProd></prod></det>\n"
    "<det nItem=\"2\"><prod><cProd>7891000200209</cProd><xProd>Caf\xC3\xA9 torrado 250g</xProd><uCom>UN</uCom>"
    "<qCom>1.0000</qCom><vUnCom>18.90</vUnCom><vProd>18.90</vProd></prod></det>\n"
    "<total><ICMSTot><vICMS>0.00</vICMS><vDesc>0.40</vDesc><vNF>26.00</vNF><vTotTrib>4.12</vTotTrib></ICMSTot>"
    "</total>\n"
    "<pag><detPag><tPag>01</tPag><vPag>30.00</vPag></detPag><vTroco>4.00</vTroco></pag>\n"
    "<infAdic><infCpl>Obrigado e volte sempre!</infCpl></infAdic>\n"
    "</infNFe><infNFeSupl><urlChave>https://www.example.com.br/nfce/consulta</urlChave></infNFeSupl></NFe>\n"
    "<protNFe><infProt><dhRecbto>2026-12-31T10:20:35-03:00</dhRecbto><nProt>135260000012345</nProt>"
    "<digVal>q3vZ7WmF9n0h2K8xHc1kPq7S0Tg=</digVal><cStat>100</cStat></infProt></protNFe>\n"
    "</nfeProc>\n";

const char kCancel[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<procEventoNFe versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">\n"
    "<evento versao=\"1.00\"><infEvento><CNPJ>12345678000190</CNPJ>"
    "<chNFe>35261212345678000190650010000012341000012345</chNFe><tpEvento>110111</tpEvento></infEvento></evento>\n"
    "<retEvento versao=\"1.00\"><infEvento><cStat>135</cStat><nProt>135260000012399</nProt></infEvento></retEvento>\n"
    "</procEventoNFe>\n";

// The QR settings the printed document needs. They open the NFCE section, as
// an earlier step may have written one without them.
const char kQrSettings[] =
    "<UrlFisco>https://www.example.com.br/nfce/qrcode</UrlFisco><cIdToken>000001</cIdToken>"
    "<CSC>DEMO0123456789CSC</CSC>";

bool AddQrSettings(const std::string& config) {
    std::string text = ReadAll(config);
    if (text.find(kQrSettings) != std::string::npos) return true;
    const size_t section = text.find("<NFCE>");
    if (section != std::string::npos) {
        text.insert(section + strlen("<NFCE>"), kQrSettings);
    } else if (!InsertInNaoFiscal(&text, std::string("<NFCE>") + kQrSettings + "</NFCE>\n")) {
        return false;
    }
    return WriteAll(config, text);
}

int PrintNfceReceipts(const DemoContext& ctx) {
    const std::string nfce = ctx.dir + "/nfce_autorizada.xml", cancel = ctx.dir + "/nfce_cancelamento.xml";
    if (!AddQrSettings(ctx.dir + "/Orvanlink.xml") || !WriteAll(nfce, kNfce) || !WriteAll(cancel, kCancel)) {
        fprintf(stderr, "could not write the NFC-e files into %s\n", ctx.dir.c_str());
        return 1;
    }
    if (IniciaPorta(ctx.printer.c_str()) != 1) {
        fprintf(stderr, "IniciaPorta(%s) failed\n", ctx.printer.c_str());
        return 1;
    }
    const int receipt = ORVAN_NFCe_Imprimir(nfce.c_str(), "");
    printf("ORVAN_NFCe_Imprimir(nfce_autorizada.xml) = %d\n", receipt);
    const int cancellation = ORVAN_NFCe_Imprimir(cancel.c_str(), "");
    printf("ORVAN_NFCe_Imprimir(nfce_cancelamento.xml) = %d\n", cancellation);
    FechaPorta();
    return receipt == 1 && cancellation == 1 ? 0 : 1;
}

}  // namespace

DEMO_STEP("nfce-receipt", PrintNfceReceipts);

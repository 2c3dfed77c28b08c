// The NFCE section of Orvanlink.xml and the paid sale in venda.bin that the
// closing tests of every integrator start from.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/files.h"
#include "tests/support/sale_image.h"

namespace testsupport {

// Where the closing marks venda.bin as issued (0 in an older file).
constexpr size_t kIssuedMark = 604868;

// An NFCE section: the caller's groups, the status the closing writes back
// and one integrator element.
inline std::string NfceSection(const std::string& groups, const std::string& integrator) {
    return "    <NFCE>\n" + groups + "      <cStat></cStat><xMotivo></xMotivo>\n      " + integrator +
           "\n    </NFCE>\n";
}

// ide and emit in full, as the integrators that are sent the whole document
// need them; ideTail closes ide (the generator's fields).
inline std::string FullIdeEmit(const std::string& ideTail) {
    return "      <ide><cUF>35</cUF><natOp>VENDA</natOp><indPag>0</indPag><mod>65</mod><serie>1</serie>"
           "<nNF>41</nNF><dhEmi>-03:00</dhEmi><idDest>1</idDest><cMunFG>3550308</cMunFG><tpImp>4</tpImp>"
           "<tpEmis>1</tpEmis><tpAmb>2</tpAmb><finNFe>1</finNFe><indFinal>1</indFinal><indPres>1</indPres>" +
           ideTail +
           "</ide>\n"
           "      <emit><CNPJ>99999090910270</CNPJ><xNome>PADARIA MODELO</xNome><IE>111111111111</IE><CRT>3</CRT>"
           "<enderEmit><xLgr>RUA DAS FLORES</xLgr><nro>10</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun>"
           "<xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01001000</CEP></enderEmit></emit>\n";
}

// The next number in Orvanlink.xml.
inline std::string ConfigNNF() {
    const std::string x = ReadFile("Orvanlink.xml");
    const size_t a = x.find("<nNF>"), b = x.find("</nNF>");
    return a == std::string::npos || b == std::string::npos ? "?" : x.substr(a + 5, b - a - 5);
}

// Two items of R$ 4,50 (CAFE COADO, PAO DE QUEIJO), R$ 9,00 in all, in the
// given state; no payment yet.
inline SaleImage TwoItemSale(int32_t status = -4) {
    SaleImage s;
    s.Set("status", status);
    s.Set("nItensAtivos", 2);
    s.Set("nUltimoItem", 2);
    const char* names[] = {"", "CAFE COADO", "PAO DE QUEIJO"};
    for (int n = 1; n <= 2; ++n) {
        s.SetText(SaleImage::ItemOffset(n, "cProd"), 61, std::to_string(n));
        s.SetText(SaleImage::ItemOffset(n, "xProd"), 121, names[n]);
        s.SetText(SaleImage::ItemOffset(n, "uCom"), 7, "UN");
        s.SetInt(SaleImage::ItemOffset(n, "qCom"), 8, 10000);
        s.SetInt(SaleImage::ItemOffset(n, "vUnCom"), 8, 450);
        s.SetInt(SaleImage::ItemOffset(n, "vProd"), 8, 450);
    }
    s.Set("vNF", 900);
    return s;
}

// One cash payment of paid, the change counted.
inline void CashPayment(SaleImage& s, int64_t paid) {
    s.Set("nPagamentos", 1);
    s.SetText(SaleImage::PaymentOffset(0, "tPag"), 4, "01");
    s.SetInt(SaleImage::PaymentOffset(0, "vPag"), 8, paid);
    s.Set("vPago", paid);
    s.Set("vTrocoPagamento", paid - s.Get("vNF"));
}

}  // namespace testsupport

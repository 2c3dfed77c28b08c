// Demo step "nfce-itworks": an NFC-e sale closed through the ITWORKS agent
// (the integrator simulator listening on the printer's address, port 3737)
// and printed on the printer simulator.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "../nfce/sale_file.h"
#include "Orvanlink.h"
#include "demo_nfce.h"
#include "demo_steps.h"

namespace {

using namespace demo_nfce;

// The NFCE section: issuer, numbering and the agent on the printer's host.
std::string Section(const std::string& agent) {
    return "    <NFCE>\n"
           "      <ide><cUF>35</cUF><natOp>VENDA</natOp><indPag>0</indPag><mod>65</mod><serie>1</serie>"
           "<nNF>1001</nNF><dhEmi>-03:00</dhEmi><idDest>1</idDest><cMunFG>3550308</cMunFG><tpImp>4</tpImp>"
           "<tpEmis>1</tpEmis><tpAmb>2</tpAmb><finNFe>1</finNFe><indFinal>1</indFinal><indPres>1</indPres>"
           "<procEmi>0</procEmi><verProc>2.3.8</verProc></ide>\n"
           "      <emit><CNPJ>12345678000190</CNPJ><xNome>PADARIA BOM PAO LTDA</xNome><IE>111222333444</IE>"
           "<CRT>3</CRT><enderEmit><xLgr>RUA DAS FLORES</xLgr><nro>100</nro><xBairro>CENTRO</xBairro>"
           "<cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01001000</CEP></enderEmit></emit>\n"
           "      <cStat></cStat><xMotivo></xMotivo>\n"
           "      <ITWORKS><IP>" + agent + "</IP><PORTA>3737</PORTA><TIMEOUT_SOCKET>0</TIMEOUT_SOCKET>"
           "<Centralizador>CENTRAL</Centralizador><CaixaEntrada>CAIXA01</CaixaEntrada><PDV>0001</PDV>"
           "<AssinarXML>1</AssinarXML>"
           "<UrlFisco>https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode</UrlFisco>"
           "<cIdToken>000001</cIdToken><CSC>DEMO-CSC-0000000000000000000000001</CSC></ITWORKS>\n"
           "    </NFCE>\n";
}

// A paid sale as the sale operations leave it in venda.bin: three items, a
// credit card payment with its authorisation and a consumer.
bool WritePaidSale(int64_t* total) {
    std::unique_ptr<ST_VENDA> s = NewPaidSale();
    AddItem(*s, 1, {"7891", "SEM GTIN", "P\xC3O FRANC\xCAS", "19052090", 100000, 75, 1800, 165, 760});
    AddItem(*s, 2, {"7892", "SEM GTIN", "CAF\xC9 TORRADO 250G", "19052090", 10000, 1890, 1800, 165, 760});
    AddItem(*s, 3, {"7893", "SEM GTIN", "LEITE INTEGRAL 1L", "19052090", 20000, 499, -2, 165, 760});
    ST_NFCE_PAGAMENTO& p = s->detPag[0];
    Put(p.tPag, "03");
    Put(p.tpIntegra, "2");
    Put(p.CNPJ, "01027058000191");
    Put(p.tBand, "01");
    Put(p.cAut, "A1B2C3");
    p.vPag = s->vNF;
    s->nPagamentos = 1;
    s->vPago = s->vNF;
    Put(s->dest.CNPJCPF, "12345678909");
    Put(s->dest.xNome, "MARIA DA SILVA");
    Put(s->dest.xLgr, "AVENIDA PAULISTA");
    Put(s->dest.nro, "1000");
    Put(s->dest.xBairro, "BELA VISTA");
    Put(s->dest.cMun, "3550308");
    Put(s->dest.xMun, "SAO PAULO");
    Put(s->dest.UF, "SP");
    Put(s->dest.CEP, "01310100");
    *total = s->vNF;
    return WriteSale(SALE_FILE_NAME, *s);
}

int NfceItworks(const DemoContext& ctx) {
    // This step's own NFCE section in place of any other step's; the file is
    // given back as it was at the end, so steps after this one find theirs.
    const std::string original = ReadAll("Orvanlink.xml");
    std::string config = original;
    EraseNfceSection(&config);
    if (!InsertInNaoFiscal(&config, Section(ctx.printer))) {
        fprintf(stderr, "Orvanlink.xml has no NAO_FISCAL section\n");
        return 1;
    }
    // A sale left paid by an earlier step (built through the sale entry points)
    // is the one closed; alone, the step writes its own.
    const bool paid = SaleLeftPaid();
    int64_t total = 0;
    if (!WriteAll("Orvanlink.xml", config) || (!paid && !WritePaidSale(&total))) {
        fprintf(stderr, "cannot write the configuration or the sale\n");
        return 1;
    }
    if (paid) {
        printf("Sale: the paid sale in venda.bin; ITWORKS agent at %s:3737\n", ctx.printer.c_str());
    } else {
        printf("Sale: 3 items, R$ %lld.%02lld by credit card, consumer CPF 123.456.789-09; ITWORKS agent at %s:3737\n",
               static_cast<long long>(total / 100), static_cast<long long>(total % 100), ctx.printer.c_str());
    }

    if (IniciaPorta(ctx.printer.c_str()) != 1) return 1;
    const int closed = ORVAN_NFCe_Fechar("S");
    FechaPorta();
    char cStat[64] = "", xMotivo[1100] = "";
    ORVAN_NFCe_Obter_Erro(cStat, xMotivo);
    printf("ORVAN_NFCe_Fechar(\"S\") = %d  (cStat %s: %s)\n", closed, cStat, xMotivo);
    char key[64] = "", protocol[64] = "";
    ORVAN_NFCe_Obter_Informacao("1", key);
    ORVAN_NFCe_Obter_Informacao("2", protocol);
    printf("Key:      %s\nProtocol: %s\n", key, protocol);

    const std::string request = ReadAll("NFCE.xml");
    printf("Request sent to the agent: NFCE.xml, %zu bytes: %.160s...\n", request.size(), request.c_str());
    const std::string reply = ReadAll("retorno.xml");
    const size_t decl = reply.find("?>");
    const size_t root = reply.find('<', decl == std::string::npos ? 0 : decl);
    const size_t end = root == std::string::npos ? root : reply.find_first_of(" >", root);
    printf("Agent's reply: retorno.xml, %zu bytes, root <%s>\n", reply.size(),
           end == std::string::npos ? "?" : reply.substr(root + 1, end - root - 1).c_str());
    WriteAll("Orvanlink.xml", original);
    return closed == 1 && strlen(key) == 44 && protocol[0] != '\0' ? 0 : 1;
}

}  // namespace

DEMO_STEP("nfce-itworks", NfceItworks);

// Demo step "nfce-itworks": an NFC-e sale closed through the ITWORKS agent
// (the integrator simulator listening on the printer's address, port 3737)
// and printed on the printer simulator.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "../nfce/sale_file.h"
#include "Orvanlink.h"
#include "demo_steps.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteAll(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

// Record texts are NUL-terminated and never fill their last byte.
template <size_t N>
void Put(char (&field)[N], const char* text) {
    const size_t n = strnlen(text, N - 1);
    memcpy(field, text, n);
    field[n] = '\0';
}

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

void Item(ST_VENDA& s, int n, const char* code, const char* name, int64_t qCom, int64_t vUnCom, int32_t pICMS) {
    ST_NFCE_ITEM& it = s.det[n];
    Put(it.cProd, code);
    Put(it.cEAN, "SEM GTIN");
    Put(it.xProd, name);
    Put(it.uCom, "UN");
    Put(it.NCM, "19052090");
    Put(it.CST, "01");
    Put(it.CFOP, "5102");
    it.pICMS = pICMS;
    it.pPIS = 165;
    it.pCOFINS = 760;
    it.qCom = qCom;
    it.vUnCom = vUnCom;
    it.vProd = qCom * vUnCom / 10000;
    it.vICMS = pICMS > 0 ? it.vProd * pICMS / 10000 : 0;
    s.nUltimoItem = n;
    s.nItensAtivos = n;
    s.vNF += it.vProd;
    s.vICMS += it.vICMS;
}

// A paid sale as the sale operations leave it in venda.bin: three items, a
// credit card payment with its authorisation and a consumer.
bool WritePaidSale(int64_t* total) {
    std::unique_ptr<ST_VENDA> s(new ST_VENDA);
    memset(s.get(), 0, sizeof *s);
    s->status = VENDA_PAGA;
    Item(*s, 1, "7891", "P\xC3O FRANC\xCAS", 100000, 75, 1800);
    Item(*s, 2, "7892", "CAF\xC9 TORRADO 250G", 10000, 1890, 1800);
    Item(*s, 3, "7893", "LEITE INTEGRAL 1L", 20000, 499, -2);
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
    return WriteAll(SALE_FILE_NAME, s.get(), sizeof *s);
}

int NfceItworks(const DemoContext& ctx) {
    // This step's own NFCE section in place of any other step's; the file is
    // given back as it was at the end, so steps after this one find theirs.
    const std::string original = ReadAll("Orvanlink.xml");
    std::string config = original;
    const size_t from = config.find("<NFCE>"), to = config.find("</NFCE>");
    if (from != std::string::npos && to != std::string::npos && to > from) {
        const size_t lineStart = config.rfind('\n', from);
        config.erase(lineStart == std::string::npos ? from : lineStart + 1,
                     to + 7 - (lineStart == std::string::npos ? from : lineStart + 1));
    }
    const size_t at = config.find("</NAO_FISCAL>");
    if (at == std::string::npos) {
        fprintf(stderr, "Orvanlink.xml has no NAO_FISCAL section\n");
        return 1;
    }
    config.insert(at, Section(ctx.printer));
    // A sale left paid by an earlier step (built through the sale entry points)
    // is the one closed; alone, the step writes its own.
    char state[4] = "";
    const bool paid = ORVAN_NFCe_Obter_Estado(state) == 1 && strcmp(state, "-4") == 0;
    int64_t total = 0;
    if (!WriteAll("Orvanlink.xml", config.data(), config.size()) || (!paid && !WritePaidSale(&total))) {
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
    WriteAll("Orvanlink.xml", original.data(), original.size());
    return closed == 1 && strlen(key) == 44 && protocol[0] != '\0' ? 0 : 1;
}

}  // namespace

DEMO_STEP("nfce-itworks", NfceItworks);

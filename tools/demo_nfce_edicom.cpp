// Demo step "nfce-edicom": a paid sale closed through EDICOM (which sends
// nothing and counts as accepted), its receipt printed, the number advanced.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "../nfce/sale_file.h"
#include "Orvanlink.h"
#include "demo_steps.h"

namespace {

template <size_t N>
void Put(char (&field)[N], const char* text) {
    memset(field, 0, N);
    memcpy(field, text, strnlen(text, N - 1));
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The NFCE section with its groups, for the writers to fill, and EDICOM as
// the only integrator.
bool AddNfceSection(const std::string& path) {
    std::string xml = ReadAll(path);
    // In place of an earlier step's section, whose integrator would win.
    const size_t from = xml.find("    <NFCE>"), to = xml.find("</NFCE>\n");
    if (from != std::string::npos && to != std::string::npos && to > from) xml.erase(from, to + 8 - from);
    const size_t end = xml.find("</NAO_FISCAL>");
    if (end == std::string::npos) return false;
    xml.insert(end,
               "    <NFCE>\n      <ide></ide>\n      <emit></emit>\n      <cStat></cStat>\n"
               "      <xMotivo></xMotivo>\n      <EDICOM></EDICOM>\n    </NFCE>\n  ");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << xml;
    return static_cast<bool>(out);
}

// What the sale operations leave after two items and a cash payment.
bool WritePaidSale(const std::string& path) {
    std::unique_ptr<ST_VENDA> v(new ST_VENDA());
    memset(v.get(), 0, sizeof *v);
    v->status = VENDA_PAGA;
    struct Item {
        const char* code;
        const char* name;
        int64_t qty, price;
    } items[] = {{"7891000100103", "CAF\xC9 TORRADO 500G", 10000, 1890}, {"7891000055502", "P\xC3O DE QUEIJO", 30000, 250}};
    int slot = 0;
    for (const Item& it : items) {
        ST_NFCE_ITEM& d = v->det[++slot];
        Put(d.cProd, it.code);
        Put(d.cEAN, it.code);
        Put(d.xProd, it.name);
        Put(d.uCom, "UN");
        Put(d.NCM, "09012100");
        Put(d.CST, "01");
        Put(d.CFOP, "5102");
        d.pICMS = 1800;
        d.qCom = it.qty;
        d.vUnCom = it.price;
        d.vProd = it.qty * it.price / 10000;
        d.vICMS = d.vProd * 18 / 100;
        v->vNF += d.vProd;
        v->vICMS += d.vICMS;
    }
    v->nItensAtivos = v->nUltimoItem = slot;
    v->nPagamentos = 1;
    Put(v->detPag[0].tPag, "01");
    v->detPag[0].vPag = 3000;
    v->vPago = 3000;
    v->vTrocoPagamento = v->vPago - v->vNF;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(v.get()), sizeof *v);
    return static_cast<bool>(out);
}

std::string ConfiguredNumber(const std::string& path) {
    const std::string xml = ReadAll(path);
    const size_t a = xml.find("<nNF>"), b = xml.find("</nNF>");
    return a == std::string::npos || b == std::string::npos ? "?" : xml.substr(a + 5, b - a - 5);
}

int NfceEdicom(const DemoContext& ctx) {
    const std::string config = ctx.dir + "/Orvanlink.xml";
    if (!AddNfceSection(config)) return 1;
    int rc = ORVAN_NFCe_Config_Ide("35", "VENDA", "0", "65", "1", "41", "-03:00", "1", "3550308", "4", "1", "2",
                                   "1", "1", "1", "0", "DEMO 1.0");
    printf("ORVAN_NFCe_Config_Ide(serie 1, nNF 41) = %d\n", rc);
    if (rc != 1) return 1;
    rc = ORVAN_NFCe_Config_Emit("12345678000190", "PADARIA BOM P\xC3O LTDA", "111111111111", "3",
                                "RUA DAS FLORES", "100", "CENTRO", "3550308", "S\xC3O PAULO", "SP", "01001000");
    printf("ORVAN_NFCe_Config_Emit = %d\n", rc);
    if (rc != 1) return 1;
    // A sale left paid by an earlier step is the one closed; alone, the step
    // writes its own.
    char state[4] = "";
    if (ORVAN_NFCe_Obter_Estado(state) == 1 && strcmp(state, "-4") == 0) {
        printf("venda.bin: the paid sale of the step before\n");
    } else {
        if (!WritePaidSale(ctx.dir + "/venda.bin")) return 1;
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

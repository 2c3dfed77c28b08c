// Demo step "nfce-integrator=paperless|tecnospeed": a paid sale closed through
// the simulated PAPERLESS service (TCP 5500) or TECNOSPEED service (HTTP
// 8081) on the printer simulator's address, its receipt printed, the number
// advanced, then the service's status.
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

// The NFCE section, added when an earlier step did not, without any
// integrator element: the one chosen here is the only one.
bool PrepareNfceSection(const std::string& path, bool* added) {
    std::string xml = ReadAll(path);
    *added = xml.find("<NFCE>") == std::string::npos;
    if (*added && !InsertInNaoFiscal(&xml, EmptyNfceSection())) return false;
    for (const char* name : {"ITWORKS", "PAPERLESS", "OOBJ", "TECNOSPEED", "EDICOM"}) {
        const std::string empty = std::string("<") + name + "/>";
        const std::string open = std::string("<") + name + ">", close = std::string("</") + name + ">";
        for (size_t at; (at = xml.find(empty)) != std::string::npos;) xml.erase(at, empty.size());
        for (size_t at; (at = xml.find(open)) != std::string::npos;) {
            const size_t end = xml.find(close, at);
            if (end == std::string::npos) return false;
            xml.erase(at, end + close.size() - at);
        }
    }
    return WriteAll(path, xml);
}

// A sale an earlier step left paid and not yet issued is closed as it is.
bool PaidSaleWaiting(const std::string& path) {
    const std::string bytes = ReadAll(path);
    if (bytes.size() != sizeof(ST_VENDA)) return false;
    std::unique_ptr<ST_VENDA> v(new ST_VENDA());
    memcpy(v.get(), bytes.data(), sizeof *v);
    return v->status == VENDA_PAGA && v->issuedMark == VENDA_NAO_EMITIDA;
}

bool Settings(const char* element, const char* const (*pairs)[2], size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (ORVAN_NFCe_Config_Integrador(element, pairs[i][0], pairs[i][1]) != 1) {
            printf("ORVAN_NFCe_Config_Integrador(%s, %s) failed\n", element, pairs[i][0]);
            return false;
        }
    }
    return true;
}

int NfceIntegrator(const DemoContext& ctx) {
    const bool paperless = ctx.option == "paperless";
    if (!paperless && ctx.option != "tecnospeed") {
        printf("nfce-integrator: the option is paperless or tecnospeed\n");
        return 1;
    }
    const std::string config = ctx.dir + "/Orvanlink.xml";
    bool added = false;
    if (!PrepareNfceSection(config, &added)) return 1;
    if (added) {
        if (ConfigIde() != 1 || ConfigEmit() != 1) return 1;
    }
    const char* ip = ctx.printer.c_str();
    if (paperless) {
        const char* const pairs[][2] = {{"IP", ip},           {"PORTA", "5500"},          {"TIMEOUT_SOCKET", "5"},
                                        {"Modo", "0"},        {"CNPJ", "12345678000190"}, {"Loja", "0001"},
                                        {"PDV", "0001"},      {"Sessao", "00000"}};
        if (!Settings("PAPERLESS", pairs, sizeof pairs / sizeof pairs[0])) return 1;
        printf("PAPERLESS at %s:5500\n", ip);
    } else {
        const char* const pairs[][2] = {
            {"IP", ip},           {"PORTA", "8081"},          {"TIMEOUT_SOCKET", "5"},
            {"Usuario", "demo"},  {"Senha", "demo-senha"},    {"Grupo", "loja1"},
            {"CNPJ", "12345678000190"}, {"NeverStop", "N"},   {"UrlConsulta", "http://consulta.sim/nfce/qrcode"},
            {"cIdToken", "000001"}, {"CSC", "DEMO-CSC-0001"}};
        if (!Settings("TECNOSPEED", pairs, sizeof pairs / sizeof pairs[0])) return 1;
        printf("TECNOSPEED at http://%s:8081 (query mode)\n", ip);
    }
    const std::string before = ConfiguredNumber(config);
    if (PaidSaleWaiting(ctx.dir + "/venda.bin")) {
        printf("venda.bin: the paid sale of an earlier step; number %s\n", before.c_str());
    } else {
        if (!WriteTwoItemCashSale(ctx.dir + "/venda.bin", true)) return 1;
        printf("venda.bin: 2 items, R$ 26,40, paid R$ 30,00 in cash; number %s\n", before.c_str());
    }

    if (IniciaPorta(ctx.printer.c_str()) != 1) return 1;
    const int closed = ORVAN_NFCe_Fechar("S");
    FechaPorta();
    printf("ORVAN_NFCe_Fechar(\"S\") = %d\n", closed);
    char key[45] = "", protocol[45] = "";
    ORVAN_NFCe_Obter_Informacao("1", key);
    ORVAN_NFCe_Obter_Informacao("2", protocol);
    printf("chave %s, protocolo %s\n", key, protocol[0] != '\0' ? protocol : "(conting\xEAncia)");
    const std::string next = ConfiguredNumber(config);
    printf("next number in Orvanlink.xml: %s\n", next.c_str());
    char status[4] = "";
    const int rc = ORVAN_NFCe_Verifica_Servidor(status);
    printf("ORVAN_NFCe_Verifica_Servidor = %d, %s\n", rc, status);
    return closed == 1 && next != before && strlen(key) == 44 ? 0 : 1;
}

}  // namespace

DEMO_STEP("nfce-integrator", NfceIntegrator);

// Shared pieces of the PAPERLESS and TECNOSPEED tests: a fixture sale, a
// working folder holding Orvanlink.xml, fixed seams and the log.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "nfce/sale_file.h"
#include "tests/support/files.h"
#include "tests/support/sale_items.h"
#include "tests/unit/transport_test_support.h"
#include "util/seams.h"

namespace textint {

// 2026-12-31 10:20:30 (the tests run with TZ=UTC).
constexpr time_t kNow = 1798712430;

inline uint64_t g_next = 41;
inline uint64_t Counter() { return g_next++; }

using testsupport::ItemRow;
using testsupport::SetItem;
using testsupport::SetLongItems;

// The issuer's configuration as the closing reads it (dhEmi holds the offset).
inline void SetConfig(ST_NFCE_CONFIG* c) {
    SetField(c->cUF, "35");
    SetField(c->natOp, "VENDA");
    SetField(c->indPag, "0");
    SetField(c->mod, "65");
    SetField(c->serie, "1");
    SetField(c->nNF, "25");
    SetField(c->dhEmi, "-03:00");
    SetField(c->idDest, "1");
    SetField(c->cMunFG, "3550308");
    SetField(c->tpImp, "4");
    SetField(c->tpEmis, "1");
    SetField(c->tpNF, "1");
    SetField(c->tpAmb, "2");
    SetField(c->finNFe, "1");
    SetField(c->indFinal, "1");
    SetField(c->indPres, "1");
    SetField(c->verProc, "1.0");
    SetField(c->CNPJ, "12345678000195");
    SetField(c->xNome, "LOJA TESTE");
    SetField(c->IE, "111222333444");
    SetField(c->CRT, "3");
    SetField(c->xLgr, "RUA A");
    SetField(c->nro, "10");
    SetField(c->xBairro, "CENTRO");
    SetField(c->cMun, "3550308");
    SetField(c->xMun, "SAO PAULO");
    SetField(c->UF, "SP");
    SetField(c->CEP, "01001000");
    SetField(c->infCpl, "Obrigado");
}

// Items 1, 3, 4, 5 (slot 2 cancelled): a discount, CST 01, 03, 05, 49,
// every ICMS row but the exempt-by-rate one; payments 10.00, 5.00, 0.
inline std::unique_ptr<ST_VENDA> FixtureSale() {
    std::unique_ptr<ST_VENDA> v = NewVenda();
    SetConfig(&v->config);
    SetItem(v.get(), {1, "001", "7891000100103", "ARROZ", "10063021", "01", "5102", 1800, 165, 760, 10000, 1000, 100,
                      900, 162});
    SetItem(v.get(), {2, "002", "", "CANCELADO", "10063021", "01", "5102", 1800, 165, 760, 10000, 700, 0, 0, 0});
    SetItem(v.get(), {3, "003", "", "AGUA", "22011000", "03", "5405", -1, 1200, 0, 25000, 200, 0, 500, 0});
    SetItem(v.get(), {4, "004", "", "SABAO", "34011190", "05", "5102", -2, 100, 100, 10000, 300, 0, 300, 0});
    SetItem(v.get(), {5, "005", "", "PILHA", "85061010", "49", "5102", -3, 0, 0, 10000, 100, 0, 100, 0});
    v->nPagamentos = 3;
    SetField(v->detPag[0].tPag, "1");
    v->detPag[0].vPag = 1000;
    SetField(v->detPag[1].tPag, "3");
    v->detPag[1].vPag = 500;
    SetField(v->detPag[2].tPag, "4");
    v->detPag[2].vPag = 0;
    v->vNF = 1800;
    v->vICMS = 162;
    v->status = VENDA_PAGA;
    return v;
}

// The key's parts as the key builder leaves them, for the pure writers.
inline void SetKeyParts(ST_NFCE_CONFIG* c) {
    SetField(c->cNF, "12345678");
    SetField(c->cDV, "7");
    SetField(c->dhEmi, "2026-12-31T10:20:30-03:00");
}

inline void SetConsumer(ST_VENDA* v, const char* document, const char* name) {
    SetField(v->dest.CNPJCPF, document);
    SetField(v->dest.xNome, name);
    if (document[0] != '\0' || name[0] != '\0') {
        SetField(v->dest.xLgr, "RUA B");
        SetField(v->dest.nro, "20");
        SetField(v->dest.xBairro, "BAIRRO");
        SetField(v->dest.cMun, "3550308");
        SetField(v->dest.xMun, "SAO PAULO");
        SetField(v->dest.UF, "SP");
        SetField(v->dest.CEP, "01002000");
    }
}

// A working folder with Orvanlink.xml, the process inside it; fixed clock,
// counting generator, no real sleep. Restores everything at the end.
class Workdir {
public:
    Workdir() {
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
        setenv("TZ", "UTC", 1);
        tzset();
        g_next = 41;
        orvan::SeamsForTests().wallClock = [] { return kNow; };
        orvan::SeamsForTests().random = Counter;
        orvan::SeamsForTests().sleepMs = [](long) {};
    }
    ~Workdir() {
        orvan::ResetSeams();
        std::filesystem::current_path(old_);
    }
    // ORVAN/NAO_FISCAL/NFCE/<section> with the children in the order given.
    void WriteSettings(const std::string& section, const std::vector<std::pair<std::string, std::string>>& children) {
        std::string xml = "<?xml version=\"1.0\" encoding=\"Windows-1252\"?>\n<ORVAN>\n <NAO_FISCAL>\n  <NFCE>\n   <" +
                          section + ">\n";
        for (const auto& c : children) xml += "    <" + c.first + ">" + c.second + "</" + c.first + ">\n";
        xml += "   </" + section + ">\n  </NFCE>\n </NAO_FISCAL>\n</ORVAN>\n";
        testsupport::WriteFile("Orvanlink.xml", xml);
    }
    std::string Settings() const { return testsupport::ReadFile("Orvanlink.xml"); }
    // Everything every log file of the folder holds.
    std::string AllLogs() const {
        std::string all;
        for (const auto& e : std::filesystem::directory_iterator(log_.path())) all += testsupport::ReadFile(e.path());
        return all;
    }
    Logger* logger() { return log_.logger(); }
    transport_test::LogFolder& log() { return log_; }

private:
    testsupport::TempDir dir_;
    std::filesystem::path old_;
    transport_test::LogFolder log_;
};

inline std::string Text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

}  // namespace textint

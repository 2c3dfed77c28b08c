// What the NFC-e demo steps share: whole-file reads and writes, the NFCE
// section of Orvanlink.xml, the issuer they configure and the paid sale they
// leave in venda.bin when no earlier step left one.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "../nfce/sale_file.h"
#include "Orvanlink.h"

namespace demo_nfce {

// Record texts are NUL-terminated and never fill their last byte.
template <size_t N>
inline void Put(char (&field)[N], const char* text) {
    memset(field, 0, N);
    memcpy(field, text, strnlen(text, N - 1));
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool WriteAll(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

inline bool WriteAll(const std::string& path, const std::string& text) {
    return WriteAll(path, text.data(), text.size());
}

// text before "</NAO_FISCAL>", or before the start of its line; false when
// the file has no such section.
inline bool InsertInNaoFiscal(std::string* xml, const std::string& text, bool atLineStart = false) {
    size_t at = xml->find("</NAO_FISCAL>");
    if (at == std::string::npos) return false;
    if (atLineStart) {
        const size_t line = xml->rfind('\n', at);
        if (line != std::string::npos) at = line + 1;
    }
    xml->insert(at, text);
    return true;
}

// Takes out the NFCE section, from the start of its line through its end tag
// and that line's end, so the section a step writes is the only one.
inline void EraseNfceSection(std::string* xml) {
    const size_t from = xml->find("<NFCE>"), to = xml->find("</NFCE>");
    if (from == std::string::npos || to == std::string::npos || to < from) return;
    const size_t line = xml->rfind('\n', from);
    const size_t start = line == std::string::npos ? from : line + 1;
    size_t end = to + strlen("</NFCE>");
    if (end < xml->size() && (*xml)[end] == '\n') ++end;
    xml->erase(start, end - start);
}

// An NFCE section with the groups the writers fill and, when given, the
// integrator element (a line of its own).
inline std::string EmptyNfceSection(const char* integratorLine = "") {
    return std::string("    <NFCE>\n      <ide></ide>\n      <emit></emit>\n      <cStat></cStat>\n"
                       "      <xMotivo></xMotivo>\n") +
           integratorLine + "    </NFCE>\n  ";
}

// The number the next NFC-e goes out with, as Orvanlink.xml holds it.
inline std::string ConfiguredNumber(const std::string& path) {
    const std::string xml = ReadAll(path);
    const size_t a = xml.find("<nNF>"), b = xml.find("</nNF>");
    return a == std::string::npos || b == std::string::npos ? "?" : xml.substr(a + 5, b - a - 5);
}

// The numbering (series 1, next number 41) and the issuer of the demo's bakery.
inline int ConfigIde() {
    return ORVAN_NFCe_Config_Ide("35", "VENDA", "0", "65", "1", "41", "-03:00", "1", "3550308", "4", "1", "2", "1",
                                 "1", "1", "0", "DEMO 1.0");
}
inline int ConfigEmit() {
    return ORVAN_NFCe_Config_Emit("12345678000190", "PADARIA BOM P\xC3O LTDA", "111111111111", "3", "RUA DAS FLORES",
                                  "100", "CENTRO", "3550308", "S\xC3O PAULO", "SP", "01001000");
}

// A sale left paid (and not yet closed) by an earlier step.
inline bool SaleLeftPaid() {
    char state[4] = "";
    return ORVAN_NFCe_Obter_Estado(state) == 1 && strcmp(state, "-4") == 0;
}

inline std::unique_ptr<ST_VENDA> NewPaidSale() {
    std::unique_ptr<ST_VENDA> v(new ST_VENDA());
    memset(v.get(), 0, sizeof *v);
    v->status = VENDA_PAGA;
    return v;
}

struct SaleItem {
    const char* code;
    const char* ean;
    const char* name;
    const char* ncm;
    int64_t qty, price;
    int32_t pICMS, pPIS, pCOFINS;
};

// Item slot n as the selling operation leaves it, counted into the totals.
inline void AddItem(ST_VENDA& v, int n, const SaleItem& it) {
    ST_NFCE_ITEM& d = v.det[n];
    Put(d.cProd, it.code);
    Put(d.cEAN, it.ean);
    Put(d.xProd, it.name);
    Put(d.uCom, "UN");
    Put(d.NCM, it.ncm);
    Put(d.CST, "01");
    Put(d.CFOP, "5102");
    d.pICMS = it.pICMS;
    d.pPIS = it.pPIS;
    d.pCOFINS = it.pCOFINS;
    d.qCom = it.qty;
    d.vUnCom = it.price;
    d.vProd = it.qty * it.price / 10000;
    d.vICMS = it.pICMS > 0 ? d.vProd * it.pICMS / 10000 : 0;
    v.nUltimoItem = v.nItensAtivos = n;
    v.vNF += d.vProd;
    v.vICMS += d.vICMS;
}

inline bool WriteSale(const std::string& path, const ST_VENDA& v) { return WriteAll(path, &v, sizeof v); }

// What the sale operations leave after two items and a cash payment of
// R$ 30,00 (R$ 26,40 sold).
inline bool WriteTwoItemCashSale(const std::string& path, bool pisCofins) {
    std::unique_ptr<ST_VENDA> v = NewPaidSale();
    const int32_t pis = pisCofins ? 165 : 0, cofins = pisCofins ? 760 : 0;
    AddItem(*v, 1, {"7891000100103", "7891000100103", "CAF\xC9 TORRADO 500G", "09012100", 10000, 1890, 1800, pis, cofins});
    AddItem(*v, 2, {"7891000055502", "7891000055502", "P\xC3O DE QUEIJO", "09012100", 30000, 250, 1800, pis, cofins});
    v->nPagamentos = 1;
    Put(v->detPag[0].tPag, "01");
    v->detPag[0].vPag = 3000;
    v->vPago = 3000;
    v->vTrocoPagamento = v->vPago - v->vNF;
    return WriteSale(path, *v);
}

}  // namespace demo_nfce

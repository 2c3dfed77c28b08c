// Item rows of a sale in memory, for the tests and the benchmarks (no test
// framework here: the benchmarks include it too).
#pragma once

#include <cstdint>
#include <string>

#include "nfce/sale_file.h"

namespace testsupport {

struct ItemRow {
    int slot;
    const char* cProd;
    const char* cEAN;
    const char* xProd;
    const char* NCM;
    const char* CST;
    const char* CFOP;
    int32_t pICMS, pPIS, pCOFINS;
    int64_t qCom, vUnCom, vDesc, vProd, vICMS;
};

inline void SetItem(ST_VENDA* v, const ItemRow& r) {
    ST_NFCE_ITEM& i = v->det[r.slot];
    SetField(i.cProd, r.cProd);
    SetField(i.cEAN, r.cEAN);
    SetField(i.xProd, r.xProd);
    SetField(i.NCM, r.NCM);
    SetField(i.CST, r.CST);
    SetField(i.CFOP, r.CFOP);
    SetField(i.uCom, "UN");
    i.pICMS = r.pICMS;
    i.pPIS = r.pPIS;
    i.pCOFINS = r.pCOFINS;
    i.qCom = r.qCom;
    i.vUnCom = r.vUnCom;
    i.vDesc = r.vDesc;
    i.vProd = r.vProd;
    i.vICMS = r.vICMS;
    if (r.slot > v->nUltimoItem) v->nUltimoItem = r.slot;
}

// Items 1..count, each long: code and description at their widths.
inline void SetLongItems(ST_VENDA* v, int count) {
    const std::string code(60, 'C'), name(120, 'X');
    for (int n = 1; n <= count; ++n) {
        SetItem(v, {n, code.c_str(), "78910001001031", name.c_str(), "10063021", "01", "5102", 1800, 165, 760,
                    123456789, 99999, 1, 1234567, 222222});
    }
}

}  // namespace testsupport

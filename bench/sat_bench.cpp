// Loading and building the extract of a 500-item CF-e SAT document, as a ratio
// to the XML kit's load of the same file alone, measured interleaved in the
// same run. Counters: ratio, chunks and the largest chunk in bytes. The
// document is the 500-item sample when ../shared/samples is there, else one
// written here in the same shape.
#include <benchmark/benchmark.h>

#include <chrono>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/orvanlink.h"
#include "sat/receipt.h"
#include "sat/sat.h"
#include "util/xmlkit.h"

namespace fs = std::filesystem;

namespace {

// Writes the document as one line of XML without indentation. The items differ only in their
// number, product code and description; the long run of Q stands where the signature text belongs
// and only gives it a length.
std::string Synthetic() {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe Id=\"CFe35150811111111111111591234567890001234567890\" "
        "versao=\"0.07\"><ide><cUF>35</cUF><cNF>123456</cNF><mod>59</mod><nserieSAT>900001234</nserieSAT>"
        "<nCFe>000123</nCFe><dEmi>20150812</dEmi><hEmi>143015</hEmi><tpAmb>1</tpAmb><assinaturaQRCODE>" +
        std::string(344, 'Q') +
        "</assinaturaQRCODE></ide><emit><CNPJ>11111111111111</CNPJ><xNome>Mercado Exemplo Ltda</xNome>"
        "<xFant>Mercado Exemplo</xFant><enderEmit><xLgr>Rua A</xLgr><nro>10</nro><xBairro>Centro</xBairro>"
        "<xMun>Campinas</xMun><CEP>13000000</CEP></enderEmit><IE>111111111111</IE></emit><dest><CPF>12345678909</CPF>"
        "</dest>";
    for (int i = 1; i <= 500; ++i)
        xml += "<det nItem=\"" + std::to_string(i) + "\"><prod><cProd>" + std::to_string(7890000000000LL + i) +
               "</cProd><cEAN>7890000000000</cEAN><xProd>PRODUTO DE EXEMPLO NUMERO " + std::to_string(i) +
               "</xProd><NCM>22021000</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>1.0000</qCom><vUnCom>3.50</vUnCom>"
               "<vProd>3.50</vProd><indRegra>A</indRegra><vDesc>0.10</vDesc><vItem>3.40</vItem></prod><imposto>"
               "<vItem12741>0.45</vItem12741><ICMS><ICMS00><Orig>0</Orig><CST>00</CST><pICMS>18.00</pICMS>"
               "<vICMS>0.61</vICMS></ICMS00></ICMS><PIS><PISAliq><CST>01</CST><vBC>3.40</vBC><pPIS>0.0165</pPIS>"
               "<vPIS>0.06</vPIS></PISAliq></PIS><COFINS><COFINSAliq><CST>01</CST><vBC>3.40</vBC>"
               "<pCOFINS>0.0760</pCOFINS><vCOFINS>0.26</vCOFINS></COFINSAliq></COFINS></imposto></det>";
    // The totals follow from 500 equal items: 500 * 3.50 = 1750.00 gross, 500 * 0.10 = 50.00
    // discount, 1700.00 net and 500 * 0.61 = 305.00 ICMS. A change to the item values or the count
    // has to be carried over here.
    xml += "<total><ICMSTot><vICMS>305.00</vICMS><vProd>1750.00</vProd><vDesc>50.00</vDesc></ICMSTot>"
           "<vCFe>1700.00</vCFe></total><pgto><MP><cMP>01</cMP><vMP>1700.00</vMP></MP><vTroco>0.00</vTroco></pgto>"
           "<infAdic><infCpl>Obrigado pela prefer\xC3\xAAncia</infCpl></infAdic></infCFe></CFe>";
    return xml;
}

// Returns a path, not the XML, because both loads being compared read from disk. The sample wins
// when it exists, so results from machines with and without it rest on different files.
std::string Document() {
    const fs::path sample = fs::path(ORVAN_SAMPLES) / "cfe-sat" / "cfe-0.07-venda-500itens.xml";
    if (fs::exists(sample)) return sample.string();
    const fs::path path = fs::temp_directory_path() / "orvan_sat_bench_500.xml";
    // The unnamed stream is flushed and closed at the end of the statement, before the path is
    // used.
    std::ofstream(path, std::ios::binary) << Synthetic();
    return path.string();
}

void BM_SatLoadAndBuild500(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const std::string path = Document();
    Clock::duration own{}, ref{};
    long chunks = 0;
    size_t largest = 0;
    int items = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        {
            // The inner block destroys the parsed document before t1 is read, so the reference
            // includes freeing it.
            CMarkup xml;
            benchmark::DoNotOptimize(xml.Load(path.c_str()));
        }
        auto t1 = Clock::now();
        // Allocation and zeroing of the record count towards the measured side; it is freed after
        // t2, outside both intervals.
        std::unique_ptr<ST_SAT> sat(new ST_SAT());
        clsOrvanlink.dwSatCarregaXML(path.c_str(), sat.get());
        // Reset in each iteration, so the counters describe one receipt and not the sum of all
        // runs.
        chunks = 0;
        largest = 0;
        // The builder hands its text out piece by piece through this callback, which only counts
        // the pieces and keeps the longest length.
        orvan::BuildSatReceipt(*sat, 5, true, true, [&](const char* text, bool) {
            ++chunks;
            largest = std::max(largest, strlen(text));
        });
        auto t2 = Clock::now();
        items = sat->nItens;
        ref += t1 - t0;
        own += t2 - t1;
    }
    // Both durations use the same clock's ticks, so the raw counts divide without conversion. The
    // measured side includes its own load of the file, so the ratio shows what extracting and
    // building add to it.
    state.counters["ratio"] = double(own.count()) / double(ref.count());
    state.counters["chunks"] = double(chunks);
    state.counters["largest"] = double(largest);
    state.counters["items"] = items;
}
// The time the framework reports covers the reference load as well, since the timer is not paused;
// the comparison is in the ratio counter.
BENCHMARK(BM_SatLoadAndBuild500)->Unit(benchmark::kMillisecond);

}  // namespace

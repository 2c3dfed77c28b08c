// The tag-language formatter on a realistic receipt, against a plain memcpy of
// the same output size measured in the same iterations ("x_memcpy": how many
// times longer the translation takes), and the QR image file against a plain
// write of a file of the same size ("x_write").
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/orvanlink.h"
#include "util/text.h"

namespace {

using Clock = std::chrono::steady_clock;

// A 48-column receipt of about 8 KB: header, 60 items, totals, payment, a
// barcode, a QR code with side text and the cut.
std::string Receipt() {
    // The compressed mode opened here spans the whole receipt and is closed on the last line, just
    // before the feed and the cut.
    std::string r = "<cespl>30</cespl><c>";
    r += "<ce><b>SUPERMERCADO EXEMPLO LTDA</b></ce>\n";
    // Accented letters are written as single Latin-1 bytes, not as UTF-8.
    r += "<ce>Rua das Flores, 1234 - Centro - S\xE3o Paulo SP</ce>\n";
    r += "<ce>CNPJ 00.000.000/0001-00  IE 111.111.111.111</ce>\n";
    r += "<s>                                                </s>\n";
    // The literal is split after \xD3 because a hex escape takes in all hex digits that follow,
    // and the D of DIGO is one. The same holds for the splits before "dito" and "b 8h" below.
    r += "<b>#   C\xD3" "DIGO        DESCRI\xC7\xC3O                  </b>\n";
    r += "<b>    QTD UN   VL UNIT R$          VL TOTAL R$ </b>\n";
    char line[160];
    for (int i = 1; i <= 60; ++i) {
        // Item 1 becomes "001 7891234000037 ARROZ TIPO 1 PACOTE 01 KG": the zero-padded fields
        // keep the lines equally long.
        orvan::FormatText(line, sizeof line, "%03d 7891234%06d ARROZ TIPO 1 PACOTE %02d KG      \n", i, i * 37, i % 10);
        r += line;
        // The amounts only vary the digits and are not meant to multiply out: item 1 prints 2 UN x
        // 3,01 and 9,07.
        orvan::FormatText(line, sizeof line, "<ad>%3d UN x %8d,%02d     <b>%10d,%02d</b></ad>\n", i % 5 + 1, i * 3, i % 100,
                 i * 9, (i * 7) % 100);
        r += line;
    }
    r += "<s>                                                </s>\n";
    r += "<e>TOTAL R$                 1.234,56</e>\n";
    r += "Dinheiro                                  1.300,00\nTroco                                        65,44\n";
    r += "<c>Tributos totais incidentes (Lei Federal 12.741/2012)  R$ 321,09</c>\n";
    r += "<ce><b>EMISS\xC3O NORMAL</b></ce>\n<ce>Documento Auxiliar da Nota Fiscal de Consumidor</ce>\n";
    r += "<ce>Eletr\xF4nica - n\xE3o permite aproveitamento de cr\xE9" "dito de ICMS</ce>\n";
    r += "<s>                                                </s>\n";
    r += "<ce>CONSUMIDOR - CPF 000.000.000-00</ce>\n<ce>Rua do Consumidor, 99 - Bairro - Cidade SP</ce>\n";
    r += "<ce><da>Consulte pela chave de acesso em</da></ce>\n";
    r += "<ce>www.sefaz.example/nfce/consulta</ce>\n";
    r += "<ce>3520 0114 2001 6600 0187 6500 1000 0000 0110 0000 0015</ce>\n";
    r += "<ce><code128c>35200114200166000187650010000000011000000015</code128c></ce>\n";
    // The module size, correction level and side text are nested inside the qrcode element, after
    // the data to encode.
    r += "<qrcode>https://www.sefaz.example/nfce/qrcode?p=35200114200166000187650010000000011000000015|2|1|1|"
         "0A1B2C3D4E5F60718293A4B5C6D7E8F901234567"
         "<lmodulo>4</lmodulo><correcao>M</correcao>"
         "<texto_qrcode><b>Consumidor n\xE3o identificado</b>\nNFC-e n. 000001 S\xE9rie 001\n"
         "Emiss\xE3o 01/01/2020 10:00:00\nProtocolo 135200000000001</texto_qrcode></qrcode>";
    r += "\n<ce>Volte sempre! Trocas somente com este cupom em at\xE9 30 dias.</ce>\n";
    r += "<ce>Atendimento ao cliente 0800 000 0000 - seg a s\xE1" "b 8h \xE0s 20h</ce>\n";
    r += "<ce>Operador 012  Caixa 003  Loja 0001  Pedido 000123456</ce>\n";
    r += "</c><l>3</l><gui></gui>";
    return r;
}

void BM_TagReceipt(benchmark::State& state) {
    const std::string text = Receipt();
    // Points into text, which therefore has to stay alive and unchanged for the whole run.
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text.c_str());
    std::vector<unsigned char> out(TAG_BUFFER_SIZE), copy(TAG_BUFFER_SIZE);
    int length = 0;
    // An untimed first translation shows that the receipt is accepted and yields the output length
    // the memcpy baseline needs.
    if (clsOrvanlink.vFormatPrintLineTag(in, out.data(), &length) != COrvanlink::kTagOk) {
        state.SkipWithError("translation failed");
        return;
    }
    const size_t outSize = static_cast<size_t>(length);
    Clock::duration format{}, baseline{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        clsOrvanlink.vFormatPrintLineTag(in, out.data(), &length);
        benchmark::DoNotOptimize(out.data());
        auto t1 = Clock::now();
        // Copies only the bytes produced, not the whole buffer, so that both sides handle the same
        // output size.
        memcpy(copy.data(), out.data(), outSize);
        benchmark::DoNotOptimize(copy.data());
        // Makes the compiler treat memory as read and written here, so the copy cannot be
        // optimised away.
        benchmark::ClobberMemory();
        auto t2 = Clock::now();
        format += t1 - t0;
        baseline += t2 - t1;
    }
    state.counters["input_bytes"] = static_cast<double>(text.size());
    state.counters["output_bytes"] = static_cast<double>(outSize);
    state.counters["x_memcpy"] = baseline.count() > 0 ? double(format.count()) / double(baseline.count()) : 0.0;
    // Throughput is counted on the input text, while x_memcpy is based on the output size.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// Each call makes a new folder, so a second file for the same folder has to derive its path from
// the first result.
std::string TempPath(const char* name) {
    char dir[] = "/tmp/orvan-bench-XXXXXX";
    const char* made = mkdtemp(dir);
    return std::string(made != nullptr ? made : "/tmp") + "/" + name;
}

void BM_QrCodeFile(benchmark::State& state) {
    std::string text;
    // The pieces are 27, 30 and then 31 characters long, so the loop ends at 305 and the resize
    // cuts the text to exactly 300.
    for (int i = 0; text.size() < 300; ++i) text += "https://nfce.example/q?p=" + std::to_string(i * 7919) + "|";
    text.resize(300);
    const std::string path = TempPath("qr.bmp");
    // Both files share one folder, and so one filesystem, which keeps the comparison fair and
    // leaves a single folder to remove.
    const std::string plain = path.substr(0, path.rfind('/')) + "/plain.bmp";
    if (clsOrvanlink.dwGerarQRCodeArquivo(path.c_str(), text.c_str()) != 1) {
        state.SkipWithError("QR file not written");
        return;
    }
    FILE* probe = fopen(path.c_str(), "rb");
    fseek(probe, 0, SEEK_END);
    // The position at the end of the file is its size; the baseline then writes that many filler
    // bytes.
    const std::vector<unsigned char> same(static_cast<size_t>(ftell(probe)), 0xFF);
    fclose(probe);
    Clock::duration qr{}, baseline{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(clsOrvanlink.dwGerarQRCodeArquivo(path.c_str(), text.c_str()));
        auto t1 = Clock::now();
        // Opening, writing and closing are all timed, since closing is what flushes the buffered
        // bytes to the system. Reopening with "wb" truncates the previous copy.
        FILE* f = fopen(plain.c_str(), "wb");
        if (f != nullptr) {
            fwrite(same.data(), 1, same.size(), f);
            fclose(f);
        }
        auto t2 = Clock::now();
        qr += t1 - t0;
        baseline += t2 - t1;
    }
    state.counters["file_bytes"] = static_cast<double>(same.size());
    state.counters["x_write"] = baseline.count() > 0 ? double(qr.count()) / double(baseline.count()) : 0.0;
    // The files go first, because rmdir removes only an empty folder.
    unlink(path.c_str());
    unlink(plain.c_str());
    rmdir(path.substr(0, path.rfind('/')).c_str());
}

BENCHMARK(BM_TagReceipt);
BENCHMARK(BM_QrCodeFile)->Unit(benchmark::kMicrosecond);

}  // namespace

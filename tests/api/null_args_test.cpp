#include <functional>

#include "tests/api/api_fixture.h"

namespace apitest {

class NullArgs : public ApiTest {};

// A caller that passes NULL for a text, a file name or an output buffer gets
// a result, never a crash, and an open session stays usable.
TEST_F(NullArgs, EveryPointerArgumentMayBeNull) {
    struct Case {
        const char* name;
        std::function<int(Api&)> call;
        int want;
        bool reachesPrinter;  // whether anything is sent at all
    } cases[] = {
        {"Habilita_Log", [](Api& a) { return a.Habilita_Log(1, nullptr); }, 1, false},
        {"AbrePorta", [](Api& a) { return a.AbrePorta(nullptr, nullptr); }, 1, false},
        {"LeituraStatusEstendido", [](Api& a) { return a.LeituraStatusEstendido(nullptr); }, 0, true},
        {"LeModelo", [](Api& a) { return a.LeModelo(nullptr); }, 1, true},
        {"LeNumeroSerie", [](Api& a) { return a.LeNumeroSerie(nullptr); }, 1, true},
        {"LeFirmware", [](Api& a) { return a.LeFirmware(nullptr); }, 1, true},
        {"LeFabricante", [](Api& a) { return a.LeFabricante(nullptr); }, 1, true},
        {"VerificaEstadoResumido", [](Api& a) { return a.VerificaEstadoResumido(nullptr); }, 1, false},
        {"ImprimeTexto", [](Api& a) { return a.ImprimeTexto(nullptr); }, 0, false},
        {"FormataTX", [](Api& a) { return a.FormataTX(nullptr, 0, 0, 0, 0, 0); }, 1, true},
        {"ComandoTX", [](Api& a) { return a.ComandoTX(nullptr, 5); }, 0, false},
        {"ImprimeTextoTag", [](Api& a) { return a.ImprimeTextoTag(nullptr); }, 0, false},
        {"ImprimeBmpEspecial", [](Api& a) { return a.ImprimeBmpEspecial(nullptr, 0, 0, 0); }, 0, false},
        {"GerarQRCodeArquivo file", [](Api& a) { return a.GerarQRCodeArquivo(nullptr, "x"); }, 0, false},
        {"GerarQRCodeArquivo text", [](Api& a) { return a.GerarQRCodeArquivo("qr.bmp", nullptr); }, 0, false},
        {"ImprimeBitmap", [](Api& a) { return a.ImprimeBitmap(nullptr, 0); }, 1, false},
        {"Define1NVBitmap", [](Api& a) { return a.Define1NVBitmap(nullptr); }, 1, false},
        {"DefineDLBitmap", [](Api& a) { return a.DefineDLBitmap(nullptr); }, 1, false},
        {"UPCA", [](Api& a) { return a.ImprimeCodigoBarrasUPCA(nullptr); }, -2, false},
        {"UPCE", [](Api& a) { return a.ImprimeCodigoBarrasUPCE(nullptr); }, -2, false},
        {"EAN13", [](Api& a) { return a.ImprimeCodigoBarrasEAN13(nullptr); }, -2, false},
        {"EAN8", [](Api& a) { return a.ImprimeCodigoBarrasEAN8(nullptr); }, -2, false},
        {"CODE39", [](Api& a) { return a.ImprimeCodigoBarrasCODE39(nullptr); }, -2, false},
        {"ITF", [](Api& a) { return a.ImprimeCodigoBarrasITF(nullptr); }, -2, false},
        {"CODABAR", [](Api& a) { return a.ImprimeCodigoBarrasCODABAR(nullptr); }, -2, false},
        {"CODE93", [](Api& a) { return a.ImprimeCodigoBarrasCODE93(nullptr); }, -2, false},
        {"CODE128", [](Api& a) { return a.ImprimeCodigoBarrasCODE128(nullptr); }, -2, false},
        {"ISBN", [](Api& a) { return a.ImprimeCodigoBarrasISBN(nullptr); }, -1, false},
        {"MSI", [](Api& a) { return a.ImprimeCodigoBarrasMSI(nullptr); }, -1, false},
        {"PLESSEY", [](Api& a) { return a.ImprimeCodigoBarrasPLESSEY(nullptr); }, -1, false},
        {"PDF417", [](Api& a) { return a.ImprimeCodigoBarrasPDF417(0, 0, 0, 0, nullptr); }, -2, false},
        {"QRCODE", [](Api& a) { return a.ImprimeCodigoQRCODE(0, 4, 0, 0, 0, nullptr); }, -2, false},
        {"ImprimeCodigoBarras", [](Api& a) { return a.ImprimeCodigoBarras(0, 0, 0, 0, 0, nullptr); }, 1, false},
        {"AutenticaDoc", [](Api& a) { return a.AutenticaDoc(nullptr, 0); }, 1, false},
        {"CaracterGrafico", [](Api& a) { return a.CaracterGrafico(nullptr, 3); }, 1, false},
        {"AtualizaFirmware", [](Api& a) { return a.AtualizaFirmware(nullptr); }, 1, false},
        {"ORVAN_SAT_Imprimir file", [](Api& a) { return a.ORVAN_SAT_Imprimir(nullptr, "D"); }, 0, false},
        {"ORVAN_SAT_Imprimir mode", [](Api& a) { return a.ORVAN_SAT_Imprimir("sat.xml", nullptr); }, 1, true},
        {"ORVAN_SAT_Imprimir_Cancelamento file",
         [](Api& a) { return a.ORVAN_SAT_Imprimir_Cancelamento(nullptr, "x", "N"); }, 0, false},
        {"ORVAN_SAT_Imprimir_Cancelamento signature and test",
         [](Api& a) { return a.ORVAN_SAT_Imprimir_Cancelamento("canc.xml", nullptr, nullptr); }, 1, true},
    };
    testsupport::WriteFile("sat.xml", "<CFe><infCFe Id=\"CFe1\"/></CFe>");
    testsupport::WriteFile("canc.xml", "<CFeCanc><infCFe Id=\"CFe1\" chCanc=\"CFe2\"/></CFeCanc>");
    StartPrinter();
    Load();
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        EXPECT_EQ(c.call(api), c.want);
        EXPECT_EQ(!Got().empty(), c.reachesPrinter);
    }
    EXPECT_EQ(api.Le_Status(), 24) << "the session survives";
    EXPECT_EQ(api.IniciaPorta(nullptr), 0);
}

}  // namespace apitest

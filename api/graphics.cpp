// Bitmap and QR image file entry points.
#include "api/export.h"
#include "api/frame.h"

using namespace orvan;

extern "C" {

int ImprimeBmpEspecial(const char* arquivo, int x, int y, int angulo) {
    LogName("ImprimeBmpEspecial");
    clsOrvanlink.vLogf("HLI {\"%s\", \"%d\", \"%d\", \"%d\"}", Arg(arquivo), x, y, angulo);
    return LogResult(
        WithPort([&] { return static_cast<int>(clsOrvanlink.dwImprimeBMP(arquivo, 0, nullptr, nullptr)); }));
}

int GerarQRCodeArquivo(const char* arquivo, const char* texto) {
    LogName("GerarQRCodeArquivo");
    clsOrvanlink.vLogf("HLI {\"%s\", \"%s\"}", Arg(arquivo), Arg(texto));
    return LogResult(static_cast<int>(clsOrvanlink.dwGerarQRCodeArquivo(arquivo, texto)));
}

// Kept for callers of older printers: they log their call and succeed.
int ImprimeBitmap(const char* arquivo, int modo) {
    LogName("ImprimeBitmap");
    clsOrvanlink.vLogf("HLI {\"%s\", \"%d\"}", Arg(arquivo), modo);
    return LogResult(1);
}

int SelectDithering(int modo) {
    LogName("SelectDithering");
    clsOrvanlink.vLogf("HLI {\"%d\"}", modo);
    return LogResult(1);
}

int DefineNVBitmap(int quantidade) {
    LogName("DefineNVBitmap");
    clsOrvanlink.vLogf("HLI {\"%d\"}", quantidade);
    return LogResult(1);
}

int PrintNVBitmap(int imagem, int modo) {
    LogName("PrintNVBitmap");
    clsOrvanlink.vLogf("HLI {\"%d\", \"%d\"}", imagem, modo);
    return LogResult(1);
}

int Define1NVBitmap(const char* arquivo) {
    LogName("Define1NVBitmap");
    clsOrvanlink.vLogf("HLI {\"%s\"}", Arg(arquivo));
    return LogResult(1);
}

int DefineDLBitmap(const char* arquivo) {
    LogName("DefineDLBitmap");
    clsOrvanlink.vLogf("HLI {\"%s\"}", Arg(arquivo));
    return LogResult(1);
}

int PrintDLBitmap(int modo) {
    LogName("PrintDLBitmap");
    clsOrvanlink.vLogf("HLI {\"%d\"}", modo);
    return LogResult(1);
}

}  // extern "C"

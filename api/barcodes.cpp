// Barcode, PDF417 and QR code entry points and the barcode settings.
#include "api/export.h"
#include "api/frame.h"

using namespace orvan;

namespace {

// The one-dimensional symbologies share one frame; m is the GS k type.
int Barcode(const char* name, int m, const char* codigo) {
    LogName(name);
    clsOrvanlink.vLogf("HLI {\"%s\"}", Arg(codigo));
    return LogResult(WithPort([&] { return clsOrvanlink.dwImprimeCodigoBarrasEX(m, codigo); }));
}

// Symbologies this printer family does not offer: nothing is sent.
int Unsupported(const char* name, const char* codigo) {
    LogName(name);
    clsOrvanlink.vLogf("HLI {\"%s\"}", Arg(codigo));
    return LogResult(-1);
}

}  // namespace

extern "C" {

int ConfiguraCodigoBarras(int altura, int largura, int posicaoHRI, int fonteHRI, int margem) {
    LogName("ConfiguraCodigoBarras");
    clsOrvanlink.vLogf("HLI {\"%d\",\"%d\",\"%d\",\"%d\",\"%d\"}", altura, largura, posicaoHRI, fonteHRI,
                       margem);
    return LogResult(clsOrvanlink.dwConfiguraCodigoBarras(altura, largura, posicaoHRI, fonteHRI, margem));
}

int ImprimeCodigoBarrasUPCA(const char* codigo) { return Barcode("ImprimeCodigoBarrasUPCA", 65, codigo); }
int ImprimeCodigoBarrasUPCE(const char* codigo) { return Barcode("ImprimeCodigoBarrasUPCE", 1, codigo); }
int ImprimeCodigoBarrasEAN13(const char* codigo) { return Barcode("ImprimeCodigoBarrasEAN13", 67, codigo); }
int ImprimeCodigoBarrasEAN8(const char* codigo) { return Barcode("ImprimeCodigoBarrasEAN8", 68, codigo); }
int ImprimeCodigoBarrasCODE39(const char* codigo) { return Barcode("ImprimeCodigoBarrasCODE39", 4, codigo); }
int ImprimeCodigoBarrasITF(const char* codigo) { return Barcode("ImprimeCodigoBarrasITF", 70, codigo); }
int ImprimeCodigoBarrasCODABAR(const char* codigo) {
    return Barcode("ImprimeCodigoBarrasCODABAR", 71, codigo);
}
int ImprimeCodigoBarrasCODE93(const char* codigo) { return Barcode("ImprimeCodigoBarrasCODE93", 72, codigo); }
int ImprimeCodigoBarrasCODE128(const char* codigo) {
    return Barcode("ImprimeCodigoBarrasCODE128", 73, codigo);
}

int ImprimeCodigoBarrasISBN(const char* codigo) { return Unsupported("ImprimeCodigoBarrasISBN", codigo); }
int ImprimeCodigoBarrasMSI(const char* codigo) { return Unsupported("ImprimeCodigoBarrasMSI", codigo); }
int ImprimeCodigoBarrasPLESSEY(const char* codigo) {
    return Unsupported("ImprimeCodigoBarrasPLESSEY", codigo);
}

int ImprimeCodigoBarrasPDF417(int nivelCorrecao, int altura, int largura, int colunas, const char* codigo) {
    LogName("ImprimeCodigoBarrasPDF417");
    clsOrvanlink.vLogf("HLI {\"%d\",\"%d\",\"%d\",\"%d\",\"%s\"}", nivelCorrecao, altura, largura, colunas,
                       Arg(codigo));
    return LogResult(WithPort([&] {
        return clsOrvanlink.dwImprimeCodigoBarrasPDF(nivelCorrecao, altura, largura, colunas, codigo);
    }));
}

int ImprimeCodigoQRCODE(int nivelCorrecao, int tamanhoModulo, int tipo, int versao, int modo,
                        const char* codigo) {
    LogName("ImprimeCodigoQRCODE");
    clsOrvanlink.vLogf("HLI {\"%d\", \"%d\", \"%d\", \"%d\", \"%d\", \"%s\"}", nivelCorrecao, tamanhoModulo,
                       tipo, versao, modo, Arg(codigo));
    return LogResult(WithPort([&] {
        return clsOrvanlink.dwImprimeCodigoBarrasQRCode(nivelCorrecao, tamanhoModulo, tipo, versao, modo,
                                                        codigo);
    }));
}

// Kept for compatibility: the generic form prints nothing.
int ImprimeCodigoBarras(int tipo, int altura, int largura, int posicaoHRI, int fonteHRI, const char* codigo) {
    LogName("ImprimeCodigoBarras");
    clsOrvanlink.vLogf("HLI {\"%d\", \"%d\", \"%d\", \"%d\", \"%d\", \"%s\"}", tipo, altura, largura,
                       posicaoHRI, fonteHRI, Arg(codigo));
    return LogResult(1);
}

}  // extern "C"

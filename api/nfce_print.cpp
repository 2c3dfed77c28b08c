// NFC-e reprint, promotional message and printing from an authorised XML.
#include "api/export.h"
#include "api/frame.h"

using namespace orvan;

extern "C" {

int ORVAN_NFCe_Reimprimir(void) {
    LogName("ORVAN_NFCe_Reimprimir");
    return LogResult(WithPort([] { return clsOrvanlink.dwNFCeReimprimir(); }));
}

int ORVAN_NFCe_Imprimir_Mensagem(const char* texto) {
    LogName("ORVAN_NFCe_Imprimir_Mensagem");
    clsOrvanlink.vLogf("HLI {\"%s\"}", Arg(texto));
    return LogResult(WithPort([&] {
        return clsOrvanlink.dwNFCeMensagemPromocional(reinterpret_cast<const unsigned char*>(texto));
    }));
}

int ORVAN_NFCe_Imprimir(const char* caminho, const char* modo) {
    LogName("ORVAN_NFCe_Imprimir");
    clsOrvanlink.vLogf("HLI {\"%s\", \"%s\"}", Arg(caminho), Arg(modo));
    return LogResult(WithPort([&] { return clsOrvanlink.dwImprimeNFCE_XML(caminho, modo); }));
}

}  // extern "C"

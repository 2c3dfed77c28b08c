// NFC-e closing, cancelling, voiding and the integrator queries.
#include "api/export.h"
#include "api/frame.h"

using namespace orvan;

extern "C" {

int ORVAN_NFCe_Fechar(const char* imprime) {
    LogName("ORVAN_NFCe_Fechar");
    LogTexts({imprime});
    return LogResult(WithPort([&] { return clsOrvanlink.dwNFCeFechar(imprime); }));
}

int ORVAN_NFCe_Cancelar(const char* nNF, const char* serie, const char* chNFe, const char* nProt,
                        const char* xJust) {
    LogName("ORVAN_NFCe_Cancelar");
    LogTexts({nNF, serie, chNFe, nProt, xJust});
    return LogResult(WithPort([&] { return clsOrvanlink.dwNFCeCancelar(nNF, serie, chNFe, nProt, xJust); }));
}

int ORVAN_NFCe_Inutilizar_Numeros(const char* nNFIni, const char* nNFFin, const char* serie, const char* xJust) {
    LogName("ORVAN_NFCe_Inutilizar_Numeros");
    LogTexts({nNFIni, nNFFin, serie, xJust});
    return LogResult(clsOrvanlink.dwNFCeInutilizar(nNFIni, nNFFin, serie, xJust));
}

int ORVAN_NFCe_Verifica_Servidor(char* status) {
    LogName("ORVAN_NFCe_Verifica_Servidor");
    const int rc = clsOrvanlink.dwVerificaServidor(status);
    clsOrvanlink.vLogf("HLO {\"%d\", \"%.3s\"}", rc, Arg(status));
    return rc;
}

int ORVAN_NFCe_Obter_Informacao(const char* tipo, char* informacao) {
    LogName("ORVAN_NFCe_Obter_Informacao");
    LogTexts({tipo});
    const int rc = clsOrvanlink.dwNFCeObterInformacao(tipo, informacao);
    clsOrvanlink.vLogf("HLO {\"%d\", \"%.44s\"}", rc, Arg(informacao));
    return rc;
}

int ORVAN_NFCe_Obter_QRCode(void) { return 0; }

int ORVAN_NFCe_Obter_Dados_Notas(void) { return 0; }

}  // extern "C"

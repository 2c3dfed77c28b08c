// The NFCE section of Orvanlink.xml: four writers and the last-error query.
#include <strings.h>

#include "api/export.h"
#include "api/frame.h"

using namespace orvan;

namespace {

// Values of these keys are secrets: never in the log.
bool IsSecretKey(const char* key) {
    return key != nullptr && (strcasecmp(key, "CSC") == 0 || strcasecmp(key, "Senha") == 0);
}

}  // namespace

extern "C" {

int ORVAN_NFCe_Config_Padrao(const char* cst, const char* pis, const char* cofins, const char* simplesNacional) {
    LogName("ORVAN_NFCe_Config_Padrao");
    LogTexts({cst, pis, cofins, simplesNacional});
    return LogResult(clsOrvanlink.dwNFCeConfigPadrao(cst, pis, cofins, simplesNacional));
}

int ORVAN_NFCe_Config_Integrador(const char* elemento, const char* chave, const char* valor) {
    LogName("ORVAN_NFCe_Config_Integrador");
    LogTexts({elemento, chave, IsSecretKey(chave) ? "***" : valor});
    return LogResult(clsOrvanlink.dwNFCeConfigIntegrador(elemento, chave, valor));
}

int ORVAN_NFCe_Config_Ide(const char* cUF, const char* natOp, const char* indPag, const char* mod,
                          const char* serie, const char* nNF, const char* dhEmi, const char* idDest,
                          const char* cMunFG, const char* tpImp, const char* tpEmis, const char* tpAmb,
                          const char* finNFe, const char* indFinal, const char* indPres, const char* procEmi,
                          const char* verProc) {
    LogName("ORVAN_NFCe_Config_Ide");
    LogTexts({cUF, natOp, indPag, mod, serie, nNF, dhEmi, idDest, cMunFG, tpImp, tpEmis, tpAmb, finNFe, indFinal,
              indPres, procEmi, verProc});
    return LogResult(clsOrvanlink.dwNFCeConfigIde(cUF, natOp, indPag, mod, serie, nNF, dhEmi, idDest, cMunFG,
                                                  tpImp, tpEmis, tpAmb, finNFe, indFinal, indPres, procEmi,
                                                  verProc));
}

int ORVAN_NFCe_Config_Emit(const char* CNPJ, const char* xNome, const char* IE, const char* CRT,
                           const char* xLgr, const char* nro, const char* xBairro, const char* cMun,
                           const char* xMun, const char* UF, const char* CEP) {
    LogName("ORVAN_NFCe_Config_Emit");
    LogTexts({CNPJ, xNome, IE, CRT, xLgr, nro, xBairro, cMun, xMun, UF, CEP});
    return LogResult(
        clsOrvanlink.dwNFCeConfigEmit(CNPJ, xNome, IE, CRT, xLgr, nro, xBairro, cMun, xMun, UF, CEP));
}

int ORVAN_NFCe_Obter_Erro(char* cStat, char* xMotivo) {
    LogName("ORVAN_NFCe_Obter_Erro");
    const int rc = clsOrvanlink.dwNFCeObterErro(cStat, xMotivo);
    clsOrvanlink.vLogf("HLO {\"%d\", \"%.5s\", \"%.512s\"}", rc, Arg(cStat), Arg(xMotivo));
    return rc;
}

}  // extern "C"

// OOBJ back-end.
#pragma once

#include "util/logger.h"

struct ST_VENDA;
struct ST_NFCE_CONFIG;

class COOBJ {
public:
    COOBJ(Logger* logger, int logLevel);
    ~COOBJ();

    int dwEnviaNFCE(ST_VENDA* venda);
    int dwCancelarNFCE(const char* nNF, const char* serie, const char* chNFe, const char* nProt,
                       const char* xJust, ST_NFCE_CONFIG* config);
    int dwInutilizarNFCe(const char* first, const char* last, const char* serie, const char* xJust,
                         ST_NFCE_CONFIG* config);
    int dwVerificaServidor(char* output, ST_NFCE_CONFIG* config);

private:
    Logger* m_pLogger;  // lent for the object's life
    int m_iLogLevel;
};

// PAPERLESS back-end.
#pragma once

#include "util/logger.h"

struct ST_VENDA;
struct ST_NFCE_CONFIG;

class CPAPERLESS {
public:
    CPAPERLESS(Logger* logger, int logLevel);
    ~CPAPERLESS();

    int dwEnviaNFCE(ST_VENDA* venda);
    int dwCancelarNFCE(const char* nNF, const char* serie, const char* chNFe, const char* nProt,
                       const char* xJust);
    int dwInutilizarNFCe(const char* first, const char* last, const char* serie, const char* xJust);
    int dwVerificaServidor(char* output, ST_NFCE_CONFIG* config);
    int dwConfiguraEPos();
    int dwConfiguraSequencia(const char* serie, const char* nNF);

private:
    Logger* m_pLogger;  // lent for the object's life
    int m_iLogLevel;
};

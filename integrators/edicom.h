// EDICOM: every operation succeeds at once; nothing is built, sent or read.
#pragma once

#include "util/logger.h"

// Only pointers to these records appear below, so declaring them is enough and the sale header
// need not be included.
struct ST_VENDA;
struct ST_NFCE_CONFIG;

// The cancel and voiding methods take no config record, unlike those of the other back-ends, so
// there is no cStat or xMotivo to look at afterwards.
class CEDICOM {
public:
    CEDICOM(Logger* logger, int logLevel);
    ~CEDICOM();

    int dwEnviaNFCE(ST_VENDA* venda);
    int dwCancelarNFCE(const char* nNF, const char* serie, const char* chNFe, const char* nProt,
                       const char* xJust);
    int dwInutilizarNFCe(const char* first, const char* last, const char* serie, const char* xJust);
    // output is left untouched, so a caller that shows it must fill it beforehand.
    int dwVerificaServidor(char* output);
    int dwAnulaNFCEAnterior(const char* nNF, const char* serie);

    // The steps never advance position, so it cannot serve as the length of a document.
    int dwNFCeInsereHeader(char* buffer, int* position, ST_NFCE_CONFIG* config);
    int dwNFCeInsereIDE(char* buffer, int* position, ST_NFCE_CONFIG* config);
    int dwNFCeInsereEMIT(char* buffer, int* position, ST_NFCE_CONFIG* config);
    int dwNFCeInsereDEST(char* buffer, int* position, ST_VENDA* venda);
    int dwNFCeInsereITENS(char* buffer, int* position, ST_VENDA* venda);
    int dwNFCeInsereTOTAL(char* buffer, int* position, ST_VENDA* venda);
    int dwNFCeInsereTRANSP(char* buffer, int* position, ST_VENDA* venda);
    int dwNFCeInserePAGTO(char* buffer, int* position, ST_VENDA* venda);
    int dwNFCeInsereINFOADIC(char* buffer, int* position, ST_VENDA* venda);
    int dwNFCeInsereFooter(char* buffer, int* position);

private:
    Logger* m_pLogger;  // lent, unused
    int m_iLogLevel;    // unused
};

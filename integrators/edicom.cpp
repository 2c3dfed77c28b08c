/*
 * Answers 1 from each operation and each writer step without reading or writing an argument, so a
 * caller gets a result but no output: buffers, positions and the status text stay as they were. No
 * call depends on another, since no method keeps state.
 */
#include "integrators/edicom.h"

// The casts to void count as uses of the two fields, which nothing else here reads.
CEDICOM::CEDICOM(Logger* logger, int logLevel) : m_pLogger(logger), m_iLogLevel(logLevel) {
    (void)m_pLogger;
    (void)m_iLogLevel;
}

CEDICOM::~CEDICOM() = default;

int CEDICOM::dwEnviaNFCE(ST_VENDA*) { return 1; }
int CEDICOM::dwCancelarNFCE(const char*, const char*, const char*, const char*, const char*) { return 1; }
int CEDICOM::dwInutilizarNFCe(const char*, const char*, const char*, const char*) { return 1; }
int CEDICOM::dwVerificaServidor(char*) { return 1; }
int CEDICOM::dwAnulaNFCEAnterior(const char*, const char*) { return 1; }

int CEDICOM::dwNFCeInsereHeader(char*, int*, ST_NFCE_CONFIG*) { return 1; }
int CEDICOM::dwNFCeInsereIDE(char*, int*, ST_NFCE_CONFIG*) { return 1; }
int CEDICOM::dwNFCeInsereEMIT(char*, int*, ST_NFCE_CONFIG*) { return 1; }
int CEDICOM::dwNFCeInsereDEST(char*, int*, ST_VENDA*) { return 1; }
int CEDICOM::dwNFCeInsereITENS(char*, int*, ST_VENDA*) { return 1; }
int CEDICOM::dwNFCeInsereTOTAL(char*, int*, ST_VENDA*) { return 1; }
int CEDICOM::dwNFCeInsereTRANSP(char*, int*, ST_VENDA*) { return 1; }
int CEDICOM::dwNFCeInserePAGTO(char*, int*, ST_VENDA*) { return 1; }
int CEDICOM::dwNFCeInsereINFOADIC(char*, int*, ST_VENDA*) { return 1; }
int CEDICOM::dwNFCeInsereFooter(char*, int*) { return 1; }

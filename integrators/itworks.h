// ITWORKS back-end: the agent takes one "|"-joined message per TCP
// connection carrying routing fields, an operation code and the text of a
// request file of the working directory (NFCE.xml, CANCELA.xml,
// INUTILIZA.xml); its reply is kept in retorno.xml and read by its root.
#pragma once

#include <cstdint>

#include "util/logger.h"

struct ST_VENDA;
struct ST_NFCE_CONFIG;

// Settings of ORVAN/NAO_FISCAL/NFCE/ITWORKS, read at every operation.
struct ST_IT_WORKS {
    char IP[16];
    char PORTA[16];
    char Centralizador[21];
    char CaixaEntrada[21];
    char PDV[5];
    char AssinarXML[2];
    char UrlFisco[129];
    char cIdToken[7];
    char CSC[37];
    int32_t TIMEOUT_SOCKET;
};

class CITWORKS {
public:
    // What a reply must confirm for the operation to succeed.
    enum class Expect { kSend, kCancel, kVoiding, kStatus };

    CITWORKS(Logger* logger, int logLevel);
    ~CITWORKS();

    int dwEnviaNFCE(ST_VENDA* venda);
    int dwCancelarNFCE(const char* nNF, const char* serie, const char* chNFe, const char* nProt,
                       const char* xJust, ST_NFCE_CONFIG* config);
    int dwInutilizarNFCe(const char* first, const char* last, const char* serie, const char* xJust,
                         ST_NFCE_CONFIG* config);
    int dwVerificaServidor(char* output, ST_NFCE_CONFIG* config);
    int dwAnulaNFCEAnterior(const char* nNF, const char* serie);

    // 1 when file holds document nNF of series serie issued in the clock's
    // current date and ten-hour block.
    int dwVericaNFCEAnterior(const char* file, int nNF, int serie);
    // Settings, exchange, reply: the operation's result.
    int dwProcessar(const char* file, const char* operation, ST_NFCE_CONFIG* config, Expect expect);
    int dwNFCeLerDados(ST_IT_WORKS* settings);
    // One socket exchange; the reply stored in retorno.xml. 1, 0, -24, -25, -26.
    int dwNFCeEnviaXml(const ST_IT_WORKS& settings, const char* file, const char* operation);
    int dwVerificaRetorno(ST_NFCE_CONFIG* config, const ST_IT_WORKS& settings, Expect expect);

private:
    void Log(const char* text) const;

    Logger* m_pLogger;  // lent for the object's life
    int m_iLogLevel;
};

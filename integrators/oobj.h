// OOBJ back-end: requests are dropped as files into the agent's input
// folder, and the agent's reply file is awaited in its output folder.
#pragma once

#include "util/logger.h"

struct ST_VENDA;
struct ST_NFCE_CONFIG;

// Settings of ORVAN/NAO_FISCAL/NFCE/OOBJ and the paths of one operation.
struct ST_OOBJ {
    char PASTA_ENTRADA[1025];
    char PASTA_SAIDA[1025];
    char PASTA_TEMPORARIA[1025];
    char ARQUIVO_LOTE[1101];
    char ARQUIVO_RESPOSTA[1101];
    char ARQUIVO_TEMPORARIO[1101];
    char UrlConsulta[129];
    char cIdToken[7];
    char CSC[37];
};

class COOBJ {
public:
    enum class Operation { kSend, kCancel, kVoiding };

    COOBJ(Logger* logger, int logLevel);
    ~COOBJ();

    int dwEnviaNFCE(ST_VENDA* venda);
    int dwCancelarNFCE(const char* nNF, const char* serie, const char* chNFe, const char* nProt,
                       const char* xJust, ST_NFCE_CONFIG* config);
    int dwInutilizarNFCe(const char* first, const char* last, const char* serie, const char* xJust,
                         ST_NFCE_CONFIG* config);
    int dwVerificaServidor(char* output, ST_NFCE_CONFIG* config);

    // Settings; 1, or 0 when unreadable or a folder the exchange needs is empty.
    int dwLerDadosConfig(ST_OOBJ* settings);
    // Exchange, settings copy, reply: the operation's result.
    int dwProcessar(ST_OOBJ* settings, ST_NFCE_CONFIG* config, Operation operation);
    // Reads the reply file once: *parsed tells whether it was there and XML;
    // then the operation's result (1, 0, -21). Not there yet: -1; there but
    // not XML (half written, or garbage): 0.
    int dwVerificaRetorno(const ST_OOBJ* settings, ST_NFCE_CONFIG* config, Operation operation, bool* parsed);

    static constexpr long kPollMs = 500;
    static constexpr long long kReplyLimitMs = 60000;

private:
    void Log(const char* text) const;
    // The three paths of an operation for number nNF; false (logged) when
    // nNF is not a number that may name a file.
    bool ComposePaths(ST_OOBJ* s, Operation operation, const char* nNF);
    // Settings and paths; the result to return when not 1.
    int Prepare(ST_OOBJ* s, Operation operation, const char* nNF);

    Logger* m_pLogger;  // lent for the object's life
    int m_iLogLevel;
};

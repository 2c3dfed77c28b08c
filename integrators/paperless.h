// PAPERLESS back-end: one TCP exchange per operation, each request a frame of
// tab-separated fields between "@**@" and "*@@*"; the send carries the NFC-e
// as ';' records, one per line. The point of sale registers once per load
// (configure, then sequence) before any other operation (integrators/dispatch.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "util/logger.h"

struct ST_VENDA;
struct ST_NFCE_CONFIG;

// Settings of one operation (ORVAN/NAO_FISCAL/NFCE/PAPERLESS).
struct ST_PAPERLESS {
    char IP[16];
    char PORTA[16];
    char CNPJ[21];
    char PDV[5];
    char Loja[5];
    char Modo[2];
    char Sessao[6];
    int32_t TIMEOUT_SOCKET;
};

class CPAPERLESS {
public:
    CPAPERLESS(Logger* logger, int logLevel);
    ~CPAPERLESS();

    int dwEnviaNFCE(ST_VENDA* venda);
    // Only chNFe is sent.
    int dwCancelarNFCE(const char* nNF, const char* serie, const char* chNFe, const char* nProt,
                       const char* xJust);
    // The service takes no voiding: 1, nothing sent.
    int dwInutilizarNFCe(const char* first, const char* last, const char* serie, const char* xJust);
    // The result of the server-date exchange; on 1 "107" in output and cStat.
    int dwVerificaServidor(char* output, ST_NFCE_CONFIG* config);
    int dwConfiguraEPos();
    // Two exchanges; the second sends the first frame again and then (serie, "0").
    int dwConfiguraSequencia(const char* serie, const char* nNF);

    // Defaults, then the file's values; 1, or 0 (defaults kept) when unreadable.
    int dwLerDados(ST_PAPERLESS* settings);
    // Operation 6: the server's date-time (up to 25 characters) into out on 1.
    int dwRecuperaDataServidor(char* out, size_t cap);

private:
    int dwProcessarMensagem(int code, const std::string& request, ST_NFCE_CONFIG* config,
                            const ST_PAPERLESS& settings);
    // Configure, cancel and sequence: the exchange on a scratch record, the
    // Sessao number stored after a 1.
    int dwTrocaGuardandoSessao(int code, const std::string& request, const char* sessao,
                               const ST_PAPERLESS& settings);
    void dwGeraSessao(char* out, size_t cap);
    void vAtualizaSessao(const char* sessao);
    int dwMontaChaveAcesso(ST_NFCE_CONFIG* config);
    int dwRetornoEnvioNFCE(int code, const std::vector<std::string>& fields, ST_NFCE_CONFIG* config);
    int dwRetornoDataServidor(int code, const std::vector<std::string>& fields, ST_NFCE_CONFIG* config);
    void Log(const char* text) const;

    Logger* m_pLogger;  // lent for the object's life
    int m_iLogLevel;
};

namespace orvan::paperless {

// The safe form of a value: ';', tab, CR and LF become spaces, "@**@" and
// "*@@*" four spaces, so no value adds a field, a record or a frame.
std::string Safe(const char* text);

// Appends "@**@", the code digit, a tab, the fields joined by tabs and
// "*@@*". The fields are written as given (already in their safe form), but
// for a last value's end that would join the marker ("*@@", "@*": spaces).
void AppendFrame(std::string* out, int code, const std::vector<std::string>& fields);

// The sale's records (ID, DE, DT, items, TOIC, TR, PG, IA), zeroing and
// summing the sale's vDesc, vOutro, vPIS and vCOFINS. 1, or 0 when an amount
// passes what the document may carry (nothing may be sent).
int WriteDocument(ST_VENDA* venda, std::string* out);

// A reply cut at its first "*@@*" into fields at tabs, empty ones dropped:
// code from the two digits after "@**@", fields those after the code field.
struct Reply {
    int code = -1;
    std::vector<std::string> fields;
};
// False when the text does not begin "@**@" and two digits or has no "*@@*".
bool ReadReply(const char* text, Reply* out);

// "yyyy-mm-ddThh:mm:ss" at the start of text.
bool DateShaped(const char* text);

}  // namespace orvan::paperless

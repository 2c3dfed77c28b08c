// TECNOSPEED back-end: the NFC-e as a TX2 text (CR LF lines of key=value
// pairs and commands) in a hand-written HTTP/1.1 request with Basic
// authorisation, one request per connection, read until the service closes.
// Parameters go in the query (percent-encoded) or, with NeverStop, in a body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "util/logger.h"

struct ST_VENDA;
struct ST_NFCE_CONFIG;

// Settings of one operation (ORVAN/NAO_FISCAL/NFCE/TECNOSPEED).
struct ST_TECNOSPEED {
    char IP[16];
    char PORTA[16];
    char Usuario[16];
    char Senha[16];
    char Grupo[16];
    char CNPJ[21];
    int32_t TIMEOUT_SOCKET;
    char NeverStop;  // 1: parameters in a body
    char UrlConsulta[129];
    char cIdToken[7];
    char CSC[37];
};

class CTECNOSPEED {
public:
    CTECNOSPEED(Logger* logger, int logLevel);
    ~CTECNOSPEED();

    int dwEnviaNFCE(ST_VENDA* venda);
    // Only chNFe and xJust are sent.
    int dwCancelarNFCE(const char* nNF, const char* serie, const char* chNFe, const char* nProt,
                       const char* xJust, ST_NFCE_CONFIG* config);
    int dwInutilizarNFCe(const char* first, const char* last, const char* serie, const char* xJust,
                         ST_NFCE_CONFIG* config);
    int dwVerificaServidor(char* output, ST_NFCE_CONFIG* config);
    // nProt and dhRecbto (33 bytes each) of a key, when the reply carries them.
    int dwDadosAutorizacao(const char* chNFe, char* nProt, char* dhRecbto);

    // Defaults, then the file's values; 1, or 0 when unreadable.
    int dwLerDados(ST_TECNOSPEED* settings);

private:
    // One exchange; the reply's result line into *line. 1, 0 (a reply of the
    // wrong shape, logged) or the exchange's code.
    int dwEnviarHTTP(const ST_TECNOSPEED& settings, const std::string& target, const std::string* body,
                     bool needLine, std::string* line);
    // A result line beginning "EXCEPTION" is a failure whatever follows: logged.
    bool Exception(const std::string& line) const;
    void Log(const char* text) const;

    Logger* m_pLogger;  // lent for the object's life
    int m_iLogLevel;
};

namespace orvan::tecnospeed {

// Percent-encoding: A-Z a-z 0-9 - . _ ~ copied, every other byte "%xx" in
// lower-case hexadecimal.
std::string Encode(const char* text);

// The TX2 text of the sale, zeroing and summing the sale's vDesc, vOutro,
// vPIS and vCOFINS. Values have CR and LF turned into spaces (and '&' too
// for a body, where it would end the parameter). 1, or 0 when an amount
// passes what the document may carry.
int WriteTx2(ST_VENDA* venda, bool body, std::string* out);

// The request: target (method, path and query) " HTTP/1.1", the headers with
// Basic authorisation, Content-Length for a body, "\r\n\r\n" and the body.
std::string Request(const ST_TECNOSPEED& settings, const char* authorization, const std::string& target,
                    const std::string* body);

// Targets and bodies of each operation; body is left empty in query mode.
void SendTarget(const ST_TECNOSPEED& s, const std::string& tx2, std::string* target, std::string* body);
void CancelTarget(const ST_TECNOSPEED& s, const char* chNFe, const char* xJust, const char* dhevento,
                  std::string* target, std::string* body);
void VoidTarget(const ST_TECNOSPEED& s, int year, const char* serie, const char* first, const char* last,
                const char* xJust, std::string* target, std::string* body);
std::string StatusTarget(const ST_TECNOSPEED& s);
std::string DadosTarget(const ST_TECNOSPEED& s, const char* chNFe);

// A reply read: its status code and the first line after the header block.
struct HttpReply {
    int status = 0;
    bool hasLine = false;
    std::string line;
};
// 1; 0 with *why when there is no "HTTP/1." status line, no end of the
// header block, or fewer body bytes than its Content-Length.
int ReadReply(const char* text, size_t length, HttpReply* out, const char** why);

// The result line at ',' (empty fields kept).
std::vector<std::string> SplitLine(const std::string& line);

}  // namespace orvan::tecnospeed

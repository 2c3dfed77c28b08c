#include "integrators/itworks.h"

namespace {
// Until the service is built every operation is refused.
int NotAvailable(Logger* logger, int level) {
    if (logger != nullptr) logger->LogLine("Integrador ITWORKS indispon\xEDvel", static_cast<unsigned char>(level));
    return 0;
}
}  // namespace

CITWORKS::CITWORKS(Logger* logger, int logLevel) : m_pLogger(logger), m_iLogLevel(logLevel) {}

CITWORKS::~CITWORKS() = default;

int CITWORKS::dwEnviaNFCE(ST_VENDA*) { return NotAvailable(m_pLogger, m_iLogLevel); }
int CITWORKS::dwCancelarNFCE(const char*, const char*, const char*, const char*, const char*, ST_NFCE_CONFIG*) { return NotAvailable(m_pLogger, m_iLogLevel); }
int CITWORKS::dwInutilizarNFCe(const char*, const char*, const char*, const char*, ST_NFCE_CONFIG*) { return NotAvailable(m_pLogger, m_iLogLevel); }
int CITWORKS::dwVerificaServidor(char*, ST_NFCE_CONFIG*) { return NotAvailable(m_pLogger, m_iLogLevel); }
int CITWORKS::dwAnulaNFCEAnterior(const char*, const char*) { return NotAvailable(m_pLogger, m_iLogLevel); }

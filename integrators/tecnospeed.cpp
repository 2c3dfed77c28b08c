#include "integrators/tecnospeed.h"

namespace {
// Until the service is built every operation is refused.
int NotAvailable(Logger* logger, int level) {
    if (logger != nullptr) logger->LogLine("Integrador TECNOSPEED indispon\xEDvel", static_cast<unsigned char>(level));
    return 0;
}
}  // namespace

CTECNOSPEED::CTECNOSPEED(Logger* logger, int logLevel) : m_pLogger(logger), m_iLogLevel(logLevel) {}

CTECNOSPEED::~CTECNOSPEED() = default;

int CTECNOSPEED::dwEnviaNFCE(ST_VENDA*) { return NotAvailable(m_pLogger, m_iLogLevel); }
int CTECNOSPEED::dwCancelarNFCE(const char*, const char*, const char*, const char*, const char*, ST_NFCE_CONFIG*) { return NotAvailable(m_pLogger, m_iLogLevel); }
int CTECNOSPEED::dwInutilizarNFCe(const char*, const char*, const char*, const char*, ST_NFCE_CONFIG*) { return NotAvailable(m_pLogger, m_iLogLevel); }
int CTECNOSPEED::dwVerificaServidor(char*, ST_NFCE_CONFIG*) { return NotAvailable(m_pLogger, m_iLogLevel); }

#include "integrators/oobj.h"

namespace {
// Until the service is built every operation is refused.
int NotAvailable(Logger* logger, int level) {
    if (logger != nullptr) logger->LogLine("Integrador OOBJ indispon\xEDvel", static_cast<unsigned char>(level));
    return 0;
}
}  // namespace

COOBJ::COOBJ(Logger* logger, int logLevel) : m_pLogger(logger), m_iLogLevel(logLevel) {}

COOBJ::~COOBJ() = default;

int COOBJ::dwEnviaNFCE(ST_VENDA*) { return NotAvailable(m_pLogger, m_iLogLevel); }
int COOBJ::dwCancelarNFCE(const char*, const char*, const char*, const char*, const char*, ST_NFCE_CONFIG*) { return NotAvailable(m_pLogger, m_iLogLevel); }
int COOBJ::dwInutilizarNFCe(const char*, const char*, const char*, const char*, ST_NFCE_CONFIG*) { return NotAvailable(m_pLogger, m_iLogLevel); }
int COOBJ::dwVerificaServidor(char*, ST_NFCE_CONFIG*) { return NotAvailable(m_pLogger, m_iLogLevel); }

#include "integrators/paperless.h"

namespace {
// Until the service is built every operation is refused.
int NotAvailable(Logger* logger, int level) {
    if (logger != nullptr) logger->LogLine("Integrador PAPERLESS indispon\xEDvel", static_cast<unsigned char>(level));
    return 0;
}
}  // namespace

CPAPERLESS::CPAPERLESS(Logger* logger, int logLevel) : m_pLogger(logger), m_iLogLevel(logLevel) {}

CPAPERLESS::~CPAPERLESS() = default;

int CPAPERLESS::dwEnviaNFCE(ST_VENDA*) { return NotAvailable(m_pLogger, m_iLogLevel); }
int CPAPERLESS::dwCancelarNFCE(const char*, const char*, const char*, const char*, const char*) { return NotAvailable(m_pLogger, m_iLogLevel); }
int CPAPERLESS::dwInutilizarNFCe(const char*, const char*, const char*, const char*) { return NotAvailable(m_pLogger, m_iLogLevel); }
int CPAPERLESS::dwVerificaServidor(char*, ST_NFCE_CONFIG*) { return NotAvailable(m_pLogger, m_iLogLevel); }
int CPAPERLESS::dwConfiguraEPos() { return NotAvailable(m_pLogger, m_iLogLevel); }
int CPAPERLESS::dwConfiguraSequencia(const char*, const char*) { return NotAvailable(m_pLogger, m_iLogLevel); }

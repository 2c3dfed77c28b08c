// The NFC-e XML documents sent to the ITWORKS agent and the OOBJ folder
// agent: the sale as an NFC-e, the cancellation event, the number voiding and
// the status request. Pure writers: records in, one line of UTF-8 XML out, no
// I/O. Every text and attribute value is escaped, so sale data can never add
// or close an element.
#pragma once

#include "nfce/sale_file.h"
#include "util/logger.h"
#include "util/xmlkit.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace orvan {

// Which agent the document is for: ITWORKS takes the bare national NFe,
// OOBJ a batch envelope with a few elements left out.
enum class NFCeForm { ITWORKS, OOBJ };

extern const char kNFeNamespace[];   // the national schema's
extern const char kOOBJNamespace[];  // the OOBJ agent's envelope

// A growing one-line XML text. Values come from the records (Windows-1252)
// and are written as UTF-8 with & < > " ' escaped and control bytes other
// than tab, LF and CR turned into blanks.
class CXmlText {
public:
    void Declaration(const char* encoding);  // nullptr: no encoding declared
    void Open(const char* tag);
    void Open(const char* tag, const char* attr, const char* value,
              const char* attr2 = nullptr, const char* value2 = nullptr);
    void Close(const char* tag);
    void Elem(const char* tag, const char* value);

    const std::string& Str() const { return m_s; }

private:
    void Value(const char* text);
    std::string m_s;
};

// The ten writer steps of the sale document, in the order they are called,
// on the shared content rules of the back-ends. dwNFCeInsereITENS also sums
// the sale's vDesc, vOutro, vPIS and vCOFINS, which dwNFCeInsereTOTAL
// writes; it returns 0 for an amount no document may carry. The others return 1.
int dwNFCeInsereHeader(CXmlText& doc, const ST_NFCE_CONFIG* config, NFCeForm form);
int dwNFCeInsereIDE(CXmlText& doc, const ST_NFCE_CONFIG* config, NFCeForm form);
int dwNFCeInsereEMIT(CXmlText& doc, const ST_NFCE_CONFIG* config);
int dwNFCeInsereDEST(CXmlText& doc, const ST_VENDA* sale);
int dwNFCeInsereITENS(CXmlText& doc, ST_VENDA* sale, NFCeForm form);
int dwNFCeInsereTOTAL(CXmlText& doc, const ST_VENDA* sale);
int dwNFCeInsereTRANSP(CXmlText& doc, const ST_VENDA* sale);
int dwNFCeInserePAGTO(CXmlText& doc, const ST_VENDA* sale, NFCeForm form);
int dwNFCeInsereINFOADIC(CXmlText& doc, const ST_VENDA* sale);
int dwNFCeInsereFooter(CXmlText& doc, NFCeForm form);

// The whole sale document (the key already built into sale->config); empty
// when an amount is beyond what a document may carry: nothing may be sent.
std::string NFCeDocument(ST_VENDA* sale, NFCeForm form);

// The cancellation event of document chNFe; dhEvento is the event's local
// date-time with its offset.
std::string NFCeCancelEvent(const ST_NFCE_CONFIG* config, NFCeForm form, const char* chNFe,
                            const char* nProt, const char* xJust, const char* dhEvento);

// The voiding of numbers first..last of a series; year is two digits.
std::string NFCeVoiding(const ST_NFCE_CONFIG* config, NFCeForm form, const char* first,
                        const char* last, const char* serie, const char* xJust, const char* year);

// The service-status request (ITWORKS only).
std::string NFCeStatusRequest(const ST_NFCE_CONFIG* config);

// ---- request and reply files of the agents
// Writes text whole under path: a hidden temporary file in the same folder,
// renamed over path, so an agent never sees half a request.
bool WriteWholeFile(const char* path, const std::string& text);
// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const char* path, std::string* out);
// Removes path; true when it is gone, also when it never was.
bool RemoveIfPresent(const char* path);

// ---- the agents' replies, read with the XML kit
// The next child called name of the current element into field (width bytes,
// cut by the reply-field rule; a missing child leaves it alone); its text in
// *value when given. True when it was there.
bool CopyNextChild(CMarkup& x, const char* name, char* field, size_t width, std::string* value = nullptr);
template <size_t N>
bool CopyNext(CMarkup& x, const char* name, char (&field)[N], std::string* value = nullptr) {
    return CopyNextChild(x, name, field, N, value);
}
// Down from the current element through each name; false at the first missing one.
bool Descend(CMarkup& x, std::initializer_list<const char*> names);
// On a retConsReciNFe: true when its own cStat is 105, with config's cStat
// and xMotivo set to say the batch is still being processed.
bool BatchInProcess(CMarkup& x, ST_NFCE_CONFIG* config);
// cStat and xMotivo of the element under path into config: 1 when that
// cStat is want, else 0. Without the path: 1, and *found false.
int ReadAnswer(CMarkup& x, std::initializer_list<const char*> path, const char* want, ST_NFCE_CONFIG* config,
               bool* found);
// A cancel, voiding or status the reply (of root) does not confirm: the log line, and 0.
int Unconfirmed(Logger* logger, int level, const std::string& root);

// ---- the wall clock as the requests carry it
// "%04d-%02d-%02dT%02d:%02d:%02d" of the local time, then offset (may be null).
std::string LocalDateTime(const char* offset);
// The local year, two digits.
std::string LocalYear2();

}  // namespace orvan

// What every integrator back-end shares, and how a back-end uses it.
//
// A back-end is one class per service (CITWORKS, CPAPERLESS, COOBJ,
// CTECNOSPEED, CEDICOM): no base class, no virtuals, constructed with the
// instance's Logger and log level for one operation and destroyed right after
// (integrators/dispatch.h). It keeps nothing between operations.
//
// A working back-end's send goes like this:
//   1. Zero its settings record, put in its defaults and fill it with
//      ReadServiceSettings (fields listed in the file's order). Failure: log
//      kMsgSettingsUnreadable at the object's level and answer -1.
//   2. Build the access key with dwNFCeMontaChaveAcesso (0: answer 0, write
//      and send nothing).
//   3. Write its document from the values of the content rules below
//      (WalkItems, TotalValues, ConsumerValues, WalkPayments). The rules
//      give plain values; escaping them for the wire (XML, ';' records, TX2,
//      percent-encoding) is the writer's own business. WalkItems answers 0
//      for an amount beyond 15 digits: answer 0, send nothing.
//   4. SetQrInputs once the document is stored.
//   5. Exchange (socket back-ends: Exchange below, passing the view of the
//      request that may be logged; it answers 1, -24, -25 or -26 with the
//      log lines of the shared calling pattern).
//   6. CopySettingsToConfig with the settings' token and URL (never the CSC).
//   7. Read the reply: CopyReplyField for each value the reply holds,
//      CopyRecbto for dhRecbto, MontaQRCodeV100 where the service's reply
//      calls for our own QR text (the CSC comes from the settings record),
//      StoreQrText for a QR text that the reply carries.
//   8. Only for a reply received whole and read: ApplyContingency.
// Cancel, voiding and status read their settings and exchange the same way;
// a reply that is missing, empty, cut or of an unknown shape is a failure
// with a log line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/logger.h"

struct ST_VENDA;
struct ST_NFCE_CONFIG;
struct ST_NFCE_ITEM;
struct ST_NFCE_PAGAMENTO;

namespace orvan {

// ---- shared results and their log lines
constexpr int kBackEndAccepted = 1;
constexpr int kBackEndRefused = 0;
constexpr int kSettingsUnreadable = -1;
constexpr int kBatchInProcess = -21;
constexpr int kSocketNotOpened = -24;
constexpr int kMessageNotSent = -25;
constexpr int kNothingReceived = -26;
constexpr int kPaperlessNotRegistered = -28;

extern const char* const kMsgSettingsUnreadable;  // "ERRO AO LER OS DADOS DO XML DE CONFIGURAÇÃO"
extern const char* const kMsgConfigNotOpened;     // "ERRO AO ABRIR O XML DE CONFIGURAÇÃO"
extern const char* const kMsgConfigOpened;        // "XML DE CONFIGURAÇÃO ABERTO COM SUCESSO"
extern const char* const kMsgSocketNotOpened;     // "Erro ao abrir o socket."
extern const char* const kMsgMessageNotSent;      // "Erro ao enviar mensagem para o socket."
extern const char* const kMsgNothingReceived;     // "Erro ao receber mensagem do socket."

// ---- settings reader
// One setting: the child element's name and the field it fills (width bytes,
// NUL included). A missing child keeps what the field holds (its default).
struct SettingField {
    const char* name;
    char* field;
    size_t width;
};

// Fills the fields from ORVAN/NAO_FISCAL/NFCE/<service> of ./Orvanlink.xml.
// Children are searched forward, each after the one found last, so the file
// lists them in the table's order; values are cut to their field's width.
// The path and the success or failure line are logged at level 1 whatever the
// back-end's level. True when the file and every level of the path exist.
bool ReadServiceSettings(Logger* logger, const char* service, const SettingField* fields,
                         size_t count);

// ---- number forms
// Centavo counts with two fraction digits (1234 "12.34", 5 "0.05", -5 "-0.05").
void FormatAmount2(int64_t centavos, char* out, size_t cap);
// Ten-thousandths with four (15000 "1.5000").
void FormatAmount4(int64_t tenThousandths, char* out, size_t cap);
// Rates in hundredths of a percent: "%d.%02d" (1800 "18.00", 725 "7.25").
void FormatRate2(int32_t rate, char* out, size_t cap);
// Per-unit rates in ten-thousandths of a real: "%d.%04d" (1234 "0.1234").
void FormatRate4(int32_t rate, char* out, size_t cap);

constexpr size_t kNumberText = 32;  // room for every number form above

// ---- access key
// Checks cUF 2, CNPJ 14, mod 2, dhEmi 6 (the saved offset), finNFe, indFinal
// and indPres 1, and serie and nNF as digits; draws cNF from the library's
// generator; writes chNFe (44 digits), cDV, cNF and, from one reading of the
// clock, dhEmi (date-time with the offset), dEmi and hEmi. 1, or 0 with the
// record unchanged. A second build on the same record fails the dhEmi check.
int dwNFCeMontaChaveAcesso(ST_NFCE_CONFIG* config);
// The modulo-11 check digit of the first 43 digits of key.
int KeyCheckDigit(const char* digits43);

// ---- item rules
enum class IcmsKind { k00, k40, k60, kSN101, kSN102, kSN500 };
enum class PisKind { kAliq, kQtde, kNT, kOutr };

// The PIS or COFINS group of one item.
struct PisValues {
    PisKind kind;
    const char* pisGroup;     // "PISAliq", "PISQtde", "PISNT", "PISOutr"
    const char* cofinsGroup;  // "COFINSAliq" ...
    char CST[4];              // "%02d"
    char vBC[kNumberText];    // Aliq, Outr: item vProd
    char rate[kNumberText];   // Aliq, Outr "%d.%02d"; Qtde "%d.%04d"
    char qBCProd[kNumberText];  // Qtde: qCom with four fraction digits
    char value[kNumberText];  // Aliq, Qtde, Outr
    int64_t centavos;         // the value summed into the sale's total
};

// One item as it is written: numbered without gaps, values as texts.
struct ItemValues {
    int nItem;                  // 1, 2, ... over the items written
    int slot;                   // its slot in the sale
    const ST_NFCE_ITEM* item;   // codes and names, written as they are
    char qCom[kNumberText];     // four fraction digits; qTrib repeats it
    char vUnCom[kNumberText];   // two; vUnTrib repeats it
    char vProd[kNumberText];
    bool hasDesc;               // item vDesc > 0: written with the item
    char vDesc[kNumberText];
    // ICMS: orig is always "0"
    IcmsKind icms;
    const char* icmsGroup;      // "ICMS00", "ICMS40", "ICMS60", "ICMSSN101", "ICMSSN102", "ICMSSN500"
    const char* icmsCstName;    // "CST" or "CSOSN"
    const char* icmsCst;        // "00", "40", "41", "60", "101", "103", "400", "500"
    char icmsVBC[kNumberText];  // ICMS00: item vProd (modBC "3")
    char icmsRate[kNumberText]; // ICMS00 pICMS, ICMSSN101 pCredSN: "%d.%02d"
    char icmsValue[kNumberText];// ICMS00 vICMS, ICMSSN101 vCredICMSSN
    PisValues pis;
    PisValues cofins;
};

// Called for each item written; false stops the walk (WalkItems answers 0).
using ItemSink = bool (*)(const ItemValues& item, void* context);

// Zeroes the sale's vDesc, vOutro, vPIS and vCOFINS, then walks slots 1 to
// nUltimoItem, giving each slot with vProd > 0 to the sink and summing the
// totals. 1, or 0 when the sink stopped or an amount passed 15 digits (the
// send is then refused: nothing may be sent).
int WalkItems(ST_VENDA* venda, ItemSink sink, void* context);

// ---- totals, consumer, payments
struct TotalValues {
    char vBC[kNumberText];      // = vProd = vNF: the sale's vNF
    char vProd[kNumberText];
    char vNF[kNumberText];
    char vICMS[kNumberText];
    char vDesc[kNumberText];    // the sums of WalkItems
    char vPIS[kNumberText];
    char vCOFINS[kNumberText];
    const char* vOutro;         // "0.00": the summed surcharges are not written
    const char* zero;           // "0.00" for vICMSDeson, vBCST, vST, vFrete, vSeg, vII, vIPI
    const char* modFrete;       // "9"
};
// After WalkItems.
void GetTotalValues(const ST_VENDA* venda, TotalValues* out);

struct ConsumerValues {
    bool present;      // false: the block is left out
    bool isCNPJ;       // document longer than 11 characters
    const char* document;  // dest.CNPJCPF as stored (may be empty)
    const char* xNome;
    const char* xLgr;
    const char* nro;
    const char* xBairro;
    const char* cMun;
    const char* xMun;
    const char* UF;
    const char* CEP;
    const char* indIEDest;  // "9"
};
void GetConsumerValues(const ST_VENDA* venda, ConsumerValues* out);

struct PaymentValues {
    int index;                      // entry in detPag
    const ST_NFCE_PAGAMENTO* entry; // card data for the writers that use it
    char tPag[kNumberText];         // "%02d"
    char vPag[kNumberText];
};
using PaymentSink = bool (*)(const PaymentValues& payment, void* context);
// Entries 0 to nPagamentos - 1 with vPag > 0, in order. 1, or 0 when the sink stopped.
int WalkPayments(const ST_VENDA* venda, PaymentSink sink, void* context);

// Once the document is stored: cDest (digits of the consumer document, when
// there is one) and the texts vNF and vICMS of config.
void SetQrInputs(ST_VENDA* venda);

// ---- reply fields
// Copies a value the reply holds into its field, cleared first and cut to the
// field's width; a null value (the reply lacks it) leaves the field alone.
void CopyReplyField(char* field, size_t width, const char* value);
template <size_t N>
inline void CopyReplyField(char (&field)[N], const char* value) { CopyReplyField(field, N, value); }
// dhRecbto "yyyy-mm-ddThh:mm:ss..." stored as "dd/mm/yyyy hh:mm:ss"; a value
// shorter than 19 characters is stored as received. Null leaves it alone.
void CopyRecbto(ST_NFCE_CONFIG* config, const char* value);
// After a successful exchange: token and URL of the service's settings. The
// CSC is never copied: it stays in the settings record.
void CopySettingsToConfig(ST_NFCE_CONFIG* config, const char* cIdToken, const char* UrlFisco);

// ---- QR text
// Stores a QR text (built here or read from a reply) into qrCode. A text of
// more than 1,024 characters is never cut: the field is filled whole without
// a terminator, which the receipt refuses to print, and the length is logged.
// 1 stored, 0 too long (the document stays issued).
int StoreQrText(ST_NFCE_CONFIG* config, const char* text, Logger* logger, int level);
// Version 100: qrCode = UrlFisco "?" P "&cHashQRCode=" SHA-1(P + csc), then
// StoreQrText. The CSC comes from the settings record and is never logged.
int MontaQRCodeV100(ST_NFCE_CONFIG* config, const char* csc, Logger* logger, int level);

// ---- contingency
// For a send whose reply was received whole and read with result: a 1 without
// a protocol number means issued in contingency, tpEmis "9". Returns result.
int ApplyContingency(ST_NFCE_CONFIG* config, int result);

// ---- socket exchange
struct ExchangeRequest {
    const char* ip;          // dotted IPv4
    const char* port;        // text, read as a number
    int timeoutSeconds;      // the service's TIMEOUT_SOCKET
    const char* message;     // sent whole, length bytes
    int length;
    // What "LLO SOCKET" dumps; null dumps the message itself. A back-end
    // whose message carries credentials passes a masked copy.
    const char* logView;
    int logViewLength;
};

// One request and one reply over a fresh socket: connect (-24 "Erro ao abrir
// o socket."), dump "LLO SOCKET", send (-25 "Erro ao enviar mensagem para o
// socket."), 500 ms pause, receive into reply (zeroed first, replyCap bytes,
// the last always NUL), dump "LLI SOCKET" (also when nothing came); nothing
// received or a reply cut by the buffer or the ceiling: -26 with its line.
// 1 with the reply's text otherwise. Logged at the back-end's level.
int Exchange(Logger* logger, int level, const ExchangeRequest& request, char* reply, size_t replyCap);

constexpr size_t kReplyBufferSize = 409600;

}  // namespace orvan

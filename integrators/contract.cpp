/*
 * Turns a sale record into the texts an NFC-e integrator sends, and trades them with a back end
 * over a socket. dwNFCeMontaChaveAcesso stamps the configuration with the access key and issue
 * time. WalkItems and WalkPayments then hand formatted entries to a caller's sink, and WalkItems
 * also leaves in the sale the sums that GetTotalValues prints. SetQrInputs must run before
 * MontaQRCodeV100, which reads the fields it fills. Exchange carries one request and one reply,
 * and the reply helpers store values back in the configuration. Amounts stay integers until the
 * moment they are formatted.
 */
#include "integrators/contract.h"

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/orvanlink.h"
#include "integrators/socket.h"
#include "nfce/sale_file.h"
#include "util/helpers.h"
#include "util/seams.h"
#include "util/sha1.h"
#include "util/text.h"
#include "util/xmlkit.h"

namespace orvan {

// The \xC7\xC3 escapes are single Windows-1252 bytes. The O can follow directly because it is not
// a hexadecimal digit and so ends the escape.
const char* const kMsgSettingsUnreadable = "ERRO AO LER OS DADOS DO XML DE CONFIGURA\xC7\xC3O";
const char* const kMsgConfigNotOpened = "ERRO AO ABRIR O XML DE CONFIGURA\xC7\xC3O";
const char* const kMsgConfigOpened = "XML DE CONFIGURA\xC7\xC3O ABERTO COM SUCESSO";
const char* const kMsgSocketNotOpened = "Erro ao abrir o socket.";
const char* const kMsgMessageNotSent = "Erro ao enviar mensagem para o socket.";
const char* const kMsgNothingReceived = "Erro ao receber mensagem do socket.";

namespace {

// A null logger drops the line, so callers may pass one on without a test.
void Log(Logger* logger, int level, const char* text) {
    if (logger != nullptr) logger->LogLine(text, static_cast<unsigned char>(level));
}

// Amounts beyond 15 digits are outside what the documents may carry.
constexpr __int128 kAmountLimit = static_cast<__int128>(1000000000000000LL);

// Both bounds are exclusive. The argument is 128 bits wide so that a product of two record fields
// can be tested before it is narrowed to int64_t.
bool InRange(__int128 v) { return v < kAmountLimit && v > -kAmountLimit; }

// Writes an integer with an implied decimal point: -1234 with 2 places gives "-12.34", and 15000
// with 4 places gives "1.5000". Any value of places other than 4 divides by 100.
void FormatFixed(int64_t value, int places, char* out, size_t cap) {
    const uint64_t divisor = places == 4 ? 10000u : 100u;
    // Negating in unsigned arithmetic keeps even the lowest int64_t defined. The sign is printed
    // apart, so -5 centavos gives "-0.05" and does not lose its minus in the zero quotient.
    const uint64_t magnitude = value < 0 ? 0u - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    FormatText(out, cap, "%s%" PRIu64 ".%0*" PRIu64, value < 0 ? "-" : "", magnitude / divisor, places,
               magnitude % divisor);
}

// A text of digits only (at least one), as a number; -1 otherwise.
long long DigitsValue(const char* text) {
    if (text == nullptr || text[0] == '\0') return -1;
    long long v = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (!isdigit_utils(static_cast<unsigned char>(*p))) return -1;
        v = v * 10 + (*p - '0');
        // Testing inside the loop stops long input before v can overflow. It also caps the result
        // at nine digits, the width the access key gives the number; leading zeros are accepted.
        if (v > 999999999LL) return -1;
    }
    return v;
}

// atoi-like reading of a CST: empty or non-numeric reads 0.
int CstNumber(const char* text) {
    // Reading stops at the first character that is not a digit, or once v reaches 1000, so long
    // text cannot overflow: "04" gives 4 and "4x" gives 4 as well.
    int v = 0;
    for (const char* p = text; isdigit_utils(static_cast<unsigned char>(*p)) && v < 1000; ++p) v = v * 10 + (*p - '0');
    return v;
}

// Serves PIS and COFINS alike; only the rate passed in differs. A false return means the tax
// amount is out of range, and WalkItems then gives up the whole walk.
bool FillPis(PisValues* out, int cst, int32_t rate, const ST_NFCE_ITEM& item) {
    FormatText(out->CST, sizeof out->CST, "%02d", cst % 100);
    // Texts that do not apply to the chosen kind stay empty. For CST 4 to 9 that is all of them,
    // with zero centavos.
    out->vBC[0] = out->rate[0] = out->qBCProd[0] = out->value[0] = '\0';
    out->centavos = 0;
    if (cst >= 4 && cst <= 9) {
        out->kind = PisKind::kNT;
        return true;
    }
    __int128 v;
    if (cst == 3) {
        out->kind = PisKind::kQtde;
        // Tax by quantity: both factors carry four decimals, and the second division brings the
        // result to centavos. 1.5 units (15000) at 0.2500 (2500) give 3750, then 37 centavos, the
        // fraction being cut off.
        v = (static_cast<__int128>(item.qCom) * rate / 10000) / 100;
        FormatAmount4(item.qCom, out->qBCProd, sizeof out->qBCProd);
        FormatRate4(rate, out->rate, sizeof out->rate);
    } else {
        out->kind = cst == 1 || cst == 2 ? PisKind::kAliq : PisKind::kOutr;
        // Tax by value: the rate is in hundredths of a percent. 1000 centavos at 1.65% (165) give
        // 165000 / 10000 = 16 centavos, cut and not rounded.
        v = static_cast<__int128>(item.vProd) * rate / 10000;
        FormatAmount2(item.vProd, out->vBC, sizeof out->vBC);
        FormatRate2(rate, out->rate, sizeof out->rate);
    }
    if (!InRange(v)) return false;
    out->centavos = static_cast<int64_t>(v);
    FormatAmount2(out->centavos, out->value, sizeof out->value);
    return true;
}

// Both tables are indexed by the number of the PisKind value, so their order has to follow the
// enum. The kind must be set first, which FillPis does on each path that returns true.
void NamePis(PisValues* p) {
    static const char* const kPis[] = {"PISAliq", "PISQtde", "PISNT", "PISOutr"};
    static const char* const kCofins[] = {"COFINSAliq", "COFINSQtde", "COFINSNT", "COFINSOutr"};
    p->pisGroup = kPis[static_cast<int>(p->kind)];
    p->cofinsGroup = kCofins[static_cast<int>(p->kind)];
}

void FillIcms(ItemValues* out, const ST_NFCE_ITEM& item, bool simples) {
    struct Row {
        IcmsKind kind;
        const char* group;
        const char* cstName;
        const char* cst;
    };
    // Row order matters here and in kSimples: the row number comes from pICMS, and row 3 is the
    // one that carries a rate and a value.
    static const Row kRegular[] = {{IcmsKind::k60, "ICMS60", "CST", "60"},
                                   {IcmsKind::k40, "ICMS40", "CST", "40"},
                                   {IcmsKind::k40, "ICMS40", "CST", "41"},
                                   {IcmsKind::k00, "ICMS00", "CST", "00"}};
    static const Row kSimples[] = {{IcmsKind::kSN500, "ICMSSN500", "CSOSN", "500"},
                                   {IcmsKind::kSN102, "ICMSSN102", "CSOSN", "103"},
                                   {IcmsKind::kSN102, "ICMSSN102", "CSOSN", "400"},
                                   {IcmsKind::kSN101, "ICMSSN101", "CSOSN", "101"}};
    // Negative rates serve as codes: -1, -2 and -3 pick rows 0 to 2, which have no amounts. Other
    // values are taken as a real rate in hundredths of a percent, so 1800 selects row 3 and prints
    // "18.00".
    const int row = item.pICMS == -1 ? 0 : item.pICMS == -2 ? 1 : item.pICMS == -3 ? 2 : 3;
    const Row& r = simples ? kSimples[row] : kRegular[row];
    out->icms = r.kind;
    out->icmsGroup = r.group;
    out->icmsCstName = r.cstName;
    out->icmsCst = r.cst;
    out->icmsVBC[0] = out->icmsRate[0] = out->icmsValue[0] = '\0';
    if (row == 3) {
        // Under Simples Nacional the base text stays empty, while rate and value are still filled.
        if (!simples) FormatAmount2(item.vProd, out->icmsVBC, sizeof out->icmsVBC);
        FormatRate2(item.pICMS, out->icmsRate, sizeof out->icmsRate);
        FormatAmount2(item.vICMS, out->icmsValue, sizeof out->icmsValue);
    }
}

}  // namespace

// ---- settings reader

bool ReadServiceSettings(Logger* logger, const char* service, const SettingField* fields, size_t count) {
    // The path is relative, so the file is looked for in the process's current directory.
    char path[64];
    FormatText(path, sizeof path, "./%s", CONFIG_FILE_NAME);
    CMarkup xml;
    const bool loaded = xml.Load(path);
    Log(logger, 1, path);
    // Descends ORVAN, NAO_FISCAL, NFCE and stops on the service's element without entering it,
    // because the loop below looks the settings up as its children.
    if (!loaded || !xml.FindElem("ORVAN") || !xml.IntoElem() || !xml.FindElem("NAO_FISCAL") ||
        !xml.IntoElem() || !xml.FindElem("NFCE") || !xml.IntoElem() || !xml.FindElem(service)) {
        Log(logger, 1, kMsgConfigNotOpened);
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        // A setting absent from the file leaves the caller's field as it was, so defaults can be
        // put there beforehand. The function still returns true.
        if (!xml.FindChildElem(fields[i].name)) continue;
        CopyText(fields[i].field, fields[i].width, xml.GetChildData().c_str());
    }
    Log(logger, 1, kMsgConfigOpened);
    return true;
}

// ---- number forms

void FormatAmount2(int64_t centavos, char* out, size_t cap) { FormatFixed(centavos, 2, out, cap); }
void FormatAmount4(int64_t tenThousandths, char* out, size_t cap) { FormatFixed(tenThousandths, 4, out, cap); }
// The same integer means different things to the two rate forms: 165 gives "1.65" here and
// "0.0165" in FormatRate4.
void FormatRate2(int32_t rate, char* out, size_t cap) { FormatText(out, cap, "%d.%02d", rate / 100, rate % 100); }
void FormatRate4(int32_t rate, char* out, size_t cap) { FormatText(out, cap, "%d.%04d", rate / 10000, rate % 10000); }

// ---- access key

int KeyCheckDigit(const char* digits43) {
    // Modulo 11 over exactly 43 digits, which the caller must ensure since nothing is checked
    // here. Starting at 4 and running 4, 3, 2, 9, 8 and so on makes the weight of the last digit
    // 2.
    int sum = 0;
    int weight = 4;
    for (int i = 0; i < 43; ++i) {
        sum += (digits43[i] - '0') * weight;
        weight = weight == 2 ? 9 : weight - 1;
    }
    const int r = sum % 11;
    // Remainders 0 and 1 would give 11 and 10, which are not single digits, so both become 0. A
    // remainder of 4 gives 7.
    return r <= 1 ? 0 : 11 - r;
}

// On entry dhEmi holds just the six-character UTC offset; on success it holds the full timestamp
// ending in that offset. Returns 0 before assigning any field if an input is not acceptable.
int dwNFCeMontaChaveAcesso(ST_NFCE_CONFIG* config) {
    if (config == nullptr) return 0;
    if (!dwValidaString(config->cUF, 2, 1, 2) || !dwValidaString(config->CNPJ, 14, 1, 2) ||
        !dwValidaString(config->mod, 2, 1, 2) || !dwValidaString(config->dhEmi, 6, 1, 2) ||
        !dwValidaString(config->finNFe, 1, 1, 2) || !dwValidaString(config->indFinal, 1, 1, 2) ||
        !dwValidaString(config->indPres, 1, 1, 2))
        return 0;
    // No number 0 from an empty or garbled series or number.
    const long long serie = DigitsValue(config->serie);
    const long long nNF = DigitsValue(config->nNF);
    // The limits match the fixed widths in the key: three digits for the series and, through
    // DigitsValue, nine for the number.
    if (serie < 0 || serie > 999 || nNF < 0) return 0;

    // One clock reading serves the key and all the date texts, so they agree even when the call
    // falls on the turn of a month.
    const time_t now = WallClock();
    struct tm t;
    localtime_r(&now, &t);
    const int year = t.tm_year + 1900;

    // r1 then r2: the order of a call's arguments is unspecified
    const int r1 = static_cast<int>(RandomBelow(9999));
    const int r2 = static_cast<int>(RandomBelow(9999));
    char cNF[9];
    FormatText(cNF, sizeof cNF, "%04d%04d", r1, r2);

    char key[45];
    FormatText(key, sizeof key, "%s%02d%02d%s%s%03lld%09lld%s%s", config->cUF, year % 100, t.tm_mon + 1,
               config->CNPJ, config->mod, serie, nNF, config->tpEmis, cNF);
    // The parts add up to 2 + 4 + 14 + 2 + 3 + 9 + 1 + 8 = 43. tpEmis is not validated above, so
    // this is where an empty or longer one is caught.
    if (strlen(key) != 43) return 0;
    AppendFormat(key, sizeof key, "%d", KeyCheckDigit(key));

    // The offset is copied out first because the timestamp is written over the very field that
    // holds it.
    char offset[sizeof config->dhEmi];
    CopyField(offset, config->dhEmi);
    SetField(config->chNFe, key);
    FormatText(config->cDV, sizeof config->cDV, "%c", key[43]);
    SetField(config->cNF, cNF);
    FormatText(config->dhEmi, sizeof config->dhEmi, "%04d-%02d-%02dT%02d:%02d:%02d%s", year, t.tm_mon + 1,
               t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, offset);
    FormatText(config->dEmi, sizeof config->dEmi, "%02d/%02d/%04d", t.tm_mday, t.tm_mon + 1, year);
    FormatText(config->hEmi, sizeof config->hEmi, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    return 1;
}

// ---- items, totals, consumer, payments

int WalkItems(ST_VENDA* venda, ItemSink sink, void* context) {
    // Starting from zero lets the walk be repeated on the same sale without doubling the sums.
    // vICMS is not touched here.
    venda->vDesc = venda->vOutro = venda->vPIS = venda->vCOFINS = 0;
    const bool simples = venda->config.SimplesNacional == 1;
    const int last = venda->nUltimoItem < NFCE_MAX_ITEM ? venda->nUltimoItem : NFCE_MAX_ITEM;
    ItemValues v;
    int written = 0;
    // Item slots count from 1, so slot 0 is not read and the last valid index is NFCE_MAX_ITEM
    // itself.
    for (int slot = 1; slot <= last; ++slot) {
        const ST_NFCE_ITEM& item = venda->det[slot];
        if (item.vProd <= 0) continue;
        if (!InRange(item.vProd) || !InRange(item.vUnCom) || !InRange(item.qCom) || !InRange(item.vDesc) ||
            !InRange(item.vOutro) || !InRange(item.vICMS))
            return 0;
        memset(&v, 0, sizeof v);
        // Numbers count the items handed over, not the slots: with slot 2 empty, slots 1 and 3
        // become items 1 and 2.
        v.nItem = ++written;
        v.slot = slot;
        v.item = &item;
        FormatAmount4(item.qCom, v.qCom, sizeof v.qCom);
        FormatAmount2(item.vUnCom, v.vUnCom, sizeof v.vUnCom);
        FormatAmount2(item.vProd, v.vProd, sizeof v.vProd);
        v.hasDesc = item.vDesc > 0;
        if (v.hasDesc) FormatAmount2(item.vDesc, v.vDesc, sizeof v.vDesc);
        FillIcms(&v, item, simples);
        const int cst = CstNumber(item.CST);
        if (!FillPis(&v.pis, cst, item.pPIS, item) || !FillPis(&v.cofins, cst, item.pCOFINS, item)) return 0;
        NamePis(&v.pis);
        NamePis(&v.cofins);
        // Sums are updated before the sink runs, so the sink sees them with its own item included.
        // If the walk returns 0 they cover only the items reached.
        if (v.hasDesc) venda->vDesc += item.vDesc;
        if (item.vOutro > 0) venda->vOutro += item.vOutro;
        venda->vPIS += v.pis.centavos;
        venda->vCOFINS += v.cofins.centavos;
        // v is reused for the next item, so a sink must copy whatever it wants to keep after it
        // returns. A false return from it ends the walk.
        if (sink != nullptr && !sink(v, context)) return 0;
    }
    return 1;
}

// Discount, PIS and COFINS come from the sums WalkItems leaves, so it has to run first.
void GetTotalValues(const ST_VENDA* venda, TotalValues* out) {
    FormatAmount2(venda->vNF, out->vBC, sizeof out->vBC);
    FormatAmount2(venda->vNF, out->vProd, sizeof out->vProd);
    FormatAmount2(venda->vNF, out->vNF, sizeof out->vNF);
    FormatAmount2(venda->vICMS, out->vICMS, sizeof out->vICMS);
    FormatAmount2(venda->vDesc, out->vDesc, sizeof out->vDesc);
    FormatAmount2(venda->vPIS, out->vPIS, sizeof out->vPIS);
    FormatAmount2(venda->vCOFINS, out->vCOFINS, sizeof out->vCOFINS);
    out->vOutro = "0.00";
    out->zero = "0.00";
    out->modFrete = "9";
}

// The texts are pointers into the sale, not copies, and follow any later change to it. A name
// without a document is enough to count as present.
void GetConsumerValues(const ST_VENDA* venda, ConsumerValues* out) {
    const ST_NFCE_DEST& d = venda->dest;
    out->present = d.CNPJCPF[0] != '\0' || d.xNome[0] != '\0';
    out->isCNPJ = strnlen(d.CNPJCPF, sizeof d.CNPJCPF) > 11;
    out->document = d.CNPJCPF;
    out->xNome = d.xNome;
    out->xLgr = d.xLgr;
    out->nro = d.nro;
    out->xBairro = d.xBairro;
    out->cMun = d.cMun;
    out->xMun = d.xMun;
    out->UF = d.UF;
    out->CEP = d.CEP;
    out->indIEDest = "9";
}

int WalkPayments(const ST_VENDA* venda, PaymentSink sink, void* context) {
    const int count = venda->nPagamentos < NFCE_MAX_PAGAMENTOS ? venda->nPagamentos : NFCE_MAX_PAGAMENTOS;
    PaymentValues p;
    for (int i = 0; i < count; ++i) {
        const ST_NFCE_PAGAMENTO& e = venda->detPag[i];
        if (e.vPag <= 0) continue;
        // Unlike nItem, index is the position in the sale's own array, counted from 0, and keeps
        // the gaps left by skipped entries.
        p.index = i;
        p.entry = &e;
        FormatText(p.tPag, sizeof p.tPag, "%02d", CstNumber(e.tPag));
        FormatAmount2(e.vPag, p.vPag, sizeof p.vPag);
        if (sink != nullptr && !sink(p, context)) return 0;
    }
    return 1;
}

void SetQrInputs(ST_VENDA* venda) {
    ST_NFCE_CONFIG& c = venda->config;
    if (venda->dest.CNPJCPF[0] != '\0') {
        // Cleaning a copy leaves the consumer's document in the sale as it was typed.
        char digits[sizeof venda->dest.CNPJCPF];
        CopyField(digits, venda->dest.CNPJCPF);
        vTrimNonNum(digits);
        SetField(c.cDest, digits);
    }
    char text[kNumberText];
    FormatAmount2(venda->vNF, text, sizeof text);
    SetField(c.vNF, text);
    FormatAmount2(venda->vICMS, text, sizeof text);
    SetField(c.vICMS, text);
}

// ---- reply fields

void CopyReplyField(char* field, size_t width, const char* value) {
    // Null leaves the stored value alone, whereas an empty string is passed on to be written.
    if (value == nullptr) return;
    SetRecordText(field, width, value);
}

void CopyRecbto(ST_NFCE_CONFIG* config, const char* value) {
    if (value == nullptr) return;
    char read[65];
    CopyText(read, sizeof read, value);
    // The rearrangement below reads up to character 19, so shorter text is stored unchanged.
    if (strlen(read) < 19) {
        SetField(config->dhRecbto, read);
        return;
    }
    char text[sizeof config->dhRecbto];
    // Picks fixed positions: "2024-03-05T14:07:09-03:00" becomes "05/03/2024 14:07:09", dropping
    // the offset.
    FormatText(text, sizeof text, "%.2s/%.2s/%.4s %.8s", read + 8, read + 5, read, read + 11);
    SetField(config->dhRecbto, text);
}

void CopySettingsToConfig(ST_NFCE_CONFIG* config, const char* cIdToken, const char* UrlFisco) {
    SetField(config->cIdToken, cIdToken);
    SetField(config->UrlFisco, UrlFisco);
}

// ---- QR text

int StoreQrText(ST_NFCE_CONFIG* config, const char* text, Logger* logger, int level) {
    // Null counts as empty text. The strict comparison below leaves room for the terminating NUL.
    const size_t length = text != nullptr ? strlen(text) : 0;
    if (length < sizeof config->qrCode) {
        SetField(config->qrCode, text);
        return 1;
    }
    memcpy(config->qrCode, text, sizeof config->qrCode);
    char line[96];
    FormatText(line, sizeof line, "Texto do QR Code com %zu caracteres, acima de %zu", length,
               sizeof config->qrCode - 1);
    Log(logger, level, line);
    return 0;
}

int MontaQRCodeV100(ST_NFCE_CONFIG* config, const char* csc, Logger* logger, int level) {
    // Each byte becomes two hexadecimal characters, hence twice the field's size plus a NUL. The
    // character "2" turns into "32".
    char h1[2 * sizeof config->dhEmi + 1] = "";
    char h2[2 * sizeof config->digVal + 1] = "";
    STR_TO_HEX(reinterpret_cast<const unsigned char*>(config->dhEmi),
               static_cast<int>(strnlen(config->dhEmi, sizeof config->dhEmi - 1)), h1);
    STR_TO_HEX(reinterpret_cast<const unsigned char*>(config->digVal),
               static_cast<int>(strnlen(config->digVal, sizeof config->digVal - 1)), h2);

    char p[4096];
    FormatText(p, sizeof p, "chNFe=%s&nVersao=100&tpAmb=%s", config->chNFe, config->tpAmb);
    // The hash covers these exact bytes, so the parameter order is part of the result, and an
    // absent consumer drops the whole parameter.
    if (config->cDest[0] != '\0') AppendFormat(p, sizeof p, "&cDest=%s", config->cDest);
    AppendFormat(p, sizeof p, "&dhEmi=%s&vNF=%s&vICMS=%s&digVal=%s&cIdToken=%s", h1, config->vNF, config->vICMS,
                 h2, config->cIdToken);

    tSHA1Context sha;
    SHA1_Init(&sha);
    SHA1_Update(&sha, p, strlen(p));
    // The CSC enters the hash only and does not appear in the QR text.
    if (csc != nullptr) SHA1_Update(&sha, csc, strlen(csc));
    unsigned char digest[20];
    SHA1_End(&sha, digest);
    char hash[41];
    STR_TO_HEX(digest, 20, hash);
    // Appended once the digest is finished, so the hash does not cover itself. The address put in
    // front below is not covered either.
    AppendFormat(p, sizeof p, "&cHashQRCode=%s", hash);

    char qr[sizeof p + sizeof config->UrlFisco + 2];
    FormatText(qr, sizeof qr, "%s?%s", config->UrlFisco, p);
    return StoreQrText(config, qr, logger, level);
}

// ---- contingency

int ApplyContingency(ST_NFCE_CONFIG* config, int result) {
    // Success without a protocol means the document was accepted but not authorised, so the
    // emission type becomes 9, offline contingency. The result is returned unchanged, so the call
    // can wrap a return value.
    if (result == 1 && config->nProt[0] == '\0') SetField(config->tpEmis, "9");
    return result;
}

// ---- socket exchange

int Exchange(Logger* logger, int level, const ExchangeRequest& request, char* reply, size_t replyCap) {
    const unsigned char lvl = static_cast<unsigned char>(level);
    CNFCeSocket socket;
    // A null port becomes 0, and so does text that does not begin with a number.
    const int port = request.port != nullptr ? atoi(request.port) : 0;
    if (socket.AbreSocket(request.ip, port, request.timeoutSeconds) != 1) {
        Log(logger, level, kMsgSocketNotOpened);
        return kSocketNotOpened;
    }
    // When a log view is given, it is logged in place of the message; the socket still gets the
    // real one.
    const bool masked = request.logView != nullptr;
    if (logger != nullptr)
        logger->LogData("LLO SOCKET", reinterpret_cast<const unsigned char*>(masked ? request.logView : request.message),
                        masked ? request.logViewLength : request.length, lvl);
    if (socket.EnviaMensagem(request.message, request.length) != 1) {
        Log(logger, level, kMsgMessageNotSent);
        return kMessageNotSent;
    }
    SleepMs(500);
    // The request has already gone out here, so this result does not mean that the back end did
    // nothing. The same holds for the later kNothingReceived returns.
    if (reply == nullptr || replyCap < 2) return kNothingReceived;
    // Zeroing keeps the reply a terminated text for the log below even when little or nothing
    // arrives.
    memset(reply, 0, replyCap);
    const int size = replyCap > INT_MAX ? INT_MAX : static_cast<int>(replyCap);
    // A buffer made larger than the ceiling is meant to be filled.
    socket.SetCeilingBytes(size - 1);
    socket.SetEndMarker(request.endMarker);
    const int got = socket.RecebeMensagem(reply, size);
    // Logged before the outcome is tested, so that partial replies also reach the log.
    if (logger != nullptr)
        logger->LogData("LLI SOCKET", reinterpret_cast<const unsigned char*>(reply),
                        static_cast<int>(strnlen(reply, replyCap - 1)), lvl);
    if (got != 1) {
        Log(logger, level, kMsgNothingReceived);
        return kNothingReceived;
    }
    // Half a reply read as a whole one could pass for an authorisation.
    if (socket.Truncated()) {
        char line[96];
        FormatText(line, sizeof line, "Resposta do socket incompleta: %d bytes recebidos", socket.Received());
        Log(logger, level, line);
        return kNothingReceived;
    }
    // Tells only that a whole reply arrived. Its content has not been looked at and is left for
    // the caller to judge.
    return kBackEndAccepted;
}

}  // namespace orvan

// NFC-e sale operations: open, items, discounts and surcharges, cancels,
// payments and reversals, consumer, carrier and tax text, state query. Each
// call reads venda.bin whole, changes the record and writes it back whole.
#include "nfce/sale.h"

#include <climits>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>

#include "core/orvanlink.h"
#include "nfce/sale_file.h"
#include "util/helpers.h"
#include "util/text.h"

namespace orvan {

// Reads like atoi but with a defined result for every input: null or no digits gives 0, reading
// stops at the first non-digit, and a value out of range sticks at the nearest int limit. "  -12x"
// gives -12.
int ReadCount(const char* text) {
    if (text == nullptr) return 0;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        // Held at 2147483648, one above INT_MAX, so that the negated value can still reach INT_MIN
        // exactly. Capping at every digit also keeps a very long text from overflowing v.
        if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) v = -v;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

namespace {

// Significant digits of text into out (cap bytes); false when they do not fit.
bool SignificantDigits(const char* text, char* out, size_t cap) {
    size_t n = 0;
    for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
        // Separators, blanks and signs are passed over, so "1.234,50" becomes "123450". Where the
        // decimal point belongs must come from elsewhere.
        if (!isdigit_utils(static_cast<unsigned char>(*p))) continue;
        // Leading zeros are dropped before they take room, so "000" gives an empty text and
        // callers must read that as zero.
        if (n == 0 && *p == '0') continue;
        if (n + 1 >= cap) return false;
        out[n++] = *p;
    }
    out[n] = '\0';
    return true;
}

// Value of a digit text of at most 15 digits.
bool DigitValue(const char* digits, int64_t* out) {
    const size_t n = strlen(digits);
    // Fifteen digits stay far below the 64-bit limit, so the loop needs no overflow test. An empty
    // text gives 0.
    if (n > 15) return false;
    int64_t v = 0;
    for (size_t i = 0; i < n; ++i) v = v * 10 + (digits[i] - '0');
    *out = v;
    return true;
}

// Takes the 128-bit value so that a product or sum is tested before it is narrowed to 64 bits.
bool InRange(__int128 v) { return v <= kMaxSaleAmount && v >= -kMaxSaleAmount; }

}  // namespace

// Reads a number whose decimal places are given separately. "1,50" and "150" reach the conversion
// as the same digits; the decimals argument alone says where the point is. On false, out is left
// untouched.
bool RescaleDigits(const char* text, const char* decimals, int target, int64_t* out) {
    char digits[64];
    if (!SignificantDigits(text, digits, sizeof digits)) return false;
    if (digits[0] == '\0') {
        *out = 0;
        return true;
    }
    // Room for 16 digits, while DigitValue takes no more than 15, so a result of 16 digits is
    // refused there rather than cut.
    char scaled[17];
    if (!iConvertDecimalPlaces(digits, scaled, sizeof scaled, ReadCount(decimals), target)) return false;
    return DigitValue(scaled, out);
}

bool IcmsRate(const char* text, int32_t* out) {
    switch (text != nullptr ? text[0] : '\0') {
        case 'F': case 'f': *out = -1; return true;
        case 'I': case 'i': *out = -2; return true;
        case 'N': case 'n': *out = -3; return true;
        default: break;
    }
    char digits[64];
    int64_t v = 0;
    if (!SignificantDigits(text, digits, sizeof digits) || !DigitValue(digits, &v) || v > INT32_MAX) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// Works on a copy because vTrimFormatNum edits the buffer it is given. A text that does not fit
// the copy is refused, as is a rate beyond the 32-bit field.
bool TaxRate(const char* text, int target, int32_t* out) {
    char work[257];
    if (!CopyText(work, sizeof work, text)) return false;
    vTrimFormatNum(work, target);
    char digits[64];
    int64_t v = 0;
    if (!SignificantDigits(work, digits, sizeof digits) || !DigitValue(digits, &v) || v > INT32_MAX) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

bool ItemGrossTotal(int64_t qCom, int64_t vUnCom, int64_t* out) {
    // The quantity has four decimals and the price two, so dividing by 10000 leaves cents: 15000
    // (1.5 units) times 1000 (10.00) gives 1500. Fractions of a cent are dropped, not rounded.
    const __int128 v = static_cast<__int128>(qCom) * vUnCom / 10000;
    if (!InRange(v)) return false;
    *out = static_cast<int64_t>(v);
    return true;
}

bool ApplyRate(int64_t value, int64_t rate, int64_t* out) {
    // The rate is in hundredths of a percent, so 10000 stands for the whole value: 2000 at 1800
    // (18%) gives 360. The product is formed in 128 bits, and fractions are dropped.
    const __int128 v = static_cast<__int128>(value) * rate / 10000;
    if (!InRange(v)) return false;
    *out = static_cast<int64_t>(v);
    return true;
}

}  // namespace orvan

using namespace orvan;

namespace {

constexpr const char* kRangeLine = "Valor fora da faixa suportada";
constexpr const char* kWidthLine = "Texto maior que o campo";

const char* Text(const char* s) { return s != nullptr ? s : ""; }
// Null and an empty text count as the same thing: an argument not given.
bool Empty(const char* s) { return s == nullptr || *s == '\0'; }

// The argument checks: at most width characters, required or optional.
bool Req(const char* s, int width) { return dwValidaString(s, width, 1, 1) == 1; }
bool Opt(const char* s, int width) { return dwValidaString(s, width, 0, 1) == 1; }

// A text no check covers still never passes its field: refused, never cut.
bool Bounded(COrvanlink& o, std::initializer_list<std::pair<const char*, int>> texts) {
    // Stops at the first text that is too long, so one line is logged however many are wrong.
    for (const auto& t : texts)
        if (!Opt(t.first, t.second)) {
            o.vLog(kWidthLine);
            return false;
        }
    return true;
}

// The sale read into a heap record; null when venda.bin cannot be read.
std::unique_ptr<ST_VENDA> LoadSale(COrvanlink& o) {
    std::unique_ptr<ST_VENDA> v = NewVenda();
    if (o.dwLerArquivoVenda(v.get()) != 1) return nullptr;
    return v;
}

// A document the integrator accepted prints as it was authorised.
bool Issued(COrvanlink& o, const ST_VENDA& v) {
    // True means refuse. The methods that call it do so before touching the record, so the stored
    // sale keeps matching the printed document.
    if (v.issuedMark == VENDA_NAO_EMITIDA) return false;
    o.vLog("NFC-e j\xE1 emitida: a venda n\xE3o pode ser alterada");
    return true;
}

// Reduces the writer's result to 1 or 0, so a write failure cannot be mistaken for one of the
// negative refusal codes.
int Save(COrvanlink& o, const ST_VENDA& v) { return o.dwGravarArquivoVenda(&v) == 1 ? 1 : 0; }

// vProd and vICMS of an item from its quantity, price, discount and surcharge.
bool RecomputeItem(ST_NFCE_ITEM& item) {
    // Nothing is assigned until every step has passed, so a false result leaves the item as it
    // was. Gross 2000 with a discount of 200 gives vProd 1800, and at 18% vICMS is 324. A negative
    // net passes as long as it is in range; the caller has to look for it.
    int64_t gross = 0;
    if (!ItemGrossTotal(item.qCom, item.vUnCom, &gross)) return false;
    const __int128 net = static_cast<__int128>(gross) - item.vDesc + item.vOutro;
    if (!InRange(net)) return false;
    int64_t icms = 0;
    // The letter codes are negative and carry no ICMS value, so they leave vICMS at 0.
    if (item.pICMS > 0 && !ApplyRate(static_cast<int64_t>(net), item.pICMS, &icms)) return false;
    item.vProd = static_cast<int64_t>(net);
    item.vICMS = icms;
    return true;
}

// What the three cancels share: the sale in state -2 and not issued, and the
// item the text names (empty or reading 0: the last one) holding an item.
// 1 with *slot set, else the result to return.
int CancelTarget(COrvanlink& o, const char* item, std::unique_ptr<ST_VENDA>& v, int* slot) {
    // The record is handed over through v, so a cancel changes the same copy that was checked here
    // and then saves it.
    v = LoadSale(o);
    if (!v) return 0;
    const int accepted = iCheckSaleState(SaleOp::kItemChange, v->status);
    if (accepted != 1) return accepted;
    if (Issued(o, *v)) return 0;
    const int n = Empty(item) ? 0 : ReadCount(item);
    // A slot outside 1 to nUltimoItem gives -9, while one in range that was emptied gives -13
    // below.
    if (n != 0 && (n < 1 || n > v->nUltimoItem)) return -9;
    *slot = n == 0 ? v->nUltimoItem : n;
    // "Last" means the highest slot ever used, even if it was cancelled: after cancelling the last
    // item, asking for the last one again gives -13 and does not step back to the item before it.
    if (v->det[*slot].vUnCom == 0) return -13;
    return 1;
}

// The nine consumer texts of the open and of the consumer data.
void SetConsumer(ST_NFCE_DEST& d, const char* CNPJCPF, const char* xNome, const char* xLgr, const char* nro,
                 const char* xBairro, const char* cMun, const char* xMun, const char* UF, const char* CEP) {
    // The email is not among them; dwNFCeDadosConsumidor sets it separately.
    SetField(d.CNPJCPF, CNPJCPF);
    SetField(d.xNome, xNome);
    SetField(d.xLgr, xLgr);
    SetField(d.nro, nro);
    SetField(d.xBairro, xBairro);
    SetField(d.cMun, cMun);
    SetField(d.xMun, xMun);
    SetField(d.UF, UF);
    SetField(d.CEP, CEP);
}

}  // namespace

int COrvanlink::dwNFCeAbrir(const char* CNPJCPF, const char* xNome, const char* xLgr, const char* nro,
                            const char* xBairro, const char* cMun, const char* xMun, const char* UF,
                            const char* CEP) {
    // With number and series empty, the call below leaves the stored numbering alone.
    return dwNFCeAbrirEX(CNPJCPF, xNome, xLgr, nro, xBairro, cMun, xMun, UF, CEP, "", "");
}

// Starts a new sale over the old record. The old one must still be readable, because its state
// decides whether a new sale may begin.
int COrvanlink::dwNFCeAbrirEX(const char* CNPJCPF, const char* xNome, const char* xLgr, const char* nro,
                              const char* xBairro, const char* cMun, const char* xMun, const char* UF,
                              const char* CEP, const char* nNF, const char* serie) {
    if (!(Opt(CNPJCPF, 20) && Opt(xNome, 60) && Opt(xLgr, 60) && Opt(nro, 60) && Opt(xBairro, 60) &&
          Opt(cMun, 7) && Opt(xMun, 60) && Opt(UF, 2) && Opt(CEP, 8)))
        return 0;
    std::unique_ptr<ST_VENDA> v = LoadSale(*this);
    if (!v) return 0;
    const int accepted = iCheckSaleState(SaleOp::kOpen, v->status);
    if (accepted != 1) return accepted;

    // Everything of the previous sale goes at once: items, payments, totals, tax text and the
    // issued mark. This must come after the state check, which needs the old status.
    memset(v.get(), 0, sizeof(ST_VENDA));
    v->status = VENDA_ABERTA;
    SetConsumer(v->dest, CNPJCPF, xNome, xLgr, nro, xBairro, cMun, xMun, UF, CEP);
    // The number writer's result does not stop the sale.
    if (!Empty(nNF) && !Empty(serie)) dwNFCeAtualizaSerieNumero(serie, nNF);
    if (Save(*this, *v) != 1) return 0;
    // The stored error texts are cleared only once the new sale has been written.
    dwNFCeAtualizaErro("", "");
    return 1;
}

int COrvanlink::dwNFCeVenderItem(const char* code, const char* description, const char* qty,
                                 const char* qtyDecimals, const char* unit, const char* price,
                                 const char* priceDecimals, const char* icms) {
    std::unique_ptr<ST_NFCE_PRODUTO> p(new ST_NFCE_PRODUTO);
    const int found = dwNFCeLerXMLProduto(p.get(), code);
    // The product record is used only when the lookup returns 1; any other result goes back to the
    // caller unchanged.
    if (found != 1) return found;
    const char first = icms != nullptr ? icms[0] : '\0';
    const char* cfop = first == 'F' || first == 'f' ? "5102" : "5405";
    return dwNFCeVenderItemEX(code, description, qty, qtyDecimals, unit, price, priceDecimals, icms, p->NCM,
                              p->CST, p->PIS, p->COFINS, cfop, "");
}

// Adds one item to the sale. Arguments are checked before the file is read, and the item is
// completed outside the record, so a refused call changes nothing on disk.
int COrvanlink::dwNFCeVenderItemEX(const char* code, const char* description, const char* qty,
                                   const char* qtyDecimals, const char* unit, const char* price,
                                   const char* priceDecimals, const char* icms, const char* NCM,
                                   const char* CST, const char* pis, const char* cofins, const char* CFOP,
                                   const char* CEST) {
    if (!(Req(code, 60) && Req(description, 120) && Req(qty, 15) && Req(qtyDecimals, 2) && Req(unit, 6) &&
          Req(price, 15) && Req(priceDecimals, 2) && Req(icms, 4) && Opt(NCM, 8) && Opt(CST, 2) &&
          Opt(pis, 15) && Opt(cofins, 15) && Opt(CFOP, 4) && Opt(CEST, 7)))
        return 0;
    std::unique_ptr<ST_VENDA> v = LoadSale(*this);
    if (!v) return 0;
    const int accepted = iCheckSaleState(SaleOp::kItemSale, v->status);
    if (accepted != 1) return accepted;
    if (Issued(*this, *v)) return 0;
    // nUltimoItem counts cancelled slots too, so the table can be full while fewer items are
    // active.
    if (v->nUltimoItem >= NFCE_MAX_ITEM) {
        vLog("Tabela de itens cheia");
        return 0;
    }

    ST_NFCE_ITEM item;
    // Discount and surcharge must start at zero, because RecomputeItem reads both.
    memset(&item, 0, sizeof item);
    SetField(item.cProd, code);
    SetField(item.xProd, description);
    SetField(item.uCom, unit);
    SetField(item.NCM, NCM);
    SetField(item.CST, CST);
    SetField(item.CFOP, CFOP);
    SetField(item.CEST, CEST);
    // PIS and COFINS rates take four decimals under CST 3 and two otherwise. The code is compared
    // as a number, so "03" and "3" are the same.
    const int taxDecimals = ReadCount(CST) == 3 ? 4 : 2;
    // RecomputeItem must stay last in this chain: it needs the ICMS rate, quantity and price set
    // by the calls before it.
    if (!IcmsRate(icms, &item.pICMS) || !TaxRate(pis, taxDecimals, &item.pPIS) ||
        !TaxRate(cofins, taxDecimals, &item.pCOFINS) || !RescaleDigits(qty, qtyDecimals, 4, &item.qCom) ||
        !RescaleDigits(price, priceDecimals, 2, &item.vUnCom) || !RecomputeItem(item)) {
        vLog(kRangeLine);
        return 0;
    }
    // Besides zero inputs this catches a total that truncates to nothing: quantity 1 (0.0001) at
    // 50 (0.50) gives 0. It also keeps vUnCom above zero in every stored item, and a zero there
    // means an empty slot.
    if (item.vProd == 0) return -27;

    // The item goes after the highest slot used, never into a cancelled gap, so item numbers
    // already given do not change meaning.
    const int n = v->nUltimoItem + 1;
    v->det[n] = item;
    v->nUltimoItem = n;
    v->nItensAtivos += 1;
    v->status = VENDA_ITENS;
    return Save(*this, *v);
}

// Computed on vProd, so after discount and surcharge. A letter code or a result out of range gives
// 0. The slot number is not checked here, so the caller must pass one within det.
int64_t COrvanlink::iCalculaICMS(const ST_VENDA* venda, int item) {
    const ST_NFCE_ITEM& it = venda->det[item];
    int64_t icms = 0;
    if (it.pICMS <= 0 || !ApplyRate(it.vProd, it.pICMS, &icms)) return 0;
    return icms;
}

// Gives one item a discount or a surcharge. It works on a copy of the item and puts it back only
// after every check has passed.
int COrvanlink::dwNFCEDescAcresItem(const char* item, const char* type, const char* mode, const char* value,
                                    const char* decimals) {
    if (!(Req(item, 3) && Req(mode, 1) && Req(value, 15) && Req(decimals, 2))) return 0;
    std::unique_ptr<ST_VENDA> v = LoadSale(*this);
    if (!v) return 0;
    const int accepted = iCheckSaleState(SaleOp::kItemChange, v->status);
    if (accepted != 1) return accepted;
    if (Issued(*this, *v)) return 0;
    const int n = ReadCount(item);
    // Unlike in the cancels, 0 does not stand for the last item here; it is refused with -9, as is
    // an emptied slot.
    if (n < 1 || n > v->nUltimoItem || v->det[n].vUnCom == 0) return -9;
    ST_NFCE_ITEM changed = v->det[n];

    int64_t given = 0;
    if (!RescaleDigits(value, decimals, 2, &given)) {
        vLog(kRangeLine);
        return 0;
    }
    int64_t amount = given;
    // Any mode but 0 is an amount in money, which must stay below the item's current total. That
    // limit holds for a surcharge as well.
    if (ReadCount(mode) != 0) {
        if (amount >= changed.vProd) return -12;
    } else {
        // In mode 0 the value is a percentage with two decimals, at most 99.99. It applies to the
        // current total, so 1050 (10.5%) on 2000 gives 210, and an earlier discount already lowers
        // the base.
        if (given > 9999) return -12;
        if (!ApplyRate(changed.vProd, given, &amount)) {
            vLog(kRangeLine);
            return 0;
        }
    }
    const int kind = ReadCount(type);
    if (kind == 0) {
        // One discount and one surcharge per item: a second of the same kind gives -10 until the
        // first is cancelled.
        if (changed.vDesc != 0) return -10;
        changed.vDesc = amount;
    } else if (kind == 1) {
        if (changed.vOutro != 0) return -10;
        changed.vOutro = amount;
    } else {
        return -11;
    }
    if (!RecomputeItem(changed)) {
        vLog(kRangeLine);
        return 0;
    }
    v->det[n] = changed;
    return Save(*this, *v);
}

int COrvanlink::dwNFCECancelaItem(const char* item) {
    std::unique_ptr<ST_VENDA> v;
    int n = 0;
    const int target = CancelTarget(*this, item, v, &n);
    if (target != 1) return target;
    // Zeroing the slot clears vUnCom, the mark the other methods and the receipt test for.
    // nUltimoItem stays, so later items keep their numbers.
    memset(&v->det[n], 0, sizeof v->det[n]);
    if (v->nItensAtivos > 0) v->nItensAtivos -= 1;
    // With no active item left, the sale returns to the state it had just after opening.
    if (v->nItensAtivos == 0) v->status = VENDA_ABERTA;
    return Save(*this, *v);
}

// Lowers the quantity of an item. The quantity given is the one the item keeps: an item at 50000
// (5 units) with a new quantity of 20000 stays in the sale with 2.
int COrvanlink::dwNFCECancelaItemParcial(const char* item, const char* qty, const char* decimals) {
    if (!Bounded(*this, {{qty, 15}})) return 0;
    std::unique_ptr<ST_VENDA> v;
    int n = 0;
    const int target = CancelTarget(*this, item, v, &n);
    if (target != 1) return target;
    ST_NFCE_ITEM changed = v->det[n];
    // Discount and surcharge are stored as fixed amounts worked out on the old quantity, so they
    // must be cancelled before the quantity may change.
    if (changed.vDesc > 0 || changed.vOutro > 0) return -14;
    int64_t newQty = 0;
    if (!RescaleDigits(qty, decimals, 4, &newQty)) {
        vLog(kRangeLine);
        return 0;
    }
    if (newQty >= changed.qCom) return -15;
    changed.qCom = newQty;
    if (!RecomputeItem(changed)) {
        vLog(kRangeLine);
        return 0;
    }
    v->det[n] = changed;
    return Save(*this, *v);
}

int COrvanlink::dwNFCECancelaDescAcreItem(const char* item, const char* type) {
    std::unique_ptr<ST_VENDA> v;
    int n = 0;
    const int target = CancelTarget(*this, item, v, &n);
    if (target != 1) return target;
    ST_NFCE_ITEM changed = v->det[n];
    // Type 0 removes the discount, any other number the surcharge. An item of 1000 with surcharge
    // 500 and then discount 1200 stands at 300; without the surcharge it would be -200, so that
    // cancel is refused with -12.
    if (ReadCount(type) != 0)
        changed.vOutro = 0;
    else
        changed.vDesc = 0;
    if (!RecomputeItem(changed)) {
        vLog(kRangeLine);
        return 0;
    }
    // A discount taken on the surcharged total would leave less than nothing.
    if (changed.vProd < 0) return -12;
    v->det[n] = changed;
    return Save(*this, *v);
}

// Adds up the items and moves the sale to the payment state, in memory only; the caller saves. On
// a sum out of range it returns 0 before anything is assigned.
int COrvanlink::vNFCETotalizaCupom(ST_VENDA* venda) {
    __int128 total = 0;
    __int128 icms = 0;
    for (int n = 1; n <= venda->nUltimoItem; ++n) {
        // Cancelled slots are all zero, so they need no test. vICMS is a sum of values already
        // truncated item by item, which can be lower than the rate applied to the total.
        total += venda->det[n].vProd;
        icms += venda->det[n].vICMS;
    }
    if (!InRange(total) || !InRange(icms)) return 0;
    venda->vNF = static_cast<int64_t>(total);
    venda->vICMS = static_cast<int64_t>(icms);
    venda->status = VENDA_PAGAMENTO;
    return 1;
}

// The code is compared by value, so "1" and "01" both pass. An empty text or one of more than
// three characters is refused before it is read.
int COrvanlink::dwNFCEValidaPagamento(const char* code) {
    if (Empty(code) || strlen(code) > 3) return -16;
    switch (ReadCount(code)) {
        case 1: case 2: case 3: case 4: case 5: case 10: case 11: case 12: case 13: case 99: return 1;
        default: return -16;
    }
}

int COrvanlink::dwNFCEIndicePagamento(const ST_VENDA* venda, const char* code) {
    // Numeric comparison finds an entry stored as "01" when asked for "1". The first match wins,
    // and -16 can never be an index, so callers test for a negative result.
    const int wanted = ReadCount(code);
    for (int k = 0; k < venda->nPagamentos; ++k)
        if (ReadCount(venda->detPag[k].tPag) == wanted) return k;
    return -16;
}

int COrvanlink::dwNFCEAdicionaPagamento(ST_VENDA* venda, const char* code, int64_t amount, const char* tpIntegra,
                                        const char* CNPJ, const char* tBand, const char* cAut) {
    if (dwNFCEValidaPagamento(code) != 1) return -16;
    // An entry never holds more than the rest due; the excess is change.
    int64_t change = venda->vTrocoPagamento;
    // With vNF 10000, vPago 7000 and 5000 handed over, the change is 2000 and the entry receives
    // 3000. vPago therefore never passes vNF by this route.
    if (venda->vPago + amount > venda->vNF) {
        change = venda->vPago + amount - venda->vNF;
        amount -= change;
    }
    // A payment with tBand always gets its own entry, so its CNPJ and cAut are not mixed with
    // another's. Without it, the amount joins the first entry of the same code.
    int k = Empty(tBand) ? dwNFCEIndicePagamento(venda, code) : -16;
    if (k < 0) {
        // Returns before change, entry or vPago have been touched.
        if (venda->nPagamentos >= NFCE_MAX_PAGAMENTOS) {
            vLog("Tabela de pagamentos cheia");
            return 0;
        }
        k = venda->nPagamentos++;
        ST_NFCE_PAGAMENTO& p = venda->detPag[k];
        memset(&p, 0, sizeof p);
        SetField(p.tPag, code);
        if (!Empty(tBand)) {
            SetField(p.tpIntegra, tpIntegra);
            SetField(p.CNPJ, CNPJ);
            SetField(p.tBand, tBand);
            SetField(p.cAut, cAut);
        }
    }
    venda->vTrocoPagamento = change;
    venda->detPag[k].vPag += amount;
    venda->vPago += amount;
    // Reaching the total closes the payment phase; the cap above makes this an exact match.
    if (venda->vPago >= venda->vNF) venda->status = VENDA_PAGA;
    return 1;
}

int COrvanlink::dwNFCEPagamento(const char* code, const char* value, const char* decimals, const char* tpIntegra,
                                const char* CNPJ, const char* tBand, const char* cAut) {
    if (!Bounded(*this, {{value, 15}, {tpIntegra, 1}, {CNPJ, 14}, {tBand, 2}, {cAut, 23}})) return 0;
    std::unique_ptr<ST_VENDA> v = LoadSale(*this);
    if (!v) return 0;
    const int accepted = iCheckSaleState(SaleOp::kPayment, v->status);
    if (accepted != 1) return accepted;
    if (Issued(*this, *v)) return 0;
    // The first payment fixes the total. Later ones find the sale already in the payment state and
    // keep vNF. If this payment is then refused, nothing is saved and the stored sale stays in the
    // item state.
    if (v->status == VENDA_ITENS && vNFCETotalizaCupom(v.get()) != 1) {
        vLog(kRangeLine);
        return 0;
    }
    int64_t amount = 0;
    if (!RescaleDigits(value, decimals, 2, &amount)) {
        vLog(kRangeLine);
        return 0;
    }
    const int added = dwNFCEAdicionaPagamento(v.get(), code, amount, tpIntegra, CNPJ, tBand, cAut);
    if (added != 1) return added;
    return Save(*this, *v);
}

// Moves an amount from one payment form to another. The total, vPago, the change and the state
// stay as they are, because the sum of the entries does not change.
int COrvanlink::dwNFCEEstornoPagamento(const char* source, const char* target, const char* value,
                                       const char* decimals) {
    if (!Bounded(*this, {{value, 15}})) return 0;
    // Digits only: "1,50" must never move 0.01 in silence.
    for (const char* p = Text(value); *p != '\0'; ++p)
        if (!isdigit_utils(static_cast<unsigned char>(*p))) {
            vLog("Valor do estorno deve ter somente d\xEDgitos");
            return 0;
        }
    int64_t amount = 0;
    if (!RescaleDigits(value, decimals, 2, &amount)) {
        vLog(kRangeLine);
        return 0;
    }
    std::unique_ptr<ST_VENDA> v = LoadSale(*this);
    if (!v) return 0;
    if (Issued(*this, *v)) return 0;
    if (dwNFCEValidaPagamento(source) != 1 || dwNFCEValidaPagamento(target) != 1) return -16;
    const int from = dwNFCEIndicePagamento(v.get(), source);
    if (from < 0) return -16;
    // The source entry can be emptied but never driven below zero. At zero it stays in the table
    // and the receipt leaves it out.
    if (v->detPag[from].vPag < amount) return -17;
    int to = dwNFCEIndicePagamento(v.get(), target);
    if (to < 0) {
        if (v->nPagamentos >= NFCE_MAX_PAGAMENTOS) {
            vLog("Tabela de pagamentos cheia");
            return 0;
        }
        to = v->nPagamentos++;
        memset(&v->detPag[to], 0, sizeof v->detPag[to]);
        // Writes the code as a plain number, so a target of "01" is stored as "1". Lookups compare
        // by value and still find it.
        FormatText(v->detPag[to].tPag, sizeof v->detPag[to].tPag, "%d", ReadCount(target));
    }
    v->detPag[from].vPag -= amount;
    v->detPag[to].vPag += amount;
    return Save(*this, *v);
}

int COrvanlink::dwNFCeDadosConsumidor(const char* CNPJCPF, const char* xNome, const char* xLgr, const char* nro,
                                      const char* xBairro, const char* cMun, const char* xMun, const char* UF,
                                      const char* CEP, const char* email) {
    std::unique_ptr<ST_VENDA> v = LoadSale(*this);
    if (!v) return 0;
    if (!(Req(CNPJCPF, 20) && Opt(xNome, 60) && Opt(CEP, 8))) return 0;
    // An address is all or nothing: once the street is given, number, district, city code, city
    // and state become required. Without a street the others are checked for width alone.
    if (!Empty(xLgr)) {
        if (!(Req(nro, 60) && Req(xBairro, 60) && Req(cMun, 7) && Req(xMun, 60) && Req(UF, 2))) return 0;
    } else if (!Bounded(*this, {{nro, 60}, {xBairro, 60}, {cMun, 7}, {xMun, 60}, {UF, 2}})) {
        return 0;
    }
    if (!Bounded(*this, {{xLgr, 60}, {email, 60}})) return 0;
    if (Issued(*this, *v)) return 0;
    // All nine texts are written each time, so the call replaces the consumer given at opening
    // instead of adding to it.
    SetConsumer(v->dest, CNPJCPF, xNome, xLgr, nro, xBairro, cMun, xMun, UF, CEP);
    SetField(v->dest.email, email);
    return Save(*this, *v);
}

int COrvanlink::dwNFCeDadosTransportadora(const char* CNPJCPF, const char* xNome, const char* IE,
                                          const char* xEnder, const char* xMun, const char* UF) {
    if (!(Opt(CNPJCPF, 20) && Opt(xNome, 60) && Opt(IE, 14) && Opt(xEnder, 60) && Opt(xMun, 60) && Opt(UF, 2)))
        return 0;
    std::unique_ptr<ST_VENDA> v = LoadSale(*this);
    if (!v) return 0;
    if (Issued(*this, *v)) return 0;
    // Overwrites the whole carrier, so a second call leaves nothing of the first in these six
    // fields.
    ST_NFCE_TRANSPORTA& t = v->transporta;
    SetField(t.CNPJCPF, CNPJCPF);
    SetField(t.xNome, xNome);
    SetField(t.IE, IE);
    SetField(t.xEnder, xEnder);
    SetField(t.xMun, xMun);
    SetField(t.UF, UF);
    return Save(*this, *v);
}

namespace {

// The digits of a tax-text number as a 64-bit value (texts are at most 15).
long long TaxNumber(const char* text) {
    char digits[64];
    int64_t v = 0;
    // An unreadable or overlong number counts as 0 instead of stopping the text.
    if (!SignificantDigits(text, digits, sizeof digits) || !DigitValue(digits, &v)) return 0;
    return v;
}

// One of the three parts: value, its percentage when given, the level's name.
void AppendTaxPart(char (&text)[257], const char* format, const char* value, const char* percent,
                   const char* name) {
    // A level without a value is left out together with its percentage and name. The format must
    // hold exactly two %lld conversions, units first and hundredths second: "1234" with percentage
    // "450" gives "R$ 12,34 (4,50%)".
    if (Empty(value)) return;
    const long long v = TaxNumber(value);
    AppendFormat(text, sizeof text, format, v / 100, v % 100);
    if (!Empty(percent)) {
        const long long p = TaxNumber(percent);
        AppendFormat(text, sizeof text, " (%lld,%02lld%%)", p / 100, p % 100);
    }
    AppendText(text, sizeof text, name);
}

}  // namespace

// Composes the tax sentence in the member szLeiImposto and stores it in the sale through
// dwNFCeLeiImpostoEX. Clearing the member first means a refused call leaves no text from an
// earlier one.
int COrvanlink::dwNFCeLeiImposto(const char* vMun, const char* pMun, const char* vEst, const char* pEst,
                                 const char* vFed, const char* pFed, const char* fonte, const char* versao) {
    szLeiImposto[0] = '\0';
    if (!(Opt(vMun, 15) && Opt(vEst, 15) && Opt(vFed, 15) && Opt(fonte, 2) && Opt(versao, 10))) return 0;
    if (!Bounded(*this, {{pMun, 15}, {pEst, 15}, {pFed, 15}})) return 0;
    // The short names are used only when all three levels are present. With federal "1234" and
    // state "500" alone, the text is "Trib aprox R$ 12,34 Federal, R$ 5,00 Estadual".
    const bool shortForm = !Empty(vFed) && !Empty(vEst) && !Empty(vMun);
    CopyField(szLeiImposto, "Trib aprox ");
    AppendTaxPart(szLeiImposto, "R$ %lld,%02lld", vFed, pFed, shortForm ? " Fed" : " Federal");
    AppendTaxPart(szLeiImposto, ", R$ %lld,%02lld", vEst, pEst, shortForm ? " Est" : " Estadual");
    AppendTaxPart(szLeiImposto, ", R$ %lld,%02lld", vMun, pMun, shortForm ? " Mun" : " Municipal");
    // The version is printed only along with a source; given alone it is ignored.
    if (!Empty(fonte)) {
        AppendField(szLeiImposto, "\nFonte: IBPT/FECOMERCIO ( ");
        AppendField(szLeiImposto, fonte);
        AppendField(szLeiImposto, " ) ");
        AppendField(szLeiImposto, Text(versao));
    }
    return dwNFCeLeiImpostoEX(szLeiImposto);
}

int COrvanlink::dwNFCeLeiImpostoEX(const char* text) {
    // An empty text is accepted and removes the stored one, after which the receipt falls back to
    // its own sentence when vTotTrib is above zero.
    if (!Opt(text, 256)) return 0;
    std::unique_ptr<ST_VENDA> v = LoadSale(*this);
    if (!v) return 0;
    if (Issued(*this, *v)) return 0;
    SetField(v->textoLeiImposto, text);
    return Save(*this, *v);
}

// The state goes out as text in the caller's buffer, which must hold three bytes. The return value
// tells only whether the sale could be read; on 0 the buffer is untouched.
int COrvanlink::dwNFCeObterEstado(char* state) {
    if (state == nullptr) return 0;
    std::unique_ptr<ST_VENDA> v = LoadSale(*this);
    if (!v) return 0;
    // The reader keeps status within 0 to -4: at most three bytes.
    FormatText(state, 3, "%d", v->status);
    return 1;
}

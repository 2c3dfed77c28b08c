// CF-e SAT extract as tag-language chunks. Every text from the document goes
// through NeutralByte, so data never opens a tag; the literals are the
// layout's own. Lengths and pads count bytes (the texts are Windows-1252).
#include "sat/receipt.h"

#include <cstring>

#include "nfce/layout.h"
#include "util/text.h"

namespace orvan {
namespace {

// Turns one loaded ST_SAT record into a series of tagged text chunks and hands them to a sink in
// print order. Blocks are composed in a local Text, joined into chunk_ by Put, and leave through
// Flush, which also starts the next chunk. The order is header, sale or cancellation body,
// closing, QR code and, if asked for, the cut. The record and the sink are held by reference and
// the keys by pointer into the record, so they must outlive the run. Padding is worked out from
// byte counts against the layout's width, with tags left out of the sum.
constexpr size_t kChunkText = kSatChunkSize - 1;  // bytes of text a chunk holds

// A bounded text: literals as they stand, data neutralised, nothing written
// past the capacity (a cut text is only possible for a block larger than a
// chunk, which the field widths rule out).
class Text {
public:
    void Clear() {
        len_ = 0;
        buf_[0] = '\0';
    }
    size_t Size() const { return len_; }
    const char* Str() const { return buf_; }

    void Lit(const char* s) { Put(s, strlen(s), false); }
    void Data(const char* s, size_t max = static_cast<size_t>(-1)) { Put(s, strnlen(s, max), true); }
    // n is signed because callers pass a width minus lengths: a line that is already too long
    // gives a negative pad, which writes nothing.
    void Blanks(long long n) {
        for (; n > 0 && len_ < kChunkText; --n) buf_[len_++] = ' ';
        buf_[len_] = '\0';
    }
    void Char(char c) { Put(&c, 1, false); }
    // Copies raw, since t's data was neutralised when it went in and its tags have to survive the
    // copy.
    void Append(const Text& t) { Put(t.buf_, t.len_, false); }

private:
    // NeutralByte gives one byte for one, so lengths that callers measure on the raw field still
    // hold for the pad. The buffer is one byte longer than kChunkText, which leaves room for the
    // NUL at len_ 8,192.
    void Put(const char* s, size_t n, bool data) {
        for (size_t i = 0; i < n && len_ < kChunkText; ++i) buf_[len_++] = data ? NeutralByte(s[i]) : s[i];
        buf_[len_] = '\0';
    }

    char buf_[kSatChunkSize] = {};
    size_t len_ = 0;
};

long long Len(const char* s) { return static_cast<long long>(strlen(s)); }

class Builder {
public:
    Builder(const ST_SAT& sat, int layout, bool detailed, bool cut, const SatChunkSink& sink)
        : s_(sat), layout_(NormalLayout(layout)), w_(LayoutWidth(layout_)), condensed_(LayoutCondensed(layout_)),
          detailed_(detailed), cut_(cut), sink_(sink) {
        // Both keys skip a three-byte prefix: "CFe3516..." becomes "3516...". A field of three
        // bytes or fewer gives an empty key, so no pointer lands past its text.
        const size_t n = strnlen(sat.Id, sizeof sat.Id);
        key_ = n > 3 ? sat.Id + 3 : "";
        const size_t c = strnlen(sat.chCanc, sizeof sat.chCanc);
        cancKey_ = c > 3 ? sat.chCanc + 3 : "";
    }

    void Run() {
        Header();
        if (s_.cancelamento == 1) {
            CancellationPart();
        } else {
            SalePart();
        }
        Flush(true);
        Closing();
        // The next chunk is the QR code and the one after it the cut, so both flushes pass false
        // to keep "<c>" out of them.
        Flush(true, false);
        QrCode(key_, s_.ide.assinaturaQRCODE);
        Flush(true, false);
        if (cut_) {
            chunk_.Lit("<gui></gui>");
            Flush(false, false);
        }
    }

private:
    // Hands the chunk to the sink and starts the next one (with "<c>" unless
    // the next one is the QR or cut chunk).
    void Flush(bool sync, bool condensedNext = true) {
        // The sink gets a pointer into chunk_, which is cleared on the next line, so it must use
        // or copy the text before it returns.
        sink_(chunk_.Str(), sync);
        chunk_.Clear();
        if (condensed_ && condensedNext) chunk_.Lit("<c>");
    }

    // A block goes whole into the chunk; one that would pass 8,192 bytes
    // starts a new chunk, after a sync.
    void Put(const Text& block) {
        // With 7,000 bytes waiting, a block of 1,300 would make 8,300, so the 7,000 go out first.
        // A tag pair is not split between chunks as long as a block closes what it opens.
        if (chunk_.Size() + block.Size() > kChunkText) Flush(true);
        chunk_.Append(block);
    }

    void Sep(Text& t) {
        for (int i = 0; i < w_; ++i) t.Char('-');
        t.Char('\n');
    }

    // The last banner of a run passes true: it closes the <b> that the test heading opened before
    // the first one.
    void Banner(Text& t, bool bold_end) {
        for (int i = 0; i < w_; ++i) t.Char('>');
        if (bold_end) t.Lit("</b>");
        t.Char('\n');
    }

    // label, pad, prefix, value
    void Right(Text& t, const char* label, const char* prefix, const char* value) {
        t.Lit(label);
        // At a width of 48, "Desconto sobre subtotal" (23), "- " (2) and "5.00" (4) leave 19
        // blanks, so the amount ends in the last column.
        t.Blanks(w_ - Len(label) - Len(prefix) - Len(value));
        t.Lit(prefix);
        t.Data(value);
        t.Char('\n');
    }

    void RightIf(Text& t, const char* label, const char* prefix, const char* value) {
        if (!SatIsZero(value)) Right(t, label, prefix, value);
    }

    // day/month/year of eight digits and hours:minutes:seconds of six; shorter texts as they stand
    void DateTime(Text& t, const char* date, const char* time) {
        // "20160315" and "140509" give "15/03/2016 - 14:05:09". A text of any other length is
        // copied unsplit, so the offsets stay inside the text.
        if (strlen(date) == 8) {
            t.Data(date + 6, 2);
            t.Char('/');
            t.Data(date + 4, 2);
            t.Char('/');
            t.Data(date, 4);
        } else {
            t.Data(date);
        }
        t.Lit(" - ");
        if (strlen(time) == 6) {
            t.Data(time, 2);
            t.Char(':');
            t.Data(time + 2, 2);
            t.Char(':');
            t.Data(time + 4, 2);
        } else {
            t.Data(time);
        }
    }

    // Digits from..from+n of the key, as far as the key goes.
    static const char* KeyAt(const char* key, size_t from) {
        // A start at or past the end gives "", so a short or missing key leaves groups empty
        // instead of being read beyond its end. The result runs on to the end of the key; callers
        // cut it with Data's max.
        const size_t n = strlen(key);
        return from < n ? key + from : "";
    }

    void KeyLine(Text& t, const char* key) {
        t.Lit("<ce><b>");
        for (int g = 0; g < 11; ++g) {
            if (g > 0) t.Lit("  ");
            t.Data(KeyAt(key, static_cast<size_t>(g) * 4), 4);
        }
        t.Lit("</b>\n</ce>");
    }

    void Barcodes(Text& t, const char* key) {
        // Layout 6 takes the whole key in one barcode, the others split it into two of 22 digits.
        // Code 128 set C packs digits in pairs, so a split has to fall on an even count.
        if (layout_ == 6) {
            t.Lit("<ce><code128c>");
            t.Data(key);
            t.Lit("</code128c></ce>");
            return;
        }
        for (size_t half = 0; half < 2; ++half) {
            t.Lit("<ce><code128c>");
            t.Data(KeyAt(key, half * 22), 22);
            t.Lit("</code128c></ce>");
        }
    }

    // The content is key|date and time|total|buyer|signature. The signature is a parameter because
    // a cancellation receipt carries two codes with different signatures.
    void QrCode(const char* key, const char* signature) {
        Text t;
        t.Lit("<ce><qrcode>");
        t.Data(key);
        t.Char('|');
        t.Data(s_.ide.dEmi);
        t.Data(s_.ide.hEmi);
        t.Char('|');
        t.Data(s_.total.vCFe);
        t.Char('|');
        // CNPJ and CPF are written with nothing between them, which relies on at most one being
        // filled. With both empty the field is just "||".
        t.Data(s_.dest.CNPJ);
        t.Data(s_.dest.CPF);
        t.Char('|');
        t.Data(signature);
        t.Lit("<correcao>L</correcao><lmodulo>5</lmodulo></qrcode></ce>");
        Put(t);
    }

    void Consumer(Text& t) {
        t.Lit("CPF/CNPJ do Consumidor: ");
        t.Data(s_.dest.CPF);
        t.Data(s_.dest.CNPJ);
        t.Char('\n');
    }

    void Header() {
        Text t;
        t.Lit("<cespl>40</cespl>");
        // The first chunk is not started by Flush, so the header has to open condensed print
        // itself.
        if (condensed_) t.Lit("<c>");
        t.Lit("<ce>");
        t.Data(s_.emit.xFant);
        t.Lit("\n</ce><ce>");
        t.Data(s_.emit.xNome);
        t.Lit("\n</ce><ce>");
        const char* address[] = {s_.emit.xLgr, s_.emit.nro, s_.emit.xCpl, s_.emit.xBairro, s_.emit.xMun, s_.ide.cUF};
        for (size_t i = 0; i < 6; ++i) {
            if (i > 0) t.Char(' ');
            t.Data(address[i]);
        }
        t.Lit("\n</ce>\n");
        if (layout_ <= 4) {
            if (s_.emit.CNPJ[0] != '\0') {
                t.Lit("<ce>CNPJ ");
                t.Data(s_.emit.CNPJ);
                t.Lit("\n</ce>");
            }
            if (s_.emit.IE[0] != '\0') {
                t.Lit("<ce>IE ");
                t.Data(s_.emit.IE);
                t.Lit("</ce>");
            }
            if (s_.emit.CNPJ[0] != '\0' || s_.emit.IE[0] != '\0') t.Char('\n');
            if (s_.emit.IM[0] != '\0') {
                t.Lit("<ce>IM ");
                t.Data(s_.emit.IM);
                t.Lit("\n</ce>");
            }
        } else {
            t.Lit("<ce>");
            if (s_.emit.CNPJ[0] != '\0') {
                t.Lit("CNPJ ");
                t.Data(s_.emit.CNPJ);
                t.Char(' ');
            }
            if (s_.emit.IE[0] != '\0') {
                t.Lit("IE ");
                t.Data(s_.emit.IE);
                t.Char(' ');
            }
            if (s_.emit.IM[0] != '\0') {
                t.Lit("IM ");
                t.Data(s_.emit.IM);
            }
            t.Lit("\n</ce>");
        }
        Sep(t);
        Put(t);
        Flush(false);
    }

    void SaleBanner(Text& t) {
        if (s_.teste == 1) {
            t.Lit("<b><ce>Extrato No. 000000</ce>\n");
            t.Lit("<ce>CUPOM FISCAL ELETR\xD4NICO - SAT</ce>\n");
            t.Lit("<ce>\n= T E S T E =\n</ce>\n");
            Banner(t, false);
            Banner(t, false);
            Banner(t, true);
        } else {
            t.Lit("<ce>Extrato No. ");
            t.Data(s_.ide.nCFe);
            t.Lit("\n</ce><ce>CUPOM FISCAL ELETR\xD4NICO - SAT\n</ce>");
        }
    }

    void ItemHeader(Text& t) {
        static const char* const kHeaders[6] = {
            "#| COD| QTD|UN|VL UN R$|(VL TR R$)*\nDESC | VL ITEM R$",
            "#| COD | QTD | UN | VL UN R$ | (VL TR R$)*\nDESC | VL ITEM R$",
            "#| COD | QTD | UN | VL UN R$ | (VL TR R$)*\nDESC | VL ITEM R$",
            "#| COD   | QTD   | UN  | VL UN R$  | (VL TR R$)*\nDESC | VL ITEM R$",
            "#| COD| DESC| QTD| UN| VL UN R$| (VL TR R$)*| VL ITEM R$",
            "#| COD | DESC | QTD | UN | VL UN R$ | (VL TR R$)* |   VL ITEM R$",
        };
        // The index needs layout_ within 1 to 6, which NormalLayout has to ensure. The headings
        // follow the two shapes of Item: two lines up to layout 4, one line for 5 and 6.
        t.Lit(kHeaders[layout_ - 1]);
    }

    void Item(Text& t, const ST_ITEM_SAT& it) {
        const auto& p = it.prod;
        if (layout_ <= 4) {
            const char* gap = layout_ == 4 ? "   " : " ";
            const char* unitGap = layout_ == 4 ? "  " : " ";
            t.Data(it.nItem);
            t.Lit(gap);
            t.Data(p.cProd);
            t.Lit(gap);
            t.Data(p.qCom);
            t.Lit(unitGap);
            t.Data(p.uCom);
            t.Lit(unitGap);
            t.Lit("X ");
            t.Data(p.vUnCom);
            t.Lit(" (");
            t.Data(it.imposto.vItem12741);
            t.Lit(")\n");
            t.Data(p.xProd);
            t.Blanks(w_ - Len(p.xProd) - Len(p.vProd));
        } else {
            const char* fields[5] = {it.nItem, p.cProd, p.xProd, p.qCom, p.uCom};
            for (const char* f : fields) {
                t.Data(f);
                t.Char(' ');
            }
            t.Lit("X ");
            t.Data(p.vUnCom);
            t.Lit(" (");
            t.Data(it.imposto.vItem12741);
            t.Char(')');
            // T counts what the item has written so far: the seven fields plus 10 bytes of
            // literals, that is five blanks, "X ", " (" and ")".
            const long long T = Len(it.nItem) + Len(p.cProd) + Len(p.xProd) + Len(p.qCom) + Len(p.uCom) +
                                Len(p.vUnCom) + Len(it.imposto.vItem12741) + 10;
            // The text may wrap, so the amount is aligned to the end of a later line. With w_ 64,
            // T 70 and a 5-byte amount, K is 1, r is 6 and the pad 53: 70 + 53 + 5 = 128, two full
            // lines. An amount that would straddle the edge makes r negative and moves to the end
            // of the next line: T 62 gives r -2 and a pad of 61.
            const long long K = (T + Len(p.vProd)) / w_;
            const long long r = T - K * w_;
            t.Blanks(w_ - r - Len(p.vProd));
        }
        t.Data(p.vProd);
        t.Char('\n');
        RightIf(t, "desconto sobre item", "- ", p.vDesc);
        RightIf(t, "acr\xE9scimo sobre item", "+ ", p.vOutro);
        RightIf(t, "rateio de desconto sobre subtotal", "- ", p.vRatDesc);
        RightIf(t, "rateio de acr\xE9scimo sobre subtotal", "+ ", p.vRatAcr);
        RightIf(t, "dedu\xE7\xE3o para ISSQN", "- ", it.ISSQN.vDeducISSQN);
        RightIf(t, "base de c\xE1lculo ISSQN", "", it.ISSQN.vBC);
    }

    void NetAdjustment(Text& t) {
        const auto& tot = s_.total.ICMSTot;
        if (SatIsZero(tot.vDesc) && SatIsZero(s_.vDescISSQN) && SatIsZero(tot.vOutro) && SatIsZero(s_.vOutroISSQN))
            return;
        // SatCents joins the digits, so amounts need two decimals: "5.00" is 500. Discounts of
        // 5.00 against surcharges of 1.50 give d 500, a 150, the sign '-' and "3.50"; equal sums
        // print as "+ 0.00".
        const long long d = SatCents(tot.vDesc) + SatCents(s_.vDescISSQN);
        const long long a = SatCents(tot.vOutro) + SatCents(s_.vOutroISSQN);
        const char sign = d > a ? '-' : '+';
        const long long n = d > a ? d - a : a - d;
        char value[32];
        FormatText(value, sizeof value, "%lld.%02lld", n / 100, n % 100);
        t.Lit("Total de descontos/acr\xE9scimos sobre item");
        // 42 is the 40-byte label plus the sign and the blank after it.
        t.Blanks(w_ - 42 - Len(value));
        t.Char(sign);
        t.Char(' ');
        t.Lit(value);
        t.Char('\n');
    }

    void TaxLine(Text& t) {
        const char* v = s_.total.vCFeLei12741;
        // The pads bring the amount to a fixed last column: 35 in layout 1, 42 in 2 and 3, 48 in
        // 4, 56 in 5 and 64 in 6. In layout 2, for example, the second line has 32 bytes and 10
        // follow. A changed wording needs a changed pad.
        switch (layout_) {
            case 1:
                t.Lit("Valor aproximado dos tributos deste\ncupom(conforme Lei Fed.12.741/2012)\nR$");
                t.Blanks(33 - Len(v));
                break;
            case 2:
            case 3:
            case 4:
                t.Lit("Valor aproximado dos tributos deste cupom\n(conforme Lei Fed.12.741/2012)R$");
                t.Blanks((layout_ == 4 ? 16 : 10) - Len(v));
                break;
            default:
                t.Lit("Valor aproximado dos tributos deste cupom R$");
                t.Blanks((layout_ == 6 ? 20 : 12) - Len(v));
                t.Data(v);
                t.Lit("\n(conforme Lei Fed.12.741/2012)");
                return;
        }
        t.Data(v);
        t.Char('\n');
    }

    void SalePart() {
        Text t;
        SaleBanner(t);
        Sep(t);
        Consumer(t);
        if (detailed_) {
            Sep(t);
            ItemHeader(t);
            Put(t);
            Flush(false);
            // The count comes from the record, so it is held between 0 and the size of det before
            // it is used as a bound.
            const int n = s_.nItens < 0 ? 0 : s_.nItens > SAT_MAX_ITENS ? SAT_MAX_ITENS : s_.nItens;
            for (int i = 0; i < n; ++i) {
                // Starts a new chunk early, once fewer than 192 bytes are left. Below that mark
                // Put still moves an item that does not fit.
                if (chunk_.Size() > kSatChunkThreshold) Flush(true);
                t.Clear();
                Item(t, s_.det[i]);
                Put(t);
            }
            Flush(true);
            // Without this the last item, or the heading when there are no items, would be put a
            // second time.
            t.Clear();
            RightIf(t, "Total bruto de itens", "", s_.total.ICMSTot.vProd);
            NetAdjustment(t);
            RightIf(t, "Desconto sobre subtotal", "- ", s_.total.DescAcrEntr.vDescSubtot);
            RightIf(t, "Acr\xE9scimo sobre subtotal", "+ ", s_.total.DescAcrEntr.vAcresSubtot);
        }
        // In the summary t still holds the banner and the consumer, so the total joins them in one
        // block. In the detailed form it follows the adjustment lines.
        if (!SatIsZero(s_.total.vCFe)) {
            t.Lit("<b>TOTAL R$");
            t.Blanks(w_ - 8 - Len(s_.total.vCFe));
            t.Data(s_.total.vCFe);
            t.Lit("\n</b>");
        }
        Put(t);
        if (detailed_) {
            t.Clear();
            t.Char('\n');
            const int np = s_.nPagamentos < 0 ? 0 : s_.nPagamentos > SAT_MAX_PAGAMENTOS ? SAT_MAX_PAGAMENTOS
                                                                                       : s_.nPagamentos;
            for (int i = 0; i < np; ++i) {
                const char* name = SatPaymentName(s_.MP[i].cMP);
                t.Lit(name);
                t.Blanks(w_ - Len(name) - Len(s_.MP[i].vMP));
                t.Data(s_.MP[i].vMP);
                t.Char('\n');
            }
            RightIf(t, "Troco R$", "", s_.pgto.vTroco);
            Put(t);
            const int no = s_.nObsFisco < 0 ? 0 : s_.nObsFisco > SAT_MAX_OBSFISCO ? SAT_MAX_OBSFISCO : s_.nObsFisco;
            if (no > 0) {
                t.Clear();
                t.Char('\n');
                for (int i = 0; i < no; ++i) {
                    t.Data(s_.obsFisco[i].xTexto);
                    t.Char('\n');
                }
                Put(t);
            }
            // Either a recipient name or a street brings the delivery block; a part that is
            // missing leaves its label with nothing behind it.
            if (s_.dest.xNome[0] != '\0' || s_.entrega.xLgr[0] != '\0') {
                t.Clear();
                Sep(t);
                t.Lit("DADOS PARA ENTREGA\n");
                t.Lit("Endere\xE7o: ");
                const auto& e = s_.entrega;
                const char* address[] = {e.xLgr, e.nro, e.xCpl, e.xBairro, e.xMun, e.UF};
                for (size_t i = 0; i < 6; ++i) {
                    if (i > 0) t.Char(' ');
                    t.Data(address[i]);
                }
                t.Lit("\nNome: ");
                t.Data(s_.dest.xNome);
                t.Char('\n');
                Put(t);
            }
        }
        if (s_.infAdic.infCpl[0] != '\0') {
            t.Clear();
            Sep(t);
            // The literal is split because a hex escape takes in every hex digit that follows, and
            // the E of "ES" is one.
            t.Lit("OBSERVA\xC7\xD5" "ES DO CONTRIBUINTE\n");
            t.Data(s_.infAdic.infCpl);
            t.Char('\n');
            Put(t);
        }
        t.Clear();
        t.Char('\n');
        // Footnote to the starred (VL TR R$)* column, which the summary does not print.
        if (detailed_) t.Lit("*Valor aproximado dos tributos do item\n");
        TaxLine(t);
        Put(t);
    }

    void CancellationPart() {
        Text t;
        if (s_.teste == 1) {
            t.Lit("<b><ce>Extrato No. 000000\n");
            t.Lit("CUPOM FISCAL ELETR\xD4NICO - SAT\nCANCELAMENTO\n");
            t.Lit("= T E S T E =</ce>\n");
            Banner(t, false);
            Banner(t, false);
            Banner(t, true);
        } else {
            t.Lit("<b><ce>Extrato No. ");
            t.Data(s_.ide.nCFe);
            t.Lit("\nCUPOM FISCAL ELETR\xD4NICO - SAT\nCANCELAMENTO\n</ce></b>");
        }
        Sep(t);
        t.Lit("DADOS DO CUPOM FISCAL ELETR\xD4NICO CANCELADO\n");
        Consumer(t);
        t.Lit("<b>TOTAL R$ ");
        t.Data(s_.total.vCFe);
        t.Lit("\n</b>\n");
        t.Lit("<ce>SAT No. <b>");
        t.Data(s_.ide.nserieSAT);
        t.Lit("</b>\n</ce><ce>");
        DateTime(t, s_.infCFe.dEmi, s_.infCFe.hEmi);
        t.Lit("\n</ce>");
        KeyLine(t, key_);
        Barcodes(t, key_);
        Put(t);
        t.Clear();
        t.Lit("\n\n\n");
        Put(t);
        // This code goes into the body with the signature kept for the cancelled sale; Run adds
        // the second one, with ide's signature, after the closing.
        QrCode(key_, s_.assinaturaQRCODECancelado);
    }

    void Closing() {
        Text t;
        Sep(t);
        if (s_.cancelamento == 1) {
            t.Lit(layout_ <= 4 ? "<ce><b>DADOS DO CUPOM FISCAL ELETR\xD4NICO\nDE CANCELAMENTO</b>\n</ce>"
                               : "<ce><b>DADOS DO CUPOM FISCAL ELETR\xD4NICO DE CANCELAMENTO</b>\n</ce>");
        }
        t.Lit("<ce>SAT No. <b>");
        t.Data(s_.ide.nserieSAT);
        t.Lit("</b>\n</ce><ce>");
        DateTime(t, s_.ide.dEmi, s_.ide.hEmi);
        t.Lit("\n</ce>\n");
        if (s_.cancelamento == 1) {
            KeyLine(t, cancKey_);
            Barcodes(t, cancKey_);
        } else {
            KeyLine(t, key_);
            if (layout_ == 6) {
                Barcodes(t, key_);
            } else {
                t.Lit("<ce><code128c>");
                t.Data(KeyAt(key_, 0), 22);
                t.Lit("</code128c><code128c>");
                t.Data(KeyAt(key_, 22), 22);
                t.Lit("</code128c>\n</ce>");
            }
        }
        Put(t);
    }

    const ST_SAT& s_;
    // Declared before w_ and condensed_, which are computed from it: members are initialised in
    // the order of declaration, not in that of the constructor's list.
    const int layout_;
    const int w_;
    const bool condensed_;
    const bool detailed_;
    const bool cut_;
    const SatChunkSink& sink_;
    const char* key_;
    const char* cancKey_;
    Text chunk_;
};

}  // namespace

void BuildSatReceipt(const ST_SAT& sat, int layout, bool detailed, bool cut, const SatChunkSink& sink) {
    // The Builder lives until the end of this statement, so its references to sat and sink stay
    // valid for the whole run.
    Builder(sat, layout, detailed, cut, sink).Run();
}

}  // namespace orvan

/*
 * Turns a sale record into the printed NFC-e receipt or its cancellation slip, and holds the entry
 * points that print it, reprint it and store the message for its foot. A builder writes one
 * section at a time into a shared text buffer and closes it as a block; the printing method then
 * sends the blocks in that order. Text from the record passes through a neutraliser, except a
 * message whose tags the caller wants kept, while layout literals keep their tags. The QR text is
 * checked for overflow before anything is built, because a cut code must not reach paper. Reprint
 * and message start from the record read from disk, and the message is written back there.
 */
#include "nfce/receipt.h"

#include <cstdlib>
#include <cstring>

#include "core/orvanlink.h"
#include "nfce/layout.h"
#include "util/helpers.h"
#include "util/text.h"

namespace orvan {

namespace {

// Per layout 1 to 6 (index 0 unused).
const char* const kBannerTop[] = {
    "",
    "----- EMITIDA EM CONTING\xCANCIA -----</b>\n",
    "---       EMITIDA EM CONTING\xCANCIA       --</b>\n",
    "---       EMITIDA EM CONTING\xCANCIA       --</b>\n",
    "------       EMITIDA EM CONTING\xCANCIA       -----</b>\n",
    "----------      EMITIDA EM CONTING\xCANCIA        ---------</b>\n",
    "--------------       EMITIDA EM CONTING\xCANCIA       -------------</b>\n",
};
// Printed after the top banner has closed its bold tag, so this line comes out in normal weight
// inside the banner that Header opens. The layout tables are indexed by layout_ without a check,
// so a new layout needs an entry in every one of them.
const char* const kBannerBottom[] = {
    "",
    "Deve ser autorizada em at\xE9 24 horas",
    "--- Deve ser autorizada em at\xE9 24 horas --",
    "--- Deve ser autorizada em at\xE9 24 horas --",
    "------ Deve ser autorizada em at\xE9 24 horas -----",
    "---------- Deve ser autorizada em at\xE9 24 horas ---------",
    "-------------- Deve ser autorizada em at\xE9 24 horas -------------",
};
// The literals are split after \xF3 because a hex escape takes every hex digit that follows, and
// the d of "digo" is one. The closing bold tag here matches the one Items opens. Layout 1 spreads
// its header over two lines.
const char* const kItemHeader[] = {
    "",
    "C\xF3" "digo   Descri\xE7\xE3o                 \n         Qtde  UN  Vl Unit Vl Total</b>",
    "C\xF3" "digo Descri\xE7\xE3o Qtde UN  Vl Unit Vl Total</b>",
    "C\xF3" "digo Descri\xE7\xE3o Qtde UN  Vl Unit Vl Total</b>",
    "C\xF3" "digo Descri\xE7\xE3o       Qtde UN  Vl Unit Vl Total</b>",
    "C\xF3" "digo Descri\xE7\xE3o               Qtde UN  Vl Unit Vl Total</b>",
    "C\xF3" "digo Descri\xE7\xE3o                       Qtde UN  Vl Unit Vl Total</b>",
};
// No line break at the end: each payment line opens with its own, so a sale without payments
// leaves no blank line.
const char* const kPaymentHeader[] = {
    "",
    "FORMA PAGAMENTO       VALOR PAGO R$",
    "FORMA PAGAMENTO              VALOR PAGO R$",
    "FORMA PAGAMENTO              VALOR PAGO R$",
    "FORMA PAGAMENTO                    VALOR PAGO R$",
    "FORMA PAGAMENTO                            VALOR PAGO R$",
    "FORMA PAGAMENTO                                    VALOR PAGO R$",
};

// Knows more codes than dwNFCEValidaPagamento accepts when a payment is added, since a record may
// carry others. An empty or non-numeric code reads as 0 and prints as "Outros".
const char* PaymentName(int code) {
    switch (code) {
        case 1: return "Dinheiro";
        case 2: return "Cheque";
        case 3: return "Cart\xE3o de Cr\xE9" "dito";
        case 4: return "Cart\xE3o de D\xE9" "bito";
        case 5: return "Cr\xE9" "dito Loja";
        case 10: return "Vale Alimenta\xE7\xE3o";
        case 11: return "Vale Refei\xE7\xE3o";
        case 12: return "Vale Presente";
        case 13: return "Vale Combust\xEDvel";
        case 15: return "Boleto banc\xE1rio";
        case 16: return "Dep\xF3sito banc\xE1rio";
        case 17: return "Pagamento Instant\xE2neo (PIX) - Din\xE2mico";
        case 18: return "Transfer\xEAncia banc\xE1ria, Carteira Digital";
        case 19: return "Programa de fidelidade, Cashback, Cr\xE9" "dito Virtual";
        case 20: return "Pagamento Instant\xE2neo (PIX) - Est\xE1tico";
        case 90: return "Sem pagamento";
        default: return "Outros";  // 99, and the unnamed codes an older document may carry
    }
}

// The characters of text from position at (counting from 0), at most n; fewer
// or none when the text is shorter.
std::string Piece(const std::string& text, size_t at, size_t n) {
    // substr throws when the start lies beyond the end, so a short or empty CNPJ or key must be
    // caught here.
    return at < text.size() ? text.substr(at, n) : std::string();
}

// Saturates instead of wrapping, so a sum of extreme record values still prints with the right
// sign.
long long Clamp(__int128 v) {
    if (v > INT64_MAX) return INT64_MAX;
    if (v < INT64_MIN) return INT64_MIN;
    return static_cast<long long>(v);
}

// Builds the blocks for one sale and is good for a single Run, which gives its block list away. It
// keeps references to the core, the record and the options, so all three must outlive it.
class Builder {
public:
    Builder(COrvanlink& core, const ST_VENDA& sale, const ReceiptOptions& o)
        : core_(core), sale_(sale), c_(sale.config), o_(o), layout_(NormalLayout(o.layout)),
          width_(LayoutWidth(layout_)) {}

    std::vector<ReceiptBlock> Run() {
        // A cancelled sale gets just the cancellation slip, with none of the normal sections.
        if (sale_.indCancelamento == 1) {
            Cancellation();
        } else {
            Header();
            if (o_.items) Items();
            Totals();
            Key();
            Qr();
            Information();
        }
        // The cut is a block of its own at the very end, so it follows the last text. The
        // cancellation slip carries the cut tag inside its single block and is left out here.
        if (o_.cut && sale_.indCancelamento != 1) {
            blocks_.push_back(ReceiptBlock{"<gui></gui>", false});
        }
        return std::move(blocks_);
    }

private:
    // ---- text of the current block: layout literals keep their tags,
    // everything from the record goes through the neutraliser
    void Begin() {
        // Each block is sent to the printer separately, so each repeats the spacing and condensed
        // tags instead of relying on the block before it.
        text_.clear();
        Lit("<cespl>40</cespl>");
        if (LayoutCondensed(layout_)) Lit("<c>");
    }
    // Copies the buffer and leaves it as it is; Begin must run before the next section, or that
    // text would be printed twice.
    void End(bool sync = false) { blocks_.push_back(ReceiptBlock{text_, sync}); }
    void Lit(const char* s) { text_ += s; }
    void Lit(const std::string& s) { text_ += s; }
    // AppendData writes a C string straight into the tail of text_. The tail is first grown by the
    // source length plus a terminator, and that same size is passed as the limit; afterwards the
    // buffer is cut back to what was really written.
    void Data(const std::string& s) {
        const size_t at = text_.size();
        text_.resize(at + s.size() + 1, '\0');
        AppendData(&text_[at], s.size() + 1, s.c_str());
        text_.resize(at + strlen(&text_[at]));
    }
    void Blanks(long long n) {
        // A label and value wider than the line give a negative count. Without this test the cast
        // would turn it into a huge size.
        if (n > 0) text_.append(static_cast<size_t>(n), ' ');
    }
    std::string Money(long long v) {
        char out[21] = "";
        core_.vFormatValue(out, v);
        return out;
    }
    std::string Quantity(long long v) {
        char out[21] = "";
        core_.vFormatQuantity(out, v);
        return out;
    }
    // label, blanks, value ending at column W
    void Right(const char* label, const std::string& value, size_t labelWidth) {
        // With a width of 48, the 14 columns of "Valor total R$" and a value of 5 characters leave
        // 29 blanks. Accented letters are single bytes in these literals, so strlen counts
        // columns.
        Lit(label);
        Blanks(static_cast<long long>(width_) - static_cast<long long>(labelWidth) -
               static_cast<long long>(value.size()));
        Lit(value);
    }
    void Right(const char* label, const std::string& value) { Right(label, value, strlen(label)); }
    // atoi needs a terminator, which a completely filled field lacks; the copy made by FieldText
    // has one. An empty field reads as 0, which is not contingency.
    bool Contingency() const { return atoi(FieldText(c_.tpEmis).c_str()) == 9; }
    std::string FormattedKey() const {
        // The key is grouped afresh from chNFe, and the stored formatted text serves only when
        // chNFe does not have 44 characters.
        std::string k = FormatAccessKey(FieldText(c_.chNFe));
        return k.empty() ? FieldText(c_.chNFeFormatada) : k;
    }

    void Header() {
        Begin();
        const std::string cnpj = FieldText(c_.CNPJ);
        // Exactly 18 characters and the terminator: 12345678000199 becomes 12.345.678/0001-99. A
        // shorter CNPJ leaves its missing groups empty but keeps the punctuation.
        char formatted[19];
        FormatText(formatted, sizeof formatted, "%s.%s.%s/%s-%s", Piece(cnpj, 0, 2).c_str(),
                   Piece(cnpj, 2, 3).c_str(), Piece(cnpj, 5, 3).c_str(), Piece(cnpj, 8, 4).c_str(),
                   Piece(cnpj, 12, 2).c_str());
        Lit("<ce>CNPJ: ");
        Data(std::string(formatted) + " " + FieldText(c_.xNome));
        Lit("\n</ce><ce>");
        Data(FieldText(c_.xLgr) + ", " + FieldText(c_.nro) + ", " + FieldText(c_.xBairro) + ", " +
             FieldText(c_.xMun) + ", " + FieldText(c_.UF));
        Lit("\n</ce>");
        Lit(layout_ == 6 ? "<ce>Documento Auxiliar da Nota Fiscal de Consumidor Eletr\xF4nica</ce>"
                         : "<ce>Documento Auxiliar da Nota Fiscal\nde Consumidor Eletr\xF4nica</ce>");
        // The bold tag opened here is closed by the text of kBannerTop, so the two must be changed
        // together.
        if (Contingency()) {
            Lit("\n<da><b>");
            Lit(kBannerTop[layout_]);
            Lit(kBannerBottom[layout_]);
            Lit("</da>");
        }
        End();
    }

    void ItemLine(const std::string& line) {
        // The line break goes before each line but the first of a block, so a block never ends
        // with an empty line.
        if (!first_) Lit("\n");
        first_ = false;
        Data(line);
    }
    void FormattedLine(const std::string& code, const std::string& description, const std::string& q,
                       const std::string& u, const std::string& up, const std::string& t) {
        char line[71] = {0};
        core_.vFormatLine(code.c_str(), description.c_str(), q.c_str(), u.c_str(), up.c_str(), t.c_str(),
                          LayoutColumns(layout_), width_, line);
        ItemLine(line);
    }

    void Items() {
        Begin();
        Lit("<b>");
        Lit(kItemHeader[layout_]);
        // The item header carries no break of its own, and first_ suppresses the one before the
        // first item line.
        first_ = true;
        const size_t w = static_cast<size_t>(width_);
        // Items are numbered from 1, and the record's own count is capped so that the loop stays
        // inside det.
        const int last = sale_.nUltimoItem < NFCE_MAX_ITEM ? sale_.nUltimoItem : NFCE_MAX_ITEM;
        for (int i = 1; i <= last; ++i) {
            const ST_NFCE_ITEM& item = sale_.det[i];
            // A zero unit price marks a slot emptied by a cancel. The slot stays in the table but
            // takes no line.
            if (item.vUnCom == 0) continue;
            // The size is tested between items, so an item is never split over two blocks. The
            // block that continues the list starts without the bold column header, and first_ is
            // set again for its first line.
            if (text_.size() > kReceiptFlushAt) {
                End(true);
                Begin();
                first_ = true;
            }
            const std::string q = Quantity(item.qCom), up = Money(item.vUnCom), t = Money(item.vProd);
            const std::string code = FieldText(item.cProd), d = FieldText(item.xProd), u = FieldText(item.uCom);
            const size_t numbers = q.size() + u.size() + up.size() + t.size();
            // a short code still takes the columns up to the code's end
            const size_t codeColumns = code.size() < 6 ? 6 : code.size();
            // One line is enough when code, description and the four number texts leave at least
            // five columns free. With w at 48, a code of 3 counts as 6, so a description of 17 and
            // numbers of 20 make 43 and just fit.
            if (codeColumns + d.size() + numbers <= w - 5) {
                FormattedLine(code, d, q, u, up, t);
                continue;
            }
            size_t at = 0;
            // A code wider than the paper is printed in full-width pieces. Its last piece then
            // shares a line with the start of the description.
            while (code.size() - at > w) {
                ItemLine(code.substr(at, w));
                at += w;
            }
            std::string line = code.substr(at);
            size_t used = 0;
            if (line.size() < w) {
                // The blank is added only when there is room for it, so the subtraction that
                // follows cannot go below zero. With w at 48 and a code of 20, the description
                // gets 27 columns.
                line += ' ';
                used = std::min(w - line.size(), d.size());
                line += d.substr(0, used);
            }
            ItemLine(line);
            // the loop also ends when the description is used up
            while (used < d.size() && d.size() - used + numbers > w - 4) {
                // Full lines of description are printed until what remains fits beside the numbers
                // with four columns to spare.
                const size_t take = std::min(w, d.size() - used);
                ItemLine(d.substr(used, take));
                used += take;
            }
            // The rest of the description takes the place of the code, so the quantity and prices
            // land on the item's last line. When the description is used up, the line holds the
            // numbers alone.
            FormattedLine(d.substr(used), "", q, u, up, t);
        }
        End();
    }

    void Totals() {
        Begin();
        char count[16];
        FormatText(count, sizeof count, "%d", sale_.nItensAtivos);
        Right("Qtde. total de itens", count);
        Lit("\n");
        // Works back from the amount due to the value before discount and additions: vNF 9500 with
        // vDesc 1000 and vOutro 500 gives 10000. The 128-bit sum cannot overflow before Clamp.
        const __int128 gross = static_cast<__int128>(sale_.vNF) + sale_.vDesc - sale_.vOutro - sale_.vFrete -
                               sale_.vSeg;
        Right("Valor total R$", Money(Clamp(gross)));
        Lit("\n");
        const struct {
            const char* label;
            long long value;
        } extra[] = {{"Desconto R$", sale_.vDesc},
                     {"Acr\xE9scimo R$", sale_.vOutro},
                     {"Frete R$", sale_.vFrete},
                     {"Seguro R$", sale_.vSeg}};
        bool any = false;
        for (const auto& e : extra) {
            if (e.value <= 0) continue;
            any = true;
            Right(e.label, Money(e.value));
            Lit("\n");
        }
        // Without a discount or an addition the amount due equals the total above, so the line is
        // left out.
        if (any) {
            // 16 is the width of the visible label; strlen would count the three characters of the
            // bold tag as columns.
            Right("<b>Valor a Pagar R$", Money(sale_.vNF), 16);
            Lit("</b>\n");
        }
        Lit(kPaymentHeader[layout_]);
        const int n = sale_.nPagamentos < 0 ? 0 : std::min(sale_.nPagamentos, NFCE_MAX_PAGAMENTOS);
        __int128 paid = 0;
        for (int k = 0; k < n; ++k) {
            const ST_NFCE_PAGAMENTO& p = sale_.detPag[k];
            // A reversal can leave a payment entry at zero, and such an entry is not printed.
            if (p.vPag <= 0) continue;
            Lit("\n");
            Right(PaymentName(atoi(FieldText(p.tPag).c_str())), Money(p.vPag));
            paid += p.vPag;
        }
        long long change = 0;
        // Change stored in the record wins, vTroco before vTrocoPagamento. Entries added by
        // dwNFCEAdicionaPagamento never exceed the amount due, so the subtraction serves records
        // whose entries hold the full sum handed over.
        if (sale_.vTroco > 0) {
            change = sale_.vTroco;
        } else if (sale_.vTrocoPagamento > 0) {
            change = sale_.vTrocoPagamento;
        } else if (paid > sale_.vNF) {
            change = Clamp(paid - sale_.vNF);
        }
        if (change > 0) {
            Lit("\n");
            Right("Troco R$", Money(change));
        }
        End();
    }

    void Key() {
        Begin();
        Lit("<b><ce>Consulte pela Chave de Acesso em</ce></b>\n<ce>");
        Data(sale_.urlChave[0] != '\0' ? FieldText(sale_.urlChave) : FieldText(c_.UrlFisco));
        Lit("</ce>\n<ce>");
        Data(FormattedKey());
        Lit("</ce>");
        End();
    }

    // Writes into the block that Qr has open, so it must not call Begin or End.
    void Consumer() {
        const ST_NFCE_DEST& d = sale_.dest;
        const std::string doc = FieldText(d.CNPJCPF);
        if (doc.empty()) {
            Lit("CONSUMIDOR N\xC3O IDENTIFICADO");
            return;
        }
        size_t digits = 0;
        // Digits are counted because a punctuated CPF is as long as a plain CNPJ: 123.456.789-09
        // has 14 characters but 11 digits, and is labelled CPF.
        for (char ch : doc) digits += ch >= '0' && ch <= '9';
        Lit(d.indCPF == 1 || digits <= 11 ? "CONSUMIDOR CPF: " : "CONSUMIDOR CNPJ: ");
        std::string s = doc;
        if (d.xNome[0] != '\0') s += " - " + FieldText(d.xNome);
        for (const std::string& part :
             {FieldText(d.xLgr), FieldText(d.nro), FieldText(d.xBairro), FieldText(d.xMun), FieldText(d.UF)})
            if (!part.empty()) s += ", " + part;
        if (d.CEP[0] != '\0') s += ", CEP: " + FieldText(d.CEP);
        if (d.fone[0] != '\0') s += ", " + FieldText(d.fone);
        Data(s);
    }

    void Qr() {
        Begin();
        // Everything up to the closing tag is the text that accompanies the code: consumer, number
        // and series, then the authorisation or the contingency notice.
        Lit("<qrcode>");
        Data(FieldText(c_.qrCode));
        Lit("<lmodulo>5</lmodulo><texto_qrcode>");
        if (LayoutCondensed(layout_)) Lit("<c>");
        Lit("\n");
        Consumer();
        Lit("\n\n<b>NFC-e n\xB0 ");
        Data(FieldText(c_.nNF));
        Lit(" S\xE9rie:");
        Data(FieldText(c_.serie) + " " + FieldText(c_.dEmi) + " " + FieldText(c_.hEmi));
        Lit("</b>");
        if (Contingency()) {
            // Any copy number other than 1 is labelled as the establishment's.
            Lit(o_.via == 1 ? "\nVia Consumidor\n\n" : "\nVia Estabelecimento\n\n");
            Lit("<da><b>EMITIDA EM CONTING\xCANCIA</b>\n\nDeve ser autorizada em at\xE9 24 horas</da>");
        } else {
            Lit("\n\n<b>Protocolo de Autoriza\xE7\xE3o:</b> ");
            Data(FieldText(c_.nProt));
            Lit("\n<b>Data de autoriza\xE7\xE3o </b> ");
            Data(FieldText(c_.dhRecbto));
            if (atoi(FieldText(c_.tpAmb).c_str()) == 2)
                Lit("<b><ce>\n\nEMITIDA EM AMBIENTE DE HOMOLOGA\xC7\xC3O \x96 SEM VALOR FISCAL\n</ce></b>");
        }
        Lit("</texto_qrcode></qrcode>");
        End();
    }

    void Information() {
        if (c_.infCpl[0] == '\0') return;  // neither the tax text nor the message without it
        Begin();
        // A stored tax text replaces the computed sentence. In that sentence vTotTrib is in
        // hundredths, and the two-digit remainder prints 1205 as 12,05.
        if (sale_.textoLeiImposto[0] != '\0') {
            Data(FieldText(sale_.textoLeiImposto));
        } else if (sale_.vTotTrib > 0) {
            char tax[128];
            FormatText(tax, sizeof tax,
                       "Informa\xE7\xE3o dos Tributos Totais Incidentes (Lei Federal 12.741/2012) R$ %lld,%02lld",
                       static_cast<long long>(sale_.vTotTrib / 100), static_cast<long long>(sale_.vTotTrib % 100));
            Lit(tax);
        }
        Lit("\n");
        if (o_.messageTags)
            Lit(FieldText(c_.infCpl));
        else
            Data(FieldText(c_.infCpl));
        End();
    }

    void Cancellation() {
        Begin();
        const std::string dashes(static_cast<size_t>(width_), '-');
        Lit(dashes + "\n<ce>CANCELAMENTO NFC-e\n</ce>" + dashes + "\n");
        Lit("<b>CNPJ do Emitente:</b> ");
        Data(FieldText(c_.CNPJ));
        Lit("\n\nN\xFAmero da NFCe Cancelada: ");
        // Series and number are cut out of the access key itself: three characters from position
        // 22 and nine from position 25, counted from 0. A short key prints them empty.
        const std::string key = FieldText(c_.chNFe);
        Data(Piece(key, 25, 9));
        Lit("  S\xE9rie: ");
        Data(Piece(key, 22, 3));
        Lit("\n\n<ce><b>CHAVE DE ACESSO NFCe CANCELADA\n</b></ce><ce>");
        Data(FormattedKey());
        Lit("</ce>\n\n<ce>Protocolo de Autoriza\xE7\xE3o Cancelamento: ");
        Data(FieldText(c_.nProt));
        Lit("</ce>\n");
        if (o_.cut) Lit("<gui></gui>");
        End();
    }

    COrvanlink& core_;
    const ST_VENDA& sale_;
    const ST_NFCE_CONFIG& c_;
    const ReceiptOptions& o_;
    // Must stay declared before width_: members are initialised in declaration order, and the
    // width is computed from the layout.
    const int layout_;
    const int width_;
    std::string text_;
    bool first_ = true;
    std::vector<ReceiptBlock> blocks_;
};

}  // namespace

std::vector<ReceiptBlock> BuildNfceReceipt(COrvanlink& core, const ST_VENDA& sale, const ReceiptOptions& options) {
    return Builder(core, sale, options).Run();
}

std::string FormatAccessKey(const std::string& key) {
    if (key.size() != 44) return std::string();
    // 44 characters and ten blanks make 54. Only the length is checked, not that the characters
    // are digits.
    std::string out;
    for (size_t i = 0; i < 44; i += 4) {
        if (i > 0) out += ' ';
        out += key.substr(i, 4);
    }
    return out;
}

bool QrTextOverflows(const ST_NFCE_CONFIG& config) {
    return strnlen(config.qrCode, sizeof config.qrCode) == sizeof config.qrCode;
}

}  // namespace orvan

using namespace orvan;

// Fills the printable key from chNFe. On a null record or a key of another length it returns 0 and
// leaves the field as it was.
int COrvanlink::dwNFCeFormataChaveAcesso(ST_NFCE_CONFIG* config) {
    if (config == nullptr) return 0;
    const std::string formatted = FormatAccessKey(FieldText(config->chNFe));
    if (formatted.empty()) return 0;
    SetField(config->chNFeFormatada, formatted.c_str());
    return 1;
}

int COrvanlink::dwImprimeNFCE(ST_VENDA* sale, int via, bool items) {
    return iPrintNfce(sale, via, items, true);
}

// Prints one copy of the receipt and returns 1 only when every block was accepted. It also
// refreshes the formatted key in the caller's record.
int COrvanlink::iPrintNfce(ST_VENDA* sale, int via, bool items, bool messageTags) {
    if (sale == nullptr) return 0;
    if (QrTextOverflows(sale->config)) {
        vLogf("Texto do QR Code com mais de %zu caracteres: recibo recusado", sizeof sale->config.qrCode - 1);
        return 0;
    }
    dwNFCeFormataChaveAcesso(&sale->config);
    ReceiptOptions options;
    options.layout = dwNFCeObterModeloImpressora();
    options.via = via;
    options.items = items;
    options.cut = bGuilhotinaComprovantes;
    options.messageTags = messageTags;
    // Every block is sent even after a failed one; the receipt counts only
    // when all of them were.
    int printed = 1;
    for (const ReceiptBlock& block : BuildNfceReceipt(*this, *sale, options)) {
        if (block.syncBefore) vSincronizaImpressora();
        // Here 0 means success, the opposite of this class's methods that return 1.
        if (dwImprimeTextoTag(reinterpret_cast<const unsigned char*>(block.text.c_str())) != 0) printed = 0;
    }
    return printed;
}

int COrvanlink::dwNFCeReimprimir() {
    std::unique_ptr<ST_VENDA> sale = NewVenda();
    if (!sale || dwLerArquivoVenda(sale.get()) != 1) return 0;
    // an issued sale prints whatever its state; nothing is written
    if (sale->issuedMark == VENDA_NAO_EMITIDA) {
        const int accepted = iCheckSaleState(SaleOp::kReprint, sale->status);
        if (accepted != 1) return accepted;
    }
    // A contingency sale prints two copies, the establishment's first; the value returned is that
    // of the consumer's copy.
    if (sale->config.tpEmis[0] == '9') dwImprimeNFCE(sale.get(), 2, true);
    return dwImprimeNFCE(sale.get(), 1, true);
}

int COrvanlink::dwNFCeMensagemPromocional(const unsigned char* text) {
    const char* message = reinterpret_cast<const char*>(text);
    if (dwValidaString(message, 4096, 1, 0) != 1) return 0;
    std::unique_ptr<ST_VENDA> sale = NewVenda();
    if (!sale || dwLerArquivoVenda(sale.get()) != 1) return 0;
    const int accepted = iCheckSaleState(SaleOp::kMessage, sale->status);
    // A refused state goes back to the caller as its own code, so results other than 0 and 1 are
    // possible.
    if (accepted != 1) return accepted;
    // the document already went out without it
    if (sale->issuedMark != VENDA_NAO_EMITIDA) {
        vLog("Venda j\xE1 emitida: mensagem n\xE3o aceita");
        return sale->status;
    }
    // Replaces any earlier message. It reaches paper through the Information section, which is
    // skipped entirely while this field is empty.
    SetField(sale->config.infCpl, message);
    return dwGravarArquivoVenda(sale.get()) == 1 ? 1 : 0;
}

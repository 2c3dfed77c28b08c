// A whole sale of about fifty items, with discounts, surcharges, every kind of
// cancel, payments and reversals. The test keeps its own account of the sale,
// computed from the texts it sends with its own arithmetic, and after each
// step compares venda.bin with it at the file's own offsets, with the
// invariants: item counts, slot 0, cancelled slots, reserved bytes, and the
// bytes after each text's terminator.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/orvanlink.h"
#include "tests/support/files.h"
#include "tests/support/sale_image.h"

namespace {

namespace fs = std::filesystem;
using testsupport::FieldKind;
using testsupport::FieldLayout;
using testsupport::SaleImage;

COrvanlink& o = clsOrvanlink;

// The texts' digits as a number with `from` decimals, moved to `to`.
__int128 Scale(const std::string& text, int from, int to) {
    // Separators are skipped, so `from` alone places the decimal point: "1,500" with from 3 and to
    // 4 is read as 1500 and becomes 15000. A text without digits gives 0.
    __int128 v = 0;
    for (char c : text)
        if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
    for (; from < to; ++from) v *= 10;
    // Surplus decimals are cut, not rounded: 2999 with three decimals becomes 299 with two.
    for (; from > to; --from) v /= 10;
    return v;
}

// A default Item is also what a cancelled one turns into, so live == false goes with every field
// zero. Quantity has four decimals, money two, and pICMS is in hundredths of a percent or a
// negative letter code. The totals are computed on each call, so no change to a field can leave
// them stale.
struct Item {
    bool live = false;
    std::string code;
    int64_t qCom = 0, vUnCom = 0, vDesc = 0, vOutro = 0;
    int32_t pICMS = 0;
    // The product is cut to centavos before discount and surcharge are applied: 1.5000 x 2.99 is
    // 15000 * 299 / 10000 = 448.5, so 448. The 128-bit product keeps large quantities and prices
    // from overflowing before the division.
    int64_t vProd() const { return static_cast<int64_t>(__int128(qCom) * vUnCom / 10000) - vDesc + vOutro; }
    int64_t vICMS() const { return pICMS > 0 ? static_cast<int64_t>(__int128(vProd()) * pICMS / 10000) : 0; }
};

// One entry of the payment table. tPag keeps the text it was created with, so "03" and "3" are
// different texts here although the lookups treat them as one code.
struct Payment {
    std::string tPag, tBand;
    int64_t vPag = 0;
};

// The code is compared as a number, so "03" passes just as "3" does. A text without a leading
// number reads as 0 and is refused.
bool AcceptedCode(const std::string& code) {
    const int c = atoi(code.c_str());
    return (c >= 1 && c <= 5) || (c >= 10 && c <= 13) || c == 99;
}

// The sale as the test expects it.
struct Account {
    // -1 is an open sale without items, -2 one with items, -3 one being paid and -4 one fully
    // paid.
    int status = -1;
    // The index is the item number. Cancelled items keep their place, so size() - 1 is the last
    // number given out, whatever has been cancelled since.
    std::vector<Item> items = std::vector<Item>(1);  // slot 0 unused
    std::vector<Payment> pays;
    // vNF and vICMS stay 0 while items are sold and changed; the first accepted payment fills them
    // in.
    int64_t vNF = 0, vICMS = 0, vPago = 0, troco = 0;

    int Active() const {
        int n = 0;
        for (const Item& i : items) n += i.live;
        return n;
    }
    // Returns the result the library must give and changes the account only on success, as the
    // other operations here do. That lets a test ask for the expected result and move the account
    // in one call.
    int Sell(const std::string& code, const std::string& qty, int qdec, const std::string& price, int pdec,
             const std::string& icms) {
        Item it;
        it.live = true;
        it.code = code;
        it.qCom = static_cast<int64_t>(Scale(qty, qdec, 4));
        it.vUnCom = static_cast<int64_t>(Scale(price, pdec, 2));
        const char f = icms[0];
        it.pICMS = f == 'F' ? -1 : f == 'I' ? -2 : f == 'N' ? -3 : atoi(icms.c_str());
        // An item whose total is cut to 0 gets no number and leaves the status alone: 0.001 x 0.50
        // is 10 * 50 / 10000, which is 0.
        if (it.vProd() == 0) return -27;
        items.push_back(it);
        status = -2;
        return 1;
    }
    // The order of the checks decides the result when several apply: first the item (-9), then the
    // value (-12), then an earlier discount or surcharge (-10).
    int Discount(int n, int type, int mode, const std::string& value, int dec) {
        if (n < 1 || n >= int(items.size()) || !items[n].live) return -9;
        Item& it = items[n];
        const int64_t v = static_cast<int64_t>(Scale(value, dec, 2));
        int64_t amount = v;
        if (mode != 0) {
            // The limit is the current total, with any earlier surcharge or discount in it, and it
            // holds for surcharges too. An amount equal to the total is already refused.
            if (amount >= it.vProd()) return -12;
        } else {
            if (v > 9999) return -12;
            // In mode 0 the value is hundredths of a percent, at most 99.99 %: 1000 on an item of
            // 1000 centavos gives 1000 * 1000 / 10000 = 100.
            amount = static_cast<int64_t>(__int128(it.vProd()) * v / 10000);
        }
        int64_t& slot = type == 0 ? it.vDesc : it.vOutro;
        // Zero means "none given", so a percentage that was cut to 0 centavos does not block a
        // later one.
        if (slot != 0) return -10;
        slot = amount;
        return 1;
    }
    // n must be an existing index; unlike Discount, this does no range check, and neither do
    // Partial and CancelDiscount.
    int Cancel(int n) {
        if (!items[n].live) return -13;
        // The slot is emptied, not erased, because erasing would renumber the items after it.
        items[n] = Item();
        if (Active() == 0) status = -1;
        return 1;
    }
    // qty is the quantity that remains, not the one taken away. It must be below the present
    // quantity; 0 is accepted and leaves a live item with total 0.
    int Partial(int n, const std::string& qty, int dec) {
        Item& it = items[n];
        if (!it.live) return -13;
        if (it.vDesc > 0 || it.vOutro > 0) return -14;
        const int64_t q = static_cast<int64_t>(Scale(qty, dec, 4));
        if (q >= it.qCom) return -15;
        it.qCom = q;
        return 1;
    }
    int CancelDiscount(int n, int type) {
        // The change is tried on a copy, since removing a surcharge can push the total below zero:
        // 10.00 + 5.00 - 14.00 would become -4.00. The refusal then leaves the item as it was.
        Item changed = items[n];
        if (!changed.live) return -13;
        (type != 0 ? changed.vOutro : changed.vDesc) = 0;
        if (changed.vProd() < 0) return -12;
        items[n] = changed;
        return 1;
    }
    int Find(const std::string& code) const {
        // Returns the first entry with the same numeric code, whatever its brand. This is why a
        // card-less payment joins the earliest of several card entries.
        for (size_t k = 0; k < pays.size(); ++k)
            if (atoi(pays[k].tPag.c_str()) == atoi(code.c_str())) return int(k);
        return -1;
    }
    int Pay(const std::string& code, const std::string& value, const std::string& brand) {
        // The totals and the new status are worked out on a copy, so a refused first payment
        // leaves the account in -2 with both totals still 0.
        Account next = *this;
        if (next.status == -2) {
            next.vNF = next.vICMS = 0;
            for (const Item& i : next.items) {
                next.vNF += i.live ? i.vProd() : 0;
                // Each item's tax is cut to centavos before it is added, which can give less than
                // the tax on the summed total.
                next.vICMS += i.live ? i.vICMS() : 0;
            }
            next.status = -3;
        }
        if (!AcceptedCode(code)) return -16;
        int64_t amount = static_cast<int64_t>(Scale(value, 2, 2));
        if (next.vPago + amount > next.vNF) {
            // The part above the total becomes change and is taken off the amount, so vPago never
            // passes vNF. Paying 5000 on a total of 3000 records 3000 and gives 2000 back.
            next.troco = next.vPago + amount - next.vNF;
            amount -= next.troco;
        }
        // A payment with a brand opens its own entry even if the same code and brand are already
        // there.
        int k = brand.empty() ? next.Find(code) : -1;
        if (k < 0) {
            next.pays.push_back({code, brand, 0});
            k = int(next.pays.size()) - 1;
        }
        next.pays[k].vPag += amount;
        next.vPago += amount;
        if (next.vPago >= next.vNF) next.status = -4;
        *this = next;
        return 1;
    }
    int Reverse(const std::string& from, const std::string& to, const std::string& value) {
        if (!AcceptedCode(from) || !AcceptedCode(to)) return -16;
        const int s = Find(from);
        if (s < 0) return -16;
        const int64_t amount = static_cast<int64_t>(Scale(value, 2, 2));
        if (pays[s].vPag < amount) return -17;
        int t = Find(to);
        if (t < 0) {
            // A new target entry gets the code in its shortest form, "02" as "2", while Pay keeps
            // the text as it was given.
            pays.push_back({std::to_string(atoi(to.c_str())), "", 0});
            t = int(pays.size()) - 1;
        }
        // The amount only moves between entries, so vPago and the status stay as they are. An
        // entry emptied this way remains in the table.
        pays[s].vPag -= amount;
        pays[t].vPag += amount;
        return 1;
    }
};

// The caller must make sure that at + n lies inside b; CheckFile does so by asserting the file
// size first.
bool AllZero(const std::string& b, size_t at, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (b[at + i] != '\0') return false;
    return true;
}

// Every text field of a table at base: nothing but zeros after its terminator;
// every reserved range zero.
template <size_t N>
void CheckFields(const std::string& b, size_t base, const FieldLayout (&table)[N], const std::string& where) {
    for (const FieldLayout& f : table) {
        if (f.kind == FieldKind::kReserved) {
            EXPECT_TRUE(AllZero(b, base + f.offset, f.width)) << where << f.name;
        }
        if (f.kind != FieldKind::kText) continue;
        // The search stops at the field's width, so a text that fills its field completely shows
        // up as len == width and not as a read into the next field.
        const size_t len = strnlen(b.data() + base + f.offset, f.width);
        // A failed ASSERT leaves just this helper; the caller goes on with its own checks.
        ASSERT_LT(len, f.width) << where << f.name << " has no terminator";
        EXPECT_TRUE(AllZero(b, base + f.offset + len, f.width - len)) << where << f.name;
    }
}

void CheckFile(const Account& a) {
    // The file is read again on each call, so the comparison is with what was saved and not with
    // anything the library still holds in memory.
    const SaleImage s = SaleImage::FromFile();
    const std::string& b = s.bytes();
    ASSERT_EQ(b.size(), testsupport::kSaleSize);
    EXPECT_EQ(s.Get("status"), a.status);
    EXPECT_EQ(s.Get("nUltimoItem"), int(a.items.size()) - 1);
    EXPECT_EQ(s.Get("nItensAtivos"), a.Active());
    CheckFields(b, 0, testsupport::kSaleLayout, "");
    for (size_t n = 0; n < testsupport::kItemSlots; ++n) {
        const size_t at = testsupport::kItemBase + n * testsupport::kItemSize;
        // This covers slot 0, cancelled items and the slots never given out, since all of them
        // must be zero throughout. The assertion ends the check at the first bad slot.
        if (n >= a.items.size() || !a.items[n].live) {
            ASSERT_TRUE(AllZero(b, at, testsupport::kItemSize)) << "slot " << n << " must be empty";
            continue;
        }
        const Item& it = a.items[n];
        const int in = int(n);
        EXPECT_EQ(s.ItemText(in, "cProd"), it.code) << n;
        EXPECT_EQ(s.Item(in, "qCom"), it.qCom) << n;
        EXPECT_EQ(s.Item(in, "vUnCom"), it.vUnCom) << n;
        EXPECT_EQ(s.Item(in, "vDesc"), it.vDesc) << n;
        EXPECT_EQ(s.Item(in, "vOutro"), it.vOutro) << n;
        EXPECT_EQ(s.Item(in, "pICMS"), it.pICMS) << n;
        EXPECT_EQ(s.Item(in, "vProd"), it.vProd()) << n;
        EXPECT_EQ(s.Item(in, "vICMS"), it.vICMS()) << n;
        CheckFields(b, at, testsupport::kItemLayout, "item " + std::to_string(n) + " ");
    }
    ASSERT_EQ(s.Get("nPagamentos"), int64_t(a.pays.size()));
    int64_t sum = 0;
    for (size_t k = 0; k < testsupport::kPayments; ++k) {
        const size_t at = testsupport::kPaymentBase + k * testsupport::kPaymentSize;
        if (k >= a.pays.size()) {
            EXPECT_TRUE(AllZero(b, at, testsupport::kPaymentSize)) << "entry " << k;
            continue;
        }
        EXPECT_EQ(s.PayText(int(k), "tPag"), a.pays[k].tPag) << k;
        EXPECT_EQ(s.PayText(int(k), "tBand"), a.pays[k].tBand) << k;
        EXPECT_EQ(s.Pay(int(k), "vPag"), a.pays[k].vPag) << k;
        sum += s.Pay(int(k), "vPag");
        CheckFields(b, at, testsupport::kPaymentLayout, "entry " + std::to_string(k) + " ");
    }
    EXPECT_EQ(s.Get("vPago"), a.vPago);
    // Checked apart from vPago because a reversal changes two entries at once; an amount lost or
    // doubled there would show only in the sum.
    EXPECT_EQ(sum, a.vPago) << "the entries hold what was paid";
    EXPECT_EQ(s.Get("vTrocoPagamento"), a.troco);
    EXPECT_EQ(s.Get("vNF"), a.vNF);
    EXPECT_EQ(s.Get("vICMS"), a.vICMS);
    // The sale's own totals for these stay 0 even when items carry discounts or surcharges.
    for (const char* zero : {"vPIS", "vCOFINS", "vDesc", "vOutro"}) EXPECT_EQ(s.Get(zero), 0) << zero;
}

std::string Printf(const char* fmt, long long a, long long b) {
    char text[64];
    snprintf(text, sizeof text, fmt, a, b);
    return text;
}

// The sale file is found through the current directory, so each test moves into a directory of its
// own and goes back afterwards.
class SaleScript : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = fs::current_path();
        fs::current_path(dir_.path());
    }
    void TearDown() override { fs::current_path(old_); }
    testsupport::TempDir dir_;
    fs::path old_;
};

TEST_F(SaleScript, AFiftyItemSaleMatchesTheTestsOwnAccountAfterEveryStep) {
    // The seed is fixed and the generator's raw numbers are used, since the standard's
    // distributions may differ between libraries. Each draw shifts all later ones, so adding or
    // moving a call to below changes the rest of the script.
    std::mt19937 rng(2026);
    auto below = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    Account a;
    ASSERT_EQ(o.dwNFCeAbrir("12345678901", "Ana", "", "", "", "", "", "", ""), 1);
    CheckFile(a);

    const char* rates[] = {"F", "1800", "1200", "700", "0", "I", "N"};
    int sold = 0, unrecorded = 0;
    for (int step = 0; step < 52; ++step) {
        SCOPED_TRACE("sale " + std::to_string(step));
        const std::string code = "P" + std::to_string(step);
        // Each tenth sale is 0,001 of something that costs at most 0,50, which is cut to a total
        // of 0 and must be refused with -27.
        const int thousandths = step % 10 == 9 ? 1 : 1 + below(5000);
        const std::string qty = Printf("%lld,%03lld", thousandths / 1000, thousandths % 1000);
        const int centavos = 1 + below(step % 10 == 9 ? 50 : 100000);
        // Every fourth price carries a third decimal that is dropped.
        const bool third = step % 4 == 0;
        std::string price = Printf("%lld,%02lld", centavos / 100, centavos % 100);
        if (third) price += std::to_string(below(10));
        const char* icms = rates[below(7)];
        // The account moves first and its result is what the library is then held to; CheckFile
        // compares the two after both have moved.
        const int want = a.Sell(code, qty, 3, price, third ? 3 : 2, icms);
        ASSERT_EQ(o.dwNFCeVenderItemEX(code.c_str(), "Produto", qty.c_str(), "3", "UN", price.c_str(),
                                       third ? "3" : "2", icms, "", "", "", "", "", ""),
                  want);
        sold += want == 1;
        if (want == -27) ++unrecorded;
        CheckFile(a);
    }
    // Of the 52 steps five are meant to be refused, which leaves 47; the limit allows for two more
    // totals that happen to be cut to 0.
    ASSERT_GE(sold, 45) << "the script sells about fifty items";
    EXPECT_GE(unrecorded, 1) << "an item of total 0 is in the script";

    // Collects the results the script really reached. They depend on random amounts, so the check
    // further down shows that the refusals were exercised.
    std::set<int> seen;
    const int last = static_cast<int>(a.items.size()) - 1;
    for (int n = 1; n <= last; ++n) {
        SCOPED_TRACE("item " + std::to_string(n));
        const std::string ns = std::to_string(n);
        int want = 0;
        // The second call usually meets the discount just given and ends in -10.
        if (n % 7 == 0) {
            const std::string pct = std::to_string(below(10000));
            want = a.Discount(n, 0, 0, pct, 2);
            ASSERT_EQ(o.dwNFCEDescAcresItem(ns.c_str(), "0", "0", pct.c_str(), "2"), want);
            want = a.Discount(n, 0, 1, "1", 2);
            seen.insert(want);
            ASSERT_EQ(o.dwNFCEDescAcresItem(ns.c_str(), "0", "1", "1", "2"), want);
        }
        if (n % 5 == 0) {
            const std::string amount = std::to_string(below(20000));
            want = a.Discount(n, 1, 1, amount, 2);
            seen.insert(want);
            ASSERT_EQ(o.dwNFCEDescAcresItem(ns.c_str(), "1", "1", amount.c_str(), "2"), want);
        }
        if (n % 6 == 0) {
            const std::string amount = std::to_string(below(3000));
            want = a.Discount(n, 0, 1, amount, 2);
            seen.insert(want);
            ASSERT_EQ(o.dwNFCEDescAcresItem(ns.c_str(), "0", "1", amount.c_str(), "2"), want);
        }
        // Follows the discounts on purpose: items 18 and 36 may have received one a few lines
        // above, while others have none to remove, which is also a success.
        if (n % 9 == 0) {
            const int expected = a.CancelDiscount(n, 0);
            seen.insert(expected);
            ASSERT_EQ(o.dwNFCECancelaDescAcreItem(ns.c_str(), "0"), expected);
        }
        if (n % 10 == 0) {
            const int expected = a.CancelDiscount(n, 1);
            seen.insert(expected);
            ASSERT_EQ(o.dwNFCECancelaDescAcreItem(ns.c_str(), "1"), expected);
        }
        if (n % 4 == 1) {
            // Halving the stored quantity keeps it below the present one, so a live item is
            // refused only for a discount or surcharge, with -14.
            const std::string qty = std::to_string(a.items[n].qCom / 2);
            want = a.Partial(n, qty, 4);
            seen.insert(want);
            ASSERT_EQ(o.dwNFCECancelaItemParcial(ns.c_str(), qty.c_str(), "4"), want);
        }
        if (n % 13 == 0) {
            // Cancelling comes last in the round, so the earlier steps still find the item live.
            // Item 13, needed below, is cancelled here.
            const int expected = a.Cancel(n);
            seen.insert(expected);
            ASSERT_EQ(o.dwNFCECancelaItem(ns.c_str()), expected);
        }
        CheckFile(a);
    }
    // A cancelled item takes nothing more; an amount of the whole total is refused.
    const std::string whole = std::to_string(a.items[2].vProd());
    // The loop visits each item once and cancels last, so -9 and -13 come only from here. All
    // three calls are refused and change nothing, so the account can be asked again below.
    for (int want : {a.Discount(13, 0, 1, "1", 2), a.Partial(13, "1", 4), a.Discount(2, 0, 1, whole, 2)})
        seen.insert(want);
    ASSERT_EQ(o.dwNFCEDescAcresItem("13", "0", "1", "1", "2"), -9);
    ASSERT_EQ(o.dwNFCECancelaItemParcial("13", "1", "4"), -13);
    ASSERT_EQ(o.dwNFCEDescAcresItem("2", "0", "1", whole.c_str(), "2"), a.Discount(2, 0, 1, whole, 2));
    CheckFile(a);
    for (int refusal : {1, -9, -10, -12, -13, -14})
        EXPECT_TRUE(seen.count(refusal)) << "the script reaches result " << refusal;
    ASSERT_EQ(o.dwNFCECancelaItem(""), a.Cancel(last));
    // An empty number means the last number given out, not the last live item, so the second call
    // meets the item just cancelled.
    ASSERT_EQ(o.dwNFCECancelaItem(""), -13);
    CheckFile(a);

    // Payments: cash, two card entries of one code, card-less, reversals,
    // and the rest with change.
    auto pay = [&a](const std::string& code, int64_t centavos, const std::string& brand) {
        const std::string value = std::to_string(centavos);
        const int want = a.Pay(code, value, brand);
        ASSERT_EQ(o.dwNFCEPagamento(code.c_str(), value.c_str(), "2", brand.empty() ? "" : "1",
                                    brand.empty() ? "" : "12345678000199", brand.c_str(),
                                    brand.empty() ? "" : "AUT"),
                  want);
        CheckFile(a);
    };
    ASSERT_EQ(o.dwNFCEPagamento("6", "100", "2", "", "", "", ""), -16);
    pay("1", 1000, "");
    // The total can be read only now, because it is 0 until the first payment fixes it.
    const int64_t total = a.vNF;
    ASSERT_GT(total, 10000);
    pay("03", total / 5, "01");
    // "03" and "3" are one code, but each brand gets its own entry; the card-less 500 that follows
    // goes into the first of them.
    pay("3", total / 10, "02");
    pay("3", 500, "");
    pay("01", 700, "");
    ASSERT_EQ(o.dwNFCEEstornoPagamento("1", "4", "300", "2"), a.Reverse("1", "4", "300"));
    ASSERT_EQ(o.dwNFCEEstornoPagamento("3", "1", "200", "2"), a.Reverse("3", "1", "200"));
    ASSERT_EQ(o.dwNFCEEstornoPagamento("4", "1", "99999999", "2"), -17);
    CheckFile(a);
    ASSERT_EQ(a.status, -3);
    // The rest of the total plus 10.00, so that the change is exactly 1000 whatever total the
    // random sale reached.
    pay("1", total - a.vPago + 1000, "");
    EXPECT_EQ(a.status, -4);
    EXPECT_EQ(a.troco, 1000);
    EXPECT_EQ(o.dwNFCEEstornoPagamento("1", "2", "100", "2"), a.Reverse("1", "2", "100")) << "in any state";
    CheckFile(a);
}

}  // namespace

// Random sequences of sale operations with random texts. After each one the
// sale must read back, keep its counters and totals consistent, and a call
// that did not return 1 must not have replaced venda.bin.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/orvanlink.h"
#include "nfce/sale.h"
#include "nfce/sale_file.h"

namespace {

// The sale file lives in a folder of the fuzzer's own, in memory when it can.
void EnterOwnFolder() {
    // The folder is made once per process; later inputs run in it because the working directory
    // persists.
    static bool done = false;
    if (done) return;
    done = true;
    // mkdtemp writes the final name over the X's in this string. It is static so that the exit
    // handler, which captures nothing, can still reach it.
    static std::string folder =
        access("/dev/shm", W_OK) == 0 ? "/dev/shm/orvan-fuzz-XXXXXX" : "/tmp/orvan-fuzz-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr || chdir(folder.c_str()) != 0) abort();
    // Registered after folder is constructed, so it runs before that string is destroyed. The
    // error_code overload reports a failed removal without throwing.
    atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    });
}

// Which file venda.bin is: every save replaces it by a new one.
ino_t FileId() {
    // 0 stands for no file, so a refused call that finds none and leaves none compares equal.
    struct stat st;
    return stat("venda.bin", &st) == 0 ? st.st_ino : 0;
}

void Check(bool ok) {
    if (!ok) abort();
}

// Works on the sale as read back from disk, recomputing the amounts from their parts instead of
// trusting the stored totals.
void CheckInvariants() {
    std::unique_ptr<ST_VENDA> v = NewVenda();
    Check(clsOrvanlink.dwLerArquivoVenda(v.get()) == 1);
    int live = 0;
    for (int n = 0; n < NFCE_ITEM_SLOTS; ++n) {
        const ST_NFCE_ITEM& it = v->det[n];
        if (it.vUnCom == 0) {
            // An empty or cancelled slot is all zero.
            static const ST_NFCE_ITEM kEmpty = {};
            // Compares the whole record, so a single field left behind by a cancellation aborts
            // even if no total counts it.
            Check(memcmp(&it, &kEmpty, sizeof it) == 0);
            continue;
        }
        // Slot 0 is never live. Gaps below nUltimoItem are allowed; the live count is compared
        // separately with nItensAtivos.
        Check(n >= 1 && n <= v->nUltimoItem);
        ++live;
        int64_t gross = 0;
        Check(orvan::ItemGrossTotal(it.qCom, it.vUnCom, &gross));
        // vProd is net: a gross of 1000 with vDesc 100 and vOutro 50 must give 950.
        Check(it.vProd == gross - it.vDesc + it.vOutro);
        Check(it.vProd >= 0 && it.vProd <= orvan::kMaxSaleAmount);
        // The tax is taken on the net vProd, and an item without a rate must store 0.
        int64_t icms = 0;
        if (it.pICMS > 0) Check(orvan::ApplyRate(it.vProd, it.pICMS, &icms));
        Check(it.vICMS == icms);
    }
    Check(live == v->nItensAtivos);
    Check(v->status != VENDA_ITENS || live > 0);
    int64_t paid = 0;
    for (int k = 0; k < v->nPagamentos; ++k) paid += v->detPag[k].vPag;
    // Slots past the count must be cleared too, or a reversed payment could linger there unseen by
    // the sum.
    for (int k = v->nPagamentos; k < NFCE_MAX_PAGAMENTOS; ++k) Check(v->detPag[k].vPag == 0);
    Check(paid == v->vPago);
    // Equality belongs to the paid state: with vNF 1000, a vPago of 999 is still VENDA_PAGAMENTO,
    // while 1000 or 1200 is VENDA_PAGA.
    if (v->status == VENDA_PAGAMENTO) Check(v->vPago < v->vNF);
    if (v->status == VENDA_PAGA) Check(v->vPago >= v->vNF);
    Check(v->vNF >= 0 && v->vNF <= orvan::kMaxSaleAmount);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EnterOwnFolder();
    // Without this, the sale left by the previous input would carry over and a failure could not
    // be reproduced from its input alone.
    unlink("venda.bin");
    char state[4];
    clsOrvanlink.dwNFCeObterEstado(state);

    // Input: records of one operation byte followed by NUL-separated texts.
    std::vector<std::string> texts;
    size_t at = 0;
    // Takes the text up to the next NUL and steps over it. Once the input runs out it yields "",
    // so a truncated record still fills all its arguments.
    auto next = [&]() -> const char* {
        texts.emplace_back();
        while (at < size && data[at] != 0) texts.back().push_back(static_cast<char>(data[at++]));
        if (at < size) ++at;
        return texts.back().c_str();
    };
    COrvanlink& o = clsOrvanlink;
    for (int op = 0; op < 16 && at < size; ++op) {
        const uint8_t which = data[at++];
        texts.clear();
        // The pointers from next() point into these strings. Growing the vector would move them
        // and leave earlier arguments dangling, so the reserve must cover the largest case, now 11
        // texts.
        texts.reserve(16);
        const ino_t before = FileId();
        int rc = 0;
        // Item sales and payments own two values each, so they come up more often; a byte of 13
        // gives 1, an item sale.
        switch (which % 12) {
            case 0: {
                const char* a[11];
                for (auto& t : a) t = next();
                rc = o.dwNFCeAbrirEX(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], "", "");
                break;
            }
            case 1: case 2: {
                const char* a[8];
                for (auto& t : a) t = next();
                rc = o.dwNFCeVenderItemEX(a[0], "x", a[1], a[2], "UN", a[3], a[4], a[5], "", a[6], a[7], a[7], "",
                                          "");
                break;
            }
            case 3: {
                const char* a[5];
                for (auto& t : a) t = next();
                rc = o.dwNFCEDescAcresItem(a[0], a[1], a[2], a[3], a[4]);
                break;
            }
            case 4: rc = o.dwNFCECancelaItem(next()); break;
            case 5: {
                const char* a[3];
                for (auto& t : a) t = next();
                rc = o.dwNFCECancelaItemParcial(a[0], a[1], a[2]);
                break;
            }
            case 6: {
                const char* a[2];
                for (auto& t : a) t = next();
                rc = o.dwNFCECancelaDescAcreItem(a[0], a[1]);
                break;
            }
            case 7: case 8: {
                const char* a[7];
                for (auto& t : a) t = next();
                rc = o.dwNFCEPagamento(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
                break;
            }
            case 9: {
                const char* a[4];
                for (auto& t : a) t = next();
                rc = o.dwNFCEEstornoPagamento(a[0], a[1], a[2], a[3]);
                break;
            }
            case 10: {
                const char* a[10];
                for (auto& t : a) t = next();
                rc = o.dwNFCeDadosConsumidor(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
                break;
            }
            default: {
                const char* a[8];
                for (auto& t : a) t = next();
                rc = o.dwNFCeLeiImposto(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
                break;
            }
        }
        // Only this direction is checked: a call returning 1 may replace the file or leave it
        // alone.
        if (rc != 1) Check(FileId() == before);
        CheckInvariants();
    }
    return 0;
}

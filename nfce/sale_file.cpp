// venda.bin: the one module that reads and writes the sale file.
#include "nfce/sale_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/orvanlink.h"
#include "util/atomic_file.h"
#include "util/text.h"

using orvan::FormatText;

// Clears the whole field before looking at src, so src must not point into field: its text would
// be wiped before the copy.
bool SetRecordText(char* field, size_t width, const char* src) {
    memset(field, 0, width);
    // The zero width has to leave here, because width - 1 below would wrap to a huge copy length.
    if (src == nullptr || width == 0) return true;
    // strnlen stops at width, so an over-long src is not scanned further. With width 4, "abc"
    // gives n = 3 and is stored whole; "abcd" gives n = 4, so "abc" is stored and the result is
    // false.
    const size_t n = strnlen(src, width);
    const bool whole = n < width;
    memcpy(field, src, whole ? n : width - 1);
    return whole;
}

// new ST_VENDA leaves plain fields indeterminate, so the memset is what gives the record its
// start: status 0 (VENDA_FECHADA), no items, no payments.
std::unique_ptr<ST_VENDA> NewVenda() {
    std::unique_ptr<ST_VENDA> venda(new ST_VENDA);
    memset(venda.get(), 0, sizeof(ST_VENDA));
    return venda;
}

namespace {

// Accepted states per operation, bit (-status) set when accepted.
constexpr unsigned Accept(std::initializer_list<int> states) {
    // Negating the state gives the bit number: VENDA_ABERTA (-1) and VENDA_ITENS (-2) set bits 1
    // and 2, mask 6. A positive state would make the shift count negative, so only 0 and below may
    // be listed.
    unsigned mask = 0;
    for (int s : states) mask |= 1u << -s;
    return mask;
}

struct StateRule {
    SaleOp op;
    unsigned accepted;
};

// One row per SaleOp. An operation added to the enum without a row here is refused in every state.
constexpr StateRule kStateRules[] = {
    {SaleOp::kOpen, Accept({VENDA_FECHADA})},
    {SaleOp::kItemSale, Accept({VENDA_ABERTA, VENDA_ITENS})},
    {SaleOp::kItemChange, Accept({VENDA_ITENS})},
    {SaleOp::kPayment, Accept({VENDA_ITENS, VENDA_PAGAMENTO})},
    {SaleOp::kClose, Accept({VENDA_PAGA})},
    {SaleOp::kMessage, Accept({VENDA_ABERTA, VENDA_ITENS, VENDA_PAGAMENTO, VENDA_PAGA})},
    {SaleOp::kReprint, Accept({VENDA_FECHADA})},
    {SaleOp::kAnyState, Accept({VENDA_FECHADA, VENDA_ABERTA, VENDA_ITENS, VENDA_PAGAMENTO, VENDA_PAGA})},
};

}  // namespace

int iCheckSaleState(SaleOp op, int32_t status) {
    // The reader refuses other states; never report one as accepted.
    if (status > 0) return VENDA_FECHADA;
    // Also keeps the shift below within bits 0 to 4, the only ones the masks use.
    if (status < VENDA_PAGA) return status;
    // Example: kItemSale has mask 6. Status -2 tests bit 2 (4) and gives 1; status -3 tests bit 3
    // (8), finds it clear and gives -3.
    for (const StateRule& rule : kStateRules)
        if (rule.op == op) return (rule.accepted & (1u << -status)) ? 1 : status;
    return status;
}

namespace {

// Every text of the record ends in a NUL even when a file says otherwise.
template <size_t N>
void Terminate(char (&field)[N]) { field[N - 1] = '\0'; }

// Fields are named one by one, so a text added to the record needs its own entry here. A field
// filled to its last byte loses that byte. CSC is absent because the reader zeroes it whole.
void TerminateTexts(ST_VENDA* v) {
    ST_NFCE_DEST& d = v->dest;
    Terminate(d.CNPJCPF); Terminate(d.xNome); Terminate(d.xLgr); Terminate(d.nro);
    Terminate(d.xBairro); Terminate(d.cMun); Terminate(d.xMun); Terminate(d.UF);
    Terminate(d.CEP); Terminate(d.email); Terminate(d.fone);
    ST_NFCE_TRANSPORTA& t = v->transporta;
    Terminate(t.CNPJCPF); Terminate(t.xNome); Terminate(t.IE); Terminate(t.xEnder);
    Terminate(t.xMun); Terminate(t.UF);
    // Goes through all slots, not just those up to nUltimoItem, so leftover text in an unused slot
    // is bounded too.
    for (ST_NFCE_ITEM& i : v->det) {
        Terminate(i.cProd); Terminate(i.cEAN); Terminate(i.xProd); Terminate(i.uCom);
        Terminate(i.NCM); Terminate(i.CST); Terminate(i.CFOP); Terminate(i.CEST);
    }
    for (ST_NFCE_PAGAMENTO& p : v->detPag) {
        Terminate(p.tPag); Terminate(p.tpIntegra); Terminate(p.CNPJ); Terminate(p.tBand);
        Terminate(p.cAut);
    }
    Terminate(v->textoLeiImposto);
    Terminate(v->urlChave);
    ST_NFCE_CONFIG& c = v->config;
    Terminate(c.CST_DEFAULT); Terminate(c.PIS_DEFAULT); Terminate(c.COFINS_DEFAULT);
    Terminate(c.chNFe); Terminate(c.chNFeFormatada); Terminate(c.infCpl); Terminate(c.dEmi);
    // qrCode is left as stored: a field with no NUL marks a QR text too long
    // for it, which every print refuses rather than print it cut.
    Terminate(c.hEmi); Terminate(c.UrlFisco); Terminate(c.UrlFiscoQRCode);
    Terminate(c.nProt); Terminate(c.dhRecbto); Terminate(c.cStat); Terminate(c.xMotivo);
    Terminate(c.digVal); Terminate(c.cDest); Terminate(c.vNF); Terminate(c.vICMS);
    Terminate(c.cIdToken); Terminate(c.cUF); Terminate(c.cNF); Terminate(c.nNF);
    Terminate(c.natOp); Terminate(c.indPag); Terminate(c.mod); Terminate(c.serie);
    Terminate(c.tpNF); Terminate(c.idDest); Terminate(c.cMunFG); Terminate(c.tpImp);
    Terminate(c.tpEmis); Terminate(c.tpAmb); Terminate(c.cDV); Terminate(c.finNFe);
    Terminate(c.indFinal); Terminate(c.indPres); Terminate(c.verProc); Terminate(c.dhEmi);
    Terminate(c.CNPJ); Terminate(c.CPF); Terminate(c.xNome); Terminate(c.IE); Terminate(c.CRT);
    Terminate(c.xLgr); Terminate(c.nro); Terminate(c.xBairro); Terminate(c.cMun);
    Terminate(c.xMun); Terminate(c.UF); Terminate(c.CEP); Terminate(c.fone);
}

// The counters every operation relies on before it indexes a table.
bool CountersValid(const ST_VENDA* v) {
    // nUltimoItem is itself a slot index, so 1999 is the highest that fits the 2000 slots;
    // nPagamentos is a count, so 30 means a full table.
    return v->status <= VENDA_FECHADA && v->status >= VENDA_PAGA && v->nUltimoItem >= 0 &&
           v->nUltimoItem <= NFCE_MAX_ITEM && v->nItensAtivos >= 0 && v->nItensAtivos <= v->nUltimoItem &&
           v->nPagamentos >= 0 && v->nPagamentos <= NFCE_MAX_PAGAMENTOS;
}

// The image that goes to the file: reserved bytes and the CSC zero.
void CleanImage(ST_VENDA* v) {
    memset(v->reserved1, 0, sizeof v->reserved1);
    memset(v->reserved2, 0, sizeof v->reserved2);
    memset(v->reserved3, 0, sizeof v->reserved3);
    for (ST_NFCE_ITEM& i : v->det) {
        memset(i.reserved1, 0, sizeof i.reserved1);
        memset(i.reserved2, 0, sizeof i.reserved2);
    }
    memset(v->config.CSC, 0, sizeof v->config.CSC);
}

// Loops because read may deliver less than asked or be interrupted by a signal. Returns the bytes
// read, fewer than size if the file ends early, or -1 with errno set.
ssize_t ReadAll(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    size_t done = 0;
    while (done < size) {
        ssize_t n = read(fd, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace

// Returns 1 with a usable record, or 0 with venda zeroed. A zeroed record looks like a closed
// sale, so callers must test the result rather than the status.
int COrvanlink::dwLerArquivoVenda(ST_VENDA* venda) {
    memset(venda, 0, sizeof(ST_VENDA));
    char path[64];
    FormatText(path, sizeof path, "./%s", SALE_FILE_NAME);
    vLog("Fun\xE7\xE3o dwLerArquivoVenda");
    vLog("Caminho 01");
    vLog(path);

    // Non-blocking, so a FIFO in its place fails instead of hanging.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // No file yet counts as an empty sale: the zeroed record is written out and the write's
        // result becomes the result of the read.
        if (errno == ENOENT) return dwGravarArquivoVenda(venda);
        vLogf("Erro ao abrir %s: %s", path, strerror(errno));
        return 0;
    }
    struct stat st;
    // Checks the open descriptor, not the path, so the file examined is the one read below.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        vLogf("%s n\xE3o \xE9 um arquivo regular", path);
        close(fd);
        return 0;
    }
    if (st.st_size != static_cast<off_t>(sizeof(ST_VENDA))) {
        vLogf("Tamanho de %s inv\xE1lido: %lld bytes", path, static_cast<long long>(st.st_size));
        close(fd);
        return 0;
    }
    const ssize_t n = ReadAll(fd, venda, sizeof(ST_VENDA));
    // close may overwrite errno, so it is saved for the log line.
    const int readErrno = errno;
    close(fd);
    if (n != static_cast<ssize_t>(sizeof(ST_VENDA))) {
        vLogf("Erro ao ler %s: %s", path, n < 0 ? strerror(readErrno) : "arquivo incompleto");
        // Drops the bytes of a partial read so no half-filled record reaches the caller.
        memset(venda, 0, sizeof(ST_VENDA));
        return 0;
    }
    if (!CountersValid(venda)) {
        // The literal is split after \xFA because a hex escape takes in every hex digit that
        // follows, and the d of "do" is one.
        vLogf("Conte\xFA" "do de %s inv\xE1lido: status %d, itens %d de %d, pagamentos %d", path,
              venda->status, venda->nItensAtivos, venda->nUltimoItem, venda->nPagamentos);
        memset(venda, 0, sizeof(ST_VENDA));
        return 0;
    }
    TerminateTexts(venda);
    // A file written before the CSC was kept out of it.
    memset(venda->config.CSC, 0, sizeof venda->config.CSC);
    return 1;
}

int COrvanlink::dwGravarArquivoVenda(const ST_VENDA* venda) {
    char path[64];
    FormatText(path, sizeof path, "./%s", SALE_FILE_NAME);
    vLog("Fun\xE7\xE3o dwGravarArquivoVenda");
    vLog("Caminho 01");
    vLog(path);

    // Works on a copy because CleanImage erases the CSC, which the caller's record must keep in
    // memory.
    std::unique_ptr<ST_VENDA> image(new ST_VENDA);
    memcpy(image.get(), venda, sizeof(ST_VENDA));
    CleanImage(image.get());
    if (!orvan::ReplaceFileAtomic(path, image.get(), sizeof(ST_VENDA))) {
        vLogf("Erro ao gravar %s: %s", path, strerror(errno));
        return 0;
    }
    return 1;
}

// The record in memory is zeroed even when the write fails and 0 is returned.
int COrvanlink::dwZerarArquivoVenda(ST_VENDA* venda) {
    memset(venda, 0, sizeof(ST_VENDA));
    return dwGravarArquivoVenda(venda);
}

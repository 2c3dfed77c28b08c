// venda.bin: its byte layout as a file format, the reader's refusals, and an
// atomic save that survives a kill, a full disk and a read-only folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/orvanlink.h"
#include "nfce/sale_file.h"
#include "tests/support/files.h"
#include "tests/support/own_mount.h"
#include "tests/support/sale_folder.h"
#include "tests/support/sale_image.h"

namespace {

namespace fs = std::filesystem;
using testsupport::FieldKind;
using testsupport::FieldLayout;
using testsupport::InChild;
using testsupport::InOwnMount;
using testsupport::SaleImage;

// Where each field of the table lives in the record, by name.
using SaleAccessor = void* (*)(ST_VENDA&);
using IndexedAccessor = void* (*)(ST_VENDA&, int);
// The accessor returns a bare address, so whoever uses it must restore the type from the field's
// kind and width in the layout table. The lambdas below capture nothing, which is what lets them
// convert to plain function pointers.
struct NamedField { const char* name; SaleAccessor at; };
// Same idea with an index, used for the entries of det and detPag; the index is not checked here,
// so the caller must pass one inside the array.
struct NamedIndexedField { const char* name; IndexedAccessor at; };
// Each name is the key looked up in kSaleLayout, so it must be spelled as it is there. The offset
// comes from the layout table and the address from the compiler, and the tests below hold the two
// against each other.
const NamedField kSaleFields[] = {
    {"status", [](ST_VENDA& v) -> void* { return &v.status; }},
    {"dest.CNPJCPF", [](ST_VENDA& v) -> void* { return &v.dest.CNPJCPF; }},
    {"dest.xNome", [](ST_VENDA& v) -> void* { return &v.dest.xNome; }},
    {"dest.xLgr", [](ST_VENDA& v) -> void* { return &v.dest.xLgr; }},
    {"dest.nro", [](ST_VENDA& v) -> void* { return &v.dest.nro; }},
    {"dest.xBairro", [](ST_VENDA& v) -> void* { return &v.dest.xBairro; }},
    {"dest.cMun", [](ST_VENDA& v) -> void* { return &v.dest.cMun; }},
    {"dest.xMun", [](ST_VENDA& v) -> void* { return &v.dest.xMun; }},
    {"dest.UF", [](ST_VENDA& v) -> void* { return &v.dest.UF; }},
    {"dest.CEP", [](ST_VENDA& v) -> void* { return &v.dest.CEP; }},
    {"dest.email", [](ST_VENDA& v) -> void* { return &v.dest.email; }},
    {"dest.fone", [](ST_VENDA& v) -> void* { return &v.dest.fone; }},
    {"dest.indCPF", [](ST_VENDA& v) -> void* { return &v.dest.indCPF; }},
    {"transporta.CNPJCPF", [](ST_VENDA& v) -> void* { return &v.transporta.CNPJCPF; }},
    {"transporta.xNome", [](ST_VENDA& v) -> void* { return &v.transporta.xNome; }},
    {"transporta.IE", [](ST_VENDA& v) -> void* { return &v.transporta.IE; }},
    {"transporta.xEnder", [](ST_VENDA& v) -> void* { return &v.transporta.xEnder; }},
    {"transporta.xMun", [](ST_VENDA& v) -> void* { return &v.transporta.xMun; }},
    {"transporta.UF", [](ST_VENDA& v) -> void* { return &v.transporta.UF; }},
    {"nItensAtivos", [](ST_VENDA& v) -> void* { return &v.nItensAtivos; }},
    {"nUltimoItem", [](ST_VENDA& v) -> void* { return &v.nUltimoItem; }},
    {"nPagamentos", [](ST_VENDA& v) -> void* { return &v.nPagamentos; }},
    {"vPago", [](ST_VENDA& v) -> void* { return &v.vPago; }},
    {"vTrocoPagamento", [](ST_VENDA& v) -> void* { return &v.vTrocoPagamento; }},
    {"vNF", [](ST_VENDA& v) -> void* { return &v.vNF; }},
    {"vICMS", [](ST_VENDA& v) -> void* { return &v.vICMS; }},
    {"vPIS", [](ST_VENDA& v) -> void* { return &v.vPIS; }},
    {"vCOFINS", [](ST_VENDA& v) -> void* { return &v.vCOFINS; }},
    {"vDesc", [](ST_VENDA& v) -> void* { return &v.vDesc; }},
    {"vOutro", [](ST_VENDA& v) -> void* { return &v.vOutro; }},
    {"vFrete", [](ST_VENDA& v) -> void* { return &v.vFrete; }},
    {"vSeg", [](ST_VENDA& v) -> void* { return &v.vSeg; }},
    {"vTotTrib", [](ST_VENDA& v) -> void* { return &v.vTotTrib; }},
    {"vTroco", [](ST_VENDA& v) -> void* { return &v.vTroco; }},
    {"textoLeiImposto", [](ST_VENDA& v) -> void* { return &v.textoLeiImposto; }},
    {"urlChave", [](ST_VENDA& v) -> void* { return &v.urlChave; }},
    {"indCancelamento", [](ST_VENDA& v) -> void* { return &v.indCancelamento; }},
};
// Some names here, such as vNF and vICMS, also exist at the top level. AllFields puts "config."
// before these, so the two stay apart in failure traces and in comparisons by name.
const NamedField kConfigFields[] = {
    {"SimplesNacional", [](ST_VENDA& v) -> void* { return &v.config.SimplesNacional; }},
    {"CST_DEFAULT", [](ST_VENDA& v) -> void* { return &v.config.CST_DEFAULT; }},
    {"PIS_DEFAULT", [](ST_VENDA& v) -> void* { return &v.config.PIS_DEFAULT; }},
    {"COFINS_DEFAULT", [](ST_VENDA& v) -> void* { return &v.config.COFINS_DEFAULT; }},
    {"chNFe", [](ST_VENDA& v) -> void* { return &v.config.chNFe; }},
    {"chNFeFormatada", [](ST_VENDA& v) -> void* { return &v.config.chNFeFormatada; }},
    {"infCpl", [](ST_VENDA& v) -> void* { return &v.config.infCpl; }},
    {"dEmi", [](ST_VENDA& v) -> void* { return &v.config.dEmi; }},
    {"hEmi", [](ST_VENDA& v) -> void* { return &v.config.hEmi; }},
    {"UrlFisco", [](ST_VENDA& v) -> void* { return &v.config.UrlFisco; }},
    {"UrlFiscoQRCode", [](ST_VENDA& v) -> void* { return &v.config.UrlFiscoQRCode; }},
    {"qrCode", [](ST_VENDA& v) -> void* { return &v.config.qrCode; }},
    {"nProt", [](ST_VENDA& v) -> void* { return &v.config.nProt; }},
    {"dhRecbto", [](ST_VENDA& v) -> void* { return &v.config.dhRecbto; }},
    {"cStat", [](ST_VENDA& v) -> void* { return &v.config.cStat; }},
    {"xMotivo", [](ST_VENDA& v) -> void* { return &v.config.xMotivo; }},
    {"digVal", [](ST_VENDA& v) -> void* { return &v.config.digVal; }},
    {"cDest", [](ST_VENDA& v) -> void* { return &v.config.cDest; }},
    {"vNF", [](ST_VENDA& v) -> void* { return &v.config.vNF; }},
    {"vICMS", [](ST_VENDA& v) -> void* { return &v.config.vICMS; }},
    {"CSC", [](ST_VENDA& v) -> void* { return &v.config.CSC; }},
    {"cIdToken", [](ST_VENDA& v) -> void* { return &v.config.cIdToken; }},
    {"cUF", [](ST_VENDA& v) -> void* { return &v.config.cUF; }},
    {"cNF", [](ST_VENDA& v) -> void* { return &v.config.cNF; }},
    {"nNF", [](ST_VENDA& v) -> void* { return &v.config.nNF; }},
    {"natOp", [](ST_VENDA& v) -> void* { return &v.config.natOp; }},
    {"indPag", [](ST_VENDA& v) -> void* { return &v.config.indPag; }},
    {"mod", [](ST_VENDA& v) -> void* { return &v.config.mod; }},
    {"serie", [](ST_VENDA& v) -> void* { return &v.config.serie; }},
    {"tpNF", [](ST_VENDA& v) -> void* { return &v.config.tpNF; }},
    {"idDest", [](ST_VENDA& v) -> void* { return &v.config.idDest; }},
    {"cMunFG", [](ST_VENDA& v) -> void* { return &v.config.cMunFG; }},
    {"tpImp", [](ST_VENDA& v) -> void* { return &v.config.tpImp; }},
    {"tpEmis", [](ST_VENDA& v) -> void* { return &v.config.tpEmis; }},
    {"tpAmb", [](ST_VENDA& v) -> void* { return &v.config.tpAmb; }},
    {"cDV", [](ST_VENDA& v) -> void* { return &v.config.cDV; }},
    {"finNFe", [](ST_VENDA& v) -> void* { return &v.config.finNFe; }},
    {"indFinal", [](ST_VENDA& v) -> void* { return &v.config.indFinal; }},
    {"indPres", [](ST_VENDA& v) -> void* { return &v.config.indPres; }},
    {"verProc", [](ST_VENDA& v) -> void* { return &v.config.verProc; }},
    {"dhEmi", [](ST_VENDA& v) -> void* { return &v.config.dhEmi; }},
    {"CNPJ", [](ST_VENDA& v) -> void* { return &v.config.CNPJ; }},
    {"CPF", [](ST_VENDA& v) -> void* { return &v.config.CPF; }},
    {"xNome", [](ST_VENDA& v) -> void* { return &v.config.xNome; }},
    {"IE", [](ST_VENDA& v) -> void* { return &v.config.IE; }},
    {"CRT", [](ST_VENDA& v) -> void* { return &v.config.CRT; }},
    {"xLgr", [](ST_VENDA& v) -> void* { return &v.config.xLgr; }},
    {"nro", [](ST_VENDA& v) -> void* { return &v.config.nro; }},
    {"xBairro", [](ST_VENDA& v) -> void* { return &v.config.xBairro; }},
    {"cMun", [](ST_VENDA& v) -> void* { return &v.config.cMun; }},
    {"xMun", [](ST_VENDA& v) -> void* { return &v.config.xMun; }},
    {"UF", [](ST_VENDA& v) -> void* { return &v.config.UF; }},
    {"CEP", [](ST_VENDA& v) -> void* { return &v.config.CEP; }},
    {"fone", [](ST_VENDA& v) -> void* { return &v.config.fone; }},
};
// One row serves every item slot: AllFields binds the index later, so a new item field needs a
// single line here.
const NamedIndexedField kItemFields[] = {
    {"cProd", [](ST_VENDA& v, int i) -> void* { return &v.det[i].cProd; }},
    {"cEAN", [](ST_VENDA& v, int i) -> void* { return &v.det[i].cEAN; }},
    {"xProd", [](ST_VENDA& v, int i) -> void* { return &v.det[i].xProd; }},
    {"uCom", [](ST_VENDA& v, int i) -> void* { return &v.det[i].uCom; }},
    {"NCM", [](ST_VENDA& v, int i) -> void* { return &v.det[i].NCM; }},
    {"CST", [](ST_VENDA& v, int i) -> void* { return &v.det[i].CST; }},
    {"CFOP", [](ST_VENDA& v, int i) -> void* { return &v.det[i].CFOP; }},
    {"CEST", [](ST_VENDA& v, int i) -> void* { return &v.det[i].CEST; }},
    {"pICMS", [](ST_VENDA& v, int i) -> void* { return &v.det[i].pICMS; }},
    {"pPIS", [](ST_VENDA& v, int i) -> void* { return &v.det[i].pPIS; }},
    {"pCOFINS", [](ST_VENDA& v, int i) -> void* { return &v.det[i].pCOFINS; }},
    {"qCom", [](ST_VENDA& v, int i) -> void* { return &v.det[i].qCom; }},
    {"vUnCom", [](ST_VENDA& v, int i) -> void* { return &v.det[i].vUnCom; }},
    {"vDesc", [](ST_VENDA& v, int i) -> void* { return &v.det[i].vDesc; }},
    {"vOutro", [](ST_VENDA& v, int i) -> void* { return &v.det[i].vOutro; }},
    {"vProd", [](ST_VENDA& v, int i) -> void* { return &v.det[i].vProd; }},
    {"vICMS", [](ST_VENDA& v, int i) -> void* { return &v.det[i].vICMS; }},
};
// The index picks the payment entry and is bound in AllFields, as for the items.
const NamedIndexedField kPaymentFields[] = {
    {"tPag", [](ST_VENDA& v, int i) -> void* { return &v.detPag[i].tPag; }},
    {"tpIntegra", [](ST_VENDA& v, int i) -> void* { return &v.detPag[i].tpIntegra; }},
    {"CNPJ", [](ST_VENDA& v, int i) -> void* { return &v.detPag[i].CNPJ; }},
    {"tBand", [](ST_VENDA& v, int i) -> void* { return &v.detPag[i].tBand; }},
    {"cAut", [](ST_VENDA& v, int i) -> void* { return &v.detPag[i].cAut; }},
    {"vPag", [](ST_VENDA& v, int i) -> void* { return &v.detPag[i].vPag; }},
};

// One field of the file: where it is in the file and in the record.
struct FieldAt {
    // Prefixed name, such as "config.CSC" or "det1999.vProd". It is compared as well as printed:
    // NumberFor and both layout tests single out fields by it.
    std::string name;
    // Counted from the start of the file, with the base of the block already added, not from the
    // start of the item or payment.
    size_t offset;
    // For a text this includes the terminating zero, so a width of 61 holds 60 characters.
    size_t width;
    // Together with width it decides how the address is read and written: text, single byte,
    // 4-byte integer or 8-byte integer.
    FieldKind kind;
    // A std::function and not a plain pointer, because the item and payment entries carry their
    // slot number in the closure.
    std::function<void*(ST_VENDA&)> at;
};

// Every named field of the table: top level, the configuration, item slots
// 1 and 1999, payment entries 0 and 29.
std::vector<FieldAt> AllFields() {
    // The order of this list matters within a test: the position of a field is the seed of its
    // value, so the pass that fills and the pass that checks must walk the same list.
    std::vector<FieldAt> out;
    // Turns an offset relative to a block into one relative to the file, and joins the layout row
    // with the accessor that reaches the same field in memory.
    auto add = [&](const FieldLayout& f, size_t base, const std::string& prefix, std::function<void*(ST_VENDA&)> at) {
        out.push_back({prefix + f.name, base + f.offset, f.width, f.kind, std::move(at)});
    };
    for (const NamedField& n : kSaleFields)
        add(testsupport::FindField(testsupport::kSaleLayout, n.name), 0, "", n.at);
    for (const NamedField& n : kConfigFields)
        add(testsupport::FindField(testsupport::kConfigLayout, n.name), 0, "config.", n.at);
    // Slot 1 shows an error in the item size at its smallest, while slot 1999, the last one,
    // multiplies it: one byte too many per item would move its fields by 1999 bytes.
    for (int slot : {1, 1999})
        for (const NamedIndexedField& n : kItemFields)
            add(testsupport::FindField(testsupport::kItemLayout, n.name),
                testsupport::kItemBase + testsupport::kItemSize * slot, "det" + std::to_string(slot) + ".",
                [n, slot](ST_VENDA& v) { return n.at(v, slot); });
    // First and last of the 30 entries. The pointer row and the index are captured by value, since
    // the closures are called long after these loops have ended.
    for (int k : {0, 29})
        for (const NamedIndexedField& n : kPaymentFields)
            add(testsupport::FindField(testsupport::kPaymentLayout, n.name), testsupport::kPaymentBase +
                    testsupport::kPaymentSize * k, "pag" + std::to_string(k) + ".",
                [n, k](ST_VENDA& v) { return n.at(v, k); });
    return out;
}

// A distinct value for field i; the counters get values the reader accepts.
int64_t NumberFor(const FieldAt& f, size_t i) {
    // These four cannot take arbitrary numbers, because the reader refuses impossible states and
    // counters. The values chosen sit at the upper end: 1999 is the last item slot, 1998 active
    // items stay below it, and 30 payments fill the table.
    if (f.name == "status") return VENDA_PAGAMENTO;
    if (f.name == "nUltimoItem") return 1999;
    if (f.name == "nItensAtivos") return 1998;
    if (f.name == "nPagamentos") return 30;
    // For i = 2 an 8-byte field gets 3000000000002 and a 4-byte field 100002. The large values do
    // not fit in 32 bits, so a field cut to 4 bytes on its way would not compare equal.
    return f.kind == FieldKind::kInt64 ? 1000000000000LL * static_cast<int64_t>(i + 1) + static_cast<int64_t>(i)
                                       : 100000 + static_cast<int64_t>(i);
}
std::string TextFor(const FieldAt& f, size_t i) {
    // Fills the field to its last usable character, leaving one byte for the terminator. With
    // width 5 and i = 1 the result is "bBBB"; the letters repeat after 26 fields.
    std::string s(f.width - 1, static_cast<char>('A' + i % 26));
    // The lower-case first letter marks where the text begins, so a copy shifted by one byte shows
    // up even though the rest is one repeated letter.
    s[0] = static_cast<char>('a' + i % 26);
    return s;
}

// The tests work on "venda.bin" by relative path, so they depend on the fixture having made the
// sale folder the current one.
class SaleFileTest : public testsupport::InSaleFolder {
protected:
    std::string Log() const { return TempLog(); }
    // Plain substring search over the whole log: it tells that a text was logged, not when or how
    // often.
    static bool Has(const std::string& log, const std::string& line) { return log.find(line) != std::string::npos; }
    // The order of directory entries is unspecified, so use the result for its size or sort it
    // before comparing names.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
        return names;
    }

};

// Fills the record through the accessors, saves it, then looks at the raw file through the layout
// offsets. The reader is not involved, so a mistake shared by reader and writer cannot hide here.
TEST_F(SaleFileTest, EveryFieldIsSavedAtItsOffsetWithReservedBytesAndCscZero) {
    std::unique_ptr<ST_VENDA> v = NewVenda();
    memset(v.get(), 0xEE, sizeof(ST_VENDA));  // reserved bytes too: the writer must zero them
    const std::vector<FieldAt> fields = AllFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        const FieldAt& f = fields[i];
        void* p = f.at(*v);
        // The address carries no type, so the branch must match the member's real size; an 8-byte
        // store into a 4-byte field would overwrite its neighbour.
        if (f.kind == FieldKind::kText) SetRecordText(static_cast<char*>(p), f.width, TextFor(f, i).c_str());
        else if (f.kind == FieldKind::kByte) *static_cast<unsigned char*>(p) = 1;
        else if (f.width == 4) *static_cast<int32_t*>(p) = static_cast<int32_t>(NumberFor(f, i));
        else *static_cast<int64_t*>(p) = NumberFor(f, i);
    }
    // Replaces the generated text the loop has just put in this field, so it has to come after the
    // loop.
    SetField(v->config.CSC, "SEGREDO-CSC");
    ASSERT_EQ(clsOrvanlink.dwGravarArquivoVenda(v.get()), 1);
    // The writer must blank the CSC in what goes to disk and not in the record it was handed,
    // which is still needed after a save.
    EXPECT_STREQ(v->config.CSC, "SEGREDO-CSC") << "the caller's record keeps the CSC";

    const SaleImage file = SaleImage::FromFile();
    ASSERT_EQ(file.bytes().size(), testsupport::kSaleSize);
    for (size_t i = 0; i < fields.size(); ++i) {
        const FieldAt& f = fields[i];
        SCOPED_TRACE(f.name);
        if (f.name == "config.CSC") {
            // The full width is compared, not just the first byte: an empty string followed by
            // leftover characters would still give the CSC away.
            EXPECT_EQ(file.bytes().substr(f.offset, f.width), std::string(f.width, '\0'));
        } else if (f.kind == FieldKind::kText) {
            EXPECT_EQ(file.Text(f.offset, f.width), TextFor(f, i));
            // Text fills the field up to width - 1, so this last byte has to be the terminator.
            EXPECT_EQ(file.bytes()[f.offset + f.width - 1], '\0');
        } else if (f.kind == FieldKind::kByte) {
            EXPECT_EQ(file.bytes()[f.offset], 1);
        } else {
            EXPECT_EQ(file.Int(f.offset, f.width), NumberFor(f, i));
        }
    }
    // The record was flooded with 0xEE, so a zero found here was put there by the writer and not
    // inherited from the caller.
    auto zero = [&](size_t offset, size_t width) {
        EXPECT_EQ(file.bytes().substr(offset, width), std::string(width, '\0')) << "reserved at " << offset;
    };
    // The top-level reserved areas come from the layout table itself, so a reserved row added
    // there is checked without touching this test.
    for (const FieldLayout& f : testsupport::kSaleLayout) {
        if (f.kind != FieldKind::kReserved) continue;
        // The first of the last four bytes is the issued mark.
        if (f.offset == testsupport::kIssuedMarkOffset) zero(f.offset + 1, f.width - 1);
        else zero(f.offset, f.width);
    }
    // Covers the whole item table, including the slots AllFields never names; those still held
    // 0xEE in every byte when the record was saved.
    for (int slot = 0; slot < 2000; ++slot)
        for (const FieldLayout& f : testsupport::kItemLayout)
            if (f.kind == FieldKind::kReserved) zero(testsupport::kItemBase + 296 * slot + f.offset, f.width);
    // The mark was never set by name, so it still carries the fill value, which proves the writer
    // copies this byte instead of zeroing it along with the three after it.
    EXPECT_EQ(file.bytes()[testsupport::kIssuedMarkOffset], '\xEE') << "the issued mark is kept, not reserved";
}

// The opposite direction: the file is laid out by offset, read into a record, checked through the
// accessors and saved again.
TEST_F(SaleFileTest, AnImageBuiltFromTheTableReadsIntoTheRightFieldsAndSavesByteIdentical) {
    SaleImage image;
    const std::vector<FieldAt> fields = AllFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        const FieldAt& f = fields[i];
        // A CSC in the image would be dropped on the way through, and the final byte comparison
        // would then fail for a reason that has nothing to do with the layout.
        if (f.name == "config.CSC") continue;
        if (f.kind == FieldKind::kText) image.SetText(f.offset, f.width, TextFor(f, i));
        else if (f.kind == FieldKind::kByte) image.bytes()[f.offset] = 1;
        else image.SetInt(f.offset, f.width, NumberFor(f, i));
    }
    // Lies in the last four bytes, outside the named fields, so it has to be set by hand. The
    // reader must deliver it as VENDA_EMITIDA_AVANCADA.
    image.bytes()[testsupport::kIssuedMarkOffset] = 2;
    image.Save();

    std::unique_ptr<ST_VENDA> v = NewVenda();
    ASSERT_EQ(clsOrvanlink.dwLerArquivoVenda(v.get()), 1);
    for (size_t i = 0; i < fields.size(); ++i) {
        const FieldAt& f = fields[i];
        SCOPED_TRACE(f.name);
        void* p = f.at(*v);
        if (f.name == "config.CSC") EXPECT_STREQ(static_cast<char*>(p), "");
        else if (f.kind == FieldKind::kText) EXPECT_EQ(std::string(static_cast<char*>(p)), TextFor(f, i));
        else if (f.kind == FieldKind::kByte) EXPECT_EQ(*static_cast<unsigned char*>(p), 1);
        else if (f.width == 4) EXPECT_EQ(*static_cast<int32_t*>(p), NumberFor(f, i));
        else EXPECT_EQ(*static_cast<int64_t*>(p), NumberFor(f, i));
    }
    EXPECT_EQ(v->issuedMark, VENDA_EMITIDA_AVANCADA);

    ASSERT_EQ(clsOrvanlink.dwGravarArquivoVenda(v.get()), 1);
    // Compared inside EXPECT_TRUE so that a failure prints one line and not two images of 604872
    // bytes.
    EXPECT_TRUE(SaleImage::FromFile().bytes() == image.bytes()) << "round trip not byte-identical";
}

TEST_F(SaleFileTest, AMissingFileReadsAsStateZeroAndIsCreatedZeroed) {
    std::unique_ptr<ST_VENDA> v = NewVenda();
    // A state other than zero beforehand, so that the zero expected below must come from the
    // reader.
    v->status = VENDA_ITENS;
    ASSERT_EQ(clsOrvanlink.dwLerArquivoVenda(v.get()), 1);
    EXPECT_EQ(v->status, 0);
    // Reading has a side effect: when there is no file, a complete zeroed one is left behind, and
    // the call counts as a success.
    EXPECT_EQ(testsupport::ReadFile("venda.bin"), std::string(testsupport::kSaleSize, '\0'));
    const std::string log = Log();
    EXPECT_TRUE(Has(log, "Fun\xE7\xE3o dwLerArquivoVenda\n"));
    EXPECT_TRUE(Has(log, "Caminho 01\n"));
    EXPECT_TRUE(Has(log, "./venda.bin\n"));
    // The writer's own log line appears although only the reader was called, so the new file is
    // made through the normal save. The escapes are the Latin-1 bytes of the log text.
    EXPECT_TRUE(Has(log, "Fun\xE7\xE3o dwGravarArquivoVenda\n"));
}

TEST_F(SaleFileTest, TextsWithoutTerminatorAndAnOldCscAreMendedOnRead) {
    SaleImage image;
    // 61 characters fill the field with no room for a terminator. The reader must give up the last
    // one, hence the length of 60 below; without that, strlen would run on into the next field.
    memset(&image.bytes()[SaleImage::Offset("dest.xNome")], 'x', 61);
    // A file may still hold a CSC on disk; it must not reach the record.
    image.SetText(SaleImage::Offset("config.CSC"), 37, "CSC-DE-ARQUIVO-ANTIGO");
    image.Save();
    std::unique_ptr<ST_VENDA> v = NewVenda();
    ASSERT_EQ(clsOrvanlink.dwLerArquivoVenda(v.get()), 1);
    EXPECT_EQ(strlen(v->dest.xNome), 60u);
    EXPECT_STREQ(v->config.CSC, "");
}

// Files the reader refuses: 0, the file left as it was, never a fresh sale.
TEST_F(SaleFileTest, ImagesOfAnotherLengthOrWithImpossibleCountersAreRefused) {
    // spoil turns a valid image into a bad one and logged is the text the refusal must leave in
    // the log.
    struct Case {
        const char* name;
        std::function<void(SaleImage&)> spoil;
        const char* logged;
    };
    // The bad values lie just past the accepted ones: states run from 0 down to -4, the last item
    // index ends at 1999 and payments at 30. One byte too many gives 604873. The space in " 0
    // bytes" keeps it from matching the end of "100 bytes", logged by an earlier case.
    const Case cases[] = {
        {"short", [](SaleImage& i) { i.bytes().resize(100); }, "100 bytes"},
        {"long", [](SaleImage& i) { i.bytes().push_back('\0'); }, "604873 bytes"},
        {"empty", [](SaleImage& i) { i.bytes().clear(); }, " 0 bytes"},
        {"status 1", [](SaleImage& i) { i.Set("status", 1); }, "inv\xE1lido"},
        {"status -5", [](SaleImage& i) { i.Set("status", -5); }, "inv\xE1lido"},
        {"nUltimoItem 2000", [](SaleImage& i) { i.Set("nUltimoItem", 2000); }, "inv\xE1lido"},
        {"nUltimoItem -1", [](SaleImage& i) { i.Set("nUltimoItem", -1); }, "inv\xE1lido"},
        {"active above last", [](SaleImage& i) { i.Set("nUltimoItem", 3); i.Set("nItensAtivos", 4); }, "inv\xE1lido"},
        {"active -1", [](SaleImage& i) { i.Set("nItensAtivos", -1); }, "inv\xE1lido"},
        {"31 payments", [](SaleImage& i) { i.Set("nPagamentos", 31); }, "inv\xE1lido"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaleImage image;
        // A valid state and a name come first, so that the image has something to lose: a reader
        // that copied before checking would leave "Maria" in the record.
        image.Set("status", VENDA_ITENS);
        image.SetText(SaleImage::Offset("dest.xNome"), 61, "Maria");
        c.spoil(image);
        image.Save();
        std::unique_ptr<ST_VENDA> v = NewVenda();
        EXPECT_EQ(clsOrvanlink.dwLerArquivoVenda(v.get()), 0);
        EXPECT_EQ(v->status, 0);
        EXPECT_STREQ(v->dest.xNome, "") << "never half a sale";
        // A refused file must stay as it is. Treating it like a missing one would replace it by a
        // zeroed sale and lose what it held.
        EXPECT_TRUE(testsupport::ReadFile("venda.bin") == image.bytes());
        EXPECT_TRUE(Has(Log(), c.logged));
    }
}

TEST_F(SaleFileTest, ADirectoryOrFifoInPlaceOfTheFileFailsWithoutBlocking) {
    std::unique_ptr<ST_VENDA> v = NewVenda();
    // A directory can be neither read as an image nor replaced by renaming a file over it, so both
    // calls must report 0 and leave it in place.
    ASSERT_EQ(mkdir("venda.bin", 0700), 0);
    EXPECT_EQ(clsOrvanlink.dwLerArquivoVenda(v.get()), 0);
    EXPECT_EQ(clsOrvanlink.dwGravarArquivoVenda(v.get()), 0) << "rename onto a directory";
    EXPECT_TRUE(fs::is_directory("venda.bin"));
    ASSERT_EQ(rmdir("venda.bin"), 0);
    // Opening a FIFO for reading normally waits until someone opens it for writing. Nobody does
    // here, so a blocking open would hang the test instead of failing it.
    ASSERT_EQ(mkfifo("venda.bin", 0600), 0);
    EXPECT_EQ(clsOrvanlink.dwLerArquivoVenda(v.get()), 0);
    EXPECT_TRUE(fs::is_fifo("venda.bin"));
}

TEST_F(SaleFileTest, AReadFailingForWantOfDescriptorsIsAFailureAndLeavesTheSale) {
    SaleImage image;
    image.Set("status", VENDA_ITENS);
    image.Save();
    // Using up the descriptors would cripple the test runner too, so it happens in a child, which
    // reports by return code: 3 if the limit was not reached, 1 if the read did not fail.
    const int rc = InChild([] {
        std::vector<int> fds;
        for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;) fds.push_back(fd);
        // Makes sure that open stopped because this process ran out of descriptors; any other
        // error would test something else.
        if (errno != EMFILE) return 3;
        std::unique_ptr<ST_VENDA> v = NewVenda();
        const int r = clsOrvanlink.dwLerArquivoVenda(v.get());
        return r == 0 ? 0 : 1;
    });
    EXPECT_EQ(rc, 0);
    // Failing to open is not the same as the file being absent. If the reader confused the two, it
    // would take the sale for missing and could write a zeroed one over it.
    EXPECT_TRUE(SaleImage::FromFile().bytes() == image.bytes());
}

TEST_F(SaleFileTest, TheSaveKeepsTheModeOfTheFileItReplaces) {
    std::unique_ptr<ST_VENDA> v = NewVenda();
    ASSERT_EQ(clsOrvanlink.dwGravarArquivoVenda(v.get()), 1);
    // An atomic save puts a new file in place of the old one, and a new file has its own mode. The
    // writer therefore has to carry 0640 over.
    ASSERT_EQ(chmod("venda.bin", 0640), 0);
    v->status = VENDA_ABERTA;
    ASSERT_EQ(clsOrvanlink.dwGravarArquivoVenda(v.get()), 1);
    struct stat st;
    ASSERT_EQ(stat("venda.bin", &st), 0);
    // The mask drops the file type bits, which st_mode holds beside the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // A third entry would be a temporary file that the save did not rename or remove.
    EXPECT_EQ(Listing().size(), 2u) << "venda.bin and temp.txt only";
}

// The old sale, a save that cannot complete, the old file still whole.
int SaveFailsKeepingTheOldFile(const std::function<bool()>& spoil) {
    // Runs inside a child, so it answers with a number: 2 first save failed, 3 the spoiling
    // failed, 4 the second save claimed success, 5 the old bytes changed, 6 something was left in
    // the folder, 0 all as expected.
    std::unique_ptr<ST_VENDA> v = NewVenda();
    v->status = VENDA_ITENS;
    SetField(v->dest.xNome, "velha");
    if (clsOrvanlink.dwGravarArquivoVenda(v.get()) != 1) return 2;
    const std::string before = testsupport::ReadFile("venda.bin");
    // Must come after the first save, which needs a working disk, and before the second, which
    // must not have one.
    if (!spoil()) return 3;
    SetField(v->dest.xNome, "nova");
    if (clsOrvanlink.dwGravarArquivoVenda(v.get()) != 0) return 4;
    if (testsupport::ReadFile("venda.bin") != before) return 5;
    int entries = 0;
    // Counts what lies beside venda.bin in the current folder. The only entry allowed is "filler",
    // which exists just in the full-disk case.
    for (const auto& e : fs::directory_iterator(".")) entries += e.path().filename() == "venda.bin" ? 0 : 1;
    if (entries != (fs::exists("filler") ? 1 : 0)) return 6;  // no temporary file left
    return 0;
}

TEST_F(SaleFileTest, AFullDiskKeepsTheOldFileWhole) {
    fs::create_directory("mnt");
    const std::string mnt = (dir_.path() / "mnt").string();
    // Sends the log to the outer folder. Inside the small mount it would meet the full disk as
    // well, and its file would be counted as a leftover.
    clsOrvanlink.dwLog(0, dir_.str().c_str());
    const int rc = InOwnMount(mnt, [] {
        return SaveFailsKeepingTheOldFile([] {
            // Leave less room than one image.
            std::string block(64 * 1024, 'f');
            int fd = open("filler", O_WRONLY | O_CREAT, 0600);
            if (fd < 0) return false;
            // A write that only partly fits returns the shorter count and the loop goes on; it
            // ends when nothing more can be written.
            while (write(fd, block.data(), block.size()) > 0) {}
            close(fd);
            return true;
        });
    });
    // 77 stands for a mount that could not be set up and does not clash with the codes of the
    // helper, so a machine without that right skips the test instead of failing it.
    if (rc == 77) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(rc, 0);
}

TEST_F(SaleFileTest, AReadOnlyFolderKeepsTheOldFileWhole) {
    fs::create_directory("mnt");
    const std::string mnt = (dir_.path() / "mnt").string();
    clsOrvanlink.dwLog(0, dir_.str().c_str());
    const int rc = InOwnMount(mnt, [mnt] {
        // The remount changes only the flags of the mount that is already there, so source and
        // type can be null. The first sale is on it by then and stays readable.
        return SaveFailsKeepingTheOldFile(
            [mnt] { return mount(nullptr, mnt.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; });
    });
    if (rc == 77) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(rc, 0);
}

// A writer killed at any moment leaves one whole image: the old or the new.
TEST_F(SaleFileTest, AKilledWriterLeavesOneWholeImage) {
    clsOrvanlink.dwLog(0, dir_.str().c_str());
    std::unique_ptr<ST_VENDA> first = NewVenda();
    ASSERT_EQ(clsOrvanlink.dwGravarArquivoVenda(first.get()), 1);
    // Bytes the writer zeroes in every image.
    std::vector<bool> zeroed(sizeof(ST_VENDA), false);
    {
        std::unique_ptr<ST_VENDA> probe = NewVenda();
        // With a fill that is not zero, a zero byte in the saved file can only come from the
        // writer. This finds the reserved bytes and the CSC without repeating the layout here.
        memset(probe.get(), 0x5A, sizeof(ST_VENDA));
        ASSERT_EQ(clsOrvanlink.dwGravarArquivoVenda(probe.get()), 1);
        const std::string bytes = testsupport::ReadFile("venda.bin");
        for (size_t i = 0; i < bytes.size(); ++i) zeroed[i] = bytes[i] == '\0';
    }
    // The fixed seed repeats the same delays on each run; where the kill lands still depends on
    // the scheduler.
    std::mt19937 rng(12345);
    for (int round = 0; round < 200; ++round) {
        pid_t pid = fork();
        if (pid == 0) {
            std::unique_ptr<ST_VENDA> v = NewVenda();
            // Runs through 1 to 255 and back to 1, since 255 % 255 + 1 is 1. Zero is left out
            // because it could not be told from the bytes the writer blanks.
            for (unsigned value = 1;; value = value % 255 + 1) {
                // One value in every byte makes a mixture of two saves visible. Such a record has
                // counters the reader would refuse, which is why the file is checked raw.
                memset(v.get(), static_cast<int>(value), sizeof(ST_VENDA));
                clsOrvanlink.dwGravarArquivoVenda(v.get());
            }
        }
        usleep(std::uniform_int_distribution<int>(0, 3000)(rng));
        // SIGKILL cannot be caught, so the writer gets no chance to tidy up; the file has to be
        // whole at every instant.
        kill(pid, SIGKILL);
        // Waits until the child is really gone, so that no late rename can change the file while
        // it is being read.
        waitpid(pid, nullptr, 0);
        const std::string bytes = testsupport::ReadFile("venda.bin");
        ASSERT_EQ(bytes.size(), sizeof(ST_VENDA)) << "round " << round;
        // Byte 4 is taken as the fill value of the image, so it has to be one that the writer
        // copies from the record.
        const char value = bytes[4];
        if (value == '\0') {
            ASSERT_EQ(bytes, std::string(bytes.size(), '\0')) << "round " << round;
            continue;
        }
        // A blanked byte must be zero and any other must equal the fill value; a single byte from
        // another save means that two images were mixed. FAIL leaves the test at the first one.
        for (size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] != (zeroed[i] ? '\0' : value)) FAIL() << "mixed image at byte " << i << " in round " << round;
    }
}

TEST(SaleStates, EachOperationAcceptsItsStatesAndReturnsAnyOther) {
    struct Row {
        SaleOp op;
        std::vector<int> accepted;
    };
    // The full table of operations against states. A new operation needs a row here, and a new
    // state needs the loop below extended.
    const Row rows[] = {
        {SaleOp::kOpen, {0}},
        {SaleOp::kItemSale, {-1, -2}},
        {SaleOp::kItemChange, {-2}},
        {SaleOp::kPayment, {-2, -3}},
        {SaleOp::kClose, {-4}},
        {SaleOp::kMessage, {-1, -2, -3, -4}},
        {SaleOp::kReprint, {0}},
        {SaleOp::kAnyState, {0, -1, -2, -3, -4}},
    };
    for (const Row& r : rows) {
        for (int s = 0; s >= -4; --s) {
            const bool ok = std::find(r.accepted.begin(), r.accepted.end(), s) != r.accepted.end();
            // Acceptance is 1, which no state uses, as they are zero or negative. A refusal hands
            // back the state itself: kClose in -2 gives -2, and kItemSale in 0 gives 0, so a
            // caller must compare with 1 and not test for a negative.
            EXPECT_EQ(iCheckSaleState(r.op, s), ok ? 1 : s) << static_cast<int>(r.op) << " in " << s;
        }
    }
}

TEST(SaleRecordText, FieldsAreCutToWidthAndZeroFilled) {
    char field[6];
    // Old content in the whole field, so that the zeros after a short text must have been written
    // by SetField.
    memset(field, 'x', sizeof field);
    EXPECT_TRUE(SetField(field, "ab"));
    // Building both strings with an explicit length of 6 compares the bytes after the first zero
    // too, which a C string comparison would ignore.
    EXPECT_EQ(std::string(field, 6), std::string("ab\0\0\0\0", 6));
    // Five characters and the terminator fit in six bytes, so "abcdefgh" becomes "abcde". The
    // false result is how the caller learns that text was cut.
    EXPECT_FALSE(SetField(field, "abcdefgh"));
    EXPECT_EQ(std::string(field, 6), std::string("abcde\0", 6));
    // Null counts as an empty text: the field is cleared and, as nothing was cut, the result is
    // true.
    EXPECT_TRUE(SetField(field, nullptr));
    EXPECT_EQ(std::string(field, 6), std::string(6, '\0'));
}

}  // namespace

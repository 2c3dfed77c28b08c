// Byte layout of venda.bin, transcribed from the file format: the
// tests read and write the file through this table, never through the struct.
#pragma once

#include <cstddef>

namespace testsupport {

// The integer kinds are 4 and 8 bytes wide and kText is zero-padded text. kReserved marks filler
// bytes, and kTable a block whose inside has a table of its own: det is described by kItemLayout,
// detPag by kPaymentLayout and config by kConfigLayout.
enum class FieldKind { kInt32, kInt64, kText, kByte, kReserved, kTable };

// Within a table the rows leave no gap and do not overlap: each offset is the previous offset plus
// the previous width, as in 0 + 4 = 4 and 4 + 21 = 25. A changed width therefore moves every later
// row and the size constants below. Filler rows keep the 8-byte integers on multiples of 8: six
// bytes at 650 bring the next field to 656.
struct FieldLayout {
    // The key FindField compares. Dotted names such as "dest.UF" are stored whole, while the rows
    // of kConfigLayout are stored without the "config." that callers write. Only "reserved"
    // repeats inside a table.
    const char* name;
    // Counted from the start of the file in the sale and config tables, but from the start of one
    // slot or entry in the item and payment tables, where the base and n times the size must be
    // added.
    size_t offset;
    // Size in bytes. For a text it is the whole field, so it is also the most that can be stored
    // there.
    size_t width;
    // Describes the row only: SaleImage does not consult it, so the caller has to pick the integer
    // or the text accessor that fits.
    FieldKind kind;
};

// offsets in the file
inline constexpr FieldLayout kSaleLayout[] = {
    {"status", 0, 4, FieldKind::kInt32},
    {"dest.CNPJCPF", 4, 21, FieldKind::kText},
    {"dest.xNome", 25, 61, FieldKind::kText},
    {"dest.xLgr", 86, 61, FieldKind::kText},
    {"dest.nro", 147, 61, FieldKind::kText},
    {"dest.xBairro", 208, 61, FieldKind::kText},
    {"dest.cMun", 269, 8, FieldKind::kText},
    {"dest.xMun", 277, 61, FieldKind::kText},
    {"dest.UF", 338, 3, FieldKind::kText},
    {"dest.CEP", 341, 9, FieldKind::kText},
    {"dest.email", 350, 61, FieldKind::kText},
    {"dest.fone", 411, 16, FieldKind::kText},
    {"dest.indCPF", 427, 1, FieldKind::kByte},
    {"transporta.CNPJCPF", 428, 21, FieldKind::kText},
    {"transporta.xNome", 449, 61, FieldKind::kText},
    {"transporta.IE", 510, 15, FieldKind::kText},
    {"transporta.xEnder", 525, 61, FieldKind::kText},
    {"transporta.xMun", 586, 61, FieldKind::kText},
    {"transporta.UF", 647, 3, FieldKind::kText},
    {"reserved", 650, 6, FieldKind::kReserved},
    {"nItensAtivos", 656, 4, FieldKind::kInt32},
    {"nUltimoItem", 660, 4, FieldKind::kInt32},
    {"det", 664, 592000, FieldKind::kTable},
    {"nPagamentos", 592664, 4, FieldKind::kInt32},
    {"reserved", 592668, 4, FieldKind::kReserved},
    {"vPago", 592672, 8, FieldKind::kInt64},
    {"vTrocoPagamento", 592680, 8, FieldKind::kInt64},
    {"detPag", 592688, 1680, FieldKind::kTable},
    {"vNF", 594368, 8, FieldKind::kInt64},
    {"vICMS", 594376, 8, FieldKind::kInt64},
    {"vPIS", 594384, 8, FieldKind::kInt64},
    {"vCOFINS", 594392, 8, FieldKind::kInt64},
    {"vDesc", 594400, 8, FieldKind::kInt64},
    {"vOutro", 594408, 8, FieldKind::kInt64},
    {"vFrete", 594416, 8, FieldKind::kInt64},
    {"vSeg", 594424, 8, FieldKind::kInt64},
    {"vTotTrib", 594432, 8, FieldKind::kInt64},
    {"vTroco", 594440, 8, FieldKind::kInt64},
    {"textoLeiImposto", 594448, 257, FieldKind::kText},
    {"urlChave", 594705, 129, FieldKind::kText},
    {"config", 594834, 10033, FieldKind::kTable},
    {"indCancelamento", 604867, 1, FieldKind::kByte},
    {"reserved", 604868, 4, FieldKind::kReserved},
};

// offsets in the slot
inline constexpr FieldLayout kItemLayout[] = {
    {"cProd", 0, 61, FieldKind::kText},
    {"cEAN", 61, 15, FieldKind::kText},
    {"xProd", 76, 121, FieldKind::kText},
    {"uCom", 197, 7, FieldKind::kText},
    {"NCM", 204, 9, FieldKind::kText},
    {"CST", 213, 3, FieldKind::kText},
    {"CFOP", 216, 5, FieldKind::kText},
    {"CEST", 221, 8, FieldKind::kText},
    {"reserved", 229, 3, FieldKind::kReserved},
    {"pICMS", 232, 4, FieldKind::kInt32},
    {"pPIS", 236, 4, FieldKind::kInt32},
    {"pCOFINS", 240, 4, FieldKind::kInt32},
    {"reserved", 244, 4, FieldKind::kReserved},
    {"qCom", 248, 8, FieldKind::kInt64},
    {"vUnCom", 256, 8, FieldKind::kInt64},
    {"vDesc", 264, 8, FieldKind::kInt64},
    {"vOutro", 272, 8, FieldKind::kInt64},
    {"vProd", 280, 8, FieldKind::kInt64},
    {"vICMS", 288, 8, FieldKind::kInt64},
};

// offsets in the entry
inline constexpr FieldLayout kPaymentLayout[] = {
    {"tPag", 0, 4, FieldKind::kText},
    {"tpIntegra", 4, 2, FieldKind::kText},
    {"CNPJ", 6, 15, FieldKind::kText},
    {"tBand", 21, 3, FieldKind::kText},
    {"cAut", 24, 24, FieldKind::kText},
    {"vPag", 48, 8, FieldKind::kInt64},
};

// offsets in the file
inline constexpr FieldLayout kConfigLayout[] = {
    {"SimplesNacional", 594834, 1, FieldKind::kByte},
    {"CST_DEFAULT", 594835, 7, FieldKind::kText},
    {"PIS_DEFAULT", 594842, 7, FieldKind::kText},
    {"COFINS_DEFAULT", 594849, 7, FieldKind::kText},
    {"chNFe", 594856, 45, FieldKind::kText},
    {"chNFeFormatada", 594901, 56, FieldKind::kText},
    {"infCpl", 594957, 5001, FieldKind::kText},
    {"dEmi", 599958, 11, FieldKind::kText},
    {"hEmi", 599969, 9, FieldKind::kText},
    {"UrlFisco", 599978, 1025, FieldKind::kText},
    {"UrlFiscoQRCode", 601003, 1025, FieldKind::kText},
    {"qrCode", 602028, 1025, FieldKind::kText},
    {"nProt", 603053, 33, FieldKind::kText},
    {"dhRecbto", 603086, 33, FieldKind::kText},
    {"cStat", 603119, 33, FieldKind::kText},
    {"xMotivo", 603152, 1025, FieldKind::kText},
    {"digVal", 604177, 33, FieldKind::kText},
    {"cDest", 604210, 21, FieldKind::kText},
    {"vNF", 604231, 21, FieldKind::kText},
    {"vICMS", 604252, 21, FieldKind::kText},
    {"CSC", 604273, 37, FieldKind::kText},
    {"cIdToken", 604310, 7, FieldKind::kText},
    {"cUF", 604317, 3, FieldKind::kText},
    {"cNF", 604320, 9, FieldKind::kText},
    {"nNF", 604329, 10, FieldKind::kText},
    {"natOp", 604339, 61, FieldKind::kText},
    {"indPag", 604400, 2, FieldKind::kText},
    {"mod", 604402, 3, FieldKind::kText},
    {"serie", 604405, 4, FieldKind::kText},
    {"tpNF", 604409, 2, FieldKind::kText},
    {"idDest", 604411, 2, FieldKind::kText},
    {"cMunFG", 604413, 8, FieldKind::kText},
    {"tpImp", 604421, 2, FieldKind::kText},
    {"tpEmis", 604423, 2, FieldKind::kText},
    {"tpAmb", 604425, 2, FieldKind::kText},
    {"cDV", 604427, 2, FieldKind::kText},
    {"finNFe", 604429, 2, FieldKind::kText},
    {"indFinal", 604431, 2, FieldKind::kText},
    {"indPres", 604433, 2, FieldKind::kText},
    {"verProc", 604435, 21, FieldKind::kText},
    {"dhEmi", 604456, 26, FieldKind::kText},
    {"CNPJ", 604482, 15, FieldKind::kText},
    {"CPF", 604497, 12, FieldKind::kText},
    {"xNome", 604509, 61, FieldKind::kText},
    {"IE", 604570, 15, FieldKind::kText},
    {"CRT", 604585, 2, FieldKind::kText},
    {"xLgr", 604587, 61, FieldKind::kText},
    {"nro", 604648, 61, FieldKind::kText},
    {"xBairro", 604709, 61, FieldKind::kText},
    {"cMun", 604770, 8, FieldKind::kText},
    {"xMun", 604778, 61, FieldKind::kText},
    {"UF", 604839, 3, FieldKind::kText},
    {"CEP", 604842, 9, FieldKind::kText},
    {"fone", 604851, 16, FieldKind::kText},
};

// The end of the last row, 604868 + 4. A new SaleImage is this many zero bytes.
inline constexpr size_t kSaleSize = 604872;
// 664 + 296 * 2000 = 592664, exactly where nPagamentos starts. Slot numbers run from 0 to 1999; a
// larger one would land in the payment fields.
inline constexpr size_t kItemBase = 664, kItemSize = 296, kItemSlots = 2000;
// 56 * 30 = 1680, the width of the detPag row, and 592688 + 1680 = 594368 is where vNF starts.
// Valid entries are 0 to 29.
inline constexpr size_t kPaymentBase = 592688, kPaymentSize = 56, kPayments = 30;
// Points at the last reserved row, since the mark lives in bytes that were filler. It has to stay
// equal to kIssuedMark in nfce_closing.h, which states the same offset separately.
inline constexpr size_t kIssuedMarkOffset = 604868;
// Repeats the CSC row of kConfigLayout so that it can be used without a lookup by name; 604273 +
// 37 = 604310 is the next row. A change to the row must be made here too.
inline constexpr size_t kCscOffset = 604273, kCscWidth = 37;

}  // namespace testsupport

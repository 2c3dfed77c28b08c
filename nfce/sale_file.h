// The NFC-e sale record and its file venda.bin, the configuration record it
// embeds, the catalogue product, and the sale states. venda.bin is the raw
// image of ST_VENDA: a file format, so every size and offset is pinned below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>

constexpr const char* SALE_FILE_NAME = "venda.bin";
constexpr const char* PRODUCT_FILE_NAME = "produtos.xml";

// Item table: slot n holds item number n, slot 0 is never used.
constexpr int NFCE_ITEM_SLOTS = 2000;
constexpr int NFCE_MAX_ITEM = NFCE_ITEM_SLOTS - 1;  // a new item needs nUltimoItem below this
constexpr int NFCE_MAX_PAGAMENTOS = 30;

// Sale states (ST_VENDA::status).
constexpr int32_t VENDA_FECHADA = 0;      // no open sale: never opened, closed or abandoned
constexpr int32_t VENDA_ABERTA = -1;      // opened, no item
constexpr int32_t VENDA_ITENS = -2;       // at least one item sold
constexpr int32_t VENDA_PAGAMENTO = -3;   // payment begun, totals fixed
constexpr int32_t VENDA_PAGA = -4;        // vPago reached vNF

// ST_VENDA::issuedMark: once a back-end accepted the document it is never
// sent again and its content never changes (older files read 0).
constexpr unsigned char VENDA_NAO_EMITIDA = 0;
constexpr unsigned char VENDA_EMITIDA_SEM_AVANCO = 1;  // issued, series number not yet advanced
constexpr unsigned char VENDA_EMITIDA_AVANCADA = 2;    // issued and number advanced

struct ST_NFCE_ITEM {
    char cProd[61];
    char cEAN[15];
    char xProd[121];
    char uCom[7];
    char NCM[9];
    char CST[3];
    char CFOP[5];
    char CEST[8];
    char reserved1[3];
    int32_t pICMS;    // hundredths of a percent; -1 "F", -2 "I", -3 "N"
    int32_t pPIS;     // hundredths of a percent, or ten-thousandths of a real when CST is 3
    int32_t pCOFINS;  // as pPIS
    char reserved2[4];
    int64_t qCom;     // ten-thousandths
    int64_t vUnCom;   // centavos; 0 marks an empty or cancelled slot
    int64_t vDesc;
    int64_t vOutro;
    int64_t vProd;    // after discount and surcharge
    int64_t vICMS;
};

struct ST_NFCE_PAGAMENTO {
    char tPag[4];
    char tpIntegra[2];
    char CNPJ[15];
    char tBand[3];  // non-empty: an entry made with card data
    char cAut[24];
    int64_t vPag;
};

struct ST_NFCE_CONFIG {
    unsigned char SimplesNacional;  // byte 0 or 1
    char CST_DEFAULT[7];
    char PIS_DEFAULT[7];
    char COFINS_DEFAULT[7];
    char chNFe[45];
    char chNFeFormatada[56];
    char infCpl[5001];
    char dEmi[11];
    char hEmi[9];
    char UrlFisco[1025];
    char UrlFiscoQRCode[1025];
    char qrCode[1025];
    char nProt[33];
    char dhRecbto[33];
    char cStat[33];
    char xMotivo[1025];
    char digVal[33];
    char cDest[21];
    char vNF[21];
    char vICMS[21];
    char CSC[37];  // never written to venda.bin
    char cIdToken[7];
    char cUF[3];
    char cNF[9];
    char nNF[10];
    char natOp[61];
    char indPag[2];
    char mod[3];
    char serie[4];
    char tpNF[2];
    char idDest[2];
    char cMunFG[8];
    char tpImp[2];
    char tpEmis[2];
    char tpAmb[2];
    char cDV[2];
    char finNFe[2];
    char indFinal[2];
    char indPres[2];
    char verProc[21];
    char dhEmi[26];
    char CNPJ[15];
    char CPF[12];
    char xNome[61];
    char IE[15];
    char CRT[2];
    char xLgr[61];
    char nro[61];
    char xBairro[61];
    char cMun[8];
    char xMun[61];
    char UF[3];
    char CEP[9];
    char fone[16];
};

struct ST_NFCE_DEST {
    char CNPJCPF[21];
    char xNome[61];
    char xLgr[61];
    char nro[61];
    char xBairro[61];
    char cMun[8];
    char xMun[61];
    char UF[3];
    char CEP[9];
    char email[61];
    char fone[16];
    unsigned char indCPF;  // byte 0 or 1
};

struct ST_NFCE_TRANSPORTA {
    char CNPJCPF[21];
    char xNome[61];
    char IE[15];
    char xEnder[61];
    char xMun[61];
    char UF[3];
};

struct ST_VENDA {
    int32_t status;
    ST_NFCE_DEST dest;
    ST_NFCE_TRANSPORTA transporta;
    char reserved1[6];
    int32_t nItensAtivos;
    int32_t nUltimoItem;
    ST_NFCE_ITEM det[NFCE_ITEM_SLOTS];
    int32_t nPagamentos;
    char reserved2[4];
    int64_t vPago;
    int64_t vTrocoPagamento;
    ST_NFCE_PAGAMENTO detPag[NFCE_MAX_PAGAMENTOS];
    int64_t vNF;
    int64_t vICMS;
    int64_t vPIS;
    int64_t vCOFINS;
    int64_t vDesc;
    int64_t vOutro;
    int64_t vFrete;
    int64_t vSeg;
    int64_t vTotTrib;
    int64_t vTroco;
    char textoLeiImposto[257];
    char urlChave[129];
    ST_NFCE_CONFIG config;
    unsigned char indCancelamento;  // byte 0 or 1
    unsigned char issuedMark;       // VENDA_NAO_EMITIDA, VENDA_EMITIDA_SEM_AVANCO, VENDA_EMITIDA_AVANCADA
    char reserved3[3];
};

// Catalogue product (memory only). CODIGO is compared, never filled.
struct ST_NFCE_PRODUTO {
    char CODIGO[61];
    char EAN[15];
    char DESCRICAO[121];
    char NCM[9];
    char CST[3];
    char PIS[7];
    char COFINS[7];
    char COMBUSTIVEL[2];
};

// ---- layout of the file format
static_assert(sizeof(ST_NFCE_ITEM) == 296, "ST_NFCE_ITEM size");
static_assert(offsetof(ST_NFCE_ITEM, cProd) == 0, "cProd");
static_assert(offsetof(ST_NFCE_ITEM, cEAN) == 61, "cEAN");
static_assert(offsetof(ST_NFCE_ITEM, xProd) == 76, "xProd");
static_assert(offsetof(ST_NFCE_ITEM, uCom) == 197, "uCom");
static_assert(offsetof(ST_NFCE_ITEM, NCM) == 204, "NCM");
static_assert(offsetof(ST_NFCE_ITEM, CST) == 213, "CST");
static_assert(offsetof(ST_NFCE_ITEM, CFOP) == 216, "CFOP");
static_assert(offsetof(ST_NFCE_ITEM, CEST) == 221, "CEST");
static_assert(offsetof(ST_NFCE_ITEM, reserved1) == 229, "item reserved1");
static_assert(offsetof(ST_NFCE_ITEM, pICMS) == 232, "pICMS");
static_assert(offsetof(ST_NFCE_ITEM, pPIS) == 236, "pPIS");
static_assert(offsetof(ST_NFCE_ITEM, pCOFINS) == 240, "pCOFINS");
static_assert(offsetof(ST_NFCE_ITEM, reserved2) == 244, "item reserved2");
static_assert(offsetof(ST_NFCE_ITEM, qCom) == 248, "qCom");
static_assert(offsetof(ST_NFCE_ITEM, vUnCom) == 256, "vUnCom");
static_assert(offsetof(ST_NFCE_ITEM, vDesc) == 264, "item vDesc");
static_assert(offsetof(ST_NFCE_ITEM, vOutro) == 272, "item vOutro");
static_assert(offsetof(ST_NFCE_ITEM, vProd) == 280, "vProd");
static_assert(offsetof(ST_NFCE_ITEM, vICMS) == 288, "item vICMS");

static_assert(sizeof(ST_NFCE_PAGAMENTO) == 56, "ST_NFCE_PAGAMENTO size");
static_assert(offsetof(ST_NFCE_PAGAMENTO, tPag) == 0, "tPag");
static_assert(offsetof(ST_NFCE_PAGAMENTO, tpIntegra) == 4, "tpIntegra");
static_assert(offsetof(ST_NFCE_PAGAMENTO, CNPJ) == 6, "pagamento CNPJ");
static_assert(offsetof(ST_NFCE_PAGAMENTO, tBand) == 21, "tBand");
static_assert(offsetof(ST_NFCE_PAGAMENTO, cAut) == 24, "cAut");
static_assert(offsetof(ST_NFCE_PAGAMENTO, vPag) == 48, "vPag");

static_assert(sizeof(ST_NFCE_CONFIG) == 10033, "ST_NFCE_CONFIG size");
static_assert(offsetof(ST_NFCE_CONFIG, SimplesNacional) == 0, "SimplesNacional");
static_assert(offsetof(ST_NFCE_CONFIG, CST_DEFAULT) == 1, "CST_DEFAULT");
static_assert(offsetof(ST_NFCE_CONFIG, PIS_DEFAULT) == 8, "PIS_DEFAULT");
static_assert(offsetof(ST_NFCE_CONFIG, COFINS_DEFAULT) == 15, "COFINS_DEFAULT");
static_assert(offsetof(ST_NFCE_CONFIG, chNFe) == 22, "chNFe");
static_assert(offsetof(ST_NFCE_CONFIG, chNFeFormatada) == 67, "chNFeFormatada");
static_assert(offsetof(ST_NFCE_CONFIG, infCpl) == 123, "infCpl");
static_assert(offsetof(ST_NFCE_CONFIG, dEmi) == 5124, "dEmi");
static_assert(offsetof(ST_NFCE_CONFIG, hEmi) == 5135, "hEmi");
static_assert(offsetof(ST_NFCE_CONFIG, UrlFisco) == 5144, "UrlFisco");
static_assert(offsetof(ST_NFCE_CONFIG, UrlFiscoQRCode) == 6169, "UrlFiscoQRCode");
static_assert(offsetof(ST_NFCE_CONFIG, qrCode) == 7194, "qrCode");
static_assert(offsetof(ST_NFCE_CONFIG, nProt) == 8219, "nProt");
static_assert(offsetof(ST_NFCE_CONFIG, dhRecbto) == 8252, "dhRecbto");
static_assert(offsetof(ST_NFCE_CONFIG, cStat) == 8285, "cStat");
static_assert(offsetof(ST_NFCE_CONFIG, xMotivo) == 8318, "xMotivo");
static_assert(offsetof(ST_NFCE_CONFIG, digVal) == 9343, "digVal");
static_assert(offsetof(ST_NFCE_CONFIG, cDest) == 9376, "cDest");
static_assert(offsetof(ST_NFCE_CONFIG, vNF) == 9397, "config vNF");
static_assert(offsetof(ST_NFCE_CONFIG, vICMS) == 9418, "config vICMS");
static_assert(offsetof(ST_NFCE_CONFIG, CSC) == 9439, "CSC");
static_assert(offsetof(ST_NFCE_CONFIG, cIdToken) == 9476, "cIdToken");
static_assert(offsetof(ST_NFCE_CONFIG, cUF) == 9483, "cUF");
static_assert(offsetof(ST_NFCE_CONFIG, cNF) == 9486, "cNF");
static_assert(offsetof(ST_NFCE_CONFIG, nNF) == 9495, "nNF");
static_assert(offsetof(ST_NFCE_CONFIG, natOp) == 9505, "natOp");
static_assert(offsetof(ST_NFCE_CONFIG, indPag) == 9566, "indPag");
static_assert(offsetof(ST_NFCE_CONFIG, mod) == 9568, "mod");
static_assert(offsetof(ST_NFCE_CONFIG, serie) == 9571, "serie");
static_assert(offsetof(ST_NFCE_CONFIG, tpNF) == 9575, "tpNF");
static_assert(offsetof(ST_NFCE_CONFIG, idDest) == 9577, "idDest");
static_assert(offsetof(ST_NFCE_CONFIG, cMunFG) == 9579, "cMunFG");
static_assert(offsetof(ST_NFCE_CONFIG, tpImp) == 9587, "tpImp");
static_assert(offsetof(ST_NFCE_CONFIG, tpEmis) == 9589, "tpEmis");
static_assert(offsetof(ST_NFCE_CONFIG, tpAmb) == 9591, "tpAmb");
static_assert(offsetof(ST_NFCE_CONFIG, cDV) == 9593, "cDV");
static_assert(offsetof(ST_NFCE_CONFIG, finNFe) == 9595, "finNFe");
static_assert(offsetof(ST_NFCE_CONFIG, indFinal) == 9597, "indFinal");
static_assert(offsetof(ST_NFCE_CONFIG, indPres) == 9599, "indPres");
static_assert(offsetof(ST_NFCE_CONFIG, verProc) == 9601, "verProc");
static_assert(offsetof(ST_NFCE_CONFIG, dhEmi) == 9622, "dhEmi");
static_assert(offsetof(ST_NFCE_CONFIG, CNPJ) == 9648, "config CNPJ");
static_assert(offsetof(ST_NFCE_CONFIG, CPF) == 9663, "CPF");
static_assert(offsetof(ST_NFCE_CONFIG, xNome) == 9675, "config xNome");
static_assert(offsetof(ST_NFCE_CONFIG, IE) == 9736, "config IE");
static_assert(offsetof(ST_NFCE_CONFIG, CRT) == 9751, "CRT");
static_assert(offsetof(ST_NFCE_CONFIG, xLgr) == 9753, "config xLgr");
static_assert(offsetof(ST_NFCE_CONFIG, nro) == 9814, "config nro");
static_assert(offsetof(ST_NFCE_CONFIG, xBairro) == 9875, "config xBairro");
static_assert(offsetof(ST_NFCE_CONFIG, cMun) == 9936, "config cMun");
static_assert(offsetof(ST_NFCE_CONFIG, xMun) == 9944, "config xMun");
static_assert(offsetof(ST_NFCE_CONFIG, UF) == 10005, "config UF");
static_assert(offsetof(ST_NFCE_CONFIG, CEP) == 10008, "config CEP");
static_assert(offsetof(ST_NFCE_CONFIG, fone) == 10017, "config fone");

static_assert(sizeof(ST_VENDA) == 604872, "ST_VENDA size");
static_assert(offsetof(ST_VENDA, status) == 0, "status");
static_assert(offsetof(ST_VENDA, dest) + offsetof(ST_NFCE_DEST, CNPJCPF) == 4, "dest.CNPJCPF");
static_assert(offsetof(ST_VENDA, dest) + offsetof(ST_NFCE_DEST, xNome) == 25, "dest.xNome");
static_assert(offsetof(ST_VENDA, dest) + offsetof(ST_NFCE_DEST, xLgr) == 86, "dest.xLgr");
static_assert(offsetof(ST_VENDA, dest) + offsetof(ST_NFCE_DEST, nro) == 147, "dest.nro");
static_assert(offsetof(ST_VENDA, dest) + offsetof(ST_NFCE_DEST, xBairro) == 208, "dest.xBairro");
static_assert(offsetof(ST_VENDA, dest) + offsetof(ST_NFCE_DEST, cMun) == 269, "dest.cMun");
static_assert(offsetof(ST_VENDA, dest) + offsetof(ST_NFCE_DEST, xMun) == 277, "dest.xMun");
static_assert(offsetof(ST_VENDA, dest) + offsetof(ST_NFCE_DEST, UF) == 338, "dest.UF");
static_assert(offsetof(ST_VENDA, dest) + offsetof(ST_NFCE_DEST, CEP) == 341, "dest.CEP");
static_assert(offsetof(ST_VENDA, dest) + offsetof(ST_NFCE_DEST, email) == 350, "dest.email");
static_assert(offsetof(ST_VENDA, dest) + offsetof(ST_NFCE_DEST, fone) == 411, "dest.fone");
static_assert(offsetof(ST_VENDA, dest) + offsetof(ST_NFCE_DEST, indCPF) == 427, "dest.indCPF");
static_assert(offsetof(ST_VENDA, transporta) + offsetof(ST_NFCE_TRANSPORTA, CNPJCPF) == 428, "transporta.CNPJCPF");
static_assert(offsetof(ST_VENDA, transporta) + offsetof(ST_NFCE_TRANSPORTA, xNome) == 449, "transporta.xNome");
static_assert(offsetof(ST_VENDA, transporta) + offsetof(ST_NFCE_TRANSPORTA, IE) == 510, "transporta.IE");
static_assert(offsetof(ST_VENDA, transporta) + offsetof(ST_NFCE_TRANSPORTA, xEnder) == 525, "transporta.xEnder");
static_assert(offsetof(ST_VENDA, transporta) + offsetof(ST_NFCE_TRANSPORTA, xMun) == 586, "transporta.xMun");
static_assert(offsetof(ST_VENDA, transporta) + offsetof(ST_NFCE_TRANSPORTA, UF) == 647, "transporta.UF");
static_assert(offsetof(ST_VENDA, reserved1) == 650 && sizeof(ST_VENDA::reserved1) == 6, "reserved at 650");
static_assert(offsetof(ST_VENDA, nItensAtivos) == 656, "nItensAtivos");
static_assert(offsetof(ST_VENDA, nUltimoItem) == 660, "nUltimoItem");
static_assert(offsetof(ST_VENDA, det) == 664, "det");
static_assert(offsetof(ST_VENDA, nPagamentos) == 592664, "nPagamentos");
static_assert(offsetof(ST_VENDA, reserved2) == 592668, "reserved at 592668");
static_assert(offsetof(ST_VENDA, vPago) == 592672, "vPago");
static_assert(offsetof(ST_VENDA, vTrocoPagamento) == 592680, "vTrocoPagamento");
static_assert(offsetof(ST_VENDA, detPag) == 592688, "detPag");
static_assert(offsetof(ST_VENDA, vNF) == 594368, "vNF");
static_assert(offsetof(ST_VENDA, vICMS) == 594376, "vICMS");
static_assert(offsetof(ST_VENDA, vPIS) == 594384, "vPIS");
static_assert(offsetof(ST_VENDA, vCOFINS) == 594392, "vCOFINS");
static_assert(offsetof(ST_VENDA, vDesc) == 594400, "vDesc");
static_assert(offsetof(ST_VENDA, vOutro) == 594408, "vOutro");
static_assert(offsetof(ST_VENDA, vFrete) == 594416, "vFrete");
static_assert(offsetof(ST_VENDA, vSeg) == 594424, "vSeg");
static_assert(offsetof(ST_VENDA, vTotTrib) == 594432, "vTotTrib");
static_assert(offsetof(ST_VENDA, vTroco) == 594440, "vTroco");
static_assert(offsetof(ST_VENDA, textoLeiImposto) == 594448, "textoLeiImposto");
static_assert(offsetof(ST_VENDA, urlChave) == 594705, "urlChave");
static_assert(offsetof(ST_VENDA, config) == 594834, "config");
static_assert(offsetof(ST_VENDA, config) + offsetof(ST_NFCE_CONFIG, CSC) == 604273, "config.CSC in the file");
static_assert(offsetof(ST_VENDA, indCancelamento) == 604867, "indCancelamento");
static_assert(offsetof(ST_VENDA, issuedMark) == 604868, "issued mark");
static_assert(offsetof(ST_VENDA, reserved3) == 604869, "reserved after the issued mark");

static_assert(sizeof(ST_NFCE_PRODUTO) == 61 + 15 + 121 + 9 + 3 + 7 + 7 + 2, "ST_NFCE_PRODUTO size");

// ---- texts in the records
// A text goes into a field cut to the field's width and zero-filled to its
// end, so a record written and read back stays byte-identical.
// False when src had to be cut. A null src gives an empty field.
bool SetRecordText(char* field, size_t width, const char* src);
template <size_t N>
inline bool SetField(char (&field)[N], const char* src) { return SetRecordText(field, N, src); }

// A zeroed record on the heap (the sale is too big for a stack).
std::unique_ptr<ST_VENDA> NewVenda();

// ---- sale states
// Which sale states each operation accepts.
enum class SaleOp {
    kOpen,         // ORVAN_NFCe_Abrir, AbrirEX
    kItemSale,     // Vender_Item, Vender_ItemEX
    kItemChange,   // item discount or surcharge, item cancel, partial cancel, cancel of a discount
    kPayment,      // Pagamento, PagamentoEX
    kClose,        // Fechar
    kMessage,      // promotional message
    kReprint,      // reprint of the last sale
    kAnyState,     // reversal, consumer, carrier, tax text, state and information queries, cancel
};
// 1 when op accepts the state; else the state itself, which the operation
// returns unchanged (states are 0 to -4, never 1).
int iCheckSaleState(SaleOp op, int32_t status);

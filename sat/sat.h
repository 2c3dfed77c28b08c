// One CF-e SAT document (a sale or its cancellation) as read for one print
// request: fixed-width texts, zeroed before loading, never written to a file.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int SAT_MAX_ITENS = 500;
constexpr int SAT_MAX_PAGAMENTOS = 10;
constexpr int SAT_MAX_OBSFISCO = 10;

struct ST_ITEM_SAT {
    char nItem[4];
    struct {
        char cProd[61];
        char xProd[121];
        char uCom[7];
        char qCom[16];
        char vUnCom[16];
        char vProd[16];
        char vDesc[16];
        char vOutro[16];
        char vRatDesc[16];
        char vRatAcr[16];
    } prod;
    struct {
        char vItem12741[16];
    } imposto;
    struct {
        char vDeducISSQN[16];
        char vBC[16];
    } ISSQN;
};
static_assert(sizeof(ST_ITEM_SAT) == 353, "item fields of the widths the layout gives");

struct ST_PAGAMENTO_SAT {
    char cMP[3];
    char vMP[16];
    char xPagamento[28];  // the longest name has 27 characters
};
static_assert(sizeof(ST_PAGAMENTO_SAT) == 47, "payment fields");

struct ST_OBSFISCO_SAT {
    char xCampo[21];
    char xTexto[61];
};
static_assert(sizeof(ST_OBSFISCO_SAT) == 82, "observation fields");

struct ST_SAT {
    char cancelamento;  // 1 for CFeCanc
    char teste;         // 1 prints the test banner
    char Id[48];        // "CFe" and the 44-digit key
    struct {
        char cUF[3];  // the state letters once loaded
        char nserieSAT[10];
        char nCFe[7];
        char dEmi[9];
        char hEmi[7];
        char tpAmb[2];
        char assinaturaQRCODE[345];
    } ide;
    char assinaturaQRCODECancelado[345];  // the caller's, for a cancellation
    struct {
        char CNPJ[15];
        char xNome[61];
        char xFant[61];
        char xLgr[61];
        char nro[61];
        char xCpl[61];
        char xBairro[61];
        char xMun[61];
        char IE[13];
        char IM[16];
    } emit;
    char vDescISSQN[16];   // sums over the items with an ISSQN group
    char vOutroISSQN[16];
    // total/ICMSTot, total/vCFe, total/DescAcrEntr, total/vCFeLei12741, in this order
    struct {
        struct {
            char vProd[16];
            char vDesc[16];
            char vOutro[16];
        } ICMSTot;
        char vCFe[16];
        struct {
            char vDescSubtot[16];
            char vAcresSubtot[16];
        } DescAcrEntr;
        char vCFeLei12741[16];  // the element, else the sum of the items'
    } total;
    struct {
        char vTroco[16];
    } pgto;
    struct {
        char infCpl[5001];
    } infAdic;
    int32_t nItens;
    int32_t nPagamentos;
    int32_t nObsFisco;
    ST_ITEM_SAT det[SAT_MAX_ITENS];
    ST_PAGAMENTO_SAT MP[SAT_MAX_PAGAMENTOS];  // pgto/MP
    ST_OBSFISCO_SAT obsFisco[SAT_MAX_OBSFISCO];
    struct {
        char CPF[12];
        char CNPJ[15];
        char xNome[61];
    } dest;
    struct {
        char xLgr[61];
        char nro[61];
        char xCpl[61];
        char xBairro[61];
        char xMun[61];
        char UF[3];
    } entrega;
    char chCanc[48];
    struct {
        char dEmi[9];
        char hEmi[7];
    } infCFe;
    // What the loader saw beyond the document's fields: whether the root held
    // an infCFe, and how many det, MP and obsFisco elements found no slot.
    char bInfCFe;
    int32_t nItensDescartados;
    int32_t nPagamentosDescartados;
    int32_t nObsFiscoDescartados;
};
static_assert(offsetof(ST_SAT, det) % alignof(int32_t) == 0, "items after the counts");
static_assert(sizeof(ST_SAT) > 180000 && sizeof(ST_SAT) < 190000, "about 185 KB, allocated per request");

namespace orvan {

// Name of the payment code (read as a decimal number); "Outros" for any other.
const char* SatPaymentName(const char* code);
// 1 for an empty amount or exactly "0.00".
bool SatIsZero(const char* value);
// Centavos of an amount by its digits alone (1.5 counts 15); empty counts 0.
long long SatCents(const char* value);

}  // namespace orvan

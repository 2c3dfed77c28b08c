// venda.bin: the one module that reads and writes the sale file.
#include "nfce/sale_file.h"

#include "core/orvanlink.h"

bool SetRecordText(char* field, size_t width, const char* src) {
    memset(field, 0, width);
    if (src == nullptr || width == 0) return true;
    const size_t n = strnlen(src, width);
    const bool whole = n < width;
    memcpy(field, src, whole ? n : width - 1);
    return whole;
}

std::unique_ptr<ST_VENDA> NewVenda() {
    std::unique_ptr<ST_VENDA> venda(new ST_VENDA);
    memset(venda.get(), 0, sizeof(ST_VENDA));
    return venda;
}

namespace {

// Accepted states per operation, bit (-status) set when accepted.
constexpr unsigned Accept(std::initializer_list<int> states) {
    unsigned mask = 0;
    for (int s : states) mask |= 1u << -s;
    return mask;
}

struct StateRule {
    SaleOp op;
    unsigned accepted;
};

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
    if (status < VENDA_PAGA) return status;
    for (const StateRule& rule : kStateRules)
        if (rule.op == op) return (rule.accepted & (1u << -status)) ? 1 : status;
    return status;
}

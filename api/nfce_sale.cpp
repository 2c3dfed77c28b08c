// NFC-e sale: open, items, discounts, cancels, payments, consumer, carrier,
// tax text and the state query. None of them opens the port.
#include "api/export.h"
#include "api/frame.h"

using namespace orvan;

extern "C" {

int ORVAN_NFCe_Abrir(const char* CNPJCPF, const char* xNome, const char* xLgr, const char* nro,
                     const char* xBairro, const char* cMun, const char* xMun, const char* UF, const char* CEP) {
    LogName("Orvan_NFCe_Abrir");
    LogTexts({CNPJCPF, xNome, xLgr, nro, xBairro, cMun, xMun, UF, CEP});
    return LogResult(clsOrvanlink.dwNFCeAbrir(CNPJCPF, xNome, xLgr, nro, xBairro, cMun, xMun, UF, CEP));
}

int ORVAN_NFCe_AbrirEX(const char* CNPJCPF, const char* xNome, const char* xLgr, const char* nro,
                       const char* xBairro, const char* cMun, const char* xMun, const char* UF, const char* CEP,
                       const char* nNF, const char* serie) {
    LogName("Orvan_NFCe_AbrirEX");
    LogTexts({CNPJCPF, xNome, xLgr, nro, xBairro, cMun, xMun, UF, CEP, nNF, serie});
    return LogResult(
        clsOrvanlink.dwNFCeAbrirEX(CNPJCPF, xNome, xLgr, nro, xBairro, cMun, xMun, UF, CEP, nNF, serie));
}

int ORVAN_NFCe_Vender_Item(const char* codigo, const char* descricao, const char* quantidade,
                           const char* casasQuantidade, const char* unidade, const char* valorUnitario,
                           const char* casasValor, const char* aliquotaICMS) {
    LogName("Orvan_NFCe_Vender_Item");
    LogTexts({codigo, descricao, quantidade, casasQuantidade, unidade, valorUnitario, casasValor, aliquotaICMS});
    return LogResult(clsOrvanlink.dwNFCeVenderItem(codigo, descricao, quantidade, casasQuantidade, unidade,
                                                   valorUnitario, casasValor, aliquotaICMS));
}

int ORVAN_NFCe_Vender_ItemEX(const char* codigo, const char* descricao, const char* quantidade,
                             const char* casasQuantidade, const char* unidade, const char* valorUnitario,
                             const char* casasValor, const char* aliquotaICMS, const char* NCM, const char* CST,
                             const char* aliquotaPIS, const char* aliquotaCOFINS, const char* CFOP,
                             const char* CEST) {
    LogName("Orvan_NFCe_Vender_ItemEX");
    LogTexts({codigo, descricao, quantidade, casasQuantidade, unidade, valorUnitario, casasValor, aliquotaICMS, NCM,
              CST, aliquotaPIS, aliquotaCOFINS, CFOP, CEST});
    return LogResult(clsOrvanlink.dwNFCeVenderItemEX(codigo, descricao, quantidade, casasQuantidade, unidade,
                                                     valorUnitario, casasValor, aliquotaICMS, NCM, CST,
                                                     aliquotaPIS, aliquotaCOFINS, CFOP, CEST));
}

int ORVAN_NFCe_Desconto_Acrescimo_Item(const char* item, const char* tipo, const char* modo, const char* valor,
                                       const char* casasDecimais) {
    LogName("Orvan_NFCe_Desconto_Acrescimo_Item");
    LogTexts({item, tipo, modo, valor, casasDecimais});
    return LogResult(clsOrvanlink.dwNFCEDescAcresItem(item, tipo, modo, valor, casasDecimais));
}

int ORVAN_NFCe_Cancelar_Item(const char* item) {
    LogName("ORVAN_NFCe_Cancelar_Item");
    LogTexts({item});
    return LogResult(clsOrvanlink.dwNFCECancelaItem(item));
}

int ORVAN_NFCe_Cancelar_Item_Parcial(const char* item, const char* quantidade, const char* casasDecimais) {
    LogName("ORVAN_NFCe_Cancelar_Item_Parcial");
    LogTexts({item, quantidade, casasDecimais});
    return LogResult(clsOrvanlink.dwNFCECancelaItemParcial(item, quantidade, casasDecimais));
}

int ORVAN_NFCe_Cancelar_Desconto_Acrescimo_Item(const char* item, const char* tipo) {
    LogName("ORVAN_NFCe_Cancelar_Desconto_Acrescimo_Item");
    LogTexts({item, tipo});
    return LogResult(clsOrvanlink.dwNFCECancelaDescAcreItem(item, tipo));
}

int ORVAN_NFCe_Pagamento(const char* codigo, const char* valor, const char* casasDecimais) {
    LogName("ORVAN_NFCe_Pagamento");
    LogTexts({codigo, valor, casasDecimais});
    return LogResult(clsOrvanlink.dwNFCEPagamento(codigo, valor, casasDecimais, "", "", "", ""));
}

int ORVAN_NFCe_PagamentoEX(const char* codigo, const char* valor, const char* casasDecimais,
                           const char* tpIntegra, const char* CNPJ, const char* tBand, const char* cAut) {
    LogName("ORVAN_NFCe_PagamentoEX");
    LogTexts({codigo, valor, casasDecimais, tpIntegra, CNPJ, tBand, cAut});
    return LogResult(clsOrvanlink.dwNFCEPagamento(codigo, valor, casasDecimais, tpIntegra, CNPJ, tBand, cAut));
}

int ORVAN_NFCe_Estorno_Pagamento(const char* codigoOrigem, const char* codigoDestino, const char* valor,
                                 const char* casasDecimais) {
    LogName("ORVAN_NFCe_Estorno_Pagamento");
    LogTexts({codigoOrigem, codigoDestino, valor, casasDecimais});
    return LogResult(clsOrvanlink.dwNFCEEstornoPagamento(codigoOrigem, codigoDestino, valor, casasDecimais));
}

int ORVAN_NFCe_Dados_Consumidor(const char* CNPJCPF, const char* xNome, const char* xLgr, const char* nro,
                                const char* xBairro, const char* cMun, const char* xMun, const char* UF,
                                const char* CEP, const char* email) {
    LogName("ORVAN_NFCe_Dados_Consumidor");
    LogTexts({CNPJCPF, xNome, xLgr, nro, xBairro, cMun, xMun, UF, CEP, email});
    return LogResult(
        clsOrvanlink.dwNFCeDadosConsumidor(CNPJCPF, xNome, xLgr, nro, xBairro, cMun, xMun, UF, CEP, email));
}

int ORVAN_NFCe_Dados_Transportadora(const char* CNPJCPF, const char* xNome, const char* IE, const char* xEnder,
                                    const char* xMun, const char* UF) {
    LogName("ORVAN_NFCe_Dados_Transportadora");
    LogTexts({CNPJCPF, xNome, IE, xEnder, xMun, UF});
    return LogResult(clsOrvanlink.dwNFCeDadosTransportadora(CNPJCPF, xNome, IE, xEnder, xMun, UF));
}

int ORVAN_NFCe_Dados_Lei_Imposto(const char* valorMunicipal, const char* percentualMunicipal,
                                 const char* valorEstadual, const char* percentualEstadual,
                                 const char* valorFederal, const char* percentualFederal, const char* fonte,
                                 const char* versao) {
    LogName("ORVAN_NFCe_Dados_Lei_Imposto");
    LogTexts({valorMunicipal, percentualMunicipal, valorEstadual, percentualEstadual, valorFederal,
              percentualFederal, fonte, versao});
    return LogResult(clsOrvanlink.dwNFCeLeiImposto(valorMunicipal, percentualMunicipal, valorEstadual,
                                                   percentualEstadual, valorFederal, percentualFederal, fonte,
                                                   versao));
}

int ORVAN_NFCe_Dados_Lei_ImpostoEX(const char* texto) {
    LogName("ORVAN_NFCe_Dados_Lei_ImpostoEX");
    LogTexts({texto});
    return LogResult(clsOrvanlink.dwNFCeLeiImpostoEX(texto));
}

int ORVAN_NFCe_Obter_Estado(char* estado) {
    LogName("ORVAN_NFCe_Obter_Estado");
    const int rc = clsOrvanlink.dwNFCeObterEstado(estado);
    // A buffer the call did not write is no text to read.
    return LogResultText(rc, rc == 1 ? estado : "");
}

int ORVAN_NFCe_Obter_EstadoEX(void) { return 0; }

}  // extern "C"

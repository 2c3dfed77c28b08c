// The printer core: one instance, clsOrvanlink, holds every setting and buffer
// of the session; every entry point calls one of its methods.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cheque/cheque.h"
#include "util/logger.h"

class CMarkup;
struct ST_VENDA;
struct ST_NFCE_CONFIG;
struct ST_NFCE_PRODUTO;
struct ST_ITEM_COLUMNS;
struct ST_SAT;
struct ST_PAGAMENTO_SAT;

constexpr size_t TAG_BUFFER_SIZE = 409300;
constexpr size_t LOG_BUFFER_SIZE = 20481;
constexpr size_t CAPTURE_BUFFER_SIZE = 20481;
constexpr int LIB_VERSION_MAJOR = 2;
constexpr int LIB_VERSION_MINOR = 3;
constexpr int LIB_VERSION_PATCH = 8;
constexpr const char* CONFIG_FILE_NAME = "Orvanlink.xml";

class COrvanlink {
public:
    COrvanlink();
    ~COrvanlink();
    COrvanlink(const COrvanlink&) = delete;
    COrvanlink& operator=(const COrvanlink&) = delete;

    // log helpers: every line is formatted in pcLogBuffer with bounds
    void vLog(const char* text);
    void vLogf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void vLogSeparator();

    // session
    int dwLog(int level, const char* folder);
    int dwAbrePorta(const char* port, const char* speed);
    int dwAbrePortaIP(const char* address);
    int dwAbrePortaIPServer(const char* address);
    void OpenClosePortAuto(bool open);
    int dwFechaPorta();
    int dwIniciaPorta(const char* port);  // the whole of IniciaPorta after its HLI lines

    // status and identity
    int dwVerificaEstado(int n);
    void vSincronizaImpressora();
    bool bPrintPreamble();  // status, recovery on the error bit; true when ready
    int dwVerificaEstadoExtendido(unsigned char* out5);
    int dwLeModelo(char* text);
    int dwNumeroSerie(char* text);
    int dwFirmware(char* text);
    int dwFabricante(char* text);
    int dwVerificaEstadoResumido(char* text);
    int dwImprimeLogo(int key1, int key2);
    int iLeStatus();  // Le_Status mapping: 0, 9, 32, 5, 24

    // text, cut, drawer, raw commands
    int dwImprimeTexto(const char* text);
    void vFormatPrintLineNF(char* text, int* outLength);
    int dwImprimeTextoEX(const char* text, int condensed, int unused, int underline, int doubleWidth, int bold);
    int dwCortaPapel();
    int dwCortaPapelLabel();
    int dwAcionaGaveta();
    int dwAvancaPapel(int lines);
    int dwSendCommand(const unsigned char* bytes, int length);

    // tag language and bitmaps
    enum TagResult : int { kTagOk = 0, kTagNullText, kTagOutputFull, kTagSideTextTooLong };
    // Translates a NUL-terminated tag text into out (capacity bytes); on any
    // result but kTagOk the output is incomplete and must not be sent.
    int vFormatPrintLineTag(const unsigned char* text, unsigned char* out, int* outLength,
                            size_t capacity = TAG_BUFFER_SIZE);
    int dwImprimeTextoTag(const unsigned char* text);
    int dwImprimeTextoTagEX(const unsigned char* text);
    int dwCountChar(const char* text, int length, char c);

    // BMP file to raster command: mode 1 writes it into out (capacity bytes),
    // mode 0 sends it. 1 done, 0 failed.
    unsigned dwImprimeBMP(const char* path, int mode, unsigned char* out, int* outLength,
                          size_t capacity = TAG_BUFFER_SIZE);
    // The raster command of the BMP file bytes given: kBmpOk, or why not.
    enum BmpResult : int { kBmpOk = 0, kBmpUnusable, kBmpNoRoom };
    int iBuildBmpCommand(const unsigned char* file, size_t size, unsigned char* out, size_t capacity,
                         int* outLength);
    // The same for the file at path (a regular file only).
    int iReadBmpCommand(const char* path, unsigned char* out, size_t capacity, int* outLength);
    // Little-endian number of count bytes at position of the file bytes; -1 outside them.
    long getImageInfo(const unsigned char* file, size_t size, size_t position, int count);
    unsigned dwGerarQRCodeArquivo(const char* path, const char* text);

    // barcodes, symbols and printer settings
    // 1, or -3 to -7 for the last failing check; the values are stored all the same.
    int dwConfiguraCodigoBarras(int height, int width, int hriPosition, int hriFont, int margin);
    // 1 printed, 0 not ready or a send failed, -2 refused (nothing sent).
    int dwImprimeCodigoBarrasEX(int symbology, const char* data);
    int dwImprimeCodigoBarrasPDF(int level, int rowHeight, int moduleWidth, int columns, const char* data);
    int dwImprimeCodigoBarrasQRCode(int level, int moduleSize, int model, int version, int mode,
                                    const char* data);
    // Memory switch 1 and the customised values named in the configuration file.
    unsigned dwVerificaTamanhoBuffer();
    unsigned dwAlteraTamanhoBuffer(int on);
    int dwAtivaASB();
    // element: the name with its angle brackets; matched (may be null) gets the
    // line from the name on, cut to matchedCap.
    int dwLeConfiguracaoXML(const char* element, char* value, char* matched, size_t matchedCap);
    // 1 and *current only when a complete reply was read.
    int dwVerificaConfiguracaoAtual(const char* element, char* current);
    int dwCMDEntradaSaidaConf(const char* word);
    int dwConfiguracaoInicial();

    // ---- NFC-e sale file (nfce/sale_file.cpp)
    // Reads venda.bin whole into the record: 1, or 0 (record zeroed) when the
    // file cannot be read or is no valid sale; a missing file is created zeroed.
    int dwLerArquivoVenda(ST_VENDA* venda);
    // Replaces venda.bin atomically with the record (CSC zeroed in the image):
    // 1, or 0 with the old file whole.
    int dwGravarArquivoVenda(const ST_VENDA* venda);
    // Zeroes the record and saves it: the sale is abandoned. 1 or 0 as the save.
    int dwZerarArquivoVenda(ST_VENDA* venda);

    // ---- NFC-e configuration and product catalogue (nfce/config.cpp)
    int dwNFCeLerXMLConfiguracao(ST_NFCE_CONFIG* config);  // always 1
    int dwCheckPartner();  // 1 ITWORKS, 2 PAPERLESS, 3 OOBJ, 4 TECNOSPEED, 5 EDICOM, 0 none
    // 1 found, -19 not found, -20 produtos.xml not loadable
    int dwNFCeLerXMLProduto(ST_NFCE_PRODUTO* produto, const char* codigo);
    int dwNFCeAtualizaSerieNumero(const char* serie, const char* nNF);
    int dwNFCeAtualizaErro(const char* cStat, const char* xMotivo);  // always 1
    int dwNFCeObterErro(char* cStat, char* xMotivo);  // outputs of 6 and 513 bytes
    int dwNFCeConfigPadrao(const char* cst, const char* pis, const char* cofins, const char* simples);
    int dwNFCeConfigIntegrador(const char* element, const char* key, const char* value);
    int dwNFCeConfigIde(const char* cUF, const char* natOp, const char* indPag, const char* mod,
                        const char* serie, const char* nNF, const char* dhEmi, const char* idDest,
                        const char* cMunFG, const char* tpImp, const char* tpEmis, const char* tpAmb,
                        const char* finNFe, const char* indFinal, const char* indPres,
                        const char* procEmi, const char* verProc);
    int dwNFCeConfigEmit(const char* CNPJ, const char* xNome, const char* IE, const char* CRT,
                         const char* xLgr, const char* nro, const char* xBairro, const char* cMun,
                         const char* xMun, const char* UF, const char* CEP);
    // Sets the child `name` of the current element, searching on from the
    // child found last and adding it there when absent; an empty value is
    // left alone (the search still moves on).
    void vAtualizaTag(CMarkup& xml, const char* name, const char* value);

    // ---- NFC-e sale operations (nfce/sale.cpp)
    // Results: 1 done and saved, 0 a check failed or the save failed, -1..-4
    // the state that refuses the operation, or the operation's own codes.
    int dwNFCeAbrir(const char* CNPJCPF, const char* xNome, const char* xLgr, const char* nro,
                    const char* xBairro, const char* cMun, const char* xMun, const char* UF, const char* CEP);
    int dwNFCeAbrirEX(const char* CNPJCPF, const char* xNome, const char* xLgr, const char* nro,
                      const char* xBairro, const char* cMun, const char* xMun, const char* UF, const char* CEP,
                      const char* nNF, const char* serie);
    int dwNFCeVenderItem(const char* code, const char* description, const char* qty, const char* qtyDecimals,
                         const char* unit, const char* price, const char* priceDecimals, const char* icms);
    int dwNFCeVenderItemEX(const char* code, const char* description, const char* qty, const char* qtyDecimals,
                           const char* unit, const char* price, const char* priceDecimals, const char* icms,
                           const char* NCM, const char* CST, const char* pis, const char* cofins,
                           const char* CFOP, const char* CEST);
    int dwNFCEDescAcresItem(const char* item, const char* type, const char* mode, const char* value,
                            const char* decimals);
    int dwNFCECancelaItem(const char* item);
    int dwNFCECancelaItemParcial(const char* item, const char* qty, const char* decimals);
    int dwNFCECancelaDescAcreItem(const char* item, const char* type);
    int dwNFCEPagamento(const char* code, const char* value, const char* decimals, const char* tpIntegra,
                        const char* CNPJ, const char* tBand, const char* cAut);
    int dwNFCEEstornoPagamento(const char* source, const char* target, const char* value, const char* decimals);
    int dwNFCeDadosConsumidor(const char* CNPJCPF, const char* xNome, const char* xLgr, const char* nro,
                              const char* xBairro, const char* cMun, const char* xMun, const char* UF,
                              const char* CEP, const char* email);
    int dwNFCeDadosTransportadora(const char* CNPJCPF, const char* xNome, const char* IE, const char* xEnder,
                                  const char* xMun, const char* UF);
    int dwNFCeLeiImposto(const char* vMun, const char* pMun, const char* vEst, const char* pEst,
                         const char* vFed, const char* pFed, const char* fonte, const char* versao);
    int dwNFCeLeiImpostoEX(const char* text);
    int dwNFCeObterEstado(char* state);  // writes "%d" of the state, at most 3 bytes
    // Sums the items into vNF and vICMS and fixes them (state -3): 1, or 0
    // past 15 digits with the record unchanged.
    int vNFCETotalizaCupom(ST_VENDA* venda);
    int dwNFCEValidaPagamento(const char* code);  // 1 or -16
    // 1, -16 (code), or 0 when a new entry is needed and the table is full.
    int dwNFCEAdicionaPagamento(ST_VENDA* venda, const char* code, int64_t amount, const char* tpIntegra,
                                const char* CNPJ, const char* tBand, const char* cAut);
    int dwNFCEIndicePagamento(const ST_VENDA* venda, const char* code);  // the first entry, or -16
    int64_t iCalculaICMS(const ST_VENDA* venda, int item);

    // ---- receipt layout code and number texts (nfce/layout.cpp)
    // 1 to 6 from Modelo and Fonte of the configuration file; 5 on any problem.
    int dwNFCeObterModeloImpressora();
    // Money (centavos) and quantity (ten-thousandths) texts into out (room for
    // 19 characters and the NUL); a text that does not fit leaves out as it was.
    void vFormatValue(char* out, long long centavos);
    void vFormatQuantity(char* out, long long tenThousandths);
    // One item line of exactly width characters into line (width + 1 bytes,
    // NUL-filled by the caller); nothing is written outside columns 0 to width - 1.
    void vFormatLine(const char* code, const char* description, const char* quantity, const char* unit,
                     const char* unitPrice, const char* total, const ST_ITEM_COLUMNS& columns, int width,
                     char* line);
    bool bCheckPaymentExist(int code);

    // ---- NFC-e receipt, reprint and message (nfce/receipt.cpp)
    // Prints the receipt of the sale (the cancellation receipt when it holds a
    // cancellation event): via 1 consumer, 2 establishment; items false leaves
    // the item list out. 1 when every block was sent, else 0.
    int dwImprimeNFCE(ST_VENDA* sale, int via, bool items);
    // chNFeFormatada from a 44-character chNFe; 0 and nothing changed otherwise.
    int dwNFCeFormataChaveAcesso(ST_NFCE_CONFIG* config);
    // The same; messageTags false treats a loaded document's infCpl as data.
    int iPrintNfce(ST_VENDA* sale, int via, bool items, bool messageTags);
    int dwNFCeReimprimir();
    int dwNFCeMensagemPromocional(const unsigned char* text);

    // ---- authorised NFC-e XML and its QR text (nfce/xml_loader.cpp, nfce/qrcode.cpp)
    int dwImprimeNFCE_XML(const char* path, const char* mode);
    // 1 when read (also for an unknown root); 0 when the file cannot be loaded,
    // a payment code is refused, an event is no cancellation or the QR text
    // does not fit.
    int dwNFCeCarregaXML(const char* path, ST_VENDA* sale);
    // QR settings of the NFCE section into the sale; 1 when the section exists.
    int dwNFCeObterDadosQrCode(ST_VENDA* sale);
    // config.qrCode for the schema version; 0 (and qrCode empty) when the text
    // would not fit in it.
    int dwNFCeObterUrlQrCode(ST_VENDA* sale, int version);

    // ---- NFC-e closing and integrator operations (nfce/closing.cpp)
    // 1 closed; 0, the sale state, a send result or a print result otherwise.
    int dwNFCeFechar(const char* imprime);
    // Send through the configured back-end; on acceptance the sale is marked
    // issued and saved, then the number advances (its result is returned).
    int dwEnviaNFCE(ST_VENDA* venda);
    int dwNFCeCancelar(const char* nNF, const char* serie, const char* chNFe, const char* nProt,
                       const char* xJust);
    int dwNFCeInutilizar(const char* first, const char* last, const char* serie, const char* xJust);
    int dwVerificaServidor(char* output);
    int dwRetornaPaperlessConfigurada();  // the PAPERLESS-registered flag
    int dwNFCeObterInformacao(const char* which, char* output);

    // ---- CF-e SAT document and receipt (sat/)
    // Fills the zeroed record from the CF-e or CFeCanc file: 1 for either root, 0 otherwise.
    int dwSatCarregaXML(const char* path, ST_SAT* sat);
    void vRecuperaUF(char* uf);  // a state code in the 3-byte field becomes its letters
    void vRecuperaPagamento(ST_PAGAMENTO_SAT* mp);
    int vCheckIsZero(const char* value);
    // Entry-point methods: load the file and print its extract (1 printed, 0 not).
    int dwImprimeSAT_XML(const char* path, const char* mode);
    int dwImprimeCancelamentoSAT_XML(const char* path, const char* signature, const char* test);
    // Prints the extract of the loaded record; 1 only when every chunk was sent.
    int dwImprimeSAT(ST_SAT* sat, bool detalhado);

    // ---- cheques, amounts in words (cheque/)
    // Pure builders of the cheque's texts (sizes in cheque/cheque.h).
    // "#integer,cents#" into out (kValorTexto bytes); empty when the integer
    // part is longer than 19 characters.
    void vFormataValor(const char* value, char* out);
    // The amount in words into out (kExtenso bytes): 1, or 0 with out empty
    // when the amount is out of range or the words do not fit.
    int dwFormataValorExtenso(const char* valueText, char* out, const ST_CHEQUE_MOEDA* moeda,
                              bool centsWord);
    // 1; -5 bad length; -6 bad month. Outputs: kDia, kMesNome, kAno bytes.
    int dwFormataDataExtenso(const char* date, char* day, char* month, char* year);
    void vQuebraValor(int centavos, int* billions, int* millions, int* thousands, int* units, int* cents);
    // Appenders write at the first NUL of out, within cap bytes.
    void vNumeroExtenso(int n, char* out, bool first, size_t cap);
    void vAdicionaTexto(tMessage message, char* out, size_t cap);
    void vAdicionaChar(char c, char* out, size_t cap);
    void vAdicionaMoeda(char* out, int units, const ST_CHEQUE_MOEDA* moeda, size_t cap);
    void vClearData(char* text, char c, int length);
    // A caller's value: digits, thousands points each before three digits,
    // at most one comma; its centavos (decimals past two dropped), 1 to the
    // largest cheque. False otherwise.
    bool bValorCheque(const char* value, int64_t* centavos);

    // 1, -2 no layout, -3 incomplete layout, -4 no file or section.
    int dwLerCoordenadas(int code, ST_CHEQUE_DATA* data, ST_CHEQUE_MOEDA* moeda, int* timeout);
    // Text at a form position (configuration units) or at dots; the text
    // printer's result (0 sent).
    int dwEnviaTextoCoordenada(int horizontal, int vertical, int width, const char* text);
    int dwEnviaTextoCoordenadaPura(int x, int y, const char* text);
    // 1 paper, -1 time-out, 0 request not sent.
    int dwVerificaPapelCheque(int timeout);
    int dwImprimeCheque(const char* code, const char* value, const char* date, const char* payee,
                        const char* city, const char* extra);

    // slip station: paper status, MICR, authentication and slip text (cheque/)
    int dwChecaCoordenadas();
    int dwLerConfigMICR(ST_MICR* micr);
    int dwLerConfigParcelas(ST_PARCELAS* parcelas);
    // Status texts into text (at least 4 bytes): 1, or 0 and an empty text.
    int dwVerificaSlip(char* text);
    int dwVerificaSlipEX(char* text);
    int dwVerificaPapelChequeEX(int timeout);
    // 1 and the MICR text (out: 65 bytes), -1 no cheque, -8 no valid reading.
    int dwLeMICR(char* out);
    int dwAutenticarImprimir(int horizontal, int vertical, const char* text);
    int dwAutenticarImprimirEX(int horizontal, int vertical, const char* text);
    int dwSlipImprimir(const char* text);
    int dwAutenticarImprimirParcela(const char* line1, const char* line2, int instalment, int late);
    int dwVerificaCarregandoPapel();
    // The paper wait of both stations: DLE EOT n until a sensor of mask sees paper.
    int dwEsperaPapel(int timeout, unsigned char n, unsigned char mask);

    // fields, in the order every part of the library knows them by
    Logger clsLogger;
    unsigned char* pucTagBuffer;
    char* pcLogBuffer;
    char* pcCaptureBuffer;
    unsigned char ucStatusCommand[3];
    unsigned char ucStatus[2];
    char szBaudRate[7];
    char szComPort[3];
    char szPrinterIP[16];
    int iLogLevel;
    int iBarcodeHeight;
    int iBarcodeWidth;
    int iBarcodeHRI;
    int iBarcodeHRIFont;
    int iPaperlessRegistered;
    bool bUSB;
    bool bTCP;
    bool bFirstStatusCheck;
    char szLeiImposto[257];
    bool bAutenticaParcelas;
    bool bAbreFechaAuto;
    bool bGuilhotinaComprovantes;
    bool bAgente;
    char szServidor[17];

    // ---- fields of the NFC-e engine

    // ---- fields of the slip station

private:
    void vHabilitaLog();
    void vHabilitaPortAuto();
    void vDesabilitaGuilhotina();
    void vEnviaServidor();
    void vRecupera();  // DLE ENQ 2 and the printer's recovery time
    int dwLeIdentidade(unsigned char n, const char* mark, char* text);
    unsigned char LogLevel() const { return static_cast<unsigned char>(iLogLevel); }
};

extern COrvanlink clsOrvanlink;

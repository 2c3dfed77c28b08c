// The printer core: one instance, clsOrvanlink, holds every setting and buffer
// of the session; every entry point calls one of its methods.
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/logger.h"

class CMarkup;
struct ST_VENDA;
struct ST_NFCE_CONFIG;
struct ST_NFCE_PRODUTO;
struct ST_ITEM_COLUMNS;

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

    // ---- cheques, amounts in words (cheque/)

    // slip station: paper status, MICR, authentication and slip text (cheque/)
    int dwChecaCoordenadas();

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

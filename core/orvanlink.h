// The printer core: one instance, clsOrvanlink, holds every setting and buffer
// of the session; every entry point calls one of its methods.
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/logger.h"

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

    // ---- NFC-e configuration and product catalogue (nfce/config.cpp)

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

    // ---- authorised NFC-e XML and its QR text (nfce/xml_loader.cpp, nfce/qrcode.cpp)

    // ---- NFC-e closing and integrator operations (nfce/closing.cpp)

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

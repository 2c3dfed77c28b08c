/*
 * Orvanlink: receipt printers and Brazilian retail fiscal documents.
 *
 * Every function returns an int: as a rule 1 for success and 0 for failure;
 * -1 operation not supported, -2 invalid argument. Texts are single-byte
 * Windows-1252. Call from one thread at a time.
 */
#ifndef ORVANLINK_H
#define ORVANLINK_H

#ifdef __cplusplus
extern "C" {
#endif

/* Port and session */
int IniciaPorta(const char* porta);
int FechaPorta(void);
int ConfiguraTaxaSerial(int taxa);
int Habilita_Log(int nivel, const char* pasta);
int AbrePorta(const char* porta, const char* parametros);

/* Status and identity */
int Le_Status(void);
int Le_StatusEX(void);
int Le_Status_Gaveta(void);
int LeituraStatusEstendido(unsigned char* status);
int LeModelo(char* modelo);
int LeNumeroSerie(char* numero);
int LeFirmware(char* firmware);
int LeFabricante(char* fabricante);
int VerificaEstadoResumido(char* estado);

/* Text, cut, drawer and raw commands */
int ImprimeTexto(const char* texto);
int FormataTX(const char* texto, int condensado, int italico, int sublinhado, int expandido, int negrito);
int AcionaGuilhotina(int modo);
int AcionaGuilhotinaLabel(void);
int AcionaGaveta(void);
int ComandoTX(const char* comando, int tamanho);

/* Tag-language text, bitmaps and the QR image file */
int ImprimeTextoTag(const unsigned char* texto);
int ImprimeBmpEspecial(const char* arquivo, int x, int y, int angulo);
int GerarQRCodeArquivo(const char* arquivo, const char* texto);
int ImprimeBitmap(const char* arquivo, int modo);
int SelectDithering(int modo);
int DefineNVBitmap(int quantidade);
int PrintNVBitmap(int imagem, int modo);
int Define1NVBitmap(const char* arquivo);
int DefineDLBitmap(const char* arquivo);
int PrintDLBitmap(int modo);

/* Barcodes, PDF417 and QR symbols; printer buffer size */
int ConfiguraCodigoBarras(int altura, int largura, int posicaoHRI, int fonteHRI, int margem);
int ImprimeCodigoBarrasUPCA(const char* codigo);
int ImprimeCodigoBarrasUPCE(const char* codigo);
int ImprimeCodigoBarrasEAN13(const char* codigo);
int ImprimeCodigoBarrasEAN8(const char* codigo);
int ImprimeCodigoBarrasCODE39(const char* codigo);
int ImprimeCodigoBarrasITF(const char* codigo);
int ImprimeCodigoBarrasCODABAR(const char* codigo);
int ImprimeCodigoBarrasCODE93(const char* codigo);
int ImprimeCodigoBarrasCODE128(const char* codigo);
int ImprimeCodigoBarrasISBN(const char* codigo);
int ImprimeCodigoBarrasMSI(const char* codigo);
int ImprimeCodigoBarrasPLESSEY(const char* codigo);
int ImprimeCodigoBarrasPDF417(int nivelCorrecao, int altura, int largura, int colunas, const char* codigo);
int ImprimeCodigoQRCODE(int nivelCorrecao, int tamanhoModulo, int tipo, int versao, int modo, const char* codigo);
int ImprimeCodigoBarras(int tipo, int altura, int largura, int posicaoHRI, int fonteHRI, const char* codigo);
int VerificaTamanhoBuffer(void);
int AlteraTamanhoBuffer(int tamanho);

/* NFC-e sale */

/* NFC-e configuration */
int ORVAN_NFCe_Config_Padrao(const char* cst, const char* pis, const char* cofins, const char* simplesNacional);
int ORVAN_NFCe_Config_Integrador(const char* elemento, const char* chave, const char* valor);
int ORVAN_NFCe_Config_Ide(const char* cUF, const char* natOp, const char* indPag, const char* mod,
                          const char* serie, const char* nNF, const char* dhEmi, const char* idDest,
                          const char* cMunFG, const char* tpImp, const char* tpEmis, const char* tpAmb,
                          const char* finNFe, const char* indFinal, const char* indPres, const char* procEmi,
                          const char* verProc);
int ORVAN_NFCe_Config_Emit(const char* CNPJ, const char* xNome, const char* IE, const char* CRT,
                           const char* xLgr, const char* nro, const char* xBairro, const char* cMun,
                           const char* xMun, const char* UF, const char* CEP);
/* cStat holds 6 bytes, xMotivo 513 */
int ORVAN_NFCe_Obter_Erro(char* cStat, char* xMotivo);

/* NFC-e closing, cancelling, voiding and queries */
int ORVAN_NFCe_Fechar(const char* imprime);
int ORVAN_NFCe_Cancelar(const char* nNF, const char* serie, const char* chNFe, const char* nProt,
                        const char* xJust);
int ORVAN_NFCe_Inutilizar_Numeros(const char* nNFIni, const char* nNFFin, const char* serie, const char* xJust);
/* status holds 4 bytes */
int ORVAN_NFCe_Verifica_Servidor(char* status);
/* tipo "1" key, "2" protocol; informacao holds 45 bytes */
int ORVAN_NFCe_Obter_Informacao(const char* tipo, char* informacao);
int ORVAN_NFCe_Obter_QRCode(void);
int ORVAN_NFCe_Obter_Dados_Notas(void);

/* NFC-e reprint, message and printing from XML */
int ORVAN_NFCe_Reimprimir(void);
int ORVAN_NFCe_Imprimir_Mensagem(const char* texto);
int ORVAN_NFCe_Imprimir(const char* caminho, const char* modo);

/* CF-e SAT receipts */

/* Cheques */

/* MICR, authentication and slip */

/* Kept for compatibility: they do nothing and return 1 */
int AjustaLarguraPapel(int largura);
int AutenticaDoc(const char* texto, int tempo);
int AvancaPapel(int linhas);
int CaracterGrafico(const char* texto, int tamanho);
int ConfiguraModeloImpressora(int modelo);
int ConfiguraTamanhoExtrato(int linhas);
int CortaPapel(void);
int DocumentInserted(void);
int EsperaImpressao(void);
int HabilitaEsperaImpressao(int habilita);
int HabilitaExtratoLongo(int habilita);
int HabilitaPresenterRetratil(int habilita);
int ImprimeLogo(int tecla1, int tecla2);
int IoControl(int porta, int estado, int tempo);
int PrinterReset(void);
int ProgramaPresenterRetratil(int tempo);
int SelecionaQualidadeImpressao(int qualidade);
int AtualizaFirmware(const char* arquivo);
int VerificaPapelPresenter(void);

/* object-only begin: in libOrvanlink.o, not exported by the shared library */
int ImprimeTextoTagEX(const unsigned char* texto);
/* object-only end */

#ifdef __cplusplus
}
#endif

#endif /* ORVANLINK_H */

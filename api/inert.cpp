// Entry points kept for callers written against older printers: they do
// nothing and report success.
#include "api/export.h"
#include "api/frame.h"

using namespace orvan;

extern "C" {

int AjustaLarguraPapel(int) { return 1; }
int AutenticaDoc(const char*, int) { return 1; }
int CaracterGrafico(const char*, int) { return 1; }
int ConfiguraModeloImpressora(int) { return 1; }
int ConfiguraTamanhoExtrato(int) { return 1; }
int DocumentInserted(void) { return 1; }
int EsperaImpressao(void) { return 1; }
int HabilitaEsperaImpressao(int) { return 1; }
int HabilitaExtratoLongo(int) { return 1; }
int HabilitaPresenterRetratil(int) { return 1; }
int IoControl(int, int, int) { return 1; }
int PrinterReset(void) { return 1; }
int ProgramaPresenterRetratil(int) { return 1; }
int SelecionaQualidadeImpressao(int) { return 1; }
int AtualizaFirmware(const char*) { return 1; }
int VerificaPapelPresenter(void) { return 1; }

// These log their call like any other entry point.
int VerificaEstadoResumido(char* estado) {
    LogName("VerificaEstadoResumido");
    // An output buffer, often unset when it comes in: read no more of it than
    // the three-character reply it is meant for.
    if (estado == nullptr)
        clsOrvanlink.vLogf("HLI {\"%s\"}", Arg(estado));
    else
        clsOrvanlink.vLogf("HLI {\"%.3s\"}", estado);
    return LogResult(1);
}

int ImprimeLogo(int tecla1, int tecla2) {
    LogName("ImprimeLogo");
    clsOrvanlink.vLogf("HLI {\"%d\", \"%d\"}", tecla1, tecla2);
    return LogResult(1);
}

int AvancaPapel(int linhas) {
    LogName("AvancaPapel");
    clsOrvanlink.vLogf("HLI {\"%d\"}", linhas);
    return LogResult(1);
}

int CortaPapel(void) {
    LogName("CortaPapel");
    return LogResult(1);
}

}  // extern "C"

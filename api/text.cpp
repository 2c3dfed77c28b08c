// Text, cut, drawer and raw command entry points.
#include "api/export.h"
#include "api/frame.h"

using namespace orvan;

extern "C" {

int ImprimeTexto(const char* texto) {
    LogName("ImprimeTexto");
    clsOrvanlink.vLogf("HLI {\"%s\"}", Arg(texto));
    PortBracket port;
    return LogResult(Sent(clsOrvanlink.dwImprimeTexto(texto)));
}

int FormataTX(const char* texto, int condensado, int italico, int sublinhado, int expandido, int negrito) {
    LogName("FormataTX");
    clsOrvanlink.vLogf("HLI {\"%s\",\"%d\",\"%d\",\"%d\",\"%d\",\"%d\"}", Arg(texto), condensado, italico,
                       sublinhado, expandido, negrito);
    PortBracket port;
    return LogResult(
        Sent(clsOrvanlink.dwImprimeTextoEX(texto, condensado, italico, sublinhado, expandido, negrito)));
}

int AcionaGuilhotina(int modo) {
    LogName("AcionaGuilhotina");
    clsOrvanlink.vLogf("HLI {\"%d\"}", modo);
    PortBracket port;
    return LogResult(Sent(clsOrvanlink.dwCortaPapel()));
}

int AcionaGuilhotinaLabel(void) {
    LogName("AcionaGuilhotinaLabel");
    PortBracket port;
    return LogResult(Sent(clsOrvanlink.dwCortaPapelLabel()));
}

int AcionaGaveta(void) {
    LogName("AcionaGaveta");
    PortBracket port;
    return LogResult(clsOrvanlink.dwAcionaGaveta());
}

int ComandoTX(const char* comando, int tamanho) {
    LogName("ComandoTX");
    // Raw bytes: log at most the given length, never past the caller's block.
    int shown = comando != nullptr && tamanho > 0 ? tamanho : 0;
    clsOrvanlink.vLogf("HLI {\"%.*s\", \"%d\"}", shown, comando != nullptr ? comando : "", tamanho);
    PortBracket port;
    return LogResult(clsOrvanlink.dwSendCommand(reinterpret_cast<const unsigned char*>(comando), tamanho));
}

}  // extern "C"

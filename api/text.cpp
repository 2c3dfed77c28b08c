// Text, cut, drawer and raw command entry points.
#include "api/export.h"
#include "api/frame.h"

using namespace orvan;

extern "C" {

int ImprimeTexto(const char* texto) {
    LogName("ImprimeTexto");
    clsOrvanlink.vLogf("HLI {\"%s\"}", Arg(texto));
    return LogResult(WithPort([&] { return Sent(clsOrvanlink.dwImprimeTexto(texto)); }));
}

int FormataTX(const char* texto, int condensado, int italico, int sublinhado, int expandido, int negrito) {
    LogName("FormataTX");
    clsOrvanlink.vLogf("HLI {\"%s\",\"%d\",\"%d\",\"%d\",\"%d\",\"%d\"}", Arg(texto), condensado, italico,
                       sublinhado, expandido, negrito);
    return LogResult(WithPort([&] {
        return Sent(
            clsOrvanlink.dwImprimeTextoEX(texto, condensado, italico, sublinhado, expandido, negrito));
    }));
}

int AcionaGuilhotina(int modo) {
    LogName("AcionaGuilhotina");
    clsOrvanlink.vLogf("HLI {\"%d\"}", modo);
    return LogResult(WithPort([&] { return Sent(clsOrvanlink.dwCortaPapel()); }));
}

int AcionaGuilhotinaLabel(void) {
    LogName("AcionaGuilhotinaLabel");
    return LogResult(WithPort([&] { return Sent(clsOrvanlink.dwCortaPapelLabel()); }));
}

int AcionaGaveta(void) {
    LogName("AcionaGaveta");
    return LogResult(WithPort([&] { return clsOrvanlink.dwAcionaGaveta(); }));
}

int ComandoTX(const char* comando, int tamanho) {
    LogName("ComandoTX");
    // Raw bytes: log at most the given length, never past the caller's block.
    int shown = comando != nullptr && tamanho > 0 ? tamanho : 0;
    clsOrvanlink.vLogf("HLI {\"%.*s\", \"%d\"}", shown, comando != nullptr ? comando : "", tamanho);
    return LogResult(WithPort([&] {
        return clsOrvanlink.dwSendCommand(reinterpret_cast<const unsigned char*>(comando), tamanho);
    }));
}

}  // extern "C"

// The demo: a POS program's receipt through the library, printed to whatever
// listens on ADDRESS:9100 (the demo script starts the printer simulator).
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <map>
#include <string>

#include "Orvanlink.h"
#include "demo_steps.h"

namespace {

// A 48-column receipt in the tag language (Windows-1252 text).
const char kReceipt[] =
    "<ce><b>PADARIA BOM P\xC3O LTDA</b></ce>\n"
    "<ce>Rua das Flores, 100 - S\xE3o Paulo - SP</ce>\n"
    "<ce>CNPJ 12.345.678/0001-90</ce>\n"
    "------------------------------------------------\n"
    "<b>Item                          Qtd        Valor</b>\n"
    "P\xE3o franc\xEAs                     10         7,50\n"
    "Caf\xE9 torrado 250g                1        18,90\n"
    "Leite integral 1L                2         9,98\n"
    "------------------------------------------------\n"
    "<da><b>TOTAL R$                            36,38</b></da>\n"
    "<l>1</l>"
    "<ce><ean13>789100010010</ean13></ce>\n"
    "<qrcode>https://www.example.com.br/consulta?chave=35261212345678000190650010000012341000012345"
    "<lmodulo>4</lmodulo><correcao>M</correcao>"
    "<texto_qrcode><b>Consulte pela chave</b>\n3526 1212 3456 7800 0190\n6500 1000 0012 3410 0001 2345"
    "</texto_qrcode></qrcode>"
    "<ce>Obrigado e volte sempre!</ce>\n"
    "<l>3</l><gui>";

// The map is a function-local static, so the first call builds it. A registrar with static storage
// can therefore run before main, in whatever order the objects are initialised, without reaching
// an unbuilt map.
std::map<std::string, DemoStepFn>& Steps() {
    static std::map<std::string, DemoStepFn> steps;
    return steps;
}

}  // namespace

// A second registration under the same name replaces the first one.
DemoStepRegistrar::DemoStepRegistrar(const char* name, DemoStepFn fn) { Steps()[name] = fn; }

// orvan-demo [ADDRESS [QRFILE [STEP[=OPTION]...]]]
int main(int argc, char** argv) {
    const char* address = argc > 1 ? argv[1] : "127.0.0.1";
    const char* qrFile = argc > 2 ? argv[2] : "qrcode.bmp";
    if (IniciaPorta(address) != 1) {
        fprintf(stderr, "IniciaPorta(%s) failed\n", address);
        return 1;
    }
    printf("IniciaPorta(%s) = 1\n", address);
    printf("Le_Status = %d (24: ready)\n", Le_Status());
    char model[64] = "";
    printf("LeModelo = %d \"%s\"\n", LeModelo(model), model);

    int printed = ImprimeTextoTag(reinterpret_cast<const unsigned char*>(kReceipt));
    printf("ImprimeTextoTag = %d\n", printed);
    FechaPorta();

    int written = GerarQRCodeArquivo(qrFile, "https://www.example.com.br/consulta?chave=3526121234567800019065");
    printf("GerarQRCodeArquivo(%s) = %d\n", qrFile, written);
    // The receipt's result is looked at only here, so the QR file is attempted even after a failed
    // print. No step runs unless both gave 1.
    if (printed != 1 || written != 1) return 1;

    char cwd[4096] = ".";
    // After a failed getcwd the buffer's contents are unspecified, so the "." is written again.
    if (!getcwd(cwd, sizeof cwd)) cwd[0] = '.', cwd[1] = 0;
    for (int i = 3; i < argc; ++i) {
        std::string arg = argv[i];
        // The cut is at the first '=': "a=b=c" gives the name "a" and the option "b=c". Without
        // '=' find returns npos and the whole argument is the name.
        std::string name = arg.substr(0, arg.find('='));
        auto step = Steps().find(name);
        if (step == Steps().end()) {
            fprintf(stderr, "unknown demo step %s\n", name.c_str());
            return 1;
        }
        // The size test keeps substr from starting past the end when there is no '='. "name" and
        // "name=" both end up with an empty option.
        DemoContext ctx{address, cwd, arg.size() > name.size() ? arg.substr(name.size() + 1) : ""};
        printf("\n== %s\n", name.c_str());
        // Flushing puts the heading ahead of whatever the step writes past this stdio buffer, and
        // ahead of stderr.
        fflush(stdout);
        if (step->second(ctx) != 0) {
            fprintf(stderr, "demo step %s failed\n", name.c_str());
            return 1;
        }
    }
    return 0;
}

// The demo: a POS program's first receipt through the library, printed to
// whatever listens on ADDRESS:9100 (the demo script starts the simulator).
#include <cstdio>
#include <cstring>

#include "Orvanlink.h"

int main(int argc, char** argv) {
    const char* address = argc > 1 ? argv[1] : "127.0.0.1";
    if (IniciaPorta(address) != 1) {
        fprintf(stderr, "IniciaPorta(%s) failed\n", address);
        return 1;
    }
    printf("IniciaPorta(%s) = 1\n", address);
    printf("Le_Status = %d (24: ready)\n", Le_Status());
    char model[64] = "";
    printf("LeModelo = %d \"%s\"\n", LeModelo(model), model);

    int ok = 1;
    ok &= FormataTX("PADARIA BOM P\xC3O\n", 0, 0, 0, 1, 1);
    ok &= ImprimeTexto("Rua das Flores, 100 - S\xE3o Paulo\n\n");
    ok &= ImprimeTexto("<AN>Item             Qtd    Valor<DN>\n");
    ok &= ImprimeTexto("P\xE3o franc\xEAs        10     7,50\n");
    ok &= ImprimeTexto("Caf\xE9 250g            1    18,90\n");
    ok &= ImprimeTexto("<AL>TOTAL  R$ 26,40<DL>\n\n");
    ok &= ImprimeTexto("<AS>Obrigado e volte sempre!<DS>\n\n\n");
    ok &= AcionaGuilhotina(0);
    printf("printing: %s\n", ok ? "ok" : "FAILED");
    FechaPorta();
    return ok ? 0 : 1;
}

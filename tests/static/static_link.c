/* A C program linked with the relocatable object instead of the shared
   library: every entry point is there, the object-only ones included. */
#include <stdio.h>

#include "Orvanlink.h"

int main(void) {
    int failures = 0;
    if (IniciaPorta("LPT1") != 0) { puts("IniciaPorta(LPT1) should fail"); ++failures; }
    if (AcionaGaveta() != 1) { puts("AcionaGaveta should report 1"); ++failures; }
    if (ImprimeTextoTagEX(0) != 0) { puts("ImprimeTextoTagEX(NULL) should fail"); ++failures; }
    if (Le_Status_SlipEX(0) != 0) { puts("Le_Status_SlipEX(NULL) should fail"); ++failures; }
    if (ImprimeAutenticacaoEX("1", "1", "X") != -1) { puts("ImprimeAutenticacaoEX without a port should find no paper"); ++failures; }
    if (PrinterReset() != 1) { puts("PrinterReset should report 1"); ++failures; }
    printf("%d failures\n", failures);
    return failures == 0 ? 0 : 1;
}

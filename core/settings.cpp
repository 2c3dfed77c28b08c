// Printer memory switches and the settings sent at the start of a session.
#include "core/orvanlink.h"

// The configuration session is not sent yet: opening succeeds without it.
int COrvanlink::dwAtivaASB() { return 1; }
int COrvanlink::dwConfiguracaoInicial() { return 1; }
unsigned COrvanlink::dwVerificaTamanhoBuffer() { return 0; }
unsigned COrvanlink::dwAlteraTamanhoBuffer(int) { return 0; }

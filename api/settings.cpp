// The printer's receive buffer size (memory switch 1, bit 7).
#include "api/export.h"
#include "api/frame.h"

using namespace orvan;

extern "C" {

int VerificaTamanhoBuffer(void) {
    LogName("VerificaTamanhoBuffer");
    return LogResult(WithPort([&] { return static_cast<int>(clsOrvanlink.dwVerificaTamanhoBuffer()); }));
}

int AlteraTamanhoBuffer(int tamanho) {
    LogName("AlteraTamanhoBuffer");
    clsOrvanlink.vLogf("HLI {\"%d\"}", tamanho);
    return LogResult(WithPort([&] { return static_cast<int>(clsOrvanlink.dwAlteraTamanhoBuffer(tamanho)); }));
}

}  // extern "C"

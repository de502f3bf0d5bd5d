// Installs the interpreter's and overlay side's rows in the core, and the
// overlay loader's row in the interpreter.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

void overlay_install(void);

#ifdef __cplusplus
}
#endif

// Installs the interpreter's and overlay side's rows in the core.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

void overlay_install(void);

#ifdef __cplusplus
}
#endif

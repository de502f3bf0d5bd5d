/* Installs the diagnostics' row in the core (core/diag_sink.h). */
#ifndef PSX_DIAGNOSTICS_INSTALL_H
#define PSX_DIAGNOSTICS_INSTALL_H

#ifdef __cplusplus
extern "C" {
#endif

void diagnostics_install(void);

#ifdef __cplusplus
}
#endif

#endif

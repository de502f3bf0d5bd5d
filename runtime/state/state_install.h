/* Installs the save states' rows in the areas below: the game-start capture
   in the function trace (diagnostics/diag_state_row.h) and the rewind poll
   at the core's safe points (core/psx_state_hooks.h). */
#ifndef PSX_STATE_INSTALL_H
#define PSX_STATE_INSTALL_H

#ifdef __cplusplus
extern "C" {
#endif

void state_install(void);

#ifdef __cplusplus
}
#endif

#endif

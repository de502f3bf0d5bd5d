// Registers the save-state sections of the core's units.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

void core_state_rows_install(void);

#ifdef __cplusplus
}
#endif

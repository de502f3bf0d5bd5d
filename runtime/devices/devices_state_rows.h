// Registers the save-state sections of the devices.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

void devices_state_rows_install(void);

#ifdef __cplusplus
}
#endif

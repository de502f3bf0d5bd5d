// What the function trace calls in save states: the one-shot capture taken
// when the game starts. The state area installs its row; the neutral row
// captures nothing.
#pragma once

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct DiagStateRow {
    void (*boot_state_capture)(CPUState* cpu);
} DiagStateRow;

/* Never null. */
extern const DiagStateRow* g_diag_state_row;
/* Installs a complete row; null puts the neutral row back. */
void diag_state_row_set(const DiagStateRow* row);
void diag_state_row_reset(void);

#ifdef __cplusplus
}
#endif

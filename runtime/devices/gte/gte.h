// Geometry coprocessor (COP2): register moves with their side effects,
// command execution on the registers held in CPUState, the projection hook
// of the render passes and the SWC2 precision hook. The precision layer's
// (PGXP) hooks after every register-writing guest instruction are the
// interpreter's row (core/cop2_hooks.h).
#pragma once
#include <stdint.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

// command: the 25-bit command field of the COP2 instruction. Executes it on
// the banks and charges its busy time; an unknown command number is a fatal
// guest error (crash report with the word, then halt).
void gte_execute(CPUState* cpu, uint32_t command);
// The same without charging time.
void psx_hle_gte_execute(CPUState* cpu, uint32_t command);
// After a machine state was restored: both banks back in canonical form,
// the precision timeline invalidated.
void gte_canonicalize_cpu_state(CPUState* cpu);

// Offered RTPS and RTPT before they read their registers (null: none). A
// non-zero result means the hook rewrote the rotation and translation
// (control words 0..7): they are put back after the command.
typedef int (*psx_projection_command_fn)(CPUState* cpu, uint32_t command, int timing);
extern psx_projection_command_fn g_psx_projection_command;

uint32_t gte_read_data(CPUState* cpu, uint32_t reg);
void gte_write_data(CPUState* cpu, uint32_t reg, uint32_t value);
uint32_t gte_read_ctrl(CPUState* cpu, uint32_t reg);
void gte_write_ctrl(CPUState* cpu, uint32_t reg, uint32_t value);

// After an SWC2 store of data register reg to address.
void gte_precision_store_word(uint32_t address, uint32_t reg);

// Installs the coprocessor's row in the interpreter (core/cop2_hooks.h).
void gte_install(void);

#ifdef __cplusplus
}
#endif

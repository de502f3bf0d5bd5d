// Geometry coprocessor (COP2): register moves with their side effects,
// command execution on the registers held in CPUState, the projection hook
// of the render passes, the SWC2 precision hook, and the precision-layer
// (PGXP) hooks called after every register-writing guest instruction.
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

// Precision hooks (no results). g_psx_pgxp_hooks_live is non-zero while the
// precision layer records; callers may skip the hooks while it is 0.
extern int32_t g_psx_pgxp_hooks_live;
void psx_pgxp_alu(CPUState* cpu, uint32_t word, uint32_t result, uint32_t a, uint32_t b);
void psx_pgxp_muldiv(CPUState* cpu, uint32_t word, uint32_t hi, uint32_t lo, uint32_t rs_value,
                     uint32_t rt_value);
void psx_pgxp_load(CPUState* cpu, uint32_t word, uint32_t address, uint32_t value);
void psx_pgxp_store(CPUState* cpu, uint32_t word, uint32_t address, uint32_t value);
void psx_pgxp_cop2(CPUState* cpu, uint32_t word, uint32_t value, uint32_t address);

#ifdef __cplusplus
}
#endif

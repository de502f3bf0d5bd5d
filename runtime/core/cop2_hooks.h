// The geometry coprocessor (COP2) as the interpreter and overlay modules run
// COP2 instructions, and the precision layer's hooks after every
// register-writing guest instruction, as two rows held by the core so that
// the devices install them without reaching into the interpreter: the
// geometry unit installs the coprocessor row, the precision layer its own. The neutral coprocessor row is a CPU without
// coprocessor 2 (commands do nothing, registers read 0, writes are lost);
// the neutral precision row records nothing.
#pragma once
#include <stdint.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

// A complete row: every entry set.
typedef struct PsxCop2Hooks {
    // command: the 25-bit command field of the COP2 instruction.
    void (*execute)(CPUState* cpu, uint32_t command);
    uint32_t (*read_data)(CPUState* cpu, uint32_t reg);
    void (*write_data)(CPUState* cpu, uint32_t reg, uint32_t value);
    uint32_t (*read_ctrl)(CPUState* cpu, uint32_t reg);
    void (*write_ctrl)(CPUState* cpu, uint32_t reg, uint32_t value);
    // After an SWC2 store of data register reg to address.
    void (*precision_store_word)(uint32_t address, uint32_t reg);
    // Sign (-1, 0, 1) to use for a native NCLIP result at a culling branch
    // (overlay modules ask it).
    int32_t (*nclip_exact_sign)(int32_t native, uint32_t site);
} PsxCop2Hooks;

// Non-zero while the precision layer records; the interpreter skips the
// precision hooks while it is 0.
extern int32_t g_psx_pgxp_hooks_live;

// A complete row: every entry set. No results.
typedef struct PsxPrecisionHooks {
    void (*alu)(CPUState* cpu, uint32_t word, uint32_t result, uint32_t a, uint32_t b);
    void (*muldiv)(CPUState* cpu, uint32_t word, uint32_t hi, uint32_t lo, uint32_t rs_value, uint32_t rt_value);
    void (*load)(CPUState* cpu, uint32_t word, uint32_t address, uint32_t value);
    void (*store)(CPUState* cpu, uint32_t word, uint32_t address, uint32_t value);
    void (*cop2)(CPUState* cpu, uint32_t word, uint32_t value, uint32_t address);
} PsxPrecisionHooks;

// Never null.
extern const PsxCop2Hooks* g_psx_cop2;
extern const PsxPrecisionHooks* g_psx_pgxp;
// Each installs a complete row; null puts the neutral row back.
void psx_cop2_hooks_set(const PsxCop2Hooks* hooks);
void psx_pgxp_hooks_set(const PsxPrecisionHooks* hooks);
void psx_interp_cop2_reset(void);
// The neutral precision row, to start a partial row from.
const PsxPrecisionHooks* psx_pgxp_hooks_neutral(void);

#ifdef __cplusplus
}
#endif

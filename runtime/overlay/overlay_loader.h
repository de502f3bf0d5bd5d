// Overlay loader entry points used by the memory bus, exception delivery,
// the scheduler, the dispatch loop and the interpreter.
#pragma once
#include <stdint.h>

#include "core/exec_state.h"
#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

// Memory write path.
void overlay_loader_note_code_write(void);
void overlay_loader_active_write_check(uint32_t address, uint32_t width);
uint32_t overlay_loader_code_generation(void);
// After a state load.
void overlay_loader_resync_validation_after_restore(void);
// Escape hooks before long jumps out of native module code.
void overlay_loader_shadow_escape_fixup(uint64_t epoch, int32_t value);
void overlay_loader_shadow_scheduler_escape_fixup(void);
// 1 while an overlay shadow run forbids a guest thread switch.
int32_t overlay_loader_shadow_native_thread_switch_bail(void);

// Native dispatch (1 = ran natively, cpu->pc = next PC; 0 = interpret).
int32_t overlay_loader_dispatch(CPUState* cpu, uint32_t pc);
int32_t overlay_loader_call_native(CPUState* cpu, uint32_t pc);
int32_t overlay_loader_is_candidate(uint32_t physical);
int32_t overlay_loader_native_nesting(void);
void overlay_loader_set_native_nesting(int32_t nesting);

// Fingerprint log of candidate calls.
int32_t overlay_fp_enabled(void);
void overlay_regs_snap(uint32_t* snapshot34, const CPUState* cpu);
uint32_t overlay_fp_log(uint32_t address, const uint32_t* snapshot34, const CPUState* cpu, int32_t native);
// Last CRC computed by any validation; *out_value := 0.
uint32_t psx_overlay_resident_crc_at(uint32_t address, uint32_t* out_value);

// The flush of the innermost module's pending cycles that the bus calls:
// g_overlay_flush_pending_cycles in core/exec_state.h.

#ifdef __cplusplus
}
#endif

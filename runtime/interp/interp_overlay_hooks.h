// What the interpreter asks of the overlay loader above it: run a target
// through an overlay module, the fingerprint log of native runs, the
// resident CRC of a dispatched row. The overlay area installs its row; the
// neutral row is a machine with no overlay loaded: no module runs anything,
// nothing is logged.
#pragma once
#include <stdint.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

// A complete row: every entry set. The meaning of each entry is that of the
// overlay function of the same name.
typedef struct PsxInterpOverlayHooks {
    int32_t (*overlay_loader_active)(void);
    int32_t (*overlay_loader_dispatch)(CPUState* cpu, uint32_t pc);
    int32_t (*overlay_loader_call_native)(CPUState* cpu, uint32_t pc);
    int32_t (*overlay_loader_is_candidate)(uint32_t physical);
    int32_t (*overlay_fp_enabled)(void);
    void (*overlay_regs_snap)(uint32_t* snapshot34, const CPUState* cpu);
    uint32_t (*overlay_fp_log)(uint32_t address, const uint32_t* snapshot34, const CPUState* cpu, int32_t native);
    uint32_t (*psx_overlay_resident_crc_at)(uint32_t address, uint32_t* out_value);
} PsxInterpOverlayHooks;

// Never null.
extern const PsxInterpOverlayHooks* g_psx_interp_overlay;
// Installs a complete row; null puts the neutral row back.
void psx_interp_overlay_hooks_set(const PsxInterpOverlayHooks* hooks);
// The neutral row, to start a partial row from.
const PsxInterpOverlayHooks* psx_interp_overlay_hooks_neutral(void);

#ifdef __cplusplus
}
#endif

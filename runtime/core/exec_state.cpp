// Storage of the shared execution state (core/exec_state.h).
#include "core/exec_state.h"

extern "C" {

// Gives the shared flags and counters their starting values, in which no guest code runs, nothing
// is recorded or replayed and no overlay flush is set. They are plain globals that writers change
// directly; the two functions only read them.
int32_t g_exec_phase = PSX_EXEC_PHASE_NONE;
int32_t g_dirty_interp_active = 0;
int32_t g_precise_mode = 0;

uint32_t g_dirty_safe_resume_pc = 0;
uint32_t g_cosim_dirty_pump_site = 0;
uint64_t g_async_rfe_fire_count = 0;
uint32_t g_async_rfe_resume_pc = 0;
int32_t g_call_unit_depth = 0;
uint64_t g_sentinel_reach_traps = 0;
uint64_t g_sentinel_reach_async = 0;

int32_t g_ls_mode = LS_MODE_OFF;
int32_t g_ls_suppress_record = 0;
int32_t g_ls_replay_active = 0;
int32_t g_shadow_mmio_watch = 0;
uint64_t g_shadow_mmio_hits = 0;

int32_t g_ds_recording = 0;

overlay_flush_fn g_overlay_flush_pending_cycles = nullptr;

int32_t psx_exec_phase(void) { return g_exec_phase; }
int32_t dirty_ram_interp_is_active(void) { return g_dirty_interp_active; }

} // extern "C"

// Safe-point hooks of save states, rewind and the self-check: a pending
// save-state action runs once at the next poll; the rewind and self-check
// owners install their per-check hooks. Netplay is absent: inactive.
#include "core/psx_state_hooks.h"

extern "C" {
uint32_t g_psx_savestate_pending;
uint32_t g_boot_state_cpu_timing_restored;
}

namespace {
psx_savestate_action_fn s_pending_action;
psx_state_poll_fn s_rewind_poll;
psx_state_poll_fn s_selfcheck_poll;
int s_selfcheck_enabled;
} // namespace

extern "C" {

void psx_savestate_set_pending(psx_savestate_action_fn action)
{
    s_pending_action = action;
    g_psx_savestate_pending = action ? 1u : 0u;
}

void psx_state_set_rewind_poll(psx_state_poll_fn fn) { s_rewind_poll = fn; }

void psx_state_set_selfcheck_poll(psx_state_poll_fn fn, int enabled)
{
    s_selfcheck_poll = fn;
    s_selfcheck_enabled = enabled ? 1 : 0;
}

void savestate_poll(CPUState* ctx, uint32_t resume_pc)
{
    psx_savestate_action_fn action = s_pending_action;
    if (!action)
        return;
    // Cleared before it runs: the action may leave by a long jump.
    s_pending_action = nullptr;
    g_psx_savestate_pending = 0;
    action(ctx, resume_pc);
}

void psx_rewind_poll(CPUState* ctx, uint32_t resume_pc)
{
    if (s_rewind_poll)
        s_rewind_poll(ctx, resume_pc);
}

void psx_selfcheck_poll(CPUState* ctx, uint32_t resume_pc)
{
    if (s_selfcheck_poll)
        s_selfcheck_poll(ctx, resume_pc);
}

int psx_selfcheck_enabled(void) { return s_selfcheck_enabled; }

int psx_netplay_active(void) { return 0; }
void psx_netplay_poll_snap(CPUState*, uint32_t) {}
int psx_netplay_rb_recover_null_pc(CPUState*, uint32_t*) { return 0; }

} // extern "C"

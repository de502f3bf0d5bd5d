// The safe-point action: slot requests first (a user's load wins over a
// rewind capture), then the self-check, then rewind.
#include "state/state_safe_point.h"

#include "core/psx_state_hooks.h"
#include "state/psx_rewind.h"
#include "state/psx_selfcheck.h"
#include "state/savestate.h"

extern "C" {

void state_safe_point_update(void)
{
    const bool wanted = savestate_pending() || psx_selfcheck_poll_wanted() || psx_rewind_poll_wanted();
    psx_savestate_set_pending(wanted ? state_safe_point : nullptr);
}

void state_safe_point(CPUState* cpu, uint32_t resume_hint)
{
    savestate_run_pending(cpu, resume_hint);
    psx_selfcheck_poll_now(cpu, resume_hint);
    psx_rewind_poll_now(cpu, resume_hint);
    state_safe_point_update();
}

} // extern "C"

// A translated body's exit for a guest call (psx_body.h): the exit every
// body makes, then the callee run from here while the chain would only run
// it and come back.
#include "psx_body.h"
#include "core/body_carry.h"
#include "interp/interp_direct.h"

extern "C" int psx_body_call(CPUState* ctx, uint32_t pf, uintptr_t self, uint32_t gen)
{
    if (g_psx_cyc_batch) {
        psx_cycle_count += g_psx_cyc_batch;
        g_psx_cyc_batch = 0;
        g_psx_cyc_batch_limit = 0;
    }
    if ((pf & PSX_BODY_CLOCK) == 0) {
        psx_body_leave();
        return 0;
    }
    g_psx_body_carry = (pf & PSX_BODY_FAST) == PSX_BODY_FAST ? self : 0u;
    psx_cyc_bb_defer_leave();
    return gen != 0 && interp_direct_call(ctx, self, gen);
}

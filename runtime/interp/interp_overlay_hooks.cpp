// The overlay loader's row the interpreter holds, and the neutral row of a
// machine with no overlay loaded.
#include "interp/interp_overlay_hooks.h"

namespace {

int32_t no_overlay(void) { return 0; }
int32_t no_run(CPUState*, uint32_t) { return 0; }
int32_t no_candidate(uint32_t) { return 0; }
void no_snap(uint32_t*, const CPUState*) {}
uint32_t no_log(uint32_t, const uint32_t*, const CPUState*, int32_t) { return 0; }
uint32_t no_crc(uint32_t, uint32_t* out_value)
{
    if (out_value) *out_value = 0;
    return 0;
}

const PsxInterpOverlayHooks kNeutral = {no_overlay, no_run, no_run, no_candidate, no_overlay, no_snap, no_log, no_crc};

} // namespace

const PsxInterpOverlayHooks* g_psx_interp_overlay = &kNeutral;

void psx_interp_overlay_hooks_set(const PsxInterpOverlayHooks* hooks) { g_psx_interp_overlay = hooks ? hooks : &kNeutral; }
const PsxInterpOverlayHooks* psx_interp_overlay_hooks_neutral(void) { return &kNeutral; }

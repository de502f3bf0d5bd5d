// The mod runtime's row the interpreter holds, and the neutral row of a run
// with no mod registered: every switch is off, and the hooks behind them
// leave instructions, addresses and immediates as they are.
#include "interp/mod_interp_hooks.h"

int32_t g_psx_mod_instruction_hooks = 0;
int32_t g_psx_mod_immediate_live = 0;
int32_t g_psx_mod_function_entry_hooks = 0;
int32_t g_psx_draw_distance_clamp_live = 0;

namespace {

void no_observer(CPUState*, uint32_t, uint32_t) {}
uint32_t same_address(CPUState*, uint32_t, uint32_t, uint32_t address) { return address; }
uint32_t same_word(uint32_t, uint32_t word) { return word; }
int32_t no_entry_hook(CPUState*, uint32_t) { return 0; }
const PsxDrawDistanceClamp* no_clamp(uint32_t, uint32_t) { return nullptr; }
int32_t no_selection(uint32_t) { return 0; }

const PsxModInterpHooks kNeutral = {no_observer, same_address, same_word, no_entry_hook, no_clamp, no_selection};

} // namespace

const PsxModInterpHooks* g_psx_mod_interp = &kNeutral;

void psx_mod_interp_hooks_set(const PsxModInterpHooks* hooks) { g_psx_mod_interp = hooks ? hooks : &kNeutral; }
void psx_mod_interp_hooks_reset(void) { g_psx_mod_interp = &kNeutral; }
const PsxModInterpHooks* psx_mod_interp_hooks_neutral(void) { return &kNeutral; }

// The coprocessor and precision rows the core holds for the interpreter and
// overlay modules, and their neutral rows: no coprocessor 2, no precision
// layer.
#include "core/cop2_hooks.h"

// Holds one coprocessor row and one precision row behind global pointers. Both pointers start at
// constant neutral rows, and the setters turn null into the neutral row, so callers can call
// through them without a test.
int32_t g_psx_pgxp_hooks_live = 0;

namespace {

void no_command(CPUState*, uint32_t) {}
uint32_t reads_zero(CPUState*, uint32_t) { return 0; }
void write_lost(CPUState*, uint32_t, uint32_t) {}
void no_store_note(uint32_t, uint32_t) {}
// With no precision layer the native result decides alone: -5 gives -1, 0 gives 0, and the site is
// ignored.
int32_t native_sign(int32_t native, uint32_t) { return native > 0 ? 1 : native < 0 ? -1 : 0; }
const PsxCop2Hooks kNoCop2 = {no_command, reads_zero, write_lost, reads_zero, write_lost, no_store_note, native_sign};

void no_alu(CPUState*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void no_muldiv(CPUState*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void no_access(CPUState*, uint32_t, uint32_t, uint32_t) {}
const PsxPrecisionHooks kNoPrecision = {no_alu, no_muldiv, no_access, no_access, no_access};

} // namespace

const PsxCop2Hooks* g_psx_cop2 = &kNoCop2;
const PsxPrecisionHooks* g_psx_pgxp = &kNoPrecision;

void psx_cop2_hooks_set(const PsxCop2Hooks* hooks) { g_psx_cop2 = hooks ? hooks : &kNoCop2; }
void psx_pgxp_hooks_set(const PsxPrecisionHooks* hooks) { g_psx_pgxp = hooks ? hooks : &kNoPrecision; }
// Swaps the rows only; g_psx_pgxp_hooks_live keeps its value.
void psx_interp_cop2_reset(void)
{
    g_psx_cop2 = &kNoCop2;
    g_psx_pgxp = &kNoPrecision;
}
const PsxPrecisionHooks* psx_pgxp_hooks_neutral(void) { return &kNoPrecision; }

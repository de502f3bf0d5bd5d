// The interpreter's state record, the instruction-log freeze flag, their
// reset and the two small operations on them. Kept free of dependencies so
// that readers link without the interpreter.
#include <string.h>

#include "interp/interp_calls.h"
#include "interp/interp_dispatch.h"
#include "interp/interp_exec.h"
#include "interp/interp_internal.h"
#include "interp/interp_state.h"

InterpState g_interp;

// Declared by the inspection side too, which does not include the interpreter.
int g_insn_log_frozen = 0;

void interp_state_reset(void)
{
    // every field's power-on value is zero; the table is too large to build
    // a fresh record on the stack
    memset(&g_interp, 0, sizeof g_interp);
    g_insn_log_frozen = 0;
}

int32_t callret_armed(void) { return g_interp.callret_lo < g_interp.callret_hi; }

void interp_irq_ambient_resync_after_restore(void) {
    g_interp.entry_poll = 0;
    interp_set_last_pump_insns(g_interp_insns_run);
}

// The dispatch hooks other areas set into the function-entry trace: one
// record of both slots, published only while a slot is set, so that a run
// without hooks keeps the trace's one test.
#include "diagnostics/diag_neighbours.h"
#include "diagnostics/fntrace.h"

namespace {
DiagNbDispatchHooks s_hooks;
}

const DiagNbDispatchHooks *g_diag_nb_dispatch_hooks = nullptr;

static void publish() {
    g_diag_nb_dispatch_hooks = (s_hooks.mod_on_dispatch || s_hooks.text_xlate_on_dispatch) ? &s_hooks : nullptr;
    fntrace_quiet_refresh();
}

void diag_nb_set_mod_on_dispatch(void (*hook)(uint32_t target)) {
    s_hooks.mod_on_dispatch = hook;
    publish();
}

void diag_nb_set_text_xlate_on_dispatch(void (*hook)(CPUState *cpu, uint32_t target)) {
    s_hooks.text_xlate_on_dispatch = hook;
    publish();
}

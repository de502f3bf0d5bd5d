// The mod runtime's row as the core calls it, and the neutral row of a
// program without mods: no replacement, an empty context, no hook running
// but a guest-function override of the core's own.
#include "core/mod_hooks.h"

#include <string.h>

extern "C" {
int32_t g_psx_mod_guest_functions;
int32_t g_psx_func_override_active;
}

namespace {

int no_guest_function(CPUState*, uint32_t) { return 0; }
void empty_context(FunctionEntryContext* record)
{
    if (record)
        memset(record, 0, sizeof *record);
}
void keep_context(const FunctionEntryContext*) {}
int override_running() { return g_psx_func_override_active ? 1 : 0; }
int no_scope() { return 0; }

const PsxModHooks kNeutral = {no_guest_function, empty_context, keep_context, override_running, no_scope};

} // namespace

extern "C" {

const PsxModHooks* g_psx_mod_hooks = &kNeutral;

void psx_mod_hooks_set(const PsxModHooks* hooks) { g_psx_mod_hooks = hooks ? hooks : &kNeutral; }
void psx_mod_hooks_reset(void) { g_psx_mod_hooks = &kNeutral; }

} // extern "C"

// Mod guest-function replacements (looked up by the dispatch loop before
// any other stage) and the mod runtime's function-entry context: the
// plug-in whose callback runs, its CPU state, the nesting depth and the
// finish request, saved and restored around nested guest execution.
#include "mods/mod_guest_functions.h"

#include <stddef.h>

namespace {

PsxModGuestFunction s_active[PSX_MOD_GUEST_FUNCTIONS_MAX];

// Plug-in context of the running callback.
int32_t s_entry_depth;
const void* s_current_plugin;
CPUState* s_current_cpu;
int32_t s_finish_requested;

uint32_t phys_of(uint32_t a) { return a & 0x1FFFFFFFu; }

// First entry whose physical address is not below p.
uint32_t lower_bound(uint32_t p)
{
    uint32_t lo = 0, hi = (uint32_t)g_psx_mod_guest_functions;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (phys_of(s_active[mid].address) < p)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

} // namespace

extern "C" {

int mod_guest_functions_install(const PsxModGuestFunction* entries, uint32_t count)
{
    if ((count && !entries) || count > PSX_MOD_GUEST_FUNCTIONS_MAX)
        return 0;
    for (uint32_t i = 0; i < count; i++) {
        // insertion sort keeps equal addresses in registration order
        PsxModGuestFunction e = entries[i];
        uint32_t j = i;
        while (j > 0 && phys_of(s_active[j - 1].address) > phys_of(e.address)) {
            s_active[j] = s_active[j - 1];
            j--;
        }
        s_active[j] = e;
    }
    g_psx_mod_guest_functions = (int32_t)count;
    return 1;
}

int psx_mod_dispatch_guest_function(CPUState* ctx, uint32_t pc)
{
    if (g_psx_mod_guest_functions == 0 || !ctx || pc > 0xBFFFFFFFu)
        return 0;
    const uint32_t p = phys_of(pc);
    const uint32_t i = lower_bound(p);
    if (i >= (uint32_t)g_psx_mod_guest_functions || phys_of(s_active[i].address) != p || !s_active[i].fn)
        return 0;
    const void* saved_plugin = s_current_plugin;
    CPUState* saved_cpu = s_current_cpu;
    const int32_t saved_finish = s_finish_requested;
    s_current_plugin = s_active[i].plugin;
    s_current_cpu = ctx;
    s_finish_requested = 0;
    s_active[i].fn(ctx, pc);
    ctx->pc = ctx->gpr[31];
    s_current_plugin = saved_plugin;
    s_current_cpu = saved_cpu;
    s_finish_requested = saved_finish;
    return 1;
}

void mod_runtime_function_entry_context_save(FunctionEntryContext* record)
{
    if (!record)
        return;
    record->entry_depth = s_entry_depth;
    record->current_plugin = s_current_plugin;
    record->current_cpu = s_current_cpu;
    record->finish_requested = s_finish_requested;
}

void mod_runtime_function_entry_context_restore(const FunctionEntryContext* record)
{
    if (!record)
        return;
    s_entry_depth = record->entry_depth;
    s_current_plugin = record->current_plugin;
    s_current_cpu = record->current_cpu;
    s_finish_requested = record->finish_requested != 0;
}

int psx_mod_function_entry_active(void) { return (s_entry_depth != 0 || g_psx_func_override_active) ? 1 : 0; }

int psx_mod_host_output_scope(void) { return 0; }

void mod_guest_functions_init(void)
{
    static const PsxModHooks row = {psx_mod_dispatch_guest_function, mod_runtime_function_entry_context_save,
                                    mod_runtime_function_entry_context_restore, psx_mod_function_entry_active,
                                    psx_mod_host_output_scope};
    psx_mod_hooks_set(&row);
}

} // extern "C"

// Mod guest-function replacements (looked up by the dispatch loop before
// any other stage) and the mod runtime's function-entry context: the
// plug-in whose callback runs, its CPU state, the nesting depth and the
// finish request, saved and restored around nested guest execution.
#include "mods/mod_guest_functions.h"

#include "core/chain_armed.h"

#include <stddef.h>

#include "mods/mod_plugin_context.h"

namespace KelvaniteV4 {

ModPluginContext& mod_plugin_context()
{
    static ModPluginContext context;
    return context;
}

} // namespace KelvaniteV4

namespace {

using KelvaniteV4::ModPluginScope;
using KelvaniteV4::ModRuntimePlugin;
using KelvaniteV4::mod_plugin_context;

PsxModGuestFunction s_active[PSX_MOD_GUEST_FUNCTIONS_MAX];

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
    psx_chain_arm();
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
    // an own-view session runs only what touches this host's output
    const KelvaniteV4::ModPluginContext& c = mod_plugin_context();
    if (c.netplay_own_view && !(c.local_view_scope && c.local_view_scope()))
        return 0;
    ModPluginScope scope(static_cast<const ModRuntimePlugin*>(s_active[i].plugin), ctx);
    s_active[i].fn(ctx, pc);
    ctx->pc = ctx->gpr[31];
    return 1;
}

void mod_runtime_function_entry_context_save(FunctionEntryContext* record)
{
    if (!record)
        return;
    const KelvaniteV4::ModPluginContext& c = mod_plugin_context();
    record->entry_depth = c.function_entry_depth;
    record->current_plugin = c.current_plugin;
    record->current_cpu = c.current_cpu;
    record->finish_requested = c.finish_requested ? 1 : 0;
}

void mod_runtime_function_entry_context_restore(const FunctionEntryContext* record)
{
    if (!record)
        return;
    KelvaniteV4::ModPluginContext& c = mod_plugin_context();
    c.function_entry_depth = record->entry_depth;
    c.current_plugin = static_cast<const ModRuntimePlugin*>(record->current_plugin);
    c.current_cpu = record->current_cpu;
    c.finish_requested = record->finish_requested != 0;
}

int psx_mod_function_entry_active(void)
{
    return (mod_plugin_context().function_entry_depth != 0 || g_psx_func_override_active) ? 1 : 0;
}

int psx_mod_host_output_scope(void)
{
    const KelvaniteV4::ModPluginContext& c = mod_plugin_context();
    return c.host_output_depth >= 1 && c.netplay_own_view ? 1 : 0;
}

void mod_guest_functions_init(void)
{
    static const PsxModHooks row = {psx_mod_dispatch_guest_function, mod_runtime_function_entry_context_save,
                                    mod_runtime_function_entry_context_restore, psx_mod_function_entry_active,
                                    psx_mod_host_output_scope};
    psx_mod_hooks_set(&row);
}

} // extern "C"

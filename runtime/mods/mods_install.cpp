// The mods area's install: the core's guest-function row and the built-in
// plug-ins. The table is explicit so that whether a plug-in is registered
// never depends on link order or on static initialisers.
#include "mods/mods_install.h"

#include "mods/mod_activation.h"
#include "mods/mod_guest_functions.h"
#include "mods/mod_hook_probe.h"
#include "mods/mod_hook_tables.h"
#include "mods/mod_texture_banks.h"
#include "mods/mod_plugin_registry.h"
#include "mods/mod_runtime.h"

namespace KelvaniteV4 {

namespace {

// Rows are added as the enhancement plug-ins land.
constexpr ModBuiltinPlugin kBuiltinPlugins[] = {
    {kHookProbeId, mod_hook_probe_activate, mod_hook_probe_register},
    {nullptr, nullptr},
};

} // namespace

const ModBuiltinPlugin* mod_builtin_plugins(size_t* count)
{
    size_t n = 0;
    while (n < sizeof kBuiltinPlugins / sizeof kBuiltinPlugins[0] && kBuiltinPlugins[n].id)
        n++;
    if (count)
        *count = n;
    return kBuiltinPlugins;
}

void mod_register_builtin_plugins()
{
    size_t count = 0;
    const ModBuiltinPlugin* rows = mod_builtin_plugins(&count);
    for (size_t i = 0; i < count; i++) {
        // a second call finds the slot taken and registers no hooks again
        if (!psx_mod_register_activation_plugin(rows[i].id, rows[i].activate))
            continue;
        if (rows[i].register_hooks)
            rows[i].register_hooks();
    }
}

} // namespace KelvaniteV4

extern "C" void mods_install(void)
{
    mod_guest_functions_init();
    KelvaniteV4::mod_register_builtin_plugins();
    KelvaniteV4::mod_runtime_resolver_install();
    KelvaniteV4::mod_hook_tables_install();
    mod_activation_install();
    mod_texture_banks_install();
}

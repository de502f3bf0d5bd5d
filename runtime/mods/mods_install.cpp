// The mods area's install: the core's guest-function row and the built-in
// plug-ins. The table is explicit so that whether a plug-in is registered
// never depends on link order or on static initialisers.
#include "mods/mods_install.h"

#include "mods/mod_activation.h"
#include "mods/mod_builtin_plugins.h"
#include "mods/mod_commands.h"
#include "mods/mod_guest_functions.h"
#include "mods/mod_hook_probe.h"
#include "mods/mod_hook_tables.h"
#include "mods/mod_texture_banks.h"
#include "mods/mod_plugin_registry.h"
#include "mods/mod_resident_commands.h"
#include "mods/mod_runtime.h"
#include "psx_mod_options.h"

namespace KelvaniteV4 {

namespace {

// Lists the built-in plug-ins and connects the mods area to the runtime. mods_install sets up the
// guest functions, registers the rows of this table, then installs the resolver, the commands, the
// hook tables, activation and the texture banks. For each row the activation is registered first,
// and the option callback and hooks follow only if that succeeded.
constexpr ModBuiltinPlugin kBuiltinPlugins[] = {
    {"psx.fast-loading", builtin_fast_loading_activate, nullptr},
    {"psx.cd-speed", builtin_cd_speed_activate, nullptr},
    {"psx.pgxp", builtin_pgxp_activate, nullptr},
    {"psx.bezel", builtin_bezel_activate, nullptr},
    {"psx.8mb-ram", builtin_8mb_ram_activate, nullptr},
    {"psx.hd-textures", builtin_hd_textures_activate, nullptr},
    {"psx.crt-filter", builtin_crt_filter_activate, builtin_crt_filter_option_changed},
    {"psx.image-filtering", builtin_image_filtering_activate, builtin_image_filtering_option_changed},
    {"psx.enhanced-audio", builtin_enhanced_audio_activate, nullptr},
    {"psx.rewind", builtin_rewind_activate, nullptr},
    {"psx.internal-resolution", builtin_internal_resolution_activate, builtin_internal_resolution_option_changed},
    {kHookProbeId, mod_hook_probe_activate, nullptr, mod_hook_probe_register},
};

} // namespace

const ModBuiltinPlugin* mod_builtin_plugins(size_t* count)
{
    size_t n = 0;
    // Counting stops at the first row without an id or at the end of the table, so a row placed
    // after an empty one would not be registered.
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
        // a second call finds the slot taken and registers nothing again
        if (!psx_mod_register_activation_plugin(rows[i].id, rows[i].activate))
            continue;
        // A null callback is not registered, as with psx.cd-speed, whose option changes wait for
        // the next session.
        if (rows[i].option_changed)
            psx_mod_register_option_changed_plugin(rows[i].id, rows[i].option_changed);
        // Rows that leave out the fourth member get null from its default, so only the hook probe
        // registers hooks here.
        if (rows[i].register_hooks)
            rows[i].register_hooks();
    }
}

} // namespace KelvaniteV4

// A row's register_hooks runs inside the plug-in registration, so those hooks exist before the
// hook tables and activation are installed. Keep that order when adding a step.
extern "C" void mods_install(void)
{
    mod_guest_functions_init();
    KelvaniteV4::mod_register_builtin_plugins();
    KelvaniteV4::mod_runtime_resolver_install();
    debug_commands_register(g_mod_resident_commands);
    debug_commands_register(g_mod_debug_commands);
    KelvaniteV4::mod_hook_tables_install();
    mod_activation_install();
    mod_texture_banks_install();
}

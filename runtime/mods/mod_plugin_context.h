// The plug-in context of the running native callback: which plan plug-in
// runs, on which CPU state, whether it asked to finish the guest function,
// and the nesting depths of function-entry and host-output callbacks. One
// record for the process (emulation thread only); every callback sets it
// through ModPluginScope, which puts the old values back on every way out.
#pragma once
#include <cstdint>

#include "mods/mod_resolution.h"
#include "psx_cpu_state.h"

namespace KelvaniteV4 {

using ModRuntimePlugin = ModResolution::Plugin;

struct ModPluginContext {
    const ModRuntimePlugin* current_plugin = nullptr;
    CPUState* current_cpu = nullptr;
    bool finish_requested = false;
    int32_t function_entry_depth = 0;
    int32_t host_output_depth = 0;
    bool netplay_own_view = false; // an own-view netplay plan is committed
    // 1 while a local-view render pass runs; set with the hook tables' row
    int (*local_view_scope)() = nullptr;
};

ModPluginContext& mod_plugin_context();

// Sets plugin, cpu and a clear finish flag; restores the three on exit.
class ModPluginScope {
public:
    ModPluginScope(const ModRuntimePlugin* plugin, CPUState* cpu)
        : plugin_(mod_plugin_context().current_plugin), cpu_(mod_plugin_context().current_cpu),
          finish_(mod_plugin_context().finish_requested)
    {
        ModPluginContext& c = mod_plugin_context();
        c.current_plugin = plugin;
        c.current_cpu = cpu;
        c.finish_requested = false;
    }
    ~ModPluginScope()
    {
        ModPluginContext& c = mod_plugin_context();
        c.current_plugin = plugin_;
        c.current_cpu = cpu_;
        c.finish_requested = finish_;
    }
    ModPluginScope(const ModPluginScope&) = delete;
    ModPluginScope& operator=(const ModPluginScope&) = delete;

private:
    const ModRuntimePlugin* plugin_;
    CPUState* cpu_;
    bool finish_;
};

// 1 while a host-output callback runs in an own-view session.
inline bool mod_host_output_scope_on()
{
    const ModPluginContext& c = mod_plugin_context();
    return c.host_output_depth > 0 && c.netplay_own_view;
}

} // namespace KelvaniteV4

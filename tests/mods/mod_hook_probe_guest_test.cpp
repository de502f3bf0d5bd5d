// The built-in hook probe plug-in on a translated guest program: once a
// plan activates it, its override answers in place of the program's own
// function, translated or interpreted; without the plan the program runs
// as written.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cg_harness.h"
#include "core/func_override.h"
#include "mods/mod_activation.h"
#include "mods/mod_hook_probe.h"
#include "mods/mod_hook_tables.h"
#include "mods/mod_runtime_state.h"
#include "mods/mod_services.h"
#include "mods/mods_install.h"

using namespace KelvaniteV4;

namespace {

uint32_t result(const CgHarnessRun& r)
{
    uint32_t v;
    std::memcpy(&v, &r.ram[0x1F0000], 4);
    return v;
}

uint64_t probe_calls()
{
    const char* names[8];
    uint64_t values[8];
    const int n = psx_mod_counters_snapshot(names, values, nullptr, 8, nullptr);
    for (int i = 0; i < n && i < 8; ++i)
        if (std::string(names[i]) == "hook_probe.calls")
            return values[i];
    return 0;
}

TEST(HookProbeGuest, ThePlansPluginOverridesTheProgramsFunction)
{
    mod_register_builtin_plugins();
    RuntimeMods& rt = mod_runtime_state();
    rt.initialised = rt.committed = true;
    rt.plan = ModRuntimePlan();
    rt.plan.valid = true;
    rt.plan.plugins = {{kHookProbeId, "probe", "main", false}};
    for (bool native : {true, false}) {
        SCOPED_TRACE(native ? "translated" : "interpreted");
        func_override_reset();
        mod_runtime_activate_plugins();
        ASSERT_EQ(mod_runtime_activation_error(), nullptr);
        const uint64_t before = probe_calls();
        const CgHarnessRun r = cg_harness_run_whole(MOD_HOOK_PROBE_EXE, native);
        EXPECT_EQ(result(r), 21u + 1000u);
        EXPECT_EQ(probe_calls(), before + 1);
    }

    rt.plan.plugins.clear();
    func_override_reset();
    mod_runtime_activate_plugins();
    for (bool native : {true, false}) {
        const CgHarnessRun r = cg_harness_run_whole(MOD_HOOK_PROBE_EXE, native);
        EXPECT_EQ(result(r), 42u) << (native ? "translated" : "interpreted");
    }
    rt.plan = ModRuntimePlan();
    rt.initialised = rt.committed = false;
    mod_hook_tables_reset_for_tests();
}

} // namespace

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
#include "mods/mod_guest_services.h"
#include "mods/mod_hook_probe.h"
#include "mods/mod_hook_tables.h"
#include "mods/mod_runtime_state.h"
#include "mods/mod_services.h"
#include "mods/mods_install.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"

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

// A native call into the guest gives back the guest's v0 with the caller's
// general registers, pc, hi and lo as they were, and memory as the guest
// left it.
constexpr uint32_t kClobber = 0x8001000Cu, kSpin = 0x80010040u, kStop = 0x80002000u;

TEST(HookProbeGuest, AGuestCallKeepsTheCallersRegisters)
{
    for (bool native : {true, false}) {
        SCOPED_TRACE(native ? "translated" : "interpreted");
        CPUState cpu;
        cg_harness_load(cpu, MOD_HOOK_PROBE_EXE, native);
        ASSERT_EQ(psx_read_word(kClobber), 0x00851021u) << "addu v0,a0,a1 where the call goes";
        cpu.gpr[29] = 0x801FFF00u;
        cpu.gpr[2] = 0x1111u;
        cpu.gpr[4] = 0x4444u;
        cpu.gpr[16] = 0x1616u;
        cpu.gpr[31] = 0x3131u;
        cpu.pc = 0x12345678u;
        cpu.hi = 0xAAAAu;
        cpu.lo = 0xBBBBu;
        CPUState before = cpu;
        EXPECT_EQ(psx_mod_call_guest(&cpu, kClobber, kStop, 3, 5, 7, 11), 26u);
        EXPECT_EQ(psx_read_word(0x801F0010u), 26u) << "the guest's store stays";
        for (int r = 0; r < 32; ++r)
            EXPECT_EQ(cpu.gpr[r], before.gpr[r]) << "register " << r;
        EXPECT_EQ(cpu.pc, before.pc);
        EXPECT_EQ(cpu.hi, before.hi);
        EXPECT_EQ(cpu.lo, before.lo);

        // uncharged: the clock goes on as if the call had not been made,
        // unless it runs past its limit
        uint64_t counted = 0;
        int overrun = -1;
        const uint64_t t0 = psx_get_cycle_count();
        EXPECT_EQ(psx_mod_call_guest_uncharged_counted(&cpu, kSpin, kStop, 200, 0, 0, 0, 0, &overrun, &counted), 0u);
        EXPECT_EQ(overrun, 0) << "a limit of 0 never thaws";
        EXPECT_GT(counted, 200u);
        EXPECT_EQ(psx_get_cycle_count(), t0);
        const uint64_t t1 = psx_get_cycle_count();
        // the limit is looked at where the clock services its devices
        EXPECT_EQ(psx_mod_call_guest_uncharged(&cpu, kSpin, kStop, 50000, 0, 0, 0, 100, &overrun), 0u);
        EXPECT_EQ(overrun, 1) << "past its limit the call is charged";
        EXPECT_GT(psx_get_cycle_count(), t1 + PSX_MAX_SERVICE_DISTANCE);
    }
}

} // namespace

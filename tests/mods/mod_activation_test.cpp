// Plug-in activation, VBlank and save-state hooks, and the save-state
// content scope, on the runtime's own state record.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/boot_phase.h"
#include "core/func_override.h"
#include "devices/spu/spu.h"
#include "interp/mod_interp_hooks.h"
#include "mods/mod_activation.h"
#include "mods/mod_disc_request.h"
#include "mods/mod_hook_tables.h"
#include "mods/mod_immediate.h"
#include "mods/mod_netplay.h"
#include "mods/mod_plugin_context.h"
#include "mods/mod_plugin_registry.h"
#include "mods/mod_runtime_state.h"
#include "mods/mod_services.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"

using namespace KelvaniteV4;

namespace {

// Log shared by all callbacks. They capture nothing, so they have no test object to report to and
// append here instead; the tests compare the list to prove both which callbacks ran and in what
// order.
std::vector<std::string> g_order;

struct ActivationFixture : ::testing::Test {
    void SetUp() override
    {
        // The registries, hook tables, overrides and plug-in context are process-wide, so whatever
        // an earlier test registered has to go before the new plan is set up.
        mod_clear_plugins_for_tests();
        mod_hook_tables_reset_for_tests();
        func_override_reset();
        mod_plugin_context() = ModPluginContext{};
        psx_mod_immediate_set_sites(nullptr, 0);
        psx_mod_immediate_reset();
        RuntimeMods& rt = mod_runtime_state();
        rt.plan = ModRuntimePlan();
        rt.plan.valid = true;
        // 64 characters, half a and half b, so a truncated or reordered fingerprint would show in
        // the messages and scope strings that are compared with it.
        rt.plan.fingerprint = std::string(32, 'a') + std::string(32, 'b');
        // The plan order is alpha, then beta. Tests register beta first where they want to prove
        // that this order counts, and use gamma as a plug-in that is not in the plan.
        rt.plan.plugins = {{"alpha", "pa", "fa", false}, {"beta", "pb", "fb", false}};
        // Set by hand so that the runtime takes the plan as ready without reading a catalog or
        // committing anything.
        rt.initialised = rt.committed = true;
        rt.applied = rt.writes_refused = false;
        g_order.clear();
    }
    void TearDown() override
    {
        // The runtime state outlives the fixture, so the plan and its flags are put back to empty
        // for tests that follow in the same process.
        RuntimeMods& rt = mod_runtime_state();
        rt.plan = ModRuntimePlan();
        rt.initialised = rt.committed = rt.applied = false;
        mod_hook_tables_reset_for_tests();
        mod_clear_plugins_for_tests();
        func_override_reset();
    }
};

const char* current_id()
{
    // Without a current plug-in the answer is "-", so a callback run outside its owner's context
    // shows up in the log as "act:-" instead of reading through a null pointer.
    const ModRuntimePlugin* p = mod_plugin_context().current_plugin;
    return p ? p->id.c_str() : "-";
}

void activate_alpha()
{
    g_order.push_back(std::string("act:") + current_id());
    psx_mod_register_function_entry_plugin("alpha", 0x80010000u, [](CPUState*, uint32_t) { g_order.push_back("ea"); });
    // Expects 1 because the call is made from inside an activation callback; the test below makes
    // the same kind of call afterwards and gets 0.
    EXPECT_EQ(psx_mod_set_immediate_selector(5, 3), 1);
}
void activate_beta()
{
    g_order.push_back(std::string("act:") + current_id());
    // Alpha hooks 0x80010000 and beta 0x00010000. Both are views of physical address 0x00010000 on
    // the PlayStation, so one dispatch has to reach both hooks.
    psx_mod_register_function_entry_plugin("beta", 0x00010000u, [](CPUState*, uint32_t) { g_order.push_back("eb"); });
}

TEST_F(ActivationFixture, CallbacksRunInPlanOrderAndTheTablesFollowThePlan)
{
    PsxModImmediateSite site{0x80010100u, 0x24020001u, 5, 3, {7, 8, 9}};
    // The site is set before activation because alpha's callback makes its selection while
    // activation runs.
    ASSERT_EQ(psx_mod_immediate_set_sites(&site, 1), 1);
    // Beta registers first on purpose: a log of alpha, then beta can then come only from the plan
    // order, not from the order of registration.
    psx_mod_register_activation_plugin("beta", activate_beta);
    psx_mod_register_activation_plugin("alpha", activate_alpha);
    mod_runtime_activate_plugins();
    EXPECT_EQ(mod_runtime_activation_error(), nullptr);
    EXPECT_EQ(g_order, (std::vector<std::string>{"act:alpha", "act:beta"}));
    EXPECT_EQ(psx_mod_set_immediate_selector(5, 1), 0) << "only during activation";
    EXPECT_EQ(g_psx_mod_immediate_live, 1);
    EXPECT_EQ(g_psx_mod_function_entry_hooks, 2) << "hooks registered by activation take effect now";
    // Drops the activation entries so that the next comparison sees the dispatch alone.
    g_order.clear();
    CPUState cpu{};
    // A third view of the same address: 0xA0010000, 0x80010000 and 0x00010000 all come to physical
    // 0x00010000, so matching must ignore the segment bits.
    mod_dispatch_function_entry(&cpu, 0xA0010000u);
    EXPECT_EQ(g_order, (std::vector<std::string>{"ea", "eb"}));
    // The context must be empty again after a dispatch, or later code would run in the name of the
    // last plug-in called.
    EXPECT_EQ(mod_plugin_context().current_plugin, nullptr);

    // a plan without plug-ins builds empty tables
    mod_runtime_state().plan.plugins.clear();
    // Both activation callbacks are still registered here. Neither may run, since the plan no
    // longer names its plug-in, and the tables are rebuilt rather than added to, so the count
    // falls from 2 to 0.
    mod_runtime_activate_plugins();
    EXPECT_EQ(g_psx_mod_function_entry_hooks, 0);
    EXPECT_EQ(g_psx_mod_instruction_hooks, 0);
}

// The override tests look at arming and not at calls, so any function with this signature will do.
int handled(CPUState*) { return 1; }

TEST_F(ActivationFixture, OverridesArmForPlanPluginsOnly)
{
    // The part before the colon names the owning plug-in. Gamma is not in the plan, so gamma:x
    // stays unarmed, while alpha:y arms.
    ASSERT_EQ(psx_mod_register_function_override("gamma:x", 0x80020000u, handled, nullptr, 0, 0), 1);
    ASSERT_EQ(psx_mod_register_function_override("alpha:y", 0x80020010u, handled, nullptr, 0, 3), 1);
    mod_runtime_activate_plugins();
    EXPECT_EQ(mod_runtime_activation_error(), nullptr);
    // Records are listed in the order they were registered: index 0 is gamma:x and index 1 is
    // alpha:y.
    EXPECT_FALSE(function_override_plugins()[0].armed) << "not in the plan, no error";
    EXPECT_TRUE(function_override_plugins()[1].armed);
    EXPECT_EQ(func_override_count(), 1);
    EXPECT_TRUE(mod_runtime_state().plan.valid);

    // two records at one physical address cannot both arm
    ASSERT_EQ(psx_mod_register_function_override("beta:y", 0xA0020010u, handled, nullptr, 0, 0), 1);
    // This callback is here only to be missed: overrides are armed before activation callbacks
    // run, so a failed arming must leave the log empty.
    psx_mod_register_activation_plugin("alpha", [] { g_order.push_back("act"); });
    // 0x80020010 and 0xA0020010 both come to physical 0x00020010. Alpha's record holds the
    // address, so beta's is the one named in the error.
    mod_runtime_activate_plugins();
    ASSERT_NE(mod_runtime_activation_error(), nullptr);
    // rfind with position 0 matches only at the start, so this checks the prefix and leaves the
    // error number open.
    EXPECT_EQ(std::string(mod_runtime_activation_error()).rfind("Cannot arm function override beta:y (registration error ", 0),
              0u)
        << mod_runtime_activation_error();
    // One failed override makes the whole plan invalid. Alpha's, which could arm by itself, is
    // withdrawn as well, so the count ends at 0 and not at 1.
    EXPECT_FALSE(mod_runtime_state().plan.valid);
    EXPECT_EQ(func_override_count(), 0) << "package overrides removed again";
    EXPECT_TRUE(g_order.empty()) << "no activation callback ran";
}

// The hook tables point into the plan the reset replaces: it empties them
// and disarms every override with it.
TEST_F(ActivationFixture, ClearingForNetplayEmptiesTheTablesAndDisarmsOverrides)
{
    psx_mod_register_activation_plugin("alpha", [] {
        g_order.push_back(std::string("act:") + current_id());
        psx_mod_register_function_entry_plugin("alpha", 0x80010000u,
                                               [](CPUState*, uint32_t) { g_order.push_back("ea"); });
    });
    ASSERT_EQ(psx_mod_register_function_override("alpha:y", 0x80020010u, handled, nullptr, 0, 0), 1);
    mod_runtime_activate_plugins();
    ASSERT_EQ(mod_runtime_activation_error(), nullptr);
    // These checks make sure there is something to clear; without them the zeros after the reset
    // would prove nothing.
    ASSERT_GT(g_psx_mod_function_entry_hooks, 0);
    ASSERT_TRUE(function_override_plugins()[0].armed);
    ASSERT_EQ(func_override_count(), 1);

    // The capture covers just the reset, so the comparison holds only if the reset prints this one
    // line.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(mod_runtime_clear_for_netplay());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "kelvanite: mods cleared for netplay (vanilla session)\n");
    EXPECT_EQ(g_psx_mod_function_entry_hooks, 0);
    EXPECT_FALSE(function_override_plugins()[0].armed);
    EXPECT_EQ(func_override_count(), 0);
    EXPECT_TRUE(mod_runtime_state().plan.plugins.empty());
    CPUState cpu{};
    // The address is the one alpha hooked. A result of 0 and a log without "ea" show that the hook
    // was neither found nor called.
    EXPECT_EQ(mod_dispatch_function_entry(&cpu, 0x80010000u), 0) << "no hook of the old plan runs";
    EXPECT_EQ(g_order, (std::vector<std::string>{"act:alpha"}));
}

TEST_F(ActivationFixture, OwnViewSessionsCannotArmOverrides)
{
    ASSERT_EQ(psx_mod_register_function_override("alpha:x", 0x80020000u, handled, nullptr, 0, 0), 1);
    // Own-view netplay refuses overrides even for a plug-in that is in the plan, and reports this
    // as an activation error instead of skipping the record quietly.
    mod_plugin_context().netplay_own_view = true;
    mod_runtime_activate_plugins();
    // Cleared before the ASSERT below, which returns from the test when it fails and would leave
    // the process-wide flag set.
    mod_plugin_context().netplay_own_view = false;
    ASSERT_NE(mod_runtime_activation_error(), nullptr);
    EXPECT_STREQ(mod_runtime_activation_error(), "Cannot arm function override alpha:x (registration error 2)");
    // The same text must be kept in the runtime state, for readers that look there and not at the
    // activation error.
    EXPECT_EQ(mod_runtime_state().last_error, "Cannot arm function override alpha:x (registration error 2)");
}

TEST_F(ActivationFixture, VBlankCallsThePlanPluginsInTheirContext)
{
    // Nothing is activated in this test: VBlank callbacks are picked by comparing the
    // registrations with the plan, so beta runs and gamma does not.
    psx_mod_register_vblank_plugin("beta", [] { g_order.push_back(std::string("vb:") + current_id()); });
    psx_mod_register_vblank_plugin("gamma", [] { g_order.push_back("gamma"); });
    // The counter is process-wide and may already have advanced, so the test measures from its
    // present value.
    const uint64_t before = g_mod_vblanks;
    mod_runtime_on_vblank();
    EXPECT_EQ(g_mod_vblanks, before + 1);
    EXPECT_EQ(g_order, (std::vector<std::string>{"vb:beta"}));
    // An invalid plan stops the callbacks but not the count, so the counter goes up again while
    // the log stays at one entry.
    mod_runtime_state().plan.valid = false;
    mod_runtime_on_vblank();
    EXPECT_EQ(g_mod_vblanks, before + 2) << "counted without a plan too";
    EXPECT_EQ(g_order.size(), 1u);
}

// The provider wants disc 2 now and says who asked.
int want_disc_two(int* armed)
{
    // Logs the current plug-in, to show that the provider is asked in the context of the plug-in
    // that set it.
    g_order.push_back(std::string("ask:") + current_id());
    *armed = 1;
    return 2;
}

TEST_F(ActivationFixture, DiscRequestsComeFromTheProviderSetDuringActivation)
{
    // Passing null first drops any provider left over, so the 0 below can only mean that the next
    // call was ignored.
    psx_mod_set_disc_request_provider(nullptr);
    psx_mod_set_disc_request_provider(want_disc_two); // outside activation: ignored
    // The started flag is global; its old value is kept here and put back at the end of the test.
    const int started = psx_game_started();
    psx_game_started_set(1);
    // 7 is a value the runtime has no reason to write, so reading 0 afterwards shows that the
    // output is set even when there is no provider.
    int armed = 7;
    EXPECT_EQ(mod_runtime_disc_request(&armed), 0);
    EXPECT_EQ(armed, 0);

    // The provider is set while beta's activation callback runs, and that alone makes beta its
    // owner; the call itself names no plug-in.
    psx_mod_register_activation_plugin("beta", [] { psx_mod_set_disc_request_provider(want_disc_two); });
    mod_runtime_activate_plugins();
    // A null output gives 0 without asking the provider. The log proves it: after this call and
    // the next one it holds a single entry.
    EXPECT_EQ(mod_runtime_disc_request(nullptr), 0);
    EXPECT_EQ(mod_runtime_disc_request(&armed), 2);
    EXPECT_EQ(armed, 1);
    EXPECT_EQ(g_order, (std::vector<std::string>{"ask:beta"})) << "asked in its owner's context";
    EXPECT_EQ(mod_plugin_context().current_plugin, nullptr);

    // Each row breaks exactly one of the three conditions, so each must be enough by itself to
    // block the request. The provider from above is still set throughout.
    struct Case {
        const char* name;
        bool game_started, own_view, plan_valid;
    } cases[] = {{"before the game starts", false, false, true},
                 {"own-view netplay", true, true, true},
                 {"no valid plan", true, false, false}};
    for (const Case& c : cases) {
        psx_game_started_set(c.game_started ? 1 : 0);
        mod_plugin_context().netplay_own_view = c.own_view;
        mod_runtime_state().plan.valid = c.plan_valid;
        // Reset for each row, since the row before has left 0 there.
        armed = 7;
        EXPECT_EQ(mod_runtime_disc_request(&armed), 0) << c.name;
        EXPECT_EQ(armed, 0) << c.name;
    }
    mod_plugin_context().netplay_own_view = false;
    mod_runtime_state().plan.valid = true;
    psx_game_started_set(1);

    // the next session starts without it unless activation sets it again
    mod_clear_plugins_for_tests();
    // Beta's activation callback was cleared with the other registrations, so this activation sets
    // no provider.
    mod_runtime_activate_plugins();
    EXPECT_EQ(mod_runtime_disc_request(&armed), 0);
    // Still the one entry from the successful request: neither the blocked rows nor the new
    // session asked the provider.
    EXPECT_EQ(g_order.size(), 1u);
    psx_game_started_set(started);
}

// Plug-ins change the mixed frames in place, in plan order.
TEST_F(ActivationFixture, PcmPluginsChangeTheMixedFramesInPlanOrder)
{
    // n counts stereo frames, so a callback has 2 * n samples to change. The two operations do not
    // commute: silence gives 0, 1, 3 with alpha first but 0, 0, 1 with beta first, so the value 3
    // proves the plan order.
    psx_mod_register_pcm_plugin("beta", [](int16_t* f, uint32_t n) {
        for (uint32_t i = 0; i < 2 * n; ++i) f[i] = int16_t(f[i] * 3);
    });
    psx_mod_register_pcm_plugin("alpha", [](int16_t* f, uint32_t n) {
        for (uint32_t i = 0; i < 2 * n; ++i) f[i] = int16_t(f[i] * 2 + 1);
    });
    // Clock and SPU start together at zero and catch up once, so no earlier samples are waiting
    // when the plug-ins come in.
    psx_cycle_count = 0;
    spu_init();
    spu_catch_up();
    mod_runtime_activate_plugins();
    // Advances the clock by exactly 32 samples, which the catch-up turns into 32 frames, or the 64
    // values read below.
    psx_cycle_count += 32 * SPU_CYCLES_PER_SAMPLE;
    spu_catch_up();
    int16_t out[64] = {};
    ASSERT_EQ(spu_output_pop(out, 32), 32u);
    for (int16_t v : out)
        ASSERT_EQ(v, 3) << "silence, then alpha's 2x + 1, then beta's 3x";
    mod_hook_tables_reset_for_tests(); // takes the overlay away again
}

TEST_F(ActivationFixture, SaveStateLoadRestoresTheWritesOnlyWhereTheGuardAllows)
{
    // two writes: 2 bytes at kAt, 1 byte at kAt + 8
    constexpr uint32_t kAt = 0x80180100u;
    ModDiscWrite w;
    w.target = ModPatchTarget::main_exe;
    w.position = kAt;
    w.expected = {0x11, 0x22};
    w.replace = {0xA1, 0xA2};
    // A copy of the first write, so both share the same target; only the position and the bytes
    // differ.
    ModDiscWrite w2 = w;
    w2.position = kAt + 8;
    w2.expected = {0x33};
    w2.replace = {0xB3};
    mod_runtime_state().plan.writes = {w, w2};
    psx_mod_register_savestate_plugin("alpha", [] { g_order.push_back(std::string("ss:") + current_id()); });
    const std::string fp = mod_runtime_state().plan.fingerprint;
    const std::string reapplied = "kelvanite: reapplied mod plan " + fp + " after savestate restore\n";

    // With applied set, each write stands alone: one that meets a foreign byte is skipped with a
    // message and the others are still made. Without it, one foreign byte rejects them all: 11 22
    // 34 stays unchanged although the first write fits. The guard takes each byte as either
    // expected or already replaced, so A1 22 passes. A refused plan writes nothing, yet its
    // save-state callback still runs.
    struct Case {
        const char* name;
        bool applied, refused;
        uint8_t ram[3];
        bool passes;
        uint8_t want[3];
        std::string out, err;
    } cases[] = {
        {"after the boot entry applied them", true, false, {0x11, 0x22, 0x33}, true, {0xA1, 0xA2, 0xB3}, reapplied, ""},
        {"after the boot entry, already the mod's bytes", true, false, {0xA1, 0xA2, 0xB3}, true, {0xA1, 0xA2, 0xB3},
         reapplied, ""},
        // code loaded over the first write since: only the second is made
        {"after the boot entry, a foreign byte", true, false, {0x11, 0x44, 0x33}, true, {0x11, 0x44, 0xB3}, reapplied,
         "kelvanite: mod plan " + fp +
             ": write at 0x80180100 not reapplied after savestate restore (expected-byte guard failed at "
             "0x80180101)\n"},
        {"after the boot entry, nothing fits", true, false, {0x55, 0x22, 0x66}, true, {0x55, 0x22, 0x66}, "",
         "kelvanite: mod plan " + fp +
             ": write at 0x80180100 not reapplied after savestate restore (expected-byte guard failed at "
             "0x80180100)\nkelvanite: mod plan " +
             fp +
             ": write at 0x80180108 not reapplied after savestate restore (expected-byte guard failed at "
             "0x80180108)\n"},
        {"before the boot entry, stock bytes", false, false, {0x11, 0x22, 0x33}, true, {0xA1, 0xA2, 0xB3}, reapplied,
         ""},
        {"before the boot entry, the mod's bytes", false, false, {0xA1, 0x22, 0xB3}, true, {0xA1, 0xA2, 0xB3},
         reapplied, ""},
        {"before the boot entry, a foreign byte", false, false, {0x11, 0x22, 0x34}, false, {0x11, 0x22, 0x34}, "",
         "kelvanite: mod plan " + fp +
             " rejected after savestate restore at 0x80180108 (expected-byte guard failed)\n"},
        {"the boot entry refused them", true, true, {0x11, 0x22, 0x33}, true, {0x11, 0x22, 0x33}, "", ""},
    };
    // Maps the three table columns to memory: the first two bytes belong to the first write, the
    // third to the second write at kAt + 8.
    const uint32_t at[3] = {kAt, kAt + 1, kAt + 8};
    for (const Case& c : cases) {
        RuntimeMods& rt = mod_runtime_state();
        // Set again for every row, because a load can change them: a row that starts with applied
        // false and passes ends with it true.
        rt.applied = c.applied;
        rt.writes_refused = c.refused;
        for (int i = 0; i < 3; ++i)
            psx_host_write_byte(at[i], c.ram[i]);
        g_order.clear();
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        // The captures end before any check runs, so failure messages from the checks are not
        // swallowed and do not mix with the text compared.
        mod_runtime_on_savestate_loaded();
        const std::string out = ::testing::internal::GetCapturedStdout();
        const std::string err = ::testing::internal::GetCapturedStderr();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(psx_read_byte(at[i]), c.want[i]) << c.name << " byte " << i;
        // A rejected load leaves applied false and calls no plug-in; every other row ends with it
        // true and one callback, even where no write was made.
        EXPECT_EQ(rt.applied, c.passes) << c.name;
        EXPECT_EQ(g_order.size(), c.passes ? 1u : 0u) << c.name;
        EXPECT_EQ(out, c.out) << c.name;
        EXPECT_EQ(err, c.err) << c.name;
        if (c.passes && !g_order.empty())
            EXPECT_EQ(g_order[0], "ss:alpha") << c.name;
        EXPECT_EQ(mod_plugin_context().current_plugin, nullptr);
    }
}

TEST_F(ActivationFixture, SaveStateScopeStrings)
{
    RuntimeMods& rt = mod_runtime_state();
    const std::string fp = std::string(32, 'a') + std::string(32, 'b');
    struct Case {
        const char* name;
        bool initialised, rooted, committed, isolated, verified, installed;
        bool ok;
        std::string scope, error;
    } cases[] = {
        {"mods never configured", false, false, true, false, true, false, true, "", ""},
        {"catalog not read", false, true, true, false, true, false, false, "", "Save-state mod catalog is unavailable"},
        {"no package, no commit", true, true, false, false, true, false, true, "", ""},
        {"a package, no commit", true, true, false, false, true, true, false, "",
         "Save-state content plan has not been committed"},
        {"shared package", true, true, true, false, false, true, true, "", ""},
        {"isolated, unverified", true, true, true, true, false, true, false, "",
         "Isolated save states require a verified content plan"},
        {"isolated, verified", true, true, true, true, true, true, true, fp, ""},
    };
    for (const Case& c : cases) {
        rt.initialised = c.initialised;
        // The folder need not exist: a root that is not empty is what marks mods as configured,
        // and this test does not scan.
        rt.manager.root = c.rooted ? "/nonexistent/mods" : "";
        rt.committed = c.committed;
        rt.plan.isolated = c.isolated;
        ModResolution::Resource res;
        res.sha256 = std::string(64, 'c');
        // A verified resource is one whose bytes are loaded. For the unverified rows the pointer
        // stays null and only the hash is set.
        if (c.verified)
            res.bytes = std::make_shared<const std::vector<uint8_t>>(10, uint8_t(1));
        rt.plan.resources = {res};
        rt.manager.catalog.clear();
        if (c.installed)
            rt.manager.catalog["pkg"]["1.0.0"] = ModPackage();
        // Both outputs start with old text, so the rows also check that scope and error are
        // overwritten on success and on failure, with an empty string where there is nothing to
        // say.
        std::string scope = "stale", error = "stale";
        EXPECT_EQ(mod_runtime_savestate_scope(scope, &error), c.ok) << c.name;
        EXPECT_EQ(scope, c.scope) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
    // The fixture resets the plan and the flags but not the manager, so its root and catalog are
    // emptied here.
    rt.manager.root.clear();
    rt.manager.catalog.clear();

    // live immediate selectors give their own scope, over the isolated one
    PsxModImmediateSite site{0x80010100u, 0x24020001u, 5, 3, {7, 8, 9}};
    ASSERT_EQ(psx_mod_immediate_set_sites(&site, 1), 1);
    // Selectors are accepted only during activation, so the test opens and closes that window
    // itself, with no plug-in involved.
    psx_mod_immediate_begin_activation();
    ASSERT_EQ(psx_mod_set_immediate_selector(5, 3), 1);
    psx_mod_immediate_end_activation();
    rt.initialised = rt.committed = true;
    std::string scope;
    rt.plan.isolated = false;
    ASSERT_TRUE(mod_runtime_savestate_scope(scope, nullptr));
    EXPECT_EQ(scope, "9277cd824d7b98aad247b1799dcc66fc8309047f8114603c432c88d447966710");
    // An isolated plan needs verified content, which the resource of the last table row still
    // provides. The selector is unchanged, so the new scope comes from the isolated flag alone.
    rt.plan.isolated = true;
    ASSERT_TRUE(mod_runtime_savestate_scope(scope, nullptr));
    EXPECT_EQ(scope, "567017c8dcfcae56ac248e29e9819073d31d43d633b4fe965bd7d3fbb65da856");
    psx_mod_immediate_reset();
    psx_mod_immediate_set_sites(nullptr, 0);
}

} // namespace

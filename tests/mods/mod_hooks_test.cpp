// Hook registries and their dispatch: registration rules, the walk of the
// hooks at one address, finish and filter skips, instruction and
// memory-address hooks against the word in memory, package overrides,
// game netplay hooks and host-output scope.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interp/mod_interp_hooks.h"
#include "mods/mod_guest_functions.h"
#include "mods/mod_hook_tables.h"
#include "mods/mod_plugin_context.h"
#include "mods/mod_plugin_registry.h"
#include "mods/mod_runtime.h"
#include "mods/mod_services.h"
#include "psx_memory.h"
#include "support/switches.h"

using namespace KelvaniteV4;

namespace {

// Names of the callbacks in the order they ran. The hooks are plain function pointers with no user
// data, so they can report only through a global.
std::vector<std::string> g_calls;

// The registries and the plug-in context belong to the process, so each test starts from empty
// ones and clears up after itself.
struct HookFixture : ::testing::Test {
    // The order here is the order in which hooks at one address run, and a plug-in missing from it
    // gets no hook at all.
    std::vector<ModRuntimePlugin> plan{{"alpha", "pa", "fa", false}, {"beta", "pb", "fb", false}};
    CPUState cpu{};

    void SetUp() override
    {
        mod_clear_plugins_for_tests();
        mod_hook_tables_reset_for_tests();
        mod_services_reset_for_tests();
        mod_plugin_context() = ModPluginContext{};
        mod_hook_tables_install();
        g_calls.clear();
        cpu = CPUState{};
        // A recognisable return address: finishing a function sets pc to ra, and with pc at 0
        // beforehand the change is plain to see.
        cpu.gpr[31] = 0x80012340u;
        cpu.pc = 0;
    }
    void TearDown() override
    {
        mod_hook_tables_reset_for_tests();
        mod_clear_plugins_for_tests();
        psx_mod_interp_hooks_reset();
    }
    // Turns the registrations of the planned plug-ins into the tables that dispatch walks, so
    // tests register first and build afterwards.
    void build() { build_function_entry_hooks(plan); }
};

void entry_a(CPUState*, uint32_t) { g_calls.push_back("a"); }
void entry_b(CPUState*, uint32_t) { g_calls.push_back("b"); }
void entry_finish(CPUState* cpu, uint32_t)
{
    g_calls.push_back("finish");
    psx_mod_finish_function(cpu);
}
int32_t filter_skip(CPUState*, uint32_t)
{
    g_calls.push_back("skip");
    return 1;
}
// Asks to finish and yet returns 0, which sets the two ways of skipping a function against each
// other.
int32_t filter_finish_but_zero(CPUState* cpu, uint32_t)
{
    g_calls.push_back("filter0");
    psx_mod_finish_function(cpu);
    return 0;
}

TEST_F(HookFixture, RegistrationRulesOfTheHookKinds)
{
    // The rows run in order and lean on each other: "entry" takes physical address 0x00010000 for
    // alpha, which is why alpha's filter at 0xA0010000 is refused while beta's is accepted. A
    // guest function is claimed by address alone, so there beta is refused after alpha.
    struct Case {
        const char* name;
        int32_t (*call)();
        int32_t want;
    } cases[] = {
        {"entry with null id", [] { return psx_mod_register_function_entry_plugin(nullptr, 0x80010000u, entry_a); }, 0},
        {"entry at address 0", [] { return psx_mod_register_function_entry_plugin("alpha", 0, entry_a); }, 0},
        {"entry", [] { return psx_mod_register_function_entry_plugin("alpha", 0x80010000u, entry_a); }, 1},
        {"filter at the same physical address",
         [] { return psx_mod_register_function_filter_plugin("alpha", 0xA0010000u, filter_skip); }, 0},
        {"filter of another plug-in there",
         [] { return psx_mod_register_function_filter_plugin("beta", 0x00010000u, filter_skip); }, 1},
        {"guest function outside the window",
         [] { return psx_mod_register_guest_function_plugin("alpha", 0x80010000u, entry_a); }, 0},
        {"guest function", [] { return psx_mod_register_guest_function_plugin("alpha", 0x8F000010u, entry_a); }, 1},
        {"guest function claimed", [] { return psx_mod_register_guest_function_plugin("beta", 0x0F000010u, entry_b); }, 0},
        {"instruction above 8 MiB",
         [] { return psx_mod_register_instruction_plugin("alpha", 0x80800000u, 0, nullptr); }, 0},
        {"memory hook on an ALU word",
         [] {
             // 0x00821021 is addu v0,a0,v0, which has no effective address to rewrite.
             return psx_mod_register_memory_address_plugin(
                 "alpha", 0x80010100u, 0x00821021u,
                 [](const CPUState*, uint32_t, uint32_t, uint32_t ea) { return ea; });
         },
         0},
        {"invalid id", [] { return psx_mod_register_function_entry_plugin("Bad Id", 0x80010000u, entry_a); }, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.call(), c.want) << c.name;
}

TEST_F(HookFixture, EntryHooksRunInPlanOrderAndFinishSkipsTheRest)
{
    // KSEG0, KSEG1 and KUSEG forms reach one run
    ASSERT_EQ(psx_mod_register_function_entry_plugin("beta", 0xA0010000u, entry_b), 1);
    // Registered after beta, yet alpha is expected to run first: the plan decides the order, not
    // the registration.
    ASSERT_EQ(psx_mod_register_function_entry_plugin("alpha", 0x00010000u, entry_a), 1);
    build();
    EXPECT_EQ(g_psx_mod_function_entry_hooks, 2);
    // All three forms drop to physical address 0x00010000 once the segment bits are removed.
    for (uint32_t form : {0x80010000u, 0xA0010000u, 0x00010000u}) {
        g_calls.clear();
        // A result of 0 tells the caller to run the guest function; 1 tells it that the function
        // is to be skipped.
        EXPECT_EQ(mod_dispatch_function_entry(&cpu, form), 0);
        EXPECT_EQ(g_calls, (std::vector<std::string>{"a", "b"})) << std::hex << form;
    }

    // an entry that finishes skips the function, its filter and later hooks
    mod_clear_plugins_for_tests();
    // The registrations and the table built from them are cleared by separate calls; both go, so
    // that the second half starts empty.
    clear_function_entry_hooks();
    ASSERT_EQ(psx_mod_register_function_entry_plugin("alpha", 0x80020000u, entry_finish), 1);
    ASSERT_EQ(psx_mod_register_function_entry_plugin("beta", 0x80020000u, entry_b), 1);
    build();
    g_calls.clear();
    cpu.pc = 0;
    EXPECT_EQ(mod_dispatch_function_entry(&cpu, 0x80020000u), 1);
    EXPECT_EQ(cpu.pc, 0x80012340u) << "pc = ra";
    EXPECT_EQ(g_calls, (std::vector<std::string>{"finish"}));
    // The context must be back as it was, or the next dispatch would begin with a stale CPU
    // pointer or with a finish request already standing.
    EXPECT_EQ(mod_plugin_context().current_cpu, nullptr) << "context restored";
    EXPECT_EQ(mod_plugin_context().function_entry_depth, 0);
    EXPECT_FALSE(mod_plugin_context().finish_requested);
}

TEST_F(HookFixture, FiltersSkipOnlyByTheirResult)
{
    // Both filters appear in the log, so the walk went on past the first one, and the final 1
    // comes from the second one's return value.
    ASSERT_EQ(psx_mod_register_function_filter_plugin("alpha", 0x80030000u, filter_finish_but_zero), 1);
    ASSERT_EQ(psx_mod_register_function_filter_plugin("beta", 0x80030000u, filter_skip), 1);
    build();
    EXPECT_EQ(mod_dispatch_function_entry(&cpu, 0x80030000u), 1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"filter0", "skip"})) << "finish in a filter does not skip";

    // finishing needs the entry hook's own CPU state
    CPUState other{};
    EXPECT_EQ(psx_mod_finish_function(&other), 0);
    EXPECT_EQ(psx_mod_finish_function(&cpu), 0) << "no callback runs";

    // a hook of a plug-in the plan does not name never runs
    mod_clear_plugins_for_tests();
    clear_function_entry_hooks();
    // Registering succeeds for any valid id. The plan is consulted only at the build, which leaves
    // gamma out and the hook count at 0.
    ASSERT_EQ(psx_mod_register_function_filter_plugin("gamma", 0x80030000u, filter_skip), 1);
    build();
    EXPECT_EQ(g_psx_mod_function_entry_hooks, 0);
    g_calls.clear();
    EXPECT_EQ(mod_dispatch_function_entry(&cpu, 0x80030000u), 0);
    EXPECT_TRUE(g_calls.empty());
}

uint32_t g_seen_ea;
// Writes a register that must keep its value and one that may change: r0 is wired to zero on MIPS,
// so dispatch has to restore it, while the write to register 8 stays.
void instruction_writes_r0(CPUState* cpu, uint32_t)
{
    g_calls.push_back("insn");
    cpu->gpr[0] = 7;
    cpu->gpr[8] = 99;
    EXPECT_EQ(psx_mod_finish_function(cpu), 0) << "no CPU state for instruction hooks";
}
// Breaks the alignment of a word access, so dispatch must discard the result; plus_four keeps the
// alignment and is accepted.
uint32_t plus_one(const CPUState*, uint32_t, uint32_t, uint32_t ea) { return ea + 1; }
uint32_t plus_four(const CPUState*, uint32_t, uint32_t, uint32_t ea) { return ea + 4; }
uint32_t record(const CPUState*, uint32_t, uint32_t, uint32_t ea)
{
    g_seen_ea = ea;
    return ea;
}

TEST_F(HookFixture, InstructionAndMemoryHooksMatchTheWordInMemory)
{
    const uint32_t pc = 0x80010200u, lw = 0x8C820010u; // lw v0, 16(a0)
    // The word must be in guest memory before any dispatch, because a hook runs only when the
    // registered word, the fetched word and the word in memory all agree.
    psx_host_write_word(pc, lw);
    ASSERT_EQ(psx_mod_register_instruction_plugin("alpha", pc, lw, instruction_writes_r0), 1);
    // An instruction hook and a memory-address hook can share one address. A second memory-address
    // hook from the same plug-in for the same word cannot.
    ASSERT_EQ(psx_mod_register_memory_address_plugin("beta", pc, lw, plus_one), 1);
    ASSERT_EQ(psx_mod_register_memory_address_plugin("beta", pc, lw, plus_four), 0) << "same address and word";
    build();
    EXPECT_EQ(g_psx_mod_instruction_hooks, 2);

    mod_dispatch_instruction(&cpu, pc, lw);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"insn"}));
    EXPECT_EQ(cpu.gpr[0], 0u) << "r0 stays 0";
    EXPECT_EQ(cpu.gpr[8], 99u);
    g_calls.clear();
    mod_dispatch_instruction(&cpu, pc, lw + 1); // fetched word differs
    // Stands for guest code that was replaced after the fetch: the hook was meant for the old
    // instruction and must not run on the new one.
    psx_host_write_word(pc, lw + 4);            // memory differs from fetched
    mod_dispatch_instruction(&cpu, pc, lw);
    // Setting that bit gives 0xC0010200, which lies outside the three segments that map main
    // memory.
    mod_dispatch_instruction(&cpu, pc | 0x40000000u, lw); // above 0xBFFFFFFF
    EXPECT_TRUE(g_calls.empty());
    // Put back so that the memory-address hook below matches again; otherwise its address would
    // come back unchanged without the hook having run.
    psx_host_write_word(pc, lw);

    // ea + 1 changes the low bits: ignored and counted
    EXPECT_EQ(mod_dispatch_memory_address(&cpu, pc, lw, 0x80100000u), 0x80100000u);
    const char* names[4];
    uint64_t values[4], vblanks[4];
    // The fixture reset the counters, so the one for the discarded address is the only entry.
    ASSERT_EQ(psx_mod_counters_snapshot(names, values, vblanks, 4, nullptr), 1);
    EXPECT_STREQ(names[0], "mod.memory_address.bad_alignment");
    EXPECT_EQ(values[0], 1u);
}

TEST_F(HookFixture, AnAlignedRewriteReachesTheNextHook)
{
    // sw v0, 0(a0): stores carry an effective address just as loads do.
    const uint32_t pc = 0x80010300u, sw = 0xAC820000u;
    psx_host_write_word(pc, sw);
    ASSERT_EQ(psx_mod_register_memory_address_plugin("alpha", pc, sw, plus_four), 1);
    ASSERT_EQ(psx_mod_register_memory_address_plugin("beta", pc, sw, record), 1);
    build();
    // alpha turns 0x80100000 into 0x80100004 and beta is handed that result, so the hooks form a
    // chain in plan order and the last value is the one used.
    EXPECT_EQ(mod_dispatch_memory_address(&cpu, pc, sw, 0x80100000u), 0x80100004u);
    EXPECT_EQ(g_seen_ea, 0x80100004u);
    // through the interpreter's row as well
    EXPECT_EQ(g_psx_mod_interp->memory_address(&cpu, pc, sw, 0x80100010u), 0x80100014u);
}

// Only its address matters here, as the test registers it and never dispatches to it.
int override_fn(CPUState*) { return 1; }

TEST_F(HookFixture, OverrideRegistrationRefusals)
{
    const uint32_t guards[5] = {1, 2, 3, 4, 5};
    // At most four guard words are taken and -1 is the lowest cost. A spec is a plug-in id, alone
    // or followed by a colon and a name, and neither side of the colon may be empty. The address
    // must be word-aligned and not physical 0. Order counts: the row with four guards claims
    // 0x80040000, so the next one, valid in itself, is refused.
    struct Case {
        const char* spec;
        uint32_t address;
        uint32_t guard_count;
        int32_t cost;
        int32_t want;
    } cases[] = {
        {"alpha:x", 0x80040000u, 5, 0, 0},  {"alpha:x", 0x80040000u, 4, -2, 0}, {":x", 0x80040000u, 0, 0, 0},
        {"x:", 0x80040000u, 0, 0, 0},       {"", 0x80040000u, 0, 0, 0},        {"alpha:x", 0x80040002u, 0, 0, 0},
        {"alpha:x", 0x80000000u, 0, 0, 0},  {"alpha:x", 0x80040000u, 4, -1, 1}, {"alpha:x", 0x80040000u, 0, 0, 0},
        {"alpha:x", 0x80040010u, 0, 0, 1},  {"alpha", 0x80040020u, 0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(psx_mod_register_function_override(c.spec, c.address, override_fn, guards, c.guard_count, c.cost),
                  c.want)
            << c.spec << " " << std::hex << c.address << " guards " << c.guard_count << " cost " << std::dec << c.cost;
    // Just the three accepted rows are stored, in order of registration; a refused one leaves
    // nothing behind.
    ASSERT_EQ(function_override_plugins().size(), 3u);
    EXPECT_EQ(function_override_plugins()[0].plugin_id, "alpha");
    EXPECT_EQ(function_override_plugins()[0].guard_count, 4);
    EXPECT_EQ(function_override_plugins()[0].guards[3], 4u);
    // An override on its own is enough to make its plug-in known to the registry, with no entry
    // hook needed.
    EXPECT_TRUE(mod_plugin_registered("alpha")) << "the marker entry";
}

int g_netplay_runs;
void netplay_entry(CPUState*, uint32_t) { ++g_netplay_runs; }

TEST_F(HookFixture, GameNetplayHooksRunOfflineOnlyUnderTheExactProbe)
{
    EXPECT_EQ(psx_game_register_netplay_function_entry(0x80050000u, netplay_entry), 1);
    // The KSEG1 form names the same physical address, so repeating the registration succeeds
    // without adding a second hook; the count below stays 1.
    EXPECT_EQ(psx_game_register_netplay_function_entry(0xA0050000u, netplay_entry), 1) << "kept once";
    EXPECT_EQ(psx_game_register_netplay_function_entry(0, netplay_entry), 0);
    // The game's hook counts before any build, since it belongs to no plug-in and needs no plan.
    EXPECT_EQ(g_psx_mod_function_entry_hooks, 1);
    ASSERT_EQ(psx_mod_register_function_entry_plugin("alpha", 0x80060000u, entry_a), 1);
    build();
    EXPECT_EQ(g_psx_mod_function_entry_hooks, 2);
    clear_function_entry_hooks();
    EXPECT_EQ(g_psx_mod_function_entry_hooks, 1) << "the game's hooks stay";

    // "11" and "1 " rule out a test of the first character or a numeric parse: only the exact text
    // "1" lets the hook run offline.
    struct Case {
        const char* value;
        int runs;
    } cases[] = {{nullptr, 0}, {"0", 0}, {"11", 0}, {"1 ", 0}, {"1", 1}};
    for (const Case& c : cases) {
        // The switch must be set before the reset, because its value is remembered after the first
        // read and a later change would go unnoticed.
        psxtest::set_switch("PSX_GAME_FILTER_OFFLINE_PROBE", c.value);
        mod_hook_tables_reset_for_tests(); // forgets the switch it read
        ASSERT_EQ(psx_game_register_netplay_function_entry(0x80050000u, netplay_entry), 1);
        g_netplay_runs = 0;
        mod_dispatch_function_entry(&cpu, 0x80050000u);
        EXPECT_EQ(g_netplay_runs, c.runs) << (c.value ? c.value : "unset");
    }
    // The fixture does not restore this switch, so it is unset here for the tests that follow.
    psxtest::set_switch("PSX_GAME_FILTER_OFFLINE_PROBE", nullptr);
}

uint32_t g_peeked;
// Tries each way out of host-output scope: a write through the CPU state, a write through the mod
// service, a finish request and a register change. None may reach the game. The read at 0x80070002
// is misaligned on purpose and yields the word at 0x80070000.
void host_output_entry(CPUState* cpu, uint32_t)
{
    g_calls.push_back("ho");
    cpu->write_word(0x80070000u, 0xDEADBEEFu);
    psx_mod_write_word(0x80070004u, 0xDEADBEEFu);
    g_peeked = cpu->read_word(0x80070002u);
    EXPECT_EQ(psx_mod_host_output_scope(), 1);
    EXPECT_EQ(psx_mod_finish_function(cpu), 0);
    cpu->gpr[2] = 5;
}

TEST_F(HookFixture, OwnViewRunsOnlyHostOutputHooksOnACopy)
{
    // Marks beta as a plug-in that only produces host output. This has to happen before the build,
    // which reads the plan.
    plan[1].netplay_host_output = true;
    psx_host_write_word(0x80070000u, 0x11223344u);
    psx_host_write_word(0x80070004u, 0x55667788u);
    ASSERT_EQ(psx_mod_register_function_entry_plugin("alpha", 0x80080000u, entry_a), 1);
    ASSERT_EQ(psx_mod_register_function_entry_plugin("beta", 0x80080000u, host_output_entry), 1);
    build();
    // In the own view alpha's ordinary hook is passed over, though it stands at the same address
    // and earlier in the plan, and beta's runs on a copy of the CPU state.
    mod_plugin_context().netplay_own_view = true;
    cpu.gpr[2] = 1;
    EXPECT_EQ(mod_dispatch_function_entry(&cpu, 0x80080000u), 0) << "the function runs";
    // Cleared before memory is examined, so the reads below see the guest's real words.
    mod_plugin_context().netplay_own_view = false;
    EXPECT_EQ(g_calls, (std::vector<std::string>{"ho"}));
    EXPECT_EQ(psx_read_word(0x80070000u), 0x11223344u);
    EXPECT_EQ(psx_read_word(0x80070004u), 0x55667788u);
    EXPECT_EQ(g_peeked, 0x11223344u) << "the aligned word";
    EXPECT_EQ(cpu.gpr[2], 1u) << "the copy's changes are dropped";
    EXPECT_EQ(psx_mod_host_output_scope(), 0);
}

} // namespace

// The dispatch loop with host-function rows: the order of its stages, the
// kernel-call vector stubs, segment-miss records, the stop rules of
// host-to-guest calls and the bail protocol; the game table lookups.
#include <gtest/gtest.h>

#include "machine_test_util.h"
#include "core/load_accel.h"
#include "core/psx_game_table_fast.h"
#include "psx_attn.h"

namespace {

// The fixture adds nothing of its own. Tests that loop over cases call SetUp() again by hand for
// each one, because the checks on recorded calls and counts hold only if nothing is left over from
// the case before.
class DispatchTest : public MachineTest {};

// Serves as the filter for the recorded calls, so a stage missing from a case's expected list must
// not have been reached at all. {"hle", "override"}, for example, also asserts that no row ran and
// the RAM dispatcher was not asked.
const std::vector<std::string> kStages = {"mod", "hle", "override", "dirty_dispatch", "row", "unknown_record"};

// The hooks' return values, set anew for each case: nonzero claims the PC, zero passes it on to
// the next stage.
int s_hle_handles, s_override_handles;
int hle_hook(CPUState*, uint32_t phys)
{
    // Recorded before the answer is given, so a hook that declines still shows up in the stage
    // list.
    fake::record("hle", phys);
    return s_hle_handles;
}
// Like hle_hook it leaves the CPU state alone, so after a claimed PC the loop depends on ra to
// know where to go on.
int override_hook(CPUState*, uint32_t phys)
{
    fake::record("override", phys);
    return s_override_handles;
}
// Returns no verdict: an installed replacement handles its PC outright, which is why the first
// case expects "mod" alone although both hooks would claim the PC too.
void mod_fn(CPUState*, uint32_t pc) { fake::record("mod", pc); }

TEST_F(DispatchTest, StagesAreOfferedThePcInOrder)
{
    constexpr uint32_t kRom = 0xBFC01000u, kText = 0x00012000u, kMissing = 0xBFC05000u;
    // The table is here to make kText count as game text, which spans 0x10000 up to but not
    // including 0x5D000. Its row carries no function, and no case expects it to run; the "row"
    // records come from add_end_row.
    static const psx_game_dispatch_row rows[] = {{kText, 0, 0, 1, nullptr}};
    static const uint16_t index[] = {1};
    static const psx_game_code_range ranges[] = {{kText, 4}};
    static const psx_game_table text = {rows, 1, index, 1, kText, ranges, 1, 0x10000, 0x5D000};

    struct Case {
        const char* name;
        uint32_t pc;
        // dirty_text marks kText's page as overwritten, while dirty_handles is what the fake RAM
        // dispatcher returns. They are separate so that a dispatcher willing to handle the PC can
        // still be passed over.
        int mod, hle, override, dirty_text, dirty_handles;
        std::vector<std::string> want;
        int text_row = 0; // a BIOS row keyed by the game-text PC
    };
    // The last two cases differ only in dirty_text. With 1 the RAM dispatcher takes kText and its
    // BIOS row is not run; with 0 the row runs and the dispatcher is not asked, although
    // dirty_handles is 1 in both.
    const Case cases[] = {
        {"mod replacement first", kRom, 1, 1, 1, 0, 0, {"mod"}},
        {"high-level emulation", kRom, 0, 1, 1, 0, 0, {"hle"}},
        {"override", kRom, 0, 0, 1, 0, 0, {"hle", "override"}},
        {"BIOS row", kRom, 0, 0, 0, 0, 0, {"hle", "override", "row"}},
        {"dirty game text to the RAM dispatcher", kText, 0, 0, 0, 1, 1, {"hle", "override", "dirty_dispatch"}},
        {"clean game text without a row", kText, 0, 0, 0, 0, 1, {"hle", "override", "dirty_dispatch"}},
        {"dirty game text before its BIOS row", kText, 0, 0, 0, 1, 1, {"hle", "override", "dirty_dispatch"}, 1},
        {"clean game text to its BIOS row", kText, 0, 0, 0, 0, 1, {"hle", "override", "row"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        psx_game_table_register(&text);
        // Rows are keyed by the address without its segment bits: 0xBFC01000 becomes 0x1FC01000.
        add_end_row(kRom & 0x1FFFFFFFu);
        if (c.text_row)
            add_end_row(kText);
        // A replacement is installed in every case. Where mod is 0 it sits at 0x0F000000, which no
        // case dispatches, so the lookup has an entry to miss instead of an empty list.
        const PsxModGuestFunction m = {c.mod ? kRom : 0x0F000000u, mod_fn, nullptr};
        mod_guest_functions_install(&m, 1);
        s_hle_handles = c.hle;
        s_override_handles = c.override;
        g_psx_bios_hle_hook = hle_hook;
        g_psx_func_override_hook = override_hook;
        fake::set_dirty_page(kText, c.dirty_text);
        // Clearing pc ends the run once the dispatcher reports the PC as handled.
        fake::dirty_dispatch = [&](CPUState* x, uint32_t, uint32_t) {
            x->pc = 0;
            return c.dirty_handles;
        };
        ctx.gpr[31] = 0; // a handled stage continues at ra: the run ends
        psx_dispatch(&ctx, c.pc);
        EXPECT_EQ(fake::names(kStages), c.want);
        // The nesting count has to be back at zero whichever stage ended the run, since later
        // dispatches use it to tell whether they are outermost.
        EXPECT_EQ(g_psx_dispatch_depth, 0);
    }

    // nothing runs it: the RAM dispatcher is asked once more, then the trap
    SetUp();
    // Only the high-level emulation hook is installed again here, so "override" does not appear in
    // the list expected below.
    g_psx_bios_hle_hook = hle_hook;
    s_hle_handles = 0;
    // The whole message is compared, including phys as the address without its segment bits
    // (0xBFC05000 gives 0x1FC05000). The \xE2\x80\x94 bytes are a UTF-8 dash; the space after them
    // ends the last hex escape, which would otherwise swallow any hex digits that follow.
    EXPECT_TRAP(psx_dispatch(&ctx, kMissing),
                "FAIL-FAST unknown dispatch: addr=0xBFC05000 phys=0x1FC05000 ra=0x00000000 a0=0x00000000 "
                "a1=0x00000000 \xE2\x80\x94 see psx_last_run_report.json\n(deduzoiler discovery gap: if addr is "
                "BIOS ROM, seed it \xE2\x80\x94 deduzoiler/seeds/ \xE2\x80\x94 and regen; "
                "PSX_FAIL_FAST_UNKNOWN_DISPATCH=0 to survive-and-log instead)\n");
    EXPECT_EQ(fake::names(kStages), (std::vector<std::string>{"hle", "dirty_dispatch", "unknown_record"}));
    EXPECT_EQ(fake::count("crash_dump:fail_fast_unknown_dispatch"), 1u);
}

// With the variable set to "0" the miss is still recorded once, but the run ends with pc 0 and
// reason 4 and leaves no crash text.
TEST_F(DispatchTest, UnknownDispatchCanSurviveAsAnEmptyFunction)
{
    // The environment change stays inside the child process, so the other tests keep the trapping
    // behaviour.
    EXPECT_IN_FRESH_PROCESS({
        setenv("PSX_FAIL_FAST_UNKNOWN_DISPATCH", "0", 1);
        SetUp();
        psx_dispatch(&ctx, 0xBFC05000u);
        EXPECT_EQ(fake::count("unknown_record"), 1u);
        EXPECT_EQ(g_pc0_reason, 4u);
        EXPECT_EQ(ctx.pc, 0u);
        EXPECT_EQ(fake::read_crash_file(), "");
    });
}

// Each case writes four words at a vector and checks whether the loop works out the jump target
// itself or hands the vector to the RAM dispatcher.
TEST_F(DispatchTest, KernelCallVectorStubsAreEmulatedWithTheirCycles)
{
    using namespace mips;
    struct Case {
        const char* name;
        uint32_t vector;
        // The vectors lie 0x10 bytes apart, so four words fill exactly one of them.
        uint32_t w[4];
        int icache;
        uint32_t t0;          // 0: not emulated
        uint64_t cycles;
        uint32_t target_key;  // row the loop continues at
    };
    // The low half is sign-extended: lui gives 0x80010000, adding -0x10 gives 0x8000FFF0, and the
    // loop goes on at key 0xFFF0. Uncached, the cost is one cycle per instruction including the
    // delay slot: 3 for form B, 4 for form A. Form B also needs its fourth word to be zero; a 1
    // there is enough to refuse it.
    const Case cases[] = {
        {"form B", 0xB0, {addiu(8, 0, 0x5C0), jr(8), 0, 0}, 0, 0x5C0, 3, 0x5C0},
        {"form B through the cache", 0xB0, {addiu(8, 0, 0x5C0), jr(8), 0, 0}, 1, 0x5C0, 7 + 3, 0x5C0},
        {"form A", 0xA0, {lui(8, 0x8000), addiu(8, 8, 0x5C0), jr(8), 0}, 0, 0x800005C0, 4, 0x5C0},
        {"form A, negative low half", 0xC0, {lui(8, 0x8001), addiu(8, 8, -0x10), jr(8), 0}, 0, 0x8000FFF0, 4, 0xFFF0},
        {"form B with a fourth word", 0xB0, {addiu(8, 0, 0x5C0), jr(8), 0, 1}, 0, 0, 0, 0},
        {"neither form", 0xA0, {lui(8, 0x8000), jr(8), 0, 0}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Cache contents left by an earlier case would change the cycle count, and the cached case
        // expects 7 cycles on top of the stub's 3.
        psx_icache_reset();
        g_psx_icache_active = c.icache;
        for (int i = 0; i < 4; i++)
            fake::ram_w32(c.vector + 4 * i, c.w[i]);
        // The cases that are not emulated get no row, so the RAM dispatcher is the only stage left
        // to take the vector.
        if (c.target_key)
            add_end_row(c.target_key);
        fake::dirty_dispatch = [](CPUState* x, uint32_t, uint32_t) {
            x->pc = 0;
            return 1;
        };
        // A marker value: a refused stub must leave t0 exactly as it was.
        ctx.gpr[8] = 0x1234;
        // Starts nonzero so that the clearing done by an emulated stub can be seen.
        ctx.load_stall[8] = 4;
        const uint64_t c0 = psx_get_cycle_count();
        psx_dispatch(&ctx, c.vector);
        if (c.t0) {
            EXPECT_EQ(ctx.gpr[8], c.t0);
            EXPECT_EQ(psx_get_cycle_count() - c0, c.cycles);
            EXPECT_EQ(ctx.load_stall[8], 0) << "the stub's steps end t0's free cycles";
            EXPECT_EQ(fake::names({"row", "dirty_dispatch"}), (std::vector<std::string>{"row"}));
        } else {
            EXPECT_EQ(ctx.gpr[8], 0x1234u);
            // key 0xB0 / 0xA0 has no row: the RAM dispatcher gets the vector
            ASSERT_EQ(fake::names({"row", "dirty_dispatch"}), (std::vector<std::string>{"dirty_dispatch"}));
            // The dispatcher must receive the vector itself, not a target taken from a
            // half-recognised stub.
            EXPECT_EQ(fake::calls.back().a, c.vector);
        }
    }
}

// A row is found by its key whichever address form led to it. A form other than the one its code
// normally runs under also leaves a segment_miss record naming the canonical address.
TEST_F(DispatchTest, RowsReachedThroughAnotherSegmentAreRecorded)
{
    struct Case {
        const char* name;
        uint32_t pc, key;
        bool miss;
        uint32_t canonical;
    };
    // The canonical form depends on the region: the bare low address for kernel rows (0x5C0),
    // KSEG1 for ROM rows (0xBFC00000) and KSEG0 for shell rows. A shell row is keyed by its ROM
    // address 0x1FC0A510 but belongs at 0x80030010, so reaching it through 0xBFC0A510 counts as a
    // miss.
    const Case cases[] = {
        {"kernel row by KSEG0", 0x800005C0u, 0x5C0, true, 0x5C0},
        {"kernel row by its own form", 0x000005C0u, 0x5C0, false, 0},
        {"kernel row by its ROM copy", 0xBFC1E4E4u, 0x510, true, 0x510},
        {"ROM row by KSEG1", 0xBFC00000u, 0x1FC00000u, false, 0},
        {"ROM row by KSEG0", 0x9FC00000u, 0x1FC00000u, true, 0xBFC00000u},
        {"shell row by KSEG0", 0x80030010u, 0x1FC0A510u, false, 0},
        {"shell row by KUSEG", 0x00030010u, 0x1FC0A510u, true, 0x80030010u},
        {"shell row by its ROM copy", 0xBFC0A510u, 0x1FC0A510u, true, 0x80030010u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        add_end_row(c.key);
        psx_dispatch(&ctx, c.pc);
        ASSERT_EQ(fake::count("row"), 1u);
        // The current function is reported by the row's key, not by the address that was
        // dispatched.
        EXPECT_EQ(g_debug_current_func_addr, c.key);
        ASSERT_EQ(fake::count("segment_miss"), c.miss ? 1u : 0u);
        for (const fake::Call& r : fake::calls)
            if (r.what == "segment_miss") {
                EXPECT_EQ(r.a, c.pc);
                // The low 32 bits hold the canonical address and the upper half holds 1, so the
                // first case expects 0x1000005C0.
                EXPECT_EQ(r.b, (1ull << 32) | c.canonical);
            }
    }
}

// The row for 0x5C0 exists, but with the blessing refused it is passed over and the address goes
// to the RAM dispatcher.
TEST_F(DispatchTest, KernelRowsRunOnlyWhileBlessed)
{
    add_end_row(0x5C0);
    fake::kernel_blessed = [](uint32_t) { return 0; };
    fake::dirty_dispatch = [](CPUState* x, uint32_t, uint32_t) {
        x->pc = 0;
        return 1;
    };
    psx_dispatch(&ctx, 0x5C0);
    EXPECT_EQ(fake::names({"row", "dirty_dispatch"}), (std::vector<std::string>{"dirty_dispatch"}));
}

// ---- host-to-guest calls ----

constexpr uint32_t kCallee = 0xBFC01000u, kStop = 0xBFC02000u, kStopKey = 0x1FC02000u;

// The callee returns with pc at the stop address and sp unchanged from entry, which together end
// the call. pc is then cleared, so the stop address does not leak out as a place to continue.
TEST_F(DispatchTest, CallReturnsWhenTheGuestReturnsToStopOnItsOwnStack)
{
    ctx.gpr[29] = 0x801FFF00u;
    testbios::add(0x1FC01000u, [](CPUState* c) {
        fake::record("callee");
        c->pc = c->gpr[31];
    });
    // This row is a tripwire: it would be recorded if the loop ran on into the stop address.
    add_end_row(kStopKey);
    ctx.gpr[31] = kStop;
    psx_dispatch_call(&ctx, kCallee, kStop);
    EXPECT_EQ(fake::names({"callee", "row"}), (std::vector<std::string>{"callee"}));
    EXPECT_EQ(ctx.pc, 0u);
    EXPECT_EQ(g_psx_dispatch_depth, 0);
}

// The callee reaches kStop with sp at 0x801FFEE0 instead of 0x801FFF00, so this is not yet the
// caller's return and the row at kStop runs. That row adds 0x20 back and goes to kStop again; now
// both pc and sp match, and the call ends after exactly one pass.
TEST_F(DispatchTest, ReturnToStopOnAnotherStackKeepsRunning)
{
    ctx.gpr[29] = 0x801FFF00u;
    testbios::add(0x1FC01000u, [](CPUState* c) {
        c->gpr[29] -= 0x20; // a recursive instance returns to the same address
        c->pc = c->gpr[31];
    });
    testbios::add(kStopKey, [](CPUState* c) {
        fake::record("stop row");
        c->gpr[29] += 0x20;
        c->pc = kStop;
    });
    ctx.gpr[31] = kStop;
    psx_dispatch_call(&ctx, kCallee, kStop);
    EXPECT_EQ(fake::count("stop row"), 1u);
    EXPECT_EQ(ctx.gpr[29], 0x801FFF00u);
}

// The stack rule is not plain equality. Here sp has moved to 0x1F8003F0 in the scratchpad, and
// reaching kStop still ends the call. The call does not put the old sp back either.
TEST_F(DispatchTest, ReturnAfterAScratchpadStackSwitchEndsTheCall)
{
    ctx.gpr[29] = 0x801FFF00u;
    testbios::add(0x1FC01000u, [](CPUState* c) {
        c->gpr[29] = 0x1F8003F0u;
        c->pc = c->gpr[31];
    });
    add_end_row(kStopKey);
    ctx.gpr[31] = kStop;
    psx_dispatch_call(&ctx, kCallee, kStop);
    EXPECT_EQ(fake::count("row"), 0u);
    EXPECT_EQ(ctx.gpr[29], 0x1F8003F0u);
}

// ---- bail protocol ----

constexpr uint32_t kA = 0xBFC03000u, kB = 0xBFC04000u, kC = 0xBFC05000u, kX = 0xBFC06000u;
// Both stops differ from kX, the address B leaves in ra, so B's exit cannot be taken for a normal
// return to either caller.
constexpr uint32_t kStopA = 0xBFC03100u, kStopB = 0xBFC04100u;

// B leaves with no next PC and a return address that is not its stop.
void add_bailing_b()
{
    testbios::add(kB & 0x1FFFFFFFu, [](CPUState* c) {
        fake::record("B");
        c->gpr[31] = kX;
        c->pc = 0;
    });
}

// The inner call sees B leave with ra at kX instead of kStopB, raises the bail flag and returns to
// A. A leaves in turn, and the enclosing call on kA clears the flag and counts the bail as
// resolved, not flattened.
TEST_F(DispatchTest, BailIsResolvedByTheEnclosingCall)
{
    add_bailing_b();
    testbios::add(kA & 0x1FFFFFFFu, [](CPUState* c) {
        fake::record("A");
        // A sets ra for its own call, so it has to save the caller's value and put it back before
        // leaving.
        const uint32_t ra = c->gpr[31];
        c->gpr[31] = kStopB;
        psx_dispatch_call(c, kB, kStopB);
        // The flag must be read right after the nested call; by the time the outer call returns it
        // is zero again.
        fake::record(g_psx_call_bail ? "A sees bail" : "A no bail");
        c->gpr[31] = ra;
    });
    ctx.gpr[29] = 0x801FFF00u;
    ctx.gpr[31] = kStopA;
    psx_dispatch_call(&ctx, kA, kStopA);
    EXPECT_EQ(fake::names({"A", "B", "A sees bail", "row"}), (std::vector<std::string>{"A", "B", "A sees bail"}));
    EXPECT_EQ(g_psx_bail_first, 1u);
    EXPECT_EQ(g_psx_bail_resolved, 1u);
    EXPECT_EQ(g_psx_bail_flattened, 0u);
    EXPECT_EQ(g_psx_call_bail, 0u);
    EXPECT_EQ(g_psx_dispatch_depth, 0);
    EXPECT_EQ(ctx.gpr[29], 0x801FFF00u);
}

// Nothing here puts ra back, so it still holds kX when the outer call regains control. The end row
// at kX must nevertheless stay unused, because the enclosing call settles the bail instead of
// following that address.
TEST_F(DispatchTest, BailTravelsThroughPlainLoopsToTheNextCall)
{
    add_bailing_b();
    testbios::add(kC & 0x1FFFFFFFu, [](CPUState* c) {
        c->gpr[31] = kStopB;
        psx_dispatch_call(c, kB, kStopB);
    });
    testbios::add(kA & 0x1FFFFFFFu, [](CPUState* c) {
        // With a bail pending, the nested loop must return to A instead of continuing at kX;
        // otherwise the row would run beneath A's frame.
        psx_dispatch(c, kC); // a nested plain loop
        fake::record("after plain loop");
    });
    add_end_row(kX & 0x1FFFFFFFu);
    ctx.gpr[31] = kStopA;
    psx_dispatch_call(&ctx, kA, kStopA);
    EXPECT_EQ(fake::names({"B", "after plain loop", "row"}), (std::vector<std::string>{"B", "after plain loop"}));
    EXPECT_EQ(g_psx_bail_resolved, 1u);
    EXPECT_EQ(g_psx_dispatch_depth, 0);
}

// No host-to-guest call encloses A this time, so nobody can resolve the bail. Once A has returned,
// the plain loop at the bottom goes on at kX, and the bail is counted as flattened.
TEST_F(DispatchTest, BailIsFlattenedByTheOutermostLoop)
{
    add_bailing_b();
    testbios::add(kA & 0x1FFFFFFFu, [](CPUState* c) {
        c->gpr[31] = kStopB;
        psx_dispatch_call(c, kB, kStopB);
    });
    add_end_row(kX & 0x1FFFFFFFu);
    psx_dispatch(&ctx, kA);
    EXPECT_EQ(fake::names({"B", "row"}), (std::vector<std::string>{"B", "row"}))
        << "the outermost loop continues at the return address the callee left";
    EXPECT_EQ(g_psx_bail_first, 1u);
    EXPECT_EQ(g_psx_bail_flattened, 1u);
    EXPECT_EQ(g_psx_bail_resolved, 0u);
    EXPECT_EQ(g_psx_dispatch_depth, 0);
}

// With no enclosing call to hand the bail to, the call keeps running itself: it continues at kX,
// and X then goes to kStopB, which ends it normally. First and flattened are therefore both
// counted within one call.
TEST_F(DispatchTest, OutermostCallWhoseCalleeLeavesIsFlattenedAtOnce)
{
    add_bailing_b();
    testbios::add(kX & 0x1FFFFFFFu, [](CPUState* c) { // code at the left return address returns later
        fake::record("X");
        c->gpr[31] = kStopB;
        c->pc = kStopB;
    });
    ctx.gpr[31] = kStopB;
    psx_dispatch_call(&ctx, kB, kStopB);
    EXPECT_EQ(fake::names({"B", "X"}), (std::vector<std::string>{"B", "X"}));
    EXPECT_EQ(g_psx_bail_first, 1u);
    EXPECT_EQ(g_psx_bail_flattened, 1u);
}

// ---- game table ----

int s_game_calls;
// The pc as the function finds it on entry, which shows whether the row's resume value was put in
// place before the call.
uint32_t s_game_pc_seen;
// Saves pc before clearing it; the other way round, each check of the resume value would see 0.
void game_fn(CPUState* c)
{
    s_game_calls++;
    s_game_pc_seen = c->pc;
    c->pc = 0;
}

// The fields after the address are the pc passed in on entry, the first code range and the number
// of ranges. The first two rows share range 0, with 0x121D4 as a second way into the same
// function.
const psx_game_dispatch_row kGameRows[] = {
    {0x000121C4u, 0, 0, 1, game_fn},
    {0x000121D4u, 0x000121D4u, 0, 1, game_fn},
    {0x00012200u, 0, 1, 0, game_fn}, // no code range: never native
};
// One slot per word from 0x121C4, holding the row number plus one, with 0 for no row. 0x121D4 is
// (0x121D4 - 0x121C4) / 4 = slot 4, whose 2 means row 1; 0x12200 is slot 15, whose 3 means row 2.
const uint16_t kGameIndex[] = {1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3};
// The first range ends at 0x121C4 + 0x3C = 0x12200, right where the second begins.
const psx_game_code_range kGameRanges[] = {{0x000121C4u, 0x3C}, {0x00012200u, 8}};
const psx_game_table kGame = {kGameRows, 3, kGameIndex, 16, 0x000121C4u, kGameRanges, 2, 0x10000, 0x5D000};

TEST_F(DispatchTest, GameRowsAreFoundByTheirExactAddress)
{
    psx_game_table_register(&kGame);
    struct Case {
        uint32_t pc;
        int in_text, entry, native;
        uint32_t resume;
    };
    // The text test ignores the segment but the row lookup does not, so 0x800121C4 is in text
    // without being an entry. 0x121C6 would round down to slot 0, and only comparing the full
    // address rejects it. 0x12208 lies past the sixteen slots and 0x12000 before the first.
    // 0x12200 is an entry but not native, as it has no range.
    const Case cases[] = {
        {0x000121C4u, 1, 1, 1, 0},           {0x000121D4u, 1, 1, 1, 0x000121D4u},
        {0x800121C4u, 1, 0, 0, 0},           {0xA00121D4u, 1, 0, 0, 0},
        {0x000121C6u, 1, 0, 0, 0},           {0x000121C8u, 1, 0, 0, 0},
        {0x00012208u, 1, 0, 0, 0},           {0x00012200u, 1, 1, 0, 0},
        {0x00012000u, 1, 0, 0, 0},           {0x0005D000u, 0, 0, 0, 0},
        {0x0000FFFCu, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.pc);
        s_game_calls = 0;
        EXPECT_EQ(psx_game_address_in_text(c.pc), c.in_text);
        EXPECT_EQ(psx_game_is_function_entry(c.pc), c.entry);
        EXPECT_EQ(psx_game_text_native_ok(c.pc), c.native);
        // A marker: seeing 0 at 0x121C4 then proves that the row's zero resume value was really
        // written to pc.
        ctx.pc = 0xDEAD;
        EXPECT_EQ(psx_dispatch_game_compiled(&ctx, c.pc), c.native);
        EXPECT_EQ(s_game_calls, c.native);
        if (c.native) {
            EXPECT_EQ(s_game_pc_seen, c.resume) << "the row's resume value is the entry pc";
        }
    }

    // overwritten code: no row of the function runs until it matches again
    fake::text_native_ok = [](uint32_t start) { return start != 0x000121C4u; };
    // Both rows rely on the range that starts at 0x121C4, so a mismatch there also blocks the
    // entry at 0x121D4, not just the function's start.
    EXPECT_EQ(psx_dispatch_game_compiled(&ctx, 0x000121C4u), 0);
    EXPECT_EQ(psx_dispatch_game_compiled(&ctx, 0x000121D4u), 0);
    EXPECT_EQ(psx_game_text_native_ok(0x000121D4u), 0);
    fake::text_native_ok = nullptr;
    EXPECT_EQ(psx_dispatch_game_compiled(&ctx, 0x000121D4u), 1);

    // a VSync query answered at high level: the translated function is not
    // run; it is asked at the configured function only
    fake::vsync_hle_answers = 1;
    g_psx_vsync_query_func = 0x000121D4u;
    s_game_calls = 0;
    EXPECT_EQ(psx_dispatch_game_compiled(&ctx, 0x000121C4u), 1);
    EXPECT_EQ(s_game_calls, 1) << "another function than the configured one runs translated";
    g_psx_vsync_query_func = 0x000121C4u;
    s_game_calls = 0;
    // The high-level answer has to act like the function returning, so pc is expected to take this
    // value while the dispatch still reports 1.
    ctx.gpr[31] = 0x00012344u;
    EXPECT_EQ(psx_dispatch_game_compiled(&ctx, 0x000121C4u), 1);
    EXPECT_EQ(s_game_calls, 0);
    EXPECT_EQ(ctx.pc, 0x00012344u);
    fake::vsync_hle_answers = 0;
    g_psx_vsync_query_func = 0;

    // Without a table even the text bounds are gone, so an address that was game text a moment ago
    // no longer is.
    psx_game_table_register(nullptr);
    EXPECT_EQ(psx_game_address_in_text(0x000121C4u), 0);
    EXPECT_EQ(psx_dispatch_game_compiled(&ctx, 0x000121C4u), 0);
}

// A row taken by its number is the one the lookup finds, whatever number
// a caller guesses: where every row lies where its own pc's slot leads the
// number alone finds it; a table of another shape (a slot leading to
// another row, two rows of one pc, a misaligned row) always looks up.
const psx_game_dispatch_row kOtherRows[] = {
    {0x000121C4u, 0, 0, 1, game_fn}, {0x000121D4u, 0x000121D4u, 0, 1, game_fn}, {0x000121D4u, 0, 0, 1, game_fn}};
// Slot 4 belongs to 0x121D4 but holds 1, which leads to row 0 at 0x121C4.
const uint16_t kSlotToOther[] = {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Slot 4 holds 3, so the lookup finds row 2 for 0x121D4, and row 1 with the same pc can never be
// its result. Trusting a caller's guess of row 1 would return a different row.
const uint16_t kSecondOfTwo[] = {1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// 0x121C6 is not on a word boundary, so it has no slot of its own; rounding down gives slot 0,
// which leads to row 0.
const psx_game_dispatch_row kMisaligned[] = {{0x000121C4u, 0, 0, 1, game_fn}, {0x000121C6u, 0, 0, 1, game_fn}};
const uint16_t kMisalignedIndex[] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

TEST_F(DispatchTest, ARowTakenByItsNumberIsTheRowTheLookupFinds)
{
    struct Case {
        const char* what;
        psx_game_table table;
        uint32_t named; // rows found by number alone
    };
    const Case cases[] = {
        {"every row where its slot leads", kGame, 3},
        {"a slot leading to another row",
         {kOtherRows, 2, kSlotToOther, 16, 0x000121C4u, kGameRanges, 2, 0x10000, 0x5D000}, 0},
        {"two rows of one pc", {kOtherRows, 3, kSecondOfTwo, 16, 0x000121C4u, kGameRanges, 2, 0x10000, 0x5D000}, 0},
        {"a misaligned row", {kMisaligned, 2, kMisalignedIndex, 16, 0x000121C4u, kGameRanges, 2, 0x10000, 0x5D000},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        psx_game_table_register(&c.table);
        // All or nothing: in the other three tables row 0 does sit where its slot leads, yet a
        // single unsuitable row brings the count to 0.
        EXPECT_EQ(g_psx_game_row_index.named_count, c.named);
        for (uint32_t seg : {0u, 0x80000000u}) {
            // Sweeps from 8 bytes before the first slot to 8 bytes past the last, in steps of 2 so
            // that misaligned addresses are tried as well.
            for (uint32_t pc = 0x000121C4u - 8; pc < 0x000121C4u + 16 * 4 + 8; pc += 2) {
                // The guesses include numbers past the end of the tables, up to 0xFFFFFFFF: a
                // wrong number may cost a lookup but must not change the result or read outside
                // the rows.
                for (uint32_t n : {0u, 1u, 2u, 3u, 4u, 0xFFFFFFFFu}) {
                    uint32_t want_n = ~0u, got_n = ~0u;
                    const psx_game_dispatch_row* want = psx_game_row_at(seg | pc, &want_n);
                    const psx_game_dispatch_row* got = psx_game_row_named(seg | pc, n, &got_n);
                    ASSERT_EQ(got, want) << std::hex << (seg | pc) << " as row " << n;
                    // The row number is compared only when a row was found; on a miss only the
                    // null result matters.
                    if (want)
                        ASSERT_EQ(got_n, want_n);
                }
            }
        }
    }
    // The registered tables are locals of this test, so none may stay registered once it ends.
    psx_game_table_register(nullptr);
    EXPECT_EQ(g_psx_game_row_index.named_count, 0u);
    uint32_t n = 0;
    EXPECT_EQ(psx_game_row_named(0x000121C4u, 0, &n), nullptr);
}

// The direct calls note a dispatch at a counted site only while the table
// has a row there (the word in the flags' record): a row at either site in
// any segment sets it, a row beside one does not, and the next table's
// rows decide anew.
TEST_F(DispatchTest, OnlyARowAtACountedSiteInAnySegmentSetsTheSitesWord)
{
    struct Case {
        const char* what;
        uint32_t pc; // the second row's
        bool watch;
    };
    // The near misses lie exactly one word outside the two sites, so a check that treated them as
    // a loose range would fail here.
    const Case cases[] = {
        {"no row there", 0x000121D4u, false},
        {"the first site in KUSEG", PSX_ATTN_SITE_A, true},
        {"the first site in KSEG0", 0x80000000u | PSX_ATTN_SITE_A, true},
        {"the second site in KSEG1", 0xA0000000u | PSX_ATTN_SITE_B, true},
        {"a word past the second site", 0x80000004u + PSX_ATTN_SITE_B, false},
        {"a word before the first site", PSX_ATTN_SITE_A - 4u, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the second row varies; the first stays at 0x121C4, away from both sites, so the
        // word depends on c.pc alone.
        const psx_game_dispatch_row rows[] = {{0x000121C4u, 0, 0, 1, game_fn}, {c.pc, 0, 0, 1, game_fn}};
        const psx_game_table t = {rows, 2, kGameIndex, 16, 0x000121C4u, kGameRanges, 2, 0x10000, 0x5D000};
        psx_game_table_register(&t);
        EXPECT_EQ(g_psx_attn.site_watch != 0, c.watch);
        // kGame has no row at either site. Registering it must clear the word, which also means
        // each case starts from zero.
        psx_game_table_register(&kGame);
        EXPECT_EQ(g_psx_attn.site_watch, 0u);
    }
    psx_game_table_register(nullptr);
    EXPECT_EQ(g_psx_attn.site_watch, 0u);
}

} // namespace

// The game table's native verdict on the real runtime: a verdict kept
// between calls must fall with every change that can refuse the function
// (its code stored into, pages marked or restored dirty, the table or the
// text image registered anew, the switches and bounds the check reads),
// the stages ahead of the table must still win over a kept verdict, and
// the interrupt check at a translated entry must count and decide exactly
// as the out-of-line check does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cg_harness.h"
#include "core/body_carry.h"
#include "core/body_start.h"
#include "core/chain_armed.h"
#include "core/boot_phase.h"
#include "config/psx_switches.h"
#include "psx_body.h"
#include "psx_translated.h"
#include "core/dirty_ram.h"
#include "core/interrupts.h"
#include "core/psx_idle_skip.h"
#include "core/load_accel.h"
#include "core/mod_hooks.h"
#include "core/psx_dispatch_chain.h"
#include "core/psx_game_table.h"
#include "diagnostics/diag_hooks.h"
#include "diagnostics/diagnostics_install.h"
#include "diagnostics/fntrace.h"
#include "diagnostics/diag_neighbours.h"
#include "interp/guest_spans.h"
#include "interp/interp_dispatch.h"
#include "interp/lockstep.h"
#include "psx_dispatch.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"

namespace {

// f: jr ra / addiu v0, v0, 1 on a clean page of the game text (inside the
// shell-window switch's range, above the shell itself); its
// translation adds 1000 instead, so v0 tells which of the two ran.
constexpr uint32_t kTextLo = 0x50000u, kTextSize = 0x2000u;
constexpr uint32_t kF = 0x00050100u;
constexpr uint32_t kReturnPc = 0x80000F00u;
constexpr uint32_t kJrRa = 0x03E00008u, kAddV0One = 0x24420001u, kAddV0Two = 0x24420002u;

uint32_t s_native_runs = 0;
void native_f(CPUState* c)
{
    s_native_runs++;
    c->gpr[2] += 1000;
    c->pc = c->gpr[31];
}

const psx_game_code_range kRanges[] = {{kF, 8}};
const psx_game_dispatch_row kRows[] = {{kF, 0, 0, 1, native_f}};
const psx_game_dispatch_row kRowsNever[] = {{kF, 0, 0, 0, native_f}}; // the same pc, never native
uint16_t s_index[kTextSize / 4];
const psx_game_table kGame = {kRows, 1, s_index, kTextSize / 4, kTextLo, kRanges, 1, kTextLo, kTextLo + kTextSize};
const psx_game_table kGameNever = {kRowsNever, 1, s_index,  kTextSize / 4, kTextLo,
                                   kRanges,    1, kTextLo, kTextLo + kTextSize};

const psx_bios_dispatch_row kNoRows[] = {{0, nullptr}};
const psx_bios_dispatch_table kBios = {kNoRows, 0, 0x500, 0x4BA0, 0x1FC1E4D4, 0x30000, 0x43D44, 0x1FC0A500};

// the tracker keeps the image past the test: static, so it stays valid
uint8_t s_text_ref[kTextSize];

void ram_put(uint32_t address, uint32_t value) { std::memcpy(cg_harness_ram() + (address & 0x1FFFFFu), &value, 4); }

struct GameNative : ::testing::Test {
    CPUState ctx;
    int32_t saved_floor = 0;
    uint32_t saved_image_lo = 0;

    void SetUp() override
    {
        cg_harness_reset_machine(ctx);
        saved_floor = (int32_t)g_overlay_region_floor;
        saved_image_lo = g_text_image_lo;
        ram_put(kF, kJrRa);
        ram_put(kF + 4, kAddV0One);
        std::memcpy(s_text_ref, cg_harness_ram() + kTextLo, kTextSize);
        dirty_ram_register_text_image(kTextLo, s_text_ref, kTextSize);
        std::memset(s_index, 0, sizeof s_index);
        s_index[(kF - kTextLo) / 4] = 1;
        psx_game_table_register(&kGame);
        s_native_runs = 0;
    }
    void TearDown() override
    {
        psx_game_table_register(nullptr);
        psx_switch_set(PSX_SW_FORCE_INTERP, nullptr);
        psx_switch_set(PSX_SW_SHELLWIN_INTERP, nullptr);
        g_overlay_region_floor = (uint32_t)saved_floor;
        g_text_image_lo = saved_image_lo;
        g_psx_func_override_hook = nullptr;
        interp_span_set(0, 0);
    }

    // One call of f through the dispatch loop; v0 after it.
    uint32_t call_f()
    {
        ctx.gpr[2] = 0;
        ctx.gpr[29] = 0x801FFF00u;
        ctx.gpr[31] = kReturnPc;
        psx_dispatch_run(&kBios, &ctx, kF, kReturnPc);
        return ctx.gpr[2];
    }
};

int override_f(CPUState* c, uint32_t phys)
{
    if (phys != kF)
        return 0;
    c->gpr[2] = 55;
    return 1;
}

TEST_F(GameNative, AKeptVerdictFallsWithEveryChangeThatRefusesTheFunction)
{
    struct Case {
        const char* what;
        std::function<void()> change;
        uint32_t v0; // after the change: 2 the changed code interpreted, 1 the old code, 55 the override
        int native = 0; // the table's verdict after the change
    };
    const Case cases[] = {
        {"a store into the function's code", [] { psx_write_word(0x80000000u | (kF + 4), kAddV0Two); }, 2},
        {"a byte store into the function's code", [] { psx_write_byte(0x80000000u | (kF + 4), 0x02); }, 2},
        {"code changed unseen, then its page marked executable",
         [] {
             ram_put(kF + 4, kAddV0Two);
             dirty_ram_mark_executable_range(kF, 8);
         },
         2},
        {"code changed unseen, then a restored dirty bitmap with its page",
         [] {
             ram_put(kF + 4, kAddV0Two);
             uint32_t words[DIRTY_RAM_BITMAP_WORDS] = {};
             words[(kF >> 12) >> 5] = 1u << ((kF >> 12) & 31);
             dirty_ram_set_bitmap_words(words, DIRTY_RAM_BITMAP_WORDS);
         },
         2},
        {"RAM restored with other code",
         [] {
             ram_put(kF + 4, kAddV0Two);
             overlay_watch_invalidate_after_ram_restore();
         },
         2},
        {"the table registered anew with the row never native", [] { psx_game_table_register(&kGameNever); }, 1},
        {"the text image registered anew without the function",
         [] { dirty_ram_register_text_image(kTextLo + 0x1000u, s_text_ref + 0x1000u, 0x1000u); }, 1},
        {"forced interpretation", [] { psx_switch_set(PSX_SW_FORCE_INTERP, "1"); }, 1},
        {"code changed unseen, then the overlay floor lowered below it",
         [] {
             ram_put(kF + 4, kAddV0Two);
             g_overlay_region_floor = kTextLo;
         },
         2},
        {"code changed unseen, then the text image start raised above it",
         [] {
             ram_put(kF + 4, kAddV0Two);
             g_text_image_lo = kTextLo + 0x1000u;
         },
         2},
        {"code changed unseen, then the shell window interpreted",
         [] {
             ram_put(kF + 4, kAddV0Two);
             psx_switch_set(PSX_SW_SHELLWIN_INTERP, "1");
         },
         2},
        {"an override installed", [] { g_psx_func_override_hook = override_f; }, 55, 1},
        {"a guest span over the function", [] { interp_span_set(kF, kF + 8); }, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ASSERT_EQ(call_f(), 1000u) << "translated while its code matches";
        ASSERT_EQ(call_f(), 1000u) << "and again from the kept verdict";
        ASSERT_EQ(s_native_runs, 2u);
        c.change();
        const uint32_t v0 = call_f();
        EXPECT_EQ(v0, c.v0);
        EXPECT_EQ(psx_game_text_native_ok(kF), c.native);
        EXPECT_EQ(s_native_runs, 2u);
        TearDown();
    }
}

TEST_F(GameNative, RefusalsAreCountedOnEveryCallAndAMatchingCompareStaysNative)
{
    ASSERT_EQ(psx_game_text_native_ok(kF), 1);
    const uint64_t blocked = dirty_ram_text_native_blocked();
    psx_write_word(0x80000000u | (kF + 4), kAddV0Two);
    uint64_t mismatches0 = 0, mismatches = 0;
    dirty_ram_text_exact_mismatch_stats(&mismatches0, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(psx_game_text_native_ok(kF), 0);
    dirty_ram_text_exact_mismatch_stats(&mismatches, nullptr);
    EXPECT_EQ(dirty_ram_text_native_blocked() - blocked, 3u);
    EXPECT_EQ(mismatches - mismatches0, 3u);

    // the code put back: the modified page is compared, it matches, and a
    // later unseen change of that page is found by the next compare
    psx_write_word(0x80000000u | (kF + 4), kAddV0One);
    EXPECT_EQ(psx_game_text_native_ok(kF), 1);
    EXPECT_EQ(call_f(), 1000u);
    ram_put(kF + 4, kAddV0Two);
    EXPECT_EQ(psx_game_text_native_ok(kF), 0);
    EXPECT_EQ(call_f(), 2u);

    // a call through the loop counts its refusal once, however many steps
    // of the fallback meet the row
    const uint64_t before_call = dirty_ram_text_native_blocked();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(call_f(), 2u);
    EXPECT_EQ(dirty_ram_text_native_blocked() - before_call, 2u);
}

// The interrupt check at a translated entry: the state after entering f
// through the table equals the state after the out-of-line check at f.
struct IrqSnapshot {
    uint64_t entry, fast_sr, fast_none, checks, evals, deliveries, maintenance, cycle, last_cycle;
    uint32_t last_pc;
    bool operator==(const IrqSnapshot& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};
IrqSnapshot irq_snapshot()
{
    IrqSnapshot s{};
    psx_interrupt_check_path_diag(&s.entry, &s.fast_sr, &s.fast_none, &s.checks, &s.evals, &s.deliveries);
    s.maintenance = psx_interrupt_fast_maintenance();
    s.cycle = psx_get_cycle_count();
    s.last_cycle = psx_last_irq_check_cycle();
    s.last_pc = psx_last_irq_check_pc();
    return s;
}

TEST_F(GameNative, TheEntryCheckCountsAndDecidesAsTheCheckDoes)
{
    struct Case {
        const char* what;
        std::function<void(CPUState&)> arrange;
    };
    const Case cases[] = {
        {"nothing pending", [](CPUState&) {}},
        {"a line pending, interrupts off in SR", [](CPUState& c) {
             i_mask = 1u;
             i_stat = 1u;
             c.cop0[PSX_COP0_SR] = 0;
         }},
        {"a software interrupt pending, masked", [](CPUState& c) {
             c.cop0[PSX_COP0_CAUSE] = 0x100u;
             c.cop0[PSX_COP0_SR] = 0x100u;
         }},
        {"the next quiet end polls the host", [](CPUState&) {
             g_psx_irq_hot.fast_maintenance = g_psx_irq_hot.fast_maintenance | 0x3FFFu;
         }},
        {"cycles waiting in the batch", [](CPUState&) { g_psx_cyc_batch = 5; }},
        {"time frozen", [](CPUState&) { g_psx_guest_time_frozen = 1; }},
        {"already checked at f in this cycle", [](CPUState&) {
             g_psx_irq_hot.last_check_pc = kF;
             g_psx_irq_hot.last_check_cycle = psx_get_cycle_count();
         }},
        {"already checked at f's KSEG0 form in this cycle", [](CPUState&) {
             g_psx_irq_hot.last_check_pc = kF | 0x80000000u;
             g_psx_irq_hot.last_check_cycle = psx_get_cycle_count();
         }},
        {"checked at f in this cycle before the batch", [](CPUState&) {
             g_psx_irq_hot.last_check_pc = kF;
             g_psx_irq_hot.last_check_cycle = psx_get_cycle_count();
             g_psx_cyc_batch = 3;
         }},
        {"checked at f in an earlier cycle", [](CPUState&) {
             g_psx_irq_hot.last_check_pc = kF;
             g_psx_irq_hot.last_check_cycle = psx_get_cycle_count() - 1;
         }},
        {"checked elsewhere in this cycle", [](CPUState&) {
             g_psx_irq_hot.last_check_pc = kF + 4;
             g_psx_irq_hot.last_check_cycle = psx_get_cycle_count();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IrqSnapshot want{}, got{};
        uint32_t want_pc = 0, got_pc = 0;
        for (int through_table = 0; through_table < 2; ++through_table) {
            SetUp();
            ctx.gpr[31] = kReturnPc;
            c.arrange(ctx);
            if (through_table) {
                ASSERT_EQ(psx_dispatch_game_compiled(&ctx, kF), 1);
                got = irq_snapshot();
                got_pc = ctx.pc;
            } else {
                psx_check_interrupts_dispatch_entry(&ctx, kF);
                want = irq_snapshot();
                native_f(&ctx); // what the table's run does after the check
                want_pc = ctx.pc;
            }
            g_psx_guest_time_frozen = 0;
            i_stat = i_mask = 0;
            TearDown();
        }
        EXPECT_TRUE(want == got) << "entries " << want.entry << "/" << got.entry << ", quiet ends " << want.fast_none
                                 << "/" << got.fast_none << ", maintenance " << want.maintenance << "/"
                                 << got.maintenance << ", cycle " << want.cycle << "/" << got.cycle;
        EXPECT_EQ(want_pc, got_pc);
    }
}

// f: j g / addiu v0, v0, 1, on another page than g (jr ra / addiu v0, v0,
// 1). Their translations add 1000 and 100, so that v0 tells which ran;
// after f the fallback goes on at g itself while the loop would only hand
// g back to it.
constexpr uint32_t kG = 0x00051100u;
constexpr uint32_t kJumpG = 0x08000000u | (kG >> 2);
uint32_t s_g_runs = 0;
void native_jump_g(CPUState* c)
{
    c->gpr[2] += 1000;
    c->pc = kG;
}
void native_g(CPUState* c)
{
    s_g_runs++;
    c->gpr[2] += 100;
    c->pc = c->gpr[31];
}
const psx_game_code_range kTwoRanges[] = {{kF, 8}, {kG, 8}};
const psx_game_dispatch_row kTwoRows[] = {{kF, 0, 0, 1, native_jump_g}, {kG, 0, 1, 1, native_g}};
const psx_game_dispatch_row kTwoRowsGNever[] = {{kF, 0, 0, 1, native_jump_g}, {kG, 0, 1, 0, native_g}};
const psx_game_table kTwo = {kTwoRows, 2, s_index, kTextSize / 4, kTextLo, kTwoRanges, 2, kTextLo, kTextLo + kTextSize};
const psx_game_table kTwoGNever = {kTwoRowsGNever, 2, s_index, kTextSize / 4, kTextLo,
                                   kTwoRanges,     2, kTextLo, kTextLo + kTextSize};

void bios_g(CPUState* c)
{
    c->gpr[2] += 66;
    c->pc = c->gpr[31];
}
const psx_bios_dispatch_row kRowG[] = {{kG, bios_g}};
const psx_bios_dispatch_table kBiosWithG = {kRowG, 1, 0x500, 0x4BA0, 0x1FC1E4D4, 0x30000, 0x43D44, 0x1FC0A500};

int override_g(CPUState* c, uint32_t phys)
{
    if (phys != kG)
        return 0;
    c->gpr[2] = 55;
    return 1;
}
int hle_g(CPUState* c, uint32_t phys)
{
    if (phys != kG)
        return 0;
    c->gpr[2] = 77;
    return 1;
}
int mod_g(CPUState* c, uint32_t pc)
{
    if (pc != kG)
        return 0;
    c->gpr[2] = 88;
    c->pc = c->gpr[31];
    return 1;
}

// Every change that must stop the fallback going on at g from f's exit:
// the loop would hand g to a stage, a table row, the interpreter or the
// full check instead. Each PC is traced once either way.
TEST_F(GameNative, AChainedCallStopsWithEveryChangeTheLoopWouldSee)
{
    static PsxModHooks mods;
    const PsxModHooks* const saved_mods = g_psx_mod_hooks;
    mods = *g_psx_mod_hooks;
    mods.dispatch_guest_function = mod_g;
    const psx_bios_dispatch_table* bios = &kBios;
    struct Case {
        const char* what;
        std::function<void()> change;
        uint32_t v0; // f's translation and then: 2 g's changed code interpreted, 1 its old code, 100 its translation
    };
    const Case cases[] = {
        {"nothing changed", [] {}, 1100},
        {"a store into g's code", [] { psx_write_word(0x80000000u | (kG + 4), kAddV0Two); }, 1002},
        {"g's code changed unseen, then its page marked executable",
         [] {
             ram_put(kG + 4, kAddV0Two);
             dirty_ram_mark_executable_range(kG, 8);
         },
         1002},
        {"g's code changed unseen, then a state load's dirty bitmap with its page",
         [] {
             ram_put(kG + 4, kAddV0Two);
             uint32_t words[DIRTY_RAM_BITMAP_WORDS] = {};
             words[(kG >> 12) >> 5] = 1u << ((kG >> 12) & 31);
             dirty_ram_set_bitmap_words(words, DIRTY_RAM_BITMAP_WORDS);
         },
         1002},
        {"a state load's RAM with other code at g",
         [] {
             ram_put(kG + 4, kAddV0Two);
             overlay_watch_invalidate_after_ram_restore();
         },
         1002},
        {"g's code changed unseen, then the overlay floor lowered to its page",
         [] {
             ram_put(kG + 4, kAddV0Two);
             g_overlay_region_floor = kG & ~0xFFFu;
         },
         1002},
        {"g's code changed unseen, then the text image start raised above it",
         [] {
             ram_put(kG + 4, kAddV0Two);
             g_text_image_lo = (kG & ~0xFFFu) + 0x1000u;
         },
         1002},
        {"an override installed for g", [] { g_psx_func_override_hook = override_g; }, 55},
        {"high-level BIOS calls switched on for g", [] { g_psx_bios_hle_hook = hle_g; }, 77},
        {"a mod replacing g", [] {
             g_psx_mod_guest_functions = 1;
             g_psx_mod_hooks = &mods;
         },
         88},
        {"the loop's table with a row at g", [&bios] { bios = &kBiosWithG; }, 1066},
        {"a guest span over g", [] { interp_span_set(kG, kG + 8); }, 1001},
        {"the table registered anew with g never native", [] { psx_game_table_register(&kTwoGNever); }, 1001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ram_put(kF, kJumpG);
        ram_put(kG, kJrRa);
        ram_put(kG + 4, kAddV0One);
        std::memcpy(s_text_ref, cg_harness_ram() + kTextLo, kTextSize);
        dirty_ram_register_text_image(kTextLo, s_text_ref, kTextSize);
        s_index[(kG - kTextLo) / 4] = 2;
        psx_game_table_register(&kTwo);
        s_g_runs = 0;
        bios = &kBios;
        auto call = [&] {
            ctx.gpr[2] = 0;
            ctx.gpr[29] = 0x801FFF00u;
            ctx.gpr[31] = kReturnPc;
            const uint64_t traced = g_disp_tail_seq;
            psx_dispatch_run(bios, &ctx, kF, kReturnPc);
            EXPECT_EQ(g_disp_tail_seq - traced, 2u) << "f and g traced once each";
            return ctx.gpr[2];
        };
        ASSERT_EQ(call(), 1100u) << "both translated while their code matches";
        ASSERT_EQ(call(), 1100u) << "and again from the kept verdicts";
        c.change();
        // the second time f's verdict is kept again where the change took it
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(call(), c.v0);
        EXPECT_EQ(s_g_runs, c.v0 == 1100u ? 4u : 2u);
        g_psx_bios_hle_hook = nullptr;
        g_psx_mod_guest_functions = 0;
        g_psx_mod_hooks = saved_mods;
        TearDown();
    }
}

// A PC the fallback refuses is refused as the loop refuses it: on a dirty
// page the loop asks the fallback, then its table, then the fallback again,
// even when that PC followed a translated function.
TEST_F(GameNative, AChainedPcOnADirtyPageIsRefusedAsTheLoopRefusesIt)
{
    psx_switch_set(PSX_SW_FAIL_FAST_UNKNOWN_DISPATCH, "0");
    ram_put(kF, kJumpG);
    ram_put(kG, kJrRa);
    ram_put(kG + 4, kAddV0One);
    std::memcpy(s_text_ref, cg_harness_ram() + kTextLo, kTextSize);
    dirty_ram_register_text_image(kTextLo, s_text_ref, kTextSize);
    s_index[(kG - kTextLo) / 4] = 2;
    psx_game_table_register(&kTwo);
    ASSERT_EQ(call_f(), 1100u);
    ASSERT_EQ(call_f(), 1100u) << "g reached from f's exit with every verdict kept";
    ram_put(kG, 0xFC000000u); // no instruction
    dirty_ram_mark_executable_range(kG, 8);
    auto offers = [] { // the fallback's count of g
        for (const InterpPcRow& row : g_interp.pc_table)
            if (row.pc == kG)
                return row.hits;
        return uint64_t{0};
    };
    // the second time f's verdict is kept again and g follows its exit
    for (int i = 0; i < 2; ++i) {
        const uint64_t before = offers();
        EXPECT_EQ(call_f(), 1000u);
        EXPECT_EQ(offers() - before, 2u);
    }
    psx_switch_set(PSX_SW_FAIL_FAST_UNKNOWN_DISPATCH, nullptr);
}

// f: move s0, ra / jal g / nop, its return point jr s0 / addiu v0, v0, 1;
// g on another page (jr ra / addiu v0, v0, 1). Their translations leave
// for the call as translated bodies do, f running g directly and going on
// at its own return point when g comes back; inside g a test's change is
// made.
constexpr uint32_t kMoveS0Ra = 0x03E08021u, kJalG = 0x0C000000u | (kG >> 2), kNop = 0u, kJrS0 = 0x02000008u;
constexpr uint32_t kFRet = kF + 12;
std::function<void()> s_inside_g;
uint32_t s_direct_back = 0; // direct calls that came back to f's return point
uint32_t s_named_back = 0;  // those that came back to the row f named, the PC cleared
uint32_t s_back_word = 0;   // f's word as it started again after the last of them
uint32_t s_f_sp = 0;        // f's stack pointer, put back at its return point as a frame's would be
uint32_t s_f_word = PSX_BODY_ALL; // f's word as it leaves for the call
// what f hands on for its return point: the row's number, the resume value
uint64_t s_f_back = 1u | (uint64_t)kFRet << 32;
std::function<void(CPUState&)> s_before_call; // made in f right before it
std::function<void(CPUState*)> s_g_start;     // g's start, the entry words as the call left them
// A body's exit carries itself out only with its word whole, the interrupt
// state quiet among it (as a call out inside would have found it).
uintptr_t carry_of(const CPUState* c, void (*self)(CPUState*))
{
    uint64_t exception_or_switch;
    std::memcpy(&exception_or_switch, &g_psx_irq_hot.in_exception, sizeof exception_or_switch);
    const bool quiet = (exception_or_switch | g_psx_guest_time_frozen | g_psx_savestate_pending | g_idle_skip_watch |
                        (i_stat & i_mask & 0x7FFu) | (c->cop0[PSX_COP0_CAUSE] & c->cop0[PSX_COP0_SR] & 0x300u)) == 0;
    return quiet ? (uintptr_t)self : 0u;
}
void direct_g(CPUState* c)
{
    g_psx_call_gen = 0;
    if (s_g_start)
        s_g_start(c);
    g_psx_cyc_bb_defer += 1;
    g_psx_body_entry = g_psx_body_entry_quiet = 0;
    s_g_runs++;
    if (s_inside_g)
        s_inside_g();
    c->gpr[2] += 100;
    c->pc = c->gpr[31];
    g_psx_body_carry = carry_of(c, direct_g);
    psx_cyc_bb_defer_leave();
}
void direct_f(CPUState* c)
{
    // a call that comes back starts f again under the same chain call
    const uint32_t gen = g_psx_call_gen;
    g_psx_call_gen = 0;
    g_psx_cyc_bb_defer += 1;
    g_psx_body_entry = g_psx_body_entry_quiet = 0;
    PsxBody b{};
    for (;;) {
        if (c->pc == kFRet) {
            c->gpr[29] = s_f_sp;
            c->pc = c->gpr[16];
            c->gpr[2] += 10;
            g_psx_body_carry = carry_of(c, direct_f);
            psx_cyc_bb_defer_leave();
            return;
        }
        c->gpr[2] += 1000;
        s_f_sp = c->gpr[29];
        c->gpr[16] = c->gpr[31];
        c->gpr[31] = kFRet;
        c->pc = kG;
        if (s_before_call)
            s_before_call(*c);
        // the body's tick count as a start loads it: the store out leaves
        // the count where it stands
        b.cg = gen;
        b.tk = 7;
        b.fmr = g_psx_irq_hot.fast_maintenance + b.tk;
        const uint32_t w = psx_body_call_at(c, &b, s_f_word, (uintptr_t)&direct_f, b.tk, s_f_back);
        if (w == PSX_BODY_AGAIN)
            return;
        s_back_word = w & ~PSX_BODY_AGAIN;
        // back at the resume point named: the call cleared the PC, and f
        // goes on there as its call site would
        if ((w & PSX_BODY_AGAIN) == 0) {
            EXPECT_EQ(c->pc, 0u);
            c->pc = kFRet;
            s_named_back++;
        }
        s_direct_back++;
    }
}
const psx_game_code_range kCallRanges[] = {{kF, 20}, {kG, 8}};
const psx_game_dispatch_row kCallRows[] = {
    {kF, 0, 0, 1, direct_f}, {kFRet, kFRet, 0, 1, direct_f}, {kG, 0, 1, 1, direct_g}};
const psx_game_table kCall = {kCallRows, 3, s_index, kTextSize / 4, kTextLo, kCallRanges, 2, kTextLo, kTextLo + kTextSize};

// f calls g and goes on at its return point, both in game text the table
// names, nothing done inside g yet.
void lay_out_f_calls_g()
{
    ram_put(kF, kMoveS0Ra);
    ram_put(kF + 4, kJalG);
    ram_put(kF + 8, kNop);
    ram_put(kFRet, kJrS0);
    ram_put(kFRet + 4, kAddV0One);
    ram_put(kG, kJrRa);
    ram_put(kG + 4, kAddV0One);
    std::memcpy(s_text_ref, cg_harness_ram() + kTextLo, kTextSize);
    dirty_ram_register_text_image(kTextLo, s_text_ref, kTextSize);
    s_index[(kFRet - kTextLo) / 4] = 2;
    s_index[(kG - kTextLo) / 4] = 3;
    psx_game_table_register(&kCall);
    s_inside_g = nullptr;
}

// f laid out calling g and called until the loop keeps the verdicts the
// direct steps read.
template <class CallF> void warm_f_calls_g(CallF call_f)
{
    lay_out_f_calls_g();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(call_f(), 1110u);
}

// Once the loop has kept its verdicts again, f calls g directly as before.
template <class CallF> void expect_direct_again(CallF call_f)
{
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(call_f(), 1110u);
    s_direct_back = 0;
    s_back_word = 0;
    EXPECT_EQ(call_f(), 1110u);
    EXPECT_EQ(s_direct_back, 1u) << "direct again once undone";
    EXPECT_EQ(s_back_word & PSX_BODY_ALL, PSX_BODY_FAST | PSX_BODY_IRQ) << "carried back, the state quiet";
}

int override_ret(CPUState* c, uint32_t phys)
{
    if (phys != kFRet)
        return 0;
    // a stage's function returns to ra: here where f would go on
    c->gpr[2] = 55;
    c->gpr[31] = c->gpr[16];
    return 1;
}

// The direct call's steps test the armed word alone for the inputs that
// seldom change: each of them changed inside the callee, through the call
// that changes it, must stop the step back to f's return point where the
// loop would refuse that PC, and only there.
TEST_F(GameNative, ADirectCallSeesTheSeldomChangingInputsChangedInsideTheCallee)
{
    struct Case {
        const char* what;
        std::function<void()> change, undo; // no undo: the change stays
        bool back;                          // the step back to f's return point taken
        uint32_t v0; // 1110 all translated, 1101 f's return point interpreted (1102 its new code), 55 the
                     // override's
    };
    const Case cases[] = {
        {"nothing changed", [] {}, [] {}, true, 1110},
        {"an override installed",
         [] {
             g_psx_func_override_hook = override_ret;
             psx_chain_arm();
         },
         [] {
             g_psx_func_override_hook = nullptr;
             psx_chain_arm();
         },
         false, 55},
        {"a guest span over the return point", [] { interp_span_set(kFRet, kFRet + 8); },
         [] { interp_span_set(0, 0); }, false, 1101},
        {"a guest span elsewhere", [] { interp_span_set(kG + 0x100u, kG + 0x108u); }, [] { interp_span_set(0, 0); },
         true, 1110},
        {"the vsync query at the return point", [] { psx_vsync_query_hle_configure(kFRet, 0, 0, 0, 0); },
         [] { psx_vsync_query_hle_reset(); }, false, 1110},
        {"the vsync query elsewhere", [] { psx_vsync_query_hle_configure(kG + 0x100u, 0, 0, 0, 0); },
         [] { psx_vsync_query_hle_reset(); }, true, 1110},
        {"the function check's window opened", [] { ls_func_set_window(0, 0xFFFFFFFFu); },
         [] { ls_checkers_reset(); }, false, 1110},
        {"the game's entry set, not started", [] { fntrace_set_game_range(0x00060000u); },
         [] { fntrace_set_game_range(0); }, false, 1110},
        {"a store into f's return point", [] { psx_write_word(0x80000000u | (kFRet + 4), kAddV0Two); }, nullptr,
         false, 1102},
        // a switch set moves the switches' count and arms the word: the
        // epoch the kept verdicts name is new, whether the switch matters
        // to the return point or not
        {"forced interpretation switched on", [] { psx_switch_set(PSX_SW_FORCE_INTERP, "1"); },
         [] { psx_switch_set(PSX_SW_FORCE_INTERP, nullptr); }, false, 1101},
        {"a switch the steps do not read set", [] { psx_switch_set(PSX_SW_FAIL_FAST_UNKNOWN_DISPATCH, "0"); },
         [] { psx_switch_set(PSX_SW_FAIL_FAST_UNKNOWN_DISPATCH, nullptr); }, false, 1110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ASSERT_NO_FATAL_FAILURE(warm_f_calls_g([this] { return call_f(); }));
        s_direct_back = 0;
        ASSERT_EQ(call_f(), 1110u);
        ASSERT_EQ(s_direct_back, 1u) << "g run directly and back";
        s_inside_g = c.change;
        s_direct_back = 0;
        const uint32_t v0 = call_f();
        EXPECT_EQ(s_direct_back, c.back ? 1u : 0u);
        EXPECT_EQ(v0, c.v0);
        s_inside_g = nullptr;
        if (!c.undo) {
            TearDown();
            continue;
        }
        c.undo();
        expect_direct_again([this] { return call_f(); });
        TearDown();
    }
}

// The call makes the exit's store of the tick count (the checks left to
// the host poll) and reads the chain call the body runs under from the
// body: a body under no chain call returns at once with the count stored
// as its exit would store it, and under the loop's chain call f's call of
// g goes on directly.
TEST_F(GameNative, ADirectCallStoresTheTickCountOutAndReadsTheChainCallFromTheBody)
{
    struct Case {
        const char* what;
        uint64_t fmr;
        uint32_t tk;
    };
    const Case cases[] = {
        {"checks left", 0x4000u, 9u}, {"none left", 0x8000u, 0u}, {"across a word's wrap", 0x100000003ull, 5u}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PsxBody b{};
        b.fmr = k.fmr;
        b.cg = 0;
        g_psx_irq_hot.fast_maintenance = 1;
        ctx.pc = kG;
        EXPECT_EQ(psx_body_call(&ctx, &b, PSX_BODY_ALL, (uintptr_t)&direct_f, k.tk, 0), PSX_BODY_AGAIN);
        EXPECT_EQ(g_psx_irq_hot.fast_maintenance, k.fmr - k.tk);
    }
    ASSERT_NO_FATAL_FAILURE(warm_f_calls_g([this] { return call_f(); }));
    s_direct_back = 0;
    EXPECT_EQ(call_f(), 1110u);
    EXPECT_EQ(s_direct_back, 1u) << "g run directly and back";
}

// A body whose word has the clock bit clear leaves through its epilogue's
// exit: nothing carried out and no callee run, even under the loop's chain
// call; with the bit set the exit carries the body out.
TEST_F(GameNative, ADirectCallWithTheClockBitClearLeavesAsTheEpilogueWould)
{
    ASSERT_NO_FATAL_FAILURE(warm_f_calls_g([this] { return call_f(); }));
    const struct {
        uint32_t word;
        uintptr_t carry;
    } cases[] = {{PSX_BODY_ALL & ~PSX_BODY_CLOCK, 0u}, {PSX_BODY_ALL, (uintptr_t)&direct_f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.word);
        PsxBody b{};
        b.fmr = 0x4000u;
        b.cg = 0;
        g_psx_body_carry = 1;
        ctx.pc = kG;
        EXPECT_EQ(psx_body_call_at(&ctx, &b, k.word, (uintptr_t)&direct_f, 9u, 1u), PSX_BODY_AGAIN);
        EXPECT_EQ(g_psx_irq_hot.fast_maintenance, 0x4000u - 9u);
        EXPECT_EQ(g_psx_body_carry, k.carry);
        EXPECT_EQ(ctx.pc, kG) << "g not run";
    }
    // under the loop's chain call too: f leaves at its call of g, which
    // the loop then runs
    s_f_word = PSX_BODY_ALL & ~PSX_BODY_CLOCK;
    s_direct_back = 0;
    EXPECT_EQ(call_f(), 1110u);
    EXPECT_EQ(s_direct_back, 0u);
    s_f_word = PSX_BODY_ALL;
}

// The call goes on at the resume point itself (the PC cleared, the word
// without the again bit) only where it came back to the resume value the
// site names with a deadline (no slice to start there); the row's number
// is a hint alone. Another value, none, or a start with no deadline (the
// guest cache off) still comes back, to the resume switch.
TEST_F(GameNative, ADirectCallClearsThePcOnlyBackAtTheResumeValueTheSiteNamed)
{
    const uint64_t at_ret = (uint64_t)kFRet << 32;
    const struct {
        uint64_t back;
        int32_t cache;
        uint32_t named;
    } cases[] = {{at_ret | 1u, 1, 1u},         {at_ret | 1u, 0, 0u}, {at_ret | 2u, 1, 1u},
                 {(uint64_t)kF << 32 | 1u, 1, 0u}, {0xFFFFFFFFu, 1, 0u}};
    const int32_t active = g_psx_icache_active;
    const uint64_t service = psx_next_service_cycle;
    ASSERT_NO_FATAL_FAILURE(warm_f_calls_g([this] { return call_f(); }));
    for (const auto& k : cases) {
        SCOPED_TRACE(k.back);
        SCOPED_TRACE(k.cache);
        g_psx_icache_active = k.cache;
        psx_next_service_cycle = psx_cycle_count + 1000000u;
        s_f_back = k.back;
        s_direct_back = s_named_back = 0;
        EXPECT_EQ(call_f(), 1110u);
        EXPECT_EQ(s_direct_back, 1u);
        EXPECT_EQ(s_named_back, k.named);
    }
    s_f_back = at_ret | 1u;
    g_psx_icache_active = active;
    psx_next_service_cycle = service;
}

// The step back reads the interrupt check's inputs as the callee left
// them: cycles not yet in the clock leave it to the loop (whose check
// flushes them), and it hands the state over as quiet only where its check
// read the state or the callee carried itself out (the state quiet as it
// left); with guest time frozen the check ends early, and f must start
// again reading the state itself (frozen time is not quiet to it). A line
// pending inside g keeps g from carrying itself out, and the step reads it.
TEST_F(GameNative, ADirectCallsStepBackReadsTheChecksInputsAsTheCalleeLeftThem)
{
    static uint32_t local_acc, sr;
    struct Case {
        const char* what;
        std::function<void()> change, undo;
        bool back, quiet;
    };
    const Case cases[] = {
        {"nothing changed", [] {}, [] {}, true, true},
        {"guest time frozen", [] { g_psx_guest_time_frozen = 1; }, [] { g_psx_guest_time_frozen = 0; }, true, false},
        // g does not carry itself out then: the step reads the state
        {"a line pending, interrupts off in SR",
         [this] {
             i_stat = i_mask = 1u;
             sr = ctx.cop0[PSX_COP0_SR];
             ctx.cop0[PSX_COP0_SR] = 0;
         },
         [this] {
             i_stat = i_mask = 0;
             ctx.cop0[PSX_COP0_SR] = sr;
         },
         false, false},
        {"cycles in the batch", [] { g_psx_cyc_batch = 3; }, [] {}, false, false},
        {"cycles in a local accumulator",
         [] {
             local_acc = 2;
             g_psx_cyc_local_acc = &local_acc;
         },
         [] { g_psx_cyc_local_acc = nullptr; }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ASSERT_NO_FATAL_FAILURE(warm_f_calls_g([this] { return call_f(); }));
        s_inside_g = c.change;
        s_direct_back = 0;
        s_back_word = 0;
        EXPECT_EQ(call_f(), 1110u);
        c.undo();
        s_inside_g = nullptr;
        EXPECT_EQ(s_direct_back, c.back ? 1u : 0u);
        if (c.back)
            EXPECT_EQ(s_back_word & PSX_BODY_ALL, PSX_BODY_FAST | (c.quiet ? PSX_BODY_IRQ : 0u));
        expect_direct_again([this] { return call_f(); });
        TearDown();
    }
}

// The call's step takes the interrupt state as quiet without reading it
// only where the caller's word says so (its interrupt bit); the host
// poll's cadence it reads either way. The state is made in f right before
// the call (as a call out of f would leave it), in ways the loop's own
// check delivers nothing for, and undone inside g.
TEST_F(GameNative, ADirectCallsStepTakesTheStateAsQuietOnlyWhereTheCallersWordSaysSo)
{
    struct Case {
        const char* what;
        uint32_t word;
        std::function<void(CPUState&)> arrange;
        bool direct;
    };
    const uint32_t loud = PSX_BODY_ALL & ~PSX_BODY_IRQ;
    const Case cases[] = {
        {"the word quiet, the state quiet", PSX_BODY_ALL, [](CPUState&) {}, true},
        {"the word not quiet, the state quiet", loud, [](CPUState&) {}, true},
        {"the word not quiet, a line pending, interrupts off in SR", loud,
         [](CPUState& c) {
             i_mask = 1u;
             i_stat = 1u;
             c.cop0[PSX_COP0_SR] = 0;
         },
         false},
        {"the word not quiet, a software interrupt pending, masked", loud,
         [](CPUState& c) {
             c.cop0[PSX_COP0_CAUSE] = 0x100u;
             c.cop0[PSX_COP0_SR] = 0x100u;
         },
         false},
        {"the word quiet, the call's check polls the host", PSX_BODY_ALL,
         [](CPUState&) { g_psx_irq_hot.fast_maintenance = g_psx_irq_hot.fast_maintenance | 0x3FFFu; },
         false},
        // the next tick is the idle detector's sample but not the host's poll
        {"the word quiet, idle skip on, the call's check samples the detector", PSX_BODY_ALL,
         [](CPUState&) {
             g_idle_skip_enabled = 1;
             g_psx_irq_hot.fast_maintenance = (g_psx_irq_hot.fast_maintenance | 0x3FFFu) + 0x400u;
         },
         false},
        {"the word quiet, idle skip undecided, the call's check samples the detector", PSX_BODY_ALL,
         [](CPUState&) {
             g_idle_skip_enabled = -1;
             g_psx_irq_hot.fast_maintenance = (g_psx_irq_hot.fast_maintenance | 0x3FFFu) + 0x400u;
         },
         false},
        {"the word quiet, idle skip off, the idle sample's tick", PSX_BODY_ALL,
         [](CPUState&) {
             g_idle_skip_enabled = 0;
             g_psx_irq_hot.fast_maintenance = (g_psx_irq_hot.fast_maintenance | 0x3FFFu) + 0x400u;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ASSERT_NO_FATAL_FAILURE(warm_f_calls_g([this] { return call_f(); }));
        const uint32_t sr = ctx.cop0[PSX_COP0_SR];
        s_before_call = c.arrange;
        s_inside_g = [this, sr] {
            i_stat = i_mask = 0;
            ctx.cop0[PSX_COP0_CAUSE] = 0;
            ctx.cop0[PSX_COP0_SR] = sr;
        };
        s_f_word = c.word;
        s_direct_back = 0;
        EXPECT_EQ(call_f(), 1110u);
        s_f_word = PSX_BODY_ALL;
        s_before_call = nullptr;
        s_inside_g = nullptr;
        // the detector's sample may have started a watch
        psx_idle_skip_reset();
        g_idle_skip_enabled = 0;
        EXPECT_EQ(s_direct_back, c.direct ? 1u : 0u);
        TearDown();
    }
}

// The step back goes on in the caller only at a row of the caller's own:
// a callee that returns to another function's row (here g's own entry)
// leaves it to the loop, which runs g there; g's second run returns to f's
// return point, and f goes on from there once.
TEST_F(GameNative, ADirectCallsStepBackRefusesARowOfAnotherFunction)
{
    ASSERT_NO_FATAL_FAILURE(warm_f_calls_g([this] { return call_f(); }));
    uint32_t ra = 0, runs = 0;
    s_inside_g = [this, &ra, &runs] {
        if (ra == 0) {
            ra = ctx.gpr[31];
            ctx.gpr[31] = kG;
        } else {
            ctx.gpr[31] = ra;
        }
        // a step back taken at g's row would start f again at its entry,
        // whose frame then returns to g: end the run where it would loop
        if (++runs > 4)
            ctx.gpr[31] = kReturnPc;
    };
    s_direct_back = 0;
    s_g_runs = 0;
    EXPECT_EQ(call_f(), 1210u) << "f once, g twice, f's return point once";
    s_inside_g = nullptr;
    EXPECT_EQ(s_g_runs, 2u);
    EXPECT_EQ(s_direct_back, 0u) << "not gone on in f at g's row";
}

// The steps take a row only where both its kept verdicts hold at the epoch
// now, whichever of the two was kept last. f's return point has a range of
// its own here: a store into it (on a page still clean to the loop) leaves
// the loop's verdict kept at the new epoch while the row's own is refused.
const psx_game_code_range kOwnRetRanges[] = {{kF, 12}, {kFRet, 8}, {kG, 8}};
const psx_game_dispatch_row kOwnRetRows[] = {
    {kF, 0, 0, 1, direct_f}, {kFRet, kFRet, 1, 1, direct_f}, {kG, 0, 2, 1, direct_g}};
const psx_game_table kOwnRet = {kOwnRetRows, 3,           s_index, kTextSize / 4,          kTextLo,
                                kOwnRetRanges, 3, kTextLo, kTextLo + kTextSize};

TEST_F(GameNative, ADirectCallsStepBackRefusesAReturnPointTheLoopLetsThroughButItsCodeRefuses)
{
    lay_out_f_calls_g();
    psx_game_table_register(&kOwnRet);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(call_f(), 1110u);
    psx_write_word(0x80000000u | (kFRet + 4), kAddV0Two);
    for (int i = 0; i < 3; ++i) {
        s_direct_back = 0;
        EXPECT_EQ(call_f(), 1102u) << "call " << i << ": f's new return point interpreted";
        EXPECT_EQ(s_direct_back, 0u) << "call " << i;
    }
}

// Where the chain lets a function's entry through, it keeps the verdicts
// of the rows beside it (its return points, the rows on its page) with it,
// so that the first call to come back to one goes on there directly:
// exactly where it would keep them as they are reached (their code as
// translated), never where that code changed since, and not for another
// function's row on another page.
const psx_bios_dispatch_table kBiosShellRet = {kNoRows, 0, 0x500, 0x4BA0, 0x1FC1E4D4, kFRet, kFRet + 8, 0x1FC0A500};

TEST_F(GameNative, TheChainKeepsAFunctionsReturnPointsWithItsEntry)
{
    const struct {
        const char* what;
        uint32_t ret_word; // f's return point's second word (kAddV0One: as translated)
        const psx_bios_dispatch_table* loop;
        bool kept;
    } cases[] = {
        {"the code as translated", kAddV0One, &kBios, true},
        {"the code stored into", kAddV0Two, &kBios, false},
        {"the return point in the loop's shell window", kAddV0One, &kBiosShellRet, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        lay_out_f_calls_g(); // registers the table anew: nothing kept
        if (c.ret_word != kAddV0One)
            psx_write_word(0x80000000u | (kFRet + 4), c.ret_word);
        ASSERT_EQ(dirty_ram_is_dirty(kFRet), 0) << "a page the loop lets through";
        ctx.pc = kF;
        ctx.gpr[29] = 0x801FFF00u;
        PsxChainRow at{};
        ASSERT_EQ(psx_dispatch_chain_next(c.loop, &ctx, kReturnPc, &at), kF);
        const uint32_t epoch = dirty_ram_native_epoch_now();
        EXPECT_EQ(g_psx_game_route_kept[0], epoch) << "f's entry let through";
        EXPECT_EQ(g_psx_game_both_kept[1] == epoch, c.kept) << "f's return point";
        EXPECT_EQ(g_psx_game_native_kept[1] == epoch, c.kept);
        EXPECT_NE(g_psx_game_route_kept[2], epoch) << "g's entry: another function on another page";
        EXPECT_NE(g_psx_game_both_kept[2], epoch);
        // where kept, the step back into it goes on in f at f's first call
        if (c.kept) {
            // g let through at this epoch as f's call would find it
            ctx.pc = kG;
            ASSERT_EQ(psx_dispatch_chain_next(&kBios, &ctx, kReturnPc, &at), kG);
            ASSERT_TRUE(psx_game_row_native_ok(&kCallRows[2], 2));
            s_direct_back = 0;
            EXPECT_EQ(call_f(), 1110u);
            EXPECT_EQ(s_direct_back, 1u) << "gone on at the return point directly";
        }
    }
}

// The other way round: g in the shell window of the loop's table, which the
// loop hands to the fallback itself and never lets through from a chain,
// while g's own verdict is kept again at each new epoch.
const psx_bios_dispatch_table kBiosShellG = {kNoRows, 0, 0x500, 0x4BA0, 0x1FC1E4D4, kG & ~0xFFFu,
                                             (kG & ~0xFFFu) + 0x1000u, 0x1FC0A500};

TEST_F(GameNative, ADirectCallRefusesACalleeTheLoopKeepsInItsShellWindow)
{
    ASSERT_NO_FATAL_FAILURE(warm_f_calls_g([this] { return call_f(); }));
    // g run by the loop as f's call would reach it, f going on at its
    // return point: under the shell table the loop keeps that point's
    // verdict, and with a new epoch first, g's own again
    auto g_then_return_point = [this] {
        ctx.gpr[2] = 0;
        ctx.gpr[16] = kReturnPc;
        ctx.gpr[29] = 0x801FFF00u;
        ctx.gpr[31] = kFRet;
        s_f_sp = ctx.gpr[29];
        psx_dispatch_run(&kBiosShellG, &ctx, kG, kReturnPc);
        return ctx.gpr[2];
    };
    auto call_f_shell = [this] {
        ctx.gpr[2] = 0;
        ctx.gpr[29] = 0x801FFF00u;
        ctx.gpr[31] = kReturnPc;
        psx_dispatch_run(&kBiosShellG, &ctx, kF, kReturnPc);
        return ctx.gpr[2];
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(g_then_return_point(), 110u);
        dirty_ram_mark_executable_range(0x00060000u, 8); // a page of no function: the epoch moves
        ASSERT_EQ(g_then_return_point(), 110u);
        s_direct_back = 0;
        EXPECT_EQ(call_f_shell(), 1110u);
        EXPECT_EQ(s_direct_back, 0u) << "g run directly from f";
    }
}

// A loop whose table has a row of its own at g runs that row for f's call,
// though another table's loop let g through before: the direct call's
// verdict holds only under the table it was kept under.
TEST_F(GameNative, ADirectCallRefusesACalleeAnotherLoopsTableHasARowFor)
{
    ASSERT_NO_FATAL_FAILURE(warm_f_calls_g([this] { return call_f(); }));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        s_direct_back = 0;
        ctx.gpr[2] = 0;
        ctx.gpr[29] = 0x801FFF00u;
        ctx.gpr[31] = kReturnPc;
        psx_dispatch_run(&kBiosWithG, &ctx, kF, kReturnPc);
        EXPECT_EQ(ctx.gpr[2], 1076u) << "f, the table's g, f's return point";
        EXPECT_EQ(s_direct_back, 0u) << "g run directly from f";
    }
    EXPECT_EQ(call_f(), 1110u) << "the first table's loop again";
}

// The chain lets no PC below 0x10000 through, in any segment, so that no
// route verdict is kept there: the direct steps leave PC 0, the exception
// sentinel and the low vector to the loop through the kept word alone.
TEST_F(GameNative, TheChainLetsNoPcBelowTheFirst64KiBThrough)
{
    struct Case {
        uint32_t pc;
        int through;
    };
    const Case cases[] = {{0x80000000u, 0}, {0x80000020u, 0}, {0x80000048u, 0}, {0xA0000048u, 0},
                          {0x8000FFFCu, 0}, {0x0000FFFCu, 0}, {0x80010000u, 1}, {0x00010000u, 1},
                          {0xA0010000u, 1}, {0x80000000u | kF, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(psx_dispatch_chain_ok(&kBios, c.pc), c.through) << std::hex << c.pc;
}

// The call's step hands the load-delay state over as clean (the callee's
// start then reads it no more) only where the caller's word says so: its
// class clean and no run walked. The state is made in f right before the
// call; the callee starts as a translated body would, from the entry words.
TEST_F(GameNative, ADirectCallHandsTheLoadDelayStateOverAsCleanOnlyWhereTheCallersWordSaysSo)
{
    struct Case {
        const char* what;
        uint32_t word;
        bool pending; // a load into r4 pending (else the state clean)
        uint32_t cls; // the class g starts with
    };
    const uint32_t pending4 = PSX_LD_PENDING(4) << PSX_BODY_LD_SHIFT;
    const Case cases[] = {
        {"the word clean, the state clean", PSX_BODY_ALL, false, PSX_LD_CLEAN},
        {"the word's class a pending load, the state that", PSX_BODY_ALL | pending4, true, PSX_LD_PENDING(4)},
        {"the word walked, the state a pending load", PSX_BODY_ALL | PSX_BODY_WALK, true, PSX_LD_PENDING(4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ASSERT_NO_FATAL_FAILURE(warm_f_calls_g([this] { return call_f(); }));
        const CPUState before = ctx;
        s_before_call = [&c](CPUState& m) {
            std::memset(m.load_stall, 0, 32);
            m.pending_load_delay = 5;
            m.load_stall[32] = 5;
            m.last_load_reg = PSX_CPU_NO_LOAD_REG;
            m.pending_load_reg = c.pending ? 4u : PSX_CPU_NO_LOAD_REG;
        };
        uint32_t started = 0, starts = 0;
        s_g_start = [&](CPUState* m) {
            PsxBody b;
            started = psx_body_enter(m, &b, g_psx_body_entry == (uintptr_t)&direct_g, 0u);
            g_psx_body_cur = b.prev;
            starts++;
        };
        s_f_word = c.word;
        s_direct_back = 0;
        EXPECT_EQ(call_f(), 1110u);
        s_f_word = PSX_BODY_ALL;
        s_before_call = nullptr;
        s_g_start = nullptr;
        EXPECT_EQ(s_direct_back, 1u) << "g run directly and back";
        ASSERT_EQ(starts, 1u);
        EXPECT_EQ((started & PSX_BODY_LD_MASK) >> PSX_BODY_LD_SHIFT, c.cls);
        EXPECT_EQ(started & PSX_BODY_ALL, PSX_BODY_ALL) << "carried in, the state quiet";
        std::memcpy(ctx.load_stall, before.load_stall, sizeof ctx.load_stall);
        ctx.load_stall_slot = before.load_stall_slot;
        ctx.last_load_reg = before.last_load_reg;
        ctx.pending_load_reg = before.pending_load_reg;
        ctx.pending_load_delay = before.pending_load_delay;
        TearDown();
    }
}

uint32_t s_hooked_ret = 0; // dispatch hook calls at f's return point
void hook_ret(uint32_t target) { s_hooked_ret += target == kFRet; }

// The direct call's steps make the trace's usual record themselves while
// the trace says that record is the dispatch tail's stores alone: each
// input of that changed inside the callee must send the step back to the
// trace's own record, which refuses it, so the loop records the return
// point in full.
TEST_F(GameNative, ADirectCallsTraceSeesTheTracesInputsChangedInsideTheCallee)
{
    uint64_t tail_in_g = 0, spdom_in_g = 0;
    struct Case {
        const char* what;
        std::function<void()> change, undo;
        std::function<bool()> seen; // the loop's full record of the return point, where it shows
    };
    const Case cases[] = {
        {"a target armed for the entry ring", [] { fntrace_arm(kFRet); }, [] { fntrace_arm_clear(); }, nullptr},
        {"a dispatch hook set", [] { diag_nb_set_mod_on_dispatch(hook_ret); },
         [] { diag_nb_set_mod_on_dispatch(nullptr); }, [] { return s_hooked_ret == 1; }},
        {"the neutral row installed",
         [&] {
             psx_diag_hooks_reset();
             tail_in_g = g_disp_tail_seq;
         },
         [] { diagnostics_install(); }, [&] { return g_disp_tail_seq == tail_in_g; }},
        {"another stack domain",
         [&] {
             ctx.gpr[29] += 0x10000u; // above the run's own, where its return ends it
             spdom_in_g = g_spdom_seq;
         },
         [] {}, [&] { return g_spdom_seq == spdom_in_g + 1; }},
        {"a bail flattened",
         [] {
             g_psx_bail_flattened += 1; // as the dispatch's flatten does
             psx_chain_arm();
         },
         [] {}, [] { return g_disp_last_flat == g_psx_bail_flattened; }},
        {"the parity trace armed", [] { parity_trace_arm(1); }, [] { parity_trace_arm(0); }, nullptr},
        // the other inputs leave the word armed: the trace's verdict still
        // stands beside that
        {"the parity trace armed beside a guest span elsewhere",
         [] {
             interp_span_set(kG + 0x100u, kG + 0x108u);
             parity_trace_arm(1);
         },
         [] {
             parity_trace_arm(0);
             interp_span_set(0, 0);
         },
         nullptr},
    };
    // the tail's two records of one direct call: g's and f's return point's
    auto last_two = [] {
        const uint64_t n = g_disp_tail_seq;
        return std::vector<FntraceDispTail>{g_disp_tail[(n - 2) & (FNTRACE_DISP_TAIL_SIZE - 1)],
                                            g_disp_tail[(n - 1) & (FNTRACE_DISP_TAIL_SIZE - 1)]};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ASSERT_NO_FATAL_FAILURE(warm_f_calls_g([this] { return call_f(); }));
        ASSERT_NE(g_disp_quiet_row, nullptr) << "the trace's record is the tail's alone";
        s_direct_back = 0;
        ASSERT_EQ(call_f(), 1110u);
        ASSERT_EQ(s_direct_back, 1u);
        const std::vector<FntraceDispTail> here = last_two();
        // the same call with the trace's own quiet record: the same records
        g_disp_quiet_row = nullptr;
        psx_chain_arm();
        s_direct_back = 0;
        ASSERT_EQ(call_f(), 1110u);
        ASSERT_EQ(s_direct_back, 1u);
        const std::vector<FntraceDispTail> own = last_two();
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(here[i].target, own[i].target);
            EXPECT_EQ(here[i].ra, own[i].ra);
            EXPECT_EQ(here[i].sp, own[i].sp);
        }
        EXPECT_EQ(here[1].target, kFRet);
        EXPECT_EQ(here[1].cycle - here[0].cycle, own[1].cycle - own[0].cycle);
        fntrace_quiet_refresh();

        s_hooked_ret = 0;
        s_inside_g = c.change;
        s_direct_back = 0;
        EXPECT_EQ(call_f(), 1110u);
        EXPECT_EQ(s_direct_back, 0u) << "the step back left to the loop";
        if (c.seen)
            EXPECT_TRUE(c.seen());
        s_inside_g = nullptr;
        c.undo();
        expect_direct_again([this] { return call_f(); });
        TearDown();
    }
}

// The fallback marks the game started at its entry where no trace of the
// PC came first (a direct call, as guest spans make); the same call once
// the game runs changes nothing.
TEST_F(GameNative, TheFallbackMarksTheGameStartedAtItsEntry)
{
    fntrace_set_game_range(kF);
    ASSERT_EQ(psx_game_started(), 0);
    for (int i = 0; i < 2; ++i) {
        ctx.gpr[2] = 0;
        ctx.gpr[31] = kReturnPc;
        EXPECT_EQ(interp_dispatch(&ctx, kF, kReturnPc), 1);
        EXPECT_EQ(psx_game_started(), 1);
        EXPECT_EQ(ctx.gpr[2], 1000u);
    }
    fntrace_set_game_range(0);
}

// The lock-step function check is offered every translated function the
// fallback runs, a chained one too: with its window open each call of f
// (and g after it) is seen, and left unchecked since nothing recorded it.
TEST_F(GameNative, TheFunctionCheckSeesEveryTranslatedCallTheFallbackMakes)
{
    ram_put(kF, kJumpG);
    ram_put(kG, kJrRa);
    ram_put(kG + 4, kAddV0One);
    std::memcpy(s_text_ref, cg_harness_ram() + kTextLo, kTextSize);
    dirty_ram_register_text_image(kTextLo, s_text_ref, kTextSize);
    s_index[(kG - kTextLo) / 4] = 2;
    psx_game_table_register(&kTwo);
    ls_checkers_reset();
    ls_func_set_window(0, 0xFFFFFFFFu);
    ls_func_set_record_only(1);
    auto unchecked = [] {
        char json[4096];
        ls_get_func_json(json, sizeof json);
        const char* at = std::strstr(json, "\"skipped_unhandled\":");
        return at ? std::strtoull(at + 20, nullptr, 10) : ~0ull;
    };
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(call_f(), 1100u);
        EXPECT_EQ(unchecked(), 2u * i);
    }
    ls_checkers_reset();
}

void other_write_word(uint32_t, uint32_t) {}
void other_write_half(uint32_t, uint16_t) {}
void other_write_byte(uint32_t, uint8_t) {}
void a_flush() {}

// The body's word in one test must equal the word bit by bit whatever the
// machine holds: every input moved off its usual value on its own.
TEST_F(GameNative, TheBodysWordInOneTestIsTheWordBitByBit)
{
    static uint32_t local_acc, sr;
    struct Case {
        const char* what;
        std::function<void(CPUState&)> arrange;
    };
    const Case cases[] = {
        {"the usual machine", [](CPUState&) {}},
        {"a cycle scale", [](CPUState&) { g_psx_gcs_recip_q16 = 0x8000u; }},
        {"conservative event steps", [](CPUState&) { g_event_step_conservative = 1; }},
        {"a lock-step replay", [](CPUState&) { g_ls_replay_active = 1; }},
        {"a device service", [](CPUState&) { psx_in_device_service = 1; }},
        {"a local accumulator", [](CPUState&) { g_psx_cyc_local_acc = &local_acc; }},
        {"no translated function active", [](CPUState&) { g_psx_cyc_bb_defer = 0; }},
        {"the load-delay model off", [](CPUState&) { g_psx_load_delay = 0; }},
        {"lock-step mode", [](CPUState&) { g_ls_mode = 1; }},
        {"data-shard recording", [](CPUState&) { g_ds_recording = 1; }},
        {"an overlay flush pending", [](CPUState&) { g_overlay_flush_pending_cycles = a_flush; }},
        {"another word accessor", [](CPUState& c) { c.write_word = other_write_word; }},
        {"another half accessor", [](CPUState& c) { c.write_half = other_write_half; }},
        {"another byte accessor", [](CPUState& c) { c.write_byte = other_write_byte; }},
        {"a render pass", [](CPUState&) { g_psx_render_pass_active = 1; }},
        {"the last store tracked", [](CPUState&) { g_psx_track_last_store = 1; }},
        {"the parity trace", [](CPUState&) { g_parity_trace_armed = 1; }},
        {"card data writes armed", [](CPUState&) { g_card_data_writes_armed = 1; }},
        {"a DMA running", [](CPUState&) { g_dma_exec_depth = 1; }},
        {"a DMA depth below zero", [](CPUState&) { g_dma_exec_depth = -1; }},
        {"a host store", [](CPUState&) { g_host_store_depth = 1; }},
        {"the cache isolated", [](CPUState&) {
             sr = 0x10000u;
             g_memory_sr_ptr = &sr;
         }},
        {"the cache not isolated", [](CPUState&) {
             sr = 0x0FFFFu;
             g_memory_sr_ptr = &sr;
         }},
        {"a read watch", [](CPUState&) { g_ram_read_watch_active = 1; }},
        {"precise slicing", [](CPUState&) { g_psx_precise_slice = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        psx_load_delay_enabled();
        const int32_t bb_defer = g_psx_cyc_bb_defer;
        g_psx_cyc_bb_defer = 1; // inside a body
        const uint32_t usual = psx_body_flags_bits(&ctx);
        const uint32_t recip = g_psx_gcs_recip_q16, esc = g_event_step_conservative, svc = psx_in_device_service;
        const int32_t ls_replay = g_ls_replay_active, delay = g_psx_load_delay, ls_mode = g_ls_mode,
                      ds = g_ds_recording, track = g_psx_track_last_store, dma = g_dma_exec_depth,
                      host = g_host_store_depth, slice = g_psx_precise_slice;
        uint32_t* const acc = g_psx_cyc_local_acc;
        uint32_t* const sr_ptr = g_memory_sr_ptr;
        const uint32_t render = g_psx_render_pass_active;
        const int parity = g_parity_trace_armed, card = g_card_data_writes_armed, watch = g_ram_read_watch_active;
        const auto flush = g_overlay_flush_pending_cycles;
        c.arrange(ctx);
        const uint32_t bits = psx_body_flags_bits(&ctx);
        EXPECT_EQ(psx_body_flags(&ctx), bits);
        ASSERT_EQ(usual, (uint32_t)PSX_BODY_FAST) << "the usual machine takes the one test";
        const std::string what = c.what;
        if (what != "the usual machine" && what != "the cache not isolated")
            EXPECT_NE(bits, usual) << "the input matters to the word";
        g_psx_gcs_recip_q16 = recip;
        g_event_step_conservative = esc;
        psx_in_device_service = svc;
        g_ls_replay_active = ls_replay;
        g_psx_load_delay = delay;
        g_ls_mode = ls_mode;
        g_ds_recording = ds;
        g_psx_track_last_store = track;
        g_dma_exec_depth = dma;
        g_host_store_depth = host;
        g_psx_precise_slice = slice;
        g_psx_cyc_local_acc = acc;
        g_memory_sr_ptr = sr_ptr;
        g_psx_render_pass_active = render;
        g_parity_trace_armed = parity;
        g_card_data_writes_armed = card;
        g_ram_read_watch_active = watch;
        g_overlay_flush_pending_cycles = flush;
        g_psx_cyc_bb_defer = bb_defer;
        TearDown();
    }
}

// A carried body's start reads the load-delay state's class itself: the
// clean state in one test, every other state as the full look finds it.
TEST_F(GameNative, ABodysStartFindsTheClassOfTheLoadDelayState)
{
    const uintptr_t self = 0x1000u;
    struct Case {
        const char* what;
        std::function<void(CPUState&)> arrange;
        uint32_t cls;
    };
    const Case cases[] = {
        {"clean", [](CPUState&) {}, PSX_LD_CLEAN},
        {"clean, the delay's upper bytes set", [](CPUState& c) { c.pending_load_delay = 0x105u; }, PSX_LD_CLEAN},
        {"the no-register entry not the delay", [](CPUState& c) { c.load_stall[32] = 4; }, PSX_LD_UNKNOWN},
        {"a load committed last", [](CPUState& c) { c.last_load_reg = 3; }, PSX_LD_UNKNOWN},
        {"a load pending", [](CPUState& c) { c.pending_load_reg = 4; }, PSX_LD_PENDING(4)},
        {"a load pending with an entry left",
         [](CPUState& c) {
             c.pending_load_reg = 4;
             c.load_stall[20] = 1;
         },
         PSX_LD_UNKNOWN},
        {"a shadow in the slot",
         [](CPUState& c) {
             c.load_stall[7] = 2;
             c.load_stall_slot = 7;
         },
         PSX_LD_SHADOW(7, 2)},
        {"an entry left past the slot", [](CPUState& c) { c.load_stall[31] = 1; }, PSX_LD_UNKNOWN},
    };
    // a shadow in slot d (f free cycles), with an entry e (0: none) besides
    auto shadow = [](uint32_t d, uint8_t f, uint32_t e) {
        return [=](CPUState& c) {
            c.load_stall[d] = f;
            c.load_stall_slot = (uint8_t)d;
            if (e)
                c.load_stall[e] = 1;
        };
    };
    const Case shadows[] = {
        {"a shadow in the entries' second word", shadow(12, 1, 0), PSX_LD_SHADOW(12, 1)},
        {"a shadow in the third", shadow(16, 5, 0), PSX_LD_SHADOW(16, 5)},
        {"a shadow in the last entry", shadow(31, 3, 0), PSX_LD_SHADOW(31, 3)},
        {"a shadow with an entry in its word", shadow(16, 3, 17), PSX_LD_UNKNOWN},
        {"a shadow with an entry in the word before", shadow(16, 3, 9), PSX_LD_UNKNOWN},
        {"a shadow with an entry in the first word", shadow(23, 3, 2), PSX_LD_UNKNOWN},
        {"a shadow with an entry in the last word", shadow(12, 3, 30), PSX_LD_UNKNOWN},
        {"a shadow past five free cycles", shadow(16, 6, 0), PSX_LD_UNKNOWN},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.insert(all.end(), std::begin(shadows), std::end(shadows));
    for (const Case& c : all) {
        SCOPED_TRACE(c.what);
        std::memset(ctx.load_stall, 0, sizeof ctx.load_stall);
        ctx.pending_load_delay = 5;
        ctx.load_stall[32] = 5;
        ctx.load_stall_slot = 0;
        ctx.last_load_reg = PSX_CPU_NO_LOAD_REG;
        ctx.pending_load_reg = PSX_CPU_NO_LOAD_REG;
        c.arrange(ctx);
        PsxBody b;
        g_psx_body_entry = self;
        g_psx_body_entry_quiet = self;
        const uint32_t pf = psx_body_enter(&ctx, &b, 1, 0u);
        EXPECT_EQ((pf & PSX_BODY_LD_MASK) >> PSX_BODY_LD_SHIFT, c.cls);
        EXPECT_EQ(pf & PSX_BODY_ALL, PSX_BODY_ALL) << "carried with the state handed over as quiet";
    }
    g_psx_body_entry = 0;
    cg_harness_reset_machine(ctx);
}

// A direct call that found the interrupt state quiet hands that over with
// the body's address; the body takes it only when it is carried in and the
// address is the one handed over, and clears it either way, so a stale one
// is never taken. The state here is not quiet (a line pending), so a body
// that read it would start without the quiet bit.
TEST_F(GameNative, ABodyTakesAHandedOverQuietStateOnceAndOnlyForItself)
{
    const uintptr_t self = 0x1000u, other = 0x2000u;
    struct Case {
        const char* what;
        int carried;
        uintptr_t quiet;
        bool taken;
        uintptr_t entry = 0; // the entry word where not the carried body's own (else 0)
    };
    const Case cases[] = {
        {"carried, handed over for it", 1, self, true},
        {"carried, nothing handed over", 1, 0, false},
        {"carried, handed over for another", 1, other, false},
        {"not carried", 0, self, false},
        {"carried, handed over for it with the load-delay state clean", 1, self + 1, true},
        {"not carried, handed over to another with the load-delay state clean", 0, other + 1, false, other},
    };
    const uint32_t stat = i_stat, mask = i_mask;
    i_stat = 1u;
    i_mask = 1u;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PsxBody b;
        g_psx_body_entry = c.entry ? c.entry : c.carried ? self : 0u;
        g_psx_body_entry_quiet = c.quiet;
        const uint32_t pf = psx_body_enter(&ctx, &b, c.carried, 0u);
        EXPECT_EQ((pf & PSX_BODY_IRQ) != 0, c.taken);
        EXPECT_EQ(g_psx_body_entry_quiet, 0u) << "cleared as the body starts";
        // the same entry again reads the state itself
        EXPECT_EQ(psx_body_enter(&ctx, &b, c.carried, 0u) & PSX_BODY_IRQ, 0u);
    }
    g_psx_body_entry = 0;
    i_stat = stat;
    i_mask = mask;
}

// A body's start takes the prologue's steps itself: it is the start the
// prologue made around psx_body_enter (the chain call taken and cleared,
// the depth moved before the word is read, carried where the entry word is
// the body's own, the entry words cleared). A line is pending where asked,
// so a start that reads the interrupt state differs from a handed-over one.
TEST_F(GameNative, ABodysStartIsThePrologueAroundItsEnter)
{
    const uintptr_t self = 0x1000u, other = 0x2000u;
    struct Case {
        const char* what;
        uintptr_t entry, quiet;
        uint32_t gen;
        bool pending_line;
        int32_t depth;
    };
    const Case cases[] = {
        {"carried, quiet and clean handed over", self, self + 1, 7, true, 0},
        {"carried, quiet handed over", self, self, 3, true, 2},
        {"carried, nothing handed over", self, 0, 0, true, 1},
        {"the entry word another's", other, other + 1, 5, true, 0},
        {"no entry word", 0, 0, 9, false, 0},
        {"no entry word, a line pending", 0, 0, 0, true, 3},
    };
    const uint32_t stat = i_stat, mask = i_mask;
    PsxBody* const running = g_psx_body_cur;
    const int32_t depth = g_psx_cyc_bb_defer;
    PsxBody outer{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        i_stat = c.pending_line ? 1u : 0u;
        i_mask = 1u;
        g_psx_irq_hot.fast_maintenance = 0x3FF0u;
        // the state a body meets at its start, for either form
        const auto arrange = [&] {
            g_psx_body_cur = &outer;
            g_psx_cyc_bb_defer = c.depth;
            g_psx_body_entry = c.entry;
            g_psx_body_entry_quiet = c.quiet;
            g_psx_call_gen = c.gen;
        };
        // the prologue's own steps around the enter
        arrange();
        PsxBody want;
        const uint32_t want_gen = g_psx_call_gen;
        g_psx_call_gen = 0;
        g_psx_cyc_bb_defer += 1;
        const uint32_t want_pf = psx_body_enter(&ctx, &want, g_psx_body_entry == self, 0u);
        g_psx_body_entry = 0;
        // the start
        arrange();
        PsxBody b;
        const uint32_t pf = psx_body_start(&ctx, &b, self, 0u);
        EXPECT_EQ(pf, want_pf);
        EXPECT_EQ(b.cg, want_gen);
        EXPECT_EQ(b.tk, want.tk);
        EXPECT_EQ(b.fmr, want.fmr);
        EXPECT_EQ(b.dl, want.dl);
        EXPECT_EQ(b.prev, &outer);
        EXPECT_EQ(g_psx_body_cur, &b);
        EXPECT_EQ(g_psx_cyc_bb_defer, c.depth + 1);
        EXPECT_EQ(g_psx_call_gen, 0u);
        EXPECT_EQ(g_psx_body_entry, 0u);
        EXPECT_EQ(g_psx_body_entry_quiet, 0u);
    }
    g_psx_body_cur = running;
    g_psx_cyc_bb_defer = depth;
    i_stat = stat;
    i_mask = mask;
}

// A body's start counts its quiet checks down to the one that makes the
// interrupt code's counter a multiple of 0x4000 (that check polls the
// host), never 0 of them: fmr is the counter there.
TEST_F(GameNative, ABodysStartCountsTheChecksToTheHostPoll)
{
    const struct {
        uint64_t counter;
        uint32_t tk;
    } cases[] = {{0, 0x4000}, {1, 0x3FFF}, {0x3FFE, 2}, {0x3FFF, 1}, {0x4000, 0x4000}, {0x7FFF, 1}, {0x12345, 0x1CBB}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.counter);
        g_psx_irq_hot.fast_maintenance = c.counter;
        PsxBody b;
        psx_body_enter(&ctx, &b, 0, 0u);
        EXPECT_EQ(b.tk, c.tk);
        EXPECT_EQ(b.fmr, c.counter + c.tk);
    }
}

// A body's start again after a direct call takes what the return step
// handed over as its start through the chain would take the entry words
// that step used to set: the same word, tick and deadline, the depth back
// and the entry words cleared. Here an interrupt line is pending, so a
// start that read the state itself has no quiet bit.
TEST_F(GameNative, ABodysStartAgainAfterADirectCallIsItsStartFromTheHandOver)
{
    const uintptr_t self = 0x1000u, other = 0x2000u;
    struct Case {
        const char* what;
        int hand;
        uintptr_t entry, quiet; // the entry words as they stand (only 1 reads them)
        bool load_pending;
        bool clean = false; // the load-delay state clean (else as the machine's reset leaves it)
        uint8_t shadow = 0; // free cycles in slot 16 of the clean state, as a callee's last load leaves them
    };
    const Case cases[] = {
        {"carried, quiet", 3, 0, 0, false},
        {"carried, quiet, a load pending", 3, 0, 0, true},
        {"carried, the state not read", 2, 0, 0, false},
        {"carried, not read, a load pending", 2, 0, 0, true},
        {"nothing handed, the words carried and quiet for it", 1, self, self, false},
        {"nothing handed, the words carried for it", 1, self, 0, false},
        {"nothing handed, the words for another", 1, other, other, false},
        {"nothing handed, no words", 1, 0, 0, true},
        {"carried, quiet, the state clean", 3, 0, 0, false, true},
        {"carried, not read, the state clean", 2, 0, 0, false, true},
        {"carried, quiet, a callee's shadow", 3, 0, 0, false, true, 3},
        {"carried, not read, a callee's shadow", 2, 0, 0, false, true, 3},
    };
    const uint32_t stat = i_stat, mask = i_mask;
    i_stat = 1u;
    i_mask = 1u;
    const CPUState start = ctx;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ctx = start;
        ctx.pending_load_reg = c.load_pending ? 4u : PSX_CPU_NO_LOAD_REG;
        if (c.clean) { // the state a body usually starts from
            std::memset(ctx.load_stall, 0, 32);
            ctx.load_stall[32] = (uint8_t)ctx.pending_load_delay;
            ctx.last_load_reg = PSX_CPU_NO_LOAD_REG;
        }
        if (c.shadow) {
            ctx.load_stall_slot = 16;
            ctx.load_stall[16] = c.shadow;
            ctx.pending_load_delay = 5;
            ctx.load_stall[32] = 5;
        }
        g_psx_irq_hot.fast_maintenance = 0x3FF0u; // the next tick polls the host
        // the start as the step used to hand it over
        const uintptr_t entry = c.hand == 1 ? c.entry : self;
        g_psx_body_entry = entry;
        g_psx_body_entry_quiet = c.hand == 1 ? c.quiet : c.hand == 3 ? self : 0u;
        PsxBody want;
        const uint32_t want_pf = psx_body_enter(&ctx, &want, entry == self, 0u);
        // a start as the hand-over's own: its word and record, one block
        // deeper, the entry words taken
        auto expect_started = [&](uint32_t pf, const PsxBody& got, int32_t depth) {
            EXPECT_EQ(pf, want_pf);
            EXPECT_EQ(got.tk, want.tk);
            EXPECT_EQ(got.fmr, want.fmr);
            EXPECT_EQ(got.dl, want.dl);
            EXPECT_EQ(g_psx_cyc_bb_defer, depth + 1);
            EXPECT_EQ(g_psx_body_entry, 0u);
            EXPECT_EQ(g_psx_body_entry_quiet, 0u);
        };
        // the start again from the hand-over
        g_psx_body_entry = c.entry;
        g_psx_body_entry_quiet = c.quiet;
        PsxBody b{};
        b.ctx = &ctx;
        const int32_t depth = g_psx_cyc_bb_defer;
        expect_started(psx_body_again(&ctx, &b, c.hand, self), b, depth);
        if (c.hand != 3)
            continue;
        // the usual hand's start as the call makes it itself: the same
        // start where the state is clean, else nothing done
        g_psx_body_entry = g_psx_body_entry_quiet = self;
        PsxBody own{};
        const int32_t before = g_psx_cyc_bb_defer;
        const uint32_t w = psx_body_again_clean(&ctx, &own);
        if (!c.clean || c.shadow) {
            EXPECT_EQ(w, 0u);
            EXPECT_EQ(g_psx_cyc_bb_defer, before);
            EXPECT_EQ(g_psx_body_entry, self);
            EXPECT_EQ(g_psx_body_entry_quiet, self);
            continue;
        }
        expect_started(w, own, before);
    }
    i_stat = stat;
    i_mask = mask;
    cg_harness_reset_machine(ctx);
}

// Loads off one base tested once read straight from RAM only where each
// would alone, and all through one host run: lo aligned by the widest load
// in plain RAM's low 2 MiB and hi in its page (so never across their end).
TEST(BodyLoads, LoadsTestedTogetherReadOnlyWhereEachWouldAlone)
{
    struct Case {
        uint32_t lo, hi, align;
        int plain;
    } cases[] = {
        {0x80030010u, 0x80030034u, 3u, 1}, {0x00030FF0u, 0x00030FFCu, 3u, 1}, {0xA01FF000u, 0xA01FFFFCu, 3u, 1},
        {0x80030FFCu, 0x80031000u, 3u, 0}, {0x801FFFFCu, 0x80200000u, 3u, 0}, {0x80030012u, 0x80030016u, 3u, 0},
        {0x1F800010u, 0x1F800014u, 3u, 0}, {0x1F801070u, 0x1F801074u, 3u, 0}, {0xBFC00000u, 0xBFC00004u, 3u, 0},
        {0xC0000100u, 0xC0000104u, 3u, 0},
        // halves and bytes: lo aligned by the widest, the same page
        {0x80030012u, 0x80030016u, 1u, 1}, {0x80030011u, 0x80030013u, 1u, 0}, {0x80030011u, 0x80030013u, 0u, 1},
        {0x80030FFFu, 0x80031000u, 0u, 0}, {0x801FFFFEu, 0x801FFFFFu, 1u, 1}, {0x807FFFFEu, 0x807FFFFFu, 1u, 0},
        {0x807FFFFFu, 0x80800000u, 0u, 0},
        {0x1F800011u, 0x1F800013u, 0u, 0}, {0x40030010u, 0x40030011u, 0u, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(psx_body_ram_span(c.lo, c.hi, c.align), c.plain) << std::hex << c.lo;
        if (c.plain)
            EXPECT_TRUE(psx_body_ram_aligned(c.lo, c.align) && psx_body_ram(c.hi)) << std::hex << c.lo;
    }
}

} // namespace

// Branches of interpreted game text to clean pages go on interpreting
// without the round trip through the dispatch loop while the loop would only
// hand the target back: to the same page inside the run, as on a dirty page
// (not traced: a branch is no dispatch), to another page with the loop's own
// part done for the target (traced, its segment notes kept). The same
// registers, cycles and timing state as with the round trip; a stage or a
// translated function installed mid-run takes the next branch to its PC; a
// guest store into a later block of the chain and an interrupt raised by a
// device mid-chain are seen where the general path sees them. Blocks never
// go on past a translated entry.
#include <string.h>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "core/body_carry.h"
#include "core/clock_rows.h"
#include "core/diag_sink.h"
#include "core/dirty_ram.h"
#include "core/overlay_hooks.h"
#include "core/psx_idle_skip.h"
#include "core/psx_game_table.h"
#include "diagnostics/diag_hooks.h"
#include "diagnostics/segment_miss.h"
#include "interp_encode.h"
#include "interp_support.h"
#include "interp/interp_calls.h"
#include "interp/interp_deps.h"
#include "interp/interp_dispatch.h"
#include "interp/mod_interp_hooks.h"
#include "overlay/overlay_install.h"
#include "overlay/overlay_services.h"
#include "psx_guest_clock.h"
#include "psx_timing.h"

namespace {

// Game text on two clean pages: f counts v0 to 5 in a loop, then jumps
// through t1 to tail, which adds 100 and returns.
constexpr uint32_t kF = 0x80060000u;
constexpr uint32_t kLoop = kF + 8;
constexpr uint32_t kTail = 0x80061000u;
constexpr uint32_t kTextLo = 0x60000u, kTextSize = 0x2000u;

const uint32_t kFCode[] = {
    0x24020000u, // addiu v0, zero, 0
    0x24080005u, // addiu t0, zero, 5
    0x24420001u, // loop: addiu v0, v0, 1
    0x2508FFFFu, // addiu t0, t0, -1
    0x1500FFFDu, // bne t0, zero, loop
    0x00000000u, // nop
    0x01200008u, // jr t1
    0x00000000u, // nop
};
const uint32_t kTailCode[] = {0x03E00008u /* jr ra */, 0x24420064u /* addiu v0, v0, 100 */};

const psx_bios_dispatch_row kNoRows[] = {{0, nullptr}};
const psx_bios_dispatch_table kTable = {kNoRows, 0, 0x500, 0x4BA0, 0x1FC1E4D4, 0x30000, 0x43D44, 0x1FC0A500};

// Game tables: f and tail are entries, tail translated only in the second.
void native_tail(CPUState* ctx) { ctx->gpr[2] += 1000; }
const psx_game_code_range kRanges[] = {{kTail, sizeof kTailCode}};
const psx_game_dispatch_row kRowsPlain[] = {{kF, 0, 0, 0, nullptr}, {kTail, 0, 0, 0, nullptr}};
const psx_game_dispatch_row kRowsNative[] = {{kF, 0, 0, 0, nullptr}, {kTail, 0, 0, 1, native_tail}};
uint16_t s_index[kTextSize / 4];
const psx_game_table kGamePlain = {kRowsPlain, 2, s_index, kTextSize / 4, kTextLo, kRanges, 1, kTextLo, kTextLo + kTextSize};
const psx_game_table kGameNative = {kRowsNative, 2, s_index, kTextSize / 4, kTextLo, kRanges, 1, kTextLo, kTextLo + kTextSize};

// The function trace as the dispatch loop writes it, and a callback on it.
struct TraceRow {
    uint32_t target, ra, sp;
    uint64_t cycle;
    bool operator==(const TraceRow& o) const {
        return target == o.target && ra == o.ra && sp == o.sp && cycle == o.cycle;
    }
};
std::vector<TraceRow> s_trace;
uint64_t s_cycle0 = 0;
void (*s_on_trace)(uint32_t target) = nullptr;
void record(CPUState* cpu, uint32_t target) {
    s_trace.push_back({target, cpu->gpr[31], cpu->gpr[29], psx_get_cycle_count() - s_cycle0});
    if (s_on_trace) s_on_trace(target);
}
PsxDiagHooks s_hooks;
// A trace without the targets of f's branches (the loop and its way out):
// what the loop traces when they go on in the run.
std::vector<TraceRow> without_loop(const std::vector<TraceRow>& trace) {
    std::vector<TraceRow> out;
    for (const TraceRow& row : trace)
        if (row.target <= kF || row.target >= kF + sizeof kFCode) out.push_back(row);
    return out;
}

int decline_all(CPUState*, uint32_t) { return 0; }
uint32_t s_override_runs = 0;
int override_tail(CPUState* ctx, uint32_t phys) {
    if (phys != (kTail & 0x1FFFFFFFu)) return 0;
    s_override_runs++;
    ctx->gpr[2] = 55;
    return 1;
}

struct Outcome {
    uint32_t gpr[32];
    uint32_t pc;
    uint64_t cycles, insns, blocks, chained, seg_notes, tail_hits;
    std::vector<TraceRow> trace;
};

InterpPcRow* find_row(uint32_t physical) {
    for (uint32_t i = 0; i < INTERP_PC_TABLE_ROWS; ++i)
        if (g_interp.pc_table[i].pc == physical) return &g_interp.pc_table[i];
    return nullptr;
}

class InterpChain : public ::testing::Test {
protected:
    void SetUp() override {
        interp_test_reset();
        overlay_install(); // the dispatch loop's fallback is the interpreter
        for (uint32_t k = 0; k < 8; ++k) ram_set_word(kF + 4 * k, kFCode[k]);
        for (uint32_t k = 0; k < 2; ++k) ram_set_word(kTail + 4 * k, kTailCode[k]);
        memset(s_index, 0, sizeof s_index);
        s_index[((kF & 0x1FFFFFFFu) - kTextLo) >> 2] = 1;
        s_index[((kTail & 0x1FFFFFFFu) - kTextLo) >> 2] = 2;
        register_text();
        psx_game_table_register(&kGamePlain);
        psx_idle_skip_is_enabled(); // decided, as the running program's first interrupt check decides it
        ASSERT_EQ(dirty_ram_is_dirty(kTextLo), 0);
        ASSERT_EQ(dirty_ram_is_dirty(kTextLo + 0x1000u), 0);
        prev_diag = g_psx_diag;
        s_hooks = *g_psx_diag;
        s_hooks.fntrace_record = record;
        s_hooks.psx_segment_miss_note = psx_segment_miss_note;
        psx_diag_hooks_set(&s_hooks);
        s_on_trace = nullptr;
    }
    void TearDown() override {
        psx_diag_hooks_set(prev_diag);
        psx_overlay_hooks_reset();
        psx_game_table_register(nullptr);
        g_psx_func_override_hook = nullptr;
        s_on_trace = nullptr;
    }

    // One call of f through the dispatch loop, returning to kReturnPc.
    Outcome run(uint32_t tail_address) {
        CPUState cpu;
        cpu_reset(cpu);
        cpu.gpr[9] = tail_address;
        cpu.gpr[31] = kReturnPc;
        psx_icache_reset();
        s_trace.clear();
        s_cycle0 = psx_get_cycle_count();
        const uint64_t insns = g_interp_insns_run, blocks = g_interp.blocks_run, chained = g_interp.chained;
        const uint64_t notes = psx_segment_miss_total();
        InterpPcRow* row = find_row(tail_address & 0x1FFFFFFFu);
        const uint64_t hits = row ? row->hits : 0;
        psx_dispatch_run(&kTable, &cpu, kF, kReturnPc);
        Outcome o;
        memcpy(o.gpr, cpu.gpr, sizeof o.gpr);
        o.pc = cpu.pc;
        o.cycles = psx_get_cycle_count() - s_cycle0;
        o.insns = g_interp_insns_run - insns;
        o.blocks = g_interp.blocks_run - blocks;
        o.chained = g_interp.chained - chained;
        o.seg_notes = psx_segment_miss_total() - notes;
        row = find_row(tail_address & 0x1FFFFFFFu);
        o.tail_hits = (row ? row->hits : 0) - hits;
        o.trace = s_trace;
        return o;
    }

    // The text as RAM holds it now is the tracker's reference image.
    static void register_text() {
        for (uint32_t k = 0; k < kTextSize; k += 4) {
            const uint32_t w = ram_word(0x80000000u + kTextLo + k);
            memcpy(text_ref + k, &w, 4);
        }
        dirty_ram_register_text_image(kTextLo, text_ref, kTextSize);
    }

    // the tracker keeps the image past the test: static, so it stays valid
    static uint8_t text_ref[kTextSize];
    const PsxDiagHooks* prev_diag = nullptr;
};

TEST_F(InterpChain, BranchesGoOnAsTheRoundTripWouldHaveRun) {
    // KSEG0 tail, and its KUSEG alias (not an entry there: a segment note).
    for (const uint32_t tail : {kTail, kTail & 0x1FFFFFFFu}) {
        SCOPED_TRACE(tail);
        const Outcome chained = run(tail);
        g_psx_func_override_hook = decline_all; // a stage the loop must offer every PC to
        const Outcome round_trip = run(tail);
        g_psx_func_override_hook = nullptr;

        EXPECT_EQ(chained.gpr[2], 105u);
        // the five loop branches; the jump too unless its target is an entry
        // (which the loop offers to translated code)
        EXPECT_EQ(chained.chained, tail == kTail ? 5u : 6u);
        EXPECT_EQ(round_trip.chained, 0u);
        EXPECT_EQ(memcmp(chained.gpr, round_trip.gpr, sizeof chained.gpr), 0);
        EXPECT_EQ(chained.pc, round_trip.pc);
        EXPECT_EQ(chained.cycles, round_trip.cycles);
        EXPECT_EQ(chained.insns, round_trip.insns);
        EXPECT_LT(chained.blocks, round_trip.blocks) << "the loop's branches went on in the run";
        EXPECT_EQ(chained.tail_hits, 1u);
        EXPECT_EQ(round_trip.tail_hits, 1u);
        ASSERT_EQ(round_trip.trace.size(), 7u) << "f, five loop branches, the jump";
        EXPECT_EQ(round_trip.trace[1].target, kLoop);
        ASSERT_EQ(chained.trace.size(), 2u) << "f and the jump: a branch in the page is no dispatch";
        EXPECT_EQ(chained.trace[1].target, tail);
        EXPECT_TRUE(chained.trace == without_loop(round_trip.trace)) << "same targets, registers and cycles";
        const uint64_t notes = tail == kTail ? 0u : 1u;
        EXPECT_EQ(chained.seg_notes, notes);
        EXPECT_EQ(round_trip.seg_notes, notes);
    }
}

// The loop traces a PC before it offers it to the stages: what the trace's
// hooks install for that very PC takes it, chained or not.
TEST_F(InterpChain, StageInstalledByTheTraceOfAPcTakesThatPc) {
    const uint32_t alias = kTail & 0x1FFFFFFFu; // not an entry: chained until now
    struct Case {
        const char* what;
        void (*on_trace)(uint32_t);
        uint32_t v0;
    };
    const Case cases[] = {
        {"override", [](uint32_t target) {
             if (target == (kTail & 0x1FFFFFFFu)) g_psx_func_override_hook = override_tail;
         }, 55u},
        {"override that declines", [](uint32_t target) {
             if (target == (kTail & 0x1FFFFFFFu)) g_psx_func_override_hook = decline_all;
         }, 105u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s_override_runs = 0;
        g_psx_func_override_hook = nullptr;
        s_on_trace = c.on_trace;
        const Outcome chained = run(alias);
        s_on_trace = nullptr;
        EXPECT_EQ(chained.gpr[2], c.v0);
        EXPECT_EQ(chained.chained, 5u) << "the loop's branches went on, the jump was offered to the stages";
        if (c.v0 == 105u) {
            g_psx_func_override_hook = decline_all;
            const Outcome round_trip_ref = run(alias);
            g_psx_func_override_hook = nullptr;
            EXPECT_EQ(memcmp(chained.gpr, round_trip_ref.gpr, sizeof chained.gpr), 0);
            EXPECT_EQ(chained.cycles, round_trip_ref.cycles);
            EXPECT_TRUE(chained.trace == without_loop(round_trip_ref.trace));
            EXPECT_EQ(chained.seg_notes, 1u);
            EXPECT_EQ(chained.tail_hits, 1u);
        } else {
            EXPECT_EQ(s_override_runs, 1u);
            EXPECT_EQ(chained.pc, 0u);
        }
        ASSERT_EQ(chained.trace.size(), 2u) << "f, and the jump traced once";
        EXPECT_EQ(chained.trace.back().target, alias);
    }
}

TEST_F(InterpChain, TranslatedFunctionRegisteredByTheTraceOfAPcRunsThatPc) {
    // the KUSEG alias of tail, not an entry until its own trace registers a
    // table where it is a translated one
    static const psx_game_dispatch_row kRowsAlias[] = {{kF, 0, 0, 0, nullptr},
                                                        {kTail & 0x1FFFFFFFu, 0, 0, 1, native_tail}};
    static const psx_game_table kGameAlias = {kRowsAlias, 2, s_index, kTextSize / 4, kTextLo, kRanges, 1,
                                              kTextLo, kTextLo + kTextSize};
    s_on_trace = [](uint32_t target) {
        if (target == (kTail & 0x1FFFFFFFu)) psx_game_table_register(&kGameAlias);
    };
    const Outcome o = run(kTail & 0x1FFFFFFFu);
    EXPECT_EQ(o.gpr[2], 1005u) << "the translated tail, not the interpreted one";
    EXPECT_EQ(o.chained, 5u);
    ASSERT_EQ(o.trace.size(), 2u) << "f, and the jump traced once";
    EXPECT_EQ(o.trace.back().target, kTail & 0x1FFFFFFFu);
}

// A translated function whose kept verdict holds runs from the fallback's
// entry; its exit pumps interrupts when a pump is due and keeps the widest
// gap, as the interpreting frame's exit does.
void native_ret(CPUState* ctx) {
    ctx->gpr[2] += 1;
    ctx->pc = ctx->gpr[31];
}
TEST_F(InterpChain, KeptTranslatedFunctionsPumpAtTheExit) {
    static const psx_game_dispatch_row kRowsRet[] = {{kF, 0, 0, 0, nullptr}, {kTail, 0, 0, 1, native_ret}};
    static const psx_game_table kGameRet = {kRowsRet, 2, s_index, kTextSize / 4, kTextLo, kRanges, 1,
                                            kTextLo, kTextLo + kTextSize};
    psx_game_table_register(&kGameRet);
    CPUState cpu;
    cpu_reset(cpu);
    cpu.gpr[31] = kReturnPc;
    auto call = [&] {
        cpu.pc = 0;
        return interp_dispatch(&cpu, kTail, kReturnPc);
    };
    ASSERT_EQ(call(), 1); // checks the verdict and keeps it
    ASSERT_NE(psx_game_kept_native_row(kTail), nullptr);
    g_interp_insns_run += 100000;
    struct Case {
        const char* name;
        uint64_t gap, widest;
        bool pumps;
    };
    const Case cases[] = {
        {"a short gap", 10, 100, false},
        {"a new widest gap", 200, 100, false},
        {"a due pump", 5000, 100000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        interp_pump_widest_set(c.widest);
        interp_set_last_pump_insns(g_interp_insns_run - c.gap);
        const uint64_t pumps = g_interp.dirty_pump_count;
        const uint32_t v0 = cpu.gpr[2];
        EXPECT_EQ(call(), 1);
        EXPECT_EQ(cpu.gpr[2], v0 + 1) << "ran natively";
        EXPECT_EQ(cpu.pc, kReturnPc);
        EXPECT_EQ(g_interp.dirty_pump_max_gap_insns, c.gap > c.widest ? c.gap : c.widest);
        EXPECT_EQ(g_interp.dirty_pump_count - pumps, c.pumps ? 1u : 0u);
        EXPECT_EQ(interp_last_pump_insns() == g_interp_insns_run, c.pumps);
        // the exits' bound follows the widest gap as it stands now
        const uint64_t bound = std::min<uint64_t>(g_interp.dirty_pump_max_gap_insns, INTERP_PUMP_GAP);
        EXPECT_FALSE(interp_exit_pump_due(interp_last_pump_insns() + bound));
        EXPECT_TRUE(interp_exit_pump_due(interp_last_pump_insns() + bound + 1));
    }
}

// A chained call hands the word its body left whole to the next body only
// while nothing between the two could have changed what the word reads: the
// second function sees the hand-over exactly in the quiet case. The stand-in
// bodies keep the translated bodies' protocol (take the entry word at the
// start, leave their address as the carry when whole).
bool s_first_whole = true, s_second_carried = false, s_second_quiet = false;
uint32_t s_second_runs = 0;
constexpr uint32_t kSecond = kTail + 0x40u;
void body_second(CPUState* ctx) {
    s_second_carried = g_psx_body_entry == (uintptr_t)&body_second;
    s_second_quiet = g_psx_body_entry_quiet != 0;
    g_psx_body_entry = 0;
    s_second_runs++;
    ctx->pc = ctx->gpr[31];
    g_psx_body_carry = 0;
}
void body_first(CPUState* ctx) {
    g_psx_body_entry = 0;
    ctx->pc = kSecond;
    g_psx_body_carry = s_first_whole ? (uintptr_t)&body_first : 0;
}
// not a body: runs one that leaves whole, then returns without a word
void body_nested_whole(CPUState*) { g_psx_body_carry = (uintptr_t)&body_nested_whole; }
void wrapper_first(CPUState* ctx) {
    body_nested_whole(ctx);
    ctx->pc = kSecond;
}
TEST_F(InterpChain, ChainedBodyStartsFromTheCarriedWordOnlyWhenNothingRanBetween) {
    static const psx_game_code_range kCarryRanges[] = {{kTail, sizeof kTailCode}, {kSecond, sizeof kTailCode}};
    static const psx_game_dispatch_row kRowsBody[] = {{kTail, 0, 0, 1, body_first}, {kSecond, 0, 1, 1, body_second}};
    static const psx_game_dispatch_row kRowsWrap[] = {{kTail, 0, 0, 1, wrapper_first}, {kSecond, 0, 1, 1, body_second}};
    static const psx_game_table kGameBody = {kRowsBody, 2, s_index, kTextSize / 4, kTextLo, kCarryRanges, 2,
                                             kTextLo, kTextLo + kTextSize};
    static const psx_game_table kGameWrap = {kRowsWrap, 2, s_index, kTextSize / 4, kTextLo, kCarryRanges, 2,
                                             kTextLo, kTextLo + kTextSize};
    for (uint32_t k = 0; k < 2; ++k) ram_set_word(kSecond + 4 * k, kTailCode[k]);
    s_index[((kTail & 0x1FFFFFFFu) - kTextLo) >> 2] = 1;
    s_index[((kSecond & 0x1FFFFFFFu) - kTextLo) >> 2] = 2;
    register_text();
    struct Case {
        const char* what;
        const psx_game_table* game;
        bool first_whole;
        void (*between)(uint32_t target); // at the second PC's trace
        bool pump_due;
        bool carried;
    };
    const Case cases[] = {
        {"quiet", &kGameBody, true, nullptr, false, true},
        {"first left its word cleared", &kGameBody, false, nullptr, false, false},
        {"a device service at the trace", &kGameBody, true,
         [](uint32_t target) {
             if (target == kSecond) psx_devices_service_to_now();
         }, false, false},
        {"a pump due at the exit", &kGameBody, true, nullptr, true, false},
        {"not a body, one inside it left whole", &kGameWrap, true, nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        psx_game_table_register(c.game);
        s_first_whole = c.first_whole;
        CPUState cpu;
        for (int pass = 0; pass < 3; ++pass) { // the first two keep the rows' and the chain's verdicts
            const bool last = pass == 2;
            cpu_reset(cpu);
            cpu.gpr[31] = kReturnPc;
            s_on_trace = last ? c.between : nullptr;
            if (last && c.pump_due) interp_set_last_pump_insns(g_interp_insns_run - 100000u);
            s_second_runs = 0;
            s_second_carried = false;
            // left by a direct call whose body never started: the chain's
            // hand-over must not pass it on
            g_psx_body_entry_quiet = (uintptr_t)&body_second;
            psx_dispatch_run(&kTable, &cpu, kTail, kReturnPc);
            if (s_second_carried) EXPECT_FALSE(s_second_quiet) << "a stale quiet state handed on";
            g_psx_body_entry_quiet = 0;
            ASSERT_EQ(s_second_runs, 1u);
        }
        EXPECT_EQ(s_second_carried, c.carried);
        EXPECT_EQ(g_psx_body_entry, 0u) << "taken by the body it was set for";
    }
    s_on_trace = nullptr;
}

// On a dirty page a branch goes on into the next block without the
// dispatcher's round trip, but never past a function entry: the jump to a
// translated entry on the same page runs the translated function.
TEST_F(InterpChain, BranchOnADirtyPageToATranslatedEntryRunsIt) {
    constexpr uint32_t kEntry = kF + 0x40u; // on f's page
    static const psx_game_code_range kEntryRanges[] = {{kEntry, sizeof kTailCode}};
    static const psx_game_dispatch_row kRowsEntry[] = {{kF, 0, 0, 0, nullptr}, {kEntry, 0, 0, 1, native_tail}};
    static const psx_game_table kGameEntry = {kRowsEntry, 2, s_index, kTextSize / 4, kTextLo, kEntryRanges, 1,
                                              kTextLo, kTextLo + kTextSize};
    for (uint32_t k = 0; k < 2; ++k) ram_set_word(kEntry + 4 * k, kTailCode[k]);
    s_index[((kEntry & 0x1FFFFFFFu) - kTextLo) >> 2] = 2;
    register_text();
    psx_game_table_register(&kGameEntry);
    dirty_ram_mark_executable_range(kTextLo, 4);
    ASSERT_EQ(dirty_ram_is_dirty(kTextLo), 1);
    const Outcome o = run(kEntry);
    EXPECT_EQ(o.gpr[2], 1005u) << "the translated entry, not its interpreted code";
    EXPECT_EQ(o.pc, 0u);
    dirty_ram_clear_image_baseline(); // the text's pages clean again for the next test
}

constexpr uint32_t kA0 = 4, kA1 = 5, kV0 = 2, kV1 = 3, kT0 = 8, kT1 = 9, kT2 = 10, kT3 = 11, kT4 = 12, kT5 = 13;

// A loop of two blocks on f's clean page: a0 passes; the pass where a0
// reaches a1 first stores a new word over the second block's "v0 += 1".
constexpr uint32_t kG = kF + 0x100u, kGLoop = kG + 16, kGSecond = kG + 32, kGRewritten = kG + 40;
constexpr uint32_t kGOld = addiu(kV0, kV0, 1), kGNew = addiu(kV0, kV0, 0x100);
const uint32_t kGCode[] = {
    lui(kT3, kGNew >> 16),                                      // 0
    ori(kT3, kT3, kGNew & 0xFFFFu),                             // 4: t3 = the new word
    lui(kT4, kG >> 16),                                         // 8: t4 = the page
    addu(kT2, kA1, 0),                                          // 12: t2 = the storing pass
    addiu(kA0, kA0, -1),                                        // 16: loop, first block
    bne(kA0, kT2, 2),                                           // 20: to the second block but on that pass
    addu(kV1, kV1, kA0),                                        // 24
    sw(kT3, (int32_t)(kGRewritten & 0xFFFFu), kT4),             // 28: over kGRewritten
    addiu(kT1, kT1, 1),                                         // 32: second block
    addu(kT0, kT0, kA0),                                        // 36
    kGOld,                                                      // 40: rewritten
    bne(kA0, 0, -8),                                            // 44: back to the loop
    addu(kT5, kT5, kV0),                                        // 48
    jr(31),                                                     // 52
    0,                                                          // 56
};

// A device row whose first event past s_event_at cycles runs s_event.
uint64_t s_row_cycles = 0, s_event_at = 0;
void (*s_event)() = nullptr;
uint32_t event_row_to_event() {
    return s_row_cycles < s_event_at ? (uint32_t)(s_event_at - s_row_cycles) : PSX_NO_EVENT;
}
void event_row_advance(uint32_t cycles) {
    const bool before = s_row_cycles < s_event_at;
    s_row_cycles += cycles;
    if (before && s_row_cycles >= s_event_at && s_event) s_event();
}

uint32_t s_loop_overrides = 0;
int override_loop(CPUState* ctx, uint32_t phys) {
    if (phys != (kGLoop & 0x1FFFFFFFu)) return 0;
    s_loop_overrides++;
    ctx->gpr[2] = 55;
    return 1;
}
void native_second(CPUState* ctx) { ctx->gpr[2] += 1000; }
const psx_game_code_range kSecondRanges[] = {{kGSecond, 4 * 6}};
const psx_game_dispatch_row kRowsSecond[] = {
    {kF, 0, 0, 0, nullptr}, {kTail, 0, 0, 0, nullptr}, {kGSecond, 0, 0, 1, native_second}};
const psx_game_table kGameSecond = {kRowsSecond, 3, s_index, kTextSize / 4, kTextLo, kSecondRanges, 1,
                                    kTextLo, kTextLo + kTextSize};
// A table in which the loop's second block is a translated function.
void register_second() {
    s_index[((kGSecond & 0x1FFFFFFFu) - kTextLo) >> 2] = 3;
    psx_game_table_register(&kGameSecond);
}

struct GOutcome {
    CPUState cpu;
    uint64_t cycles = 0, insns = 0, chained = 0;
    uint32_t batch = 0, batch_limit = 0, rewritten = 0;
};

// Blocks on a clean page of the text go from one to the next inside the
// run; against the general path (every instruction, every branch through
// the round trip) with the same registers, timing state, cycles and counts:
// a plain loop, a guest store into a later block of the chain, an interrupt
// raised by a device mid-chain (taken at the next branch), an override that
// a device service installs mid-chain (it takes the next branch to its PC)
// and a branch to a translated entry on the page (run by the dispatcher).
TEST_F(InterpChain, BlocksOnACleanPageMatchTheGeneralPath) {
    constexpr uint32_t kRowAt = PSX_CLOCK_MAX_ROWS - 1;
    enum What { kPlain, kStore, kIrq, kOverride, kEntry, kEntryFirst };
    struct Case {
        const char* what;
        What kind;
        uint32_t store_pass;
        uint64_t event_at; // the device event, 0: none
        void (*event)();
        uint32_t sr;
    };
    constexpr uint32_t kPasses = 60;
    const Case cases[] = {
        {"a loop of two blocks", kPlain, 1000, 0, nullptr, 0},
        {"a store into a later block", kStore, 25, 0, nullptr, 0},
        {"an interrupt raised mid-chain", kIrq, 1000, 150, [] { i_stat |= 1u; }, 0x401u},
        {"an override installed mid-chain", kOverride, 1000, 150, [] { g_psx_func_override_hook = override_loop; },
         0},
        {"a translated entry registered mid-chain", kEntry, 1000, 150, register_second, 0},
        {"a translated entry from the start", kEntryFirst, 1000, 0, nullptr, 0},
    };
    const PsxClockRow* const saved = psx_clock_row(kRowAt);
    static const PsxClockRow row = {"event", event_row_to_event, nullptr, nullptr, event_row_advance};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GOutcome o[2];
        uint32_t overrides[2];
        for (int general = 0; general < 2; ++general) {
            for (uint32_t k = 0; k < sizeof kGCode / 4; ++k) ram_set_word(kG + 4 * k, kGCode[k]);
            memset(s_index, 0, sizeof s_index);
            s_index[((kF & 0x1FFFFFFFu) - kTextLo) >> 2] = 1;
            s_index[((kTail & 0x1FFFFFFFu) - kTextLo) >> 2] = 2;
            register_text();
            psx_game_table_register(&kGamePlain);
            if (c.kind == kEntryFirst) register_second();
            interp_put_irq_handler();
            i_stat = 0;
            i_mask = 1;
            g_psx_func_override_hook = nullptr;
            s_loop_overrides = 0;
            // past the cool-down of an earlier exception, the same host poll phase
            psx_advance_cycles(1000000);
            psx_cyc_batch_flush();
            g_psx_irq_hot.fast_maintenance = (g_psx_irq_hot.fast_maintenance | 0x3FFFu) + 1 - 5000;
            s_event_at = ~uint64_t{0};
            s_event = c.event;
            ASSERT_EQ(psx_clock_set_row(kRowAt, &row), 1);
            psx_devices_service_to_now(); // the cycles before the row go by
            s_row_cycles = 0;
            s_event_at = c.event_at ? c.event_at : ~uint64_t{0};
            psx_devices_service_to_now(); // the deadline sees the event

            CPUState& cpu = o[general].cpu;
            cpu_reset(cpu);
            cpu.cop0[PSX_COP0_SR] = c.sr;
            cpu.gpr[kA0] = kPasses;
            cpu.gpr[kA1] = c.store_pass;
            psx_icache_reset();
            const uint64_t c0 = psx_get_cycle_count(), i0 = g_interp_insns_run, ch0 = g_interp.chained;
            g_psx_mod_immediate_live = general ? 1 : 0; // the neutral row keeps every word
            psx_dispatch_run(&kTable, &cpu, kG, kReturnPc);
            g_psx_mod_immediate_live = 0;
            o[general].cycles = psx_get_cycle_count() - c0;
            o[general].insns = g_interp_insns_run - i0;
            o[general].chained = g_interp.chained - ch0;
            o[general].batch = g_psx_cyc_batch;
            o[general].batch_limit = g_psx_cyc_batch_limit;
            o[general].rewritten = ram_word(kGRewritten);
            overrides[general] = s_loop_overrides;
            psx_clock_set_row(kRowAt, saved);
            g_psx_func_override_hook = nullptr;
            if (c.event_at) EXPECT_GE(s_row_cycles, c.event_at) << "the row's event came during the loop";
            i_stat = i_mask = 0;
        }
        const GOutcome& fast = o[0];
        const GOutcome& slow = o[1];
        EXPECT_EQ(fast.cpu.pc, slow.cpu.pc);
        for (int r = 0; r < 32; ++r) EXPECT_EQ(fast.cpu.gpr[r], slow.cpu.gpr[r]) << "r" << r;
        EXPECT_EQ(0, memcmp(fast.cpu.load_stall, slow.cpu.load_stall, sizeof fast.cpu.load_stall));
        EXPECT_EQ(fast.cpu.load_stall_slot, slow.cpu.load_stall_slot);
        EXPECT_EQ(fast.cpu.pending_load_reg, slow.cpu.pending_load_reg);
        EXPECT_EQ(fast.cpu.last_load_reg, slow.cpu.last_load_reg);
        EXPECT_EQ(fast.cpu.cop0[PSX_COP0_EPC], slow.cpu.cop0[PSX_COP0_EPC]);
        EXPECT_EQ(fast.cycles, slow.cycles);
        EXPECT_EQ(fast.batch, slow.batch);
        EXPECT_EQ(fast.batch_limit, slow.batch_limit);
        EXPECT_EQ(fast.insns, slow.insns);
        EXPECT_EQ(fast.rewritten, slow.rewritten);
        EXPECT_EQ(overrides[0], overrides[1]);
        if (c.kind != kEntryFirst) EXPECT_GT(fast.chained, 0u) << "the fast path's branches went on in the run";
        // what each case is about happened
        const uint32_t v0 = fast.cpu.gpr[kV0];
        switch (c.kind) {
        case kPlain: EXPECT_EQ(v0, kPasses); break;
        case kStore:
            EXPECT_GT(v0, 0x100u) << "the rewritten word ran";
            EXPECT_LT(v0, kPasses * 0x100u) << "the old word ran first";
            break;
        case kIrq: EXPECT_NE(fast.cpu.cop0[PSX_COP0_EPC], 0u) << "the interrupt was taken"; break;
        case kOverride:
            EXPECT_EQ(overrides[0], 1u);
            EXPECT_EQ(v0, 55u) << "the override took the next branch to the loop";
            break;
        case kEntry:
            EXPECT_GT(v0, 1000u) << "the translated entry ran at the next branch to it";
            EXPECT_LT(v0, 1000u + kPasses) << "after passes of the interpreted block";
            break;
        case kEntryFirst: EXPECT_EQ(v0, 1000u) << "the first branch to the entry ran it"; break;
        }
    }
    psx_game_table_register(nullptr);
}

uint8_t InterpChain::text_ref[kTextSize];

} // namespace

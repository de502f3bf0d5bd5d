// The interpreter's fast path against its general path: the same guest
// code run through the fallback dispatcher once with no hook layer live
// (decoded instructions, owed timing steps) and once with a neutral hook
// forcing every instruction through the general path must leave the same
// registers, timing state, memory and guest cycle count. Code rewritten in
// RAM, by a guest store or behind the bus, is decoded again.
#include <string.h>

#include <vector>

#include <gtest/gtest.h>

#include "interp_encode.h"
#include "interp_support.h"
#include "interp/interp_deps.h"
#include "interp/interp_fast.h"
#include "interp/mod_interp_hooks.h"
#include "overlay/overlay_services.h"
#include "core/clock_rows.h"
#include "core/diag_sink.h"
#include "core/dirty_ram.h"
#include "psx_timing.h"

namespace {

constexpr uint32_t kData = 0x80110000u;

struct Outcome {
    CPUState cpu;
    uint64_t cycles = 0;
    uint64_t insns = 0;
    uint32_t batch = 0, batch_limit = 0; // the cycle batch as the run left it
    std::vector<uint8_t> ram;
};

// One dispatch of entry from a fresh CPU state (status register sr) and a
// cold instruction cache (with warm_cache, the cache as it stands).
Outcome run(uint32_t entry, uint32_t a0, uint32_t a1, bool general, uint32_t stop = 0, uint32_t sr = 0,
            bool warm_cache = false) {
    interp_test_reset();
    Outcome o;
    cpu_reset(o.cpu);
    o.cpu.cop0[PSX_COP0_SR] = sr;
    o.cpu.gpr[4] = a0;
    o.cpu.gpr[5] = a1;
    for (uint32_t k = 0; k < 8; ++k) ram_set_word(kData + 4 * k, 0x8091A2B3u * (k + 1));
    psx_cyc_batch_flush();
    if (!warm_cache) psx_icache_reset();
    g_psx_mod_immediate_live = general ? 1 : 0; // the neutral row keeps every word
    const uint64_t c0 = psx_get_cycle_count(), i0 = g_interp_insns_run;
    const int32_t handled = interp_dispatch(&o.cpu, entry, stop);
    g_psx_mod_immediate_live = 0;
    EXPECT_EQ(handled, 1);
    o.batch = g_psx_cyc_batch;
    o.batch_limit = g_psx_cyc_batch_limit;
    o.cycles = psx_get_cycle_count() - c0;
    o.insns = g_interp_insns_run - i0;
    o.ram.assign(g_psx_ram + (kData & g_psx_ram_mask), g_psx_ram + (kData & g_psx_ram_mask) + 64);
    return o;
}

// The fast path left what the general path left: registers, timing
// state, cycles, the cycle batch, counts and the data block.
void expect_same(const Outcome& fast, const Outcome& slow) {
    EXPECT_EQ(fast.cpu.pc, slow.cpu.pc);
    for (int r = 0; r < 32; ++r) EXPECT_EQ(fast.cpu.gpr[r], slow.cpu.gpr[r]) << "r" << r;
    EXPECT_EQ(fast.cpu.hi, slow.cpu.hi);
    EXPECT_EQ(fast.cpu.lo, slow.cpu.lo);
    EXPECT_EQ(0, memcmp(fast.cpu.load_stall, slow.cpu.load_stall, sizeof fast.cpu.load_stall));
    EXPECT_EQ(fast.cpu.load_stall_slot, slow.cpu.load_stall_slot);
    EXPECT_EQ(fast.cpu.pending_load_reg, slow.cpu.pending_load_reg);
    EXPECT_EQ(fast.cpu.pending_load_delay, slow.cpu.pending_load_delay);
    EXPECT_EQ(fast.cpu.last_load_reg, slow.cpu.last_load_reg);
    EXPECT_EQ(fast.cycles, slow.cycles);
    EXPECT_EQ(fast.batch, slow.batch);
    EXPECT_EQ(fast.batch_limit, slow.batch_limit);
    EXPECT_EQ(fast.insns, slow.insns);
    EXPECT_EQ(fast.ram, slow.ram);
}

struct Case {
    const char* snippet;
    const char* entry;
    uint32_t a0, a1;
};

const Case kCases[] = {
    {"bench_loop", "bench_loop", 300, 0},
    {"alu", "shifts", 0x87654321u, 7},
    {"alu", "compares", 0xFFFFFFF0u, 3},
    {"alu", "logic", 0x12345678u, 0x0F0F0F0Fu},
    {"alu", "addi_s", 0x7FFFFFFFu, 0},
    {"alu", "sub_s", 5, 9},
    {"alu", "mult_s", 0xFFFF1234u, 77},
    {"alu", "multu_s", 0xFFFF1234u, 77},
    {"alu", "div_s", 0x80000000u, 0xFFFFFFFFu},
    {"alu", "divu_s", 1000, 0},
    {"alu", "mflo_after_mult", 11, 22},
    {"memory", "sized_loads", kData, 0},
    {"memory", "sized_stores", kData + 8, 0xA1B2C3D4u},
    {"memory", "lwl_lwr_pair", kData + 1, 0},
    {"game_loads", "gl_delay", kData, 0},
    {"branches", "br_beq", 5, 5},
    {"branches", "br_bne", 5, 5},
    {"branches", "br_blez", 0, 0},
    {"branches", "br_bgtz", 0, 0},
    {"branches", "br_bltz", 0xFFFFFFFFu, 0},
    {"branches", "br_bgez", 0xFFFFFFFFu, 0},
    {"branches", "bltzal_link", 0xFFFFFFFFu, 0},
    {"branches", "br_j", 0, 0},
    {"branches", "br_jr", 0, 0},
};

TEST(InterpFast, SameOutcomeAsTheGeneralPath) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.snippet) + ":" + c.entry);
        const Snippet s = snippet_load(c.snippet);
        const Outcome fast = run(s.at(c.entry), c.a0, c.a1, false);
        const Outcome slow = run(s.at(c.entry), c.a0, c.a1, true);
        expect_same(fast, slow);
        EXPECT_GT(fast.cycles, 0u);
    }
}

uint64_t s_debug_polls = 0;
void count_debug_poll() { s_debug_polls++; }

// The interrupt check at interpreted branches with nothing pending ends
// without the call: it must count as the call does (one entry, one quiet
// end, one maintenance tick per check) and still poll the host at every
// 16384th quiet end.
TEST(InterpFast, QuietBranchChecksCountAndPollAsTheCall) {
    PsxDiagHooks row = *psx_diag_hooks_neutral();
    row.debug_server_poll = count_debug_poll;
    psx_diag_hooks_set(&row);
    const Snippet s = snippet_load("bench_loop");
    for (uint64_t before_poll : {uint64_t{1}, uint64_t{7}, uint64_t{16384}}) {
        SCOPED_TRACE(before_poll);
        g_psx_irq_hot.fast_maintenance = (g_psx_irq_hot.fast_maintenance | 0x3FFFu) + 1 - before_poll;
        uint64_t entry0, none0, checks0, entry1, none1, checks1;
        psx_interrupt_check_path_diag(&entry0, nullptr, &none0, &checks0, nullptr, nullptr);
        const uint64_t fm0 = psx_interrupt_fast_maintenance(), polls0 = s_debug_polls;
        const Outcome o = run(s.at("bench_loop"), 300, 0, false);
        psx_interrupt_check_path_diag(&entry1, nullptr, &none1, &checks1, nullptr, nullptr);
        const uint64_t ticks = psx_interrupt_fast_maintenance() - fm0;
        EXPECT_EQ(o.cpu.pc, kReturnPc);
        EXPECT_GE(ticks, 299u) << "a check at every taken branch";
        EXPECT_EQ(entry1 - entry0, ticks);
        EXPECT_EQ(none1 - none0, ticks);
        EXPECT_EQ(checks1, checks0) << "nothing took the slow path";
        EXPECT_EQ(s_debug_polls - polls0, before_poll <= ticks ? 1u : 0u);
    }
    psx_diag_hooks_reset();
}

constexpr uint32_t kV0 = 2, kV1 = 3, kT0 = 8, kT1 = 9, kT2 = 10, kRa = 31;

constexpr uint32_t kCode = 0x80120000u;

void put(const std::vector<uint32_t>& words) {
    for (size_t k = 0; k < words.size(); ++k) ram_set_word(kCode + 4 * (uint32_t)k, words[k]);
}

TEST(InterpFast, GuestStoreOverExecutedCodeIsSeenInTheSameRun) {
    // a loop of two passes whose first pass rewrites its first instruction
    put({
        lui(kT0, 0x8012),         // t0 = kCode
        lui(kT1, 0x2402),         //
        ori(kT1, kT1, 7),         // t1 = addiu v0, zero, 7
        addiu(kT2, 0, 2),         // two passes
        addiu(kV0, 0, 5),         // kCode + 16: rewritten by the first pass
        addu(kV1, kV1, kV0),      // v1 += v0
        sw(kT1, 16, kT0),         // rewrite kCode + 16
        addiu(kT2, kT2, -1),      //
        bne(kT2, 0, -5),          // back to kCode + 16
        0,                        // delay slot
        jr(kRa),                  //
        0,                        //
    });
    for (bool general : {false, true}) {
        SCOPED_TRACE(general ? "general path" : "fast path");
        ram_set_word(kCode + 16, addiu(kV0, 0, 5));
        const Outcome o = run(kCode, 0, 0, general);
        EXPECT_EQ(o.cpu.pc, kReturnPc);
        EXPECT_EQ(o.cpu.gpr[kV1], 12u) << "the second pass ran the rewritten word";
    }
}

TEST(InterpFast, StoreOverTheNextInstructionIsSeen) {
    put({
        lui(kT0, 0x8012),    // t0 = kCode
        lui(kT1, 0x2402),    //
        ori(kT1, kT1, 9),    // t1 = addiu v0, zero, 9
        addiu(kV0, 0, 1),    //
        sw(kT1, 20, kT0),    // rewrites the word right after it
        addiu(kV0, 0, 3),    // kCode + 20
        jr(kRa),             //
        0,                   //
    });
    for (bool general : {false, true}) {
        SCOPED_TRACE(general ? "general path" : "fast path");
        ram_set_word(kCode + 20, addiu(kV0, 0, 3));
        run(kCode, 0, 0, general); // decodes the old word first
        ram_set_word(kCode + 20, addiu(kV0, 0, 3));
        EXPECT_EQ(run(kCode, 0, 0, general).cpu.gpr[kV0], 9u);
    }
}

TEST(InterpFast, CodeChangedBehindTheBusIsDecodedAgain) {
    put({addiu(kV0, 0, 1), jr(kRa), 0});
    EXPECT_EQ(run(kCode, 0, 0, false).cpu.gpr[kV0], 1u);
    ram_set_word(kCode, addiu(kV0, 0, 2)); // as DMA or a loader would, no guest store
    EXPECT_EQ(run(kCode, 0, 0, false).cpu.gpr[kV0], 2u);
    ram_set_word(kCode, addu(kV0, 0, 0) | (4u << 21)); // v0 = a0 + 0
    EXPECT_EQ(run(kCode, 41, 0, false).cpu.gpr[kV0], 41u);
}

constexpr uint32_t lw(uint32_t rt, int32_t off, uint32_t base) {
    return (0x23u << 26) | (base << 21) | (rt << 16) | ((uint32_t)off & 0xFFFFu);
}
constexpr uint32_t sll(uint32_t rd, uint32_t rt, uint32_t sa) { return (rt << 16) | (rd << 11) | (sa << 6); }
constexpr uint32_t xor_(uint32_t rd, uint32_t rs, uint32_t rt) { return (rs << 21) | (rt << 16) | (rd << 11) | 0x26u; }
constexpr uint32_t multu(uint32_t rs, uint32_t rt) { return (rs << 21) | (rt << 16) | 0x19u; }
constexpr uint32_t mflo(uint32_t rd) { return (rd << 11) | 0x12u; }
constexpr uint32_t beq(uint32_t rs, uint32_t rt, int32_t words) {
    return (0x04u << 26) | (rs << 21) | (rt << 16) | ((uint32_t)words & 0xFFFFu);
}
constexpr uint32_t kA0 = 4, kT3 = 11, kT4 = 12, kT5 = 13, kT6 = 14, kT7 = 15, kS0 = 16, kT9 = 25;

// What a run leaves beyond the registers: the executed bitmap of the code
// page and the instruction cache's tags.
struct Traces {
    std::vector<uint32_t> exec;
    std::vector<uint32_t> tags;
};
Traces traces() {
    const uint32_t wi = (kCode & 0x1FFFFFFFu) >> 7;
    Traces t;
    t.exec.assign(g_dirty_ram_exec_pc_bitmap + wi, g_dirty_ram_exec_pc_bitmap + wi + 32);
    t.tags.assign(g_psx_icache_tv, g_psx_icache_tv + 1024);
    return t;
}

// One run of code put at kCode, its page's executed bits cleared first.
Outcome run_from_clear_page(const std::vector<uint32_t>& code, bool general, Traces* t) {
    put(code);
    const uint32_t wi = (kCode & 0x1FFFFFFFu) >> 7;
    memset(g_dirty_ram_exec_pc_bitmap + wi, 0, 32 * sizeof(uint32_t));
    Outcome o = run(kCode, 0, 0, general);
    *t = traces();
    return o;
}

// Straight-line blocks against the general path on a loop whose passes run
// a load's window, a multiply's stall, stores into the block that is running
// (ahead of the store, and behind it for the next pass), a taken and a
// fall-through branch with a store in a delay slot, from a cold cache: the
// same registers, timing state, memory, counts, cycles, executed bitmap and
// cache tags.
TEST(InterpFast, BlocksMatchTheGeneralPath) {
    const uint32_t new_60 = addiu(kV1, 0, 0x11);     // replaces the word at +60 in the same pass
    const uint32_t new_32 = xor_(kT6, kT5, kT4);     // replaces the word at +32 for the next pass
    const std::vector<uint32_t> code = {
        lui(kT0, 0x8012),                            // 0: t0 = kCode
        lui(kT3, 0x8011),                            // 4: t3 = kData
        addiu(kT2, 0, 3),                            // 8: three passes
        lui(kT1, new_60 >> 16),                      // 12
        ori(kT1, kT1, new_60 & 0xFFFFu),             // 16
        lui(kT9, new_32 >> 16),                      // 20
        ori(kT9, kT9, new_32 & 0xFFFFu),             // 24
        lw(kT4, 0, kT3),                             // 28: loop
        xor_(kT6, kT4, kV0),                         // 32: uses the load at once; rewritten
        sll(kT5, kT4, 2),                            // 36
        multu(kT5, kT6),                             // 40
        sw(kT6, 4, kT3),                             // 44
        mflo(kT7),                                   // 48: waits for the multiply
        sw(kT1, 60, kT0),                            // 52: rewrites +60 below
        addiu(kA0, kA0, 1),                          // 56
        addiu(kV1, 0, 0x22),                         // 60
        addu(kS0, kS0, kV1),                         // 64
        sw(kT9, 32, kT0),                            // 68: rewrites +32 behind
        addu(kV0, kV0, kT7),                         // 72
        beq(kT2, kT2, 2),                            // 76: taken, to +88
        addiu(kT2, kT2, -1),                         // 80
        addiu(kS0, kS0, 0x100),                      // 84: skipped
        bne(kT2, 0, -16),                            // 88: back to +28
        sw(kT6, 8, kT3),                             // 92: a store in the delay slot
        jr(kRa),                                     // 96
        0,                                           // 100
    };
    Outcome o[2];
    Traces t[2];
    for (int general = 0; general < 2; ++general) {
        SCOPED_TRACE(general ? "general path" : "fast path");
        o[general] = run_from_clear_page(code, general != 0, &t[general]);
        EXPECT_EQ(o[general].cpu.pc, kReturnPc);
        EXPECT_EQ(o[general].cpu.gpr[kS0], 3u * 0x11u) << "every pass ran the word rewritten ahead of it";
        EXPECT_EQ(o[general].cpu.gpr[kA0], 3u);
    }
    expect_same(o[0], o[1]);
    EXPECT_EQ(t[0].exec, t[1].exec);
    EXPECT_EQ(t[0].tags, t[1].tags);
    EXPECT_NE(t[0].exec, std::vector<uint32_t>(32, 0u));
}

constexpr uint32_t or_(uint32_t rd, uint32_t rs, uint32_t rt) { return (rs << 21) | (rt << 16) | (rd << 11) | 0x25u; }

// A block whose words are all marked and cached runs without marking them;
// a store on its own page in the middle (the bus clears the page's executed
// bits) must have the rest of the block marked again, as the general path
// marks it.
TEST(InterpFast, WarmBlockMarksAgainAfterItsPageIsCleared) {
    const std::vector<uint32_t> code = {
        lui(kT0, 0x8012),     // 0: t0 = kCode
        lui(kT3, 0x8011),     // 4: t3 = kData: the first pass stores there
        addiu(kT2, 0, 2),     // 8: two passes
        addiu(kV0, kV0, 1),   // 12: loop
        sw(kV0, 0x800, kT3),  // 16: second pass: a data word on the code page
        addiu(kV1, kV1, 1),   // 20
        or_(kT3, kT0, 0),     // 24: the next pass stores on the code page
        addiu(kT2, kT2, -1),  // 28
        bne(kT2, 0, -6),      // 32: back to +12
        addiu(kA0, kA0, 1),   // 36
        jr(kRa),              // 40
        0,                    // 44
    };
    Outcome o[2];
    Traces t[2];
    for (int general = 0; general < 2; ++general) {
        SCOPED_TRACE(general ? "general path" : "fast path");
        o[general] = run_from_clear_page(code, general != 0, &t[general]);
        EXPECT_EQ(o[general].cpu.pc, kReturnPc);
        EXPECT_EQ(o[general].cpu.gpr[kA0], 2u);
        EXPECT_EQ(t[general].exec[0] & 0xFFFu, 0xFE0u) << "words 5 to 11 ran after the page was cleared";
    }
    expect_same(o[0], o[1]);
    EXPECT_EQ(t[0].exec, t[1].exec);
    EXPECT_EQ(t[0].tags, t[1].tags);
}

// One run of code put at kCode with the cache isolated and its tag test on
// (an isolated store writes invalid tags); *t gets what it leaves.
Outcome run_isolated(const std::vector<uint32_t>& code, bool general, Traces* t) {
    const uint32_t ctrl = memory_get_cache_ctrl();
    uint32_t sr = 0x10000u; // cache isolated
    put(code);
    psx_write_word(0xFFFE0130u, 0x804u); // cache on, tag test
    memory_set_sr_ptr(&sr);
    Outcome o = run(kCode, 0, 0, general);
    memory_set_sr_ptr(nullptr);
    psx_write_word(0xFFFE0130u, ctrl);
    *t = traces();
    return o;
}

// A store with the cache isolated writes cache tags: a warm block that
// stores over the tags of its own later words must fetch them again (the
// refill charged), as the general path does.
TEST(InterpFast, WarmBlockFetchesAgainAfterAStoreWritesItsTags) {
    const std::vector<uint32_t> code = {
        lui(kT3, 0x8011),     // 0: t3 = kData, on the same cache index as kCode
        addiu(kT2, 0, 2),     // 4: two passes
        0,                    // 8
        0,                    // 12
        addiu(kV0, kV0, 1),   // 16: loop, its own cache line
        sw(0, 0x20, kT3),     // 20: invalidates the tags of the line of +32
        addiu(kV1, kV1, 1),   // 24
        addiu(kT2, kT2, -1),  // 28
        addiu(kA0, kA0, 1),   // 32: the next line
        addiu(kV1, kV1, 2),   // 36
        bne(kT2, 0, -7),      // 40: back to +16
        0,                    // 44
        jr(kRa),              // 48
        0,                    // 52
    };
    Outcome o[2];
    Traces t[2];
    for (int general = 0; general < 2; ++general) {
        SCOPED_TRACE(general ? "general path" : "fast path");
        o[general] = run_isolated(code, general != 0, &t[general]);
        EXPECT_EQ(o[general].cpu.pc, kReturnPc);
        EXPECT_EQ(o[general].cpu.gpr[kA0], 2u);
        EXPECT_EQ(t[general].tags[((kCode + 32) >> 2) & 0x3FFu], kCode + 32) << "the line was fetched again";
    }
    expect_same(o[0], o[1]);
    EXPECT_EQ(t[0].tags, t[1].tags);
}

// The same with the store in the delay slot of the branch back: the pass
// after the one whose slot hits the loop's line, chained to the same block,
// fetches the line again.
TEST(InterpFast, ChainedWarmBlockFetchesAgainAfterItsDelaySlotWritesItsTags) {
    const uint32_t base = kData + 0x10u - 0x200u; // + 0x200: kData + 0x10, on the loop line's index
    const std::vector<uint32_t> code = {
        lui(kT4, base >> 16),              // 0
        ori(kT4, kT4, base & 0xFFFFu),     // 4
        addiu(kT2, 0, 4),                  // 8: four passes
        0,                                 // 12
        addiu(kV0, kV0, 1),                // 16: loop, its own cache line
        addiu(kT2, kT2, -1),               // 20
        sll(kT5, kT2, 8),                  // 24
        addu(kT5, kT5, kT4),               // 28: the second pass stores on the loop's line
        bne(kT2, 0, -5),                   // 32: back to +16
        sw(0, 0, kT5),                     // 36: invalidates the tags of a line
        jr(kRa),                           // 40
        0,                                 // 44
    };
    for (uint32_t phase = 0; phase < 3; ++phase) {
        SCOPED_TRACE(phase);
        Outcome o[2];
        Traces t[2];
        for (int general = 0; general < 2; ++general) {
            SCOPED_TRACE(general ? "general path" : "fast path");
            // a device event and a host poll well away from the loop, where the
            // passes chain
            psx_advance_cycles(1000000 + 97 * phase);
            psx_cyc_batch_flush();
            g_psx_irq_hot.fast_maintenance = (g_psx_irq_hot.fast_maintenance | 0x3FFFu) + 1 - 5000;
            o[general] = run_isolated(code, general != 0, &t[general]);
            EXPECT_EQ(o[general].cpu.pc, kReturnPc);
            EXPECT_EQ(o[general].cpu.gpr[kV0], 4u);
        }
        expect_same(o[0], o[1]);
        EXPECT_EQ(t[0].tags, t[1].tags);
    }
}

constexpr uint32_t load(uint32_t op, uint32_t rt, int32_t off, uint32_t base) {
    return (op << 26) | (base << 21) | (rt << 16) | ((uint32_t)off & 0xFFFFu);
}
constexpr uint32_t kLb = 0x20, kLh = 0x21, kLw = 0x23, kLbu = 0x24, kLhu = 0x25;
constexpr uint32_t kT8 = 24, kS1 = 17, kS2 = 18;

// Loads in blocks against the general path: every width and sign from RAM,
// loads from the scratchpad and from I/O, a result used by the next
// instruction, back-to-back loads into one register, twice over (cold, then
// warm cache), and a misaligned load of each size that faults.
TEST(InterpFast, BlockLoadsMatchTheGeneralPath) {
    const std::vector<uint32_t> code = {
        lui(kT3, 0x8011),          // t3 = kData
        lui(kT0, 0x1F80),          // t0 = scratchpad
        ori(kT1, kT0, 0x1000),     // t1 = I/O
        sw(kT3, 0, kT0),           // a word in the scratchpad
        addiu(kT2, 0, 2),          // two passes
        load(kLb, kT4, 3, kT3),    // loop: negative byte
        load(kLbu, kT5, 3, kT3),   //
        load(kLh, kT6, 2, kT3),    // negative half
        load(kLhu, kT7, 2, kT3),   //
        load(kLb, kT8, 1, kT3),    // positive byte
        load(kLh, kS2, 0, kT3),    // positive half
        load(kLw, kS0, 4, kT3),    //
        addu(kV0, kS0, kT4),       // uses the load at once
        load(kLw, kS1, 8, kT3),    //
        load(kLw, kS1, 12, kT3),   // into the register still pending
        xor_(kV1, kS1, kV1),       //
        load(kLw, kT4, 0, kT0),    // scratchpad word
        load(kLbu, kT5, 1, kT0),   // scratchpad byte
        addu(kV0, kV0, kT4),       //
        load(kLhu, kT6, 0x74, kT1), // I/O half (interrupt mask)
        load(kLw, kT7, 0x70, kT1), // I/O word (interrupt status)
        addiu(kA0, kA0, 1),        //
        load(kLbu, kT9, 5, kT3),   //
        addiu(kT2, kT2, -1),       // a register-only step in the load's window
        addu(kV1, kV1, kT9),       //
        bne(kT2, 0, -20),          // back to the loop
        load(kLw, kT8, 16, kT3),   // a load in the delay slot
        jr(kRa),                   //
        0,                         //
    };
    Outcome o[2];
    Traces t[2];
    for (int general = 0; general < 2; ++general) {
        SCOPED_TRACE(general ? "general path" : "fast path");
        put(code);
        o[general] = run(kCode, 0, 0, general != 0);
        t[general] = traces();
        EXPECT_EQ(o[general].cpu.pc, kReturnPc);
        EXPECT_EQ(o[general].cpu.gpr[kA0], 2u);
        EXPECT_EQ(o[general].cpu.gpr[kT4], kData) << "the scratchpad word";
        EXPECT_EQ(o[general].cpu.gpr[kS2], 0xFFFFA2B3u) << "sign-extended half";
    }
    expect_same(o[0], o[1]);
    EXPECT_EQ(t[0].exec, t[1].exec);
    EXPECT_EQ(t[0].tags, t[1].tags);

    // a misaligned load raises the fault from the general path, with nothing
    // of it done before
    for (const uint32_t op : {kLh, kLhu, kLw}) {
        SCOPED_TRACE(op);
        const std::vector<uint32_t> fault = {lui(kT3, 0x8011), addiu(kT5, 0, 1), load(op, kT4, 1, kT3),
                                             addiu(kT5, 0, 2), jr(kRa), 0};
        Outcome f[2];
        for (int general = 0; general < 2; ++general) {
            put(fault);
            f[general] = run(kCode, 0, 0, general != 0);
        }
        expect_same(f[0], f[1]);
        EXPECT_NE(f[0].cpu.pc, kReturnPc) << "the fault left the sequence";
    }
}

// Word loads in warm blocks whose step and wait join the owed run of the
// register-only steps before them, against the general path: a run on the
// free cycles of an earlier load's entry (which the load then clears), a
// load based on that entry's register, and a run from the empty batch the
// multiply/divide unit leaves, whose steps charged nothing yet.
TEST(InterpFast, LoadsJoiningOwedRunsMatchTheGeneralPath) {
    const std::vector<uint32_t> code = {
        lui(kT3, 0x8011),       // 0: t3 = kData
        addiu(kT2, 0, 3),       // 4: three passes
        sw(kT3, 12, kT3),       // 8: kData + 12 = kData
        sw(kT3, 4, kT3),        // 12: kData + 4 = kData
        lw(kT4, 12, kT3),       // 16: loop: t4 = kData
        addu(kT5, kT6, kT7),    // 20: the load's commit step
        addu(kT6, kT6, kT1),    // 24: a run on t4's free cycles
        lw(kT7, 4, kT3),        // 28: joins it
        addu(kT1, kT1, kT5),    // 32: the load's commit step
        addu(kS0, kS0, kT1),    // 36: a run on t7's free cycles
        lw(kT8, 8, kT7),        // 40: based on t7
        multu(kT9, kT8),        // 44: the load's commit step; the unit empties the batch
        addu(kV1, kV1, kT6),    // 48: a run on t8's free cycles
        lw(kT9, 0, kT3),        // 52: nothing charged in the run yet
        addiu(kT2, kT2, -1),    // 56
        bne(kT2, 0, -12),       // 60: back to +16
        addu(kV0, kV0, kT5),    // 64: (t4's entry as the last join left it)
        jr(kRa),                // 68
        0,                      // 72
    };
    Outcome o[2];
    for (int general = 0; general < 2; ++general) {
        SCOPED_TRACE(general ? "general path" : "fast path");
        put(code);
        o[general] = run(kCode, 0, 0, general != 0);
        EXPECT_EQ(o[general].cpu.pc, kReturnPc);
        EXPECT_EQ(o[general].cpu.gpr[kT7], kData);
    }
    expect_same(o[0], o[1]);
}

// Straight code longer than a block, across the end of a page: blocks cut
// at their length and at the page end go on where they stopped.
TEST(InterpFast, LongStraightRunsMatchTheGeneralPath) {
    constexpr uint32_t kAt = 0x80120FC0u; // 16 words before the end of its page
    dirty_ram_mark_executable_range(kAt & 0x1FFFFFFFu, 0x200);
    std::vector<uint32_t> code;
    for (uint32_t k = 0; k < 48; ++k) {
        const uint32_t reg = 8 + k % 8;
        code.push_back(k % 3 == 0 ? addiu(reg, reg, (int32_t)k + 1) : k % 3 == 1 ? addu(reg, reg, reg - 1) : sll(reg, reg, 1));
    }
    code.push_back(jr(kRa));
    code.push_back(0);
    Outcome o[2];
    for (int general = 0; general < 2; ++general) {
        for (size_t k = 0; k < code.size(); ++k) ram_set_word(kAt + 4 * (uint32_t)k, code[k]);
        o[general] = run(kAt, 0, 0, general != 0);
        EXPECT_EQ(o[general].cpu.pc, kReturnPc);
    }
    expect_same(o[0], o[1]);
    EXPECT_EQ(o[0].insns, 50u);
}

constexpr uint32_t kA1 = 5;

struct ChainCase {
    const char* what;
    uint32_t passes;    // a0
    uint32_t stop;      // the dispatcher's stop PC, or 0
    uint32_t unmask_at; // a0 of the pass that takes the fall-through and stores I_MASK, or 0
    bool irq;           // line 0 pending and enabled but for I_MASK
};

// A loop on one dirty page goes from block to block without the dispatch
// loop's round trip; against the general path, with the same registers,
// timing state, cycles, counts, quiet interrupt checks and host polls, where
// a branch lands on the dispatcher's stop PC, where the dispatcher's
// debug-server poll falls on a branch, over 1.5 M instructions across
// device events and host polls, and where a pass unmasks a pending
// interrupt (taken at the next branch, as the general path takes it).
TEST(InterpFast, ChainedBlocksMatchTheGeneralPath) {
    PsxDiagHooks row = *psx_diag_hooks_neutral();
    row.debug_server_poll = count_debug_poll;
    psx_diag_hooks_set(&row);
    const std::vector<uint32_t> code = {
        lui(kT1, 0x1F80),      // 0: t1 = I/O
        addiu(kT0, 0, 1),      // 4: the mask that unmasks line 0
        addu(kT2, kA1, 0),     // 8: t2 = the unmasking pass
        addiu(kA0, kA0, -1),   // 12: loop (four instructions a pass)
        bne(kA0, kT2, 2),      // 16: to +28 except on the unmasking pass
        addu(kV0, kV0, kA0),   // 20
        sw(kT0, 0x1074, kT1),  // 24: I_MASK
        bne(kA0, 0, -5),       // 28: back to +12
        addiu(kV1, kV1, 1),    // 32
        jr(kRa),               // 36
        0,                     // 40
    };
    const ChainCase cases[] = {
        {"short loop", 40, 0, 0, false},
        {"debug polls at every 4096th instruction", 3000, 0, 0, false},
        {"the stop PC on the loop", 50, kCode + 28, 0, false},
        {"the stop PC first reached by a later pass", 100, kCode + 24, 37, false},
        {"a long loop", 300000, 0, 0, false},
        {"an interrupt unmasked mid-loop", 100, 0, 37, true},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome o[2];
        uint64_t polls[2], ticks[2];
        for (int general = 0; general < 2; ++general) {
            put(code);
            // the handler acknowledges every line and returns to EPC
            interp_put_irq_handler();
            i_stat = c.irq ? 1u : 0u; // line 0 pending, masked
            i_mask = 0;
            // past the cool-down of an earlier exception, the same host poll phase
            psx_advance_cycles(1000000);
            psx_cyc_batch_flush();
            g_psx_irq_hot.fast_maintenance = (g_psx_irq_hot.fast_maintenance | 0x3FFFu) + 1 - 5000;
            const uint64_t p0 = s_debug_polls, t0 = psx_interrupt_fast_maintenance();
            o[general] = run(kCode, c.passes, c.unmask_at, general != 0, c.stop, c.irq ? 0x401u : 0u);
            polls[general] = s_debug_polls - p0;
            ticks[general] = psx_interrupt_fast_maintenance() - t0;
            i_stat = i_mask = 0;
        }
        expect_same(o[0], o[1]);
        EXPECT_EQ(o[0].cpu.cop0[PSX_COP0_EPC], o[1].cpu.cop0[PSX_COP0_EPC]);
        EXPECT_EQ(o[0].cpu.cop0[PSX_COP0_CAUSE], o[1].cpu.cop0[PSX_COP0_CAUSE]);
        EXPECT_EQ(polls[0], polls[1]);
        EXPECT_EQ(ticks[0], ticks[1]);
        EXPECT_GT(ticks[0], 0u);
    }
    psx_diag_hooks_reset();
}

// A device row that raises interrupt line 0 at its first event past
// s_raise_at cycles.
uint64_t s_raise_cycles = 0, s_raise_at = 0;
uint32_t raise_row_to_event() {
    return s_raise_cycles < s_raise_at ? (uint32_t)(s_raise_at - s_raise_cycles) : PSX_NO_EVENT;
}
void raise_row_advance(uint32_t cycles) {
    const bool before = s_raise_cycles < s_raise_at;
    s_raise_cycles += cycles;
    if (before && s_raise_cycles >= s_raise_at) i_stat |= 1u;
}

// A chained loop's quiet interrupt checks keep what they found of the
// interrupt state only while no device ran: a line a device raises mid-loop
// is taken at the next branch, as the general path takes it.
TEST(InterpFast, InterruptRaisedByADeviceMidChainIsTakenAtTheNextBranch) {
    constexpr uint32_t kRowAt = PSX_CLOCK_MAX_ROWS - 1;
    const PsxClockRow* const saved = psx_clock_row(kRowAt);
    static const PsxClockRow row = {"raise line 0", raise_row_to_event, nullptr, nullptr, raise_row_advance};
    const std::vector<uint32_t> code = {
        addiu(kA0, kA0, -1),  // 0: loop
        addu(kV1, kV1, kA0),  // 4
        bne(kA0, 0, -3),      // 8: back to +0
        addiu(kV0, kV0, 1),   // 12
        jr(kRa),              // 16
        0,                    // 20
    };
    for (uint64_t raise_at : {uint64_t{150}, uint64_t{1001}}) {
        SCOPED_TRACE(raise_at);
        Outcome o[2];
        uint64_t ticks[2];
        for (int general = 0; general < 2; ++general) {
            put(code);
            interp_put_irq_handler();
            i_stat = 0;
            i_mask = 1;
            psx_advance_cycles(1000000); // past the cool-down of an earlier exception
            psx_cyc_batch_flush();
            s_raise_cycles = 0;
            s_raise_at = raise_at;
            ASSERT_EQ(psx_clock_set_row(kRowAt, &row), 1);
            psx_devices_service_to_now(); // the deadline sees the row
            const uint64_t t0 = psx_interrupt_fast_maintenance();
            o[general] = run(kCode, 400, 0, general != 0, 0, 0x401u);
            ticks[general] = psx_interrupt_fast_maintenance() - t0;
            psx_clock_set_row(kRowAt, saved);
            i_stat = i_mask = 0;
        }
        expect_same(o[0], o[1]);
        EXPECT_EQ(o[0].cpu.cop0[PSX_COP0_EPC], o[1].cpu.cop0[PSX_COP0_EPC]);
        EXPECT_NE(o[0].cpu.cop0[PSX_COP0_EPC], 0u) << "the interrupt was taken";
        EXPECT_EQ(ticks[0], ticks[1]);
    }
}

// A loop of one block chained back to itself keeps the block's limits from
// pass to pass but for the instruction budget: the guard cuts the pass that
// reaches it short (three steps a pass, a delay slot counted with its
// branch, so it falls inside one), as the general path stops there.
TEST(InterpFast, SelfChainedBlockStopsAtTheInstructionGuard) {
    put({
        addiu(kA0, kA0, -1),  // 0: loop
        addiu(kV1, kV1, 1),   // 4
        bne(kA0, 0, -3),      // 8: back to +0
        addu(kV0, kV0, kA0),  // 12
        jr(kRa),              // 16
        0,                    // 20
    });
    Outcome o[2];
    for (int general = 0; general < 2; ++general) o[general] = run(kCode, 400000, 0, general != 0);
    expect_same(o[0], o[1]);
    EXPECT_EQ(o[0].cpu.pc, kCode + 4) << "the guard ended the run inside a pass";
}

// A device row that arms the bus's last-store tracker at its first event
// past s_arm_at cycles: a device service in the middle of a chained loop
// that changes what a plain store must do.
uint64_t s_row_cycles = 0, s_arm_at = 0;
uint32_t arm_row_to_event() { return s_row_cycles < s_arm_at ? (uint32_t)(s_arm_at - s_row_cycles) : PSX_NO_EVENT; }
void arm_row_advance(uint32_t cycles) {
    s_row_cycles += cycles;
    if (s_row_cycles >= s_arm_at) g_psx_track_last_store = 1;
}

// What the block runner keeps of the store path's state across passes ends
// at a device service: stores after the service that armed the tracker take
// the bus and are recorded, as the general path records them.
TEST(InterpFast, DeviceServiceMidChainEndsTheKeptStoreState) {
    constexpr uint32_t kRowAt = PSX_CLOCK_MAX_ROWS - 1;
    const PsxClockRow* const saved = psx_clock_row(kRowAt);
    static const PsxClockRow row = {"arm tracker", arm_row_to_event, nullptr, nullptr, arm_row_advance};
    put({
        lui(kT0, kData >> 16),  // 0: t0 = kData
        sw(kA0, 0, kT0),        // 4: loop
        addu(kV0, kV0, kA0),    // 8
        addu(kV1, kV1, kV0),    // 12
        addiu(kA0, kA0, -1),    // 16
        bne(kA0, 0, -5),        // 20: back to +4
        addu(kT1, kT1, kV1),    // 24
        jr(kRa),                // 28
        0,                      // 32
    });
    for (uint64_t arm_at : {uint64_t{150}, uint64_t{1001}}) {
        SCOPED_TRACE(arm_at);
        Outcome o[2];
        uint32_t addr[2], val[2];
        for (int general = 0; general < 2; ++general) {
            g_psx_track_last_store = 0;
            g_guest_last_store_addr = g_guest_last_store_val = 0;
            s_row_cycles = 0;
            s_arm_at = arm_at;
            ASSERT_EQ(psx_clock_set_row(kRowAt, &row), 1);
            psx_devices_service_to_now(); // the deadline sees the row
            o[general] = run(kCode, 400, 0, general != 0);
            psx_clock_set_row(kRowAt, saved);
            addr[general] = g_guest_last_store_addr;
            val[general] = g_guest_last_store_val;
            EXPECT_EQ(g_psx_track_last_store, 1) << "the row's event came during the loop";
            g_psx_track_last_store = 0;
        }
        expect_same(o[0], o[1]);
        EXPECT_EQ(val[0], 1u) << "the last pass's store was recorded";
        EXPECT_EQ(addr[0], addr[1]);
        EXPECT_EQ(val[0], val[1]);
    }
}

// A device row that, at its first event past s_arm_at cycles, rewrites the
// word at s_new_at behind the bus, as a transfer into RAM that nothing
// tracks would.
uint32_t s_new_at = 0, s_new_word = 0;
void rewrite_row_advance(uint32_t cycles) {
    const bool before = s_row_cycles < s_arm_at;
    s_row_cycles += cycles;
    if (before && s_row_cycles >= s_arm_at) ram_set_word(s_new_at, s_new_word);
}

// Blocks that run warm compare their words with RAM where they start and
// after anything that may have written RAM, not before each instruction: a
// word in the middle of a warm block rewritten behind the bus by a device
// service inside a chained loop (in a block chained to itself, in the next
// block of a chain) or between two runs over a warm cache must run as the
// general path runs it, from the next fetch on.
TEST(InterpFast, WarmBlocksSeeTheirCodeRewrittenBehindTheBus) {
    constexpr uint32_t kRowAt = PSX_CLOCK_MAX_ROWS - 1;
    const PsxClockRow* const saved = psx_clock_row(kRowAt);
    static const PsxClockRow row = {"rewrite code", arm_row_to_event, nullptr, nullptr, rewrite_row_advance};
    const uint32_t old_word = addiu(kV1, kV1, 1), new_word = addiu(kV1, kV1, 0x100);
    const std::vector<uint32_t> self_loop = {
        addiu(kT2, 0, 0),      // 0
        addiu(kA0, kA0, -1),   // 4: loop, one block
        old_word,              // 8: rewritten
        addu(kT1, kT1, kV1),   // 12
        bne(kA0, 0, -4),       // 16: back to +4
        addu(kV0, kV0, kA0),   // 20
        jr(kRa),               // 24
        0,                     // 28
    };
    const std::vector<uint32_t> two_blocks = {
        addiu(kT2, 0, 0),         // 0
        addiu(kA0, kA0, -1),      // 4: loop, first block
        beq(0, 0, 2),             // 8: to +20
        addu(kV0, kV0, kA0),      // 12
        addiu(kS0, kS0, 0x100),   // 16: skipped
        addiu(kT2, kT2, 1),       // 20: second block
        old_word,                 // 24: rewritten
        addu(kT1, kT1, kV1),      // 28
        bne(kA0, 0, -8),          // 32: back to +4
        0,                        // 36
        jr(kRa),                  // 40
        0,                        // 44
    };
    struct RewriteCase {
        const char* what;
        const std::vector<uint32_t>* code;
        uint32_t at;         // offset of the rewritten word
        uint64_t arm_at;     // device event; 0: between two runs instead
    };
    const RewriteCase cases[] = {
        {"a block chained to itself, early", &self_loop, 8, 150},
        {"a block chained to itself, late", &self_loop, 8, 1001},
        {"the next block of a chain", &two_blocks, 24, 150},
        {"the next block of a chain, late", &two_blocks, 24, 1001},
        {"between runs, a block chained to itself", &self_loop, 8, 0},
        {"between runs, the next block of a chain", &two_blocks, 24, 0},
    };
    constexpr uint32_t kPasses = 200;
    for (const RewriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome o[2];
        for (int general = 0; general < 2; ++general) {
            put(*c.code);
            s_new_at = kCode + c.at;
            s_new_word = new_word;
            if (c.arm_at == 0) {
                // a first run leaves the blocks decoded, marked and cached
                run(kCode, kPasses, 0, general != 0);
                ram_set_word(s_new_at, s_new_word);
                o[general] = run(kCode, kPasses, 0, general != 0, 0, 0, true);
            } else {
                s_arm_at = ~uint64_t{0};
                ASSERT_EQ(psx_clock_set_row(kRowAt, &row), 1);
                psx_devices_service_to_now(); // the cycles before the row go by
                s_row_cycles = 0;
                s_arm_at = c.arm_at;
                psx_devices_service_to_now(); // the deadline sees the event
                o[general] = run(kCode, kPasses, 0, general != 0);
                psx_clock_set_row(kRowAt, saved);
                EXPECT_GE(s_row_cycles, c.arm_at) << "the row's event came during the loop";
            }
            EXPECT_EQ(o[general].cpu.pc, kReturnPc);
        }
        expect_same(o[0], o[1]);
        EXPECT_GT(o[0].cpu.gpr[kV1], kPasses) << "the rewritten word ran";
        if (c.arm_at != 0) EXPECT_LT(o[0].cpu.gpr[kV1], kPasses * 0x100u) << "the old word ran first";
    }
}

// A warm block runs to its end kind without counting its instructions, so
// a block cut by the caller's limits must run cold up to the cut: the stop
// PC in the middle of a block that ran before over a warm cache, and the
// instruction guard falling inside a block chained to itself (blocks of
// three lengths, so it falls at several places in a pass), end where the
// general path ends.
TEST(InterpFast, WarmBlocksCutByTheCallersLimitsEndAtTheCut) {
    for (uint32_t extra = 0; extra < 3; ++extra) {
        SCOPED_TRACE(extra);
        std::vector<uint32_t> code = {
            addiu(kA0, kA0, -1),  // 0: loop
            addiu(kV1, kV1, 1),   // 4
            addu(kT1, kT1, kV1),  // 8
            addu(kT2, kT2, kT1),  // 12
        };
        for (uint32_t k = 0; k < extra; ++k) code.push_back(addiu(kT0, kT0, 3));
        code.push_back(bne(kA0, 0, -(int32_t)code.size() - 1)); // back to +0
        code.push_back(addu(kV0, kV0, kA0));
        code.push_back(jr(kRa));
        code.push_back(0);
        for (const bool at_stop : {true, false}) {
            SCOPED_TRACE(at_stop ? "the stop PC" : "the instruction guard");
            Outcome o[2];
            for (int general = 0; general < 2; ++general) {
                put(code);
                if (at_stop) {
                    run(kCode, 3, 0, general != 0); // decoded, marked and cached
                    o[general] = run(kCode, 3, 0, general != 0, kCode + 8, 0, true);
                } else {
                    o[general] = run(kCode, 400000, 0, general != 0);
                }
            }
            expect_same(o[0], o[1]);
            if (at_stop) EXPECT_EQ(o[0].cpu.pc, kCode + 8);
            else EXPECT_LT(o[0].cpu.pc, kCode + 4u * (uint32_t)(code.size() - 3)) << "the guard ended the run inside a pass";
        }
    }
}

constexpr uint32_t branch_i(uint32_t op, uint32_t rs, uint32_t rt, int32_t words) {
    return (op << 26) | (rs << 21) | (rt << 16) | ((uint32_t)words & 0xFFFFu);
}
constexpr uint32_t j_to(uint32_t target) { return (0x02u << 26) | ((target >> 2) & 0x3FFFFFFu); }

// Every kind of control transfer ending a warm block, taken and not taken
// over the passes of a loop whose blocks go on into each other, against the
// general path: the same registers, timing state, cycles and counts.
TEST(InterpFast, WarmBlockEndsOfEveryKindMatchTheGeneralPath) {
    const std::vector<uint32_t> code = {
        addiu(kT9, 0, 2),                 // 0
        addiu(kT8, 0, 1),                 // 4
        addiu(kA0, kA0, -1),              // 8: loop
        beq(kA0, kT9, 2),                 // 12: taken on one pass, to +24
        addiu(kV0, kV0, 1),               // 16
        addiu(kV1, kV1, 1),               // 20
        bne(kA0, kT8, 2),                 // 24: taken but on one pass, to +36
        addiu(kV0, kV0, 2),               // 28
        addiu(kV1, kV1, 2),               // 32
        branch_i(0x06, kA0, 0, 2),        // 36: blez, taken on the last pass, to +48
        addiu(kV0, kV0, 4),               // 40
        0,                                // 44
        branch_i(0x07, kA0, 0, 2),        // 48: bgtz, to +60
        addiu(kV0, kV0, 8),               // 52
        0,                                // 56
        addiu(kT0, kA0, -3),              // 60
        branch_i(0x01, kT0, 0, 2),        // 64: bltz, to +76
        addiu(kV0, kV0, 16),              // 68
        0,                                // 72
        branch_i(0x01, kT0, 1, 2),        // 76: bgez, to +88
        addiu(kV0, kV0, 32),              // 80
        0,                                // 84
        j_to(kCode + 100),                // 88
        addiu(kV1, kV1, 64),              // 92
        addiu(kV0, kV0, 128),             // 96: skipped
        lui(kT1, kCode >> 16),            // 100
        ori(kT1, kT1, (kCode + 120) & 0xFFFFu), // 104
        jr(kT1),                          // 108: to +120
        addiu(kV1, kV1, 128),             // 112
        addiu(kV0, kV0, 256),             // 116: skipped
        bne(kA0, 0, -29),                 // 120: back to +8
        0,                                // 124
        jr(kRa),                          // 128
        0,                                // 132
    };
    Outcome o[2];
    for (int general = 0; general < 2; ++general) {
        put(code);
        o[general] = run(kCode, 6, 0, general != 0);
        EXPECT_EQ(o[general].cpu.pc, kReturnPc);
    }
    expect_same(o[0], o[1]);
}

// The step after a load commits it and starts an owed run that takes the
// load's free cycles as its own: against the general path over warm passes,
// with the committing step reading the loaded register or not, and more
// register-only steps after it than the load has free cycles.
TEST(InterpFast, LoadCommitStepStartsAnOwedRun) {
    for (const uint32_t commit : {addu(kT5, kT6, kT7), addu(kT5, kT4, kT6)}) {
        SCOPED_TRACE(commit);
        const std::vector<uint32_t> code = {
            lui(kT3, 0x8011),     // 0: t3 = kData
            addiu(kT2, 0, 4),     // 4: four passes
            lw(kT4, 0, kT3),      // 8: loop
            commit,               // 12: commits the load
            addu(kT6, kT6, kT1),  // 16: steps on t4's free cycles
            addu(kT7, kT7, kT5),  // 20
            addu(kS0, kS0, kT6),  // 24
            addu(kS1, kS1, kT7),  // 28
            addu(kV1, kV1, kS0),  // 32
            addu(kV0, kV0, kS1),  // 36: past them
            addiu(kT2, kT2, -1),  // 40
            bne(kT2, 0, -10),     // 44: back to +8
            addu(kA0, kA0, kT4),  // 48
            jr(kRa),              // 52
            0,                    // 56
        };
        Outcome o[2];
        for (int general = 0; general < 2; ++general) {
            SCOPED_TRACE(general ? "general path" : "fast path");
            put(code);
            o[general] = run(kCode, 0, 0, general != 0);
            EXPECT_EQ(o[general].cpu.pc, kReturnPc);
            EXPECT_EQ(o[general].cpu.gpr[kA0], 4u * 0x8091A2B3u);
        }
        expect_same(o[0], o[1]);
    }
}

// A device row with an event every 37 cycles, counting the services.
uint64_t s_tick_cycles = 0, s_tick_services = 0;
uint32_t tick_row_to_event() { return 37u - (uint32_t)(s_tick_cycles % 37u); }
void tick_row_advance(uint32_t cycles) {
    s_tick_cycles += cycles;
    s_tick_services++;
}

// The code run from kCode with that row on the clock; services: how many
// events came during the run.
Outcome run_ticked(const std::vector<uint32_t>& code, bool general, uint64_t& services) {
    constexpr uint32_t kRowAt = PSX_CLOCK_MAX_ROWS - 1;
    const PsxClockRow* const saved = psx_clock_row(kRowAt);
    static const PsxClockRow row = {"ticker", tick_row_to_event, nullptr, nullptr, tick_row_advance};
    put(code);
    s_tick_cycles = 0;
    EXPECT_EQ(psx_clock_set_row(kRowAt, &row), 1);
    psx_devices_service_to_now(); // the deadline sees the row
    s_tick_services = 0;
    Outcome o = run(kCode, 0, 0, general);
    psx_clock_set_row(kRowAt, saved);
    services = s_tick_services;
    return o;
}

// The code on the fast and on the general path with that row's events,
// each path's outcome checked by check, and both outcomes the same.
template <class Check>
void expect_paths_agree(const std::vector<uint32_t>& code, uint64_t min_services, Check check) {
    Outcome o[2];
    for (int general = 0; general < 2; ++general) {
        SCOPED_TRACE(general ? "general path" : "fast path");
        uint64_t services = 0;
        o[general] = run_ticked(code, general != 0, services);
        EXPECT_GT(services, min_services) << "the row's events came during the loop";
        EXPECT_EQ(o[general].cpu.pc, kReturnPc);
        check(o[general]);
    }
    expect_same(o[0], o[1]);
}

// A load joined to an owed run, with two register-only instructions after
// it, runs on through its commit step inside the run: against the general
// path over forty warm passes with a device event every 37 cycles (the
// batch's room moves from pass to pass, so some loads find no room for the
// commit step), with the commit step and the step after it reading the
// loaded register or not, steps on the load's free cycles past their count,
// joins on an earlier load's free cycles (whose entry the load clears)
// committed inside the run or by a step of its own, and a load with one
// such step after it.
TEST(InterpFast, LoadsCommittingInsideOwedRunsMatchTheGeneralPath) {
    constexpr uint32_t kA2 = 6;
    for (const uint32_t commit : {addu(kT5, kT6, kT7), addu(kT5, kT4, kT6)}) {
        for (const uint32_t after : {addu(kT6, kT6, kT1), addu(kT6, kT4, kT1)}) {
            SCOPED_TRACE(testing::Message() << commit << " " << after);
            const std::vector<uint32_t> code = {
                lui(kT3, 0x8011),     // 0: t3 = kData
                addiu(kT2, 0, 40),    // 4: forty passes
                addu(kT7, kT7, kT2),  // 8: loop: a run
                addu(kS0, kS0, kT7),  // 12
                lw(kT4, 0, kT3),      // 16: joins it
                commit,               // 20: its commit step
                after,                // 24
                addu(kT7, kT7, kT5),  // 28: on t4's free cycles
                lw(kT8, 4, kT3),      // 32: joins on them
                addu(kS1, kS1, kT8),  // 36: its commit step reads t8
                addu(kV1, kV1, kS0),  // 40
                addu(kV0, kV0, kS1),  // 44
                addu(kS0, kS0, kT6),  // 48
                addu(kS1, kS1, kT7),  // 52
                addu(kA2, kA2, kV0),  // 56: past t8's free cycles
                lw(kT9, 8, kT3),      // 60
                sw(kT7, 12, kT3),     // 64: commits t9 by a step of its own
                addu(kA0, kA0, kT7),  // 68: a run on t9's free cycles (t9 read no more)
                lw(kT4, 0, kT3),      // 72: joins on them
                addu(kV1, kV1, kT4),  // 76
                addu(kS0, kS0, kV1),  // 80
                lw(kT8, 4, kT3),      // 84: one register-only step after it
                addiu(kT2, kT2, -1),  // 88
                bne(kT2, 0, -22),     // 92: back to +8
                addu(kA1, kA1, kT4),  // 96
                jr(kRa),              // 100
                0,                    // 104
            };
            expect_paths_agree(code, 40u, [](const Outcome& r) {
                EXPECT_EQ(r.cpu.gpr[kA1], 40u * 0x8091A2B3u);
                EXPECT_EQ(r.cpu.gpr[kT9], 3u * 0x8091A2B3u);
            });
        }
    }
}

// An owed run goes on across a chained branch into the next block, with the
// room of the batch the branch's interrupt check emptied: against the
// general path over forty passes with a device event every 37 cycles (so
// some branches leave no room), with a load's free cycles reaching past the
// branch into the same block again or into another block, and the first
// step after the branch reading the loaded register or not.
TEST(InterpFast, OwedRunsGoOnAcrossChainedBranches) {
    for (const uint32_t first : {addu(kV0, kV0, kT2), addu(kV0, kV0, kT4)}) {
        SCOPED_TRACE(first);
        const std::vector<uint32_t> code = {
            lui(kT3, 0x8011),     // 0: t3 = kData
            addiu(kT2, 0, 40),    // 4: forty passes
            first,                // 8: loop: on t4's free cycles after the first pass
            addu(kV1, kV1, kV0),  // 12
            lw(kT4, 0, kT3),      // 16
            addu(kT5, kT5, kT2),  // 20: its commit step
            addiu(kT2, kT2, -1),  // 24
            bne(kT2, kT6, 2),     // 28: to +40 on odd passes (t6 = t2 + 1 there)
            addu(kT6, kT2, 0),    // 32: t6 = t2
            bne(kT2, 0, -8),      // 36: back to +8
            addiu(kT6, kT6, -1),  // 40: another block, on the same free cycles
            bne(kT2, 0, -10),     // 44: back to +8
            addu(kS0, kS0, kT5),  // 48
            jr(kRa),              // 52
            0,                    // 56
        };
        expect_paths_agree(code, 20u, [](const Outcome& r) {
            EXPECT_EQ(r.cpu.gpr[kT2], 0u);
        });
    }
}

// Multiply results read from a warm block: MFLO/MFHI waiting for the unit
// (ready some cycles on, or one cycle on: the unit's own rule), reading an
// idle unit, taking the wait from a load's free cycles (its own register the
// consumed entry or not), after an owed run was charged or with the batch
// empty, and the run it starts for the next step taken on by a register-only
// step, a load, a store, the block's branch, another read and a multiply, or
// by more steps than the batch has room for.
// Against the general path over forty passes with a device event every 37
// cycles, the loop shifted by zero to four cycles so the events fall on
// every read (a read whose step or wait reaches an event, or that leaves no
// room for a run, takes the full path).
TEST(InterpFast, MultiplyResultReadsMatchTheGeneralPath) {
    constexpr uint32_t kA2 = 6, kA3 = 7;
    const auto mfhi = [](uint32_t rd) { return (rd << 11) | 0x10u; };
    const auto mult = [](uint32_t rs, uint32_t rt) { return (rs << 21) | (rt << 16) | 0x18u; };
    for (uint32_t shift = 0; shift < 5; ++shift) {
        SCOPED_TRACE(shift);
        std::vector<uint32_t> code = {
            lui(kT3, 0x8011),      // t3 = kData
            addiu(kT2, 0, 40),     // forty passes
            lui(kA2, 0x0001),      // a2: a 10-cycle multiplier
            lui(kA3, 0x7FFF),      // a3: a 14-cycle one
            addiu(kT1, 0, 3),      // t1: a 7-cycle one
        };
        const size_t loop = code.size();
        for (uint32_t k = 0; k < shift; ++k) code.push_back(addu(kS2, kS2, kT2)); // the shift
        std::vector<uint32_t> body = {
            multu(kT1, kT2),       // ready 7 cycles on
            mflo(kT5),             // waits, the batch empty; a multiply takes the run
            multu(kA2, kT2),       // 10 cycles
            addu(kV0, kV0, kT5),   //
            addu(kS0, kS0, kT2),   //
            addu(kS1, kS1, kS0),   // an owed run before the read
            mfhi(kT6),             // waits; a load takes the run
            lw(kT4, 0, kT3),       //
            addu(kV1, kV1, kT4),   // t4 the consumed entry, with free cycles
            mult(kA3, kT2),        // 14 cycles, on a free cycle
            mflo(kT7),             // its wait on the free cycles; a store takes the run
            sw(kT7, 16, kT3),      //
            lw(kT8, 4, kT3),       //
            addu(kS0, kS0, kT1),   // t8 the consumed entry
            multu(kT1, kT1),       // on a free cycle
            mflo(kT8),             // the consumed entry's own register; a read takes the run
            mfhi(kT9),             //
            multu(kT2, kT1),       // 7 cycles
        };
        for (int k = 0; k < 5; ++k) body.push_back(addu(kS1, kS1, kT2));
        body.push_back(mflo(kA0)); // ready one cycle on
        body.push_back(multu(kT1, kT1));
        for (int k = 0; k < 8; ++k) body.push_back(addu(kS1, kS1, kT2));
        body.push_back(mfhi(kA1)); // the unit idle; a register-only step takes the run
        body.push_back(addu(kV0, kV0, kA1));
        body.push_back(lw(kT4, 8, kT3));
        body.push_back(addu(kS0, kS0, kT1)); // t4 the consumed entry
        body.push_back(mflo(kA1));           // the unit idle, on a free cycle
        for (int k = 0; k < 40; ++k) body.push_back(addu(kS1, kS1, kT2)); // a run past any room
        body.push_back(addiu(kT2, kT2, -1));
        body.push_back(multu(kT1, kT2));
        body.push_back(mflo(kS2)); // the branch takes the run
        code.insert(code.end(), body.begin(), body.end());
        code.push_back(bne(kT2, 0, -(int32_t)(code.size() - loop) - 1)); // back to the loop
        code.push_back(addu(kV0, kV0, kS2));
        code.push_back(jr(kRa));
        code.push_back(0);
        expect_paths_agree(code, 40u, [](const Outcome& r) {
            EXPECT_EQ(r.cpu.gpr[kT2], 0u);
        });
    }
}

// The owed run's flush clears the free cycles of every register its steps
// touched, eight counters at a time: against the clock's one-by-one clear,
// for masks in each group of eight registers, across groups, with r0's bit
// (ignored) and with every counter clear already.
TEST(InterpFast, OwedRunClearsTheCountersOfEveryRegisterItTouched) {
    const uint32_t masks[] = {0x1u, 0x6u, 0x1100u, 0x00FF0000u, 0x80000000u, 0x81818181u, 0xFFFFFFFFu, 0x00010200u};
    for (const bool clear : {false, true}) {
        for (const uint32_t mask : masks) {
            SCOPED_TRACE(mask);
            CPUState want, got;
            cpu_reset(want);
            for (uint32_t r = 0; r < 33; ++r) want.load_stall[r] = clear ? 0 : (uint8_t)(1 + r % 5);
            got = want;
            psx_cyc_clear_stalls(&want, mask);
            interp_clear_stalls(got.load_stall, mask);
            EXPECT_EQ(0, memcmp(want.load_stall, got.load_stall, sizeof want.load_stall));
        }
    }
}

} // namespace

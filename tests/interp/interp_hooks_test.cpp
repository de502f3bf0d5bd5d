// Hook points of the interpreter: the test installs rows standing in for the
// widescreen engine, the mod runtime and the precision layer with hooks
// whose answers each test sets, and checks when the interpreter consults
// them and what it does with their answers.
#include <string.h>

#include <gtest/gtest.h>

#include "interp_support.h"
#include "core/cop2_hooks.h"
#include "interp/interp_deps.h"
#include "interp/interp_pc_hooks.h"
#include "interp/mod_interp_hooks.h"
#include "overlay/overlay_services.h"
#include "interp/ws_interp_hooks.h"

namespace {
uint32_t s_keep_pc = 0;
int32_t s_margin = 0;
uint32_t s_backdrop_pc = 0;
int32_t s_backdrop_kind = 0;
uint32_t s_backdrop_notes = 0;
uint32_t s_backdrop_in = 0;
uint32_t s_odd_address_pc = 0;
uint32_t s_patch_pc = 0;
uint32_t s_load_addr = 0, s_load_value = 0, s_load_calls = 0;

// The stand-ins, entered in copies of the neutral rows.
int32_t keep_site(uint32_t pc) { return pc == s_keep_pc; }
int32_t x_margin(void) { return s_margin; }
int32_t backdrop_preload(void) { return s_backdrop_pc != 0; }
// The parameter is written for each PC, matching or not, while the kind is returned just for the
// armed site. The query carries a physical PC, so the site's segment bits are masked off first: a
// site at 0x8010xxxx is compared as 0x0010xxxx.
int32_t backdrop_kind_at(const uint32_t*, uint32_t, uint32_t, uint32_t physical_pc, int16_t* parameter) {
    *parameter = 3;
    return physical_pc == (s_backdrop_pc & 0x1FFFFFFFu) ? s_backdrop_kind : 0;
}
// Packs its inputs into the answer so one register check shows what arrived: wide 1 and parameter
// 3 give 0xB0000000 | 0x100 | 3 = 0xB0000103. The incoming sum is kept in s_backdrop_in, because
// the answer does not contain it.
uint32_t backdrop_value(uint32_t value, int32_t wide, int32_t parameter) {
    s_backdrop_in = value;
    return 0xB0000000u | ((uint32_t)wide << 8) | (uint32_t)parameter;
}
// The title's loop state as the last note saw it.
struct BackdropNote {
    int32_t count_low;
    uint32_t flag_byte, table, cursor;
} s_backdrop_note;
void backdrop_ring_note(uint32_t, int32_t, int32_t, uint32_t, uint32_t, int32_t count_low, uint32_t,
                        uint32_t flag_byte, uint32_t table, uint32_t cursor) {
    s_backdrop_notes++;
    s_backdrop_note = {count_low, flag_byte, table, cursor};
}
// One byte is enough to turn an aligned halfword address into a misaligned one, so the alignment
// check shows which of the two addresses it was given.
uint32_t memory_address(CPUState*, uint32_t pc, uint32_t, uint32_t address) {
    return pc == s_odd_address_pc ? address + 1 : address;
}
// Swaps just the low 16 bits, the immediate field, so opcode and registers stay those of the
// assembled instruction and the result can differ only by the number loaded.
uint32_t immediate_patch(uint32_t pc, uint32_t word) {
    return pc == s_patch_pc ? (word & 0xFFFF0000u) | 99u : word;
}
void precision_load(CPUState*, uint32_t, uint32_t address, uint32_t value) {
    s_load_calls++;
    s_load_addr = address;
    s_load_value = value;
}

// Each row starts as a copy of the neutral one, so a hook the tests do not override keeps its
// neutral answer. The rows are static, so the pointers handed to the setters remain valid after
// this function returns, and the lambdas fill them once however many tests run.
void install_stand_ins() {
    static PsxWsInterpHooks ws = [] {
        PsxWsInterpHooks r = *psx_ws_interp_hooks_neutral();
        r.is_cull_branch_keep_site = keep_site;
        r.x_margin = x_margin;
        r.backdrop_preload = backdrop_preload;
        r.backdrop_kind_at = backdrop_kind_at;
        r.backdrop_value = backdrop_value;
        r.backdrop_ring_note = backdrop_ring_note;
        return r;
    }();
    static PsxModInterpHooks mod = [] {
        PsxModInterpHooks r = *psx_mod_interp_hooks_neutral();
        r.memory_address = memory_address;
        r.immediate_patch = immediate_patch;
        return r;
    }();
    static PsxPrecisionHooks precision = [] {
        PsxPrecisionHooks r = *psx_pgxp_hooks_neutral();
        r.load = precision_load;
        return r;
    }();
    psx_ws_interp_hooks_set(&ws);
    psx_mod_interp_hooks_set(&mod);
    psx_pgxp_hooks_set(&precision);
}

} // namespace

namespace {

class InterpHooks : public ::testing::Test {
protected:
    // Installing the rows is not enough: the widescreen and precision hooks also have live
    // switches, turned on here last. The two mod switches stay off, and a test that needs one
    // turns it on itself.
    void SetUp() override {
        interp_test_reset();
        install_stand_ins();
        cpu_reset(cpu);
        s = snippet_load("hooks");
        psx_ws_interp_live_set(1);
        g_psx_pgxp_hooks_live = 1;
    }
    void TearDown() override {
        s_keep_pc = s_backdrop_pc = s_odd_address_pc = s_patch_pc = 0;
        s_margin = 0;
        g_psx_mod_instruction_hooks = 0;
        g_psx_mod_immediate_live = 0;
        psx_ws_interp_live_set(0);
        psx_ws_interp_sites_clear();
        g_psx_pgxp_hooks_live = 0;
        psx_ws_interp_hooks_reset();
        psx_mod_interp_hooks_reset();
        psx_pgxp_hooks_set(nullptr);
    }
    // Runs a routine from its label through the dispatcher. The routine returns through r31, which
    // cpu_reset points at kReturnPc, so the CPU must have been reset since the last run.
    int32_t run(const char* routine) { return interp_dispatch(&cpu, s.at(routine), 0); }
    CPUState cpu;
    Snippet s;
};

// The routine leaves 2 in v0 when its branch is taken and 1 when it falls through. With a0 == a1
// the beq is taken, so the 1 seen under a margin of 16 can come only from the hook.
TEST_F(InterpHooks, KeepSiteTurnsATakenBranchIntoAFallThroughOnlyWithAMargin) {
    s_keep_pc = s.at("hk_beq");
    psx_ws_interp_sites_set(0, &s_keep_pc, 1);
    cpu.gpr[4] = cpu.gpr[5] = 3;
    s_margin = 0;
    ASSERT_EQ(run("hk_beq"), 1);
    EXPECT_EQ(cpu.gpr[2], 2u);
    // The list and the site stay registered for the second run, so the margin is the one input
    // that differs. The argument registers must be loaded again because the reset covers the whole
    // CPU state.
    cpu_reset(cpu);
    cpu.gpr[4] = cpu.gpr[5] = 3;
    s_margin = 16;
    ASSERT_EQ(run("hk_beq"), 1);
    EXPECT_EQ(cpu.gpr[2], 1u);
}

// The guest's own address, 0x80120000, is aligned, so without the hook the lh would load normally.
// The hook returns 0x80120001, and the interpreter must check that value and also report it as the
// bad address.
TEST_F(InterpHooks, RewrittenAddressDecidesTheAlignmentCheck) {
    g_psx_mod_instruction_hooks = 1;
    s_odd_address_pc = s.at("hk_lh");
    cpu.gpr[4] = 0x80120000u;
    ASSERT_EQ(run("hk_lh"), 1);
    // An address error on a load enters the general exception vector, puts the address in BadVaddr
    // (COP0 register 8) and sets exception code 4, which sits at bit 2 of Cause.
    EXPECT_EQ(cpu.pc, 0x80000080u);
    EXPECT_EQ(cpu.cop0[8], 0x80120001u);
    EXPECT_EQ(cpu.cop0[PSX_COP0_CAUSE], 4u << 2);
}

// The patch PC is set for both runs and only the live switch changes. The assembled immediate 1 is
// therefore seen first, and the patched 99 after the switch is on.
TEST_F(InterpHooks, ImmediatePatchReplacesTheExecutedWord) {
    s_patch_pc = s.at("hk_imm");
    ASSERT_EQ(run("hk_imm"), 1);
    EXPECT_EQ(cpu.gpr[2], 1u) << "patches apply only while they are live";
    g_psx_mod_immediate_live = 1;
    cpu_reset(cpu);
    ASSERT_EQ(run("hk_imm"), 1);
    EXPECT_EQ(cpu.gpr[2], 99u);
}

// At a backdrop site two things happen: the addiu result is replaced by the hook's value, and
// g_ws_backdrop_lo and g_ws_backdrop_hi may be set from the loop registers. An out-of-range count
// in r23 must stop the second but not the first.
TEST_F(InterpHooks, BackdropSiteReplacesTheSumAndLeavesTheWindowForAnOutOfRangeIndex) {
    s_backdrop_pc = s.at("hk_addiu");
    s_backdrop_kind = 2;
    psx_ws_interp_kinds_set(0, 1);
    // Marker values that no table address here could produce, so an unwanted write to the window
    // is visible.
    g_ws_backdrop_lo = 0x1111;
    g_ws_backdrop_hi = 0x2222;
    const uint32_t notes = s_backdrop_notes;
    // 0 and 257 are both refused as counts. The sum is still 0x100 + 4 = 0x104 on the way into the
    // hook, and the note is still made for each run.
    for (uint32_t r23 : {0u, 257u}) {
        cpu_reset(cpu);
        cpu.gpr[4] = 0x100;
        cpu.gpr[23] = r23;
        cpu.gpr[16] = cpu.gpr[20] = 0x80120000u;
        ASSERT_EQ(run("hk_addiu"), 1);
        EXPECT_EQ(cpu.gpr[2], 0xB0000103u) << "wide flag and parameter reach the value";
        EXPECT_EQ(s_backdrop_in, 0x104u);
    }
    // The counter runs on across tests, hence the comparison with the value saved before the loop.
    EXPECT_EQ(s_backdrop_notes, notes + 2);
    EXPECT_EQ(g_ws_backdrop_lo, 0x1111u);
    EXPECT_EQ(g_ws_backdrop_hi, 0x2222u);

    cpu_reset(cpu);
    cpu.gpr[4] = 0x100;
    // Read as a full word this would be 131071. The low half 0xFFFF taken as signed is -1, which
    // is also out of range, so the window stays as it was.
    cpu.gpr[23] = 0x1FFFFu; // the count is the signed low half
    ASSERT_EQ(run("hk_addiu"), 1);
    EXPECT_EQ(s_backdrop_note.count_low, -1);
    EXPECT_EQ(g_ws_backdrop_hi, 0x2222u);

    cpu_reset(cpu);
    cpu.gpr[4] = 0x100;
    cpu.gpr[23] = 2;
    cpu.gpr[16] = 0x80120010u;
    cpu.gpr[20] = 0x80120000u;
    // A count of 2 selects the word at table + 2 * 4, and its 0x40 goes into the upper bound:
    // 0x80120000 + 0x400 + 0x40 = 0x80120440. The cursor in r16 is kept apart from the table in
    // r20 so that the note shows which register feeds which field.
    ram_set_word(0x80120000u + 8, 0x40);
    ram_set_word(0x80120010u, 0xAB000000u);
    ASSERT_EQ(run("hk_addiu"), 1);
    EXPECT_EQ(g_ws_backdrop_lo, 0x80120000u);
    EXPECT_EQ(g_ws_backdrop_hi, 0x80120000u + 0x400u + 0x40u);
    EXPECT_EQ(s_backdrop_note.count_low, 2);
    EXPECT_EQ(s_backdrop_note.flag_byte, 0xABu) << "byte 3 of the cursor's word";
    EXPECT_EQ(s_backdrop_note.table, 0x80120000u);
    EXPECT_EQ(s_backdrop_note.cursor, 0x80120010u);
    // TearDown does not touch this flag, so it is cleared by hand after a run that sets the
    // window.
    g_ws_bd_from_interp = 0;
}

// The base is 0x80120000 and the word lies 8 bytes further on, so the hook must be given the
// effective address and not the base register.
TEST_F(InterpHooks, PrecisionLoadHookSeesAddressAndValue) {
    ram_set_word(0x80120008u, 0x600DF00Du);
    cpu.gpr[4] = 0x80120000u;
    const uint32_t calls = s_load_calls;
    ASSERT_EQ(run("hk_load"), 1);
    EXPECT_EQ(s_load_calls, calls + 1);
    EXPECT_EQ(s_load_addr, 0x80120008u);
    EXPECT_EQ(s_load_value, 0x600DF00Du);
}

// The PC hook itself, with an owner slot of the test's own.
constexpr uint32_t kOwner = 2;
// Mostly a record of the calls, but pre_takes and post_xor are inputs that steer the two hooks. A
// zeroed log makes both hooks pure observers: pre declines, and an XOR with 0 leaves the result
// alone.
struct PcHookLog {
    uint32_t pre_calls, post_calls, post_pc, post_result, post_vs;
    bool pre_takes;
    uint32_t post_xor;
} s_pc;
// Returning 0 lets the interpreter execute the instruction. Returning 1 claims it as done, so the
// hook must already have written any result, here 0x77 in v0.
int32_t pc_pre(CPUState* cpu, uint32_t, uint32_t) {
    s_pc.pre_calls++;
    if (!s_pc.pre_takes) return 0;
    cpu->gpr[2] = 0x77;
    return 1;
}
// The result is logged before the XOR, so a test can check the instruction's own value and the
// replaced one separately.
uint32_t pc_post(CPUState*, uint32_t pc, uint32_t, uint32_t vs, uint32_t, uint32_t result) {
    s_pc.post_calls++;
    s_pc.post_pc = pc;
    s_pc.post_vs = vs;
    s_pc.post_result = result;
    return result ^ s_pc.post_xor;
}
const InterpPcHookRow kPcRow = {pc_pre, pc_post};

class InterpPcHooks : public InterpHooks {
protected:
    // The base SetUp must come first: it loads the snippet and switches the precision hooks on,
    // and the next line has to undo that switch.
    void SetUp() override {
        InterpHooks::SetUp();
        g_psx_pgxp_hooks_live = 0; // the fast path in play: hooked rows must leave it
        s_pc = PcHookLog{};
        interp_pc_hooks_row_set(kOwner, &kPcRow);
    }
    // Both calls are needed. Removing the row leaves the registered PCs and kinds in place, and
    // they would take effect again as soon as a row was set for this owner.
    void TearDown() override {
        interp_pc_hooks_row_set(kOwner, nullptr);
        interp_pc_hooks_clear(kOwner);
        InterpHooks::TearDown();
    }
    // Uses list 0 each time, so a second call replaces the earlier address and does not add to it.
    void hook(const char* routine) {
        const uint32_t pc = s.at(routine);
        interp_pc_hooks_list_set(kOwner, 0, &pc, 1);
    }
    // Resets the CPU before each run, so calls do not depend on one another. It uses EXPECT
    // because a fatal ASSERT needs a function returning void.
    uint32_t v0(const char* routine, uint32_t a0, uint32_t a1 = 0) {
        cpu_reset(cpu);
        cpu.gpr[4] = a0;
        cpu.gpr[5] = a1;
        EXPECT_EQ(run(routine), 1);
        return cpu.gpr[2];
    }
};

// A row alone arms nothing; the first registered PC does. At that PC the result 0x104 becomes
// 0x104 ^ 0x1000 = 0x1104, while hk_imm, run with the same row installed, keeps its 1.
TEST_F(InterpPcHooks, PostChangesTheResultOnlyAtTheHookedPc) {
    EXPECT_EQ(g_interp_pc_hooks_armed, 0u);
    hook("hk_addiu");
    EXPECT_EQ(g_interp_pc_hooks_armed, 1u);
    s_pc.post_xor = 0x1000;
    EXPECT_EQ(v0("hk_imm", 0), 1u) << "an unhooked PC runs as the instruction set says";
    EXPECT_EQ(s_pc.pre_calls + s_pc.post_calls, 0u);
    EXPECT_EQ(v0("hk_addiu", 0x100), 0x1104u);
    EXPECT_EQ(s_pc.pre_calls, 1u) << "the jr and its slot after it are not hooked";
    EXPECT_EQ(s_pc.post_calls, 1u);
    EXPECT_EQ(s_pc.post_pc, s.at("hk_addiu"));
    EXPECT_EQ(s_pc.post_vs, 0x100u);
    EXPECT_EQ(s_pc.post_result, 0x104u) << "the hook sees the instruction's own result";
}

// The XOR is set on purpose although it must not be applied: had post run after pre took the
// instruction, the value would be 0x1077 and not 0x77.
TEST_F(InterpPcHooks, PreCarriesTheInstructionOutAndNoPostFollows) {
    hook("hk_addiu");
    s_pc.pre_takes = true;
    s_pc.post_xor = 0x1000;
    EXPECT_EQ(v0("hk_addiu", 0x100), 0x77u);
    EXPECT_EQ(s_pc.pre_calls, 1u);
    EXPECT_EQ(s_pc.post_calls, 0u);
}

// For a branch the result passed to post is the condition, 1 for taken. XOR with 1 inverts it:
// equal operands now fall through (v0 = 1) and unequal ones branch (v0 = 2). The log still shows
// the original 0 in the last case.
TEST_F(InterpPcHooks, PostDecidesWhetherABranchIsTaken) {
    hook("hk_beq");
    EXPECT_EQ(v0("hk_beq", 3, 3), 2u);
    EXPECT_EQ(s_pc.post_result, 1u);
    s_pc.post_xor = 1;
    EXPECT_EQ(v0("hk_beq", 3, 3), 1u);
    EXPECT_EQ(v0("hk_beq", 3, 4), 2u);
    EXPECT_EQ(s_pc.post_result, 0u);
}

// For a load the result is the word read from memory: 0x600DF00D ^ 0xFF = 0x600DF0F2. The log
// proves that RAM delivered the unmodified word.
TEST_F(InterpPcHooks, PostChangesALoadedValue) {
    ram_set_word(0x80120008u, 0x600DF00Du);
    hook("hk_load");
    s_pc.post_xor = 0xFFu;
    EXPECT_EQ(v0("hk_load", 0x80120000u), 0x600DF0F2u);
    EXPECT_EQ(s_pc.post_result, 0x600DF00Du);
}

TEST_F(InterpPcHooks, AnAddressInAnotherSegmentNamesTheSameCode) {
    // The same physical address seen through the uncached segment. The routine still runs at its
    // link address, so the hook fires only if both are reduced to the physical address.
    const uint32_t kseg1 = (s.at("hk_addiu") & 0x1FFFFFFFu) | 0xA0000000u;
    interp_pc_hooks_list_set(kOwner, 5, &kseg1, 1);
    s_pc.post_xor = 0x1000;
    EXPECT_EQ(v0("hk_addiu", 0x100), 0x1104u);
}

TEST_F(InterpPcHooks, KindsHookEveryPcOfTheirInstruction) {
    // Bit n of the first mask selects primary opcode n, and ADDIU is opcode 9. No PC is listed, so
    // each match below comes from the kind.
    interp_pc_hooks_kinds_set(kOwner, 1ull << 9, 0);  // ADDIU
    s_pc.post_xor = 0x1000;
    EXPECT_EQ(v0("hk_imm", 0), 0x1001u);
    EXPECT_EQ(v0("hk_addiu", 0x100), 0x1104u);
    EXPECT_EQ(v0("hk_beq", 3, 3), 0x1002u) << "the branch is not of the kind, the addiu it reaches is";
    EXPECT_EQ(s_pc.post_calls, 3u);
}

// The address is registered twice over, by list and by kind, yet post must run once per execution:
// two XORs with 0x1000 would cancel out and give 0x104 again.
TEST_F(InterpPcHooks, ClearedOrRowlessRegistrationsLeaveNoHook) {
    hook("hk_addiu");
    interp_pc_hooks_kinds_set(kOwner, 1ull << 9, 0);
    s_pc.post_xor = 0x1000;
    interp_pc_hooks_row_set(kOwner, nullptr);
    EXPECT_EQ(g_interp_pc_hooks_armed, 0u) << "registrations without a row arm nothing";
    EXPECT_EQ(v0("hk_addiu", 0x100), 0x104u);
    // Putting the row back is enough to get the hook again, so the registrations outlived the row.
    interp_pc_hooks_row_set(kOwner, &kPcRow);
    EXPECT_EQ(v0("hk_addiu", 0x100), 0x1104u);
    // Unlike removing the row, this drops the list and the kinds while the row stays set. The
    // query with 9 << 26, a bare ADDIU word, shows that the kind is gone as well.
    interp_pc_hooks_clear(kOwner);
    EXPECT_EQ(g_interp_pc_hooks_armed, 0u);
    EXPECT_EQ(interp_pc_hooks_listed(kOwner, s.at("hk_addiu")), 0);
    EXPECT_EQ(interp_pc_hooks_at(s.at("hk_addiu"), 9u << 26), 0u) << "nor its kind";
    EXPECT_EQ(v0("hk_addiu", 0x100), 0x104u);
    EXPECT_EQ(s_pc.post_calls, 1u);
    // a list replaced by another keeps none of the old addresses
    hook("hk_addiu");
    hook("hk_imm");
    EXPECT_EQ(interp_pc_hooks_listed(kOwner, s.at("hk_addiu")), 0);
    EXPECT_EQ(interp_pc_hooks_listed(kOwner, s.at("hk_imm")), 1);
}

} // namespace

// The fallback dispatcher and calls out of interpreted code: nested calls
// into a host-function row of the dispatch tables, the call contract (bail),
// the recursion and instruction-count guards, the exception sentinel and
// targets that must not be interpreted.
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include "interp_support.h"
#include "interp/interp_deps.h"
#include "interp/interp_dispatch.h"
#include "interp/interp_overlay_hooks.h"
#include "interp/interp_state.h"
#include "overlay/overlay_services.h"

namespace {

// A BIOS backend of this test: its dispatch table holds host-function rows
// in clean RAM, run by the machine's dispatch loop.
constexpr uint32_t kHostRow = 0x80050000u;

// Returns a0 * 8 + 1 in v0, so a0 = 5 gives 41. Setting pc to ra is the host function's form of
// "jr ra".
void host_times8(CPUState* ctx) {
    ctx->gpr[2] = ctx->gpr[4] * 8 + 1;
    ctx->pc = ctx->gpr[31];
}

// Exception handler row: notes where the exception returns, acknowledges
// the software interrupt and returns from the exception.
constexpr uint32_t kHandler = 0x80050100u;
uint32_t s_handler_epc = 0, s_handler_runs = 0;
void host_handler(CPUState* ctx) {
    s_handler_runs++;
    s_handler_epc = ctx->cop0[PSX_COP0_EPC];
    // Without this the software interrupt would still be pending when the handler returns with
    // interrupts enabled, and would be taken again.
    ctx->cop0[PSX_COP0_CAUSE] &= ~0x100u;
    const uint32_t sr = ctx->cop0[PSX_COP0_SR];
    // Does what RFE does: bits 2 to 5 of SR move down into bits 0 to 3. An SR of 0x101 becomes
    // 0x104 on exception entry, and here 0x104 >> 2 gives 0x41, whose low four bits are 1, so SR
    // is 0x101 again.
    ctx->cop0[PSX_COP0_SR] = (sr & ~0xFu) | ((sr >> 2) & 0xFu);
    psx_rfe_mark_escape();
    ctx->pc = s_handler_epc;
}

// Rows are keyed by physical address, 0x00050000 and 0x00050100, so the segment bits of the
// constants are masked off. The count in kTable has to match the number of rows.
const psx_bios_dispatch_row kRows[] = {{kHostRow & 0x1FFFFFFFu, host_times8}, {kHandler & 0x1FFFFFFFu, host_handler}};
const psx_bios_dispatch_table kTable = {kRows, 2, 0x500, 0x4BA0, 0x1FC1E4D4, 0x30000, 0x43D44, 0x1FC0A500};
const PsxBiosImage kImage = {0x500, 0x4BA0, 0x1E4D4, 0x30000, 0, 0x80000, 0, 0, "", "INTERP_TEST", 0};

void test_dispatch(CPUState* ctx, uint32_t pc) { psx_dispatch_run(&kTable, ctx, pc, 0); }
void test_dispatch_call(CPUState* ctx, uint32_t pc, uint32_t stop) { psx_dispatch_run(&kTable, ctx, pc, stop); }
const PsxBiosBackend kBackend = {&kImage, test_dispatch, test_dispatch_call, nullptr, 0, nullptr, 0};

// Guest-function override that returns with one word too many popped.
uint32_t s_override_target = 0;
// Returns 0 for any address but the chosen one, which leaves that call to normal dispatch, and 1
// once it has stood in for the callee. The extra 4 on sp is what breaks the call contract.
int override_pops(CPUState* ctx, uint32_t phys) {
    if (phys != (s_override_target & 0x1FFFFFFFu)) return 0;
    ctx->gpr[2] = 7;
    ctx->gpr[29] += 4;
    return 1;
}

// Returns a pointer into the live table, or null when no row has that address. Counters read
// through it change with later dispatches, so tests copy them first.
InterpPcRow* find_row(uint32_t physical) {
    for (uint32_t i = 0; i < INTERP_PC_TABLE_ROWS; ++i)
        if (g_interp.pc_table[i].pc == physical) return &g_interp.pc_table[i];
    return nullptr;
}

// Gives each test a reset interpreter and a reset CPU. Tests that set other globals, such as the
// slice switches or the resume pc, put them back themselves.
class InterpDispatch : public ::testing::Test {
protected:
    void SetUp() override {
        interp_test_reset();
        cpu_reset(cpu);
    }
    CPUState cpu;
};

TEST_F(InterpDispatch, InstructionGuardYieldsAtTheLoopAndResumesAsContinuation) {
    const Snippet s = snippet_load("guards");
    const uint64_t yields = g_interp.guard_yields;
    ASSERT_EQ(interp_dispatch(&cpu, s.at("spin"), 0), 1);
    // The guard allows 1000000 steps in one dispatch, and a branch together with its delay slot
    // counts as one. One leading instruction plus 999999 branches use them up, so v0 ends at
    // 999999 and pc rests on the loop for the next dispatch.
    EXPECT_EQ(cpu.pc, s.at("spin_loop"));
    EXPECT_EQ(g_interp.guard_yields, yields + 1);
    EXPECT_STREQ(g_interp.last_unsupported_reason, "instruction guard");
    EXPECT_EQ(g_interp.last_unsupported_pc, s.at("spin_loop"));
    EXPECT_EQ(cpu.gpr[2], 999999u) << "every branch but the first instruction ran its delay slot";

    InterpPcRow* row = find_row(s.at("spin_loop") & 0x1FFFFFFFu);
    // The first dispatch entered at spin, so the loop address may have no row yet. Zeros then
    // serve as the baseline, and the row is looked up again after the second dispatch.
    const uint64_t fresh = row ? row->fresh : 0, hits = row ? row->hits : 0, insns = row ? row->insns : 0;
    ASSERT_EQ(interp_dispatch(&cpu, s.at("spin_loop"), 0), 1);
    EXPECT_EQ(cpu.pc, s.at("spin_loop"));
    row = find_row(s.at("spin_loop") & 0x1FFFFFFFu);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->fresh, fresh) << "the second dispatch continues the first run";
    EXPECT_EQ(row->hits, hits + 1);
    EXPECT_EQ(row->insns, insns + 1000000u);
}

TEST_F(InterpDispatch, StopAddressEndsInterpretation) {
    const Snippet s = snippet_load("alu");
    cpu.gpr[4] = 0x7FFFFFFFu;
    cpu.gpr[5] = 1;
    // With the stop one word after the entry, just one instruction runs. 0x7FFFFFFF + 1 wraps to
    // 0x80000000 without raising an exception.
    const uint32_t stop = s.at("add_s") + 4;
    ASSERT_EQ(interp_dispatch(&cpu, s.at("add_s"), stop), 1);
    EXPECT_EQ(cpu.pc, stop);
    EXPECT_EQ(cpu.gpr[2], 0x80000000u);
}

// An overlay module that runs every call to one address above the overlay
// floor and returns to the caller.
constexpr uint32_t kOverlayFn = 0x800A0000u;
int32_t overlay_candidate(uint32_t physical) { return physical == (kOverlayFn & 0x1FFFFFFFu); }
int32_t overlay_runs(CPUState* ctx, uint32_t) {
    ctx->pc = ctx->gpr[31];
    return 1;
}
int32_t fp_on(void) { return 1; }

TEST_F(InterpDispatch, InstructionLogFreezesAtTheNthDispatchOfItsAddress) {
    // Starts from the neutral hooks so that those not set here keep their neutral behaviour. The
    // row is a local, and the hooks are set back to null while it is still in scope.
    PsxInterpOverlayHooks row = *psx_interp_overlay_hooks_neutral();
    row.overlay_fp_enabled = fp_on;
    row.overlay_loader_is_candidate = overlay_candidate;
    row.overlay_loader_dispatch = overlay_runs;
    psx_interp_overlay_hooks_set(&row);
    g_interp.insn_freeze_addr = kOverlayFn & 0x1FFFFFFFu;
    g_interp.insn_freeze_nth = 3;
    g_interp.insn_freeze_count = 0;
    g_insn_log_frozen = 0;
    // With the limit at 3, dispatches 1 and 2 leave the log running and 3 and 4 find it frozen;
    // the count goes on to 4. The address is given in physical form although the dispatch uses the
    // KSEG0 one.
    for (uint32_t n = 1; n <= 4; ++n) {
        cpu.gpr[31] = 0x80010000u;
        ASSERT_EQ(interp_dispatch(&cpu, kOverlayFn, 0), 1) << n;
        EXPECT_EQ(g_interp.insn_freeze_count, n);
        EXPECT_EQ(g_insn_log_frozen, n >= 3 ? 1 : 0) << "after dispatch " << n;
    }
    g_interp.insn_freeze_addr = 0;
    g_insn_log_frozen = 0;
    psx_interp_overlay_hooks_set(nullptr);
}

TEST_F(InterpDispatch, SentinelOutsideAnExceptionReturnsWithNoNextPc) {
    // Without a resume address, reaching the sentinel clears pc, replacing the 0x1234 put there,
    // and counts a trap. With one set, pc takes that address instead.
    g_async_rfe_resume_pc = 0;
    const uint64_t traps = g_sentinel_reach_traps;
    cpu.pc = 0x1234;
    EXPECT_EQ(interp_dispatch(&cpu, 0x80000048u, 0), 1);
    EXPECT_EQ(cpu.pc, 0u);
    EXPECT_EQ(g_sentinel_reach_traps, traps + 1);

    g_async_rfe_resume_pc = 0x80101000u;
    EXPECT_EQ(interp_dispatch(&cpu, 0x80000048u, 0), 1);
    EXPECT_EQ(cpu.pc, 0x80101000u);
    g_async_rfe_resume_pc = 0;
}

TEST_F(InterpDispatch, TargetsThatHoldNoRunnableCodeReturnZero) {
    // Overlay RAM holding data words: the first word is not an instruction.
    const uint32_t target = 0x80140000u;
    for (uint32_t junk : {0xFFFFFFFFu, 0xFFFFFFFDu, 0x7C000000u /* primary opcode 0x1F */}) {
        ram_set_word(target, junk);
        // Cleared before each word so that one rejection does not carry over into the next case.
        g_unsupported_seen = 0;
        EXPECT_EQ(interp_dispatch(&cpu, target, 0), 0) << std::hex << junk;
    }
    // Clean RAM of the executable image below the overlay floor, the kernel
    // area, and addresses outside RAM: never interpreted.
    ram_set_word(0x80060000u, 0x03E00008u);
    // The word just written is a valid "jr ra", so the refusal below comes from where it lies and
    // not from what it holds. Writing it this way did not mark the page dirty.
    EXPECT_EQ(dirty_ram_is_dirty(0x00060000u), 0);
    EXPECT_EQ(interp_dispatch(&cpu, 0x80060000u, 0), 0);
    EXPECT_EQ(interp_dispatch(&cpu, 0x80008000u, 0), 0);
    EXPECT_EQ(interp_dispatch(&cpu, 0x1F000000u, 0), 0);

    // Code in overlay RAM runs and is recorded in the bitmaps.
    ram_set_word(target, 0x03E00008u);     // jr ra
    ram_set_word(target + 4, 0x24020011u); // addiu v0, zero, 0x11
    EXPECT_EQ(interp_dispatch(&cpu, target, 0), 1);
    EXPECT_EQ(cpu.pc, kReturnPc);
    EXPECT_EQ(cpu.gpr[2], 0x11u);
    const uint32_t p = target & 0x1FFFFFFFu;
    // One bit stands for each instruction word, 32 to an entry: physical 0x00140000 is entry
    // 0x2800, bit 0. The page bitmap does the same with 4 KB pages, giving entry 10, bit 0.
    EXPECT_NE(g_dirty_ram_exec_pc_bitmap[p >> 7] & (1u << ((p >> 2) & 31)), 0u);
    EXPECT_NE(g_dirty_ram_exec_page_bitmap[p >> 17] & (1u << ((p >> 12) & 31)), 0u);
    EXPECT_NE(g_dirty_ram_store_page_map[p >> 12], 0u);
    EXPECT_NE(g_dirty_ram_dispatch_pc_bitmap[p >> 7] & (1u << ((p >> 2) & 31)), 0u);
    // The segment bitmap holds one plane of DIRTY_RAM_DISPATCH_WORDS entries after another, KUSEG
    // first and KSEG0 second. The same physical word therefore has a separate bit for each segment
    // it is dispatched through.
    EXPECT_NE(g_dirty_ram_dispatch_seg_bitmap[DIRTY_RAM_DISPATCH_WORDS + (p >> 7)] & (1u << ((p >> 2) & 31)), 0u)
        << "KSEG0 plane";
    EXPECT_EQ(g_dirty_ram_dispatch_seg_bitmap[p >> 7] & (1u << ((p >> 2) & 31)), 0u) << "not the KUSEG plane";
}

TEST_F(InterpDispatch, PreciseSliceRunsABlockOnlyWhenOnAndWanted) {
    const Snippet s = snippet_load("alu");
    cpu.gpr[4] = 2;
    cpu.gpr[5] = 3;
    g_psx_precise_slice = 0;
    EXPECT_EQ(psx_slice_block_impl(&cpu, s.at("add_s"), 3, 1), 0) << "slicing off";

    g_psx_precise_slice = 1;
    const uint64_t fired = g_slice_fired;
    // The block computes 2 + 3 and leaves through ra, so pc ends at the return address with 5 in
    // v0.
    EXPECT_EQ(psx_slice_block_impl(&cpu, s.at("add_s"), 3, 1), 1);
    EXPECT_EQ(cpu.pc, kReturnPc) << "first dispatchable PC after the block";
    EXPECT_EQ(cpu.gpr[2], 5u);
    EXPECT_EQ(g_slice_fired, fired + 1);
    EXPECT_EQ(g_slice_exit_reason, 1u);
    EXPECT_EQ(g_precise_mode, 0) << "restored on exit";

    // Stands for a slice already in progress; a second one is refused even though slicing is on
    // and wanted.
    g_precise_mode = 1;
    EXPECT_EQ(psx_slice_block_impl(&cpu, s.at("add_s"), 3, 1), 0) << "slices never nest";
    g_precise_mode = 0;
    g_psx_precise_slice = 0;
}

TEST_F(InterpDispatch, RecursionGuardHaltsPastTheDefaultLimit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Snippet s = snippet_load("alu");
    EXPECT_DEATH(
        {
            g_psx_dispatch_depth = 257;
            interp_dispatch(&cpu, s.at("add_s"), 0);
        },
        "dispatch recursion guard tripped");
    EXPECT_EXIT(
        {
            g_psx_dispatch_depth = 256;
            interp_dispatch(&cpu, s.at("add_s"), 0);
            exit(7);
        },
        ::testing::ExitedWithCode(7), "");
}

TEST_F(InterpDispatch, RecursionLimitBelow32BehavesAs32) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Snippet s = snippet_load("alu");
    EXPECT_DEATH(
        {
            setenv("PSX_RECURSION_LIMIT", "10", 1);
            g_psx_dispatch_depth = 33;
            interp_dispatch(&cpu, s.at("add_s"), 0);
        },
        "dispatch recursion guard tripped");
    EXPECT_EXIT(
        {
            setenv("PSX_RECURSION_LIMIT", "10", 1);
            g_psx_dispatch_depth = 32;
            interp_dispatch(&cpu, s.at("add_s"), 0);
            exit(7);
        },
        ::testing::ExitedWithCode(7), "");
}

} // namespace

namespace {

// Adds a BIOS backend, so that calls can reach the host rows above, to the reset state of the base
// fixture. The base reset comes first, and the backend is registered before it is activated.
class InterpCalls : public InterpDispatch {
protected:
    void SetUp() override {
        InterpDispatch::SetUp();
        ASSERT_EQ(psx_bios_register(&kBackend), 1);
        ASSERT_EQ(psx_bios_activate(&kBackend), 1);
        s = snippet_load("calls");
    }
    void TearDown() override {
        // The override hook is global and would otherwise still replace the callee in the next
        // test.
        g_psx_func_override_hook = nullptr;
        interp_state_reset();
    }
    Snippet s;
};

TEST_F(InterpCalls, JalIntoAHostRowReturnsIntoTheInterpretedCaller) {
    ASSERT_EQ(dirty_ram_is_dirty(kHostRow & 0x1FFFFFFFu), 0) << "the row's RAM is clean";
    const uint64_t blocks = g_interp.blocks_run;
    ASSERT_EQ(interp_dispatch(&cpu, s.at("call_host"), 0), 1);
    EXPECT_EQ(cpu.pc, kReturnPc);
    // The delay slot sets a0 to 5, the host row returns 41, and the caller's own code after the
    // call adds 1.
    EXPECT_EQ(cpu.gpr[2], 5u * 8 + 1 + 1) << "host row ran with a0 from the delay slot, then the caller";
    EXPECT_EQ(g_interp.nl_exit_code, 13);
    EXPECT_EQ(g_psx_call_bail, 0u);
    EXPECT_EQ(g_psx_dispatch_depth, 0);
    EXPECT_EQ(g_interp.blocks_run, blocks + 1) << "one interpreted run across the call";

    // The JAL itself: a completed nested call continues in sequence after
    // its delay slot.
    cpu_reset(cpu);
    // Stepping the JAL alone stops before the caller's add, so v0 is 41 and not 42. A pc of 0
    // means no transfer is pending, and the address to continue at comes back in next.
    const uint32_t jal = s.at("call_host") + 4;
    uint32_t next = 0;
    EXPECT_EQ(exec_one_fetched(&cpu, jal, ram_word(jal), &next), 0);
    EXPECT_EQ(next, s.at("call_host_ret"));
    EXPECT_EQ(cpu.pc, 0u);
    EXPECT_EQ(cpu.gpr[2], 41u);
}

TEST_F(InterpCalls, JalrInTheWatchWindowIsRecordedInTheCallRing) {
    // Only calls whose address lies in this window are recorded. The sequence number is read
    // before the call because it is also the ring index of the record about to be written.
    g_interp.callret_lo = s.at("call_host_jalr");
    g_interp.callret_hi = s.at("call_host_jalr_ret");
    const uint64_t seq = g_interp.callret_seq;
    cpu.gpr[4] = kHostRow;
    cpu.gpr[16] = 0x5151;
    ASSERT_EQ(interp_dispatch(&cpu, s.at("call_host_jalr"), 0), 1);
    EXPECT_EQ(cpu.gpr[2], 42u);
    ASSERT_EQ(g_interp.callret_seq, seq + 1);
    const CallRetRecord& rec = g_interp.callret_ring[seq % CALLRET_RING_SIZE];
    EXPECT_EQ(rec.pc, s.at("call_host_jalr") + 4);
    EXPECT_EQ(rec.tgt, kHostRow);
    EXPECT_EQ(rec.ra_b, s.at("call_host_jalr_ret"));
    EXPECT_EQ(rec.path, 13u);
    EXPECT_EQ(rec.ra_a, s.at("call_host_jalr_ret"));
    // The record is taken right after the callee returns, so it holds 41, while v0 ends at 42 once
    // the caller has added 1.
    EXPECT_EQ(rec.v0_a, 41u);
    EXPECT_EQ(rec.bail, 0u);
}

TEST_F(InterpCalls, CalleeThatChangesSpRaisesOneBail) {
    s_override_target = kHostRow;
    g_psx_func_override_hook = override_pops;
    const uint64_t first = g_psx_bail_first;
    const uint32_t sp = cpu.gpr[29];
    // The callee comes back with sp 4 too high, so the interpreter does not go on into the caller.
    // v0 stays 7, where continuing would have made it 8, and the bail flag stays set for an outer
    // frame.
    ASSERT_EQ(interp_dispatch(&cpu, s.at("call_host"), 0), 1);
    EXPECT_EQ(g_psx_bail_first, first + 1);
    EXPECT_EQ(g_psx_call_bail, 1u) << "left for the dispatch loop to resolve";
    EXPECT_EQ(cpu.pc, s.at("call_host_ret")) << "the callee's own ra";
    EXPECT_EQ(cpu.gpr[29], sp + 4);
    EXPECT_EQ(cpu.gpr[2], 7u) << "the caller's code after the call did not run";

    // The frame whose return address and sp match ends the bail.
    cpu.gpr[29] = sp + 4;
    // Both the return address and sp now match what this frame expects, so the contract returns 0
    // and clears the flag and pc, and the frame may continue.
    EXPECT_EQ(psx_call_contract(&cpu, s.at("call_host_ret"), sp + 4), 0);
    EXPECT_EQ(g_psx_call_bail, 0u);
    EXPECT_EQ(cpu.pc, 0u);
}

} // namespace

namespace {

TEST_F(InterpCalls, SoftwareInterruptUnmaskedByMtc0IsTakenAtTheNextInstruction) {
    const Snippet e = snippet_load("exceptions");
    // Builds the exception vector in guest RAM: k0 is loaded with 0x80050100 and jumped to, with a
    // nop in the delay slot. ADDIU sign-extends its operand, so this split works only while the
    // low half of the handler address is below 0x8000.
    ram_set_word(0x80000080u, 0x3C1A0000u | (kHandler >> 16));      // lui k0, hi
    ram_set_word(0x80000084u, 0x275A0000u | (kHandler & 0xFFFFu));  // addiu k0, k0, lo
    ram_set_word(0x80000088u, 0x03400008u);                         // jr k0
    ram_set_word(0x8000008Cu, 0);
    // The interrupt is enabled and unmasked from the start, but not pending until the snippet
    // writes 0x100 to Cause. EPC is then the instruction after the MTC0, so returning there does
    // not repeat the write.
    cpu.cop0[PSX_COP0_SR] = 0x101u; // IEc and IM0
    cpu.gpr[5] = 0x100u;            // Cause bit 8
    s_handler_runs = 0;
    ASSERT_EQ(interp_dispatch(&cpu, e.at("cop0_cause_write"), 0), 1);
    EXPECT_EQ(s_handler_runs, 1u);
    EXPECT_EQ(s_handler_epc, e.at("cop0_cause_write") + 4);
    EXPECT_EQ(cpu.gpr[3], 9u) << "the interrupted code continued after the MTC0";
    EXPECT_EQ(cpu.pc, kReturnPc);
}

} // namespace

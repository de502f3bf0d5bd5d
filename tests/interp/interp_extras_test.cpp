// Precise interrupt slicing, guest spans and the lock-step checkers on
// assembled snippets, with a BIOS backend of host rows in clean RAM.
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "interp_support.h"
#include "interp/interp_deps.h"
#include "overlay/overlay_install.h"
#include "overlay/overlay_services.h"

namespace {

// Checks three ways of running guest code piecewise: slices that stop for an interrupt in
// mid-block, spans interpreted between two addresses, and checkers that replay translated code in
// the interpreter. Host functions registered as BIOS rows play the guest routines. The fixture
// writes an exception vector that jumps to kHandler, so a delivered interrupt ends in
// host_handler, which records what it saw in the s_ globals and picks the address to resume at.
// The checker tests instead call handwritten translations between leader calls and search the JSON
// reports. Much of this state is global and has to be reset between cases.
constexpr uint32_t kTimes8 = 0x80050000u;    // v0 := a0 * 8 + 1
constexpr uint32_t kRaiseIrq = 0x80050010u;  // raises interrupt line 0
constexpr uint32_t kHandler = 0x80050100u;   // acknowledges, returns to EPC or a redirect
constexpr uint32_t kI_MASK = 0x1F801074u;
constexpr uint32_t kBuf = 0x80120000u;     // lock-step fixtures' buffer

// Filled by host_handler and zeroed in SetUp. s_redirect works the other way: a test sets it to
// choose where the handler returns, with 0 meaning EPC.
uint32_t s_handler_runs = 0, s_handler_epc = 0, s_handler_v0 = 0, s_redirect = 0;

// A host row has to do its own return, so it sets pc from r31 as the guest's jr ra would.
void host_times8(CPUState* ctx) {
    ctx->gpr[2] = ctx->gpr[4] * 8 + 1;
    ctx->pc = ctx->gpr[31];
}
// Only marks the line pending; whether it is delivered depends on i_mask and SR, so the row itself
// returns normally.
void host_raise_irq(CPUState* ctx) {
    i_stat |= 1u;
    ctx->pc = ctx->gpr[31];
}
// Plays a complete guest handler: record, acknowledge, RFE, jump.
void host_handler(CPUState* ctx) {
    s_handler_runs++;
    s_handler_epc = ctx->cop0[PSX_COP0_EPC];
    s_handler_v0 = ctx->gpr[2];
    // Acknowledged before SR is restored, so the same line is no longer pending once interrupts
    // are enabled again.
    i_stat = 0;
    const uint32_t sr = ctx->cop0[PSX_COP0_SR];
    // Pops the mode stack as RFE does: 0x404 becomes 0x400 | 1 = 0x401.
    ctx->cop0[PSX_COP0_SR] = (sr & ~0xFu) | ((sr >> 2) & 0xFu);
    // Marks the return from the exception for the runtime; the slice test checks that no such mark
    // is left pending at the end.
    psx_rfe_mark_escape();
    ctx->pc = s_redirect ? s_redirect : s_handler_epc;
}

// Rows are keyed by physical address, so the segment bits are masked off: 0x80050010 is listed as
// 0x00050010.
const psx_bios_dispatch_row kRows[] = {{kTimes8 & 0x1FFFFFFFu, host_times8},
                                       {kRaiseIrq & 0x1FFFFFFFu, host_raise_irq},
                                       {kHandler & 0x1FFFFFFFu, host_handler}};
const psx_bios_dispatch_table kTable = {kRows, 3, 0x500, 0x4BA0, 0x1FC1E4D4, 0x30000, 0x43D44, 0x1FC0A500};
const PsxBiosImage kImage = {0x500, 0x4BA0, 0x1E4D4, 0x30000, 0, 0x80000, 0, 0, "", "EXTRAS_TEST", 0};
void run(CPUState* ctx, uint32_t pc) { psx_dispatch_run(&kTable, ctx, pc, 0); }
void run_call(CPUState* ctx, uint32_t pc, uint32_t stop) { psx_dispatch_run(&kTable, ctx, pc, stop); }
const PsxBiosBackend kBackend = {&kImage, run, run_call, nullptr, 0, nullptr, 0};

class Extras : public ::testing::Test {
protected:
    void SetUp() override {
        overlay_install();
        interp_test_reset();
        cpu_reset(cpu);
        ASSERT_EQ(psx_bios_register(&kBackend), 1);
        ASSERT_EQ(psx_bios_activate(&kBackend), 1);
        s = snippet_load("extras");
        // The exception vector names the handler row (lui/addiu k0, jr k0).
        ram_set_word(0x80000080u, 0x3C1A0000u | (kHandler >> 16));
        // ADDIU sign-extends its immediate. The plain split into halves works because the low half
        // of kHandler, 0x0100, is below 0x8000; a larger one would need the upper half raised by
        // one.
        ram_set_word(0x80000084u, 0x275A0000u | (kHandler & 0xFFFFu));
        ram_set_word(0x80000088u, 0x03400008u);
        // A NOP for the delay slot of the jr k0 above.
        ram_set_word(0x8000008Cu, 0);
        i_stat = i_mask = 0;
        s_handler_runs = s_handler_epc = s_handler_v0 = s_redirect = 0;
        // Past the cool-down after an earlier case's exception, and at a
        // cycle where no interrupt check has run yet.
        psx_advance_cycles(1000000);
    }
    // These globals outlive the fixture; a slice mode or interrupt line left on would leak into
    // later tests.
    void TearDown() override {
        i_stat = i_mask = 0;
        g_psx_precise_slice = 0;
    }
    CPUState cpu;
    Snippet s;
};

// ---- precise slicing ----

TEST_F(Extras, SliceDeliversTheInterruptAtTheInstructionThatMadeItDue) {
    // The interrupt is pending from the start but masked, and the block itself stores 1 to I_MASK.
    // Delivery must follow that store directly: v0 is 2 in the handler, and EPC is the next
    // instruction.
    g_psx_precise_slice = 1;
    i_stat = 1;                          // line 0 pending, still masked
    cpu.cop0[PSX_COP0_SR] = 0x401u;      // IEc and IM2
    cpu.gpr[8] = 1;                      // t0: the mask that unmasks it
    cpu.gpr[9] = kI_MASK;                // t1
    const uint64_t taken = g_slice_irq_taken;
    // The last argument forces the slice even when no event is near; the next test passes 0 to see
    // it declined.
    ASSERT_EQ(psx_slice_block_impl(&cpu, s.at("slice_block"), 6, 1), 1);
    EXPECT_EQ(s_handler_runs, 1u);
    EXPECT_EQ(s_handler_epc, s.at("slice_irq_at")) << "taken after the store, not at the block end";
    EXPECT_EQ(s_handler_v0, 2u) << "the instructions after the store had not run";
    EXPECT_EQ(g_slice_last_committed, s.at("slice_irq_at"));
    EXPECT_EQ(g_slice_last_imask, 1u);
    EXPECT_EQ(g_slice_irq_taken, taken + 1);
    EXPECT_EQ(g_slice_entry_deliverable, 0u);
    EXPECT_EQ(g_slice_exit_reason, 1u);
    EXPECT_EQ(g_slice_exit_want, 1u);
    EXPECT_EQ(cpu.pc, s.at("slice_irq_at")) << "the dispatcher continues where the slice stopped";
    // After the handler returns, nothing may still claim to be inside a slice or an exception.
    EXPECT_EQ(g_precise_mode, 0);
    EXPECT_EQ(psx_get_in_exception(), 0);
    EXPECT_EQ(g_rfe_escape_pending, 0);
}

TEST_F(Extras, SliceRunsOnlyWhenSomethingCanHitTheBlock) {
    g_psx_precise_slice = 1;
    const uint64_t fired = g_slice_fired;
    EXPECT_EQ(psx_slice_block_impl(&cpu, s.at("slice_irq_at"), 3, 0), 0) << "no event near, not forced";
    EXPECT_EQ(g_slice_fired, fired);

    // An interrupt already deliverable at the entry is taken before the
    // first instruction.
    i_stat = i_mask = 1;
    // With a line both pending and unmasked, IEc and IM2 make it deliverable at once. The handler
    // then sees the 40 in v0 untouched.
    cpu.cop0[PSX_COP0_SR] = 0x401u;
    cpu.gpr[2] = 40;
    ASSERT_EQ(psx_slice_block_impl(&cpu, s.at("slice_irq_at"), 3, 0), 1);
    EXPECT_EQ(g_slice_entry_deliverable, 1u);
    EXPECT_EQ(s_handler_epc, s.at("slice_irq_at"));
    EXPECT_EQ(s_handler_v0, 40u);
}

// ---- guest spans ----

struct SpanFailure {
    uint32_t reason, pc, start, end, followed, detail;
    uint64_t insns;
};
// Unpacks the eight failure words by position, so the struct fields must keep this order; the
// instruction count comes low word first.
SpanFailure last_failure() {
    uint32_t w[8] = {};
    interp_span_last_failure(w);
    return {w[0], w[1], w[2], w[3], w[4], w[5], (uint64_t)w[6] | (uint64_t)w[7] << 32};
}

TEST_F(Extras, SpanInterpretsItsCodeAndRunsCallsOutNatively) {
    const uint64_t before = g_interp_insns_run;
    ASSERT_EQ(interp_run_span(&cpu, s.at("span_call"), s.at("span_call_end"), 1000), 1);
    // The row returns 2 * 8 + 1 = 17 and the code after the call adds 1 and 2, giving 20.
    EXPECT_EQ(cpu.gpr[2], 2u * 8 + 1 + 1 + 2) << "host row, then the rest of the span but the skipped add";
    EXPECT_GT(g_interp_insns_run, before);
    // Both start at 1 so that the 0 checked below must have been written by the query; an upper
    // bound of 0 means no span is active.
    uint32_t lo = 1, hi = 1;
    interp_span_get(&lo, &hi);
    EXPECT_EQ(hi, 0u) << "the span is closed again";

    // An empty span succeeds at once.
    const uint64_t at = g_interp_insns_run;
    // Even a budget of 0 is enough here, because no instruction has to run.
    EXPECT_EQ(interp_run_span(&cpu, s.at("span_call"), s.at("span_call"), 0), 1);
    EXPECT_EQ(g_interp_insns_run, at);
}

TEST_F(Extras, SpanFailuresLeaveTheirReason) {
    struct Case {
        const char* start;
        const char* end;
        uint32_t budget;
        uint32_t reason;
    };
    // The same span fails with a budget of 0 and, with its ends swapped, for its arguments. Each
    // failure must keep the requested bounds and leave no span active.
    const Case cases[] = {
        {"span_zero", "span_zero_end", 100, SPAN_FAIL_PC_ZERO},
        {"span_leave", "span_leave_end", 100, SPAN_FAIL_LEFT},
        {"span_call", "span_call_end", 0, SPAN_FAIL_BUDGET},
        {"span_unsup", "span_unsup_end", 100, SPAN_FAIL_DISPATCH},
        {"span_call_end", "span_call", 100, SPAN_FAIL_ARGUMENTS},
    };
    for (const Case& c : cases) {
        cpu_reset(cpu);
        interp_test_reset();
        EXPECT_EQ(interp_run_span(&cpu, s.at(c.start), s.at(c.end), c.budget), 0) << c.start;
        const SpanFailure f = last_failure();
        EXPECT_EQ(f.reason, c.reason) << c.start;
        EXPECT_EQ(f.start, s.at(c.start)) << c.start;
        EXPECT_EQ(f.end, s.at(c.end)) << c.start;
        uint32_t lo = 0, hi = 1;
        interp_span_get(&lo, &hi);
        EXPECT_EQ(hi, 0u) << c.start;
    }
    EXPECT_EQ(interp_run_span(&cpu, s.at("span_call") + 2, s.at("span_call_end"), 10), 0);
    EXPECT_EQ(last_failure().reason, (uint32_t)SPAN_FAIL_ARGUMENTS) << "misaligned start";

    // A span already active refuses a second one.
    interp_span_set(0x100000u, 0x100100u);
    EXPECT_EQ(interp_run_span(&cpu, s.at("span_call"), s.at("span_call_end"), 10), 0);
    EXPECT_EQ(last_failure().reason, (uint32_t)SPAN_FAIL_ARGUMENTS);
    interp_span_set(0, 0);

    // A bail raised before the first step.
    g_psx_call_bail = 1;
    EXPECT_EQ(interp_run_span(&cpu, s.at("span_call"), s.at("span_call_end"), 10), 0);
    EXPECT_EQ(last_failure().reason, (uint32_t)SPAN_FAIL_BAIL);
    // Cleared here because TearDown does not touch this flag.
    g_psx_call_bail = 0;
}

// The row sets the line and returns to span_raise_ret; the interrupt is then taken and the handler
// goes on to span_far. The record gives the expected return in followed, the address reached in
// detail and the called routine in pc.
TEST_F(Extras, SpanCallThatReturnsElsewhereFailsWithWhereItWent) {
    // The called row raises an interrupt; the handler resumes elsewhere.
    i_mask = 1;
    cpu.cop0[PSX_COP0_SR] = 0x401u;
    s_redirect = s.at("span_far");
    EXPECT_EQ(interp_run_span(&cpu, s.at("span_raise"), s.at("span_raise_end"), 100), 0);
    const SpanFailure f = last_failure();
    EXPECT_EQ(f.reason, (uint32_t)SPAN_FAIL_WRONG_RETURN);
    EXPECT_EQ(f.followed, s.at("span_raise_ret"));
    EXPECT_EQ(f.detail, s.at("span_far"));
    EXPECT_EQ(f.pc, kRaiseIrq);
}

// ---- lock-step checkers ----

// Translations of ls_block (a0 = buffer): the reference one and
// deliberately wrong ones, each bracketed by the block-leader calls that
// instrumented translated code makes.
enum Flaw { RIGHT, WRONG_VALUE, WRONG_ADDRESS, SKIPS_LOAD, WRONG_REGISTER, EXTRA_STORE };

void translated_ls_block(CPUState* c, uint32_t block, uint32_t leader, Flaw flaw) {
    // The first leader call begins the record and the last one closes it and starts the
    // comparison, so the accesses between them must keep the order of the guest block.
    ls_at_leader(block, c);
    const uint32_t a0 = c->gpr[4];
    // The flawed form uses a constant instead of reading, so the checker misses a load that the
    // interpreter performs.
    uint32_t t0 = flaw == SKIPS_LOAD ? 0x10u : c->read_word(a0);
    t0 += 5;
    c->write_word(flaw == WRONG_ADDRESS ? a0 + 12 : a0 + 4, flaw == WRONG_VALUE ? t0 + 1 : t0);
    c->write_half(a0 + 8, (uint16_t)t0);
    if (flaw == EXTRA_STORE) c->write_word(a0 + 16, 0);
    // Changed only after the stores, so memory traffic matches and just the register comparison
    // can find it.
    c->gpr[8] = flaw == WRONG_REGISTER ? t0 ^ 0x100u : t0;
    ls_at_leader(leader, c);
}

// The writer's return value is taken as the text length, so a report has to fit into the 4096
// bytes.
std::string report(size_t (*writer)(char*, size_t)) {
    char buf[4096];
    const size_t n = writer(buf, sizeof buf);
    return std::string(buf, n);
}
std::string block_report() { return report(ls_get_diverge_json); }
std::string func_report() { return report(ls_get_func_json); }

TEST_F(Extras, BlockCheckerCatchesAWrongTranslation) {
    struct Case {
        Flaw flaw;
        const char* kind;
        const char* detail;
    };
    // With 0x11 in the buffer the correct sum is 0x16, stored at +4 and left in r8. The flaws turn
    // this into 0x17, address +12, a missing read, a wrong r8 or one store too many, and each must
    // be reported under its own kind.
    const Case cases[] = {
        {RIGHT, "\"found\":0,\"kind\":\"none\"", "\"blocks_checked\":1"},
        {WRONG_VALUE, "\"found\":1,\"kind\":\"write-val\"",
         "\"addr\":\"0x80120004\",\"interp_expected\":\"0x00000016\",\"compiled_actual\":\"0x00000017\""},
        {WRONG_ADDRESS, "\"kind\":\"write-addr\"", "\"interp_expected\":\"0x80120004\",\"compiled_actual\":\"0x8012000C\""},
        {SKIPS_LOAD, "\"kind\":\"read-addr\"", "\"addr\":\"0x80120000\""},
        {WRONG_REGISTER, "\"kind\":\"reg\"", "\"reg\":8"},
        {EXTRA_STORE, "\"kind\":\"compiled-extra-ops\"", "\"trace\":[\"R4:80120000=00000011\",\"W4:80120004=00000016\""},
    };
    for (const Case& c : cases) {
        ls_checkers_reset();
        ls_set_window(0, 100);
        cpu_reset(cpu);
        cpu.gpr[4] = kBuf;
        ram_set_word(kBuf, 0x11u);
        translated_ls_block(&cpu, s.at("ls_block"), s.at("ls_block_leader"), c.flaw);
        g_ls_mode = LS_MODE_OFF; // the leader started recording the next block
        const std::string r = block_report();
        EXPECT_NE(r.find(c.kind), std::string::npos) << c.flaw << ": " << r;
        EXPECT_NE(r.find(c.detail), std::string::npos) << c.flaw << ": " << r;
        EXPECT_EQ(g_ls_replay_active, 0);
    }
    // The first divergence stays; later blocks are not checked.
    ls_checkers_reset();
    ls_set_window(0, 100);
    cpu.gpr[4] = kBuf;
    translated_ls_block(&cpu, s.at("ls_block"), s.at("ls_block_leader"), WRONG_VALUE);
    translated_ls_block(&cpu, s.at("ls_block"), s.at("ls_block_leader"), WRONG_REGISTER);
    EXPECT_NE(block_report().find("\"kind\":\"write-val\""), std::string::npos);
    // The comma makes the count match 1 exactly, not 10 or more.
    EXPECT_NE(block_report().find("\"blocks_checked\":1,"), std::string::npos);
    EXPECT_EQ(g_ls_mode, LS_MODE_OFF);

    // Outside the frame window nothing is recorded.
    ls_checkers_reset();
    ls_set_window(5, 9);
    translated_ls_block(&cpu, s.at("ls_block"), s.at("ls_block_leader"), WRONG_VALUE);
    EXPECT_NE(block_report().find("\"found\":0"), std::string::npos);
    EXPECT_EQ(g_ls_mode, LS_MODE_OFF);
}

// A translation of ls_func called from interpreted code: the dispatcher's
// brackets around it, the leader call at its entry, and its return.
void translated_ls_func(CPUState* c, uint32_t entry, bool wrong_result) {
    // The order matters: enter arms the check, the leader call at the same address starts the
    // recording, and exit ends it and compares.
    ls_func_enter(entry, c);
    ls_at_leader(entry, c);
    const uint32_t a0 = c->gpr[4];
    const uint32_t t0 = c->read_word(a0) + 5;
    c->write_word(a0 + 4, t0);
    c->gpr[8] = t0;
    c->gpr[2] = wrong_result ? t0 + 2 : t0 + 1;
    c->pc = c->gpr[31];
    ls_func_exit(entry, c, 1);
}

TEST_F(Extras, FunctionCheckerReplaysTheCallAndComparesTheResult) {
    ls_checkers_reset();
    ls_func_set_window(0, 100);
    cpu.gpr[4] = kBuf;
    ram_set_word(kBuf, 0x20u);
    translated_ls_func(&cpu, s.at("ls_func"), false);
    EXPECT_NE(func_report().find("\"found\":0,\"kind\":\"none\""), std::string::npos) << func_report();
    EXPECT_NE(func_report().find("\"segments_checked\":1,"), std::string::npos) << func_report();

    // Runs without a reset, as a passed check leaves the checker armed. The word at kBuf is still
    // 0x20, because the function stores only at +4.
    translated_ls_func(&cpu, s.at("ls_func"), true);
    const std::string r = func_report();
    EXPECT_NE(r.find("\"found\":1,\"kind\":\"gpr\""), std::string::npos) << r;
    EXPECT_NE(r.find("\"reg\":2,"), std::string::npos) << r;
    // 0x20 + 5 + 1 = 0x26 against the wrong 0x27; the two traced operations are the load and the
    // store, which agree.
    EXPECT_NE(r.find("\"interp_expected\":\"0x00000026\",\"compiled_actual\":\"0x00000027\""), std::string::npos) << r;
    EXPECT_NE(r.find("\"trace_ops\":2,\"replay_ops\":2"), std::string::npos) << r;
    EXPECT_EQ(g_ls_mode, LS_MODE_OFF);

    // No leader call: the armed check cannot record and counts unhandled.
    ls_checkers_reset();
    ls_func_set_window(0, 100);
    ls_func_enter(s.at("ls_func"), &cpu);
    ls_func_exit(s.at("ls_func"), &cpu, 1);
    EXPECT_NE(func_report().find("\"skipped_unhandled\":1,"), std::string::npos) << func_report();
}

} // namespace

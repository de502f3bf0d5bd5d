// Interrupt delivery with host-function rows: a "translated function" row
// raises a line and runs the block-end check; the guest's exception handler
// is a row behind the exception vector that returns by RFE.
#include <gtest/gtest.h>

#include "machine_test_util.h"

namespace {

constexpr uint32_t kHandlerKey = 0x1FC10000u; // vector: lui k0, 0xBFC1 / addiu k0, k0, 0 / jr k0 / nop
constexpr uint32_t kFnPc = 0xBFC30000u;       // the interrupted function (past the kernel copy)
constexpr uint32_t kResume = 0x80010020u;     // where it continues after its check

struct HandlerSeen {
    int runs = 0;
    uint32_t epc = 0, sr = 0, cause = 0, k0 = 0;
    int32_t depth = -1;
    int in_exception = 0;
};

class InterruptTest : public MachineTest {
protected:
    HandlerSeen seen;
    bool acknowledge = true;
    std::function<void(CPUState*)> in_handler; // extra work inside the handler

    void SetUp() override
    {
        MachineTest::SetUp();
        seen = HandlerSeen{};
        acknowledge = true;
        in_handler = nullptr;
        fake::ram_w32(0x80, mips::lui(26, 0xBFC1));
        fake::ram_w32(0x84, mips::addiu(26, 26, 0));
        fake::ram_w32(0x88, 0x03400008u); // jr k0
        fake::ram_w32(0x8C, 0);
        testbios::add(kHandlerKey, [this](CPUState* c) {
            seen.runs++;
            seen.epc = c->cop0[PSX_COP0_EPC];
            seen.sr = c->cop0[PSX_COP0_SR];
            seen.cause = c->cop0[PSX_COP0_CAUSE];
            seen.k0 = c->gpr[26];
            seen.depth = g_psx_dispatch_depth;
            seen.in_exception = psx_get_in_exception();
            c->gpr[2] = 0xBAD; // the handler uses registers
            if (acknowledge)
                i_stat &= ~i_mask;
            psx_irq_refresh_cause_ip2();
            if (in_handler)
                in_handler(c);
            // rfe in the delay slot of jr k0 (k0 = EPC)
            uint32_t& sr = c->cop0[PSX_COP0_SR];
            sr = (sr & ~0xFu) | ((sr >> 2) & 0xFu);
            psx_rfe_mark_escape();
            c->pc = c->cop0[PSX_COP0_EPC];
        });
    }

    // Runs a row that raises `line` with the given SR and I_MASK and checks
    // at a block end; `check` is what the function's block end does.
    void run_function(uint32_t sr, uint32_t mask, uint32_t line, std::function<void(CPUState*)> check)
    {
        testbios::add(kFnPc & 0x1FFFFFFFu, [=](CPUState* c) {
            c->cop0[PSX_COP0_SR] = sr;
            i_mask = mask;
            if (line < 32)
                psx_irq_raise(line, 0);
            c->gpr[2] = 0x1111;
            c->gpr[26] = 0x2626;
            check(c);
            fake::record("continues", c->gpr[2], c->gpr[26]);
            c->pc = 0;
        });
        psx_dispatch(&ctx, kFnPc);
    }
};

TEST_F(InterruptTest, AVectorOfAnotherFormIsRunAsCodeAtTheVector)
{
    // a program's own vector (here a jump, word 0x08004000): the vector
    // itself is dispatched, and its code goes on to the handler
    fake::ram_w32(0x80, 0x08004000u);
    fake::ram_w32(0x84, 0);
    int vector_runs = 0;
    testbios::add(0x80, [&](CPUState* c) {
        vector_runs++;
        c->gpr[26] = 0x4242u; // the program's vector leaves k0 as it likes
        c->pc = 0xBFC10000u;
    });
    run_function(0x401, 0x1, 0, [](CPUState* c) { psx_check_interrupts_at(c, kResume); });
    EXPECT_EQ(vector_runs, 1);
    ASSERT_EQ(seen.runs, 1);
    EXPECT_EQ(seen.k0, 0x4242u) << "no BIOS vector was emulated";
    EXPECT_EQ(seen.epc, kResume);
    EXPECT_EQ(fake::count("continues"), 1u);
}

TEST_F(InterruptTest, EnabledInterruptIsDeliveredAtTheBlockEndAndTheFunctionContinues)
{
    run_function(0x401, 0x1, 0, [](CPUState* c) { psx_check_interrupts_at(c, kResume); });
    ASSERT_EQ(seen.runs, 1);
    EXPECT_EQ(seen.epc, kResume);
    EXPECT_EQ(seen.sr, 0x404u) << "KU/IE stack pushed: interrupts off in the handler";
    EXPECT_EQ(seen.cause & 0x7Cu, 0u) << "ExcCode 0: interrupt";
    EXPECT_EQ(seen.cause & 0x400u, 0x400u) << "IP2 while the line is pending";
    EXPECT_EQ(seen.k0, 0xBFC10000u) << "the vector's register holds the handler address";
    EXPECT_EQ(seen.depth, 1) << "the handler runs in its own dispatch loop";
    EXPECT_EQ(seen.in_exception, 1);

    ASSERT_EQ(fake::count("continues"), 1u);
    const fake::Call& after = fake::calls[fake::calls.size() - 1];
    EXPECT_EQ(after.a, 0x1111u) << "interrupted registers restored";
    EXPECT_EQ(after.b, 0x2626u);
    EXPECT_EQ(psx_get_in_exception(), 0);
    EXPECT_EQ(ctx.cop0[PSX_COP0_SR], 0x401u);
    EXPECT_EQ(ctx.cop0[PSX_COP0_CAUSE] & 0x400u, 0u);
    EXPECT_EQ(g_irq_deliver_count, 1u);
    EXPECT_EQ(g_vblank_deliver_count, 1u);
    EXPECT_EQ(g_irqctx_seq, 1u);
    EXPECT_EQ(g_irqctx_ring[0].epc, kResume);
    EXPECT_EQ(g_irqctx_ring[0].restored, 1u);
    EXPECT_EQ(g_psx_dispatch_depth, 0);
}

// A restart attaches the new CPU state before init, as the harnesses do:
// init then clears IP2 there and never writes through the state of the run
// before (in the tests that state lived on a stack frame that is gone).
TEST_F(InterruptTest, RestartAttachesTheNewCpuStateBeforeInit)
{
    uint32_t old_cause = 0;
    i_stat = 1;
    i_mask = 1;
    psx_irq_set_cause_ptr(&old_cause);
    ASSERT_EQ(old_cause, 0x400u) << "IP2 while the line is pending";

    CPUState fresh{};
    fresh.cop0[PSX_COP0_CAUSE] = 0x400u; // as the new state may come
    psx_irq_set_cause_ptr(&fresh.cop0[PSX_COP0_CAUSE]);
    interrupts_init();
    EXPECT_EQ(fresh.cop0[PSX_COP0_CAUSE] & 0x400u, 0u) << "nothing pending after init";
    EXPECT_EQ(old_cause, 0x400u) << "the previous state is left alone";
    i_mask = 1;
    psx_irq_raise(0, 0);
    EXPECT_EQ(fresh.cop0[PSX_COP0_CAUSE] & 0x400u, 0x400u);
    EXPECT_EQ(old_cause, 0x400u);
    psx_irq_set_cause_ptr(&ctx.cop0[PSX_COP0_CAUSE]);
}

TEST_F(InterruptTest, RestoreModeFromTheEnvironment)
{
    // mode 0 puts the interrupted registers back only for the synthetic
    // return; 7 is out of range and means the default mode 1
    for (const char* mode : {"0", "7"}) {
        SCOPED_TRACE(mode);
        EXPECT_IN_FRESH_PROCESS({
            setenv("PSX_SAME_THREAD_RESTORE", mode, 1);
            SetUp();
            run_function(0x401, 0x1, 0, [](CPUState* c) { psx_check_interrupts_at(c, kResume); });
            ASSERT_EQ(seen.runs, 1);
            EXPECT_EQ(fake::calls.back().a, mode[0] == '0' ? 0xBADu : 0x1111u);
        });
    }
}

TEST_F(InterruptTest, NothingIsDeliveredWhenMaskedOrDisabled)
{
    struct Case {
        const char* name;
        uint32_t sr, mask, line;
        bool frozen;
    };
    const Case cases[] = {
        {"line masked", 0x401, 0x0, 0, false},
        {"interrupts disabled (IEc)", 0x400, 0x1, 0, false},
        {"IM2 clear", 0x001, 0x1, 0, false},
        {"no line", 0x401, 0x7FF, 99, false},
        {"guest time frozen", 0x401, 0x1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        g_psx_guest_time_frozen = c.frozen;
        run_function(c.sr, c.mask, c.line, [](CPUState* x) { psx_check_interrupts_at(x, kResume); });
        g_psx_guest_time_frozen = 0;
        EXPECT_EQ(seen.runs, 0);
        EXPECT_EQ(fake::count("continues"), 1u);
        EXPECT_EQ(g_irq_deliver_count, 0u);
    }
}

TEST_F(InterruptTest, SoftwareInterruptIsDelivered)
{
    testbios::add(kFnPc & 0x1FFFFFFFu, [](CPUState* c) {
        c->cop0[PSX_COP0_SR] = 0x101;
        c->cop0[PSX_COP0_CAUSE] = 0x100;
        psx_check_interrupts_at(c, kResume);
        c->pc = 0;
    });
    in_handler = [](CPUState* c) { c->cop0[PSX_COP0_CAUSE] &= ~0x300u; };
    psx_dispatch(&ctx, kFnPc);
    EXPECT_EQ(seen.runs, 1);
}

TEST_F(InterruptTest, LineRaisedInsideTheHandlerWaitsForTheCooldown)
{
    in_handler = [](CPUState* c) {
        psx_irq_raise(2, 0); // CD-ROM while the handler runs with interrupts off
        psx_check_interrupts_at(c, 0xBFC10010u);
    };
    run_function(0x401, 0x5, 0, [](CPUState* c) {
        psx_check_interrupts_at(c, kResume);
        fake::record("first check done");
        psx_check_interrupts_at(c, kResume); // within the cooldown: refused
        fake::record("second check done");
        psx_advance_cycles(128);
        psx_check_interrupts_at(c, kResume);
    });
    EXPECT_EQ(seen.runs, 2) << "not nested; delivered once the cooldown passed";
    EXPECT_EQ(g_irq_deliver_count, 2u);
    EXPECT_EQ(g_cdrom_deliver_count, 1u);
    bool refused_by_cooldown = false;
    for (const fake::Call& e : fake::calls)
        refused_by_cooldown = refused_by_cooldown || (e.what == "event" && e.a == 2 && e.b == 2);
    EXPECT_TRUE(refused_by_cooldown);
}

TEST_F(InterruptTest, UnacknowledgedLineIsHeldOffFor8192Cycles)
{
    acknowledge = false;
    in_handler = [this](CPUState*) {
        if (seen.runs == 2)
            i_stat = 0; // the second delivery acknowledges
    };
    run_function(0x401, 0x1, 0, [this](CPUState* c) {
        psx_check_interrupts_at(c, kResume);
        EXPECT_EQ(seen.runs, 1);
        psx_advance_cycles(8191);
        psx_check_interrupts_at(c, kResume);
        EXPECT_EQ(seen.runs, 1) << "still cooling down";
        psx_advance_cycles(1);
        psx_check_interrupts_at(c, kResume);
        EXPECT_EQ(seen.runs, 2);
    });
}

TEST_F(InterruptTest, WithoutALatchTheHandlerReturnsToTheSyntheticAddress)
{
    run_function(0x401, 0x1, 0, [](CPUState* c) { psx_check_interrupts(c); });
    ASSERT_EQ(seen.runs, 1);
    EXPECT_EQ(seen.epc, 0x80000048u);
    bool wrote_zero = false;
    for (const fake::Call& e : fake::calls)
        wrote_zero = wrote_zero || (e.what == "host_write_word" && e.a == 0x80000048u && e.b == 0);
    EXPECT_TRUE(wrote_zero);
    ASSERT_EQ(fake::count("continues"), 1u);
    EXPECT_EQ(fake::calls.back().a, 0x1111u) << "registers restored";
    EXPECT_EQ(psx_get_in_exception(), 0);
    EXPECT_EQ(g_psx_dispatch_depth, 0);
}

TEST_F(InterruptTest, VBlankWaitsUntilTheHandlerHasReturned)
{
    uint64_t raises_in_handler = 99;
    in_handler = [&](CPUState*) {
        interrupts_advance_cycles(g_psx_vblank_cycles);
        raises_in_handler = g_vblank_raise_count;
    };
    run_function(0x401, 0x4, 2, [](CPUState* c) { psx_check_interrupts_at(c, kResume); });
    EXPECT_EQ(raises_in_handler, 0u);
    EXPECT_EQ(fake::count("vblank_tick"), 0u);
    interrupts_service_scheduled_events();
    EXPECT_EQ(g_vblank_raise_count, 1u);
    EXPECT_EQ(fake::count("vblank_tick"), 1u);
    EXPECT_EQ(i_stat & 1u, 1u);
}

TEST_F(InterruptTest, VBlankIsHeldWhileAMemoryCardExchangeProgresses)
{
    fake::card_protocol_active = 1;
    interrupts_advance_cycles(g_psx_vblank_cycles);
    EXPECT_EQ(g_vblank_raise_count, 0u);
    psx_cycle_count = 10ull * g_psx_vblank_cycles; // no progress for ten periods
    interrupts_service_scheduled_events();
    EXPECT_EQ(g_vblank_raise_count, 1u);
}

TEST_F(InterruptTest, NextEventIgnoresVBlankWhileItsLineIsMasked)
{
    i_mask = 0;
    EXPECT_EQ(cycles_to_next_event(), 0xFFFFFFFFu);
    i_mask = 1;
    EXPECT_EQ(cycles_to_next_event(), g_psx_vblank_cycles);
    fake::cdrom.due = 100;
    EXPECT_EQ(cycles_to_next_event(), 100u);
}

TEST_F(InterruptTest, DispatchEntryCheckIsSkippedAtTheSameCycleAndPc)
{
    acknowledge = false;
    run_function(0x401, 0x1, 0, [](CPUState* c) {
        psx_check_interrupts_at(c, kResume); // delivers; cooldown follows
        psx_check_interrupts_dispatch_entry(c, kResume);
        const uint64_t checks = psx_interrupt_total_checks();
        EXPECT_EQ(psx_interrupts_checked_at_current_cycle(kResume & 0x1FFFFFFFu), 1);
        psx_check_interrupts_dispatch_entry(c, kResume);
        EXPECT_EQ(psx_interrupt_total_checks(), checks);
        psx_advance_cycles(1);
        EXPECT_EQ(psx_interrupts_checked_at_current_cycle(kResume), 0);
    });
}

TEST_F(InterruptTest, IdleSkipSeesChecksWithNothingPendingAndMayRaiseALine)
{
    run_function(0x401, 0x1, 99, [](CPUState* c) { psx_check_interrupts_at(c, kResume); });
    EXPECT_EQ(fake::count("idle_note"), 0u) << "idle skip off";

    SetUp();
    g_idle_skip_enabled = 1;
    fake::idle_note = [](CPUState*, uint32_t) { psx_irq_raise(0, 0); }; // time jumped to the VBlank
    run_function(0x401, 0x1, 99, [](CPUState* c) { psx_check_interrupts_at(c, kResume); });
    ASSERT_GE(fake::count("idle_note"), 1u);
    for (const fake::Call& e : fake::calls)
        if (e.what == "idle_note") {
            EXPECT_EQ(e.a, kResume);
            break;
        }
    EXPECT_EQ(seen.runs, 1) << "the raised line is delivered by the same check";
    EXPECT_EQ(seen.epc, kResume);
}

// Each path of the check counts its entry and its end once; the quiet end
// decided inline counts as the call's nothing-pending end.
TEST_F(InterruptTest, EachCheckPathCountsItsEntryAndEndOnce)
{
    struct Counts {
        uint64_t entry, fast_sr, fast_none, checks, maintenance;
    };
    auto counts = [] {
        Counts c{};
        psx_interrupt_check_path_diag(&c.entry, &c.fast_sr, &c.fast_none, &c.checks, nullptr, nullptr);
        c.maintenance = psx_interrupt_fast_maintenance();
        return c;
    };
    struct Case {
        const char* what;
        uint32_t sr, mask, stat;
        bool inline_quiet; // else the call
        int quiet;         // what the inline test answers
        Counts delta;
    };
    const Case cases[] = {
        {"nothing pending, the call", 0x401, 0x1, 0x0, false, 0, {1, 0, 1, 0, 1}},
        {"nothing pending, the inline quiet end", 0x401, 0x1, 0x0, true, 1, {1, 0, 1, 0, 1}},
        {"a line pending with interrupts off, the call", 0x400, 0x1, 0x1, false, 0, {1, 1, 0, 0, 1}},
        {"a line pending with interrupts off, inline", 0x400, 0x1, 0x1, true, 0, {0, 0, 0, 0, 0}},
        {"a line pending and masked, the call", 0x401, 0x0, 0x1, false, 0, {1, 0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int repeat = 0; repeat < 3; ++repeat) { // counts hold on every visit, not only the first
            ctx.cop0[PSX_COP0_SR] = c.sr;
            i_mask = c.mask;
            i_stat = c.stat;
            const Counts before = counts();
            if (c.inline_quiet)
                EXPECT_EQ(psx_irq_quiet(&ctx), c.quiet);
            else
                psx_check_interrupts_at(&ctx, kResume);
            const Counts after = counts();
            EXPECT_EQ(after.entry - before.entry, c.delta.entry);
            EXPECT_EQ(after.fast_sr - before.fast_sr, c.delta.fast_sr);
            EXPECT_EQ(after.fast_none - before.fast_none, c.delta.fast_none);
            EXPECT_EQ(after.checks - before.checks, c.delta.checks);
            EXPECT_EQ(after.maintenance - before.maintenance, c.delta.maintenance);
        }
    }
    i_stat = i_mask = 0;
}

// The block-end test that keeps the state part: while the kept epoch is the
// clock's, it answers and counts as the full test on the unchanged state,
// the host poll's turn included; an epoch that moved, or nothing kept, tests
// the state again and keeps it only when it is quiet.
TEST_F(InterruptTest, TheKeptQuietTestAnswersAndCountsAsTheFullOne)
{
    struct Case {
        const char* what;
        uint32_t sr, cause, mask, stat;
        bool kept_now;      // *kept holds the current epoch (else nothing kept)
        bool epoch_moves;   // the clock's epoch moves before the test
        bool poll_turn;     // the next quiet end is the host poll's turn
        int quiet;
        bool keeps;         // *kept holds the epoch afterwards
    };
    const Case cases[] = {
        {"nothing kept, quiet", 0x401, 0, 0x1, 0x0, false, false, false, 1, true},
        {"kept, quiet", 0x401, 0, 0x1, 0x0, true, false, false, 1, true},
        {"kept, the poll's turn", 0x401, 0, 0x1, 0x0, true, false, true, 0, true},
        {"nothing kept, a line pending", 0x401, 0, 0x1, 0x1, false, false, false, 0, false},
        {"nothing kept, a software interrupt", 0x501, 0x100, 0x0, 0x0, false, false, false, 0, false},
        {"kept, then a service raised a line", 0x401, 0, 0x1, 0x1, true, true, false, 0, false},
        {"kept, then a service left it quiet", 0x401, 0, 0x1, 0x0, true, true, false, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ctx.cop0[PSX_COP0_SR] = c.sr;
        ctx.cop0[13] = c.cause;
        i_mask = c.mask;
        i_stat = c.stat;
        uint64_t kept = c.kept_now ? g_psx_service_epoch : PSX_IRQ_KEPT_NONE;
        if (c.epoch_moves)
            ++g_psx_service_epoch;
        if (c.poll_turn)
            g_psx_irq_hot.fast_maintenance |= 0x3FFFu;
        const uint64_t before = psx_interrupt_fast_maintenance();
        // the full test on the same state and counter gives the reference
        const int want = psx_irq_quiet(&ctx);
        const uint64_t want_ticks = psx_interrupt_fast_maintenance();
        g_psx_irq_hot.fast_maintenance = before;
        EXPECT_EQ(want, c.quiet);
        EXPECT_EQ(psx_irq_quiet_kept(&ctx, &kept), want);
        EXPECT_EQ(psx_interrupt_fast_maintenance(), want_ticks);
        EXPECT_EQ(kept == g_psx_service_epoch, c.keeps);
        if (c.poll_turn)
            g_psx_irq_hot.fast_maintenance = 0;
    }
    ctx.cop0[13] = 0;
    i_stat = i_mask = 0;
}

TEST_F(InterruptTest, RfeOutsideAnExceptionMarksNothing)
{
    EXPECT_EQ(psx_rfe_mark_escape(), 0u);
    EXPECT_EQ(g_rfe_escape_pending, 0u);
    EXPECT_EQ(psx_restore_state_escape(), 0);
}

TEST_F(InterruptTest, DeliveryVerdictIsSideEffectFree)
{
    ctx.cop0[PSX_COP0_SR] = 0x401;
    EXPECT_EQ(psx_interrupt_delivery_needed(&ctx), 0);
    i_mask = 1;
    psx_irq_raise(0, 0);
    EXPECT_EQ(psx_interrupt_delivery_needed(&ctx), 1);
    ctx.cop0[PSX_COP0_SR] = 0x400;
    EXPECT_EQ(psx_interrupt_delivery_needed(&ctx), 0);
    EXPECT_EQ(g_irq_deliver_count, 0u);
}

} // namespace

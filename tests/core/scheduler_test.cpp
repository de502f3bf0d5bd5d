// The top-level loop, system calls and guest threads through TCBs in guest
// RAM: switches on the default scheduler and on fibers, switches a handler
// makes (immediate and deferred), resumes and the fatal cases.
#include <gtest/gtest.h>

#include "machine_test_util.h"

namespace {

// The first word at kProcess holds the address of the current TCB. TCBs are 192 bytes apart, which
// puts the three at 0x2000, 0x20C0 and 0x2180.
constexpr uint32_t kProcess = 0x1000, kTcbBase = 0x2000;
constexpr uint32_t kTcbA = kTcbBase, kTcbB = kTcbBase + 192, kTcbFree = kTcbBase + 2 * 192;
// Guest code addresses in the uncached segment. Rows are registered under the physical address, so
// tests mask with 0x1FFFFFFF: 0xBFC50000 becomes 0x1FC50000. kA and kB are where the threads
// start, kA2 and kB2 where they resume after a switch.
constexpr uint32_t kA = 0xBFC50000u, kA2 = 0xBFC50100u, kB = 0xBFC40000u, kB2 = 0xBFC40100u;

void tcb_w(uint32_t tcb, uint32_t off, uint32_t v) { fake::ram_w32(tcb + off, v); }
uint32_t tcb_r(uint32_t tcb, uint32_t off) { return fake::ram_r32(tcb + off); }
uint32_t current_tcb() { return fake::ram_r32(kProcess); }

class SchedulerTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        // The scheduler finds its tables through guest RAM: 0x108 points to the process, 0x110 to
        // the TCB table, and 0x114 gives the table size in bytes, 576 for three TCBs.
        fake::ram_w32(0x108, kProcess);
        fake::ram_w32(kProcess, kTcbA);
        fake::ram_w32(0x110, kTcbBase);
        fake::ram_w32(0x114, 3 * 192);
        tcb_w(kTcbA, 0, PSX_TCB_STATUS_IN_USE);
        tcb_w(kTcbB, 0, PSX_TCB_STATUS_IN_USE);
        tcb_w(kTcbFree, 0, PSX_TCB_STATUS_FREE);
        tcb_w(kTcbA, PSX_TCB_OFF_PC, kA);
        tcb_w(kTcbB, PSX_TCB_OFF_PC, kB);
        // Register 16 carries a different marker per thread, so a recorded row shows whose context
        // was really loaded.
        tcb_w(kTcbA, PSX_TCB_OFF_GPR + 4 * 16, 0xAAAA);
        tcb_w(kTcbB, PSX_TCB_OFF_GPR + 4 * 16, 0xBBBB);
        tcb_w(kTcbA, PSX_TCB_OFF_SR, 0x404); // saved with the KU/IE stack pushed
        tcb_w(kTcbB, PSX_TCB_OFF_SR, 0x404);
    }
    // Performs system call 3 with the target TCB in register 5. The outgoing thread is saved with
    // register 31 as its resume PC, so return_point decides where it continues. On the default
    // scheduler the call does not come back here, on fibers it does.
    static void switch_to(CPUState* c, uint32_t tcb, uint32_t return_point)
    {
        c->gpr[4] = 3;
        c->gpr[5] = tcb;
        c->gpr[31] = return_point;
        psx_syscall(c, 0);
    }
    static void record_row(const char* what, CPUState* c) { fake::record(what, c->gpr[16], current_tcb()); }
};

std::vector<std::pair<std::string, uint64_t>> trace(const std::vector<std::string>& names)
{
    std::vector<std::pair<std::string, uint64_t>> out;
    // Walking the calls in the outer loop keeps the order in which they happened, whatever the
    // order of names.
    for (const fake::Call& c : fake::calls)
        for (const std::string& n : names)
            if (c.what == n)
                out.push_back({c.what, c.a});
    return out;
}

// Call 1 clears the interrupt enable, taking SR from 0x401 to 0x400, and reports the old state in
// register 2. Call 2 sets both bits again, even from 0. Both are finished inside psx_syscall, so
// it returns 0.
TEST_F(SchedulerTest, CriticalSectionCalls)
{
    ctx.cop0[PSX_COP0_SR] = 0x401;
    ctx.gpr[4] = 1;
    ctx.pc = 0xBFC01234u;
    EXPECT_EQ(psx_syscall(&ctx, 0), 0u);
    EXPECT_EQ(ctx.gpr[2], 1u) << "the previous interrupt enable";
    EXPECT_EQ(ctx.cop0[PSX_COP0_SR], 0x400u);
    EXPECT_EQ(ctx.pc, 0u);
    EXPECT_EQ(g_pc0_reason, 3u);
    ctx.gpr[4] = 2;
    ctx.cop0[PSX_COP0_SR] = 0;
    EXPECT_EQ(psx_syscall(&ctx, 0), 0u);
    EXPECT_EQ(ctx.cop0[PSX_COP0_SR], 0x401u);
}

TEST_F(SchedulerTest, OtherCallsRunTheKernelHandler)
{
    // A non-zero word at the vector is what tells this case from the fatal one without a handler
    // in FatalCasesWriteTheirLine.
    fake::ram_w32(0x80, mips::lui(26, 0xBFC1)); // a handler is installed
    uint32_t epc = 0, cause = 0, sr = 0;
    testbios::add(0x80, [&](CPUState* c) {
        epc = c->cop0[PSX_COP0_EPC];
        cause = c->cop0[PSX_COP0_CAUSE];
        sr = c->cop0[PSX_COP0_SR];
        c->pc = c->cop0[PSX_COP0_EPC] + 4; // a kernel returns past the syscall
    });
    ctx.gpr[4] = 7;
    ctx.pc = 0xBFC01234u;
    ctx.cop0[PSX_COP0_SR] = 0x401;
    EXPECT_EQ(psx_syscall(&ctx, 0), 1u) << "the caller returns to the dispatcher";
    EXPECT_EQ(epc, 0xBFC01234u);
    // The mask 0x7C selects the exception code in bits 2 to 6, where 8 stands for a system call.
    EXPECT_EQ(cause & 0x7Cu, 8u << 2);
    // Entering the exception shifts the mode and enable bits up by two, so 0x401 becomes 0x404 and
    // interrupts are off in the handler.
    EXPECT_EQ(sr, 0x404u);
}

// A switch unwinds the host stack to the scheduler loop, so code after switch_to is not reached
// and each thread continues in a separate row.
TEST_F(SchedulerTest, SwitchesUnwindToTheSchedulerAndResumeAtTheSavedReturnAddress)
{
    testbios::add(kA & 0x1FFFFFFFu, [](CPUState* c) {
        record_row("A start", c);
        // Set just before the switch, so finding it again in the resumed row proves that live
        // registers were saved to the TCB and not reloaded from their starting values.
        c->gpr[29] = 0x801FF000u;
        switch_to(c, kTcbB, kA2);
        ADD_FAILURE() << "the switch does not return";
    });
    testbios::add(kB & 0x1FFFFFFFu, [](CPUState* c) {
        record_row("B start", c);
        switch_to(c, kTcbA, kB2);
    });
    testbios::add(kA2 & 0x1FFFFFFFu, [](CPUState* c) {
        record_row("A resumed", c);
        fake::record("A sp", c->gpr[29]);
        c->pc = 0;
    });
    testbios::add(kB2 & 0x1FFFFFFFu, [](CPUState* c) {
        record_row("B resumed", c);
        c->pc = 0;
    });
    EXPECT_EQ(psx_scheduler_run(&ctx), 0u);
    using P = std::pair<std::string, uint64_t>;
    // A ending with pc 0 does not end the run here: B, which was switched away from, still resumes
    // before the scheduler returns 0.
    EXPECT_EQ(trace({"A start", "B start", "A resumed", "B resumed", "A sp"}),
              (std::vector<P>{{"A start", 0xAAAA}, {"B start", 0xBBBB}, {"A resumed", 0xAAAA}, {"A sp", 0x801FF000u},
                              {"B resumed", 0xBBBB}}));
    EXPECT_EQ(tcb_r(kTcbA, PSX_TCB_OFF_PC), kA2);
    EXPECT_EQ(tcb_r(kTcbB, PSX_TCB_OFF_PC), kB2);
    EXPECT_EQ(tcb_r(kTcbA, PSX_TCB_OFF_SR), 0x404u) << "SR saved with the stack pushed";
    EXPECT_EQ(current_tcb(), kTcbB);
    EXPECT_EQ(g_in_scheduler_run, 0u);
    EXPECT_EQ(g_sched_escape.kind, (uint32_t)PSX_SCHED_ESC_FINISHED);
    EXPECT_EQ(g_psx_dispatch_depth, 0);
}

// Switching to the current thread does nothing and returns 0 with the registers untouched. The
// other targets return 1 after reloading the current TCB, so the PC becomes kA and not the return
// address 0x80012340. The table ends at 0x2240, which makes that address the first one outside.
TEST_F(SchedulerTest, ChangeThreadRefusals)
{
    struct Case {
        const char* name;
        uint32_t target;
        uint32_t want_result, want_pc;
    };
    const Case cases[] = {
        {"to the current thread", kTcbA, 0, 0},
        {"outside the table", kTcbBase + 3 * 192, 1, kA},
        {"not at a TCB boundary", kTcbB + 4, 1, kA},
        {"a free TCB", kTcbFree, 1, kA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case may have reloaded ctx from the TCB, so each one starts again from a
        // fresh machine.
        SetUp();
        ctx.gpr[16] = 0x1616;
        ctx.gpr[4] = 3;
        ctx.gpr[5] = c.target;
        ctx.gpr[31] = 0x80012340u;
        ctx.pc = 0x80012300u;
        EXPECT_EQ(psx_syscall(&ctx, 0), c.want_result);
        EXPECT_EQ(ctx.pc, c.want_pc);
        EXPECT_EQ(tcb_r(kTcbA, PSX_TCB_OFF_PC), kA) << "nothing saved";
        EXPECT_EQ(current_tcb(), kTcbA);
        // a refused switch resumes the current thread's saved context
        EXPECT_EQ(ctx.gpr[16], c.want_result ? 0xAAAAu : 0x1616u);
    }
}

// psx_scheduler_resume_at abandons row A and restarts dispatch at the given address. The lobby
// request then ends the run with its own escape code.
TEST_F(SchedulerTest, ResumeAtAndLobbyReturn)
{
    testbios::add(kA & 0x1FFFFFFFu, [](CPUState* c) {
        fake::record("A");
        psx_scheduler_resume_at(0xBFC60000u);
    });
    testbios::add(0x1FC60000u, [](CPUState* c) {
        fake::record("resumed", c->pc);
        psx_request_return_to_lobby();
    });
    EXPECT_EQ(psx_scheduler_run(&ctx), (uint32_t)PSX_SCHED_ESC_LOBBY);
    EXPECT_EQ(fake::names({"A", "resumed"}), (std::vector<std::string>{"A", "resumed"}));
    EXPECT_EQ(psx_scheduler_top_level_resume_active(), 1);
    EXPECT_EQ(psx_return_to_lobby_requested(), 1);
    EXPECT_EQ(psx_compiled_irq_resume_pc(), 0xBFC60000u);
    // Both flags outlive the run, so they are cleared here and do not carry over into whatever
    // uses the scheduler next.
    psx_scheduler_top_level_resume_clear();
    psx_clear_return_to_lobby();
    EXPECT_EQ(psx_return_to_lobby_requested(), 0);
}

// The sentinel 0x80000048 is rejected at three separate points: when a context is loaded, when it
// is saved and when a resume is requested. SetUp between the cases restores the TCB that the
// previous one damaged.
TEST_F(SchedulerTest, FatalCasesWriteTheirLine)
{
    EXPECT_TRAP(
        {
            ctx.gpr[4] = 0;
            ctx.pc = 0xBFC01234u;
            psx_syscall(&ctx, 0);
        },
        "SYSCALL 0 with no handler @ PC=0xBFC01234");

    SetUp();
    tcb_w(kTcbA, PSX_TCB_OFF_PC, 0);
    EXPECT_TRAP(psx_scheduler_run(&ctx), "scheduler: TCB 0x00002000 has non-dispatchable resume PC 0x00000000");

    SetUp();
    tcb_w(kTcbA, PSX_TCB_OFF_PC, 0x80000048u);
    EXPECT_TRAP(psx_scheduler_run(&ctx),
                "fatal: exception sentinel 0x80000048 persisted in TCB 0x00002000 resume PC (restore_context_from_tcb)");

    SetUp();
    EXPECT_TRAP(psx_save_context_to_tcb(&ctx, kTcbB, 0x80000048u),
                "fatal: exception sentinel 0x80000048 persisted in TCB 0x000020C0 resume PC (save_context_to_tcb)");

    SetUp();
    EXPECT_TRAP(psx_scheduler_resume_at(0x80000048u), "savestate restore: non-dispatchable resume PC 0x80000048");

    SetUp();
    testbios::add(kA & 0x1FFFFFFFu, [](CPUState*) { psx_scheduler_longjmp(PSX_SCHED_ESC_FATAL, 0, 0); });
    EXPECT_TRAP(psx_scheduler_run(&ctx), "scheduler: structured FATAL escape");
}

// ---- switches a handler makes ----

constexpr uint32_t kResume = 0x80010020u, kResume2 = 0x80010040u;

class HandlerSwitchTest : public SchedulerTest {
protected:
    void SetUp() override
    {
        SchedulerTest::SetUp();
        // exception vector to a handler row that makes thread B current
        fake::ram_w32(0x80, mips::lui(26, 0xBFC1));
        // Together the words build 0xBFC10000 in k0 and jump to it, with a nop in the delay slot.
        // That address is physical 0x1FC10000, where the handler row below is registered.
        fake::ram_w32(0x84, mips::addiu(26, 26, 0));
        fake::ram_w32(0x88, 0x03400008u); // jr k0
        fake::ram_w32(0x8C, 0);
        testbios::add(0x1FC10000u, [](CPUState* c) {
            fake::record("handler");
            // Acknowledges the interrupt, so that the later check at kResume2 does not deliver it
            // a second time.
            i_stat = 0;
            // The switch is nothing but this changed word: the handler still returns to the
            // interrupted PC, and the runtime has to notice that another TCB is current.
            fake::ram_w32(kProcess, kTcbB);
            uint32_t& sr = c->cop0[PSX_COP0_SR];
            // Does the work of a return from exception by shifting the pushed bits back down by
            // two: 0x404 becomes 0x401.
            sr = (sr & ~0xFu) | ((sr >> 2) & 0xFu);
            psx_rfe_mark_escape();
            c->pc = c->cop0[PSX_COP0_EPC];
        });
        testbios::add(kA & 0x1FFFFFFFu, [](CPUState* c) {
            fake::record("A");
            // Delivery needs the enable bit and the hardware interrupt mask in SR, the line's bit
            // in i_mask, and the raised line.
            c->cop0[PSX_COP0_SR] = 0x401;
            i_mask = 1;
            psx_irq_raise(0, 0);
            psx_check_interrupts_at(c, kResume);
            fake::record("A continues", current_tcb());
            psx_advance_cycles(200); // past the delivery's cooldown
            psx_check_interrupts_at(c, kResume2);
            fake::record("A after second check");
            c->pc = 0;
        });
        testbios::add(kB & 0x1FFFFFFFu, [](CPUState* c) {
            fake::record("B", c->gpr[16]);
            c->pc = 0;
        });
    }
};

// The first check delivers the interrupt but lets A carry on with its own TCB current. The second
// check makes the switch and does not return, so the record after it stays missing and A is saved
// at kResume2.
TEST_F(HandlerSwitchTest, SwitchInsideTranslatedCodeIsDeferredToTheNextCheck)
{
    EXPECT_EQ(psx_scheduler_run(&ctx), 0u);
    EXPECT_EQ(fake::names({"A", "handler", "A continues", "B", "A after second check"}),
              (std::vector<std::string>{"A", "handler", "A continues", "B"}));
    for (const fake::Call& c : fake::calls)
        if (c.what == "A continues") {
            EXPECT_EQ(c.a, kTcbA) << "the interrupted thread stays current until the switch";
        }
    EXPECT_EQ(tcb_r(kTcbA, PSX_TCB_OFF_PC), kResume2) << "saved at the check that switched";
    EXPECT_EQ(current_tcb(), kTcbB);
}

// With deferral off the first check already switches, so "A continues" is missing from the trace.
// The child process keeps the environment variable away from the other tests.
TEST_F(HandlerSwitchTest, SwitchIsImmediateWithDeferralOff)
{
    EXPECT_IN_FRESH_PROCESS({
        setenv("PSX_DEFER_SWITCH", "0", 1);
        SetUp();
        EXPECT_EQ(psx_scheduler_run(&ctx), 0u);
        EXPECT_EQ(fake::names({"A", "handler", "A continues", "B"}),
                  (std::vector<std::string>{"A", "handler", "B"}));
        EXPECT_EQ(current_tcb(), kTcbB);
    });
}

// ---- guest threads on fibers ----

TEST_F(SchedulerTest, FibersSwitchThreadsAndContinueAfterTheCall)
{
    // The variable is set before SetUp and the run, in a child, so the fiber scheduler does not
    // affect other tests.
    EXPECT_IN_FRESH_PROCESS({
        setenv("PSX_HLE_SCHEDULER", "0", 1);
        SetUp();
        testbios::add(kA & 0x1FFFFFFFu, [](CPUState* c) {
            record_row("A start", c);
            c->gpr[17] = 0x1717;
            switch_to(c, kTcbB, kA2);
            record_row("A continues", c); // back on this thread's fiber
            // Register 17 was set before the switch, so the value shows that A got its own
            // registers back and not those of B.
            fake::record("A s1", c->gpr[17]);
            EXPECT_EQ(c->pc, 0u);
            EXPECT_EQ(g_pc0_reason, 2u);
            c->pc = 0;
        });
        testbios::add(kB & 0x1FFFFFFFu, [](CPUState* c) {
            record_row("B start", c);
            // B is saved at kB2 and its fiber stays suspended, because A then sets pc to 0 and the
            // run ends with A current.
            switch_to(c, kTcbA, kB2);
            ADD_FAILURE() << "thread B is not resumed in this test";
        });
        EXPECT_EQ(psx_scheduler_run(&ctx), 0u);
        using P = std::pair<std::string, uint64_t>;
        EXPECT_EQ(trace({"A start", "B start", "A continues", "A s1"}),
                  (std::vector<P>{{"A start", 0xAAAA}, {"B start", 0xBBBB}, {"A continues", 0xAAAA}, {"A s1", 0x1717}}));
        EXPECT_EQ(tcb_r(kTcbA, PSX_TCB_OFF_GPR + 4 * 17), 0x1717u) << "A's context was saved at its switch";
        EXPECT_EQ(tcb_r(kTcbB, PSX_TCB_OFF_PC), kB2);
        EXPECT_EQ(current_tcb(), kTcbA);
    });
}

} // namespace

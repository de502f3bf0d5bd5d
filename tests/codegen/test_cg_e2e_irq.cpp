// System calls and an interrupt delivered through the test backend's
// handler while translated code runs, then the fall-through pair.
#include <gtest/gtest.h>

#include "cg_harness.h"
#include "core/body_carry.h"
#include "psx_body.h"
#include "psx_memory.h"

TEST(CodegenEndToEnd, SyscallsAndInterruptDeliveryThroughTheTestHandler)
{
    for (bool native : {true, false}) {
        CPUState ctx;
        cg_harness_load(ctx, CG_IRQ_EXE, native);
        cg_harness_run_program(ctx);
        SCOPED_TRACE(native ? "translated" : "interpreted");
        EXPECT_EQ(cg_harness_ram_word(0x1F0000), 1u);           // IEc before the critical section
        EXPECT_EQ(cg_harness_ram_word(0x1F0004) & 0x401, 0x400u); // IEc cleared inside it
        EXPECT_EQ(cg_harness_ram_word(0x1F0008), 1u);           // one delivery seen by the loop
        EXPECT_GE(cg_harness_ram_word(0x1F000C), 1u);
        EXPECT_EQ(cg_harness_ram_word(0x1F0010), 42u);          // fall-through pair
        EXPECT_EQ(g_cg_handler_calls, 1u);
        // the delivery happened at a block end inside the program's text
        EXPECT_GE(g_cg_handler_epc & 0x1FFFFFFF, 0x10000u);
        EXPECT_LT(g_cg_handler_epc & 0x1FFFFFFF, 0x10100u);
        EXPECT_EQ(ctx.cop0[13] & 0x100, 0u);
        EXPECT_EQ(ctx.gpr[29], 0x801FFF00u); // the program returned through its frame
        if (native) {
            // translated code takes the interrupt raised after quiet block
            // ends at the first block end after the raise, the loop's branch
            // (what it kept of the quiet state was dropped at the raise): one
            // turn before the delivery, one after
            uint32_t wait_loop = 0; // "lw t2, 0x100(s0)"
            for (uint32_t a = 0x10000; a < 0x10200 && !wait_loop; a += 4)
                if (cg_harness_ram_word(a) == 0x8E0A0100u)
                    wait_loop = a;
            EXPECT_EQ(g_cg_handler_epc, wait_loop);
            EXPECT_EQ(cg_harness_ram_word(0x1F000C), 2u);
        }
    }
}

TEST(CodegenEndToEnd, ChangedCodeIsNotRunFromItsStaleTranslation)
{
    CPUState ctx;
    cg_harness_load(ctx, CG_IRQ_EXE, true);
    // ft_second's "addiu v0, v0, 2": a guest store changes it to + 5
    uint32_t at = 0;
    for (uint32_t a = 0x10000; a < 0x10200 && !at; a += 4)
        if (cg_harness_ram_word(a) == 0x24420002u)
            at = a;
    ASSERT_NE(at, 0u);
    psx_write_word(at, 0x24420005u);
    cg_harness_run_program(ctx);
    // the fall-through from ft_first and the run of ft_second saw the new code
    EXPECT_EQ(cg_harness_ram_word(0x1F0010), 45u);
    EXPECT_EQ(cg_harness_ram_word(0x1F0008), 1u);
}

namespace {

PsxBody s_outer, s_left;
CPUState* s_ctx;
int s_live_seen;

// At the delivery, taken at a block end of a translated body: the running
// records from the innermost out, each on the stack above the one inside
// it, all on this machine, down to the record running before the program.
// Then the handler's own bodies left by its return (the RFE) without their
// exits, as a nested body would leave the pointer: a record no miss may
// take (no machine, no distance), which the interrupted body's next taken
// miss would run on unless the return puts its own record back.
void check_and_leave(CPUState* ctx)
{
    int depth = 0;
    const PsxBody* b = g_psx_body_cur;
    for (; b && b != &s_outer && depth < 64; b = b->prev, depth++) {
        EXPECT_EQ(b->ctx, s_ctx);
        if (b->prev && b->prev != &s_outer)
            EXPECT_GT((uintptr_t)b->prev, (uintptr_t)b);
    }
    EXPECT_EQ(b, &s_outer);
    s_live_seen = depth;
    (void)ctx;
    s_left = PsxBody{};
    g_psx_body_cur = &s_left;
}

} // namespace

// The exception frame's return leaves the handler's bodies without their
// exits: the interrupted body is the running one again after it, and every
// body above it puts the one before back as it returns.
TEST(CodegenEndToEnd, TheRunningBodyIsTheInterruptedOneAgainAfterADelivery)
{
    CPUState ctx;
    cg_harness_load(ctx, CG_IRQ_EXE, true);
    s_ctx = &ctx;
    s_live_seen = 0;
    PsxBody* const before = g_psx_body_cur;
    g_psx_body_cur = &s_outer;
    g_cg_handler_hook = check_and_leave;
    cg_harness_run_program(ctx);
    g_cg_handler_hook = nullptr;
    PsxBody* const after = g_psx_body_cur;
    g_psx_body_cur = before;
    EXPECT_EQ(g_cg_handler_calls, 1u);
    EXPECT_GE(s_live_seen, 1); // the delivery came inside a translated body
    EXPECT_EQ(after, &s_outer);
    EXPECT_EQ(cg_harness_ram_word(0x1F0008), 1u); // the loop saw the delivery
}

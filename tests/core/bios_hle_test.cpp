// The BIOS high-level-emulation hook on the real bus and clock: the B0
// event calls on a kernel event table in guest RAM, their cycle charges,
// the shell boot skip, the call ring, and the start-up plan.
#include <gtest/gtest.h>

#include "cg_harness.h"
#include "config/psx_switches.h"
#include "core/bios_hle.h"
#include "core/bios_hle_plan.h"
#include "psx_dispatch.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_timing.h"

namespace {

// Event blocks are 28 bytes, seven words each, laid end to end from here, so block 1 starts at
// 0x8000401C.
constexpr uint32_t kTable = 0x80004000u;
constexpr uint32_t kShell = 0x00030000u;
constexpr uint32_t kDeliverRet = 0xBFC0E000u;

struct HandlerCall { uint32_t pc, stop, ra; };
HandlerCall s_handler_calls[8];
int s_handler_count;

void rec_dispatch(CPUState*, uint32_t) {}
void rec_dispatch_call(CPUState* ctx, uint32_t pc, uint32_t stop)
{
    // Only the store is bounded. The count keeps rising past eight, so surplus handler calls still
    // show up in a check of the count.
    if (s_handler_count < 8)
        s_handler_calls[s_handler_count] = {pc, stop, ctx->gpr[31]};
    s_handler_count++;
    ctx->gpr[31] = 0xDEAD0000u; // a handler may clobber ra; the call restores it
}
// Only the shell entry and the DeliverEvent return address matter to these tests as anchors. The
// image is const, so ConfigureFollowsTheImageAnchors clears the fields in psx_bios_image instead.
const PsxBiosImage k_image = {0, 0, 0, kShell, kDeliverRet, 0x80000, 0, 0, "", "HLETEST", 0};
const PsxBiosBackend k_backend = {&k_image, rec_dispatch, rec_dispatch_call, nullptr, 0, nullptr, 0};

struct BiosHleTest : ::testing::Test {
    CPUState ctx;
    void SetUp() override
    {
        cg_harness_reset_machine(ctx);
        // Activation has to precede the configure call, which picks its hook by the active image's
        // anchors. Repeating it for each test also brings back anchors that an earlier test
        // cleared.
        psx_bios_activate(&k_backend);
        // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on
        // without the hook.
        ASSERT_EQ(psx_bios_hle_configure(1, 1), &bios_hle_dispatch);
        s_handler_count = 0;
        set_table(4);
        // A recognisable caller address: tests look for it in the ring record and after a handler
        // has overwritten ra.
        ctx.gpr[31] = 0x80012345u;
    }
    // Publishes the table's address and byte size in the two kernel words the calls read. A
    // size_bytes of 0 means blocks * 28, so set_table(4) stores 112, and set_table(0, 0) still
    // stores 0.
    void set_table(uint32_t blocks, uint32_t size_bytes = 0)
    {
        psx_write_word(0xA0000120u, kTable);
        psx_write_word(0xA0000124u, size_bytes ? size_bytes : blocks * 28u);
        // Only the blocks asked for are cleared. With blocks at 0 the table's old contents stay
        // and just the size word changes.
        for (uint32_t i = 0; i < blocks * 7u; i++)
            psx_write_word(kTable + 4 * i, 0);
    }
    uint32_t word(uint32_t index, uint32_t offset) { return psx_read_word(kTable + 28 * index + offset); }
    // Fills the first five words: class at +0, status at +4, spec at +8, mode at +12, handler at
    // +16. The last two words keep the zeros from set_table.
    void set_block(uint32_t index, uint32_t cls, uint32_t status, uint32_t spec, uint32_t mode, uint32_t handler)
    {
        const uint32_t v[5] = {cls, status, spec, mode, handler};
        for (uint32_t k = 0; k < 5; k++)
            psx_write_word(kTable + 28 * index + 4 * k, v[k]);
    }
    // Calls B0 function fn; returns the cycles charged (-1 = not handled).
    int64_t b0(uint32_t fn, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0, uint32_t a3 = 0)
    {
        // The kernel's call convention puts the function number in t1 (register 9) and the
        // arguments in a0 to a3 (registers 4 to 7).
        ctx.gpr[9] = fn;
        ctx.gpr[4] = a0, ctx.gpr[5] = a1, ctx.gpr[6] = a2, ctx.gpr[7] = a3;
        // Charges may still sit in the batch. Flushing before both readings keeps earlier cycles
        // out of the difference and gets the call's own cycles into it.
        psx_cyc_batch_flush();
        const uint64_t t0 = psx_get_cycle_count();
        const int handled = bios_hle_dispatch(&ctx, 0xB0u);
        psx_cyc_batch_flush();
        return handled ? int64_t(psx_get_cycle_count() - t0) : -1;
    }
    // The ring's sequence number is the one the next record will get, so the newest record is one
    // below it.
    const PsxHleRingEntry* last() { return psx_hle_ring_entry(psx_hle_ring_seq() - 1); }
};

TEST_F(BiosHleTest, OpenTestEnableDisableCloseWithTheirCharges)
{
    set_block(0, 1, 0x2000, 0, 0, 0); // block 0 in use
    // One block in use is passed before the free one is found: 46 + 6 = 52 cycles.
    EXPECT_EQ(b0(0x08, 0xF0000003u, 0x20, 0x2000, 0), 46 + 6 * 1);
    // The handle is 0xF1000000 with the block index in its low bits, here index 1. The new block
    // starts disabled, with status 0x1000.
    EXPECT_EQ(ctx.gpr[2], 0xF1000001u);
    EXPECT_EQ(word(1, 0), 0xF0000003u);
    EXPECT_EQ(word(1, 4), 0x1000u);
    EXPECT_EQ(word(1, 8), 0x20u);
    EXPECT_EQ(word(1, 12), 0x2000u);

    // Status moves from 0x1000 (disabled) to 0x2000 (enabled). Delivery raises it to 0x4000
    // (ready), and a successful TestEvent takes it back to 0x2000.
    EXPECT_EQ(b0(0x0C, 0xF1000001u), 40);
    EXPECT_EQ(word(1, 4), 0x2000u);
    EXPECT_EQ(ctx.gpr[2], 1u);
    EXPECT_EQ(b0(0x0B, 0xF1000001u), 40) << "enabled but not ready";
    EXPECT_EQ(ctx.gpr[2], 0u);
    EXPECT_EQ(word(1, 4), 0x2000u);

    // All four blocks are charged, free ones included: 36 + 48 = 84. Mode 0x2000 marks the event
    // ready instead of calling a handler.
    EXPECT_EQ(b0(0x07, 0xF0000003u, 0x20), 36 + 12 * 4) << "DeliverEvent charges per block";
    EXPECT_EQ(word(1, 4), 0x4000u);
    EXPECT_EQ(b0(0x0B, 0xF1000001u), 40);
    EXPECT_EQ(ctx.gpr[2], 1u);
    EXPECT_EQ(word(1, 4), 0x2000u);

    EXPECT_EQ(b0(0x0D, 0xF1000001u), 40);
    EXPECT_EQ(word(1, 4), 0x1000u);
    // Closing writes status 0, which is what marks a block as free for the next OpenEvent.
    EXPECT_EQ(b0(0x09, 0xF1000001u), 36);
    EXPECT_EQ(word(1, 4), 0u);
    EXPECT_EQ(last()->kind, (uint32_t)PSX_HLE_KIND_EMULATED);
    EXPECT_EQ(last()->function, 0x09u);
    EXPECT_EQ(last()->args[0], 0xF1000001u);
    EXPECT_EQ(last()->result, 1u);
    // The call is still handled and charged, but enabling must not turn a status of 0 into 0x2000,
    // or a closed block would come back to life.
    EXPECT_EQ(b0(0x0C, 0xF1000001u), 40) << "a free block stays free";
    EXPECT_EQ(word(1, 4), 0u);
    EXPECT_EQ(b0(0x0A, 1), -1) << "not one of the six";
    EXPECT_EQ(last()->kind, (uint32_t)PSX_HLE_KIND_RECORDED);
}

TEST_F(BiosHleTest, OpenEventWithAllBlocksInUseFailsAndStillCharges)
{
    for (uint32_t i = 0; i < 4; i++)
        set_block(i, 1, 0x1000, 0, 0, 0);
    // The whole table is searched in vain: 40 + 24 = 64 cycles. The failure is the call's own
    // answer, -1 in v0, and is not passed on to the kernel.
    EXPECT_EQ(b0(0x08, 5, 6, 0x2000, 0), 40 + 6 * 4);
    EXPECT_EQ(ctx.gpr[2], 0xFFFFFFFFu);
}

TEST_F(BiosHleTest, DeliverEventCallsHandlersReturningToTheAnchor)
{
    // Each block after the first differs from it in one condition, so a wrong call points to the
    // check that let it through.
    set_block(0, 7, 0x2000, 9, 0x1000, 0x80020000u);
    set_block(1, 7, 0x2000, 9, 0x1000, 0);          // no handler: nothing to call
    set_block(2, 7, 0x1000, 9, 0x1000, 0x80030000u); // disabled
    set_block(3, 7, 0x2000, 8, 0x1000, 0x80040000u); // other spec
    EXPECT_EQ(b0(0x07, 7, 9), 36 + 12 * 4);
    ASSERT_EQ(s_handler_count, 1);
    EXPECT_EQ(s_handler_calls[0].pc, 0x80020000u);
    // Stop address and ra are the same, so a handler that returns through ra lands exactly where
    // the nested dispatch ends.
    EXPECT_EQ(s_handler_calls[0].stop, kDeliverRet);
    EXPECT_EQ(s_handler_calls[0].ra, kDeliverRet);
    EXPECT_EQ(ctx.gpr[31], 0x80012345u) << "ra restored";
    EXPECT_EQ(ctx.gpr[2], 0u);
}

TEST_F(BiosHleTest, UnusableEventTableOrBadHandleLeavesTheCallToTheKernel)
{
    // An empty table, one a byte short of a single block, and one of 4097 blocks (114716 bytes).
    for (uint32_t size : {0u, 27u, 4097u * 28u}) {
        SCOPED_TRACE(size);
        set_table(0, size);
        for (uint32_t fn : {0x07u, 0x08u, 0x09u, 0x0Bu, 0x0Cu, 0x0Du})
            EXPECT_EQ(b0(fn, 0xF1000000u), -1) << fn;
        EXPECT_EQ(last()->kind, (uint32_t)PSX_HLE_KIND_RECORDED);
    }
    set_table(4);
    // Four blocks have indexes 0 to 3, so a handle ending in 4 is the first one out of range.
    EXPECT_EQ(b0(0x09, 0xF1000004u), -1) << "index past the table";
}

TEST_F(BiosHleTest, A0AndC0AreRecordedOnly)
{
    for (uint32_t vec : {0xA0u, 0xC0u}) {
        ctx.gpr[9] = 0x3F;
        ctx.gpr[4] = vec;
        const uint64_t seq = psx_hle_ring_seq();
        // A result of 0 leaves the call to the kernel, yet the ring still grows by one record.
        EXPECT_EQ(bios_hle_dispatch(&ctx, vec), 0);
        ASSERT_EQ(psx_hle_ring_seq(), seq + 1);
        EXPECT_EQ(last()->table, vec);
        EXPECT_EQ(last()->function, 0x3Fu);
        EXPECT_EQ(last()->ra, 0x80012345u);
    }
    psx_bios_hle_configure(0, 1);
    // b0() calls the dispatcher directly, so the refusal comes from the dispatcher itself and not
    // from a hook that was taken out.
    EXPECT_EQ(b0(0x0B, 0xF1000000u), -1) << "tier off";
    EXPECT_FALSE(psx_bios_hle_enabled());
    EXPECT_STREQ(psx_bios_hle_backend_name(), "LLE (deduzoiled BIOS)");
}

TEST_F(BiosHleTest, ShellIsSkippedOncePerConfiguration)
{
    EXPECT_TRUE(psx_bios_hle_boot_skip_enabled());
    EXPECT_TRUE(psx_bios_hle_boot_turbo_active());
    // A nonzero value beforehand shows that the skip itself writes 0 to v0.
    ctx.gpr[2] = 77;
    // The skip works once: the first arrival at the shell uses it up, and only another configure
    // call arms it again.
    EXPECT_EQ(bios_hle_dispatch(&ctx, kShell), 1);
    EXPECT_EQ(ctx.gpr[2], 0u);
    EXPECT_EQ(last()->kind, (uint32_t)PSX_HLE_KIND_SHELL_SKIPPED);
    EXPECT_EQ(last()->table, kShell);
    const uint64_t seq = psx_hle_ring_seq();
    EXPECT_EQ(bios_hle_dispatch(&ctx, kShell), 0) << "after a reset the real shell runs";
    EXPECT_EQ(bios_hle_dispatch(&ctx, 0x00031000u), 0);
    EXPECT_EQ(psx_hle_ring_seq(), seq) << "no record for other addresses";
    psx_bios_hle_configure(1, 1);
    EXPECT_EQ(bios_hle_dispatch(&ctx, kShell), 1) << "configured again";
    psx_bios_hle_configure(1, 0);
    EXPECT_EQ(bios_hle_dispatch(&ctx, kShell), 0);
}

TEST_F(BiosHleTest, ConfigureFollowsTheImageAnchors)
{
    EXPECT_STREQ(psx_bios_hle_backend_name(), "HLE (LLE fallback)");
    // The two anchors count separately: the DeliverEvent return address carries the call tier, the
    // shell entry the boot skip. Without either there is nothing to hook.
    psx_bios_image.deliver_event_ret = 0;
    psx_bios_image.shell_entry_phys = 0;
    EXPECT_EQ(psx_bios_hle_configure(1, 1), nullptr);
    EXPECT_EQ(g_psx_bios_hle_hook, nullptr);
    EXPECT_FALSE(psx_bios_hle_enabled());
    EXPECT_FALSE(psx_bios_hle_boot_skip_enabled());
    psx_bios_image.shell_entry_phys = kShell;
    EXPECT_EQ(psx_bios_hle_configure(1, 1), &bios_hle_dispatch) << "boot skip alone installs the hook";
    EXPECT_FALSE(psx_bios_hle_enabled());
}

TEST_F(BiosHleTest, RingMergesRepeatsAndForgetsOldRecords)
{
    const uint64_t seq0 = psx_hle_ring_seq();
    // Five equal calls make one record. Repeat counts those after the first, hence 4, while the
    // last cycle keeps moving.
    for (int i = 0; i < 5; i++)
        b0(0x0B, 0xF1000002u);
    EXPECT_EQ(psx_hle_ring_seq(), seq0 + 1);
    EXPECT_EQ(last()->repeat, 4u);
    EXPECT_GT(last()->last_cycle, last()->first_cycle);
    // Nine distinct calls push the first out of the merge window.
    for (uint32_t i = 0; i < 9; i++)
        b0(0x0B, 0xF1000000u | (i % 4), i);
    // The same call as at the start, but its record has left the merge window, so it gets a new
    // one: 1 + 9 + 1 = 11.
    b0(0x0B, 0xF1000002u);
    EXPECT_EQ(psx_hle_ring_seq(), seq0 + 11);
    EXPECT_EQ(psx_hle_ring_entry(psx_hle_ring_seq()), nullptr);
    // A different a1 each time keeps these records from merging, so exactly one ring's worth is
    // written and everything older is overwritten.
    for (uint32_t i = 0; i < PSX_HLE_RING_SIZE; i++) {
        ctx.gpr[5] = i;
        hle_record(0xA0u, 1, &ctx, 0, 0);
    }
    EXPECT_EQ(psx_hle_ring_entry(seq0), nullptr) << "overwritten";
    ASSERT_NE(psx_hle_ring_entry(psx_hle_ring_seq() - PSX_HLE_RING_SIZE), nullptr);
    EXPECT_EQ(psx_hle_ring_entry(psx_hle_ring_seq() - PSX_HLE_RING_SIZE)->seq,
              psx_hle_ring_seq() - PSX_HLE_RING_SIZE);
}

TEST(BiosHlePlan, Table)
{
    // The first seven fields are the request, the last four the expected plan. In the sixth row
    // fast boot asks for the skip but the anchor is absent, so only the skip warning is raised;
    // the tier warning needs hle to be asked for.
    struct Case {
        int hle, keep, fast, net, tier, anchor, want;
        int call, skip, tier_warn, skip_warn;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 1, 1, 1, /**/ 0, 0, 0, 0}, // nothing asked, no fast boot
        {1, 0, 0, 0, 1, 1, 1, /**/ 1, 1, 0, 0}, // hle without the intro skips it
        {1, 1, 0, 0, 1, 1, 1, /**/ 1, 0, 0, 0}, // keep the intro
        {1, 1, 1, 0, 1, 1, 1, /**/ 1, 1, 0, 0}, // fast boot skips anyway
        {1, 0, 0, 0, 0, 0, 1, /**/ 0, 0, 1, 1}, // no anchors: two warnings
        {0, 0, 1, 0, 0, 0, 1, /**/ 0, 0, 0, 1}, // fast boot without anchor
        {0, 0, 1, 0, 1, 1, 0, /**/ 0, 0, 0, 0}, // skip not wanted
        {1, 1, 0, 1, 1, 1, 1, /**/ 0, 1, 0, 0}, // netplay: fast boot, no hle
    };
    for (const Case& c : cases) {
        // Filled by position, so the order here has to follow the field order of
        // PsxBiosHlePlanRequest.
        const PsxBiosHlePlanRequest rq = {c.hle, c.keep, c.fast, c.net, c.tier, c.anchor, c.want};
        PsxBiosHlePlan p;
        psx_bios_hle_plan(&p, &rq);
        const int got[4] = {p.call_hle, p.boot_skip, p.call_tier_warning, p.boot_skip_warning};
        const int want[4] = {c.call, c.skip, c.tier_warn, c.skip_warn};
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(got[k], want[k]) << "case " << (&c - cases) << " field " << k;
    }
}

TEST(BiosHlePlan, EnvironmentSwitch)
{
    struct Case { const char* value; int on; };
    // Three answers: -1 for unset, 0 for off, 1 for on. An empty value counts as set and off, and
    // "00" shows that off is not just the exact text "0".
    for (const Case c : {Case{nullptr, -1}, Case{"", 0}, Case{"0", 0}, Case{"00", 0}, Case{"1", 1},
                         Case{"yes", 1}}) {
        psx_switch_set(PSX_SW_BIOS_HLE, c.value);
        EXPECT_EQ(psx_bios_hle_env_switch("PSX_BIOS_HLE"), c.on) << (c.value ? c.value : "unset");
    }
    // The switch outlives this test, so it is unset again for the tests that follow.
    psx_switch_set(PSX_SW_BIOS_HLE, nullptr);
    EXPECT_EQ(psx_bios_hle_env_switch("PSX_BIOS_HLE_TEST_SWITCH"), -1) << "not a switch";
}

} // namespace

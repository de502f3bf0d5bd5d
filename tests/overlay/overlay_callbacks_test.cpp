// The module contract's runtime side: the callback table, the cycle charge,
// the interrupt policy of the check wrappers with its settings, and the
// bad-entry report.

#include <gtest/gtest.h>

#include "overlay_support.h"
#include "psx_dispatch.h"
#include "psx_guest_clock.h"
#include "psx_timing.h"
#include "core/interrupts.h"
#include "overlay/overlay_callbacks.h"
#include "overlay/overlay_loader_internal.h"
#include "overlay/overlay_loader_log.h"
#include "overlay/overlay_module_hooks.h"
#include "interp/precise_slice.h"

namespace {

// The tests set the global interrupt registers, the cycle count and a zeroed CPUState, call the
// callbacks directly and read the effect from those globals or from the loader's diagnostic
// counters. A check that is not carried out is counted under the gate that stopped it, so the
// counters tell which gate that was. Many tests leave the status register at 0 on purpose: a call
// the policy admits then ends there and is counted, without an interrupt being delivered. Policy
// settings are global, so TearDown clears the switches first and resets the policy after that.
template <typename T> void* fn(T* f) { return reinterpret_cast<void*>(f); }

class OverlayCallbacks : public ::testing::Test {
protected:
    void SetUp() override
    {
        overlay_test_reset();
        // The braces fill saved_ in the order of its members: stat, mask, cycles, next.
        saved_ = {i_stat, i_mask, psx_cycle_count, psx_next_service_cycle};
        // The largest 64-bit value keeps the next service out of reach of the cycle counts used
        // here.
        psx_next_service_cycle = ~0ull;
        cpu_ = CPUState{};
    }
    void TearDown() override
    {
        i_stat = saved_.stat;
        i_mask = saved_.mask;
        psx_cycle_count = saved_.cycles;
        psx_next_service_cycle = saved_.next;
        for (const char* v : {"PSX_OVERLAY_IRQ_SUPPRESS", "PSX_OVERLAY_IRQ_RATELIMIT", "PSX_OVERLAY_IRQ_BUDGET",
                              "PSX_OVERLAY_IRQ_NO_CDROM", "PSX_OVERLAY_IRQ_DEFER_CDROM", "PSX_OVERLAY_IRQ_POST_PUMP",
                              "PSX_OVERLAY_UNIT_IRQ_DEFER", "PSX_OVERLAY_UNIT_DEFER"})
            overlay_test_switch(v, nullptr);
        // Comes after the switches are cleared, so that a later read of the environment does not
        // find this test's values.
        overlay_irq_policy_reset();
    }
    // unit counts checks put off inside a call unit, suppressed those held back by the policy,
    // none those without an enabled line pending, status those stopped by the status register, and
    // entered those that got past these gates.
    struct Diag {
        uint64_t unit, suppressed, none, status, no_delivery, entered;
    };
    static Diag diag()
    {
        Diag d{};
        overlay_loader_get_ci_skip_diag(&d.unit, &d.suppressed, &d.none, &d.status, &d.no_delivery, &d.entered);
        return d;
    }
    // The member order must fit the braces in SetUp. Swapping stat and mask would still compile
    // and would restore the two registers crossed.
    struct {
        uint32_t stat, mask;
        uint64_t cycles, next;
    } saved_{};
    CPUState cpu_{};
};

TEST_F(OverlayCallbacks, TableHoldsTheContractInSlotOrder)
{
    const overlay_callback_table* t = overlay_loader_callbacks();
    ASSERT_NE(t, nullptr);
    // A sample of fixed slot numbers. Some slots hold functions, others the address of a variable
    // (9, 10, 11 and 46), and a module finds each by its number alone, so a shifted table would
    // hand it the wrong kind of pointer.
    const struct {
        int slot;
        void* expected;
    } slots[] = {
        {0, fn(overlay_dispatch_call_probed)},
        {1, fn(overlay_ci_wrapper)},
        {2, fn(overlay_ci_at_wrapper)},
        {3, fn(overlay_cpu_charge)},
        {7, nullptr},
        {9, &g_psx_call_bail},
        {10, &g_psx_bail_first},
        {11, &g_psx_bail_resolved},
        {14, fn(psx_ws_sprite_tag)},
        {16, fn(psx_native_bad_entry)},
        {17, fn(psx_cyc_load_word_slow)},
        {21, fn(psx_icache_fetch_fn)},
        {28, fn(psx_slice_block_impl)},
        {39, fn(psx_ws_cull_keep_result)},
        {46, &g_debug_last_store_pc},
        {49, fn(psx_ws_cull_scale)},
        {53, fn(psx_mod_immediate_select)},
    };
    for (const auto& s : slots) EXPECT_EQ(t->slot[s.slot], s.expected) << "slot " << s.slot;
    // Just one slot may be empty. Slot 7 is expected to be null above, so both checks pass
    // together only if OVERLAY_CB_NONE is 7.
    for (int i = 0; i < PSX_OVERLAY_CALLBACK_SLOTS; ++i)
        if (i != OVERLAY_CB_NONE) EXPECT_NE(t->slot[i], nullptr) << "slot " << i;
    // This slot points to a further table of hooks, not to a function, so its members are checked
    // too.
    const auto* pgxp = static_cast<const overlay_pgxp_hooks*>(t->slot[OVERLAY_CB_PGXP_HOOKS]);
    EXPECT_NE(pgxp->load, nullptr);
    EXPECT_NE(pgxp->cop2, nullptr);

    // refilling writes what the table already holds
    overlay_callback_table before = *t;
    EXPECT_EQ(overlay_loader_callbacks(), t);
    for (int i = 0; i < PSX_OVERLAY_CALLBACK_SLOTS; ++i) EXPECT_EQ(t->slot[i], before.slot[i]);
}

TEST_F(OverlayCallbacks, CycleChargeScalesAndFoldsTheBatch)
{
    // SetUp does not save these two, so the test restores them itself at its end.
    const uint32_t scale = g_psx_gcs_recip_q16, frac = g_psx_gcs_frac;
    psx_cycle_count = 1000;
    overlay_cpu_charge(10);
    EXPECT_EQ(psx_cycle_count, 1010u);
    // Cycles waiting in the batch are added with the charge: 1010 + 5 + 1 = 1016. The batch must
    // then be zero, or the next charge would count them again.
    g_psx_cyc_batch = 5;
    overlay_cpu_charge(1);
    EXPECT_EQ(psx_cycle_count, 1016u);
    EXPECT_EQ(g_psx_cyc_batch, 0u);
    overlay_cpu_charge(0);
    EXPECT_EQ(psx_cycle_count, 1016u);

    // The scale has 16 fraction bits. 3 * 0x8000 = 0x18000, which adds one whole cycle and keeps
    // 0x8000; the next charge makes 0x8000 + 0x8000 = 0x10000, one more cycle with nothing left
    // over.
    g_psx_gcs_recip_q16 = 0x8000u; // half speed: 3 cycles are 1.5
    g_psx_gcs_frac = 0;
    overlay_cpu_charge(3);
    EXPECT_EQ(psx_cycle_count, 1017u);
    EXPECT_EQ(g_psx_gcs_frac, 0x8000u);
    overlay_cpu_charge(1); // the kept half completes a cycle
    EXPECT_EQ(psx_cycle_count, 1018u);
    EXPECT_EQ(g_psx_gcs_frac, 0u);
    g_psx_gcs_recip_q16 = scale;
    g_psx_gcs_frac = frac;
}

TEST_F(OverlayCallbacks, GatesBeforeAnyCheck)
{
    // The line is enabled but not pending, so i_stat & i_mask is 0 and the call ends before the
    // status register is looked at.
    i_mask = 1;
    i_stat = 0;
    overlay_ci_wrapper(&cpu_);
    EXPECT_EQ(diag().none, 1u);
    i_stat = 1;
    // 0x400 is IM2 without the global enable in bit 0, and 0x1 below is the reverse. Delivery
    // needs both, as in the 0x401 used further down.
    cpu_.cop0[12] = 0x400; // IEc clear
    overlay_ci_at_wrapper(&cpu_, 0x80010000u);
    EXPECT_EQ(diag().status, 1u);
    cpu_.cop0[12] = 0x1; // IM2 clear
    overlay_ci_wrapper(&cpu_);
    EXPECT_EQ(diag().status, 2u);
    EXPECT_EQ(diag().entered, 0u);
}

TEST_F(OverlayCallbacks, RateLimitUnderSuppression)
{
    i_mask = i_stat = 1;
    cpu_.cop0[12] = 0; // calls that get through stop at the status register
    overlay_loader_set_irq_suppress(1, 3);
    // Every third call gets through: 9 / 3 = 3 reach the status register and the other 6 are held
    // back.
    for (int i = 0; i < 9; ++i) overlay_ci_wrapper(&cpu_);
    EXPECT_EQ(diag().status, 3u); // the 3rd, 6th and 9th
    EXPECT_EQ(diag().suppressed, 6u);
    int32_t on = 0;
    uint32_t rate = 0;
    uint64_t suppressed = 0;
    overlay_loader_get_irq_suppress(&on, &rate, &suppressed);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(rate, 3u);
    EXPECT_EQ(suppressed, 6u);

    overlay_loader_set_irq_suppress(1, 0); // never while suppressed
    for (int i = 0; i < 4; ++i) overlay_ci_at_wrapper(&cpu_, 0);
    // Still the 3 from before: no call got through, and the setter cleared its own suppressed
    // count but not this one.
    EXPECT_EQ(diag().status, 3u);
    overlay_loader_get_irq_suppress(nullptr, nullptr, &suppressed);
    EXPECT_EQ(suppressed, 4u); // reset by the setter
}

TEST_F(OverlayCallbacks, SettingsFromTheEnvironmentLeaveTheirMessages)
{
    // The numbers follow C notation: 0x10 is 16 and 010 is octal, so 8. A rate of 0 is raised to 1
    // instead of turning the checks off. For the flags, "0" and an empty value leave the setting
    // off without a message.
    struct Case {
        const char* name;
        const char* value;
        const char* message;
    } cases[] = {
        {"PSX_OVERLAY_IRQ_SUPPRESS", "1", "PSX_OVERLAY_IRQ_SUPPRESS set: native overlay IRQ checks suppressed from boot"},
        {"PSX_OVERLAY_IRQ_RATELIMIT", "0", "PSX_OVERLAY_IRQ_RATELIMIT set: native overlay IRQ checks every 1 call(s)"},
        {"PSX_OVERLAY_IRQ_RATELIMIT", "0x10", "PSX_OVERLAY_IRQ_RATELIMIT set: native overlay IRQ checks every 16 call(s)"},
        {"PSX_OVERLAY_IRQ_BUDGET", "010", "PSX_OVERLAY_IRQ_BUDGET set: native overlay IRQ checks every 8 guest cycle(s)"},
        {"PSX_OVERLAY_IRQ_NO_CDROM", "yes", "PSX_OVERLAY_IRQ_NO_CDROM set: native overlay CDROM-only IRQ checks suppressed"},
        {"PSX_OVERLAY_IRQ_DEFER_CDROM", "1", "PSX_OVERLAY_IRQ_DEFER_CDROM set: native overlay CDROM IRQ delivery deferred"},
        {"PSX_OVERLAY_IRQ_POST_PUMP", "1", "PSX_OVERLAY_IRQ_POST_PUMP set: native overlay dispatch-return IRQ pump enabled"},
        {"PSX_OVERLAY_IRQ_SUPPRESS", "0", ""},
        {"PSX_OVERLAY_IRQ_NO_CDROM", "", ""},
    };
    for (const Case& c : cases) {
        // Without this the message of the case before would remain, and the cases that expect none
        // could not be told apart.
        loader_log("%s", "");
        overlay_test_switch(c.name, c.value);
        overlay_irq_policy_init_from_env();
        EXPECT_STREQ(overlay_loader_last_msg(), c.message) << c.name << "=" << c.value;
        overlay_test_switch(c.name, nullptr);
        overlay_irq_policy_reset();
    }
    overlay_test_switch("PSX_OVERLAY_IRQ_POST_PUMP", "1");
    overlay_irq_policy_init_from_env();
    EXPECT_EQ(overlay_irq_post_pump_enabled(), 1);
}

TEST_F(OverlayCallbacks, CdromOnlySuppression)
{
    overlay_test_switch("PSX_OVERLAY_IRQ_NO_CDROM", "1");
    overlay_irq_policy_init_from_env();
    i_mask = 0x5;
    cpu_.cop0[12] = 0;
    // Held back before the status register is read: suppressed rises, status does not.
    i_stat = 0x4; // the CD-ROM line alone
    overlay_ci_wrapper(&cpu_);
    EXPECT_EQ(diag().suppressed, 1u);
    // A second line is pending, so the CD-ROM rule no longer applies and the call goes on to the
    // status register.
    i_stat = 0x5; // with VBlank
    overlay_ci_wrapper(&cpu_);
    EXPECT_EQ(diag().suppressed, 1u);
    EXPECT_EQ(diag().status, 1u);
}

TEST_F(OverlayCallbacks, CdromDeferralHidesTheLineDuringTheCheck)
{
    overlay_test_switch("PSX_OVERLAY_IRQ_DEFER_CDROM", "1");
    overlay_irq_policy_init_from_env();
    i_mask = 0x4;
    i_stat = 0x4;
    // Both IEc and IM2 are set, so here the check is really entered.
    cpu_.cop0[12] = 0x401;
    // Taking an interrupt writes the return address to EPC, so an unchanged value shows that none
    // was taken.
    const uint32_t epc = cpu_.cop0[14];
    overlay_ci_wrapper(&cpu_);
    EXPECT_EQ(diag().entered, 1u);
    // The line has to come back after the check, or the guest would lose this interrupt for good.
    EXPECT_EQ(i_stat & 0x4u, 0x4u); // set again afterwards
    EXPECT_EQ(cpu_.cop0[14], epc);  // and not taken
    overlay_ci_at_wrapper(&cpu_, cpu_.gpr[31]);
    EXPECT_EQ(diag().entered, 2u);
    EXPECT_EQ(i_stat & 0x4u, 0x4u);
}

TEST_F(OverlayCallbacks, CycleBudgetAdmitsOneCheckPerWindow)
{
    overlay_test_switch("PSX_OVERLAY_IRQ_BUDGET", "100");
    overlay_irq_policy_init_from_env();
    i_mask = i_stat = 1;
    cpu_.cop0[12] = 0;
    psx_cycle_count = 5000;
    overlay_ci_wrapper(&cpu_); // the first is admitted
    overlay_ci_wrapper(&cpu_);
    // Counted from the admitted check at 5000: 5099 is one cycle short of the budget of 100 and is
    // held back, 5100 is admitted.
    psx_cycle_count += 99;
    overlay_ci_wrapper(&cpu_);
    EXPECT_EQ(diag().status, 1u);
    EXPECT_EQ(diag().suppressed, 2u);
    psx_cycle_count += 1;
    overlay_ci_wrapper(&cpu_);
    EXPECT_EQ(diag().status, 2u);
}

TEST_F(OverlayCallbacks, UnitDeferralAndItsSwitches)
{
    EXPECT_EQ(overlay_unit_defer_enabled(), 1); // default on
    overlay_test_switch("PSX_OVERLAY_UNIT_IRQ_DEFER", "y");
    i_mask = i_stat = 1;
    // A depth above zero means a call unit is running, and the check is put off before the other
    // gates see it.
    g_call_unit_depth = 1;
    overlay_ci_wrapper(&cpu_);
    EXPECT_EQ(diag().unit, 1u);
    EXPECT_EQ(overlay_loader_call_unit_depth(), 1);
    g_call_unit_depth = 0;
    overlay_ci_wrapper(&cpu_);
    EXPECT_EQ(diag().unit, 1u);
    // Outside a unit the call takes the usual path and ends at one of these two gates; the sum
    // leaves open which.
    EXPECT_EQ(diag().none + diag().status, 1u);

    // Resets the policy first, so the 1 read at the top of the test is not simply answered again.
    overlay_irq_policy_reset();
    overlay_test_switch("PSX_OVERLAY_UNIT_DEFER", "No");
    EXPECT_EQ(overlay_unit_defer_enabled(), 0);
}

TEST_F(OverlayCallbacks, BadEntryReport)
{
    g_native_bad_entry = 0;
    uint64_t count0 = 0;
    // The counter is not assumed to start at zero, so growth by one is checked; outputs that are
    // not wanted may be null.
    overlay_loader_bad_entry_stats(nullptr, nullptr, &count0);
    psx_native_bad_entry(&cpu_, kFnA, kFnA + 0x14);
    EXPECT_EQ(g_native_bad_entry, 1);
    uint32_t function = 0, pc = 0;
    uint64_t count = 0;
    overlay_loader_bad_entry_stats(&function, &pc, &count);
    EXPECT_EQ(function, kFnA);
    EXPECT_EQ(pc, kFnA + 0x14);
    EXPECT_EQ(count, count0 + 1);
    // The flag is global and TearDown does not touch it.
    g_native_bad_entry = 0;
}

TEST_F(OverlayCallbacks, ModuleHooksKeepTheGamesResult)
{
    // no widescreen or mod configuration: every hook answers what the
    // game's own code computed
    EXPECT_EQ(psx_ws_cull_keep_result(kFnA, 0, 7), 7u);
    EXPECT_EQ(psx_ws_aspect_cone_result(&cpu_, kFnA, 0, 9), 9u);
    EXPECT_EQ(psx_ws_angle_widen(kFnA, 0, 0x400), 0x400u);
    EXPECT_EQ(psx_ws_masked_reject(kFnA, 0, 3, 1), 1);
    EXPECT_EQ(psx_ws_cull_scale(kFnA, 0, 2, 3, 6), 6u);
    // This hook is not handed a value computed by the game; 0 is its answer when no mod is
    // configured. The others return their last argument.
    EXPECT_EQ(psx_mod_immediate_select(4), 0);
}

} // namespace

// Stereo pairs and the RGBA pair capture on the real machine with the
// stand-in renderer: checkpoint reuse by the second eye, the reasons a pair
// fails, shedding against the budget, and the capture's buffer check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cg_harness.h"
#include "diagnostics/frame_trace.h"
#include "gpu/gpu_core.h"
#include "gpu/render_pass_fake.h"
#include "gpu/render_transaction.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_mod_render.h"
#include "support/switches.h"

namespace {

class Stereo : public ::testing::Test {
protected:
    CPUState cpu{};
    void SetUp() override {
        // This also replaces fake_gl::g with a new State, so counters, clock and the after_restore
        // hook do not carry over between tests.
        fake_gl::fresh_machine(cpu);
    }
    void TearDown() override { fake_gl::restore(); }
    int pair(psx_stereo_eye_fn draw, uint16_t w = 320, uint32_t period = 1) {
        // x and y stay 0, so w alone decides whether the rectangle passes the right edge of the
        // 1024-pixel-wide VRAM.
        const VUDIvoStereoRequest r = {16, period, 0, 0, w, 240};
        return psx_mod_render_stereo(&cpu, &r, draw, nullptr);
    }
    RenderStereoStats stats() {
        RenderStereoStats st;
        render_stereo_get_stats(&st);
        return st;
    }
};

int both(CPUState* c, void*, int eye) {
    // The eyes write different values, 0xE0 and 0xE1, to a word that is 0 before the pair, so a
    // missed restore after either one is visible.
    c->write_word(0x80001000u, 0xE0u + eye);
    return 1;
}
// Returning 0 discards the eye, here the right one.
int left_only(CPUState*, void*, int eye) { return eye == 0; }
// The left eye draws normally; the right one asks for up to 100 million cycles, about three
// seconds of the 33.8688 MHz CPU, far beyond what a pass may run.
int right_overruns(CPUState*, void*, int eye) {
    if (eye == 1)
        for (int i = 0; i < 100000; ++i) psx_advance_cycles_slow(1000);
    return 1;
}
// each eye costs 4 ms of the renderer's clock
int slow(CPUState*, void*, int) {
    fake_gl::g.ticks += 4;
    return 1;
}

TEST_F(Stereo, SecondEyeReusesTheFirstEyesCheckpoint) {
    EXPECT_EQ(pair(both), 1);
    RenderStereoStats st = stats();
    EXPECT_EQ(st.pairs, 1u);
    EXPECT_EQ(st.last_pair_id, 1u);
    EXPECT_EQ(st.checkpoint_saves, 1u);
    EXPECT_EQ(st.checkpoint_reuses, 1u);
    EXPECT_EQ(st.checkpoint_ram_bytes, memory_get_ram_bytes());
    EXPECT_EQ(psx_read_word(0x80001000u), 0u) << "restored after the pair";
    EXPECT_EQ(fake_gl::g.unchanged.size(), 2u);
    EXPECT_EQ(fake_gl::g.unchanged[1], 1) << "the right eye starts where the left one did";
}

TEST_F(Stereo, BaselineReuseCanBeSwitchedOff) {
    psxtest::set_switch("PSX_STEREO_BASELINE", "0");
    // The reset follows the switch so that the session starts with the setting in place.
    render_pass_reset_session();
    EXPECT_EQ(pair(both), 1);
    // Without reuse the right eye saves a checkpoint of its own, hence two saves for one pair.
    EXPECT_EQ(stats().checkpoint_saves, 2u);
    EXPECT_EQ(stats().checkpoint_reuses, 0u);
}

TEST_F(Stereo, FailedPairsNameTheirReason) {
    struct Case {
        const char* what;
        psx_stereo_eye_fn draw;
        uint16_t w;
        uint32_t period;
        const char* reason;
        // -1 marks requests turned down for their arguments, before any eye ran, so there is no
        // failed eye to compare.
        int64_t failed_eye;
    } cases[] = {
        {"period 9", both, 320, 9, "arguments", -1},
        {"x + w = 1025", both, 1025, 1, "arguments", -1},
        {"right eye discarded", left_only, 320, 1, "eye_refused_or_discarded", 1},
        {"right eye overruns", right_overruns, 320, 1, "eye_abort", 1},
    };
    // A good pair comes first so that there is a published pair, with id 1, for the failures below
    // to leave in place.
    ASSERT_EQ(pair(both), 1);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(pair(k.draw, k.w, k.period), 0);
        const RenderStereoStats st = stats();
        EXPECT_STREQ(st.last_failure, k.reason);
        if (k.failed_eye >= 0) {
            EXPECT_EQ(st.last_failed_eye, k.failed_eye);
            EXPECT_EQ(st.retained_pair_id, 1u) << "the published pair stays on screen";
        }
    }
    // Bad arguments count as refused, a pair that broke off in an eye as failed; neither adds to
    // pairs.
    EXPECT_EQ(stats().refused, 2u);
    EXPECT_EQ(stats().failed, 2u);
    EXPECT_EQ(stats().pairs, 1u);
}

TEST_F(Stereo, ChangedMachineBetweenEyesFailsThePair) {
    psxtest::set_switch("PSX_RENDER_PASS_VERIFY", "1");
    // The hook runs inside the VRAM check, after the restore, and makes the guest's store count
    // differ from the checkpoint's. after_restore is a plain function pointer, so the lambda
    // cannot capture.
    fake_gl::g.after_restore = [] { ++g_guest_store_count; };
    EXPECT_EQ(pair(both), 0);
    EXPECT_STREQ(stats().last_failure, "checkpoint_changed");
    // The failure is charged to the right eye, the one that would have started from the changed
    // checkpoint.
    EXPECT_EQ(stats().last_failed_eye, 1);
}

TEST_F(Stereo, SlowPairsAreShedInStreaksAgainstTheBudget) {
    psxtest::set_switch("PSX_STEREO_SHED_BUDGET_MS", "5");
    render_pass_reset_session();
    int published = 0;
    // pair returns 0 for a shed pair, so published counts only the pairs that were drawn and
    // shown.
    for (int i = 0; i < 20; ++i) published += pair(slow);
    const RenderStereoStats st = stats();
    // Source 2 is the switch; BudgetComesFromTheModThenThePeriod covers 0, the period, and 1, the
    // mod.
    EXPECT_EQ(st.budget_source, 2u);
    EXPECT_DOUBLE_EQ(st.budget_ms, 5.0);
    EXPECT_DOUBLE_EQ(st.last_pair_ms, 8.0);
    EXPECT_GT(st.shed, 0u);
    // All 20 calls end either shed or published: going over the budget costs later pairs, and is
    // not a failure of the slow pair itself.
    EXPECT_EQ(st.shed + (uint64_t)published, 20u);
    EXPECT_EQ(st.stale_frames, st.shed);
    // Without a probe, shedding would never end, because a shed pair gives no new time to compare
    // with the budget.
    EXPECT_EQ(st.shed_streak_max, 8u) << "a probe pair after the longest streak";
    EXPECT_GE(published, 2) << "the first slow pair and at least one probe";
}

TEST_F(Stereo, BudgetComesFromTheModThenThePeriod) {
    // 1000 ms is not accepted: the call returns 0 and no mod budget is set, so the next pair falls
    // back to its period.
    EXPECT_DOUBLE_EQ(psx_mod_stereo_set_budget_ms(1000), 0.0);
    EXPECT_EQ(pair(both, 320, 2), 1);
    EXPECT_EQ(stats().budget_source, 0u);
    // Two vblank periods in milliseconds, at 33868.8 CPU cycles per millisecond, times a share of
    // 0.8.
    EXPECT_NEAR(stats().budget_ms, 2 * g_psx_vblank_cycles / 33868.8 * 0.8, 1e-9);
    EXPECT_DOUBLE_EQ(psx_mod_stereo_set_budget_ms(7), 7.0);
    EXPECT_EQ(pair(both, 320, 2), 1);
    EXPECT_EQ(stats().budget_source, 1u);
    // Changing where the budget comes from keeps the policy's history; only the new width below
    // restarts it.
    EXPECT_EQ(stats().budget_resets, 0u);
    EXPECT_EQ(pair(both, 256, 2), 1);
    EXPECT_EQ(stats().budget_resets, 1u) << "a new eye width restarts the policy";
}

TEST_F(Stereo, CaptureNeedsRoomForBothImages) {
    const VUDIvoRenderPassRequest r = {16, 0, 0, 0, 16, 8};
    // Two images of 16 x 8 pixels at 4 bytes each need 1024 bytes, so size() - 1 is the largest
    // size that must be refused.
    std::vector<uint8_t> px(16 * 8 * 8);
    int left = 0, right = 0;
    // Both eyes use this one callback; the separate user pointers show which eye ran and how
    // often.
    auto eye = [](CPUState*, void* user, uint32_t) {
        ++*static_cast<int*>(user);
        return 1;
    };
    EXPECT_EQ(psx_mod_render_capture_rgba_pair(&cpu, &r, eye, &left, &right, px.data(), px.size() - 1), 0);
    EXPECT_EQ(left + right, 0) << "refused before any eye ran";
    EXPECT_EQ(psx_mod_render_capture_rgba_pair(&cpu, &r, eye, &left, &right, px.data(), px.size()), 1);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(right, 1);
    EXPECT_EQ(px.back(), 0xAB);
    EXPECT_EQ(stats().pairs, 0u) << "a capture counts no pair";
}

TEST_F(Stereo, PairInProgressRefusesAnotherAndReportsBusy) {
    // The eye callback is a plain function pointer and its lambda cannot capture, so the results
    // come out through statics. It runs for both eyes, and the right eye's values are the ones
    // checked.
    static int inner_status, inner_result;
    EXPECT_EQ(pair([](CPUState* c, void*, int) {
                  inner_status = psx_mod_render_stereo_status();
                  const VUDIvoStereoRequest r = {16, 1, 0, 0, 8, 8};
                  inner_result = psx_mod_render_stereo(c, &r, both, nullptr);
                  return 1;
              }),
              1);
    EXPECT_EQ(inner_status, PSX_RENDER_PASS_NOT_NOW);
    EXPECT_EQ(inner_result, 0);
    EXPECT_EQ(stats().attempts, 1u) << "the inner request touched no counter";
}

TEST_F(Stereo, TracedPairsLeaveOneRecordEach) {
    psxtest::set_switch("PSX_FRAME_TRACE", "1");
    render_pass_reset_session();
    // The eyes spend different cycles, 100 and 150, so swapped fields would show in the record.
    // Each adds 10 primitives and 3 ms inside sub-stage 25.
    auto draw = [](CPUState*, void*, int eye) {
        psx_advance_cycles_slow(100u + 50u * (uint32_t)eye);
        fake_gl::g.prims += 10;
        psx_mod_frame_trace_stage_begin(25);
        fake_gl::g.ticks += 3;
        psx_mod_frame_trace_stage_end(25);
        return 1;
    };
    EXPECT_EQ(pair(draw), 1);
    // A failed pair leaves a record as well, which is why two are read back below.
    EXPECT_EQ(pair(left_only), 0);
    FrameTraceRecord r[2];
    ASSERT_EQ(psx_frame_trace_read(r, 2), 2u);
    EXPECT_EQ(r[0].attempt, 1u);
    EXPECT_EQ(r[0].pair_id, 1u);
    EXPECT_EQ(r[0].flags & 1u, 1u) << "published";
    EXPECT_EQ(r[0].prims_l, 10u);
    EXPECT_EQ(r[0].prims_r, 10u);
    EXPECT_EQ(r[0].cycles_l, 100u);
    EXPECT_EQ(r[0].cycles_r, 150u);
    EXPECT_EQ(r[0].stages_us[25], 6000u) << "both eyes' sub-stage, 3 ms each";
    // The clock moves only inside the sub-stage, so the whole pair takes the same 6 ms.
    EXPECT_EQ(r[0].stages_us[1], 6000u) << "the pair";
    EXPECT_EQ(r[1].eye_failed, 1);
    // The reason is 24 characters long and the field keeps 23, so the final "d" is cut off.
    EXPECT_EQ(std::string(r[1].failure), std::string("eye_refused_or_discarded").substr(0, 23)) << "the record's text field";
    psx_mod_frame_trace_stage_begin(25);  // no traced eye: ignored
}

}  // namespace

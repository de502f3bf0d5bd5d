// The render-pass transaction on the real machine with a stand-in renderer:
// refusals, exact restores after kept, discarded and aborted passes, fault
// accounting with its session reset, the state hash and the switch rows.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cg_harness.h"
#include "config/psx_switches.h"
#include "core/dma.h"
#include "core/interrupts.h"
#include "core/mod_hooks.h"
#include "core/render_pass.h"
#include "core/render_pass_journal.h"
#include "core/timers.h"
#include "gpu/gpu_core.h"
#include "gpu/render_pass_fake.h"
#include "gpu/render_transaction.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_mod_render.h"
#include "support/switches.h"

namespace {

// Runs render passes against a recording fake renderer and checks that the emulated machine comes
// back unchanged. SetUp seeds registers, a coprocessor value and a RAM word; pass() then hands one
// of the callbacks below to the public entry point with a valid request. A callback's return value
// asks to keep (1) or discard (0) its pass, while a refused read or the watchdog cuts it off
// before it returns. Tests then compare memory, the CPU record, clocks and the state hash, and
// read the statistics and the fake's own record. Counters and faults add up until
// render_pass_reset_session clears them.
class RenderPass : public ::testing::Test {
protected:
    CPUState cpu{};
    void SetUp() override {
        fake_gl::fresh_machine(cpu);
        // Distinct nonzero values make a lost register visible: gpr[4], for one, holds 0x4000
        // until scribble overwrites it. Register 0 is skipped because it reads as zero on this
        // CPU.
        for (int i = 1; i < 32; ++i) cpu.gpr[i] = 0x1000u * i;
        cpu.pc = 0x80010000u;
        cpu.gte_ctrl[5] = 77;
        psx_write_word(0x80001000u, 0x11111111u);
    }
    void TearDown() override { fake_gl::restore(); }
    // Copies the bytes, so a snapshot taken before a pass is unaffected by what the pass writes.
    std::vector<uint8_t> ram() const {
        const uint8_t* p = memory_get_ram_ptr();
        return std::vector<uint8_t>(p, p + memory_get_ram_bytes());
    }
    // Builds a request that passes the argument checks: the first field is the structure size, 16,
    // and the argument must lie above 0 and below 65536. A test that needs a bad request fills the
    // structure itself.
    int pass(psx_render_pass_fn fn, void* user = nullptr, uint32_t arg = 0x8000) {
        const VUDIvoRenderPassRequest r = {16, arg, 0, 0, 320, 240};
        return psx_mod_render_pass(&cpu, &r, fn, user);
    }
};

// Each looped case clears this before its pass, since the callbacks set it and nothing else resets
// it.
int g_after_read; // set when code after a refused read ran

int keep_nothing(CPUState*, void*, uint32_t) { return 1; }
// Writes RAM before asking for the discard, so the case would fail if a discarded pass skipped its
// restore.
int discard(CPUState* c, void*, uint32_t) {
    c->write_word(0x80001000u, 0x22222222u);
    return 0;
}
// Changes everything a game's drawing code could: RAM, scratchpad,
// registers, the coprocessor, time, the interrupt mask, a timer.
int scribble(CPUState* c, void*, uint32_t arg) {
    c->write_word(0x80001000u, arg);
    c->write_byte(0x80001FFFu, 0x5A);
    c->write_half(0x1F800010u, 0xBEEF);
    c->gpr[4] = 0xDEADBEEFu;
    c->pc = 0x80020000u;
    c->gte_ctrl[5] = 1234;
    c->gte_data[9] = 99;
    c->write_word(0x1F801074u, 0x7F);  // I_MASK passes through
    c->write_word(0x1F801100u, 0x55);  // a timer: dropped
    // Called directly, this does not go through the CPU's store handler that drops the line above.
    // The timer really changes, and the restore has to undo it.
    timers_write(0x1F801110u, 0x66);    // host code of the mod reaches it
    // 5000 cycles move the clock yet stay far below the default watchdog limit of 8000000, so the
    // pass is still kept.
    psx_advance_cycles_slow(5000);
    return 1;
}
// The store comes first, so the abort has something to undo. The pad read then ends the callback
// from inside the call, and neither the flag nor the return value is reached.
int read_pad(CPUState* c, void*, uint32_t) {
    c->write_word(0x80001000u, 0x33333333u);
    (void)c->read_byte(0x1F801040u);
    g_after_read = 1;
    return 1;
}
int run_forever(CPUState* c, void*, uint32_t) {
    c->write_word(0x80001000u, 0x44444444u);
    // Asks for 100000 x 1000 = 100000000 cycles, far beyond the default limit of 8000000. The loop
    // is finite, so a watchdog that failed to fire would show up as g_after_read being set, not as
    // a hang.
    for (int i = 0; i < 100000; ++i) psx_advance_cycles_slow(1000);
    g_after_read = 1;
    return 1;
}

TEST_F(RenderPass, BadArgumentsAreRefusedBeforeAnythingIsTouched) {
    // Each row spoils one property and leaves the others valid, so a refusal can be traced to that
    // property. Scribble as the callback would leave traces if it ran.
    struct Case {
        const char* what;
        uint32_t size, arg;
        uint16_t w, h;
        bool null_fn, null_cpu;
    } cases[] = {
        {"size 15", 15, 0x8000, 8, 8, false, false}, {"w 0", 16, 0x8000, 0, 8, false, false},
        {"h 0", 16, 0x8000, 8, 0, false, false},     {"arg 0", 16, 0, 8, 8, false, false},
        {"arg 65536", 16, 65536, 8, 8, false, false}, {"no callback", 16, 0x8000, 8, 8, true, false},
        {"no cpu", 16, 0x8000, 8, 8, false, true},
    };
    uint64_t refused = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const VUDIvoRenderPassRequest r = {k.size, k.arg, 0, 0, k.w, k.h};
        EXPECT_EQ(psx_mod_render_pass(k.null_cpu ? nullptr : &cpu, &r, k.null_fn ? nullptr : scribble, nullptr), 0);
        RenderPassStats st;
        render_pass_get_stats(&st);
        // The statistics are not reset between rows, so the count must climb by exactly one per
        // row, reaching 7 at the end.
        EXPECT_EQ(st.argument_refused, ++refused);
        EXPECT_STREQ(st.last_failure.reason, "arguments");
    }
    EXPECT_EQ(fake_gl::g.begins, 0) << "no renderer transaction opened";
    RenderStereoStats ss;
    render_stereo_get_stats(&ss);
    // No checkpoint was saved either: the arguments are judged before the costly snapshot of the
    // machine.
    EXPECT_EQ(ss.checkpoint_saves, 0u);
    EXPECT_EQ(psx_mod_render_pass(&cpu, nullptr, scribble, nullptr), 0);
}

TEST_F(RenderPass, EveryWayOutOfThePassRestoresTheMachineExactly) {
    struct Case {
        const char* what;
        psx_render_pass_fn fn;
        int result;
        // Null skips the comparison of the reason. The watchdog row leaves it null and is
        // recognised by its own counter instead.
        const char* fault; // the attempt's reason when it is a fault
    } cases[] = {
        {"kept", scribble, 1, nullptr},
        {"discarded", discard, 0, nullptr},
        {"device read", read_pad, 0, "device_read"},
        {"watchdog", run_forever, 0, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The counters below are compared with 0 or 1, so each case has to start from zero.
        render_pass_reset_session();
        g_after_read = 0;
        const std::vector<uint8_t> ram0 = ram();
        CPUState cpu0;
        // A byte copy, not an assignment, because the memcmp below also compares padding bytes,
        // which an assignment need not carry over.
        std::memcpy(&cpu0, &cpu, sizeof cpu);
        const uint64_t cycles0 = psx_cycle_count;
        const uint32_t mask0 = i_mask;
        const uint64_t h0 = state_hash(&cpu);
        EXPECT_EQ(pass(k.fn), k.result);
        EXPECT_EQ(state_hash(&cpu), h0);
        EXPECT_TRUE(ram() == ram0) << "RAM byte-exact";
        EXPECT_EQ(std::memcmp(&cpu, &cpu0, sizeof cpu), 0) << "the whole CPU record";
        EXPECT_EQ(psx_cycle_count, cycles0);
        EXPECT_EQ(i_mask, mask0);
        // Both flags must be down after an abort too, where the callback did not return normally.
        // Left up, they would make the machine look as if a pass were still running.
        EXPECT_EQ(g_psx_render_pass_active, 0u);
        EXPECT_EQ(g_psx_guest_time_frozen, 0u);
        EXPECT_EQ(g_after_read, 0) << "an aborted callback never continues";
        RenderPassStats st;
        render_pass_get_stats(&st);
        // Only a kept pass counts here, so the expected number equals the return value; discards
        // and aborts have counters of their own.
        EXPECT_EQ(st.passes, (uint64_t)k.result);
        EXPECT_EQ(st.discarded, k.fn == discard ? 1u : 0u);
        EXPECT_EQ(st.aborted, (k.fn == read_pad || k.fn == run_forever) ? 1u : 0u) << "only aborts are faults";
        EXPECT_EQ(st.watchdog, k.fn == run_forever ? 1u : 0u);
        EXPECT_EQ(st.device_reads, k.fn == read_pad ? 1u : 0u);
        if (k.fault) EXPECT_STREQ(st.last_failure.reason, k.fault);
        // One abort is below the fault limit, so passes remain available.
        EXPECT_EQ(psx_mod_render_pass_status(), 0);
    }
}

TEST_F(RenderPass, DeviceReadRecordsTheAddressAndGpuStatusIsAllowed) {
    EXPECT_EQ(pass(read_pad), 0);
    RenderPassStats st;
    render_pass_get_stats(&st);
    EXPECT_EQ(st.last_device_read, 0x1F801040u);
    EXPECT_EQ(st.last_device_read_width, 1u);
    // A refused read would abort the pass and return 0, so the result 1 shows that the GPU status
    // read completed and gave something other than all ones. It also shows that the earlier fault
    // does not block the next pass.
    EXPECT_EQ(pass([](CPUState* c, void*, uint32_t) { return (int)(c->read_word(0x1F801814u) != 0xFFFFFFFFu); }),
              1);
}

TEST_F(RenderPass, DroppedStoresShowInTheStatistics) {
    // Unlike a refused read, a dropped store does not end the callback: all three run, the pass is
    // kept, and each is tallied under its own reason.
    EXPECT_EQ(pass([](CPUState* c, void*, uint32_t) {
                  c->write_word(0x1F801100u, 1);  // timer
                  c->write_half(0x1F801C00u, 1);  // SPU
                  c->write_half(0x1F801810u, 1);  // GP0, not a word
                  return 1;
              }),
              1);
    RenderPassStats st;
    render_pass_get_stats(&st);
    EXPECT_EQ(st.dropped[RENDER_PASS_REFUSE_TIMERS], 1u);
    EXPECT_EQ(st.dropped[RENDER_PASS_REFUSE_SPU], 1u);
    EXPECT_EQ(st.dropped[RENDER_PASS_REFUSE_GPU_PORT], 1u);
    render_pass_reset_session();
    render_pass_get_stats(&st);
    EXPECT_EQ(st.dropped[RENDER_PASS_REFUSE_TIMERS], 0u);
}

TEST_F(RenderPass, EightFaultUnitsDisableUntilTheSessionReset) {
    // Seven aborted reads and one watchdog stop make eight, which shows that both kinds of fault
    // draw on the same count.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(pass(read_pad), 0);
    EXPECT_EQ(psx_mod_render_pass_status(), 0) << "seven faults";
    EXPECT_EQ(pass(run_forever), 0);
    EXPECT_EQ(psx_mod_render_pass_status(), PSX_RENDER_PASS_DISABLED);
    // Even a harmless callback is turned away now. The refusal is counted under status_refused,
    // apart from bad arguments and aborts.
    EXPECT_EQ(pass(keep_nothing), 0);
    RenderPassStats st;
    render_pass_get_stats(&st);
    EXPECT_EQ(st.status_refused, 1u);
    EXPECT_EQ(st.disabled, 1);
    render_pass_reset_session();
    EXPECT_EQ(psx_mod_render_pass_status(), 0);
    EXPECT_EQ(pass(keep_nothing), 1);
}

// Fault units are counted per leaked write, not per pass: 8 leaks in a single pass reach the limit
// of eight although only one abort is recorded. The callback returns 1, yet the pass gives 0.
TEST_F(RenderPass, OnePassLeakingEightVramWritesDisablesAlone) {
    EXPECT_EQ(pass([](CPUState*, void*, uint32_t) {
                  fake_gl::g.leaks += 8;
                  return 1;
              }),
              0);
    RenderPassStats st;
    render_pass_get_stats(&st);
    EXPECT_EQ(st.vram_leaks, 8u);
    EXPECT_EQ(st.aborted, 1u);
    EXPECT_EQ(psx_mod_render_pass_status(), PSX_RENDER_PASS_DISABLED);
    EXPECT_EQ(fake_gl::g.kept.back(), 0) << "the renderer drops the leaking pass";
}

TEST_F(RenderPass, SecondPassOfAPlanSeesTheMachineUnchanged) {
    uint32_t phases[4];
    // The request yields two phases, which are used below as the arguments of the plan's passes.
    ASSERT_EQ(psx_mod_render_pass_plan(3, 0, phases, 4), 2u);
    EXPECT_EQ(pass(scribble, nullptr, phases[0]), 1);
    EXPECT_EQ(pass(scribble, nullptr, phases[1]), 1);
    // A store outside any pass is a real change of the machine, so the third pass must be reported
    // as changed although it repeats the phase of the second.
    psx_write_word(0x80002000u, 1);  // the game moves on
    EXPECT_EQ(pass(scribble, nullptr, phases[1]), 1);
    ASSERT_EQ(fake_gl::g.unchanged.size(), 3u);
    EXPECT_EQ(fake_gl::g.unchanged[0], 0) << "a new plan opens a new generation";
    EXPECT_EQ(fake_gl::g.unchanged[1], 1);
    EXPECT_EQ(fake_gl::g.unchanged[2], 0);
}

TEST_F(RenderPass, RefusedPlanArgumentsStillCloseTheOpenGeneration) {
    uint32_t phases[4];
    ASSERT_GT(psx_mod_render_pass_plan(2, 0, phases, 4), 0u);
    // Each call has one argument out of range, first the first and then the second, and gets 0
    // phases. Neither adds to the count of plans, which stays at 1.
    EXPECT_EQ(psx_mod_render_pass_plan(9, 0, phases, 4), 0u);
    EXPECT_EQ(psx_mod_render_pass_plan(2, 9, phases, 4), 0u);
    EXPECT_EQ(pass(keep_nothing), 1);
    RenderPassStats st;
    render_pass_get_stats(&st);
    EXPECT_EQ(st.plans, 1u);
    // the refused plans cleared the open generation: not unchanged (no
    // restored state yet), and the begin was not told to open one
    EXPECT_EQ(fake_gl::g.unchanged[0], 0);
}

TEST_F(RenderPass, NestedAndUnsupportedRequestsGetTheirStatus) {
    // Static, because a lambda that converts to a plain function pointer cannot capture a local.
    static int inner;
    EXPECT_EQ(pass([](CPUState* c, void*, uint32_t) {
                  inner = psx_mod_render_pass_status();
                  const VUDIvoRenderPassRequest r = {16, 1, 0, 0, 8, 8};
                  // The nested request is valid in itself, so its refusal comes from the pass
                  // already running. The comparison turns that 0 into 1, which keeps the outer
                  // pass.
                  return (int)(psx_mod_render_pass(c, &r, keep_nothing, nullptr) == 0);
              }),
              1);
    EXPECT_EQ(inner, PSX_RENDER_PASS_NOT_NOW);
    render_pass_renderer_row_set(nullptr);
    EXPECT_EQ(psx_mod_render_pass_status(), PSX_RENDER_PASS_UNSUPPORTED);
    // The row was just removed, so the fake must be put back before a refusal by the renderer
    // itself can be tested. The reason recorded is then the fake's own text.
    fake_gl::install();
    fake_gl::g.begin_ok = 0;
    EXPECT_EQ(pass(keep_nothing), 0);
    RenderPassStats st;
    render_pass_get_stats(&st);
    EXPECT_EQ(st.begin_refused, 1u);
    EXPECT_STREQ(st.last_failure.reason, "fake_refused");
}

TEST_F(RenderPass, VerificationFailsAnEyeButNotAPassOnUnbalancedNesting) {
    psxtest::set_switch("PSX_RENDER_PASS_VERIFY", "1");
    auto unbalance = [](CPUState*, void*, uint32_t) {
        // Leaves the nesting depth one too high on return, which the verification notices and the
        // restore brings back to 0.
        ++g_dma_exec_depth;
        return 1;
    };
    EXPECT_EQ(pass(unbalance), 1) << "an interpolation pass keeps its result";
    const VUDIvoRenderPassRequest r = {16, 0, 0, 0, 64, 64};
    // Calls the transaction directly, since the public entry refuses the argument 0 used here.
    EXPECT_EQ(render_transaction(&cpu, &r, unbalance, nullptr, 0), 0) << "an eye fails";
    RenderPassStats st;
    render_pass_get_stats(&st);
    EXPECT_EQ(st.verify_mismatch, 2u);
    EXPECT_EQ(st.verify_checks, 2u);
    EXPECT_EQ(g_dma_exec_depth, 0) << "restored";
}

TEST_F(RenderPass, LocalViewArgumentsAreCheckedBeforeTheTransaction) {
    // Column 1000 plus width 32 gives 1032, past the 1024 columns of VRAM. The local view rejects
    // this itself, while the zero width below is caught further in; both count as refused
    // arguments.
    const VUDIvoRenderPassRequest wide = {16, 0, 1000, 0, 32, 8};
    EXPECT_EQ(psx_mod_render_local_view(&cpu, &wide, keep_nothing, nullptr), 0);
    const VUDIvoRenderPassRequest empty = {16, 0, 0, 0, 0, 8};
    EXPECT_EQ(psx_mod_render_local_view(&cpu, &empty, keep_nothing, nullptr), 0);
    RenderPassStats st;
    render_pass_get_stats(&st);
    EXPECT_EQ(st.local_attempts, 2u);
    EXPECT_EQ(st.argument_refused, 2u);
    EXPECT_EQ(st.pass_attempts, 1u) << "only the second reached the transaction";
    // netplay is not active: the local view's status says so
    EXPECT_EQ(psx_mod_render_local_view_status(), PSX_RENDER_PASS_NETPLAY);
}

TEST_F(RenderPass, PoseRulesHoldOnlyInsideAPass) {
    static VUDIvoRenderPose pose;
    std::memset(&pose, 0, sizeof pose);
    pose.size = sizeof pose;
    // 4096 stands for 1.0 in the coprocessor's fixed-point format, so this is the identity matrix.
    pose.rotation[0] = pose.rotation[4] = pose.rotation[8] = 4096;
    EXPECT_EQ(psx_mod_render_view(&pose), 0) << "outside a pass";
    EXPECT_EQ(psx_mod_render_view_offset(1, 2, 3), 0);
    static int results[4];
    EXPECT_EQ(pass([](CPUState*, void*, uint32_t) {
                  results[0] = psx_mod_render_view(&pose);
                  VUDIvoRenderPose bad = pose;
                  // One step above 1.0 is already too much for a matrix entry.
                  bad.rotation[1] = 4097;
                  results[1] = psx_mod_render_view(&bad);
                  // Starts again from the good pose, so that the precise value 1.5 is the one
                  // thing left to refuse.
                  bad = pose;
                  bad.precise_enable = 1;
                  bad.precise_rotation[0] = 1.5;
                  results[2] = psx_mod_render_view(&bad);
                  results[3] = psx_mod_render_view_offset(1, 2, 3);
                  return 1;
              }),
              1);
    EXPECT_EQ(results[0], 1);
    EXPECT_EQ(results[1], 0);
    EXPECT_EQ(results[2], 0);
    EXPECT_EQ(results[3], 1);
}

// The hash leaves out the program counter, so a wrong pc after a pass has to be caught by the byte
// comparison of the CPU record in the restore test.
TEST_F(RenderPass, StateHashSeesWhatAPassMustRestoreButNotThePc) {
    struct Change {
        const char* what;
        void (*apply)(CPUState&);
        bool changes;
    } changes[] = {
        {"nothing", [](CPUState&) {}, false},
        {"pc", [](CPUState& c) { c.pc += 4; }, false},
        {"RAM byte", [](CPUState&) { memory_get_ram_ptr()[0x12345] ^= 1; }, true},
        {"GTE register", [](CPUState& c) { c.gte_data[3] ^= 1; }, true},
        {"timer counter", [](CPUState&) { timers_write(0x1F801100u, 0x77); }, true},
        {"scratchpad", [](CPUState&) { memory_get_scratchpad_ptr()[5] ^= 1; }, true},
    };
    for (const Change& k : changes) {
        SCOPED_TRACE(k.what);
        // Taken anew for each row because the changes pile up: a row is measured against the state
        // the previous one left.
        const uint64_t h0 = state_hash(&cpu);
        EXPECT_EQ(state_hash(&cpu), h0);
        k.apply(cpu);
        EXPECT_EQ(state_hash(&cpu) != h0, k.changes);
    }
}

// Feeds text straight to the parser, with null meaning unset. A watchdog below 1000 is not raised
// to the minimum but replaced by the default: 999 gives 8000000, while 1000 is taken as it is.
TEST(RenderPassSwitches, RowsParseAsTheirRules) {
    struct Row {
        const char* name;
        const char* text;
        int64_t value;
    } rows[] = {
        {"PSX_RENDER_PASS_WATCHDOG", nullptr, 8000000}, {"PSX_RENDER_PASS_WATCHDOG", "999", 8000000},
        {"PSX_RENDER_PASS_WATCHDOG", "8000000", 8000000}, {"PSX_RENDER_PASS_WATCHDOG", "1000", 1000},
        {"PSX_RENDER_PASS_WATCHDOG", "abc", 8000000},   {"PSX_RENDER_PASS_VERIFY", nullptr, 0},
        {"PSX_RENDER_PASS_VERIFY", "", 0},               {"PSX_RENDER_PASS_VERIFY", "0x", 0},
        {"PSX_RENDER_PASS_VERIFY", "yes", 1},            {"PSX_STEREO_BASELINE", nullptr, 1},
        {"PSX_STEREO_BASELINE", "0", 0},                 {"PSX_STEREO_BASELINE", "1", 1},
    };
    for (const Row& r : rows) {
        const int id = psx_switch_find(r.name);
        // An unknown name gives a negative id, so the test stops here before using it to look up a
        // row.
        ASSERT_GE(id, 0) << r.name;
        EXPECT_EQ(psx_switch_parse(psx_switch_row((PsxSwitchId)id), r.text), r.value)
            << r.name << "=" << (r.text ? r.text : "(unset)");
    }
}

TEST_F(RenderPass, LoweredWatchdogCutsThePassShort) {
    psxtest::set_switch("PSX_RENDER_PASS_WATCHDOG", "1000");
    EXPECT_EQ(render_pass_watchdog_limit(), 1000u);
    // Static, so the count survives a callback that is cut off in mid-loop.
    static uint64_t spent;
    EXPECT_EQ(pass([](CPUState*, void*, uint32_t) {
                  // The loop totals 100000 cycles, below the default limit, so it would finish and
                  // return 1 if the lowered limit were ignored.
                  for (spent = 0; spent < 100000; spent += 100) psx_advance_cycles_slow(100);
                  return 1;
              }),
              0);
    // The bound is well above 1000, so the stop need not fall on the exact cycle.
    EXPECT_LE(spent, 20000u) << "stopped soon after the lowered limit";
}

}  // namespace

// Rewind without a running guest: the snapshot store (replacement, the
// smallest tick evicted and counted, drops, hooks), the settings from the
// environment and the preferences (snapped to the allowed values), the
// capture cadence, and the browser's keys and slide animation.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <stb_image.h>
#include <stb_image_write.h>

#include "gpu/gpu_core.h"
#include "state/psx_rewind.h"
#include "state/rbe_snap_ring.h"
#include "state/state_neighbours.h"
#include "state_test_util.h"
#include "support/switches.h"

namespace {

// Tests the snapshot store alone, then the rewind module through its settings, capture cadence and
// browser. Blobs come from malloc because a successful store hands them to the ring, while a
// refused one stays with the caller. RewindEnv clears the switches and resets the module around
// each test, as both outlive a test. RewindBrowser adds a fresh machine, a list of on-screen
// messages and an interval of 1, so that each frame gives a snapshot. captured_ticks drives both
// groups by following every frame with a poll.
uint8_t* blob_of(uint8_t fill, size_t size)
{
    uint8_t* b = (uint8_t*)malloc(size);
    memset(b, fill, size);
    return b;
}

TEST(RewindRing, StoresReplacesEvictsTheSmallestTickAndCountsIt)
{
    rbe_snap_ring* r = rbe_snap_ring_create(3);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(rbe_snap_ring_depth(r), 3u);
    for (uint32_t tick : {10u, 20u, 30u})
        ASSERT_EQ(rbe_snap_ring_store(r, tick, blob_of(uint8_t(tick), 100), 100), 1);
    EXPECT_EQ(rbe_snap_ring_count(r), 3u);
    EXPECT_EQ(rbe_snap_ring_bytes(r), 300u);

    // the same tick replaces without a new slot
    ASSERT_EQ(rbe_snap_ring_store(r, 20, blob_of(0x77, 50), 50), 1);
    EXPECT_EQ(rbe_snap_ring_count(r), 3u);
    // The 100 bytes of the old blob are taken off and the new 50 added: 300 - 100 + 50.
    EXPECT_EQ(rbe_snap_ring_bytes(r), 250u);
    uint64_t size = 0;
    const uint8_t* b = rbe_snap_ring_peek(r, 20, &size);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(size, 50u);
    EXPECT_EQ(b[0], 0x77);
    // Replacing a snapshot does not count as an eviction.
    EXPECT_EQ(rbe_snap_ring_evicted(r), 0u);

    // full: the smallest tick goes, whatever the slot order
    ASSERT_EQ(rbe_snap_ring_store(r, 40, blob_of(40, 100), 100), 1);
    EXPECT_FALSE(rbe_snap_ring_has(r, 10));
    EXPECT_EQ(rbe_snap_ring_oldest_tick(r), 20u);
    EXPECT_EQ(rbe_snap_ring_newest_tick(r), 40u);
    EXPECT_EQ(rbe_snap_ring_evicted(r), 1u);
    // Tick 20 holds 50 bytes, ticks 30 and 40 hold 100 each.
    EXPECT_EQ(rbe_snap_ring_bytes(r), 250u);

    // refusals keep the caller's blob
    uint8_t* mine = blob_of(1, 8);
    EXPECT_EQ(rbe_snap_ring_store(r, 50, mine, 0), 0);
    EXPECT_EQ(rbe_snap_ring_store(nullptr, 50, mine, 8), 0);
    EXPECT_EQ(rbe_snap_ring_store(r, 50, nullptr, 8), 0);
    // Freed once, here: had one of the three refused stores kept or freed the blob, this would be
    // a double free.
    free(mine);

    // Strictly after: 30 and 40 go, 20 itself stays.
    EXPECT_EQ(rbe_snap_ring_drop_after(r, 20), 2u);
    EXPECT_EQ(rbe_snap_ring_count(r), 1u);
    EXPECT_EQ(rbe_snap_ring_drop_tick(r, 20), 1);
    EXPECT_EQ(rbe_snap_ring_drop_tick(r, 20), 0);
    // An empty ring answers 0, which is also a possible tick, so the count has to tell the two
    // apart.
    EXPECT_EQ(rbe_snap_ring_oldest_tick(r), 0u);
    EXPECT_EQ(rbe_snap_ring_bytes(r), 0u);
    rbe_snap_ring_destroy(r);
}

TEST(RewindRing, ALongRunStaysWithinItsDepth)
{
    rbe_snap_ring* r = rbe_snap_ring_create(50);
    for (uint32_t tick = 1; tick <= 736; tick += 15)
        ASSERT_EQ(rbe_snap_ring_store(r, tick, blob_of(1, 1000), 1000), 1);
    // 50 captures at 1, 16, ..., 736: full, nothing evicted yet
    EXPECT_EQ(rbe_snap_ring_count(r), 50u);
    EXPECT_EQ(rbe_snap_ring_evicted(r), 0u);
    ASSERT_EQ(rbe_snap_ring_store(r, 751, blob_of(1, 1000), 1000), 1);
    EXPECT_FALSE(rbe_snap_ring_has(r, 1)) << "the 51st capture evicts frame 1";
    for (uint32_t tick = 766; tick < 766 + 15 * 1000; tick += 15)
        ASSERT_EQ(rbe_snap_ring_store(r, tick, blob_of(1, 1000), 1000), 1);
    EXPECT_EQ(rbe_snap_ring_count(r), 50u);
    EXPECT_EQ(rbe_snap_ring_bytes(r), 50u * 1000u);
    // The loop stores 1000 snapshots and each pushes one out; the store at 751 evicted the first.
    EXPECT_EQ(rbe_snap_ring_evicted(r), 1001u);
    rbe_snap_ring_destroy(r);
}

TEST(RewindRing, DepthLimitsAndHooks)
{
    // 0 asks for the default depth of 40, and anything above 512 is held to 512.
    for (const auto& c : {std::pair<uint32_t, uint32_t>{0, 40}, {1, 1}, {512, 512}, {513, 512}}) {
        rbe_snap_ring* r = rbe_snap_ring_create(c.first);
        EXPECT_EQ(rbe_snap_ring_depth(r), c.second) << c.first;
        rbe_snap_ring_destroy(r);
    }
    EXPECT_EQ(rbe_snap_ring_depth(nullptr), 0u);
    EXPECT_EQ(rbe_snap_ring_count(nullptr), 0u);

    // Static because the hooks are plain function pointers: a lambda that captured a local could
    // not be converted to one. It is cleared in case the test is repeated in one process.
    static std::vector<std::string> calls;
    calls.clear();
    // The 7 is the context value, which the ring passes back to the save hook as its first
    // argument.
    rbe_snap_hooks hooks{7,
                         [](uint64_t ctx, uint32_t tick, uint8_t** out, uint64_t* size) {
                             calls.push_back("save " + std::to_string(ctx) + " " + std::to_string(tick));
                             // A failing save hook: nothing has been allocated yet, and the ring's
                             // save has to return 0.
                             if (tick == 0) return 0;
                             *out = blob_of(uint8_t(tick), 4);
                             *size = 4;
                             return 1;
                         },
                         [](uint64_t, uint32_t tick, const uint8_t* blob, uint64_t size) {
                             calls.push_back("load " + std::to_string(tick) + " " + std::to_string(blob[0]) + " " +
                                             std::to_string(size));
                             // An arbitrary value, to show that the hook's own result comes back
                             // from rbe_snap_ring_load.
                             return 5;
                         }};
    rbe_snap_ring* r = rbe_snap_ring_create(4);
    EXPECT_EQ(rbe_snap_ring_save(r, 0, &hooks), 0);
    EXPECT_EQ(rbe_snap_ring_save(r, 9, &hooks), 1);
    EXPECT_EQ(rbe_snap_ring_load(r, 9, &hooks), 5);
    // Tick 8 was never stored, so the answer is 0 and the hook is not called; the list below has
    // no entry for it.
    EXPECT_EQ(rbe_snap_ring_load(r, 8, &hooks), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"save 7 0", "save 7 9", "load 9 9 4"}));
    rbe_snap_ring_clear(r);
    EXPECT_EQ(rbe_snap_ring_count(r), 0u);
    rbe_snap_ring_destroy(r);
}

// ---- settings ----

struct RewindEnv : ::testing::Test {
    // Clears before the test as well, so that switches or module state from earlier do not count.
    void SetUp() override { clear(); }
    void TearDown() override
    {
        clear();
        psx_state_neighbours_reset();
    }
    static void clear()
    {
        for (const char* n : {"PSX_REWIND", "PSX_REWIND_INTERVAL", "PSX_REWIND_FMV_INTERVAL", "PSX_REWIND_DEPTH"})
            psxtest::set_switch(n, nullptr);
        // After the switches, so the module starts over with none of them set.
        psx_rewind_reset();
    }
    // Static, like clear(), so that captured_ticks can use it without a fixture object.
    static PsxRewindInfo info()
    {
        PsxRewindInfo i{};
        psx_rewind_get_info(&i);
        return i;
    }
};

TEST_F(RewindEnv, SnapsToTheAllowedValuesATieGoingToTheSmaller)
{
    // The nearest allowed value wins. 6 is 2 away from both 4 and 8 and goes to 4; 175 is 25 away
    // from both 150 and 200 and goes to 150, while 176 goes to 200.
    const struct {
        int in;
        uint32_t interval, depth;
    } cases[] = {{-5, 1, 50}, {0, 1, 50}, {2, 1, 50}, {3, 4, 50}, {6, 4, 50}, {10, 8, 50}, {14, 15, 50},
                 {75, 15, 50}, {125, 15, 100}, {175, 15, 150}, {176, 15, 200}, {1000, 15, 200}};
    for (const auto& c : cases) {
        EXPECT_EQ(psx_rewind_snap_interval(c.in), c.interval) << c.in;
        EXPECT_EQ(psx_rewind_snap_depth(c.in), c.depth) << c.in;
    }
}

TEST_F(RewindEnv, TheEnvironmentIsClampedThenSnapped)
{
    // The FMV interval is limited to 1 to 16 but not snapped, so 9 stays 9. A negative text ends
    // at the upper limit, not the lower: "-3" gives an FMV interval of 16 and "-1" a depth of 200.
    // Empty texts leave the defaults of 15, 4 and 50.
    const struct {
        const char *interval, *fmv, *depth;
        uint32_t want_interval, want_fmv, want_depth;
    } cases[] = {
        {"100", "0", "1", 15, 1, 50},   {"2", "-3", "175", 1, 16, 150}, {"3", "20", "176", 4, 16, 200},
        {"0", "9", "-1", 1, 9, 200},    {"", "", "", 15, 4, 50},
    };
    for (const auto& c : cases) {
        clear();
        psxtest::set_switch("PSX_REWIND", "1");
        psxtest::set_switch("PSX_REWIND_INTERVAL", c.interval);
        psxtest::set_switch("PSX_REWIND_FMV_INTERVAL", c.fmv);
        psxtest::set_switch("PSX_REWIND_DEPTH", c.depth);
        // Called for its effect, not its answer: it makes the module take in the switches before
        // info() is read.
        psx_rewind_enabled();
        EXPECT_EQ(info().interval, c.want_interval) << c.interval;
        EXPECT_EQ(info().fmv_interval, c.want_fmv) << c.fmv;
        EXPECT_EQ(info().depth, c.want_depth) << c.depth;
    }
}

TEST_F(RewindEnv, PreferencesApplyUnlessTheEnvironmentDecides)
{
    psx_rewind_set_enabled(1);
    // Preferences are snapped as well: 10 becomes 8, and 125, halfway between 100 and 150, becomes
    // 100.
    psx_rewind_set_interval(10);
    psx_rewind_set_depth(125);
    psx_rewind_configure(1, 2);
    EXPECT_EQ(psx_rewind_enabled(), 1);
    EXPECT_EQ(info().interval, 8u);
    EXPECT_EQ(info().depth, 100u);
    psx_rewind_set_enabled(0);
    EXPECT_EQ(psx_rewind_enabled(), 0) << "switched off at once";

    clear();
    psxtest::set_switch("PSX_REWIND", "0");
    psx_rewind_set_enabled(1);
    psx_rewind_configure(1, 2);
    EXPECT_EQ(psx_rewind_enabled(), 0);
    // Tried again after configuring, since a preference changed during play must not get past the
    // switch either.
    psx_rewind_set_enabled(1);
    EXPECT_EQ(psx_rewind_enabled(), 0) << "PSX_REWIND=0 wins over the settings";
}

// The ticks captured over n presented frames, each followed by a safe
// point (a fresh machine, a resume PC in RAM).
std::vector<uint32_t> captured_ticks(CPUState& ctx, int frames)
{
    std::vector<uint32_t> ticks;
    for (int f = 0; f < frames; ++f) {
        psx_rewind_note_frame();
        // The running total, not the number held: in a full ring a capture also evicts one, and
        // the number held would not move.
        const uint64_t before = RewindEnv::info().captures;
        psx_rewind_poll_now(&ctx, 0x80010000u);
        if (RewindEnv::info().captures != before)
            ticks.push_back(RewindEnv::info().newest_tick);
    }
    return ticks;
}

// Ticks from first up to and including last, so every(1, 15, 31) is 1, 16, 31.
std::vector<uint32_t> every(uint32_t first, uint32_t step, uint32_t last)
{
    std::vector<uint32_t> v;
    for (uint32_t t = first; t <= last; t += step)
        v.push_back(t);
    return v;
}

TEST_F(RewindEnv, CapturesFallDueEveryIntervalAndFasterDuringMovies)
{
    CPUState ctx{};
    statetest::fresh_machine(ctx);
    psxtest::set_switch("PSX_REWIND", "1");
    psx_rewind_configure(0xB105u, 0x80010000u);
    ASSERT_EQ(psx_rewind_enabled(), 1);
    EXPECT_EQ(captured_ticks(ctx, 31), every(1, 15, 31)) << "frames 1, 16, 31";

    // a 24-bit display (a movie) takes the FMV interval
    gpu_write_gp1(0x08000010u);
    ASSERT_TRUE(gpu_display_is_depth24());
    // These are frames 32 to 43. The last capture was at 31 and the default FMV interval is 4, so
    // 35, 39 and 43 are due.
    EXPECT_EQ(captured_ticks(ctx, 12), every(35, 4, 43));
    gpu_write_gp1(0x08000000u);

    // no capture while the browser is open or the title blocks rewind
    ASSERT_EQ(psx_rewind_toggle(), 1);
    EXPECT_TRUE(captured_ticks(ctx, 20).empty());
    psx_rewind_cancel();
    psx_rewind_set_title_blocked(1);
    EXPECT_TRUE(captured_ticks(ctx, 20).empty());
    psx_rewind_set_title_blocked(0);
    // The last capture was at 43, and 43 + 15 = 58. The 40 frames spent in the browser and under
    // the block did not move the tick.
    EXPECT_EQ(captured_ticks(ctx, 15), std::vector<uint32_t>{58}) << "held frames are not counted";
    // Three at the normal interval, three during the movie and one after the block.
    EXPECT_EQ(psx_rewind_snap_count(), 7u);
    EXPECT_EQ(psx_rewind_discard_history(), 7u);
    EXPECT_EQ(psx_rewind_snap_count(), 0u);
    // Dropping the history also makes a capture due, so one frame is enough instead of 15.
    EXPECT_EQ(captured_ticks(ctx, 1).size(), 1u) << "the next capture at once";
}

TEST_F(RewindEnv, WithoutASafeResumePcTheCaptureStaysDue)
{
    CPUState ctx{};
    statetest::fresh_machine(ctx);
    psxtest::set_switch("PSX_REWIND", "1");
    psx_rewind_configure(0xB105u, 0x80010000u);
    psx_rewind_note_frame();
    ctx.pc = 0x80000080u; // an exception vector, like every other candidate here
    // The return address register is cleared so that it offers no usable address either.
    ctx.gpr[31] = 0;
    psx_rewind_poll_now(&ctx, 0);
    EXPECT_EQ(info().captures, 0u);
    EXPECT_EQ(psx_rewind_poll_wanted(), 1);
    // No new frame is noted in between: the capture left waiting is made as soon as a usable
    // address arrives.
    psx_rewind_poll_now(&ctx, 0x80010000u);
    EXPECT_EQ(info().captures, 1u);
    EXPECT_EQ(psx_rewind_poll_wanted(), 0);
}

// ---- the browser ----

struct Osd {
    // Global because the message callback is a plain function pointer and cannot capture the
    // fixture.
    std::vector<std::string> texts;
} g_osd;

struct RewindBrowser : RewindEnv {
    CPUState ctx{};
    // A member, so that it outlives the test body; TearDown resets the table before the fixture is
    // destroyed.
    PsxStateNeighbours row{};
    void SetUp() override
    {
        // Has to come first: it clears the switches and resets the module, which would undo the
        // setup below.
        RewindEnv::SetUp();
        statetest::fresh_machine(ctx);
        row = *psx_state_neighbours_neutral();
        row.osd_push = [](const char* text, int) { g_osd.texts.push_back(text); };
        psx_state_neighbours_set(&row);
        g_osd.texts.clear();
        psxtest::set_switch("PSX_REWIND", "1");
        psxtest::set_switch("PSX_REWIND_INTERVAL", "1");
        // After the switches, so that they are in force when the module is configured.
        psx_rewind_configure(0xB105u, 0x80010000u);
    }
    void snaps(int n) { captured_ticks(ctx, n); }
    static uint32_t selected() { return info().selection; }
    // An accepted load shows as a closed browser that still wants a poll. A capture that is due
    // would look the same, so use it only when the last frame has already been captured.
    static bool load_waits() { return psx_rewind_poll_wanted() && psx_rewind_is_open() == 0; }
};

TEST_F(RewindBrowser, OpensOnTheNewestAndTellsWhy)
{
    // Not configured again yet, so the browser refuses to open although PSX_REWIND is set.
    psx_rewind_reset();
    EXPECT_EQ(psx_rewind_toggle(), 0);
    psx_rewind_configure(0xB105u, 0x80010000u);
    EXPECT_EQ(psx_rewind_toggle(), 1);
    EXPECT_EQ(psx_rewind_accept(), 0) << "nothing to load";
    EXPECT_EQ(psx_rewind_is_open(), 1);
    // A toggle while open closes the browser; that also returns 1 but adds no message to the list
    // checked below.
    EXPECT_EQ(psx_rewind_toggle(), 1);
    EXPECT_EQ(psx_rewind_is_open(), 0);
    snaps(5);
    psx_rewind_set_title_blocked(1);
    EXPECT_EQ(psx_rewind_toggle(), 0);
    psx_rewind_set_title_blocked(0);
    ASSERT_EQ(psx_rewind_toggle(), 1);
    // Index 0 is the oldest snapshot, so the newest of five is 4.
    EXPECT_EQ(selected(), 4u);
    // The result is the number of snapshots, not the new selection. The move itself stops at the
    // oldest.
    EXPECT_EQ(psx_rewind_move(-10), 5u);
    EXPECT_EQ(selected(), 0u);
    EXPECT_EQ(psx_rewind_move(2), 5u);
    EXPECT_EQ(selected(), 2u);
    EXPECT_EQ(g_osd.texts, (std::vector<std::string>{"Rewind is off \xe2\x80\x94 enable it in Settings",
                                                      "Rewind (no snaps yet)", "Rewind is off in this mode",
                                                      "Rewind"}));
}

TEST_F(RewindBrowser, KeysActOnEdgesAndRepeat)
{
    snaps(10);
    ASSERT_EQ(psx_rewind_toggle(), 1);
    // the accept key that opened the browser is still held: nothing
    psx_rewind_nav_held(0, 0, 1, 0, 1000);
    EXPECT_TRUE(psx_rewind_is_open());
    // A sample with every key up arms the accept key again.
    psx_rewind_nav_held(0, 0, 0, 0, 1010);
    // right held: once, again after 280 ms, then every 70 ms (and never
    // past the newest)
    psx_rewind_move(-9);
    // 2279 and 2349 are each one millisecond short of a repeat: the first comes at 2000 + 280, the
    // next at 2280 + 70.
    const struct {
        uint64_t at;
        uint32_t want;
    } steps[] = {{2000, 1}, {2100, 1}, {2279, 1}, {2280, 2}, {2349, 2}, {2350, 3}, {2420, 4}};
    for (const auto& s : steps) {
        psx_rewind_nav_held(0, 1, 0, 0, s.at);
        EXPECT_EQ(selected(), s.want) << s.at;
    }
    psx_rewind_nav_held(0, 0, 0, 0, 2430);
    psx_rewind_nav_held(0, 1, 0, 0, 2440);
    EXPECT_EQ(selected(), 5u) << "released: a new edge";
    // Right is still held from the last sample, so only left counts as newly pressed.
    psx_rewind_nav_held(1, 1, 0, 0, 2450);
    EXPECT_EQ(selected(), 4u) << "left's edge";
    // 280 ms after left's edge at 2450, so the delay before the first repeat starts anew with
    // left.
    psx_rewind_nav_held(1, 1, 0, 0, 2730);
    EXPECT_EQ(selected(), 3u) << "both held: left repeats";
    psx_rewind_nav_held(0, 0, 0, 0, 3010);

    // cancel with accept closes without a load
    psx_rewind_nav_held(0, 0, 1, 1, 3020);
    EXPECT_FALSE(psx_rewind_is_open());
    EXPECT_EQ(psx_rewind_poll_wanted(), 0);

    // accept marks the selected tick for the next poll
    ASSERT_EQ(psx_rewind_toggle(), 1);
    // Accept was still down in the last sample, so it has to be seen released before it can act in
    // the reopened browser.
    psx_rewind_nav_held(0, 0, 0, 0, 4000);
    psx_rewind_nav_held(1, 0, 0, 0, 4010);
    psx_rewind_nav_held(0, 0, 1, 0, 4020);
    EXPECT_FALSE(psx_rewind_is_open());
    EXPECT_TRUE(load_waits());
}

TEST_F(RewindBrowser, SlidesInAndOutWithEasing)
{
    EXPECT_EQ(psx_rewind_needs_present(), 0);
    const uint32_t* px = nullptr;
    int w = -1, h = -1;
    EXPECT_EQ(psx_rewind_overlay_image(&px, &w, &h), 0);
    EXPECT_EQ(px, nullptr);
    EXPECT_EQ(w, 0);
    ASSERT_EQ(psx_rewind_toggle(), 1);
    psx_rewind_present_tick(0); // a slide started at 0 counts from 1
    EXPECT_FLOAT_EQ(psx_rewind_slide(), 0.0f);
    // 90 ms after the start at 1 is half of the 180 ms slide.
    psx_rewind_present_tick(91);
    EXPECT_NEAR(psx_rewind_slide(), 0.75f, 1e-6); // t = 1/2: 1 - (1/2)^2
    EXPECT_EQ(psx_rewind_overlay_image(&px, &w, &h), 1);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 176);
    psx_rewind_present_tick(400);
    EXPECT_FLOAT_EQ(psx_rewind_slide(), 1.0f);
    psx_rewind_cancel();
    // Closed already, but the strip still has to be drawn while it slides out.
    EXPECT_EQ(psx_rewind_needs_present(), 1);
    // The first tick after the close starts the slide, so 590 is halfway, at 1 - 0.75, and 680 is
    // the end.
    psx_rewind_present_tick(500);
    psx_rewind_present_tick(590);
    EXPECT_NEAR(psx_rewind_slide(), 0.25f, 1e-6);
    psx_rewind_present_tick(680);
    EXPECT_FLOAT_EQ(psx_rewind_slide(), 0.0f);
    EXPECT_EQ(psx_rewind_needs_present(), 0);
}

TEST_F(RewindBrowser, ASnapshotThatCannotResumePutsTheRunningMachineBack)
{
    // A known pc, so that its bytes can be found in the snapshot below.
    ctx.pc = 0x80010000u;
    snaps(1);
    const uint32_t tick = psx_rewind_tick_at(0);
    uint64_t size = 0;
    // Points into the stored snapshot, so the edit changes what the load will read. The ring still
    // owns it, and it must not be freed here.
    uint8_t* blob = const_cast<uint8_t*>(psx_rewind_snapshot(tick, &size));
    ASSERT_NE(blob, nullptr);
    // the CPU record comes first after the header: its pc becomes an
    // exception vector the guest cannot be resumed at
    const uint8_t pc[4] = {0x00, 0x00, 0x01, 0x80};
    uint8_t* at = std::search(blob + 36, blob + 600, pc, pc + 4);
    ASSERT_NE(at, blob + 600);
    // The pc is stored low byte first: 00 00 01 80 becomes 80 00 00 80, which reads 0x80000080.
    at[0] = 0x80;
    at[2] = 0x00;

    // Changed after the capture, so the running machine differs from the snapshot and a load left
    // in place would show.
    ctx.gpr[5] = 0x1234u;
    statetest::settle(ctx);
    const std::string before = statetest::fingerprint(ctx);
    ASSERT_EQ(psx_rewind_toggle(), 1);
    ASSERT_EQ(psx_rewind_accept(), 1);
    psx_rewind_poll_now(&ctx, 0x80010000u); // returns: nothing to resume
    EXPECT_EQ(ctx.gpr[5], 0x1234u);
    EXPECT_EQ(statetest::fingerprint(ctx), before) << "the machine as it was before the load";
    EXPECT_EQ(psx_rewind_snap_count(), 1u) << "the snapshot stays";
    // The request is used up by the failed attempt, so the next poll does not try it again.
    EXPECT_EQ(psx_rewind_poll_wanted(), 0);
    EXPECT_EQ(std::count(g_osd.texts.begin(), g_osd.texts.end(), std::string("Rewind loaded")), 0);
}

// The panel against tests/state/golden/<name> (RGBA, alpha kept). A
// difference leaves the panel as drawn in the build's golden_failures.
void expect_golden(const uint32_t* argb, int w, int h, const std::string& name)
{
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    // Each pixel is 0xAARRGGBB, while stb reads and writes bytes in the order R, G, B, A:
    // 0xFFFFD24D becomes FF D2 4D FF.
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        rgba[4 * i + 0] = uint8_t(argb[i] >> 16);
        rgba[4 * i + 1] = uint8_t(argb[i] >> 8);
        rgba[4 * i + 2] = uint8_t(argb[i]);
        rgba[4 * i + 3] = uint8_t(argb[i] >> 24);
    }
    const std::string golden = std::string(REWIND_GOLDEN_DIR) + "/" + name;
    int gw = 0, gh = 0, gn = 0;
    uint8_t* want = stbi_load(golden.c_str(), &gw, &gh, &gn, 4);
    // A golden that is missing or has another size counts every pixel as different, so it fails
    // and the drawn panel is written out.
    size_t differing = want && gw == w && gh == h ? 0 : size_t(w) * h;
    // Compares four bytes at a time, so a pixel counts once however many of its channels differ.
    if (want && gw == w && gh == h)
        for (size_t i = 0; i < rgba.size(); i += 4) differing += !std::equal(&rgba[i], &rgba[i] + 4, want + i);
    stbi_image_free(want);
    if (differing) {
        // The PNG writer does not create directories.
        std::filesystem::create_directories(REWIND_GOLDEN_FAILURES);
        const std::string out = std::string(REWIND_GOLDEN_FAILURES) + "/" + name;
        stbi_write_png(out.c_str(), w, h, 4, rgba.data(), w * 4);
        // Not fatal, so a test with two goldens still checks the second.
        ADD_FAILURE() << "the panel differs from " << golden << " in " << differing << " pixels; drawn: " << out;
    }
}

TEST_F(RewindBrowser, ThePanelShowsTheStripOfThumbnails)
{
    // a displayed 320 x 240 picture, filled anew for each snapshot
    gpu_write_gp1(0x03000000u);
    // The horizontal resolution bits are 1, for 320 pixels, and the colour depth is 15-bit.
    gpu_write_gp1(0x08000001u);
    for (uint32_t i = 0; i < 9; ++i) {
        gpu_write_gp0(0x02000000u | (0x20u * i) << 16 | 0x40u << 8 | (0xFFu - 0x18u * i));
        gpu_write_gp0(0);
        gpu_write_gp0(240u << 16 | 320u);
        gpu_write_gp0(0x02FFFFFFu);
        // The fill takes y in the upper half and x in the lower. The white block starts at (0, 96)
        // and moves 16 pixels right and down with each snapshot, so thumbnails in the wrong order
        // would not match the golden.
        gpu_write_gp0(uint32_t(96 + 16 * i) << 16 | uint32_t(16 * i));
        gpu_write_gp0(48u << 16 | 64u);
        snaps(1);
    }
    ASSERT_EQ(psx_rewind_toggle(), 1);
    // From the newest, index 8, to index 5, so the selection has snapshots on both sides.
    psx_rewind_move(-3);
    psx_rewind_present_tick(1);
    // Far beyond the 180 ms slide, so the strip is compared at rest.
    psx_rewind_present_tick(1000);
    const uint32_t* px = nullptr;
    int w = 0, h = 0;
    ASSERT_EQ(psx_rewind_overlay_image(&px, &w, &h), 1);
    ASSERT_EQ(w, PSX_REWIND_PANEL_W);
    ASSERT_EQ(h, PSX_REWIND_PANEL_H);
    expect_golden(px, w, h, "rewind_panel.png");

    // with no snapshot: the empty strip
    psx_rewind_discard_history();
    // The browser is still open with its old selection, and a move of 0 has to cope with an empty
    // store.
    psx_rewind_move(0);
    ASSERT_EQ(psx_rewind_overlay_image(&px, &w, &h), 1);
    expect_golden(px, w, h, "rewind_panel_empty.png");
}

} // namespace

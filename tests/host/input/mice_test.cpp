// The mice: the PlayStation Mouse accumulator's sequences, its capture
// binding on a hidden dummy-driver window (with the window's focus and
// relative mode faked, which the dummy driver cannot give), the local mouse
// policy's state machine on explicit times, and its binding's event routing.
#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include "config/keybinds.h"
#include "host/menu/host_menu_neighbours.h"
#include "host/input/host_input_fixture.h"
#include "host/input/host_mice.h"
#include "host/input/local_mouse_policy.h"
#include "platform/psx_sdl_input.h"

namespace {

using namespace hostinput;

// Exercises both mouse paths without a real mouse. Motion and clicks go into the PlayStation Mouse
// accumulator, and a latch moves one frame's worth out. The binding tests send window events
// through g_win, a fake window row, and follow them to the pad sample or the mod's callbacks. The
// policy tests leave out windows and events and call LocalMousePolicy directly, recording in g_mod
// what it tells the mod and the host. Window clocks and policy times are in nanoseconds, and this
// constant is one millisecond.
constexpr uint64_t kMs = 1000000ull;

// Each latch closes a frame and moves part of the pending motion into it; reading the frame
// afterwards takes nothing more out.
std::vector<int> latch_dx(int frames)
{
    std::vector<int> out;
    for (int i = 0; i < frames; ++i) {
        ps_mouse_input_latch();
        PsMouseFrame f;
        ps_mouse_input_frame(&f);
        out.push_back(f.dx);
    }
    return out;
}

// Latches too, so two calls in a row look at two different frames.
uint16_t latched_buttons()
{
    ps_mouse_input_latch();
    PsMouseFrame f;
    ps_mouse_input_frame(&f);
    return f.buttons;
}

TEST(PsMouseAccumulator, MotionCarriesOverAndStaysWithinRange)
{
    ps_mouse_input_reset();
    ps_mouse_input_motion(300, -1);
    // A frame carries at most 127, so 300 comes out as 127, 127 and 46, and then nothing is left.
    EXPECT_EQ(latch_dx(4), (std::vector<int>{127, 127, 46, 0}));

    ps_mouse_input_motion(5000, 0);
    ps_mouse_input_motion(5000, 0);
    int total = 0;
    // Forty frames could carry 40 times 127, or 5080, so the total of 3840 is the limit on pending
    // motion and not that of the loop.
    for (int d : latch_dx(40)) total += d;
    EXPECT_EQ(total, 3840);

    ps_mouse_input_reset();
    ps_mouse_input_motion(-5000, 0);
    total = 0;
    for (int d : latch_dx(40)) total += d;
    EXPECT_EQ(total, -3840);

    ps_mouse_input_reset();
    // Fractions are kept: 0.8 gives no whole step yet, and the third 0.4 makes 1.2, of which 1
    // goes out and 0.2 stays.
    for (int i = 0; i < 2; ++i) ps_mouse_input_motion(0.4f, 0);
    EXPECT_EQ(latch_dx(1), (std::vector<int>{0}));
    ps_mouse_input_motion(0.4f, 0);
    EXPECT_EQ(latch_dx(1), (std::vector<int>{1}));
    // A NaN that got into the pending sum would stay there, since anything added to a NaN is a
    // NaN.
    ps_mouse_input_motion(NAN, 0);
    ps_mouse_input_motion(-0.2f, NAN);
    EXPECT_EQ(latch_dx(1), (std::vector<int>{0})) << "NaN motion is ignored";
}

TEST(PsMouseAccumulator, AClickBetweenLatchesStillCounts)
{
    ps_mouse_input_reset();
    ps_mouse_input_button(1, true);
    ps_mouse_input_button(1, false);
    // The word is active low: the left button clears 0x0800 for one frame although it is already
    // up again.
    EXPECT_EQ(latched_buttons(), 0xF7FF);
    EXPECT_EQ(latched_buttons(), 0xFFFF);
    ps_mouse_input_button(2, true);
    EXPECT_EQ(latched_buttons(), 0xFBFF);
    EXPECT_EQ(latched_buttons(), 0xFBFF) << "held";
    // None of the bits in 0xFC is a button of this mouse, so once the real one is released the
    // word must be idle.
    ps_mouse_input_button(0xFC, true); // no such buttons
    ps_mouse_input_button(2, false);
    EXPECT_EQ(latched_buttons(), 0xFFFF);
}

// ---- the bindings, on a fake window row ----
struct FakeWindow {
    // Starts above zero so that an event can be dated a little in the past without the unsigned
    // time wrapping.
    uint64_t now = 1000 * kMs;
    int active = 1;
    int relative_ok = 1;
    std::vector<int> relative_calls;
    uint32_t buttons = 0;
    std::vector<std::string> osd;
};
FakeWindow g_win;

// The entries are positional, so their order must follow the fields of HostMouseWindow. They read
// g_win at each call, which lets a test change focus, time or the answer to a capture on the way.
const HostMouseWindow kFakeRow = {
    [] { return g_win.now; },
    [](PsxSdlWindow*) { return g_win.active; },
    [](PsxSdlWindow*, int on) {
        g_win.relative_calls.push_back(on);
        // Only switching relative mode on can be made to fail; giving the mouse back succeeds.
        return on ? g_win.relative_ok : 1;
    },
    [] { return g_win.buttons; },
    [] { return g_win.buttons; },
    []() -> const uint8_t* {
        // Static, because the caller gets a pointer to the key states and not a copy.
        static const uint8_t none[512] = {};
        return none;
    },
};

class MouseBindingTest : public HostInputTest {
protected:
    void SetUp() override
    {
        HostInputTest::SetUp();
        g_win = FakeWindow{};
        host_mouse_window_set(&kFakeRow);
        row_ = *host_menu_neighbours_neutral();
        row_.osd_push = [](const char* text, int) { g_win.osd.push_back(text); };
        host_menu_neighbours_set(&row_);
        // The window is real though hidden, since the events below must carry the id of the window
        // that the binding was given.
        window_ = psx_sdl_create_window("mice", 64, 64, PSX_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr);
        // Clears suppression an earlier test may have left on any control of port 1; the left
        // mouse button, 513, is one of them.
        for (int c = 1; c < 518; ++c) psx_keybinds_release_control(1, c);
    }
    void TearDown() override
    {
        // The bindings let go first, while the fake row and the window they were given still
        // exist.
        psx_ps_mouse_set_enabled(false);
        psx_local_mouse_clear();
        host_mouse_window_set(nullptr);
        host_menu_neighbours_reset();
        psx_sdl_destroy_window(window_);
        HostInputTest::TearDown();
    }
    PsxEvent button(bool down, int b = 1, uint32_t which = 0)
    {
        PsxEvent e{};
        e.button.type = down ? PSX_EVENT_MOUSE_BUTTON_DOWN : PSX_EVENT_MOUSE_BUTTON_UP;
        // Events carry milliseconds while the fake clock runs in nanoseconds.
        e.button.timestamp = g_win.now / kMs;
        e.button.windowID = psx_sdl_window_id(window_);
        e.button.which = which;
        e.button.button = (uint8_t)b;
        e.button.down = down;
        return e;
    }
    PsxEvent motion(float dx, float dy, uint64_t age_ms = 0, uint32_t which = 0)
    {
        PsxEvent e{};
        e.motion.type = PSX_EVENT_MOUSE_MOTION;
        // The age is taken off an unsigned time, so it must not be larger than the clock's own
        // milliseconds.
        e.motion.timestamp = g_win.now / kMs - age_ms;
        e.motion.windowID = psx_sdl_window_id(window_);
        e.motion.which = which;
        e.motion.xrel = dx;
        e.motion.yrel = dy;
        return e;
    }
    PsxEvent key(int scancode, bool down, bool repeat = false)
    {
        PsxEvent e{};
        e.key.type = down ? PSX_EVENT_KEY_DOWN : PSX_EVENT_KEY_UP;
        e.key.timestamp = g_win.now / kMs;
        e.key.windowID = psx_sdl_window_id(window_);
        e.key.scancode = scancode;
        e.key.down = down;
        e.key.repeat = repeat;
        return e;
    }
    HostMenuNeighbours row_;
    PsxSdlWindow* window_ = nullptr;
};

TEST_F(MouseBindingTest, PlayStationMouseCaptureMotionAndRelease)
{
    set_player_device(g_players[1], "mouse", 1);
    refresh_player_devices();
    ASSERT_TRUE(psx_ps_mouse_enabled());
    EXPECT_FALSE(psx_ps_mouse_event(button(true))) << "no window yet";
    psx_ps_mouse_begin(window_, true);
    // Beginning again with the same window must not repeat the hint, so one message is expected
    // for both calls.
    psx_ps_mouse_begin(window_, true);
    EXPECT_EQ(g_win.osd, (std::vector<std::string>{"PlayStation Mouse: click in the window to capture"}));

    EXPECT_TRUE(psx_ps_mouse_event(button(true)));
    EXPECT_TRUE(psx_ps_mouse_captured());
    EXPECT_TRUE(psx_ps_mouse_event(motion(40, -3)));
    EXPECT_FALSE(psx_ps_mouse_event(motion(500, 0, 0, PSX_TOUCH_MOUSEID))) << "touch is no mouse";
    EXPECT_TRUE(psx_ps_mouse_event(button(true, 3)));
    EXPECT_EQ(sampled(1).type, PSX_PAD_TYPE_MOUSE);
    PsxNetPad p;
    // Reads the sample taken just above once more. Calling sampled again would latch a new frame,
    // and the motion of 40 would be gone.
    sio_pad_get_sample(1, &p);
    EXPECT_EQ(p.axes[0], 40);
    // The axis is stored as an unsigned byte, so -3 is held as 0xFD and needs the cast to compare.
    EXPECT_EQ((int8_t)p.axes[1], -3);
    // Only the right button, 0x0400, is down. The left click that captured the mouse is kept from
    // the game, or 0x0800 would be clear too.
    EXPECT_EQ(p.buttons, 0xFBFF);

    // 41 is SDL's scancode for Escape. The key is consumed because it ends the capture.
    EXPECT_TRUE(psx_ps_mouse_event(key(41, true))) << "Escape is not the game's";
    EXPECT_FALSE(psx_ps_mouse_captured());
    EXPECT_EQ(g_win.osd.back(), "PlayStation Mouse released");
    EXPECT_FALSE(psx_ps_mouse_event(motion(10, 0)));
    EXPECT_EQ(sampled(1).axes[0], 0) << "released motion is dropped";

    // With relative mode refused, the click is not consumed and the mouse stays free.
    g_win.relative_ok = 0;
    EXPECT_FALSE(psx_ps_mouse_event(button(true)));
    EXPECT_EQ(g_win.osd.back(), "PlayStation Mouse: the mouse could not be captured");
    g_win.relative_ok = 1;
    ASSERT_TRUE(psx_ps_mouse_event(button(true)));
    psx_ps_mouse_event(motion(9, 9));
    // The false says the game is not running, which ends the capture without any click or key.
    psx_ps_mouse_begin(window_, false);
    EXPECT_FALSE(psx_ps_mouse_captured()) << "a pause loop takes the mouse back";
    EXPECT_EQ(g_win.relative_calls.back(), 0);
}

TEST_F(MouseBindingTest, AModsLocalMouseSteersTheRightStick)
{
    // Static for the captureless callbacks, and therefore cleared by hand in case the test runs
    // again in the same process.
    static std::vector<uint32_t> events;
    events.clear();
    static const VUDIvoMousePolicy kPolicy = {
        32, VUDIVO_MOUSE_HOLD_NONE, [](uint32_t) -> uint32_t { return 1; },
        [](const VUDIvoMouseEvent* e) { events.push_back(e->kind); },
        [](uint64_t, VUDIvoMouseSample* s) {
            s->active = 1;
            s->x = 0x20;
            s->y = 0xE0;
        }};
    ASSERT_EQ(psx_mod_set_local_mouse_policy(&kPolicy), 1);
    EXPECT_EQ(psx_mod_set_local_mouse_policy(&kPolicy), 0) << "one policy at a time";
    pads_.attach();
    gamepad_port(0, 1);
    psx_local_mouse_begin(window_, true);
    // The policy will not engage without a valid analog sample, so one must be taken before the
    // click.
    sampled(0); // the pad's snapshot: valid, analog, right stick free

    EXPECT_TRUE(psx_local_mouse_event(button(true)));
    ASSERT_EQ(events.back(), (uint32_t)VUDIVO_MOUSE_EVENT_CAPTURE);
    EXPECT_TRUE(psx_keybinds_control_suppressed(1, 513)) << "the capturing click stays off the bindings";
    // Time moves on so that the motion is dated after the capture.
    g_win.now += kMs;
    // The mod gets the motion, yet the event is not consumed and may go on to other handlers.
    EXPECT_FALSE(psx_local_mouse_event(motion(3, 4)));
    EXPECT_EQ(events.back(), (uint32_t)VUDIVO_MOUSE_EVENT_MOTION);
    const PsxNetPad p = sampled(0);
    EXPECT_EQ(p.axes[2], 0x20);
    EXPECT_EQ(p.axes[3], 0xE0);

    EXPECT_TRUE(psx_local_mouse_event(button(false))) << "its release is swallowed too";
    EXPECT_FALSE(psx_keybinds_control_suppressed(1, 513));
    EXPECT_EQ(events.back(), (uint32_t)VUDIVO_MOUSE_EVENT_RESET) << "without persistence the release ends it";
    // With the capture over, the stick is back at its centre, 0x80, although the mod's sample
    // callback would still answer 0x20.
    EXPECT_EQ(sampled(0).axes[2], 0x80);

    psx_local_mouse_clear();
    EXPECT_FALSE(psx_local_mouse_installed());
}

// ---- the policy state machine on explicit times ----
struct Mod {
    std::vector<VUDIvoMouseEvent> events;
    uint32_t allow = 1;
    // Structure size, active flag, then x and y; a test can replace it to give a bad answer.
    VUDIvoMouseSample answer = {16, 1, 10, 20};
    std::vector<std::string> notices;
    bool capture_ok = true;
    // Each request to the host is kept in order, so an empty list proves that capture was never
    // even tried.
    std::vector<bool> captures;
};
Mod g_mod;

// The callbacks work on g_mod, so a test can change the mod's answers after the policy is
// installed.
const VUDIvoMousePolicy kRightHold = {
    32,
    VUDIVO_MOUSE_HOLD_RIGHT_BUTTON,
    [](uint32_t) { return g_mod.allow; },
    [](const VUDIvoMouseEvent* e) { g_mod.events.push_back(*e); },
    [](uint64_t, VUDIvoMouseSample* s) { *s = g_mod.answer; },
};

class MousePolicyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_mod = Mod{};
        policy_.set_host(psx::LocalMouseHost{
            nullptr,
            [](void*, bool on) {
                g_mod.captures.push_back(on);
                return on ? g_mod.capture_ok : true;
            },
            [](void*, int) {},
            [](void*, const char* text) { g_mod.notices.push_back(text); },
        });
        ASSERT_TRUE(policy_.install(&kRightHold));
        // Everything capture depends on is granted here, so a test takes away just the one
        // condition it is about.
        snap_.live = snap_.focused = snap_.pad_valid = snap_.pad_analog = true;
        // The policy acts on the last snapshot it was given, so it needs one before the first
        // click.
        tick(0);
    }
    // Moves the clock first and then updates, so a large step looks to the policy like a long gap
    // between frames.
    void tick(uint64_t ms)
    {
        now_ += ms * kMs;
        policy_.update(now_, snap_);
    }
    // A fresh left press (a release the test left out is repaired first).
    bool click()
    {
        policy_.sync_left(now_, false);
        // The two times are the event's own and the current one; they are equal here, so the click
        // is not stale.
        return policy_.control(now_, now_, psx::kMouseLeft, true, false);
    }
    // 99 is returned while there are no events, so a check for a given kind fails instead of
    // reading an empty list.
    uint32_t last() const { return g_mod.events.empty() ? 99 : g_mod.events.back().kind; }
    size_t resets() const
    {
        size_t n = 0;
        for (const auto& e : g_mod.events) n += e.kind == VUDIVO_MOUSE_EVENT_RESET;
        return n;
    }
    psx::LocalMousePolicy policy_;
    psx::LocalMouseSnapshot snap_;
    uint64_t now_ = 5000 * kMs;
};

TEST_F(MousePolicyTest, ADigitalPortNeverEngages)
{
    snap_.pad_analog = false;
    tick(1);
    EXPECT_FALSE(click());
    EXPECT_FALSE(policy_.captured());
    EXPECT_TRUE(g_mod.captures.empty());
}

TEST_F(MousePolicyTest, CaptureEndsOnReleaseUnlessPersistentThenOnEscape)
{
    ASSERT_TRUE(click());
    EXPECT_EQ(last(), (uint32_t)VUDIVO_MOUSE_EVENT_CAPTURE);
    EXPECT_TRUE(policy_.control(now_, now_, psx::kMouseLeft, false, false)) << "the capturing click's release";
    EXPECT_FALSE(policy_.captured());
    EXPECT_EQ(last(), (uint32_t)VUDIVO_MOUSE_EVENT_RESET);

    ASSERT_EQ(policy_.persistent_capture(1), 1);
    // 2 is refused, and the capture below still persists, so a refused value leaves the earlier
    // setting alone.
    EXPECT_EQ(policy_.persistent_capture(2), 0);
    tick(1);
    ASSERT_TRUE(click());
    tick(1);
    policy_.control(now_, now_, psx::kMouseLeft, false, false);
    EXPECT_TRUE(policy_.captured()) << "persistent";
    tick(1);
    // Persistence keeps the capture past the button's release, which leaves Escape to end it here.
    EXPECT_TRUE(policy_.control(now_, now_, psx::kControlEscape, true, false));
    EXPECT_FALSE(policy_.captured());
    EXPECT_EQ(g_mod.captures.back(), false);
}

TEST_F(MousePolicyTest, PersistentAcrossTransitionsSuspendsAndResumes)
{
    policy_.persistent_capture(1);
    policy_.capture_across_transitions(1);
    tick(1);
    ASSERT_TRUE(click());
    // Counted from here, as earlier steps may already have sent resets.
    const size_t before = resets();
    snap_.start_held = true;
    // Two updates with Start held: the second must not send another reset.
    tick(1);
    tick(1);
    EXPECT_TRUE(policy_.captured());
    EXPECT_TRUE(policy_.suspended());
    EXPECT_EQ(resets(), before + 1) << "one reset for the suspension";

    snap_.start_held = false;
    // One obstacle replaces the other in the same update, so there is no moment at which the
    // capture could resume.
    g_mod.allow = 0;
    tick(1);
    EXPECT_TRUE(policy_.suspended()) << "allow_fn answering 0 keeps it suspended";
    g_mod.allow = 1;
    tick(1);
    EXPECT_FALSE(policy_.suspended());
    const uint64_t resumed = now_;
    policy_.motion(resumed - kMs, now_, 5, 0); // from before the resumption: ignored
    EXPECT_NE(last(), (uint32_t)VUDIVO_MOUSE_EVENT_MOTION);
    EXPECT_TRUE(policy_.captured());
    // An event dated exactly at the resumption counts, so the bound is inclusive; one a
    // millisecond earlier did not.
    policy_.motion(resumed, now_, 5, 0);
    EXPECT_EQ(last(), (uint32_t)VUDIVO_MOUSE_EVENT_MOTION);

    // a long pause: suspended, not dropped
    tick(400);
    EXPECT_TRUE(policy_.captured());
    EXPECT_TRUE(policy_.suspended());
}

TEST_F(MousePolicyTest, StaleAndEmptyMotion)
{
    ASSERT_TRUE(click());
    tick(1);
    policy_.motion(now_, now_, 0, 0);
    // Capture is still the last event, so the mod was not told of a motion of nothing.
    EXPECT_EQ(last(), (uint32_t)VUDIVO_MOUSE_EVENT_CAPTURE) << "accepted, but no event for zero deltas";
    EXPECT_TRUE(policy_.captured());
    // Without the two persistence settings a long gap ends the capture; in the test above, 400 ms
    // only suspended it.
    tick(300);
    EXPECT_FALSE(policy_.captured()) << "a 300 ms gap between updates drops";

    tick(1);
    ASSERT_TRUE(click());
    tick(1);
    policy_.motion(now_ - 300 * kMs, now_, 1, 1);
    // The updates were on time here, so it is the age of the event itself that ends the capture.
    EXPECT_FALSE(policy_.captured()) << "motion 300 ms old drops";
    tick(1);
    ASSERT_TRUE(click());
    policy_.motion(now_ + kMs, now_, 1, 1);
    EXPECT_FALSE(policy_.captured()) << "motion from the future drops";
    tick(1);
    ASSERT_TRUE(click());
    // An infinite delta ends the capture; unlike the accumulator's NaN, it is not merely ignored.
    policy_.motion(now_, now_, INFINITY, 0);
    EXPECT_FALSE(policy_.captured());
}

TEST_F(MousePolicyTest, HoldPairsAndABoundHoldNeverBegins)
{
    ASSERT_TRUE(click());
    tick(1);
    // The hold begins, but the press is not consumed and remains available to other handlers.
    EXPECT_FALSE(policy_.control(now_, now_, psx::kMouseRight, true, false));
    EXPECT_EQ(last(), (uint32_t)VUDIVO_MOUSE_EVENT_HOLD_BEGIN);
    policy_.control(now_, now_, psx::kMouseRight, false, false);
    EXPECT_EQ(last(), (uint32_t)VUDIVO_MOUSE_EVENT_HOLD_END);

    snap_.hold_bound = true;
    // Two updates with the control bound give one notice.
    tick(1);
    tick(1);
    EXPECT_EQ(g_mod.notices, (std::vector<std::string>{"Mouse hold disabled: control is bound to P1"}));
    policy_.control(now_, now_, psx::kMouseRight, true, false);
    EXPECT_FALSE(policy_.hold_active());
    EXPECT_NE(last(), (uint32_t)VUDIVO_MOUSE_EVENT_HOLD_BEGIN);
}

TEST_F(MousePolicyTest, SamplesAndRefusals)
{
    uint8_t x = 0x80, y = 0x80;
    policy_.sample(now_, &x, &y);
    // x and y are in and out values: without a capture they keep what the caller put in.
    EXPECT_EQ(x, 0x80) << "not captured";
    ASSERT_TRUE(click());
    policy_.sample(now_, &x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    // 256 is one more than a stick byte can hold. The capture ends instead of the value being cut
    // to 0.
    g_mod.answer = {16, 1, 256, 0};
    policy_.sample(now_, &x, &y);
    EXPECT_FALSE(policy_.captured()) << "an out-of-range answer drops";

    g_mod.capture_ok = false;
    tick(1);
    EXPECT_TRUE(click()) << "consumed even when relative mode is refused";
    tick(1);
    // The second failed attempt adds no second notice.
    click();
    EXPECT_EQ(g_mod.notices, (std::vector<std::string>{"Mouse capture failed; native controls remain active"}));

    psx::LocalMousePolicy other;
    VUDIvoMousePolicy bad = kRightHold;
    // A structure smaller than the 32 bytes declared by the valid policy is refused, and so is an
    // unknown hold value.
    bad.struct_size = 24;
    EXPECT_FALSE(other.install(&bad));
    bad = kRightHold;
    bad.hold = 3;
    EXPECT_FALSE(other.install(&bad));
    EXPECT_FALSE(other.install(nullptr));
    // The refused attempts left nothing installed, so a good policy still gets in; after that the
    // place is taken, even for the same one.
    EXPECT_TRUE(other.install(&kRightHold));
    EXPECT_FALSE(other.install(&kRightHold));
}

} // namespace

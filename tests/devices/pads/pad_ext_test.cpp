// Mods in the pad path: what a controller source or a pad transform returns
// is checked and cached, their removal delivers one release, reports are
// throttled, and pad_ext_resolve calls the host's side in its fixed order
// (checked against a fake host table that records every call).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/pads/pad_ext.h"

namespace {

using Calls = std::vector<std::string>;

// ---- a controller source and a transform the tests steer ----
VUDIvoControllerState g_source_state;
// Zero makes test_source decline; any other value makes it deliver g_source_state.
uint32_t g_source_ret = 1;
// Counts real calls into the source, so a test can tell a cached answer from a fresh one.
int g_source_calls = 0;

// The record is written just when the return value is non-zero. With a return of 0 the caller's
// record stays as it was, so a neutral state seen afterwards must come from the code under test.
uint32_t test_source(VUDIvoControllerState* s)
{
    ++g_source_calls;
    if (g_source_ret) *s = g_source_state;
    return g_source_ret;
}

VUDIvoPadOutput g_transform_out;
uint32_t g_transform_ret = 1;

// Ignores the frame and the input record and returns what the test prepared. A return of 0 leaves
// the output untouched, so whatever the caller then reads was supplied by mod_pad_transform_run.
uint32_t test_transform(const VUDIvoPadFrame*, VUDIvoPadOutput* out)
{
    if (g_transform_ret) *out = g_transform_out;
    return g_transform_ret;
}

// The allowed argument is a bit mask indexed by pad type: 0x3 allows types 0 and 1, 0x9 allows
// types 0 and 3. The initial type has to be one of the allowed ones, or installation fails.
VUDIvoPadTransform descriptor(uint32_t allowed, uint32_t initial)
{
    return VUDIvoPadTransform{24, allowed, initial, 0, test_transform};
}

// Buttons are active low, so the default 0xFFFF means nothing is pressed. The four stick values
// differ from each other and from the centre 0x80, which lets a test recognise data that came from
// the frame.
VUDIvoPadFrame frame_of(uint32_t type, uint32_t buttons = 0xFFFF)
{
    return VUDIvoPadFrame{44, 0, buttons, 0x10, 0x20, 0x30, 0x40, type, 0, 0, 0};
}

// The source and transform slots outlive a single test, so each test is cleaned both before and
// after it runs.
class ModPads : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    // The order matters: the resets empty the slots, the loop consumes the releases this may leave
    // pending, and the steering variables go back to a valid neutral state last.
    static void clear()
    {
        mod_controller_source_reset();
        mod_pad_transform_reset();
        // drain the releases the resets leave behind
        VUDIvoControllerState s;
        VUDIvoPadOutput o;
        const VUDIvoPadFrame f = frame_of(0);
        // A pending release is handed out by the next sample or run for that player. One call of
        // each per player uses it up; left pending, it would make a later test see a result of 1
        // from an empty slot.
        for (uint32_t p = 0; p < 2; ++p) {
            mod_controller_source_begin_frame();
            mod_controller_source_sample(p, &s, nullptr);
            mod_pad_transform_run(p, &f, nullptr, &o);
        }
        // Opens a fresh frame, so nothing sampled during the draining can count as the cached
        // answer of the test's first sample.
        mod_controller_source_begin_frame();
        // 28 is the size of the seven 32-bit fields. Tests change single fields of this valid
        // analog state, so a rejection can be traced to the field they changed.
        g_source_state = {28, 0xFFFF, 0x80, 0x80, 0x80, 0x80, 1};
        g_source_ret = 1;
        g_source_calls = 0;
        g_transform_ret = 1;
    }
    // Returns 1 when the slot has a state to deliver, which includes the release after a removal,
    // and 0 when the player has nothing from a source.
    static int sample(uint32_t player, VUDIvoControllerState& s, uint32_t& released)
    {
        return mod_controller_source_sample(player, &s, &released);
    }
};

TEST_F(ModPads, SourceStateIsCheckedAndCachedPerFrame)
{
    ASSERT_EQ(psx_mod_set_controller_source(0, test_source), 1);
    EXPECT_TRUE(mod_controller_source_present(0));
    EXPECT_TRUE(mod_controller_source_connected(0));
    // The last field marks the state as digital, so the 0x10 stick values must come back as 0x80
    // while the one pressed button in 0xBFFF passes through.
    g_source_state = {28, 0xBFFF, 0x10, 0x10, 0x10, 0x10, 0};
    VUDIvoControllerState s{};
    // Starts at a value the call would not produce, so the check for 0 proves that the flag is
    // written on an ordinary sample too.
    uint32_t released = 9;
    ASSERT_EQ(sample(0, s, released), 1);
    EXPECT_EQ(released, 0u);
    EXPECT_EQ(s.buttons, 0xBFFFu);
    EXPECT_EQ(s.lx, 0x80u) << "sticks of a digital state do not count";
    EXPECT_EQ(s.ry, 0x80u);

    // The source changes its answer without a new frame being opened. The second sample must still
    // give 0xBFFF and must not raise the call count above 1.
    g_source_state.buttons = 0x0000;
    ASSERT_EQ(sample(0, s, released), 1);
    EXPECT_EQ(s.buttons, 0xBFFFu) << "same frame: the cached state";
    EXPECT_EQ(g_source_calls, 1);
    mod_controller_source_begin_frame();
    g_source_ret = 0;
    ASSERT_EQ(sample(0, s, released), 1);
    EXPECT_EQ(s.buttons, 0xFFFFu) << "a source that returns 0 delivers the neutral state";
    EXPECT_EQ(s.analog, 1u);

    // The connected flag takes 0 or 1, so 2 is refused and the flag set by the installation stays
    // in force.
    EXPECT_EQ(psx_mod_set_controller_source_connected(0, 2), 0);
    EXPECT_EQ(psx_mod_set_controller_source_connected(1, 1), 0) << "no source installed";
    EXPECT_EQ(psx_mod_set_controller_source_connected(0, 0), 1);
    EXPECT_FALSE(mod_controller_source_connected(0));
    // Players are numbered 0 and 1. Index 2 is refused when installing as well as when sampling.
    EXPECT_EQ(psx_mod_set_controller_source(2, test_source), 0);
    EXPECT_EQ(mod_controller_source_sample(2, &s, &released), 0);
}

// Invalid states are counted, and the first and then the 601st are printed. The loop runs 601
// times so that it ends exactly on the second report.
TEST_F(ModPads, InvalidSourceStatesAreReportedEverySixHundred)
{
    psx_mod_set_controller_source(1, test_source);
    // Only the size is wrong here. Buttons and sticks are in range but not neutral, so the
    // delivered 0xFFFF and 0x80 show that nothing of the rejected state leaked through.
    g_source_state = {24, 0x1234, 0x10, 0x20, 0x30, 0x40, 1};
    VUDIvoControllerState s{};
    uint32_t released = 0;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 601; ++i) {
        // Without a new frame in each round the cached state would be returned, the source would
        // be asked once and the count would stay at 1.
        mod_controller_source_begin_frame();
        ASSERT_EQ(sample(1, s, released), 1);
        ASSERT_EQ(s.buttons, 0xFFFFu);
        ASSERT_EQ(s.lx, 0x80u);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string first =
        "kelvanite: mod controller source (player 1) returned an invalid state (struct_size 24, expected 28; "
        "buttons 0x1234 lx 16 ly 32 rx 48 ry 64 analog 1); delivering neutral (1 so far)\n";
    const std::string again =
        "kelvanite: mod controller source (player 1) returned an invalid state (struct_size 24, expected 28; "
        "buttons 0x1234 lx 16 ly 32 rx 48 ry 64 analog 1); delivering neutral (601 so far)\n";
    EXPECT_EQ(err, first + again);

    // Each entry breaks one limit by the smallest step: buttons beyond 16 bits, a stick at 256, an
    // analog flag of 2. The size is right in each of them.
    struct Bad {
        const char* name;
        VUDIvoControllerState state;
    } bad[] = {
        {"buttons", {28, 0x10000, 0x80, 0x80, 0x80, 0x80, 1}},
        {"stick", {28, 0xFFFF, 0x80, 0x80, 0x80, 256, 1}},
        {"analog", {28, 0xFFFF, 0x80, 0x80, 0x80, 0x80, 2}},
    };
    // The count carries on from 601 although the kind of error changes, so these three states are
    // numbers 602 to 604 and print nothing.
    testing::internal::CaptureStderr();
    for (const Bad& b : bad) {
        g_source_state = b.state;
        mod_controller_source_begin_frame();
        sample(1, s, released);
        EXPECT_EQ(s.buttons, 0xFFFFu) << b.name;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "reports 602..604 are throttled";
}

TEST_F(ModPads, RemovingASourceDeliversOneRelease)
{
    psx_mod_set_controller_source(0, test_source);
    // Four buttons are held when the source goes away. The release has to lift them, since
    // otherwise the port would be left with them pressed.
    g_source_state.buttons = 0x0FFF;
    VUDIvoControllerState s{};
    uint32_t released = 0;
    sample(0, s, released);
    psx_mod_set_controller_source(0, nullptr);
    EXPECT_FALSE(mod_controller_source_present(0));
    // The held buttons were sampled in the previous frame; the release is due in this one, with
    // the return value 1, the released flag set and neutral buttons.
    mod_controller_source_begin_frame();
    ASSERT_EQ(sample(0, s, released), 1);
    EXPECT_EQ(released, 1u);
    EXPECT_EQ(s.buttons, 0xFFFFu);
    // One frame later the release has been used up. The slot reports 0 and clears the flag, which
    // lets the caller go back to its other input.
    mod_controller_source_begin_frame();
    EXPECT_EQ(sample(0, s, released), 0);
    EXPECT_EQ(released, 0u);
    // Removing from an empty slot succeeds, but it must not arm another release.
    EXPECT_EQ(psx_mod_set_controller_source(0, nullptr), 1);
    mod_controller_source_begin_frame();
    EXPECT_EQ(sample(0, s, released), 0) << "removing nothing releases nothing";
}

TEST_F(ModPads, TransformResultsAreCheckedAgainstTheDescriptor)
{
    // Mask 0x3 admits types 0 and 1, and the installed transform reports type 1 as its initial
    // type.
    const VUDIvoPadTransform d = descriptor(0x3, 1);
    ASSERT_EQ(psx_mod_set_pad_transform(0, &d), 1);
    EXPECT_EQ(mod_pad_transform_initial_type(0), 1);
    const VUDIvoPadFrame frame = frame_of(1, 0xFFFE);
    // The sticks are 1 to 4 here, 0x10 to 0x40 in the frame and 5 to 8 in the transform's output,
    // so each result shows which of the three records it was taken from.
    const VUDIvoPadOutput input = {40, 0xFFFE, 1, 1, 2, 3, 4, 0, 0, 0};
    VUDIvoPadOutput out{};

    // Type 0 is allowed by bit 0 of the mask. The sticks pass through even for this digital type;
    // centring them is left to pad_ext_resolve.
    g_transform_out = {40, 0x7FFF, 0, 5, 6, 7, 8, 0, 0, 0};
    ASSERT_EQ(mod_pad_transform_run(0, &frame, &input, &out), 1);
    EXPECT_EQ(out.buttons, 0x7FFFu);
    EXPECT_EQ(out.lx, 5u);

    g_transform_ret = 0;
    ASSERT_EQ(mod_pad_transform_run(0, &frame, &input, &out), 1);
    EXPECT_EQ(out.buttons, 0xFFFEu) << "a declining transform keeps the input";
    EXPECT_EQ(out.ry, 4u);
    // With no input record a declining transform falls back to the frame, so lx becomes 0x10 and
    // the type stays 1.
    ASSERT_EQ(mod_pad_transform_run(0, &frame, nullptr, &out), 1);
    EXPECT_EQ(out.lx, 0x10u) << "without an input record the frame is the input";
    EXPECT_EQ(out.type, 1u);

    g_transform_ret = 1;
    g_transform_out = {40, 0x0000, 2, 5, 6, 7, 8, 0, 0, 0}; // type 2 is not allowed
    testing::internal::CaptureStderr();
    ASSERT_EQ(mod_pad_transform_run(0, &frame, &input, &out), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kelvanite: mod pad transform (player 0) returned an invalid frame (struct_size 40, type 2, buttons "
              "0x0); delivering neutral (1 so far)\n");
    EXPECT_EQ(out.buttons, 0xFFFFu);
    EXPECT_EQ(out.type, 1u) << "the neutral output keeps the frame's type";
    EXPECT_EQ(out.lx, 0x80u);
    EXPECT_EQ(out.negcon0, 0u);

    // The last field is one above the byte range. It is checked although the type is analog and
    // not NeGcon, and the whole output turns neutral.
    g_transform_out = {40, 0xFFFF, 1, 5, 6, 7, 8, 0, 0, 256};
    mod_pad_transform_run(0, &frame, &input, &out);
    EXPECT_EQ(out.lx, 0x80u) << "a NeGcon value above 255";

    // A null frame, a player index beyond 1 and an empty slot each give 0, meaning that no output
    // is delivered.
    EXPECT_EQ(mod_pad_transform_run(0, nullptr, &input, &out), 0);
    EXPECT_EQ(mod_pad_transform_run(2, &frame, &input, &out), 0);
    EXPECT_EQ(mod_pad_transform_run(1, &frame, &input, &out), 0) << "no transform on player 1";
}

TEST_F(ModPads, RejectedDescriptorKeepsThePreviousTransform)
{
    // Mask 0x9 allows types 0 and 3. The initial type 3 is what later shows that this transform is
    // still installed.
    const VUDIvoPadTransform good = descriptor(0x9, 3);
    ASSERT_EQ(psx_mod_set_pad_transform(1, &good), 1);
    // Each descriptor breaks a rule: an initial type outside the mask, a null callback, a wrong
    // size, a mask bit beyond types 0 to 3, or an initial type of 4. The message prints every
    // checked value, so it is compared in full.
    struct Bad {
        VUDIvoPadTransform d;
        const char* message;
    } bad[] = {
        {descriptor(0x1, 1),
         "kelvanite: mod pad transform (player 1) rejected: struct_size 24 (expected 24), callback set, "
         "allowed_types 0x1, initial_type 1\n"},
        {VUDIvoPadTransform{24, 0x1, 0, 0, nullptr},
         "kelvanite: mod pad transform (player 1) rejected: struct_size 24 (expected 24), callback NULL, "
         "allowed_types 0x1, initial_type 0\n"},
        {VUDIvoPadTransform{20, 0x1, 0, 0, test_transform},
         "kelvanite: mod pad transform (player 1) rejected: struct_size 20 (expected 24), callback set, "
         "allowed_types 0x1, initial_type 0\n"},
        {descriptor(0x10, 0),
         "kelvanite: mod pad transform (player 1) rejected: struct_size 24 (expected 24), callback set, "
         "allowed_types 0x10, initial_type 0\n"},
        {descriptor(0xF, 4),
         "kelvanite: mod pad transform (player 1) rejected: struct_size 24 (expected 24), callback set, "
         "allowed_types 0xf, initial_type 4\n"},
    };
    for (const Bad& b : bad) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(psx_mod_set_pad_transform(1, &b.d), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), b.message);
        // Checked after every refusal, because a rejected descriptor must neither replace nor
        // clear the transform installed before the loop.
        EXPECT_EQ(mod_pad_transform_initial_type(1), 3);
    }
    EXPECT_EQ(psx_mod_set_pad_transform(2, &good), 0);

    // A null descriptor removes the transform, after which the initial type reads -1. The next run
    // still returns 1 once, with neutral buttons and the frame's own type 3.
    ASSERT_EQ(psx_mod_set_pad_transform(1, nullptr), 1);
    EXPECT_EQ(mod_pad_transform_initial_type(1), -1);
    const VUDIvoPadFrame frame = frame_of(3);
    VUDIvoPadOutput out{};
    ASSERT_EQ(mod_pad_transform_run(1, &frame, nullptr, &out), 1) << "one release after the removal";
    EXPECT_EQ(out.buttons, 0xFFFFu);
    EXPECT_EQ(out.type, 3u);
    // The run itself uses up the release. Unlike the source slot, this needs no new frame in
    // between.
    EXPECT_EQ(mod_pad_transform_run(1, &frame, nullptr, &out), 0);
}

// ---- pad_ext_resolve against a fake host ----

struct FakeHost {
    // Each callback appends its name here, and the tests compare the whole list, so an extra,
    // missing or reordered call fails.
    Calls calls;
    bool guard = false;
    bool capture_ok = true;
    // One button is pressed and the four axes differ, so values taken from the local pad can be
    // recognised. Type 1 is analog and the last field marks the pad as valid.
    PsxNetPad captured = {0xFFFE, {0x11, 0x22, 0x33, 0x44}, 1, 1};
    bool source = false;
    VUDIvoControllerState state = {28, 0xFF7F, 0x80, 0x80, 0x80, 0x80, 1};
    uint32_t released = 0;
    // Holds the buttons as they were when source_resolve was entered, which is where the merge of
    // local pad and source becomes visible.
    uint16_t buttons_at_resolve = 0;
    int transform_ret = 1;
    VUDIvoPadOutput out = {40, 0xFFFF, 1, 1, 2, 3, 4, 0, 0, 0};
    // The frame and the input record are copied during the callback, so the tests can inspect them
    // once the resolution has returned.
    VUDIvoPadFrame seen_frame{};
    VUDIvoPadOutput seen_input{};
    bool host_pad_ok = true;
    uint32_t extras_flags = 1;
};

// The callbacks are plain function pointers and capture nothing, so the context pointer is their
// way back to the fake.
FakeHost& fake(void* ctx) { return *static_cast<FakeHost*>(ctx); }

// The table keeps the address of h, so h must outlive it. Passing false leaves that callback null,
// which pad_ext_resolve treats as not provided.
PadExtHost table_for(FakeHost& h, bool with_transform = true, bool with_source = true)
{
    PadExtHost t{};
    t.ctx = &h;
    t.guard_active = [](void* c, uint32_t, const PsxNetPad*) -> int {
        fake(c).calls.push_back("guard");
        return fake(c).guard;
    };
    t.capture_local = [](void* c, uint32_t, PsxNetPad* pad, int guard) -> int {
        // The guard argument is recorded as part of the name, so the order test also proves that
        // the guard result is handed on to the capture.
        fake(c).calls.push_back(guard ? "capture(guard)" : "capture");
        if (fake(c).capture_ok) *pad = fake(c).captured;
        return fake(c).capture_ok;
    };
    if (with_source)
        t.source_sample = [](void* c, uint32_t, VUDIvoControllerState* s, uint32_t* released) -> int {
            fake(c).calls.push_back("source");
            *s = fake(c).state;
            *released = fake(c).released;
            return fake(c).source;
        };
    t.source_release = [](void* c, uint32_t, PsxNetPad* pad) {
        fake(c).calls.push_back("release");
        *pad = PsxNetPad{0xFFFF, {0x80, 0x80, 0x80, 0x80}, 1, 1};
    };
    // Leaves the buttons as the resolution merged them and sets the first axis, the type and the
    // valid flag.
    t.source_resolve = [](void* c, uint32_t, const VUDIvoControllerState* s, int, PsxNetPad* pad) {
        fake(c).calls.push_back("resolve");
        fake(c).buttons_at_resolve = pad->buttons;
        pad->axes[0] = (uint8_t)s->lx;
        pad->type = 1;
        pad->valid = 1;
    };
    t.mouse_reset = [](void* c) { fake(c).calls.push_back("mouse_reset"); };
    // Changes the right stick's x value alone, so a 0x99 in axes[2] proves that the fold ran after
    // the transform.
    t.mouse_fold = [](void* c, uint8_t, uint8_t, uint16_t, uint8_t* rx, uint8_t*) {
        fake(c).calls.push_back("mouse_fold");
        *rx = 0x99;
    };
    t.host_extras = [](void* c, uint32_t, uint32_t* flags, uint32_t* lt, uint32_t* rt) {
        fake(c).calls.push_back("extras");
        *flags = fake(c).extras_flags;
        *lt = 0x40;
        *rt = 0x50;
    };
    if (with_transform)
        t.pad_transform = [](void* c, uint32_t, const VUDIvoPadFrame* f, const VUDIvoPadOutput* in,
                             VUDIvoPadOutput* out) -> int {
            fake(c).calls.push_back("transform");
            fake(c).seen_frame = *f;
            fake(c).seen_input = *in;
            if (fake(c).transform_ret) *out = fake(c).out;
            return fake(c).transform_ret;
        };
    t.host_pad = [](void* c, uint32_t, uint16_t* buttons, uint8_t axes[4]) -> int {
        fake(c).calls.push_back("host_pad");
        *buttons = 0x1111;
        axes[0] = 0x01, axes[1] = 0x02, axes[2] = 0x03, axes[3] = 0x04;
        return fake(c).host_pad_ok;
    };
    return t;
}

// Starts as an unplugged digital pad, so type, valid flag and axes have to be filled in by the
// resolution.
PsxNetPad blank() { return PsxNetPad{0xFFFF, {0x80, 0x80, 0x80, 0x80}, 0, 0}; }

// The mouse callbacks belong to port index 0, and an active guard turns the fold into a reset. A
// release ends the path before the capture, and a failed capture without a source ends it with
// result 0. The host_pad callback is absent because the captured pad is analog.
TEST(PadExtResolve, OrderOfTheHostCalls)
{
    struct Case {
        const char* name;
        uint32_t port;
        bool guard, capture_ok, source;
        uint32_t released;
        int transform_ret;
        int result;
        Calls calls;
    } cases[] = {
        {"local pad, port 1", 0, false, true, false, 0, 1, 1,
         {"guard", "source", "capture", "extras", "transform", "mouse_fold"}},
        {"local pad, port 2", 1, false, true, false, 0, 1, 1, {"guard", "source", "capture", "extras", "transform"}},
        {"nothing captured, port 1", 0, false, false, false, 0, 1, 0, {"guard", "source", "capture", "mouse_reset"}},
        {"nothing captured, port 2", 1, false, false, false, 0, 1, 0, {"guard", "source", "capture"}},
        {"source released", 0, false, true, true, 1, 1, 1, {"guard", "source", "release", "mouse_reset"}},
        {"source state", 0, false, true, true, 0, 1, 1,
         {"guard", "source", "capture", "resolve", "extras", "transform", "mouse_fold"}},
        {"guard, transform declines", 0, true, true, false, 0, 0, 1,
         {"guard", "source", "capture(guard)", "extras", "transform", "mouse_reset"}},
        {"guard, transform answers", 0, true, true, false, 0, 1, 1,
         {"guard", "source", "capture(guard)", "extras", "transform", "mouse_reset"}},
        {"transform declines", 0, false, true, false, 0, 0, 1,
         {"guard", "source", "capture", "extras", "transform", "mouse_fold"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fake for each case keeps the call list from carrying over.
        FakeHost h;
        h.guard = c.guard;
        h.capture_ok = c.capture_ok;
        h.source = c.source;
        h.released = c.released;
        h.transform_ret = c.transform_ret;
        const PadExtHost t = table_for(h);
        PsxNetPad pad = blank();
        EXPECT_EQ(pad_ext_resolve(&t, c.port, &pad), c.result);
        EXPECT_EQ(h.calls, c.calls);
    }
}

TEST(PadExtResolve, SourceMergesWithTheLocalPad)
{
    FakeHost h;
    h.source = true;
    h.captured.buttons = 0xFFFE;
    h.state.buttons = 0xFF7F;
    h.state.lx = 0x66;
    h.out = {40, 0xAAAA, 2, 9, 8, 7, 6, 0, 0, 0};
    const PadExtHost t = table_for(h);
    PsxNetPad pad = blank();
    ASSERT_EQ(pad_ext_resolve(&t, 0, &pad), 1);
    // Buttons are active low, so a bitwise AND joins the presses: 0xFFFE & 0xFF7F = 0xFF7E, with
    // bits 0 and 7 both down.
    EXPECT_EQ(h.buttons_at_resolve, 0xFF7E) << "local presses add to the source's";
    EXPECT_EQ(h.seen_frame.flags, 1u | VUDIVO_PAD_FRAME_FROM_SOURCE);
    EXPECT_EQ(h.seen_frame.trigger_left, 0x40u);
    EXPECT_EQ(h.seen_input.lx, 0x66u) << "the transform sees the resolved pad";
    EXPECT_EQ(pad.buttons, 0xAAAA);
    EXPECT_EQ(pad.type, 2);
    EXPECT_EQ(pad.axes[0], 9);
    // The transform delivered 7 for this axis. Reading 0x99 shows that the fold is applied to the
    // transform's output and not to its input.
    EXPECT_EQ(pad.axes[2], 0x99) << "then the mouse folds into the right stick";

    // The capture fails, so the merge starts from neutral buttons and 0xFF7F reaches
    // source_resolve unchanged. There is no transform in this table either.
    FakeHost nothing;
    nothing.source = true;
    nothing.capture_ok = false;
    nothing.state.buttons = 0xFF7F;
    const PadExtHost t2 = table_for(nothing, false);
    pad = blank();
    ASSERT_EQ(pad_ext_resolve(&t2, 1, &pad), 1) << "a source alone still yields a pad";
    EXPECT_EQ(nothing.buttons_at_resolve, 0xFF7F);
}

TEST(PadExtResolve, TransformOutputsByType)
{
    // NeGcon output is repacked: axes take lx and then the third, first and second NeGcon values,
    // so 1 and 5, 6, 7 become {1, 7, 5, 6}. A digital pad gets centred sticks. The guard keeps the
    // type but forces neutral buttons, a centred first axis and zeros.
    struct Case {
        const char* name;
        bool guard;
        VUDIvoPadOutput out;
        uint16_t buttons;
        uint8_t type;
        std::vector<uint8_t> axes;
    } cases[] = {
        {"analog", false, {40, 0x1234, 1, 1, 2, 3, 4, 5, 6, 7}, 0x1234, 1, {1, 2, 3, 4}},
        {"NeGcon", false, {40, 0x1234, 3, 1, 2, 3, 4, 5, 6, 7}, 0x1234, 3, {1, 7, 5, 6}},
        {"digital", false, {40, 0x1234, 0, 1, 2, 3, 4, 5, 6, 7}, 0x1234, 0, {0x80, 0x80, 0x80, 0x80}},
        {"under the guard", true, {40, 0x0000, 3, 1, 2, 3, 4, 5, 6, 7}, 0xFFFF, 3, {0x80, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost h;
        h.guard = c.guard;
        h.out = c.out;
        const PadExtHost t = table_for(h);
        PsxNetPad pad = blank();
        // Port index 1 is used because the mouse fold on index 0 would overwrite axes[2].
        ASSERT_EQ(pad_ext_resolve(&t, 1, &pad), 1);
        EXPECT_EQ(pad.buttons, c.buttons);
        EXPECT_EQ(pad.type, c.type);
        EXPECT_EQ(std::vector<uint8_t>(pad.axes, pad.axes + 4), c.axes);
        if (c.guard) EXPECT_EQ(h.seen_frame.trigger_left, 0u) << "the guard hides the triggers";
    }
}

TEST(PadExtResolve, HostPadFeedsTheFrameOfADigitalPortOnly)
{
    FakeHost digital;
    // For a captured digital pad the host's own reading goes into the frame, sticks included,
    // while the input record keeps the captured values. A transform can thus see stick motion that
    // the digital pad does not carry.
    digital.captured = {0xFFFE, {0x80, 0x80, 0x80, 0x80}, 0, 1};
    PadExtHost t = table_for(digital);
    PsxNetPad pad = blank();
    pad_ext_resolve(&t, 1, &pad);
    EXPECT_EQ(digital.calls, (Calls{"guard", "source", "capture", "host_pad", "extras", "transform"}));
    EXPECT_EQ(digital.seen_frame.buttons, 0x1111u);
    EXPECT_EQ(digital.seen_frame.lx, 0x01u);
    EXPECT_EQ(digital.seen_input.buttons, 0xFFFEu) << "the input record is the pad itself";
    EXPECT_EQ(digital.seen_input.lx, 0x80u);

    FakeHost analog; // the captured pad is analog
    t = table_for(analog);
    pad = blank();
    pad_ext_resolve(&t, 1, &pad);
    // An analog pad already has its sticks, so the frame holds the captured 0x11 and not the 0x01
    // from host_pad.
    EXPECT_EQ(analog.seen_frame.lx, 0x11u);

    FakeHost mouse;
    // Type 4 is the mouse, and its first two axes carry motion. The path stops after the capture,
    // so the 5 survives and no transform can alter it.
    mouse.captured = {0xFFFF, {5, 6, 0x80, 0x80}, 4, 1};
    t = table_for(mouse);
    pad = blank();
    pad_ext_resolve(&t, 0, &pad);
    EXPECT_EQ(mouse.calls, (Calls{"guard", "source", "capture", "mouse_reset"})) << "no transform for a mouse";
    EXPECT_EQ(pad.axes[0], 5);
}

TEST(PadExtResolve, MissingCallbacksAreSkipped)
{
    // A table of null callbacks yields no pad and must not be called through. A null table and a
    // null pad are refused with 0 as well.
    PadExtHost empty{};
    PsxNetPad pad = blank();
    EXPECT_EQ(pad_ext_resolve(&empty, 0, &pad), 0);
    EXPECT_EQ(pad_ext_resolve(nullptr, 0, &pad), 0);
    FakeHost h;
    const PadExtHost t = table_for(h);
    EXPECT_EQ(pad_ext_resolve(&t, 0, nullptr), 0);
}

TEST(PadExtLive, AnyConditionBlocks)
{
    PadExtLiveConditions c{};
    EXPECT_EQ(pad_ext_live(&c), 1);
    // Sets one condition at a time, which proves that each of the indexes 0 to 10 blocks by
    // itself. The bound is written by hand, so a further condition needs it raised.
    for (int i = 0; i < 11; ++i) {
        PadExtLiveConditions one{};
        one.blocked[i] = 1;
        EXPECT_EQ(pad_ext_live(&one), 0) << i;
    }
    EXPECT_EQ(pad_ext_live(nullptr), 0);
}

// The mod slots behind a host table, as the per-frame sampling wires them.
TEST_F(ModPads, SourceReleaseReachesThePortThroughTheResolution)
{
    FakeHost h;
    PadExtHost t = table_for(h);
    // Routes the callback to the real source slot. It no longer records a name, which is why
    // "source" is missing from the call lists below.
    t.source_sample = [](void*, uint32_t port, VUDIvoControllerState* s, uint32_t* released) -> int {
        return mod_controller_source_sample(port, s, released);
    };
    // No transform is installed in this test, so the real slot returns 0 and the pad stays as
    // resolved. It records no name either.
    t.pad_transform = [](void*, uint32_t port, const VUDIvoPadFrame* f, const VUDIvoPadOutput* in,
                         VUDIvoPadOutput* out) -> int { return mod_pad_transform_run(port, f, in, out); };
    psx_mod_set_controller_source(0, test_source);
    g_source_state.buttons = 0xFFBF;
    PsxNetPad pad = blank();
    ASSERT_EQ(pad_ext_resolve(&t, 0, &pad), 1);
    // The source's 0xFFBF joined with the captured 0xFFFE gives 0xFFBE, both presses together.
    EXPECT_EQ(h.buttons_at_resolve, 0xFFBE);

    psx_mod_set_controller_source(0, nullptr);
    mod_controller_source_begin_frame();
    h.calls.clear();
    ASSERT_EQ(pad_ext_resolve(&t, 0, &pad), 1);
    // In the frame after the removal the release takes the place of the capture, so the local
    // pad's press is held back for this one frame.
    EXPECT_EQ(h.calls, (Calls{"guard", "release", "mouse_reset"}));
    mod_controller_source_begin_frame();
    h.calls.clear();
    pad_ext_resolve(&t, 0, &pad);
    EXPECT_EQ(h.calls, (Calls{"guard", "capture", "extras", "mouse_fold"})) << "back to the local pad";
}

}  // namespace

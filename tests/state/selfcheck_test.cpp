// The self-check's settings (read once at init, clamped) and its input
// generator for headless runs, on a machine that is not running; whole
// windows on the demo are in tests/host/selfcheck_demo_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/psx_selfcheck.h"
#include "state_test_util.h"
#include "support/switches.h"

namespace {

// Runs the self-check's init, phase and input functions while no game is running. The fixture
// unsets the switches in this table and resets the self-check around each test; init_line runs
// init and cuts the settings out of its log, and mash_words collects one generated controller word
// per frame. Settings are taken at init, so a test sets its switches before init_line and clears
// everything before trying other values. A switch missing from the table would leak into the next
// case.
const char* const kSwitches[] = {"PSX_RB_SELFCHECK",       "PSX_RB_SELFCHECK_INTERVAL", "PSX_RB_SELFCHECK_SPAN",
                                 "PSX_RB_SELFCHECK_FAULT", "PSX_RB_SELFCHECK_PRIME",    "PSX_RB_SELFCHECK_MASH",
                                 "PSX_RB_SELFCHECK_MASH_RATE", "PSX_RB_SELFCHECK_MASH_SEED"};

struct Selfcheck : ::testing::Test {
    CPUState ctx{};
    void SetUp() override
    {
        statetest::fresh_machine(ctx);
        clear();
    }
    void TearDown() override { clear(); }
    // Unsets the switches and then resets, so that the next init starts from the defaults and the
    // input generator from its seed.
    static void clear()
    {
        for (const char* n : kSwitches) psxtest::set_switch(n, nullptr);
        psx_selfcheck_reset();
    }
    // The "enabled" line init logs, or what it logged instead.
    std::string init_line()
    {
        testing::internal::CaptureStderr();
        psx_selfcheck_init(&ctx, 0xB105u, 0x80010000u);
        const std::string err = testing::internal::GetCapturedStderr();
        // Cuts from the marker to the end of its line. Without the marker the whole log is
        // returned, so an empty result means that init logged nothing at all.
        const size_t at = err.find("kelvanite: selfcheck enabled");
        return at == std::string::npos ? err : err.substr(at, err.find('\n', at) - at);
    }
    // Asks for a word and then ends the frame, so the words come from successive frames. The check
    // is an EXPECT because ASSERT macros cannot be used in a function that returns a value.
    std::vector<uint16_t> mash_words(int frames)
    {
        std::vector<uint16_t> words;
        for (int f = 0; f < frames; ++f) {
            uint16_t w = 0;
            EXPECT_EQ(psx_selfcheck_mash_override(&w), 1);
            words.push_back(w);
            psx_selfcheck_finish_frame(0);
        }
        return words;
    }
};

TEST_F(Selfcheck, SettingsAreClampedOnce)
{
    EXPECT_EQ(init_line(), "");
    EXPECT_EQ(psx_selfcheck_phase(), 0) << "off unless asked for";
    // Each row sets one switch out of range and expects the nearest limit, with the other settings
    // at their defaults: a span of 200 becomes 120 and a span of 1 becomes 4. Fault is reduced to
    // 0 or 1.
    const struct {
        const char* name;
        const char* value;
        const char* want;
    } cases[] = {
        {"PSX_RB_SELFCHECK_SPAN", "200", "interval=600 span=120 fault=0 prime=1 mash=0 rate=75 seed=12648430"},
        {"PSX_RB_SELFCHECK_SPAN", "1", "interval=600 span=4 fault=0 prime=1 mash=0 rate=75 seed=12648430"},
        {"PSX_RB_SELFCHECK_INTERVAL", "10", "interval=120 span=32 fault=0 prime=1 mash=0 rate=75 seed=12648430"},
        {"PSX_RB_SELFCHECK_PRIME", "9", "interval=600 span=32 fault=0 prime=4 mash=0 rate=75 seed=12648430"},
        {"PSX_RB_SELFCHECK_MASH_RATE", "0", "interval=600 span=32 fault=0 prime=1 mash=0 rate=1 seed=12648430"},
        {"PSX_RB_SELFCHECK_MASH_SEED", "0", "interval=600 span=32 fault=0 prime=1 mash=0 rate=75 seed=1"},
        {"PSX_RB_SELFCHECK_FAULT", "2", "interval=600 span=32 fault=1 prime=1 mash=0 rate=75 seed=12648430"},
    };
    for (const auto& c : cases) {
        clear();
        psxtest::set_switch("PSX_RB_SELFCHECK", "1");
        psxtest::set_switch(c.name, c.value);
        EXPECT_EQ(init_line(), std::string("kelvanite: selfcheck enabled ") + c.want) << c.name << "=" << c.value;
        EXPECT_EQ(psx_selfcheck_phase(), 1);
    }
    clear();
    // An explicit 0 behaves like an unset switch: init is silent and the phase stays 0.
    psxtest::set_switch("PSX_RB_SELFCHECK", "0");
    EXPECT_EQ(init_line(), "");
    EXPECT_EQ(psx_selfcheck_phase(), 0);
}

TEST_F(Selfcheck, IdleAndInputFree)
{
    psxtest::set_switch("PSX_RB_SELFCHECK", "1");
    init_line();
    // idle: the game has not started, so no window opens
    for (int f = 0; f < 1000; ++f) psx_selfcheck_finish_frame(0);
    // The 1000 frames exceed the default interval of 600, so passing time alone does not leave
    // phase 1.
    EXPECT_EQ(psx_selfcheck_phase(), 1);
    EXPECT_EQ(psx_selfcheck_resim_active(), 0);
    EXPECT_EQ(psx_selfcheck_replay_input(), 0);
    EXPECT_EQ(psx_selfcheck_poll_wanted(), 0);
    // A recognisable value shows that a refused override leaves the caller's word untouched.
    uint16_t w = 0x1234;
    EXPECT_EQ(psx_selfcheck_mash_override(&w), 0) << "no mash unless asked for";
    EXPECT_EQ(w, 0x1234);
}

TEST_F(Selfcheck, TheMashInputRepeatsFromItsSeed)
{
    psxtest::set_switch("PSX_RB_SELFCHECK", "1");
    psxtest::set_switch("PSX_RB_SELFCHECK_MASH", "1");
    init_line();
    const std::vector<uint16_t> first = mash_words(300);
    // The reset matters: without it the generator would carry on from frame 300 instead of
    // starting again from the seed.
    clear();
    psxtest::set_switch("PSX_RB_SELFCHECK", "1");
    psxtest::set_switch("PSX_RB_SELFCHECK_MASH", "1");
    init_line();
    EXPECT_EQ(mash_words(300), first);

    // the table's buttons and Start only, active low; some frames idle, some held
    int idle = 0, pressed = 0, start = 0, repeats = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        // A pressed button is a 0 bit, so the word is inverted first: 0xFFF7 becomes 0x0008, which
        // is Start alone. The three bits below Start must not appear.
        const uint16_t held = uint16_t(~first[i]);
        EXPECT_EQ(held & 0x0007, 0) << i;
        idle += held == 0;
        pressed += held != 0;
        start += (held & 0x0008) != 0;
        // Only equal neighbours with a button down count, since two idle frames in a row say
        // nothing about holding; testing i first keeps the index from going below 0.
        repeats += i && first[i] == first[i - 1] && held;
    }
    EXPECT_GT(pressed, idle) << "75 percent of decisions press";
    EXPECT_GT(idle, 0);
    EXPECT_GT(start, 0);
    EXPECT_GT(repeats, 0) << "presses are held for a few frames";

    clear();
    psxtest::set_switch("PSX_RB_SELFCHECK", "1");
    psxtest::set_switch("PSX_RB_SELFCHECK_MASH", "1");
    psxtest::set_switch("PSX_RB_SELFCHECK_MASH_SEED", "7");
    init_line();
    EXPECT_NE(mash_words(300), first);
}

} // namespace

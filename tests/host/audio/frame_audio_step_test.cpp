// The frame's audio step with load acceleration and movie skipping:
// acceleration from the fourth loading frame and six frames after, the
// transition ring, a skipped movie's mute, hangover and fade-in, and the
// sinks of fast forward and load acceleration.
#include "audio_host_support.h"

#include "devices/spu/audio_trace.h"
#include "diagnostics/diag_hooks.h"
#include "host/drive/load_accel_steps.h"

namespace {

using namespace audio_test;

// The neighbour hooks are plain function pointers without a context argument, so what they report
// is kept in these file-level variables. They outlive a test, which is why SetUp clears them.
int s_loading;
int loading() { return s_loading; }
uint32_t s_decodes;
uint32_t decodes() { return s_decodes; }
int s_xa;
int xa() { return s_xa; }
std::vector<int> s_pad_words;
void pad(int port, int word)
{
    EXPECT_EQ(port, 0);
    s_pad_words.push_back(word);
}

class FrameStepTest : public HostAudioTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first: it assigns port_ from the neutral table and would
        // wipe the pad hook installed below. The changed table is then handed over again.
        HostAudioTest::SetUp();
        drive_.cdrom_savestate_cd_wait_active = loading;
        drive_.mdec_decode_count = decodes;
        drive_.cdrom_xa_stream_active = xa;
        host_drive_neighbours_set(&drive_);
        port_.sio_set_pad_state_slot = pad;
        host_port_neighbours_set(&port_);
        load_accel_steps_reset();
        fntrace_restore_game_started(1);
        s_loading = 0;
        s_decodes = 0;
        s_xa = 0;
        s_pad_words.clear();
        g_turbo_loads_enabled = 1;
        g_auto_skip_fmv = 0;
        g_turbo_audio_sink_enabled = 0;
    }
    void TearDown() override
    {
        // The switches are globals shared by all tests in the process, so they go back to off
        // here.
        g_turbo_loads_enabled = 0;
        g_auto_skip_fmv = 0;
        g_turbo_audio_sink_enabled = 0;
        fntrace_restore_game_started(0);
        HostAudioTest::TearDown();
    }
    // one VBlank: the guest produced 735 frames, then B14, B15 and B17
    void frame(bool* accel = nullptr, bool* skip = nullptr)
    {
        produce(735);
        ++s_frame_count;
        // Both steps run before the audio update because their results are its arguments: the
        // sound must follow this frame's decision, not the previous one's.
        const int a = load_accel_frame_step();
        const int s = fmv_skip_frame_step();
        sdl_audio_update(a, s, 0);
        if (accel) *accel = a;
        if (skip) *skip = s;
    }
};

TEST_F(FrameStepTest, LoadAccelerationFromTheFourthFrameAndSixAfter)
{
    std::vector<int> accel;
    s_loading = 1;
    // The fourth and fifth calls accelerate, then six more after loading ends: three zeros, eight
    // ones and two zeros.
    for (int i = 0; i < 5; ++i) accel.push_back(load_accel_frame_step());
    s_loading = 0;
    for (int i = 0; i < 8; ++i) accel.push_back(load_accel_frame_step());
    EXPECT_EQ(accel, (std::vector<int>{0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0}));

    LoadTransition t[8];
    // An entry is written only when loading or accelerating changes, so these 13 steps leave four.
    ASSERT_EQ(load_transition_get(t, 8), 4u) << "loading, accelerating, released, done";
    EXPECT_EQ(t[0].loading, 1);
    EXPECT_EQ(t[0].accelerating, 0);
    EXPECT_EQ(t[1].accelerating, 1);
    EXPECT_EQ(t[1].load_run, 4);
    EXPECT_EQ(t[2].loading, 0);
    EXPECT_EQ(t[2].accelerating, 1);
    EXPECT_EQ(t[3].accelerating, 0);

    g_turbo_loads_enabled = 0;
    s_loading = 1;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(load_accel_frame_step(), 0) << "switched off";
}

TEST_F(FrameStepTest, TransitionRingKeepsTheNewest512)
{
    for (int i = 0; i < 600; ++i) {
        // The first call already changes from the 0 set in SetUp, so 600 calls make 600
        // transitions. No load lasts longer than one frame, so acceleration never starts and adds
        // none. The oldest 88 entries are overwritten, leaving frames 1088 to 1599.
        s_loading = (i + 1) & 1;  // a change on every frame
        s_frame_count = 1000 + i;
        load_accel_frame_step();
    }
    EXPECT_EQ(load_transition_total(), 600u);
    std::vector<LoadTransition> t(600);
    ASSERT_EQ(load_transition_get(t.data(), 600), 512u);
    EXPECT_EQ(t[0].frame, 1000u + 88u) << "entry n + 512 overwrote entry n";
    EXPECT_EQ(t[511].frame, 1000u + 599u);
}

TEST_F(FrameStepTest, SkippedMovieMutesHoldsEightFramesAndFadesBackIn)
{
    g_auto_skip_fmv = 1;
    // The stream stays active for the whole test, so it is the halted decode counter alone that
    // ends the skip.
    s_xa = 1;
    std::vector<int> skips;
    bool skip;
    for (int i = 0; i < 5; ++i) {
        ++s_decodes;  // the decoder runs
        frame(nullptr, &skip);
        skips.push_back(skip);
    }
    EXPECT_EQ(s_audio_gate, 1);
    EXPECT_EQ(sdl_audio_muted(), 1);
    EXPECT_EQ(s_pad_words.size(), 5u) << "Start held on every skipped frame";
    EXPECT_EQ(s_pad_words[0], -9);
    for (int i = 0; i < 4; ++i) {
        frame(nullptr, &skip);
        skips.push_back(skip);
    }
    EXPECT_EQ(skips, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 0})) << "three more frames after the last decode";
    const uint64_t pushed = ring_pushed();
    // The last frame of the loop above was the first one not skipped. With these seven it makes
    // the eight muted hangover frames, and the next call is the ninth.
    for (int i = 0; i < 7; ++i) frame();
    EXPECT_EQ(ring_pushed(), pushed) << "the sound stays off through the hangover";
    EXPECT_EQ(sdl_audio_muted(), 1);
    frame();
    EXPECT_EQ(sdl_audio_muted(), 0) << "back on the ninth frame after the skip";
    EXPECT_GT(ring_pushed(), pushed);
    // The fade-in is armed and first used in the same frame: that frame's 735 frames leave 1029 of
    // the 1764.
    EXPECT_EQ(sdl_audio_fadein_left, SDL_AUDIO_FADE_FRAMES - 735);
    EXPECT_EQ(s_audio_gate, 0);
    AudioTraceStats st;
    audio_trace_get_stats(&st);
    EXPECT_EQ(st.mute_events, 1u);
    EXPECT_EQ(st.unmute_events, 1u);
}

// The frame that mutes still pushes its sound, with a gain falling from full at the first frame to
// under 1 % at the last. Stopping at full level would be heard as a click.
TEST_F(FrameStepTest, MuteFadesTheLastBlockToSilence)
{
    g_auto_skip_fmv = 1;
    s_xa = 1;
    const uint64_t pushed = ring_pushed();
    ++s_decodes;
    frame();
    const uint64_t n = ring_pushed() - pushed;
    ASSERT_EQ(n, 735u) << "the frames due are handed on, faded";
    EXPECT_EQ(ring_left(pushed), kLevel);
    EXPECT_LT(ring_left(pushed + n / 2), kLevel * 6 / 10);
    EXPECT_LT(ring_left(pushed + n - 1), kLevel / 100);
}

TEST_F(FrameStepTest, LoadSinkDiscardsAndFadesBackIn)
{
    g_turbo_audio_sink_enabled = 1;
    const uint64_t pushed = ring_pushed();
    s_loading = 1;
    // Acceleration begins on the fourth loading frame, so frames one to three reach the ring and
    // four to six are sunk.
    for (int i = 0; i < 6; ++i) frame();
    EXPECT_EQ(ring_pushed(), pushed + 3 * 735) << "three frames play, then the sink takes over";
    EXPECT_EQ(g_turbo_audio_sink_active, 1);
    EXPECT_EQ(s_audio_gate, 2);
    s_loading = 0;
    for (int i = 0; i < 6; ++i) frame();
    EXPECT_EQ(ring_pushed(), pushed + 3 * 735) << "the release frames still sink";
    // Only this frame's 735 frames are added, so nothing from the nine sunk frames is played late.
    frame();
    EXPECT_EQ(g_turbo_audio_sink_active, 0);
    EXPECT_EQ(s_audio_gate, 0);
    EXPECT_EQ(g_audio_unmute_resync, 0) << "the resync was taken by this frame's pump";
    EXPECT_EQ(ring_pushed(), pushed + 4 * 735);
    EXPECT_EQ(sdl_audio_fadein_left, SDL_AUDIO_FADE_FRAMES - 735);
}

TEST_F(FrameStepTest, FastForwardSinksOnlyWithAudioSync)
{
    const uint64_t pushed = ring_pushed();
    produce(735);
    sdl_audio_update(0, 0, 1);
    EXPECT_EQ(ring_pushed(), pushed + 735) << "without audio sync fast forward plays its sound";
    psx_audio_sync_set_enabled(1);
    produce(735);
    sdl_audio_update(0, 0, 1);
    EXPECT_EQ(ring_pushed(), pushed + 735);
    EXPECT_EQ(g_turbo_audio_sink_active, 1);
    // Audio sync is not part of the fixture's TearDown, so the test switches it off itself.
    psx_audio_sync_set_enabled(0);
}

}  // namespace

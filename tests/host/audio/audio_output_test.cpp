// The audio pump between the sound processor and the resampling ring: the
// 2048-frame pull, fade-in, master volume, sinking, resynchronisation, the
// mid-frame pump and the output gate; the legacy queue's skip rule.
#include "audio_host_support.h"
#include "config/psx_switches.h"

#include "devices/spu/audio_trace.h"
#include "support/fresh_process.h"

namespace {

using namespace audio_test;

// Of the 3000 rendered frames, one pump takes 2048, and the other 952 are thrown away rather than
// left for the next pump. The trace reports the 2048 frames handed on, not the 3000 produced.
TEST_F(HostAudioTest, PumpTakesAtMost2048FramesAndDropsTheOlderExcess)
{
    const uint64_t before = ring_pushed();
    produce(3000);
    sdl_audio_pump(0);
    EXPECT_EQ(ring_pushed() - before, 2048u);
    EXPECT_EQ(spu_output_available(), 0u) << "the older 952 frames were dropped";
    EXPECT_EQ(ring_left(before), kLevel);
    AudioTraceEvent ev;
    ASSERT_EQ(audio_trace_events_get(&ev, 1), 1u);
    EXPECT_EQ(ev.type, AUDIO_EV_RENDER);
    EXPECT_EQ(ev.a, 2048);
}

TEST_F(HostAudioTest, FadeInRampsOverItsFramesAcrossPumps)
{
    // Frame positions are taken relative to this base because ring_left counts every frame pushed
    // so far, not an offset within one pump.
    const uint64_t base = ring_pushed();
    sdl_audio_fadein_left = SDL_AUDIO_FADE_FRAMES;
    // Three pumps of 735 frames make 2205, more than the 1764 frames of the ramp, so the counter
    // has to stop at 0 inside the third pump.
    for (int pump = 0; pump < 3; ++pump) {
        produce(735);
        sdl_audio_pump(0);
    }
    EXPECT_EQ(sdl_audio_fadein_left, 0);
    // Each frame's gain is 1 - left / 1764, with left read before it counts down. Frame 0 has gain
    // 0; frame 735 has 1029 left, so it plays at 735 / 1764 of the level, 4165 after truncation.
    EXPECT_EQ(ring_left(base), (int16_t)(kLevel * (1.0 - 1764.0 / 1764)));
    EXPECT_EQ(ring_left(base + 735), (int16_t)(kLevel * (1.0 - (1764.0 - 735) / 1764)));
    EXPECT_LT(ring_left(base + 1469), kLevel) << "the second pump ramps over all its frames";
    EXPECT_EQ(ring_left(base + 1470 + 293), (int16_t)(kLevel * (1.0 - 1.0 / 1764)));
    EXPECT_EQ(ring_left(base + 1470 + 294), kLevel) << "the third pump is at full gain after 294 frames";
}

TEST_F(HostAudioTest, MasterVolumeScalesAndTruncates)
{
    s_volume = 50;
    const uint64_t base = ring_pushed();
    produce(10);
    sdl_audio_pump(0);
    EXPECT_EQ(ring_left(base), kLevel / 2);
    s_volume = 0;
    produce(10);
    sdl_audio_pump(0);
    EXPECT_EQ(ring_left(base + 10), 0);
}

TEST_F(HostAudioTest, SinkDiscardsAndResyncFlushes)
{
    const uint64_t base = ring_pushed();
    // The sink counter is a global that runs on between tests, so only its growth is compared.
    const uint64_t sunk = g_turbo_audio_sink_frames;
    produce(3000);
    sdl_audio_pump(1);
    EXPECT_EQ(ring_pushed(), base);
    EXPECT_EQ(g_turbo_audio_sink_frames - sunk, 3000u) << "popped and dropped frames both count";

    produce(100);
    // A pending resync makes the pump empty the sound processor's queue without pushing anything.
    // It clears this request and raises g_audio_unmute_resync in its place.
    g_audio_cycle_resync = 1;
    sdl_audio_pump(0);
    EXPECT_EQ(g_audio_cycle_resync, 0);
    EXPECT_EQ(g_audio_unmute_resync, 1);
    EXPECT_EQ(spu_output_available(), 0u);
    EXPECT_EQ(ring_pushed(), base);
}

TEST_F(HostAudioTest, MidframePumpFollowsTheGate)
{
    const uint64_t base = ring_pushed();
    s_audio_gate = 1;
    produce(100);
    sdl_audio_pump_midframe(psx_cycle_count);
    EXPECT_EQ(ring_pushed(), base) << "muted: nothing pumped";
    // The catch-up renders the cycles added by produce. Without it the queue could be empty merely
    // because nothing had been rendered yet, and the check would prove nothing about the gate.
    spu_catch_up();
    EXPECT_EQ(spu_output_available(), 0u) << "and the gate keeps the SPU from queueing";
    EXPECT_NE(spu_output_suppressed(0, 1), 0);
    s_audio_gate = 2;
    produce(100);
    sdl_audio_pump_midframe(psx_cycle_count);
    EXPECT_EQ(ring_pushed(), base) << "sinking";
    EXPECT_EQ(spu_output_available(), 0u);
    // With the gate open again only the newest 100 frames arrive; the 200 produced under gates 1
    // and 2 are not delivered late.
    s_audio_gate = 0;
    produce(100);
    sdl_audio_pump_midframe(psx_cycle_count);
    EXPECT_EQ(ring_pushed(), base + 100);
    EXPECT_EQ(spu_output_suppressed(0, 1), 0);
}

TEST_F(HostAudioTest, StatisticsOfTheRingMode)
{
    // The values checked below start out wrong on purpose, so a field the call leaves unwritten
    // fails its check.
    double fill = -1, target = -1, corr = -1;
    uint64_t under = 1, over = 1;
    int legacy = -1, rate = 0;
    EXPECT_EQ(psx_audio_out_stats(&fill, &target, &under, &over, &corr, &legacy, &rate), 1);
    EXPECT_EQ(target, 30.0);
    EXPECT_EQ(legacy, 0);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(over, 0u);
}

TEST(HostAudioLegacy, FullQueueMakesThePumpDiscardThatFrame)
{
    EXPECT_IN_FRESH_PROCESS({
        psxtest::TempDir dir("psx_audio");
        psx_switch_set(PSX_SW_KELVANITE_AUDIO_LEGACY, "1");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", dir.str("out.raw").c_str(), 1);
        psx_cycle_count = 0;
        spu_init();
        spu_catch_up();
        ASSERT_EQ(sdl_audio_open_output(180), 1);
        psx_sdl_audio_set_paused(sdl_audio_device, 1);
        EXPECT_EQ(audio_legacy_mode(), 1);
        for (int i = 0; i < 5; ++i) {
            // A frame is 4 bytes, so each pump adds 8192. Before the fifth pump 32,768 bytes are
            // queued, still under the 35,280 limit, and it goes through to reach 40,960; the sixth
            // finds the limit passed.
            psx_cycle_count += 2048ull * SPU_CYCLES_PER_SAMPLE;
            sdl_audio_pump(0);
        }
        EXPECT_EQ(psx_sdl_audio_queued_size(), 5u * 2048u * 4u) << "each pump queues 2048 frames";
        psx_cycle_count += 2048ull * SPU_CYCLES_PER_SAMPLE;
        sdl_audio_pump(0);
        EXPECT_EQ(psx_sdl_audio_queued_size(), 5u * 2048u * 4u) << "over 35,280 bytes: that frame is dropped";
        AudioTraceStats st;
        audio_trace_get_stats(&st);
        EXPECT_EQ(st.pump_skips, 1u);
        sdl_audio_close_output();
    });
}

}  // namespace

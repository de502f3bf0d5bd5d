// Audio trace: tap levels, the event ring and its counters, tap rates and
// the audio-sync flag.
#include <gtest/gtest.h>

#include <vector>

#include "devices/spu/audio_trace.h"

namespace {

// Levels are counted per frame, not per sample: a frame counts once if either channel qualifies.
// Audible means a magnitude above 256, so 256 is nonzero but not audible.
TEST(AudioTrace, TapLevelsCountFramesAndPeaks)
{
    audio_trace_init();
    struct Case {
        const char* name;
        int16_t l, r;
        uint64_t nonzero, audible;
        uint32_t peak;
    };
    // Row n is fed to tap n, which gives each tap fresh counters. The magnitude of -32768 does not
    // fit in int16_t, so the peak has to be wider.
    const Case cases[] = {
        {"-32768 is audible with peak 32768", -32768, 0, 1, 1, 32768},
        {"256 is not above the audible floor", 256, -256, 1, 0, 256},
        {"257 is", 0, 257, 1, 1, 257},
        {"silence", 0, 0, 0, 0, 0},
    };
    for (uint32_t tap = 0; tap < 4; ++tap) {
        const Case& c = cases[tap];
        const int16_t frame[2] = {c.l, c.r};
        audio_trace_pcm(tap, frame, 1);
        AudioTraceStats st;
        audio_trace_get_stats(&st);
        EXPECT_EQ(st.frames[tap], 1u) << c.name;
        EXPECT_EQ(st.nonzero[tap], c.nonzero) << c.name;
        EXPECT_EQ(st.audible[tap], c.audible) << c.name;
        EXPECT_EQ(st.peak[tap], c.peak) << c.name;
    }
    // Nonzero samples, so a call that was wrongly accepted would show; tap 0 must keep its total
    // of 1 from the loop.
    const int16_t two[4] = {1, 1, 2, 2};
    audio_trace_pcm(4, two, 2);
    audio_trace_pcm(0, nullptr, 2);
    audio_trace_pcm(0, two, 0);
    EXPECT_EQ(audio_trace_tap_total(0), 1u) << "bad tap, null frames and empty counts are ignored";
    EXPECT_EQ(audio_trace_tap_total(4), 0u);
    EXPECT_STREQ(audio_trace_tap_name(2), "host");
    // Tap 3 counts frames like the others but has no name, so callers must expect null.
    EXPECT_EQ(audio_trace_tap_name(3), nullptr);
}

TEST(AudioTrace, EventsCountersAndWaterMarks)
{
    audio_trace_init();
    AudioTraceStats st;
    audio_trace_get_stats(&st);
    // Before the first render event the low-water mark reads 0, not some large starting value.
    EXPECT_EQ(st.queue_lowater, 0u) << "no pump yet";

    audio_trace_note_frame(42);
    const int16_t frame[2] = {5, 5};
    // One frame on tap 0 moves the sample position to 1, which the events below carry in smp, next
    // to frame 42.
    audio_trace_pcm(0, frame, 1);
    // The last argument of a render event is the queue level: 120 then 80 gives the high and low
    // marks.
    audio_trace_event(AUDIO_EV_RENDER, 735, 120);
    audio_trace_event(AUDIO_EV_RENDER, 735, 80);
    audio_trace_event(AUDIO_EV_SKIP, 40000, 0);
    audio_trace_event(AUDIO_EV_UNDERRUN, 3, 1);
    audio_trace_event(AUDIO_EV_MUTE, 0, 2);
    audio_trace_event(AUDIO_EV_UNMUTE, 1764, 2);
    audio_trace_event(AUDIO_EV_MIDFRAME, 12, 0);
    audio_trace_get_stats(&st);
    EXPECT_EQ(st.pump_calls, 2u);
    EXPECT_EQ(st.queue_hiwater, 120u);
    EXPECT_EQ(st.queue_lowater, 80u);
    EXPECT_EQ(st.pump_skips, 1u);
    EXPECT_EQ(st.underruns, 1u);
    EXPECT_EQ(st.mute_events, 1u);
    EXPECT_EQ(st.unmute_events, 1u);
    // Two renders and five other events make seven; the mid-frame event is in this total.
    EXPECT_EQ(st.events_total, 7u);

    std::vector<AudioTraceEvent> ev(10);
    ASSERT_EQ(audio_trace_events_get(ev.data(), 10), 7u);
    EXPECT_EQ(ev[0].type, AUDIO_EV_RENDER);
    EXPECT_EQ(ev[0].frame, 42);
    EXPECT_EQ(ev[0].smp, 1u);
    EXPECT_EQ(ev[6].type, AUDIO_EV_MIDFRAME);
    // A short buffer drops the oldest events, leaving UNMUTE and then MIDFRAME.
    ASSERT_EQ(audio_trace_events_get(ev.data(), 2), 2u);
    EXPECT_EQ(ev[0].type, AUDIO_EV_UNMUTE) << "the newest two, oldest first";
    EXPECT_EQ(audio_trace_events_get(nullptr, 2), 0u);
    EXPECT_STREQ(audio_trace_event_name(AUDIO_EV_CD_PUSH), "CD_PUSH");
    EXPECT_STREQ(audio_trace_event_name(AUDIO_EV_MIDFRAME), "?");
    EXPECT_EQ(audio_trace_dump_wav(0, "x.wav", 10), -1);
}

TEST(AudioTrace, TapRatesAndAudioSync)
{
    // A rate of 0 selects the default of 44100, which is also the answer for a tap out of range.
    audio_trace_set_tap_rate(1, 0);
    EXPECT_EQ(audio_trace_tap_rate(1), 44100u);
    audio_trace_set_tap_rate(2, 48000);
    EXPECT_EQ(audio_trace_tap_rate(2), 48000u);
    EXPECT_EQ(audio_trace_tap_rate(9), 44100u);
    // Put back because audio_trace_init is not called here and the rate would outlive the test.
    audio_trace_set_tap_rate(2, 44100);

    EXPECT_EQ(psx_audio_sync_target(180), 180);
    // Any nonzero value is stored as 1. While enabled, a target of 180 becomes 80; while disabled,
    // it passes through unchanged.
    EXPECT_EQ(psx_audio_sync_set_enabled(5), 1);
    EXPECT_EQ(psx_audio_sync_enabled(), 1);
    EXPECT_EQ(psx_audio_sync_target(180), 80);
    EXPECT_EQ(psx_audio_sync_set_enabled(0), 0);
    EXPECT_EQ(psx_audio_sync_target(180), 180);
}

}  // namespace

// The resampling ring: set-up errors, priming, the rate controller at the
// target, underrun fade, overrun drops, the resampling ratio and the
// re-arm after a sink.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/audio/audio_ring.h"

namespace {

RabConfig config(double in_rate, double out_rate, double target_ms = 50)
{
    RabConfig c;
    rab_config_defaults(&c);
    c.in_rate = in_rate;
    c.out_rate = out_rate;
    c.target_ms = target_ms;
    return c;
}

// Interleaved stereo at one constant level. With no waveform in the input, any output that differs
// from the level comes from the ring's gain or filter.
std::vector<int16_t> tone(uint32_t frames, int16_t level = 8000)
{
    std::vector<int16_t> f(2 * frames);
    for (uint32_t i = 0; i < frames; ++i) f[2 * i] = f[2 * i + 1] = level;
    return f;
}

// Ties rab_init and rab_free to a scope, so a test that stops at a failed ASSERT still releases
// the ring. The constructor uses EXPECT because ASSERT returns from its function, which a
// constructor does not allow.
struct Ring {
    RabRing r;
    explicit Ring(const RabConfig& c) { EXPECT_EQ(rab_init(&r, &c), 0); }
    ~Ring() { rab_free(&r); }
};

TEST(AudioRing, InitRefusesBadConfigurations)
{
    RabConfig c;
    rab_config_defaults(&c);
    EXPECT_EQ(c.in_rate, 48000.0);
    EXPECT_EQ(c.taps, 32);
    RabRing r;
    EXPECT_EQ(rab_init(nullptr, &c), 1);
    EXPECT_EQ(rab_init(&r, nullptr), 1);
    struct Case {
        const char* name;
        void (*edit)(RabConfig&);
        int code;
    };
    // The code tells which setting was refused: 2 for channels, 3 for taps, 4 for phases and 5 for
    // either rate. NaN has its own case because every ordered comparison with it is false, so a
    // plain test for a rate at or below zero would let it pass.
    const Case cases[] = {
        {"3 channels", [](RabConfig& k) { k.channels = 3; }, 2},
        {"33 taps", [](RabConfig& k) { k.taps = 33; }, 3},
        {"2 taps", [](RabConfig& k) { k.taps = 2; }, 3},
        {"15 phases", [](RabConfig& k) { k.phases = 15; }, 4},
        {"zero input rate", [](RabConfig& k) { k.in_rate = 0; }, 5},
        {"NaN output rate", [](RabConfig& k) { k.out_rate = std::nan(""); }, 5},
    };
    for (const Case& k : cases) {
        // Every case edits a new copy of the defaults, so just one setting is bad at a time.
        RabConfig e = c;
        k.edit(e);
        EXPECT_EQ(rab_init(&r, &e), k.code) << k.name;
    }
    ASSERT_EQ(rab_init(&r, &c), 0);
    rab_free(&r);
    EXPECT_EQ(r.table, nullptr);
    EXPECT_EQ(r.buffer, nullptr);
}

TEST(AudioRing, SilentUntilPrimed)
{
    Ring ring(config(44100, 44100, 50));
    std::vector<int16_t> out(2 * 441);
    const std::vector<int16_t> block = tone(441);  // 10 ms
    rab_push(&ring.r, block.data(), 441);
    rab_pull(&ring.r, out.data(), 441);
    for (int16_t s : out) EXPECT_EQ(s, 0) << "below the target fill: silence";
    EXPECT_EQ(ring.r.stats.underrun_frames, 0u) << "not primed: no underruns counted";
    EXPECT_EQ(ring.r.primed, 0);
    // The ring now holds 2646 frames, 2631 of them ahead of the reader, or 59.7 ms. Had the silent
    // pull consumed its 441 frames, only 49.7 ms would be left and the ring would not prime;
    // silence therefore leaves the input in place.
    const std::vector<int16_t> more = tone(2205);
    rab_push(&ring.r, more.data(), 2205);
    rab_pull(&ring.r, out.data(), 441);
    EXPECT_EQ(ring.r.primed, 1);
    EXPECT_EQ(out[0], 8000 / 132) << "the gain ramps up from silence over 3 ms";
    EXPECT_NEAR(out[2 * 440], 8000, 2);
}

TEST(AudioRing, SteadyProducerAtTheTargetKeepsTheRateExact)
{
    Ring ring(config(44100, 44100, 50));
    std::vector<int16_t> out(2 * 441);
    const std::vector<int16_t> block = tone(441);
    // 50 ms ahead of the reader, whose first filter window starts 15 frames in
    const std::vector<int16_t> lead = tone(2205 + 15);
    rab_push(&ring.r, lead.data(), 2205 + 15);
    // Pulling comes before pushing so that each pull finds exactly 2205 frames, 50 ms, ahead of
    // the reader. In the other order it would find 60 ms and the controller would start correcting
    // the rate.
    for (int i = 0; i < 200; ++i) {
        rab_pull(&ring.r, out.data(), 441);
        rab_push(&ring.r, block.data(), 441);
    }
    EXPECT_EQ(ring.r.stats.last_fill_ms, 50.0);
    EXPECT_EQ(ring.r.stats.last_correction, 0.0);
    EXPECT_EQ(ring.r.step, 1.0);
    EXPECT_EQ(ring.r.stats.underrun_frames, 0u);
    EXPECT_NEAR(out[0], 8000, 2) << "unity gain through the filter";
    RabStats st;
    rab_get_stats(&ring.r, &st);
    EXPECT_EQ(st.frames_pushed, 2220u + 441u * 200);
    EXPECT_EQ(st.frames_pulled, 441u * 200);
}

TEST(AudioRing, ProducerStopsFadeToSilenceWithin3msAndCountsUnderruns)
{
    Ring ring(config(44100, 44100, 20));
    const std::vector<int16_t> block = tone(1000);
    // 1000 frames less the 15 the reader skips are 22.3 ms, enough to pass the 20 ms target and
    // prime on the first pull.
    rab_push(&ring.r, block.data(), 1000);
    std::vector<int16_t> out(2 * 2000);
    // A 32-tap window reaches 16 frames past its position, so the last usable position is 983.
    // Counting from 15 that gives 969 output frames, and the remaining 1031 are underruns.
    rab_pull(&ring.r, out.data(), 2000);  // 1000 frames of input for 2000 of output
    const uint64_t under = ring.r.stats.underrun_frames;
    // the last full filter window ends at frame 1000: 969 frames play
    EXPECT_EQ(under, 2000u - 969u);
    // 3 ms at 44.1 kHz is 132 frames: by then the held frame has faded out
    const size_t first_short = 2000 - under;
    EXPECT_NE(out[2 * first_short], 0) << "the fade starts from the held frame, no click";
    EXPECT_EQ(out[2 * (first_short + 133)], 0);
}

TEST(AudioRing, OverrunDropsTheOldestInput)
{
    Ring ring(config(44100, 44100, 20));
    const uint64_t cap = ring.r.capacity;
    // For a 20 ms target this is 12348 + 32 + 2 = 12382 frames.
    EXPECT_EQ(cap, (uint64_t)std::floor(280 * 44.1) + 32 + 2);
    std::vector<int16_t> big = tone((uint32_t)cap + 100);
    // One push larger than the whole buffer. At most capacity - 1 frames may lie ahead of the
    // reader; starting at 15 there would be capacity + 85, so the reader has to give up 86.
    rab_push(&ring.r, big.data(), (uint32_t)cap + 100);
    // the reader starts 15 frames in, so 14 of the extra frames still fit
    EXPECT_EQ(ring.r.stats.overrun_frames, 100u - 14u);
    EXPECT_LE((double)ring.r.write_pos - ring.r.read_pos, (double)cap - 1);
}

TEST(AudioRing, ResamplingRatioFollowsTheRates)
{
    Ring ring(config(44100, 48000, 50));
    const std::vector<int16_t> block = tone(4410);
    for (int i = 0; i < 2; ++i) rab_push(&ring.r, block.data(), 4410);
    std::vector<int16_t> out(2 * 4800);
    const double before = ring.r.read_pos;
    rab_pull(&ring.r, out.data(), 4800);
    // The ring holds 200 ms against a 50 ms target, so the controller is already speeding up. The
    // tolerance is the 0.5 % that the correction may reach.
    EXPECT_NEAR(ring.r.step, 44100.0 / 48000.0, 0.005 * 44100.0 / 48000.0);
    EXPECT_NEAR(ring.r.read_pos - before, 4800 * 44100.0 / 48000.0, 4800 * 0.005);

    // a ring kept too full is consumed faster, never by more than 0.5 %
    Ring full(config(44100, 44100, 50));
    const std::vector<int16_t> lots = tone(8820);
    rab_push(&full.r, lots.data(), 8820);  // 200 ms against a 50 ms target
    std::vector<int16_t> o(2 * 441);
    // At the limit a pull consumes about 443.2 frames while 441 come back. Over 400 turns that
    // removes only some 20 ms of the 150 ms excess, so the correction is still at its limit when
    // the loop ends.
    for (int i = 0; i < 400; ++i) {
        rab_pull(&full.r, o.data(), 441);
        rab_push(&full.r, lots.data(), 441);
    }
    EXPECT_DOUBLE_EQ(full.r.correction, 0.005);
    EXPECT_GT(full.r.step, 1.0);
}

TEST(AudioRing, ResumeAfterSinkWaitsForTheTargetAgain)
{
    Ring ring(config(44100, 44100, 20));
    const std::vector<int16_t> block = tone(2000);
    rab_push(&ring.r, block.data(), 2000);
    std::vector<int16_t> out(2 * 1500);
    // About 11 ms of input remain after this pull, below the 20 ms target, so the resume has to
    // clear primed.
    rab_pull(&ring.r, out.data(), 1500);
    EXPECT_EQ(ring.r.primed, 1);
    // Set by hand to a value other than zero, so that the reset by rab_resume_after_sink can be
    // seen.
    ring.r.correction = 0.004;
    rab_resume_after_sink(&ring.r);
    EXPECT_EQ(ring.r.primed, 0) << "fill below the target";
    EXPECT_EQ(ring.r.correction, 0.0);
    EXPECT_EQ(ring.r.step, 1.0);
    rab_push(&ring.r, block.data(), 2000);
    rab_resume_after_sink(&ring.r);
    rab_pull(&ring.r, out.data(), 10);
    EXPECT_EQ(ring.r.primed, 1) << "a full ring plays on";
    EXPECT_GT(rab_fill_ms(&ring.r), 20.0);
}

}  // namespace

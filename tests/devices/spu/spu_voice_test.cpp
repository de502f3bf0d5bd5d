// Voice rendering: hand-built ADPCM blocks, loop flags and end addresses,
// the envelope engine and the ADSR phases, sweeps, interpolation and noise.
#include "spu_test_support.h"

namespace {

using namespace spu_test;
using spu::g;

// Keys voice n on at addr with pitch 0x1000 and a full, held envelope.
void play(uint32_t n, uint32_t addr, uint16_t pitch = 0x1000u)
{
    // The start address register counts units of 8 bytes, so 0x1000 goes in as 0x200. Key-on comes
    // last because the voice starts from what these registers hold by then.
    spu_write(voice_reg(n, 3), (uint16_t)(addr >> 3));
    spu_write(voice_reg(n, 2), pitch);
    spu_write(voice_reg(n, 4), 0x00FFu);  // attack rate 0 (fastest), sustain level 15
    spu_write(voice_reg(n, 5), 0x1FC0u);  // sustain rate 127 holds
    spu_write(kKeyOn, 1u << n);
}

TEST_F(SpuTest, AdpcmBlocksDecodeByShiftAndFilter)
{
    struct Case {
        const char* name;
        uint8_t header;
        std::vector<int> nibbles;
        std::vector<int16_t> expect;  // the first samples
    };
    // The header's low nibble is the shift and its high nibble the filter; a sample is (nibble <<
    // 12) >> shift plus the prediction. Filter 1 takes 60/64 of the last sample: 4096 gives 3840,
    // then 3600. Filter 2 takes 115/64 of the last less 52/64 of the one before: 7360 * 115 / 64 -
    // 4096 * 52 / 64 = 13225 - 3328 = 9897.
    const Case cases[] = {
        {"shift 12 leaves the nibble", 0x0C, {7, -8, 1, 0}, {7, -8, 1, 0}},
        {"shift 13..15 decode like 12", 0x0F, {7, -8, 1}, {7, -8, 1}},
        {"shift 0 scales by 4096", 0x00, {1, -1, 7, -8}, {4096, -4096, 28672, -32768}},
        {"filter 1 predicts from the last sample", 0x10, {1, 0, 0}, {4096, 3840, 3600}},
        {"filter 2 uses both", 0x20, {1, 0, 0}, {4096, 7360, 9897}},
        {"filter 5 and above predict nothing", 0x50, {1, 0, 0}, {4096, 0, 0}},
        {"prediction saturates", 0x40, {7, 7, 7}, {28672, 32767, 32767}},
    };
    for (const Case& c : cases) {
        // Each case starts over because the filter cases expect an unpredicted first sample
        // (nibble 1 gives 4096), which holds only with a zero history.
        spu_init();
        spu_catch_up();
        spu_write(kCtrl, 0x8000u);
        put_ram(0x1000, adpcm_block(c.header, 0x00, c.nibbles));
        play(0, 0x1000);
        run_samples(1);
        for (size_t k = 0; k < c.expect.size(); ++k)
            EXPECT_EQ(g.voices[0].samples[k], c.expect[k]) << c.name << ", sample " << k;
    }
}

TEST_F(SpuTest, LoopFlagsRepeatAddressAndEndFlag)
{
    spu_write(kCtrl, 0x8000u);
    put_ram(0x2000, adpcm_block(0x0C, 0x04));  // loop start
    put_ram(0x2010, adpcm_block(0x0C, 0x00));
    put_ram(0x2020, adpcm_block(0x0C, 0x03));  // loop end + repeat
    play(2, 0x2000, 0x4000u | 0x1000u);        // bit 14 ignored: one sample per sample
    run_samples(1);
    EXPECT_EQ(g.voices[2].repeat_addr, 0x2000u);
    EXPECT_EQ(spu_read(voice_reg(2, 7)), 0x2000u >> 3) << "loop start writes the repeat register";
    // With the sample above this makes 85: three blocks of 28 and one sample of the fourth. That
    // sample has fetched the block at 0x2000 again, and cur_addr moves on at the fetch.
    run_samples(28 * 3);
    EXPECT_EQ(spu_read(0x1F801D9Cu) & (1u << 2), 1u << 2) << "end flag latched";
    EXPECT_EQ(g.voices[2].cur_addr, 0x2010u) << "jumped back to the loop start, now past it";
    SpuEvent ev[8];
    const uint32_t n = spu_event_get(ev, 8);
    ASSERT_GE(n, 2u);
    EXPECT_EQ(ev[n - 1].kind, SPU_EV_END_LOOP);
    EXPECT_EQ(ev[n - 1].value, 0x2000u);
    EXPECT_EQ(g.voices[2].active, 1u);
    spu_write(kKeyOn, 1u << 2);
    EXPECT_EQ(spu_read(0x1F801D9Cu) & (1u << 2), 0u) << "key-on clears the end flag";
}

TEST_F(SpuTest, LoopEndWithoutRepeatStopsTheVoice)
{
    spu_write(kCtrl, 0x8000u);
    put_ram(0x3000, adpcm_block(0x00, 0x01, {1, 1, 1, 1}));
    // 0x0500 * 8 = 0x2800, the address the stop event reports. The block has no loop start flag
    // (0x04) that would replace it, and key-on must leave it alone too.
    spu_write(voice_reg(4, 7), 0x0500u);
    play(4, 0x3000);
    // The end flag does not cut the block short: all 28 samples play, and sample 29, which needs a
    // next block, ends the voice.
    run_samples(28);
    EXPECT_EQ(g.voices[4].active, 1u);
    run_samples(1);
    EXPECT_EQ(g.voices[4].active, 0u);
    SpuEvent ev;
    spu_event_get(&ev, 1);
    EXPECT_EQ(ev.kind, SPU_EV_END_STOP);
    EXPECT_EQ(ev.value, 0x2800u);
    EXPECT_EQ(spu_read(voice_reg(4, 6)), 0u);
}

TEST_F(SpuTest, BlockAtTheEndOfRamIsReadFromZero)
{
    spu_write(kCtrl, 0x8000u);
    put_ram(0, adpcm_block(0x00, 0x00, {3}));
    // A decoy: a fetch from here would give 5 * 4096 = 20480 instead of 12288.
    put_ram(0x1000, adpcm_block(0x00, 0x00, {5}));
    play(0, 0x1000);
    g.voices[0].cur_addr = 0x7FFF8u;  // key-on rounds to 16 bytes; a restored state need not
    run_samples(1);
    EXPECT_EQ(g.voices[0].samples[0], 3 * 4096);
    // 0x7FFF8 + 16 runs past the 0x80000 bytes of sound RAM, so the whole block comes from 0 and
    // the address goes on at 16, not at 8.
    EXPECT_EQ(g.voices[0].cur_addr, 16u);
}

TEST_F(SpuTest, InactiveVoiceKeepsFetchingRaisesInterruptsAndIsSilent)
{
    spu_write(kIrqAddr, 0x4010u >> 3);
    spu_write(kXferAddr, 0x0100u);
    spu_write(kCtrl, 0x8040u);  // enabled, interrupts on
    // Loud data and the high volumes below make sure that the silence checked at the end comes
    // from the inactive voice.
    put_ram(0x4000, adpcm_block(0x00, 0x00, {7, 7, 7, 7}));
    put_ram(0x4010, adpcm_block(0x00, 0x01, {7, 7, 7, 7}));
    spu_write(voice_reg(6, 3), 0x4000u >> 3);
    spu_write(voice_reg(6, 0), 0x3FFFu);
    spu_write(voice_reg(6, 1), 0x3FFFu);
    spu_write(kMainL, 0x3FFFu);
    spu_write(kMainR, 0x3FFFu);
    spu_write(kKeyOn, 1u << 6);
    spu_write(kKeyOff, 1u << 6);
    g.voices[6].active = 0;  // released to nothing
    spu_write(voice_reg(6, 2), 0x1000u);
    run_samples(28);
    EXPECT_FALSE(spu_irq_pending());
    run_samples(1);
    EXPECT_TRUE(spu_irq_pending()) << "the second block's fetch hits the interrupt address";
    // Only the second block carries the end flag and just one of its samples has passed, so the
    // bit is latched when the block is fetched, not when it runs out.
    EXPECT_EQ(spu_read(0x1F801D9Cu) & (1u << 6), 1u << 6);
    for (int16_t s : pop_all()) EXPECT_EQ(s, 0);
}

TEST_F(SpuTest, PitchStepsAndIgnoresBitsAbove13)
{
    spu_write(kCtrl, 0x8000u);
    put_ram(0x1000, adpcm_block(0x0C, 0x00));
    play(0, 0x1000, 0x4000u);  // only bits 13..0 count: stands still
    run_samples(10);
    EXPECT_EQ(g.voices[0].sample_idx, 0);
    EXPECT_EQ(g.voices[0].phase, 0u);
    spu_write(voice_reg(0, 2), 0x2800u);  // 2.5 source samples per output sample
    // The phase keeps 12 fraction bits: 2 * 0x2800 = 0x5000 is five whole samples with no rest.
    // The third step makes 0x7800, which leaves 0x800.
    run_samples(2);
    EXPECT_EQ(g.voices[0].sample_idx, 5);
    EXPECT_EQ(g.voices[0].phase, 0u);
    run_samples(1);
    EXPECT_EQ(g.voices[0].phase, 0x800u);
}

TEST(SpuEnvelope, OneStepOfTheEngine)
{
    struct Case {
        const char* name;
        // In order: rate, decreasing, exponential, release. The last one decides the two rate 124
        // cases, where a release stands still but a sustain falls.
        spu::EnvStep s;
        int16_t level;
        int steps;
        int16_t expect;
    };
    // A rising step is 7 - (rate & 3), a falling one -8 + (rate & 3), shifted left by 11 - rate /
    // 4 while that is positive: rate 0 gives 7 << 11 = 14336. An exponential fall is scaled by the
    // level: (-8 * 0x4000) >> 15 = -4, hence 0x3FFC.
    const Case cases[] = {
        {"rate 44 increases 7 a step", {44, false, false, false}, 0, 1, 7},
        {"rate 47 increases 4 a step", {47, false, false, false}, 0, 1, 4},
        {"rate 0 multiplies the step", {0, false, false, false}, 0, 1, 7 * 2048},
        {"rate 48 steps every second call", {48, false, false, false}, 0, 1, 0},
        {"rate 48, two calls", {48, false, false, false}, 0, 2, 7},
        {"exponential increase above 0x5FFF slows", {0, false, true, false}, 0x6000, 1, 0x6000 + 3584},
        {"exponential increase, rate 40", {40, false, true, false}, 0x6000, 2, 0x6000 + 7},
        {"linear increase saturates", {0, false, false, false}, 0x7000, 1, 0x7FFF},
        {"rate 127 never rises", {127, false, false, false}, 100, 100000, 100},
        {"release rate 124 never falls", {124, true, false, true}, 100, 100000, 100},
        {"sustain rate 124 does fall", {124, true, false, false}, 100, 0x8000, 92},
        {"linear decrease", {44, true, false, false}, 100, 1, 92},
        {"exponential decrease scales by the level", {44, true, true, false}, 0x4000, 1, 0x3FFC},
        {"decrease stops at 0", {0, true, false, false}, 100, 1, 0},
    };
    for (const Case& c : cases) {
        int16_t level = c.level;
        // The counter lives across the calls of one case and holds the part of a step not yet due;
        // rate 48 needs two calls to complete one.
        int32_t counter = 0;
        for (int i = 0; i < c.steps; ++i) spu::envelope_step(level, counter, c.s);
        EXPECT_EQ(level, c.expect) << c.name;
    }
}

TEST_F(SpuTest, AdsrPhasesAttackDecaySustainRelease)
{
    spu_write(kCtrl, 0x8000u);
    put_ram(0x1000, adpcm_block(0x0C, 0x02));
    put_ram(0x1000 + 1 * 16, adpcm_block(0x0C, 0x02));
    spu_write(voice_reg(0, 3), 0x1000u >> 3);
    spu_write(voice_reg(0, 7), 0x1000u >> 3);
    spu_write(voice_reg(0, 4), 0x0007u);  // attack rate 0 linear, decay shift 0, sustain level 7
    spu_write(voice_reg(0, 5), 0x1FC0u);  // sustain rate 127 (hold), release shift 0 linear
    spu_write(kKeyOn, 1u);
    const uint16_t attack[] = {14336, 28672, 32767};
    // Attack adds 14336 a sample; the third would reach 43008 and is clamped to 32767. The phase
    // changes only on the sample after that.
    for (uint16_t e : attack) {
        run_samples(1);
        EXPECT_EQ(spu_read(voice_reg(0, 6)), e);
        EXPECT_EQ(g.voices[0].env_phase, spu::PH_ATTACK);
    }
    run_samples(1);  // at the top: decay, and its step in the same sample
    // The decay step is (-16384 * 32767) >> 15 = -16384, and 32767 - 16384 = 16383. That is
    // already below 8 << 11 = 16384, so decay ends in the sample it began.
    EXPECT_EQ(spu_read(voice_reg(0, 6)), 16383u);
    EXPECT_EQ(g.voices[0].env_phase, spu::PH_SUSTAIN) << "below (7 + 1) << 11";
    run_samples(50);
    EXPECT_EQ(spu_read(voice_reg(0, 6)), 16383u) << "sustain rate 127 holds";
    spu_write(kKeyOff, 1u);
    run_samples(1);
    EXPECT_EQ(spu_read(voice_reg(0, 6)), 0u);
    EXPECT_EQ(g.voices[0].active, 0u) << "release at 0 ends the voice";
}

TEST_F(SpuTest, VoiceVolumeSweepsStepOnlyWhileVoicesAreLive)
{
    spu_write(kCtrl, 0x8000u);
    // Bit 15 selects a sweep and 44 is a linear rise of 7 a sample. The later 35 = 5 * 7 shows
    // that the first five samples added nothing and that voice 0 being live is enough to move
    // voice 3's volume.
    spu_write(voice_reg(3, 1), 0x8000u | 44u);
    run_samples(5);
    EXPECT_EQ(spu_read(0x1F801E00u + 4 * 3 + 2), 0u) << "no voice live: the voice stage is skipped";
    put_ram(0x1000, adpcm_block(0x0C, 0x02));
    play(0, 0x1000);
    run_samples(5);
    EXPECT_EQ(spu_read(0x1F801E00u + 4 * 3 + 2), 35u);
    EXPECT_EQ(spu_read(voice_reg(3, 1)), 35u);
}

TEST_F(SpuTest, InterpolationAtTheBlockStartUsesThePreviousBlock)
{
    spu::Voice& v = g.voices[0];
    v.active = 1;
    v.env = 0x7FFF;
    v.env_phase = spu::PH_SUSTAIN;
    // Only the middle history sample is nonzero, so the result rests on one weight: (22963 *
    // 10000) >> 15 = 7007, which the envelope makes 7006.
    v.history[0] = 0;
    v.history[1] = 10000;
    v.history[2] = 0;
    v.sample_idx = 0;
    v.phase = 0;
    spu::g.regs[4] = 0;
    spu::g.regs[5] = 0x1FC0u;  // sustain hold
    // phase fraction 0: the second history sample carries the table's last weight
    EXPECT_EQ(spu::voice_render(0, false), (((22963 * 10000) >> 15) * 32767) >> 15);
    EXPECT_EQ(spu::kGaussTable[0], -1);
    EXPECT_EQ(spu::kGaussTable[15], -1);
    EXPECT_EQ(spu::kGaussTable[256], 4871);
    EXPECT_EQ(spu::kGaussTable[511], 22963);
}

TEST_F(SpuTest, NoiseGeneratorClockAndVoiceOutput)
{
    // Starting from 0, eleven steps fill the register to 0x07FF. Bit 10, a feedback tap, is then
    // set and turns the next bit into 0, giving 0x0FFE.
    spu_write(kCtrl, 0x8000u | (0xFu << 10) | (3u << 8));  // fastest clock: a step every sample
    run_samples(12);
    EXPECT_EQ(spu::g.noise_lfsr, 0x0FFEu) << "eleven ones shifted in, then a zero";

    spu_init();
    spu_catch_up();
    spu_write(kCtrl, 0x8000u);  // slowest clock: period 0x20000, 4 a sample
    run_samples(1);
    EXPECT_EQ(spu::g.noise_lfsr, 1u);
    // The next step is due 0x20000 / 4 = 32768 samples after the first, so 32767 of them change
    // nothing.
    run_samples(32767);
    EXPECT_EQ(spu::g.noise_lfsr, 1u);
    run_samples(1);
    EXPECT_EQ(spu::g.noise_lfsr, 3u);

    // a noise voice plays the generator, not its samples
    put_ram(0x1000, adpcm_block(0x00, 0x02, {7, 7, 7, 7}));
    spu_write(0x1F801D94u, 1u);
    play(0, 0x1000);
    spu::g.voices[0].env = 0x7FFF;
    spu::g.voices[0].env_phase = spu::PH_SUSTAIN;
    // Pins the generator: 0x8000 plays as -32768, and a timer of 1 << 20 that falls by 4 a sample
    // cannot run out here.
    spu::g.noise_lfsr = 0x8000u;
    spu::g.noise_timer = 1 << 20;
    run_samples(1);
    EXPECT_EQ(spu::g.voices[0].samples[0], 7 * 4096) << "the voice still walks its blocks";
    SpuDebugInfo info;
    spu_debug_info(&info);
    EXPECT_EQ(info.nonzero_frames, 0u) << "volume 0: nothing reaches the output";
    spu_write(voice_reg(0, 0), 0x3FFFu);
    spu_write(kMainL, 0x3FFFu);
    run_samples(1);
    std::vector<int16_t> out = pop_all();
    ASSERT_FALSE(out.empty());
    // (-32768 * 32767) >> 15, then the voice volume 32766 and the main volume 32766
    const int32_t voice = (-32768 * 32767) >> 15;
    // The shifts round down, so the value goes -32767, -32766, -32765. Output is interleaved left
    // first; size() - 2 is the left half of the last frame, the only side given a volume.
    const int32_t mixed = (voice * 32766) >> 15;
    EXPECT_EQ(out[out.size() - 2], (mixed * 32766) >> 15);
}

}  // namespace

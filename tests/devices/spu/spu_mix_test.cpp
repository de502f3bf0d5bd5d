// The mixing loop and its clock, CD-audio input and capture, the output
// and CD rings, the output gate and overlay, and reverb on a known impulse.
#include <numeric>
#include <random>

#include "spu_test_support.h"

namespace {

using namespace spu_test;
using spu::g;

// Returns interleaved left/right pairs with a silent right side, so the result holds two values
// per entry of `left`. The frame count handed to spu_cd_audio_push() is therefore the size of
// `left`, not the size of the returned vector.
std::vector<int16_t> cd_frames(const std::vector<int16_t>& left)
{
    std::vector<int16_t> f;
    for (int16_t l : left) {
        f.push_back(l);
        f.push_back(0);
    }
    return f;
}

TEST_F(SpuTest, OneFramePer768CyclesAnd44100PerGuestSecond)
{
    // One cycle short of a frame: 767 cycles must yield nothing, and the single cycle added below
    // completes the 768 that one frame costs.
    psx_cycle_count += 767;
    spu_catch_up();
    EXPECT_EQ(spu_output_available(), 0u);
    psx_cycle_count += 1;
    spu_catch_up();
    EXPECT_EQ(spu_output_available(), 1u);
    spu_output_flush();

    // a guest second in uneven steps, popped as it goes
    std::mt19937 rng(7);
    uint64_t frames = 0;
    // The 768 cycles already spent above belong to this guest second. They are taken off here, and
    // their frame, which was flushed, comes back as the `+ 1` in the final count.
    uint64_t left = PSX_CYCLES_PER_SECOND - 768;
    std::vector<int16_t> buf(2 * SPU_OUT_RING_FRAMES);
    while (left) {
        // Steps run from 1 to 40000 cycles and rarely divide by 768, so the remainder has to carry
        // over from one catch-up to the next. If it were dropped at each step, the total would
        // fall short of 44100. The largest step is about 52 frames, far below the ring size, and
        // since the ring is emptied in each round no frame may be counted as dropped.
        const uint64_t step = std::min<uint64_t>(left, 1 + rng() % 40000);
        psx_cycle_count += step;
        left -= step;
        spu_catch_up();
        frames += spu_output_pop(buf.data(), SPU_OUT_RING_FRAMES);
    }
    EXPECT_EQ(frames + 1, 44100u);
    EXPECT_EQ(spu_output_overflow_drops(), 0u);
}

TEST_F(SpuTest, TheSampleClockRunsFromInitNotFromTheFirstAccess)
{
    // A start other than zero tells the two possible origins apart. Counted from spu_init(), 1000
    // cycles give one frame and a phase of 232. Counted from cycle 0, the 6000 cycles would give
    // seven frames and a phase of 624.
    psx_cycle_count = 5000;
    spu_init();
    psx_cycle_count += 1000;  // nothing touched the SPU meanwhile
    // No spu_catch_up() comes before this, so the frame expected on the next line has to be
    // rendered by the calls made here.
    EXPECT_EQ(spu_snapshot_write(nullptr), 1000u % 768u) << "the phase a save state records";
    EXPECT_EQ(spu_output_available(), 1u) << "the sample due at 768 was rendered";
}

TEST_F(SpuTest, BatchesOf2048WithControlSampledPerBatch)
{
    // The callbacks are lambdas without captures, so they can only reach data with static storage.
    // Statics outlive the test body, hence the clear() before use when the test is repeated in one
    // process.
    static std::vector<uint32_t> batches;
    batches.clear();
    spu_set_pcm_overlay([](int16_t* frames, uint32_t count) {
        batches.push_back(count);
        frames[0] = 1234;  // the overlay may change the block
    });
    static std::vector<std::pair<uint64_t, uint32_t>> gate_calls;
    gate_calls.clear();
    spu_set_output_gate([](uint64_t first, uint32_t n) {
        gate_calls.push_back({first, n});
        spu_read(kCtrl);  // an access from inside a catch-up renders nothing
        return 0;
    });
    run_samples(5000);
    // 5000 splits into 2048 + 2048 + 904, and the overlay is called for each of these blocks. The
    // gate, by contrast, is asked once for the whole catch-up, with the index of its first frame
    // and the full count.
    EXPECT_EQ(batches, (std::vector<uint32_t>{2048, 2048, 904}));
    ASSERT_EQ(gate_calls.size(), 1u);
    EXPECT_EQ(gate_calls[0].first, 0u);
    EXPECT_EQ(gate_calls[0].second, 5000u);
    // The first queued frame carries the value the overlay stored in the first block, which shows
    // that the overlay runs before the frames enter the output ring.
    int16_t f[2];
    spu_output_pop(f, 1);
    EXPECT_EQ(f[0], 1234);
}

TEST_F(SpuTest, SuppressedOutputIsRenderedButNotQueued)
{
    // A nonzero answer keeps the frames out of the output ring; the gate in the previous test
    // returns 0 and lets them through.
    spu_set_output_gate([](uint64_t, uint32_t) { return 1; });
    spu_write(kCtrl, 0x8000u);
    run_samples(100);
    EXPECT_EQ(spu_output_available(), 0u);
    SpuDebugInfo info;
    spu_debug_info(&info);
    EXPECT_EQ(info.render_frames, 100u);
    // The capture position moves 2 bytes per frame, so 100 frames give 200. The mask is its wrap
    // at 0x400 bytes, which is 512 frames.
    EXPECT_EQ(g.capture_pos, 200u & 0x3FFu) << "state advanced as if played";
}

TEST_F(SpuTest, DisabledSpuIsSilentAndConsumesNothing)
{
    // One frame more than is rendered below, so a mixer that wrongly drained the ring would show
    // up in the count and not as an underflow.
    const std::vector<int16_t> f = cd_frames({1000, 1000, 1000, 1000});
    spu_cd_audio_push(f.data(), 4);
    spu_write(kCtrl, 0x0001u);  // CD enabled, SPU not
    run_samples(3);
    EXPECT_EQ(g.capture_pos, 0u);
    SpuDebugInfo info;
    spu_debug_info(&info);
    // The four frames are still waiting after three rendered samples: with bit 15 of the control
    // register clear, CD input is not drained even though bit 0 enables it.
    EXPECT_EQ(info.cd_frames, 4u);
    for (int16_t s : pop_all()) EXPECT_EQ(s, 0);
}

TEST_F(SpuTest, CdAudioFeedsCaptureAndMixOnlyWhenEnabled)
{
    // A fixed volume register is doubled before use, so 0x3FFF acts as 32766. The CD volumes below
    // are used as written, 0x7FFF being 32767. These are the two factors in the expected values
    // further down.
    spu_write(kMainL, 0x3FFFu);
    spu_write(kMainR, 0x3FFFu);
    spu_write(0x1F801DB0u, 0x7FFFu);
    spu_write(0x1F801DB2u, 0x7FFFu);
    const std::vector<int16_t> f = cd_frames({1000, 2000, 3000, 4000});
    spu_cd_audio_push(f.data(), 4);
    spu_write(kCtrl, 0x8000u);  // CD audio off: still drained into the capture buffer
    run_samples(2);
    // The capture buffer gets the CD sample before the CD volume is applied: 1000 * 32767 >> 15
    // would be 999.
    EXPECT_EQ((int16_t)spu::ram_get16(0), 1000);
    EXPECT_EQ((int16_t)spu::ram_get16(2), 2000);
    EXPECT_EQ(g.capture_pos, 4u);
    for (int16_t s : pop_all()) EXPECT_EQ(s, 0);

    spu_write(kCtrl, 0x8001u);
    run_samples(2);
    std::vector<int16_t> out = pop_all();
    ASSERT_EQ(out.size(), 4u);
    // The first two frames were drained while CD audio was off, so the mix starts with the third.
    // 3000 becomes 2999 after the CD volume and 2998 after the main volume, because each shift
    // rounds down.
    EXPECT_EQ(out[0], (((3000 * 32767) >> 15) * 32766) >> 15);
    EXPECT_EQ(out[2], (((4000 * 32767) >> 15) * 32766) >> 15);

    SpuDebugInfo info;
    spu_debug_info(&info);
    // The two runs of two samples used up exactly the four frames pushed, so the ring is empty but
    // has not yet been asked for more. The next three samples are the first to find nothing.
    EXPECT_EQ(info.cd_underflow_frames, 0u);
    run_samples(3);
    spu_debug_info(&info);
    EXPECT_EQ(info.cd_underflow_frames, 3u) << "enabled and pushed before, ring empty";
    EXPECT_EQ(info.cd_push_frames, 4u);
}

TEST_F(SpuTest, FullNegativeMixTimesNegativeMainVolumeSaturates)
{
    // dry mix of -32768 (CD -32767, a noise voice -1) with main volume
    // 0x4000 (effective -32768) gives 0x7FFF, not 32768
    spu_write(kMainL, 0x4000u);
    // With this CD volume the sample -32768 becomes -32767, since -32768 * 32767 >> 15 is exact.
    // The noise voice has to supply the missing -1 to reach the full negative mix.
    spu_write(0x1F801DB0u, 0x7FFFu);
    const std::vector<int16_t> f = cd_frames({-32768});
    spu_cd_audio_push(f.data(), 1);
    put_ram(0x1000, adpcm_block(0x0C, 0x02));
    spu_write(0x1F801D94u, 1u);
    spu_write(voice_reg(0, 0), 0x3FFFu);
    spu_write(voice_reg(0, 3), 0x1000u >> 3);
    spu_write(kKeyOn, 1u);
    // The envelope is set after the key-on because key-on puts the voice at the start of its
    // attack. Only one sample is rendered, so the voice must already stand at full level in
    // sustain.
    g.voices[0].env = 0x7FFF;
    g.voices[0].env_phase = spu::PH_SUSTAIN;
    spu::g.regs[5] = 0x1FC0u;
    // Read as a signed 16-bit level, 0xFFFF is -1. Shifting a negative product right rounds
    // towards minus infinity, so envelope and volume leave it at -1. The large timer below keeps
    // the noise from stepping before the one sample is taken.
    g.noise_lfsr = 0xFFFFu;
    g.noise_timer = 1 << 20;
    spu_write(kCtrl, 0x8001u);
    run_samples(1);
    std::vector<int16_t> out = pop_all();
    ASSERT_EQ(out.size(), 2u);
    // -32768 * -32768 >> 15 is 32768, one above the largest 16-bit value. Without the clamp it
    // would wrap to -32768 and turn the loudest positive sample into the loudest negative one.
    EXPECT_EQ(out[0], 0x7FFF);
}

TEST_F(SpuTest, CdRingOverflowAndOutputRingOverwrite)
{
    std::vector<int16_t> big(2 * 400000);
    // Each left sample carries its frame number modulo 32768, so the first frame read back tells
    // which part of the push survived.
    for (size_t i = 0; i < 400000; ++i) big[2 * i] = (int16_t)(i & 0x7FFF);
    spu_cd_audio_push(big.data(), 400000);
    SpuDebugInfo info;
    spu_debug_info(&info);
    EXPECT_EQ(info.cd_frames, SPU_CD_RING_FRAMES);
    EXPECT_EQ(info.cd_overflow_frames, 47200u);
    // A single push larger than the ring counts only the frames it keeps: 400,000 offered, 352,800
    // counted as pushed and 47,200 as overflow.
    EXPECT_EQ(info.cd_push_frames, SPU_CD_RING_FRAMES);
    // Enabling the SPU and rendering one sample drains the oldest remaining CD frame into the
    // capture buffer at address 0. That is frame 47200, whose marker is 47200 - 32768 = 14432.
    spu_write(kCtrl, 0x8000u);
    run_samples(1);
    EXPECT_EQ((int16_t)spu::ram_get16(0), (int16_t)(47200 & 0x7FFF)) << "the last 352,800 frames remain";

    // The reset also starts the counters from zero, which the overflow of 5 expected below depends
    // on.
    spu_cd_audio_reset();
    std::vector<int16_t> f(2 * 352795);
    spu_cd_audio_push(f.data(), 352795);
    std::vector<int16_t> ten(20, 5);
    // Each of the two pushes fits into the ring by itself; only their sum of 352,805 exceeds it,
    // by 5. All of these frames count as pushed, unlike in the single oversized push above.
    spu_cd_audio_push(ten.data(), 10);
    spu_debug_info(&info);
    EXPECT_EQ(info.cd_overflow_frames, 5u);
    EXPECT_EQ(info.cd_frames, SPU_CD_RING_FRAMES);
    // A null pointer or a count of zero leaves the counters as they were.
    spu_cd_audio_push(nullptr, 4);
    spu_cd_audio_push(ten.data(), 0);
    spu_debug_info(&info);
    EXPECT_EQ(info.cd_push_frames, 352805u);

    // 20,000 appended frames keep the newest 16,384
    spu_set_pcm_overlay([](int16_t* frames, uint32_t count) {
        // Numbers the frames through their left sample. The counter is static so that it runs on
        // from one block to the next, and 20,000 still fits into 16 bits.
        static int16_t n = 0;
        for (uint32_t i = 0; i < count; ++i) frames[2 * i] = n++;
    });
    spu_output_flush();
    run_samples(20000);
    EXPECT_EQ(spu_output_available(), SPU_OUT_RING_FRAMES);
    EXPECT_EQ(spu_output_overflow_drops(), 3616u);
    int16_t first[2];
    spu_output_pop(first, 1);
    EXPECT_EQ(first[0], 3616) << "the oldest frames were overwritten";
    // The return value is the number of frames left: one was popped and ten are dropped, so 11 are
    // missing from the full ring. Asking for more than the ring holds, as below, empties it and
    // returns 0.
    EXPECT_EQ(spu_output_drop(10), SPU_OUT_RING_FRAMES - 11);
    spu_output_flush();
    run_samples(3);
    EXPECT_EQ(spu_output_drop(5), 0u);
    EXPECT_EQ(spu_output_pop(first, 1), 0u);
}

class SpuReverbTest : public SpuTest {
protected:
    // Work area at 0x40000; one same-side reflection, one comb 8 bytes
    // behind it, all-pass stages without delay or gain.
    void configure()
    {
        // Delay-line addresses are in units of 8 bytes from the start of the work area, so 0x0100
        // stands for 0x40000 + 0x800. The position moves 2 bytes per reverb step. The comb at
        // 0x00FF, one unit earlier, therefore reads at step 4 what the reflection at 0x0100 wrote
        // at step 0.
        const struct {
            uint32_t addr;
            uint16_t value;
        } regs[] = {
            {0x1F801DA2u, 0x8000u}, {0x1F801DC4u, 0x7FFFu}, {0x1F801DC6u, 0x7FFFu},
            {0x1F801DD4u, 0x0100u}, {0x1F801DD8u, 0x00FFu}, {0x1F801DD6u, 0x0400u},
            {0x1F801DDAu, 0x0600u}, {0x1F801DDCu, 0x0600u}, {0x1F801DDEu, 0x0600u},
            {0x1F801DE0u, 0x0500u}, {0x1F801DE2u, 0x0500u}, {0x1F801DE4u, 0x0200u},
            {0x1F801DE6u, 0x0300u}, {0x1F801DE8u, 0x0600u}, {0x1F801DEAu, 0x0600u},
            {0x1F801DECu, 0x0600u}, {0x1F801DEEu, 0x0600u}, {0x1F801DF0u, 0x0500u},
            {0x1F801DF2u, 0x0500u}, {0x1F801DF4u, 0x0700u}, {0x1F801DF6u, 0x0710u},
            {0x1F801DF8u, 0x0720u}, {0x1F801DFAu, 0x0730u}, {0x1F801DFCu, 0x7FFFu},
            {0x1F801D84u, 0x7FFFu}, {kMainL, 0x3FFFu},      {0x1F801DB0u, 0x7FFFu},
        };
        for (const auto& r : regs) spu_write(r.addr, r.value);
    }
};

TEST_F(SpuReverbTest, ImpulseComesBackAfterTheCombDelay)
{
    configure();
    // Sixteen frames cover the 14 samples rendered, so the ring does not run dry during the
    // measurement.
    std::vector<int16_t> impulse = cd_frames(std::vector<int16_t>(16, 0));
    impulse[0] = 16384;
    spu_cd_audio_push(impulse.data(), 16);
    spu_write(kCtrl, 0x8085u);  // enabled, reverb writes, CD audio with reverb send
    run_samples(14);
    std::vector<int16_t> out = pop_all();
    ASSERT_EQ(out.size(), 28u);
    std::vector<int16_t> left;
    for (size_t i = 0; i < out.size(); i += 2) left.push_back(out[i]);
    // frame 0 is the dry impulse; reverb steps run on odd samples: the
    // reflection written at step 0 reaches the comb at step 4 (sample 9),
    // and the output volume's average spreads it over samples 9..11
    std::vector<int16_t> expect(14, 0);
    // 16384 becomes 16383 after the CD volume and 16382 after the main volume.
    expect[0] = (int16_t)((((16384 * 32767) >> 15) * 32766) >> 15);
    expect[9] = 4092;
    expect[10] = 8186;
    expect[11] = 4092;
    EXPECT_EQ(left, expect);
    // Index 19 is the right half of frame 9, the first frame in which the left side carries
    // reverb.
    EXPECT_EQ(out[19], 0) << "nothing reaches the right side";
    EXPECT_EQ((int16_t)spu::ram_get16(0x40000u + 0x100u * 8u), 8189) << "the reflection in the delay line";
}

TEST_F(SpuReverbTest, WithoutWriteEnableTheDelayLinesAreOnlyRead)
{
    configure();
    // values already in the comb and all-pass lines at the position of step 4
    spu::ram_put16(0x40000u + 0xFFu * 8u + 8u, 8189);
    spu::ram_put16(0x40000u + 0x700u * 8u + 8u, 8188);
    spu::ram_put16(0x40000u + 0x720u * 8u + 8u, 8188);
    std::vector<int16_t> impulse = cd_frames(std::vector<int16_t>(16, 0));
    impulse[0] = 16384;
    spu_cd_audio_push(impulse.data(), 16);
    // The interrupt register counts in units of 8 bytes. The address is the one the comb reads at
    // step 4, since 0xFF * 8 + 8 equals 0x100 * 8.
    spu_write(kIrqAddr, (0x40000u + 0x100u * 8u) >> 3);
    spu_write(kCtrl, 0x8045u);  // no reverb writes; interrupts on
    run_samples(14);
    std::vector<int16_t> out = pop_all();
    // The left sample of frame 10 has the same value as in the previous test, so the output
    // depends on what the lines contain and not on who wrote it.
    EXPECT_EQ(out[2 * 10], 8186) << "the output follows the delay line";
    EXPECT_EQ((int16_t)spu::ram_get16(0x40000u + 0x200u * 8u), 0) << "the cross reflection is never written";
    // This is where step 0 would write its all-pass value. The number planted above sits 8 bytes
    // further on, so a stray write is not hidden by it.
    EXPECT_EQ((int16_t)spu::ram_get16(0x40000u + 0x700u * 8u), 0);
    EXPECT_TRUE(spu_irq_pending()) << "reverb reads are checked against the interrupt address";
}

TEST(SpuReverbUnheard, ReadsStillRaiseTheInterruptAndThePositionMoves)
{
    struct Case { const char* what; uint16_t out_r; uint16_t ctrl; int16_t rev_out_r; bool irq; };
    // The first two cases have both output volumes at zero and differ only in control bit 6, which
    // arms the interrupt. In the third, 0x4000 * 0x7FFF >> 15 gives the expected 0x3FFF.
    for (const Case c : {Case{"silent, no interrupt", 0, 0x8000u, 0, false},
                         Case{"silent, interrupt armed at the position", 0, 0x8040u, 0, true},
                         Case{"heard on the right", 0x7FFFu, 0x8000u, 0x3FFF, false}}) {
        SCOPED_TRACE(c.what);
        psx_cycle_count = 0;
        spu_init();
        // The interrupt status lives outside the SPU state and is cleared by hand, so that one
        // case cannot pass on the interrupt of the case before it.
        i_stat = 0;
        spu_write(0x1F801DA2u, 0x8000u);  // work area at 0x40000
        spu_write(0x1F801D86u, c.out_r);
        spu_write(0x1F801DA4u, 0x40000u >> 3);
        spu_write(0x1F801DAAu, c.ctrl);
        // No delay-line register is written here, so the offsets are zero and the reads fall on
        // the current position, which starts at the base.
        spu::ram_put16(0x40000u, 0x4000u);  // every line reads the position
        spu::reverb_step(0, 0, false);
        EXPECT_EQ(spu::g.rev_out_r, c.rev_out_r);
        EXPECT_EQ((i_stat >> PSX_IRQ_SPU) & 1u, c.irq ? 1u : 0u);
        spu::reverb_step(0, 0, false);
        spu::reverb_step(0, 0, false);
        // Three steps in total, 2 bytes each, move the position whether or not the result can be
        // heard.
        EXPECT_EQ(spu::g.rev_cur, 0x40006u);
    }
}

TEST(SpuReverbAddressing, WorkAreaWrapsAndCurrentPositionFoldsToBase)
{
    psx_cycle_count = 0;
    spu_init();
    spu_write(0x1F801DA2u, 0xFFFFu);  // 8-byte work area at 0x7FFF8
    // The area has room for four halfwords, 0x7FFF8 to 0x7FFFE. Three steps reach the last one,
    // and the fourth has to come back to the base.
    for (int i = 0; i < 3; ++i) spu::reverb_step(0, 0, true);
    EXPECT_EQ(spu::g.rev_cur, 0x7FFF8u + 6u);
    spu::reverb_step(0, 0, true);
    EXPECT_EQ(spu::g.rev_cur, 0x7FFF8u) << "0x7FFFE + 2 wraps to 0, below the base";
    spu_write(0x1F801DA2u, 0x0000u);  // whole RAM
    // Set directly to the last halfword to avoid stepping through half a megabyte. With the base
    // at 0, the plain wrap already lands on the base.
    spu::g.rev_cur = 0x7FFFEu;
    spu::reverb_step(0, 0, true);
    EXPECT_EQ(spu::g.rev_cur, 0u);
}

}  // namespace

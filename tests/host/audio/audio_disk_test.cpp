// The real audio path without a guest, headless: a sound-processor voice
// plays a looping ADPCM tone for one guest second, paced to the wall clock;
// the frame audio step pumps it into the ring and SDL's disk driver writes
// what the device pulled. The file holds exactly the frames pulled, and the
// tone reaches it at its level.
#include "audio_host_support.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "host/frame/frame_pacing.h"

namespace {

using namespace audio_test;

class HeadlessAudioTest : public HostAudioTest {
protected:
    int buffer_ms() const override { return 50; }
};

void tone_voice()
{
    // one block that loops on itself: filter 0, shift 0, a square wave of
    // +-28672 over four source samples
    spu_write(0x1F801DA6u, 0x1000u >> 3);
    spu_write(0x1F801DA8u, 0x0700u);
    for (int i = 0; i < 7; ++i) spu_write(0x1F801DA8u, 0x7799u);
    spu_write(0x1F801C00u, 0x3FFFu);
    spu_write(0x1F801C02u, 0x3FFFu);
    spu_write(0x1F801C04u, 0x0400u);    // a quarter source sample per output sample
    spu_write(0x1F801C06u, 0x1000u >> 3);
    spu_write(0x1F801C08u, 0x00FFu);    // fastest attack, held
    spu_write(0x1F801C0Au, 0x1FC0u);
    spu_write(0x1F801DAAu, 0x8000u);
    spu_write(0x1F801D88u, 1u);
}

TEST_F(HeadlessAudioTest, OneGuestSecondOfToneReachesTheDiskFile)
{
    ASSERT_STREQ(psx_sdl_audio_driver(), "disk");
    tone_voice();
    psx_sdl_audio_set_paused(sdl_audio_device, 0);
    const RabRing* ring = sdl_audio_ring();
    const uint64_t pushed0 = ring->stats.frames_pushed;
    FramePacer pacer = {0};
    for (int f = 0; f < 60; ++f) {
        psx_cycle_count += PSX_CYCLES_PER_SECOND / 60;
        sdl_audio_update(0, 0, 0);
        frame_pacer_wait(&pacer, 1000.0 / 60.0);
    }
    EXPECT_EQ(ring->stats.frames_pushed - pushed0, 44100u) << "one guest second of frames";
    // let the device drain the ring, then close
    for (int i = 0; i < 200 && rab_fill_ms(ring) > 1.0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    psx_sdl_audio_lock(sdl_audio_device);
    const RabStats st = ring->stats;
    psx_sdl_audio_unlock(sdl_audio_device);
    EXPECT_EQ(st.overrun_frames, 0u);
    sdl_audio_close_output();

    std::ifstream f(dir_.str("out.raw"), std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(f)), {});
    ASSERT_EQ(bytes.size() % 4, 0u);
    const uint64_t frames = bytes.size() / 4;
    EXPECT_GE(frames, st.frames_pulled) << "every frame the device pulled was written";
    EXPECT_LE(frames, st.frames_pulled + 4096) << "plus the few buffers in flight until the close";
    const int16_t* s = reinterpret_cast<const int16_t*>(bytes.data());
    uint64_t audible = 0;
    int peak = 0;
    for (uint64_t i = 0; i < 2 * frames; ++i) {
        const int m = s[i] < 0 ? -s[i] : s[i];
        if (m > 256) ++audible;
        if (m > peak) peak = m;
    }
    EXPECT_GE(audible / 2, 40000u) << "the tone plays for about a second";
    EXPECT_GT(peak, 8000);
}

}  // namespace

// A host audio path on SDL's disk driver writing into a scratch folder,
// with the sound processor fed a steady CD-audio level so every output
// frame is known: CD 10000 at volume 0x7FFF and main volume 0x3FFF give
// 9998 on both channels. The device starts paused, so the ring holds what
// the pump pushed until a test lets the callback run.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

#include "devices/spu/spu.h"
#include "host/input/host_port_neighbours.h"
#include "host/audio/audio_output.h"
#include "host/audio/frame_audio_step.h"
#include "host/menu/host_menu_neighbours.h"
#include "host/drive/host_drive_neighbours.h"
#include "platform/psx_sdl_audio.h"
#include "psx_guest_clock.h"
#include "support/temp_dir.h"

namespace audio_test {

constexpr int16_t kLevel = 9998;

inline int s_volume = 100;
inline int volume() { return s_volume; }

class HostAudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", dir_.str("out.raw").c_str(), 1);
        s_volume = 100;
        port_ = *host_port_neighbours_neutral();
        host_port_neighbours_set(&port_);
        menu_ = *host_menu_neighbours_neutral();
        menu_.volume_get = volume;
        host_menu_neighbours_set(&menu_);
        psx_cycle_count = 0;
        spu_init();
        spu_catch_up();
        spu_write(0x1F801D80u, 0x3FFFu);
        spu_write(0x1F801D82u, 0x3FFFu);
        spu_write(0x1F801DB0u, 0x7FFFu);
        spu_write(0x1F801DB2u, 0x7FFFu);
        spu_write(0x1F801DAAu, 0x8001u);
        ASSERT_EQ(sdl_audio_open_output(buffer_ms()), 1) << "the disk driver opens a device";
        psx_sdl_audio_set_paused(sdl_audio_device, 1);
        sdl_audio_update_reset();
    }
    void TearDown() override
    {
        sdl_audio_close_output();
        host_port_neighbours_reset();
        host_menu_neighbours_reset();
        host_drive_neighbours_reset();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }
    virtual int buffer_ms() const { return 30; }

    // n guest output samples of the steady CD level, rendered now
    void produce(uint32_t n)
    {
        std::vector<int16_t> f(2 * n, 10000);
        spu_cd_audio_push(f.data(), (int32_t)n);
        psx_cycle_count += (uint64_t)n * SPU_CYCLES_PER_SAMPLE;
    }
    // left sample of the k-th frame ever pushed into the ring
    int16_t ring_left(uint64_t k) const
    {
        const RabRing* r = sdl_audio_ring();
        return (int16_t)(r->buffer[(k % r->capacity) * 2] * 32768.0f);
    }
    uint64_t ring_pushed() const { return sdl_audio_ring()->stats.frames_pushed; }

    psxtest::TempDir dir_{"psx_audio"};
    HostPortNeighbours port_;
    HostMenuNeighbours menu_;
    HostDriveNeighbours drive_ = *host_drive_neighbours_neutral();
};

}  // namespace audio_test

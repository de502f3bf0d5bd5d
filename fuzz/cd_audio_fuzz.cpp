// XA-ADPCM and CD audio sectors through the drive: any bytes become the
// subheader and body of Mode 2 sectors on a small disc (behind a sync and
// header the drive accepts) and the samples of its audio track; the drive
// then streams them as a guest would ask for it (Setmode, Setfilter, the
// volume matrix, ReadS; then Play) into the sound processor's CD input.
//
// Input: mode, filter file, filter channel, the four volume matrix bytes,
// the sector counts (low nibble XA, high nibble audio), a mute flag, then
// the sector bytes, tiled as far as the sectors reach.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/dma.h"
#include "core/interrupts.h"
#include "core/timers.h"
#include "devices/cdrom/cdrom.h"
#include "devices/spu/spu.h"
#include "devices/spu/spu_internal.h"
#include "fuzz_scratch.h"
#include "host/startup/psx_runtime.h"
#include "psx_cpu_state.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_timing.h"

namespace {

constexpr uint32_t kHeader = 9;
constexpr uint32_t kSectorPeriod = 451584;  // single speed

uint8_t bcd(uint32_t v) { return uint8_t((v / 10) << 4 | v % 10); }

void machine_once()
{
    static CPUState ctx;
    static const bool ready = [] {
        psx_runtime_install();
        psx_cpu_state_reset(&ctx);
        psx_irq_set_cause_ptr(&ctx.cop0[PSX_COP0_CAUSE]);
        memory_set_sr_ptr(&ctx.cop0[PSX_COP0_SR]);
        memory_init("/dev/zero");
        psx_cycles_reset_for_boot();
        interrupts_init();
        dma_init();
        timers_init();
        return true;
    }();
    (void)ready;
}

void reg(uint32_t r, uint8_t v) { cdrom_write(0x1F801800u + r, v); }

void command(uint8_t cmd, std::initializer_list<uint8_t> params = {})
{
    reg(0, 0);
    for (uint8_t p : params) reg(2, p);
    reg(1, cmd);
}

// Runs the clock, acknowledging every interrupt the drive raises and
// draining the CD input as the sound processor would.
void run(uint64_t cycles)
{
    int16_t l, r;
    for (uint64_t ran = 0; ran < cycles; ran += 4096) {
        psx_advance_cycles(4096);
        reg(0, 1);
        if (cdrom_read(0x1F801803u) & 7) {
            while (cdrom_read(0x1F801800u) & 0x20) cdrom_read(0x1F801801u);
            reg(3, 0x07);
        }
        while (spu::cd_ring_pop(l, r)) {
        }
    }
}

// `count` sectors of 2352 bytes: `head` bytes per sector set here, the rest
// taken from `body` in turn.
std::vector<uint8_t> tiled(const uint8_t* body, size_t size, uint32_t count, size_t head, size_t* at)
{
    std::vector<uint8_t> out(size_t(count) * 2352, 0);
    for (uint32_t s = 0; s < count; ++s)
        for (size_t i = head; i < 2352 && size; ++i) {
            out[size_t(s) * 2352 + i] = body[*at % size];
            ++*at;
        }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzScratch scratch("cd_audio_fuzz");
    machine_once();
    if (size < kHeader) return 0;
    const uint8_t mode = data[0], file = data[1], channel = data[2];
    const uint32_t xa_sectors = 1 + (data[7] & 3), audio_sectors = 1 + ((data[7] >> 4) & 3);
    const bool mute = data[8] & 1;
    const uint8_t* body = data + kHeader;
    const size_t body_size = size - kHeader;

    size_t at = 0;
    std::vector<uint8_t> xa = tiled(body, body_size, xa_sectors, 16, &at);
    for (uint32_t s = 0; s < xa_sectors; ++s) {
        uint8_t* p = &xa[size_t(s) * 2352];
        memset(p + 1, 0xFF, 10);
        const uint32_t a = s + 150;
        p[12] = bcd(a / 4500), p[13] = bcd(a / 75 % 60), p[14] = bcd(a % 75), p[15] = 2;
    }
    const std::vector<uint8_t> audio = tiled(body, body_size, audio_sectors, 0, &at);
    scratch.write("xa.bin", xa.data(), xa.size());
    scratch.write("audio.bin", audio.data(), audio.size());
    const std::string cue = "FILE \"xa.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n"
                            "FILE \"audio.bin\" BINARY\n TRACK 02 AUDIO\n  INDEX 01 00:00:00\n";
    const std::string path =
        scratch.write("disc.cue", reinterpret_cast<const uint8_t*>(cue.data()), cue.size()).string();

    spu_init();
    cdrom_init(path.c_str());
    if (!cdrom_has_disc()) abort();
    // the volume matrix, applied
    reg(0, 2);
    reg(2, data[3]);
    reg(3, data[4]);
    reg(0, 3);
    reg(1, data[5]);
    reg(2, data[6]);
    reg(3, 0x20);
    command(mute ? 0x0B : 0x0C);
    run(8192);

    // XA: real-time audio sectors read with ReadS, in the mode and filter given
    command(0x0E, {uint8_t(mode | 0x40)});
    run(8192);
    command(0x0D, {file, channel});
    run(8192);
    command(0x02, {0x00, 0x02, 0x00});
    run(8192);
    command(0x1B);
    run(uint64_t(xa_sectors + 3) * kSectorPeriod);
    command(0x09);
    run(4 * kSectorPeriod);

    // CD audio: the second track played with the mode's report and pause bits
    command(0x0E, {uint8_t(mode & 0x06)});
    run(8192);
    command(0x03, {0x02});
    run(uint64_t(audio_sectors + 2) * kSectorPeriod);
    command(0x09);
    run(4 * kSectorPeriod);
    return 0;
}

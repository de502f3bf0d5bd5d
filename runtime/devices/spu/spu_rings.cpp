// The SPU's boundaries: DMA channel 4 words, the CD-audio input ring that
// the drive pushes into, and the output ring that the host pump drains.
// Frames are interleaved signed 16-bit L, R at 44.1 kHz.
#include <string.h>

#include "psx_guest_clock.h"
#include "devices/spu/spu_internal.h"

namespace spu {

namespace {

// Interleaved samples, so frame i sits at elements 2*i and 2*i+1. The positions below count
// frames, not samples.
int16_t s_cd_ring[SPU_CD_RING_FRAMES * 2];
// Read and write positions are equal both when the ring is empty and when it is full. Only
// s_cd_frame_count tells the two apart, so all three must change together.
uint32_t s_cd_read_pos, s_cd_write_pos, s_cd_frame_count;
uint64_t s_cd_push_frames, s_cd_overflow_frames, s_cd_underflow_frames;

int16_t s_out[SPU_OUT_RING_FRAMES * 2];
uint32_t s_out_head, s_out_count;
uint64_t s_out_drops;

// Masking replaces the modulo only while SPU_OUT_RING_FRAMES is a power of two. The CD ring wraps
// by comparison and has no such rule.
constexpr uint32_t kOutMask = SPU_OUT_RING_FRAMES - 1;

}  // namespace

bool cd_ring_pop(int16_t& l, int16_t& r)
{
    // On an empty ring l and r keep their old values and no underflow is counted here;
    // cd_underflow_frames() hands out a reference so that a caller can count it.
    if (s_cd_frame_count == 0) return false;
    l = s_cd_ring[2 * s_cd_read_pos];
    r = s_cd_ring[2 * s_cd_read_pos + 1];
    if (++s_cd_read_pos == SPU_CD_RING_FRAMES) s_cd_read_pos = 0;
    --s_cd_frame_count;
    return true;
}

uint32_t cd_ring_frames() { return s_cd_frame_count; }
uint64_t cd_push_frames() { return s_cd_push_frames; }
uint64_t cd_overflow_frames() { return s_cd_overflow_frames; }
uint64_t& cd_underflow_frames() { return s_cd_underflow_frames; }

void output_append(const int16_t* frames, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        // While there is room, the slot is the one after the newest frame: with 8 slots, head 6
        // and count 3 it is 9 & 7 = 1. When full, that slot would be the head itself, so the
        // oldest frame is overwritten, the head moves on and the count stays.
        uint32_t slot;
        if (s_out_count < SPU_OUT_RING_FRAMES) {
            slot = (s_out_head + s_out_count++) & kOutMask;
        } else {
            slot = s_out_head;
            s_out_head = (s_out_head + 1) & kOutMask;
            ++s_out_drops;
        }
        s_out[2 * slot] = frames[2 * i];
        s_out[2 * slot + 1] = frames[2 * i + 1];
    }
}

void rings_reset()
{
    // Unlike spu_output_flush, this also clears the drop counter. The CD ring has its own reset.
    s_out_head = s_out_count = 0;
    s_out_drops = 0;
}

}  // namespace spu

using namespace spu;

extern "C" {

// A word whose second half lies past the end of sound RAM wraps to its
// start, as the halfword transfers do.
void spu_dma_write(uint32_t word)
{
    // Samples due before this transfer are rendered first, so that they don't see the new word.
    // The interrupt check covers all 4 bytes at the address before it advances.
    spu_catch_up();
    irq_check(g.transfer_addr, 4);
    ram_put16(g.transfer_addr, (uint16_t)word);
    ram_put16(g.transfer_addr + 2u, (uint16_t)(word >> 16));
    g.transfer_addr = (g.transfer_addr + 4u) & kRamMask;
}

uint32_t spu_dma_read(void)
{
    spu_catch_up();
    irq_check(g.transfer_addr, 4);
    const uint32_t w = (uint32_t)ram_get16(g.transfer_addr) | ((uint32_t)ram_get16(g.transfer_addr + 2u) << 16);
    g.transfer_addr = (g.transfer_addr + 4u) & kRamMask;
    return w;
}

int spu_dma_ready(void) { return 1; }

void spu_cd_audio_push(const int16_t* frames, int32_t n)
{
    spu_catch_up();
    // Tested after the catch-up, so even an empty push brings the mixer up to date.
    if (!frames || n <= 0) return;
    uint32_t count = (uint32_t)n;
    // A push larger than the ring keeps just its newest frames: 10 too many means the first 10 are
    // skipped and counted as overflow. This also bounds count for the step below.
    if (count > SPU_CD_RING_FRAMES) {
        s_cd_overflow_frames += count - SPU_CD_RING_FRAMES;
        frames += 2u * (count - SPU_CD_RING_FRAMES);
        count = SPU_CD_RING_FRAMES;
    }
    // Makes room by discarding the oldest queued frames. The read position moves by the same
    // excess as the count drops, so that it plus the count still leads to the write position.
    if (s_cd_frame_count + count > SPU_CD_RING_FRAMES) {
        const uint32_t excess = s_cd_frame_count + count - SPU_CD_RING_FRAMES;
        s_cd_overflow_frames += excess;
        s_cd_read_pos = (s_cd_read_pos + excess) % SPU_CD_RING_FRAMES;
        s_cd_frame_count -= excess;
    }
    for (uint32_t i = 0; i < count; ++i) {
        s_cd_ring[2 * s_cd_write_pos] = frames[2 * i];
        s_cd_ring[2 * s_cd_write_pos + 1] = frames[2 * i + 1];
        if (++s_cd_write_pos == SPU_CD_RING_FRAMES) s_cd_write_pos = 0;
    }
    s_cd_frame_count += count;
    // Counts stored frames, not those trimmed off the front of an oversized push. The shadow's
    // cd_bypass subtracts the queued frames from this total, so frames discarded from the ring
    // look consumed to it.
    s_cd_push_frames += count;
    audio_trace_pcm(AUDIO_TAP_CD_IN, frames, (int32_t)count);
    audio_trace_event(AUDIO_EV_CD_PUSH, (uint32_t)psx_get_cycle_count(), s_cd_frame_count);
}

void spu_cd_audio_reset(void)
{
    memset(s_cd_ring, 0, sizeof s_cd_ring);
    s_cd_read_pos = s_cd_write_pos = s_cd_frame_count = 0;
    s_cd_push_frames = s_cd_overflow_frames = s_cd_underflow_frames = 0;
}

// Depends on the current fill: 3 queued frames need 4 + 12 = 16 bytes. Nothing may enter or leave
// the ring between this call and the write.
size_t spu_cd_snapshot_bytes(void) { return 4u + 4u * (size_t)s_cd_frame_count; }

void spu_cd_snapshot_write(uint8_t* buffer)
{
    if (!buffer) return;
    const uint32_t n = s_cd_frame_count;
    for (int i = 0; i < 4; ++i) *buffer++ = (uint8_t)(n >> (8 * i));
    // Walks a copy of the read position, oldest frame first, so taking a snapshot consumes
    // nothing.
    uint32_t pos = s_cd_read_pos;
    for (uint32_t i = 0; i < n; ++i) {
        for (int c = 0; c < 2; ++c) {
            const uint16_t s = (uint16_t)s_cd_ring[2 * pos + c];
            *buffer++ = (uint8_t)s;
            *buffer++ = (uint8_t)(s >> 8);
        }
        if (++pos == SPU_CD_RING_FRAMES) pos = 0;
    }
}

// The counters are left alone: they count what the drive pushed, not what
// the ring holds.
int spu_cd_snapshot_validate(const uint8_t* data, size_t length)
{
    if (!data || length < 4) return 0;
    const uint32_t n = (uint32_t)data[0] | ((uint32_t)data[1] << 8) | ((uint32_t)data[2] << 16) |
                       ((uint32_t)data[3] << 24);
    // The bound on n protects the ring from the unpacking loop; the exact length rules out both
    // truncated and trailing data.
    return n <= SPU_CD_RING_FRAMES && length == 4u + 4u * (size_t)n;
}

int spu_cd_snapshot_read(const uint8_t* data, size_t length)
{
    if (!spu_cd_snapshot_validate(data, length)) return 0;
    const uint32_t n = (uint32_t)data[0] | ((uint32_t)data[1] << 8) | ((uint32_t)data[2] << 16) |
                       ((uint32_t)data[3] << 24);
    const uint8_t* p = data + 4;
    for (uint32_t i = 0; i < 2u * n; ++i, p += 2) s_cd_ring[i] = (int16_t)(uint16_t)(p[0] | (p[1] << 8));
    // The frames were unpacked from slot 0, wherever they lay when saved. A full ring gives n %
    // SPU_CD_RING_FRAMES = 0, equal to the read position, and the count marks it as full.
    s_cd_read_pos = 0;
    s_cd_frame_count = n;
    s_cd_write_pos = n % SPU_CD_RING_FRAMES;
    return 1;
}

uint32_t spu_output_available(void) { return s_out_count; }

uint32_t spu_output_pop(int16_t* dst, uint32_t n)
{
    if (!dst) return 0;
    // May deliver fewer frames than asked; the rest of dst is left untouched, so the caller must
    // use the returned count.
    const uint32_t k = n < s_out_count ? n : s_out_count;
    for (uint32_t i = 0; i < k; ++i) {
        const uint32_t slot = (s_out_head + i) & kOutMask;
        dst[2 * i] = s_out[2 * slot];
        dst[2 * i + 1] = s_out[2 * slot + 1];
    }
    s_out_head = (s_out_head + k) & kOutMask;
    s_out_count -= k;
    return k;
}

uint32_t spu_output_drop(uint32_t n)
{
    const uint32_t k = n < s_out_count ? n : s_out_count;
    s_out_head = (s_out_head + k) & kOutMask;
    s_out_count -= k;
    // Returns the frames still queued, not those dropped: with 100 queued, dropping 30 returns 70.
    return s_out_count;
}

void spu_output_flush(void) { s_out_head = s_out_count = 0; }

uint64_t spu_output_overflow_drops(void) { return s_out_drops; }

}  // extern "C"

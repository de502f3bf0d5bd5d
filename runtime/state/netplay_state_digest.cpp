// Machine digests over the live state: device records serialised into
// scratch buffers that only grow, memory regions hashed in place.
#include "state/netplay_state_digest.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/psx_switches.h"
#include "core/crc32.h"
#include "core/dirty_ram.h"
#include "core/dma.h"
#include "core/interrupts.h"
#include "core/timers.h"
#include "devices/cdrom/cdrom.h"
#include "devices/mdec/mdec.h"
#include "devices/sio/sio_snapshot.h"
#include "devices/spu/spu.h"
#include "gpu/gpu_core.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_timing.h"
#include "state/state_neighbours.h"

namespace {

// Computes CRC-32 digests of the machine so that two runs can be compared piece by piece or as a
// whole. Devices write a snapshot record into a reusable scratch buffer, which is hashed at once;
// RAM, scratchpad, SPU RAM and VRAM are hashed where they lie. Combined digests are CRCs over the
// part digests in a fixed order, so changing that order or adding a part changes the result. The
// scratch buffers are static and shared between calls, so calls must not overlap.
struct Scratch {
    uint8_t* data;
    size_t size;
};

// s_shared serves the SPU, MDEC and DMA records in turn. That works because each one is reduced to
// its CRC before the next is written.
Scratch s_cdrom, s_gpu, s_sio, s_sio_parts, s_shared;

// Grows the buffer to n bytes; null when it cannot.
uint8_t* grow(Scratch& s, size_t n)
{
    if (n > s.size) {
        uint8_t* g = (uint8_t*)realloc(s.data, n);
        // A failed realloc leaves the old block valid, so data and size stay as they were.
        if (!g)
            return nullptr;
        s.data = g;
        s.size = n;
    }
    return s.data;
}

uint32_t crc_of(const void* data, size_t n) { return crc32_compute(data, n); }

// Takes at most 8 words, the size of b. Writing the low byte first makes the result independent of
// the host's byte order: 0x11223344 is hashed as 44 33 22 11.
uint32_t crc_words(const uint32_t* words, size_t count)
{
    uint8_t b[32];
    for (size_t i = 0; i < count; ++i)
        for (int k = 0; k < 4; ++k)
            b[4 * i + k] = (uint8_t)(words[i] >> (8 * k));
    return crc32_compute(b, 4 * count);
}

// Returns 0 both for an empty record and for a buffer that could not grow, so a 0 does not tell
// the two apart.
template <class SizeFn, class WriteFn> uint32_t record_crc(Scratch& s, SizeFn size_of, WriteFn fill)
{
    const size_t n = (size_t)size_of();
    if (n == 0)
        return 0;
    uint8_t* buf = grow(s, n);
    if (!buf)
        return 0;
    fill(buf);
    return crc_of(buf, n);
}

// PSX_RB_SPU_DIG_REGS_ONLY, exactly "1"; said once, on the first SPU digest.
bool spu_digest_regs_only()
{
    static int cached = -1;
    if (cached < 0) {
        const char* v = psx_switch_text(PSX_SW_RB_SPU_DIG_REGS_ONLY);
        cached = v && strcmp(v, "1") == 0;
        if (cached)
            fputs("kelvanite: rb SPU digest REGS-ONLY (PSX_RB_SPU_DIG_REGS_ONLY=1 \xe2\x80\x94 skip SPU RAM in spu/aux)\n",
                  stderr);
    }
    return cached == 1;
}

// Sets out only when a record was written; a return of 0 leaves it untouched.
uint32_t sio_record(uint8_t** out)
{
    const uint32_t n = sio_snapshot_bytes();
    uint8_t* buf = n ? grow(s_sio, n) : nullptr;
    if (!buf)
        return 0;
    sio_snapshot_write(buf);
    *out = buf;
    return n;
}

// The last end must equal the record size, and the others must not decrease or pass it. For n =
// 60, ends of 10, 20, 20, 50, 60 pass, while a second end of 5 fails. This keeps the section
// lengths computed from them from wrapping.
bool sio_ends_consistent(const uint32_t ends[5], uint32_t n)
{
    if (ends[4] != n)
        return false;
    uint32_t prev = 0;
    for (int k = 0; k < 4; ++k) {
        if (ends[k] < prev || ends[k] > n)
            return false;
        prev = ends[k];
    }
    return true;
}

} // namespace

extern "C" {

void netplay_core_digest_parts(const CPUState* cpu, NetplayCoreParts* out)
{
    NetplayCoreParts p{};
    if (cpu) {
        // Each running CRC starts from all ones and is inverted at the end; the parts are chained
        // through crc32_update without joining them in a buffer.
        uint32_t c = 0xFFFFFFFFu;
        c = crc32_update(c, cpu->gpr, sizeof cpu->gpr);
        const uint32_t mid[6] = {cpu->pc, cpu->hi, cpu->lo, cpu->cop0[12], cpu->cop0[13], cpu->cop0[14]};
        // Registers are hashed as they lie in memory, so unlike crc_words this depends on the
        // host's byte order.
        c = crc32_update(c, mid, sizeof mid);
        c = crc32_update(c, cpu->gte_data, sizeof cpu->gte_data);
        c = crc32_update(c, cpu->gte_ctrl, sizeof cpu->gte_ctrl);
        p.cpu = ~c;

        const uint64_t cycles = psx_cycle_count;
        const uint32_t irq[3] = {i_stat, i_mask, interrupts_get_cycles_since_vblank()};
        c = crc32_update(0xFFFFFFFFu, &cycles, sizeof cycles);
        c = crc32_update(c, irq, sizeof irq);
        c = crc32_update(c, g_psx_icache_tv, sizeof g_psx_icache_tv);
        p.clk = ~c;

        uint16_t counters[3], targets[3];
        uint32_t modes[3], toggles[3], fracs[3];
        timers_get_snapshot(counters, modes, targets, toggles, fracs);
        c = crc32_update(0xFFFFFFFFu, counters, sizeof counters);
        c = crc32_update(c, modes, sizeof modes);
        c = crc32_update(c, targets, sizeof targets);
        c = crc32_update(c, toggles, sizeof toggles);
        c = crc32_update(c, fracs, sizeof fracs);
        p.tim = ~c;

        const uint8_t* ram = memory_get_ram_ptr();
        p.ram = ram ? crc_of(ram, memory_get_ram_bytes()) : 0;

        const uint32_t words = dirty_ram_get_bitmap_word_count();
        // Without bitmap words the part keeps its initial 0.
        if (words) {
            c = 0xFFFFFFFFu;
            for (uint32_t k = 0; k < words; ++k) {
                const uint32_t w = dirty_ram_get_bitmap_word(k);
                c = crc32_update(c, &w, 4);
            }
            p.dirty = ~c;
        }

        // The mod word enters the core digest only when a mod supplies one. The CRC then covers 24
        // bytes instead of 20, so a mod digest of 0 is not the same as having none.
        const bool has_mod = g_psx_state_nb->mod_netplay_has_state_digest() != 0;
        p.mod = has_mod ? g_psx_state_nb->mod_netplay_state_digest() : 0;
        const uint32_t five[6] = {p.cpu, p.clk, p.tim, p.ram, p.dirty, p.mod};
        p.core = crc_words(five, has_mod ? 6 : 5);
    }
    // A null cpu stores all zeros here.
    if (out)
        *out = p;
}

uint32_t netplay_core_digest(const CPUState* cpu)
{
    if (!cpu)
        return 0;
    NetplayCoreParts p;
    netplay_core_digest_parts(cpu, &p);
    return p.core;
}

uint32_t netplay_cdrom_digest(void)
{
    return record_crc(s_cdrom, cdrom_snapshot_bytes, [](uint8_t* b) { cdrom_snapshot_write(b); });
}

uint32_t netplay_av_digest(void)
{
    uint32_t c = 0xFFFFFFFFu;
    const size_t n = gpu_snapshot_bytes();
    uint8_t* buf = n ? grow(s_gpu, n) : nullptr;
    if (buf) {
        gpu_snapshot_write(buf);
        // Blanks the last 12 bytes of the record, so a difference there does not change the
        // digest.
        if (n >= 12)
            memset(buf + n - 12, 0, 12);
        c = crc32_update(c, buf, n);
    }
    const uint16_t* vram = gpu_get_vram();
    // 1024 x 512 pixels of two bytes make 1048576. If both the record and VRAM are unavailable,
    // the final inversion gives 0.
    if (vram)
        c = crc32_update(c, vram, 1048576u);
    return ~c;
}

uint32_t netplay_spu_regs_digest(void)
{
    return record_crc(s_shared, spu_snapshot_bytes, [](uint8_t* b) { spu_snapshot_write(b); });
}

uint32_t netplay_spu_digest(void)
{
    // The record's CRC goes in first as four bytes, so the digest still covers the record when SPU
    // RAM is skipped or unavailable.
    const uint32_t regs = netplay_spu_regs_digest();
    uint32_t c = crc32_update(0xFFFFFFFFu, &regs, 4);
    const uint8_t* ram = spu_get_ram_ptr();
    if (!spu_digest_regs_only() && ram)
        c = crc32_update(c, ram, spu_get_ram_bytes());
    return ~c;
}

uint32_t netplay_mdec_digest(void)
{
    return record_crc(s_shared, mdec_snapshot_bytes, [](uint8_t* b) { mdec_snapshot_write(b); });
}

uint32_t netplay_aux_digest(void)
{
    // Braced initialisers run left to right, so the SPU record is already hashed when the MDEC
    // record overwrites s_shared.
    const uint32_t v[2] = {netplay_spu_digest(), netplay_mdec_digest()};
    return crc_words(v, 2);
}

uint32_t netplay_spad_digest(void)
{
    const uint8_t* spad = memory_get_scratchpad_ptr();
    return spad ? crc_of(spad, PSX_SCRATCHPAD_BYTES) : 0;
}

uint32_t netplay_dma_digest(void)
{
    return record_crc(s_shared, dma_snapshot_bytes, [](uint8_t* b) { dma_snapshot_write(b); });
}

uint32_t netplay_sio_digest(void)
{
    uint8_t* rec = nullptr;
    const uint32_t n = sio_record(&rec);
    if (!n)
        return 0;
    uint32_t ends[5];
    sio_snapshot_section_ends(ends);
    // When the ends fit the record, the last section is left out: with ends[3] = 50 and n = 60 the
    // first 50 bytes are hashed. Otherwise the whole record counts.
    if (ends[4] == n && ends[3] <= n)
        return crc_of(rec, ends[3]);
    return crc_of(rec, n);
}

// The return value is the record size, even when the parts could not be computed; those then stay
// zero.
uint32_t netplay_sio_digest_parts(NetplaySioParts* out)
{
    const uint32_t n = sio_snapshot_bytes();
    if (!out)
        return n;
    memset(out, 0, sizeof *out);
    uint8_t* rec = n ? grow(s_sio_parts, n) : nullptr;
    if (!rec)
        return n;
    sio_snapshot_write(rec);
    uint32_t ends[5];
    sio_snapshot_section_ends(ends);
    if (!sio_ends_consistent(ends, n))
        return n;
    uint32_t from = 0;
    // Each part runs from the previous end to its own, so two equal ends give an empty part.
    for (int k = 0; k < 5; ++k) {
        out->part[k] = crc_of(rec + from, ends[k] - from);
        from = ends[k];
    }
    return n;
}

uint32_t netplay_baseline_ext_digest(void)
{
    const uint32_t v[5] = {netplay_aux_digest(), netplay_cdrom_digest(), netplay_spad_digest(), netplay_dma_digest(),
                           netplay_sio_digest()};
    return crc_words(v, 5);
}

uint32_t netplay_master_digest(const CPUState* cpu)
{
    if (!cpu)
        return 0;
    // Covers the core and the CD-ROM alone; differences in SPU, MDEC, DMA or SIO records show up
    // in the baseline digest above.
    const uint32_t v[2] = {netplay_core_digest(cpu), netplay_cdrom_digest()};
    return crc_words(v, 2);
}

} // extern "C"

// The state blob loader: checks the header, parses and validates every
// section (inflating compressed ones) before anything is touched, then
// applies the sections in blob order.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <zlib.h>

#include "core/dirty_ram.h"
#include "core/dma.h"
#include "core/interrupts.h"
#include "core/psx_idle_skip.h"
#include "core/timers.h"
#include "devices/cdrom.h"
#include "devices/gte.h"
#include "devices/mdec.h"
#include "devices/sio_snapshot.h"
#include "devices/spu.h"
#include "diagnostics/diag_hooks.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "platform/psx_clock.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_timing.h"
#include "state/boot_state_internal.h"
#include "core/psx_state_hooks.h"

using namespace boot_state;

namespace {

struct Section {
    uint32_t id;
    const uint8_t* data;
    uint32_t size;
    uint8_t* owned; // inflated copy, freed when the load ends
};

struct Timing {
    uint64_t inflate, ram, vram, spu_ram, other;
};

double ms(uint64_t ticks)
{
    static const uint64_t freq = psx_perf_frequency();
    return freq ? (double)ticks * 1000.0 / (double)freq : 0.0;
}

bool sized(uint32_t size, uint32_t want) { return size == want; }

// The CPU timing section names load-delay slots by index: each must stay
// inside the 33 stall counters.
bool cpu_timing_valid(const uint8_t* d, uint32_t size)
{
    return size == BS_CPU_TIMING_BYTES && d[41] <= 32 && d[42] <= 32 && d[43] <= 32;
}

bool timers_valid(const uint8_t* d)
{
    uint32_t modes[3], toggles[3];
    for (int i = 0; i < 3; ++i) {
        modes[i] = get_u32(d + 6 + 4 * i);
        toggles[i] = get_u32(d + 24 + 4 * i);
    }
    return timers_snapshot_valid(modes, toggles) != 0;
}

bool section_valid(const Section& s, bool seen_game_started, bool have_cpu)
{
    const uint8_t* d = s.data;
    const uint32_t n = s.size;
    switch (s.id) {
    case BS_CPU:
        return have_cpu && sized(n, BS_CPU_BYTES);
    case BS_RAM:
        return sized(n, memory_get_ram_bytes());
    case BS_SCRATCHPAD:
        return sized(n, PSX_SCRATCHPAD_BYTES);
    case BS_IRQ:
        return (n == 8 || n == 12) && interrupts_snapshot_valid(get_u32(d), get_u32(d + 4));
    case BS_TIMERS:
        return sized(n, 48) && timers_valid(d);
    case BS_CPU_TIMING:
        return have_cpu && cpu_timing_valid(d, n);
    case BS_CYCLES:
        return sized(n, 8);
    case BS_GPU:
        return gpu_snapshot_validate(d, n) != 0;
    case BS_VRAM:
        return sized(n, BS_VRAM_BYTES);
    case BS_SPU:
        return spu_snapshot_validate(d, n) != 0;
    case BS_SPU_RAM:
        return sized(n, spu_get_ram_bytes());
    case BS_CDROM:
        return cdrom_snapshot_validate(d, n) != 0;
    case BS_DMA:
        return dma_snapshot_validate(d, n) != 0;
    case BS_SIO:
        return sio_snapshot_validate(d, n) != 0;
    case BS_DIRTY:
        return n % 4 == 0 && n / 4 <= dirty_ram_get_bitmap_word_count();
    case BS_MDEC:
        return mdec_snapshot_validate(d, n) != 0;
    case BS_ICACHE:
        return sized(n, 4096);
    case BS_MOD_MEMORY:
        return psx_mod_memory_snapshot_validate(d, n) != 0;
    case BS_GAME_STARTED:
        return n == 4 && d[0] <= 1 && d[1] == 0 && d[2] == 0 && d[3] == 0 && !seen_game_started;
    case BS_CYCLE_SCALE:
        return sized(n, 12);
    case BS_SPU_CD:
        return spu_cd_snapshot_validate(d, n) != 0;
    default:
        return true; // unknown ids are skipped
    }
}

// Parses the declared sections; false rejects the blob.
bool parse_sections(const uint8_t* blob, size_t size, Section* table, uint32_t count, bool have_cpu, uint32_t* seen,
                    Timing& t)
{
    size_t off = BOOT_STATE_HEADER_BYTES;
    for (uint32_t i = 0; i < count; ++i) {
        if (size - off < 16)
            return false;
        const uint32_t id = get_u32(blob + off);
        const uint32_t compressed = get_u32(blob + off + 4);
        const uint64_t length = get_u64(blob + off + 8);
        off += 16;
        if (length > BOOT_STATE_MAX_BYTES || size - off < length || compressed > 1)
            return false;
        Section& s = table[i];
        s.id = id;
        if (compressed) {
            if (length < 4)
                return false;
            const uint32_t raw = get_u32(blob + off);
            if (raw < 1 || raw > BOOT_STATE_MAX_BYTES)
                return false;
            s.owned = (uint8_t*)malloc(raw);
            if (!s.owned)
                return false;
            const uint64_t t0 = psx_perf_counter();
            uLongf out = raw;
            const int z = uncompress(s.owned, &out, blob + off + 4, (uLong)(length - 4));
            t.inflate += psx_perf_counter() - t0;
            if (z != Z_OK || out != raw)
                return false;
            s.data = s.owned;
            s.size = raw;
        } else {
            s.data = blob + off;
            s.size = (uint32_t)length;
        }
        off += (size_t)length;
        if (!section_valid(s, (*seen & (1u << BS_GAME_STARTED)) != 0, have_cpu))
            return false;
        if (id < 32)
            *seen |= 1u << id;
    }
    return true;
}

void apply_timers(const uint8_t* d)
{
    uint16_t counters[3], targets[3];
    uint32_t modes[3], toggles[3], fracs[3];
    for (int i = 0; i < 3; ++i) {
        counters[i] = (uint16_t)(d[2 * i] | (d[2 * i + 1] << 8));
        modes[i] = get_u32(d + 6 + 4 * i);
        targets[i] = (uint16_t)(d[18 + 2 * i] | (d[18 + 2 * i + 1] << 8));
        toggles[i] = get_u32(d + 24 + 4 * i);
        fracs[i] = get_u32(d + 36 + 4 * i);
    }
    timers_set_snapshot(counters, modes, targets, toggles, fracs);
}

void apply_cpu(const uint8_t* d, CPUState* cpu)
{
    uint32_t w[BS_CPU_WORDS];
    for (uint32_t i = 0; i < BS_CPU_WORDS; ++i)
        w[i] = get_u32(d + 4 * i);
    const uint32_t* p = w;
    memcpy(cpu->gpr, p, sizeof cpu->gpr);
    p += 32;
    cpu->pc = *p++;
    cpu->hi = *p++;
    cpu->lo = *p++;
    memcpy(cpu->cop0, p, sizeof cpu->cop0);
    p += 32;
    memcpy(cpu->gte_data, p, sizeof cpu->gte_data);
    p += 32;
    memcpy(cpu->gte_ctrl, p, sizeof cpu->gte_ctrl);
    gte_canonicalize_cpu_state(cpu);
}

void apply_cpu_timing(const uint8_t* d, CPUState* cpu)
{
    g_boot_state_cpu_timing_restored = 1;
    memcpy(cpu->load_stall, d + 8, sizeof cpu->load_stall);
    cpu->load_stall_slot = d[41];
    cpu->last_load_reg = d[42];
    cpu->pending_load_reg = d[43];
    cpu->pending_load_delay = get_u32(d + 44);
    cpu->gte_ready_cycle = psx_cycle_count + get_u32(d);
    cpu->muldiv_ready_cycle = psx_cycle_count + get_u32(d + 4);
}

// One section into the machine; false stops the load.
bool apply_section(const Section& s, CPUState* cpu, Timing& t)
{
    const uint8_t* d = s.data;
    const uint32_t n = s.size;
    const uint64_t t0 = psx_perf_counter();
    uint64_t* bucket = &t.other;
    bool ok = true;
    switch (s.id) {
    case BS_CPU:
        apply_cpu(d, cpu);
        break;
    case BS_RAM:
        bucket = &t.ram;
        ok = n == memory_get_ram_bytes() && memory_get_ram_ptr();
        if (ok) {
            memcpy(memory_get_ram_ptr(), d, n);
            psx_kernel_bless_note_range(0, n);
        }
        break;
    case BS_SCRATCHPAD:
        ok = memory_get_scratchpad_ptr() != nullptr;
        if (ok)
            memcpy(memory_get_scratchpad_ptr(), d, PSX_SCRATCHPAD_BYTES);
        break;
    case BS_IRQ:
        i_stat = get_u32(d);
        i_mask = get_u32(d + 4);
        interrupts_set_cycles_since_vblank(n == 12 ? get_u32(d + 8) : 0);
        break;
    case BS_TIMERS:
        apply_timers(d);
        break;
    case BS_CYCLES:
        psx_cycle_count = get_u64(d);
        g_psx_gcs_frac = 0;
        break;
    case BS_GPU:
        ok = gpu_snapshot_read(d, n) != 0;
        break;
    case BS_VRAM: {
        bucket = &t.vram;
        // a raw blob may place the pixels at an odd offset
        uint16_t* copy = ((uintptr_t)d & 1) ? (uint16_t*)malloc(BS_VRAM_BYTES) : nullptr;
        ok = copy || !((uintptr_t)d & 1);
        if (!ok)
            break;
        if (copy)
            memcpy(copy, d, BS_VRAM_BYTES);
        gr_vram_transfer_in(0, 0, 1024, 512, copy ? copy : (const uint16_t*)d);
        free(copy);
        vram_mirror_after_load(d);
        break;
    }
    case BS_SPU:
        ok = spu_snapshot_read(d, n) != 0;
        break;
    case BS_SPU_RAM:
        bucket = &t.spu_ram;
        ok = n == spu_get_ram_bytes() && spu_get_ram_ptr();
        if (ok)
            memcpy(spu_get_ram_ptr(), d, n);
        break;
    case BS_CDROM:
        ok = cdrom_snapshot_read(d, n) != 0;
        break;
    case BS_DMA:
        ok = dma_snapshot_read(d, n) != 0;
        break;
    case BS_SIO:
        ok = sio_snapshot_read(d, n) != 0;
        break;
    case BS_DIRTY: {
        uint32_t words[64];
        const uint32_t count = n / 4 < 64 ? n / 4 : 64;
        for (uint32_t k = 0; k < count; ++k)
            words[k] = get_u32(d + 4 * k);
        dirty_ram_set_bitmap_words(words, count);
        break;
    }
    case BS_MDEC:
        ok = mdec_snapshot_read(d, n) != 0;
        break;
    case BS_ICACHE:
        for (int k = 0; k < 1024; ++k)
            g_psx_icache_tv[k] = get_u32(d + 4 * k);
        break;
    case BS_MOD_MEMORY:
        ok = psx_mod_memory_snapshot_read(d, n) != 0;
        break;
    case BS_GAME_STARTED:
        fntrace_restore_game_started(d[0]);
        break;
    case BS_CYCLE_SCALE: {
        const PsxCycleScaleSnapshot rec{get_u32(d), get_u32(d + 4), get_u32(d + 8)};
        psx_guest_cycle_scale_restore(&rec);
        break;
    }
    case BS_CPU_TIMING:
        apply_cpu_timing(d, cpu);
        break;
    case BS_SPU_CD:
        ok = spu_cd_snapshot_read(d, n) != 0;
        break;
    default:
        break;
    }
    *bucket += psx_perf_counter() - t0;
    return ok;
}

} // namespace

extern "C" {

int boot_state_load_buffer_tracked(const uint8_t* blob, size_t size, uint32_t bios_id, uint32_t entry_id,
                                   CPUState* cpu, int* applied)
{
    if (applied)
        *applied = 0;
    const uint32_t mod_bytes = psx_mod_memory_snapshot_bytes();
    const uint64_t start = psx_perf_counter();

    char reason[256];
    if (!boot_state_check_buffer(blob, size, bios_id, entry_id, reason, sizeof reason)) {
        fprintf(stderr, "boot_state: reject — %s\n", reason[0] ? reason : "unknown");
        return 0;
    }
    const uint32_t version = get_u32(blob + 4);
    const uint32_t count = get_u32(blob + 28);
    if (count < 1 || count > 256)
        return 0;
    Section* table = (Section*)calloc(count, sizeof(Section));
    if (!table)
        return 0;

    Timing t{};
    uint32_t seen = 0;
    bool ok = parse_sections(blob, size, table, count, cpu != nullptr, &seen, t);
    if (ok) {
        uint32_t required = 0xFFFEu; // ids 1..15
        if (mod_bytes)
            required |= 1u << BS_MOD_MEMORY;
        if (version > 8)
            required |= 1u << BS_GAME_STARTED;
        ok = (seen & required) == required;
    }
    if (ok) {
        if (applied)
            *applied = 1;
        for (uint32_t i = 0; i < count && ok; ++i)
            ok = apply_section(table[i], cpu, t);
    }
    for (uint32_t i = 0; i < count; ++i)
        free(table[i].owned);
    free(table);
    if (!ok)
        return 0;

    overlay_watch_invalidate_after_ram_restore();
    fprintf(stderr,
            "savestate: load_timing read=0.0 inflate=%.1f apply_ram=%.1f apply_vram=%.1f apply_spuram=%.1f "
            "apply_other=%.1f total=%.1f ms (file=%zu)\n",
            ms(t.inflate), ms(t.ram), ms(t.vram), ms(t.spu_ram), ms(t.other), ms(psx_perf_counter() - start), size);
    return 1;
}

int boot_state_load_buffer(const uint8_t* blob, size_t size, uint32_t bios_id, uint32_t entry_id, CPUState* cpu)
{
    return boot_state_load_buffer_tracked(blob, size, bios_id, entry_id, cpu, nullptr);
}

int boot_state_load_tracked(const char* path, uint32_t bios_id, uint32_t entry_id, CPUState* cpu, int* applied)
{
    if (applied)
        *applied = 0;
    FILE* f = path ? fopen(path, "rb") : nullptr;
    if (!f) {
        fprintf(stderr, "boot_state: reject — missing %s\n", path ? path : "(null)");
        return 0;
    }
    long size = -1;
    if (fseek(f, 0, SEEK_END) == 0)
        size = ftell(f);
    if (size < 0 || fseek(f, 0, SEEK_SET) != 0) {
        fclose(f);
        return 0;
    }
    if (size < (long)BOOT_STATE_HEADER_BYTES || size > (long)BOOT_STATE_MAX_BYTES) {
        fprintf(stderr, "boot_state: reject — bad size %ld for %s\n", size, path);
        fclose(f);
        return 0;
    }
    uint8_t* blob = (uint8_t*)malloc((size_t)size);
    const bool read = blob && fread(blob, 1, (size_t)size, f) == (size_t)size;
    fclose(f);
    const int ok = read ? boot_state_load_buffer_tracked(blob, (size_t)size, bios_id, entry_id, cpu, applied) : 0;
    free(blob);
    return ok;
}

int boot_state_load(const char* path, uint32_t bios_id, uint32_t entry_id, CPUState* cpu)
{
    return boot_state_load_tracked(path, bios_id, entry_id, cpu, nullptr);
}

} // extern "C"

// The state blob loader: checks the header, parses and validates every
// section (inflating compressed ones) before anything is touched, then
// applies the sections in blob order.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cerrno>
#include <initializer_list>
#include <string>

#include <zlib.h>

#include "core/dirty_ram.h"
#include "core/dma.h"
#include "core/interrupts.h"
#include "core/psx_idle_skip.h"
#include "core/timers.h"
#include "devices/cdrom/cdrom.h"
#include "devices/gte/gte.h"
#include "devices/mdec/mdec.h"
#include "devices/sio/sio_snapshot.h"
#include "devices/spu/spu.h"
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

// Why the last load failed, for the caller's message.
char s_last_error[256];

void set_error(const std::string& why) { snprintf(s_last_error, sizeof s_last_error, "%s", why.c_str()); }

const char* section_name(uint32_t id)
{
    static const char* const kNames[] = {
        "?",     "CPU",   "RAM",      "scratchpad", "interrupt", "timer",       "cycle count", "GPU",
        "VRAM",  "SPU",   "SPU RAM",  "CD-ROM",     "DMA",       "serial port", "dirty-RAM",   "MDEC",
        "instruction cache", "mod memory", "game-started", "cycle scale", "CPU timing", "SPU CD input"};
    return id < sizeof kNames / sizeof kNames[0] ? kNames[id] : "unknown";
}

// Ranges of values the loaded machine relies on. The cycle count is the
// guest's age: 2^50 cycles are over a year of play at the console's clock,
// so a larger count is a damaged file, not a long session.
constexpr uint64_t kMaxCycleCount = 1ull << 50;
// Cycles since the last VBlank: under three frames of the slower (PAL)
// standard; more would deliver a burst of VBlanks at once.
constexpr uint32_t kMaxCyclesSinceVblank = 1u << 21;
// Cycles a GTE or multiply/divide result may still be away.
constexpr uint32_t kMaxReadyCycles = 1u << 16;

std::string sized(uint32_t size, uint32_t want)
{
    return size == want ? std::string() : "its size is " + std::to_string(size) + " bytes, not " + std::to_string(want);
}

std::string field(const char* name, uint64_t value, uint64_t max)
{
    return value <= max ? std::string()
                        : "field " + std::string(name) + " is " + std::to_string(value) + ", above its limit " +
                              std::to_string(max);
}

std::string first_fault(std::initializer_list<std::string> faults)
{
    for (const std::string& f : faults)
        if (!f.empty()) return f;
    return {};
}

// The CPU timing section names load-delay slots by index: each must stay
// inside the 33 stall counters.
std::string cpu_timing_fault(const uint8_t* d, uint32_t size)
{
    std::string why = sized(size, BS_CPU_TIMING_BYTES);
    if (!why.empty()) return why;
    return first_fault({field("gte_ready", get_u32(d), kMaxReadyCycles),
                        field("muldiv_ready", get_u32(d + 4), kMaxReadyCycles),
                        field("load_stall_slot", d[41], 32), field("last_load_reg", d[42], 32),
                        field("pending_load_reg", d[43], 32),
                        // committed into the 8-bit stall counters
                        field("pending_load_delay", get_u32(d + 44), 255)});
}

std::string timers_fault(const uint8_t* d)
{
    uint32_t modes[3], toggles[3];
    for (int i = 0; i < 3; ++i) {
        modes[i] = get_u32(d + 6 + 4 * i);
        toggles[i] = get_u32(d + 24 + 4 * i);
    }
    return timers_snapshot_valid(modes, toggles) ? std::string() : "a timer's mode or output toggle is out of range";
}

std::string irq_fault(const uint8_t* d, uint32_t n)
{
    if (n != 8 && n != 12) return "its size is " + std::to_string(n) + " bytes, not 8 or 12";
    if (!interrupts_snapshot_valid(get_u32(d), 0)) return "field i_stat has bits of no interrupt line";
    if (!interrupts_snapshot_valid(0, get_u32(d + 4))) return "field i_mask has bits of no interrupt line";
    return n == 12 ? field("cycles_since_vblank", get_u32(d + 8), kMaxCyclesSinceVblank) : std::string();
}

std::string cpu_fault(const uint8_t* d, uint32_t n, bool have_cpu)
{
    if (!have_cpu) return "there is no CPU to load it into";
    std::string why = sized(n, BS_CPU_BYTES);
    if (!why.empty()) return why;
    const uint32_t pc = get_u32(d + 4 * 32);
    return pc & 3 ? "field pc is not word-aligned" : std::string();
}

// A device's own check: it tells only whether the record is whole and in range.
std::string device(int valid) { return valid ? std::string() : "its record is damaged or holds values out of range"; }

std::string section_fault(const Section& s, bool seen_game_started, bool have_cpu)
{
    const uint8_t* d = s.data;
    const uint32_t n = s.size;
    switch (s.id) {
    case BS_CPU:
        return cpu_fault(d, n, have_cpu);
    case BS_RAM:
        return sized(n, memory_get_ram_bytes());
    case BS_SCRATCHPAD:
        return sized(n, PSX_SCRATCHPAD_BYTES);
    case BS_IRQ:
        return irq_fault(d, n);
    case BS_TIMERS: {
        const std::string why = sized(n, 48);
        return why.empty() ? timers_fault(d) : why;
    }
    case BS_CPU_TIMING:
        return have_cpu ? cpu_timing_fault(d, n) : "there is no CPU to load it into";
    case BS_CYCLES: {
        const std::string why = sized(n, 8);
        return why.empty() ? field("cycles", get_u64(d), kMaxCycleCount) : why;
    }
    case BS_GPU:
        return device(gpu_snapshot_validate(d, n));
    case BS_VRAM:
        return sized(n, BS_VRAM_BYTES);
    case BS_SPU:
        return device(spu_snapshot_validate(d, n));
    case BS_SPU_RAM:
        return sized(n, spu_get_ram_bytes());
    case BS_CDROM:
        return device(cdrom_snapshot_validate(d, n));
    case BS_DMA:
        return device(dma_snapshot_validate(d, n));
    case BS_SIO:
        return device(sio_snapshot_validate(d, n));
    case BS_DIRTY:
        return n % 4 == 0 && n / 4 <= dirty_ram_get_bitmap_word_count()
                   ? std::string()
                   : "its size " + std::to_string(n) + " is not a whole bitmap of at most " +
                         std::to_string(dirty_ram_get_bitmap_word_count()) + " words";
    case BS_MDEC:
        return device(mdec_snapshot_validate(d, n));
    case BS_ICACHE:
        return sized(n, 4096);
    case BS_MOD_MEMORY:
        return device(psx_mod_memory_snapshot_validate(d, n));
    case BS_GAME_STARTED: {
        if (seen_game_started) return "it appears twice";
        const std::string why = sized(n, 4);
        return !why.empty() ? why : d[0] > 1 || d[1] || d[2] || d[3] ? "field started is not 0 or 1" : std::string();
    }
    case BS_CYCLE_SCALE: {
        const std::string why = sized(n, 12);
        if (!why.empty()) return why;
        return first_fault({field("frac", get_u32(d), 0xFFFF), field("mod_gate_open", get_u32(d + 4), 1),
                            field("ram_gates_open", get_u32(d + 8), 1)});
    }
    case BS_SPU_CD:
        return device(spu_cd_snapshot_validate(d, n));
    default:
        return {}; // unknown ids are skipped
    }
}

// Parses the declared sections; false rejects the blob.
bool parse_sections(const uint8_t* blob, size_t size, Section* table, uint32_t count, bool have_cpu, uint32_t* seen,
                    Timing& t)
{
    size_t off = BOOT_STATE_HEADER_BYTES;
    for (uint32_t i = 0; i < count; ++i) {
        const std::string at = "section " + std::to_string(i + 1) + " of " + std::to_string(count);
        if (size - off < 16) {
            set_error(at + " is missing: the file ends before its header");
            return false;
        }
        const uint32_t id = get_u32(blob + off);
        const uint32_t compressed = get_u32(blob + off + 4);
        const uint64_t length = get_u64(blob + off + 8);
        off += 16;
        const std::string named = "the " + std::string(section_name(id)) + " section (" + at + ")";
        if (length > BOOT_STATE_MAX_BYTES || size - off < length) {
            set_error(named + " runs past the end of the file");
            return false;
        }
        if (compressed > 1) {
            set_error(named + " has an unknown compression " + std::to_string(compressed));
            return false;
        }
        Section& s = table[i];
        s.id = id;
        if (compressed) {
            const uint32_t raw = length < 4 ? 0 : get_u32(blob + off);
            if (raw < 1 || raw > BOOT_STATE_MAX_BYTES) {
                set_error(named + " declares no valid unpacked size");
                return false;
            }
            s.owned = (uint8_t*)malloc(raw);
            if (!s.owned) {
                set_error(named + " does not fit in memory unpacked");
                return false;
            }
            const uint64_t t0 = psx_perf_counter();
            uLongf out = raw;
            const int z = uncompress(s.owned, &out, blob + off + 4, (uLong)(length - 4));
            t.inflate += psx_perf_counter() - t0;
            if (z != Z_OK || out != raw) {
                set_error(named + " does not unpack to its declared size (damaged data)");
                return false;
            }
            s.data = s.owned;
            s.size = raw;
        } else {
            s.data = blob + off;
            s.size = (uint32_t)length;
        }
        off += (size_t)length;
        const std::string why = section_fault(s, (*seen & (1u << BS_GAME_STARTED)) != 0, have_cpu);
        if (!why.empty()) {
            set_error(named + ": " + why);
            return false;
        }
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

const char* boot_state_last_error(void) { return s_last_error[0] ? s_last_error : "no reason was recorded"; }

int boot_state_load_buffer_tracked(const uint8_t* blob, size_t size, uint32_t bios_id, uint32_t entry_id,
                                   CPUState* cpu, int* applied)
{
    if (applied)
        *applied = 0;
    const uint32_t mod_bytes = psx_mod_memory_snapshot_bytes();
    const uint64_t start = psx_perf_counter();

    s_last_error[0] = 0;
    char reason[256];
    if (!boot_state_check_buffer(blob, size, bios_id, entry_id, reason, sizeof reason)) {
        set_error(std::string("its header does not fit this build: ") + (reason[0] ? reason : "unknown"));
        fprintf(stderr, "boot_state: reject — %s\n", reason[0] ? reason : "unknown");
        return 0;
    }
    const uint32_t version = get_u32(blob + 4);
    const uint32_t count = get_u32(blob + 28);
    if (count < 1 || count > 256) {
        set_error("its header declares " + std::to_string(count) + " sections (1 to 256 are possible)");
        return 0;
    }
    Section* table = (Section*)calloc(count, sizeof(Section));
    if (!table) {
        set_error("out of memory");
        return 0;
    }

    Timing t{};
    uint32_t seen = 0;
    bool ok = parse_sections(blob, size, table, count, cpu != nullptr, &seen, t);
    if (ok) {
        uint32_t required = 0xFFFEu; // ids 1..15
        if (mod_bytes)
            required |= 1u << BS_MOD_MEMORY;
        if (version > 8)
            required |= 1u << BS_GAME_STARTED;
        const uint32_t missing = required & ~seen;
        for (uint32_t id = 1; id < 32 && missing; id++)
            if (missing & (1u << id)) {
                set_error("the " + std::string(section_name(id)) + " section is missing");
                break;
            }
        ok = missing == 0;
    }
    if (ok) {
        if (applied)
            *applied = 1;
        for (uint32_t i = 0; i < count && ok; ++i) {
            ok = apply_section(table[i], cpu, t);
            if (!ok)
                set_error("the " + std::string(section_name(table[i].id)) + " section could not be applied");
        }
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
    s_last_error[0] = 0;
    FILE* f = path ? fopen(path, "rb") : nullptr;
    if (!f) {
        set_error(std::string("it cannot be opened: ") + (path ? strerror(errno) : "no path"));
        fprintf(stderr, "boot_state: reject — missing %s\n", path ? path : "(null)");
        return 0;
    }
    long size = -1;
    if (fseek(f, 0, SEEK_END) == 0)
        size = ftell(f);
    if (size < 0 || fseek(f, 0, SEEK_SET) != 0) {
        set_error(std::string("its size cannot be read: ") + strerror(errno));
        fclose(f);
        return 0;
    }
    if (size < (long)BOOT_STATE_HEADER_BYTES || size > (long)BOOT_STATE_MAX_BYTES) {
        set_error("it is " + std::to_string(size) + " bytes long (" + std::to_string(BOOT_STATE_HEADER_BYTES) +
                  " to " + std::to_string(BOOT_STATE_MAX_BYTES) + " are possible)");
        fprintf(stderr, "boot_state: reject — bad size %ld for %s\n", size, path);
        fclose(f);
        return 0;
    }
    uint8_t* blob = (uint8_t*)malloc((size_t)size);
    errno = 0;
    const bool read = blob && fread(blob, 1, (size_t)size, f) == (size_t)size;
    if (!read)
        set_error(!blob ? std::string("out of memory")
                        : std::string("it cannot be read whole: ") + (errno ? strerror(errno) : "it is shorter than it was"));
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

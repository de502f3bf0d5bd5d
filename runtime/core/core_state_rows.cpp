// The save-state sections of the core's units: RAM, scratchpad and mod
// memory, interrupts, timers, the cycle count, DMA, the instruction cache,
// code tracking and the guest cycle scale.
#include "core/core_state_rows.h"

#include <stdio.h>
#include <string.h>

#include "core/dirty_ram.h"
#include "core/dma.h"
#include "core/interrupts.h"
#include "core/psx_idle_skip.h"
#include "core/state_section_forms.h"
#include "core/state_sections.h"
#include "core/timers.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_timing.h"

namespace {

// Turns the state of the core's units into byte payloads and back, one PsxStateSection row per
// unit. A row joins a size, a source of bytes (a direct pointer for RAM and scratchpad, a writer
// for the others), an optional check and a reader. The check functions here only inspect the
// payload, while readers such as irq_read store its fields without testing them again, so a check
// has to run before its read. Writer, check and reader of a section share fixed byte offsets and
// must change together. core_state_rows_install hands the finished rows to the section registry.
inline void put_u32(uint8_t* p, uint32_t v) { psx_state_put_u32(p, v); }
inline uint32_t get_u32(const uint8_t* p) { return psx_state_get_u32(p); }

// The cycle count is the guest's age: 2^50 cycles are over a year of play at
// the console's clock, so a larger count is a damaged file, not a long
// session.
constexpr uint64_t kMaxCycleCount = 1ull << 50;
// Cycles since the last VBlank: under three frames of the slower (PAL)
// standard; more would deliver a burst of VBlanks at once.
constexpr uint32_t kMaxCyclesSinceVblank = 1u << 21;

void say(char* why, size_t n, const char* text)
{
    // A caller that wants no reason may pass null or a zero size; a long text is cut to fit the
    // buffer.
    if (why && n)
        snprintf(why, n, "%s", text);
}

// ---- RAM ----
uint32_t ram_size(void) { return memory_get_ram_bytes(); }
const uint8_t* ram_bytes(void) { return memory_get_ram_ptr(); }
int ram_read(const uint8_t* d, uint32_t n, CPUState*)
{
    // Tested before the copy, so a payload of another RAM size, or RAM not yet allocated, fails
    // with memory untouched.
    if (n != memory_get_ram_bytes() || !memory_get_ram_ptr())
        return 0;
    memcpy(memory_get_ram_ptr(), d, n);
    // The memcpy goes straight into RAM, past any store routine, so the whole range is reported
    // here, after the new bytes are in place.
    psx_kernel_bless_note_range(0, n);
    return 1;
}
// ram_bytes stands in for a writer, so that entry is null. There is no check either: any byte is a
// valid RAM value, and ram_read tests the size itself.
const PsxStateSection kRam = {PSX_SECTION_RAM, "RAM", PSX_STATE_EXACT_SIZE | PSX_STATE_REQUIRED, PSX_STATE_TIME_RAM,
                              nullptr, ram_size, ram_bytes, nullptr, nullptr, nullptr, ram_read};

// ---- scratchpad ----
uint32_t spad_size(void) { return PSX_SCRATCHPAD_BYTES; }
const uint8_t* spad_bytes(void) { return memory_get_scratchpad_ptr(); }
// The length argument is ignored and PSX_SCRATCHPAD_BYTES are always copied, so this reader
// depends on the row's PSX_STATE_EXACT_SIZE flag.
int spad_read(const uint8_t* d, uint32_t, CPUState*)
{
    if (!memory_get_scratchpad_ptr())
        return 0;
    memcpy(memory_get_scratchpad_ptr(), d, PSX_SCRATCHPAD_BYTES);
    return 1;
}
const PsxStateSection kScratchpad = {PSX_SECTION_SCRATCHPAD, "scratchpad", PSX_STATE_EXACT_SIZE | PSX_STATE_REQUIRED,
                                     PSX_STATE_TIME_OTHER, nullptr, spad_size, spad_bytes, nullptr, nullptr, nullptr,
                                     spad_read};

// ---- mod memory: only while mods have arenas ----
int mod_present(void) { return psx_mod_memory_snapshot_bytes() != 0; }
PsxStateSection mod_section()
{
    PsxStateSection row = psx_state_forms::device_section<psx_mod_memory_snapshot_bytes, psx_mod_memory_snapshot_write,
                                                          psx_mod_memory_snapshot_validate, psx_mod_memory_snapshot_read>(
        PSX_SECTION_MOD_MEMORY, "mod memory", PSX_STATE_REQUIRED_WHEN_PRESENT);
    // The template's arguments cover size, write, validate and read; presence is added by hand so
    // that the section counts as present only while the mod snapshot has a nonzero size.
    row.present = mod_present;
    return row;
}
const PsxStateSection kModMemory = mod_section();

// ---- interrupts: {stat, mask, cycles since VBlank}; older states lack the last ----
uint32_t irq_size(void) { return 12; }
int irq_write(uint8_t* out, const CPUState*)
{
    put_u32(out, i_stat);
    put_u32(out + 4, i_mask);
    put_u32(out + 8, interrupts_get_cycles_since_vblank());
    return 1;
}
int irq_check(const uint8_t* d, uint32_t n, char* why, size_t cap)
{
    if (n != 8 && n != 12) {
        if (why && cap)
            snprintf(why, cap, "its size is %u bytes, not 8 or 12", n);
        return 0;
    }
    // Each word is tested with 0 in place of the other, so the message can name the field that is
    // wrong.
    if (!interrupts_snapshot_valid(get_u32(d), 0)) {
        say(why, cap, "field i_stat has bits of no interrupt line");
        return 0;
    }
    if (!interrupts_snapshot_valid(0, get_u32(d + 4))) {
        say(why, cap, "field i_mask has bits of no interrupt line");
        return 0;
    }
    // An 8-byte payload ends here as valid; the short circuit keeps d + 8, which lies past its
    // end, from being read.
    return n != 12 || psx_state_field_within("cycles_since_vblank", get_u32(d + 8), kMaxCyclesSinceVblank, why, cap);
}
int irq_read(const uint8_t* d, uint32_t n, CPUState*)
{
    i_stat = get_u32(d);
    i_mask = get_u32(d + 4);
    // An 8-byte state has no count, so the frame starts over as if a VBlank had just passed.
    interrupts_set_cycles_since_vblank(n == 12 ? get_u32(d + 8) : 0);
    return 1;
}
// PSX_STATE_EXACT_SIZE is left out because irq_check accepts two sizes.
const PsxStateSection kIrq = {PSX_SECTION_IRQ, "interrupt", PSX_STATE_REQUIRED, PSX_STATE_TIME_OTHER, nullptr,
                              irq_size, nullptr, irq_write, nullptr, irq_check, irq_read};

// ---- timers: counters, modes, targets, toggles and fractions of the three ----
uint32_t tim_size(void) { return 48; }
// The 48 bytes are grouped by field, not by timer: counters at 0, modes at 6, targets at 18,
// toggles at 24, fractions at 36. Timer 1 thus has its counter at 2, mode at 10, target at 20,
// toggle at 28 and fraction at 40. The 16-bit values go low byte first: 0x1234 is stored as 34 12.
int tim_write(uint8_t* tim, const CPUState*)
{
    uint16_t counters[3], targets[3];
    uint32_t modes[3], toggles[3], fracs[3];
    timers_get_snapshot(counters, modes, targets, toggles, fracs);
    for (int i = 0; i < 3; ++i) {
        tim[2 * i] = (uint8_t)counters[i];
        tim[2 * i + 1] = (uint8_t)(counters[i] >> 8);
        put_u32(tim + 6 + 4 * i, modes[i]);
        tim[18 + 2 * i] = (uint8_t)targets[i];
        tim[18 + 2 * i + 1] = (uint8_t)(targets[i] >> 8);
        put_u32(tim + 24 + 4 * i, toggles[i]);
        put_u32(tim + 36 + 4 * i, fracs[i]);
    }
    return 1;
}
// Counters and targets need no range test, since every 16-bit pattern is a possible value.
int tim_check(const uint8_t* d, uint32_t, char* why, size_t cap)
{
    uint32_t modes[3], toggles[3];
    for (int i = 0; i < 3; ++i) {
        modes[i] = get_u32(d + 6 + 4 * i);
        toggles[i] = get_u32(d + 24 + 4 * i);
    }
    if (timers_snapshot_valid(modes, toggles))
        return 1;
    say(why, cap, "a timer's mode or output toggle is out of range");
    return 0;
}
int tim_read(const uint8_t* d, uint32_t, CPUState*)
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
    // All three timers are decoded first and handed over in one call.
    timers_set_snapshot(counters, modes, targets, toggles, fracs);
    return 1;
}
const PsxStateSection kTimers = {PSX_SECTION_TIMERS, "timer", PSX_STATE_EXACT_SIZE | PSX_STATE_REQUIRED,
                                 PSX_STATE_TIME_OTHER, nullptr, tim_size, nullptr, tim_write, nullptr, tim_check,
                                 tim_read};

// ---- the cycle count ----
uint64_t get_u64(const uint8_t* d) { return (uint64_t)get_u32(d) | ((uint64_t)get_u32(d + 4) << 32); }
uint32_t cyc_size(void) { return 8; }
int cyc_write(uint8_t* out, const CPUState*)
{
    // Cycles still waiting in the batch have to reach psx_cycle_count before it is split into two
    // words, or the saved count would lag behind.
    psx_cyc_batch_flush();
    put_u32(out, (uint32_t)psx_cycle_count);
    put_u32(out + 4, (uint32_t)(psx_cycle_count >> 32));
    return 1;
}
int cyc_check(const uint8_t* d, uint32_t, char* why, size_t cap)
{
    // The limit of 2^50 corresponds to a high word of 0x00040000 with a low word of 0.
    return psx_state_field_within("cycles", get_u64(d), kMaxCycleCount, why, cap);
}
int cyc_read(const uint8_t* d, uint32_t, CPUState*)
{
    psx_cycle_count = get_u64(d);
    // The leftover fraction belongs to the count just replaced, so it is dropped. The cycle-scale
    // section carries a fraction of its own.
    g_psx_gcs_frac = 0;
    return 1;
}
const PsxStateSection kCycles = {PSX_SECTION_CYCLES, "cycle count", PSX_STATE_EXACT_SIZE | PSX_STATE_REQUIRED,
                                 PSX_STATE_TIME_OTHER, nullptr, cyc_size, nullptr, cyc_write, nullptr, cyc_check,
                                 cyc_read};

// ---- DMA ----
const PsxStateSection kDma = psx_state_forms::device_section<dma_snapshot_bytes, dma_snapshot_write, dma_snapshot_validate,
                                                             dma_snapshot_read>(PSX_SECTION_DMA, "DMA", PSX_STATE_REQUIRED);

// ---- the instruction cache's tags ----
uint32_t icache_size(void) { return 4096; }
int icache_write(uint8_t* out, const CPUState*)
{
    // 1024 entries of 4 bytes make up the 4096 bytes icache_size reports.
    for (uint32_t k = 0; k < 1024; ++k)
        put_u32(out + 4 * k, g_psx_icache_tv[k]);
    return 1;
}
int icache_read(const uint8_t* d, uint32_t, CPUState*)
{
    for (int k = 0; k < 1024; ++k)
        g_psx_icache_tv[k] = get_u32(d + 4 * k);
    return 1;
}
const PsxStateSection kIcache = {PSX_SECTION_ICACHE, "instruction cache", PSX_STATE_EXACT_SIZE, PSX_STATE_TIME_OTHER,
                                 nullptr, icache_size, nullptr, icache_write, nullptr, nullptr, icache_read};

// ---- code tracking's page bitmap ----
uint32_t dirty_size(void) { return dirty_ram_get_bitmap_word_count() * 4; }
int dirty_write(uint8_t* out, const CPUState*)
{
    const uint32_t count = dirty_ram_get_bitmap_word_count();
    for (uint32_t k = 0; k < count; ++k)
        put_u32(out + 4 * k, dirty_ram_get_bitmap_word(k));
    return 1;
}
int dirty_check(const uint8_t*, uint32_t n, char* why, size_t cap)
{
    const uint32_t words = dirty_ram_get_bitmap_word_count();
    // A shorter bitmap is accepted as long as it holds whole words: 12 bytes pass as 3 words, 10
    // bytes fail.
    if (n % 4 == 0 && n / 4 <= words)
        return 1;
    if (why && cap)
        snprintf(why, cap, "its size %u is not a whole bitmap of at most %u words", n, words);
    return 0;
}
int dirty_read(const uint8_t* d, uint32_t n, CPUState*)
{
    uint32_t words[64];
    // The count is capped at the local array's 64 words: 128 bytes give 32 words, while 400 bytes
    // would give 100 and are cut to 64.
    const uint32_t count = n / 4 < 64 ? n / 4 : 64;
    for (uint32_t k = 0; k < count; ++k)
        words[k] = get_u32(d + 4 * k);
    dirty_ram_set_bitmap_words(words, count);
    return 1;
}
// Without PSX_STATE_EXACT_SIZE, since dirty_check allows fewer words than the current bitmap has.
const PsxStateSection kDirty = {PSX_SECTION_DIRTY, "dirty-RAM", PSX_STATE_REQUIRED, PSX_STATE_TIME_OTHER, nullptr,
                                dirty_size, nullptr, dirty_write, nullptr, dirty_check, dirty_read};

// ---- the guest cycle scale: only while one is set ----
int scale_present(void) { return psx_guest_cycle_scale_config() != 1; }
uint32_t scale_size(void) { return 12; }
int scale_write(uint8_t* out, const CPUState*)
{
    PsxCycleScaleSnapshot rec{};
    psx_guest_cycle_scale_snapshot(&rec);
    put_u32(out, rec.frac);
    put_u32(out + 4, rec.mod_gate_open);
    put_u32(out + 8, rec.ram_gates_open);
    return 1;
}
int scale_check(const uint8_t* d, uint32_t, char* why, size_t cap)
{
    // The tests stop at the first failure, so the reason names the first bad field. The fraction
    // must fit 16 bits and both gates are 0 or 1.
    return psx_state_field_within("frac", get_u32(d), 0xFFFF, why, cap) &&
           psx_state_field_within("mod_gate_open", get_u32(d + 4), 1, why, cap) &&
           psx_state_field_within("ram_gates_open", get_u32(d + 8), 1, why, cap);
}
int scale_read(const uint8_t* d, uint32_t, CPUState*)
{
    // The braces fill the record by position, so this relies on PsxCycleScaleSnapshot declaring
    // frac, mod_gate_open and ram_gates_open in that order.
    const PsxCycleScaleSnapshot rec{get_u32(d), get_u32(d + 4), get_u32(d + 8)};
    psx_guest_cycle_scale_restore(&rec);
    return 1;
}
const PsxStateSection kCycleScale = {PSX_SECTION_CYCLE_SCALE, "cycle scale", PSX_STATE_EXACT_SIZE,
                                     PSX_STATE_TIME_OTHER, scale_present, scale_size, nullptr, scale_write, nullptr,
                                     scale_check, scale_read};

} // namespace

// The rows have static storage, so the addresses passed on stay valid for the whole run. Calling
// this again sets the same positions to the same rows.
extern "C" void core_state_rows_install(void)
{
    psx_state_set_section(PSX_STATE_AT_RAM, &kRam);
    psx_state_set_section(PSX_STATE_AT_SCRATCHPAD, &kScratchpad);
    psx_state_set_section(PSX_STATE_AT_MOD_MEMORY, &kModMemory);
    psx_state_set_section(PSX_STATE_AT_IRQ, &kIrq);
    psx_state_set_section(PSX_STATE_AT_TIMERS, &kTimers);
    psx_state_set_section(PSX_STATE_AT_CYCLES, &kCycles);
    psx_state_set_section(PSX_STATE_AT_DMA, &kDma);
    psx_state_set_section(PSX_STATE_AT_ICACHE, &kIcache);
    psx_state_set_section(PSX_STATE_AT_DIRTY, &kDirty);
    psx_state_set_section(PSX_STATE_AT_CYCLE_SCALE, &kCycleScale);
}

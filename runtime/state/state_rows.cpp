// The save-state sections the state area keeps itself: the CPU's registers
// and its timing fields (laid out by the state format, canonicalised through
// the geometry unit), VRAM (streamed through the raw saves' mirror) and
// whether the game has started.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/boot_phase.h"
#include "core/state_sections.h"
#include "devices/gte/gte.h"
#include "diagnostics/diag_hooks.h"
#include "core/psx_state_hooks.h"
#include "gpu/gpu_render.h"
#include "psx_guest_clock.h"
#include "state/boot_state_internal.h"

using namespace boot_state;

namespace {

// Cycles a GTE or multiply/divide result may still be away.
constexpr uint32_t kMaxReadyCycles = 1u << 16;

void say(char* why, size_t n, const char* text)
{
    if (why && n)
        snprintf(why, n, "%s", text);
}

// Leading bits of v equal to its sign bit, 1..32: what the GTE's LZCR reads
// for LZCS = v.
uint32_t leading_sign_bits(uint32_t v)
{
    // Inverting a negative value turns its leading ones into zeros, so one count serves both
    // signs: 0xFFFF0000 becomes 0x0000FFFF and gives 16.
    const uint32_t x = (v & 0x80000000u) ? ~v : v;
    // __builtin_clz is undefined for 0, which is what both 0 and 0xFFFFFFFF arrive as; all 32 bits
    // match the sign there.
    return x == 0 ? 32u : (uint32_t)__builtin_clz(x);
}

// ---- CPU: GPRs, pc, hi, lo, cop0, GTE data and control ----
uint32_t cpu_size(void) { return BS_CPU_BYTES; }
int cpu_write(uint8_t* block, const CPUState* cpu)
{
    // The order of the puts is the format: GPRs, pc, hi, lo, cop0, GTE data, GTE control. cpu_read
    // walks the same order, so the two change together.
    PstCursor c{block, block + BS_CPU_BYTES, 0};
    int ok = 1;
    for (uint32_t r : cpu->gpr)
        ok &= cursor_put(c, r);
    ok &= cursor_put(c, cpu->pc);
    ok &= cursor_put(c, cpu->hi);
    ok &= cursor_put(c, cpu->lo);
    for (uint32_t r : cpu->cop0)
        ok &= cursor_put(c, r);
    // Stops before register 31, the LZCR. It is computed from register 30 below, so the block does
    // not depend on a stale copy in gte_data[31].
    for (int i = 0; i < 31; ++i)
        ok &= cursor_put(c, cpu->gte_data[i]);
    ok &= cursor_put(c, leading_sign_bits(cpu->gte_data[30]));
    for (uint32_t r : cpu->gte_ctrl)
        ok &= cursor_put(c, r);
    // The byte count must come out exact, so a register array that changes size fails the save
    // instead of shifting the fields.
    return ok && c.bytes == BS_CPU_BYTES;
}
int cpu_check(const uint8_t* d, uint32_t, char* why, size_t cap)
{
    // pc is word 32, right after the 32 GPRs, at byte 128. A value such as 0x80010002 is refused.
    if (!(get_u32(d + 4 * 32) & 3))
        return 1;
    say(why, cap, "field pc is not word-aligned");
    return 0;
}
int cpu_read(const uint8_t* d, uint32_t, CPUState* cpu)
{
    uint32_t w[BS_CPU_WORDS];
    // Decodes all words into host order first; the array copies below can then be plain memcpy
    // whatever the alignment of d.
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
    // Has to come last, when both the data and the control registers hold their loaded values.
    gte_canonicalize_cpu_state(cpu);
    return 1;
}
const PsxStateSection kCpu = {BS_CPU,  "CPU",   PSX_STATE_EXACT_SIZE | PSX_STATE_REQUIRED | PSX_STATE_NEEDS_CPU,
                              PSX_STATE_TIME_OTHER, nullptr, cpu_size, nullptr, cpu_write, nullptr, cpu_check,
                              cpu_read};

// ---- VRAM ----
uint32_t vram_size(void) { return BS_VRAM_BYTES; }
int vram_emit(void* writer) { return write_vram_section((BsWriter*)writer); }
int vram_read(const uint8_t* d, uint32_t, CPUState*)
{
    // a raw blob may place the pixels at an odd offset
    uint16_t* copy = ((uintptr_t)d & 1) ? (uint16_t*)malloc(BS_VRAM_BYTES) : nullptr;
    // Without the aligned copy the load is refused before any VRAM has changed.
    if (!copy && ((uintptr_t)d & 1))
        return 0;
    if (copy)
        memcpy(copy, d, BS_VRAM_BYTES);
    // The whole of VRAM goes in as one 1024 x 512 transfer of 16-bit pixels, which is 1 MiB.
    gr_vram_transfer_in(0, 0, 1024, 512, copy ? copy : (const uint16_t*)d);
    free(copy);
    // Given the original bytes, since the aligned copy is freed by now and exists only for odd
    // addresses.
    vram_mirror_after_load(d);
    return 1;
}
// Written through the streaming callback, where the other sections here fill a block; it has no
// check callback, only the exact size.
const PsxStateSection kVram = {BS_VRAM, "VRAM", PSX_STATE_EXACT_SIZE | PSX_STATE_REQUIRED, PSX_STATE_TIME_VRAM,
                               nullptr, vram_size, nullptr, nullptr, vram_emit, nullptr, vram_read};

// ---- whether the game has started ----
uint32_t started_size(void) { return 4; }
int started_write(uint8_t* out, const CPUState*)
{
    put_u32(out, psx_game_started() ? 1u : 0u);
    return 1;
}
int started_check(const uint8_t* d, uint32_t, char* why, size_t cap)
{
    // Passes only the bytes 00 00 00 00 and 01 00 00 00, which is why started_read can take d[0]
    // alone.
    if (d[0] <= 1 && !d[1] && !d[2] && !d[3])
        return 1;
    say(why, cap, "field started is not 0 or 1");
    return 0;
}
int started_read(const uint8_t* d, uint32_t, CPUState*)
{
    fntrace_restore_game_started(d[0]);
    return 1;
}
const PsxStateSection kGameStarted = {BS_GAME_STARTED,
                                      "game-started",
                                      PSX_STATE_EXACT_SIZE | PSX_STATE_REQUIRED_SINCE_V9 | PSX_STATE_ONCE,
                                      PSX_STATE_TIME_OTHER,
                                      nullptr,
                                      started_size,
                                      nullptr,
                                      started_write,
                                      nullptr,
                                      started_check,
                                      started_read};

// ---- CPU timing: ready cycles as distances from now, load-delay slots ----
uint32_t cycles_until(uint64_t when, uint64_t now)
{
    // A result that is already due gives 0 instead of a wrapped difference, and a distance beyond
    // 32 bits saturates. Ready at 1050 with the clock at 1000 gives 50.
    if (when <= now)
        return 0;
    const uint64_t d = when - now;
    return d > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)d;
}
uint32_t timing_size(void) { return BS_CPU_TIMING_BYTES; }
int timing_write(uint8_t* t, const CPUState* cpu)
{
    // Clears the bytes no field covers, so equal states give equal blocks.
    memset(t, 0, BS_CPU_TIMING_BYTES);
    // Stored as distances from the current cycle, so the block does not depend on the absolute
    // clock it was saved at.
    put_u32(t, cycles_until(cpu->gte_ready_cycle, psx_cycle_count));
    put_u32(t + 4, cycles_until(cpu->muldiv_ready_cycle, psx_cycle_count));
    // The stall counters start at byte 8 and must end before byte 41, where the single-byte fields
    // begin.
    memcpy(t + 8, cpu->load_stall, sizeof cpu->load_stall);
    t[41] = cpu->load_stall_slot;
    t[42] = cpu->last_load_reg;
    t[43] = cpu->pending_load_reg;
    put_u32(t + 44, cpu->pending_load_delay);
    return 1;
}
int timing_check(const uint8_t* d, uint32_t, char* why, size_t cap)
{
    // The ready distances are limited to 65536 cycles, so a damaged block cannot make the CPU wait
    // billions of cycles for a result. The chain stops at the first field that fails.
    return psx_state_field_within("gte_ready", get_u32(d), kMaxReadyCycles, why, cap) &&
           psx_state_field_within("muldiv_ready", get_u32(d + 4), kMaxReadyCycles, why, cap) &&
           psx_state_field_within("load_stall_slot", d[41], 32, why, cap) &&
           psx_state_field_within("last_load_reg", d[42], 32, why, cap) &&
           psx_state_field_within("pending_load_reg", d[43], 32, why, cap) &&
           // committed into the 8-bit stall counters
           psx_state_field_within("pending_load_delay", get_u32(d + 44), 255, why, cap);
}
int timing_read(const uint8_t* d, uint32_t, CPUState* cpu)
{
    // Tells the rest of the load that the timing came from the state; this section is not marked
    // required, so a state may lack it.
    g_boot_state_cpu_timing_restored = 1;
    memcpy(cpu->load_stall, d + 8, sizeof cpu->load_stall);
    cpu->load_stall_slot = d[41];
    cpu->last_load_reg = d[42];
    cpu->pending_load_reg = d[43];
    cpu->pending_load_delay = get_u32(d + 44);
    // Turns the distance back into an absolute cycle, so the guest clock must already have the
    // value execution resumes with. A distance of 36 with the clock at 5000 gives 5036; changing
    // the clock afterwards would shift both ready times.
    cpu->gte_ready_cycle = psx_cycle_count + get_u32(d);
    cpu->muldiv_ready_cycle = psx_cycle_count + get_u32(d + 4);
    return 1;
}
const PsxStateSection kCpuTiming = {BS_CPU_TIMING, "CPU timing", PSX_STATE_EXACT_SIZE | PSX_STATE_NEEDS_CPU,
                                    PSX_STATE_TIME_OTHER, nullptr, timing_size, nullptr, timing_write, nullptr,
                                    timing_check, timing_read};

} // namespace

// Registers the sections by address, so they have to live as long as the program; each goes to its
// own fixed position.
void boot_state::state_rows_install()
{
    psx_state_set_section(PSX_STATE_AT_CPU, &kCpu);
    psx_state_set_section(PSX_STATE_AT_VRAM, &kVram);
    psx_state_set_section(PSX_STATE_AT_GAME_STARTED, &kGameStarted);
    psx_state_set_section(PSX_STATE_AT_CPU_TIMING, &kCpuTiming);
}

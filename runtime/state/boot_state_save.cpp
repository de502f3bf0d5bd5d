// The state blob writer: brings the clock and the devices to one point, then
// writes the header and every section in the format's fixed order.
#include <stdlib.h>
#include <string.h>

#include <string>

#include "core/dirty_ram.h"
#include "core/boot_phase.h"
#include "core/dma.h"
#include "core/interrupts.h"
#include "core/psx_idle_skip.h"
#include "core/timers.h"
#include "devices/cdrom/cdrom.h"
#include "devices/mdec/mdec.h"
#include "devices/sio/sio_snapshot.h"
#include "devices/spu/spu.h"
#include "diagnostics/diag_hooks.h"
#include "gpu/gpu_core.h"
#include "platform/psx_files.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_timing.h"
#include "state/boot_state_internal.h"

using namespace boot_state;

namespace {

// Leading bits of v equal to its sign bit, 1..32: what the GTE's LZCR reads
// for LZCS = v.
uint32_t leading_sign_bits(uint32_t v)
{
    const uint32_t x = (v & 0x80000000u) ? ~v : v;
    return x == 0 ? 32u : (uint32_t)__builtin_clz(x);
}

int write_cpu_section(BsWriter* w, const CPUState* cpu)
{
    uint8_t block[BS_CPU_BYTES];
    PstCursor c{block, block + sizeof block, 0};
    int ok = 1;
    for (uint32_t r : cpu->gpr)
        ok &= cursor_put(c, r);
    ok &= cursor_put(c, cpu->pc);
    ok &= cursor_put(c, cpu->hi);
    ok &= cursor_put(c, cpu->lo);
    for (uint32_t r : cpu->cop0)
        ok &= cursor_put(c, r);
    for (int i = 0; i < 31; ++i)
        ok &= cursor_put(c, cpu->gte_data[i]);
    ok &= cursor_put(c, leading_sign_bits(cpu->gte_data[30]));
    for (uint32_t r : cpu->gte_ctrl)
        ok &= cursor_put(c, r);
    if (!ok || c.bytes != BS_CPU_BYTES)
        return 0;
    return write_section(w, BS_CPU, block, sizeof block);
}

uint32_t cycles_until(uint64_t when, uint64_t now)
{
    if (when <= now)
        return 0;
    const uint64_t d = when - now;
    return d > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)d;
}

int write_cpu_timing_section(BsWriter* w, const CPUState* cpu)
{
    uint8_t t[BS_CPU_TIMING_BYTES];
    put_u32(t, cycles_until(cpu->gte_ready_cycle, psx_cycle_count));
    put_u32(t + 4, cycles_until(cpu->muldiv_ready_cycle, psx_cycle_count));
    memcpy(t + 8, cpu->load_stall, sizeof cpu->load_stall);
    t[41] = cpu->load_stall_slot;
    t[42] = cpu->last_load_reg;
    t[43] = cpu->pending_load_reg;
    put_u32(t + 44, cpu->pending_load_delay);
    return write_section(w, BS_CPU_TIMING, t, sizeof t);
}

template <class SizeFn, class WriteFn> int write_module_section(BsWriter* w, uint32_t id, SizeFn size_of, WriteFn fill)
{
    const size_t n = (size_t)size_of();
    uint8_t* buf = (uint8_t*)malloc(n ? n : 1);
    if (!buf)
        return 0;
    const int filled = fill(buf);
    const int ok = filled && write_section(w, id, buf, n);
    free(buf);
    return ok;
}

int write_words_section(BsWriter* w, uint32_t id, uint32_t count, uint32_t (*word)(uint32_t))
{
    const size_t n = (size_t)count * 4;
    uint8_t* buf = (uint8_t*)malloc(n ? n : 1);
    if (!buf)
        return 0;
    PstCursor c{buf, buf + n, 0};
    int ok = 1;
    for (uint32_t k = 0; k < count; ++k)
        ok &= cursor_put(c, word(k));
    ok = ok && write_section(w, id, buf, n);
    free(buf);
    return ok;
}

uint32_t icache_word(uint32_t k) { return g_psx_icache_tv[k]; }
uint32_t game_started_word(uint32_t) { return psx_game_started() ? 1u : 0u; }

int write_header(BsWriter* w, uint32_t bios_id, uint32_t entry_id, uint32_t sections)
{
    uint8_t h[BOOT_STATE_HEADER_BYTES];
    const uint32_t words[9] = {BOOT_STATE_MAGIC,        BOOT_STATE_VERSION, bios_id,  entry_id,
                               BOOT_STATE_CODEGEN_HASH, BOOT_STATE_ABI,     BOOT_STATE_CODEGEN_VERSION,
                               sections,                boot_state_layout_cookie()};
    for (int i = 0; i < 9; ++i)
        put_u32(h + 4 * i, words[i]);
    return bs_writer_put(w, h, sizeof h);
}

int save_into_buffer(CPUState* cpu, uint32_t bios_id, uint32_t entry_id, int raw, uint64_t first_capacity,
                     uint8_t** out, size_t* out_len)
{
    if (out)
        *out = nullptr;
    if (out_len)
        *out_len = 0;
    if (!out || !out_len)
        return 0;
    BsWriter w{(uint8_t*)malloc((size_t)first_capacity), 0, first_capacity, raw};
    if (!w.data)
        w.capacity = 0;
    if (!boot_state_save_to(&w, cpu, bios_id, entry_id)) {
        free(w.data);
        return 0;
    }
    *out = w.data;
    *out_len = (size_t)w.used;
    return 1;
}

} // namespace

extern "C" {

uint32_t boot_state_layout_cookie(void)
{
    return psx_mod_memory_layout_cookie() ^ (psx_ram_8mb_active() ? BOOT_STATE_RAM8_COOKIE : 0u) ^
           BOOT_STATE_COOKIE_SALT;
}

int boot_state_save_to(BsWriter* w, CPUState* cpu, uint32_t bios_id, uint32_t entry_id)
{
    if (!w || !cpu)
        return 0;
    psx_cyc_batch_flush();
    psx_devices_service_to_now();
    spu_catch_up();

    const uint32_t mod_bytes = psx_mod_memory_snapshot_bytes();
    const bool scaled = psx_guest_cycle_scale_config() != 1;
    if (!write_header(w, bios_id, entry_id, 19u + (mod_bytes ? 1u : 0u) + (scaled ? 1u : 0u)))
        return 0;

    if (!write_cpu_section(w, cpu))
        return 0;
    const uint8_t* ram = memory_get_ram_ptr();
    const uint32_t ram_bytes = memory_get_ram_bytes();
    if (!ram && ram_bytes)
        return 0;
    if (!write_section(w, BS_RAM, ram, ram_bytes))
        return 0;
    const uint8_t* spad = memory_get_scratchpad_ptr();
    if (!spad || !write_section(w, BS_SCRATCHPAD, spad, PSX_SCRATCHPAD_BYTES))
        return 0;
    if (mod_bytes && !write_module_section(w, BS_MOD_MEMORY, psx_mod_memory_snapshot_bytes, [](uint8_t* b) {
            psx_mod_memory_snapshot_write(b);
            return 1;
        }))
        return 0;

    uint8_t irq[12];
    put_u32(irq, i_stat);
    put_u32(irq + 4, i_mask);
    put_u32(irq + 8, interrupts_get_cycles_since_vblank());
    if (!write_section(w, BS_IRQ, irq, sizeof irq))
        return 0;

    uint16_t counters[3], targets[3];
    uint32_t modes[3], toggles[3], fracs[3];
    timers_get_snapshot(counters, modes, targets, toggles, fracs);
    uint8_t tim[48];
    for (int i = 0; i < 3; ++i) {
        tim[2 * i] = (uint8_t)counters[i];
        tim[2 * i + 1] = (uint8_t)(counters[i] >> 8);
        put_u32(tim + 6 + 4 * i, modes[i]);
        tim[18 + 2 * i] = (uint8_t)targets[i];
        tim[18 + 2 * i + 1] = (uint8_t)(targets[i] >> 8);
        put_u32(tim + 24 + 4 * i, toggles[i]);
        put_u32(tim + 36 + 4 * i, fracs[i]);
    }
    if (!write_section(w, BS_TIMERS, tim, sizeof tim))
        return 0;

    psx_cyc_batch_flush();
    uint8_t cyc[8];
    put_u64(cyc, psx_cycle_count);
    if (!write_section(w, BS_CYCLES, cyc, sizeof cyc))
        return 0;

    if (!write_module_section(w, BS_GPU, gpu_snapshot_bytes, gpu_snapshot_write))
        return 0;
    if (!write_vram_section(w))
        return 0;
    if (!write_module_section(w, BS_SPU, spu_snapshot_bytes, [](uint8_t* b) {
            spu_snapshot_write(b);
            return 1;
        }))
        return 0;
    const uint8_t* spu_ram = spu_get_ram_ptr();
    const uint32_t spu_ram_bytes = spu_get_ram_bytes();
    if (!spu_ram && spu_ram_bytes)
        return 0;
    if (!write_section(w, BS_SPU_RAM, spu_ram, spu_ram_bytes))
        return 0;
    if (!write_module_section(w, BS_CDROM, cdrom_snapshot_bytes, [](uint8_t* b) {
            cdrom_snapshot_write(b);
            return 1;
        }))
        return 0;
    if (!write_module_section(w, BS_DMA, dma_snapshot_bytes, [](uint8_t* b) {
            dma_snapshot_write(b);
            return 1;
        }))
        return 0;
    if (!write_module_section(w, BS_SIO, sio_snapshot_bytes, [](uint8_t* b) {
            sio_snapshot_write(b);
            return 1;
        }))
        return 0;
    if (!write_module_section(w, BS_MDEC, mdec_snapshot_bytes, [](uint8_t* b) {
            mdec_snapshot_write(b);
            return 1;
        }))
        return 0;
    if (!write_words_section(w, BS_ICACHE, 1024, icache_word))
        return 0;
    if (!write_words_section(w, BS_DIRTY, dirty_ram_get_bitmap_word_count(), dirty_ram_get_bitmap_word))
        return 0;
    if (!write_words_section(w, BS_GAME_STARTED, 1, game_started_word))
        return 0;
    if (!write_module_section(w, BS_SPU_CD, spu_cd_snapshot_bytes, [](uint8_t* b) {
            spu_cd_snapshot_write(b);
            return 1;
        }))
        return 0;
    if (!write_cpu_timing_section(w, cpu))
        return 0;
    if (scaled) {
        PsxCycleScaleSnapshot gcs{};
        psx_guest_cycle_scale_snapshot(&gcs);
        uint8_t s[12];
        put_u32(s, gcs.frac);
        put_u32(s + 4, gcs.mod_gate_open);
        put_u32(s + 8, gcs.ram_gates_open);
        if (!write_section(w, BS_CYCLE_SCALE, s, sizeof s))
            return 0;
    }
    return 1;
}

int boot_state_save_buffer(CPUState* cpu, uint32_t bios_id, uint32_t entry_id, uint8_t** out, size_t* out_len)
{
    return save_into_buffer(cpu, bios_id, entry_id, 0, 2u << 20, out, out_len);
}

int boot_state_save_buffer_raw(CPUState* cpu, uint32_t bios_id, uint32_t entry_id, uint8_t** out, size_t* out_len)
{
    return save_into_buffer(cpu, bios_id, entry_id, 1, 12u << 20, out, out_len);
}

static char s_save_error[256];

const char* boot_state_last_save_error(void) { return s_save_error[0] ? s_save_error : "no reason was recorded"; }

int boot_state_save(CPUState* cpu, uint32_t bios_id, uint32_t entry_id, const char* path)
{
    s_save_error[0] = 0;
    if (!path || !*path) {
        snprintf(s_save_error, sizeof s_save_error, "no file was named");
        return 0;
    }
    uint8_t* blob = nullptr;
    size_t len = 0;
    if (!boot_state_save_buffer(cpu, bios_id, entry_id, &blob, &len)) {
        snprintf(s_save_error, sizeof s_save_error, "the machine's state could not be captured");
        return 0;
    }
    std::string error;
    const bool ok = psx::atomic_write_file(path, blob, len, &error);
    free(blob);
    if (!ok)
        snprintf(s_save_error, sizeof s_save_error, "%s", error.c_str());
    return ok ? 1 : 0;
}

} // extern "C"

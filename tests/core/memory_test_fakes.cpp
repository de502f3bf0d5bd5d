/*
 * Replaces the devices, DMA, timers, diagnostics and overlay services around the memory bus with
 * recorders, so a test can see which calls a bus access caused. Calls append to one shared log or
 * bump a counter, and device reads return values derived from the device name and address. Code
 * reaches the fakes either by linking to the extern "C" symbols or through the port, row and hook
 * tables that reset() installs. A test normally starts with fake_boot(), which writes a generated
 * BIOS image, initialises memory from it and then calls reset(). BIOS identity or kernel ranges
 * are set after that, because reset() clears them.
 */
#include "memory_test_fakes.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/boot_phase.h"
#include "core/title.h"
#include "psx_dispatch.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_timing.h"
#include "core/bus_ports.h"
#include "core/device_rows.h"
#include "core/interrupts.h"
#include "core/overlay_hooks.h"
#include "core/dma.h"
#include "core/timers.h"
#include "core/diag_sink.h"
#include "diagnostics/diag_hooks.h"
#include "devices/cdrom/cdrom.h"
#include "devices/mdec/mdec.h"
#include "devices/pgxp/pgxp.h"
#include "devices/sio/sio.h"
#include "devices/spu/spu.h"
#include "gpu/gpu_core.h"
#include "overlay/overlay_services.h"

namespace fake {
// One log is shared by all the fakes, so its order shows how calls to different devices
// interleave.
std::vector<FakeCall> calls;
uint64_t mmio_syncs, irq_refreshes, isc_stores;
uint64_t ls_reads, ls_writes, ds_reads, ds_writes, ds_dma_writes;
uint64_t overlay_code_writes, overlay_write_checks, overlay_resyncs;
uint64_t parity_notes, card_checks, ram_watch_reads;
uint32_t ls_replay_value;
int in_exception;

// FNV-1a over the device name, then mixed with the address, so the result is stable between runs
// and a test can recompute the expected value. The name must be a non-null, terminated string.
uint32_t reg_value(const char* dev, uint32_t addr) {
    uint32_t h = 2166136261u;
    for (const char* p = dev; *p; ++p) h = (h ^ (uint8_t)*p) * 16777619u;
    h ^= addr * 0x9E3779B1u;
    // Setting the low bit of each byte keeps byte, halfword and word reads all nonzero, so fake
    // data can't be confused with a zero result. A hash byte of 0x00 becomes 0x01, and 0x42
    // becomes 0x43.
    return h | 0x01010101u;  // no zero byte
}

// Arguments a call doesn't have stay 0 in the record. The meaning of x depends on the caller: a
// mask for dma_write_masked, a width for the MMIO traces, a pc for parity.
static void note(const char* what, uint32_t a, uint32_t v = 0, uint32_t x = 0) { calls.push_back({what, a, v, x}); }

// Returns copies in call order, so the result stays valid after reset() clears the log.
std::vector<FakeCall> calls_of(const char* what) {
    std::vector<FakeCall> out;
    for (auto& c : calls)
        if (c.what == what) out.push_back(c);
    return out;
}
}  // namespace fake

// ---- BIOS registry stand-ins ----
extern "C" {
PsxBiosImage psx_bios_image;
const psx_bios_kernel_body* psx_bios_kernel_bodies;
uint32_t psx_bios_kernel_body_count;
const psx_bios_patch_range* psx_bios_kernel_patch_ranges;
uint32_t psx_bios_kernel_patch_range_count;
uint32_t g_debug_current_func_addr;
uint32_t i_stat, i_mask;

int psx_get_in_exception(void) { return fake::in_exception; }
void psx_irq_refresh_cause_ip2(void) { ++fake::irq_refreshes; }
void psx_devices_mmio_sync(void) { ++fake::mmio_syncs; }
// Shares its counter with the ordinary sync, so mmio_syncs alone can't tell the two apart.
void psx_devices_mmio_sync_read_quiet(void) { ++fake::mmio_syncs; }
void psx_icache_isc_store(uint32_t ctrl, uint32_t a, uint32_t v) {
    ++fake::isc_stores;
    fake::note("isc", a, v, ctrl);
}

// ---- DMA and timers ----
int32_t g_dma_exec_depth, g_dma_cur_ch;
uint32_t g_dma_cur_madr, g_dma_cur_bcr, g_dma_initiator_pc;
uint64_t g_io_openbus_reads, g_io_openbus_writes;
uint32_t dma_read(uint32_t a) {
    fake::note("dma_read", a);
    return fake::reg_value("dma", a);
}
void dma_write(uint32_t a, uint32_t v) { fake::note("dma_write", a, v); }
// Records value and mask separately without combining them, so a test sees exactly what the bus
// passed for a narrow store.
void dma_write_masked(uint32_t a, uint32_t v, uint32_t m) { fake::note("dma_write_masked", a, v, m); }
uint32_t timers_read(uint32_t a) {
    fake::note("timers_read", a);
    return fake::reg_value("timers", a);
}
void timers_write(uint32_t a, uint32_t v) { fake::note("timers_write", a, v); }
// The bus entry points forward to the plain ones, so both routes are logged as "timers_write" or
// "timers_read".
void timers_bus_write(uint32_t a, uint32_t v) { timers_write(a, v); }
uint32_t timers_bus_read(uint32_t a) { return timers_read(a); }

// ---- devices ----
uint32_t sio_read(uint32_t a) {
    fake::note("sio_read", a);
    // Trimmed to 16 bits, so a test must apply the same mask to reg_value("sio", a) when it builds
    // its expected value.
    return fake::reg_value("sio", a) & 0xFFFFu;
}
void sio_write(uint32_t a, uint32_t v) { fake::note("sio_write", a, v); }
void sio_tick(uint32_t n) { fake::note("sio_tick", n); }
int sio_card_handoff_on_imask(uint32_t o, uint32_t n) {
    fake::note("sio_handoff", o, n);
    return 0;
}
uint32_t cdrom_read(uint32_t a) {
    fake::note("cdrom_read", a);
    // Only the low byte survives, and it is still nonzero because reg_value sets bit 0.
    return fake::reg_value("cdrom", a) & 0xFFu;
}
void cdrom_write(uint32_t a, uint32_t v) { fake::note("cdrom_write", a, v); }
uint32_t gpu_read_gpuread(void) {
    fake::note("gpuread", 0);
    return fake::reg_value("gpuread", 0);
}
uint32_t gpu_read_gpustat(void) {
    fake::note("gpustat", 0);
    return fake::reg_value("gpustat", 0);
}
void gpu_write_gp0(uint32_t v) { fake::note("gp0", 0, v); }
void gpu_write_gp1(uint32_t v) { fake::note("gp1", 0, v); }
void gpu_set_gp0_source(uint32_t a) { fake::note("gp0_source", a); }
uint32_t mdec_read(uint32_t a) {
    fake::note("mdec_read", a);
    return fake::reg_value("mdec", a);
}
void mdec_write(uint32_t a, uint32_t v) { fake::note("mdec_write", a, v); }
uint32_t spu_read(uint32_t a) {
    fake::note("spu_read", a);
    return fake::reg_value("spu", a) & 0xFFFFu;
}
void spu_write(uint32_t a, uint32_t v) { fake::note("spu_write", a, v); }
void fake_pgxp_invalidate_word(uint32_t a) { fake::note("pgxp", a); }

// ---- diagnostics ----
void debug_server_trace_mmio_read(uint32_t a, uint32_t v, int w) { fake::note("trace_mmio_read", a, v, (uint32_t)w); }
void debug_server_trace_mmio_write(uint32_t a, uint32_t v, int w) { fake::note("trace_mmio_write", a, v, (uint32_t)w); }
void debug_server_trace_ram_read_watch(uint32_t off, uint32_t v) {
    ++fake::ram_watch_reads;
    fake::note("ram_watch", off, v);
}
void parity_trace_note_write(uint32_t a, uint32_t w, uint32_t pc) {
    ++fake::parity_notes;
    fake::note("parity", a, w, pc);
}
// Counts the call but drops its arguments and leaves no log entry; the result is always 0.
int card_data_writes_check(uint32_t, uint32_t, uint32_t) {
    ++fake::card_checks;
    return 0;
}

// ---- interpreter and overlays ----
uint32_t ls_read_hook(uint32_t a, uint32_t w, uint32_t v) {
    ++fake::ls_reads;
    // The hook receives width before value, but the record holds value in v and width in x.
    fake::note("ls_read", a, v, w);
    // Mode 2 substitutes the value the test placed in ls_replay_value; in other modes the value
    // read passes through unchanged.
    return g_ls_mode == 2 ? fake::ls_replay_value : v;
}
void ls_write_hook(uint32_t a, uint32_t w, uint32_t v) {
    ++fake::ls_writes;
    fake::note("ls_write", a, v, w);
}
void ls_shadow_record_unreplayable(void) { fake::note("ls_unreplayable", 0); }
void ds_note_read(uint32_t a, uint32_t n) {
    ++fake::ds_reads;
    fake::note("ds_read", a, n);
}
void ds_note_write(uint32_t a, uint32_t n) {
    ++fake::ds_writes;
    fake::note("ds_write", a, n);
}
// Counter only, so calls_of() finds nothing for it.
void ds_note_dma_write(void) { ++fake::ds_dma_writes; }
void overlay_loader_note_code_write(void) { ++fake::overlay_code_writes; }
void overlay_loader_active_write_check(uint32_t a, uint32_t w) {
    ++fake::overlay_write_checks;
    fake::note("overlay_write_check", a, w);
}
void overlay_loader_resync_validation_after_restore(void) { ++fake::overlay_resyncs; }
}  // extern "C"

namespace {
// The fake devices as the bus reaches them.
uint32_t gpu_port_read(uint32_t phys) { return phys == 0x1F801810u ? gpu_read_gpuread() : gpu_read_gpustat(); }
void gpu_port_write(uint32_t phys, uint32_t v) {
    if (phys == 0x1F801810u) {
        // The source is set before the GP0 word is delivered, so the log shows "gp0_source"
        // followed by "gp0" for one store. Any address other than 0x1F801810 goes to GP1 and logs
        // no source.
        gpu_set_gp0_source(memory_gp0_source_for_cpu_store());
        gpu_write_gp0(v);
    } else {
        gpu_write_gp1(v);
    }
}
const PsxIoPort kSio = {"sio", sio_read, sio_write};
const PsxIoPort kCdrom = {"cdrom", cdrom_read, cdrom_write};
const PsxIoPort kGpu = {"gpu", gpu_port_read, gpu_port_write};
const PsxIoPort kMdec = {"mdec", mdec_read, mdec_write};
const PsxIoPort kSpu = {"spu", spu_read, spu_write};
uint32_t no_seq() { return 0; }
int no_card() { return 0; }
int impure_read(uint32_t) { return 0; }
// Initialised by position, so the entries must follow the field order of PsxSerialRow. The last
// three are stubs that return 0 and log nothing.
const PsxSerialRow kSerial = {sio_tick, sio_card_handoff_on_imask, no_seq, no_card, impure_read};
const PsxPrecisionRow kPrecision = {fake_pgxp_invalidate_word};
}  // namespace

namespace fake {
void reset() {
    // Built once from the neutral table, so hooks not overridden here keep their neutral
    // behaviour. It is static because its address is handed to psx_diag_hooks_set and must stay
    // valid after reset() returns. The overlay table below follows the same pattern.
    static PsxDiagHooks diag = [] {
        PsxDiagHooks r = *psx_diag_hooks_neutral();
        r.debug_server_trace_mmio_read = debug_server_trace_mmio_read;
        r.debug_server_trace_mmio_write = debug_server_trace_mmio_write;
        r.debug_server_trace_ram_read_watch = debug_server_trace_ram_read_watch;
        r.parity_trace_note_write = parity_trace_note_write;
        r.card_data_writes_check = card_data_writes_check;
        return r;
    }();
    psx_diag_hooks_set(&diag);
    static PsxOverlayHooks overlay = [] {
        PsxOverlayHooks r = *psx_overlay_hooks_neutral();
        r.ls_read_hook = ls_read_hook;
        r.ls_write_hook = ls_write_hook;
        r.ls_shadow_record_unreplayable = ls_shadow_record_unreplayable;
        r.ds_note_read = ds_note_read;
        r.ds_note_write = ds_note_write;
        r.ds_note_dma_write = ds_note_dma_write;
        r.overlay_loader_note_code_write = overlay_loader_note_code_write;
        r.overlay_loader_active_write_check = overlay_loader_active_write_check;
        r.overlay_loader_resync_validation_after_restore = overlay_loader_resync_validation_after_restore;
        return r;
    }();
    psx_overlay_hooks_set(&overlay);
    psx_bus_set_port(PSX_IO_SIO, &kSio);
    psx_bus_set_port(PSX_IO_CDROM, &kCdrom);
    psx_bus_set_port(PSX_IO_GPU, &kGpu);
    psx_bus_set_port(PSX_IO_MDEC, &kMdec);
    psx_bus_set_port(PSX_IO_SPU, &kSpu);
    psx_set_serial_row(&kSerial);
    psx_set_precision_row(&kPrecision);
    calls.clear();
    psx_game_started_set(0);
    mmio_syncs = irq_refreshes = isc_stores = 0;
    ls_reads = ls_writes = ds_reads = ds_writes = ds_dma_writes = 0;
    overlay_code_writes = overlay_write_checks = overlay_resyncs = 0;
    parity_notes = card_checks = ram_watch_reads = 0;
    g_parity_trace_armed = g_card_data_writes_armed = 0;
    ls_replay_value = 0;
    in_exception = 0;
    g_ls_mode = g_ls_suppress_record = g_ls_replay_active = 0;
    g_ds_recording = 0;
    g_shadow_mmio_watch = 0;
    g_overlay_flush_pending_cycles = nullptr;
    g_dma_exec_depth = 0;
    g_dma_initiator_pc = 0;
    g_io_openbus_reads = g_io_openbus_writes = 0;
    g_ram_read_watch_active = 0;
    debug_cpu_ptr = nullptr;
    // These two bounds go back to fixed nonzero defaults, so a test that moves them doesn't affect
    // the next one.
    g_text_image_lo = 0x10000;
    g_overlay_region_floor = PSX_TITLE_OVERLAY_REGION_FLOOR;
    memset(g_dirty_ram_exec_page_bitmap, 0, sizeof g_dirty_ram_exec_page_bitmap);
    dirty_ram_store_pages_sync(0, DIRTY_RAM_PAGES);
    // Leaves no BIOS identity and no kernel bodies or patch ranges, which is why set_bios_crc()
    // and set_kernel() have to come after reset().
    psx_bios_image = PsxBiosImage{};
    psx_bios_kernel_bodies = nullptr;
    psx_bios_kernel_body_count = 0;
    psx_bios_kernel_patch_ranges = nullptr;
    psx_bios_kernel_patch_range_count = 0;
}
void set_bios_crc(uint32_t crc) { psx_bios_image.crc32 = crc; }
// Keeps the pointers without copying, so both arrays must outlive their use. The casts are
// unchecked: bodies must point to psx_bios_kernel_body and patch_ranges to psx_bios_patch_range,
// with counts in elements.
void set_kernel(uint32_t lo, uint32_t hi, uint32_t rom_off, const void* bodies, uint32_t body_count,
                const void* patch_ranges, uint32_t patch_count) {
    psx_bios_image.kbless_ram_lo = lo;
    psx_bios_image.kbless_ram_hi = hi;
    psx_bios_image.kbless_rom_off = rom_off;
    psx_bios_kernel_bodies = static_cast<const psx_bios_kernel_body*>(bodies);
    psx_bios_kernel_body_count = body_count;
    psx_bios_kernel_patch_ranges = static_cast<const psx_bios_patch_range*>(patch_ranges);
    psx_bios_kernel_patch_range_count = patch_count;
}
}  // namespace fake

// Calls fill with byte offsets 0, 4, 8 and so on up to PSX_BIOS_ROM_BYTES, and writes each word in
// host byte order.
std::string fake_write_bios_file(const psxtest::TempDir& dir, const char* name, uint32_t (*fill)(uint32_t)) {
    std::string path = dir.str(name);
    FILE* f = fopen(path.c_str(), "wb");
    for (uint32_t off = 0; off < PSX_BIOS_ROM_BYTES; off += 4) {
        const uint32_t w = fill(off);
        fwrite(&w, 4, 1, f);
    }
    fclose(f);
    return path;
}

// The odd multiplier gives each offset its own word, so a read from the wrong place shows up.
// Offset 0 yields 0xB105F00D, and offset 4 yields 0xB105F00D ^ 0x0400064C = 0xB505F641.
static uint32_t default_rom_fill(uint32_t off) { return 0xB105F00Du ^ (off * 0x01000193u); }

void fake_boot(bool ram_8mb) {
    psxtest::TempDir dir("psx_bios");
    const std::string path = fake_write_bios_file(dir, "bios_default.bin", default_rom_fill);
    // The RAM size is chosen before memory_init runs, so initialisation sees it.
    psx_mod_set_main_ram_8mb(ram_8mb ? 1 : 0);
    memory_init(path.c_str());
    // Runs last so that calls logged during memory_init are discarded and the test starts with an
    // empty log and zero counters.
    fake::reset();
}

/*
 * Supplies the machine around the DMA controller: clock, interrupts, RAM and simple devices that
 * log what reaches them in g_fake. The controller gets at the devices through port and row tables,
 * while other code calls the C functions directly. fake_reset installs the tables, clears the
 * shared state and initialises the controller and timers, so it has to run before anything else.
 * After that fake_run moves the clock and then brings the devices up to it.
 */
#include "dma_test_fakes.h"

#include <string.h>

#include "core/device_deps.h"
#include "core/device_rows.h"
#include "core/diag_sink.h"
#include "core/dma.h"
#include "core/dma_ports.h"
#include "core/overlay_hooks.h"
#include "gpu/gpu_ws_ll_hooks.h"
#include "core/timers.h"

FakeWorld g_fake;

namespace {
// Larger than the 2 MB that g_psx_ram_mask lets through, so accesses wrap at 2 MB and 0x80010000
// lands at 0x10000.
uint8_t fake_ram[8 << 20];
// The cycle up to which the devices have been advanced. The clock may run ahead of it until the
// next service.
uint64_t s_synced;
}

extern "C" {
// clock
uint64_t psx_cycle_count;
uint32_t psx_in_device_service;
uint32_t g_psx_guest_time_frozen;

uint64_t psx_next_service_cycle; // 0: every charge services
uint64_t g_psx_cycle_fast_limit;
uint32_t g_psx_cyc_batch;
uint32_t g_psx_cyc_batch_limit;
uint32_t* g_psx_cyc_local_acc;
uint32_t g_event_step_conservative;
uint64_t psx_get_cycle_count(void) { return psx_cycle_count; }
// Adds time without servicing, so the devices fall behind until psx_devices_service_to_now is
// called.
void psx_advance_cycles_slow(uint32_t n) { psx_cycle_count += n; }

// Brings the devices to the clock the way the real service does: the largest
// step that reaches no event, events on a single-cycle step.
uint64_t psx_devices_service_to_now(void) {
    // A call from inside a device step returns at once; otherwise it would wind the clock back in
    // the middle of a step.
    if (psx_in_device_service) return 0;
    psx_in_device_service = 1;
    // Keeps the deepest DMA marker seen during a service, which lets a test prove that the hold
    // runs the devices outside the markers.
    if (g_dma_exec_depth > g_fake.max_depth_in_service) g_fake.max_depth_in_service = g_dma_exec_depth;
    const uint64_t now = psx_cycle_count;
    // Winds the clock back to the last serviced cycle, so device code and logged interrupts see
    // the time of their own step and not the final time.
    psx_cycle_count = s_synced;
    while (psx_cycle_count < now) {
        uint32_t m = timers_cycles_to_irq(0xFFFFFFFFu);
        const uint32_t d = dma_cycles_to_internal_event();
        if (d < m) m = d;
        // An event that is already due still needs a step of at least one cycle, or the loop would
        // not move on.
        if (m == 0) m = 1;
        const uint64_t rem = now - psx_cycle_count;
        // The cast loses nothing, because rem is used only when it is smaller than the 32-bit m.
        uint32_t step = rem < m ? (uint32_t)rem : m;
        // Stops one cycle before a reachable event. With an event 48 cycles away and 48 to go, the
        // steps are 47 and then 1; with only 30 to go, a single step of 30 is taken.
        if (step > 1 && rem >= m) step -= 1;
        // The clock moves before the devices do, so a completion is stamped with the cycle it
        // falls on.
        psx_cycle_count += step;
        dma_advance(step);
        timers_advance(step);
    }
    s_synced = now;
    psx_in_device_service = 0;
    return now;
}


// interrupts
uint32_t i_stat;
void psx_irq_raise(uint32_t line, uint32_t) {
    // Bits gather here until the next reset, while the list below keeps each raise with its time.
    i_stat |= 1u << (line & 31);
    g_fake.irqs.push_back({line, psx_cycle_count});
}
int psx_get_in_exception(void) { return 0; }

// memory
uint32_t g_psx_ram_mask = 0x1FFFFF;
uint32_t g_psx_ram_size = 0x200000;
uint8_t* const g_psx_ram = fake_ram;
uint32_t g_debug_last_store_pc;
uint64_t g_mmio_access_count;
uint32_t psx_read_word(uint32_t a) {
    uint32_t v;
    // Drops the segment bits and rounds down to a word boundary, so an unaligned address reads the
    // word that contains it.
    memcpy(&v, fake_ram + (a & g_psx_ram_mask & ~3u), 4);
    return v;
}
int psx_peek_word(uint32_t a, uint32_t* out) {
    if (out) memcpy(out, fake_ram + (a & g_psx_ram_mask & ~3u), 4);
    return 1;
}
// Sorts the store by whether a DMA marker is set at that moment, which is how tests tell DMA
// writes from plain ones.
void psx_write_word(uint32_t a, uint32_t v) {
    (g_dma_exec_depth > 0 ? g_fake.dma_stores : g_fake.plain_stores)++;
    memcpy(fake_ram + (a & g_psx_ram_mask & ~3u), &v, 4);
}
// Reduces a pointer to a word address within RAM: 0x02008100 loses its top byte and becomes
// 0x8100.
uint32_t psx_mod_gpu_dma_resolve_address(uint32_t a) { return a & 0xFFFFFCu & g_psx_ram_mask; }

// gpu
void gpu_set_gp0_source(uint32_t a) { g_fake.gp0.push_back({a, 0}); }
void gpu_write_gp0(uint32_t w) {
    if (g_fake.gp0.empty()) g_fake.gp0.push_back({0, 0});
    g_fake.gp0.back().word = w;
}
uint32_t gpu_read_gpuread(void) { return g_fake.gpuread_next++; }

// cdrom
uint32_t cdrom_dma_sector_word_count(void) { return g_fake.cd_sector_words; }
// The drive offers data only while the controller reports an active CD-ROM transfer, so words
// queued before the start stay in place.
int cdrom_dma_ready(void) { return dma_cdrom_transfer_active() && !g_fake.cd_fifo.empty(); }
uint32_t cdrom_dma_read(void) {
    // front() on an empty queue is undefined, so a read without data gives 0.
    if (g_fake.cd_fifo.empty()) return 0;
    const uint32_t w = g_fake.cd_fifo.front();
    g_fake.cd_fifo.pop_front();
    return w;
}
int32_t cdrom_get_setloc_lba(void) { return g_fake.cd_lba; }
CdromDebugState* cdrom_debug_snapshot(CdromDebugState* r) {
    *r = CdromDebugState{};
    r->last_sector_lba = g_fake.cd_lba;
    return r;
}

// spu
void spu_dma_write(uint32_t w) { g_fake.spu_written.push_back(w); }
uint32_t spu_dma_read(void) { return g_fake.spu_read_next++; }
void audio_trace_event(uint32_t kind, uint32_t, uint32_t) { g_fake.audio_kinds.push_back(kind); }

// mdec
int mdec_dma_write_ready(void) { return g_fake.mdec_in_space > 0; }
// Does not check for room itself. Callers test mdec_in_space first, as mdec_dma_write_words does.
void mdec_dma_write_word(uint32_t w) {
    g_fake.mdec_in.push_back(w);
    g_fake.mdec_in_space--;
}
uint32_t mdec_dma_write_words(const uint32_t* words, uint32_t count) {
    uint32_t n = 0;
    while (n < count && g_fake.mdec_in_space > 0) mdec_dma_write_word(words[n++]);
    // May be less than count when the decoder fills up; the remaining words stay with the caller.
    return n;
}
int mdec_dma_read_ready(void) { return !g_fake.mdec_out.empty(); }
// The queue must not be empty, so mdec_dma_read_ready has to be asked first.
uint32_t mdec_dma_read_word(void) {
    const uint32_t w = g_fake.mdec_out.front();
    g_fake.mdec_out.pop_front();
    return w;
}
void mdec_debug_dma_in_start(uint32_t) {}
void mdec_debug_dma_out_start(uint32_t) {}
void mdec_debug_dma_in_end(uint32_t, uint32_t words) { g_fake.mdec_in_end_words += words; }
void mdec_debug_dma_out_end(uint32_t, uint32_t words) { g_fake.mdec_out_end_words += words; }

// overlay
void overlay_capture_before_dma(uint32_t a, uint32_t bytes) { g_fake.before_dma.push_back({a, bytes}); }
void overlay_capture_on_dma(uint32_t a, uint32_t bytes, const void*) { g_fake.on_dma.push_back({a, bytes}); }
void dirty_ram_mark_executable_range(uint32_t, uint32_t bytes) { g_fake.exec_marked_bytes += bytes; }

// diagnostics
uint32_t g_debug_current_func_addr;
// Does not return, like a real halt, but throws so that a test can catch it and read the message.
void psx_fatal_halt(const char* message) { throw FatalHalt(message); }
int event_ring_record(uint32_t, uint32_t) { return 1; }
int event_ring_record_aux(uint32_t, uint32_t, uint32_t) { return 1; }
void gpu_timeline_note(uint32_t kind, uint32_t a, uint32_t) { g_fake.gpu_notes.push_back({kind, a}); }
}

namespace {

// The fake devices as the DMA controller reaches them.
int always_ready() { return 1; }
int never_ready() { return 0; }
void gpu_word(uint32_t source, uint32_t word) {
    // The source has to be set first, since that call creates the entry which the word is stored
    // in.
    gpu_set_gp0_source(source);
    gpu_write_gp0(word);
}
// a run as the words one by one would arrive
uint32_t gpu_words(uint32_t source, const uint32_t* words, uint32_t count) {
    // Source addresses rise by 4 per word, so this matches only a run that goes upwards through
    // RAM.
    for (uint32_t k = 0; k < count; ++k) g_fake.gp0.push_back({source + 4 * k, words[k]});
    return count;
}
// Reports that no word of a run was accepted.
uint32_t no_words(uint32_t, const uint32_t*, uint32_t) { return 0; }
uint32_t mdec_words(uint32_t, const uint32_t* words, uint32_t count) { return mdec_dma_write_words(words, count); }
void lose_word(uint32_t, uint32_t) {}
uint32_t zero() { return 0; }
void no_start(uint32_t, int) {}
void no_end(uint32_t, uint32_t, int) {}
void mdec_word(uint32_t, uint32_t word) { mdec_dma_write_word(word); }
void mdec_in_end(uint32_t a, uint32_t words, int) { mdec_debug_dma_in_end(a, words); }
void mdec_out_end(uint32_t a, uint32_t words, int) { mdec_debug_dma_out_end(a, words); }
void spu_word(uint32_t, uint32_t word) { spu_dma_write(word); }
// The event kind carries the direction: 8 for words to the device and 11 for words from it.
void spu_end(uint32_t start, uint32_t words, int to_device) { audio_trace_event(to_device ? 8 : 11, words, start); }

// The entries are matched by position. The write side comes first, and the read side of this
// one-way device is filled with stubs that are not ready and return 0.
const PsxDmaPort kMdecIn = {"mdec in", mdec_dma_write_ready, mdec_word, mdec_words, never_ready,
                            zero,      zero,                 no_start,  mdec_in_end};
const PsxDmaPort kMdecOut = {"mdec out", never_ready, lose_word, no_words, mdec_dma_read_ready,
                             mdec_dma_read_word, zero, no_start, mdec_out_end};
const PsxDmaPort kGpu = {"gpu", always_ready, gpu_word, gpu_words, always_ready, gpu_read_gpuread, zero,
                         no_start, no_end};
// A read-only device: it refuses writes and, unlike the other ports, supplies a real sector
// length.
const PsxDmaPort kCdrom = {"cdrom", never_ready, lose_word, no_words, cdrom_dma_ready, cdrom_dma_read,
                           cdrom_dma_sector_word_count, no_start, no_end};
// Ready in both directions at any time. Runs are refused here, so the SPU log is filled one word
// at a time.
const PsxDmaPort kSpu = {"spu", always_ready, spu_word, no_words, always_ready, spu_dma_read, zero,
                         no_start, spu_end};
int not_loading() { return 0; }
void drive_state(CdromDebugState* r) { cdrom_debug_snapshot(r); }
const PsxCdromRow kCdromRow = {not_loading, cdrom_get_setloc_lba, drive_state};
void nothing() {}
// The GPU's real linked-list rank keeping, no VBlank.
const PsxGpuRow kGpuRow = {nothing,
                           nothing,
                           gpu_ws_begin_linked_list,
                           gpu_ws_end_linked_list,
                           gpu_ws_prepass_linked_list,
                           gpu_ws_validate_linked_list_header,
                           gpu_ws_validate_linked_list_node,
                           gpu_set_gp0_linked_list_node,
                           gpu_ws_restore_linked_list_rank,
                           nullptr};

}  // namespace

void fake_reset() {
    // Built once from the neutral table with four entries replaced. It is static so that the
    // pointer handed over stays valid after this function returns.
    static PsxDiagHooks diag = [] {
        PsxDiagHooks r = *psx_diag_hooks_neutral();
        r.psx_fatal_halt = psx_fatal_halt;
        r.event_ring_record = event_ring_record;
        r.event_ring_record_aux = event_ring_record_aux;
        r.gpu_timeline_note = gpu_timeline_note;
        return r;
    }();
    psx_diag_hooks_set(&diag);
    static PsxOverlayHooks overlay = [] {
        PsxOverlayHooks r = *psx_overlay_hooks_neutral();
        r.overlay_capture_before_dma = overlay_capture_before_dma;
        r.overlay_capture_on_dma = overlay_capture_on_dma;
        return r;
    }();
    psx_overlay_hooks_set(&overlay);
    dma_set_port(0, &kMdecIn);
    dma_set_port(1, &kMdecOut);
    dma_set_port(2, &kGpu);
    dma_set_port(3, &kCdrom);
    dma_set_port(4, &kSpu);
    psx_set_cdrom_row(&kCdromRow);
    psx_set_gpu_row(&kGpuRow);
    memset(fake_ram, 0, sizeof fake_ram);
    // Puts all logs, queues and device settings back to their defaults in one assignment.
    g_fake = FakeWorld{};
    psx_cycle_count = 0;
    // Reset together with the clock. A value left over from an earlier test would put the devices
    // ahead of the new clock.
    s_synced = 0;
    psx_in_device_service = 0;
    g_psx_guest_time_frozen = 0;
    g_psx_render_pass_active = 0;
    g_ls_replay_active = 0;
    g_psx_hblank_cycles = 2146;
    i_stat = 0;
    // Comes after the tables are installed and RAM and the clock are cleared, so the controller
    // starts in the finished world.
    dma_init();
    timers_init();
}

void fake_run(uint64_t n) {
    // Moves the clock first; the service then catches up in steps and stops at the events on the
    // way.
    psx_cycle_count += n;
    psx_devices_service_to_now();
}

uint64_t fake_now() { return psx_cycle_count; }

uint32_t ram_word(uint32_t a) { return psx_read_word(a); }
void set_ram_word(uint32_t a, uint32_t v) {
    // Writes RAM directly and not through psx_write_word, so that setting up test data does not
    // add to the store counters.
    memcpy(fake_ram + (a & g_psx_ram_mask & ~3u), &v, 4);
}

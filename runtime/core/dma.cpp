// DMA controller: channel registers, DPCR/DICR, starting and timing the seven
// channels, IRQ 3 through DICR's flag logic, the walk of channel 2's linked
// lists, next-event answers for the clock, host CD writes and the snapshot.
#include "core/dma.h"

#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "core/device_deps.h"
#include "core/dma_debug.h"
#include "core/dma_gpu_ll.h"
#include "platform/psx_clock.h"

namespace {

enum : uint32_t {
    CHCR_FROM_RAM = 1u << 0,
    CHCR_STEP_BACK = 1u << 1,
    CHCR_START = 1u << 24,
    CHCR_TRIGGER = 1u << 28,
    DICR_FORCE = 1u << 15,
    DICR_MASTER_ENABLE = 1u << 23,
    DICR_FLAGS = 0x7F000000u,
    DICR_WRITABLE = 0x00FF807Fu,
    DMA_IRQ_LINE = 3,
    MAX_WORDS = 0x80000,
    WALK_NODE_LIMIT = 0x40000,
    LIST_END = 0xFFFFFFu,
};

struct Channel {
    uint32_t madr, bcr, chcr;
};

struct AsyncRecord {
    uint8_t active;
    uint8_t started;
    uint32_t total;
    uint32_t remaining;
    uint32_t credit;
    uint32_t start;
};

struct DelayedCompletion {
    uint8_t active;
    uint32_t words;
    uint32_t cycles;
};

Channel channels[7];
uint32_t dpcr;
uint32_t dicr;
AsyncRecord mdec_async[2];
AsyncRecord cdrom_async;
gpu_ll_state gpu_linked_list;
DelayedCompletion delayed_complete[7];

// Walk bookkeeping that only diagnostics read.
uint64_t s_walk_start_cycle;
DmaGpuOtStats gpu_ot_stats;

DmaTraceRecord dma_trace[16384];
uint64_t dma_trace_seq;

CdromDmaHistoryEntry cdrom_dma_history[8192];
uint64_t cdrom_dma_history_seq;
CdromDmaHistoryEntry cdrom_dma_active_entry;
int cdrom_dma_history_active;

struct CdLoadLogEntry {
    int32_t lba;
    uint32_t address;
    uint32_t bytes;
};
CdLoadLogEntry cd_dma_log[65536];
uint32_t cd_dma_log_total;
uint32_t cd_dma_log_head;

DmaGpuHoldStats s_hold_stats;
DmaGpuHoldRecord s_hold_ring[4096];
uint64_t s_hold_seq;

// ---------------------------------------------------------------- helpers

uint32_t dicr_with_master(uint32_t v) {
    const bool master = (v & DICR_FORCE) || ((v & DICR_MASTER_ENABLE) && (v & DICR_FLAGS));
    return master ? (v | 0x80000000u) : (v & 0x7FFFFFFFu);
}

bool channel_enabled(int n) { return (dpcr >> (4 * n + 3)) & 1; }

uint32_t ram_addr(uint32_t a) { return a & g_psx_ram_mask & 0x7FFFFCu; }

uint32_t step_addr(uint32_t a, uint32_t chcr) {
    a += (chcr & CHCR_STEP_BACK) ? (uint32_t)-4 : 4u;
    return a & g_psx_ram_mask & 0x7FFFFFu;
}

bool in_boot_window(uint32_t a) { return a >= 0x1C0000u && a <= 0x1FFFFFu; }

uint32_t bytes_to_ram_end(uint32_t a) { return a < g_psx_ram_size ? g_psx_ram_size - a : 0; }

void trace_record(uint32_t kind, uint32_t ch, uint32_t words, uint32_t reg, uint32_t value,
                  uint32_t mask, uint32_t dicr_before, uint32_t istat_before) {
    DmaTraceRecord& r = dma_trace[dma_trace_seq % 16384];
    r.seq = dma_trace_seq++;
    r.frame = (uint32_t)s_frame_count;
    r.kind = kind;
    r.channel = ch;
    r.words = words;
    r.reg_addr = reg;
    r.value = value;
    r.byte_mask = mask;
    const Channel* c = ch < 7 ? &channels[ch] : nullptr;
    r.madr = c ? c->madr : 0;
    r.bcr = c ? c->bcr : 0;
    r.chcr = c ? c->chcr : 0;
    r.dpcr = dpcr;
    r.dicr_before = dicr_with_master(dicr_before);
    r.dicr_after = dicr_with_master(dicr);
    r.istat_before = istat_before;
    r.istat_after = i_stat;
    r.func = g_debug_current_func_addr;
    r.last_store_pc = g_debug_last_store_pc;
}

struct Markers {
    int32_t ch;
    uint32_t madr, bcr, pc;
};

Markers markers_enter(int n, uint32_t madr, uint32_t bcr, uint32_t pc) {
    Markers saved{g_dma_cur_ch, g_dma_cur_madr, g_dma_cur_bcr, g_dma_initiator_pc};
    g_dma_cur_ch = n;
    g_dma_cur_madr = madr;
    g_dma_cur_bcr = bcr;
    g_dma_initiator_pc = pc;
    g_dma_exec_depth++;
    return saved;
}

void markers_leave(const Markers& m) {
    g_dma_exec_depth--;
    g_dma_cur_ch = m.ch;
    g_dma_cur_madr = m.madr;
    g_dma_cur_bcr = m.bcr;
    g_dma_initiator_pc = m.pc;
}

// A start schedules events the clock's deadline, computed before this register
// write, does not know of; 0 makes the next charge service and recompute it.
void refresh_deadline() { psx_next_service_cycle = 0; }

void complete_transfer(int n) {
    const uint32_t before = dicr;
    const uint32_t istat_before = i_stat;
    Channel& c = channels[n];
    c.chcr &= ~(CHCR_START | CHCR_TRIGGER);
    if ((dicr & DICR_MASTER_ENABLE) && (dicr & (1u << (16 + n)))) {
        const bool raise = !(dicr & DICR_FLAGS) && !(dicr & DICR_FORCE);
        dicr |= 1u << (24 + n);
        if (raise) psx_irq_raise(DMA_IRQ_LINE, (uint32_t)n);
    }
    trace_record(0x43, (uint32_t)n, 0, 0, 0, 0, before, istat_before);
    event_ring_record(6, (uint32_t)n);
    event_ring_record_aux(10, (uint32_t)n, c.madr);
}

void schedule_completion(int n, uint32_t words, uint64_t cycles) {
    if (g_psx_render_pass_active || cycles == 0) {
        delayed_complete[n].active = 0;
        complete_transfer(n);
        return;
    }
    DelayedCompletion& d = delayed_complete[n];
    d.active = 1;
    d.words = words;
    d.cycles = cycles > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)cycles;
    event_ring_record_aux(8, (uint32_t)n, d.cycles);
}

// ---------------------------------------------------------------- CD history

void cd_history_open(uint32_t start, uint32_t words) {
    CdromDmaHistoryEntry& e = cdrom_dma_active_entry;
    memset(&e, 0, sizeof e);
    e.seq = cdrom_dma_history_seq;
    e.frame = (uint32_t)s_frame_count;
    e.start_addr = e.cur_addr = start;
    e.words_requested = words;
    e.bcr = channels[3].bcr;
    e.chcr = channels[3].chcr;
    e.dpcr_start = dpcr;
    e.dicr_start = dicr_with_master(dicr);
    e.istat_start = i_stat;
    e.func = g_debug_current_func_addr;
    e.last_store_pc = g_debug_last_store_pc;
    cdrom_debug_snapshot(&e.drive);
    cdrom_dma_history_active = 1;
}

void cd_history_word(uint32_t address, uint32_t word) {
    if (!cdrom_dma_history_active) return;
    CdromDmaHistoryEntry& e = cdrom_dma_active_entry;
    if (e.words_moved < 16) e.first_words[e.words_moved] = word;
    e.last_words[e.words_moved % 16] = word;
    e.words_moved++;
    e.cur_addr = address;
}

void cd_history_close(bool completed) {
    if (!cdrom_dma_history_active) return;
    CdromDmaHistoryEntry& e = cdrom_dma_active_entry;
    e.completed = completed ? 1 : 0;
    e.dpcr_end = dpcr;
    e.dicr_end = dicr_with_master(dicr);
    e.istat_end = i_stat;
    cdrom_dma_history[cdrom_dma_history_seq % 8192] = e;
    cdrom_dma_history_seq++;
    cdrom_dma_history_active = 0;
}

void cd_log_add(int32_t lba, uint32_t address, uint32_t bytes) {
    cd_dma_log[cd_dma_log_head] = {lba, address, bytes};
    cd_dma_log_head = (cd_dma_log_head + 1) % 65536;
    cd_dma_log_total++;
}

// ---------------------------------------------------------------- GPU walk

void walk_note_last(uint32_t nodes, uint32_t steps, uint32_t cycles) {
    DmaGpuOtStats& s = gpu_ot_stats;
    s.last_nodes = nodes;
    s.last_steps = steps;
    s.last_cycles = cycles;
    if (nodes > s.max_nodes) s.max_nodes = nodes;
    if (steps > s.max_steps) s.max_steps = steps;
    if (cycles > s.max_cycles) s.max_cycles = cycles;
}

uint32_t walk_cycles_so_far() {
    const uint64_t d = psx_get_cycle_count() - s_walk_start_cycle;
    return d > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)d;
}

void gpu_ll_complete(void*, int aborted) {
    gpu_ot_stats.walks_completed++;
    walk_note_last(gpu_linked_list.nodes_read, gpu_linked_list.steps, walk_cycles_so_far());
    gpu_timeline_note(5, gpu_linked_list.nodes_read, gpu_linked_list.steps);
    channels[2].madr = aborted ? gpu_linked_list.node_address : LIST_END;
    gpu_ws_end_linked_list();
    complete_transfer(2);
}

const gpu_ll_ops s_gpu_ll_ops = {
    gpu_ll_resolve_address, gpu_ll_read_word, gpu_ll_observe_header,
    gpu_ll_begin_node,      gpu_ll_emit_word, gpu_ll_complete,
};

bool walk_can_run() {
    return gpu_linked_list.active && (channels[2].chcr & CHCR_START) && channel_enabled(2);
}

void walk_cancel() {
    if (!gpu_linked_list.active) return;
    const uint32_t cycles = walk_cycles_so_far();
    walk_note_last(gpu_linked_list.nodes_read, gpu_linked_list.steps, cycles);
    DmaGpuOtStats& s = gpu_ot_stats;
    s.cancelled[s.cancelled_seq % 8] = {g_debug_last_store_pc, channels[2].chcr,
                                        gpu_linked_list.nodes_read, gpu_linked_list.steps, cycles,
                                        s.polls_this_walk};
    s.cancelled_seq++;
    s.cancellations++;
    gpu_ws_end_linked_list();
    dma_gpu_ll_cancel(&gpu_linked_list);
}

// Keep the CPU waiting while the walk runs: charge the walk's next step to the
// clock, whose device service advances the walk.
void walk_hold() {
    const uint64_t start = psx_get_cycle_count();
    const uint64_t t0 = psx_perf_counter();
    const uint32_t steps0 = gpu_linked_list.steps;
    uint32_t iterations = 0;
    while (walk_can_run()) {
        const uint32_t before = gpu_linked_list.steps;
        psx_cyc_batch_flush();
        psx_advance_cycles(dma_gpu_ll_cycles_to_event(&gpu_linked_list));
        psx_devices_service_to_now();
        iterations++;
        if (!gpu_linked_list.active || gpu_linked_list.steps == before) break;
    }
    const uint64_t freq = psx_perf_frequency();
    const uint64_t us = freq ? (psx_perf_counter() - t0) * 1000000u / freq : 0;
    const uint64_t cycles = psx_get_cycle_count() - start;
    const int exc = psx_get_in_exception() ? 1 : 0;
    s_hold_stats.holds++;
    s_hold_stats.cycles += cycles;
    s_hold_stats.host_us += us;
    s_hold_stats.steps += gpu_linked_list.steps - steps0;
    s_hold_stats.iterations += iterations;
    if (exc) {
        s_hold_stats.exc_holds++;
        s_hold_stats.exc_cycles += cycles;
        s_hold_stats.exc_host_us += us;
    }
    DmaGpuHoldRecord& r = s_hold_ring[s_hold_seq % 4096];
    r.seq = s_hold_seq++;
    r.start_cycle = start;
    r.cycles = cycles > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)cycles;
    r.steps = gpu_linked_list.steps - steps0;
    r.iterations = iterations;
    r.host_us = us > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)us;
    r.frame = (uint32_t)s_frame_count;
    r.last_store_pc = g_debug_last_store_pc;
    r.madr = channels[2].madr;
    r.in_exception = (uint8_t)exc;
    r.still_active = gpu_linked_list.active;
}

void walk_start() {
    if (gpu_linked_list.active) {
        gpu_ot_stats.starts_while_busy++;
    } else {
        const uint32_t address = psx_mod_gpu_dma_resolve_address(channels[2].madr);
        gpu_ws_begin_linked_list();
        gpu_ws_prepass_linked_list(address);
        dma_gpu_ll_start(&gpu_linked_list, address, WALK_NODE_LIMIT);
        gpu_timeline_note(4, address, 0);
        event_ring_record_aux(8, 2, address);
        gpu_ot_stats.polls_this_walk = 0;
        gpu_ot_stats.walks_started++;
        s_walk_start_cycle = psx_get_cycle_count();
    }
    if (g_psx_render_pass_active) {
        while (gpu_linked_list.active)
            dma_gpu_ll_advance(&gpu_linked_list, 0xFFFFFFFFu, &s_gpu_ll_ops, nullptr);
    }
}

bool walk_should_hold() {
    return !g_psx_render_pass_active && !psx_in_device_service && !g_ls_replay_active &&
           !g_psx_guest_time_frozen;
}

// ---------------------------------------------------------------- starting

uint32_t burst_words(uint32_t bcr) {
    const uint32_t bs = bcr & 0xFFFF;
    return bs ? bs : 65536u;
}

uint64_t block_words(uint32_t bcr) {
    const uint32_t ba = bcr >> 16;
    return (uint64_t)burst_words(bcr) * (ba ? ba : 1);
}

// Word count of a start, as traced and as moved.
uint64_t start_word_count(int n, const Channel& c) {
    const uint32_t mode = (c.chcr >> 9) & 3;
    const uint32_t bs = c.bcr & 0xFFFF;
    if (n == 2 && mode == 2) return bs;
    if (n == 2 && mode == 1) return (uint64_t)bs * (c.bcr >> 16);
    if (n == 3 && bs == 0) return cdrom_dma_sector_word_count();
    if (n == 6) return burst_words(c.bcr);
    return mode == 1 ? block_words(c.bcr) : burst_words(c.bcr);
}

uint64_t sanity_word_count(int n, const Channel& c) {
    if (n == 3 && (c.bcr & 0xFFFF) == 0) return cdrom_dma_sector_word_count();
    if (((c.chcr >> 9) & 3) == 1) return block_words(c.bcr);
    return 0;
}

void gpu_block_to_gpu(Channel& c, uint32_t words) {
    uint32_t a = ram_addr(c.madr);
    for (uint32_t i = 0; i < words; ++i) {
        const uint32_t w = psx_read_word(a);
        gpu_set_gp0_source(a);
        gpu_write_gp0(w);
        a = step_addr(a, c.chcr);
    }
    c.madr = a;
}

void try_execute(int n) {
    Channel& c = channels[n];
    if (!(c.chcr & CHCR_START) || !channel_enabled(n)) return;
    c.chcr &= ~CHCR_TRIGGER;
    const uint32_t mode = (c.chcr >> 9) & 3;
    const bool linked_list = n == 2 && mode == 2 && (c.chcr & CHCR_FROM_RAM);
    const uint64_t words64 = start_word_count(n, c);
    const uint32_t words = (uint32_t)words64;
    trace_record(0x53, (uint32_t)n, words, 0, 0, 0, dicr, i_stat);
    event_ring_record(5, (uint32_t)n);
    event_ring_record_aux(9, (uint32_t)n, words);
    if (!linked_list) {
        const uint64_t check = sanity_word_count(n, c);
        if (check > MAX_WORDS) {
            char msg[160];
            snprintf(msg, sizeof msg,
                     "DMA ch%d insane transfer length 0x%X words (MADR=0x%08X BCR=0x%08X CHCR=0x%08X)",
                     n, (unsigned)check, c.madr, c.bcr, c.chcr);
            psx_fatal_halt(msg);
        }
    }
    s_dma_ch_initiator_pc[n] = g_debug_last_store_pc;
    const Markers saved = markers_enter(n, c.madr, c.bcr, g_debug_last_store_pc);
    const bool to_device = c.chcr & CHCR_FROM_RAM;
    switch (n) {
    case 0:
    case 1: {
        AsyncRecord& r = mdec_async[n];
        if (!r.active) {
            r = {1, 0, words, words, 0, 0};
            if (n == 0)
                mdec_debug_dma_in_start(c.madr);
            else
                mdec_debug_dma_out_start(c.madr);
        }
        break;
    }
    case 2:
        if (linked_list) {
            walk_start();
        } else if (to_device) {
            gpu_block_to_gpu(c, words);
            schedule_completion(2, words, words);
        } else if (mode == 1) {
            uint32_t a = ram_addr(c.madr);
            for (uint32_t i = 0; i < words; ++i) {
                psx_write_word(a, gpu_read_gpuread());
                a = step_addr(a, c.chcr);
            }
            c.madr = a;
            schedule_completion(2, words, words);
        } else {
            complete_transfer(2);
        }
        break;
    case 3:
        if (to_device) {
            c.chcr &= ~(CHCR_START | CHCR_TRIGGER);
        } else if (!cdrom_async.active) {
            if (words == 0) {
                complete_transfer(3);
            } else {
                cdrom_async = {1, 0, words, words, 0, ram_addr(c.madr)};
                cd_history_open(cdrom_async.start, words);
            }
        }
        break;
    case 4: {
        const uint32_t start = ram_addr(c.madr);
        uint32_t a = start;
        for (uint32_t i = 0; i < words; ++i) {
            if (to_device)
                spu_dma_write(psx_read_word(a));
            else
                psx_write_word(a, spu_dma_read());
            a = step_addr(a, c.chcr);
        }
        c.madr = a;
        audio_trace_event(to_device ? 8 : 11, words, start);
        schedule_completion(4, words, (uint64_t)words * 48);
        break;
    }
    case 5: {
        uint32_t a = ram_addr(c.madr);
        for (uint32_t i = 0; i < words; ++i) {
            if (to_device)
                (void)psx_read_word(a);
            else
                psx_write_word(a, 0);
            a = step_addr(a, c.chcr);
        }
        c.madr = a;
        complete_transfer(5);
        break;
    }
    case 6: {
        uint32_t a = ram_addr(c.madr);
        for (uint32_t i = 0; i < words; ++i) {
            const uint32_t next = (a - 4) & g_psx_ram_mask & 0x7FFFFFu;
            psx_write_word(a, i + 1 == words ? LIST_END : ((a - 4) & 0xFFFFFFu));
            a = next;
        }
        complete_transfer(6);
        break;
    }
    default: break;
    }
    markers_leave(saved);
    // The hold runs the whole device service (VBlank and the host frame
    // included), so it waits outside the start's DMA markers; the walk's own
    // reads are marked by dma_advance.
    if (linked_list && walk_should_hold()) walk_hold();
}

void cancel_channel(int n) {
    if (n <= 1) {
        mdec_async[n] = {};
    } else if (n == 3) {
        cd_history_close(false);
        cdrom_async = {};
    } else if (n == 2) {
        walk_cancel();
    }
    delayed_complete[n] = {};
}

// ---------------------------------------------------------------- advance

void finish_async(AsyncRecord& r, int n) {
    r = {};
    delayed_complete[n] = {};
    complete_transfer(n);
}

void advance_mdec_in(uint32_t c) {
    AsyncRecord& r = mdec_async[0];
    Channel& ch = channels[0];
    if (!r.active || !(ch.chcr & CHCR_START) || !channel_enabled(0)) return;
    if (!(ch.chcr & CHCR_FROM_RAM)) {
        finish_async(r, 0);
        return;
    }
    if (!mdec_dma_write_ready()) return;
    r.credit = r.credit + c < r.credit ? 0xFFFFFFFFu : r.credit + c;
    uint32_t a = ram_addr(ch.madr);
    uint32_t moved = 0;
    while (moved < r.credit && r.remaining && mdec_dma_write_ready()) {
        const uint32_t allow = r.credit - moved;
        uint32_t got;
        if (!(ch.chcr & CHCR_STEP_BACK)) {
            uint32_t run = allow < r.remaining ? allow : r.remaining;
            const uint32_t to_end = bytes_to_ram_end(a) / 4;
            if (run > to_end) run = to_end;
            got = mdec_dma_write_words(reinterpret_cast<const uint32_t*>(g_psx_ram + a), run);
            if (got == 0) break;
            a = (a + 4 * got) & g_psx_ram_mask & 0x7FFFFFu;
        } else {
            mdec_dma_write_word(psx_read_word(a));
            got = 1;
            a = step_addr(a, ch.chcr);
        }
        moved += got;
        r.remaining -= got;
    }
    r.credit -= moved;
    ch.madr = a;
    if (r.remaining == 0) {
        mdec_debug_dma_in_end(a, r.total);
        finish_async(r, 0);
    }
}

void advance_mdec_out(uint32_t c) {
    AsyncRecord& r = mdec_async[1];
    Channel& ch = channels[1];
    if (!r.active || !(ch.chcr & CHCR_START) || !channel_enabled(1)) return;
    if (ch.chcr & CHCR_FROM_RAM) {
        finish_async(r, 1);
        return;
    }
    if (!mdec_dma_read_ready()) return;
    r.credit = r.credit + c < r.credit ? 0xFFFFFFFFu : r.credit + c;
    uint32_t a = ram_addr(ch.madr);
    uint32_t words = 0;
    const uint32_t allow = r.credit / 14;
    while (words < allow && r.remaining && mdec_dma_read_ready()) {
        psx_write_word(a, mdec_dma_read_word());
        a = step_addr(a, ch.chcr);
        words++;
        r.remaining--;
    }
    r.credit -= 14 * words;
    ch.madr = a;
    if (r.remaining == 0) {
        mdec_debug_dma_out_end(a, r.total);
        finish_async(r, 1);
    }
}

bool cdrom_can_move() {
    const Channel& ch = channels[3];
    return cdrom_async.active && (ch.chcr & CHCR_START) && !(ch.chcr & CHCR_FROM_RAM) &&
           channel_enabled(3);
}

uint32_t cdrom_current_address() {
    const uint32_t moved = cdrom_async.total - cdrom_async.remaining;
    const uint32_t delta = 4 * moved;
    const uint32_t a = (channels[3].chcr & CHCR_STEP_BACK) ? cdrom_async.start - delta
                                                           : cdrom_async.start + delta;
    return a & g_psx_ram_mask & 0x7FFFFFu;
}

void advance_cdrom(uint32_t c) {
    AsyncRecord& r = cdrom_async;
    if (!cdrom_can_move() || !cdrom_dma_ready()) return;
    r.credit = r.credit + c < r.credit ? 0xFFFFFFFFu : r.credit + c;
    uint32_t a = cdrom_current_address();
    if (!r.started) {
        r.started = 1;
        if (!in_boot_window(r.start)) {
            const uint64_t total = (uint64_t)r.total * 4;
            const uint32_t end = bytes_to_ram_end(a);
            overlay_capture_before_dma(a, total < end ? (uint32_t)total : end);
        }
    }
    uint32_t words = 0;
    while (words < r.credit && r.remaining && cdrom_dma_ready()) {
        const uint32_t w = cdrom_dma_read();
        psx_write_word(a, w);
        cd_history_word(a, w);
        dirty_ram_mark_executable_range(a, 4);
        r.remaining--;
        words++;
        a = step_addr(a, channels[3].chcr);
    }
    r.credit -= words;
    if (r.remaining) return;
    cd_history_close(true);
    if (!(channels[3].chcr & CHCR_STEP_BACK) && !in_boot_window(r.start)) {
        const uint64_t total = (uint64_t)r.total * 4;
        const uint32_t end = bytes_to_ram_end(r.start);
        const uint32_t bytes = total < end ? (uint32_t)total : end;
        const int32_t lba = cdrom_get_setloc_lba();
        if (lba >= 0) cd_log_add(lba, r.start, bytes);
        overlay_capture_on_dma(r.start, bytes, g_psx_ram + r.start);
    }
    finish_async(r, 3);
}

uint32_t async_irq_distance(const AsyncRecord& r) {
    return r.credit >= r.remaining ? 0 : r.remaining - r.credit;
}

uint32_t irq_horizon(bool deliverable_only) {
    auto counts = [&](int n) {
        return !deliverable_only ||
               ((dicr & DICR_MASTER_ENABLE) && (dicr & (1u << (16 + n))));
    };
    uint32_t best = 0xFFFFFFFFu;
    auto take = [&](uint32_t v) {
        if (v < best) best = v;
    };
    for (int n = 0; n < 2; ++n)
        if (mdec_async[n].active && counts(n)) take(async_irq_distance(mdec_async[n]));
    if (cdrom_async.active && counts(3)) take(async_irq_distance(cdrom_async));
    if (gpu_linked_list.active && counts(2)) take(dma_gpu_ll_cycles_to_event(&gpu_linked_list));
    for (int n = 0; n < 7; ++n)
        if (delayed_complete[n].active && counts(n)) take(delayed_complete[n].cycles);
    return best;
}

// ---------------------------------------------------------------- snapshot

struct Writer {
    uint8_t* p;
    void u8(uint8_t v) { *p++ = v; }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) *p++ = (uint8_t)(v >> (8 * i));
    }
};

struct Reader {
    const uint8_t* p;
    uint8_t u8() { return *p++; }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= (uint32_t)*p++ << (8 * i);
        return v;
    }
};

void write_async(Writer& w, const AsyncRecord& r) {
    w.u8(r.active);
    w.u8(r.started);
    w.u32(r.total);
    w.u32(r.remaining);
    w.u32(r.credit);
    w.u32(r.start);
}

AsyncRecord read_async(Reader& r) {
    AsyncRecord a;
    a.active = r.u8();
    a.started = r.u8();
    a.total = r.u32();
    a.remaining = r.u32();
    a.credit = r.u32();
    a.start = r.u32();
    return a;
}

// Everything the snapshot restores, decoded apart so a refused buffer leaves
// the live state untouched.
struct DmaSnapshot {
    Channel channels[7];
    uint32_t dpcr, dicr;
    AsyncRecord mdec[2], cdrom;
    gpu_ll_state walk;
    DelayedCompletion delayed[7];
};

const size_t SNAPSHOT_BYTES = 253;

} // namespace

int32_t g_dma_exec_depth;
int32_t g_dma_cur_ch = -1;
uint32_t g_dma_cur_madr;
uint32_t g_dma_cur_bcr;
uint32_t g_dma_initiator_pc;
uint32_t s_dma_ch_initiator_pc[7];
uint64_t g_io_openbus_reads;
uint64_t g_io_openbus_writes;

void dma_init(void) {
    memset(channels, 0, sizeof channels);
    memset(mdec_async, 0, sizeof mdec_async);
    cdrom_async = {};
    memset(&gpu_linked_list, 0, sizeof gpu_linked_list);
    memset(delayed_complete, 0, sizeof delayed_complete);
    dpcr = 0x07654321u;
    dicr = 0;
    dma_debug_clear_trace();
    dma_debug_clear_cdrom_history();
    memset(cd_dma_log, 0, sizeof cd_dma_log);
    cd_dma_log_total = cd_dma_log_head = 0;
    gpu_ot_stats = {};
    s_hold_stats = {};
    s_hold_seq = 0;
    s_walk_start_cycle = 0;
    g_dma_exec_depth = 0;
    g_dma_cur_ch = -1;
    g_dma_cur_madr = g_dma_cur_bcr = g_dma_initiator_pc = 0;
    memset(s_dma_ch_initiator_pc, 0, sizeof s_dma_ch_initiator_pc);
    g_io_openbus_reads = g_io_openbus_writes = 0;
}

uint32_t dma_read(uint32_t address) {
    const uint32_t a = address & 0x1FFFFFFFu;
    if (a == 0x1F8010F0u) return dpcr;
    if (a == 0x1F8010F4u) return dicr_with_master(dicr);
    if (a >= 0x1F801080u && a < 0x1F8010F0u) {
        const uint32_t n = (a - 0x1F801080u) / 16;
        switch (a & 0xF) {
        case 0x0: return channels[n].madr;
        case 0x4: return channels[n].bcr;
        case 0x8:
            if (n == 2) {
                gpu_ot_stats.chcr_reads++;
                if (gpu_linked_list.active) {
                    gpu_ot_stats.chcr_reads_in_walk++;
                    gpu_ot_stats.polls_this_walk++;
                }
            }
            return channels[n].chcr;
        case 0xC: return 0;
        default: break;
        }
    }
    g_io_openbus_reads++;
    return 0;
}

void dma_write_masked(uint32_t address, uint32_t value, uint32_t byte_mask) {
    const uint32_t a = address & 0x1FFFFFFFu;
    const uint32_t m = byte_mask;
    if (a == 0x1F8010F0u) {
        dpcr = (dpcr & ~m) | (value & m);
        refresh_deadline(); // an enabled channel may have work pending
        return;
    }
    if (a == 0x1F8010F4u) {
        const uint32_t before = dicr;
        const uint32_t istat_before = i_stat;
        const bool master_before = dicr_with_master(before) >> 31;
        const uint32_t merged = (dicr & ~m) | (value & m);
        dicr = (dicr & ~DICR_WRITABLE) | (merged & DICR_WRITABLE);
        dicr &= ~(value & m & DICR_FLAGS);
        if (!master_before && (dicr_with_master(dicr) >> 31)) psx_irq_raise(DMA_IRQ_LINE, 0xFF);
        trace_record(0x57, 0xFFFFFFFFu, 0, 0x1F8010F4u, value, m, before, istat_before);
        return;
    }
    if (a >= 0x1F801080u && a < 0x1F8010F0u) {
        const int n = (int)((a - 0x1F801080u) / 16);
        Channel& c = channels[n];
        switch (a & 0xF) {
        case 0x0: c.madr = (c.madr & ~m) | (value & m); return;
        case 0x4: c.bcr = (c.bcr & ~m) | (value & m); return;
        case 0x8:
            c.chcr = (c.chcr & ~m) | (value & m);
            if ((m & 0xFF000000u) != 0xFF000000u) return;
            if (c.chcr & CHCR_START)
                try_execute(n);
            else
                cancel_channel(n);
            refresh_deadline();
            return;
        default: break;
        }
    }
    g_io_openbus_writes++;
}

void dma_write(uint32_t address, uint32_t value) { dma_write_masked(address, value, 0xFFFFFFFFu); }

void dma_advance(uint32_t cycles) {
    g_dma_exec_depth++;
    advance_mdec_in(cycles);
    advance_mdec_out(cycles);
    if (walk_can_run()) dma_gpu_ll_advance(&gpu_linked_list, cycles, &s_gpu_ll_ops, nullptr);
    advance_cdrom(cycles);
    for (int n = 0; n < 7; ++n) {
        DelayedCompletion& d = delayed_complete[n];
        if (!d.active) continue;
        if (cycles >= d.cycles) {
            d = {};
            complete_transfer(n);
        } else {
            d.cycles -= cycles;
        }
    }
    g_dma_exec_depth--;
}

uint32_t dma_cycles_to_internal_event(void) {
    uint32_t best = 0xFFFFFFFFu;
    auto take = [&](uint32_t v) {
        if (v < best) best = v;
    };
    const AsyncRecord& in = mdec_async[0];
    if (in.active && (channels[0].chcr & CHCR_START) && channel_enabled(0) &&
        (!(channels[0].chcr & CHCR_FROM_RAM) || mdec_dma_write_ready()))
        take(1);
    const AsyncRecord& out = mdec_async[1];
    if (out.active && (channels[1].chcr & CHCR_START) && channel_enabled(1)) {
        if (channels[1].chcr & CHCR_FROM_RAM)
            take(1);
        else if (mdec_dma_read_ready())
            take(out.credit >= 14 ? 1 : 14 - out.credit);
    }
    // Only a transfer the advance can move counts: a record left behind by a
    // restart in the other direction would otherwise pin the deadline at 1.
    if (cdrom_can_move() && cdrom_dma_ready()) take(1);
    if (walk_can_run()) take(dma_gpu_ll_cycles_to_event(&gpu_linked_list));
    for (int n = 0; n < 7; ++n)
        if (delayed_complete[n].active) take(delayed_complete[n].cycles);
    return best;
}

uint32_t dma_cycles_to_irq(uint32_t irq_mask) {
    if (!(irq_mask & (1u << DMA_IRQ_LINE))) return 0xFFFFFFFFu;
    return irq_horizon(false);
}

uint32_t dma_cycles_to_deliverable_irq(uint32_t irq_mask) {
    if (!(irq_mask & (1u << DMA_IRQ_LINE))) return 0xFFFFFFFFu;
    return irq_horizon(true);
}

uint32_t dma_get_dicr(void) { return dicr_with_master(dicr); }
uint32_t dma_get_dpcr(void) { return dpcr; }
int dma_gpu_linked_list_active(void) { return gpu_linked_list.active ? 1 : 0; }

int dma_cdrom_transfer_active(void) {
    return cdrom_async.active && (channels[3].chcr & CHCR_START) &&
           !(channels[3].chcr & CHCR_FROM_RAM) && channel_enabled(3);
}

int dma_host_cdrom_write(uint32_t address, const void* data, uint32_t length, int32_t lba) {
    if ((address & 3) || (length & 3)) return 0;
    if (!data && length) return 0;
    const uint32_t a = address & g_psx_ram_mask & 0x7FFFFCu;
    if ((uint64_t)a + length > g_psx_ram_size) return 0;
    if (length == 0) return 1;
    const Markers saved = markers_enter(3, address, length / 4, g_debug_last_store_pc);
    const bool window = in_boot_window(a);
    if (!window) overlay_capture_before_dma(a, length);
    const uint8_t* src = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < length; i += 4) {
        const uint32_t w = (uint32_t)src[i] | (uint32_t)src[i + 1] << 8 |
                           (uint32_t)src[i + 2] << 16 | (uint32_t)src[i + 3] << 24;
        psx_write_word(a + i, w);
    }
    dirty_ram_mark_executable_range(a, length);
    if (!window) {
        if (lba >= 0) cd_log_add(lba, a, length);
        overlay_capture_on_dma(a, length, g_psx_ram + a);
    }
    markers_leave(saved);
    return 1;
}

uint32_t cd_dma_log_get_total(void) { return cd_dma_log_total; }

void cd_dma_log_get_entry(uint32_t index, int32_t* lba, uint32_t* address, uint32_t* bytes) {
    const bool valid = index < cd_dma_log_total && cd_dma_log_total - index <= 65536u;
    const CdLoadLogEntry e = valid ? cd_dma_log[index % 65536] : CdLoadLogEntry{-1, 0, 0};
    if (lba) *lba = e.lba;
    if (address) *address = e.address;
    if (bytes) *bytes = e.bytes;
}

size_t dma_snapshot_bytes(void) { return SNAPSHOT_BYTES; }

void dma_snapshot_write(uint8_t* buffer) {
    Writer w{buffer};
    for (const Channel& c : channels) {
        w.u32(c.madr);
        w.u32(c.bcr);
        w.u32(c.chcr);
    }
    w.u32(dpcr);
    w.u32(dicr);
    write_async(w, mdec_async[0]);
    write_async(w, mdec_async[1]);
    write_async(w, cdrom_async);
    const gpu_ll_state& s = gpu_linked_list;
    w.u8(s.active);
    w.u8(s.phase);
    w.u8(s.accept);
    w.u8(s.aborted);
    for (uint32_t v : {s.start_address, s.node_address, s.next_address, s.node_words, s.words_sent,
                       s.wait, s.nodes_read, s.node_limit, s.steps, (uint32_t)s.empty_rank})
        w.u32(v);
    for (const DelayedCompletion& d : delayed_complete) {
        w.u8(d.active);
        w.u32(d.words);
        w.u32(d.cycles);
    }
}

int dma_snapshot_read(const uint8_t* buffer, size_t size) {
    if (!buffer || size != SNAPSHOT_BYTES) return 0;
    DmaSnapshot snap;
    Reader r{buffer};
    for (Channel& c : snap.channels) {
        c.madr = r.u32();
        c.bcr = r.u32();
        c.chcr = r.u32();
    }
    snap.dpcr = r.u32();
    snap.dicr = r.u32();
    snap.mdec[0] = read_async(r);
    snap.mdec[1] = read_async(r);
    snap.cdrom = read_async(r);
    gpu_ll_state& s = snap.walk;
    s.active = r.u8();
    s.phase = r.u8();
    s.accept = r.u8();
    s.aborted = r.u8();
    s.start_address = r.u32();
    s.node_address = r.u32();
    s.next_address = r.u32();
    s.node_words = r.u32();
    s.words_sent = r.u32();
    s.wait = r.u32();
    s.nodes_read = r.u32();
    s.node_limit = r.u32();
    s.steps = r.u32();
    s.empty_rank = (int32_t)r.u32();
    for (DelayedCompletion& d : snap.delayed) {
        d.active = r.u8();
        d.words = r.u32();
        d.cycles = r.u32();
    }
    if (s.words_sent > s.node_words || s.phase > 3) return 0;

    const bool walk_was_active = gpu_linked_list.active;
    memcpy(channels, snap.channels, sizeof channels);
    dpcr = snap.dpcr;
    dicr = snap.dicr;
    mdec_async[0] = snap.mdec[0];
    mdec_async[1] = snap.mdec[1];
    cdrom_async = snap.cdrom;
    gpu_linked_list = snap.walk;
    memcpy(delayed_complete, snap.delayed, sizeof delayed_complete);
    cdrom_dma_history_active = 0;
    if (walk_was_active) gpu_ws_end_linked_list();
    if (gpu_linked_list.active) {
        gpu_ws_begin_linked_list();
        gpu_ws_prepass_linked_list(gpu_linked_list.start_address);
        gpu_ws_restore_linked_list_rank(gpu_linked_list.empty_rank);
    }
    return 1;
}

// ---------------------------------------------------------------- debug

uint32_t dma_debug_get_trace(DmaTraceRecord* out, uint32_t max) {
    const uint64_t avail = dma_trace_seq < 16384 ? dma_trace_seq : 16384;
    const uint32_t n = (uint32_t)(max < avail ? max : avail);
    for (uint32_t i = 0; i < n; ++i) out[i] = dma_trace[(dma_trace_seq - n + i) % 16384];
    return n;
}

void dma_debug_clear_trace(void) {
    memset(dma_trace, 0, sizeof dma_trace);
    dma_trace_seq = 0;
}

uint32_t dma_debug_get_cdrom_history(CdromDmaHistoryEntry* out, uint32_t max) {
    const uint64_t seq = cdrom_dma_history_seq;
    const uint64_t avail = seq < 8192 ? seq : 8192;
    const uint32_t n = (uint32_t)(max < avail ? max : avail);
    for (uint32_t i = 0; i < n; ++i) out[i] = cdrom_dma_history[(seq - n + i) % 8192];
    return n;
}

void dma_debug_clear_cdrom_history(void) {
    memset(cdrom_dma_history, 0, sizeof cdrom_dma_history);
    cdrom_dma_history_seq = 0;
    cdrom_dma_history_active = 0;
}

uint32_t dma_debug_get_gpu_hold(DmaGpuHoldStats* stats, DmaGpuHoldRecord* out, uint32_t max) {
    if (stats) *stats = s_hold_stats;
    if (!out) return 0;
    const uint64_t avail = s_hold_seq < 4096 ? s_hold_seq : 4096;
    const uint32_t n = (uint32_t)(max < avail ? max : avail);
    for (uint32_t i = 0; i < n; ++i) out[i] = s_hold_ring[(s_hold_seq - n + i) % 4096];
    return n;
}

void dma_debug_get_gpu_ot_stats(DmaGpuOtStats* out) {
    if (out) *out = gpu_ot_stats;
}

void dma_debug_get_state(DmaDebugState* out) {
    if (!out) return;
    out->dpcr = dpcr;
    out->dicr = dicr_with_master(dicr);
    for (int n = 0; n < 7; ++n) {
        DmaChannelState& c = out->ch[n];
        c.madr = channels[n].madr;
        c.bcr = channels[n].bcr;
        c.chcr = channels[n].chcr;
        c.busy = (channels[n].chcr & CHCR_START) ? 1 : 0;
        uint32_t words = delayed_complete[n].active ? delayed_complete[n].words : 0;
        if (n <= 1 && mdec_async[n].active) words = mdec_async[n].remaining;
        if (n == 3 && cdrom_async.active) words = cdrom_async.remaining;
        if (n == 2 && gpu_linked_list.active)
            words = gpu_linked_list.node_words - gpu_linked_list.words_sent;
        c.remaining_words = words;
        c.remaining_cycles = delayed_complete[n].active ? delayed_complete[n].cycles : 0;
    }
}

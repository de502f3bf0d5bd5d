// Channel 2's linked-list mode: starting, holding the CPU, completing and
// cancelling the walk, with its statistics and the hold ring.
#include <string.h>

#include "core/dma.h"
#include "core/dma_debug.h"
#include "core/dma_internal.h"
#include "platform/psx_clock.h"
#include "psx_memory.h"

namespace dma_internal {
namespace {

// Walk bookkeeping that only diagnostics read.
uint64_t s_walk_start_cycle;
DmaGpuOtStats gpu_ot_stats;
DmaGpuHoldStats s_hold_stats;
DmaGpuHoldRecord s_hold_ring[4096];
uint64_t s_hold_seq;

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
    g_psx_diag->gpu_timeline_note(5, gpu_linked_list.nodes_read, gpu_linked_list.steps);
    channels[2].madr = aborted ? gpu_linked_list.node_address : LIST_END;
    g_psx_gpu->list_end();
    complete_transfer(2);
}

const gpu_ll_ops s_gpu_ll_ops = {
    gpu_ll_resolve_address, gpu_ll_read_word, gpu_ll_observe_header,
    gpu_ll_begin_node,      gpu_ll_emit_word, gpu_ll_complete,
    gpu_ll_emit_words,      gpu_ll_read_words,      gpu_ll_window,
    gpu_ll_node,
};
// The same word by word, each word through the port's one-word slot.
const gpu_ll_ops s_gpu_ll_word_ops = {
    gpu_ll_resolve_address, gpu_ll_read_word, gpu_ll_observe_header,
    gpu_ll_begin_node,      gpu_ll_emit_word, gpu_ll_complete,
    nullptr,                nullptr,                nullptr,
    nullptr,
};

bool s_runs = true;
// The CPU waits for the walk (walk_hold's loop).
bool s_holding;

const gpu_ll_ops* walk_ops() { return s_runs ? &s_gpu_ll_ops : &s_gpu_ll_word_ops; }

} // namespace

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
    g_psx_gpu->list_end();
    dma_gpu_ll_cancel(&gpu_linked_list);
}

// Keep the CPU waiting while the walk runs: charge the walk's next step to the
// clock, whose device service advances the walk.
void walk_hold() {
    const uint64_t start = psx_get_cycle_count();
    const uint64_t t0 = psx_perf_counter();
    const uint32_t steps0 = gpu_linked_list.steps;
    uint32_t iterations = 0;
    s_holding = true;
    while (walk_can_run()) {
        const uint32_t before = gpu_linked_list.steps;
        psx_cyc_batch_flush();
        psx_advance_cycles(walk_cycles_to_event());
        // A charge that reached the deadline has serviced the devices to now
        // already; only one that stopped short of a later deadline needs it.
        if (gpu_linked_list.active && gpu_linked_list.steps == before) psx_devices_service_to_now();
        iterations++;
        if (!gpu_linked_list.active || gpu_linked_list.steps == before) break;
    }
    s_holding = false;
    // a deadline set for the held walk does not stand for one the CPU runs beside
    if (gpu_linked_list.active) refresh_deadline();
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
        g_psx_gpu->list_begin();
        g_psx_gpu->list_prepass(address);
        dma_gpu_ll_start(&gpu_linked_list, address, WALK_NODE_LIMIT);
        g_psx_diag->gpu_timeline_note(4, address, 0);
        g_psx_diag->event_ring_record_aux(8, 2, address);
        gpu_ot_stats.polls_this_walk = 0;
        gpu_ot_stats.walks_started++;
        s_walk_start_cycle = psx_get_cycle_count();
    }
    if (g_psx_render_pass_active) {
        while (gpu_linked_list.active)
            dma_gpu_ll_advance(&gpu_linked_list, 0xFFFFFFFFu, walk_ops(), nullptr);
    }
}

bool walk_should_hold() {
    return !g_psx_render_pass_active && !psx_in_device_service && !g_ls_replay_active &&
           !g_psx_guest_time_frozen;
}


bool walk_can_run() {
    return gpu_linked_list.active && (channels[2].chcr & CHCR_START) && channel_enabled(2);
}

void walk_advance(uint32_t cycles) {
    dma_gpu_ll_advance(&gpu_linked_list, cycles, walk_ops(), nullptr);
}

// While the CPU waits and no other channel writes RAM beside the walk,
// nothing can look at the GPU, the list or the channel before the walk's
// completion but a device event, whose own deadline brings the walk to its
// cycle: the walk's deadline may lie at the end of a node, so that a node
// goes to the GPU as one run.
int peek_header(uint32_t address, uint32_t* word) { return psx_peek_word(address, word); }

uint32_t walk_cycles_to_event() {
    if (s_holding && s_runs && !mdec_async[1].active && !cdrom_async.active)
        return dma_gpu_ll_cycles_to_node_end(&gpu_linked_list, &s_gpu_ll_ops, nullptr, peek_header);
    return dma_gpu_ll_cycles_to_event(&gpu_linked_list);
}

void walk_set_runs(bool on) { s_runs = on; }
bool gpu_runs() { return s_runs; }

void walk_note_chcr_poll() {
    gpu_ot_stats.chcr_reads++;
    if (gpu_linked_list.active) {
        gpu_ot_stats.chcr_reads_in_walk++;
        gpu_ot_stats.polls_this_walk++;
    }
}

void walk_reset() {
    gpu_ot_stats = {};
    s_hold_stats = {};
    s_hold_seq = 0;
    s_walk_start_cycle = 0;
}

} // namespace dma_internal

using namespace dma_internal;

uint32_t dma_debug_get_gpu_hold(DmaGpuHoldStats* stats, DmaGpuHoldRecord* out, uint32_t max) {
    if (stats) *stats = s_hold_stats;
    if (!out) return 0;
    const uint64_t avail = s_hold_seq < 4096 ? s_hold_seq : 4096;
    const uint32_t n = (uint32_t)(max < avail ? max : avail);
    for (uint32_t i = 0; i < n; ++i) out[i] = s_hold_ring[(s_hold_seq - n + i) % 4096];
    return n;
}

void dma_gpu_set_runs(int on) { walk_set_runs(on != 0); }

void dma_debug_get_gpu_ot_stats(DmaGpuOtStats* out) {
    if (out) *out = gpu_ot_stats;
}


// DMA controller: channel registers, DPCR/DICR, starting and timing the seven
// channels, IRQ 3 through DICR's flag logic, next-event answers for the clock
// and host CD writes. The list walk, the diagnostic rings and the snapshot
// live in the other dma_* files.
#include "core/dma.h"

#include <stdio.h>
#include <string.h>

#include "core/clock_rows.h"
#include "core/dma_debug.h"
#include "core/device_rows.h"
#include "core/dma_internal.h"
#include "core/service_order.h"

namespace dma_internal {

// Guest-visible registers, one set per channel. Channels 0 and 1 write MADR back as they advance,
// and channels 2, 4 and 5 write it back after their block transfers. Channels 3 and 6 leave it
// alone, so it is not a progress counter for them.
Channel channels[7];
uint32_t dpcr;
uint32_t dicr;
// Transfers that move over several calls of dma_advance: words in total, words remaining and the
// cycle credit not yet spent. The CD record also keeps its start address.
AsyncRecord mdec_async[2];
AsyncRecord cdrom_async;
gpu_ll_state gpu_linked_list;
// Channels whose words have already moved and whose completion alone is pending. dma_advance
// counts the cycles down and then calls complete_transfer.
DelayedCompletion delayed_complete[7];

namespace {
// An empty channel: nothing behind it.
int never_ready() { return 0; }
void lose_word(uint32_t, uint32_t) {}
uint32_t lose_words(uint32_t, const uint32_t*, uint32_t) { return 0; }
uint32_t zero_word() { return 0; }
void no_note_start(uint32_t, int) {}
void no_note_end(uint32_t, uint32_t, int) {}
} // namespace
// Both ready tests answer 0, so the channels that advance over time wait on it without moving a
// word. Immediate transfers run through it with their writes dropped and their reads giving 0.
const PsxDmaPort kEmptyPort = {"none",     never_ready, lose_word,     lose_words, never_ready,
                               zero_word, zero_word,   no_note_start, no_note_end};
// An entry is never null, since dma_set_port and dma_reset_ports put the empty port in place of
// nothing. The transfer code relies on this and calls through without a test. Channels 5 and 6 are
// handled without a port.
const PsxDmaPort* ports[PSX_DMA_DEVICE_CHANNELS] = {&kEmptyPort, &kEmptyPort, &kEmptyPort, &kEmptyPort,
                                                    &kEmptyPort};

// Ends a transfer for the guest: CHCR drops START and TRIGGER, and the channel's DICR flag is set
// if both the master enable and the channel's own enable are on. Channel 2, for example, needs bit
// 18 and sets bit 26. With either enable off, the completion leaves no flag behind.
void complete_transfer(int n) {
    const uint32_t before = dicr;
    const uint32_t istat_before = i_stat;
    Channel& c = channels[n];
    c.chcr &= ~(CHCR_START | CHCR_TRIGGER);
    if ((dicr & DICR_MASTER_ENABLE) && (dicr & (1u << (16 + n)))) {
        // The line is raised on an edge only. If another channel's flag is still pending, or the
        // force bit is set, the new flag is recorded but no second interrupt is raised.
        const bool raise = !(dicr & DICR_FLAGS) && !(dicr & DICR_FORCE);
        dicr |= 1u << (24 + n);
        if (raise) psx_irq_raise(DMA_IRQ_LINE, (uint32_t)n);
    }
    trace_record(0x43, (uint32_t)n, 0, 0, 0, 0, before, istat_before);
    g_psx_diag->event_ring_record(6, (uint32_t)n);
    g_psx_diag->event_ring_record_aux(10, (uint32_t)n, c.madr);
}

void refresh_deadline() {
    psx_next_service_cycle = 0;
    g_psx_cycle_fast_limit = 0;
}

} // namespace dma_internal

using namespace dma_internal;

namespace {

uint32_t s_dma_ch_initiator_pc[7]; // PC of the store that started each channel

struct Markers {
    int32_t ch;
    uint32_t madr, bcr, pc;
};

// Publishes the running channel in the global markers and hands back the former values. Each call
// needs its markers_leave, which restores them, so a transfer nested in another gives the outer
// one its markers back and the depth returns to its old count.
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
void schedule_completion(int n, uint32_t words, uint64_t cycles) {
    // During a render pass, or with no cycles to wait, the channel completes before this returns.
    // Any older pending completion is dropped first, so that it cannot complete the channel a
    // second time.
    if (g_psx_render_pass_active || cycles == 0) {
        delayed_complete[n].active = 0;
        complete_transfer(n);
        return;
    }
    DelayedCompletion& d = delayed_complete[n];
    d.active = 1;
    d.words = words;
    d.cycles = cycles > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)cycles;
    g_psx_diag->event_ring_record_aux(8, (uint32_t)n, d.cycles);
}


// A block size of 0 stands for 65536 words, one more than the field can hold.
uint32_t burst_words(uint32_t bcr) {
    const uint32_t bs = bcr & 0xFFFF;
    return bs ? bs : 65536u;
}

// BCR 0x00100020 gives 0x20 * 0x10 = 512 words. A block count of 0 is taken as 1. The product is
// 64 bits wide because two full fields would come close to the 32-bit limit.
uint64_t block_words(uint32_t bcr) {
    const uint32_t ba = bcr >> 16;
    return (uint64_t)burst_words(bcr) * (ba ? ba : 1);
}

// Word count of a start, as traced and as moved.
uint64_t start_word_count(int n, const Channel& c) {
    const uint32_t mode = (c.chcr >> 9) & 3;
    const uint32_t bs = c.bcr & 0xFFFF;
    // Channel 2 takes its fields literally: a zero size or count gives zero words, not the 65536
    // or 1 put in elsewhere. For a linked list this number is only traced, since the walk finds
    // its own length.
    if (n == 2 && mode == 2) return bs;
    if (n == 2 && mode == 1) return (uint64_t)bs * (c.bcr >> 16);
    if (n == 3 && bs == 0) return ports[3]->block_words();
    if (n == 6) return burst_words(c.bcr);
    return mode == 1 ? block_words(c.bcr) : burst_words(c.bcr);
}

// Covers the two cases whose length can get out of hand, block mode and a CD length supplied by
// the port. Other starts return 0 and pass, as burst_words cannot exceed 65536.
uint64_t sanity_word_count(int n, const Channel& c) {
    if (n == 3 && (c.bcr & 0xFFFF) == 0) return ports[3]->block_words();
    if (((c.chcr >> 9) & 3) == 1) return block_words(c.bcr);
    return 0;
}

// The words go to the GPU in runs of consecutive addresses, each read as
// one by one (the GPU writes no RAM, so reading a run before handing it
// over reads the same words).
void gpu_block_to_gpu(Channel& c, uint32_t words) {
    uint32_t a = ram_addr(c.madr);
    if (!gpu_runs()) {
        for (uint32_t i = 0; i < words; ++i) {
            ports[2]->write_word(a, psx_read_word(a));
            a = step_addr(a, c.chcr);
        }
        c.madr = a;
        return;
    }
    // The run buffer bounds each hand-over at 256 words; longer blocks go over in several runs.
    uint32_t run[256];
    while (words) {
        const uint32_t start = a;
        uint32_t n = 0;
        do {
            run[n++] = psx_read_word(a);
            // A run ends as soon as the next address is not the following word. Stepping backwards
            // therefore gives runs of one word, and a wrap at the end of RAM starts a new run, so
            // the start address and count describe each run fully.
            a = step_addr(a, c.chcr);
        } while (n < words && n < 256 && a == start + 4 * n);
        ports[2]->write_words(start, run, n);
        words -= n;
    }
    c.madr = a;
}

// Cycles a block transfer to the GPU holds the CPU before its first word.
constexpr uint32_t kGpuBlockStartCycles = 4;
// Set inside the switch of try_execute and consumed at its end, after the DMA markers are
// restored. Zero means that no hold is due.
uint32_t gpu_block_hold; // words of the block whose hold is due

// Starts a channel after a CHCR write. Channels 0, 1 and 3 only open a record here, and
// dma_advance moves their words later. Channels 4, 5 and 6 and GPU blocks move everything at once,
// with at most the completion left for later. A linked list is handed to the walk.
void try_execute(int n) {
    Channel& c = channels[n];
    if (!(c.chcr & CHCR_START) || !channel_enabled(n)) return;
    // Only the trigger is dropped here. START stays set until complete_transfer, which is how a
    // guest polling CHCR sees the channel as busy.
    c.chcr &= ~CHCR_TRIGGER;
    const uint32_t mode = (c.chcr >> 9) & 3;
    const bool linked_list = n == 2 && mode == 2 && (c.chcr & CHCR_FROM_RAM);
    const uint64_t words64 = start_word_count(n, c);
    const uint32_t words = (uint32_t)words64;
    trace_record(0x53, (uint32_t)n, words, 0, 0, 0, dicr, i_stat);
    g_psx_diag->event_ring_record(5, (uint32_t)n);
    g_psx_diag->event_ring_record_aux(9, (uint32_t)n, words);
    if (!linked_list) {
        // Tested before any word moves, so an absurd length halts with the registers still as the
        // guest wrote them.
        const uint64_t check = sanity_word_count(n, c);
        if (check > MAX_WORDS) {
            char msg[160];
            snprintf(msg, sizeof msg,
                     "DMA ch%d insane transfer length 0x%X words (MADR=0x%08X BCR=0x%08X CHCR=0x%08X)",
                     n, (unsigned)check, c.madr, c.bcr, c.chcr);
            psx_diag_fatal_halt(msg);
        }
    }
    s_dma_ch_initiator_pc[n] = g_debug_last_store_pc;
    const Markers saved = markers_enter(n, c.madr, c.bcr, g_debug_last_store_pc);
    const bool to_device = c.chcr & CHCR_FROM_RAM;
    switch (n) {
    case 0:
    case 1: {
        AsyncRecord& r = mdec_async[n];
        // A CHCR write with START set while the record is live does not restart it: the remaining
        // count and the credit carry on.
        if (!r.active) {
            r = {1, 0, words, words, 0, 0};
            ports[n]->note_start(c.madr, n == 0);
        }
        break;
    }
    case 2:
        if (linked_list) {
            walk_start();
        } else if (to_device) {
            gpu_block_to_gpu(c, words);
            // An empty block, or one in a render pass, completes at once through
            // schedule_completion. Otherwise the words have been sent but the completion waits for
            // the CPU hold at the end of this function.
            if (words == 0 || g_psx_render_pass_active) schedule_completion(2, words, words);
            else gpu_block_hold = words;
        } else if (mode == 1) {
            uint32_t a = ram_addr(c.madr);
            for (uint32_t i = 0; i < words; ++i) {
                psx_write_word(a, ports[2]->read_word());
                a = step_addr(a, c.chcr);
            }
            c.madr = a;
            schedule_completion(2, words, words);
        } else {
            // Reading from the GPU in any mode but block mode moves nothing, yet still completes
            // and can raise the interrupt.
            complete_transfer(2);
        }
        break;
    case 3:
        if (to_device) {
            // A CD start in the RAM-to-device direction moves nothing. START is cleared without
            // complete_transfer, so no DICR flag is set.
            c.chcr &= ~(CHCR_START | CHCR_TRIGGER);
        } else if (!cdrom_async.active) {
            if (words == 0) {
                complete_transfer(3);
            } else {
                // The start address is latched here because later advances work out their position
                // from it and the counts, not from MADR.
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
                ports[4]->write_word(a, psx_read_word(a));
            else
                psx_write_word(a, ports[4]->read_word());
            a = step_addr(a, c.chcr);
        }
        c.madr = a;
        ports[4]->note_end(start, words, to_device);
        // The data has moved by now; only the completion is late, by 48 cycles per word. A
        // transfer of 16 words completes after 768 cycles. The product is taken in 64 bits and
        // clamped by schedule_completion.
        schedule_completion(4, words, (uint64_t)words * 48);
        break;
    }
    case 5: {
        // With no device behind it, this channel reads and discards words in one direction and
        // fills RAM with zeros in the other, then completes at once.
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
            // Builds an empty list downwards, each word pointing to the one below it. With MADR
            // 0x1000 and 3 words, 0x1000 gets 0xFFC, 0xFFC gets 0xFF8, and 0xFF8 gets the end
            // mark. The direction and step bits of CHCR are not consulted.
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
    if (gpu_block_hold) {
        // A block to the GPU owns the bus: the CPU waits for its start and one
        // cycle per word, and the channel is done when the CPU goes on.
        const uint32_t held = gpu_block_hold;
        // Cleared before the clock moves, so that a start made while the devices are serviced does
        // not find this block's count. A block of 64 words holds the CPU for 68 cycles.
        gpu_block_hold = 0;
        psx_cyc_batch_flush();
        psx_advance_cycles(held + kGpuBlockStartCycles);
        complete_transfer(2);
    }
    // The hold runs the whole device service (VBlank and the host frame
    // included), so it waits outside the start's DMA markers; the walk's own
    // reads are marked by dma_advance.
    if (linked_list && walk_should_hold()) walk_hold();
}

// Runs when CHCR is written with START clear. The records are dropped without complete_transfer,
// so no flag or interrupt follows, and words already moved stay where they are.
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
    // The reference is to the live record, so everything a caller needs from it, such as its start
    // or total, must be read before this call.
    r = {};
    delayed_complete[n] = {};
    complete_transfer(n);
}

void advance_mdec_in(uint32_t c) {
    AsyncRecord& r = mdec_async[0];
    Channel& ch = channels[0];
    if (!r.active || !(ch.chcr & CHCR_START) || !channel_enabled(0)) return;
    // The direction was changed while the record was live. The transfer ends as complete without
    // moving the rest.
    if (!(ch.chcr & CHCR_FROM_RAM)) {
        finish_async(r, 0);
        return;
    }
    // Leaving before the credit is added means that time spent waiting for the device earns
    // nothing, so no burst follows when it becomes ready.
    if (!ports[0]->write_ready()) return;
    // One cycle buys one word here. The sum saturates at the 32-bit maximum, since a wrap would
    // lose the credit.
    r.credit = r.credit + c < r.credit ? 0xFFFFFFFFu : r.credit + c;
    uint32_t a = ram_addr(ch.madr);
    uint32_t moved = 0;
    while (moved < r.credit && r.remaining && ports[0]->write_ready()) {
        const uint32_t allow = r.credit - moved;
        uint32_t got;
        if (!(ch.chcr & CHCR_STEP_BACK)) {
            uint32_t run = allow < r.remaining ? allow : r.remaining;
            // The port reads straight from the RAM array, so a run must stop at its end. The
            // address then wraps to the start and the loop takes the rest as a new run.
            const uint32_t to_end = bytes_to_ram_end(a) / 4;
            if (run > to_end) run = to_end;
            got = ports[0]->write_words(a, reinterpret_cast<const uint32_t*>(g_psx_ram + a), run);
            if (got == 0) break;
            a = (a + 4 * got) & g_psx_ram_mask & 0x7FFFFFu;
        } else {
            // A backward transfer cannot be passed as an ascending run, so it goes word by word.
            ports[0]->write_word(a, psx_read_word(a));
            got = 1;
            a = step_addr(a, ch.chcr);
        }
        moved += got;
        r.remaining -= got;
    }
    // Credit left when the port stops accepting is kept: with 10 cycles and 6 words taken, 4 carry
    // over to the next advance.
    r.credit -= moved;
    ch.madr = a;
    if (r.remaining == 0) {
        ports[0]->note_end(a, r.total, 1);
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
    if (!ports[1]->read_ready()) return;
    r.credit = r.credit + c < r.credit ? 0xFFFFFFFFu : r.credit + c;
    uint32_t a = ram_addr(ch.madr);
    uint32_t words = 0;
    // Each word out costs 14 cycles. A credit of 50 allows 3 words and leaves 8 for the next call.
    const uint32_t allow = r.credit / 14;
    while (words < allow && r.remaining && ports[1]->read_ready()) {
        psx_write_word(a, ports[1]->read_word());
        a = step_addr(a, ch.chcr);
        words++;
        r.remaining--;
    }
    r.credit -= 14 * words;
    ch.madr = a;
    if (r.remaining == 0) {
        ports[1]->note_end(a, r.total, 0);
        finish_async(r, 1);
    }
}

bool cdrom_can_move() {
    const Channel& ch = channels[3];
    return cdrom_async.active && (ch.chcr & CHCR_START) && !(ch.chcr & CHCR_FROM_RAM) &&
           channel_enabled(3);
}

// Derives the position from the words already moved. A start of 0x10000 with 12 words moved gives
// 0x10030, or 0xFFD0 when stepping back. The mask wraps the result within RAM.
uint32_t cdrom_current_address() {
    const uint32_t moved = cdrom_async.total - cdrom_async.remaining;
    const uint32_t delta = 4 * moved;
    const uint32_t a = (channels[3].chcr & CHCR_STEP_BACK) ? cdrom_async.start - delta
                                                           : cdrom_async.start + delta;
    return a & g_psx_ram_mask & 0x7FFFFFu;
}

void advance_cdrom(uint32_t c) {
    AsyncRecord& r = cdrom_async;
    if (!cdrom_can_move() || !ports[3]->read_ready()) return;
    r.credit = r.credit + c < r.credit ? 0xFFFFFFFFu : r.credit + c;
    uint32_t a = cdrom_current_address();
    // Done once, just before the first word lands, because the capture needs the old contents of
    // the range. The length is clipped at the end of RAM.
    if (!r.started) {
        r.started = 1;
        if (!in_boot_window(r.start)) {
            const uint64_t total = (uint64_t)r.total * 4;
            const uint32_t end = bytes_to_ram_end(a);
            g_psx_overlay->overlay_capture_before_dma(a, total < end ? (uint32_t)total : end);
        }
    }
    uint32_t words = 0;
    while (words < r.credit && r.remaining && ports[3]->read_ready()) {
        const uint32_t w = ports[3]->read_word();
        psx_write_word(a, w);
        cd_history_word(a, w);
        // Marked with each word because the transfer can pause or be cancelled between words, and
        // what is already in RAM must be known by then.
        dirty_ram_mark_executable_range(a, 4);
        r.remaining--;
        words++;
        a = step_addr(a, channels[3].chcr);
    }
    r.credit -= words;
    if (r.remaining) return;
    cd_history_close(true);
    // The log and the capture describe a range going up from the start address, which a backward
    // transfer does not fill. This must come before finish_async, which clears the record.
    if (!(channels[3].chcr & CHCR_STEP_BACK) && !in_boot_window(r.start)) {
        const uint64_t total = (uint64_t)r.total * 4;
        const uint32_t end = bytes_to_ram_end(r.start);
        const uint32_t bytes = total < end ? (uint32_t)total : end;
        const int32_t lba = g_psx_cdrom->setloc_lba();
        if (lba >= 0) cd_log_add(lba, r.start, bytes);
        g_psx_overlay->overlay_capture_on_dma(r.start, bytes, g_psx_ram + r.start);
    }
    finish_async(r, 3);
}

// Counts one cycle per remaining word less the credit held: 100 words with 30 in hand give 70.
// Channel 1 pays 14 cycles a word, so while its words move this is a lower bound.
uint32_t async_irq_distance(const AsyncRecord& r) {
    return r.credit >= r.remaining ? 0 : r.remaining - r.credit;
}

// Finds the nearest completion among the transfers in flight, or 0xFFFFFFFF if there is none. With
// deliverable_only, a channel counts only if DICR would let its completion set a flag. Whether a
// port is ready is not considered here, unlike in dma_cycles_to_internal_event.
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


} // namespace

// Above zero while a start, an advance or a host CD write is at work.
int32_t g_dma_exec_depth;
// -1 means that no channel is marked as running.
int32_t g_dma_cur_ch = -1;
uint32_t g_dma_cur_madr;
uint32_t g_dma_cur_bcr;
uint32_t g_dma_initiator_pc;
uint64_t g_io_openbus_reads;
uint64_t g_io_openbus_writes;
// Resets registers, records and counters and installs the clock row. The ports are left as they
// are, so connected devices stay connected; dma_reset_ports is the call that detaches them.
void dma_init(void) {
    memset(channels, 0, sizeof channels);
    memset(mdec_async, 0, sizeof mdec_async);
    cdrom_async = {};
    memset(&gpu_linked_list, 0, sizeof gpu_linked_list);
    memset(delayed_complete, 0, sizeof delayed_complete);
    // Each channel's nibble holds a priority, 1 for channel 0 up to 7 for channel 6, with its
    // enable bit (the nibble's top bit) clear.
    dpcr = 0x07654321u;
    dicr = 0;
    trace_reset();
    walk_reset();
    g_dma_exec_depth = 0;
    g_dma_cur_ch = -1;
    g_dma_cur_madr = g_dma_cur_bcr = g_dma_initiator_pc = 0;
    memset(s_dma_ch_initiator_pc, 0, sizeof s_dma_ch_initiator_pc);
    g_io_openbus_reads = g_io_openbus_writes = 0;
    dma_install();
}

// Touches no DMA state. The row is static because the clock is given its address, which has to
// outlast this call.
void dma_install(void) {
    static const PsxClockRow clock_row = {"dma", dma_cycles_to_internal_event, dma_cycles_to_irq,
                                          dma_cycles_to_deliverable_irq, dma_advance};
    psx_clock_set_row(PSX_SERVICE_DMA, &clock_row);
}

uint32_t dma_read(uint32_t address) {
    const uint32_t a = address & 0x1FFFFFFFu;
    if (a == 0x1F8010F0u) return dpcr;
    if (a == 0x1F8010F4u) return dicr_with_master(dicr);
    if (a >= 0x1F801080u && a < 0x1F8010F0u) {
        // Each channel has 16 bytes of registers: 0x1F8010A8 is 0x28 past the base, so channel 2
        // at offset 8, its CHCR. Offsets that are not at the start of a register fall through to
        // the open-bus count.
        const uint32_t n = (a - 0x1F801080u) / 16;
        switch (a & 0xF) {
        case 0x0: return channels[n].madr;
        case 0x4: return channels[n].bcr;
        case 0x8:
            if (n == 2) walk_note_chcr_poll();
            return channels[n].chcr;
        case 0xC: return 0;
        default: break;
        }
    }
    g_io_openbus_reads++;
    return 0;
}

// The value must already sit in the byte lanes that byte_mask selects; the bits outside the mask
// keep their old contents.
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
        // Writing 1 to a flag acknowledges it: 0x04000000 clears channel 2's flag. The mask is
        // applied first, so a narrow write that misses the top byte acknowledges nothing.
        dicr &= ~(value & m & DICR_FLAGS);
        // A write can itself bring the master flag up, for instance through the force bit. Only
        // the change from 0 to 1 raises the line, with 0xFF as the source since no channel caused
        // it.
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
            // START lies in the top byte, so a write that does not cover that byte only changes
            // bits and neither starts nor cancels anything.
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

// Nothing the advance could move or finish: every service asks twice, and
// most find the controller idle.
static inline bool nothing_in_flight() {
    // Joined with bitwise OR, so the test reads every flag and branches once instead of once per
    // record.
    uint32_t any = mdec_async[0].active | mdec_async[1].active | cdrom_async.active | gpu_linked_list.active;
#pragma GCC unroll 7
    for (int n = 0; n < 7; ++n)
        any |= delayed_complete[n].active;
    return any == 0;
}

// Gives the elapsed cycles to every transfer in flight. The moving channels go first; as
// finish_async also clears the delayed record, the loop below cannot complete the same channel
// again.
void dma_advance(uint32_t cycles) {
    if (nothing_in_flight()) return;
    g_dma_exec_depth++;
    advance_mdec_in(cycles);
    advance_mdec_out(cycles);
    if (walk_can_run()) walk_advance(cycles);
    advance_cdrom(cycles);
    for (int n = 0; n < 7; ++n) {
        DelayedCompletion& d = delayed_complete[n];
        if (!d.active) continue;
        if (cycles >= d.cycles) {
            // Cleared before completion is signalled. Cycles beyond the deadline are discarded.
            d = {};
            complete_transfer(n);
        } else {
            d.cycles -= cycles;
        }
    }
    g_dma_exec_depth--;
}

// Tells the clock how soon dma_advance would have something to do. A channel waiting for its port
// adds nothing, and 0xFFFFFFFF means no event. Channel 1 with a credit of 5 answers 9, the cycles
// still missing for its next word.
uint32_t dma_cycles_to_internal_event(void) {
    if (nothing_in_flight()) return 0xFFFFFFFFu;
    uint32_t best = 0xFFFFFFFFu;
    auto take = [&](uint32_t v) {
        if (v < best) best = v;
    };
    const AsyncRecord& in = mdec_async[0];
    // A reversed direction counts even when the port is not ready, because the next advance will
    // end that transfer.
    if (in.active && (channels[0].chcr & CHCR_START) && channel_enabled(0) &&
        (!(channels[0].chcr & CHCR_FROM_RAM) || ports[0]->write_ready()))
        take(1);
    const AsyncRecord& out = mdec_async[1];
    if (out.active && (channels[1].chcr & CHCR_START) && channel_enabled(1)) {
        if (channels[1].chcr & CHCR_FROM_RAM)
            take(1);
        else if (ports[1]->read_ready())
            take(out.credit >= 14 ? 1 : 14 - out.credit);
    }
    // Only a transfer the advance can move counts: a record left behind by a
    // restart in the other direction would otherwise pin the deadline at 1.
    if (cdrom_can_move() && ports[3]->read_ready()) take(1);
    if (walk_can_run()) take(walk_cycles_to_event());
    for (int n = 0; n < 7; ++n)
        if (delayed_complete[n].active) take(delayed_complete[n].cycles);
    return best;
}

// Counts completions even if DICR would hold their interrupt back; dma_cycles_to_deliverable_irq
// leaves those out.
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
// The pointer itself is stored, so the port must outlive its use here. Null detaches the device,
// and a channel out of range is ignored.
void dma_set_port(uint32_t channel, const PsxDmaPort* port) {
    if (channel < PSX_DMA_DEVICE_CHANNELS) ports[channel] = port ? port : &kEmptyPort;
}
void dma_reset_ports(void) {
    for (const PsxDmaPort*& p : ports) p = &kEmptyPort;
}
const PsxDmaPort* dma_port(uint32_t channel) {
    return channel < PSX_DMA_DEVICE_CHANNELS ? ports[channel] : nullptr;
}

int dma_gpu_linked_list_active(void) { return gpu_linked_list.active ? 1 : 0; }

int dma_cdrom_transfer_active(void) {
    return cdrom_async.active && (channels[3].chcr & CHCR_START) &&
           !(channels[3].chcr & CHCR_FROM_RAM) && channel_enabled(3);
}

// Writes CD data into RAM at once, without touching channel registers or raising an interrupt.
// Misaligned arguments, null data with a length, or a range past the end of RAM return 0 before
// anything is written; unlike a channel transfer, it does not wrap. A zero length succeeds and
// does nothing.
int dma_host_cdrom_write(uint32_t address, const void* data, uint32_t length, int32_t lba) {
    if ((address & 3) || (length & 3)) return 0;
    if (!data && length) return 0;
    const uint32_t a = address & g_psx_ram_mask & 0x7FFFFCu;
    if ((uint64_t)a + length > g_psx_ram_size) return 0;
    if (length == 0) return 1;
    const Markers saved = markers_enter(3, address, length / 4, g_debug_last_store_pc);
    const bool window = in_boot_window(a);
    // The capture has to see the range before the loop overwrites it.
    if (!window) g_psx_overlay->overlay_capture_before_dma(a, length);
    const uint8_t* src = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < length; i += 4) {
        // Assembled byte by byte as little-endian, so the source buffer needs no alignment and the
        // host's byte order does not matter.
        const uint32_t w = (uint32_t)src[i] | (uint32_t)src[i + 1] << 8 |
                           (uint32_t)src[i + 2] << 16 | (uint32_t)src[i + 3] << 24;
        psx_write_word(a + i, w);
    }
    dirty_ram_mark_executable_range(a, length);
    if (!window) {
        if (lba >= 0) cd_log_add(lba, a, length);
        g_psx_overlay->overlay_capture_on_dma(a, length, g_psx_ram + a);
    }
    markers_leave(saved);
    return 1;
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
        // A live record takes precedence over a pending completion. For a linked list the figure
        // covers only the current node, not the nodes still to come.
        uint32_t words = delayed_complete[n].active ? delayed_complete[n].words : 0;
        if (n <= 1 && mdec_async[n].active) words = mdec_async[n].remaining;
        if (n == 3 && cdrom_async.active) words = cdrom_async.remaining;
        if (n == 2 && gpu_linked_list.active)
            words = gpu_linked_list.node_words - gpu_linked_list.words_sent;
        c.remaining_words = words;
        c.remaining_cycles = delayed_complete[n].active ? delayed_complete[n].cycles : 0;
    }
}


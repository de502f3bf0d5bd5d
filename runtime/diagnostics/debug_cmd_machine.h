// Handlers of the inspection commands over the machine's own mechanisms:
// guest threads, interrupts and timers, the armed recorders, the CD-ROM
// drive and DMA. Also the records of the two event rings kept here (guest
// thread events and context restores), so the hooks and tests can add to
// them, and the EvCB snapshot ring the server allocates when it starts.
#pragma once

#include <stddef.h>
#include <stdint.h>

extern "C" {

typedef struct DebugThreadEvent {
    uint64_t seq;
    uint32_t kind, current_tcb, target_tcb, current_state, target_state, current_ptr, target_pc, func, store_pc, ra,
        sp, a0, a1, a2, a3, s0, s1, s2, s3, sr, epc, saved_a0, saved_a1, saved_a2, saved_a3, saved_s0, saved_s1,
        saved_s2, saved_s3, saved_sp, saved_ra, saved_pc, saved_sr, task_ptr, task_state, task_mode, task_submode,
        istat, imask, frame;
    uint8_t in_exc;
} DebugThreadEvent;

typedef struct DebugRestoreEvent {
    uint64_t seq;
    uint32_t kind, jmp, target, cpu_pc, func, store_pc, byte_seq, ra, sp, v0, v1, a0, a1, a2, a3, s0, s1, sr, epc,
        istat, imask, frame;
    uint8_t in_exc;
} DebugRestoreEvent;

#define DEBUG_THREAD_TRACE_SIZE 65536u
#define DEBUG_RESTORE_TRACE_SIZE 65536u
#define DEBUG_EVCB_RING_SIZE 4096u
#define DEBUG_EVCB_MAX_ENTRIES 32u

typedef struct DebugEvcbSnapshot {
    uint64_t seq, fn_entry_seq;
    uint32_t tag; // 0 entry, else exit
    uint32_t evcb_base, evcb_total_bytes, entry_count, a0, a1, v0, counter_7514, flag_755A, flag_75C0, frame;
    uint32_t entries[DEBUG_EVCB_MAX_ENTRIES][7];
} DebugEvcbSnapshot;

// Appends a record to its ring; the seq given is replaced by the ring's.
void debug_thread_trace_add(const DebugThreadEvent *event);
void debug_restore_trace_add(const DebugRestoreEvent *event);
// Adds a snapshot to the EvCB ring (nothing before the server started it).
void debug_evcb_ring_add(const DebugEvcbSnapshot *snap, int exit_tag);
// The EvCB table as guest RAM holds it now.
void debug_evcb_read(DebugEvcbSnapshot *out);
// Allocates the EvCB ring (server start).
void debug_machine_start(void);
const char *thread_kind_name(uint32_t kind);
size_t append_thread_entry(char *buf, size_t pos, size_t size, const DebugThreadEvent *e, int first);

#define DEBUG_HANDLER(name) void handle_##name(int id, const char *request);
// guest threads, interrupts and timers
DEBUG_HANDLER(irq_state)
DEBUG_HANDLER(vblank_rate)
DEBUG_HANDLER(cycles_to_next_event)
DEBUG_HANDLER(timers_state)
DEBUG_HANDLER(restore_trace)
DEBUG_HANDLER(restore_trace_window)
DEBUG_HANDLER(restore_trace_clear)
DEBUG_HANDLER(thread_trace)
DEBUG_HANDLER(thread_trace_clear)
DEBUG_HANDLER(thread_ctx_ring)
DEBUG_HANDLER(evcb_snapshot)
DEBUG_HANDLER(evcb_walk_dump)
DEBUG_HANDLER(evcb_walk_stats)
DEBUG_HANDLER(imask_trace)
DEBUG_HANDLER(irqctx_ring)
DEBUG_HANDLER(irq_exc_stats)
// recorders
DEBUG_HANDLER(starv_ring)
DEBUG_HANDLER(parity_dump)
DEBUG_HANDLER(parity_ctl)
DEBUG_HANDLER(devtrace_dump)
DEBUG_HANDLER(devtrace_ctl)
DEBUG_HANDLER(event_ring_dump)
DEBUG_HANDLER(event_ring_tail)
DEBUG_HANDLER(event_ring_clear)
// CD-ROM drive and its DMA channel
DEBUG_HANDLER(warm_cd_route)
DEBUG_HANDLER(cdrom_state)
DEBUG_HANDLER(cdrom_sector_dump)
DEBUG_HANDLER(cdrom_sector_history)
DEBUG_HANDLER(cdrom_sector_history_clear)
DEBUG_HANDLER(cdrom_command_history)
DEBUG_HANDLER(cdrom_command_history_clear)
DEBUG_HANDLER(cdrom_trace_dump)
DEBUG_HANDLER(cdrom_trace_clear)
DEBUG_HANDLER(dma_cdrom_history)
DEBUG_HANDLER(cdrom_timing_dump)
DEBUG_HANDLER(cd_read_log)
DEBUG_HANDLER(cdrom_instant_rate)
DEBUG_HANDLER(cd_overwrite)
DEBUG_HANDLER(cdrom_bursts)
DEBUG_HANDLER(cdrom_timing)
// DMA
DEBUG_HANDLER(dma_state)
DEBUG_HANDLER(dma_trace_dump)
DEBUG_HANDLER(dma_trace_clear)
DEBUG_HANDLER(dma_hold_stats)
DEBUG_HANDLER(dma_hold_ring)
#undef DEBUG_HANDLER

}  // extern "C"

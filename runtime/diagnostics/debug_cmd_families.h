// Handlers of the diagnostics' inspection command families beyond the core
// ones (host profiling, function statistics, dispatch records, overlay and
// lockstep, code tracking, BIOS and kernel calls), for the command table,
// and the start and stop steps the server runs for them.
#pragma once

#include <stddef.h>
#include <stdint.h>

extern "C" {

// At server start: the phase sampler thread, the function rings and the
// function filter (PSX_FN_FILTER, PSX_FNTRACE_ARM). At shut-down: the
// sampler stops.
void debug_profile_start(void);
void debug_profile_stop(void);
void debug_fn_start(void);

// The phase sampler's one step (the thread calls it once a millisecond):
// the phase and addresses are passed in so tests can drive it.
void debug_phase_sample(uint64_t now_ms, int32_t phase, uint32_t native_fn, uint32_t static_fn, int in_exc);
// Empties the buckets and hot tables (the sampler keeps running).
void debug_phase_reset(void);
// Samples taken since the sampler started.
uint64_t debug_phase_samples_total(void);

#define DEBUG_HANDLER(name) void handle_##name(int id, const char *request);
// host profiling
DEBUG_HANDLER(phase_profile)
DEBUG_HANDLER(phase_hot)
DEBUG_HANDLER(perf)
DEBUG_HANDLER(host_span_ring)
DEBUG_HANDLER(host_launch_timings)
DEBUG_HANDLER(host_profile)
DEBUG_HANDLER(gcp_ring)
#undef DEBUG_HANDLER

}  // extern "C"

extern "C" {

// Function entry and exit rings (262144 records each, allocated at server
// start); nothing records into them yet, so they are read as empty.
#define DEBUG_FN_RING 0x40000u
typedef struct DebugFnEntry {
    uint64_t seq, exit_seq;
    uint32_t func, ra, a0, a1, a2, a3, t1, s0, s1, s2, s3, depth, frame;
} DebugFnEntry;
typedef struct DebugFnExit {
    uint64_t seq, entry_seq;
    uint32_t func, v0, v1, depth, frame;
} DebugFnExit;
typedef struct DebugFnState {
    DebugFnEntry *entry;
    DebugFnExit *exit;
    uint64_t entry_seq, exit_seq;
    int32_t stack_top;
    uint64_t unmatched_returns, stack_overflows, tail_calls, direct_seen, direct_no_cpu, direct_filtered;
    uint32_t filter_lo, filter_hi;
    int32_t active;
} DebugFnState;
extern DebugFnState g_debug_fn;

// Reads PSX_FN_FILTER's "lo<sep>hi" text (sep one of ":;,-", blanks around
// it): 1 with the bounds when both parse and lo < hi.
int debug_fn_filter_parse(const char *text, uint32_t *lo, uint32_t *hi);
// The window members of the dump commands; returns the count.
int fn_dump_parse(const char *request, uint64_t total, uint64_t *seq_lo, uint64_t *seq_hi, uint32_t *addr_lo,
                  uint32_t *addr_hi, int *count);
// The call-entry profile object (always the empty profile); length written.
int ce_profile_json(char *buf, size_t size);
void debug_server_log_call_entry_fn(uint32_t addr);
struct CPUState;
void debug_server_log_call_entry_cpu(struct CPUState *cpu);

#define DEBUG_HANDLER(name) void handle_##name(int id, const char *request);
DEBUG_HANDLER(fn_stats)
DEBUG_HANDLER(fn_clear)
DEBUG_HANDLER(fn_filter)
DEBUG_HANDLER(fn_disable)
DEBUG_HANDLER(fn_entry_dump)
DEBUG_HANDLER(fn_entry_tail)
DEBUG_HANDLER(fn_exit_dump)
DEBUG_HANDLER(ce_profile)
DEBUG_HANDLER(fntrace_arm)
DEBUG_HANDLER(fntrace_arm_clear)
DEBUG_HANDLER(fntrace_armed)
DEBUG_HANDLER(fntrace_clear)
DEBUG_HANDLER(fntrace_dump)
#undef DEBUG_HANDLER

}  // extern "C"

extern "C" {
#define DEBUG_HANDLER(name) void handle_##name(int id, const char *request);
// dispatch records
DEBUG_HANDLER(dispatch_tail)
DEBUG_HANDLER(dispatch_check)
DEBUG_HANDLER(dispatch_stats)
DEBUG_HANDLER(unknown_dispatch_log)
DEBUG_HANDLER(segment_misses)
#undef DEBUG_HANDLER
}  // extern "C"

extern "C" {
#define DEBUG_HANDLER(name) void handle_##name(int id, const char *request);
// overlay, autocompile, data shards and lockstep
DEBUG_HANDLER(overlay_rescan)
DEBUG_HANDLER(overlay_capture_dump)
DEBUG_HANDLER(overlay_cps_probe)
DEBUG_HANDLER(overlay_native_block)
DEBUG_HANDLER(overlay_native_off)
DEBUG_HANDLER(overlay_native_on)
DEBUG_HANDLER(overlay_diff_off)
DEBUG_HANDLER(overlay_diff_on)
DEBUG_HANDLER(overlay_irq_suppress_on)
DEBUG_HANDLER(overlay_irq_ratelimit)
DEBUG_HANDLER(overlay_irq_suppress_off)
DEBUG_HANDLER(overlay_native_ring)
DEBUG_HANDLER(overlay_candidates)
DEBUG_HANDLER(overlay_shadow_detail)
DEBUG_HANDLER(overlay_shadow_dump)
DEBUG_HANDLER(overlay_fp_dump)
DEBUG_HANDLER(overlay_dump)
DEBUG_HANDLER(overlay_loader_status)
DEBUG_HANDLER(overlay_static_entries)
DEBUG_HANDLER(overlay_native_event_granularity)
DEBUG_HANDLER(autocompile_run)
DEBUG_HANDLER(autocompile_status)
DEBUG_HANDLER(data_shards)
DEBUG_HANDLER(lockstep)
DEBUG_HANDLER(lockstep_func)
#undef DEBUG_HANDLER
}  // extern "C"

extern "C" {

// The RAM interpreter's last-record logs: a counter and the latest record
// each. Nothing logs into them yet.
typedef struct DirtyInsnLogRecord {
    uint64_t seq;
    uint32_t pc, insn, next_pc, target, before_s0, after_s0, sp, ra, v0, v1, a0, a1, a2, a3, t0, t1, t2, at, k0, k1,
        current_tcb, task_ptr, task_mode, task_submode, frame;
    uint8_t transferred;
} DirtyInsnLogRecord;
typedef struct DirtyBlockLogRecord {
    uint64_t seq;
    uint32_t target, ra, a0, a1, a2, a3, t0, t1, t2, sp, frame;
} DirtyBlockLogRecord;
typedef struct DirtyFlowLogRecord {
    uint64_t seq;
    uint32_t pc, target, ra, a0, a1, a2, a3, sp, frame;
} DirtyFlowLogRecord;
extern DirtyInsnLogRecord g_dirty_ram_insn_log;
extern DirtyBlockLogRecord g_dirty_ram_block_log;
extern DirtyFlowLogRecord g_dirty_ram_flow_log;
extern uint64_t g_dirty_ram_insn_log_seq, g_dirty_ram_block_log_seq, g_dirty_ram_flow_log_seq;

#define DEBUG_HANDLER(name) void handle_##name(int id, const char *request);
// dirty RAM and code tracking
DEBUG_HANDLER(dirty_ram_stats)
DEBUG_HANDLER(dirty_ram_unsupported)
DEBUG_HANDLER(dirty_insn_log)
DEBUG_HANDLER(dirty_block_log)
DEBUG_HANDLER(dirty_flow_log)
DEBUG_HANDLER(dirty_insn_dump_file)
DEBUG_HANDLER(dirty_block_dump_file)
DEBUG_HANDLER(kernel_bless)
DEBUG_HANDLER(func_override)
DEBUG_HANDLER(batch_sites)
DEBUG_HANDLER(idle_skip)
DEBUG_HANDLER(tqz8_freshfix)
#undef DEBUG_HANDLER
}  // extern "C"

extern "C" {

// The kernel-call ring (65536 records) and its per-(table, index) counts.
// Nothing records into it yet. Returns the count slot used, or -1.
int psx_bioscall_record(uint32_t table, uint32_t index, uint32_t func, uint32_t a0, uint32_t a1, uint32_t a2,
                        uint32_t a3, uint32_t ra);

#define DEBUG_HANDLER(name) void handle_##name(int id, const char *request);
// BIOS and kernel calls
DEBUG_HANDLER(bios_info)
DEBUG_HANDLER(bioscall_dump)
DEBUG_HANDLER(hle_dump)
DEBUG_HANDLER(guest_tty_dump)
DEBUG_HANDLER(c0_history)
DEBUG_HANDLER(a0_history)
DEBUG_HANDLER(vsync_query_hle)
#undef DEBUG_HANDLER
}  // extern "C"

extern "C" {
#define DEBUG_HANDLER(name) void handle_##name(int id, const char *request);
// write watchpoints, write-trace rings and the boot write log
DEBUG_HANDLER(watch)
DEBUG_HANDLER(unwatch)
DEBUG_HANDLER(wtrace_arm)
DEBUG_HANDLER(wtrace_disarm)
DEBUG_HANDLER(wtrace_disarm_all)
DEBUG_HANDLER(wtrace_range)
DEBUG_HANDLER(wtrace_ranges)
DEBUG_HANDLER(wtrace_dump)
DEBUG_HANDLER(wtrace_stats)
DEBUG_HANDLER(wtrace_reset)
DEBUG_HANDLER(wtrace_all_dump)
DEBUG_HANDLER(wtrace_all_stats)
DEBUG_HANDLER(wtrace_all_reset)
DEBUG_HANDLER(wtrace_trans_dump)
DEBUG_HANDLER(wtrace_trans_stats)
DEBUG_HANDLER(wtrace_trans_reset)
DEBUG_HANDLER(wtrace_boot_dump)
DEBUG_HANDLER(wtrace_boot_summary)
DEBUG_HANDLER(wtrace_boot_stats)
DEBUG_HANDLER(wtrace_boot_reset)
#undef DEBUG_HANDLER
}  // extern "C"

extern "C" {
#define DEBUG_HANDLER(name) void handle_##name(int id, const char *request);
// device-register traces and the watched-word ring
DEBUG_HANDLER(rtrace_arm)
DEBUG_HANDLER(rtrace_ranges)
DEBUG_HANDLER(rtrace_stats)
DEBUG_HANDLER(rtrace_clear)
DEBUG_HANDLER(rtrace_dump)
DEBUG_HANDLER(mmio_dump)
DEBUG_HANDLER(mmio_clear)
DEBUG_HANDLER(d44_ring)
#undef DEBUG_HANDLER
}  // extern "C"

extern "C" {
#define DEBUG_HANDLER(name) void handle_##name(int id, const char *request);
// saved-register trace
DEBUG_HANDLER(sreg_trace_dump)
DEBUG_HANDLER(sreg_trace_find)
DEBUG_HANDLER(sreg_trace_stats)
DEBUG_HANDLER(sreg_trace_clear)
#undef DEBUG_HANDLER
}  // extern "C"

extern "C" {
#define DEBUG_HANDLER(name) void handle_##name(int id, const char *request);
// probes
DEBUG_HANDLER(pc_probe_arm)
DEBUG_HANDLER(pc_probe_dump)
DEBUG_HANDLER(pc_probe_clear)
DEBUG_HANDLER(cyc_watch)
DEBUG_HANDLER(cyc_watch_dump)
DEBUG_HANDLER(cyc_watch_clear)
DEBUG_HANDLER(probe_trace)
DEBUG_HANDLER(probe_clear)
DEBUG_HANDLER(callret_watch)
DEBUG_HANDLER(ra_load_watch)
DEBUG_HANDLER(s3_smear_watch)
DEBUG_HANDLER(xprobe_watch)
DEBUG_HANDLER(xprobe_arm)
DEBUG_HANDLER(xprobe)
#undef DEBUG_HANDLER
}  // extern "C"

extern "C" {
#define DEBUG_HANDLER(name) void handle_##name(int id, const char *request);
// instruction freeze, freeze check, call focus and stack profile
DEBUG_HANDLER(insn_freeze)
DEBUG_HANDLER(insn_freeze_status)
DEBUG_HANDLER(insn_freeze_target)
DEBUG_HANDLER(insn_freeze_snapshot)
DEBUG_HANDLER(dirty_insn_gate)
DEBUG_HANDLER(freeze_check)
DEBUG_HANDLER(call_focus_dump)
DEBUG_HANDLER(call_focus_stats)
DEBUG_HANDLER(call_focus_reset)
DEBUG_HANDLER(stack_profile)
#undef DEBUG_HANDLER
}  // extern "C"

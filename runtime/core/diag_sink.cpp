// The diagnostics row the core holds, its neutral row (nothing recorded, no
// game-started marker, no segment alias) and the state shared with the
// diagnostics.
#include "core/diag_sink.h"

#include "core/chain_armed.h"

#include <stdio.h>

extern "C" {
// Gives the core one pointer through which it reports to the diagnostics, usable from the start
// because it begins on a row of stubs. The stubs drop their arguments and return 0 where a result
// is due, except the fatal halt, which prints and exits. Installing or resetting a row moves the
// pointer first and calls psx_chain_arm after. The switches start at 0 and the CPU pointer at
// null, which matches a program where no diagnostics are installed.
uint64_t s_frame_count = 0;
CPUState* debug_cpu_ptr = nullptr;
int g_ram_read_watch_active = 0;
int g_parity_trace_armed = 0;
int g_card_data_writes_armed = 0;
int g_psx_game_start_armed = 0;
}

namespace {

void no_trace(CPUState*, uint32_t) {}
// The 0 tells the caller that nothing was recorded; a 1 would claim a record that no one made.
int no_quiet_trace(CPUState*, uint32_t) { return 0; }
void no_miss(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
uint32_t no_alias(uint32_t, psx_is_entry_fn, uint32_t, uint32_t, uint32_t) { return 0; }
void no_unknown(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
uint64_t no_seq() { return 0; }
uint32_t no_ring(uint64_t) { return 0; }
void no_dump(const char*, const char*) {}
// Nobody writes reports: the reason goes to stderr and the process ends.
void halt(const char* message)
{
    fprintf(stderr, "fatal: %s\n", message ? message : "(no reason)");
    fflush(stderr);
    // Ends the process with status 1, so the abort in psx_diag_fatal_halt is reached only with a
    // row whose halt returns.
    exit(1);
}
void nothing() {}
void no_key(uint32_t) {}
void no_thread_event(int, CPUState*, uint32_t, uint32_t) {}
// Variadic like the row's entry, since a call through a mismatched function type is undefined.
void no_restore_event(int, ...) {}
void no_mmio(uint32_t, uint32_t, int) {}
void no_watch(uint32_t, uint32_t) {}
int no_event(uint32_t, uint32_t) { return 0; }
int no_event_aux(uint32_t, uint32_t, uint32_t) { return 0; }
void no_note3(uint32_t, uint32_t, uint32_t) {}
void no_note2(uint32_t, uint32_t) {}
int not_armed() { return 0; }
void no_parity(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, parity_read_word_fn, void*) {}
int no_card_write(uint32_t, uint32_t, uint32_t) { return 0; }
uint64_t no_span_start() { return 0; }
void no_span(uint16_t, uint64_t, uint32_t) {}
void no_trace_reset(uint64_t (*)(void)) {}
void no_trace_add(uint32_t, uint64_t) {}
void no_trace_attempt(uint64_t, uint32_t, uint32_t) {}
void no_trace_result(int, uint64_t, int, const char*) {}
void no_bits(uint32_t) {}
void no_text(const char*) {}
void no_gpu(uint64_t, uint32_t) {}

// An entry left out would be null, and psx_diag_fatal_halt calls through the row without a test,
// so a new field in PsxDiagHooks needs a stub here. C++ also wants the designators in the order
// the struct declares them.
const PsxDiagHooks kNeutral = {
    .fntrace_record = no_trace,
    .fntrace_record_quiet = no_quiet_trace,
    .fntrace_maybe_mark_game_started = no_trace,
    .psx_segment_miss_record_kind = no_miss,
    .psx_segment_miss_note = no_alias,
    .psx_unknown_dispatch_record = no_unknown,
    .crash_trace_dispatch_seq_get = no_seq,
    .crash_trace_dispatch_ring_get = no_ring,
    .psx_crash_trace_dump = no_dump,
    .psx_fatal_halt = halt,
    .debug_server_poll = nothing,
    .debug_server_wait_if_paused = nothing,
    .debug_server_trace_dispatch = no_key,
    .debug_server_log_thread_event = no_thread_event,
    .debug_server_log_restore_event = no_restore_event,
    .debug_server_trace_mmio_read = no_mmio,
    .debug_server_trace_mmio_write = no_mmio,
    .debug_server_trace_ram_read_watch = no_watch,
    .debug_server_trace_write_check = no_note3,
    .device_trace_note = no_note2,
    .event_ring_record = no_event,
    .event_ring_record_aux = no_event_aux,
    .gpu_timeline_note = no_note3,
    .parity_trace_is_armed = not_armed,
    .parity_trace_note_write = no_note3,
    .parity_trace_record = no_parity,
    .card_data_writes_check = no_card_write,
    .starvation_watchdog_check = nothing,
    .starvation_ring_pc_sample = nothing,
    .host_span_begin = no_span_start,
    .host_span_end = no_span,
    .frame_trace_enabled = not_armed,
    .frame_trace_session_reset = no_trace_reset,
    .frame_trace_open = not_armed,
    .frame_trace_add = no_trace_add,
    .frame_trace_attempt = no_trace_attempt,
    .frame_trace_result = no_trace_result,
    .frame_trace_flag = no_bits,
    .frame_trace_note = no_text,
    .frame_trace_draw = no_note3,
    .frame_trace_eye_cycles = no_note2,
    .frame_trace_gpu = no_gpu,
    .frame_trace_commit = nothing,
};

} // namespace

extern "C" {

const PsxDiagHooks* g_psx_diag = &kNeutral;

void psx_diag_hooks_set(const PsxDiagHooks* hooks)
{
    // Keeps the pointer and copies nothing, so an installed row has to outlive its use.
    g_psx_diag = hooks ? hooks : &kNeutral;
    psx_chain_arm();
}
void psx_diag_hooks_reset(void)
{
    g_psx_diag = &kNeutral;
    psx_chain_arm();
}
// The row is const: a caller copies it, replaces entries in the copy and installs that.
const PsxDiagHooks* psx_diag_hooks_neutral(void) { return &kNeutral; }

} // extern "C"

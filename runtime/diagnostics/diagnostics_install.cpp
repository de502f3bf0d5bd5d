// The diagnostics' row in the core: every recorder and hook the machine
// core, the interpreter, the devices and the GPU call.
#include "diagnostics/diagnostics_install.h"

#include "core/diag_sink.h"
#include "diagnostics/debug_wtrace.h"
#include "diagnostics/diag_hooks.h"
#include "diagnostics/fntrace.h"

namespace {

// Gathers the recorders' functions into one constant table that the core calls through.
// diagnostics_install hands that table over, then has the function trace work out its quick path
// against it. The entries point straight at the recorders except for the frame trace's session
// reset, which is wrapped here so that one hook takes the settings, then the caller's clock, and
// then resets.
void frame_trace_session_reset(uint64_t (*clock_ms)(void))
{
    psx_frame_trace_configure_from_env();
    psx_frame_trace_set_clock(clock_ms);
    psx_frame_trace_reset();
}

// Designators have to follow the declaration order of PsxDiagHooks, so a new hook goes in at its
// place there. The core receives this object's address, so it needs static storage to outlive the
// install call.
const PsxDiagHooks kRow = {
    .fntrace_record = fntrace_record,
    .fntrace_record_quiet = fntrace_record_quiet,
    .fntrace_maybe_mark_game_started = fntrace_maybe_mark_game_started,
    .psx_segment_miss_record_kind = psx_segment_miss_record_kind,
    .psx_segment_miss_note = psx_segment_miss_note,
    .psx_unknown_dispatch_record = psx_unknown_dispatch_record,
    .crash_trace_dispatch_seq_get = crash_trace_dispatch_seq_get,
    .crash_trace_dispatch_ring_get = crash_trace_dispatch_ring_get,
    .psx_crash_trace_dump = psx_crash_trace_dump,
    .psx_fatal_halt = psx_fatal_halt,
    .debug_server_poll = debug_server_poll,
    .debug_server_wait_if_paused = debug_server_wait_if_paused,
    .debug_server_trace_dispatch = debug_server_trace_dispatch,
    .debug_server_log_thread_event = debug_server_log_thread_event,
    .debug_server_log_restore_event = debug_server_log_restore_event,
    .debug_server_trace_mmio_read = debug_server_trace_mmio_read,
    .debug_server_trace_mmio_write = debug_server_trace_mmio_write,
    .debug_server_trace_ram_read_watch = debug_server_trace_ram_read_watch,
    .debug_server_trace_write_check = debug_server_trace_write_check,
    .device_trace_note = device_trace_note,
    .event_ring_record = event_ring_record,
    .event_ring_record_aux = event_ring_record_aux,
    .gpu_timeline_note = gpu_timeline_note,
    .parity_trace_is_armed = parity_trace_is_armed,
    .parity_trace_note_write = parity_trace_note_write,
    .parity_trace_record = parity_trace_record,
    .card_data_writes_check = card_data_writes_check,
    .starvation_watchdog_check = starvation_watchdog_check,
    .starvation_ring_pc_sample = starvation_ring_pc_sample,
    .host_span_begin = host_span_begin,
    .host_span_end = host_span_end,
    .frame_trace_enabled = psx_frame_trace_enabled,
    .frame_trace_session_reset = frame_trace_session_reset,
    .frame_trace_open = psx_frame_trace_open,
    .frame_trace_add = psx_frame_trace_add,
    .frame_trace_attempt = psx_frame_trace_attempt,
    .frame_trace_result = psx_frame_trace_result,
    .frame_trace_flag = psx_frame_trace_flag,
    .frame_trace_note = psx_frame_trace_note,
    .frame_trace_draw = psx_frame_trace_draw,
    .frame_trace_eye_cycles = psx_frame_trace_eye_cycles,
    .frame_trace_gpu = psx_frame_trace_gpu,
    .frame_trace_commit = psx_frame_trace_commit,
};

} // namespace

extern "C" void diagnostics_install(void)
{
    psx_diag_hooks_set(&kRow);
    // Has to come after the row is set: the refresh compares the quiet recorder in g_psx_diag with
    // fntrace's own, and a mismatch leaves g_disp_quiet_row null. It also stays null until a full
    // record has read PSX_FNTRACE_ALL, since s_own_rare is true up to then.
    fntrace_quiet_refresh();
}

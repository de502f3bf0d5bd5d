// The inspection server's rings as a freeze dump writes them. The server is
// not part of the program, so every ring is empty.
#include "diagnostics/diag_sink.h"
#include "diagnostics/freeze_watchdog.h"

extern "C" {

void debug_server_freeze_dump_wtrace_all_json(DiagSink *out, uint32_t) { diag_sink_puts(out, "[]"); }
void debug_server_freeze_dump_wtrace_json(DiagSink *out, uint32_t) { diag_sink_puts(out, "[]"); }
void debug_server_freeze_dump_frame_history_json(DiagSink *out, uint32_t) { diag_sink_puts(out, "[]"); }
void debug_server_freeze_dump_sio_pc_json(DiagSink *out, uint32_t) { diag_sink_puts(out, "[]"); }
void debug_server_freeze_dump_thread_trace_json(DiagSink *out, uint32_t) { diag_sink_puts(out, "[]"); }
void debug_server_freeze_dump_restore_trace_json(DiagSink *out, uint32_t) { diag_sink_puts(out, "[]"); }
void debug_server_freeze_dump_fn_entry_json(DiagSink *out, uint32_t) { diag_sink_puts(out, "[]"); }
void debug_server_freeze_dump_dirty_block_json(DiagSink *out, uint32_t) { diag_sink_puts(out, "[]"); }

}  // extern "C"

// The diagnostics' own rows of the command index.
#include "diagnostics/debug_cmd_core.h"
#include "diagnostics/debug_commands.h"

extern "C" {

// The row of null pointers ends the table, as no length is stored beside it; new rows go above it.
// A name is the command text and may share a handler with another: read_ram and dump_ram both lead
// to handle_read_ram. Each handler takes the request id and the request text, even when it ignores
// the latter.
const DebugCommandRow g_debug_diag_commands[] = {
    {"ping", handle_ping},
    {"frame", handle_frame},
    {"record_frame", handle_record_frame},
    {"record_frame_dump", handle_record_frame_dump},
    {"record_reads_dump", handle_record_reads_dump},
    {"synth_recurse", handle_synth_recurse},
    {"snapshot_status", handle_snapshot_status},
    {"pause", handle_pause},
    {"continue", handle_continue},
    {"step", handle_step},
    {"run_to_frame", handle_run_to_frame},
    {"history", handle_history},
    {"get_frame", handle_get_frame},
    {"frame_range", handle_frame_range},
    {"frame_timeseries", handle_frame_timeseries},
    {"first_failure", handle_first_failure},
    {"read_frame_ram", handle_read_frame_ram},
    {"set_snapshot", handle_set_snapshot},
    {"get_snapshots", handle_get_snapshots},
    {"quit", handle_quit},
    {"get_registers", handle_get_registers},
    {"read_ram", handle_read_ram},
    {"dump_ram", handle_read_ram},
    {"write_ram", handle_write_ram},
    {"mem_words", handle_mem_words},
    {nullptr, nullptr},
};

}  // extern "C"

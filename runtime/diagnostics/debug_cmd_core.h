// Handlers of the diagnostics' own inspection commands, for the command
// table; each takes the request's id and the whole request line.
#pragma once

extern "C" {

#define DEBUG_HANDLER(name) void handle_##name(int id, const char *request);
// core and frame history
DEBUG_HANDLER(ping)
DEBUG_HANDLER(frame)
DEBUG_HANDLER(record_frame)
DEBUG_HANDLER(record_frame_dump)
DEBUG_HANDLER(record_reads_dump)
DEBUG_HANDLER(synth_recurse)
DEBUG_HANDLER(snapshot_status)
DEBUG_HANDLER(pause)
DEBUG_HANDLER(continue)
DEBUG_HANDLER(step)
DEBUG_HANDLER(run_to_frame)
DEBUG_HANDLER(history)
DEBUG_HANDLER(get_frame)
DEBUG_HANDLER(frame_range)
DEBUG_HANDLER(frame_timeseries)
DEBUG_HANDLER(first_failure)
DEBUG_HANDLER(read_frame_ram)
DEBUG_HANDLER(set_snapshot)
DEBUG_HANDLER(get_snapshots)
DEBUG_HANDLER(quit)
// guest memory and registers
DEBUG_HANDLER(get_registers)
DEBUG_HANDLER(read_ram)
DEBUG_HANDLER(write_ram)
DEBUG_HANDLER(mem_words)
#undef DEBUG_HANDLER

}  // extern "C"

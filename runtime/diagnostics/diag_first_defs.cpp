// First definitions of the diagnostics entry points so other areas can link.
// Each moves into its own unit as that unit is built.
#include "diagnostics/diag_hooks.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

extern "C" {

// Gives the diagnostics entry points a body to link against: the trace and record hooks accept
// their arguments and do nothing or return a fixed value, while the fatal halt and the exit origin
// do real work. The names have C linkage, so a program may link just one definition of each; a
// body has to leave here when another linked unit defines the same name.
int g_ram_read_watch_active = 0;
CPUState *debug_cpu_ptr = nullptr;
uint64_t s_frame_count = 0;

static const char *s_exit_origin = "unknown";
static int s_game_started = 0;

void psx_fatal_halt(const char *message) {
    // Passing null to %s is undefined, hence the substitute text.
    std::fprintf(stderr, "FATAL: %s\n", message ? message : "(null)");
    std::fflush(stderr);
    // A normal exit, so atexit handlers and static destructors still run before the process ends.
    std::exit(1);
}
void psx_crash_trace_dump(const char *, const char *) {}
void psx_crash_trace_set_exit_origin(const char *label) {
    if (label) s_exit_origin = label;
}
const char *psx_crash_trace_exit_origin(void) { return s_exit_origin; }

void fntrace_record(CPUState *, uint32_t) {}
int fntrace_is_game_started(void) { return s_game_started; }

void debug_server_poll(void) {}
void debug_server_trace_dispatch(uint32_t) {}
void debug_server_log_thread_event(int, CPUState *, uint32_t, uint32_t) {}
void debug_server_log_restore_event(int, ...) {}
void debug_server_trace_mmio_read(uint32_t, uint32_t, int) {}
void debug_server_trace_mmio_write(uint32_t, uint32_t, int) {}
void debug_server_trace_ram_read_watch(uint32_t, uint32_t) {}

void psx_segment_miss_record_kind(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void psx_unknown_dispatch_record(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
uint64_t crash_trace_dispatch_seq_get(void) { return 0; }
uint32_t crash_trace_dispatch_ring_get(uint64_t) { return 0; }

void device_trace_note(uint32_t, uint32_t) {}
// 1 is the translated mode in the header's numbering, so callers get a valid mode.
int event_ring_record(uint32_t, uint32_t) { return 1; }
int event_ring_record_aux(uint32_t, uint32_t, uint32_t) { return 1; }
void gpu_timeline_note(uint32_t, uint32_t, uint32_t) {}

int parity_trace_is_armed(void) { return 0; }
void parity_trace_record(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, parity_read_word_fn, void *) {}
void parity_trace_note_write(uint32_t, uint32_t, uint32_t) {}

// 0 tells the caller that the store was not recorded.
int card_data_writes_check(uint32_t, uint32_t, uint32_t) { return 0; }

void starvation_watchdog_check(void) {}
void starvation_ring_pc_sample(void) {}

}  // extern "C"

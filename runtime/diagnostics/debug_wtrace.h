// The write watch of the inspection server: byte watchpoints, the write-trace
// range table, the ranged, all-writes and transition rings, the boot write
// log, the recorder the bus calls for RAM stores while anything is armed,
// and the start and stop steps the server runs for them.
#pragma once

#include <stdint.h>

extern "C" {

#define DEBUG_WATCH_SLOTS 8u
#define DEBUG_WTRACE_RANGES 64u
#define DEBUG_WTRACE_RING 262144u
#define DEBUG_WTRACE_ALL_RING 4194304u
#define DEBUG_WTRACE_TRANS_RING 1048576u
#define DEBUG_WTRACE_BOOT_LOG 262144u
// the built-in boot range plus those PSX_WTRACE_BOOT_RANGES may add
#define DEBUG_WTRACE_BOOT_RANGES 16u

typedef struct DebugWatchpoint {
    uint32_t addr;
    uint8_t last;
    int active;
} DebugWatchpoint;

typedef struct DebugRange {
    uint32_t lo, hi;
} DebugRange;

typedef struct DebugWriteRecord {
    uint64_t seq;
    uint32_t addr, old, new_value;
    uint32_t ra, func, pc, cpu_pc, sp, v0, v1, a0, a1, a2, a3, t0, t1, s0, s1, s2, s3, s4, s5;
    uint32_t frame;
    uint8_t w;
    int8_t dma_ch;
} DebugWriteRecord;

typedef struct DebugWriteAll {
    uint64_t seq;
    uint32_t addr, new_value, pc, ra, frame;
    uint8_t w;
} DebugWriteAll;

typedef struct DebugWriteTrans {
    uint64_t seq;
    uint32_t addr, old, new_value, pc, func, ra, sp, s0, s1, s2, s3, stk20, stk40, frame;
    uint8_t w;
} DebugWriteTrans;

typedef struct DebugWtraceState {
    DebugWatchpoint watch[DEBUG_WATCH_SLOTS];
    DebugRange ranges[DEBUG_WTRACE_RANGES];
    int range_count;
    DebugWriteRecord *ring;
    uint64_t seq;
    uint32_t head;
    DebugWriteAll *all;
    uint64_t all_seq;
    uint32_t all_head;
    DebugWriteTrans *trans;
    uint64_t trans_seq;
    // watched by the transition ring and the boot log alike
    DebugRange boot_ranges[DEBUG_WTRACE_BOOT_RANGES];
    int boot_range_count;
    int env_ranges;
    char env_error[96];
    DebugWriteRecord *boot;
    uint32_t boot_count;
    uint64_t boot_total;
} DebugWtraceState;
extern DebugWtraceState g_debug_wtrace;

// Server start: rings allocated and emptied, the built-in tables loaded,
// watchpoints cleared, PSX_WTRACE_BOOT_RANGES read. Stop: nothing armed.
void debug_wtrace_start(void);
void debug_wtrace_stop(void);
// After any change to the watchpoints or the range tables: the pages they
// cover go into the store watch and the bus's check is armed while any is.
void debug_wtrace_rewatch(void);
// Reads a PSX_WTRACE_BOOT_RANGES text ("lo-hi" hexadecimal pairs separated
// by commas, semicolons or blanks) into out; the number read, or -1 with
// the refusal in error when any pair is malformed or there are too many.
int debug_wtrace_parse_ranges(const char *text, DebugRange *out, int room, char *error, unsigned error_size);

// The bus's write check: a RAM store about to land at offset.
void debug_server_trace_write_check(uint32_t offset, uint32_t value, uint32_t width);
// Compares the watched bytes and tells the registered client of a change.
void debug_server_check_watchpoints(void);

}  // extern "C"

// A write record as a dump's object; the s registers and DMA channel only
// with with_s (the boot log leaves them out).
struct DebugReply;
void debug_wtrace_record_json(DebugReply &r, const DebugWriteRecord &e, bool with_s);

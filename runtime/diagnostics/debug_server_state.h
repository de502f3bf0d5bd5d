// What the inspection server's units share inside the diagnostics: the
// start-time work of the frame history and the switches read at start, the
// quit request, and the frame history and frame recorder the core commands
// read.
#pragma once

#include <stdint.h>

extern "C" {

// At debug_server_init: the switches read before the socket exists, and the
// rings allocated once it listens (with the snapshot slots cleared).
void debug_server_read_start_switches(void);
void debug_server_start_rings(void);
// The quit command: the process ends once its reply is out.
void debug_server_request_quit(void);

// One guest frame of the history, as the frame history commands show it.
#define DEBUG_HISTORY_FRAMES 36000u
#define DEBUG_SNAPSHOT_SLOTS 4u
#define DEBUG_SNAPSHOT_BYTES 128u
typedef struct DebugFrameRecord {
    uint32_t frame;
    int32_t verify, diff_count;
    uint32_t gpr[32];
    uint32_t hi, lo, sr, cause, epc, i_stat, i_mask;
    uint16_t disp_x, disp_y, disp_w, disp_h;
    uint8_t disp_off;
    uint16_t pad, sio_stat, sio_ctrl;
    uint32_t dispatch_count;
    uint64_t total_dispatches;
    char last_func[32];
    uint32_t snap_addr[DEBUG_SNAPSHOT_SLOTS];
    uint8_t snap[DEBUG_SNAPSHOT_SLOTS][DEBUG_SNAPSHOT_BYTES];
} DebugFrameRecord;

// The ring (null until the server started) and the frame number just past
// its newest record.
extern DebugFrameRecord *g_debug_history;
extern uint64_t g_debug_history_count;
// The record of frame f when the ring holds it, else null; *mismatch is set
// when f is in range but its slot holds another frame.
const DebugFrameRecord *debug_history_get(uint64_t f, int *mismatch);

extern uint32_t g_debug_snapshot_addrs[DEBUG_SNAPSHOT_SLOTS];

// The frame recorder: accesses of one chosen frame.
#define DEBUG_REC_ENTRIES 400000u
typedef struct DebugRecEntry {
    uint8_t kind;
    uint32_t addr, val, pc, ra;
    uint64_t cyc;
} DebugRecEntry;
extern DebugRecEntry g_debug_rec_buf[DEBUG_REC_ENTRIES];
extern int64_t g_debug_rec_frame;
extern uint32_t g_debug_rec_count, g_debug_rec_overflow;
void debug_rec_arm(int64_t frame);

}  // extern "C"

// The inspection server's recorded-frame commands (display ring, presented
// images, frame trace, fingerprints, frame stamps, latency), the capture
// freeze they honour, the dirty-break trap, and the row through which the
// host lends them the OpenGL renderer's render-thread drain and VRAM peek
// (the diagnostics are built without the renderers).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "psx_cpu_state.h"

extern "C" {

typedef struct DebugRenderRow {
    // Takes the GL context from the render thread (1 when the caller may
    // read VRAM now); the neutral row returns 0.
    int (*render_thread_sync)(const char *reason);
    // GL's 16-bit pixels of a rectangle; 0 when not read.
    int (*fbo_peek_deferred)(int x, int y, int w, int h, uint16_t *out);
} DebugRenderRow;
// Null restores the neutral row.
void debug_render_row_install(const DebugRenderRow *row);
const DebugRenderRow *debug_render_row(void);

// The display ring: 64 recorded pictures (DisplayInfo and a VRAM copy),
// slot = frame mod 64, filled by the per-frame recorder while the capture
// is not frozen.
#define DEBUG_DISPLAY_RING_SLOTS 64u
void debug_display_ring_record(void);
// Lowest and highest frame among the valid slots (0, 0 when none); the
// number of valid slots.
uint32_t debug_display_ring_span(uint32_t *lowest, uint32_t *highest);

// The capture freeze (set by a capture mark, cleared by a release).
void debug_capture_set_frozen(int frozen);
int debug_capture_frozen(void);

// The dirty-break trap's reporting entry: 1 when it fired on this call.
int debug_server_dirty_break_maybe_pause(uint32_t addr, CPUState *cpu);

// The fingerprint ring's reader and the one-shot reset-on-load flag.
typedef struct DebugFingerprint {
    uint32_t frame;
    uint64_t acc[9]; // wr pc wc ws mmio mc sp sc qc
    uint64_t cycle;
} DebugFingerprint;
uint64_t debug_fp_total(void);
// The i-th held record, oldest first; 0 past the held ones.
int debug_fp_get(uint64_t i, DebugFingerprint *out);
void debug_fp_arm_reset_on_load(void);

#define DEBUG_HANDLER(name) void handle_##name(int id, const char *request);
DEBUG_HANDLER(display_ring_stats)
DEBUG_HANDLER(display_ring_get)
DEBUG_HANDLER(display_ring_aux)
DEBUG_HANDLER(present_image_ring_stats)
DEBUG_HANDLER(present_image_ring_get)
DEBUG_HANDLER(frame_trace)
DEBUG_HANDLER(frame_fingerprint)
DEBUG_HANDLER(frame_wall_ring)
DEBUG_HANDLER(latency)
DEBUG_HANDLER(capture_freeze)
DEBUG_HANDLER(dirty_break_range)
DEBUG_HANDLER(dirty_break_clear)
DEBUG_HANDLER(dirty_break_state)
#undef DEBUG_HANDLER

}  // extern "C"

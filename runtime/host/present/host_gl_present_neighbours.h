// What the present step, the software presenter, the pause loops, the
// VBlank frame, the hotkeys, the look and aspect settings and the loaders
// ask of the OpenGL presenter to put a picture on screen: whether it is
// active, the CPU picture and the VRAM and wide-framebuffer paths, the
// blank and held frames, the look (scanlines, movie filter, aspect), and
// the restage and invalidation after a load, with the projection's session
// reset beside them. The neutral row answers as a build without the
// presenter: inactive, nothing shown, no wide path, the aspect kept. The
// OpenGL wiring (host_gl_wiring_install) installs its entries over a copy
// of the row in force.
#pragma once
#include <stdint.h>

// What the OpenGL presenter is told about the movie stream with each CPU
// picture.
typedef struct HostPresentStamp {
    uint64_t cycle;
    uint64_t frame;
    uint32_t fmv_epoch;
    uint32_t stream_generation;
    uint32_t stream_start_lba;
    uint32_t delivered_lba;
    uint32_t decode_count;
} HostPresentStamp;

typedef struct HostGlPresentNeighbours {
    int (*gl_active)(void);
    // the picture
    void (*gl_present_vram)(int x, int y, int w, int h, int aa, int fit_4_3);
    int (*gl_present_wide_fbo)(int x, int y, int h, int aa);
    void (*gl_sync_cpu)(void);
    void (*gl_flush_cpu_uploads)(void);
    void (*gl_set_fmv_filter)(int filter);
    void (*gl_note_present_depth24)(int on);
    void (*gl_present)(const uint32_t* pixels, int w, int h, int aa, int fit_4_3, const HostPresentStamp* stamp);
    void (*gl_present_blank)(void);
    // re-presents the last frame; 0 when there is none
    int (*gl_present_hold_last)(void);
    // the look
    void (*gl_set_scanlines)(int on, float strength);
    void (*gl_set_display_aspect)(int num, int den);
    void (*gl_fit_wide_aspect)(int width, int* num, int* den);
    // after a save state or rollback load
    void (*gl_restage_vram_after_savestate)(void);
    void (*gl_invalidate_present)(void);
    void (*projection_reset_session)(void);
} HostGlPresentNeighbours;

// The row in force (never null).
const HostGlPresentNeighbours* host_gl_present_neighbours(void);
// Installs a complete row; null restores the neutral one. The row must
// outlive its use.
void host_gl_present_neighbours_set(const HostGlPresentNeighbours* row);
void host_gl_present_neighbours_reset(void);
// The neutral row, for owners that replace a few entries only.
const HostGlPresentNeighbours* host_gl_present_neighbours_neutral(void);

// What the frame-loop units (pacing, audio output, the frame audio step,
// load acceleration, interpolation) read and call in layers that are not
// part of this build yet: netplay and the rollback self-check, the OpenGL,
// Vulkan and SDL presenters, the window's display, the in-game menus'
// messages and volume, and drive, motion-decoder and pad services. The
// neutral row answers as a headless build with none of them: nothing
// active, no window, full volume. Owners install their own row.
#pragma once
#include <stdint.h>

typedef struct HostFrameNeighbours {
    // netplay and the self-check
    int (*netplay_resimulating)(void);
    int (*selfcheck_resimulating)(void);
    // presenters
    int (*gl_active)(void);
    int (*gl_interpolation_owns_cadence)(void);
    int (*gl_vendor_is_nvidia)(void);
    int (*gl_render_thread_running)(void);
    void (*gl_set_swap_interval)(int interval);
    void (*gl_set_interpolation)(int mode, double host_hz, double fps, double source_fps, int blend);
    void (*gl_set_interpolation_blend)(int blend);
    int (*vk_active)(void);
    void (*vk_set_present_mode)(int interval);
    int (*sdl_renderer_active)(void);
    void (*sdl_renderer_set_vsync)(int on);
    // window and its display; probe returns 0 without a window, else fills
    // the display id and the current and highest refresh at its size
    int (*window_exists)(void);
    int (*window_fullscreen_mode)(void);
    int (*display_probe)(int* display, double* current_hz, double* max_hz);
    uint64_t (*ticks_ms)(void);
    // in-game menus
    void (*osd_push)(const char* text, int ms);
    int (*volume_get)(void);
    // devices
    uint32_t (*mdec_decode_count)(void);
    int (*cdrom_xa_stream_active)(void);
    int (*cdrom_data_read_active)(void);
    int (*cdrom_savestate_cd_wait_active)(void);
    void (*sio_set_pad_state_slot)(int port, int word);
    // mod runtime
    void (*mod_note_vsync_forced_off)(void);
} HostFrameNeighbours;

// The row in force (never null).
const HostFrameNeighbours* host_frame_neighbours(void);
// Installs a complete row; null restores the neutral one. The row must
// outlive its use.
void host_frame_neighbours_set(const HostFrameNeighbours* row);
void host_frame_neighbours_reset(void);
// The neutral row, for owners that replace a few entries only.
const HostFrameNeighbours* host_frame_neighbours_neutral(void);

// What the frame pacer, the VBlank frame, the present step, the pause loops,
// the interpolation schedule, dynamic resolution and the live video
// settings ask of the OpenGL presenter's cadence: swap interval,
// interpolation and its blend, the present and render threads, and frame
// generation. The neutral row answers as a build without the presenter: no
// render thread, interpolation not owning the cadence, nothing started.
#pragma once

typedef struct HostGlCadenceNeighbours {
    int (*gl_interpolation_owns_cadence)(void);
    int (*gl_vendor_is_nvidia)(void);
    // swap interval and interpolation
    void (*gl_set_swap_interval)(int interval);
    void (*gl_set_interpolation)(int mode, double host_hz, double fps, double source_fps, int blend);
    void (*gl_set_interpolation_blend)(int blend);
    void (*gl_set_interpolation_suspended)(int on);
    // the present and render threads
    int (*gl_render_thread_running)(void);
    void (*gl_set_present_thread)(int on, int slots);
    int (*gl_start_render_thread)(int frames_in_flight);
    void (*gl_render_thread_frame_boundary)(void);
    // frame generation
    void (*gl_frame_gen_set_method)(int method);
    void (*gl_frame_gen_set_enabled)(int on);
    void (*gl_frame_gen_configure)(double host_hz, double guest_hz);
} HostGlCadenceNeighbours;

// The row in force (never null).
const HostGlCadenceNeighbours* host_gl_cadence_neighbours(void);
// Installs a complete row; null restores the neutral one. The row must
// outlive its use.
void host_gl_cadence_neighbours_set(const HostGlCadenceNeighbours* row);
void host_gl_cadence_neighbours_reset(void);
// The neutral row, for owners that replace a few entries only.
const HostGlCadenceNeighbours* host_gl_cadence_neighbours_neutral(void);

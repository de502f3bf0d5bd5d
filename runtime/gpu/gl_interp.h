// Temporal blending on the OpenGL presenter: each guest frame the present
// paths hand over is captured into one of two textures (only when the game
// showed a new picture, with a flip-aware source), and the interval
// presenter then spreads crossfades of the previous and the newest capture
// over the guest frame's duration at the host's rate, waiting for each
// present time; that waiting paces the frame loop while blending is on.
// The schedule and flip tracker are the host's, reached through the
// presenter's upward row. Runs on the thread that presents.
#pragma once
#include <stdint.h>

// The clock the interval waits on; tests inject their own.
struct GlInterpClock {
    uint64_t (*now)(void);
    uint64_t (*frequency)(void);
    void (*sleep_micros)(uint64_t us);
};

struct GlInterp {
    // settings
    int enabled;
    double host_hz, target_hz, source_hz;
    int blend_mode, hold, source, suspended, diag;
    // frames
    int cur, prev, valid;
    int w, h, src_w, src_h;
    int linear, force_4_3, source_path;
    int32_t origin_x = -1, origin_y = -1;
    double phase_lo = 0.0, phase_hi = 1.0;
    unsigned fbo;
    // counters
    uint64_t captures, swaps, duplicates, intervals;
    uint64_t idle_ticks, present_ticks;
    double cost_ema;
    // the cadence line's window
    int report_started;
    uint64_t report_t, report_swaps, report_captures;
};

extern GlInterp g_gli;

// Everything back to the defaults, the platform clock in force.
void gl_interp_reset(void);
// Forgets the GL objects (the context is going away with them).
void gl_interp_release(void);
// Replaces the clock (null: the platform's).
void gl_interp_set_clock(const GlInterpClock* clock);

// The blend reset: no frames, sizes 0, no source path, schedule and flip
// tracker reset, phases (0, 1).
void gl_interp_blend_reset(void);

void gl_renderer_set_interpolation(int enable, double host_hz, double target_hz, double guest_hz, int mode);
// 1 in hold mode.
int gl_renderer_set_interpolation_blend(int blend);
void gl_renderer_set_interpolation_suspended(int suspended);
void gl_renderer_set_interpolation_source(int source);
// 1 when blending paces the presents.
int gl_renderer_interpolation_owns_cadence(void);
void gl_renderer_interpolation_diag(int* enabled, int* suspended, int* valid, double* host_hz, double* target_hz,
                                    uint64_t* swaps);
void gl_renderer_interpolation_source_diag(int* flip_aware, int* vblanks_per_frame, uint64_t* captures,
                                           uint64_t* duplicates);

// 1 when the present paths hand their frames to blending instead of
// presenting them.
int gl_interp_takes_frames(void);
// Copies the presented region (x, y, w, h native pixels of read_fbo at the
// output scale) into the next capture texture; a flip-aware source copies
// only a new picture. Returns 1.
int interp_capture(unsigned read_fbo, int x, int y, int w, int h, int linear, int force_4_3, int path, int32_t ox,
                   int32_t oy, int flip_hint);
// The presents of one guest frame interval (waits, draws, swaps).
void interp_present_source_interval(void);
// One blended present of two capture textures; returns 1.
int interp_present_pair(unsigned prev_tex, unsigned cur_tex, float alpha, int change_adaptive);

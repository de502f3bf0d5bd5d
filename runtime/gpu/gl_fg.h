// Frame generation on the OpenGL renderer: between two real frames the
// render thread draws in-between pictures by replaying the recorded frame
// with its triangles placed by the fitted camera motion. The switches and
// read-outs the frame loop, dynamic resolution and the inspection text
// reach it by. Setters run on the emulation thread and take the context
// from the render thread first.
#pragma once
#include <stddef.h>
#include <stdint.h>

void gl_renderer_set_frame_generation(int on);
int gl_renderer_frame_generation(void);
// 1 reprojection, anything else the replay of the whole frame
void gl_renderer_set_frame_generation_method(int method);
int gl_renderer_frame_generation_method(void);
// once per real frame: the display's refresh rate and the game's rate (a
// game rate of 1 or less is ignored)
void gl_renderer_frame_gen_configure(double refresh_hz, double guest_hz);
// kind 1 "dynres over budget", else "dynres stepped down"; 0 when frame
// generation is off
int gl_renderer_frame_gen_hold(int kind, double seconds);
void gl_renderer_frame_gen_counts(uint64_t* generated, uint64_t* real);
// a consistent pair of measured generated frames and their total cost
void gl_renderer_frame_gen_costs(uint64_t* generated, uint64_t* measured, uint64_t* cost_ns);
// the share of the real frame interval a real frame may take so that the
// planned in-between frames still fit (1.0 when that does not apply)
double gl_renderer_frame_gen_real_share(void);
// the 3D sources of the next triangle the GPU layer draws: 3 identities,
// 9 camera-space coordinates, 3 projection distances, 3 + 3 screen
// coordinates; recorded only in render-thread mode with generation on
void gl_renderer_fg_source(const uint32_t* ids, const int32_t* xyz, const int32_t* h, const float* sx,
                           const float* sy);
// the JSON members (no braces); the snprintf result
int gl_renderer_frame_gen_json(char* buf, size_t size);

// the render thread's tick: the next due time in ns, 0 when nothing is
// pending
uint64_t fg_tick(void* ctx, uint64_t now_ns);

// Tests: the clock, frames-ahead and back-pressure readers (null: the
// render ring's own).
void gl_fg_set_env(uint64_t (*now_ns)(void), int (*frames_ahead)(void), uint64_t (*backpressure)(void));

// The OpenGL renderer's render-thread mode: while it is on, the GPU core's
// back-end calls are recorded (GL_RT_BACKEND) and a render thread replays
// them on the direct back end with the GL context; emulation-thread
// operations that need GL take the context first (the sync step) and give
// it back at the next frame boundary. Also the present thread request, the
// statistics text and the probes that compare GL's VRAM with the CPU's.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "gpu/render_backend.h"

extern "C" const RenderBackend GL_RT_BACKEND;

// 1 when the mode is on afterwards; frames in flight clamp to 1..8.
int gl_renderer_render_thread_start(int frames_in_flight);
void gl_renderer_render_thread_stop(void);
int gl_renderer_render_thread_active(void);
// Once per VBlank after the present (emulation thread).
void gl_renderer_render_thread_frame_boundary(void);
// Takes the context for the caller until the next frame boundary; 1 when
// the caller may use GL.
int gl_renderer_render_thread_sync(const char* reason);
// The same take when the public copy was just replaced (a state load):
// nothing is carried back over it.
int gl_renderer_render_thread_take_public(const char* reason);
int gl_renderer_render_thread_json(char* buf, size_t size);
// 1 while recording would be allowed (context, rasteriser, no 24-bit
// display or skip state, OpenGL the active back end, no temporal blending,
// no render pass, no netplay).
int gl_rth_eligible(void);

// Frame costs measured on the render thread.
struct GlRenderCosts {
    uint64_t frames, cost_ns, cpu_ns, gpu_ns, gpu_frames, dropped;
};
void gl_renderer_render_thread_measure(int on);
void gl_renderer_render_thread_costs(GlRenderCosts* out);

// The present thread: asked for before the start (2..4 slots).
void gl_renderer_set_present_thread(int on, int slots);
int gl_renderer_present_thread_active(void);
int gl_renderer_present_thread_json(char* buf, size_t size);

// Probes. vram_diff: differing pixels between GL's native surface and the
// renderer's CPU copy, their box and up to 8 samples {x, y} with values
// CPU << 16 | GPU; returns samples + 1, 0 when refused.
int gl_renderer_vram_diff(uint64_t* count, int box[4], int (*pos)[2], uint32_t* values);
// Reads GL's 16-bit pixels of a rectangle; 1 when read.
int gl_renderer_fbo_peek(int x, int y, int w, int h, uint16_t* out);
// In recording mode the peek runs on the render thread into a buffer of
// the renderer, copied out here once the ring has been drained: out is
// never written after the call returns.
int gl_renderer_fbo_peek_deferred(int x, int y, int w, int h, uint16_t* out);

// Read-outs of the renderer's counters and logs for the inspection server;
// each takes the context from the render thread first, so the counters are
// complete.
uint64_t gl_renderer_pres_total(void);
// 1 and record n of the present log while it is kept (the newest 4096).
int gl_renderer_pres_get(uint64_t n, void* out36);
void gl_renderer_pgxp_depth_clear_reasons(uint64_t out[5]);
void gl_renderer_pgxp_render_stats(uint64_t* depth_tris, uint64_t* clears, uint64_t* seam_tris);
// Textured flushes, then the eight break-reason counters.
void gl_renderer_batch_diag(uint64_t out[9]);
// The used entries of the flat (flat != 0) or textured flush-site table in
// table order, at most capacity.
int gl_renderer_batch_sites(int flat, int32_t* ids, uint64_t* counts, int capacity);
// Each given counter returned and zeroed; force-remaining is only read.
void gl_renderer_present_probe_take(uint64_t* skipped, uint64_t* swaps, int* force_remaining);
// 1 when a 16 x 16 block of the rectangle changed since it was presented.
int gl_renderer_present_rect_dirty(int x, int y, int w, int h);
void gl_renderer_flush_cpu_uploads(void);
// GPU drawing since the last read-back; the queued uploads {count, x0,
// y0, x1, y1}; the pending pack {valid, x0, y0, x1, y1}.
void gl_renderer_diag(int* gpu_dirty, int upload[5], int pack[5]);

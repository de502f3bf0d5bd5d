// Render-pass transactions on the OpenGL renderer: whether a pass, a
// stereo eye or a local view may start now, the backup of the pass
// rectangle on every copy of VRAM (scaled surface with its stencil, raw
// surface, CPU copy, the renderer's tracking state) taken at begin, the
// journal of writes outside the rectangle, and the exact restore at the
// end (keeping only a committed local view's colour). Emulation thread
// with the context held.
#pragma once
#include <stdint.h>

// The record of the last begin.
struct GlPassBeginDiag {
    const char* reason; // null when the begin succeeded
    const char* stage;  // the step in progress
    int32_t status;     // availability code of the kind
    uint32_t gl_error_before, gl_error_after, fbo_status;
    int32_t active, new_generation, generation, gen_valid, gen_shown;
    int32_t hr_scale, out_scale, source_path, wide;
    int32_t capture_w, capture_h, frame_w, frame_h;
    int32_t crop[4];
    uint64_t spare;
};

// Availability codes: 0 may start; 1 cannot (no context, no rasteriser,
// blending not flip-aware...); 2 not allowed now; 6 no frame captured yet.
int gl_renderer_pass_unavailable(void);
int gl_renderer_pass_ready(void);
int gl_renderer_stereo_unavailable(void);
int gl_renderer_local_view_unavailable(void);
// The stereo eye's code without the context hand-over (the presenter's).
int gl_pass_eye_code(void);

// 1 open, 0 refused (reason in the begin record).
int gl_renderer_pass_begin(int x, int y, int w, int h, int new_generation, int span_frames, int reuse_backup);
int gl_renderer_stereo_begin(int x, int y, int w, int h, int reuse_backup);
int gl_renderer_local_view_begin(int x, int y, int w, int h);
// Keeps the pass image (stamp in 16.16 of the frame) when keep; always
// restores.
void gl_renderer_pass_end(uint32_t stamp, int keep);
// 1 when a local view was open.
int gl_renderer_local_view_end(int keep);

int gl_renderer_pass_force_refuse(int on);
void gl_renderer_pass_begin_diag(GlPassBeginDiag* out);
uint32_t gl_renderer_pass_leaks(void);
uint64_t gl_renderer_pass_journaled(void);
uint64_t gl_renderer_pass_backups_reused(void);
// 1 when the last restore checked out (1 before any pass).
int gl_renderer_pass_verify_vram(void);
uint64_t gl_renderer_perf_ticks(void);
uint64_t gl_renderer_perf_frequency(void);
// Local views kept so far.
uint64_t gl_renderer_local_commits(void);

// 1 when the write of (x, y, w, h) must be skipped: asked by every write
// path outside the drawing engine while a transaction is open. op names
// it for the refusal line ("poke", "upload", "copy", "fill").
int gl_pass_refuse_write(const char* op, int x, int y, int w, int h);
// The same for a write that wraps at the edges of VRAM: a wrapping one
// stands for whole rows or columns.
int gl_pass_refuse_wrapped(const char* op, int x, int y, int w, int h);
// 1 while a transaction is open.
int gl_pass_active(void);

struct GlWideSlot;
// The wide target whose key is x and that has a surface, or null.
const GlWideSlot* gl_pass_wide_slot(int x);

// The FNV-1a hash of the CPU copy of VRAM the verification compares.
uint64_t gl_pass_vram_hash(const uint16_t* vram);

struct RenderPassRendererRow;
// The transaction's renderer row of these entry points.
const RenderPassRendererRow* gl_render_pass_row(void);

// The internal scale changed: no backup can be reused, and the images of
// every generation are of the old size.
void gl_render_pass_scale_changed(void);

// Everything back to the state before any context (objects forgotten).
void gl_render_pass_reset(void);

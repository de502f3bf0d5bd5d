// The OpenGL renderer's row of render-pass entry points for the
// transaction (see gl_render_pass.h).
#include <string.h>

#include "gpu/gl_render_pass.h"
#include "gpu/gl_render_pass_gen.h"
#include "gpu/gl_state.h"
#include "gpu/gl_stereo.h"
#include "gpu/render_transaction.h"

namespace {

// Builds the table of function pointers through which the render-pass transaction reaches the
// OpenGL renderer. The table begins as a copy of the neutral row, and GL functions then replace
// its entries, either directly or through the small adapters here, some of which convert an
// argument or translate a record. The finished table lives in this one static object, so callers
// of the accessor share it and do not own it.
RenderPassRendererRow s_row;

int pass_begin(int x, int y, int w, int h, int open_generation, uint32_t period, int unchanged)
{
    // The table carries the period unsigned while the GL side takes an int, so the period has to
    // stay below 2^31 to arrive unchanged.
    return gl_renderer_pass_begin(x, y, w, h, open_generation, (int)period, unchanged);
}

void begin_diag(RenderPassGlDiag* out)
{
    if (!out) return;
    // Both records start zeroed, so a field that neither the GL side nor the copy below sets reads
    // 0 and not leftover stack contents.
    GlPassBeginDiag d{};
    gl_renderer_pass_begin_diag(&d);
    *out = RenderPassGlDiag{};
    out->reason = d.reason;
    out->resource = d.stage;
    out->status = (uint32_t)d.status;
    out->active = d.active;
    out->open_gen = d.new_generation;
    out->generation = d.generation;
    out->valid = d.gen_valid;
    out->promoted = d.gen_shown;
    out->hr_scale = d.hr_scale;
    out->out_scale = d.out_scale;
    out->source_path = d.source_path;
    out->wide = d.wide;
    out->requested_w = d.frame_w;
    out->requested_h = d.frame_h;
    out->capture_w = d.capture_w;
    out->capture_h = d.capture_h;
    // The length is that of the destination, so crop must be at least as large as generation_rect
    // and laid out the same way.
    memcpy(out->generation_rect, d.crop, sizeof out->generation_rect);
    out->fbo_status = d.fbo_status;
    out->gl_error_before = d.gl_error_before;
    out->gl_error = d.gl_error_after;
}

void note_cost(uint64_t ticks) { gl_renderer_pass_note_cost(ticks); }
void service_presents() { gl_renderer_pass_service_presents(); }
void set_flip_shown(int shown) { gl_renderer_pass_set_flip_shown(shown); }
int publish(uint64_t pair_id, uint64_t guest_cycle, const int32_t view[2][3])
{
    return gl_renderer_stereo_publish(pair_id, guest_cycle, view);
}
// The scene's primitives; the rest as the neutral row counts them.
void trace_counts(uint32_t* prims, uint32_t* tex_prims, uint32_t* diag_word)
{
    // The neutral call has to come first: it is handed prims too, and the GL count below must be
    // the last value written there.
    render_pass_renderer_row_neutral()->trace_counts(prims, tex_prims, diag_word);
    if (prims) *prims = (uint32_t)g_gld.scene_prims;
}

RenderPassRendererRow make_row()
{
    // An entry with no assignment below keeps the neutral row's function.
    RenderPassRendererRow r = *render_pass_renderer_row_neutral();
    r.pass_unavailable = gl_renderer_pass_unavailable;
    r.stereo_unavailable = gl_renderer_stereo_unavailable;
    r.local_view_unavailable = gl_renderer_local_view_unavailable;
    r.pass_begin = pass_begin;
    r.pass_end = gl_renderer_pass_end;
    r.local_view_begin = gl_renderer_local_view_begin;
    r.local_view_end = gl_renderer_local_view_end;
    r.stereo_begin = gl_renderer_stereo_begin;
    r.stereo_end = gl_renderer_stereo_end;
    r.begin_diag = begin_diag;
    r.pass_leaks = gl_renderer_pass_leaks;
    r.verify_vram = gl_renderer_pass_verify_vram;
    r.perf_ticks = gl_renderer_perf_ticks;
    r.perf_frequency = gl_renderer_perf_frequency;
    r.note_cost = note_cost;
    r.service_presents = service_presents;
    r.pass_plan = gl_renderer_pass_plan;
    r.set_flip_shown = set_flip_shown;
    r.stereo_reset = gl_renderer_stereo_reset;
    r.stereo_stage_reset = gl_renderer_stereo_stage_reset;
    r.stereo_publish = publish;
    r.stereo_stage_readback_pair = gl_renderer_stereo_stage_readback_pair;
    r.stereo_set_presentation = gl_renderer_stereo_set_presentation;
    r.trace_counts = trace_counts;
    return r;
}

} // namespace

const RenderPassRendererRow* gl_render_pass_row(void)
{
    // Refilled on each call but at the same address, so a pointer from an earlier call stays
    // valid.
    s_row = make_row();
    return &s_row;
}

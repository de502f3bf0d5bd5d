// Uniform-backed drawing settings of the OpenGL renderer (see gl_settings.h).
#include "gpu/gl_settings.h"

#include "gpu/gl_batch.h"
#include "gpu/gl_present_rules.h"
#include "gpu/gl_programs.h"
#include "gpu/gl_state.h"
#include "gpu/gl_wide.h"

// Stores drawing settings in g_gld and g_glw, first flushing geometry queued under the old value
// if a context exists. Blending flushes on each call, while the others do so only on a change;
// blending and dithering also refresh their uniforms after the store.
void gl_renderer_set_accurate_blending(int on)
{
    const int v = on ? 1 : 0;
    if (g_glr.ctx) gl_flush_all(GL_SITE_SETTINGS);
    g_gld.accurate_blend = v;
    accurate_apply_uniforms();
}

int gl_renderer_accurate_blending(void) { return g_gld.accurate_blend; }

void gl_renderer_set_dithering(int mode)
{
    const int m = gl_settings_dither_mode(mode);
    // Compared after normalising, so a different argument that maps to the current mode costs no
    // flush.
    if (m == g_gld.dither_mode) return;
    if (g_glr.ctx) gl_flush_all(GL_SITE_SETTINGS);
    g_gld.dither_mode = m;
    dither_apply_uniforms();
}

int gl_renderer_dithering(void) { return g_gld.dither_mode; }
int gl_renderer_texture_lod(void) { return g_gld.tex_lod; }
int gl_renderer_anisotropy(void) { return g_gld.tex_aniso; }

namespace {

// Queued geometry is drawn with the value it was queued under.
void flush_before_change(int changed)
{
    if (changed && g_glr.ctx) gl_flush_all(GL_SITE_SETTINGS);
}

} // namespace

void gl_renderer_set_texture_window_batching(int on)
{
    const int v = on ? 1 : 0;
    flush_before_change(v != g_gld.twin_batching);
    g_gld.twin_batching = v;
}

int gl_renderer_texture_window_batching(void) { return g_gld.twin_batching; }

void gl_renderer_set_ws_ablate(int mode)
{
    // Modes 0 to 3 are kept; anything else, such as -1 or 4, becomes 0.
    const int v = mode >= 0 && mode <= 3 ? mode : 0;
    flush_before_change(v != g_glw.ablate);
    g_glw.ablate = v;
}

int gl_renderer_get_ws_ablate(void) { return g_glw.ablate; }

void gl_renderer_set_wide_fast(int on)
{
    const int v = on ? 1 : 0;
    flush_before_change(v != g_glw.fast);
    g_glw.fast = v;
}

int gl_renderer_wide_fast(void) { return g_glw.fast; }

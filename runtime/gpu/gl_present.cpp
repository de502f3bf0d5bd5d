// The OpenGL presenter's paths (see gl_present.h): each fits its picture,
// draws it with the present program, logs the present, keeps a copy of the
// window for hold-last, and hands over to the overlay and swap step.
#include "gpu/gl_present.h"

#include <string.h>

#include <new>

#include "gpu/gl_api.h"
#include "gpu/gl_backend.h"
#include "gpu/gl_batch.h"
#include "gpu/gl_blend.h"
#include "gpu/gl_dynres.h"
#include "gpu/gl_interp.h"
#include "gpu/gl_perf.h"
#include "gpu/gl_post.h"
#include "gpu/gl_present_draw.h"
#include "gpu/gl_render_pass_gen.h"
#include "gpu/gl_renderer.h"
#include "gpu/gl_ring.h"
#include "gpu/gl_rt.h"
#include "gpu/gl_rt_internal.h"
#include "gpu/gl_state.h"
#include "gpu/gl_stereo.h"
#include "gpu/gl_wide.h"
#include "gpu/ws_nw.h"
#include "gpu/gpu_core.h"
#include "gpu/present_neighbours.h"
#include "platform/psx_sdl_display.h"
#include "platform/psx_sdl_video.h"
#include "config/psx_switches.h"
#include "core/diag_sink.h"
#include "devices/fmv_hd/fmv_hd.h"

// State shared by every present path here and by the drawing helpers: settings, change tracker,
// held frame, textures and log. A path fits its picture, draws it, then passes through
// finish_present, whose log, hold copy and swap all read or write this record.
GlPresent g_glp;

// Rebuilding the object in place brings back the struct's default initialisers. No GL call is
// made, so texture names still held are forgotten, not deleted.
void gl_present_reset(void)
{
    g_glp.~GlPresent();
    new (&g_glp) GlPresent();
    gl_present_track_reset(&g_glp.track);
    memset(g_glp.gap_ms, 0, sizeof g_glp.gap_ms);
}

// Settings, log and swap counters survive; only names tied to the context go. Each user creates
// its texture when the name is 0, so the next context starts afresh.
void gl_present_release(void)
{
    // the context's deletion frees the objects themselves
    g_glp.hold_kind = 0;
    g_glp.hold_tex = g_glp.hold_fbo = 0;
    // Cleared along with the names: hold_ensure_tex returns early on an equal size, so a stale
    // size would leave a newly created texture without storage.
    g_glp.hold_tw = g_glp.hold_th = 0;
    g_glp.osd_tex = 0;
    // Same rule for gl_present_upload_bgra, which only overwrites texels when the size matches and
    // would do so on a texture never allocated.
    g_glp.osd_w = g_glp.osd_h = 0;
    g_glp.bezel_tex = 0;
    g_glp.fmvhd_tex = 0;
    g_glp.fmvhd_w = g_glp.fmvhd_h = 0;
    g_glp.fmvhd_serial = 0;
    gl_present_track_reset(&g_glp.track);
}

void gl_present_note_dirty(int x0, int y0, int x1, int y1) { gl_present_mark_dirty(&g_glp.track, x0, y0, x1, y1); }

namespace {

// Blank and held-frame presents test the context alone, so they still work where raster_ok is not
// set.
bool usable() { return g_glr.ctx && g_glr.raster_ok; }

// Both are zeroed first, so a query that writes nothing reads as a 0 x 0 window, which callers can
// reject.
void window_size(int* w, int* h)
{
    *w = *h = 0;
    psx_sdl_get_window_size_in_pixels(g_glr.win, w, h);
}

// Common tail of the presents that draw a new picture. The order matters: log, post effects, hold
// copy, then overlays and swap. Movie and host pictures (2) and blanks (3) get no post effects.
void finish_present(int kind, int sx, int sy, int sw, int sh, const GlRect& dst)
{
    gl_present_log(kind, sx, sy, sw, sh, dst);
    // the chains see the picture as drawn, before the overlays; the held
    // frame keeps what they made of it
    if ((kind == 0 || kind == 1 || kind == 4) && postfx_wanted())
        postfx_present(kind != 4, 1, dst.x, dst.y, dst.w, dst.h);
    // Taken before the swap, since the back buffer's contents are not guaranteed after it, and
    // before gl_swap_with_osd draws the overlays, or a held frame would show old overlays beneath
    // the current ones.
    gl_hold_capture_window();
    gpu_present_neighbours()->latency_mark(2);
    gl_swap_with_osd();
    gpu_present_neighbours()->latency_mark(3);
    ++g_glp.track.swaps;
}

// The HD movie layer is told to forget its match only while it holds one.
bool s_fmv_tracking;

// The flag makes this cheap enough to call on every present that is not a movie.
void forget_fmv_match()
{
    if (!s_fmv_tracking) return;
    s_fmv_tracking = false;
    gpu_fmv_hd_reset_tracking();
}

// An HD movie frame in place of the 24-bit picture: fitted at its own
// aspect, uploaded again only when its size or serial changed.
void present_fmv_hd(const FmvHdFrame& f)
{
    int win_w, win_h;
    window_size(&win_w, &win_h);
    gl_present_begin_window(win_w, win_h, true);
    // Full width is tried first, and full height if that is too tall. A 1440 x 1080 frame in a
    // 1920 x 1080 window gives height 1440, so it becomes 1440 wide at x 240. The 64-bit product
    // cannot overflow for int sizes.
    GlRect fit{0, 0, win_w, (int)((int64_t)win_w * f.height / f.width)};
    if (fit.h > win_h) {
        fit.h = win_h;
        fit.w = (int)((int64_t)win_h * f.width / f.height);
        fit.x = (win_w - fit.w) / 2;
    } else {
        fit.y = (win_h - fit.h) / 2;
    }
    GlPresent& s = g_glp;
    // No filter is set here; gl_present_target_quad sets one before drawing. GL's default
    // minifying filter expects mipmaps, which this texture does not have.
    if (!s.fmvhd_tex) gl.GenTextures(1, &s.fmvhd_tex);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, s.fmvhd_tex);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (f.width != s.fmvhd_w || f.height != s.fmvhd_h) {
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, f.width, f.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, f.pixels);
        s.fmvhd_w = f.width;
        s.fmvhd_h = f.height;
        s.fmvhd_serial = f.serial;
    } else if (f.serial != s.fmvhd_serial) {
        gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, f.width, f.height, GL_RGBA, GL_UNSIGNED_BYTE, f.pixels);
        s.fmvhd_serial = f.serial;
    }
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    GlQuad q;
    q.tex = s.fmvhd_tex;
    q.tex_w = (float)f.width;
    q.tex_h = (float)f.height;
    q.src_w = (float)f.width;
    q.src_h = (float)f.height;
    q.linear = true;
    q.vp = fit;
    q.vram_oriented = true; // rows top first
    gl_present_target_quad(q);
    finish_present(2, 0, 0, f.width, f.height, fit);
}

// What the skip test must know besides the picture itself. While a recorded present is replayed,
// the overlay answer comes from the copy made at recording time.
GlPresentDemand demand()
{
    GlPresentDemand d{};
    d.overlay = g_gl_overlay_copies.on ? g_gl_overlay_copies.osd_needs : gpu_present_neighbours()->osd_needs_present();
    d.interp_cadence = gl_renderer_interpolation_owns_cadence();
    return d;
}

// A source rectangle of a VRAM-oriented surface (tex_w x 512 VRAM pixels,
// at its internal scale; fbo its framebuffer, for the post effects) fitted
// into the window at aspect a:b, with bars and bezel; the window rectangle
// it filled.
GlRect surface_to_window(unsigned fbo, unsigned tex, int tex_w, const GlRect& src, int scale, int smooth, int a,
                         int b)
{
    int win_w, win_h;
    window_size(&win_w, &win_h);
    const GlRect fit = gl_present_fit(win_w, win_h, a, b);
    // A picture that fills the window overwrites every pixel, so the clear and the bezel are
    // needed only when bars remain. The bezel goes after the clear and under the picture.
    const bool bars = gl_present_leaves_bars(fit, win_w, win_h) != 0;
    gl_present_begin_window(win_w, win_h, bars);
    if (bars) gl_present_bezel(win_w, win_h);
    postfx_note_source(fbo, tex, tex_w, 512, src.x, src.y, src.w, src.h);
    GlQuad q;
    q.tex = tex;
    // Sizes and source are in VRAM pixels, not texels. Texture coordinates are ratios, so the
    // internal scale cancels out: column 320 of 1024 is 0.3125 at any scale.
    q.tex_w = (float)tex_w;
    q.tex_h = 512.0f;
    q.src_x = (float)src.x;
    q.src_y = (float)src.y;
    q.src_w = (float)src.w;
    q.src_h = (float)src.h;
    q.linear = smooth != 0;
    q.vp = fit;
    q.vram_oriented = true;
    q.use_gamma = true;
    // Lets gl_present_quad_sampling compare the surface's real texels with the window's pixels and
    // choose a filter for shrinking.
    q.scale = scale;
    gl_present_target_quad(q);
    return fit;
}

void present_vram_impl(int x, int y, int w, int h, int smooth, int force_4_3)
{
    if (!usable()) return;
    // Queued draws and pending CPU uploads must reach the surface first, or the picture, the
    // blended capture and the held copy would miss the latest changes.
    gl_flush_all(GL_SITE_PUBLIC);
    flush_cpu_upload();
    // a fresh stereo pair of this rectangle is shown in its place
    if (gl_stereo_present(x, y, w, h)) return;
    const GlRect src{x, y, w, h};
    // A skipped picture is neither drawn nor swapped, so the window keeps what it shows. It counts
    // as a skip and is not passed to gl_present_track_presented.
    if (gl_present_should_skip(&g_glp.track, 0, src, demand())) {
        ++g_glp.track.skips;
        // Position packed in one word, x in the low half and y in the high half: (320, 240) gives
        // 0x00F00140.
        g_psx_diag->gpu_timeline_note(7, 2, (uint32_t)(x & 0xFFFF) | (uint32_t)y << 16);
        return;
    }
    gl_perf_present_begin();
    // blending takes the frame and presents the interval itself
    if (gl_interp_takes_frames() && w > 0 && h > 0) {
        const int dirty = gl_present_dirty_any(&g_glp.track, x, y, w, h, 0);
        interp_capture(g_glr.hr_fbo, x, y, w, h, smooth, force_4_3, 0, x, y, dirty);
        // This branch never reaches finish_present, so the held frame is copied from the surface
        // itself rather than from the window.
        gl_hold_capture_native(g_glr.hr_fbo, x, y, w, h, force_4_3, smooth);
        interp_present_source_interval();
        gl_perf_present_end(0);
        gl_present_track_presented(&g_glp.track, 0, src);
        return;
    }
    // The VRAM surface is 1024 x 512 VRAM pixels. force_4_3 overrides the configured display
    // aspect for this picture only.
    const GlRect fit = surface_to_window(g_glr.hr_fbo, g_glr.hr_tex, 1024, GlRect{x, y, w, h}, g_glr.out_scale,
                                         smooth, force_4_3 ? 4 : g_glp.aspect_num, force_4_3 ? 3 : g_glp.aspect_den);
    g_psx_diag->gpu_timeline_note(6, 2, (uint32_t)(x & 0xFFFF) | (uint32_t)y << 16);
    finish_present(0, x, y, w, h, fit);
    gl_perf_present_end(0);
    gl_present_track_presented(&g_glp.track, 0, src);
}

} // namespace

GlOverlayCopies g_gl_overlay_copies;

// Public entry. In record mode the present is queued with its six arguments and this returns
// before anything is shown; otherwise it draws at once.
void gl_renderer_present_vram(int x, int y, int w, int h, int smooth, int force_4_3)
{
    forget_fmv_match();
    // what a render pass of this picture's rectangle shows of it
    if (!rt_on_render_thread()) pass_gen_note_present_crop(x, y, w, h);
    if (rth_record_mode()) {
        const int args[6] = {x, y, w, h, smooth, force_4_3};
        if (rth_record_present(RK_PRESENT_VRAM, 6, args)) return;
        // A present that could not be recorded is drawn directly, but only once the render thread
        // has been synchronised. If that fails the picture is dropped.
        if (!gl_renderer_render_thread_sync("present_oversize")) return;
    }
    gl_present_vram_direct(x, y, w, h, smooth, force_4_3);
}

void gl_present_vram_direct(int x, int y, int w, int h, int smooth, int force_4_3)
{
    // The call has several early returns (stereo, skip, blending); keeping the two steps below
    // outside it makes them run after each of those.
    present_vram_impl(x, y, w, h, smooth, force_4_3);
    psx_ws_dbg_gate_frame_snapshot();
    // a deferred scale step lands between two pictures, skipped or not
    gl_renderer_dynres_after_present();
}

int gl_renderer_present_wide_fbo(int x, int y, int h, int smooth)
{
    // recorded while the render thread draws: the surfaces are its own, so
    // the test for a surface under x reads the shadow
    if (rth_record_mode()) {
        if (!g_glr.ctx || !g_glr.raster_ok || g_rtm.wide_w < 1) return 0;
        // x must equal a recorded surface base exactly; a value inside a surface's span does not
        // count, and 0 sends the caller to the VRAM path.
        bool known = false;
        for (int k : g_rtm.base) known = known || k == x;
        if (!known) return 0;
        const int args[4] = {x, y, h, smooth};
        // Here 1 means queued, not yet shown.
        if (rth_record_present(RK_PRESENT_WIDE, 4, args)) return 1;
        if (!gl_renderer_render_thread_sync("present_oversize")) return 0;
    }
    // With y below 512 and h at least 1, the row clamp further down leaves one row or more.
    if (!usable() || h < 1 || y < 0 || y >= 512) return 0;
    int scale = 1;
    unsigned fbo = 0;
    const unsigned tex = gl_wide_present_source(x, &scale, &fbo);
    if (!tex) return 0;
    forget_fmv_match();
    // Rows past the bottom of VRAM are cut off, not wrapped: y 272 with h 300 leaves 240 rows.
    const int w = g_glw.w, rows = y + h > 512 ? 512 - y : h;
    // never skipped as unchanged: a draw wholly in a side strip marks no
    // VRAM block dirty
    const GlRect src{x, y, w, rows};
    gl_perf_present_begin();
    if (gl_interp_takes_frames() && w > 0) {
        const int dirty = gl_present_dirty_any(&g_glp.track, x, y, w, rows, 1);
        // A wide surface starts at its own column 0, so the source x is 0, while x is still passed
        // as the picture's place in VRAM. The dirty test above also uses VRAM coordinates.
        interp_capture(fbo, 0, y, w, rows, smooth, 0, 1, x, y, dirty);
        gl_hold_capture_native(fbo, 0, y, w, rows, 0, smooth);
        interp_present_source_interval();
    } else {
        const GlRect fit =
            surface_to_window(0, tex, w, GlRect{0, y, w, rows}, scale, smooth, g_glp.aspect_num, g_glp.aspect_den);
        g_psx_diag->gpu_timeline_note(6, 1, (uint32_t)(x & 0xFFFF) | (uint32_t)y << 16);
        finish_present(1, x, y, w, rows, fit);
    }
    gl_perf_present_end(1);
    gl_present_track_presented(&g_glp.track, 1, src);
    psx_ws_dbg_gate_frame_snapshot();
    gl_renderer_dynres_after_present();
    return 1;
}

void gl_renderer_present(const uint32_t* pixels, int w, int h, int smooth, int force_4_3, int visible_w,
                         const GlPresentStamp* stamp)
{
    // Never recorded: this path waits for the render thread, then draws from the caller's pixels
    // before returning.
    gl_renderer_render_thread_sync("present");
    if (!usable() || !pixels || w < 1 || h < 1) return;
    // a movie or host picture breaks the blended frame history
    if (g_gli.enabled) gl_interp_blend_reset();
    if (g_glp.present_d24) {
        FmvHdTimeline tl{};
        if (stamp) {
            tl = FmvHdTimeline{stamp->cycle,
                               stamp->frame,
                               stamp->fmv_epoch,
                               stamp->stream_generation,
                               (int32_t)stamp->stream_start_lba,
                               (int32_t)stamp->delivered_lba,
                               stamp->decode_count};
        }
        FmvHdFrame f{};
        // Set before the lookup and whatever it finds, so that the next picture that is not 24-bit
        // resets the tracking.
        s_fmv_tracking = true;
        // The size tests also protect present_fmv_hd, which divides by both width and height. When
        // no frame is found, the ordinary picture is drawn below.
        if (gpu_fmv_hd_lookup(pixels, w, h, visible_w, &tl, &f) && f.pixels && f.width > 0 && f.height > 0) {
            present_fmv_hd(f);
            // Every completed present on this path uses up one forced redraw, such as the two set
            // by a gamma change.
            if (g_glp.track.force_remaining > 0) --g_glp.track.force_remaining;
            g_glp.track.last_path = 2;
            return;
        }
    } else {
        forget_fmv_match();
    }
    int win_w, win_h;
    window_size(&win_w, &win_h);
    gl_present_begin_window(win_w, win_h, true);
    const int a = force_4_3 ? 4 : g_glp.aspect_num, b = force_4_3 ? 3 : g_glp.aspect_den;
    float u_right = 1.0f;
    // Besides the rectangle this yields u_right, the right-hand texture edge that
    // gl_present_host_quad samples up to when the picture is cropped.
    const GlRect fit = gl_present_host_fit(gl_present_fit(win_w, win_h, a, b), w, h, visible_w, &u_right);

    GlRenderer& r = g_glr;
    gl_present_upload_bgra(r.present_tex, &r.present_w, &r.present_h, pixels, w, h);
    int mode = -1;
    bool linear = false;
    if (smooth) {
        // Setting 0 gives mode -1 with nearest reads, 1 gives mode 0 with plain linear reads, and
        // 2 gives mode 1, the first that set_sharp passes on to the program.
        mode = g_glp.fmv_filter_cfg - 1;
        linear = g_glp.fmv_filter_cfg != 0;
    }
    GlHostQuad q;
    q.w = w;
    q.h = h;
    q.u_right = u_right;
    q.sharp = mode;
    q.linear = linear;
    q.vp = fit;
    // Chroma smoothing needs both the setting and a 24-bit picture; other host images are left
    // alone.
    q.chroma = g_glp.fmv_chroma && g_glp.present_d24;
    if (q.chroma) ++g_glp.fmv_chroma_frames;
    gl_present_host_quad(q);
    finish_present(2, 0, 0, w, h, fit);
    if (g_glp.track.force_remaining > 0) --g_glp.track.force_remaining;
    g_glp.track.last_path = 2;
}

// Draws no quad, just the cleared window. finish_present still copies it, so a later hold-last
// shows black rather than the picture before the blank.
void gl_renderer_present_blank(void)
{
    gl_renderer_render_thread_sync("present_blank");
    if (!g_glr.ctx) return;
    if (g_gli.enabled) gl_interp_blend_reset();
    int win_w, win_h;
    window_size(&win_w, &win_h);
    gl_present_begin_window(win_w, win_h, true);
    finish_present(3, 0, 0, 0, 0, GlRect{0, 0, win_w, win_h});
    if (g_glp.track.force_remaining > 0) --g_glp.track.force_remaining;
    g_glp.track.last_path = 3;
}

// Shows the held copy again with current overlays. It bypasses finish_present, so it adds no log
// record, runs no post effects and leaves the copy as captured.
int gl_renderer_present_hold_last(void)
{
    gl_renderer_render_thread_sync("present_hold_last");
    if (!g_glr.ctx || !g_glr.win || g_glp.hold_kind == 0 || !g_glp.hold_tex) return 0;
    int win_w, win_h;
    window_size(&win_w, &win_h);
    if (win_w < 1 || win_h < 1) return 0;
    gl_present_begin_window(win_w, win_h, true);
    const int tw = g_glp.hold_tw, th = g_glp.hold_th;
    GlRect vp{0, 0, win_w, win_h};
    // A native copy is only the picture and must be fitted like a live one; a window copy already
    // contains its bars.
    const bool native = g_glp.hold_kind == 2;
    if (native) {
        vp = gl_present_fit(win_w, win_h, g_glp.hold_force_4_3 ? 4 : g_glp.aspect_num,
                            g_glp.hold_force_4_3 ? 3 : g_glp.aspect_den);
    } else if (tw > 0 && th > 0 && (int64_t)tw * win_h != (int64_t)th * win_w) {
        // The window changed shape since the copy. Cross products compare the aspects without
        // rounding: an 800 x 600 copy in 1920 x 1080 gives 864000 < 1152000, so it is drawn 1440
        // wide at x 240. The minimum of 1 avoids an empty viewport.
        if ((int64_t)tw * win_h < (int64_t)th * win_w) {
            int pw = (int)((int64_t)tw * win_h / th);
            vp.w = pw < 1 ? 1 : pw;
            vp.x = (win_w - vp.w) / 2;
        } else {
            int ph = (int)((int64_t)th * win_w / tw);
            vp.h = ph < 1 ? 1 : ph;
            vp.y = (win_h - vp.h) / 2;
        }
    }
    GlQuad q;
    q.tex = g_glp.hold_tex;
    q.tex_w = (float)tw;
    q.tex_h = (float)th;
    q.src_w = (float)tw;
    q.src_h = (float)th;
    q.vp = vp;
    q.vram_oriented = native;
    q.linear = native && g_glp.hold_linear;
    q.use_gamma = native; // a window copy has had its gamma already
    // The copy's sizes already count its own pixels, whatever scale the surface had.
    q.scale = 1;
    q.scanlines = false;
    gl_present_target_quad(q);
    g_psx_diag->gpu_timeline_note(6, 4, 0);
    gpu_present_neighbours()->latency_mark(2);
    gl_swap_with_osd();
    gpu_present_neighbours()->latency_mark(3);
    ++g_glp.track.swaps;
    return 1;
}

// After this no present may rely on what came before. The held frame is dropped by its kind alone,
// and its texture stays for the next capture.
void gl_renderer_invalidate_present(void)
{
    gl_renderer_render_thread_sync("invalidate_present");
    gl_present_track_invalidate(&g_glp.track);
    g_gls.valid = 0;
    g_glp.hold_kind = 0;
    gl_interp_blend_reset();
}

int gl_renderer_set_bezel(const uint8_t* rgba, int w, int h)
{
    GlPresent& s = g_glp;
    // The old bezel goes before the new one is checked, so a failed call leaves none. Without a
    // context the name is simply forgotten.
    if (s.bezel_tex && g_glr.ctx) gl.DeleteTextures(1, &s.bezel_tex);
    s.bezel_tex = 0;
    if (!rgba || w < 1 || h < 1) return 1;
    if (!usable()) return 0;
    gl.GenTextures(1, &s.bezel_tex);
    if (!s.bezel_tex) return 0;
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, s.bezel_tex);
    // Set once at creation because gl_present_bezel binds the texture without choosing a filter.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    return 1;
}

int gl_renderer_has_bezel(void) { return g_glp.bezel_tex ? 1 : 0; }

// ---- settings ----

void gl_renderer_set_display_aspect(int num, int den)
{
    gl_present_normalise_aspect(num, den, &g_glp.aspect_num, &g_glp.aspect_den);
}

void gl_renderer_set_scanlines(int on, float strength)
{
    g_glp.scanline_on = on ? 1 : 0;
    g_glp.scanline_strength = gl_present_clamp_strength(strength);
}

int gl_renderer_get_scanlines(float* strength)
{
    if (strength) *strength = g_glp.scanline_strength;
    return g_glp.scanline_on;
}

void gl_renderer_set_post_gamma(float gamma)
{
    const float g = gl_present_normalise_gamma(gamma);
    // Compared after normalising, so setting the same gamma again forces no redraw.
    if (g != g_glp.gamma) {
        // the next presents redraw everything with the new curve
        for (uint64_t& w : g_glp.track.dirty) w = ~0ull;
        g_glp.track.last_path = -1;
        g_glp.track.force_remaining = 2;
        // A window copy has the old gamma baked into its pixels, so it cannot be shown under the
        // new curve.
        g_glp.hold_kind = 0;
    }
    g_glp.gamma = g;
}

float gl_renderer_get_post_gamma(void) { return g_glp.gamma; }

// A negative result from the rule means the value was not accepted, and the current filter stays.
void gl_renderer_set_fmv_filter(int filter)
{
    const int f = gl_present_fmv_filter_or_keep(filter);
    if (f >= 0) g_glp.fmv_filter_cfg = f;
}

// Must be set before gl_renderer_present, where it turns on the HD frame lookup and permits chroma
// smoothing.
void gl_renderer_note_present_depth24(int on) { g_glp.present_d24 = on ? 1 : 0; }
void gl_renderer_set_fmv_chroma_smoothing(int on) { g_glp.fmv_chroma = on ? 1 : 0; }
int gl_renderer_fmv_chroma_smoothing(void) { return g_glp.fmv_chroma; }
uint64_t gl_renderer_fmv_chroma_frames(void) { return g_glp.fmv_chroma_frames; }
void gl_renderer_set_post_aa(int mode)
{
    gl_renderer_render_thread_sync("set_post_aa");
    // The unsigned cast handles both ends at once: -1 becomes a huge value and, like 3, falls back
    // to 0.
    g_glp.post_aa = (unsigned)mode <= 2u ? mode : 0;
    pfx_mask_wanted_update();
}
int gl_renderer_post_aa(void) { return g_glp.post_aa; }

// ---- diagnostics ----

void gl_renderer_swap_timing_json(char* buf, size_t size)
{
    // Timing counts as on only at 1, so before the first swap has read the switch (-1) it is
    // reported as off.
    gl_present_swap_timing_json(buf, size, g_glp.swap_timing == 1, g_glp.gap_ms);
}

void gl_renderer_present_probe_reset(void) { g_glp.track.swaps = g_glp.track.skips = 0; }
uint64_t gl_renderer_present_seq(void) { return g_glp.seq; }

const GlPresentRecord* gl_renderer_present_record(uint64_t seq)
{
    // Only the last 4096 records exist. With seq at 5000, 904 to 4999 are valid and 903 has been
    // overwritten. The pointer leads into the ring, so its slot is reused by later presents.
    if (seq >= g_glp.seq || g_glp.seq - seq > (uint64_t)kGlPresentLog) return nullptr;
    return &g_glp.ring[seq % kGlPresentLog];
}

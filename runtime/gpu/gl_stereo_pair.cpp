// Stereo eye images on the OpenGL renderer: the staging pair each eye
// transaction captures into, its read-back, publication (a double buffer
// the presenter shows from), the dumps and capture records of published
// pairs, and the presentation switch.
#include "gpu/gl_stereo.h"

#include <stdio.h>
#include <string.h>

#include <vector>

#include "gpu/gl_api.h"
#include "gpu/gl_render_pass_gen.h"
#include "gpu/gl_render_pass_state.h"
#include "gpu/gl_rt.h"
#include "gpu/gl_xr_handover.h"

// Keeps two pairs of eye textures and shows one while the other is filled. An eye transaction ends
// by blitting its part of the high-resolution surface into the staging pair; once both eyes are
// there, publishing stamps that pair and swaps the two roles by flipping one index, with no pixels
// copied. The caller resets the stage before building a new pair, because staged bits outlive
// publication. Armed dumps run inside the publish call, on the pair just made current.
GlStereo g_gls;

namespace {

// Follows current, so a flip changes which pair this returns: whatever belongs to the pair being
// built, its rectangle included, must be written before publication.
GlStereoPair& staging() { return g_gls.pair[1 - g_gls.current]; }

// Needs dump_left above 0 and takes one off at the end. If the first buffer cannot be allocated it
// returns early, with the count unchanged and no record added.
void stereo_dump(const GlStereoPair& p)
{
    GlStereo& s = g_gls;
    const int w = p.eye[0].w, h = p.eye[0].h;
    std::vector<uint8_t> buf;
    try {
        buf.resize((size_t)w * h * 3 * 2);
    } catch (...) {
        return;
    }
    // RGB rows take w * 3 bytes, often not a multiple of 4; the default alignment of 4 would pad
    // them past the tightly sized buffer.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int e = 0; e < 2; e++) {
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, p.eye[e].fbo);
        gl.ReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, buf.data() + (size_t)e * w * h * 3);
    }
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    char name[64];
    const unsigned long long seq = (unsigned long long)p.sequence;
    static const char* const kEye[2] = {"left", "right"};
    for (int e = 0; e < 2; e++) {
        snprintf(name, sizeof name, "p%06llu_%s.png", seq, kEye[e]);
        if (!gl_dump_write_png(s.dump_dir, name, buf.data() + (size_t)e * w * h * 3, w, h) && e == 1) break;
    }
    std::vector<uint8_t> sbs((size_t)w * 2 * h * 3);
    // Interleaves the stacked eyes row by row. With w 320 and h 240, row 1 of the right eye comes
    // from pixel (240 + 1) * 320 = 77120 and lands at 1 * 640 + 320 = 960.
    for (int y = 0; y < h; y++)
        for (int e = 0; e < 2; e++)
            memcpy(sbs.data() + ((size_t)y * w * 2 + (size_t)e * w) * 3, buf.data() + ((size_t)e * h + y) * w * 3,
                   (size_t)w * 3);
    snprintf(name, sizeof name, "p%06llu_sbs.png", seq);
    gl_dump_write_png(s.dump_dir, name, sbs.data(), w * 2, h);
    if (s.capture_count < kGlStereoCaptures) {
        GlStereoCapture& c = s.captures[s.capture_count++];
        c.sequence = p.sequence;
        c.stamp = p.stamp;
        c.w = w;
        c.h = h;
        memcpy(c.pose, p.pose, sizeof c.pose);
    }
    --s.dump_left;
}

} // namespace

// The limit works out at 16777216 pixels: 5120 x 2560 fits, 6144 x 3072 does not.
int gl_stereo_eye_fits(int64_t w, int64_t h) { return w > 0 && h > 0 && w * h * 16 <= (int64_t(1) << 28); }

// The presenter shows the pair only for a rectangle of this width and height, in unscaled VRAM
// pixels.
void gl_stereo_note_rect(int x, int y, int w, int h)
{
    GlStereoPair& p = staging();
    p.rect[0] = x, p.rect[1] = y, p.rect[2] = w, p.rect[3] = h;
}

// Zeroes the whole record, GL names included, whereas gl_renderer_stereo_reset keeps the textures
// and the current index.
void gl_stereo_state_reset(void)
{
    g_gls = GlStereo{};
    gl_stereo_vr_reset();
    gl_xr_handover_reset();
}

// With a transaction active, each path restores it. Dropping an eye on purpose (keep 0) returns 1,
// while keep with an eye outside 0..1 returns 0.
int gl_renderer_stereo_end(int eye, int keep)
{
    gl_renderer_render_thread_sync("stereo_end");
    GlPassState& t = g_glpass;
    if (!t.active) return 0;
    pass_flush(9061);
    if (!keep || eye < 0 || eye > 1) {
        transaction_restore_ex(0);
        return keep ? 0 : 1;
    }
    const int s = g_glr.hr_scale > 0 ? g_glr.hr_scale : 1;
    const int w = t.w * s, h = t.h * s;
    GlStereoEye& e = staging().eye[eye];
    int ok = gl_stereo_eye_fits(w, h);
    if (ok) {
        GlPassSurface surf{e.tex, 0, e.fbo, e.w, e.h};
        ok = pass_make_color_fbo(&surf, w, h, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 0);
        // Copied back even on failure, so the record holds whatever names and size the call left
        // in surf.
        e.tex = surf.tex, e.fbo = surf.fbo, e.w = surf.w, e.h = surf.h;
    }
    if (ok) {
        // Drains errors left by earlier GL calls, so that the check after the blit judges the blit
        // alone.
        while (gl.GetError() != GL_NO_ERROR) {
        }
        pass_blit(g_glr.hr_fbo, e.fbo, t.x * s, t.y * s, 0, 0, w, h, GL_COLOR_BUFFER_BIT);
        ok = gl.GetError() == GL_NO_ERROR;
    }
    // Left sets 1 and right sets 2, so 3 means a complete pair.
    if (ok) staging().staged |= 1 << eye;
    transaction_restore_ex(0);
    return ok;
}

void gl_renderer_stereo_stage_reset(void)
{
    gl_renderer_render_thread_sync("stereo_stage_reset");
    staging().staged = 0;
}

// Works on the staging pair, so it must come before publication. Nearest sampling scales each eye
// to w x h: a 1280 x 960 eye read at 320 x 240 gives one texel for each 4 x 4 block.
int gl_renderer_stereo_stage_readback_pair(int w, int h, uint8_t* rgba)
{
    gl_renderer_render_thread_sync("capture_readback_pair");
    GlStereo& s = g_gls;
    const GlStereoPair& p = staging();
    if (w < 1 || w > 1024 || h < 1 || h > 512 || !rgba || p.staged != 3) return 0;
    GlPassSurface surf{s.read_tex, 0, s.read_fbo, s.read_w, s.read_h};
    const int ok = pass_make_color_fbo(&surf, w, h * 2, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 0);
    s.read_tex = surf.tex, s.read_fbo = surf.fbo, s.read_w = surf.w, s.read_h = surf.h;
    if (!ok) return 0;
    // A scissor left enabled would clip the blits.
    gl.Disable(GL_SCISSOR_TEST);
    gl.Disable(GL_FRAMEBUFFER_SRGB);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, s.read_fbo);
    for (int e = 0; e < 2; e++) {
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, p.eye[e].fbo);
        gl.BlitFramebuffer(0, 0, p.eye[e].w, p.eye[e].h, 0, e * h, w, (e + 1) * h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, s.read_fbo);
    // With a pack buffer bound, GL would take rgba as an offset into that buffer instead of a
    // client pointer.
    gl.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, w, h * 2, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    return 1;
}

int gl_renderer_stereo_publish(uint64_t sequence, uint64_t stamp, const void* pose24)
{
    gl_renderer_render_thread_sync("stereo_publish");
    GlStereo& s = g_gls;
    GlStereoPair& p = staging();
    if (p.staged != 3 || p.eye[0].w != p.eye[1].w || p.eye[0].h != p.eye[1].h) return 0;
    p.sequence = sequence;
    p.stamp = stamp;
    if (pose24)
        memcpy(p.pose, pose24, sizeof p.pose);
    else
        memset(p.pose, 0, sizeof p.pose);
    // From here p is the published pair and staging() returns the previous one, still carrying its
    // old staged bits.
    s.current = 1 - s.current;
    s.valid = 1;
    if (s.dump_left > 0) stereo_dump(s.pair[s.current]);
    return 1;
}

void gl_renderer_stereo_reset(void)
{
    gl_renderer_render_thread_sync("stereo_reset");
    GlStereo& s = g_gls;
    s.valid = 0;
    s.pair[0].staged = s.pair[1].staged = 0;
    s.mode = 0;
    s.dump_left = 0;
    s.dump_dir[0] = 0;
    s.capture_count = 0;
    s.presents = 0;
}

int gl_renderer_stereo_set_presentation(int mode)
{
    gl_renderer_render_thread_sync("stereo_set_presentation");
    if (mode != 0 && mode != 1) return 0;
    g_gls.mode = mode;
    return 1;
}

// Sequence, stamp and size describe the published pair, but staged describes the one being built.
void gl_renderer_stereo_diag(GlStereoDiag* out)
{
    gl_renderer_render_thread_sync("stereo_diag");
    if (!out) return;
    const GlStereo& s = g_gls;
    const GlStereoPair& p = s.pair[s.current];
    *out = GlStereoDiag{p.sequence, p.stamp, s.presents, s.valid, staging().staged, s.mode, p.eye[0].w, p.eye[0].h};
}

int gl_renderer_stereo_dump_arm(const char* dir, int count)
{
    gl_renderer_render_thread_sync("stereo_dump_arm");
    GlStereo& s = g_gls;
    const int armed = gl_dump_arm(s.dump_dir, &s.dump_left, dir, count < kGlStereoCaptures ? count : kGlStereoCaptures);
    // Records restart only when arming succeeds; a refused call leaves the earlier ones readable.
    if (armed) s.capture_count = 0;
    return armed;
}

int gl_renderer_stereo_capture_records(GlStereoCapture* out, int n)
{
    gl_renderer_render_thread_sync("stereo_capture_records");
    if (!out || n <= 0) return 0;
    const int k = n < g_gls.capture_count ? n : g_gls.capture_count;
    memcpy(out, g_gls.captures, sizeof(GlStereoCapture) * (size_t)k);
    return k;
}

// The surface side of a render-pass transaction: backup surfaces and their
// blits, the journal of writes outside the pass rectangle (surfaces here,
// CPU pixels in the core's journal), refused writes, the read-back the
// verification compares, and the restore that ends every transaction.
#include <stdio.h>
#include <string.h>

#include "gpu/gl_api.h"
#include "gpu/gl_backend.h"
#include "gpu/gl_batch.h"
#include "gpu/gl_hires_queue.h"
#include "gpu/gl_present.h"
#include "gpu/gl_render_pass_state.h"
#include "gpu/gl_wide.h"
#include "gpu/gpu_render.h"

// Keeps the pixels and tracking state that a render pass may disturb, and puts them back when the
// transaction ends. While one is open, a write outside the pass rectangle is offered to the
// refusal check, which copies the threatened area into a journal entry and lets the write go on,
// or refuses it and counts a leak. The restore undoes the journal, then the rectangle, the wide
// rows, the CPU pixels and the tracking, and can compare the result with what was read earlier.
// These functions share this one record, so a single transaction can be open at a time.
GlPassState g_glpass;

namespace {

// Refusals printed before the rest are only counted.
constexpr uint32_t kRefusalLines = 8;

// A scale of 0 or less counts as 1, so the sizes and offsets multiplied by it stay usable.
int scale() { return g_glr.hr_scale > 0 ? g_glr.hr_scale : 1; }

} // namespace

int pass_make_color_fbo(GlPassSurface* s, int w, int h, unsigned internal_format, unsigned format, unsigned type,
                        int depth)
{
    // Size alone decides reuse; the formats and depth are not compared. A given surface must
    // therefore be requested with the same formats each time.
    if (s->fbo && s->w == w && s->h == h) return 1;
    GlPassBeginDiag& d = g_glpass.diag;
    pass_surface_free(s);
    // Reading the error here also takes an older one off, so that gl_error_after reflects the
    // calls below.
    d.gl_error_before = gl.GetError();
    gl.GenTextures(1, &s->tex);
    gl.BindTexture(GL_TEXTURE_2D, s->tex);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.TexImage2D(GL_TEXTURE_2D, 0, (GLint)internal_format, w, h, 0, format, type, nullptr);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    if (depth) {
        gl.GenRenderbuffers(1, &s->rb);
        gl.BindRenderbuffer(GL_RENDERBUFFER, s->rb);
        gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    gl.GenFramebuffers(1, &s->fbo);
    gl.BindFramebuffer(GL_FRAMEBUFFER, s->fbo);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->tex, 0);
    if (s->rb) gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s->rb);
    d.fbo_status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    d.gl_error_after = gl.GetError();
    ++g_glpass.allocs;
    // Width and height are stored only on success. A failed surface goes back to all zeros, so the
    // next request tries again and does not mistake it for a finished one.
    if (d.fbo_status != GL_FRAMEBUFFER_COMPLETE || d.gl_error_after != GL_NO_ERROR) {
        pass_surface_free(s);
        return 0;
    }
    s->w = w;
    s->h = h;
    return 1;
}

void pass_surface_free(GlPassSurface* s)
{
    // Without a context no GL call can be made, so the names are just forgotten by the reset
    // below.
    if (g_glr.ctx) {
        if (s->fbo) gl.DeleteFramebuffers(1, &s->fbo);
        if (s->rb) gl.DeleteRenderbuffers(1, &s->rb);
        if (s->tex) gl.DeleteTextures(1, &s->tex);
    }
    *s = GlPassSurface{};
}

void pass_blit(unsigned read_fbo, unsigned draw_fbo, int sx, int sy, int dx, int dy, int w, int h, unsigned mask)
{
    hiw_flush_queue();
    // A scissor left on would clip the copy. It is not turned on again here, so later drawing that
    // needs it must enable it itself.
    gl.Disable(GL_SCISSOR_TEST);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, read_fbo);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, draw_fbo);
    gl.BlitFramebuffer(sx, sy, sx + w, sy + h, dx, dy, dx + w, dy + h, mask, GL_NEAREST);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
}

void pass_verify_read(std::vector<uint8_t>* hr, std::vector<uint16_t>* raw)
{
    const GlPassState& p = g_glpass;
    const int s = scale();
    hiw_flush_queue();
    hr->resize((size_t)p.w * s * p.h * s * 4);
    raw->resize((size_t)p.w * p.h);
    // Rows must be packed tightly to fit the vectors: with w = 3 a raw row is 6 bytes, but the
    // default alignment of 4 would space rows 8 bytes apart and write past the end. The default is
    // put back afterwards.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, g_glr.hr_fbo);
    gl.ReadPixels(p.x * s, p.y * s, p.w * s, p.h * s, GL_RGBA, GL_UNSIGNED_BYTE, hr->data());
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, g_glr.raw_fbo);
    gl.ReadPixels(p.x, p.y, p.w, p.h, GL_RED_INTEGER, GL_UNSIGNED_SHORT, raw->data());
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
}

void pass_flush(int site)
{
    flush_flat_batch(site);
    flush_tex_batch(site);
    flush_cpu_upload();
}

// Copies the same fields that pass_tracking_restore writes back. A field added to one has to be
// added to the other, or a pass would leave its change behind.
void pass_tracking_save(GlPassTracking* t)
{
    const GlRenderer& r = g_glr;
    t->pack_dirty = r.pack_dirty;
    t->stencil_stale = r.stencil_stale;
    t->cpu_dirty = r.cpu_dirty;
    memcpy(t->up_rects, r.up_rects, sizeof t->up_rects);
    t->up_n = r.up_n;
    t->gpu_dirty = r.gpu_dirty;
    t->stencil_valid = r.stencil_valid;
    memcpy(t->present_dirty, g_glp.track.dirty, sizeof t->present_dirty);
    t->force_remaining = g_glp.track.force_remaining;
    t->last_path = g_glp.track.last_path;
    t->last = g_glp.track.last;
}

void pass_tracking_restore(const GlPassTracking* t)
{
    GlRenderer& r = g_glr;
    r.pack_dirty = t->pack_dirty;
    r.stencil_stale = t->stencil_stale;
    r.cpu_dirty = t->cpu_dirty;
    memcpy(r.up_rects, t->up_rects, sizeof r.up_rects);
    r.up_n = t->up_n;
    r.gpu_dirty = t->gpu_dirty;
    r.stencil_valid = t->stencil_valid;
    memcpy(g_glp.track.dirty, t->present_dirty, sizeof g_glp.track.dirty);
    g_glp.track.force_remaining = t->force_remaining;
    g_glp.track.last_path = t->last_path;
    g_glp.track.last = t->last;
}

int gl_pass_active(void) { return g_glpass.active; }

const GlWideSlot* gl_pass_wide_slot(int x)
{
    if (g_glw.w <= 0) return nullptr;
    // The result points into g_glw.slot itself, which lets the restore recover the slot's index by
    // subtraction.
    for (const GlWideSlot& s : g_glw.slot)
        if (s.fbo && s.base == x) return &s;
    return nullptr;
}

// Returns 0 when the write may go ahead and 1 when the caller must drop it. With no open
// transaction, or a policy answer of 0, nothing is recorded.
int gl_pass_refuse_write(const char* op, int x, int y, int w, int h)
{
    GlPassState& p = g_glpass;
    if (!p.active) return 0;
    // The policy call may change x, y, w and h, so the caller's values are kept for the message.
    const int wx = x, wy = y, ww = w, wh = h;
    const int answer = render_pass_vram_policy(&p.pj_cpu, p.x, p.y, p.w, p.h, 1024, 512, 1, &x, &y, &w, &h);
    if (answer == 0) return 0;
    const int k = p.pj_cpu.count;
    if (answer == 1 && k < RENDER_PASS_JOURNAL_ENTRIES && g_gld.vram) {
        // The restore computes its offsets from the scale current at that time, so the scale must
        // not change while a transaction is open.
        const int s = scale();
        if (pass_make_color_fbo(&p.pj_hr[k], w * s, h * s, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 1) &&
            pass_make_color_fbo(&p.pj_raw[k], w, h, GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT, 0)) {
            // Pending draws and uploads belong to the state before this write. They have to reach
            // the surfaces before the copies are taken, or the rollback would lose them.
            pass_flush(GL_SITE_VRAM);
            // The core must hand out the same index k as the two surfaces, since the rollback
            // pairs them by index.
            if (render_pass_journal_add(&p.pj_cpu, g_gld.vram, 1024, x, y, w, h) == k) {
                pass_blit(g_glr.hr_fbo, p.pj_hr[k].fbo, x * s, y * s, 0, 0, w * s, h * s,
                          GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
                pass_blit(g_glr.raw_fbo, p.pj_raw[k].fbo, x, y, 0, 0, w, h, GL_COLOR_BUFFER_BIT);
                ++p.journaled;
                return 0;
            }
        }
    }
    if (p.leaks < kRefusalLines)
        fprintf(stderr, "kelvanite: render pass refused %s %d,%d %dx%d outside %d,%d %dx%d\n", op, wx, wy, ww, wh, p.x,
                p.y, p.w, p.h);
    ++p.leaks;
    return 1;
}

int gl_pass_refuse_wrapped(const char* op, int x, int y, int w, int h)
{
    x &= 1023;
    y &= 511;
    // A span that crosses the edge is widened to the full axis: x = 1000, w = 100 ends at 1100, so
    // it becomes x = 0, w = 1024. This covers both wrapped parts with one rectangle.
    if (x + w > 1024) x = 0, w = 1024;
    if (y + h > 512) y = 0, h = 512;
    return gl_pass_refuse_write(op, x, y, w, h);
}

uint64_t gl_pass_vram_hash(const uint16_t* vram)
{
    uint64_t h = 0x14650FB0739D0383ull;
    if (!vram) return h;
    // Takes four pixels at a time, 131072 words for the 1024 x 512 area. The memcpy avoids any
    // alignment demand on vram. A null pointer yields the starting value.
    for (size_t i = 0; i < 1024u * 512u / 4u; i++) {
        uint64_t word;
        memcpy(&word, vram + i * 4, 8);
        h = (h ^ word) * 0x100000001B3ull;
    }
    return h;
}

void transaction_restore_ex(int keep)
{
    GlPassState& p = g_glpass;
    if (!p.active) return;
    const int s = scale();
    // the journal, newest first: surfaces here, CPU pixels in the core
    for (int i = p.pj_cpu.count; i-- > 0;) {
        // Going backwards matters where entries overlap: the oldest copy is written last, and it
        // holds the contents from before the first write.
        const int x = p.pj_cpu.x[i], y = p.pj_cpu.y[i], w = p.pj_cpu.w[i], h = p.pj_cpu.h[i];
        pass_blit(p.pj_hr[i].fbo, g_glr.hr_fbo, 0, 0, x * s, y * s, w * s, h * s,
                  GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        pass_blit(p.pj_raw[i].fbo, g_glr.raw_fbo, 0, 0, x, y, w, h, GL_COLOR_BUFFER_BIT);
    }
    if (g_gld.vram) render_pass_journal_rollback(&p.pj_cpu, g_gld.vram, 1024);
    p.pj_cpu.count = 0;
    // the rectangle: a kept local view keeps its colour
    pass_blit(p.pb_hr.fbo, g_glr.hr_fbo, 0, 0, p.x * s, p.y * s, p.w * s, p.h * s,
              keep ? GL_STENCIL_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    pass_blit(p.pb_raw.fbo, g_glr.raw_fbo, 0, 0, p.x, p.y, p.w, p.h, GL_COLOR_BUFFER_BIT);
    // the wide rows, while the target keyed at x still has that surface
    const GlWideSlot* ws = p.pb_wide_src ? gl_pass_wide_slot(p.x) : nullptr;
    // The slot may have been freed or rebuilt since the backup; a different framebuffer means the
    // saved rows no longer belong to it.
    if (ws && ws->fbo == p.pb_wide_src) {
        const int a = p.pb_wide_scale;
        pass_blit(p.pb_wide.fbo, ws->fbo, 0, 0, 0, p.y * a, g_glw.w * a, p.h * a,
                  keep ? GL_STENCIL_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        wst_add((int)(ws - g_glw.slot), 0, p.y, g_glw.w, p.y + p.h);
    }
    if (g_gld.vram)
        for (int row = 0; row < p.h; row++)
            memcpy(g_gld.vram + (size_t)(p.y + row) * 1024 + p.x, p.pb_cpu.data() + (size_t)row * p.w,
                   (size_t)p.w * 2);
    // Comes after the blits, which can draw queued tiles, so the saved tracking has the last word.
    pass_tracking_restore(&p.pb_track);
    gr_set_upload_guard(nullptr);
    p.active = 0;
    p.local = 0;
    // After a kept view the screen no longer matches the backup, so it cannot be reused.
    p.pb_valid = !keep;
    if (keep) {
        // Must follow the tracking restore, which would overwrite these marks. The corners are
        // inclusive, hence the -1.
        gl_present_mark_dirty(&g_glp.track, p.x, p.y, p.x + p.w - 1, p.y + p.h - 1);
        p.pv_ok = 1;
        return;
    }
    if (p.verify != 1) return;
    // The rectangle's position and size are still in the record although active is already 0, so
    // this reads the same area as before.
    pass_verify_read(&p.pv_hr_after, &p.pv_raw_after);
    p.pv_ok = p.pv_hr_after == p.pv_hr && p.pv_raw_after == p.pv_raw && gl_pass_vram_hash(g_gld.vram) == p.pv_cpu_hash;
}

// Render-pass transactions on the OpenGL renderer (see gl_render_pass.h):
// the refuse switch, the availability codes per kind, the begin shared by
// render passes, stereo eyes and local views, their ends, and the
// counters the transaction and the diagnostics read.
#include <stdio.h>
#include <string.h>

#include "config/psx_switches.h"
#include "gpu/gl_api.h"
#include "gpu/gl_interp.h"
#include "gpu/gl_render_pass_gen.h"
#include "gpu/gl_render_pass_state.h"
#include "gpu/gl_rt.h"
#include "gpu/gl_rt_internal.h"
#include "gpu/gl_wide.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "gpu/render_transaction.h"
#include "platform/psx_clock.h"

namespace {

// Lets a caller draw over a VRAM rectangle for a while and then puts the rectangle back. The begin
// functions for the three kinds meet in transaction_begin, which checks availability, takes or
// reuses a backup and only then sets g_glpass.active. The end functions flush the drawing and hand
// over to transaction_restore_ex; a render pass may first keep its image, and a local view may ask
// for its drawing to stay. One g_glpass serves all kinds, so transactions cannot overlap, and its
// diag records why a begin was refused.
enum Kind { kPass = 0, kEye = 1, kLocal = 2 };

// At least 1, so sizes multiplied by it never collapse to zero.
int scale() { return g_glr.hr_scale > 0 ? g_glr.hr_scale : 1; }

// A negative value means the switch has not been read yet. Unset, empty or starting with '0'
// counts as off; the answer is then cached and the switch is not read again while it stays
// non-negative.
int force_refuse()
{
    GlPassState& p = g_glpass;
    if (p.force_refuse < 0) {
        const char* v = psx_switch_text(PSX_SW_RENDER_PASS_REFUSE);
        p.force_refuse = v && v[0] && v[0] != '0';
        if (p.force_refuse) fprintf(stderr, "kelvanite: render passes refused by the backend (PSX_RENDER_PASS_REFUSE, debug)\n");
    }
    return p.force_refuse;
}

int verify_on()
{
    GlPassState& p = g_glpass;
    if (p.verify < 0) {
        const char* v = psx_switch_text(PSX_SW_RENDER_PASS_VERIFY);
        p.verify = v && v[0] && v[0] != '0';
    }
    return p.verify;
}

// The first matching group decides the code: missing context or frame source gives 1, a
// conflicting mode 2, an invalid source picture 6. Dual CPU drawing blocks passes only while
// netplay passes are not enabled.
int pass_code()
{
    const GlRenderer& r = g_glr;
    const GlInterp& i = g_gli;
    if (!r.ctx || !r.raster_ok || !i.enabled || i.suspended || !i.source || !(i.source_hz > 0)) return 1;
    if ((r.cpu_auth_dual && !render_pass_netplay_enabled()) || force_refuse() || r.hiw) return 2;
    if (i.valid == 0) return 6;
    return 0;
}

int surface_ready()
{
    const GlRenderer& r = g_glr;
    if (!r.ctx || !r.raster_ok || !r.hr_fbo) return 0;
    return rth_record_mode() || !gpu_display_is_depth24();
}

// Also refused while a wide target exists, which a render pass accepts.
int eye_code()
{
    if (!surface_ready()) return 1;
    const GlRenderer& r = g_glr;
    if (r.cpu_auth_dual || r.hiw || g_glw.w > 0 || force_refuse()) return 2;
    return 0;
}

// The reverse of eye_code on one point: a local view needs cpu_auth_dual, so at most one of the
// two kinds is available at a time.
int local_code()
{
    if (!surface_ready()) return 1;
    const GlRenderer& r = g_glr;
    if (!r.cpu_auth_dual || r.hiw || force_refuse()) return 2;
    return 0;
}

unsigned wide_target_at(int x)
{
    const GlWideSlot* s = gl_pass_wide_slot(x);
    return s ? s->fbo : 0;
}

// The GPU core streams an upload's pixels into the CPU copy before the
// back end sees it: what they overwrite is journaled at its begin.
void guard_upload(int x, int y, int w, int h) { gl_pass_refuse_wrapped("upload", x, y, w, h); }

// Returns 0 so that a failing step can record its reason and leave in one statement.
int refuse(const char* reason)
{
    g_glpass.diag.reason = reason;
    return 0;
}

// Copies the rectangle from each place that holds it: the scaled surface, the raw surface, a wide
// target if one matches, and the CPU's VRAM.
int take_backup(int x, int y, int w, int h)
{
    GlPassState& p = g_glpass;
    GlPassBeginDiag& d = p.diag;
    const int s = scale();
    // Cleared before anything is overwritten, so a failure halfway cannot leave a mixed backup
    // that looks reusable.
    p.pb_valid = 0;
    d.stage = "backup_hr";
    if (!pass_make_color_fbo(&p.pb_hr, w * s, h * s, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 1)) return refuse("backup_hr");
    d.stage = "backup_raw";
    if (!pass_make_color_fbo(&p.pb_raw, w, h, GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT, 0))
        return refuse("backup_raw");
    // a wide target keyed at x draws the same rows wider: they go back too
    const GlWideSlot* ws = gl_pass_wide_slot(x);
    p.pb_wide_src = 0;
    if (ws) {
        d.stage = "backup_wide";
        const int a = ws->as > 0 ? ws->as : 1;
        if (!pass_make_color_fbo(&p.pb_wide, g_glw.w * a, h * a, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 1))
            return refuse("backup_wide");
        // Full target width from column 0, because the wide picture reaches beyond the rectangle's
        // own columns; only the rows are limited to y and h.
        pass_blit(ws->fbo, p.pb_wide.fbo, 0, y * a, 0, 0, g_glw.w * a, h * a,
                  GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        p.pb_wide_src = ws->fbo;
        p.pb_wide_scale = a;
    }
    pass_blit(g_glr.hr_fbo, p.pb_hr.fbo, x * s, y * s, 0, 0, w * s, h * s, GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    pass_blit(g_glr.raw_fbo, p.pb_raw.fbo, x, y, 0, 0, w, h, GL_COLOR_BUFFER_BIT);
    p.pb_cpu.resize((size_t)w * h);
    // VRAM rows are 1024 pixels of two bytes. The pixel at x 320, y 10 is read from index 10 *
    // 1024 + 320 = 10560 and packed into rows of w.
    if (g_gld.vram)
        for (int row = 0; row < h; row++)
            memcpy(p.pb_cpu.data() + (size_t)row * w, g_gld.vram + (size_t)(y + row) * 1024 + x, (size_t)w * 2);
    pass_tracking_save(&p.pb_track);
    // Position, size and scale form the key that transaction_begin compares before it reuses this
    // backup.
    p.pb_x = x, p.pb_y = y, p.pb_w = w, p.pb_h = h, p.pb_scale = s;
    return 1;
}

int transaction_begin(int kind, int x, int y, int w, int h, int new_generation, int span_frames, int reuse_backup)
{
    GlPassState& p = g_glpass;
    GlPassBeginDiag& d = p.diag;
    // Reset first, so that a refusal reports this attempt and nothing left from the previous one.
    d = GlPassBeginDiag{};
    d.status = kind == kPass ? pass_code() : kind == kEye ? eye_code() : local_code();
    d.active = p.active;
    d.hr_scale = g_glr.hr_scale;
    d.out_scale = g_glr.out_scale;
    d.new_generation = new_generation;
    d.source_path = g_gli.source_path;
    d.frame_w = g_gli.w;
    d.frame_h = g_gli.h;
    if (kind == kPass && new_generation) pass_gen_choose_write(&d);
    if (d.status) return refuse("gl_status");
    if (p.active) return refuse("gl_active");
    // The far edges may touch the limit: x 704 with w 320 ends at exactly 1024 and is accepted.
    if (x < 0 || y < 0 || w < 1 || h < 1 || x + w > 1024 || y + h > 512) return refuse("rect_range");
    p.allocs_begin = p.allocs;
    // Drawing queued before the begin has to land first, otherwise the backup would lack it and
    // the restore would wipe it out.
    pass_flush(8747);
    const int s = scale();
    // frames presented from a wide target keyed at x: the pass image is
    // the rows of that target over its whole width
    const int wide = g_gli.source_path == 1 && wide_target_at(x) != 0;
    d.wide = wide;
    // otherwise the part of the rectangle the last VRAM present showed
    int32_t crop[4] = {x, y, w, h};
    const PassGenState& pg = g_glpgen;
    if (kind == kPass && !wide && pg.crop_set) {
        // The crop is relative to the rectangle and must lie wholly inside it. An offset of 10
        // with width 310 fits w = 320; width 311 is refused.
        if (pg.crop_dx < 0 || pg.crop_dy < 0 || pg.crop_dx + pg.crop_w > w || pg.crop_dy + pg.crop_h > h)
            return refuse("present_crop");
        crop[0] = x + pg.crop_dx, crop[1] = y + pg.crop_dy, crop[2] = pg.crop_w, crop[3] = pg.crop_h;
    }
    // In scaled pixels: a crop 300 wide at scale 4 needs 1200 columns.
    d.capture_w = (wide ? g_glw.w : crop[2]) * s;
    d.capture_h = (wide ? h : crop[3]) * s;
    if (kind == kEye) gl_stereo_note_rect(x, y, w, h);
    if (kind == kPass) {
        const char* why = new_generation ? pass_gen_open(x, y, w, h, crop, d.capture_w, d.capture_h, span_frames, wide)
                                         : pass_gen_check_write(x, y, w, h);
        if (why) return refuse(why);
    }
    // Rectangle, scale and wide framebuffer must all match. No pixels are compared, so
    // reuse_backup is the caller's word that the saved contents still hold.
    const bool reuse = reuse_backup && p.pb_valid && p.pb_x == x && p.pb_y == y && p.pb_w == w && p.pb_h == h &&
                       p.pb_scale == s && wide_target_at(x) == p.pb_wide_src;
    if (reuse)
        ++p.pb_reused;
    else if (!take_backup(x, y, w, h))
        return 0;
    d.stage = nullptr;
    p.x = x, p.y = y, p.w = w, p.h = h;
    // Reference copies are taken before the pass draws anything, so they describe the state the
    // restore has to bring back.
    if (verify_on()) {
        pass_verify_read(&p.pv_hr, &p.pv_raw);
        p.pv_cpu_hash = gl_pass_vram_hash(g_gld.vram);
    }
    p.local = kind == kLocal;
    p.kind = kind;
    p.pj_cpu.count = 0;
    p.active = 1;
    d.active = 1;
    // Installed once nothing can fail any more, so a refused begin leaves no new guard behind.
    gr_set_upload_guard(guard_upload);
    return 1;
}

} // namespace

int gl_renderer_pass_unavailable(void)
{
    gl_renderer_render_thread_sync("pass_unavailable");
    return pass_code();
}

int gl_renderer_pass_ready(void)
{
    gl_renderer_render_thread_sync("pass_ready");
    return gl_renderer_pass_unavailable() == 0;
}

int gl_renderer_stereo_unavailable(void)
{
    gl_renderer_render_thread_sync("stereo_unavailable");
    return eye_code();
}

int gl_renderer_local_view_unavailable(void) { return local_code(); }

int gl_pass_eye_code(void) { return eye_code(); }

int gl_renderer_pass_begin(int x, int y, int w, int h, int new_generation, int span_frames, int reuse_backup)
{
    gl_renderer_render_thread_sync("pass_begin");
    return transaction_begin(kPass, x, y, w, h, new_generation, span_frames, reuse_backup);
}

// Eyes have no generations or frame span, so both are passed as 0 and the generation steps are
// skipped.
int gl_renderer_stereo_begin(int x, int y, int w, int h, int reuse_backup)
{
    gl_renderer_render_thread_sync("stereo_begin");
    return transaction_begin(kEye, x, y, w, h, 0, 0, reuse_backup);
}

int gl_renderer_local_view_begin(int x, int y, int w, int h)
{
    gl_renderer_render_thread_sync("local_view_begin");
    return transaction_begin(kLocal, x, y, w, h, 0, 0, 0);
}

void gl_renderer_pass_end(uint32_t stamp, int keep)
{
    gl_renderer_render_thread_sync("pass_end");
    if (!g_glpass.active) return;
    pass_flush(8966);
    // Comes before the restore, while the drawn pixels are still on the surface. A stamp of 0
    // keeps nothing, whatever keep says.
    if (g_glpass.kind == kPass && keep && stamp) pass_gen_keep(stamp);
    transaction_restore_ex(0);
}

int gl_renderer_local_view_end(int keep)
{
    gl_renderer_render_thread_sync("local_view_end");
    GlPassState& p = g_glpass;
    // A transaction of another kind is left running and 0 is returned.
    if (!p.active || !p.local) return 0;
    pass_flush(8946);
    transaction_restore_ex(keep ? 1 : 0);
    if (keep) ++p.local_commits;
    return 1;
}

// Overrides the switch in both directions, because the stored value is no longer negative.
int gl_renderer_pass_force_refuse(int on)
{
    gl_renderer_render_thread_sync("pass_force_refuse");
    g_glpass.force_refuse = on ? 1 : 0;
    return g_glpass.force_refuse;
}

void gl_renderer_pass_begin_diag(GlPassBeginDiag* out)
{
    gl_renderer_render_thread_sync("pass_begin_diag");
    if (out) *out = g_glpass.diag;
}

uint32_t gl_renderer_pass_leaks(void)
{
    gl_renderer_render_thread_sync("pass_leaks");
    return g_glpass.leaks;
}

uint64_t gl_renderer_pass_journaled(void)
{
    gl_renderer_render_thread_sync("pass_journaled");
    return g_glpass.journaled;
}

uint64_t gl_renderer_pass_backups_reused(void)
{
    gl_renderer_render_thread_sync("pass_backups_reused");
    return g_glpass.pb_reused;
}

int gl_renderer_pass_verify_vram(void)
{
    gl_renderer_render_thread_sync("pass_verify_vram");
    return g_glpass.pv_ok;
}

uint64_t gl_renderer_perf_ticks(void) { return psx_perf_counter(); }
uint64_t gl_renderer_perf_frequency(void) { return psx_perf_frequency(); }
uint64_t gl_renderer_local_commits(void) { return g_glpass.local_commits; }

// Saved pictures are sized by the old scale, so neither the backup nor the kept generations can be
// used afterwards.
void gl_render_pass_scale_changed(void)
{
    g_glpass.pb_valid = 0;
    pass_gen_clear();
}

void gl_render_pass_reset(void)
{
    // Must precede the assignment below, which overwrites the journal's own record.
    render_pass_journal_free(&g_glpass.pj_cpu);
    g_glpass = GlPassState{};
    pass_gen_reset();
    gl_stereo_state_reset();
}

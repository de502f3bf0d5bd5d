// Render-pass generations (see gl_render_pass_gen.h): slots and their
// image textures, opening a generation at a pass begin, keeping pass
// images in stamp order, promotion and the presents of hold-mode blending,
// planning and cost.
#include "gpu/gl_render_pass_gen.h"

#include <math.h>
#include <string.h>

#include "psx_guest_clock.h"
#include "gpu/gl_api.h"
#include "gpu/gl_hires_queue.h"
#include "gpu/gl_interp.h"
#include "gpu/gl_render_pass_state.h"
#include "gpu/gl_rt.h"
#include "gpu/gl_wide.h"
#include "gpu/gpu_core.h"
#include "gpu/present_neighbours.h"
#include "gpu/render_pass_plan.h"
#include "platform/psx_clock.h"

// Carries captured frames and the pass images between them from capture to screen. A begin picks a
// slot with pass_gen_choose_write and fills image 0 in pass_gen_open; pass_gen_keep then inserts
// images by stamp. A new captured frame runs pass_gen_choose_next, the start of an interval
// pass_gen_promote, and pass_gen_present draws from the promoted slot. Beside this, the ticks
// noted for passes feed the budget of the next plan. The shared state names slots by index, with
// -1 for none, and emptying a slot keeps its textures for reuse.
PassGenState g_glpgen;

namespace {

// Holds only for images of cost_w x cost_h in g_glpgen; another size starts it afresh.
RenderPassCost s_cost;

const GpuPresentNeighbours* up() { return gpu_present_neighbours(); }

// Clears the record only. cur and promote may still name the slot afterwards, so the caller has to
// reset them.
void drop(int slot)
{
    if (slot < 0) return;
    PassGeneration& g = g_glpgen.gen[slot];
    g = PassGeneration{};
}

// Copies what g's crop shows into tex. The crop, capture size and wide flag of g must be set
// before the call; both framebuffer bindings are 0 after it.
void capture_into(unsigned tex, const PassGeneration& g)
{
    PassGenState& s = g_glpgen;
    const int sc = g_glr.hr_scale > 0 ? g_glr.hr_scale : 1;
    // Queued drawing has to reach the surface first, or the copy would miss it.
    hiw_flush_queue();
    if (!s.fbo) gl.GenFramebuffers(1, &s.fbo);
    // A blit is clipped by the scissor box, so one left enabled could leave part of tex unwritten.
    gl.Disable(GL_SCISSOR_TEST);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, s.fbo);
    gl.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    if (g.wide) {
        // the wide target keyed at the crop's x, its 4:3 centre brought up
        // to date first as its present does
        const GlWideSlot* ws = gl_pass_wide_slot(g.crop[0]);
        if (ws && g_glw.w >= 1) {
            wide_blit_center(ws->fbo, ws->base);
            const int a = ws->as > 0 ? ws->as : 1;
            // Set again so that the copy does not depend on the state wide_blit_center leaves
            // behind.
            gl.Disable(GL_SCISSOR_TEST);
            gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, s.fbo);
            gl.BindFramebuffer(GL_READ_FRAMEBUFFER, ws->fbo);
            gl.BlitFramebuffer(0, g.crop[1] * a, g_glw.w * a, (g.crop[1] + g.crop[3]) * a, 0, 0, g.cap_w, g.cap_h,
                               GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        return;
    }
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, g_glr.hr_fbo);
    // At scale 4 a crop of (0, 16, 320, 240) reads from (0, 64) to (1280, 1024).
    const int x = g.crop[0] * sc, y = g.crop[1] * sc, w = g.crop[2] * sc, h = g.crop[3] * sc;
    gl.BlitFramebuffer(x, y, x + w, y + h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
}

// Host clock ticks in one guest frame: a 10 MHz clock at 50 Hz gives 200000. It is 0 while the
// source rate is not known.
double guest_period_ticks()
{
    return g_gli.source_hz > 0 ? (double)psx_perf_frequency() / g_gli.source_hz : 0.0;
}

} // namespace

// 1280 x 960 works out at 18 and is capped to 17; 2560 x 1920 gives 4. An empty size gives 0,
// which makes pass_gen_reserve refuse any image.
int pass_gen_budget(int w, int h)
{
    if (w <= 0 || h <= 0) return 0;
    const uint64_t n = (1ull << 28) / ((uint64_t)w * (uint64_t)h * 12u);
    return n < (uint64_t)kPassGenImages ? (int)n : kPassGenImages;
}

int pass_gen_reserve(int slot, int count, int w, int h)
{
    PassGenState& s = g_glpgen;
    GlPassBeginDiag& d = g_glpass.diag;
    if (count > pass_gen_budget(w, h)) {
        d.stage = "generation_slot_cap";
        return 0;
    }
    // Textures of another size cannot be reused, so the slot starts again from none; images it
    // held are lost with them.
    if (w != s.alloc_w[slot] || h != s.alloc_h[slot]) {
        if (s.alloc_n[slot]) gl.DeleteTextures(s.alloc_n[slot], s.tex[slot]);
        memset(s.tex[slot], 0, sizeof s.tex[slot]);
        s.alloc_n[slot] = 0;
        s.alloc_w[slot] = w;
        s.alloc_h[slot] = h;
    }
    // alloc_n counts finished textures only. After a failure the earlier ones stay, and a later
    // call goes on from there.
    while (s.alloc_n[slot] < count) {
        d.stage = "generation_texture";
        // Takes out an error left by earlier calls, so that the one read below belongs to this
        // texture.
        d.gl_error_before = gl.GetError();
        unsigned t = 0;
        gl.GenTextures(1, &t);
        gl.BindTexture(GL_TEXTURE_2D, t);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl.BindTexture(GL_TEXTURE_2D, 0);
        d.gl_error_after = gl.GetError();
        if (!t || d.gl_error_after != GL_NO_ERROR) {
            if (t) gl.DeleteTextures(1, &t);
            return 0;
        }
        s.tex[slot][s.alloc_n[slot]++] = t;
        ++g_glpass.allocs;
    }
    return 1;
}

void pass_gen_choose_write(GlPassBeginDiag* d)
{
    PassGenState& s = g_glpgen;
    uint32_t occupied = 0;
    uint32_t stamps[kPassGenSlots];
    for (int i = 0; i < kPassGenSlots; i++) {
        // Slots 0 and 2 valid give a mask of 5.
        if (s.gen[i].valid) occupied |= 1u << i;
        stamps[i] = (uint32_t)s.gen[i].stamp;
    }
    s.write = render_pass_generation_write(s.cur, occupied, stamps, kPassGenSlots);
    d->generation = s.write;
    // With a negative slot pass_gen_open and pass_gen_check_write refuse, and pass_gen_keep does
    // nothing.
    if (s.write >= 0) {
        d->gen_valid = s.gen[s.write].valid;
        d->gen_shown = s.gen[s.write].shown;
        memcpy(d->crop, s.gen[s.write].crop, sizeof d->crop);
    }
}

void pass_gen_note_present_crop(int x, int y, int w, int h)
{
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    PassGenState& s = g_glpgen;
    s.crop_set = 1;
    // Kept relative to the display origin, so the crop still fits when the origin moves to another
    // buffer: a present at y 256 with the origin at 240 stores 16.
    s.crop_dx = x - d.x;
    s.crop_dy = y - d.y;
    s.crop_w = w;
    s.crop_h = h;
}

const char* pass_gen_open(int x, int y, int w, int h, const int32_t crop[4], int cap_w, int cap_h, int span_frames,
                          int wide)
{
    PassGenState& s = g_glpgen;
    if (s.write < 0) return "generation_state";
    if (cap_w != g_gli.w || cap_h != g_gli.h) return "capture_size";
    if (!pass_gen_reserve(s.write, 1, cap_w, cap_h)) return "generation_reserve";
    // The slot's old content was waiting to be shown; it is about to be overwritten, so that
    // promotion must not happen.
    if (s.promote == s.write) s.promote = -1;
    PassGeneration& g = s.gen[s.write];
    g = PassGeneration{};
    g.stamp = ++s.order;
    g.cycle = psx_cycle_count;
    memcpy(g.crop, crop, sizeof g.crop);
    g.rect[0] = x, g.rect[1] = y, g.rect[2] = w, g.rect[3] = h;
    g.cap_w = cap_w, g.cap_h = cap_h;
    g.source_path = g_gli.source_path;
    g.wide = wide;
    // At least 1, since a span of 0 would make the age limit and the shown time zero.
    g.span = span_frames > 0 ? (uint32_t)span_frames : 1u;
    g.flip_shown = s.flip_shown;
    // Comes after the fields above because capture_into reads the crop, size and wide flag from g.
    // valid is set only once image 0 is in place.
    capture_into(s.tex[s.write][0], g);
    g.thresholds[0] = 0;
    g.count = 1;
    g.valid = 1;
    return nullptr;
}

// More images may join the open generation only while it is unshown and the rectangle is exactly
// the one it was opened with.
const char* pass_gen_check_write(int x, int y, int w, int h)
{
    const PassGenState& s = g_glpgen;
    if (s.write < 0) return "generation_state";
    const PassGeneration& g = s.gen[s.write];
    if (!g.valid || g.shown || g.rect[0] != x || g.rect[1] != y || g.rect[2] != w || g.rect[3] != h)
        return "generation_state";
    return nullptr;
}

void pass_gen_keep(uint32_t stamp)
{
    PassGenState& s = g_glpgen;
    if (s.write < 0) return;
    PassGeneration& g = s.gen[s.write];
    if (!g.valid || g.shown || g.count >= (uint32_t)kPassGenImages ||
        g.count >= (uint32_t)pass_gen_budget(g.cap_w, g.cap_h))
        return;
    // Adds one texture at a time as images arrive. If that fails only this image is lost; the
    // generation stays usable.
    if (!pass_gen_reserve(s.write, (int)g.count + 1, g.cap_w, g.cap_h)) return;
    unsigned* tex = s.tex[s.write];
    // the reserved textures past the count are spare: take the first
    const unsigned t = tex[g.count];
    capture_into(t, g);
    // Finds the place in stamp order, never before 1, so image 0 stays the real frame. With
    // thresholds 0, 16384, 49152 a stamp of 32768 lands at 2 and 49152 moves to 3. An equal stamp
    // goes after the one already there.
    uint32_t p = g.count;
    while (p > 1 && stamp < g.thresholds[p - 1]) p--;
    // Only texture names move, no pixels: the new image was already captured into the spare
    // texture.
    for (uint32_t i = g.count; i > p; i--) {
        tex[i] = tex[i - 1];
        g.thresholds[i] = g.thresholds[i - 1];
    }
    tex[p] = t;
    g.thresholds[p] = stamp;
    g.count++;
}

void pass_gen_choose_next(int32_t ox, int32_t oy)
{
    PassGenState& s = g_glpgen;
    const uint64_t now = psx_cycle_count;
    int best = -1;
    for (int i = 0; i < kPassGenSlots; i++) {
        PassGeneration& g = s.gen[i];
        if (!g.valid || g.shown) continue;
        const uint64_t limit = (uint64_t)g.span * (uint64_t)g_psx_vblank_cycles * 4u;
        // A generation of span 2 is dropped once older than 8 vblanks. The first test catches a
        // cycle counter that has gone back, where the unsigned subtraction would wrap.
        if (g.cycle > now || now - g.cycle > limit) {
            drop(i);
            if (s.promote == i) s.promote = -1;
            continue;
        }
        // A generation that does not match stays in its slot and can be chosen at a later frame,
        // until it is too old.
        if (!render_pass_gen_flip_matches(g.flip_shown, g.crop[0], g.crop[1], (uint32_t)g.source_path,
                                          (uint32_t)g.cap_w, (uint32_t)g.cap_h, ox, oy,
                                          (uint32_t)g_gli.source_path, (uint32_t)g_gli.w, (uint32_t)g_gli.h))
            continue;
        // The lowest stamp wins, so waiting generations are shown in the order they were opened.
        if (best < 0 || g.stamp < s.gen[best].stamp) best = i;
    }
    s.promote = best;
    // Nothing fits the new frame, so the current images are retired too rather than shown past
    // their frame.
    if (best < 0 && s.cur >= 0 && s.gen[s.cur].valid) {
        drop(s.cur);
        s.cur = -1;
        ++s.unmatched;
    }
}

void pass_gen_promote(double frame_start, double frame_end)
{
    PassGenState& s = g_glpgen;
    if (s.promote < 0) return;
    // The old generation is emptied only here, so presents can go on from it until the new one
    // takes over.
    if (s.cur >= 0 && s.cur != s.promote) drop(s.cur);
    s.cur = s.promote;
    s.promote = -1;
    PassGeneration& g = s.gen[s.cur];
    g.shown = 1;
    g.start_time = frame_start;
    g.span_time = (double)g.span * (frame_end - frame_start);
    // Without flip_shown, image 0 is taken again from VRAM as it stands now, replacing the capture
    // made when the generation was opened.
    if (!g.flip_shown) capture_into(s.tex[s.cur][0], g);
    ++s.promotions;
    if (s.dump_left > 0) pass_dump_generation(s.cur);
}

int pass_gen_present(double t)
{
    PassGenState& s = g_glpgen;
    if (s.cur < 0) return 0;
    PassGeneration& g = s.gen[s.cur];
    // Images of another size or source path cannot stand in for the present one. The negated test
    // also turns away a span that is not a number.
    if (!g.valid || !g.shown || !(g.span_time > 0) || g.source_path != g_gli.source_path || g.cap_w != g_gli.w ||
        g.cap_h != g_gli.h)
        return 0;
    // 0 is the start of the generation's time and 1 its end.
    const double x = (t - g.start_time) / g.span_time;
    // More than four spans after its start the generation is given up; written this way round, the
    // test also catches a NaN.
    if (!(x <= 4.0)) {
        ++s.expired;
        drop(s.cur);
        s.cur = -1;
        return 0;
    }
    uint32_t lo = 0, hi = 0;
    float f = 0.0f;
    if (!render_pass_gen_select_mode(g.thresholds, g.count, x, g_gli.hold, &lo, &hi, &f)) return 0;
    if (!g_glr.ctx || !g_gli.enabled || g_gli.suspended || g_gli.valid == 0) return 0;
    interp_present_pair(s.tex[s.cur][lo], s.tex[s.cur][hi], f, g_gli.blend_mode);
    ++s.presents;
    if (lo != hi) ++s.blends;
    // Counts presents more than 1/64 of a span past the end: 1.01 is not late, 1.02 is.
    if (x > 1.0 + 1.0 / 64.0) ++s.late;
    return 1;
}

// Textures and counters stay. write stays too, but its slot is no longer valid, so
// pass_gen_check_write refuses it.
void pass_gen_clear(void)
{
    PassGenState& s = g_glpgen;
    for (int i = 0; i < kPassGenSlots; i++) drop(i);
    s.cur = -1;
    s.promote = -1;
}

// Texture and framebuffer names are forgotten without being deleted, so this belongs where their
// context is already gone.
void pass_gen_reset(void)
{
    g_glpgen = PassGenState{};
    s_cost = RenderPassCost{};
}

uint32_t gl_renderer_pass_plan(uint32_t frames, uint32_t offset, uint32_t* phases, uint32_t capacity,
                               uint32_t* candidates)
{
    gl_renderer_render_thread_sync("pass_plan");
    PassGenState& s = g_glpgen;
    GlInterp& gi = g_gli;
    // The differences are taken and the marks moved before any early return, so a refused plan
    // does not leave its time to the next one.
    const uint64_t idle = gi.idle_ticks - s.idle_last, present = gi.present_ticks - s.present_last;
    const uint64_t pass = s.pass_accum, intervals = gi.intervals - s.intervals_last;
    s.idle_last = gi.idle_ticks;
    s.present_last = gi.present_ticks;
    s.intervals_last = gi.intervals;
    s.pass_accum = 0;
    s.pass_last = pass;
    if (candidates) *candidates = 0;
    ++s.plans;
    double next = 0, period = 0, fstart = 0, fend = 0;
    up()->interp_schedule_info(&next, &period, &fstart, &fend);
    if (!gl_renderer_pass_ready() || intervals == 0 || !phases || capacity == 0 || !(period > 0) || !(fend > 0))
        return 0;
    const int n = (int)((1ull << 28) / ((uint64_t)(gi.w > 0 ? gi.w : 1) * (uint64_t)(gi.h > 0 ? gi.h : 1) * 12u));
    if (n < 2) return 0;
    // One image of the budget belongs to the real frame: a budget of 4 allows 3 phases. The cap of
    // 16 fits both q and the 17 images of a slot.
    uint32_t max = n < 18 ? (uint32_t)(n - 1) : 16u;
    if (max > capacity) max = capacity;
    const double frame = guest_period_ticks();
    const bool measured = s.cost_w == gi.w && s.cost_h == gi.h;
    // Time spent idle or presenting, less twice the average present cost: 60000 idle, 20000
    // present and an average of 15000 leave 50000 ticks.
    double slack = (double)idle + (double)present - 2.0 * gi.cost_ema;
    if (slack < 0) slack = 0;
    RenderPassPlanInput in{};
    in.first_present = next;
    in.present_step = period;
    in.frame_start = fend + (double)offset * frame;
    in.frame_length = (double)frames * frame;
    // With no measurements for this size the cost counts as 0, so passes can be planned and then
    // measured.
    in.cost = measured ? render_pass_cost_estimate(&s_cost) : 0.0;
    in.budget = render_pass_budget(slack, (double)pass, in.frame_length, render_pass_budget_share());
    in.max_phases = max;
    uint16_t q[16];
    uint32_t wanted = 0;
    uint32_t got = render_pass_plan_phases(&in, q, &wanted);
    // When the cost record asks for it, the plan is made again at cost 0, so a high old estimate
    // cannot keep holding phases back.
    if (wanted && measured && render_pass_cost_note_plan(&s_cost)) {
        ++s.rewarms;
        in.cost = 0;
        got = render_pass_plan_phases(&in, q, &wanted);
    }
    if (candidates) *candidates = wanted;
    if (got == 0 && wanted && in.budget <= 0) ++s.starved;
    for (uint32_t i = 0; i < got; i++) phases[i] = q[i];
    const double us = 1e6 / (double)psx_perf_frequency();
    const double diag[9] = {(double)idle * us, (double)present * us, (double)pass * us, 2.0 * gi.cost_ema * us,
                            slack * us, in.frame_length * us, in.cost * us, in.budget * us, 0};
    s.plan_diag[0] = s.plans;
    s.plan_diag[1] = up()->frame_count();
    s.plan_diag[2] = s.starved;
    for (int i = 0; i < 8; i++) s.plan_diag[3 + i] = (uint64_t)(diag[i] > 0 ? diag[i] : 0);
    // 3 wanted and 2 planned are stored as 0x200000003.
    s.plan_diag[11] = (uint64_t)wanted | (uint64_t)got << 32;
    return got;
}

int gl_renderer_pass_note_cost(uint64_t ticks)
{
    gl_renderer_render_thread_sync("pass_note_cost");
    PassGenState& s = g_glpgen;
    if (s.cost_w != g_gli.w || s.cost_h != g_gli.h) {
        s_cost = RenderPassCost{};
        s.cost_w = g_gli.w;
        s.cost_h = g_gli.h;
    }
    // The last argument marks a pass during which textures were created, whose time is not
    // typical.
    render_pass_cost_add(&s_cost, (double)ticks, g_glpass.allocs != g_glpass.allocs_begin);
    // Taken and zeroed by the next plan, while pass_total keeps running.
    s.pass_accum += ticks;
    s.pass_total += ticks;
    return 0;
}

int gl_renderer_pass_service_presents(void)
{
    gl_renderer_render_thread_sync("pass_service_presents");
    const int code = gl_renderer_pass_unavailable();
    // Nonzero also while a transaction is open: its VRAM is in use, so nothing is presented.
    if (code || g_glpass.active) return code | g_glpass.active;
    double next = 0, period = 0, fstart = 0, fend = 0;
    if (!up()->interp_schedule_info(&next, &period, &fstart, &fend)) return 0;
    // Looks one guest frame beyond the end of the current one.
    const double horizon = fend + guest_period_ticks();
    double t = 0;
    while (up()->interp_schedule_due((double)psx_perf_counter(), horizon, &t)) {
        up()->latency_mark(2);
        const int shown = pass_gen_present(t);
        up()->latency_mark(3);
        // Leaves the loop before the consume, so a present that could not be served stays in the
        // schedule.
        if (!shown) break;
        up()->interp_schedule_consume();
        ++g_glpgen.early;
    }
    return 0;
}

void gl_renderer_pass_plan_diag(uint64_t out[12])
{
    if (out) memcpy(out, g_glpgen.plan_diag, sizeof g_glpgen.plan_diag);
}

int gl_renderer_pass_set_flip_shown(int shown)
{
    gl_renderer_render_thread_sync("pass_set_flip_shown");
    // Applies to generations opened from now on; each keeps the value it was opened with.
    g_glpgen.flip_shown = shown ? 1 : 0;
    return g_glpgen.flip_shown;
}

int gl_renderer_pass_image_textures(uint64_t* bytes)
{
    gl_renderer_render_thread_sync("pass_image_textures");
    const PassGenState& s = g_glpgen;
    int n = 0;
    uint64_t b = 0;
    for (int i = 0; i < kPassGenSlots; i++) {
        n += s.alloc_n[i];
        // Counts spare textures as well as those holding images: two of 1280 x 960 make 9830400
        // bytes.
        b += (uint64_t)s.alloc_n[i] * (uint64_t)s.alloc_w[i] * (uint64_t)s.alloc_h[i] * 4u;
    }
    if (bytes) *bytes = b;
    return n;
}

uint64_t gl_renderer_pass_diag(GlPassDiag* out)
{
    gl_renderer_render_thread_sync("pass_diag");
    const PassGenState& s = g_glpgen;
    // A null out is allowed; the rewarm count is returned either way.
    if (out) {
        *out = GlPassDiag{};
        out->promotions = s.promotions;
        out->presents = s.presents;
        out->blends = s.blends;
        out->expired = s.expired;
        out->unmatched = s.unmatched;
        out->early = s.early;
        out->cost_us = render_pass_cost_estimate(&s_cost) * 1e6 / (double)psx_perf_frequency();
        out->images = s.cur >= 0 ? s.gen[s.cur].count : 0;
        out->late = s.late;
        out->rewarms = s.rewarms;
    }
    return s.rewarms;
}

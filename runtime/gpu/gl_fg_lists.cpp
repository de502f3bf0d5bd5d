// Frame generation's recording side: the render thread copies each
// replayable record of a real frame into the current frame list and notes
// every triangle with its 3D sources; at a real frame boundary the list is
// closed against the displayed rectangle and the next one opened. Also the
// generation surface, the held real picture and its present, the trip that
// reports falling behind, and the plain copy between framebuffers.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "gpu/gl_api.h"
#include "gpu/gl_fg_internal.h"
#include "gpu/gl_present_draw.h"
#include "gpu/gl_programs.h"
#include "gpu/gl_rt_internal.h"
#include "gpu/gl_state.h"
#include "gpu/gl_wide.h"

namespace {

// Makes room for at least need elements by doubling, so a capacity of 256 asked for 257 becomes
// 512. On failure both the pointer and the capacity stay as they were, so the old contents remain
// usable. New elements are not initialised, and T must be a type realloc may move byte by byte.
template <typename T> bool grow(T** p, uint32_t* cap, uint32_t need, uint32_t first)
{
    if (need <= *cap) return true;
    uint32_t c = *cap ? *cap : first;
    while (c < need) {
        // Doubling a value with the top bit set would wrap to 0 in 32 bits and the loop would
        // never end.
        if (c > 0x7FFFFFFFu) return false;
        c *= 2;
    }
    T* q = static_cast<T*>(realloc(*p, (size_t)c * sizeof(T)));
    if (!q) return false;
    *p = q;
    *cap = c;
    return true;
}

// Decides what enters a list. A kind listed here must also be handled by the switch in fg_replay,
// whose default case dispatches the record unchanged.
bool replayed(int kind)
{
    switch (kind) {
    case RK_SEMI:
    case RK_MASK:
    case RK_TEX_WINDOW:
    case RK_MODULATION:
    case RK_PRECISE:
    case RK_PERSPECTIVE:
    case RK_FILL:
    case RK_FLAT_TRI:
    case RK_GOURAUD_TRI:
    case RK_TEX_TRI:
    case RK_SHADED_TEX_TRI:
    case RK_PROJECTED_TRI:
    case RK_FLAT_RECT:
    case RK_TEX_RECT:
    case RK_TEX_RECT_SCALED:
    case RK_LINE:
    case RK_SHADED_LINE:
    case RK_DRAW_AREA:
    case RK_DRAW_OFFSET:
    case RK_WIDE_VIEW:
    case RK_WIDE_TARGET:
    case RK_WIDE_TARGET_OFF:
    case RK_WIDE_CLEAR:
    case RK_WIDE_CLEAR_MARGINS:
    case RK_WIDE_ENV:
    case RK_DEPTH:
    case RK_DITHER: return true;
    default: return false;
    }
}


// where the three vertices sit in a triangle record's words, and the
// words its appearance is keyed by
struct TriLayout {
    // Indexes count 32-bit payload words, not bytes.
    int x[3], y[3];
    // The last entry must be the highest word index of the layout, because note_triangle checks
    // the payload size against it alone: RK_TEX_TRI ends at word 14 and so needs 60 bytes.
    int look[3];
};
bool tri_layout(int kind, TriLayout* t)
{
    switch (kind) {
    case RK_FLAT_TRI: *t = TriLayout{{0, 2, 4}, {1, 3, 5}, {6, 6, 6}}; return true;
    case RK_GOURAUD_TRI: *t = TriLayout{{0, 3, 6}, {1, 4, 7}, {2, 5, 8}}; return true;
    case RK_TEX_TRI: *t = TriLayout{{0, 4, 8}, {1, 5, 9}, {12, 13, 14}}; return true;
    case RK_SHADED_TEX_TRI: *t = TriLayout{{0, 5, 10}, {1, 6, 11}, {15, 16, 17}}; return true;
    default: return false;
    }
}

// The first draw whose area has its top-left corner inside a display buffer settles the buffer for
// the list; later calls return at once. If none matches, cur_buf stays -1 and fg_rotate closes the
// list with an empty rectangle.
void note_buffer(void)
{
    GlFg& g = g_fg;
    if (g.cur_buf >= 0) return;
    const GlDrawState& d = g_gld;
    for (int i = 0; i < g.nbuf; i++) {
        const FgRect& b = g.buf[i];
        if (d.area_x1 >= b.x && d.area_x1 < b.x + b.w && d.area_y1 >= b.y && d.area_y1 < b.y + b.h) {
            g.cur_buf = i;
            return;
        }
    }
}

// One drawn triangle at screen positions sx, sy with the words its
// appearance is keyed by; it takes the waiting 3D sources when they were
// made for these positions.
void note_raw(int kind, const float* sx, const float* sy, const uint32_t* look2, uint32_t index)
{
    GlFg& g = g_fg;
    // A lost triangle would leave a hole in the replay, so the list is marked partial and
    // fg_rotate makes it invalid.
    if (!grow(&g.raw, &g.raw_cap, g.nraw + 1, 256)) {
        g.partial = 1;
        return;
    }
    FgRaw& r = g.raw[g.nraw];
    r = FgRaw{};
    r.cmd = (int32_t)index;
    const uint32_t look[3] = {(uint32_t)kind, look2[0], look2[1]};
    r.seed = fg_hash(FG_HASH_BASIS, look, 3);
    // The waiting source is taken only if all three vertices lie within 1.5 pixels of the drawn
    // ones on both axes. Otherwise ids, positions and h keep the zeros set above.
    bool match = g.src_valid != 0;
    for (int v = 0; v < 3; v++) {
        r.sx[v] = sx[v];
        r.sy[v] = sy[v];
        if (match && (fabsf(g.src_sx[v] - r.sx[v]) > 1.5f || fabsf(g.src_sy[v] - r.sy[v]) > 1.5f)) match = false;
    }
    if (match) {
        g.src_triangles++;
        for (int v = 0; v < 3; v++) {
            r.src[v] = g.src_ids[v];
            // The source's fractional position replaces the drawn one: a vertex drawn at 100 with
            // a source at 100.6 is kept as 100.6.
            r.sx[v] = g.src_sx[v];
            r.sy[v] = g.src_sy[v];
            for (int c = 0; c < 3; c++) r.pos[v][c] = (float)g.src_xyz[3 * v + c];
            r.h[v] = (float)g.src_h[v];
        }
    }
    if (g.dz_valid)
        for (int v = 0; v < 3; v++) r.sz[v] = g.dz[v];
    const GlDrawState& d = g_gld;
    // The drawing area is copied now because later records may change it before fg_rotate tests it
    // against the displayed rectangle.
    r.box[0] = d.area_x1, r.box[1] = d.area_y1, r.box[2] = d.area_x2, r.box[3] = d.area_y2;
    // Source and depth serve one triangle only. They are dropped even when the match failed, so
    // they cannot attach to the next one.
    g.src_valid = 0;
    g.dz_valid = 0;
    g.nraw++;
}

void note_triangle(int kind, const uint8_t* p, uint32_t bytes, uint32_t index)
{
    TriLayout t;
    if (!tri_layout(kind, &t) || bytes < 4u * (uint32_t)(t.look[2] + 1)) return;
    float sx[3], sy[3];
    for (int v = 0; v < 3; v++) sx[v] = (float)fg_word(p, t.x[v]), sy[v] = (float)fg_word(p, t.y[v]);
    // Folds three words into two. The shift keeps equal words from cancelling: 5 and 5 give 5 ^ 10
    // = 15, where a plain xor would give 0.
    const uint32_t look[2] = {(uint32_t)fg_word(p, t.look[0]),
                              (uint32_t)fg_word(p, t.look[1]) ^ ((uint32_t)fg_word(p, t.look[2]) << 1)};
    note_raw(kind, sx, sy, look, index);
}

// A projected triangle sits at x / w, y / w; one with a vertex at or
// behind the eye has no screen position to place from.
void note_projected(const uint8_t* p, uint32_t bytes, uint32_t index)
{
    double v[kFgProjDoubles];
    if (bytes < kFgProjBytes) return;
    memcpy(v, p, sizeof v);
    float sx[3], sy[3];
    for (int k = 0; k < 3; k++) {
        const double w = v[8 * k + 2];
        // Written as a negated test so that NaN is refused too. The command stays in the list but
        // gets no primitive, so fg_replay skips it.
        if (!(w > 0)) return;
        sx[k] = (float)(v[8 * k] / w), sy[k] = (float)(v[8 * k + 1] / w);
        // A very small w can push the quotient beyond float range.
        if (!isfinite(sx[k]) || !isfinite(sy[k])) return;
    }
    // texture page with palette, and the blend, raw and perspective flags
    const uint32_t page = (uint32_t)fg_word(p, 48), cx = (uint32_t)fg_word(p, 49), cy = (uint32_t)fg_word(p, 50);
    // The 24 doubles fill words 0 to 47, so the plain words start at 48. Word 53 ends at byte 216,
    // which is kFgProjBytes.
    const uint32_t raw = (uint32_t)fg_word(p, 51), semi = (uint32_t)fg_word(p, 52), persp = (uint32_t)fg_word(p, 53);
    const uint32_t look[2] = {page ^ (cx << 9) ^ (cy << 16), raw ^ (semi << 1) ^ (persp << 4)};
    note_raw(RK_PROJECTED_TRI, sx, sy, look, index);
}

// Counters move only after both buffers have grown, so a failed append leaves the list as it was.
bool list_append(FgList& L, int kind, int flags, const uint8_t* p, uint32_t bytes)
{
    // Head plus payload rounded up to 8: a 28-byte payload takes 8 + 32 = 40 bytes. The padding is
    // never written, so readers must go by the byte count in the head.
    const size_t need = L.cmd_bytes + 8 + ((bytes + 7u) & ~7u);
    if (need > L.cmd_cap) {
        size_t c = L.cmd_cap ? L.cmd_cap : 65536;
        while (c < need) c *= 2;
        uint8_t* q = static_cast<uint8_t*>(realloc(L.cmd, c));
        if (!q) return false;
        L.cmd = q;
        L.cmd_cap = c;
    }
    if (!grow(&L.off, &L.off_cap, L.ncmd + 1, 1024)) return false;
    // Only four flag bits survive. fg_replay reads bit 0 as prim, bit 1 as tagged and bits 2 and 3
    // as backdrop.
    const uint32_t head[2] = {(uint32_t)(kind & 0xFFFF) | (uint32_t)(flags & 0xF) << 16, bytes};
    memcpy(L.cmd + L.cmd_bytes, head, 8);
    if (bytes) memcpy(L.cmd + L.cmd_bytes + 8, p, bytes);
    L.off[L.ncmd++] = (uint32_t)L.cmd_bytes;
    L.cmd_bytes = need;
    return true;
}

} // namespace

// Empties the current list but keeps its storage for reuse. It has to run before the frame's first
// record, since the snapshot taken here is the state the replay starts from.
void fg_list_open(void)
{
    GlFg& g = g_fg;
    FgList& L = g.l[g.cur];
    L.ncmd = 0;
    L.cmd_bytes = 0;
    fg_prims_reset(&L.prims);
    L.valid = 0;
    L.dx = L.dy = L.dw = L.dh = 0;
    L.wide = L.wide_w = L.wide_off = L.scale = 0;
    const GlDrawState& d = g_gld;
    L.snap = FgDrawSnap{d.tw_mask_x, d.tw_mask_y, d.tw_off_x, d.tw_off_y, d.mod_r, d.mod_g, d.mod_b, d.mod_raw,
                        d.semi_en, d.semi_mode, d.mask_set, d.mask_check, {d.area_x1, d.area_y1, d.area_x2, d.area_y2},
                        d.off_x, d.off_y, d.dither_bit, g_glw.cur != 0, g_glw.cur_base, g_glw.view_enabled,
                        g_glw.view_shift, g_glw.pad_left, g_glw.pad_right};
    g.nraw = 0;
    g.src_valid = 0;
    g.dz_valid = 0;
}

// The indexes newer and older still name their slots afterwards, so a reader has to check valid
// before using either list.
void fg_lists_restart(void)
{
    GlFg& g = g_fg;
    for (FgList& L : g.l) L.valid = 0;
    g.have_last = 0;
    g.cur_buf = -1;
    g.partial = 0;
    g.broken = 0;
    fg_list_open();
}

void fg_capture_record(int kind, int flags, const uint8_t* p, uint32_t bytes)
{
    GlFg& g = g_fg;
    if (kind == kFgSourceKind) {
        // The 84 bytes are 21 words: ids in 0 to 2, screen x and y pairs as floats in 3 to 8,
        // positions in 9 to 17 and h in 18 to 20. The record is held for the next triangle and
        // never stored in the list.
        if (bytes < kFgSourceBytes) return;
        g.src_valid = 1;
        for (int v = 0; v < 3; v++) {
            g.src_ids[v] = (uint32_t)fg_word(p, v);
            g.src_sx[v] = fg_fword(p, 3 + 2 * v);
            g.src_sy[v] = fg_fword(p, 4 + 2 * v);
            g.src_h[v] = fg_word(p, 18 + v);
        }
        for (int i = 0; i < 9; i++) g.src_xyz[i] = fg_word(p, 9 + i);
        return;
    }
    // Records run while drawing is set are not captured.
    if (!replayed(kind) || g.drawing) return;
    FgList& L = g.l[g.cur];
    // Read before the append raises ncmd; this index later ties the triangle to its command in
    // cmd_prim.
    const uint32_t index = L.ncmd;
    if (!list_append(L, kind, flags, p, bytes)) {
        g.partial = 1;
        return;
    }
    switch (kind) {
    case RK_DEPTH:
        // Word 0 is a flag and words 1 to 3 are the depths. A zero, negative or NaN depth makes
        // the whole triple invalid.
        g.dz_valid = bytes >= 16 && fg_word(p, 0) && fg_fword(p, 1) > 0 && fg_fword(p, 2) > 0 && fg_fword(p, 3) > 0;
        for (int v = 0; v < 3 && bytes >= 16; v++) g.dz[v] = fg_fword(p, 1 + v);
        break;
    case RK_FLAT_TRI:
    case RK_GOURAUD_TRI:
    case RK_TEX_TRI:
    case RK_SHADED_TEX_TRI:
        note_buffer();
        note_triangle(kind, p, bytes, index);
        break;
    case RK_PROJECTED_TRI:
        note_buffer();
        note_projected(p, bytes, index);
        break;
    case RK_FLAT_RECT:
    case RK_TEX_RECT:
    case RK_TEX_RECT_SCALED:
    // Rectangles and fills help settle the buffer but get no primitive, so the replay never moves
    // them.
    case RK_FILL: note_buffer(); break;
    default: break;
    }
}

// Triangles wait in raw until this point because the displayed rectangle is needed to filter them
// and to make their coordinates relative. The closed list becomes newer, the former newer becomes
// older, and a free slot is opened for recording.
void fg_rotate(void)
{
    GlFg& g = g_fg;
    FgList& L = g.l[g.cur];
    const FgRect R = g.cur_buf >= 0 && g.cur_buf < g.nbuf ? g.buf[g.cur_buf] : FgRect{0, 0, 0, 0};
    L.valid = 1;
    L.dx = R.x, L.dy = R.y, L.dw = R.w, L.dh = R.h;
    L.wide_w = g_glw.w, L.wide_off = g_glw.off;
    L.scale = g_glr.hr_scale;
    if (!grow(&L.cmd_prim, &L.cmd_prim_cap, L.ncmd ? L.ncmd : 1, 1024)) {
        L.valid = 0;
    } else {
        // An entry of -1 means no primitive; fg_replay does not draw a triangle whose entry is
        // still -1.
        for (uint32_t i = 0; i < L.ncmd; i++) L.cmd_prim[i] = -1;
        fg_prims_reset(&L.prims);
        for (uint32_t i = 0; i < g.nraw; i++) {
            const FgRaw& r = g.raw[i];
            // Drops triangles whose area misses the displayed rectangle. The box ends are
            // inclusive: with R at x 0 and width 320, an area from 320 to 639 fails 320 < 320 and
            // is dropped.
            if (!(r.box[2] >= R.x && r.box[0] < R.x + R.w && r.box[3] >= R.y && r.box[1] < R.y + R.h)) continue;
            // Relative areas let the same triangle hash alike in either buffer: rows 256 to 495
            // with R.y 256 and rows 0 to 239 with R.y 0 both become 0 to 239.
            const int32_t rel[4] = {r.box[0] - R.x, r.box[1] - R.y, r.box[2] - R.x, r.box[3] - R.y};
            FgPrim p{};
            p.id = (uint32_t)r.cmd;
            p.key = fg_hash(r.seed, reinterpret_cast<const uint32_t*>(rel), 4);
            // key mixes in the appearance seed, while view_key depends on the area alone, so
            // triangles drawn into the same area share it.
            p.view_key = fg_hash(FG_HASH_BASIS, reinterpret_cast<const uint32_t*>(rel), 4);
            for (int k = 0; k < 4; k++) p.area[k] = (float)rel[k];
            for (int v = 0; v < 3; v++) {
                p.src[v] = r.src[v];
                p.sx[v] = r.sx[v] - (float)R.x;
                p.sy[v] = r.sy[v] - (float)R.y;
                for (int c = 0; c < 3; c++) p.pos[v][c] = r.pos[v][c];
                p.h[v] = r.h[v];
                p.dz[v] = r.sz[v];
            }
            if (!fg_prims_add(&L.prims, &p)) {
                L.valid = 0;
                break;
            }
            if ((uint32_t)r.cmd < L.ncmd) L.cmd_prim[r.cmd] = (int32_t)(L.prims.length - 1);
        }
    }
    // The flag belongs to the list being closed, so it is cleared here for the next one.
    if (g.partial) {
        g.partial = 0;
        L.valid = 0;
    }
    g.older = g.newer;
    g.newer = g.cur;
    // Finds a slot that is neither newer nor older and, on request, not used by the pending pair.
    // Without the pair at most two of the four slots are excluded, so a search always succeeds;
    // with it all four can be taken and the result is -1.
    auto free_of = [&](bool with_pending) {
        for (int i = 0; i < kFgLists; i++) {
            if (i == g.newer || i == g.older) continue;
            if (with_pending && (i == g.pa || i == g.pb)) continue;
            return i;
        }
        return -1;
    };
    int next = g.pending ? free_of(true) : free_of(false);
    if (next < 0) {
        // the interval still uses the only free lists: it is cut short
        if (g.n >= g.k) g.flushed++;
        g.pending = 0;
        // The held picture is shown before its sequence is abandoned, so the real frame is not
        // lost.
        if (g.real_kept) fg_present_real();
        next = free_of(false);
    }
    g.cur = next;
    fg_list_open();
}

void fg_surface_warm(unsigned fbo)
{
    gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
    // glClear obeys the scissor and the stencil and depth masks, so these are opened first to
    // reach the whole surface. Framebuffer 0 is left bound.
    gl.Disable(GL_SCISSOR_TEST);
    gl.StencilMask(255);
    gl.DepthMask(GL_TRUE);
    gl.ClearColor(0, 0, 0, 0);
    gl.ClearStencil(0);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.Flush();
    // The estimator must be set up before fg_cost_cold touches it.
    fg_cost_ensure();
    fg_cost_cold(&g_fg.cost, 2);
}

namespace {

void free_target(unsigned* tex, unsigned* rb, unsigned* fbo)
{
    if (*fbo) gl.DeleteFramebuffers(1, fbo);
    if (*tex) gl.DeleteTextures(1, tex);
    if (*rb) gl.DeleteRenderbuffers(1, rb);
    *fbo = *tex = *rb = 0;
}

// colour with depth and stencil, warmed; false (nothing left) on failure
bool alloc_target(unsigned* tex, unsigned* rb, unsigned* fbo, int w, int h)
{
    free_target(tex, rb, fbo);
    // Drains old errors so that the check below speaks only for this allocation.
    while (gl.GetError() != GL_NO_ERROR) {
    }
    make_rgba8_texture(tex, w, h);
    gl.GenRenderbuffers(1, rb);
    gl.BindRenderbuffer(GL_RENDERBUFFER, *rb);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    const bool ok = gl.GetError() == GL_NO_ERROR && make_fbo(fbo, *tex, *rb);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        free_target(tex, rb, fbo);
        return false;
    }
    fg_surface_warm(*fbo);
    return true;
}

} // namespace

void fg_free_surfaces(void)
{
    GlFg& g = g_fg;
    free_target(&g.hr_tex, &g.hr_rb, &g.hr_fbo);
    free_target(&g.w_tex, &g.w_rb, &g.w_fbo);
    if (g.real_fbo) gl.DeleteFramebuffers(1, &g.real_fbo);
    if (g.real_tex) gl.DeleteTextures(1, &g.real_tex);
    g.real_fbo = g.real_tex = 0;
    // Zeroed sizes and scales no longer match any request, so the next use builds the surfaces
    // anew.
    g.hr_S = g.w_S = g.w_w = g.real_w = g.real_h = 0;
    g.real_kept = 0;
    // the query objects stay with the context; what they measured is
    // not wanted any more
    g.qt = g.qh;
    rp_free();
}

// Rebuilds a surface only when its scale, or the wide canvas width, has changed. At scale 2 the
// internal one is 2048 by 1024.
int fg_surfaces_ensure(int wide)
{
    GlFg& g = g_fg;
    const int S = g_glr.hr_alloc > 0 ? g_glr.hr_alloc : 1;
    if (!g.hr_fbo || g.hr_S != S) {
        // Cleared before the attempt, so a failed allocation does not leave a scale that claims a
        // surface.
        g.hr_S = 0;
        if (!alloc_target(&g.hr_tex, &g.hr_rb, &g.hr_fbo, 1024 * S, 512 * S)) return 0;
        g.hr_S = S;
    }
    if (!wide) return 1;
    const int WS = g_glr.out_scale > 0 ? g_glr.out_scale : 1, W = g_glw.w;
    if (W < 1) return 0;
    if (!g.w_fbo || g.w_S != WS || g.w_w != W) {
        g.w_S = g.w_w = 0;
        if (!alloc_target(&g.w_tex, &g.w_rb, &g.w_fbo, W * WS, 512 * WS)) return 0;
        g.w_S = WS, g.w_w = W;
    }
    return 1;
}

void fg_blit2(unsigned read_fbo, unsigned draw_fbo, int sx, int sy, int tx, int ty, int w, int h)
{
    // The scissor box would also clip a blit.
    gl.Disable(GL_SCISSOR_TEST);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, read_fbo);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, draw_fbo);
    gl.BlitFramebuffer(sx, sy, sx + w, sy + h, tx, ty, tx + w, ty + h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
}

// Returns 0 whenever no copy was made, which tells the swap path to swap as usual. The copy has to
// come before any swap, after which the back buffer's contents are undefined.
int fg_capture_window(void)
{
    GlFg& g = g_fg;
    if (!g.capture_real) return 0;
    int W = 0, H = 0;
    gl_present_window_size(&W, &H);
    if (W < 1 || H < 1) return 0;
    if (!grow_rgba8_target(&g.real_tex, &g.real_fbo, &g.real_w, &g.real_h, W, H)) return 0;
    // the kept size is the window's, whatever the target grew to
    g.real_w = W, g.real_h = H;
    fg_blit2(0, g.real_fbo, 0, 0, 0, 0, W, H);
    g.real_kept = 1;
    return 1;
}

void fg_present_real(void)
{
    GlFg& g = g_fg;
    g.real_kept = 0;
    int W = 0, H = 0;
    gl_present_window_size(&W, &H);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.Disable(GL_SCISSOR_TEST);
    // After a resize the held picture no longer covers the window exactly, so the window is
    // blackened first. The picture is then copied at its old size, without scaling.
    if (W != g.real_w || H != g.real_h) {
        gl.Viewport(0, 0, W, H);
        gl.ClearColor(0, 0, 0, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT);
    }
    fg_blit2(g.real_fbo, 0, 0, 0, 0, 0, g.real_w, g.real_h);
    gl_present_swap_window();
    g.real_presents.fetch_add(1);
    g.due = fg_next_due(g.due, g_fg_env.now_ns(), g.step_ns);
}

void fg_breaker_setup(void)
{
    GlFg& g = g_fg;
    // brk_init holds reproject + 1, so 0 means never set up and a change of method sets the
    // breaker up again with that method's limits.
    if (g.brk_init == g.reproject + 1) return;
    if (g.reproject) fg_breaker_init(&g.brk, 0.1, 1.0, 1.0);
    else fg_breaker_init(&g.brk, 0.5, 8.0, 2.0);
    g.brk_init = g.reproject + 1;
}

void fg_ceiling_ensure(void)
{
    if (g_fg.ceil_init) return;
    fg_ceiling_init(&g_fg.ceil, 15, 2.0);
    g_fg.ceil_init = 1;
}

void fg_cost_ensure(void)
{
    if (g_fg.cost_init) return;
    fg_cost_init(&g_fg.cost, 2.0, 16.0);
    g_fg.cost_init = 1;
}

void fg_trip(const char* reason)
{
    GlFg& g = g_fg;
    fg_breaker_setup();
    // Only the first letter of the reason is looked at; every other reason, null included, counts
    // in trip_bp.
    if (reason && reason[0] == 'g') g.trip_late++;
    else g.trip_bp++;
    const double now = (double)g_fg_env.now_ns() * 1e-9;
    fg_breaker_trip(&g.brk, now, reason);
    fg_ceiling_ensure();
    // Outside a pending sequence n may no longer apply, so the last count is charged instead.
    fg_ceiling_trip(&g.ceil, g.pending ? g.n : g.last_n, now);
}

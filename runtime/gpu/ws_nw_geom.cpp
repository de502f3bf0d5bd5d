// Native-wide geometry: the widths derived from the per-side extra, the
// HUD shift by +-E, the stretch of full-screen backdrop quads, the radial
// mask enlargement, the console's size rule with its native-wide
// exception and the projected drawing of textured polygons through the
// OpenGL back end. Everything is derived per call from the configuration,
// the display registers and the current packet.
#include <math.h>

#include "core/diag_sink.h"
#include "core/render_pass.h"
#include "devices/gte/gte_precision.h"
#include "devices/pgxp/pgxp.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_internal.h"
#include "gpu/gpu_render.h"
#include "gpu/gpu_ws_state.h"
#include "gpu/gr_neighbours.h"
#include "gpu/ws_internal.h"
#include "gpu/ws_nw.h"
#include "gpu/ws_tags.h"
#include "psx_memory.h"

namespace ws {

namespace {

// Switches owned by this unit and cleared by nw_reset. The packet range of the left HUD is not
// among them: it sits in ws_nw_left_hud_packet_lo and _hi, which nw_reset leaves as they are.
struct NwSettings {
    int32_t hud_corners, hud_tag_rects, backdrop;
};
NwSettings s_nw;

// Marks a packet with no known address in guest memory. Test for it before masking, because the
// mask would turn it into 0x1FFFFFFF, which looks like an ordinary address.
constexpr uint32_t kNoSource = 0xFFFFFFFFu;

uint32_t source() { return gpu::fifo.gp0_cmd_source_addr; }
// Mode 2 is native-wide. The mode alone is not enough: a native scene or one shown at 4:3 must
// keep its geometry.
bool nw_scene() { return ws_mode == 2 && scene_wide(); }

bool in_left_hud_range(uint32_t P) {
    const uint32_t lo = ws_nw_left_hud_packet_lo, hi = ws_nw_left_hud_packet_hi;
    // The range is half open, and equal or reversed bounds make it empty, so two zeros switch the
    // rule off.
    if (P == kNoSource || lo >= hi) return false;
    const uint32_t p = P & 0x1FFFFFFFu;
    return p >= lo && p < hi;
}

int32_t view_shift() {
    WsView v{};
    ws_view_current(&v);
    return v.shift;
}

// The projected-triangle entries of the OpenGL back end, when it runs and
// can draw them now.
const RenderBackend* projective_backend() {
    if (gr_backend() != GR_BACKEND_OPENGL) return nullptr;
    const RenderBackend* gl = gl_backend_get();
    // Both entries are optional in a back end, so the pointers are tested before the support query
    // is called through one of them.
    if (!gl || !gl->draw_projected_triangle || !gl->projective_supported || !gl->projective_supported())
        return nullptr;
    return gl;
}

// GP0 commands 0x20 to 0x3F are polygons and bit 2 marks texture: 0x2C passes, while the flat quad
// 0x28 does not.
bool textured_polygon(uint32_t cmd) { return cmd >= 0x20 && cmd <= 0x3F && (cmd & 0x04); }

}  // namespace

void nw_reset() { s_nw = NwSettings{}; }

}  // namespace ws

using namespace ws;

extern "C" {

int gpu_ws_set_nw_hud_corners(int on) { return s_nw.hud_corners = on != 0; }
int gpu_ws_set_nw_hud_tag_rects(int on) { return s_nw.hud_tag_rects = on != 0; }
void gpu_ws_set_nw_left_hud_packet_range(uint32_t lo, uint32_t hi) {
    ws_nw_left_hud_packet_lo = lo & 0x1FFFFFFFu;
    ws_nw_left_hud_packet_hi = hi & 0x1FFFFFFFu;
}
int gpu_ws_set_nw_backdrop(int on) { return s_nw.backdrop = on != 0; }

int32_t gpu_ws_configured_x_reveal(void) { return ws_nw_configured_offset(); }

int32_t ws_nw_extra(void) { return nw_scene() ? 2 * ws_nw_configured_offset() : 0; }

// In a split screen the width is that of one view with its own two margins, so a half of 160 with
// e = 26 gives 212. With no layout or no extra it falls through to the full display width.
int32_t ws_nw_present_width(void) {
    if (ws_local_viewport_cfg && ws_mode == 2) {
        int32_t half = 0, e = 0;
        if (ws_local_viewport_layout(nullptr, &half, nullptr, &e) && half + 2 * e > half) return half + 2 * e;
    }
    return ws_disp_w() + (nw_scene() ? 2 * ws_nw_configured_offset() : 0);
}

// Returns the distance to move an element with left edge x and width w: 0, or E to one side. The
// rules are tried in order of authority: the packet's role, then an explicit anchor, then the
// element's position on screen. The caller adds the result; nothing is changed here.
int32_t ws_nw_hud_shift(int32_t x, int32_t w) {
    if (ws_mode != 2) return 0;
    const uint32_t P = source();
    const WsPrimitiveRole* r = ws_current_role();
    if (g_bg2d_host_size && P != kNoSource && r && r->wide) return 0;
    const bool role_side = r && r->hud_side;
    int32_t side = 0, projected = 0;
    const bool anchored = !role_side && ws_explicit_hud_anchor_ex(&side, &projected);
    // an element no rule can move costs no scene test (the common case)
    if (!role_side && !anchored && !in_left_hud_range(P) && !s_nw.hud_corners) return 0;
    if (!scene_wide()) return 0;
    const int32_t E = ws_nw_configured_offset();
    if (E <= 0) return 0;
    // The view's own shift is taken off only for elements with a role side: E = 53, side 1 and a
    // view shift of 10 give 43.
    if (role_side) return E * r->hud_side - view_shift();
    if (anchored) {
        // The current offset decides whether an anchored element moves, the configured one decides
        // how far. Side 0 is the centre and stays put.
        if (ws_nw_offset() < 1) return 0;
        return side < 0 ? -E : side > 0 ? E : 0;
    }
    // Once an anchor address is configured, tagged primitives are left out of the position rule
    // unless hud_tag_rects lets them in.
    if (g_cfg.anchor_addr && !s_nw.hud_tag_rects && psx_ws_prim_is_tagged()) return 0;
    const int64_t X0 = ws_disp_x(), W = ws_disp_w();
    // Six times the element's centre, measured from the left edge, so thirds can be compared
    // without division. With W = 320, x = 16 and w = 64 give 288, below 640, and the element goes
    // left; x = 280 and w = 24 give 1752, above 1280, and it goes right. A centre exactly on a
    // third does not move.
    const int64_t e = 6 * (int64_t)x + 3 * (int64_t)w - 6 * X0;
    return e < 2 * W ? -E : e > 4 * W ? E : 0;
}

void ws_nw_hud_shift_vertices(int32_t* xs, int n) {
    if (!xs || n < 1) return;
    int32_t side = 0, projected = 0;
    // An explicit anchor is handled first and ends the function, so the anchor address test below
    // cannot block it.
    if (ws_mode == 2 && ws_explicit_hud_anchor_ex(&side, &projected) && scene_wide()) {
        const int32_t e = ws_nw_offset();
        if (e < 1 || side == 0) return;
        for (int i = 0; i < n; ++i) xs[i] += side < 0 ? -e : e;
        return;
    }
    if (g_cfg.anchor_addr) return;
    int32_t lo = xs[0], hi = xs[0];
    for (int i = 1; i < n; ++i) lo = xs[i] < lo ? xs[i] : lo, hi = xs[i] > hi ? xs[i] : hi;
    // The polygon's bounding box stands in for a rectangle, which gives all vertices one common
    // shift and keeps the shape intact.
    const int32_t shift = ws_nw_hud_shift(lo, hi - lo);
    if (shift)
        for (int i = 0; i < n; ++i) xs[i] += shift;
}

void ws_nw_backdrop_stretch_quad(int32_t* xs, int32_t* ys) {
    if (!s_nw.backdrop || !nw_scene()) return;
    int32_t side = 0, projected = 0;
    if (ws_explicit_hud_anchor_ex(&side, &projected)) return;
    const int32_t E = ws_nw_offset();
    if (E < 1) return;
    const int32_t X0 = ws_disp_x(), W = ws_disp_w();
    if (W < 1) return;
    int32_t x0 = xs[0], x1 = xs[0], y0 = ys[0], y1 = ys[0];
    for (int i = 1; i < 4; ++i) {
        x0 = xs[i] < x0 ? xs[i] : x0, x1 = xs[i] > x1 ? xs[i] : x1;
        y0 = ys[i] < y0 ? ys[i] : y0, y1 = ys[i] > y1 ? ys[i] : y1;
    }
    // Only a quad that reaches within 24 pixels of both side edges and is at least 64 lines high
    // counts as a backdrop.
    if (x0 > X0 + 24 || x1 < X0 + W - 24 || y1 - y0 <= 63) return;
    for (int i = 0; i < 4; ++i) {
        // Each vertex must also lie within 24 pixels of a side of the box on both axes, that is
        // near a corner. A strongly skewed or rotated quad fails here and is not stretched.
        const bool side_x = xs[i] - x0 <= 24 || x1 - xs[i] <= 24;
        const bool side_y = ys[i] - y0 <= 24 || y1 - ys[i] <= 24;
        if (!side_x || !side_y) return;
    }
    const int64_t c = X0 + W / 2, U = (int64_t)W + 2 * E;
    // Scales x about the centre by (W + 2 * E) / W and leaves y alone. For W = 320 and E = 53, x =
    // 0 becomes -53 and x = 320 becomes 373, the edges of the wide picture.
    for (int i = 0; i < 4; ++i) xs[i] = (int32_t)(c + div_round(U * (xs[i] - c), W));
}

// Returns 1 when the packet carries a radial mask tag, whether or not its vertices were changed,
// and 0 when it is not such a mask. Both axes grow by the same factor, so a round mask stays
// round.
int ws_nw_radial_mask_transform(int32_t* xs, int32_t* ys) {
    if (!nw_scene() || ws_x_margin() <= 0 || source() == kNoSource) return 0;
    const WsPacketTagEx* tag = ws_radial_mask_tag();
    if (!tag) return 0;
    const int32_t W = ws_disp_w();
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    const int32_t Hv = d.visible_height ? d.visible_height : 240;
    const double s = tag->scale;
    // An unusable size or scale leaves the vertices alone but still returns 1. The limits also
    // keep infinities and NaN away from llround.
    if (W < 1 || Hv < 0 || !isfinite(s) || s < 1.0 || s > 64.0) return 1;
    const double cx = W / 2.0, cy = Hv / 2.0;
    for (int i = 0; i < 4; ++i) {
        // With W = 320 and a scale of 1.5, x = 0 becomes -80 and x = 320 becomes 400.
        xs[i] = (int32_t)llround((xs[i] - cx) * s + cx);
        ys[i] = (int32_t)llround((ys[i] - cy) * s + cy);
    }
    return 1;
}

int ws_keep_oversized_triangle(const int32_t* xs, const int32_t* ys, int i, int j) {
    // Vertex 1 belongs to both halves of a quad, so the pairs 0, 2 and 2, 3 name the two
    // triangles.
    const int idx[3] = {i, 1, j};
    if (!gpu_ws_native_wide_projection_correction(nullptr) || !nw_scene() || ws_nw_offset() < 1 ||
        gr_backend() != GR_BACKEND_OPENGL || source() == kNoSource)
        return 0;
    const uint32_t cmd = gpu::fifo.gp0_cmd_buf[0] >> 24;
    // Words per vertex: the position, plus one for texture and one for a colour of its own. For
    // 0x3C that is 3, which puts vertex 2 at word 7; for 0x2C it is 2, and vertex 2 is at word 5.
    const uint32_t stride = 1 + ((cmd & 0x04) ? 1 : 0) + ((cmd & 0x10) ? 1 : 0);
    for (int k : idx) {
        const uint32_t word_index = 1 + (uint32_t)k * stride;
        const uint32_t word = gpu::fifo.gp0_cmd_buf[word_index];
        int32_t px = 0, py = 0;
        uint16_t z = 0;
        if (!gte_precision_load_word(source() + 4 * word_index, word, &px, &py, &z)) return 0;
        // the decoded position against the precise one (16.16)
        if (py >> 16 != ys[k] || ys[k] == -1024 || ys[k] == 1023) return 0;
        if (px <= -4096 * 65536 || px >= 4096 * 65536) return 0;
        const int32_t fx = px >> 16;
        // A clamped x is accepted, unlike y, but only if the precise value really lies at or past
        // that limit. An x between the limits must equal the whole part of the precise one.
        if (xs[k] == -1024) {
            if (!(px < -1023 * 65536)) return 0;
        } else if (xs[k] == 1023) {
            if (!(px >= 1023 * 65536)) return 0;
        } else if (fx != xs[k]) {
            return 0;
        }
    }
    return 1;
}

// Returns 1 when the polygon was drawn here and 0 when the caller must draw it the usual way. Each
// refusal comes before GPU state is touched, so a return of 0 has no side effects on the texture
// page.
int native_wide_projective_draw(void) {
    const uint32_t* buf = gpu::fifo.gp0_cmd_buf;
    const uint32_t cmd = buf[0] >> 24;
    if (!textured_polygon(cmd)) return 0;
    const RenderBackend* gl = projective_backend();
    if (!gl) return 0;
    const bool pass = gpu_render_projective_enabled() != 0;
    // When the render pass draws projectively, each textured polygon with projection data
    // qualifies. Otherwise the native-wide conditions must hold, and the polygon must turn out to
    // need it in the loop below.
    if (!pass) {
        if (!pgxp_projection_tracking() || !gpu_ws_native_wide_projection_correction(nullptr) || !nw_scene() ||
            ws_nw_offset() < 1)
            return 0;
    }
    const uint32_t P = source();
    if (P == kNoSource) return 0;
    const bool shaded = (cmd & 0x10) != 0, quad = (cmd & 0x08) != 0;
    const int n = quad ? 4 : 3;
    double v[4][8];
    float proj[4][4];
    bool needed = pass;
    for (int k = 0; k < n; ++k) {
        const uint32_t vi = shaded ? 1 + 3 * (uint32_t)k : 1 + 2 * (uint32_t)k;
        // One vertex without a matching projection record rejects the whole polygon; mixing
        // projected and plain vertices would distort it.
        if (!pgxp_load_projection(P + 4 * vi, buf[vi], proj[k])) return 0;
        int32_t x, y;
        gpu::parse_vertex(buf[vi], &x, &y);
        // A vertex on a clamping limit, or with w below the record's fourth value, means the
        // integer positions cannot be relied on.
        if (proj[k][2] < proj[k][3] || x == -1024 || x == 1023 || y == -1024 || y == 1023) needed = true;
        const double w = proj[k][2];
        const uint32_t colour = shaded ? buf[vi - 1] : buf[0];
        const uint32_t uv = buf[vi + 1];
        // Coordinates are still multiplied by w, so the drawing offset must be as well. With X =
        // 100, w = 2 and an offset of 160 the sum is 420, and dividing by w gives 210, which is 50
        // + 160.
        v[k][0] = gpu::draw_offset_x * w + proj[k][0];
        v[k][1] = gpu::draw_offset_y * w + proj[k][1];
        v[k][2] = w;
        v[k][3] = (double)(uv & 0xFF);
        v[k][4] = (double)((uv >> 8) & 0xFF);
        v[k][5] = (double)(colour & 0xFF) / 255.0;
        v[k][6] = (double)((colour >> 8) & 0xFF) / 255.0;
        v[k][7] = (double)((colour >> 16) & 0xFF) / 255.0;
    }
    if (!needed) return 0;
    // The page sits in the upper half of the second vertex's texture word, which is word 5 when
    // each vertex has a colour and word 4 when not. The palette is in word 2 either way.
    const uint32_t page = buf[shaded ? 5 : 4] >> 16, clut = buf[2] >> 16;
    // A textured polygon also sets the current texture page on the console, and later primitives
    // without a page of their own use it. Since the normal path is skipped, that has to happen
    // here.
    gpu::texpage_x = (int32_t)(page & 0xF);
    gpu::texpage_y = (int32_t)((page >> 4) & 1);
    gpu::semi_transparency = (int32_t)((page >> 5) & 3);
    gpu::texpage_colors = (int32_t)((page >> 7) & 3);
    // Palette x counts in steps of 16 pixels: a value of 0x7812 gives x = 288 and y = 480.
    const int clut_x = (int)(clut & 0x3F) * 16, clut_y = (int)((clut >> 6) & 0x1FF);
    // -1 tells the back end to draw opaque; 0 to 3 select the blend mode.
    const int raw = (int)(cmd & 1), semi = (cmd & 2) ? (int)((page >> 5) & 3) : -1;
    const int perspective = pass ? 1 : gpu::s_texture_correction_enabled != 0;
    double tri[24];
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 8; ++c) tri[8 * k + c] = v[k][c];
    gl->draw_projected_triangle(tri, (int)(page & 0x1FF), clut_x, clut_y, raw, semi, perspective);
    // The second half uses vertices 1, 2 and 3, the console's own split of a quad.
    if (quad) {
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 8; ++c) tri[8 * k + c] = v[k + 1][c];
        gl->draw_projected_triangle(tri, (int)(page & 0x1FF), clut_x, clut_y, raw, semi, perspective);
    }
    return 1;
}

int gpu_ws_precise_nclip_enabled(void) { return g_cfg.precise_nclip && ws_x_margin() > 0; }

}  // extern "C"

// The reprojection method of frame generation: the newer real picture is
// warped to the in-between time with the fitted camera motion instead of
// replaying the frame. The newer frame's recorded triangles are drawn into
// a depth-and-identity map at twice the native size (warpable surfaces
// with their depth, far background, and what must stay: rectangles, HUD,
// geometry the camera does not place); a grid of one cell per native
// pixel is then moved through that map by each view's transform, and a
// resolve pass puts the unwarped picture back where the map says it must
// stay. The map is built once per real frame and reused by every
// in-between frame of the interval. When the older picture is kept too,
// its triangles get a map of their own and both pictures are warped: the
// one nearer in time first, marking in the stencil what it covered, then
// the other only where the first left nothing, so the farther picture
// fills what the nearer one cannot place (what a moving object hid).
// Objects that move on their own are held out of the warp for the replay
// to draw, and a HUD element that moves shows the older picture at its
// place for the replay to draw it over.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "config/psx_switches.h"
#include "gpu/fg_hud.h"
#include "gpu/gl_api.h"
#include "gpu/gl_fg_internal.h"
#include "gpu/gl_programs.h"
#include "gpu/gl_rt_internal.h"
#include "gpu/gl_state.h"
#include "gpu/gl_wide.h"

GlRp g_rp;

namespace {

const char* kZVs = "#version 330\n"
                   "layout(location = 0) in vec4 a;\n"
                   "layout(location = 1) in float av;\n"
                   "uniform vec2 u_size;\n"
                   "out float v_iz;\n"
                   "flat out vec2 v_id;\n"
                   "void main() {\n"
                   "  float d = a.z > 0.0 ? clamp((1.0 / a.z) / 262144.0, 0.0, 0.99999) : 0.0;\n"
                   "  gl_Position = vec4(a.x / u_size.x * 2.0 - 1.0, a.y / u_size.y * 2.0 - 1.0, d * 2.0 - 1.0, 1.0);\n"
                   "  v_iz = a.z;\n"
                   "  v_id = vec2(a.w, av);\n"
                   "}\n";
const char* kZFs = "#version 330\n"
                   "in float v_iz;\n"
                   "flat in vec2 v_id;\n"
                   "out vec4 o;\n"
                   "void main() { o = vec4(v_iz, v_id.x, v_id.y, 1.0); }\n";

const char* kWarpVs =
    "#version 330\n"
    "uniform sampler2D u_z;\n"
    "uniform vec2 u_zsize;\n"
    "uniform float u_zs;\n"
    "uniform vec2 u_size;\n"
    "uniform vec2 u_ox;\n"
    "uniform vec4 u_view[4];\n"
    "uniform vec4 u_M[12];\n"
    "uniform float u_dbias;\n"
    "out vec2 v_src;\n"
    "flat out int v_bad;\n"
    "vec3 warp(vec2 q, float iz, int view) {\n"
    "  float Z = 1.0 / iz;\n"
    "  vec4 vp = u_view[view];\n"
    "  vec3 P = vec3((q.x - u_ox.x - vp.x) * Z / vp.z, (q.y - vp.y) * Z / vp.z, Z);\n"
    "  vec3 R = vec3(dot(u_M[3 * view].xyz, P) + u_M[3 * view].w, dot(u_M[3 * view + 1].xyz, P) + u_M[3 * view + 1].w,\n"
    "                dot(u_M[3 * view + 2].xyz, P) + u_M[3 * view + 2].w);\n"
    "  R.z = max(R.z, max(16.0, 0.25 * Z));\n"
    "  return vec3(vp.z * R.x / R.z + vp.x + u_ox.x, vp.z * R.y / R.z + vp.y, R.z);\n"
    "}\n"
    "void main() {\n"
    "  int cw = int(u_size.x);\n"
    "  int cell = gl_VertexID / 6, k = gl_VertexID - cell * 6;\n"
    "  ivec2 c = ivec2(cell - (cell / cw) * cw, cell / cw);\n"
    "  ivec2 offs[6] = ivec2[6](ivec2(0, 0), ivec2(1, 0), ivec2(0, 1), ivec2(1, 0), ivec2(1, 1), ivec2(0, 1));\n"
    "  ivec2 g = c + offs[k];\n"
    "  bool bad = false;\n"
    "  vec3 w[4];\n"
    "  int view0 = 0;\n"
    "  for (int i = 0; i < 4; i++) {\n"
    "    ivec2 q = c + ivec2(i & 1, i >> 1);\n"
    "    ivec2 zt = clamp(ivec2(vec2(q) * u_zs), ivec2(0), ivec2(u_zsize) - 1);\n"
    "    vec4 z = texelFetch(u_z, zt, 0);\n"
    "    int id = int(z.y + 0.5), view = clamp(int(z.z + 0.5), 0, 3);\n"
    "    if ((id != 1 && id != 4) || z.x <= 0.0) bad = true;\n"
    "    if (i == 0) view0 = view; else if (view != view0) bad = true;\n"
    "    w[i] = bad ? vec3(vec2(q), 1.0) : warp(vec2(q), z.x, view);\n"
    "  }\n"
    "  if (!bad && (distance(w[0].xy, w[1].xy) > 1.5 || distance(w[2].xy, w[3].xy) > 1.5 ||\n"
    "               distance(w[0].xy, w[2].xy) > 1.5 || distance(w[1].xy, w[3].xy) > 1.5)) bad = true;\n"
    "  int idx = (g.x - c.x) + 2 * (g.y - c.y);\n"
    "  vec2 pos = bad ? vec2(g) : w[idx].xy;\n"
    "  float depth = bad ? 1.0 : clamp(w[idx].z * (1.0 + u_dbias) / 262144.0, 0.0, 0.99999);\n"
    "  gl_Position = vec4(pos / u_size * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);\n"
    "  v_src = vec2(g);\n"
    "  v_bad = bad ? 1 : 0;\n"
    "}\n";
const char* kWarpFs = "#version 330\n"
                      "uniform sampler2D u_src;\n"
                      "uniform vec2 u_srcorg;\n"
                      "uniform float u_S;\n"
                      "uniform int u_dbg;\n"
                      "in vec2 v_src;\n"
                      "flat in int v_bad;\n"
                      "out vec4 o;\n"
                      "void main() {\n"
                      "  if (v_bad != 0) discard;\n"
                      "  vec2 p = (u_srcorg + v_src) * u_S;\n"
                      "  ivec2 t = clamp(ivec2(p), ivec2(0), textureSize(u_src, 0) - 1);\n"
                      "  o = u_dbg == 1 ? vec4(fract(v_src * 0.125), 0.0, 1.0) : texelFetch(u_src, t, 0);\n"
                      "}\n";

const char* kResolveVs = "#version 330\n"
                         "void main() {\n"
                         "  vec2 p = vec2((gl_VertexID & 1) * 4 - 1, (gl_VertexID & 2) * 2 - 1);\n"
                         "  gl_Position = vec4(p, 0.0, 1.0);\n"
                         "}\n";
const char* kResolveFs = "#version 330\n"
                         "uniform sampler2D u_src;\n"
                         "uniform sampler2D u_prev;\n"
                         "uniform int u_has_prev;\n"
                         "uniform sampler2D u_z;\n"
                         "uniform vec2 u_zsize;\n"
                         "uniform vec2 u_org;\n"
                         "uniform float u_S;\n"
                         "uniform int u_dbg;\n"
                         "out vec4 o;\n"
                         "void main() {\n"
                         "  vec2 f = gl_FragCoord.xy - u_org;\n"
                         "  vec2 p = f / u_S;\n"
                         "  vec4 z = texelFetch(u_z, clamp(ivec2(p * 2.0), ivec2(0), ivec2(u_zsize) - 1), 0);\n"
                         "  int id = int(z.y + 0.5);\n"
                         "  if (u_dbg == 2) {\n"
                         "    o = vec4(id != 1 ? 1.0 : 0.0, id == 2 ? 1.0 : 0.0, id == 3 ? 1.0 : id == 0 ? 0.5 : 0.0, 1.0);\n"
                         "    return;\n"
                         "  }\n"
                         "  if (id != 0 && id != 3) discard;\n"
                         "  ivec2 t = clamp(ivec2(f), ivec2(0), textureSize(u_src, 0) - 1);\n"
                         "  o = id == 3 && u_has_prev != 0 ? texelFetch(u_prev, t, 0) : texelFetch(u_src, t, 0);\n"
                         "}\n";

struct ZVert {
    float x, y, iz, id, view;
};
static_assert(sizeof(ZVert) == 20, "z-map vertex layout");

// Positions come relative to the 4:3 picture; on a wide canvas they land
// the side margin further right.
bool push(ZVert v)
{
    GlRp& r = g_rp;
    v.x += 2.0f * (float)r.xoff;
    if (r.nv == r.cap) {
        const uint32_t c = r.cap ? r.cap * 2 : 65536;
        void* q = realloc(r.v, (size_t)c * sizeof(ZVert));
        if (!q) return false;
        r.v = q;
        r.cap = c;
    }
    static_cast<ZVert*>(r.v)[r.nv++] = v;
    return true;
}

bool push_quad(float x0, float y0, float x1, float y1)
{
    return push({x0, y0, 0, 0, 0}) && push({x1, y0, 0, 0, 0}) && push({x0, y1, 0, 0, 0}) &&
           push({x1, y0, 0, 0, 0}) && push({x1, y1, 0, 0, 0}) && push({x0, y1, 0, 0, 0});
}


// The stencil bit the two-map warp marks with; the renderer's own bits
// (mask, post-effect marks) sit at the bottom and are left as they are.
constexpr GLuint kCoveredBit = 0x80;

void free_zmap(GlRpZMap& z)
{
    if (z.fbo) gl.DeleteFramebuffers(1, &z.fbo);
    if (z.tex) gl.DeleteTextures(1, &z.tex);
    if (z.rb) gl.DeleteRenderbuffers(1, &z.rb);
    z = GlRpZMap{};
}

bool ensure_zmap(GlRpZMap& z, int w, int h)
{
    if (z.fbo && z.w == w && z.h == h) return true;
    free_zmap(z);
    while (gl.GetError() != GL_NO_ERROR) {
    }
    gl.GenTextures(1, &z.tex);
    gl.BindTexture(GL_TEXTURE_2D, z.tex);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, w, h, 0, GL_RGBA, GL_FLOAT, nullptr);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.GenRenderbuffers(1, &z.rb);
    gl.BindRenderbuffer(GL_RENDERBUFFER, z.rb);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    const bool ok = gl.GetError() == GL_NO_ERROR && make_fbo(&z.fbo, z.tex, z.rb);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        free_zmap(z);
        return false;
    }
    z.w = w, z.h = h;
    fg_cost_ensure();
    fg_cost_cold(&g_fg.cost, 3);
    return true;
}

bool is_tri(int kind) { return (kind >= RK_FLAT_TRI && kind <= RK_SHADED_TEX_TRI) || kind == RK_PROJECTED_TRI; }

// The moving HUD elements of the newer list against the older one.
bool mark_hud(int newer, int older)
{
    GlRp& r = g_rp;
    const FgList &N = g_fg.l[newer], &O = g_fg.l[older];
    const uint32_t n = N.prims.length;
    if (n > r.needle_cap) {
        void* q = realloc(r.needle, n);
        if (!q) return false;
        r.needle = static_cast<uint8_t*>(q);
        r.needle_cap = n;
    }
    if (n) memset(r.needle, 0, n);
    if (n && O.valid) fg_hud_match(&N.prims, &O.prims, 24.0f, r.needle);
    r.needle_n = n;
    r.needle_li = newer;
    return true;
}

bool hud_marked(uint32_t i) { return g_rp.needle && i < g_rp.needle_n && g_rp.needle[i]; }

// The median of view depth over screen depth where both are known: the
// view depth of geometry that has only its screen depth.
double pz_scale(const FgList& L)
{
    GlRp& r = g_rp;
    const uint64_t most = 3 * (uint64_t)L.prims.length;
    if (most > r.pzr_cap) {
        if (most > 0x3FFFFFFFu) return 1.0;
        void* q = realloc(r.pzr, most * sizeof(float));
        if (!q) return 1.0;
        r.pzr = static_cast<float*>(q);
        r.pzr_cap = (uint32_t)most;
    }
    uint32_t n = 0;
    for (uint32_t i = 0; i < L.prims.length; i++) {
        const FgPrim& p = L.prims.prims[i];
        for (int v = 0; v < 3; v++)
            if (p.src[v] && p.pos[v][2] >= 1 && p.dz[v] >= 1) r.pzr[n++] = p.pos[v][2] / p.dz[v];
    }
    if (n <= 15) return 1.0;
    std::nth_element(r.pzr, r.pzr + n / 2, r.pzr + n);
    return r.pzr[n / 2];
}

// The fitted view a primitive without 3D sources belongs to by its draw
// area, when that view can be warped.
bool screen_view(const FgPrim& p, const float* area_of_view, float A, int* view)
{
    const FgCamFit& f = g_fg.fit;
    for (uint32_t v = 0; v < f.views && v < FG_MAX_VIEWS; v++)
        if (f.view[v].ok && (int32_t)p.view_key == f.view[v].key && area_of_view[v] > 0 &&
            area_of_view[v] >= 0.15f * A) {
            *view = (int)v;
            return true;
        }
    return false;
}

// A frame's rectangles as id-0 quads and its triangles as three vertices
// each, in drawing order (positions at twice the native size); `classify`
// gives a triangle its id, inverse depths and view.
template <class Classify>
bool push_frame(const FgList& L, Classify classify)
{
    g_rp.nv = 0;
    for (uint32_t i = 0; i < L.ncmd; i++) {
        const uint8_t* rec = L.cmd + L.off[i];
        uint32_t head[2];
        memcpy(head, rec, 8);
        const int kind = (int)(head[0] & 0xFFFF);
        const uint8_t* p = rec + 8;
        if (kind == RK_FLAT_RECT || kind == RK_TEX_RECT || kind == RK_TEX_RECT_SCALED) {
            const float x = (float)(fg_word(p, 0) - L.dx), y = (float)(fg_word(p, 1) - L.dy);
            const float w = (float)fg_word(p, 2), h = (float)fg_word(p, 3);
            if (!push_quad(2 * x, 2 * y, 2 * (x + w), 2 * (y + h))) return false;
            continue;
        }
        if (!is_tri(kind)) continue;
        const int32_t pi = L.cmd_prim[i];
        if (pi < 0 || (uint32_t)pi >= L.prims.length) continue;
        const FgPrim& pr = L.prims.prims[pi];
        float id = 0, iz[3] = {0, 0, 0};
        int vw = 0;
        classify((uint32_t)pi, pr, id, iz, vw);
        for (int v = 0; v < 3; v++)
            if (!push({2 * pr.sx[v], 2 * pr.sy[v], iz[v], id, (float)vw})) return false;
    }
    return true;
}

// The newer frame's triangles and rectangles into the vertex list.
bool build_vertices(const FgList& L, const float* area_of_view, float A)
{
    GlFg& g = g_fg;
    const FgCamFit& f = g.fit;
    return push_frame(L, [&](uint32_t pi, const FgPrim& pr, float& id, float* iz, int& vw) {
        const FgVertexPlace* vp = g.verts + 3 * pi;
        int view = -1;
        bool cam = true;
        // object vertices that keep still are warped like the scene
        const bool car = rp_is_car(L, pi) != 0;
        for (int v = 0; v < 3; v++) {
            const bool follows = vp[v].kind == FG_PLACE_CAMERA || (vp[v].kind == FG_PLACE_OBJECT && !car);
            if (!follows || pr.pos[v][2] < 1 || vp[v].view < 0 || vp[v].view > 3) cam = false;
            else if (view < 0) view = vp[v].view;
            else if (vp[v].view != view) cam = false;
        }
        if (cam && f.view[view].ok && area_of_view[view] >= 0.15f * A) {
            id = 1, vw = view;
            for (int v = 0; v < 3; v++) iz[v] = 1.0f / pr.pos[v][2];
        } else if (pr.src[0] || pr.src[1] || pr.src[2]) {
            int own = -1;
            for (int v = 0; v < 3 && own < 0; v++)
                if (vp[v].view >= 0 && vp[v].view <= 3) own = vp[v].view;
            const float x0 = fminf(pr.sx[0], fminf(pr.sx[1], pr.sx[2])), x1 = fmaxf(pr.sx[0], fmaxf(pr.sx[1], pr.sx[2]));
            const float y0 = fminf(pr.sy[0], fminf(pr.sy[1], pr.sy[2])), y1 = fmaxf(pr.sy[0], fmaxf(pr.sy[1], pr.sy[2]));
            if (own >= 0 && area_of_view[own] >= 0.15f * A && (x1 - x0 > 96 || y1 - y0 > 64) && f.view[own].ok) {
                id = 4, vw = own;
                iz[0] = iz[1] = iz[2] = 1e-6f;
            } else {
                id = 2;
            }
        } else if (pr.dz[0] >= 1 && pr.dz[1] >= 1 && pr.dz[2] >= 1 && screen_view(pr, area_of_view, A, &vw)) {
            // screen depth only: its view depth through the frame's ratio
            id = 1;
            for (int v = 0; v < 3; v++) iz[v] = (float)(1.0 / (pr.dz[v] * g_rp.pz_scale));
        } else if (hud_marked(pi)) {
            id = 3;
        }
    });
}

// What is small in a frame stays where the newer picture has it: small
// rectangles, geometry of small views and small screen-space triangles of
// either frame (not a moving HUD element of the newer one, which the
// replay draws again).
bool push_small(const FgList& L, bool newer, float A)
{
    const FgCamFit& f = g_fg.fit;
    for (uint32_t i = 0; i < L.ncmd; i++) {
        const uint8_t* rec = L.cmd + L.off[i];
        uint32_t head[2];
        memcpy(head, rec, 8);
        const int kind = (int)(head[0] & 0xFFFF);
        const uint8_t* p = rec + 8;
        if (kind == RK_FLAT_RECT || kind == RK_TEX_RECT || kind == RK_TEX_RECT_SCALED) {
            const float x = (float)(fg_word(p, 0) - L.dx), y = (float)(fg_word(p, 1) - L.dy);
            const float w = (float)fg_word(p, 2), h = (float)fg_word(p, 3);
            if (w <= 160 && h <= 120 && !push_quad(2 * x, 2 * y, 2 * (x + w), 2 * (y + h))) return false;
            continue;
        }
        if (!is_tri(kind) || !f.views) continue;
        const int32_t pi = L.cmd_prim[i];
        if (pi < 0 || (uint32_t)pi >= L.prims.length) continue;
        const FgPrim& pr = L.prims.prims[pi];
        const float bw = pr.area[2] - pr.area[0] + 1, bh = pr.area[3] - pr.area[1] + 1;
        const bool small_view = bw > 0 && bh > 0 && bw * bh < 0.15f * A;
        bool keep;
        if (pr.src[0] || pr.src[1] || pr.src[2]) {
            keep = small_view;
        } else {
            const float x0 = fminf(pr.sx[0], fminf(pr.sx[1], pr.sx[2])), x1 = fmaxf(pr.sx[0], fmaxf(pr.sx[1], pr.sx[2]));
            const float y0 = fminf(pr.sy[0], fminf(pr.sy[1], pr.sy[2])), y1 = fmaxf(pr.sy[0], fmaxf(pr.sy[1], pr.sy[2]));
            keep = small_view || (x1 - x0 <= 160 && y1 - y0 <= 120 && !(newer && hud_marked((uint32_t)pi)));
        }
        if (!keep) continue;
        for (int v = 0; v < 3; v++)
            if (!push({2 * pr.sx[v], 2 * pr.sy[v], 0, 0, 0})) return false;
    }
    return true;
}

void draw_zmap(const GlRp& r, const GlRpZMap& z)
{
    gl.BindFramebuffer(GL_FRAMEBUFFER, z.fbo);
    gl.Viewport(0, 0, z.w, z.h);
    gl.Disable(GL_SCISSOR_TEST);
    gl.ClearColor(0, 0, 0, 0);
    gl.DepthMask(GL_TRUE);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.Enable(GL_DEPTH_TEST);
    gl.UseProgram(r.zprog);
    gl.Uniform2f(r.z_usize, (float)z.w, (float)z.h);
    gl.BindVertexArray(r.zvao);
    gl.BindBuffer(GL_ARRAY_BUFFER, r.zvbo);
    gl.BufferData(GL_ARRAY_BUFFER, (GLsizeiptr)r.nv * 20, r.v, GL_STREAM_DRAW);
    const ZVert* v = static_cast<const ZVert*>(r.v);
    // runs of triangles: surfaces test and write depth, the rest only
    // overwrite the id
    uint32_t at = 0;
    while (at < r.nv) {
        const bool surf = v[at].id == 1 || v[at].id == 4;
        uint32_t end = at + 3;
        while (end < r.nv && (v[end].id == 1 || v[end].id == 4) == surf) end += 3;
        gl.DepthFunc(surf ? GL_LESS : GL_ALWAYS);
        gl.DepthMask(surf ? GL_TRUE : GL_FALSE);
        gl.DrawArrays(GL_TRIANGLES, (GLint)at, (GLsizei)(end - at));
        at = end;
    }
    gl.DepthMask(GL_TRUE);
    gl.DepthFunc(GL_LESS);
    gl.Disable(GL_DEPTH_TEST);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.BindVertexArray(0);
    gl.UseProgram(0);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool vm_less(const GlRpVertexId& a, const GlRpVertexId& b)
{
    return a.id != b.id ? a.id < b.id : a.kind != b.kind ? a.kind < b.kind : a.view < b.view;
}

// The newer frame's source vertices by id with how the fit placed them:
// the older frame's triangles share their ids.
bool build_vertex_ids(const FgList& N)
{
    GlRp& r = g_rp;
    const GlFg& g = g_fg;
    const uint64_t most = 3 * (uint64_t)N.prims.length;
    if (most > r.vm_cap) {
        if (most > 0x3FFFFFFFu) return false;
        void* q = realloc(r.vm, most * sizeof(GlRpVertexId));
        if (!q) return false;
        r.vm = static_cast<GlRpVertexId*>(q);
        r.vm_cap = (uint32_t)most;
    }
    uint32_t n = 0;
    for (uint32_t i = 0; i < N.prims.length && 3 * (uint64_t)i + 2 < g.verts_cap; i++)
        for (int v = 0; v < 3; v++)
            if (const uint32_t id = N.prims.prims[i].src[v]) {
                const FgVertexPlace& p = g.verts[3 * i + v];
                r.vm[n++] = {id, p.kind, p.view};
            }
    std::sort(r.vm, r.vm + n, vm_less);
    r.vm_n = n;
    return true;
}

const GlRpVertexId* vertex_id(uint32_t id)
{
    const GlRp& r = g_rp;
    const GlRpVertexId* begin = r.vm;
    const GlRpVertexId* end = r.vm + r.vm_n;
    const GlRpVertexId* e =
        std::lower_bound(begin, end, id, [](const GlRpVertexId& a, uint32_t b) { return a.id < b; });
    return e != end && e->id == id ? e : nullptr;
}

// The older frame's triangles and rectangles into the vertex list: its
// surfaces where the newer frame's fit places the same vertices by the
// camera, what moves on its own held out (s2: its view over screen depth).
bool build_older_vertices(const FgList& L, const float* area_of_view, float A, double s2)
{
    const FgCamFit& f = g_fg.fit;
    return push_frame(L, [&](uint32_t, const FgPrim& pr, float& id, float* iz, int& vw) {
        if (!pr.src[0] && !pr.src[1] && !pr.src[2]) {
            if (pr.dz[0] >= 1 && pr.dz[1] >= 1 && pr.dz[2] >= 1 && screen_view(pr, area_of_view, A, &vw)) {
                id = 1;
                for (int v = 0; v < 3; v++) iz[v] = (float)(1.0 / (pr.dz[v] * s2));
            }
        } else {
            bool held = false, agree = true;
            int view = -1;
            for (int v = 0; v < 3 && !held; v++) {
                if (!pr.src[v] || pr.pos[v][2] < 1) {
                    agree = false;
                    continue;
                }
                const GlRpVertexId* e = vertex_id(pr.src[v]);
                if (e && e->kind == FG_PLACE_OBJECT) {
                    held = true;
                    break;
                }
                int own = -1;
                if (e) own = e->view;
                else if (!screen_view(pr, area_of_view, A, &own)) own = -1;
                if (own < 0 || own > 3) agree = false;
                else if (view < 0) view = own;
                else if (own != view) agree = false;
            }
            if (held) {
                const float x0 = fminf(pr.sx[0], fminf(pr.sx[1], pr.sx[2])), x1 = fmaxf(pr.sx[0], fmaxf(pr.sx[1], pr.sx[2]));
                const float y0 = fminf(pr.sy[0], fminf(pr.sy[1], pr.sy[2])), y1 = fmaxf(pr.sy[0], fmaxf(pr.sy[1], pr.sy[2]));
                id = 2;
                if ((x1 - x0 > 96 || y1 - y0 > 64) && screen_view(pr, area_of_view, A, &vw)) {
                    id = 4;
                    iz[0] = iz[1] = iz[2] = 1e-6f;
                }
            } else if (agree && view >= 0 && f.view[view].ok && area_of_view[view] > 0 &&
                       area_of_view[view] >= 0.15f * A) {
                id = 1, vw = view;
                for (int v = 0; v < 3; v++) iz[v] = 1.0f / pr.pos[v][2];
            }
        }
    });
}

// One warp of a map and its picture through the transforms M (the
// program and the shared uniforms set).
void warp_draw(const GlRp& r, unsigned ztex, unsigned picture, const float* M, int w, int h)
{
    gl.ActiveTexture(GL_TEXTURE1);
    gl.BindTexture(GL_TEXTURE_2D, ztex);
    gl.ActiveTexture(GL_TEXTURE2);
    gl.BindTexture(GL_TEXTURE_2D, picture);
    gl.Uniform4fv(r.wu[6], 12, M);
    gl.DrawArrays(GL_TRIANGLES, 0, 6 * w * h);
}

// The stencil state the two-map warp changes, put back afterwards.
struct StencilSaved {
    GLint mask, func, ref, vmask, fail, zfail, zpass;
};
StencilSaved stencil_save()
{
    StencilSaved s{};
    gl.GetIntegerv(GL_STENCIL_WRITEMASK, &s.mask);
    gl.GetIntegerv(GL_STENCIL_FUNC, &s.func);
    gl.GetIntegerv(GL_STENCIL_REF, &s.ref);
    gl.GetIntegerv(GL_STENCIL_VALUE_MASK, &s.vmask);
    gl.GetIntegerv(GL_STENCIL_FAIL, &s.fail);
    gl.GetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &s.zfail);
    gl.GetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &s.zpass);
    return s;
}
void stencil_restore(const StencilSaved& s)
{
    gl.StencilMask((GLuint)s.mask);
    gl.StencilFunc((GLenum)s.func, s.ref, (GLuint)s.vmask);
    gl.StencilOp((GLenum)s.fail, (GLenum)s.zfail, (GLenum)s.zpass);
}

} // namespace

int rp_is_car(const FgList& L, uint32_t i)
{
    const GlFg& g = g_fg;
    if (!g.verts || i >= L.prims.length || 3 * (uint64_t)i + 2 >= g.verts_cap) return 0;
    const FgPrim& p = L.prims.prims[i];
    const FgVertexPlace* vp = g.verts + 3 * i;
    bool away = false;
    for (int v = 0; v < 3; v++) {
        if (vp[v].kind != FG_PLACE_OBJECT || vp[v].view < 0 || vp[v].view >= FG_MAX_VIEWS) return 0;
        float m[9], c[3];
        if (!fg_view_affine(&g.fit, vp[v].view, 0.0, m, c)) return 0;
        const float* P = p.pos[v];
        const float q[3] = {m[0] * P[0] + m[1] * P[1] + m[2] * P[2] + c[0], m[3] * P[0] + m[4] * P[1] + m[5] * P[2] + c[1],
                            m[6] * P[0] + m[7] * P[1] + m[8] * P[2] + c[2]};
        const float dx = q[0] - vp[v].old_x, dy = q[1] - vp[v].old_y, dz = q[2] - vp[v].old_z;
        if (sqrtf(dx * dx + dy * dy + dz * dz) > (fabsf(P[2]) + 1.0f) * 0.04f) away = true;
    }
    return away ? 1 : 0;
}

int rp_resources(void)
{
    GlRp& r = g_rp;
    if (r.ready) return 1;
    if (r.failed || !gl.Uniform4fv) {
        g_fg.reproject = 0;
        return 0;
    }
    r.zprog = build_program(kZVs, kZFs);
    r.wprog = build_program(kWarpVs, kWarpFs);
    r.rprog = build_program(kResolveVs, kResolveFs);
    if (!r.zprog || !r.wprog || !r.rprog) {
        r.failed = 1;
        g_fg.reproject = 0;
        return 0;
    }
    r.z_usize = gl.GetUniformLocation(r.zprog, "u_size");
    const char* wn[] = {"u_z", "u_zsize", "u_zs", "u_size", "u_ox", "u_view", "u_M", "u_dbias", "u_src", "u_srcorg",
                        "u_S", "u_dbg"};
    for (int i = 0; i < 12; i++) r.wu[i] = gl.GetUniformLocation(r.wprog, wn[i]);
    const char* rn[] = {"u_src", "u_z", "u_zsize", "u_org", "u_S", "u_dbg", "u_prev", "u_has_prev"};
    for (int i = 0; i < 8; i++) r.ru[i] = gl.GetUniformLocation(r.rprog, rn[i]);
    gl.GenVertexArrays(1, &r.zvao);
    gl.GenBuffers(1, &r.zvbo);
    gl.BindVertexArray(r.zvao);
    gl.BindBuffer(GL_ARRAY_BUFFER, r.zvbo);
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 20, nullptr);
    gl.EnableVertexAttribArray(1);
    gl.VertexAttribPointer(1, 1, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(16));
    gl.BindVertexArray(0);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.GenVertexArrays(1, &r.evao);
    r.dbg = (int)psx_switch(PSX_SW_RP_DEBUG);
    r.noprev = psx_switch(PSX_SW_RP_NOPREV) != 0;
    r.zm[0].key = r.zm[1].key = -1;
    r.ready = 1;
    fg_cost_ensure();
    fg_cost_cold(&g_fg.cost, 4);
    return 1;
}

void rp_free(void)
{
    GlRp& r = g_rp;
    if (r.zprog) gl.DeleteProgram(r.zprog);
    if (r.wprog) gl.DeleteProgram(r.wprog);
    if (r.rprog) gl.DeleteProgram(r.rprog);
    if (r.zvao) gl.DeleteVertexArrays(1, &r.zvao);
    if (r.evao) gl.DeleteVertexArrays(1, &r.evao);
    if (r.zvbo) gl.DeleteBuffers(1, &r.zvbo);
    free_zmap(r.zm[0]);
    free_zmap(r.zm[1]);
    for (int s = 0; s < 2; s++) {
        if (r.ls_fbo[s]) gl.DeleteFramebuffers(1, &r.ls_fbo[s]);
        if (r.ls_tex[s]) gl.DeleteTextures(1, &r.ls_tex[s]);
    }
    free(r.v);
    free(r.needle);
    free(r.pzr);
    free(r.vm);
    r = GlRp{};
}

void rp_snapshot(int li)
{
    GlRp& r = g_rp;
    const FgList& L = g_fg.l[li];
    // a frame shown from a native-wide surface is kept whole, side strips
    // included, at that surface's scale
    int ws = -1;
    if (L.wide && g_glw.w > 0)
        for (int i = 0; i < kGlWideSlots; i++)
            if (g_glw.slot[i].fbo && g_glw.slot[i].base == L.dx) ws = i;
    const int S = ws >= 0 ? g_glw.slot[ws].as : g_glr.hr_alloc > 0 ? g_glr.hr_alloc : 1;
    const int y0 = L.dy < 0 ? 0 : L.dy, y1 = L.dy + L.dh > 512 ? 512 : L.dy + L.dh;
    const int w = (ws >= 0 ? g_glw.w : L.dw) * S, h = (y1 - y0) * S;
    if (w <= 0 || h <= 0 || S < 1 || !g_glr.raster_ok) return;
    const int s = r.ls_new ^ 1;
    r.ls_li[s] = -1;
    if (!grow_rgba8_target(&r.ls_tex[s], &r.ls_fbo[s], &r.ls_w[s], &r.ls_h[s], w, h)) return;
    if (ws >= 0) {
        // the centre as the present showed it
        const unsigned fbo = g_glw.slot[ws].fbo;
        wide_blit_center(fbo, L.dx);
        fg_blit2(fbo, r.ls_fbo[s], 0, y0 * S, 0, 0, w, h);
    } else {
        fg_blit2(g_glr.hr_fbo, r.ls_fbo[s], L.dx * S, y0 * S, 0, 0, w, h);
    }
    r.ls_S[s] = S;
    r.ls_li[s] = li;
    r.ls_sw[s] = w, r.ls_sh[s] = h;
    r.ls_new = s;
}

int fg_reproject(int newer, int older, double t, unsigned target, int x, int y, int w, int h, int xoff, int S)
{
    GlFg& g = g_fg;
    GlRp& r = g_rp;
    const FgList& N = g.l[newer];
    int slot = -1, prev = -1;
    for (int s = 0; s < 2; s++) {
        const bool fits = r.ls_S[s] == S && r.ls_sw[s] == w * S && r.ls_sh[s] == h * S;
        if (fits && r.ls_li[s] == newer) slot = s;
        else if (fits && older >= 0 && r.ls_li[s] == older) prev = s;
    }
    const uint64_t t0 = g_fg_env.now_ns();
    if (slot < 0 || !r.ready || w < 1 || h < 1 || !g.verts) {
        g.reproject_fallback++;
        return 0;
    }
    r.xoff = xoff;
    // 1. per-view camera parameters
    double sum[4][3] = {};
    int cnt[4] = {};
    for (uint32_t i = 0; i < N.prims.length; i++)
        for (int v = 0; v < 3; v++) {
            const FgVertexPlace& p = g.verts[3 * i + v];
            const FgPrim& pr = N.prims.prims[i];
            if (p.kind != FG_PLACE_CAMERA || p.view < 0 || p.view > 3 || pr.pos[v][2] < 1 || pr.h[v] <= 0) continue;
            const double Z = pr.pos[v][2], H = pr.h[v];
            sum[p.view][0] += pr.sx[v] - pr.pos[v][0] * H / Z;
            sum[p.view][1] += pr.sy[v] - pr.pos[v][1] * H / Z;
            sum[p.view][2] += H;
            cnt[p.view]++;
        }
    // M: each view's transform from the newer frame to t; M2 from the older
    float view[16], M[48], M2[48];
    float area[4] = {};
    float A = 0;
    for (int v = 0; v < 4; v++) {
        if (cnt[v]) {
            view[4 * v] = (float)(sum[v][0] / cnt[v]), view[4 * v + 1] = (float)(sum[v][1] / cnt[v]);
            view[4 * v + 2] = (float)(sum[v][2] / cnt[v]), view[4 * v + 3] = 1;
        } else {
            view[4 * v] = view[4 * v + 1] = 0, view[4 * v + 2] = 1, view[4 * v + 3] = 0;
        }
        float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, c[3] = {0, 0, 0};
        float m2[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, c2[3] = {0, 0, 0};
        if ((uint32_t)v < g.fit.views) {
            const float* a = g.fit.view[v].area;
            area[v] = (a[2] - a[0] + 1) * (a[3] - a[1] + 1);
            if (area[v] > A) A = area[v];
            if (!fg_view_affine(&g.fit, v, t, m, c)) {
                static const float kId[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
                memcpy(m, kId, sizeof m);
                c[0] = c[1] = c[2] = 0;
            }
            if (!fg_view_affine_older(&g.fit, v, t, m2, c2)) {
                static const float kId[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
                memcpy(m2, kId, sizeof m2);
                c2[0] = c2[1] = c2[2] = 0;
            }
        }
        if (!cnt[v]) area[v] = 0;
        for (int row = 0; row < 3; row++) {
            M[12 * v + 4 * row] = m[3 * row], M[12 * v + 4 * row + 1] = m[3 * row + 1];
            M[12 * v + 4 * row + 2] = m[3 * row + 2], M[12 * v + 4 * row + 3] = c[row];
            M2[12 * v + 4 * row] = m2[3 * row], M2[12 * v + 4 * row + 1] = m2[3 * row + 1];
            M2[12 * v + 4 * row + 2] = m2[3 * row + 2], M2[12 * v + 4 * row + 3] = c2[row];
        }
    }
    // 3. underneath, the real picture nearer in time: what the warp cannot
    // place shows it
    const int under = prev >= 0 && t < 0.5 ? prev : slot;
    fg_blit2(r.ls_fbo[under], target, 0, 0, x * S, y * S, w * S, h * S);
    // 4.-8. the z-map, once per newer frame, flip and width
    const int64_t key = (((int64_t)newer + 4 * (int64_t)g.flips) * 1024 + w) * 1024 + xoff;
    GlRpZMap &z1 = r.zm[0], &z2 = r.zm[1];
    bool built = false;
    if (key != z1.key || z1.w != 2 * w || z1.h != 2 * h) {
        r.pz_scale = pz_scale(N);
        const bool with_older = older >= 0 && g.l[older].valid;
        z1.key = -1;
        if (!ensure_zmap(z1, 2 * w, 2 * h) || !mark_hud(newer, older) || !build_vertices(N, area, A) ||
            !push_small(N, true, A) || (with_older && !push_small(g.l[older], false, A))) {
            g.reproject_fallback++;
            return 0;
        }
        draw_zmap(r, z1);
        z1.key = key;
        r.zn = r.nv;
        r.builds++;
        built = true;
    }
    // 9. the older frame's map, when its picture is kept and lies where
    // the newer one does; without it only the newer picture is warped
    bool both = false;
    if (t < 0.999 && prev >= 0 && older >= 0 && g.l[older].valid && g.l[older].wide_off == N.wide_off) {
        const int64_t key2 = (int64_t)older + 8 * key + 1;
        if (key2 == z2.key && z2.w == 2 * w && z2.h == 2 * h) {
            both = true;
        } else {
            z2.key = -1;
            if (build_vertex_ids(N) && ensure_zmap(z2, 2 * w, 2 * h) &&
                build_older_vertices(g.l[older], area, A, pz_scale(g.l[older]))) {
                draw_zmap(r, z2);
                z2.key = key2;
                r.builds2++;
                built = both = true;
            }
        }
    }
    if (built) r.t_z = (double)(g_fg_env.now_ns() - t0) * 1e-6;
    const uint64_t t1 = g_fg_env.now_ns();
    // 10. warp
    gl.BindFramebuffer(GL_FRAMEBUFFER, target);
    gl.Viewport(x * S, y * S, w * S, h * S);
    gl.Enable(GL_SCISSOR_TEST);
    gl.Scissor(x * S, y * S, w * S, h * S);
    gl.Disable(GL_BLEND);
    gl.Disable(GL_STENCIL_TEST);
    gl.DepthMask(GL_TRUE);
    gl.Clear(GL_DEPTH_BUFFER_BIT);
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_LESS);
    gl.UseProgram(r.wprog);
    gl.Uniform1i(r.wu[0], 1);
    gl.Uniform2f(r.wu[1], (float)(2 * w), (float)(2 * h));
    gl.Uniform1f(r.wu[2], 2.0f);
    gl.Uniform2f(r.wu[3], (float)w, (float)h);
    gl.Uniform2f(r.wu[4], (float)xoff, 0.0f);
    gl.Uniform4fv(r.wu[5], 4, view);
    gl.Uniform1f(r.wu[7], 0.0f);
    gl.Uniform1i(r.wu[8], 2);
    gl.Uniform2f(r.wu[9], 0.0f, 0.0f);
    gl.Uniform1f(r.wu[10], (float)S);
    gl.Uniform1i(r.wu[11], r.dbg);
    gl.BindVertexArray(r.evao);
    if (!both) {
        warp_draw(r, z1.tex, r.ls_tex[slot], M, w, h);
    } else if (t > 0.001) {
        // the picture nearer in time first; the other fills only what the
        // first left uncovered
        const bool older_first = t < 0.5;
        const StencilSaved st = stencil_save();
        gl.Enable(GL_STENCIL_TEST);
        gl.StencilMask(kCoveredBit);
        gl.ClearStencil(0);
        gl.Clear(GL_STENCIL_BUFFER_BIT);
        gl.StencilFunc(GL_ALWAYS, (GLint)kCoveredBit, kCoveredBit);
        gl.StencilOp(GL_KEEP, GL_REPLACE, GL_REPLACE);
        if (older_first) warp_draw(r, z2.tex, r.ls_tex[prev], M2, w, h);
        else warp_draw(r, z1.tex, r.ls_tex[slot], M, w, h);
        gl.Clear(GL_DEPTH_BUFFER_BIT);
        gl.StencilFunc(GL_EQUAL, 0, kCoveredBit);
        gl.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        if (older_first) warp_draw(r, z1.tex, r.ls_tex[slot], M, w, h);
        else warp_draw(r, z2.tex, r.ls_tex[prev], M2, w, h);
        // the mark goes; the renderer's bits were never written
        gl.Clear(GL_STENCIL_BUFFER_BIT);
        stencil_restore(st);
        gl.Disable(GL_STENCIL_TEST);
    }
    gl.Disable(GL_DEPTH_TEST);
    // 12. resolve: what must not move comes from the unwarped picture, by
    // the map of the picture nearer in time
    const bool by_older = both && t < 0.5;
    gl.ActiveTexture(GL_TEXTURE1);
    gl.BindTexture(GL_TEXTURE_2D, by_older ? z2.tex : z1.tex);
    gl.ActiveTexture(GL_TEXTURE2);
    gl.BindTexture(GL_TEXTURE_2D, by_older ? r.ls_tex[prev] : r.ls_tex[slot]);
    gl.UseProgram(r.rprog);
    gl.Uniform1i(r.ru[0], 2);
    gl.Uniform1i(r.ru[1], 1);
    gl.Uniform2f(r.ru[2], (float)(2 * w), (float)(2 * h));
    gl.Uniform2f(r.ru[3], (float)(x * S), (float)(y * S));
    gl.Uniform1f(r.ru[4], (float)S);
    gl.Uniform1i(r.ru[5], r.dbg);
    // a moving HUD element's place shows what the older picture has there
    // (the replay draws the element on top)
    gl.ActiveTexture(GL_TEXTURE3);
    gl.BindTexture(GL_TEXTURE_2D, prev >= 0 ? r.ls_tex[prev] : r.ls_tex[slot]);
    gl.Uniform1i(r.ru[6], 3);
    gl.Uniform1i(r.ru[7], prev >= 0 && !r.noprev && !by_older ? 1 : 0);
    gl.DrawArrays(GL_TRIANGLES, 0, 3);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    // 13. restore
    gl.BindVertexArray(0);
    gl.UseProgram(0);
    gl.ActiveTexture(GL_TEXTURE2);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.ActiveTexture(GL_TEXTURE1);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.Disable(GL_SCISSOR_TEST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    r.frames++;
    if (both) r.older_frames++;
    r.t_w = (double)(g_fg_env.now_ns() - t1) * 1e-6;
    return 1;
}

// The native-wide slots of the OpenGL back end: canvas, view and target,
// clears, read-out and dump, and the feedback copy between surfaces (see
// gl_wide.h).
#include <stdlib.h>
#include <string.h>

#include "gpu/gl_api.h"
#include "gpu/gl_backend.h"
#include "gpu/gl_batch.h"
#include "gpu/gl_blend.h"
#include "gpu/gl_hires_queue.h"
#include "gpu/gl_programs.h"
#include "gpu/gl_state.h"
#include "gpu/gl_wide.h"

namespace {

// Needs no vertex buffer: bits 0 and 1 of gl_VertexID pick the corner, so ids 0 to 3 form a strip
// over u_rect, given as left, top, right, bottom in native pixels. On a canvas 400 wide, x = 100
// becomes 100 / 400 * 2 - 1 = -0.5.
const char* const kFeedbackVs = "#version 330 core\n"
                                "uniform vec4 u_rect;\n"
                                "uniform vec2 u_size;\n"
                                "void main() {\n"
                                "  vec2 c = vec2((gl_VertexID & 1) != 0 ? u_rect.z : u_rect.x,\n"
                                "                (gl_VertexID & 2) != 0 ? u_rect.w : u_rect.y);\n"
                                "  gl_Position = vec4(c / u_size * 2.0 - 1.0, 0.0, 1.0);\n"
                                "}\n";
// The source texel of the fragment's native position, reduced to 5 bits
// and modulated as the console modulates texels; blended on 5-bit
// components with the pixel under it (read from the back copy), which
// check-mask keeps when its mask bit is set.
const char* const kFeedbackFs =
    "#version 330 core\n"
    "uniform sampler2D u_src;\n"
    "uniform sampler2D u_back;\n"
    "uniform int u_dst_scale;\n"
    "uniform ivec2 u_src_delta;\n"
    "uniform vec3 u_mod;\n"
    "uniform int u_raw;\n"
    "uniform int u_accurate;\n"
    "uniform int u_blend;\n"
    "uniform int u_check;\n"
    "out vec4 frag;\n"
    "ivec3 k_of(vec3 c) {\n"
    "  return u_accurate != 0 ? ivec3(floor(c * 255.0 + 0.5)) >> 3 : ivec3(floor(c * 31.0 + 0.5));\n"
    "}\n"
    "void main() {\n"
    "  vec4 d = texelFetch(u_back, ivec2(gl_FragCoord.xy), 0);\n"
    "  if (u_check != 0 && d.a >= 0.5) discard;\n"
    "  ivec2 n = ivec2(gl_FragCoord.xy) / max(u_dst_scale, 1) + u_src_delta;\n"
    "  int ss = max(textureSize(u_src, 0).y / 512, 1);\n"
    "  vec4 c = texelFetch(u_src, n * ss, 0);\n"
    "  if (c.a < 0.5 && c.r == 0.0 && c.g == 0.0 && c.b == 0.0) discard;\n"
    "  ivec3 k = ivec3(floor(c.rgb * 255.0 + 0.5)) >> 3;\n"
    "  if (u_raw == 0) k = min((k * (ivec3(u_mod) >> 3)) >> 4, ivec3(31));\n"
    "  if (u_blend >= 0) {\n"
    "    ivec3 b = k_of(d.rgb);\n"
    "    if (u_blend == 0) k = (b + k) >> 1;\n"
    "    else if (u_blend == 1) k = min(b + k, ivec3(31));\n"
    "    else if (u_blend == 2) k = max(b - k, ivec3(0));\n"
    "    else k = min(b + (k >> 2), ivec3(31));\n"
    "  }\n"
    "  frag = vec4(u_accurate != 0 ? vec3(k) * (8.0 / 255.0) : vec3(k) / 31.0, 1.0);\n"
    "}\n";

bool ready() { return g_glr.raster_ok != 0; }

// Lands whatever is queued before the view, the target or a surface's contents change, because the
// wide pass reads those globals when a batch is drawn, not when it is queued.
void flush_for_wide() { gl_flush_all(GL_SITE_PUBLIC); }

// Rows r0 .. r1 of a clear at the output scale; false when empty.
bool clear_rows(int y, int h, int* r0, int* r1)
{
    // At scale 2, y = 500 and h = 20 give rows 1000 to 1040, cut to 1024. With y = 512 both ends
    // are 1024 and the clear is refused as empty.
    const int a = g_glr.out_scale;
    *r0 = y * a > 0 ? y * a : 0;
    *r1 = (y + h) * a < 512 * a ? (y + h) * a : 512 * a;
    return *r0 < *r1;
}

// Takes x, w and the two rows in output pixels, so callers multiply by the scale first. The colour
// is a 15-bit value with red in the low bits and the mask bit on top.
void clear_box(unsigned fbo, int x, int r0, int w, int r1, uint16_t colour)
{
    const int a = g_glr.out_scale;
    // Must give the same levels the feedback shader writes, or equal colours would differ between
    // cleared and drawn pixels: 31 becomes 248/255 with accurate blending and 1.0 without it.
    auto chan = [](int k) { return g_gld.accurate_blend ? (float)(k * 8) / 255.0f : (float)k / 31.0f; };
    gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl.Viewport(0, 0, g_glw.w * a, 512 * a);
    // glClear ignores the viewport, so the scissor box alone limits the clear.
    gl.Enable(GL_SCISSOR_TEST);
    gl.Scissor(x, r0, w, r1 - r0);
    gl.ClearColor(chan(colour & 31), chan((colour >> 5) & 31), chan((colour >> 10) & 31),
                  (colour & 0x8000) ? 1.0f : 0.0f);
    // The mask bit is kept twice, in alpha for the shaders and in the stencil for mask checks, and
    // both have to agree after a clear.
    gl.ClearStencil((colour & 0x8000) ? 1 : 0);
    // The stencil write mask applies to clears too. The feedback draw narrows it to bit 0, so it
    // is opened again here.
    gl.StencilMask(0xFF);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    gl.Disable(GL_SCISSOR_TEST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Looks a surface up by key and does nothing else, which lets the read-out paths fail with 0 for a
// key that has no surface.
unsigned existing(int key)
{
    if (g_glw.w <= 0) return 0;
    for (const GlWideSlot& s : g_glw.slot)
        if (s.fbo && s.base == key) return s.fbo;
    return 0;
}

// Rows [r0, r0 + n) of a surface as 0xAARRGGBB words, rows row_len apart.
void read_rows(unsigned fbo, int r0, int n, uint32_t* out, int row_len)
{
    // Reads the full canvas width from column 0, so row_len, counted in pixels, must be at least
    // the canvas width times the output scale.
    read_bgra(fbo, 0, r0, g_glw.w * g_glr.out_scale, n, out, row_len);
}

// What a read sees: every batch and upload landed, the centre copied.
void settle(unsigned fbo, int key)
{
    // The order matters: the centre copy has to come after the batches and uploads it is meant to
    // include, and Finish comes last so that all of it is complete before pixels are read.
    flush_for_wide();
    flush_cpu_upload();
    wide_blit_center(fbo, key);
    gl.Finish();
}

// Runs on first use and then returns at once, with the program name as the flag. A failed build
// leaves the name at 0, so the rectangle is dropped and the next call tries again.
bool build_feedback()
{
    GlWide& g = g_glw;
    if (g.fb_prog) return true;
    g.fb_prog = build_program(kFeedbackVs, kFeedbackFs);
    if (!g.fb_prog) return false;
    g.fb_rect = gl.GetUniformLocation(g.fb_prog, "u_rect");
    g.fb_size = gl.GetUniformLocation(g.fb_prog, "u_size");
    g.fb_src = gl.GetUniformLocation(g.fb_prog, "u_src");
    g.fb_dst_scale = gl.GetUniformLocation(g.fb_prog, "u_dst_scale");
    g.fb_src_delta = gl.GetUniformLocation(g.fb_prog, "u_src_delta");
    g.fb_mod = gl.GetUniformLocation(g.fb_prog, "u_mod");
    g.fb_raw = gl.GetUniformLocation(g.fb_prog, "u_raw");
    g.fb_accurate = gl.GetUniformLocation(g.fb_prog, "u_accurate");
    g.fb_back = gl.GetUniformLocation(g.fb_prog, "u_back");
    g.fb_blend = gl.GetUniformLocation(g.fb_prog, "u_blend");
    g.fb_check = gl.GetUniformLocation(g.fb_prog, "u_check");
    return true;
}

} // namespace

void glb_wide_configure(int width, int offset)
{
    GlWide& g = g_glw;
    if (!ready()) return;
    g.cfgs++;
    if (g_glfb.n && g_glfb.mode == GL_FLAT_LINES) flush_flat_batch(GL_SITE_PUBLIC);
    flush_tex_batch(GL_SITE_PUBLIC);
    // Width 0 or less switches the wide surfaces off. With the width at 0, lookups by key return 0
    // as well.
    if (width < 1) {
        wide_free_all();
        g.w = g.off = 0;
        return;
    }
    // The surfaces are sized from the width, so a new width frees them, while a change of offset
    // alone keeps them.
    if (width != g.w) {
        wide_free_all();
        g.refused_logged = 0;
    }
    g.w = width;
    g.off = offset;
}

void glb_wide_set_view(int enabled, int shift, int pad_left, int pad_right)
{
    GlWide& g = g_glw;
    if (!ready()) return;
    const int on = enabled ? 1 : 0;
    // A disabled view ignores the caller's shift and pads. Repeated calls that disable it
    // therefore compare equal below and cost no flush.
    if (!on) shift = pad_left = pad_right = 0;
    if (on == g.view_enabled && shift == g.view_shift && pad_left == g.pad_left && pad_right == g.pad_right) return;
    // Queued batches read the shift and pads when they are drawn, so they must land before the new
    // values are stored.
    flush_for_wide();
    g.view_enabled = on, g.view_shift = shift, g.pad_left = pad_left, g.pad_right = pad_right;
}

uint16_t* glb_wide_set_target(int key)
{
    GlWide& g = g_glw;
    if (!ready()) {
        g.cur = 0;
        return nullptr;
    }
    g.sets++;
    // Batches queued for the previous target are drawn while cur and cur_base still describe it.
    flush_for_wide();
    g.cur = wide_fbo_for(key);
    // The key doubles as the VRAM column the canvas is anchored to: with key 320, offset 64 and no
    // shift, VRAM column 330 lands on canvas column 330 + 64 - 320 = 74.
    g.cur_base = key;
    // the surface lives on the GL side only
    return nullptr;
}

void glb_wide_disable_target(void)
{
    if (!ready()) return;
    // The flush comes first because a pass prepared with no target does not run, and queued
    // batches would miss the surface.
    flush_for_wide();
    g_glw.cur = 0;
}

void glb_wide_clear(int key, int y, int h, uint16_t colour)
{
    GlWide& g = g_glw;
    if (!ready() || g.ablate == 1) return;
    g.clears++;
    // Textured batches and the high-resolution queue are drawn before the clear, so they cannot
    // land on top of the cleared rows.
    flush_tex_batch(GL_SITE_PUBLIC);
    hiw_flush_queue();
    const unsigned fbo = wide_fbo_for(key);
    int r0, r1;
    if (!fbo || !clear_rows(y, h, &r0, &r1)) return;
    clear_box(fbo, 0, r0, g.w * g_glr.out_scale, r1, colour);
}

// Clears the strips of g.off native columns at the edges of the canvas and leaves the centre
// alone. Bit 0 of sides selects the left strip, bit 1 the right one.
void glb_wide_clear_margins(int key, int y, int h, uint16_t colour, int sides)
{
    GlWide& g = g_glw;
    if (!ready() || g.off <= 0 || g.ablate == 1) return;
    g.clears++;
    flush_for_wide();
    const unsigned fbo = wide_fbo_for(key);
    const int a = g_glr.out_scale;
    int r0, r1;
    // Refuses margins that would meet or overlap: width 448 with offset 64 clears columns 0 to 63
    // and 384 to 447, while offset 224 would leave no centre.
    if (!fbo || !clear_rows(y, h, &r0, &r1) || 2 * g.off * a >= g.w * a) return;
    if (sides & 1) clear_box(fbo, 0, r0, g.off * a, r1, colour);
    if (sides & 2) clear_box(fbo, (g.w - g.off) * a, r0, g.off * a, r1, colour);
}

unsigned gl_wide_present_source(int key, int* scale, unsigned* fbo_out)
{
    const unsigned fbo = existing(key);
    if (!g_glr.ctx || !ready() || !fbo) return 0;
    // The same steps as settle() without the wait: the caller gets a texture, not pixels, and GL
    // keeps its own commands in order.
    flush_for_wide();
    flush_cpu_upload();
    wide_blit_center(fbo, key);
    const int i = gl_wide_slot_of(fbo);
    if (i < 0) return 0;
    if (scale) *scale = g_glw.slot[i].as;
    if (fbo_out) *fbo_out = fbo;
    return g_glw.slot[i].tex;
}

// Returns the number of pixels written, or 0 when refused. The stride is in bytes, must be a
// multiple of 4 and must hold a full row at the output scale.
int glb_render_wide_display(uint32_t* buf, int stride, int key, int y, int h)
{
    const GlWide& g = g_glw;
    const unsigned fbo = existing(key);
    if (!g_glr.ctx || !ready() || !buf || g.w <= 0 || !fbo || stride <= 0 || stride % 4) return 0;
    settle(fbo, key);
    const int a = g_glr.out_scale, w = g.w * a;
    const int r0 = y * a > 0 ? y * a : 0;
    // At scale 2, y = 10 and h = 240 read 480 rows from row 20. Near the bottom the count is cut
    // to the rows left of 512 * a.
    const int n = h * a < 512 * a - r0 ? h * a : 512 * a - r0;
    if (n <= 0 || w < 1 || stride < 4 * w) return 0;
    read_rows(fbo, r0, n, buf, stride / 4);
    for (int j = 0; j < n; j++) {
        uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(buf) + (size_t)j * stride);
        // Alpha holds the mask bit, so it is forced opaque for display; glb_wide_dump_full keeps
        // it as stored.
        for (int i = 0; i < w; i++) row[i] |= 0xFF000000u;
    }
    return w * n;
}

int glb_wide_dump_full(uint32_t* buf, size_t max_pixels, int* out_w, int* out_h, int key)
{
    const GlWide& g = g_glw;
    const unsigned fbo = existing(key);
    if (!g_glr.ctx || !ready() || !buf || g.w <= 0 || !fbo) return 0;
    settle(fbo, key);
    const int a = g_glr.out_scale, w = g.w * a;
    int h = 512 * a;
    // A limit of 0 means none, and the buffer must then hold the whole surface. Otherwise only
    // whole rows are kept: 100000 pixels at 896 per row give 111 rows.
    if (max_pixels > 0 && max_pixels < (size_t)w * h) h = (int)(max_pixels / (size_t)w);
    if (h <= 0) return 0;
    read_rows(fbo, 0, h, buf, w);
    if (out_w) *out_w = w;
    if (out_h) *out_h = h;
    return w * h;
}

void glb_wide_feedback_rect(int src_key, int src_x, int src_y, int dst_x, int dst_y, int w, int h, int mod_r,
                            int mod_g, int mod_b, int raw, int blend)
{
    GlWide& g = g_glw;
    const GlRenderer& r = g_glr;
    if (!ready() || !g.cur || w <= 0 || h <= 0 || g.w <= 0) return;
    flush_for_wide();
    int si = -1;
    for (int i = 0; i < kGlWideSlots; i++)
        if (g.slot[i].fbo && g.slot[i].base == src_key) si = i;
    // The source may not be the current target, since GL leaves sampling a texture that is also
    // being drawn to undefined.
    if (si < 0 || g.slot[si].fbo == g.cur || !build_feedback()) return;
    const int a = r.out_scale;
    // Uses the wide pass's mapping from VRAM to canvas columns, with each surface's own key: dx is
    // relative to the target, sx to the source.
    const int dx = dst_x + g.off + g.view_shift - g.cur_base;
    const int sx = g.view_shift + src_x + g.off - src_key;
    // the pixels under the rectangle, for the blend and the mask check
    if (!gl_wide_copy_to_back(g.cur, dx, dst_y, dx + w, dst_y + h)) return;
    gl.BindFramebuffer(GL_FRAMEBUFFER, g.cur);
    gl.Viewport(0, 0, g.w * a, 512 * a);
    const int y = g_gld.area_y1 > 0 ? g_gld.area_y1 : 0;
    // Same row rule as band_of(): an area from 8 to 247 gives 240 rows, and an inverted one gives
    // height 0, which draws nothing.
    int bh = g_gld.area_y2 >= 512 ? 512 - y : g_gld.area_y2 - y + 1;
    gl.Enable(GL_SCISSOR_TEST);
    gl.Scissor(g.pad_left * a, y * a, (g.w - g.pad_left - g.pad_right) * a, (bh > 0 ? bh : 0) * a);
    // every pixel written gets the mask bit: stencil bit 0 follows
    gl.Enable(GL_STENCIL_TEST);
    gl.StencilMask(1);
    gl.StencilFunc(GL_ALWAYS, 1, 1);
    // Pixels the shader discards, transparent texels and those protected by check-mask, leave the
    // stencil untouched too.
    gl.StencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    // Fixed-function blending must be off, because the shader already blends against the back
    // copy.
    gl_blend_off();
    gl.UseProgram(g.fb_prog);
    gl.Uniform4f(g.fb_rect, (float)dx, (float)dst_y, (float)(dx + w), (float)(dst_y + h));
    gl.Uniform2f(g.fb_size, (float)g.w, 512.0f);
    gl.Uniform1i(g.fb_src, 0);
    gl.Uniform1i(g.fb_dst_scale, a);
    // Added to the fragment's native position to reach the source texel: with sx = 80 and dx = 74,
    // canvas column 74 reads source column 80.
    gl.Uniform2i(g.fb_src_delta, sx - dx, src_y - dst_y);
    // The shader cuts these to 5 bits and shifts the product right by 4, so 128 is neutral: 20 *
    // 16 >> 4 = 20. With 255 it is 20 * 31 >> 4 = 38, clamped to 31.
    gl.Uniform3f(g.fb_mod, (float)mod_r, (float)mod_g, (float)mod_b);
    gl.Uniform1i(g.fb_raw, raw ? 1 : 0);
    gl.Uniform1i(g.fb_accurate, g_gld.accurate_blend);
    gl.Uniform1i(g.fb_back, 3);
    // Any negative mode means opaque; otherwise the low two bits choose one of the four blend
    // equations.
    gl.Uniform1i(g.fb_blend, blend < 0 ? -1 : blend & 3);
    gl.Uniform1i(g.fb_check, g_gld.mask_check);
    gl.ActiveTexture(GL_TEXTURE3);
    gl.BindTexture(GL_TEXTURE_2D, g.back_tex);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, g.slot[si].tex);
    gl.BindVertexArray(r.empty_vao);
    gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl_stencil_off();
    gl.BindVertexArray(0);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.UseProgram(0);
    gl.Disable(GL_SCISSOR_TEST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    // The box is in unscaled canvas pixels, as in gl_wide_pass_prepare().
    wst_add(gl_wide_slot_of(g.cur), dx, dst_y, dx + w, dst_y + h);
}

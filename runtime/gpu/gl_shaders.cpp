// GLSL sources of the OpenGL renderer. Positions arrive in native VRAM
// pixels at every scale; u_shift (the surface's pixel centre) less the
// sample offset of gl_sample.h puts GL's samples just right of the
// console's integer points, so that coverage and interpolated values match
// the console's stepping. Colours are quantised to 5 bits on output (with
// the dither offset where the primitive dithers), and blends are computed
// here on those 5-bit values from a copy of the surface under the batch,
// so that every pixel holds what the console would.
#include "gpu/gl_shaders.h"

#include "gpu/gl_sample.h"

// Joins string literals into whole shader texts, so the version line has to come first and the
// shared pieces for position, dither, blend and scanlines have to stand ahead of the functions
// that call them. The vertex shaders for drawing unpack depth and flags from the colour's alpha.
// Their fragment shaders then turn the colour into 5-bit integers, blend these with u_back and
// write the mask bit as alpha. The blit, pack and stencil shaders read that bit back with a
// threshold of 0.5, and the two picture shaders filter or mix finished surfaces for display.
#define GLSL_HEADER "#version 330 core\n"

// The shared position transform and the dither matrix.
#define GLSL_POSITION                                                                          \
    "uniform float u_shift;\n"                                                                 \
    "uniform float u_xoff;\n"                                                                  \
    "uniform float u_xhalf;\n"                                                                 \
    "uniform float u_xscale;\n"                                                                \
    "uniform float u_xcenter;\n"                                                               \
    "uniform float u_zbias;\n"                                                                 \
    "uniform float u_xband;\n"                                                                 \
    "// a stretched whole-pixel vertex lands on the nearest pixel, as the\n"                    \
    "// software rasteriser rounds it (an edge at a positive half pixel\n"                    \
    "// already covers what the rounded one would)\n"                                          \
    "float squash_x(float x) {\n"                                                              \
    "  if (u_xscale < 0.0) {\n"                                                                \
    "    float s = -u_xscale; float h = (u_xband > 0.0 ? u_xband : u_xhalf) / s;\n"            \
    "    float l = u_xcenter - h; float r = u_xcenter + h;\n"                                  \
    "    if (x < l) return l + (x - l) * s;\n"                                                 \
    "    if (x > r) return r + (x - r) * s;\n"                                                 \
    "    return x;\n"                                                                          \
    "  }\n"                                                                                    \
    "  float z = (x - u_xcenter) * u_xscale + u_xcenter;\n"                                    \
    "  if (u_xscale == 1.0 || fract(x) != 0.0 || (z > 0.0 && fract(z) == 0.5)) return z;\n"  \
    "  return z < 0.0 ? -floor(0.5 - z) : floor(z + 0.5);\n"                                  \
    "}\n"                                                                                      \
    "const vec2 k_sample = vec2(" GL_SAMPLE_X_TEXT ", " GL_SAMPLE_Y_TEXT ");\n"                  \
    "vec2 ndc(vec2 p) {\n"                                                                     \
    "  return vec2((squash_x(p.x) + u_shift - k_sample.x + u_xoff) / u_xhalf - 1.0,\n"         \
    "              (p.y + u_shift - k_sample.y) / 256.0 - 1.0);\n"                             \
    "}\n"                                                                                      \
    "float depth_of(float sz) {\n"                                                             \
    "  if (sz <= 0.5) return 0.0;\n"                                                           \
    "  float d = max(sz * (1.0 - u_zbias) - (u_zbias > 0.0 ? 48.0 : 0.0), 1.0);\n"             \
    "  return 1.0 - 512.0 / (d + 256.0);\n"                                                    \
    "}\n"

// The offset is added in 8-bit units before the division by 8, so it decides which way a value
// between two steps goes: byte 101 gives 12 with -4 (97 / 8) and 13 with +3 (104 / 8). The final
// clamp catches both ends, as 254 + 3 would give 32 and 2 - 4 would give -1. The small terms
// inside the floors keep a value interpolated a hair under an integer from dropping a step. col_of
// and k_of are inverses only under the same u_accurate, so a surface written in one basis must be
// read back in that basis.
#define GLSL_DITHER                                                                            \
    "uniform int u_dither;\n"                                                                  \
    "uniform int u_accurate;\n"                                                                \
    "const float k_dither[16] = float[16](-4.0, 0.0, -3.0, 1.0, 2.0, -2.0, 3.0, -1.0,\n"       \
    "                                     -3.0, 1.0, -4.0, 0.0, 3.0, -1.0, 2.0, -2.0);\n"      \
    "ivec3 psx_dither(vec3 c, bool eligible, vec2 native) {\n"                                  \
    "  float off = 0.0;\n"                                                                     \
    "  if (eligible && u_dither != 0) {\n"                                                     \
    "    ivec2 p = u_dither == 2 ? (ivec2(gl_FragCoord.xy) & 3) : (ivec2(floor(native + 1.0 / 2048.0)) & 3);\n" \
    "    off = k_dither[p.y * 4 + p.x];\n"                                                     \
    "  }\n"                                                                                    \
    "  vec3 b = clamp(floor(c * 255.0 + 0.5 / 4096.0), 0.0, 255.0);\n"                        \
    "  return ivec3(clamp(floor((b + off) / 8.0), 0.0, 31.0));\n"                             \
    "}\n"                                                                                      \
    "vec3 col_of(ivec3 k) { return u_accurate != 0 ? vec3(k) * (8.0 / 255.0) : vec3(k) / 31.0; }\n" \
    "ivec3 k_of(vec3 c) {\n"                                                                   \
    "  return u_accurate != 0 ? ivec3(floor(c * 255.0 + 0.5)) >> 3 : ivec3(floor(c * 31.0 + 0.5));\n" \
    "}\n"
// The console's blend on 5-bit components, the old pixel read from the
// back surface: B/2 + F/2 rounds down, B + F and B + F/4 saturate, B - F
// stops at 0.
#define GLSL_BLEND                                                                             \
    "uniform int u_blend;\n"                                                                   \
    "uniform sampler2D u_back;\n"                                                              \
    "ivec3 psx_blend(ivec3 f, int mode) {\n"                                                   \
    "  if (mode < 0) return f;\n"                                                              \
    "  ivec3 b = k_of(texelFetch(u_back, ivec2(gl_FragCoord.xy), 0).rgb);\n"                   \
    "  if (mode == 0) return (b + f) >> 1;\n"                                                  \
    "  if (mode == 1) return min(b + f, ivec3(31));\n"                                         \
    "  if (mode == 2) return max(b - f, ivec3(0));\n"                                          \
    "  return min(b + (f >> 2), ivec3(31));\n"                                                 \
    "}\n"

// Needs no vertex attributes: ids 0, 1 and 2 give clip corners (-1,-1), (3,-1) and (-1,3), one
// triangle that covers the viewport without a diagonal seam, so the draw must supply exactly these
// three ids. mix extrapolates past the rectangle at the two far corners, which makes the part on
// screen run exactly from one edge to the other. The vertical axis is turned over: the bottom of
// the output gets u_uv_rect.w and the top gets u_uv_rect.y, so row 0 of VRAM, stored at the bottom
// in GL, is shown at the top.
const char* const GL_FULLSCREEN_VS = GLSL_HEADER
    "uniform vec4 u_uv_rect;\n"
    "out vec2 v_uv;\n"
    "void main() {\n"
    "  vec2 p = vec2(gl_VertexID == 1 ? 2.0 : 0.0, gl_VertexID == 2 ? 2.0 : 0.0);\n"
    "  v_uv = vec2(mix(u_uv_rect.x, u_uv_rect.z, p.x), mix(u_uv_rect.y, u_uv_rect.w, 1.0 - p.y));\n"
    "  gl_Position = vec4(2.0 * p - 1.0, 0.0, 1.0);\n"
    "}\n";

// The gate fades the scanlines in with the scale: none at 1, half at 1.5 and full from 2 up, since
// thinner lines could not show a dark gap. Within a line the sine is 0 at its edges and 1 in the
// middle, so strength 0.5 at full gate multiplies the edges by 0.5 and leaves the middle alone.
// Gamma comes last and so also bends the dimmed values; 2.0 turns 0.25 into 0.5. Zero and below
// skip it, which avoids dividing by zero, and the max is there because pow is undefined for a
// negative base.
#define GLSL_SCANLINE_GAMMA                                                                    \
    "uniform int u_scanline;\n"                                                                \
    "uniform float u_scanline_strength;\n"                                                     \
    "uniform float u_scanline_lines;\n"                                                        \
    "uniform float u_scanline_scale;\n"                                                        \
    "uniform float u_gamma;\n"                                                                 \
    "vec3 finish(vec3 c, float v) {\n"                                                         \
    "  if (u_scanline != 0) {\n"                                                               \
    "    float gate = clamp(u_scanline_scale - 1.0, 0.0, 1.0);\n"                              \
    "    float p = fract(v * u_scanline_lines);\n"                                             \
    "    c *= 1.0 - u_scanline_strength * gate * (1.0 - sin(3.14159265 * p));\n"               \
    "  }\n"                                                                                    \
    "  if (u_gamma > 0.0 && u_gamma != 1.0) c = pow(max(c, vec3(0.0)), vec3(1.0 / u_gamma));\n" \
    "  return c;\n"                                                                            \
    "}\n"

// u_sharp picks one sampler, then chroma smoothing, 5-bit widening and finish follow in that
// order. sharp_bilinear holds the texel centre over most of a cell: at scale 4 the band is 0.375,
// so an offset of 0.3 reads the centre and 0.45 reads 0.8 of the way across. bicubic folds its two
// middle taps into one read at w2 / w12, which needs linear filtering on u_tex. box_clamp takes
// min and max first because the rectangle may be flipped. expand5 uses the exact widening only
// within 0.01 of a 5-bit step, so filtered in-between colours stay smooth; 10 becomes 82 / 255.
const char* const GL_PRESENT_FS = GLSL_HEADER
    "in vec2 v_uv;\n"
    "out vec4 frag;\n"
    "uniform sampler2D u_tex;\n"
    "uniform vec4 u_uv_rect;\n"
    "uniform vec2 u_tex_size;\n"
    "uniform vec2 u_sharp_scale;\n"
    "uniform int u_sharp;\n"
    "uniform int u_chroma;\n"
    GLSL_SCANLINE_GAMMA
    "vec2 box_clamp(vec2 uv) {\n"
    "  return clamp(uv, min(u_uv_rect.xy, u_uv_rect.zw), max(u_uv_rect.xy, u_uv_rect.zw));\n"
    "}\n"
    "vec3 sharp_bilinear(vec2 uv) {\n"
    "  vec2 scale = max(u_sharp_scale, vec2(1.0));\n"
    "  vec2 pos = uv * u_tex_size;\n"
    "  vec2 cell = floor(pos);\n"
    "  vec2 cd = pos - cell - 0.5;\n"
    "  vec2 band = 0.5 - 0.5 / scale;\n"
    "  vec2 f = (cd - clamp(cd, -band, band)) * scale + 0.5;\n"
    "  return texture(u_tex, box_clamp((cell + f) / u_tex_size)).rgb;\n"
    "}\n"
    "vec3 chroma_smooth(vec3 c, vec2 uv) {\n"
    "  const vec3 kb = vec3(-0.168736, -0.331264, 0.5);\n"
    "  const vec3 kr = vec3(0.5, -0.418688, -0.081312);\n"
    "  float y = dot(c, vec3(0.299, 0.587, 0.114));\n"
    "  float cb = 0.0; float cr = 0.0;\n"
    "  vec2 cell = floor(uv * u_tex_size);\n"
    "  for (int j = -1; j <= 1; j++) for (int i = -1; i <= 1; i++) {\n"
    "    float w = float((2 - abs(i)) * (2 - abs(j)));\n"
    "    vec3 n = texture(u_tex, box_clamp((cell + vec2(i, j) + 0.5) / u_tex_size)).rgb;\n"
    "    cb += w * dot(n, kb); cr += w * dot(n, kr);\n"
    "  }\n"
    "  cb /= 16.0; cr /= 16.0;\n"
    "  return clamp(vec3(y + 1.402 * cr, y - 0.344136 * cb - 0.714136 * cr, y + 1.772 * cb), 0.0, 1.0);\n"
    "}\n"
    "vec3 bicubic(vec2 uv) {\n"
    "  vec2 pos = uv * u_tex_size;\n"
    "  vec2 t1 = floor(pos - 0.5) + 0.5;\n"
    "  vec2 f = pos - t1;\n"
    "  vec2 w0 = f * (-0.5 + f * (1.0 - 0.5 * f));\n"
    "  vec2 w1 = 1.0 + f * f * (-2.5 + 1.5 * f);\n"
    "  vec2 w2 = f * (0.5 + f * (2.0 - 1.5 * f));\n"
    "  vec2 w3 = f * f * (-0.5 + 0.5 * f);\n"
    "  vec2 w12 = w1 + w2;\n"
    "  vec2 p0 = (t1 - 1.0) / u_tex_size, p3 = (t1 + 2.0) / u_tex_size;\n"
    "  vec2 p12 = (t1 + w2 / w12) / u_tex_size;\n"
    "  vec3 c = vec3(0.0);\n"
    "  c += texture(u_tex, box_clamp(vec2(p0.x, p0.y))).rgb * w0.x * w0.y;\n"
    "  c += texture(u_tex, box_clamp(vec2(p12.x, p0.y))).rgb * w12.x * w0.y;\n"
    "  c += texture(u_tex, box_clamp(vec2(p3.x, p0.y))).rgb * w3.x * w0.y;\n"
    "  c += texture(u_tex, box_clamp(vec2(p0.x, p12.y))).rgb * w0.x * w12.y;\n"
    "  c += texture(u_tex, box_clamp(vec2(p12.x, p12.y))).rgb * w12.x * w12.y;\n"
    "  c += texture(u_tex, box_clamp(vec2(p3.x, p12.y))).rgb * w3.x * w12.y;\n"
    "  c += texture(u_tex, box_clamp(vec2(p0.x, p3.y))).rgb * w0.x * w3.y;\n"
    "  c += texture(u_tex, box_clamp(vec2(p12.x, p3.y))).rgb * w12.x * w3.y;\n"
    "  c += texture(u_tex, box_clamp(vec2(p3.x, p3.y))).rgb * w3.x * w3.y;\n"
    "  return clamp(c, 0.0, 1.0);\n"
    "}\n"
    // the mean of n x n reads over the output pixel's footprint
    "vec3 area_resolve(vec2 uv) {\n"
    "  vec2 fp = 1.0 / max(u_sharp_scale, vec2(1e-6));\n"
    "  ivec2 n = clamp(ivec2(ceil(fp * 0.5)), ivec2(1), ivec2(8));\n"
    "  vec2 step = fp / vec2(n);\n"
    "  vec2 base = uv * u_tex_size - 0.5 * fp + 0.5 * step;\n"
    "  vec3 c = vec3(0.0);\n"
    "  for (int j = 0; j < 8; j++) { if (j >= n.y) break;\n"
    "    for (int i = 0; i < 8; i++) { if (i >= n.x) break;\n"
    "      c += texture(u_tex, box_clamp((base + vec2(i, j) * step) / u_tex_size)).rgb;\n"
    "    } }\n"
    "  return c / float(n.x * n.y);\n"
    "}\n"
    // the VRAM surface's 5-bit channels widened as the console's display
    // does (c << 3 | c >> 2); 1: the k/31 basis, 2: the k*8/255 basis
    "uniform int u_expand;\n"
    "vec3 expand5(vec3 c) {\n"
    "  vec3 k = u_expand == 2 ? c * (255.0 / 8.0) : c * 31.0;\n"
    "  vec3 kr = floor(k + 0.5);\n"
    "  vec3 exact = (kr * 8.0 + floor(kr / 4.0)) / 255.0;\n"
    "  vec3 smooth_ = u_expand == 2 ? c * (255.0 / 248.0) : c;\n"
    "  return mix(smooth_, exact, step(abs(k - kr), vec3(0.01)));\n"
    "}\n"
    "void main() {\n"
    "  vec3 c = u_sharp == 1 ? sharp_bilinear(v_uv) : u_sharp == 2 ? bicubic(v_uv)\n"
    "         : u_sharp == 3 ? area_resolve(v_uv) : texture(u_tex, v_uv).rgb;\n"
    "  if (u_chroma == 1) c = chroma_smooth(c, v_uv);\n"
    "  if (u_expand != 0) c = clamp(expand5(c), 0.0, 1.0);\n"
    "  frag = vec4(finish(c, v_uv.y), 1.0);\n"
    "}\n";

const char* const GL_INTERP_FS = GLSL_HEADER
    "in vec2 v_uv;\n"
    "out vec4 frag;\n"
    "uniform sampler2D u_prev;\n"
    "uniform sampler2D u_curr;\n"
    "uniform float u_alpha;\n"
    "uniform int u_blend_mode;\n"
    GLSL_SCANLINE_GAMMA
    "void main() {\n"
    "  vec3 a = texture(u_prev, v_uv).rgb;\n"
    "  vec3 b = texture(u_curr, v_uv).rgb;\n"
    "  float t = u_alpha;\n"
    "  if (u_blend_mode == 1) {\n"
    "    vec3 d = abs(b - a);\n"
    "    float safe = 1.0 - smoothstep(0.08, 0.20, max(d.r, max(d.g, d.b)));\n"
    "    t = mix(step(0.5, t), t, safe);\n"
    "  }\n"
    "  frag = vec4(finish(mix(a, b, t), v_uv.y), 1.0);\n"
    "}\n";

// The colour's alpha carries three encodings. From 0 up it is an integer: 132073 is 2 * (65536 +
// 500) + 1, so mask 1, perspective colour and depth 500, and 131072 would add dithering. Below
// -1.5 the low three bits of the negated float are the flags and the rest is depth plus 2, which
// keeps fractions. Between these it marks a clear, drawn at the far depth 1. depth_of maps 256 to
// 0, 768 to 0.5 and no depth to 0. Multiplying the position by w leaves it where it was on screen
// while the smooth colour becomes perspective-correct.
const char* const GEO_VS = GLSL_HEADER
    "layout(location = 0) in vec2 a_pos;\n"
    "layout(location = 1) in vec4 a_col;\n"
    GLSL_POSITION
    "noperspective out vec4 v_col;\n"
    "smooth out vec3 v_pcol;\n"
    "flat out float v_persp;\n"
    "out float v_b3d;\n"
    "noperspective out vec2 v_native;\n"
    "flat out float v_dither;\n"
    "void main() {\n"
    "  float a = a_col.a;\n"
    "  float m = 0.0; float sz = 0.0; bool cp = false; bool dith = false; bool clr = false;\n"
    "  if (a >= 0.0) {\n"
    "    float code = floor(a * 0.5);\n"
    "    m = a - 2.0 * code;\n"
    "    if (code >= 131072.0) { dith = true; code -= 131072.0; }\n"
    "    if (code >= 65536.0) { cp = true; code -= 65536.0; }\n"
    "    sz = code;\n"
    "  } else if (a < -1.5) {\n"
    "    uint bits = floatBitsToUint(-a);\n"
    "    m = float(bits & 1u); cp = (bits & 2u) != 0u; dith = (bits & 4u) != 0u;\n"
    "    sz = uintBitsToFloat(bits & ~7u) - 2.0;\n"
    "  } else {\n"
    "    clr = true;\n"
    "  }\n"
    "  float z = clr ? 1.0 : depth_of(sz);\n"
    "  float w = (cp && sz > 0.5) ? sz / 1024.0 : 1.0;\n"
    "  vec2 p = ndc(a_pos);\n"
    "  gl_Position = vec4(p * w, z * w, w);\n"
    "  v_col = vec4(a_col.rgb, m);\n"
    "  v_pcol = a_col.rgb;\n"
    "  v_persp = cp ? 1.0 : 0.0;\n"
    "  v_b3d = (!clr && sz > 0.5) ? 1.0 : 0.0;\n"
    "  v_native = a_pos;\n"
    "  v_dither = dith ? 1.0 : 0.0;\n"
    "}\n";

// Colour is reduced to 5 bits before the blend, because the blend works on integers: new 20 over
// old 15 gives 17, 31, 0 and 20 for modes 0 to 3. A negative u_blend returns before u_back is
// read. Otherwise u_back must match the target pixel for pixel, and be a separate texture, since
// GL leaves reading the target undefined. With u_bcls set no colour is worked out: 2 passes every
// fragment, and 1 passes those of depth-carrying primitives, or all with u_badd. v_b3d is
// interpolated, so the 0.999 test asks for depth at every vertex and still allows for rounding.
const char* const GL_GEO_FS = GLSL_HEADER
    "noperspective in vec4 v_col;\n"
    "smooth in vec3 v_pcol;\n"
    "flat in float v_persp;\n"
    "in float v_b3d;\n"
    "noperspective in vec2 v_native;\n"
    "flat in float v_dither;\n"
    "uniform int u_bcls;\n"
    "uniform int u_badd;\n"
    GLSL_DITHER
    GLSL_BLEND
    "out vec4 frag;\n"
    "void main() {\n"
    "  if (u_bcls == 2) { frag = vec4(0.0); return; }\n"
    "  if (u_bcls == 1) {\n"
    "    if (v_b3d > 0.999 || u_badd != 0) { frag = vec4(0.0); return; }\n"
    "    discard;\n"
    "  }\n"
    "  vec3 c = v_persp > 0.5 ? v_pcol : v_col.rgb;\n"
    "  frag = vec4(col_of(psx_blend(psx_dither(c, v_dither > 0.5, v_native), u_blend)), v_col.a);\n"
    "}\n";

// Alpha is packed differently from GEO_VS: below -0.5 it is the negated depth, with 65536 added
// for perspective colour (-66036 is depth 500 with the flag), above 1.5 the flag sits in bit 1 of
// the float and the depth is stored plus 2, and values between mean no depth. A positive a_q
// overrides w with 1 / a_q. Bit 0 of v_persp then selects perspective texture coordinates and bit
// 1 perspective colour. The page, palette, limits and mode outputs are flat, so all vertices of a
// primitive should carry the same values. a_twin uses 20 bits, which a float holds exactly.
const char* const GL_TEX_VS = GLSL_HEADER
    "layout(location = 0) in vec2 a_pos;\n"
    "layout(location = 1) in vec2 a_uv;\n"
    "layout(location = 2) in vec4 a_col;\n"
    "layout(location = 3) in vec2 a_page;\n"
    "layout(location = 4) in vec2 a_clut;\n"
    "layout(location = 5) in float a_depth;\n"
    "layout(location = 6) in float a_raw;\n"
    "layout(location = 7) in vec4 a_limits;\n"
    "layout(location = 8) in float a_semi;\n"
    "layout(location = 9) in float a_q;\n"
    "layout(location = 10) in float a_twin;\n"
    "layout(location = 11) in vec4 a_hdrect;\n"
    "layout(location = 12) in float a_hdmode;\n"
    "layout(location = 13) in float a_filter;\n"
    GLSL_POSITION
    "noperspective out vec2 v_uv;\n"
    "smooth out vec2 v_uvp;\n"
    "noperspective out vec3 v_col;\n"
    "smooth out vec3 v_pcol;\n"
    "flat out vec2 v_page;\n"
    "flat out vec2 v_clut;\n"
    "flat out int v_depth;\n"
    "flat out int v_raw;\n"
    "flat out vec4 v_limits;\n"
    "flat out int v_semi;\n"
    "flat out int v_persp;\n"
    "flat out uint v_twin;\n"
    "flat out int v_hdmode;\n"
    "flat out vec4 v_hdrect;\n"
    "flat out int v_filter;\n"
    "noperspective out vec2 v_native;\n"
    "out float v_b3d;\n"
    "void main() {\n"
    "  float a = a_col.a;\n"
    "  float sz = 0.0; bool cp = false;\n"
    "  if (a < -0.5) { float t = -a; cp = t >= 65536.0; sz = cp ? t - 65536.0 : t; }\n"
    "  else if (a > 1.5) { uint bits = floatBitsToUint(a); cp = (bits & 2u) != 0u; sz = uintBitsToFloat(bits & ~7u) - 2.0; }\n"
    "  float w = a_q > 0.0 ? 1.0 / a_q : ((cp && sz > 0.5) ? sz / 1024.0 : 1.0);\n"
    "  vec2 p = ndc(a_pos);\n"
    "  gl_Position = vec4(p * w, depth_of(sz) * w, w);\n"
    "  v_uv = a_uv; v_uvp = a_uv;\n"
    "  v_col = a_col.rgb; v_pcol = a_col.rgb;\n"
    "  v_page = a_page; v_clut = a_clut;\n"
    "  v_depth = int(a_depth); v_raw = int(a_raw);\n"
    "  v_limits = a_limits;\n"
    "  v_semi = int(a_semi);\n"
    "  v_persp = (a_q > 0.0 ? 1 : 0) | (cp ? 2 : 0);\n"
    "  v_twin = uint(a_twin);\n"
    "  v_hdmode = int(a_hdmode); v_hdrect = a_hdrect;\n"
    "  v_filter = int(a_filter);\n"
    "  v_native = a_pos;\n"
    "  v_b3d = sz > 0.5 ? 1.0 : 0.0;\n"
    "}\n";

// Derivatives and the replacement image are read before any discard or branch, because GLSL leaves
// implicit derivatives undefined after either. A zero texel is transparent, and the nearest texel
// alone decides that, so filters never widen the shape. In 4-bit pages u = 6 reads word 1, bits 8
// to 11, as the palette index. u_semipass 1 keeps texels without STP and 2 those with it, which
// lets one batch be drawn in two halves. In the modulation a factor of 16 is neutral: 31 * 16 *
// 0.5 is 248, again 31 after the division by 8. Blend code 0 is opaque; 1 to 4 are modes 0 to 3.
const char* const GL_TEX_FS = GLSL_HEADER
    "noperspective in vec2 v_uv;\n"
    "smooth in vec2 v_uvp;\n"
    "noperspective in vec3 v_col;\n"
    "smooth in vec3 v_pcol;\n"
    "flat in vec2 v_page;\n"
    "flat in vec2 v_clut;\n"
    "flat in int v_depth;\n"
    "flat in int v_raw;\n"
    "flat in vec4 v_limits;\n"
    "flat in int v_semi;\n"
    "flat in int v_persp;\n"
    "flat in uint v_twin;\n"
    "flat in int v_hdmode;\n"
    "flat in vec4 v_hdrect;\n"
    "flat in int v_filter;\n"
    "noperspective in vec2 v_native;\n"
    "in float v_b3d;\n"
    "uniform usampler2D u_vram;\n"
    "uniform usampler2D u_palette;\n"
    "uniform sampler2D u_hd_texture;\n"
    "uniform int u_semipass;\n"
    "uniform int u_semimode;\n"
    "uniform int u_maskset;\n"
    "uniform int u_bcls;\n"
    "uniform int u_aniso;\n"
    "uniform float u_shift;\n"
    GLSL_DITHER
    GLSL_BLEND
    "out vec4 frag;\n"
    "uint word_at(usampler2D s, int x, int y) {\n"
    "  ivec2 p = ivec2(x & 1023, y & 511);\n"
    "  ivec2 sz = textureSize(s, 0);\n"
    "  if (p.x >= sz.x || p.y >= sz.y) return 0u;\n"
    "  return texelFetch(s, p, 0).r;\n"
    "}\n"
    "uint fetch(ivec2 t) {\n"
    "  int u = t.x & 255; int v = t.y & 255;\n"
    "  int mx = int(v_twin & 31u); int my = int((v_twin >> 5) & 31u);\n"
    "  int ox = int((v_twin >> 10) & 31u); int oy = int((v_twin >> 15) & 31u);\n"
    "  if (mx != 0 || my != 0) {\n"
    "    u = (u & ~(mx * 8)) | ((ox & mx) * 8);\n"
    "    v = (v & ~(my * 8)) | ((oy & my) * 8);\n"
    "  } else {\n"
    "    u = clamp(u, int(v_limits.x), int(v_limits.z));\n"
    "    v = clamp(v, int(v_limits.y), int(v_limits.w));\n"
    "  }\n"
    "  int px = int(v_page.x); int py = int(v_page.y);\n"
    "  int cx = int(v_clut.x); int cy = int(v_clut.y);\n"
    "  if (v_depth == 0) {\n"
    "    uint w = word_at(u_vram, px + (u >> 2), py + v);\n"
    "    uint i = (w >> uint((u & 3) * 4)) & 15u;\n"
    "    return word_at(u_palette, cx + int(i), cy);\n"
    "  }\n"
    "  if (v_depth == 1) {\n"
    "    uint w = word_at(u_vram, px + (u >> 1), py + v);\n"
    "    uint i = (w >> uint((u & 1) * 8)) & 255u;\n"
    "    return word_at(u_palette, cx + int(i), cy);\n"
    "  }\n"
    "  return word_at(u_vram, px + u, py + v);\n"
    "}\n"
    "ivec3 k5(uint w) { return ivec3(int(w & 31u), int((w >> 5) & 31u), int((w >> 10) & 31u)); }\n"
    "int stp_of(uint w) { return (w & 0x8000u) != 0u ? 1 : 0; }\n"
    // a filter tap past the primitive's UV limits takes the axis of `n`
    // (a texel inside) instead: the wrap would otherwise bring in the far
    // side of the page
    "ivec2 keep_in(ivec2 c, ivec2 n) {\n"
    "  if ((v_twin & 1023u) != 0u) return c;\n"
    "  ivec2 w = c & 255;\n"
    "  if (w.x < int(v_limits.x) || w.x > int(v_limits.z)) c.x = n.x;\n"
    "  if (w.y < int(v_limits.y) || w.y > int(v_limits.w)) c.y = n.y;\n"
    "  return c;\n"
    "}\n"
    // 2 x 2 bilinear tap (texel centres at i + 0.5) over the opaque texels,
    // those of STP `keep` alone when keep >= 0
    "void quad(vec2 p, int keep, inout vec3 acc, inout float wsum, inout float ssum) {\n"
    "  vec2 b = p - 0.5; vec2 f = fract(b); ivec2 i0 = ivec2(floor(b));\n"
    "  for (int j = 0; j < 4; j++) {\n"
    "    ivec2 o = ivec2(j & 1, j >> 1);\n"
    "    float w = (o.x == 1 ? f.x : 1.0 - f.x) * (o.y == 1 ? f.y : 1.0 - f.y);\n"
    "    uint t = fetch(keep_in(i0 + o, i0 + ivec2(1) - o));\n"
    "    if (t == 0u || (keep >= 0 && stp_of(t) != keep)) continue;\n"
    "    acc += w * vec3(k5(t)); wsum += w; ssum += w * float(stp_of(t));\n"
    "  }\n"
    "}\n"
    // colour distance of the edge-directed filter, colours in 0..1
    "float edist(uint a, uint b) {\n"
    "  vec3 d = (vec3(k5(a)) - vec3(k5(b))) / 31.0;\n"
    "  float y = dot(d, vec3(0.299, 0.587, 0.114));\n"
    "  float u = dot(d, vec3(-0.169, -0.331, 0.5));\n"
    "  float v = dot(d, vec3(0.5, -0.419, -0.081));\n"
    "  return 48.0 * abs(y) + 7.0 * abs(u) + 6.0 * abs(v) + (((a == 0u) != (b == 0u)) ? 64.0 : 0.0);\n"
    "}\n"
    "ivec2 g_n; ivec2 g_s;\n"
    "uint et(int i, int j) { return fetch(keep_in(g_n + ivec2(i * g_s.x, j * g_s.y), g_n)); }\n"
    // edge-directed: the nearest texel, or blended toward the neighbour
    // across a diagonal edge that runs through its corner
    "vec3 edge_directed(vec2 uv, uint t, vec2 dx, vec2 dy) {\n"
    "  vec3 c = vec3(k5(t));\n"
    "  vec2 fp = abs(dx) + abs(dy);\n"
    "  if (fp.x >= 0.5 || fp.y >= 0.5) return c;\n"
    "  vec2 f = fract(uv);\n"
    "  g_n = ivec2(floor(uv)); g_s = ivec2(f.x < 0.5 ? -1 : 1, f.y < 0.5 ? -1 : 1);\n"
    "  uint t00 = et(0, 0), t10 = et(1, 0), t01 = et(0, 1), t11 = et(1, 1);\n"
    "  if (t00 == t10 || t00 == t01) return c;\n"
    "  float we = edist(t00, et(1, -1)) + edist(t00, et(-1, 1)) + edist(t11, et(0, 2)) + edist(t11, et(2, 0))\n"
    "           + 4.0 * edist(t01, t10);\n"
    "  float wi = edist(t01, et(-1, 0)) + edist(t01, et(1, 2)) + edist(t10, et(2, 1)) + edist(t10, et(0, -1))\n"
    "           + 4.0 * edist(t00, t11);\n"
    "  if (!(we < wi)) return c;\n"
    "  uint p = edist(t00, t10) <= edist(t00, t01) ? t10 : t01;\n"
    "  if (p == 0u) return c;\n"
    "  float lx = g_s.x > 0 ? f.x : 1.0 - f.x, ly = g_s.y > 0 ? f.y : 1.0 - f.y;\n"
    "  float w = max(fp.x + fp.y, 0.001);\n"
    "  return mix(c, vec3(k5(p)), clamp((lx + ly - 1.5) / w + 0.5, 0.0, 1.0));\n"
    "}\n"
    // anisotropic box average over the footprint, texels of STP `keep`
    "vec3 lod_box(vec2 uv, vec2 dx, vec2 dy, int keep, vec3 c) {\n"
    "  float lx = length(dx), ly = length(dy);\n"
    "  float major = max(lx, ly), minor = max(min(lx, ly), 1.0);\n"
    "  if (major <= 1.0) return c;\n"
    "  vec2 md = lx >= ly ? dx : dy;\n"
    "  int n = clamp(int(ceil(major / minor)), 1, max(u_aniso, 1));\n"
    "  float box = max(minor, major / float(n));\n"
    "  int k = clamp(int(ceil(box)), 1, 8);\n"
    "  while (k > 1 && n * k * k > 64) k--;\n"
    "  vec2 ex = lx < 1e-6 ? vec2(1.0, 0.0) : dx / lx;\n"
    "  vec2 ey = ly < 1e-6 ? vec2(0.0, 1.0) : dy / ly;\n"
    "  vec3 acc = vec3(0.0); float cnt = 0.0;\n"
    "  for (int t = 0; t < n; t++) {\n"
    "    vec2 q = uv + md * ((float(t) + 0.5) / float(n) - 0.5);\n"
    "    for (int a = 0; a < k; a++) for (int b = 0; b < k; b++) {\n"
    "      vec2 r = q + ex * box * ((float(a) + 0.5) / float(k) - 0.5) + ey * box * ((float(b) + 0.5) / float(k) - 0.5);\n"
    "      uint w = fetch(keep_in(ivec2(floor(r)), ivec2(floor(uv))));\n"
    "      if (w == 0u || stp_of(w) != keep) continue;\n"
    "      acc += vec3(k5(w)); cnt += 1.0;\n"
    "    }\n"
    "  }\n"
    "  return cnt > 0.0 ? acc / cnt : c;\n"
    "}\n"
    "void main() {\n"
    "  vec2 uv = (v_persp & 1) != 0 ? v_uvp : v_uv;\n"
    "  vec2 dx = dFdx(uv), dy = dFdy(uv);\n"
    "  int mode = v_filter & 15;\n"
    "  vec2 sp = (mode == 1 || mode == 2) ? uv + u_shift : uv;\n"
    "  uint t = fetch(ivec2(floor(sp)));\n"
    // a replacement image stands in for the texels: alpha 0 transparent,
    // 128 semi-transparent (the STP bit), 255 opaque. uv floors to the
    // texel at the pixel's sample point; the image is sampled at the
    // pixel's centre, half a step further
    "  bool hd = v_hdmode != 0;\n"
    "  vec2 hp = uv + 0.5 * (abs(dx) + abs(dy));\n"
    "  vec4 hc = texture(u_hd_texture, hd ? (hp - v_hdrect.xy) / v_hdrect.zw : vec2(0.0));\n"
    "  if (hd ? hc.a < 0.25 : t == 0u) discard;\n"
    "  bool stp = hd ? hc.a < 0.75 : (t & 0x8000u) != 0u;\n"
    "  vec3 fc = hd ? hc.rgb * 31.0 : vec3(k5(t));\n"
    "  if (hd) {\n"
    "  } else if (mode == 1) {\n"
    "    vec3 acc = vec3(0.0); float ws = 0.0, ss = 0.0;\n"
    "    quad(sp, -1, acc, ws, ss);\n"
    "    fc = acc / ws; stp = ss / ws >= 0.5;\n"
    "  } else if (mode == 2) {\n"
    "    int nx = clamp(int(ceil(length(dx))), 1, 4), ny = clamp(int(ceil(length(dy))), 1, 4);\n"
    "    vec2 ax = length(dx) > 8.0 ? dx * (8.0 / length(dx)) : dx;\n"
    "    vec2 ay = length(dy) > 8.0 ? dy * (8.0 / length(dy)) : dy;\n"
    "    vec3 acc = vec3(0.0); float ws = 0.0, ss = 0.0;\n"
    "    for (int i = 0; i < nx; i++) for (int j = 0; j < ny; j++)\n"
    "      quad(sp + ax * ((float(i) + 0.5) / float(nx) - 0.5) + ay * ((float(j) + 0.5) / float(ny) - 0.5),\n"
    "           stp_of(t), acc, ws, ss);\n"
    "    if (ws > 0.00001) fc = acc / ws;\n"
    "  } else if (mode == 3) {\n"
    "    fc = edge_directed(uv, t, dx, dy);\n"
    "  }\n"
    "  if (!hd && (v_filter & 16) != 0) fc = lod_box(uv, dx, dy, stp_of(t), fc);\n"
    "  int code = v_semi & 7;\n"
    "  bool semi = code != 0;\n"
    "  bool dith = (v_semi & 8) != 0;\n"
    "  if (u_bcls == 1) {\n"
    "    if (v_b3d > 0.999 || (semi && stp && (code == 2 || code == 4))) { frag = vec4(0.0); return; }\n"
    "    discard;\n"
    "  }\n"
    "  if (u_bcls == 2) {\n"
    "    if (semi && stp) discard;\n"
    "    frag = vec4(0.0); return;\n"
    "  }\n"
    "  if (u_semipass == 1 && stp) discard;\n"
    "  if (u_semipass == 2 && !stp) discard;\n"
    "  ivec3 k = ivec3(floor(fc + 0.5));\n"
    "  if (v_raw == 0) {\n"
    // the console's factors are the colour's top five bits: (k f) >> 4
    "    vec3 m = (v_persp & 2) != 0 ? v_pcol : v_col;\n"
    "    ivec3 f = ivec3(clamp(floor(m * 255.0 + 0.5 / 4096.0), 0.0, 255.0)) >> 3;\n"
    "    k = psx_dither(vec3(k * f) * (0.5 / 255.0), dith, v_native);\n"
    "  }\n"
    "  if (semi && stp) k = psx_blend(k, code - 1);\n"
    "  frag = vec4(col_of(k), (stp || u_maskset == 1) ? 1.0 : 0.0);\n"
    "}\n";

// Maps native VRAM, 1024 by 512, onto the whole clip square with row 0 at the bottom, so the
// target's rows keep VRAM order. The 1/64 pulls every edge just short of a pixel centre, so the
// left edge's pixel is covered and the right edge's is not: with a shift of 0.5, a rectangle from
// 10 to 20 runs from 10.484 to 20.484 and fills pixels 10 to 19. Without it the edges would pass
// through the centres and coverage would hang on GL's tie rule.
const char* const GL_BLIT_VS = GLSL_HEADER
    "layout(location = 0) in vec2 a_pos;\n"
    "uniform float u_shift;\n"
    "void main() {\n"
    "  vec2 p = a_pos + u_shift - 1.0 / 64.0;\n"
    "  gl_Position = vec4(p.x / 512.0 - 1.0, p.y / 256.0 - 1.0, 0.0, 1.0);\n"
    "}\n";

// Same edge rule as GL_BLIT_VS, but the horizontal range is set by uniforms, for targets that hold
// another span than the full 1024 pixels. u_xhalf is half the target's width in native pixels and
// u_xoff moves the origin: -320 with 160 puts x = 320 at the left edge and 640 at the right, while
// 0 with 512 gives the plain blit's mapping. u_xhalf must not be 0, as it is a divisor. The
// stretch of squash_x is not applied here, so rectangles must arrive already placed for the
// target.
const char* const GL_BLIT_HI_VS = GLSL_HEADER
    "layout(location = 0) in vec2 a_pos;\n"
    "uniform float u_shift;\n"
    "uniform float u_xoff;\n"
    "uniform float u_xhalf;\n"
    "void main() {\n"
    "  vec2 p = a_pos + u_shift - 1.0 / 64.0;\n"
    "  gl_Position = vec4((p.x + u_xoff) / u_xhalf - 1.0, p.y / 256.0 - 1.0, 0.0, 1.0);\n"
    "}\n";

// The source texel follows from the target pixel, with no coordinates passed in. The integer
// division comes first and the offset after it, so u_src_off counts source texels: with a divisor
// of 4, pixels 8 to 11 all read texel 2 plus the offset, which enlarges without filtering. The max
// covers a divisor left at 0. Pass 1 keeps pixels with the mask bit clear and pass 2 those with it
// set, so the two together write each pixel once and can run under different blend state; any
// other value copies both. u_maskset forces the bit on in the result but does not change which
// pass a pixel belongs to.
const char* const GL_BLIT_FS = GLSL_HEADER
    "uniform sampler2D u_src;\n"
    "uniform int u_stp_pass;\n"
    "uniform int u_maskset;\n"
    "uniform int u_src_div;\n"
    "uniform ivec2 u_src_off;\n"
    "out vec4 frag;\n"
    "void main() {\n"
    "  vec4 c = texelFetch(u_src, ivec2(gl_FragCoord.xy) / max(u_src_div, 1) + u_src_off, 0);\n"
    "  bool m = c.a >= 0.5;\n"
    "  if (u_stp_pass == 1 && m) discard;\n"
    "  if (u_stp_pass == 2 && !m) discard;\n"
    "  frag = vec4(c.rgb, (m || u_maskset != 0) ? 1.0 : 0.0);\n"
    "}\n";

// The same three-vertex triangle as GL_FULLSCREEN_VS, for fragment shaders that find their texels
// from gl_FragCoord and so need no coordinates. The viewport or scissor alone limits the pixels
// written. Depth is 0, the middle of the clip range, so an enabled depth test would still apply to
// it.
const char* const GL_PLAIN_VS = GLSL_HEADER
    "void main() {\n"
    "  vec2 p = vec2(gl_VertexID == 1 ? 2.0 : 0.0, gl_VertexID == 2 ? 2.0 : 0.0);\n"
    "  gl_Position = vec4(2.0 * p - 1.0, 0.0, 1.0);\n"
    "}\n";

// Turns a scaled surface back into 16-bit VRAM words, one for each native pixel. It reads a single
// texel at the corner of each scale block instead of averaging, since an average would make
// colours and mask bits that were never drawn. Shifting the 8-bit value right by 3 gives back k
// from either basis of col_of: 16 is stored as 128 or 132, and both yield 16. Red 31, green 0,
// blue 16 with the mask set packs to 0xC01F. The output is an unsigned integer, so the target must
// have an integer format, where blending does not apply.
const char* const GL_PACK_FS = GLSL_HEADER
    "uniform sampler2D u_hr;\n"
    "uniform int u_scale;\n"
    "out uint o_pix;\n"
    "void main() {\n"
    "  vec4 c = texelFetch(u_hr, ivec2(gl_FragCoord.xy) * u_scale, 0);\n"
    "  uvec3 b = uvec3(c.rgb * 255.0 + 0.5) >> 3u;\n"
    "  o_pix = b.r | (b.g << 5) | (b.b << 10) | (c.a >= 0.5 ? 0x8000u : 0u);\n"
    "}\n";

// Writes nothing useful as colour; its result is which fragments survive. Those whose source pixel
// has the mask bit clear are discarded, so the stencil or depth state set by the caller changes
// only where the bit is set. u_off is subtracted, giving the source's position in the target: with
// 90, target pixel 100 reads texel 10. GL_BLIT_FS adds its offset instead, so the two values have
// opposite signs. The draw must stay inside the moved source, because texelFetch outside the
// texture is undefined.
const char* const GL_STENCIL_FS = GLSL_HEADER
    "uniform sampler2D u_src;\n"
    "uniform ivec2 u_off;\n"
    "out vec4 frag;\n"
    "void main() {\n"
    "  vec4 c = texelFetch(u_src, ivec2(gl_FragCoord.xy) - u_off, 0);\n"
    "  if (c.a < 0.5) discard;\n"
    "  frag = vec4(0.0);\n"
    "}\n";

// The built-in post-effect presets and the shader texts their passes name
// as "builtin:<name>". Each text is the body of a GLSL 3.30 fragment shader:
// the presenter supplies the version line, v_uv, o, u_rcp, u_size, u_org,
// u_time, u_proj, one sampler per input and one uniform per preset uniform.
#include <string.h>

#include "gpu/post_preset.h"

// Holds the built-in effects as constant text in two layers: presets in the "pfx 1" format, and
// the shader bodies they name. The preset parser's loader strips "builtin:" from a shader line and
// asks pfx_builtin_shader for the rest, which is looked up in k_shaders. The bodies declare no
// samplers or uniforms of their own, so the names on a preset's input and uniform lines must match
// those used in the body, as u_tex and u_quality do here.
const char* const FXAA_PFX =
    "pfx 1\n"
    "pass fxaa\n"
    "  shader builtin:fxaa\n"
    "  input u_tex source\n"
    "  uniform u_quality 0\n";

// Same shader with u_quality 1, which searches up to 11 steps along an edge instead of 7 and
// lowers the contrast floor from 0.0625 to 0.0417. An eighth of the brightest neighbour's luma is
// the other floor, and the larger one counts: at a luma of 0.4 the thresholds are 0.05 here and
// 0.0625 in the plain preset, at 0.8 both are 0.1.
const char* const FXAA_HQ_PFX =
    "pfx 1\n"
    "pass fxaa\n"
    "  shader builtin:fxaa\n"
    "  input u_tex source\n"
    "  uniform u_quality 1\n";

// Order matters, because "previous" binds each pass to the one directly above it: bright feeds h1,
// and v3 feeds composite. The six blur passes share one shader and differ only in u_dir, whose
// length widens the taps from 1 to 3. Only composite blends, as the parser allows that in the last
// pass alone. With u_thr 0.55 the bright pass gives nothing up to a brightness of 0.4, about
// 0.0375 at 0.55 and 0.15 at 0.7, where the soft knee meets the straight line.
const char* const BLOOM_PFX =
    "pfx 1\n"
    "# Bloom on the primitives the renderer marked in the mask: the bright\n"
    "# parts of the marked areas are cut out at a quarter of the size,\n"
    "# blurred in three growing horizontal and vertical steps, and screened\n"
    "# back over the marked areas. The presenter sets u_thr and u_strength\n"
    "# from the bloom settings; the small passes run once per real frame.\n"
    "pass bright\n"
    "  shader builtin:bloom_bright\n"
    "  input u_tex source_down\n"
    "  input u_mask mask\n"
    "  scale 0.25\n"
    "  format rgba16f\n"
    "  uniform u_thr 0.55\n"
    "  generated reuse\n"
    "pass h1\n"
    "  shader builtin:blur\n"
    "  input u_tex previous\n"
    "  scale 0.25\n"
    "  format rgba16f\n"
    "  generated reuse\n"
    "  uniform u_dir 1 0\n"
    "pass v1\n"
    "  shader builtin:blur\n"
    "  input u_tex previous\n"
    "  scale 0.25\n"
    "  format rgba16f\n"
    "  generated reuse\n"
    "  uniform u_dir 0 1\n"
    "pass h2\n"
    "  shader builtin:blur\n"
    "  input u_tex previous\n"
    "  scale 0.25\n"
    "  format rgba16f\n"
    "  generated reuse\n"
    "  uniform u_dir 2 0\n"
    "pass v2\n"
    "  shader builtin:blur\n"
    "  input u_tex previous\n"
    "  scale 0.25\n"
    "  format rgba16f\n"
    "  generated reuse\n"
    "  uniform u_dir 0 2\n"
    "pass h3\n"
    "  shader builtin:blur\n"
    "  input u_tex previous\n"
    "  scale 0.25\n"
    "  format rgba16f\n"
    "  generated reuse\n"
    "  uniform u_dir 3 0\n"
    "pass v3\n"
    "  shader builtin:blur\n"
    "  input u_tex previous\n"
    "  scale 0.25\n"
    "  format rgba16f\n"
    "  generated reuse\n"
    "  uniform u_dir 0 3\n"
    "pass composite\n"
    "  shader builtin:bloom_composite\n"
    "  input u_bloom previous\n"
    "  input u_mask mask\n"
    "  blend screen\n"
    "  uniform u_strength 1.0\n";

namespace {

// Luma edges only: flat areas pass through unchanged.
const char* const FXAA_FS = R"(float pfx_luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
float pfx_at(vec2 p) { return pfx_luma(texture(u_tex, p).rgb); }
void main() {
    vec2 r = u_rcp;
    vec4 cm = texture(u_tex, v_uv);
    float M = pfx_luma(cm.rgb);
    float N = pfx_at(v_uv + vec2(0.0, r.y));
    float S = pfx_at(v_uv - vec2(0.0, r.y));
    float E = pfx_at(v_uv + vec2(r.x, 0.0));
    float W = pfx_at(v_uv - vec2(r.x, 0.0));
    float lo = min(M, min(min(N, S), min(E, W)));
    float hi = max(M, max(max(N, S), max(E, W)));
    float range = hi - lo;
    float thr = u_quality > 0.5 ? 0.0417 : 0.0625;
    if (range < max(thr, hi * 0.125)) { o = cm; return; }
    float NW = pfx_at(v_uv + vec2(-r.x, r.y));
    float NE = pfx_at(v_uv + vec2(r.x, r.y));
    float SW = pfx_at(v_uv + vec2(-r.x, -r.y));
    float SE = pfx_at(v_uv + vec2(r.x, -r.y));
    float eh = abs(NW + NE - 2.0 * N) + 2.0 * abs(W + E - 2.0 * M) + abs(SW + SE - 2.0 * S);
    float ev = abs(NW + SW - 2.0 * W) + 2.0 * abs(N + S - 2.0 * M) + abs(NE + SE - 2.0 * E);
    bool horz = eh >= ev;
    float l1 = horz ? S : W;
    float l2 = horz ? N : E;
    float g1 = abs(l1 - M);
    float g2 = abs(l2 - M);
    bool first = g1 >= g2;
    float gthr = 0.25 * (first ? g1 : g2);
    float stp = (horz ? r.y : r.x) * (first ? -1.0 : 1.0);
    float local = 0.5 * ((first ? l1 : l2) + M);
    vec2 p = v_uv;
    if (horz) p.y += 0.5 * stp; else p.x += 0.5 * stp;
    vec2 along = horz ? vec2(r.x, 0.0) : vec2(0.0, r.y);
    vec2 p1 = p - along;
    vec2 p2 = p + along;
    float d1 = pfx_at(p1) - local;
    float d2 = pfx_at(p2) - local;
    bool done1 = abs(d1) >= gthr;
    bool done2 = abs(d2) >= gthr;
    int steps = u_quality > 0.5 ? 11 : 7;
    for (int i = 1; i <= 11; i++) {
        if (i > steps || (done1 && done2)) break;
        float q = i < 2 ? 1.0 : (i < 5 ? 1.5 : (i < 8 ? 2.0 : 4.0));
        if (!done1) { p1 -= along * q; d1 = pfx_at(p1) - local; done1 = abs(d1) >= gthr; }
        if (!done2) { p2 += along * q; d2 = pfx_at(p2) - local; done2 = abs(d2) >= gthr; }
    }
    float dist1 = horz ? v_uv.x - p1.x : v_uv.y - p1.y;
    float dist2 = horz ? p2.x - v_uv.x : p2.y - v_uv.y;
    float dnear = min(dist1, dist2);
    float dend = dist1 < dist2 ? d1 : d2;
    float edge = ((dend < 0.0) != (M - local < 0.0)) ? 0.5 - dnear / (dist1 + dist2) : 0.0;
    float s = clamp(abs((2.0 * (N + S + E + W) + NE + NW + SE + SW) / 12.0 - M) / range, 0.0, 1.0);
    s = (3.0 - 2.0 * s) * s * s;
    s = s * s * 0.75;
    float off = max(edge, s) * stp;
    vec2 uv = v_uv;
    if (horz) uv.y += off; else uv.x += off;
    o = vec4(texture(u_tex, uv).rgb, 1.0);
}
)";

// The bright part of the marked areas, with a soft knee below the threshold.
const char* const BLOOM_BRIGHT_FS = R"(void main() {
    vec2 q = 0.25 / u_size;
    float m = 0.25 * (texture(u_mask, v_uv + vec2(-q.x, -q.y)).r + texture(u_mask, v_uv + vec2(q.x, -q.y)).r +
                      texture(u_mask, v_uv + vec2(-q.x, q.y)).r + texture(u_mask, v_uv + q).r);
    vec3 c = texture(u_tex, v_uv).rgb * m;
    float l = max(c.r, max(c.g, c.b));
    const float k = 0.15;
    float s = clamp(l - u_thr + k, 0.0, 2.0 * k);
    s = s * s / (4.0 * k + 0.00001);
    o = vec4(c * max(s, l - u_thr) / max(l, 0.0001), 1.0);
}
)";

// Nine taps folded into five linear samples along u_dir.
const char* const BLUR_FS = R"(void main() {
    vec2 d = u_dir * u_rcp;
    vec3 c = texture(u_tex, v_uv).rgb * 0.2270270;
    c += texture(u_tex, v_uv + d * 1.3846154).rgb * 0.3162162;
    c += texture(u_tex, v_uv - d * 1.3846154).rgb * 0.3162162;
    c += texture(u_tex, v_uv + d * 3.2307692).rgb * 0.0702703;
    c += texture(u_tex, v_uv - d * 3.2307692).rgb * 0.0702703;
    o = vec4(c, 1.0);
}
)";

// Alpha 0: the pass's screen blend keeps the window's alpha.
const char* const BLOOM_COMPOSITE_FS = R"(void main() {
    if (texelFetch(u_mask, ivec2(gl_FragCoord.xy) - u_org, 0).r < 0.5) discard;
    o = vec4(clamp(texture(u_bloom, v_uv).rgb * u_strength, 0.0, 1.0), 0.0);
}
)";

// One row of the lookup table. Both pointers refer to constant strings, so a row owns nothing.
struct Shader {
    // The part after "builtin:" in a preset's shader line.
    const char* name;
    const char* text;
};
// A new built-in shader needs a row here, or presets that name it fail to parse. The blur weights
// add up to 1 (0.2270270 + 2 * 0.3162162 + 2 * 0.0702703), so running that shader six times
// spreads the light without brightening or dimming it; changed weights would compound over the
// passes.
const Shader k_shaders[] = {
    {"fxaa", FXAA_FS},
    {"bloom_bright", BLOOM_BRIGHT_FS},
    {"blur", BLUR_FS},
    {"bloom_composite", BLOOM_COMPOSITE_FS},
};

}  // namespace

// Expects the bare name, so "blur" finds a text and "builtin:blur" does not. The result is
// constant storage the caller must not free; pfx_builtin_only hands the parser a heap copy for
// that reason.
const char* pfx_builtin_shader(const char* name)
{
    if (!name) return nullptr;
    // The comparison is exact and case-sensitive, and a linear search is enough for a table this
    // short.
    for (const Shader& s : k_shaders)
        if (strcmp(s.name, name) == 0) return s.text;
    // Null tells the caller the name is unknown; pfx_builtin_only turns it into the error message.
    return nullptr;
}

#version 450
// Texels decoded from the 16-bit raw mirror (4-bit and 8-bit through the
// CLUT, 15-bit direct), the texture window or the primitive's texel bounds
// applied, value 0 transparent, optional 4-tap filtering, the mask pass,
// modulation, and the new mask bit in alpha.
layout(set = 0, binding = 0) uniform usampler2D raw;
layout(push_constant) uniform Push {
    float bias;
    float shift_x;
    float half_width;
    int pass_no;
    int mask_set;
    int filter_on;
    int reserved0;
    int reserved1;
    ivec4 window;
} pc;
layout(location = 0) in vec2 v_uv_p;
layout(location = 1) noperspective in vec2 v_uv_a;
layout(location = 2) noperspective in vec4 v_col;
layout(location = 3) flat in int v_persp;
layout(location = 4) flat in ivec2 v_page;
layout(location = 5) flat in ivec2 v_clut;
layout(location = 6) flat in int v_depth;
layout(location = 7) flat in int v_raw;
layout(location = 8) flat in ivec4 v_bounds;
// The triangle's texel planes: origin x, y (x is -2^31 when there are
// none) and u, v; 20.12 gradients of u and v along x and y.
layout(location = 9) flat in ivec4 v_origin;
layout(location = 10) flat in ivec4 v_grad;
layout(location = 0) out vec4 colour;

uint word_at(int x, int y) { return texelFetch(raw, ivec2(x & 1023, y & 511), 0).r; }

uint texel(int iu, int iv)
{
    int u = iu & 255, v = iv & 255;
    if (pc.window.x != 0 || pc.window.y != 0) {
        u = (u & ~(pc.window.x * 8)) | ((pc.window.z & pc.window.x) * 8);
        v = (v & ~(pc.window.y * 8)) | ((pc.window.w & pc.window.y) * 8);
    } else {
        u = clamp(u, v_bounds.x, v_bounds.z);
        v = clamp(v, v_bounds.y, v_bounds.w);
    }
    if (v_depth == 0) {
        const uint w = word_at(v_page.x + (u >> 2), v_page.y + v);
        const int index = int((w >> uint((u & 3) * 4)) & 15u);
        return word_at(v_clut.x + index, v_clut.y);
    }
    if (v_depth == 1) {
        const uint w = word_at(v_page.x + (u >> 1), v_page.y + v);
        const int index = int((w >> uint((u & 1) * 8)) & 255u);
        return word_at(v_clut.x + index, v_clut.y);
    }
    return word_at(v_page.x + u, v_page.y + v);
}

vec3 rgb_of(uint t) { return vec3(float(t & 31u), float((t >> 5) & 31u), float((t >> 10) & 31u)) / 31.0; }

void main()
{
    const vec2 uv = v_persp != 0 ? v_uv_p : v_uv_a;
    // As the software back end samples: the coordinate where the pixel
    // starts, rounded. At the native scale that is where the fragment is
    // (the vertex bias puts the centres on the native lattice); at higher
    // scales the scaled pixel's centre less half a native pixel, where
    // the derivatives move it.
    const float scale = 0.5 / pc.bias;
    const vec2 at = uv + (dFdx(uv) + dFdy(uv)) * (scale * (pc.bias - 0.5));
    // the shading, too, where the pixel starts
    const vec3 shade = v_col.rgb + (dFdx(v_col.rgb) + dFdy(v_col.rgb)) * (scale * (pc.bias - 0.5));
    ivec3 c;
    int mask;
    ivec2 near = ivec2(floor(at + 0.5 + 1.0 / 256.0));
    if (scale == 1.0 && v_origin.x != -2147483648) {
        // at the native scale, the software back end's planes bit for bit
        // (wrapping as its 32-bit steps wrap)
        const ivec2 d = ivec2(gl_FragCoord.xy) - ivec2(int(pc.shift_x), 0) - v_origin.xy;
        near = (v_origin.zw * 4096 + 2048 + v_grad.xz * d.x + v_grad.yw * d.y) >> 12;
    }
    if (pc.filter_on == 0) {
        const uint t = texel(near.x, near.y);
        if (t == 0u) discard;
        c = ivec3(int(t & 31u), int((t >> 5) & 31u), int((t >> 10) & 31u));
        mask = int(t >> 15);
    } else {
        const vec2 p = uv + vec2(pc.bias);
        const int iu = int(floor(p.x)), iv = int(floor(p.y));
        const float fx = p.x - float(iu) - 0.5, fy = p.y - float(iv) - 0.5;
        const int sx = fx < 0.0 ? -1 : 1, sy = fy < 0.0 ? -1 : 1;
        const float ax = abs(fx), ay = abs(fy);
        const uint t00 = texel(iu, iv), t10 = texel(iu + sx, iv);
        const uint t01 = texel(iu, iv + sy), t11 = texel(iu + sx, iv + sy);
        if (t00 == 0u) discard;
        const float w00 = (1.0 - ax) * (1.0 - ay);
        const float w10 = t10 == 0u ? 0.0 : ax * (1.0 - ay);
        const float w01 = t01 == 0u ? 0.0 : (1.0 - ax) * ay;
        const float w11 = t11 == 0u ? 0.0 : ax * ay;
        const float sum = w00 + w10 + w01 + w11;
        const vec3 f = (w00 * rgb_of(t00) + w10 * rgb_of(t10) + w01 * rgb_of(t01) + w11 * rgb_of(t11)) / sum;
        c = ivec3(f * 31.0 + 0.5);
        const float m = (w00 * float(t00 >> 15) + w10 * float(t10 >> 15) + w01 * float(t01 >> 15) +
                         w11 * float(t11 >> 15)) / sum;
        mask = m >= 0.5 ? 1 : 0;
    }
    if (pc.pass_no == 1 && mask == 1) discard;
    if (pc.pass_no == 2 && mask == 0) discard;
    // modulation as the console's: the colour's upper five bits times the
    // texel, over 16, at most 31
    if (v_raw == 0) c = min((c * (ivec3(shade * 255.0 + 0.5) >> 3)) >> 4, ivec3(31));
    colour = vec4(vec3(c) * (8.0 / 255.0), (mask == 1 || pc.mask_set == 1) ? 1.0 : 0.0);
}

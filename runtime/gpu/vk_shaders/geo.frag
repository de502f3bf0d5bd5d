#version 450
// The shading as the software back end takes it: the 8-bit value where the
// pixel starts (see the textured stage), rounded, kept to its upper five
// bits and stored as that value times 8, as uploads store it; at the
// native scale a triangle's planes are stepped bit for bit as the software
// back end steps them. Alpha (the batch's mask-set flag) is the pixel's
// new mask bit.
layout(location = 0) in vec4 v_col;
layout(location = 1) flat in vec2 v_bias_shift; // bias, x shift (a wide surface's)
// origin x, y (x is -2^31 when there are no planes), the first vertex's
// colour 0xBBGGRR; 20.12 gradients of red, green and blue along x and y
layout(location = 2) flat in ivec4 v_origin;
layout(location = 3) flat in ivec4 v_grad_rg;
layout(location = 4) flat in ivec2 v_grad_b;
layout(location = 0) out vec4 colour;

void main()
{
    const float bias = v_bias_shift.x;
    const float scale = 0.5 / bias;
    const vec3 c = v_col.rgb + (dFdx(v_col.rgb) + dFdy(v_col.rgb)) * (scale * (bias - 0.5));
    ivec3 c5 = ivec3(floor(c * 255.0 + 0.5 + 1.0 / 256.0)) >> 3;
    if (scale == 1.0 && v_origin.x != -2147483648) {
        const ivec2 d = ivec2(gl_FragCoord.xy) - ivec2(int(v_bias_shift.y), 0) - v_origin.xy;
        const ivec3 base = (ivec3(v_origin.z) >> ivec3(0, 8, 16)) & 255;
        const ivec3 p = base * 4096 + 2048 + ivec3(v_grad_rg.x, v_grad_rg.z, v_grad_b.x) * d.x +
                        ivec3(v_grad_rg.y, v_grad_rg.w, v_grad_b.y) * d.y;
        c5 = clamp(p >> 15, 0, 31);
    }
    colour = vec4(vec3(c5) * (8.0 / 255.0), v_col.a);
}

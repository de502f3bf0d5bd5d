#version 450
// Copies the source texel under the fragment exactly; the pass keeps the
// texels whose mask bit (alpha) is clear (1) or set (2), so that the
// stencil state of each pass writes the right mask bit.
layout(set = 0, binding = 0) uniform sampler2D src;
layout(push_constant) uniform Push {
    float bias;
    int pass_no;
    int mask_set;
    int divisor;
    int off_x;
    int off_y;
    int reserved0;
    int reserved1;
    ivec4 rect;
} pc;
layout(location = 0) out vec4 colour;

void main()
{
    const ivec2 p = ivec2(gl_FragCoord.xy) / pc.divisor + ivec2(pc.off_x, pc.off_y);
    const vec4 c = texelFetch(src, p, 0);
    const bool mask = c.a >= 0.5;
    if (pc.pass_no == 1 && mask) discard;
    if (pc.pass_no == 2 && !mask) discard;
    colour = vec4(c.rgb, (mask || pc.mask_set != 0) ? 1.0 : 0.0);
}

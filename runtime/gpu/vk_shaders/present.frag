#version 450
// The source rectangle (u_min, v_min, u_max, v_max) sampled across the quad, opaque.
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;
layout(set = 0, binding = 0) uniform sampler2D src;
layout(push_constant) uniform Push {
    vec4 rect;
} pc;

void main()
{
    colour = vec4(texture(src, mix(pc.rect.xy, pc.rect.zw, uv)).rgb, 1.0);
}

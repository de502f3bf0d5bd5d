#version 450
// Untextured vertices in VRAM pixels; colour and mask flag passed on, the
// triangle's colour planes flat from its first vertex, and the sampling
// bias and x shift for the fragment stage.
layout(location = 0) in vec2 pos;
layout(location = 1) in vec4 col;
layout(location = 2) in ivec4 plane_origin;
layout(location = 3) in ivec4 plane_grad_rg;
layout(location = 4) in ivec2 plane_grad_b;
layout(push_constant) uniform Push {
    float bias;
    float shift_x;
    float half_width;
} pc;
layout(location = 0) out vec4 v_col;
layout(location = 1) flat out vec2 v_bias_shift;
layout(location = 2) flat out ivec4 v_origin;
layout(location = 3) flat out ivec4 v_grad_rg;
layout(location = 4) flat out ivec2 v_grad_b;

void main()
{
    v_col = col;
    v_bias_shift = vec2(pc.bias, pc.shift_x);
    v_origin = plane_origin;
    v_grad_rg = plane_grad_rg;
    v_grad_b = plane_grad_b;
    gl_Position = vec4((pos.x + pc.bias + pc.shift_x) / pc.half_width - 1.0, (pos.y + pc.bias) / 256.0 - 1.0, 0.0, 1.0);
}

#version 450
// Untextured vertices in VRAM pixels; colour and mask flag passed on.
layout(location = 0) in vec2 pos;
layout(location = 1) in vec4 col;
layout(push_constant) uniform Push {
    float bias;
    float shift_x;
    float half_width;
} pc;
layout(location = 0) out vec4 v_col;

void main()
{
    v_col = col;
    gl_Position = vec4((pos.x + pc.bias + pc.shift_x) / pc.half_width - 1.0, (pos.y + pc.bias) / 256.0 - 1.0, 0.0, 1.0);
}

#version 450
// Textured vertices: the position (perspective-divided when the vertex has
// a weight), the texel coordinates with and without perspective, and the
// per-primitive texture fields and texel planes, flat from the first
// vertex.
layout(location = 0) in vec2 pos;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 col;
layout(location = 3) in vec2 page;
layout(location = 4) in vec2 clut;
layout(location = 5) in float depth;
layout(location = 6) in float raw_flag;
layout(location = 7) in vec4 bounds;
layout(location = 8) in float weight;
layout(location = 9) in ivec4 plane_origin;
layout(location = 10) in ivec4 plane_grad;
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
layout(location = 0) out vec2 v_uv_p;
layout(location = 1) noperspective out vec2 v_uv_a;
layout(location = 2) noperspective out vec4 v_col;
layout(location = 3) flat out int v_persp;
layout(location = 4) flat out ivec2 v_page;
layout(location = 5) flat out ivec2 v_clut;
layout(location = 6) flat out int v_depth;
layout(location = 7) flat out int v_raw;
layout(location = 8) flat out ivec4 v_bounds;
layout(location = 9) flat out ivec4 v_origin;
layout(location = 10) flat out ivec4 v_grad;

void main()
{
    const float w = weight > 0.0 ? 1.0 / weight : 1.0;
    const float cx = (pos.x + pc.bias + pc.shift_x) / pc.half_width - 1.0;
    const float cy = (pos.y + pc.bias) / 256.0 - 1.0;
    gl_Position = vec4(cx * w, cy * w, 0.0, w);
    v_uv_p = uv;
    v_uv_a = uv;
    v_col = col;
    v_persp = weight > 0.0 ? 1 : 0;
    v_page = ivec2(page + 0.5);
    v_clut = ivec2(clut + 0.5);
    v_depth = int(depth + 0.5);
    v_raw = int(raw_flag + 0.5);
    v_bounds = ivec4(floor(bounds + 0.5));
    v_origin = plane_origin;
    v_grad = plane_grad;
}

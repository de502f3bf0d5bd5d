#version 450
// Six vertices of a unit square placed on the push-constant rectangle.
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

void main()
{
    const vec2 corner[6] = vec2[6](vec2(0, 0), vec2(1, 0), vec2(0, 1), vec2(1, 0), vec2(0, 1), vec2(1, 1));
    const vec2 t = corner[gl_VertexIndex];
    const float x = float(pc.rect.x) + float(pc.rect.z - pc.rect.x) * t.x;
    const float y = float(pc.rect.y) + float(pc.rect.w - pc.rect.y) * t.y;
    gl_Position = vec4((x + pc.bias) / 512.0 - 1.0, (y + pc.bias) / 256.0 - 1.0, 0.0, 1.0);
}

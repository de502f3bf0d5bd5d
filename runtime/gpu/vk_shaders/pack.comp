#version 450
// The VRAM image back to 16-bit words: the top-left sample of each native
// pixel's scaled block, each channel to its 5-bit value, alpha to bit 15.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
layout(set = 0, binding = 0) uniform sampler2D vram;
layout(set = 0, binding = 1, r16ui) uniform writeonly uimage2D raw;
layout(push_constant) uniform Push {
    int scale;
    int x1;
    int y1;
} pc;

void main()
{
    const ivec2 p = ivec2(gl_GlobalInvocationID.xy) + ivec2(pc.x1, pc.y1);
    if (p.x >= 1024 || p.y >= 512) return;
    const vec4 c = texelFetch(vram, p * pc.scale, 0);
    const uvec3 v = uvec3(floor(c.rgb * 255.0 + 0.5)) >> 3;
    const uint word = v.r | (v.g << 5) | (v.b << 10) | (c.a >= 0.5 ? 0x8000u : 0u);
    imageStore(raw, p, uvec4(word));
}

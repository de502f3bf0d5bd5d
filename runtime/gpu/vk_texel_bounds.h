// The texel bounds of a textured primitive on the Vulkan back end: the
// range of texels of its page it may sample, which the clamp in the
// fragment stage keeps to (so that filtering and rounding never reach a
// texel beyond the far end). No device needed.
#pragma once

struct VkTexBounds {
    int u_min, v_min, u_max, v_max; // 0..255, inclusive
};

// A triangle's bounds from its vertices (x, y) and texels (u, v): a
// coordinate that runs along one screen axis only stops one short of its
// far end; none is narrowed with perspective.
VkTexBounds vk_triangle_texel_bounds(const float* x, const float* y, const int* u, const int* v, bool perspective);
// A rectangle's bounds from its start and end texels (end exclusive when
// above the start, a flip when below).
VkTexBounds vk_rect_texel_bounds(int u0, int u1, int v0, int v1);

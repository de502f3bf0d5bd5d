// Texel bounds of textured primitives, per axis.
#include "gpu/vk_texel_bounds.h"

#include <algorithm>

namespace {

// Step 6: one page's worth of texels, or the whole page when the range
// crosses a 256-texel boundary (it wraps).
void page_range(int lo, int hi, int* out_lo, int* out_hi)
{
    // floor division: a negative coordinate is on the page before
    const auto page = [](int a) { return a >= 0 ? a / 256 : -((255 - a) / 256); };
    // Floor division keeps -6 and 3 on different pages, giving 0 to 255; truncation would put both
    // on page 0 and yield an inverted 250 to 3.
    if (page(lo) == page(hi)) {
        *out_lo = lo & 255;
        *out_hi = hi & 255;
    } else {
        *out_lo = 0;
        *out_hi = 255;
    }
}

void triangle_axis(const float* x, const float* y, const int* a, bool perspective, int* out_lo, int* out_hi)
{
    int lo = std::min({a[0], a[1], a[2]}), hi = std::max({a[0], a[1], a[2]});
    const double area = (double)(y[2] - y[0]) * (x[1] - x[0]) - (double)(x[2] - x[0]) * (y[1] - y[0]);
    if (!perspective && area != 0.0) {
        const double nx = (double)a[0] * (y[1] - y[2]) + (double)a[1] * (y[2] - y[0]) + (double)a[2] * (y[0] - y[1]);
        const double ny = (double)a[0] * (x[2] - x[1]) + (double)a[1] * (x[0] - x[2]) + (double)a[2] * (x[1] - x[0]);
        // nx and ny are the gradients along x and y, times area; when both are nonzero, n is 0 and
        // the range stays untrimmed.
        const double n = nx == 0.0 ? ny : (ny == 0.0 ? nx : 0.0);
        // Removing the sign of area makes s independent of winding: positive means the coordinate
        // grows along its axis.
        const double s = area > 0.0 ? n : -n;
        // Corners 0 and 16 give 0 to 15 when growing, 1 to 16 when falling.
        if (s > 0.0) {
            hi--;
        } else if (s < 0.0) {
            lo++;
        }
    }
    page_range(lo, hi, out_lo, out_hi);
}

void rect_axis(int a0, int a1, int* out_lo, int* out_hi)
{
    int lo = std::min(a0, a1), hi = std::max(a0, a1);
    // Trimming must precede the page test: 240 to 256 becomes 240 to 255, which stays on one page.
    // Equal ends keep their single texel.
    if (a1 > a0) hi--;
    if (a1 < a0) lo++;
    page_range(lo, hi, out_lo, out_hi);
}

} // namespace

VkTexBounds vk_triangle_texel_bounds(const float* x, const float* y, const int* u, const int* v, bool perspective)
{
    VkTexBounds b{};
    triangle_axis(x, y, u, perspective, &b.u_min, &b.u_max);
    triangle_axis(x, y, v, perspective, &b.v_min, &b.v_max);
    return b;
}

VkTexBounds vk_rect_texel_bounds(int u0, int u1, int v0, int v1)
{
    VkTexBounds b{};
    rect_axis(u0, u1, &b.u_min, &b.u_max);
    rect_axis(v0, v1, &b.v_min, &b.v_max);
    return b;
}

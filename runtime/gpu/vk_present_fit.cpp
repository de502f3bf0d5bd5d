// The presenter's placement arithmetic.
#include "gpu/vk_present_fit.h"

#include <math.h>

// Computes pixel rectangles from sizes alone, with no shared state. The fits take the full width
// first and fall back to the full height when the picture would be too tall: 1920 x 1080 at 4:3
// would need 1440 rows, so it gets 1440 columns from x = 240. Overlays are placed by kind, then
// clipped.
VkQuad vk_quad_fit(int W, int H, int num, int den)
{
    if (num < 1 || den < 1) num = 4, den = 3;
    const int t = (int)((long long)den * W / num);
    if (H < t) {
        const int q = (int)((long long)num * H / den);
        const int x0 = (W - q) / 2;
        return {x0, 0, x0 + q, H};
    }
    const int y0 = (H - t) / 2;
    return {0, y0, W, y0 + t};
}

VkQuad vk_cpu_frame_rows(VkQuad q, int h)
{
    if (h < 1 || h >= 240) return q;
    int d = (int)((long long)h * (q.y1 - q.y0) / 240);
    if (d < 1) d = 1;
    q.y0 += ((q.y1 - q.y0) - d) / 2;
    q.y1 = q.y0 + d;
    return q;
}

VkQuad vk_wide_fit(int W, int H, int wide_w, int wide_off)
{
    if (wide_w < 1) return vk_quad_fit(W, H, 4, 3);
    // Guard columns do not count towards the aspect: wide_w = 512 with 64 of guard gives e = 384,
    // so 1920 columns need 1080 rows.
    int e = wide_w - 2 * wide_off;
    if (e <= 0) e = wide_w;
    const long long t = (long long)W * 3 * e / (4LL * wide_w);
    if (H < t) {
        const int q = (int)((long long)H * 4 * wide_w / (3LL * e));
        const int x0 = (W - q) / 2;
        return {x0, 0, x0 + q, H};
    }
    const int y0 = (int)((H - t) / 2);
    return {0, y0, W, y0 + (int)t};
}

VkOverlayRect vk_overlay_place(int kind, int W, int H, int w, int h, float slide)
{
    VkOverlayRect r{};
    switch (kind) {
    case VK_OVL_OSD: r.x = 8, r.y = 8; break;
    case VK_OVL_VOLUME:
        r.x = W > w + 8 ? W - w - 8 : 8;
        r.y = H > h ? (H - h) / 2 : 8;
        break;
    case VK_OVL_REWIND:
        r.x = W > w ? (W - w) / 2 : 0;
        // At slide 0 the panel's top is at H, so ch is 0 and nothing is copied.
        r.y = H - (int)floorf((float)h * slide + 0.5f);
        break;
    default:
        r.x = W > w ? (W - w) / 2 : 0;
        r.y = H > h ? (H - h) / 2 : 0;
        break;
    }
    const int cw = w < W - r.x ? w : W - r.x;
    const int ch = h < H - r.y ? h : H - r.y;
    if (cw > 0 && ch > 0 && r.x >= 0 && r.y >= 0) r.cw = cw, r.ch = ch;
    return r;
}

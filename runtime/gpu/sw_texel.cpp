// Software back end: the bilinear texel fetch. Four taps around the sample
// point, each through the ordinary texel fetch (window, page, palette);
// transparent neighbours drop out and the rest are renormalised.
#include "gpu/sw_internal.h"

namespace sw {

namespace {

inline int clampi(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

uint16_t texel_fetch_bilinear(float u, float v, int texpage) {
    const int iu = ftoi(floorf(u));
    const int iv = ftoi(floorf(v));
    const int fx = ftoi((u - (float)iu) * 256.0f);
    const int fy = ftoi((v - (float)iv) * 256.0f);
    // Texel centres lie at +0.5: the second tap is on the sample's side.
    int dx = fx - 128, sx = 1;
    if (dx < 0) {
        dx = 128 - fx;
        sx = -1;
    }
    int dy = fy - 128, sy = 1;
    if (dy < 0) {
        dy = 128 - fy;
        sy = -1;
    }
    int ua = iu & 0xFF, va = iv & 0xFF;
    int ub = (iu + sx) & 0xFF, vb = (iv + sy) & 0xFF;
    if (!(g_sw.tw_mask_x | g_sw.tw_mask_y)) {
        ua = clampi(ua, g_sw.uv_lim[0], g_sw.uv_lim[2]);
        ub = clampi(ub, g_sw.uv_lim[0], g_sw.uv_lim[2]);
        va = clampi(va, g_sw.uv_lim[1], g_sw.uv_lim[3]);
        vb = clampi(vb, g_sw.uv_lim[1], g_sw.uv_lim[3]);
    }
    const uint16_t t00 = texel_fetch(ua, va, texpage);
    if (t00 == 0) return 0;
    const uint16_t t10 = texel_fetch(ub, va, texpage);
    const uint16_t t01 = texel_fetch(ua, vb, texpage);
    const uint16_t t11 = texel_fetch(ub, vb, texpage);

    const int rx = dx < 128 ? dx : 128;
    const int ry = dy < 128 ? dy : 128;
    const int w00 = (256 - rx) * (256 - ry);
    const int w10 = t10 ? rx * (256 - ry) : 0;
    const int w01 = t01 ? (256 - rx) * ry : 0;
    const int w11 = t11 ? rx * ry : 0;
    const int s = w00 + w10 + w01 + w11;

    const uint16_t taps[4] = {t00, t10, t01, t11};
    const int weights[4] = {w00, w10, w01, w11};
    int sum_r = 0, sum_g = 0, sum_b = 0, masked = 0;
    for (int i = 0; i < 4; ++i) {
        sum_r += weights[i] * (taps[i] & 31);
        sum_g += weights[i] * ((taps[i] >> 5) & 31);
        sum_b += weights[i] * ((taps[i] >> 10) & 31);
        if (taps[i] & 0x8000) masked += weights[i];
    }
    const int r = sum_r / s, g = sum_g / s, b = sum_b / s;
    const int m = 2 * masked >= s ? 0x8000 : 0;
    return (uint16_t)(r | (g << 5) | (b << 10) | m);
}

}  // namespace sw

// Span stores: one loop per blend mode, mask test and texturing, each
// branch-free per pixel so the compiler vectorises it in 16-bit lanes.
#include "gpu/sw_span.h"

#include "gpu/sw_internal.h"

namespace sw {

namespace {

// Writes runs of 16-bit pixels with mode, mask test and texturing settled before the loop starts.
// span_store passes the pipeline state to pick, which returns the matching instantiation of store.
// For each pixel, store works out a result through blend_as or takes the colour as it is, then
// selects between that and the old word with a mask instead of a branch. Channels are 5 bits held
// in int16_t, so sums up to 62 and differences down to -31 survive until the clamp.
template <int kMode>
inline uint16_t blend_as(uint16_t b, uint16_t f) {
    const int16_t br = (int16_t)(b & 31), bg = (int16_t)((b >> 5) & 31), bb = (int16_t)((b >> 10) & 31);
    const int16_t fr = (int16_t)(f & 31), fg = (int16_t)((f >> 5) & 31), fb = (int16_t)((f >> 10) & 31);
    int16_t r, g, bl;
    if constexpr (kMode == 0) {
        r = (int16_t)((br + fr) >> 1);
        g = (int16_t)((bg + fg) >> 1);
        bl = (int16_t)((bb + fb) >> 1);
    } else if constexpr (kMode == 1) {
        r = (int16_t)(br + fr);
        g = (int16_t)(bg + fg);
        bl = (int16_t)(bb + fb);
    } else if constexpr (kMode == 2) {
        r = (int16_t)(br - fr);
        g = (int16_t)(bg - fg);
        bl = (int16_t)(bb - fb);
    } else {
        r = (int16_t)(br + (fr >> 2));
        g = (int16_t)(bg + (fg >> 2));
        bl = (int16_t)(bb + (fb >> 2));
    }
    // An average of two 5-bit values stays within 0..31, so mode 0 needs no clamp. Subtraction can
    // only fall below 0 and the additions can only exceed 31: 20 + 15 gives 35, stored as 31.
    if constexpr (kMode == 2) {
        r = r < 0 ? (int16_t)0 : r;
        g = g < 0 ? (int16_t)0 : g;
        bl = bl < 0 ? (int16_t)0 : bl;
    } else if constexpr (kMode != 0) {
        r = r > 31 ? (int16_t)31 : r;
        g = g > 31 ? (int16_t)31 : g;
        bl = bl > 31 ? (int16_t)31 : bl;
    }
    return (uint16_t)(r | (g << 5) | (bl << 10));
}

// kMode -1: no blending.
template <int kMode, bool kCheck, bool kTextured>
bool store(uint16_t* dst, const uint16_t* colour, const uint16_t* texel, int n, uint16_t set) {
    uint16_t drawn = 0;
    for (int k = 0; k < n; ++k) {
        const uint16_t d = dst[k];
        const uint16_t c = colour[k];
        // An untextured span does not read texel, which may be null; the constant's bit 15 sends
        // its pixels through the blend when kMode is 0 or more.
        const uint16_t t = kTextured ? texel[k] : (uint16_t)0x8000;
        uint16_t keep = 0;  // all ones: the pixel stays
        if constexpr (kTextured) keep = t == 0 ? (uint16_t)0xFFFF : (uint16_t)0;
        if constexpr (kCheck) keep |= (d & 0x8000) ? (uint16_t)0xFFFF : (uint16_t)0;
        uint16_t r = c;
        if constexpr (kMode >= 0) r = (t & 0x8000) ? blend_as<kMode>(d, c) : c;
        if constexpr (kTextured) r = (uint16_t)(r | (t & 0x8000));
        r = (uint16_t)(r | set);
        // A kept pixel is written back with its old value, so all n words at dst are read and
        // written even when nothing is drawn.
        dst[k] = (uint16_t)((d & keep) | (r & (uint16_t)~keep));
        drawn |= (uint16_t)~keep;
    }
    return drawn != 0;
}

template <bool kTextured>
SpanStore pick(int mode, bool semi, bool check) {
    // Without semi the mode is ignored.
    if (!semi) return check ? store<-1, true, kTextured> : store<-1, false, kTextured>;
    switch (mode) {
    case 0: return check ? store<0, true, kTextured> : store<0, false, kTextured>;
    case 1: return check ? store<1, true, kTextured> : store<1, false, kTextured>;
    case 2: return check ? store<2, true, kTextured> : store<2, false, kTextured>;
    default: return check ? store<3, true, kTextured> : store<3, false, kTextured>;
    }
}

}  // namespace

SpanStore span_store(const PixelState& ps, bool textured) {
    return textured ? pick<true>(ps.mode, ps.semi, ps.check) : pick<false>(ps.mode, ps.semi, ps.check);
}

}  // namespace sw

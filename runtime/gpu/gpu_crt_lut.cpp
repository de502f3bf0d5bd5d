// CRT colour tables (see gpu_crt_lut.h), computed in double precision.
#include "gpu/gpu_crt_lut.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

// Entry i is the three bytes from rgb[i * 3], in the order red, green, blue, with i the 15-bit
// colour itself. Byte members leave no padding, so 32768 * 3 + 1 gives the asserted 98305.
struct ColorLut {
    uint8_t rgb[32768 * 3];
    uint8_t passthrough;
};
static_assert(sizeof(ColorLut) == 98305, "one block: the entries, then the flag");

namespace {

// CIE x and y of the three primaries and the white point. Each y is a divisor in rgb_to_xyz, so
// none may be zero.
struct Gamut {
    double rx, ry, gx, gy, bx, by, wx, wy;
};

constexpr Gamut kSrgb = {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.3127, 0.329};
constexpr Gamut kDisplayP3 = {0.68, 0.32, 0.265, 0.69, 0.15, 0.06, 0.3127, 0.329};

struct Screen {
    Gamut phosphors;
    double lift, gain, gamma_base, gamma_span, default_strength;
};

// Indexed by kind. Row 0 only keeps the numbering: color_lut_create returns the pass-through
// before it would be read.
const Screen kScreens[4] = {
    {},
    {{0.63, 0.34, 0.31, 0.595, 0.155, 0.07, 0.3127, 0.329}, 0.004, 0.92, 2.4, 0.4, 0.0},
    {{0.63, 0.34, 0.31, 0.595, 0.155, 0.07, 0.3127, 0.329}, 0.012, 0.90, 2.4, 0.4, 0.25},
    {{0.625, 0.34, 0.28, 0.595, 0.155, 0.07, 0.3127, 0.329}, 0.002, 0.95, 2.35, 0.0, 0.0},
};

using Mat = double[3][3];

// Returns false with out untouched when the determinant is exactly zero. The two matrices must be
// distinct, as m is still read while out is written.
bool invert(const Mat m, Mat out)
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    if (det == 0.0) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // adjugate: the cofactor of (j, i)
            const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            // The cyclic indices already carry the cofactor's sign: for i = 0, j = 1 this is
            // m[2][1] * m[0][2] - m[2][2] * m[0][1], the minor negated.
            out[i][j] = (m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0]) / det;
        }
    return true;
}

// RGB to XYZ of a gamut: the primaries' columns scaled to reach white.
bool rgb_to_xyz(const Gamut& g, Mat out)
{
    const double xs[3] = {g.rx, g.gx, g.bx}, ys[3] = {g.ry, g.gy, g.by};
    Mat p;
    for (int c = 0; c < 3; ++c) {
        // Each column is the primary's XYZ at Y = 1.
        p[0][c] = xs[c] / ys[c];
        p[1][c] = 1.0;
        p[2][c] = (1.0 - xs[c] - ys[c]) / ys[c];
    }
    Mat inv;
    if (!invert(p, inv)) return false;
    const double w[3] = {g.wx / g.wy, 1.0, (1.0 - g.wx - g.wy) / g.wy};
    for (int c = 0; c < 3; ++c) {
        // s is how much of primary c is needed for RGB (1, 1, 1) to add up to the white point.
        const double s = inv[c][0] * w[0] + inv[c][1] * w[1] + inv[c][2] * w[2];
        for (int r = 0; r < 3; ++r) out[r][c] = p[r][c] * s;
    }
    return true;
}

uint8_t encode(double v, double lift)
{
    // The gamut conversion can leave 0 to 1, so clamp before squeezing the range into lift to 1.
    // With lift 0.004, black passes through the power branch and comes out as byte 13.
    v = (v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v) * (1.0 - lift) + lift;
    v = v <= 0.0031308 ? 12.92 * v : 1.055 * pow(v, 1.0 / 2.4) - 0.055;
    if (v > 1.0) v = 1.0;
    return (uint8_t)(int)(v * 255.0 + 0.5);
}

void fill_passthrough(ColorLut* lut)
{
    for (int i = 0; i < 32768; ++i) {
        const int c[3] = {i & 31, (i >> 5) & 31, (i >> 10) & 31};
        // Repeating the top bits in the low ones spans the full byte: 0 stays 0, 16 becomes 132
        // and 31 becomes 255.
        for (int k = 0; k < 3; ++k) lut->rgb[i * 3 + k] = (uint8_t)((c[k] << 3) | (c[k] >> 2));
    }
    lut->passthrough = 1;
}

} // namespace

extern "C" {

int screen_kind_from_name(const char* name, int* kind)
{
    // The position in this array is the kind number, so the order must match the enum and
    // kScreens.
    static const char* const kNames[4] = {"raw", "crt", "composite", "trinitron"};
    if (!name || !kind) return 0;
    for (int k = 0; k < 4; ++k)
        if (strcmp(name, kNames[k]) == 0) {
            *kind = k;
            return 1;
        }
    return 0;
}

// The caller owns the table and frees it with color_lut_destroy.
ColorLut* color_lut_create(const ColorLutConfig* config)
{
    ColorLut* lut = (ColorLut*)malloc(sizeof(ColorLut));
    if (!lut) return nullptr;
    if (!config || config->kind < 1 || config->kind > 3) {
        fill_passthrough(lut);
        return lut;
    }
    const Screen& s = kScreens[config->kind];
    const double strength = config->strength < 0 ? s.default_strength : config->strength;
    // Only the upper end needs a cap, as negative strengths were replaced above. Kind 2 at its
    // default 0.25 gets 2.4 + 0.4 * 0.25 = 2.5.
    const double gamma = s.gamma_base + s.gamma_span * (strength < 1.0 ? strength : 1.0);
    Mat screen, target, target_inv, m;
    if (!rgb_to_xyz(s.phosphors, screen) || !rgb_to_xyz(config->target == 1 ? kDisplayP3 : kSrgb, target) ||
        !invert(target, target_inv)) {
        fill_passthrough(lut);
        return lut;
    }
    // Linear screen RGB goes to XYZ and on to the target's RGB in one matrix. All gamuts here
    // share one white point, so greys stay neutral.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = target_inv[r][0] * screen[0][c] + target_inv[r][1] * screen[1][c] +
                      target_inv[r][2] * screen[2][c];
    // one linear value per 5-bit level: the curve is the same per channel
    double lin[32];
    for (int k = 0; k < 32; ++k) {
        const double v = pow(k / 31.0, gamma) * s.gain;
        lin[k] = v < 1.0 ? v : 1.0;
    }
    for (int i = 0; i < 32768; ++i) {
        const double l[3] = {lin[i & 31], lin[(i >> 5) & 31], lin[(i >> 10) & 31]};
        for (int r = 0; r < 3; ++r)
            lut->rgb[i * 3 + r] = encode(m[r][0] * l[0] + m[r][1] * l[1] + m[r][2] * l[2], s.lift);
    }
    lut->passthrough = 0;
    return lut;
}

void color_lut_destroy(ColorLut* lut) { free(lut); }

// A null table counts as not pass-through.
int color_lut_is_passthrough(const ColorLut* lut) { return lut && lut->passthrough ? 1 : 0; }

void color_lut_map555(const ColorLut* lut, uint16_t colour, uint8_t* r, uint8_t* g, uint8_t* b)
{
    const uint8_t* e = lut->rgb + (size_t)(colour & 0x7FFF) * 3;
    *r = e[0];
    *g = e[1];
    *b = e[2];
}

} // extern "C"

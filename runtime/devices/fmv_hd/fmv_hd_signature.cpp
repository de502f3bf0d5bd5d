// The luminance signature of a displayed picture, as the pack's own
// signatures were made: a window of the picture (given in the pack's
// reference units), cut into sig_w x sig_h cells, each cell the truncated
// mean of (77 R + 150 G + 29 B) >> 8.
#include <stdlib.h>

#include "devices/fmv_hd/fmv_hd_internal.h"

namespace fmvhd {

bool signature(const Movie& m, const Picture& pic, int32_t dy, uint8_t* out)
{
    const int64_t a = pic.height, b = pic.width;
    const int64_t rw = m.word(FMVHD_REF_W) ? m.word(FMVHD_REF_W) : b;
    const int64_t rh = m.word(FMVHD_REF_H) ? m.word(FMVHD_REF_H) : a;
    int64_t X = b * m.word(FMVHD_CROP_W) / rw;
    if (X < 1 || X > b) X = b;
    int64_t H = a * m.word(FMVHD_CROP_H) / rh;
    // a window that falls back to the whole height is centred as one
    const int64_t crop_h = (H < 1 || H > a) ? rh : m.word(FMVHD_CROP_H);
    if (H < 1 || H > a) H = a;

    int64_t x0 = m.sword(FMVHD_CROP_X) >= 0 ? b * m.sword(FMVHD_CROP_X) / rw : (b - X) / 2;
    if (x0 + X > b) x0 = b - X;
    const int64_t cy = m.sword(FMVHD_CROP_Y) >= 0 ? m.sword(FMVHD_CROP_Y) : (rh - crop_h) / 2;
    const int64_t y0 = a * (cy + dy) / rh;
    if (y0 < 0 || y0 + H > a) return false;

    const uint32_t sw = m.word(FMVHD_SIG_W), sh = m.word(FMVHD_SIG_H);
    for (uint32_t r = 0; r < sh; ++r) {
        const int64_t ya = y0 + r * H / sh, yb = y0 + (r + 1) * H / sh;
        for (uint32_t c = 0; c < sw; ++c) {
            const int64_t xa = x0 + c * X / sw, xb = x0 + (c + 1) * X / sw;
            uint64_t sum = 0;
            for (int64_t y = ya; y < yb; ++y) {
                const uint32_t* row = pic.pixels + y * pic.stride;
                for (int64_t x = xa; x < xb; ++x) {
                    const uint32_t p = row[x];
                    sum += (77u * ((p >> 16) & 0xFF) + 150u * ((p >> 8) & 0xFF) + 29u * (p & 0xFF)) >> 8;
                }
            }
            const uint64_t n = (uint64_t)(yb - ya) * (uint64_t)(xb - xa);
            out[r * sw + c] = n ? (uint8_t)(sum / n) : 0;
        }
    }
    return true;
}

uint32_t distance(const Movie& m, const uint8_t* sig, uint32_t k)
{
    const uint32_t cells = m.cells();
    const uint8_t* stored = m.signatures.data() + (size_t)k * cells;
    uint32_t sum = 0;
    for (uint32_t i = 0; i < cells; ++i) sum += (uint32_t)abs((int)sig[i] - (int)stored[i]);
    return sum / cells;
}

} // namespace fmvhd

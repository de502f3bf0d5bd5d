// Start-up proof that the decoder's fast IDCT and colour conversion give the
// bytes of the reference arithmetic, on pseudo-random blocks from a fixed
// linear congruential generator (so every run tests the same inputs).
#include <string.h>

#include "devices/mdec/mdec_internal.h"

namespace {

inline uint32_t next(uint32_t& x) { return x = x * 1664525u + 1013904223u; }

bool idct_matches(int form)
{
    int16_t scale[64];
    for (int i = 0; i < 64; ++i) scale[i] = (int16_t)(-1024 + 256 * (i % 9));
    MdecIdctTable table;
    mdec_idct_prepare_form(scale, form, &table);
    uint32_t x = 0xC0FFEEu;
    for (int b = 0; b < 512; ++b) {
        int16_t coeff[64] = {};
        if (b < 8) {
            // DC-only blocks take the shortcut
            coeff[0] = (int16_t)(100 * b);
            for (int i = 0; i < 64; ++i) next(x);
        } else {
            // coefficients as run-length decoding leaves them (signed 11
            // bits), in sparse blocks of every extent: odd blocks keep a
            // prefix in zigzag order, even ones a top-left rectangle
            const int prefix = (b >> 1) % 64, rows = 1 + (b >> 1) % 8, cols = 1 + (b >> 4) % 8;
            for (int i = 0; i < 64; ++i) {
                const int16_t v = (int16_t)(((int32_t)(next(x) >> 16) - 0x8000) >> 5);
                if (b & 1) {
                    if (i <= prefix) coeff[mdec_zigzag_to_linear[i]] = v;
                } else if (i / 8 < rows && i % 8 < cols) {
                    coeff[i] = v;
                }
            }
        }
        int8_t fast[64], ref[64];
        mdec_idct_run(coeff, &table, fast);
        mdec_idct_reference(coeff, scale, ref);
        if (memcmp(fast, ref, sizeof fast) != 0) return false;
    }
    return true;
}

bool colour_matches(uint32_t& x, int count, int signed_out)
{
    for (int n = 0; n < count; ++n) {
        int8_t blocks[6][64];
        for (auto& blk : blocks)
            for (int8_t& v : blk) v = (int8_t)((int32_t)(next(x) % 255u) - 128);
        uint8_t fast[768], ref[768];
        mdec_rgb24(blocks, signed_out, fast);
        mdec_rgb24_reference(blocks, signed_out, ref);
        if (memcmp(fast, ref, 768) != 0) return false;
        for (int bit15 = 0; bit15 < 2; ++bit15) {
            mdec_rgb15(blocks, signed_out, bit15, fast);
            mdec_rgb15_reference(blocks, signed_out, bit15, ref);
            if (memcmp(fast, ref, 512) != 0) return false;
        }
    }
    return true;
}

} // namespace

int mdec_self_test(const char** what)
{
    // every fast form the host can run, not only the one the decoder takes
    for (int form = MDEC_IDCT_SSE2; form <= mdec_idct_best_form(); ++form) {
        if (!idct_matches(form)) {
            if (what) *what = form == MDEC_IDCT_AVX2 ? "the 256-bit IDCT" : "the IDCT";
            return 0;
        }
    }
    uint32_t x = 0xBADC0DEEu;
    if (!colour_matches(x, 256, 0) || !colour_matches(x, 64, 1)) {
        if (what) *what = "the colour conversion";
        return 0;
    }
    return 1;
}

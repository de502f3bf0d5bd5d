// The decoder's two-pass integer IDCT: a plain reference that states the
// arithmetic, and the fast form (16-bit multiply-adds over whole rows, a
// shortcut for DC-only blocks) that the decoder runs. Both must give the
// same bytes; the start-up self-test holds them to it.
#include "devices/mdec_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Sums are formed in 32-bit two's complement, as the vector form does.
inline int32_t wrap32(uint32_t v) { return (int32_t)v; }

inline int16_t pass1_value(uint32_t sum) { return (int16_t)(wrap32(2u * sum + 0x8000u) >> 16); }

inline int8_t pass2_value(uint32_t sum)
{
    // bits 23..15 of the rounded sum as a signed 9-bit number
    const int32_t v = wrap32((sum + 0x4000u) << 8) >> 23;
    return (int8_t)(v < -128 ? -128 : v > 127 ? 127 : v);
}

bool dc_only(const int16_t coeff[64])
{
    int16_t any = 0;
    for (int i = 1; i < 64; ++i) any |= coeff[i];
    return any == 0;
}

// Only X[0][0] is set: pass 1 leaves T[k][0] = f(X00 * S[0][k]) and zeros
// elsewhere, so each output is one product.
void idct_dc(int16_t dc, const int16_t scale[64], int8_t out[64])
{
    int16_t t[8];
    for (int k = 0; k < 8; ++k) t[k] = pass1_value((uint32_t)((int32_t)dc * scale[k * 8]));
    for (int q = 0; q < 8; ++q)
        for (int k = 0; k < 8; ++k) out[q * 8 + k] = pass2_value((uint32_t)((int32_t)t[q] * scale[k * 8]));
}

#if defined(__SSE2__)

inline void transpose8x8(__m128i r[8])
{
    const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
    const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
    const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
    const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    r[0] = _mm_unpacklo_epi64(b0, b4);
    r[1] = _mm_unpackhi_epi64(b0, b4);
    r[2] = _mm_unpacklo_epi64(b1, b5);
    r[3] = _mm_unpackhi_epi64(b1, b5);
    r[4] = _mm_unpacklo_epi64(b2, b6);
    r[5] = _mm_unpackhi_epi64(b2, b6);
    r[6] = _mm_unpacklo_epi64(b3, b7);
    r[7] = _mm_unpackhi_epi64(b3, b7);
}

// Scale pairs for multiply-adds: p[2i + h] holds (S[2i][k], S[2i+1][k]) for
// k = 4h..4h+3.
struct ScalePairs {
    __m128i p[8];
};

inline ScalePairs scale_pairs(const int16_t scale[64])
{
    __m128i s[8];
    for (int k = 0; k < 8; ++k) s[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(scale + k * 8));
    transpose8x8(s); // s[j] = S[j][0..7]
    ScalePairs sp;
    for (int i = 0; i < 4; ++i) {
        sp.p[2 * i] = _mm_unpacklo_epi16(s[2 * i], s[2 * i + 1]);
        sp.p[2 * i + 1] = _mm_unpackhi_epi16(s[2 * i], s[2 * i + 1]);
    }
    return sp;
}

// Sums over j of row[j] * S[j][k] for k = 0..3 (lo) and 4..7 (hi): each
// pair of row values is broadcast and multiplied-added with its scale pair.
inline void row_sums(__m128i row, const ScalePairs& sp, __m128i* lo, __m128i* hi)
{
    const __m128i b0 = _mm_shuffle_epi32(row, 0x00), b1 = _mm_shuffle_epi32(row, 0x55);
    const __m128i b2 = _mm_shuffle_epi32(row, 0xAA), b3 = _mm_shuffle_epi32(row, 0xFF);
    *lo = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(b0, sp.p[0]), _mm_madd_epi16(b1, sp.p[2])),
                        _mm_add_epi32(_mm_madd_epi16(b2, sp.p[4]), _mm_madd_epi16(b3, sp.p[6])));
    *hi = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(b0, sp.p[1]), _mm_madd_epi16(b1, sp.p[3])),
                        _mm_add_epi32(_mm_madd_epi16(b2, sp.p[5]), _mm_madd_epi16(b3, sp.p[7])));
}

void idct_vector(const int16_t coeff[64], const int16_t scale[64], int8_t out[64])
{
    const ScalePairs sp = scale_pairs(scale);
    __m128i u[8];
    const __m128i round1 = _mm_set1_epi32(0x8000);
    for (int r = 0; r < 8; ++r) {
        __m128i lo, hi;
        row_sums(_mm_loadu_si128(reinterpret_cast<const __m128i*>(coeff + r * 8)), sp, &lo, &hi);
        lo = _mm_srai_epi32(_mm_add_epi32(_mm_slli_epi32(lo, 1), round1), 16);
        hi = _mm_srai_epi32(_mm_add_epi32(_mm_slli_epi32(hi, 1), round1), 16);
        u[r] = _mm_packs_epi32(lo, hi); // exact: an arithmetic shift by 16 fits 16 bits
    }
    // u[r][k] = T[k][r]; pass 2 wants the rows of T
    transpose8x8(u);
    const __m128i round2 = _mm_set1_epi32(0x4000);
    for (int q = 0; q < 8; q += 2) {
        __m128i v[4];
        row_sums(u[q], sp, &v[0], &v[1]);
        row_sums(u[q + 1], sp, &v[2], &v[3]);
        for (__m128i& x : v) x = _mm_srai_epi32(_mm_slli_epi32(_mm_add_epi32(x, round2), 8), 23);
        // 9-bit values pack exactly to 16 bits; the byte pack saturates to -128..127
        const __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(v[0], v[1]), _mm_packs_epi32(v[2], v[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + q * 8), bytes);
    }
}

#endif

} // namespace

void mdec_idct_reference(const int16_t coeff[64], const int16_t scale[64], int8_t out[64])
{
    // scale row k holds S[0..7][k]
    int16_t t[8][8];
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 8; ++k) {
            uint32_t sum = 0;
            for (int j = 0; j < 8; ++j) sum += (uint32_t)((int32_t)coeff[r * 8 + j] * scale[k * 8 + j]);
            t[k][r] = pass1_value(sum);
        }
    for (int q = 0; q < 8; ++q)
        for (int k = 0; k < 8; ++k) {
            uint32_t sum = 0;
            for (int j = 0; j < 8; ++j) sum += (uint32_t)((int32_t)t[q][j] * scale[k * 8 + j]);
            out[q * 8 + k] = pass2_value(sum);
        }
}

void mdec_idct(const int16_t coeff[64], const int16_t scale[64], int8_t out[64])
{
    if (dc_only(coeff)) {
        idct_dc(coeff[0], scale, out);
        return;
    }
#if defined(__SSE2__)
    idct_vector(coeff, scale, out);
#else
    mdec_idct_reference(coeff, scale, out);
#endif
}

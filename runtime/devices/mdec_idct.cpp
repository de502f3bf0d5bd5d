// The decoder's two-pass integer IDCT as the console computes it: the
// products of both passes are kept whole (no rounding between the passes),
// and the result is rounded once, half up, at the end. A plain reference
// states the arithmetic; the fast form (16-bit multiply-adds over whole
// rows, skipping the zero rows and columns of sparse blocks, a shortcut for
// DC-only blocks) is what the decoder runs. Both must give the same bytes;
// the start-up self-test holds them to it.
#include "devices/mdec_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Both passes scale by the table (1/8 of the uploaded entries), so the sum
// carries 26 fraction bits; bits 34..26 after rounding are the signed 9-bit
// value that saturates to a byte.
constexpr int kFracBits = 26;

inline int8_t out_value(int64_t sum)
{
    const int32_t v = (int32_t)((uint32_t)((sum + (1ll << (kFracBits - 1))) >> kFracBits) << 23) >> 23;
    return (int8_t)(v < -128 ? -128 : v > 127 ? 127 : v);
}

bool dc_only(const int16_t coeff[64])
{
    int16_t any = 0;
    for (int i = 1; i < 64; ++i) any |= coeff[i];
    return any == 0;
}

// Only X[0][0] is set: each output is the one product X00 * S[0][q] * S[0][k].
void idct_dc(int16_t dc, const int16_t scale[64], int8_t out[64])
{
    int64_t t[8];
    for (int q = 0; q < 8; ++q) t[q] = (int64_t)dc * scale[q * 8];
    for (int q = 0; q < 8; ++q)
        for (int k = 0; k < 8; ++k) out[q * 8 + k] = out_value(t[q] * scale[k * 8]);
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

// Sums over j < 2 * PAIRS of row[j] * S[j][k] for k = 0..3 (lo) and 4..7
// (hi): each pair of row values is broadcast and multiplied-added with its
// scale pair. The row is zero from 2 * PAIRS on.
template <int PAIRS>
inline void row_sums(__m128i row, const ScalePairs& sp, __m128i* lo, __m128i* hi)
{
    __m128i b = _mm_shuffle_epi32(row, 0x00);
    __m128i l = _mm_madd_epi16(b, sp.p[0]), h = _mm_madd_epi16(b, sp.p[1]);
    if (PAIRS > 1) {
        b = _mm_shuffle_epi32(row, 0x55);
        l = _mm_add_epi32(l, _mm_madd_epi16(b, sp.p[2]));
        h = _mm_add_epi32(h, _mm_madd_epi16(b, sp.p[3]));
    }
    if (PAIRS > 2) {
        b = _mm_shuffle_epi32(row, 0xAA);
        l = _mm_add_epi32(l, _mm_madd_epi16(b, sp.p[4]));
        h = _mm_add_epi32(h, _mm_madd_epi16(b, sp.p[5]));
    }
    if (PAIRS > 3) {
        b = _mm_shuffle_epi32(row, 0xFF);
        l = _mm_add_epi32(l, _mm_madd_epi16(b, sp.p[6]));
        h = _mm_add_epi32(h, _mm_madd_epi16(b, sp.p[7]));
    }
    *lo = l;
    *hi = h;
}

// With coefficients in -1024..1023 and table entries in -4096..4095, a
// pass-1 sum T fits in 26 bits. It is split as T = Th * 2^13 + Tl (Tl in
// 0..8191) so that pass 2 stays in 16-bit multiply-adds:
//   Out = 2^13 * sum(Th * S) + sum(Tl * S), and
//   floor((Out + 2^25) / 2^26) = floor((A + floor(B / 2^13) + 2^12) / 2^13)
// with A = sum(Th * S) < 2^27 and B = sum(Tl * S) < 2^28.
// COLS is the number of column pairs of X that hold anything, ROWS the
// number of row pairs: the rows of T are zero past them.
template <int COLS, int ROWS>
void idct_vector(const int16_t coeff[64], const ScalePairs& sp, int8_t out[64])
{
    __m128i th[8], tl[8];
    const __m128i low13 = _mm_set1_epi32(0x1FFF);
    for (int r = 0; r < 8; ++r) {
        if (r >= 2 * ROWS) {
            th[r] = tl[r] = _mm_setzero_si128();
            continue;
        }
        __m128i lo, hi;
        row_sums<COLS>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(coeff + r * 8)), sp, &lo, &hi);
        th[r] = _mm_packs_epi32(_mm_srai_epi32(lo, 13), _mm_srai_epi32(hi, 13));
        tl[r] = _mm_packs_epi32(_mm_and_si128(lo, low13), _mm_and_si128(hi, low13));
    }
    // th[r][k] = Th[k][r]; pass 2 wants the rows of T
    transpose8x8(th);
    transpose8x8(tl);
    const __m128i round = _mm_set1_epi32(0x1000);
    for (int q = 0; q < 8; q += 2) {
        __m128i v[4];
        for (int h = 0; h < 2; ++h) {
            __m128i al, ah, bl, bh;
            row_sums<ROWS>(th[q + h], sp, &al, &ah);
            row_sums<ROWS>(tl[q + h], sp, &bl, &bh);
            al = _mm_add_epi32(_mm_add_epi32(al, round), _mm_srai_epi32(bl, 13));
            ah = _mm_add_epi32(_mm_add_epi32(ah, round), _mm_srai_epi32(bh, 13));
            // bits 21..13 as a signed 9-bit number
            v[2 * h] = _mm_srai_epi32(_mm_slli_epi32(al, 10), 23);
            v[2 * h + 1] = _mm_srai_epi32(_mm_slli_epi32(ah, 10), 23);
        }
        // 9-bit values pack exactly to 16 bits; the byte pack saturates to -128..127
        const __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(v[0], v[1]), _mm_packs_epi32(v[2], v[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + q * 8), bytes);
    }
}

using IdctFn = void (*)(const int16_t*, const ScalePairs&, int8_t*);

template <int COLS>
constexpr IdctFn kByRows[4] = {idct_vector<COLS, 1>, idct_vector<COLS, 2>, idct_vector<COLS, 3>,
                               idct_vector<COLS, 4>};
constexpr const IdctFn* kByCols[4] = {kByRows<1>, kByRows<2>, kByRows<3>, kByRows<4>};

// The last pair of rows and of columns of X holding a non-zero value.
inline void extent(const int16_t coeff[64], int* cols, int* rows)
{
    __m128i any = _mm_setzero_si128();
    int row_mask = 0;
    for (int r = 0; r < 8; ++r) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coeff + r * 8));
        any = _mm_or_si128(any, x);
        const int nz = _mm_movemask_epi8(_mm_cmpeq_epi16(x, _mm_setzero_si128())) != 0xFFFF;
        row_mask |= nz << (r / 2);
    }
    // one bit per column pair (4 bytes each)
    const int zero_bytes = _mm_movemask_epi8(_mm_cmpeq_epi32(any, _mm_setzero_si128()));
    int col_mask = 0;
    for (int c = 0; c < 4; ++c) col_mask |= ((zero_bytes >> (4 * c)) & 0xF) != 0xF ? 1 << c : 0;
    *cols = col_mask ? 32 - __builtin_clz((unsigned)col_mask) : 1;
    *rows = row_mask ? 32 - __builtin_clz((unsigned)row_mask) : 1;
}

#endif

} // namespace

void mdec_idct_reference(const int16_t coeff[64], const int16_t scale[64], int8_t out[64])
{
    // scale row k holds S[0..7][k]
    int64_t t[8][8];
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 8; ++k) {
            int64_t sum = 0;
            for (int j = 0; j < 8; ++j) sum += (int64_t)coeff[r * 8 + j] * scale[k * 8 + j];
            t[k][r] = sum;
        }
    for (int q = 0; q < 8; ++q)
        for (int k = 0; k < 8; ++k) {
            int64_t sum = 0;
            for (int j = 0; j < 8; ++j) sum += t[q][j] * scale[k * 8 + j];
            out[q * 8 + k] = out_value(sum);
        }
}

void mdec_idct(const int16_t coeff[64], const int16_t scale[64], int8_t out[64])
{
    if (dc_only(coeff)) {
        idct_dc(coeff[0], scale, out);
        return;
    }
#if defined(__SSE2__)
    int cols, rows;
    extent(coeff, &cols, &rows);
    kByCols[cols - 1][rows - 1](coeff, scale_pairs(scale), out);
#else
    mdec_idct_reference(coeff, scale, out);
#endif
}

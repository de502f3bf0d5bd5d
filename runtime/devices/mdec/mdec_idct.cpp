// The decoder's two-pass integer IDCT as the console computes it: the
// products of both passes are kept whole (no rounding between the passes),
// and the result is rounded once, half up, at the end. A plain reference
// states the arithmetic; the fast form (16-bit multiply-adds over whole
// rows, skipping the zero rows and columns of sparse blocks) is what the
// decoder runs. Both must give the same bytes;
// the start-up self-test holds them to it.
#include <string.h>

#include "devices/mdec/mdec_internal.h"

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

// Sums over j < 2 * PAIRS of row[j] * S[j][k] for k = 0..3 (lo) and 4..7
// (hi), where pairs[i] holds (row[2i], row[2i+1]) in every 32-bit lane and
// p[2i + h] the scale pairs (S[2i][k], S[2i+1][k]) for k = 4h..4h+3.
template <int PAIRS>
inline void pair_sums(const __m128i* pairs, const __m128i* p, __m128i* lo, __m128i* hi)
{
    __m128i l = _mm_madd_epi16(pairs[0], p[0]), h = _mm_madd_epi16(pairs[0], p[1]);
    #pragma GCC unroll 8
    for (int i = 1; i < PAIRS; ++i) {
        l = _mm_add_epi32(l, _mm_madd_epi16(pairs[i], p[2 * i]));
        h = _mm_add_epi32(h, _mm_madd_epi16(pairs[i], p[2 * i + 1]));
    }
    *lo = l;
    *hi = h;
}

template <int LANE>
inline __m128i lane32(__m128i v)
{
    return _mm_shuffle_epi32(v, LANE * 0x55);
}

// With coefficients in -1024..1023 and table entries in -4096..4095, a
// pass-1 sum T fits in 26 bits. It is split as T = Th * 2^13 + Tl (Tl in
// 0..8191) so that pass 2 stays in 16-bit multiply-adds:
//   Out = 2^13 * sum(Th * S) + sum(Tl * S), and
//   floor((Out + 2^25) / 2^26) = floor((A + floor(B / 2^13) + 2^12) / 2^13)
// with A = sum(Th * S) < 2^27 and B = sum(Tl * S) < 2^28.
// Output row q, 32-bit values for columns 0..3 and 4..7; zh and zl hold the
// pairs (T[q'][2i], T[q'][2i+1]) of Th and Tl for q' = 4 * (q / 4) + lane.
template <int ROWS, int LANE>
inline void out_row(const __m128i* zh, const __m128i* zl, const __m128i* p, __m128i* lo, __m128i* hi)
{
    __m128i bh[ROWS], bl[ROWS];
    #pragma GCC unroll 8
    for (int i = 0; i < ROWS; ++i) {
        bh[i] = lane32<LANE>(zh[i]);
        bl[i] = lane32<LANE>(zl[i]);
    }
    __m128i al, ah, cl, ch;
    pair_sums<ROWS>(bh, p, &al, &ah);
    pair_sums<ROWS>(bl, p, &cl, &ch);
    const __m128i round = _mm_set1_epi32(0x1000);
    al = _mm_add_epi32(_mm_add_epi32(al, round), _mm_srai_epi32(cl, 13));
    ah = _mm_add_epi32(_mm_add_epi32(ah, round), _mm_srai_epi32(ch, 13));
    // bits 21..13 as a signed 9-bit number
    *lo = _mm_srai_epi32(_mm_slli_epi32(al, 10), 23);
    *hi = _mm_srai_epi32(_mm_slli_epi32(ah, 10), 23);
}

// Two output rows of 9-bit values to 16 saturated bytes.
inline void store_rows(int8_t* dst, __m128i a_lo, __m128i a_hi, __m128i b_lo, __m128i b_hi)
{
    const __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(a_lo, a_hi), _mm_packs_epi32(b_lo, b_hi));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), bytes);
}

// COLS is the number of column pairs of X that hold anything, ROWS the
// number of row pairs.
template <int COLS, int ROWS>
void idct_vector(const int16_t coeff[64], const __m128i* p, int8_t out[64])
{
    // pass 1, row r of X: T[k][r] for k = 0..7, split
    __m128i th[2 * ROWS], tl[2 * ROWS];
    const __m128i low13 = _mm_set1_epi32(0x1FFF);
    #pragma GCC unroll 8
    for (int r = 0; r < 2 * ROWS; ++r) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coeff + r * 8));
        const __m128i pairs[4] = {lane32<0>(x), lane32<1>(x), lane32<2>(x), lane32<3>(x)};
        __m128i lo, hi;
        pair_sums<COLS>(pairs, p, &lo, &hi);
        th[r] = _mm_packs_epi32(_mm_srai_epi32(lo, 13), _mm_srai_epi32(hi, 13));
        tl[r] = _mm_packs_epi32(_mm_and_si128(lo, low13), _mm_and_si128(hi, low13));
    }
    // pass 2 wants, for output row q, the pairs (T[q][2i], T[q][2i+1]):
    // interleave rows 2i and 2i+1 of the pass-1 result
    __m128i zh_lo[ROWS], zh_hi[ROWS], zl_lo[ROWS], zl_hi[ROWS];
    #pragma GCC unroll 8
    for (int i = 0; i < ROWS; ++i) {
        zh_lo[i] = _mm_unpacklo_epi16(th[2 * i], th[2 * i + 1]);
        zh_hi[i] = _mm_unpackhi_epi16(th[2 * i], th[2 * i + 1]);
        zl_lo[i] = _mm_unpacklo_epi16(tl[2 * i], tl[2 * i + 1]);
        zl_hi[i] = _mm_unpackhi_epi16(tl[2 * i], tl[2 * i + 1]);
    }
    __m128i v[8][2];
    out_row<ROWS, 0>(zh_lo, zl_lo, p, &v[0][0], &v[0][1]);
    out_row<ROWS, 1>(zh_lo, zl_lo, p, &v[1][0], &v[1][1]);
    out_row<ROWS, 2>(zh_lo, zl_lo, p, &v[2][0], &v[2][1]);
    out_row<ROWS, 3>(zh_lo, zl_lo, p, &v[3][0], &v[3][1]);
    out_row<ROWS, 0>(zh_hi, zl_hi, p, &v[4][0], &v[4][1]);
    out_row<ROWS, 1>(zh_hi, zl_hi, p, &v[5][0], &v[5][1]);
    out_row<ROWS, 2>(zh_hi, zl_hi, p, &v[6][0], &v[6][1]);
    out_row<ROWS, 3>(zh_hi, zl_hi, p, &v[7][0], &v[7][1]);
    #pragma GCC unroll 8
    for (int q = 0; q < 8; q += 2) store_rows(out + q * 8, v[q][0], v[q][1], v[q + 1][0], v[q + 1][1]);
}

using IdctFn = void (*)(const int16_t*, const __m128i*, int8_t*);

template <int COLS>
constexpr IdctFn kByRows[4] = {idct_vector<COLS, 1>, idct_vector<COLS, 2>, idct_vector<COLS, 3>,
                               idct_vector<COLS, 4>};
constexpr const IdctFn* kByCols[4] = {kByRows<1>, kByRows<2>, kByRows<3>, kByRows<4>};

// How many pairs of columns and of rows of X it takes to hold every
// non-zero value (at least one of each).
inline void extent(const int16_t coeff[64], int* cols, int* rows)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i pair[4];
    for (int i = 0; i < 4; ++i)
        pair[i] = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(coeff + i * 16)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(coeff + i * 16 + 8)));
    const __m128i any = _mm_or_si128(_mm_or_si128(pair[0], pair[1]), _mm_or_si128(pair[2], pair[3]));
    unsigned row_mask = 0;
    for (int i = 0; i < 4; ++i) row_mask |= (_mm_movemask_epi8(_mm_cmpeq_epi16(pair[i], zero)) != 0xFFFF) << i;
    // bit 4c is set when column pair c holds anything
    const unsigned col_mask = ((unsigned)_mm_movemask_epi8(_mm_cmpeq_epi32(any, zero)) ^ 0xFFFFu) & 0x1111u;
    *cols = col_mask ? (35 - __builtin_clz(col_mask)) / 4 : 1;
    *rows = row_mask ? 32 - __builtin_clz(row_mask) : 1;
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

int mdec_idct_best_form(void)
{
    static const int best = mdec_idct_avx2_usable() ? MDEC_IDCT_AVX2 : MDEC_IDCT_SSE2;
    return best;
}

void mdec_idct_prepare_form(const int16_t scale[64], int form, MdecIdctTable* table)
{
    memcpy(table->scale, scale, sizeof table->scale);
    table->form = form;
#if defined(__SSE2__)
    __m128i s[8];
    for (int k = 0; k < 8; ++k) s[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(scale + k * 8));
    transpose8x8(s); // s[j] = S[j][0..7]
    __m128i* p = reinterpret_cast<__m128i*>(table->pairs);
    for (int i = 0; i < 4; ++i) {
        p[2 * i] = _mm_unpacklo_epi16(s[2 * i], s[2 * i + 1]);
        p[2 * i + 1] = _mm_unpackhi_epi16(s[2 * i], s[2 * i + 1]);
    }
#endif
}

void mdec_idct_prepare(const int16_t scale[64], MdecIdctTable* table)
{
    mdec_idct_prepare_form(scale, mdec_idct_best_form(), table);
}

void mdec_idct_run(const int16_t coeff[64], const MdecIdctTable* table, int8_t out[64])
{
#if defined(__SSE2__)
    int cols, rows;
    extent(coeff, &cols, &rows);
    if (table->form == MDEC_IDCT_AVX2) mdec_idct_avx2(coeff, table->pairs, cols, rows, out);
    else kByCols[cols - 1][rows - 1](coeff, reinterpret_cast<const __m128i*>(table->pairs), out);
#else
    mdec_idct_reference(coeff, table->scale, out);
#endif
}

void mdec_idct(const int16_t coeff[64], const int16_t scale[64], int8_t out[64])
{
    MdecIdctTable table;
    mdec_idct_prepare(scale, &table);
    mdec_idct_run(coeff, &table, out);
}

// The decoder's IDCT on hosts with 256-bit integer vectors: the same exact
// arithmetic as the 128-bit form in mdec_idct.cpp (products kept whole,
// pass-1 sums split in two 16-bit halves, one rounding at the end), with
// two rows of each pass in one register. Built for that instruction set
// function by function, and only run when the host has it.
#include "devices/mdec/mdec_internal.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#define MDEC_AVX2 __attribute__((target("avx2"), always_inline)) inline

namespace {

template <int LANE>
MDEC_AVX2 __m256i lane32(__m256i v)
{
    return _mm256_shuffle_epi32(v, LANE * 0x55);
}

// Sums over j < 2 * PAIRS of row[j] * S[j][k], per 128-bit half: pairs[i]
// holds (row[2i], row[2i+1]) in every 32-bit lane of a half, p[2i + h] the
// scale pairs for k = 4h..4h+3 in both halves.
template <int PAIRS>
MDEC_AVX2 void pair_sums(const __m256i* pairs, const __m256i* p, __m256i* lo, __m256i* hi)
{
    __m256i l = _mm256_madd_epi16(pairs[0], p[0]), h = _mm256_madd_epi16(pairs[0], p[1]);
#pragma GCC unroll 8
    for (int i = 1; i < PAIRS; ++i) {
        l = _mm256_add_epi32(l, _mm256_madd_epi16(pairs[i], p[2 * i]));
        h = _mm256_add_epi32(h, _mm256_madd_epi16(pairs[i], p[2 * i + 1]));
    }
    *lo = l;
    *hi = h;
}

// Output rows q (low half) and q + 4 (high half) as 16-bit values, from the
// interleaved pass-1 pairs of Th (zh) and Tl (zl); see mdec_idct.cpp for the
// split and the rounding.
template <int ROWS, int LANE>
MDEC_AVX2 __m256i out_rows(const __m256i* zh, const __m256i* zl, const __m256i* p)
{
    __m256i bh[ROWS], bl[ROWS];
#pragma GCC unroll 8
    for (int i = 0; i < ROWS; ++i) {
        bh[i] = lane32<LANE>(zh[i]);
        bl[i] = lane32<LANE>(zl[i]);
    }
    __m256i al, ah, cl, ch;
    pair_sums<ROWS>(bh, p, &al, &ah);
    pair_sums<ROWS>(bl, p, &cl, &ch);
    const __m256i round = _mm256_set1_epi32(0x1000);
    al = _mm256_add_epi32(_mm256_add_epi32(al, round), _mm256_srai_epi32(cl, 13));
    ah = _mm256_add_epi32(_mm256_add_epi32(ah, round), _mm256_srai_epi32(ch, 13));
    // bits 21..13 as a signed 9-bit number, packed exactly to 16 bits
    return _mm256_packs_epi32(_mm256_srai_epi32(_mm256_slli_epi32(al, 10), 23),
                              _mm256_srai_epi32(_mm256_slli_epi32(ah, 10), 23));
}

// Rows (q, q + 1) and (q + 4, q + 5) as saturated bytes.
MDEC_AVX2 void store_rows(int8_t* out, int q, __m256i a, __m256i b)
{
    const __m256i bytes = _mm256_packs_epi16(a, b);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + q * 8), _mm256_castsi256_si128(bytes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (q + 4) * 8), _mm256_extracti128_si256(bytes, 1));
}

template <int COLS, int ROWS>
__attribute__((target("avx2"))) void idct(const int16_t coeff[64], const int16_t pairs[64], int8_t out[64])
{
    __m256i p[8];
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i)
        p[i] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(pairs) + i));
    // pass 1, rows 2i (low half) and 2i + 1 (high half) of X
    __m256i th[ROWS], tl[ROWS];
    const __m256i low13 = _mm256_set1_epi32(0x1FFF);
#pragma GCC unroll 8
    for (int i = 0; i < ROWS; ++i) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(coeff + i * 16));
        const __m256i b[4] = {lane32<0>(x), lane32<1>(x), lane32<2>(x), lane32<3>(x)};
        __m256i lo, hi;
        pair_sums<COLS>(b, p, &lo, &hi);
        th[i] = _mm256_packs_epi32(_mm256_srai_epi32(lo, 13), _mm256_srai_epi32(hi, 13));
        tl[i] = _mm256_packs_epi32(_mm256_and_si256(lo, low13), _mm256_and_si256(hi, low13));
    }
    // interleave each register's two rows: the low half gets the pairs for
    // q = 0..3, the high half those for q = 4..7
    __m256i zh[ROWS], zl[ROWS];
#pragma GCC unroll 8
    for (int i = 0; i < ROWS; ++i) {
        const __m256i h = _mm256_permute4x64_epi64(th[i], 0xD8), l = _mm256_permute4x64_epi64(tl[i], 0xD8);
        zh[i] = _mm256_unpacklo_epi16(h, _mm256_srli_si256(h, 8));
        zl[i] = _mm256_unpacklo_epi16(l, _mm256_srli_si256(l, 8));
    }
    store_rows(out, 0, out_rows<ROWS, 0>(zh, zl, p), out_rows<ROWS, 1>(zh, zl, p));
    store_rows(out, 2, out_rows<ROWS, 2>(zh, zl, p), out_rows<ROWS, 3>(zh, zl, p));
}

using IdctFn = void (*)(const int16_t*, const int16_t*, int8_t*);

template <int COLS>
constexpr IdctFn kByRows[4] = {idct<COLS, 1>, idct<COLS, 2>, idct<COLS, 3>, idct<COLS, 4>};
constexpr const IdctFn* kByCols[4] = {kByRows<1>, kByRows<2>, kByRows<3>, kByRows<4>};

} // namespace

int mdec_idct_avx2_usable(void) { return __builtin_cpu_supports("avx2"); }

void mdec_idct_avx2(const int16_t coeff[64], const int16_t pairs[64], int cols, int rows, int8_t out[64])
{
    kByCols[cols - 1][rows - 1](coeff, pairs, out);
}

#else

int mdec_idct_avx2_usable(void) { return 0; }

void mdec_idct_avx2(const int16_t*, const int16_t*, int, int, int8_t*) {}

#endif

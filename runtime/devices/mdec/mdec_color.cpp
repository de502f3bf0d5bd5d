// Colour conversion of one decoded macroblock (blocks Cr, Cb, Y1..Y4) into
// 24-bit or 15-bit pixels: a per-pixel reference and the fast form that
// works on whole 16-pixel rows with 16-bit multiply-adds. Both must give the
// same bytes; the start-up self-test holds them to it.
#include <string.h>

#include "devices/mdec/mdec_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A sum taken as a signed 9-bit value, saturated to a signed byte and moved
// to 0..255.
inline uint8_t to_unsigned(int32_t v)
{
    v = (int32_t)((uint32_t)v << 23) >> 23;
    v = v < -128 ? -128 : v > 127 ? 127 : v;
    return (uint8_t)(v + 128);
}

inline uint16_t pack15(uint8_t r, uint8_t g, uint8_t b, int signed_out, int bit15)
{
    auto c5 = [](uint8_t u) { return (uint16_t)(u > 251 ? 31 : (u + 4) >> 3); };
    uint16_t p = (uint16_t)(c5(r) | c5(g) << 5 | c5(b) << 10);
    if (signed_out) p ^= 0x4210;
    if (bit15) p ^= 0x8000;
    return p;
}

void pixel_reference(const int8_t blocks[6][64], int i, int j, uint8_t* r, uint8_t* g, uint8_t* b)
{
    const int yb = 2 + (i >= 8 ? 2 : 0) + (j >= 8 ? 1 : 0);
    const int32_t y = blocks[yb][(i % 8) * 8 + (j % 8)];
    const int32_t cr = blocks[0][(i / 2) * 8 + (j / 2)];
    const int32_t cb = blocks[1][(i / 2) * 8 + (j / 2)];
    *r = to_unsigned(y + ((cr * 359 + 128) >> 8));
    *g = to_unsigned(y + ((((cb * -88) & ~31) + ((cr * -183) & ~7) + 128) >> 8));
    *b = to_unsigned(y + ((cb * 454 + 128) >> 8));
}

#if defined(__SSE2__)

inline __m128i widen8(const int8_t* p)
{
    const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    return _mm_srai_epi16(_mm_unpacklo_epi8(x, x), 8);
}

// (c * k + 128) >> 8 for eight chroma values, in 32 bits.
inline __m128i chroma_term(__m128i c, __m128i k_and_round)
{
    const __m128i one = _mm_set1_epi16(1);
    const __m128i lo = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(c, one), k_and_round), 8);
    const __m128i hi = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(c, one), k_and_round), 8);
    return _mm_packs_epi32(lo, hi);
}

inline __m128i green_term(__m128i cb, __m128i cr)
{
    const __m128i a = _mm_and_si128(_mm_mullo_epi16(cb, _mm_set1_epi16(-88)), _mm_set1_epi16(~31));
    const __m128i b = _mm_and_si128(_mm_mullo_epi16(cr, _mm_set1_epi16(-183)), _mm_set1_epi16(~7));
    const __m128i ones = _mm_set1_epi16(1), round = _mm_set1_epi32(128);
    const __m128i lo = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), ones), round), 8);
    const __m128i hi = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), ones), round), 8);
    return _mm_packs_epi32(lo, hi);
}

// Y plus a chroma term per pixel pair, wrapped to 9 bits, saturated to a
// signed byte and moved to 0..255.
inline __m128i channel(__m128i y_lo, __m128i y_hi, __m128i term)
{
    __m128i lo = _mm_add_epi16(y_lo, _mm_unpacklo_epi16(term, term));
    __m128i hi = _mm_add_epi16(y_hi, _mm_unpackhi_epi16(term, term));
    lo = _mm_srai_epi16(_mm_slli_epi16(lo, 7), 7);
    hi = _mm_srai_epi16(_mm_slli_epi16(hi, 7), 7);
    return _mm_xor_si128(_mm_packs_epi16(lo, hi), _mm_set1_epi8((char)0x80));
}

// Unsigned R, G, B of pixel row i (16 pixels each).
void row_rgb(const int8_t blocks[6][64], int i, __m128i* r, __m128i* g, __m128i* b)
{
    const int yb = 2 + (i >= 8 ? 2 : 0);
    const __m128i y_lo = widen8(blocks[yb] + (i % 8) * 8);
    const __m128i y_hi = widen8(blocks[yb + 1] + (i % 8) * 8);
    const __m128i cr = widen8(blocks[0] + (i / 2) * 8);
    const __m128i cb = widen8(blocks[1] + (i / 2) * 8);
    *r = channel(y_lo, y_hi, chroma_term(cr, _mm_set1_epi32(128 << 16 | 359)));
    *g = channel(y_lo, y_hi, green_term(cb, cr));
    *b = channel(y_lo, y_hi, chroma_term(cb, _mm_set1_epi32(128 << 16 | 454)));
}

inline __m128i c5(__m128i u16)
{
    return _mm_min_epi16(_mm_srli_epi16(_mm_add_epi16(u16, _mm_set1_epi16(4)), 3), _mm_set1_epi16(31));
}

#endif

} // namespace

void mdec_rgb24_reference(const int8_t blocks[6][64], int signed_out, uint8_t* dst)
{
    const uint8_t flip = signed_out ? 0x80 : 0;
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) {
            uint8_t r, g, b;
            pixel_reference(blocks, i, j, &r, &g, &b);
            uint8_t* p = dst + i * 48 + j * 3;
            p[0] = r ^ flip;
            p[1] = g ^ flip;
            p[2] = b ^ flip;
        }
}

void mdec_rgb15_reference(const int8_t blocks[6][64], int signed_out, int bit15, uint8_t* dst)
{
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) {
            uint8_t r, g, b;
            pixel_reference(blocks, i, j, &r, &g, &b);
            const uint16_t p = pack15(r, g, b, signed_out, bit15);
            dst[i * 32 + j * 2] = (uint8_t)p;
            dst[i * 32 + j * 2 + 1] = (uint8_t)(p >> 8);
        }
}

void mdec_rgb24(const int8_t blocks[6][64], int signed_out, uint8_t* dst)
{
#if defined(__SSE2__)
    const __m128i flip = _mm_set1_epi8(signed_out ? (char)0x80 : 0);
    const __m128i zero = _mm_setzero_si128();
    const __m128i low3 = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
    const __m128i high5 = _mm_set_epi32(-1, (int)0xFF000000u, -1, (int)0xFF000000u);
    for (int i = 0; i < 16; ++i) {
        __m128i vr, vg, vb;
        row_rgb(blocks, i, &vr, &vg, &vb);
        vr = _mm_xor_si128(vr, flip);
        vg = _mm_xor_si128(vg, flip);
        vb = _mm_xor_si128(vb, flip);
        // pixels as R, G, B, 0 words, four to a vector
        const __m128i rg_lo = _mm_unpacklo_epi8(vr, vg), rg_hi = _mm_unpackhi_epi8(vr, vg);
        const __m128i b_lo = _mm_unpacklo_epi8(vb, zero), b_hi = _mm_unpackhi_epi8(vb, zero);
        const __m128i px[4] = {_mm_unpacklo_epi16(rg_lo, b_lo), _mm_unpackhi_epi16(rg_lo, b_lo),
                               _mm_unpacklo_epi16(rg_hi, b_hi), _mm_unpackhi_epi16(rg_hi, b_hi)};
        uint8_t* p = dst + i * 48;
        for (int v = 0; v < 4; ++v) {
            // two pixels' six bytes at the bottom of each 64-bit half
            const __m128i six = _mm_or_si128(_mm_and_si128(px[v], low3), _mm_and_si128(_mm_srli_epi64(px[v], 8), high5));
            // 8-byte stores 6 apart; the two bytes past each are written
            // again by the next store, except at the very end of the block
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p + v * 12), six);
            const __m128i upper = _mm_unpackhi_epi64(six, six);
            if (i == 15 && v == 3) {
                const uint64_t last = (uint64_t)_mm_cvtsi128_si64(upper);
                memcpy(p + v * 12 + 6, &last, 6);
            } else {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(p + v * 12 + 6), upper);
            }
        }
    }
#else
    mdec_rgb24_reference(blocks, signed_out, dst);
#endif
}

void mdec_rgb15(const int8_t blocks[6][64], int signed_out, int bit15, uint8_t* dst)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i mask = _mm_set1_epi16((short)((signed_out ? 0x4210 : 0) | (bit15 ? 0x8000 : 0)));
    for (int i = 0; i < 16; ++i) {
        __m128i vr, vg, vb;
        row_rgb(blocks, i, &vr, &vg, &vb);
        const __m128i halves[2][3] = {
            {_mm_unpacklo_epi8(vr, zero), _mm_unpacklo_epi8(vg, zero), _mm_unpacklo_epi8(vb, zero)},
            {_mm_unpackhi_epi8(vr, zero), _mm_unpackhi_epi8(vg, zero), _mm_unpackhi_epi8(vb, zero)},
        };
        for (int h = 0; h < 2; ++h) {
            __m128i p = _mm_or_si128(c5(halves[h][0]), _mm_slli_epi16(c5(halves[h][1]), 5));
            p = _mm_or_si128(p, _mm_slli_epi16(c5(halves[h][2]), 10));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 32 + h * 16), _mm_xor_si128(p, mask));
        }
    }
#else
    mdec_rgb15_reference(blocks, signed_out, bit15, dst);
#endif
}

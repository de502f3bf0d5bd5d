// A GP0 triangle packet's words taken apart a vector at a time, for the
// plain triangle's decode: the three vertices' x and y, each sign-extended
// from 11 bits as sext11 does, with their box, the three texture words'
// u and v, and the three colours. Reads only the packet's own words.
#pragma once
#include <emmintrin.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "gpu/render_backend.h"

namespace gpu {

// The vertex words 1, 1 + step, 1 + 2 step of a packet with `step` words a
// vertex (flat 1, gouraud or flat-lit textured 2, shaded textured 3; kTex:
// the packet has a texture word after each vertex word), as 32-bit lanes
// w0 w1 w2 w2.
template <int kStep, bool kTex>
__attribute__((always_inline)) inline __m128i tri_vertex_words(const uint32_t* b) {
    static_assert(kStep >= 1 && kStep <= 3, "a triangle packet's layout");
    if constexpr (kStep == 1) {
        const __m128 a = _mm_castsi128_ps(_mm_loadl_epi64((const __m128i*)(b + 1)));
        const __m128 c = _mm_castsi128_ps(_mm_cvtsi32_si128((int)b[3]));
        return _mm_castps_si128(_mm_shuffle_ps(a, c, _MM_SHUFFLE(0, 0, 1, 0)));
    } else if constexpr (kStep == 2) {
        // words 1..4, then 5 (and 6, the last texture word)
        const __m128 a = _mm_castsi128_ps(_mm_loadu_si128((const __m128i*)(b + 1)));
        const __m128 c = _mm_castsi128_ps(kTex ? _mm_loadl_epi64((const __m128i*)(b + 5))
                                               : _mm_cvtsi32_si128((int)b[5]));
        return _mm_castps_si128(_mm_shuffle_ps(a, c, _MM_SHUFFLE(0, 0, 2, 0)));
    } else {
        // words 1..4 and 5..8
        const __m128 a = _mm_castsi128_ps(_mm_loadu_si128((const __m128i*)(b + 1)));
        const __m128 c = _mm_castsi128_ps(_mm_loadu_si128((const __m128i*)(b + 5)));
        return _mm_castps_si128(_mm_shuffle_ps(a, c, _MM_SHUFFLE(2, 2, 3, 0)));
    }
}

// The texture words 2, 2 + step, 2 + 2 step of a textured layout (step 2
// or 3), as 32-bit lanes t0 t1 t2 t2.
template <int kStep>
__attribute__((always_inline)) inline __m128i tri_texture_words(const uint32_t* b) {
    static_assert(kStep == 2 || kStep == 3, "a textured triangle packet's layout");
    const __m128 a = _mm_castsi128_ps(_mm_loadu_si128((const __m128i*)(b + 1)));
    if constexpr (kStep == 2) {
        const __m128 c = _mm_castsi128_ps(_mm_loadl_epi64((const __m128i*)(b + 5)));
        return _mm_castps_si128(_mm_shuffle_ps(a, c, _MM_SHUFFLE(1, 1, 3, 1)));
    } else {
        const __m128 c = _mm_castsi128_ps(_mm_loadu_si128((const __m128i*)(b + 5)));
        // words 2, 2, 5, 8, then 2, 5, 8, 8
        const __m128i t = _mm_castps_si128(_mm_shuffle_ps(a, c, _MM_SHUFFLE(3, 0, 1, 1)));
        return _mm_shuffle_epi32(t, _MM_SHUFFLE(3, 3, 2, 0));
    }
}

// Vertex words w0 w1 w2 w2 as 16-bit lanes x0 y0 x1 y1 x2 y2 x2 y2, each
// field sign-extended from its 11 bits.
__attribute__((always_inline)) inline __m128i tri_vertices(__m128i words) {
    return _mm_srai_epi16(_mm_slli_epi16(words, 5), 5);
}

// The least and greatest x and y of such vertices: x in the low 16 bits of
// each result, y in the high.
__attribute__((always_inline)) inline void tri_box(__m128i xy, uint32_t* lo, uint32_t* hi) {
    const __m128i swap = _mm_shuffle_epi32(xy, _MM_SHUFFLE(1, 0, 3, 2));
    __m128i l = _mm_min_epi16(xy, swap), h = _mm_max_epi16(xy, swap);
    l = _mm_min_epi16(l, _mm_shuffle_epi32(l, _MM_SHUFFLE(2, 3, 0, 1)));
    h = _mm_max_epi16(h, _mm_shuffle_epi32(h, _MM_SHUFFLE(2, 3, 0, 1)));
    *lo = (uint32_t)_mm_cvtsi128_si32(l);
    *hi = (uint32_t)_mm_cvtsi128_si32(h);
}

// The vertices into t->x and t->y with the offset added. Each is one
// 16-byte store: x's runs into y[0] and y's into u[0], so t's texture
// coordinates are written after it.
__attribute__((always_inline)) inline void tri_store_vertices(GrTriangle* t, __m128i xy, int32_t ox, int32_t oy) {
    // x0 x1 x2 x2 in the low four 16-bit lanes, y0 y1 y2 y2 in the high
    __m128i d = _mm_shufflelo_epi16(xy, _MM_SHUFFLE(3, 1, 2, 0));
    d = _mm_shufflehi_epi16(d, _MM_SHUFFLE(3, 1, 2, 0));
    d = _mm_shuffle_epi32(d, _MM_SHUFFLE(3, 1, 2, 0));
    const __m128i xs = _mm_add_epi32(_mm_srai_epi32(_mm_unpacklo_epi16(d, d), 16), _mm_set1_epi32(ox));
    const __m128i ys = _mm_add_epi32(_mm_srai_epi32(_mm_unpackhi_epi16(d, d), 16), _mm_set1_epi32(oy));
    char* const at = (char*)t;
    static_assert(offsetof(GrTriangle, y) == offsetof(GrTriangle, x) + 12 &&
                      offsetof(GrTriangle, u) == offsetof(GrTriangle, y) + 12,
                  "x, y and u side by side");
    _mm_storeu_si128((__m128i*)(at + offsetof(GrTriangle, x)), xs);
    _mm_storeu_si128((__m128i*)(at + offsetof(GrTriangle, y)), ys);
}

// Texture words t0 t1 t2 t2 into t->u and t->v, one 16-byte store each:
// u's runs into v[0] and v's into c[0], so t's colours are written after it.
__attribute__((always_inline)) inline void tri_store_texcoords(GrTriangle* t, __m128i words) {
    const __m128i byte = _mm_set1_epi32(0xFF);
    char* const at = (char*)t;
    static_assert(offsetof(GrTriangle, v) == offsetof(GrTriangle, u) + 12 &&
                      offsetof(GrTriangle, c) == offsetof(GrTriangle, v) + 12,
                  "u, v and c side by side");
    _mm_storeu_si128((__m128i*)(at + offsetof(GrTriangle, u)), _mm_and_si128(words, byte));
    _mm_storeu_si128((__m128i*)(at + offsetof(GrTriangle, v)), _mm_and_si128(_mm_srli_epi32(words, 8), byte));
}

// The colour words 0, step, 2 step of a shaded layout (step 2 or 3) into
// t->c, masked to 24 bits, one 16-byte store: it runs into t->clut_x, which
// is written after it.
template <int kStep>
__attribute__((always_inline)) inline void tri_store_colours(GrTriangle* t, const uint32_t* b) {
    static_assert(kStep == 2 || kStep == 3, "a shaded triangle packet's layout");
    const __m128 a = _mm_castsi128_ps(_mm_loadu_si128((const __m128i*)b));
    __m128i c;
    if constexpr (kStep == 2) {
        // words 0 and 2, then 4 (word 3 of words 1..4)
        const __m128 d = _mm_castsi128_ps(_mm_loadu_si128((const __m128i*)(b + 1)));
        c = _mm_castps_si128(_mm_shuffle_ps(a, d, _MM_SHUFFLE(3, 3, 2, 0)));
    } else {
        // words 0 and 3, then 6 (word 1 of words 5..8)
        const __m128 d = _mm_castsi128_ps(_mm_loadu_si128((const __m128i*)(b + 5)));
        c = _mm_castps_si128(_mm_shuffle_ps(a, d, _MM_SHUFFLE(1, 1, 3, 0)));
    }
    // kept out of gcc's float view of the shuffle, which would build the
    // mask from a scalar in two steps rather than take it from memory
    asm("" : "+x"(c));
    char* const at = (char*)t;
    static_assert(offsetof(GrTriangle, clut_x) == offsetof(GrTriangle, c) + 12, "c and clut_x side by side");
    _mm_storeu_si128((__m128i*)(at + offsetof(GrTriangle, c)), _mm_and_si128(c, _mm_set1_epi32(0xFFFFFF)));
}

// The palette half (bits 16..31) of texture word 0 into t->clut_x and
// t->clut_y, one 8-byte store: the texel set-up's key reads the pair as
// one word, which two 4-byte stores would not forward to. One multiply
// puts the x field four bits up in the low word and the y field at bit 0
// of the high word; the two copies of the half cannot overlap.
__attribute__((always_inline)) inline void tri_store_clut(GrTriangle* t, uint32_t word0) {
    static_assert(offsetof(GrTriangle, clut_y) == offsetof(GrTriangle, clut_x) + 4, "clut_x and clut_y side by side");
    const uint64_t half = word0 >> 16;
    // kept a multiply: gcc would spell it as two shifts and an add
    uint64_t copies = (1u << 4) | (1u << 26);
    asm("" : "+r"(copies));
    const uint64_t pair = (half * copies) & (0x1FFull << 32 | 0x3F0);
    memcpy((char*)t + offsetof(GrTriangle, clut_x), &pair, sizeof pair);
}

}  // namespace gpu

// Span stores of the software back end: the pixel pipeline (mask test,
// blending, set-mask) applied to a run of source colours at once. A draw
// picks one store for its pipeline state, so the per-pixel loop carries no
// mode tests and vectorises. Only the sw_*.cpp units include this.
#pragma once
#include <stdint.h>

namespace sw {

struct PixelState;

// Writes n pixels at dst from colour[0..n). Untextured (texel null): each
// colour is the source word as the pixel write takes it (flat colours with
// their bit 15, shaded ones without). Textured: texel[k] 0 leaves the pixel
// alone, otherwise colour[k] is its modulated or raw 15-bit colour and the
// texel's bit 15 decides blending and is kept. True when a pixel was stored.
using SpanStore = bool (*)(uint16_t* dst, const uint16_t* colour, const uint16_t* texel, int n,
                           uint16_t set);

SpanStore span_store(const PixelState& ps, bool textured);

}  // namespace sw

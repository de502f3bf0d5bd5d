// Composition: several hash-named parts (or one covering only some of a
// draw) painted over the draw's own VRAM texels into one image, kept in
// the session's small cache so that a composed texture is built once.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "textures/hd_texture_draw_query.h"

struct DuckTextureMatch;
struct DuckTexturePixels;
struct HdTextureSession;

struct HdComposition {
    std::vector<uint64_t> key;
    std::vector<uint8_t> rgba; // width x height x 4, rows top first
    uint32_t width = 0, height = 0;
    uint64_t id = 0; // top bit set: never a part's entry number
    uint64_t last_use = 0;
    uint64_t ready_mask = 0; // bit i: part i painted
};

constexpr size_t kHdCompositionsMax = 256;
constexpr uint64_t kHdCompositionBytesMax = 0x4000000;

// Five header words (page, box, texel hash, palette hash, filter), then
// ten per part. The query must not reach past VRAM column 1023.
std::vector<uint64_t> hd_composition_key(const HdTextureDrawQuery& q, const DuckTextureMatch* parts, size_t count,
                                         bool linear);

// The cached composition of key built from exactly the parts of mask; it
// counts as a hit and as the most recent use.
std::shared_ptr<HdComposition> hd_find_composition(HdTextureSession& s, const std::vector<uint64_t>& key,
                                                   uint64_t mask);

// Paints the VRAM base and then every ready part (pixels[i] for bit i of
// c.ready_mask) into c, whose width, height and rgba are set.
void hd_compose_paint(HdComposition& c, const HdTextureDrawQuery& q, const DuckTextureMatch* parts, size_t count,
                      const DuckTexturePixels* pixels, bool linear);

// Makes room for bytes more: drops least recently used compositions while
// the cache is full or would pass its byte budget.
void hd_compositions_make_room(HdTextureSession& s, uint64_t bytes);

// Empties the cache; images still holding a composition keep it alive.
void hd_session_drop_compositions(HdTextureSession& s);

// Draw acquisition: the query goes to the dumper first, then to the
// hash-named reader's matcher; a single part covering the whole draw is
// handed out as decoded. Parts that cover a draw only together, and the
// CRC-named reader's matches, give no image yet.
#include "textures/hd_texture_draw.h"

#include <new>

#include "textures/hd_texture_gl.h"
#include "textures/duck_texture_match.h"
#include "textures/duck_texture_worker.h"
#include "textures/hd_texture_session_state.h"

struct HdTextureImageHold {
    DuckTexturePixels duck_pixels;
};

namespace {

constexpr size_t kMaxParts = 64;

int lookup(bool gl, uint16_t texpage, uint16_t clut_x, uint16_t clut_y, const int32_t box[4], uint32_t window,
           int semi, GpuHdTextureImage* image)
{
    if (!image)
        return 0;
    *image = GpuHdTextureImage{};
    HdTextureSession* s = g_hd_session.session.get();
    if (!s)
        return 0;
    s->counters.draw_queries++;
    HdTextureDrawQuery q;
    if (!hd_session_build_query(texpage, clut_x, clut_y, box, window, q))
        return 0;
    hd_session_dump_query(*s, q, semi);
    if (!s->replacements)
        return 0;
    // The CRC-named reader answers alone once it matches draws.
    if (s->beetle)
        return 0;
    DuckTextureMatch parts[kMaxParts];
    size_t count = 0;
    if (duck_texture_pack_match_parts(s->duck, &q, semi, parts, kMaxParts, &count) != 1 || count < 1)
        return 0;
    s->counters.matched_draws++;
    const DuckTextureMatch& p = parts[0];
    const bool whole = count == 1 && p.cover_u <= q.u_min && p.cover_v <= q.v_min &&
                       p.cover_u + p.cover_width > q.u_max && p.cover_v + p.cover_height > q.v_max;
    if (!whole)
        return 0;
    HdTextureImageHold* hold = new (std::nothrow) HdTextureImageHold{};
    if (!hold)
        return 0;
    int w = 0, h = 0;
    if (gl && hd_gl_cache_lookup(p.entry, g_hd_session.generation, &w, &h) == 1) {
        image->width = w;
        image->height = h;
        image->stride = w * 4;
    } else {
        duck_texture_pack_request_decode(s->duck, p.entry);
        if (duck_texture_pack_acquire_decoded(s->duck, p.entry, &hold->duck_pixels) != 1) {
            delete hold;
            return 0;
        }
        image->pixels = hold->duck_pixels.rgba;
        image->width = (int32_t)hold->duck_pixels.width;
        image->height = (int32_t)hold->duck_pixels.height;
        image->stride = (int32_t)hold->duck_pixels.stride;
    }
    image->origin_u = p.origin_u;
    image->origin_v = p.origin_v;
    image->extent_u = p.width;
    image->extent_v = p.height;
    image->key = p.entry;
    image->kind = p.key.semi_transparent ? 3 : 2;
    image->hold = hold;
    image->generation = g_hd_session.generation;
    s->counters.ready_draws++;
    return 1;
}

} // namespace

extern "C" int gpu_hd_textures_acquire_gl_draw(uint16_t texpage, uint16_t clut_x, uint16_t clut_y,
                                               const int32_t box[4], uint32_t window, int semi,
                                               GpuHdTextureImage* image)
{
    return lookup(true, texpage, clut_x, clut_y, box, window, semi, image);
}

extern "C" int gpu_hd_textures_acquire_draw(uint16_t texpage, uint16_t clut_x, uint16_t clut_y, const int32_t box[4],
                                            uint32_t window, int semi, GpuHdTextureImage* image)
{
    return lookup(false, texpage, clut_x, clut_y, box, window, semi, image);
}

extern "C" void gpu_hd_textures_release_image(GpuHdTextureImage* image)
{
    if (!image)
        return;
    if (image->hold) {
        duck_texture_pixels_release(&image->hold->duck_pixels);
        delete image->hold;
    }
    *image = GpuHdTextureImage{};
}

// Draw acquisition: the query goes to the dumper first, then to one
// reader. A loaded CRC-named reader answers alone (one tracked upload, one
// image); otherwise a single hash-named part covering the whole draw is
// handed out as decoded, and several parts are composed over the draw's
// own VRAM texels. A lookup never waits for a decode.
#include "textures/hd_texture_draw.h"

#include <math.h>

#include <new>

#include "textures/duck_texture_match.h"
#include "textures/duck_texture_pack.h"
#include "textures/duck_texture_worker.h"
#include "textures/hd_texture_compose.h"
#include "textures/hd_texture_decode.h"
#include "textures/hd_texture_gl.h"
#include "textures/hd_texture_match.h"
#include "textures/hd_texture_names.h"
#include "textures/hd_texture_session_state.h"

// Turns one textured draw into replacement pixels plus the texel rectangle they stretch over. Both
// acquire functions run lookup, which builds the query, offers it to the dumper and asks crc_named
// or hash_named; the latter goes on to compose when no single part covers the draw. The hold owns
// what backs the pixel pointer, a decode handle or a shared composition, so the pixels may be read
// until gpu_hd_textures_release_image drops it. A successful acquire therefore needs one release.
struct HdTextureImageHold {
    HdTexturePixels beetle_pixels;
    DuckTexturePixels duck_pixels;
    std::shared_ptr<HdComposition> composition;
};

namespace {

// compose keeps one bit per part in a 64-bit mask, so this cannot grow past 64 without changing
// the mask.
constexpr size_t kMaxParts = 64;
constexpr uint32_t kMaxSide = 8192;

// Requests the decode and tries to take its result in the same call; while the worker is still
// busy the draw goes without a replacement and a later one asks again.
bool crc_named(HdTextureSession& s, const HdTextureDrawQuery& q, HdTextureImageHold& hold, GpuHdTextureImage& image)
{
    HdTextureMatch m;
    if (hd_texture_pack_match(s.beetle, &q, &m) != 1)
        return false;
    s.counters.matched_draws++;
    hd_texture_pack_request_decode(s.beetle, m.hash, m.clut);
    if (hd_texture_pack_acquire_decoded(s.beetle, m.hash, m.clut, &hold.beetle_pixels) != 1)
        return false;
    // Texels per VRAM word: 4, 2 or 1 for depth 0, 1 or 2.
    const int ppw = 4 >> q.depth;
    image.pixels = hold.beetle_pixels.pixels;
    image.width = (int32_t)hold.beetle_pixels.width;
    image.height = (int32_t)hold.beetle_pixels.height;
    image.stride = (int32_t)hold.beetle_pixels.stride;
    image.extent_u = ppw * m.upload_width;
    image.extent_v = m.upload_height;
    // source_x counts whole words, so the texels of u_min inside its own word come off too: at
    // depth 0, u_min 70 and source_x 2 give 70 - 8 - 2 = 60. An upload that starts left of the
    // page gives a negative origin.
    image.origin_u = q.u_min - ppw * m.source_x - (q.u_min % ppw);
    image.origin_v = q.v_min - m.source_y;
    image.key = (uint64_t)m.hash << 32 | m.clut;
    image.kind = m.clut == hd_texture::kIndexedClut ? 5 : 1;
    return true;
}

// A composition covers exactly the draw's box, so the box is its rectangle. The pixel pointer is
// borrowed, which is why callers store the composition in the hold first.
void from_composition(const HdComposition& c, const HdTextureDrawQuery& q, GpuHdTextureImage& image)
{
    image.pixels = c.rgba.data();
    image.width = (int32_t)c.width;
    image.height = (int32_t)c.height;
    image.stride = (int32_t)c.width * 4;
    image.origin_u = q.u_min;
    image.origin_v = q.v_min;
    image.extent_u = q.u_max - q.u_min + 1;
    image.extent_v = q.v_max - q.v_min + 1;
    image.key = c.id;
    image.kind = 4;
}

struct PartPixels {
    DuckTexturePixels px[kMaxParts];
    ~PartPixels()
    {
        for (DuckTexturePixels& p : px)
            duck_texture_pixels_release(&p);
    }
};

// Searches the finished compositions twice: with the full mask before any decode is requested,
// then with the mask of the parts that are ready now. A draw with only some parts decoded still
// gets an image, recorded under that smaller mask.
bool compose(HdTextureSession& s, const HdTextureDrawQuery& q, const DuckTextureMatch* parts, size_t count,
             HdTextureImageHold& hold, GpuHdTextureImage& image)
{
    const int ppw = 4 >> q.depth;
    // No composition reaches past the VRAM's last column; tested before the
    // key hashes the texels, which it would otherwise read beyond VRAM.
    if (q.page_x + q.u_max / ppw > 1023 || q.page_y + q.v_max > 511)
        return false;
    const bool linear = duck_texture_pack_linear_filter(s.duck) == 1;
    const std::vector<uint64_t> key = hd_composition_key(q, parts, count, linear);
    // Shifting by 64 is undefined, so 64 parts take the all-ones mask directly; 3 parts give 7.
    const uint64_t full = count == 64 ? ~0ull : (1ull << count) - 1;
    if ((hold.composition = hd_find_composition(s, key, full))) {
        from_composition(*hold.composition, q, image);
        return true;
    }
    PartPixels pixels;
    uint64_t ready = 0;
    double scale_x = 1.0, scale_y = 1.0;
    for (size_t i = 0; i < count; i++) {
        duck_texture_pack_request_decode(s.duck, parts[i].entry);
        if (duck_texture_pack_acquire_decoded(s.duck, parts[i].entry, &pixels.px[i]) != 1)
            continue;
        ready |= 1ull << i;
        // The largest ratio wins, starting from 1: a 64-texel part decoded to 256 pixels makes the
        // whole composition 4 times as wide. A part of zero width is left out of the division.
        if (parts[i].width)
            scale_x = fmax(scale_x, (double)pixels.px[i].width / parts[i].width);
        if (parts[i].height)
            scale_y = fmax(scale_y, (double)pixels.px[i].height / parts[i].height);
    }
    if (!ready)
        return false;
    if ((hold.composition = hd_find_composition(s, key, ready))) {
        from_composition(*hold.composition, q, image);
        return true;
    }
    const uint32_t uw = q.u_max - q.u_min + 1u, vh = q.v_max - q.v_min + 1u;
    const double w = ceil(scale_x * uw), h = ceil(scale_y * vh);
    // Tested as doubles, before the conversions to integers, so an extreme scale is refused
    // instead of overflowing. A 100 x 50 box at scale 4 needs 400 x 200 x 4 = 320000 bytes.
    if (w > kMaxSide || h > kMaxSide || w * h * 4 > (double)kHdCompositionBytesMax)
        return false;
    const uint64_t bytes = (uint64_t)w * (uint64_t)h * 4;
    hd_compositions_make_room(s, bytes);
    auto c = std::make_shared<HdComposition>();
    c->key = key;
    c->rgba.assign(bytes, 0);
    c->width = (uint32_t)w;
    c->height = (uint32_t)h;
    c->ready_mask = ready;
    s.counters.composition_builds++;
    s.counters.composition_pixels += bytes / 4;
    hd_compose_paint(*c, q, parts, count, pixels.px, linear);
    // The increment and the shift bind before the |, so only the id carries the top bit: serial 5
    // gives 0x8000000000000005.
    c->id = ++g_hd_session.composition_serial | 1ull << 63;
    c->last_use = ++s.use_clock;
    // Listed and charged only after painting, so an allocation failure earlier leaves
    // composition_bytes in step with the list.
    s.compositions.push_back(c);
    s.composition_bytes += bytes;
    hold.composition = std::move(c);
    from_composition(*hold.composition, q, image);
    return true;
}

bool hash_named(bool gl, HdTextureSession& s, const HdTextureDrawQuery& q, int semi, HdTextureImageHold& hold,
                GpuHdTextureImage& image)
{
    DuckTextureMatch parts[kMaxParts];
    size_t count = 0;
    if (duck_texture_pack_match_parts(s.duck, &q, semi, parts, kMaxParts, &count) != 1 || count < 1)
        return false;
    s.counters.matched_draws++;
    const DuckTextureMatch& p = parts[0];
    // The box is inclusive and the cover half open: a cover at 0 of width 64 holds u_max 63, but
    // not 64.
    const bool whole = count == 1 && p.cover_u <= q.u_min && p.cover_v <= q.v_min &&
                       p.cover_u + p.cover_width > q.u_max && p.cover_v + p.cover_height > q.v_max;
    if (!whole)
        return compose(s, q, parts, count, hold, image);
    int w = 0, h = 0;
    // On a hit pixels stays null and no decode is requested. Only the GL entry point may come this
    // way, since another caller would have nothing to draw from.
    if (gl && hd_gl_cache_lookup(p.entry, g_hd_session.generation, &w, &h) == 1) {
        image.width = w;
        image.height = h;
        image.stride = w * 4;
    } else {
        duck_texture_pack_request_decode(s.duck, p.entry);
        if (duck_texture_pack_acquire_decoded(s.duck, p.entry, &hold.duck_pixels) != 1)
            return false;
        image.pixels = hold.duck_pixels.rgba;
        image.width = (int32_t)hold.duck_pixels.width;
        image.height = (int32_t)hold.duck_pixels.height;
        image.stride = (int32_t)hold.duck_pixels.stride;
    }
    image.origin_u = p.origin_u;
    image.origin_v = p.origin_v;
    image.extent_u = p.width;
    image.extent_v = p.height;
    image.key = p.entry;
    image.kind = p.key.semi_transparent ? 3 : 2;
    return true;
}

// Both records are released whichever reader ran, because lookup value-initialises the hold;
// deleting it also gives up its share of the composition.
void drop(HdTextureImageHold* hold)
{
    hd_texture_pixels_release(&hold->beetle_pixels);
    duck_texture_pixels_release(&hold->duck_pixels);
    delete hold;
}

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
    // Comes before the replacements test, so a session that only dumps still sees the draw.
    hd_session_dump_query(*s, q, semi);
    if (!s->replacements)
        return 0;
    HdTextureImageHold* hold = new (std::nothrow) HdTextureImageHold{};
    if (!hold)
        return 0;
    bool found = false;
    try {
        found = s->beetle ? crc_named(*s, q, *hold, *image) : hash_named(gl, *s, q, semi, *hold, *image);
    } catch (const std::bad_alloc&) {
        found = false; // no replacement for this draw
    }
    // A reader can stop part way by an exception, so whatever it had stored in the hold or the
    // image is discarded here.
    if (!found) {
        drop(hold);
        *image = GpuHdTextureImage{};
        return 0;
    }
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

// Clearing the record nulls the hold, so a repeated call releases nothing twice.
extern "C" void gpu_hd_textures_release_image(GpuHdTextureImage* image)
{
    if (!image)
        return;
    if (image->hold)
        drop(image->hold);
    *image = GpuHdTextureImage{};
}

// Building, painting and caching compositions (see hd_texture_compose.h).
#include "textures/hd_texture_compose.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "textures/duck_texture_hash.h"
#include "textures/duck_texture_match.h"
#include "textures/duck_texture_worker.h"
#include "textures/hd_texture_session_state.h"

namespace {

// Each output pixel is first painted from the draw's own VRAM texels, then overpainted by the
// replacement parts whose images are ready. A key made from the page, box, texel and palette
// contents, filter and parts identifies the result, so a lookup can reuse an earlier one as long
// as the same parts were ready. The session holds the cached compositions, their byte total and
// the use clock that orders eviction. Room has to be made before a new composition is added, and
// the painter needs its size, buffer and ready mask set beforehand.
int ppw_of(const HdTextureDrawQuery& q)
{
    return 4 >> q.depth;
}

// 16 or 256 palette words of the query, the column wrapping at 1024.
size_t palette_of(const HdTextureDrawQuery& q, uint16_t* out)
{
    // Depth 0 is 4-bit and depth 1 is 8-bit indexed; other depths hold colours directly and give
    // an empty palette.
    const size_t n = q.depth == 0 ? 16 : q.depth == 1 ? 256 : 0;
    for (size_t i = 0; i < n; i++)
        out[i] = q.vram[(size_t)(q.clut_y & 511) * 1024 + ((q.clut_x + i) & 1023)];
    return n;
}

uint8_t expand5(uint32_t c)
{
    // Scales 0..31 to 0..255 with rounding: 16 gives 4095 / 31 = 132, and 31 gives 255.
    return (uint8_t)((c * 255 + 15) / 31);
}

// 0 transparent, else the alpha the pixel takes.
int sample_class(const uint8_t* p, bool semi)
{
    // For semi-transparent parts, alpha below 243 becomes 128 and higher alpha 255, except that
    // opaque black counts as transparent. Other parts have a single threshold at 128.
    if (semi) {
        if (!p[0] && !p[1] && !p[2] && !p[3])
            return 0;
        if (p[3] < 243)
            return 128;
        return (p[0] || p[1] || p[2]) ? 255 : 0;
    }
    return p[3] >= 128 ? 255 : 0;
}

void paint_base(HdComposition& c, const HdTextureDrawQuery& q)
{
    uint16_t palette[256];
    palette_of(q, palette);
    const int ppw = ppw_of(q);
    const uint64_t uw = (uint64_t)q.u_max - q.u_min + 1, vh = (uint64_t)q.v_max - q.v_min + 1;
    const uint64_t W = c.width, H = c.height;
    for (uint64_t y = 0; y < H; y++) {
        // Samples at the centre of the output row in whole-number arithmetic. With vh = 4 and H =
        // 8, rows 0 and 1 give 4/16 and 12/16, both texel 0, and row 2 gives 20/16, texel 1.
        const uint32_t v = q.v_min + (uint32_t)((2 * y + 1) * vh / (2 * H));
        for (uint64_t x = 0; x < W; x++) {
            const uint32_t u = q.u_min + (uint32_t)((2 * x + 1) * uw / (2 * W));
            const uint16_t word = q.vram[(size_t)(q.page_y + v) * 1024 + q.page_x + u / ppw];
            uint16_t t = word;
            if (q.depth == 0)
                t = palette[(word >> ((u & 3) * 4)) & 15];
            else if (q.depth == 1)
                t = palette[(word >> ((u & 1) * 8)) & 255];
            uint8_t* o = &c.rgba[(y * W + x) * 4];
            o[0] = expand5(t & 31);
            o[1] = expand5((t >> 5) & 31);
            o[2] = expand5((t >> 10) & 31);
            // A zero word is fully transparent; otherwise bit 15 selects the half alpha that
            // sample_class also uses for semi-transparent pixels.
            o[3] = t == 0 ? 0 : (t & 0x8000) ? 128 : 255;
        }
    }
}

int clampi(double v, int lo, int hi)
{
    // Compared as double before the cast, so a value outside the range of int is never converted.
    return v < lo ? lo : v > hi ? hi : (int)v;
}

void paint_part(HdComposition& c, const HdTextureDrawQuery& q, const DuckTextureMatch& p, const DuckTexturePixels& px,
                bool linear)
{
    if (!px.rgba || !p.width || !p.height || !px.width || !px.height)
        return;
    const double uw = (double)q.u_max - q.u_min + 1, vh = (double)q.v_max - q.v_min + 1;
    const int W = (int)c.width, H = (int)c.height;
    const double cx = p.cover_u, cy = p.cover_v, cw = p.cover_width, ch = p.cover_height;
    // The bounds are rounded outwards, and the centre tests in the loops decide which edge pixels
    // really belong to the part.
    const int x0 = clampi(floor((cx - q.u_min) * W / uw), 0, W), x1 = clampi(ceil((cx + cw - q.u_min) * W / uw), 0, W);
    const int y0 = clampi(floor((cy - q.v_min) * H / vh), 0, H), y1 = clampi(ceil((cy + ch - q.v_min) * H / vh), 0, H);
    const bool semi = p.key.semi_transparent;
    const int pw = (int)px.width, ph = (int)px.height;
    auto at = [&](int col, int row) {
        col = std::clamp(col, 0, pw - 1);
        row = std::clamp(row, 0, ph - 1);
        return px.rgba + (size_t)row * px.stride + (size_t)col * 4;
    };
    for (int y = y0; y < y1; y++) {
        const double tv = (y + 0.5) * vh / H + q.v_min;
        if (tv < cy || tv >= cy + ch)
            continue;
        const double sy = (tv - p.origin_v) * ph / p.height;
        for (int x = x0; x < x1; x++) {
            const double tu = (x + 0.5) * uw / W + q.u_min;
            if (tu < cx || tu >= cx + cw)
                continue;
            // The image spans the part from its origin, not from its covered area. With u_min = 0,
            // uw = 32, W = 64, origin 0, part width 32 and an image 128 wide, x = 16 gives tu =
            // 8.25 and sx = 33.
            const double sx = (tu - p.origin_u) * pw / p.width;
            const uint8_t* n = at((int)floor(sx), (int)floor(sy));
            uint8_t* o = &c.rgba[((size_t)y * W + x) * 4];
            const int cls = sample_class(n, semi);
            if (!cls) {
                // A transparent replacement texel clears the pixel, so the VRAM base does not show
                // through.
                memset(o, 0, 4);
                continue;
            }
            o[3] = (uint8_t)cls;
            memcpy(o, n, 3);
            if (!linear)
                continue;
            // Texel centres lie at half positions: sx = 3.5 gives bx = 3 and fx = 0, which is
            // texel 3 alone.
            const double fx0 = sx - 0.5, fy0 = sy - 0.5;
            const int bx = (int)floor(fx0), by = (int)floor(fy0);
            const double fx = fx0 - bx, fy = fy0 - by;
            const double wts[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
            const uint8_t* taps[4] = {at(bx, by), at(bx + 1, by), at(bx, by + 1), at(bx + 1, by + 1)};
            double sum[3] = {0, 0, 0}, wsum = 0;
            for (int k = 0; k < 4; k++) {
                // Taps of another class are left out and the sum is divided by the remaining
                // weight, so hidden colours do not bleed into edges. If two taps weigh 0.5 each
                // and one is transparent, the other keeps its full colour. Alpha stays that of the
                // nearest texel.
                if (sample_class(taps[k], semi) != cls)
                    continue;
                for (int ch3 = 0; ch3 < 3; ch3++)
                    sum[ch3] += wts[k] * taps[k][ch3];
                wsum += wts[k];
            }
            if (wsum > 0)
                for (int ch3 = 0; ch3 < 3; ch3++)
                    o[ch3] = (uint8_t)std::clamp(sum[ch3] / wsum + 0.5, 0.0, 255.0);
        }
    }
}

} // namespace

std::vector<uint64_t> hd_composition_key(const HdTextureDrawQuery& q, const DuckTextureMatch* parts, size_t count,
                                         bool linear)
{
    const int ppw = ppw_of(q);
    uint16_t palette[256];
    const size_t n = palette_of(q, palette);
    std::vector<uint64_t> key;
    key.reserve(5 + 10 * count);
    key.push_back((uint64_t)q.page_x | (uint64_t)q.page_y << 16 | (uint64_t)q.depth << 32);
    key.push_back((uint64_t)q.u_min | (uint64_t)q.v_min << 8 | (uint64_t)q.u_max << 16 | (uint64_t)q.v_max << 24);
    // Hashing the contents gives changed VRAM a new key. The width is in words: 4-bit texels 6 to
    // 9 lie in words 1 and 2, so 9/4 - 6/4 + 1 = 2.
    key.push_back(duck_texture_hash_rect(q.vram, q.vram_words, (uint16_t)(q.page_x + q.u_min / ppw),
                                         (uint16_t)(q.page_y + q.v_min), (uint16_t)(q.u_max / ppw - q.u_min / ppw + 1),
                                         (uint16_t)(q.v_max - q.v_min + 1)));
    key.push_back(duck_texture_hash_words_le(palette, n));
    key.push_back(linear ? 1 : 0);
    for (size_t i = 0; i < count; i++) {
        const DuckTextureMatch& p = parts[i];
        const uint64_t words[10] = {p.entry,       (uint32_t)p.origin_u, (uint32_t)p.origin_v, p.width,
                                    p.height,      (uint32_t)p.cover_u,  (uint32_t)p.cover_v,  p.cover_width,
                                    p.cover_height, p.key.semi_transparent ? 1u : 0u};
        key.insert(key.end(), words, words + 10);
    }
    return key;
}

std::shared_ptr<HdComposition> hd_find_composition(HdTextureSession& s, const std::vector<uint64_t>& key,
                                                   uint64_t mask)
{
    // The mask is compared apart from the key, so an image built while some parts were missing is
    // not returned once more of them are ready.
    for (const std::shared_ptr<HdComposition>& c : s.compositions)
        if (c->ready_mask == mask && c->key == key) {
            s.counters.composition_hits++;
            c->last_use = ++s.use_clock;
            return c;
        }
    return {};
}

void hd_compose_paint(HdComposition& c, const HdTextureDrawQuery& q, const DuckTextureMatch* parts, size_t count,
                      const DuckTexturePixels* pixels, bool linear)
{
    paint_base(c, q);
    // Later parts paint over earlier ones. The mask has 64 bits, and shifting by 64 or more would
    // be undefined; a mask of 5 paints parts 0 and 2.
    for (size_t i = 0; i < count && i < 64; i++)
        if (c.ready_mask >> i & 1)
            paint_part(c, q, parts[i], pixels[i], linear);
}

void hd_compositions_make_room(HdTextureSession& s, uint64_t bytes)
{
    // An empty cache ends the loop even when bytes alone is above the budget.
    while (!s.compositions.empty() &&
           (s.compositions.size() >= kHdCompositionsMax || s.composition_bytes + bytes > kHdCompositionBytesMax)) {
        auto oldest = std::min_element(s.compositions.begin(), s.compositions.end(),
                                       [](const auto& a, const auto& b) { return a->last_use < b->last_use; });
        // The size is read back from the buffer, so rgba must keep its size while the composition
        // is cached.
        s.composition_bytes -= (*oldest)->rgba.size();
        s.compositions.erase(oldest);
    }
}

void hd_session_drop_compositions(HdTextureSession& s)
{
    s.compositions.clear();
    s.composition_bytes = 0;
}

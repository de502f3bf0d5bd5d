// Draw matching of CRC-named packs; see hd_texture_match.h.
#include "textures/hd_texture_match.h"

#include <string.h>

#include <vector>

#include "textures/hd_texture_entries.h"
#include "textures/hd_texture_names.h"
#include "textures/hd_texture_pack.h"
#include "textures/hd_texture_tracking.h"

using namespace hd_texture;

namespace {

// Both ends are inclusive and wider than uint8_t, so hi - lo + 1 can reach 256 for a full axis.
struct Range {
    uint32_t lo, hi;
};

// Inclusive texel range, split in two when it wraps past 255.
std::vector<Range> ranges(uint8_t lo, uint8_t hi)
{
    // 10 to 20 stays one range, while lo 250 with hi 5 becomes 250-255 and 0-5.
    if (hi >= lo)
        return {{lo, hi}};
    return {{lo, 255}, {0, hi}};
}

// Cuts each fragment still held by the upload out of the rectangle and keeps what remains. The
// rectangle is covered once nothing is left, so several fragments may cover it together. An upload
// without fragments covers nothing.
bool covers(const Upload& u, const Rect& r)
{
    std::vector<Fragment> left = {{r.x, r.y, r.width, r.height, 0, 0}};
    for (const Fragment& f : u.fragments) {
        const Rect cut = {f.x, f.y, f.width, f.height};
        std::vector<Fragment> next;
        for (const Fragment& piece : left)
            for (const Fragment& rest : subtract_fragment(piece, cut))
                next.push_back(rest);
        left = std::move(next);
        if (left.empty())
            return true;
    }
    return false;
}

} // namespace

int hd_texture_pack_match(const HdTexturePack* pack, const HdTextureDrawQuery* query, HdTextureMatch* out)
{
    if (out)
        memset(out, 0, sizeof *out);
    // Matching needs the full 1024 x 512 words of VRAM. These tests come after out is zeroed, so
    // an unusable query still leaves a cleared result.
    if (!pack || !query || query->depth > 2 || !query->vram || query->vram_words < 1024u * 512u)
        return -1;
    const HdTextureDrawQuery& q = *query;
    // Texels per 16-bit VRAM word: four at depth 0, two at depth 1, one at depth 2. Horizontal
    // texel positions are divided by it, vertical ones are not.
    const uint32_t d = q.depth == 0 ? 4 : q.depth == 1 ? 2 : 1;
    std::vector<Rect> footprint;
    // Builds the VRAM area in words. Both ends are divided before subtracting, so partly used
    // words count: at depth 0, u 6 to 13 touches words 1 to 3, a width of 3. A draw that wraps on
    // both axes yields four range pairs.
    for (const Range& v : ranges(q.v_min, q.v_max))
        for (const Range& u : ranges(q.u_min, q.u_max))
            for (const Rect& r :
                 physical_rects(q.page_x + u.lo / d, q.page_y + v.lo, u.hi / d - u.lo / d + 1, v.hi - v.lo + 1))
                footprint.push_back(r);
    if (footprint.empty())
        return -1;
    // Depth 2 texels are colours themselves, so no palette is hashed and the key's second half is
    // 0.
    const uint32_t clut = q.depth == 2 ? 0 : hd_texture_hash_clut(q.vram, q.vram_words, q.clut_x, q.clut_y, q.depth);

    const Tracking& t = pack->tracking;
    const Upload* chosen = nullptr;
    const HdTextureEntryRecord* entry = nullptr;
    for (uint64_t serial : upload_index_collect(t, footprint)) {
        // The index may still name a serial that tracking no longer holds; such a serial is
        // skipped.
        const auto found = t.serials.find(serial);
        if (found == t.serials.end())
            continue;
        const Upload& u = t.uploads[found->second];
        if (u.fragments.empty())
            continue;
        // An entry for this exact palette takes precedence; the any-palette entry is tried only
        // when there is none, and not for depth 2.
        auto e = pack->entries.find(entry_key(u.crc, clut));
        if (e == pack->entries.end() && q.depth != 2)
            e = pack->entries.find(entry_key(u.crc, kIndexedClut));
        if (e == pack->entries.end())
            continue;
        // One upload must hold the entire footprint. Touching part of it is not enough, since the
        // replacement would then be drawn over pixels of another texture.
        bool all = true;
        for (const Rect& r : footprint)
            if (!covers(u, r)) {
                all = false;
                break;
            }
        if (!all)
            continue;
        // Duplicate keys and second matches count only here, after coverage, so an unrelated
        // upload cannot make the draw ambiguous. out is still zeroed at this point.
        if (e->second.duplicate || chosen)
            return 2;
        chosen = &u;
        entry = &e->second;
    }
    if (!chosen)
        return 0;
    if (out) {
        out->hash = entry->hash;
        out->clut = entry->clut;
        out->path = entry->path.c_str();
        out->text = entry->alias.c_str();
        out->upload_serial = chosen->serial;
        out->upload_width = chosen->width;
        out->upload_height = chosen->height;
        // The word holding the first texel, wrapped at the VRAM edges: page_x 960 with u_min 100
        // at depth 2 gives 1060, which wraps to 36.
        const uint32_t x0 = (q.page_x + q.u_min / d) & 1023, y0 = (q.page_y + q.v_min) & 511;
        // Fragments remember where they lay in the upload. With f.x 320, source_x 16 and x0 330,
        // the result is 26, counted in VRAM words and not texels.
        for (const Fragment& f : chosen->fragments)
            if (f.x <= x0 && x0 < f.x + f.width && f.y <= y0 && y0 < f.y + f.height) {
                out->source_x = (uint16_t)(x0 - f.x + f.source_x);
                out->source_y = (uint16_t)(y0 - f.y + f.source_y);
                break;
            }
    }
    return 1;
}

// Bits 0-3 select the page column in steps of 64 words, bit 4 the lower half, bits 7-8 the depth.
// 0x95 gives page_x 320, page_y 256 and depth 1.
int hd_texture_pack_match_draw(const HdTexturePack* pack, uint32_t texpage_attribute, uint32_t clut_x,
                               uint32_t clut_y, uint8_t u_min, uint8_t u_max, uint8_t v_min, uint8_t v_max,
                               const uint16_t* vram, uint64_t vram_words, HdTextureMatch* out)
{
    HdTextureDrawQuery q;
    q.page_x = (uint16_t)((texpage_attribute & 15) * 64);
    q.page_y = (texpage_attribute & 0x10) ? 256 : 0;
    q.depth = (uint8_t)((texpage_attribute >> 7) & 3);
    q.u_min = u_min;
    q.u_max = u_max;
    q.v_min = v_min;
    q.v_max = v_max;
    q.clut_x = (uint16_t)clut_x;
    q.clut_y = (uint16_t)clut_y;
    q.vram = vram;
    q.vram_words = vram_words;
    return hd_texture_pack_match(pack, &q, out); // depth 3 answers -1 there
}

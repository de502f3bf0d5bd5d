// Draw matching over the tracked uploads and the page entries, with the
// per-pack match and rectangle-hash caches; see duck_texture_match.h.
#include "textures/duck_texture_match.h"

#include <string.h>

#include <algorithm>

#include "textures/duck_texture_hash.h"
#include "textures/duck_texture_pack_record.h"

namespace duck_texture {

namespace {

// Finds the pack entries that replace what a draw samples. query_rect turns the draw into a VRAM
// rectangle, then Search compares tracked uploads by their stored hashes and page entries by
// hashing VRAM, checking the palette for both. match_parts merges, orders and caches the hits, and
// match_draw accepts a single part only if it covers the whole draw. Budgets bound the work;
// exceeding one trips the search, and the call then answers -1 instead of a partial list.
constexpr uint32_t kMaxCandidates = 4096;
// More hits than kMaxParts may be collected, since duplicates are merged before the smaller limit
// is tested.
constexpr size_t kMaxCollected = 256;
constexpr uint32_t kMaxPageRects = 4096;
// Four times the 1048576 bytes of VRAM, counted per draw and only for rectangles missing from the
// cache.
constexpr uint64_t kMaxHashedBytes = 4194304;
constexpr size_t kMaxParts = 64;
constexpr size_t kMatchCacheSize = 256;

// VRAM is compared by address, not by content, so a cached answer is good only until the words
// behind it change. The word count is left out because query_rect checks it before the cache is
// searched.
bool same_query(const HdTextureDrawQuery& a, const HdTextureDrawQuery& b)
{
    return a.vram == b.vram && a.page_x == b.page_x && a.page_y == b.page_y && a.depth == b.depth &&
           a.clut_x == b.clut_x && a.clut_y == b.clut_y && a.u_min == b.u_min && a.u_max == b.u_max &&
           a.v_min == b.v_min && a.v_max == b.v_max;
}

// semi_transparent is left out on purpose: entries that differ only in that flag compete for the
// same part, and match_parts picks one.
bool same_part(const DuckTextureMatch& a, const DuckTextureMatch& b)
{
    const DuckTextureKey &x = a.key, &y = b.key;
    return x.kind == y.kind && x.format == y.format && x.texture_hash == y.texture_hash &&
           x.palette_hash == y.palette_hash && x.palette_min == y.palette_min && x.palette_max == y.palette_max &&
           a.origin_u == b.origin_u && a.origin_v == b.origin_v && a.width == b.width && a.height == b.height &&
           a.cover_u == b.cover_u && a.cover_v == b.cover_v && a.cover_width == b.cover_width &&
           a.cover_height == b.cover_height;
}

// Pages come before uploads and larger textures before smaller ones; the entry number and then the
// cover position break ties, so the order does not depend on how the indexes are walked.
bool sorts_before(const DuckTextureMatch& a, const DuckTextureMatch& b)
{
    if (a.key.kind != b.key.kind)
        return a.key.kind == DUCK_KIND_TEXPAGE;
    const uint32_t area_a = (uint32_t)a.width * a.height, area_b = (uint32_t)b.width * b.height;
    if (area_a != area_b)
        return area_a > area_b;
    if (a.entry != b.entry)
        return a.entry < b.entry;
    if (a.cover_v != b.cover_v)
        return a.cover_v < b.cover_v;
    return a.cover_u < b.cover_u;
}

// One call's search state.
struct Search {
    DuckTexturePack& pack;
    const HdTextureDrawQuery& q;
    Rect r;
    uint32_t n;
    std::vector<DuckTextureMatch> found;
    uint32_t candidates = 0;
    bool tripped = false;
    // the CLUT is the same for every candidate: remember the last hash
    size_t palette_words = 0;
    uint64_t palette_hash = 0;
    bool palette_known = false;

    // Tells whether the draw's CLUT has the entry's palette hash. A full range shrinks at the VRAM
    // edge as record_usage does, but a partial range reaching past it is refused: at clut_x 1008 a
    // full 256-colour palette hashes 16 words, while a partial one ending at index 20 fails.
    bool palette_ok(const DuckTextureKey& k)
    {
        if (k.format == DUCK_FORMAT_C16)
            return k.palette_hash == 0;
        if (k.palette_min > k.palette_max || (k.format == DUCK_FORMAT_P4 && k.palette_max > 15))
            return false;
        if (q.clut_x > 1023 || q.clut_x % 16 || q.clut_y > 511)
            return false;
        const bool full = k.palette_min == 0 && k.palette_max == (k.format == DUCK_FORMAT_P4 ? 15 : 255);
        size_t words;
        if (full) {
            words = std::min<size_t>(k.format == DUCK_FORMAT_P4 ? 16 : 256, 1024u - q.clut_x);
        } else {
            if (q.clut_x + k.palette_max > 1023)
                return false;
            words = (size_t)k.palette_max - k.palette_min + 1;
        }
        // The start address is fixed for the draw, so the word count alone decides whether the
        // last hash can be used again.
        if (!palette_known || palette_words != words) {
            palette_hash = duck_texture_hash_words_le(q.vram + (size_t)q.clut_y * 1024 + q.clut_x, words);
            palette_words = words;
            palette_known = true;
        }
        return palette_hash == k.palette_hash;
    }

    void collect(uint32_t index, int32_t origin_u, int32_t origin_v, int32_t left, int32_t top, int32_t right,
                 int32_t bottom)
    {
        if (left >= right || top >= bottom)
            return;
        const DuckTextureEntry& e = pack.entries[index];
        DuckTextureMatch m;
        m.key = e.key;
        // Stored as index + 1; match_parts subtracts the 1 again.
        m.entry = (uint64_t)index + 1;
        // The path is borrowed from the pack's entry, so the match must not outlive that entry.
        m.path = e.path.c_str();
        m.origin_u = origin_u;
        m.origin_v = origin_v;
        m.width = e.key.width;
        m.height = e.key.height;
        m.cover_u = left;
        m.cover_v = top;
        m.cover_width = (uint16_t)(right - left);
        m.cover_height = (uint16_t)(bottom - top);
        found.push_back(m);
    }

    void uploads()
    {
        const int32_t px = q.page_x, py = q.page_y, un = (int32_t)n;
        for (const Upload& u : pack.track.uploads) {
            if (!overlaps(u.rect, r))
                continue;
            u.source->seen = true;
            // The walk continues after a tripped budget only to mark the remaining overlapped
            // uploads as seen.
            if (tripped)
                continue;
            const auto list = pack.upload_index[q.depth].find(u.source->hash);
            if (list == pack.upload_index[q.depth].end())
                continue;
            // The entry was hashed over the whole captured source, so its position counts from s,
            // while u.rect is the part still tracked and only limits the cover.
            const Rect& s = u.source->rect;
            for (const uint32_t index : list->second) {
                if (++candidates > kMaxCandidates) {
                    tripped = true;
                    break;
                }
                const DuckTextureKey& k = pack.entries[index].key;
                if (k.source_width != s.w || k.source_height != s.h)
                    continue;
                const uint32_t x0 = s.x + k.x / n, y0 = s.y + k.y;
                if (!(x0 < r.x + r.w && r.x < x0 + k.width / n && y0 < r.y + r.h && r.y < y0 + k.height))
                    continue;
                if (found.size() >= kMaxCollected) {
                    tripped = true;
                    break;
                }
                if (!palette_ok(k))
                    continue;
                // The texture's origin in page texels, which may be negative. With 4-bit texels,
                // page x 320 and k.x 8, a source at x 324 gives 8 + 4 * 4 = 24 and one at 316
                // gives -8.
                const int32_t ou = k.x + ((int32_t)s.x - px) * un, ov = k.y + ((int32_t)s.y - py);
                const int32_t left = std::max({(int32_t)q.u_min, ou, ((int32_t)u.rect.x - px) * un});
                const int32_t top = std::max({(int32_t)q.v_min, ov, (int32_t)u.rect.y - py});
                // Right and bottom are exclusive, hence the + 1 on the draw's inclusive maximum.
                const int32_t right =
                    std::min({ou + k.width, ((int32_t)(u.rect.x + u.rect.w) - px) * un, (int32_t)q.u_max + 1});
                const int32_t bottom =
                    std::min({ov + k.height, (int32_t)(u.rect.y + u.rect.h) - py, (int32_t)q.v_max + 1});
                collect(index, ou, ov, left, top, right, bottom);
            }
        }
    }

    uint64_t rect_hash(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t& rects, uint64_t& hashed)
    {
        std::deque<HashCacheEntry>& cache = pack.track.hash_cache;
        const HashCacheEntry* hit = nullptr;
        for (const HashCacheEntry& e : cache)
            if (e.vram == q.vram && e.rect.x == x && e.rect.y == y && e.rect.w == w && e.rect.h == h) {
                hit = &e;
                break;
            }
        // Cache hits count towards the rectangle limit but add no hashed bytes. Both limits are
        // tested before hashing, so the work that would exceed them is not done.
        ++rects;
        if (!hit)
            hashed += 2ull * w * h;
        if (rects > kMaxPageRects || hashed > kMaxHashedBytes) {
            tripped = true;
            return 0;
        }
        if (hit)
            return hit->hash;
        const uint64_t hash =
            duck_texture_hash_rect(q.vram, q.vram_words, (uint16_t)x, (uint16_t)y, (uint16_t)w, (uint16_t)h);
        // A limit of 0 turns the cache off; otherwise the oldest hashes make room.
        if (pack.hash_cache_limit) {
            while (cache.size() >= pack.hash_cache_limit)
                cache.pop_front();
            mark_tiles(pack.track, {x, y, w, h});
            cache.push_back({{x, y, w, h}, hash, q.vram});
        }
        return hash;
    }

    void pages()
    {
        uint32_t rects = 0;
        uint64_t hashed = 0;
        const int32_t un = (int32_t)n;
        // Entries with the same geometry share one VRAM hash, so the rectangle is hashed once
        // however many textures are listed for it.
        for (const auto& [geometry, p] : pack.page_index[q.depth]) {
            const uint32_t x0 = q.page_x + p.x / n, y0 = q.page_y + p.y, w = p.width / n, h = p.height;
            if (!(x0 < r.x + r.w && r.x < x0 + w && y0 < r.y + r.h && r.y < y0 + h))
                continue;
            const uint64_t hash = rect_hash(x0, y0, w, h, rects, hashed);
            // The 0 returned by a tripped rect_hash is no real hash and must not be looked up.
            if (tripped)
                return;
            const auto list = p.by_hash.find(hash);
            if (list == p.by_hash.end())
                continue;
            bool over = false;
            for (const uint32_t index : list->second) {
                if (++candidates > kMaxCandidates) {
                    tripped = true;
                    return;
                }
                if (found.size() >= kMaxCollected) {
                    over = true;
                    continue;
                }
                const DuckTextureKey& k = pack.entries[index].key;
                if (!palette_ok(k))
                    continue;
                const int32_t px = p.x, py = p.y;
                const int32_t left = std::max((int32_t)q.u_min, px), top = std::max((int32_t)q.v_min, py);
                // The cover ends with the whole words that were hashed: a 4-bit entry at x 0 with
                // width 18 gives w = 4 words, so it covers 16 texels, not 18.
                const int32_t right =
                    std::min({px + k.width, ((int32_t)(x0 + w) - (int32_t)q.page_x) * un, (int32_t)q.u_max + 1});
                const int32_t bottom = std::min({py + k.height, py + (int32_t)h, (int32_t)q.v_max + 1});
                collect(index, px, py, left, top, right, bottom);
            }
            if (over) {
                tripped = true;
                return;
            }
        }
    }
};

} // namespace

// Checks the draw and gives the VRAM words it reads. False means the draw cannot be matched or
// recorded; the matcher and the dumper both rely on this check before reading VRAM.
bool query_rect(const HdTextureDrawQuery& q, Rect& r)
{
    if (!q.vram || q.vram_words < kVramWords)
        return false;
    if (q.depth > 2 || q.u_max < q.u_min || q.v_max < q.v_min)
        return false;
    // The mask admits multiples of 64 from 0 to 960.
    if ((q.page_x & 0xFC3F) != 0 || (q.page_y != 0 && q.page_y != 256))
        return false;
    // An 8-bit page is 128 words wide and a 16-bit page 256, so the last usable page_x is 896 or
    // 768; a 4-bit page of 64 words fits at every allowed position.
    if ((q.depth == 1 && q.page_x + 128 > 1024) || (q.depth == 2 && q.page_x + 256 > 1024))
        return false;
    const uint32_t n = texels_per_word(q.depth);
    r.x = q.page_x + q.u_min / n;
    r.y = q.page_y + q.v_min;
    // Counts every word touched, partly used ones too: u 5 to 18 in 4-bit texels spans words 1 to
    // 4, so w is 4.
    r.w = q.u_max / n + 1 - q.u_min / n;
    r.h = (uint32_t)q.v_max - q.v_min + 1;
    return q.page_x + q.u_max / n + 1 <= 1024 && r.y + r.h <= 512;
}

} // namespace duck_texture

using namespace duck_texture;

namespace {

// A list that does not fit gives -1 and leaves the count at the 0 set by match_parts. An empty
// list skips the copy because parts may then be null.
int answer(const std::vector<DuckTextureMatch>& list, int result, DuckTextureMatch* parts, size_t capacity,
           size_t* count)
{
    if (capacity < list.size())
        return -1;
    if (!list.empty())
        memcpy((void*)parts, list.data(), list.size() * sizeof list[0]);
    *count = list.size();
    return result;
}

} // namespace

// Returns 1 with the sorted parts, 0 when nothing matches, 2 when a matching entry is ambiguous,
// and -1 on bad arguments, an exceeded budget or too little capacity. Only 1 comes with parts.
int duck_texture_pack_match_parts(DuckTexturePack* pack, const HdTextureDrawQuery* query, int semi_transparent,
                                  DuckTextureMatch* parts, size_t capacity, size_t* count)
{
    if (count)
        *count = 0;
    if (!count || !pack || !query || (!parts && capacity))
        return -1;
    try {
        Rect r;
        if (!query_rect(*query, r))
            return 0;
        const uint32_t semi = semi_transparent != 0;
        std::deque<MatchCache>& cache = pack->track.match_cache;
        for (const MatchCache& m : cache)
            if (m.semi == semi && same_query(m.query, *query))
                return answer(m.parts, m.result, parts, capacity, count);

        Search s{*pack, *query, r, texels_per_word(query->depth), {}};
        s.uploads();
        if (!s.tripped)
            s.pages();
        // The note is added once per tracking state, so a scene that trips on many draws does not
        // flood the pack's notes.
        if (s.tripped && !pack->track.matcher_noted) {
            note(*pack, "page candidate geometry/hash budget exceeded");
            pack->track.matcher_noted = true;
        }

        std::vector<DuckTextureMatch> merged;
        for (const DuckTextureMatch& p : s.found) {
            auto same = std::find_if(merged.begin(), merged.end(),
                                     [&](const DuckTextureMatch& m) { return same_part(m, p); });
            if (same == merged.end())
                merged.push_back(p);
            else if (p.key.semi_transparent == semi && same->key.semi_transparent != semi)
                *same = p;
        }
        int result = 1;
        if (merged.empty()) {
            result = s.tripped ? -1 : 0;
        } else if (s.tripped || merged.size() > kMaxParts) {
            result = -1;
        } else {
            for (const DuckTextureMatch& m : merged)
                if (pack->entries[m.entry - 1].ambiguous)
                    result = 2;
        }
        if (result == 1)
            std::sort(merged.begin(), merged.end(), sorts_before);
        else
            merged.clear();

        if (cache.size() >= kMatchCacheSize)
            cache.pop_front();
        mark_query(pack->track, *query);
        // Every completed search is cached, failures included, so a draw that trips a budget is
        // not searched again while its entry lasts. This comes before the capacity check, so a
        // repeat with a larger array can be answered from the cache.
        cache.push_back({*query, semi, result, merged});
        return answer(merged, result, parts, capacity, count);
    } catch (...) {
        *count = 0;
        return -1;
    }
}

int duck_texture_pack_match_draw(DuckTexturePack* pack, const HdTextureDrawQuery* query, int semi_transparent,
                                 DuckTextureMatch* out)
{
    if (out)
        *out = DuckTextureMatch{};
    if (!out || !pack || !query)
        return -1;
    DuckTextureMatch parts[kMaxParts];
    size_t n = 0;
    // The array holds kMaxParts, the most a successful answer contains, so capacity is never the
    // reason for a -1 here.
    const int result = duck_texture_pack_match_parts(pack, query, semi_transparent, parts, kMaxParts, &n);
    if (result != 1)
        return result;
    int hits = 0;
    for (size_t i = 0; i < n; ++i) {
        const DuckTextureMatch& p = parts[i];
        // The draw's maximum is inclusive and the cover's end exclusive: a cover at 0 with width
        // 64 holds u up to 63.
        if (p.cover_u <= query->u_min && p.cover_v <= query->v_min && query->u_max < p.cover_u + p.cover_width &&
            query->v_max < p.cover_v + p.cover_height) {
            if (hits++ == 0)
                *out = p;
        }
    }
    // The first covering part was already stored in out, so it is wiped again when a second one
    // makes the choice ambiguous.
    if (hits == 1)
        return 1;
    *out = DuckTextureMatch{};
    return hits == 0 ? 0 : 2;
}

int duck_texture_pack_match(DuckTexturePack* pack, const HdTextureDrawQuery* query, DuckTextureMatch* out)
{
    return duck_texture_pack_match_draw(pack, query, 0, out);
}

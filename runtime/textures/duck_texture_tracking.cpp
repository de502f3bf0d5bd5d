// Upload capture, invalidation, retirement and reset of a pack's VRAM
// source tracking; see duck_texture_tracking.h.
#include "textures/duck_texture_tracking.h"

#include <algorithm>
#include <unordered_set>

#include "textures/duck_texture_hash.h"
#include "textures/duck_texture_pack_record.h"
#include "textures/duck_texture_worker.h"

namespace duck_texture {

namespace {

constexpr size_t kMaxRebuilt = 8188; // room for the four parts of one more cut

// The VRAM words a palette covers, cut at the right edge: 256 entries from x 1008 leave 16. A
// start outside VRAM gives an empty area, which overlaps nothing.
Rect clut_row(uint16_t clut_x, uint16_t clut_y, uint32_t entries)
{
    if (clut_x >= 1024)
        return {};
    const uint32_t room = 1024u - clut_x;
    return {clut_x, clut_y, entries < room ? entries : room, 1};
}

// A page depends on its texels and on the palette rows its draws used; format 2 is 16-bit and has
// no palette.
bool page_hit(const PageSource& page, const Rect& piece)
{
    if (overlaps(page.source->rect, piece))
        return true;
    for (const PaletteRecord& r : page.source->records)
        if (r.format != 2 && overlaps(clut_row(r.clut_x, r.clut_y, r.entry_count), piece))
            return true;
    return false;
}

Rect page_area(const HdTextureDrawQuery& q) { return {q.page_x, q.page_y, page_words(q.depth), 256}; }

Rect query_clut(const HdTextureDrawQuery& q)
{
    return q.depth == 2 ? Rect{} : clut_row(q.clut_x, q.clut_y, q.depth == 0 ? 16 : 256);
}

// A cached result holds only while both the page and the palette of its query are unwritten.
bool match_hit(const MatchCache& m, const Rect& piece)
{
    return overlaps(page_area(m.query), piece) || overlaps(query_clut(m.query), piece);
}

// The tiles of r in one band, as the band's 16 bits.
uint64_t band_bits(const Rect& r)
{
    // Columns 64 words wide: x 100 with w 100 covers columns 1 to 3, so the bits are 15 & ~1 = 14.
    // r must not be empty, or the "- 1" could wrap.
    const uint32_t c0 = std::min(r.x / 64, 15u), c1 = std::min((r.x + r.w - 1) / 64, 15u);
    return ((2ull << c1) - 1) & ~((1ull << c0) - 1);
}

template <class F> void for_bands(const Rect& r, F f)
{
    // Bands are 32 rows high, four to a 64-bit word: y 100 with h 50 covers bands 3 and 4, that is
    // word 0 at shift 48 and word 1 at shift 0.
    const uint32_t r0 = std::min(r.y / 32, 15u), r1 = std::min((r.y + r.h - 1) / 32, 15u);
    for (uint32_t band = r0; band <= r1; ++band)
        f(band / 4, (band % 4) * 16);
}

// False is conclusive; true only means that a tile is shared, and touches must then compare the
// real rectangles.
bool tiles_hit(const TileMask& m, const Rect& r)
{
    const uint64_t bits = band_bits(r);
    bool hit = false;
    for_bands(r, [&](uint32_t word, uint32_t shift) { hit = hit || (m.bits[word] >> shift & bits); });
    return hit;
}

// The exact test. It has to look at the same rectangles that rebuild_tiles marks.
bool touches(const Tracking& t, const Rect& piece)
{
    for (const Upload& u : t.uploads)
        if (overlaps(u.rect, piece))
            return true;
    for (const PageSource& p : t.pages)
        if (page_hit(p, piece))
            return true;
    for (const HashCacheEntry& h : t.hash_cache)
        if (overlaps(h.rect, piece))
            return true;
    for (const MatchCache& m : t.match_cache)
        if (match_hit(m, piece))
            return true;
    return false;
}

// Cuts the uploads by one written piece; true when any entry was met.
bool cut_uploads(Tracking& t, const Rect& piece, uint32_t max_splits)
{
    bool met = false;
    std::vector<Upload> rebuilt;
    rebuilt.reserve(t.uploads.size() + 4);
    for (Upload& u : t.uploads) {
        if (!overlaps(u.rect, piece)) {
            rebuilt.push_back(std::move(u));
            continue;
        }
        met = true;
        // Dropped whole when it was cut too often, is fully overwritten, or the list is nearly
        // full. It cannot stay as it is, since part of its words is gone from VRAM.
        if (u.splits >= max_splits || contains(piece, u.rect) || rebuilt.size() > kMaxRebuilt)
            continue;
        const Rect& r = u.rect;
        const uint32_t ix0 = std::max(r.x, piece.x), iy0 = std::max(r.y, piece.y);
        const uint32_t ix1 = std::min(r.x + r.w, piece.x + piece.w), iy1 = std::min(r.y + r.h, piece.y + piece.h);
        // The strips above, below, left and right of the overwritten part. A 100x50 upload at 0,0
        // hit by 30x20 at 20,10 leaves 100x10, 100x20, 20x20 and 50x20; strips without area are
        // skipped. The remaining parts share the one source.
        const Rect parts[4] = {
            {r.x, r.y, r.w, iy0 - r.y},
            {r.x, iy1, r.w, r.y + r.h - iy1},
            {r.x, iy0, ix0 - r.x, iy1 - iy0},
            {ix1, iy0, r.x + r.w - ix1, iy1 - iy0},
        };
        for (const Rect& part : parts)
            if (part.w && part.h)
                rebuilt.push_back({u.source, part, u.splits + 1});
    }
    t.uploads = std::move(rebuilt);
    return met;
}

template <class List, class Pred> bool erase_if(List& list, Pred pred)
{
    const auto end = std::remove_if(list.begin(), list.end(), pred);
    const bool any = end != list.end();
    list.erase(end, list.end());
    return any;
}

} // namespace

void mark_tiles(Tracking& t, const Rect& r)
{
    // band_bits and for_bands need a non-empty area.
    if (!r.w || !r.h)
        return;
    const uint64_t bits = band_bits(r);
    for_bands(r, [&](uint32_t word, uint32_t shift) { t.tiles.bits[word] |= bits << shift; });
}

void mark_query(Tracking& t, const HdTextureDrawQuery& q)
{
    mark_tiles(t, page_area(q));
    mark_tiles(t, query_clut(q));
}

// Whatever touches tests must be marked here too: invalidate returns early when no tile is hit, so
// an unmarked rectangle would outlive a write to its VRAM.
void rebuild_tiles(Tracking& t)
{
    t.tiles = TileMask{};
    for (const Upload& u : t.uploads)
        mark_tiles(t, u.rect);
    for (const PageSource& p : t.pages) {
        mark_tiles(t, p.source->rect);
        for (const PaletteRecord& r : p.source->records)
            if (r.format != 2)
                mark_tiles(t, clut_row(r.clut_x, r.clut_y, r.entry_count));
    }
    for (const HashCacheEntry& h : t.hash_cache)
        mark_tiles(t, h.rect);
    for (const MatchCache& m : t.match_cache)
        mark_query(t, m.query);
}

// The new revision tells holders of earlier results that these may be out of date.
void entries_changed(DuckTexturePack& pack)
{
    pack.track.match_cache.clear();
    ++pack.revision;
}

SourceRef capture_source(DuckTexturePack& pack, const Rect& rect, const uint16_t* vram, uint8_t kind)
{
    Tracking& t = pack.track;
    const uint64_t bytes = 2ull * rect.w * rect.h;
    // Refused before the loop below, which would otherwise throw out every source without making
    // enough room.
    if (bytes > pack.snapshot_budget) {
        t.error = "upload snapshot exceeds bounded authoring budget";
        return nullptr;
    }
    // Drops the oldest sources until bytes, uploads and sources are all within their limits. With
    // the default 64 MiB budget, 64 snapshots of the whole VRAM (1 MiB each) fit.
    while (t.snapshot_bytes + bytes > pack.snapshot_budget || t.uploads.size() >= kMaxUploads ||
           t.sources.size() >= kMaxSources) {
        if (t.sources.empty())
            return nullptr;
        // A counted reference, so the source survives its removal from the lists below.
        const SourceRef oldest = t.sources.front();
        // Finalized before anything is removed; on failure the source stays tracked and the
        // capture is given up.
        if (!finalize_source(pack, *oldest, false))
            return nullptr;
        // Losing an upload changes the revision, while losing only pages just clears the cached
        // matches.
        const bool cut = erase_if(t.uploads, [&](const Upload& u) { return u.source == oldest; });
        erase_if(t.pages, [&](const PageSource& p) { return p.source == oldest; });
        t.snapshot_bytes -= oldest->bytes();
        t.sources.pop_front();
        if (cut)
            entries_changed(pack);
        else
            t.match_cache.clear();
    }
    auto source = std::make_shared<Source>();
    source->rect = rect;
    source->words.resize((size_t)rect.w * rect.h);
    // VRAM rows are 1024 words apart, while the copy is packed without gaps. rect must lie inside
    // VRAM, as nothing here clips it.
    for (uint32_t row = 0; row < rect.h; ++row)
        std::copy_n(vram + (size_t)(rect.y + row) * 1024 + rect.x, rect.w, source->words.data() + (size_t)row * rect.w);
    source->hash = duck_texture_hash_words_le(source->words.data(), source->words.size());
    source->kind = kind;
    source->owner = &pack;
    t.sources.push_back(source);
    t.snapshot_bytes += bytes;
    return source;
}

// A source lives as long as an upload or a page refers to it. One that cannot be finalized stays
// in the list and is tried again at the next call; an earlier error text is kept.
void retire_unused(DuckTexturePack& pack)
{
    Tracking& t = pack.track;
    std::unordered_set<const Source*> used;
    for (const Upload& u : t.uploads)
        used.insert(u.source.get());
    for (const PageSource& p : t.pages)
        used.insert(p.source.get());
    for (auto it = t.sources.begin(); it != t.sources.end();) {
        if (used.count(it->get())) {
            ++it;
        } else if (finalize_source(pack, **it, false)) {
            t.snapshot_bytes -= (*it)->bytes();
            it = t.sources.erase(it);
        } else {
            if (t.error.empty())
                t.error = "texture dump could not be finalized";
            ++it;
        }
    }
}

void reset_tracking(DuckTexturePack& pack)
{
    Tracking& t = pack.track;
    // Flushed first, while the sources and their dump records still exist. If that fails, the
    // sources and their byte and palette counts are kept together.
    const bool flushed = duck_texture_pack_flush_dumps(&pack, nullptr, 0) == 1;
    t.uploads.clear();
    t.pages.clear();
    t.pending.clear();
    t.copy_pending = false;
    if (flushed) {
        t.sources.clear();
        t.snapshot_bytes = 0;
        t.palette_records = 0;
    }
    t.hash_cache.clear();
    t.match_cache.clear();
    rebuild_tiles(t);
    ++pack.revision;
}

void invalidate(DuckTexturePack& pack, uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    if (w == 0 || h == 0)
        return;
    // Larger than VRAM itself, so nothing tracked is worth comparing.
    if (w > 1024 || h > 512) {
        reset_tracking(pack);
        return;
    }
    // VRAM wraps at both edges: x 1000 with w 100 becomes 24 words at x 1000 and 76 at x 0.
    // Wrapping both ways gives four pieces.
    const uint32_t x0 = x % 1024, y0 = y % 512;
    const uint32_t w1 = std::min(w, 1024 - x0), h1 = std::min(h, 512 - y0);
    const Rect all[4] = {{x0, y0, w1, h1}, {0, y0, w - w1, h1}, {x0, 0, w1, h - h1}, {0, 0, w - w1, h - h1}};
    Rect pieces[4];
    int n = 0;
    for (const Rect& r : all)
        if (r.w && r.h)
            pieces[n++] = r;

    Tracking& t = pack.track;
    // Cheap test first: the mask covers every tracked rectangle, so no hit means that nothing
    // needs to change.
    bool maybe = false;
    for (int i = 0; i < n && !maybe; ++i)
        maybe = tiles_hit(t.tiles, pieces[i]);
    if (!maybe)
        return;
    bool any = false;
    for (int i = 0; i < n && !any; ++i)
        any = touches(t, pieces[i]);
    if (!any) {
        rebuild_tiles(t); // marks of what is gone no longer cost scans
        return;
    }
    // Raised once per write, however many pieces it has.
    ++pack.revision;
    bool retire = false;
    for (int i = 0; i < n; ++i) {
        const Rect& piece = pieces[i];
        retire |= cut_uploads(t, piece, pack.config.max_vram_write_splits);
        retire |= erase_if(t.pages, [&](const PageSource& p) { return page_hit(p, piece); });
        erase_if(t.hash_cache, [&](const HashCacheEntry& e) { return overlaps(e.rect, piece); });
        erase_if(t.match_cache, [&](const MatchCache& m) { return match_hit(m, piece); });
    }
    // Only uploads and pages keep a source in use, so erased cache entries alone need no
    // retirement.
    if (retire)
        retire_unused(pack);
    rebuild_tiles(t);
}

} // namespace duck_texture

using namespace duck_texture;

int duck_texture_pack_track_upload(DuckTexturePack* pack, uint32_t x32, uint32_t y32, uint32_t w32, uint32_t h32,
                                   const uint16_t* vram, uint64_t vram_words)
{
    if (!pack)
        return 0;
    const uint32_t x = (uint16_t)x32, y = (uint16_t)y32, w = (uint16_t)w32, h = (uint16_t)h32;
    try {
        // Done before the checks below, because the VRAM was written even when the upload cannot
        // be captured.
        invalidate(*pack, x, y, w, h);
        // An upload that wraps around an edge is invalidated but never captured.
        if (!vram || vram_words < kVramWords || w == 0 || h == 0 || x + w > 1024 || y + h > 512)
            return 0;
        Tracking& t = pack->track;
        Rect rect{x, y, w, h};
        if (!t.uploads.empty()) {
            const Upload& last = t.uploads.back();
            const Rect s = last.source->rect;
            // Joins an upload sent in strips: 64x256 at 0,0 followed by 64x256 at 64,0 becomes one
            // 128x256 source. The limits apply to the new strip, not to the joined size.
            const bool right = w <= pack->config.max_vram_write_coalesce_width && y == s.y && h == s.h &&
                               x == s.x + s.w;
            const bool down = h <= pack->config.max_vram_write_coalesce_height && x == s.x && w == s.w &&
                              y == s.y + s.h;
            // The earlier strip must still be whole (no splits) and its source not yet seen.
            if ((right || down) && last.splits == 0 && !last.source->seen) {
                rect = bounding(s, rect);
                // The old strip is dropped and retired before the joined area is captured afresh,
                // so vram must already hold both strips.
                t.uploads.pop_back();
                entries_changed(*pack);
                retire_unused(*pack);
            }
        }
        SourceRef source = capture_source(*pack, rect, vram, DUCK_KIND_TEXUPLOAD);
        if (!source)
            return 0;
        // Marked before it is added, so the mask never lacks a tracked rectangle.
        mark_tiles(t, rect);
        t.uploads.push_back({std::move(source), rect, 0});
        entries_changed(*pack);
        return 1;
    } catch (...) {
        return 0;
    }
}

void duck_texture_pack_invalidate(DuckTexturePack* pack, uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    if (!pack)
        return;
    try {
        invalidate(*pack, x, y, w, h);
    } catch (...) {
        // allocation failed mid-rebuild: forget everything rather than keep
        // entries for VRAM that was written
        pack->track.uploads.clear();
        pack->track.pages.clear();
        pack->track.hash_cache.clear();
        // Also clears the match cache, so all four lists are empty. Tile marks left behind cost at
        // most a scan, after which they are rebuilt.
        entries_changed(*pack);
    }
}

void duck_texture_pack_reset_tracking(DuckTexturePack* pack)
{
    if (pack)
        reset_tracking(*pack);
}

// Texture usage records on tracked sources and their finalization into
// queued dumps, plus the dumper's entry points (draw, checkpoint, flush,
// reset); see duck_texture_worker.h.
#include <string.h>

#include <algorithm>
#include <exception>
#include <new>
#include <string>

#include "platform/psx_clock.h"
#include "textures/duck_texture_hash.h"
#include "textures/duck_texture_pack_record.h"
#include "textures/duck_texture_worker.h"
#include "textures/pack_files.h"

namespace duck_texture {

namespace {

// Turns the textures that draws use into queued image dumps. A draw reaches record_usage, which
// stores the used rectangle and palette on the tracked source; finalize_source later turns those
// records into names and images, and queue_dump hands them to the worker thread. Checkpoints queue
// dirty sources and keep their records, while a flush releases the records and waits for the
// worker. The dump queue, its byte count and the worker's error are used under the worker's mutex,
// and an error stops further dumps until a reset clears it.
constexpr uint64_t kMaxQueuedDumpBytes = 33554432;
// The count and the byte limit hold together. All of VRAM as 4-bit texels makes 4096 x 512 x 4 =
// 8388608 bytes, a quarter of the byte limit, so even that image finds room in an empty queue.
constexpr size_t kMaxQueuedDumps = 8;
constexpr size_t kMaxHistory = 8192;

// Adding 15 before the division rounds to the nearest value: 16 gives 4095 / 31 = 132, and 31
// gives exactly 255.
uint8_t expand5(uint32_t v) { return (uint8_t)((v * 255 + 15) / 31); }

// The leftmost texel sits in the lowest bits: word 0x4321 holds the 4-bit indices 1, 2, 3, 4 and
// the 8-bit indices 0x21, 0x43.
uint32_t texel_index(uint16_t word, uint32_t field, uint8_t format)
{
    return format == 0 ? (word >> (4 * field)) & 15u : (word >> (8 * field)) & 255u;
}

// The palette array is compared in full, beyond entry_count too, so unused entries must hold the
// same filler in both records. Format 2 has no palette, so its CLUT position is ignored.
bool same_palette(const PaletteRecord& a, const PaletteRecord& b)
{
    if (a.format != b.format || a.palette_hash != b.palette_hash ||
        memcmp(a.palette, b.palette, sizeof a.palette) != 0)
        return false;
    return a.format == 2 || (a.clut_x == b.clut_x && a.clut_y == b.clut_y);
}

// Hands one dump to the worker, waiting for room; false when the worker
// has failed (its text becomes the pack's error).
bool queue_dump(DuckTexturePack& pack, const std::string& name, ImageRef image)
{
    Worker& w = pack.worker;
    const uint64_t bytes = image->rgba.size();
    std::unique_lock<std::mutex> lock(w.mutex);
    start_worker(pack);
    // The draw blocks here when the worker falls behind. An error also ends the wait, since room
    // might then never appear.
    w.wake.wait(lock, [&] {
        return !w.error.empty() ||
               (w.dump_queue.size() < kMaxQueuedDumps && w.queued_dump_bytes + bytes <= kMaxQueuedDumpBytes);
    });
    if (!w.error.empty()) {
        pack.track.error = w.error;
        return false;
    }
    DumpHistory& history = *pack.track.history;
    // The set answers lookups and the deque remembers age; both must hold the same names, which
    // needs a caller that skips names already present. Once the limit is reached the oldest name
    // is forgotten and could be queued again.
    if (history.order.size() >= kMaxHistory) {
        history.names.erase(history.order.front());
        history.order.pop_front();
    }
    history.names.insert(name);
    history.order.push_back(name);
    w.dump_queue.push_back({pack.dumps_dir / texture_pack::path_of(name + ".png"), std::move(image)});
    w.queued_dump_bytes += bytes;
    ++w.dumps_queued;
    w.wake.notify_all();
    return true;
}

ImageRef build_image(const Source& source, const PaletteRecord& rec, const Rect& r, uint32_t d, bool semi,
                     bool force_alpha)
{
    auto image = std::make_shared<Image>();
    image->width = d * r.w;
    image->height = r.h;
    image->rgba.resize((size_t)image->width * image->height * 4);
    uint8_t* out = image->rgba.data();
    for (uint32_t row = 0; row < r.h; ++row) {
        // The rectangle is in words relative to the source, whose rows are source.rect.w words
        // apart.
        const uint16_t* line = source.words.data() + (size_t)(r.y + row) * source.rect.w + r.x;
        for (uint32_t c = 0; c < image->width; ++c, out += 4) {
            // One word yields d texels: with d = 4, column 5 reads word 1, field 1.
            const uint16_t word = line[c / d];
            const uint16_t colour = rec.format == 2 ? word : rec.palette[texel_index(word, c % d, rec.format)];
            out[0] = expand5(colour & 31);
            out[1] = expand5((colour >> 5) & 31);
            out[2] = expand5((colour >> 10) & 31);
            // Without forced alpha, the word 0 is fully transparent and bit 15 matters only for a
            // semi-transparent draw: 0x8000 becomes black with alpha 143 there and with alpha 255
            // otherwise.
            out[3] = force_alpha ? 255 : colour == 0 ? 0 : !(colour & 0x8000) ? 255 : semi ? 143 : 255;
        }
    }
    return image;
}

} // namespace

// Adds a draw's use to the source, or widens the record that has the same palette. Returns true
// when something new was learned. The rectangle must lie inside source.rect, because it is stored
// relative to that corner.
bool record_usage(DuckTexturePack& pack, Source& source, const Rect& rect, const HdTextureDrawQuery& query,
                  bool semi)
{
    source.seen = true;
    PaletteRecord rec;
    rec.x = rect.x - source.rect.x;
    rec.y = rect.y - source.rect.y;
    rec.w = rect.w;
    rec.h = rect.h;
    rec.clut_x = query.clut_x;
    rec.clut_y = query.clut_y;
    rec.format = query.depth;
    rec.semi = semi;
    if (rec.format != 2) {
        if (query.clut_x % 16 || query.clut_x >= 1024 || query.clut_y > 511)
            return false;
        // A CLUT near the right edge is cut off there instead of running into the next row: at
        // clut_x 1008 a 256-colour palette keeps 16 entries.
        const uint32_t room = 1024u - query.clut_x;
        const uint32_t want = rec.format == 0 ? 16 : 256;
        rec.entry_count = (uint16_t)std::min(want, room);
        std::copy_n(query.vram + (size_t)query.clut_y * 1024 + query.clut_x, rec.entry_count, rec.palette);
        rec.palette_hash = duck_texture_hash_words_le(rec.palette, rec.entry_count);
    }
    for (PaletteRecord& old : source.records) {
        if (!same_palette(old, rec))
            continue;
        const Rect before{old.x, old.y, old.w, old.h};
        // The record grows to the box around both uses: columns 0 to 7 joined with 16 to 23 become
        // 0 to 23. A stored empty rectangle is replaced, so it cannot pull the box towards its
        // corner.
        const Rect now = before.w == 0 || before.h == 0 ? Rect{rec.x, rec.y, rec.w, rec.h}
                                                        : bounding(before, {rec.x, rec.y, rec.w, rec.h});
        const bool grew = now.x != before.x || now.y != before.y || now.w != before.w || now.h != before.h;
        const bool newly_semi = semi && !old.semi;
        old.x = now.x;
        old.y = now.y;
        old.w = now.w;
        old.h = now.h;
        // Semi-transparency is sticky: one such draw marks the record for good, and the change
        // alone makes the source dirty again.
        old.semi = old.semi || semi;
        if (grew || newly_semi)
            source.dirty = true;
        return grew || newly_semi;
    }
    Tracking& t = pack.track;
    // At the limit, sources are finalized in list order until one record fits. Sources owned by
    // another pack are passed over, because finalize_source would not release their records. This
    // may also empty the records of the source in hand, which is why the new record is appended
    // only afterwards.
    if (t.palette_records >= kMaxPaletteRecords) {
        for (const SourceRef& s : t.sources) {
            if (t.palette_records < kMaxPaletteRecords)
                break;
            if (s->owner == &pack && !s->records.empty() && !finalize_source(pack, *s, false))
                return false;
        }
        if (t.palette_records >= kMaxPaletteRecords) {
            t.error = "palette record budget exhausted";
            return false;
        }
    }
    // Format 2 reads no CLUT, so only indexed records mark the palette words they came from.
    if (rec.format != 2)
        mark_tiles(t, {rec.clut_x, rec.clut_y, rec.entry_count, 1});
    source.records.push_back(rec);
    ++t.palette_records;
    source.dirty = true;
    return true;
}

// Queues a dump for each record that passes the size and format options and whose name is not in
// the history. With keep set the records stay and can grow further; otherwise they are released
// from the record budget. A source owned by another pack is left alone and counts as success.
bool finalize_source(DuckTexturePack& pack, Source& source, bool keep)
{
    if (source.owner != &pack)
        return true;
    const DuckTexturePackConfig& cfg = pack.config;
    bool failed = false;
    for (const PaletteRecord& rec : source.records) {
        const uint32_t d = texels_per_word(rec.format);
        if (rec.format == 2 && !cfg.dump_c16_textures)
            continue;
        Rect r{rec.x, rec.y, rec.w, rec.h};
        if (source.kind == DUCK_KIND_TEXPAGE && cfg.dump_full_texture_pages)
            r = {0, 0, source.rect.w, source.rect.h};
        // The limits are in texels, not words: 3 words of 4-bit texels are 12 wide and fall below
        // a limit of 16.
        if (d * r.w < cfg.dump_texture_width_threshold || r.h < cfg.dump_texture_height_threshold)
            continue;
        DuckTextureKey key;
        // An upload is named by the hash of its whole block, with the used part given by x, y and
        // size; a page is named by the hash of just the dumped rectangle.
        key.texture_hash = source.kind == DUCK_KIND_TEXUPLOAD
                               ? source.hash
                               : duck_texture_hash_block(source.words.data(), source.rect.w, r.x, r.y, r.w, r.h);
        key.palette_hash = rec.palette_hash;
        key.source_width = (uint16_t)source.rect.w;
        key.source_height = (uint16_t)source.rect.h;
        // Horizontal values go from words to texels, so word 2 of a 4-bit source becomes x 8; rows
        // need no scaling.
        key.x = (uint16_t)(d * r.x);
        key.y = (uint16_t)r.y;
        key.width = (uint16_t)(d * r.w);
        key.height = (uint16_t)r.h;
        key.kind = source.kind;
        key.format = rec.format;
        key.semi_transparent = rec.semi && !cfg.dump_texture_force_alpha_channel;
        key.palette_min = 0;
        key.palette_max = rec.format == 0 ? 15 : rec.format == 1 ? 255 : 0;
        // The name then carries only the index range the rectangle uses, so changes to later CLUT
        // entries do not produce another dump.
        if (cfg.reduce_palette_range && rec.format != 2) {
            uint32_t lo = 255, hi = 0;
            for (uint32_t row = 0; row < r.h; ++row) {
                const uint16_t* line = source.words.data() + (size_t)(r.y + row) * source.rect.w + r.x;
                for (uint32_t c = 0; c < r.w; ++c)
                    for (uint32_t f = 0; f < d; ++f) {
                        const uint32_t i = texel_index(line[c], f, rec.format);
                        lo = std::min(lo, i);
                        hi = std::max(hi, i);
                    }
            }
            // Indices past a CLUT cut off at the VRAM edge are clamped to its last stored entry,
            // so hashing stays inside the stored palette.
            const uint32_t top = rec.entry_count ? rec.entry_count - 1u : 0u;
            lo = std::min(lo, top);
            hi = std::min(hi, top);
            key.palette_min = (uint8_t)lo;
            key.palette_max = (uint8_t)hi;
            // The count is the width of the range but the words start at the CLUT's first entry:
            // indices 3 to 10 hash the first 8 words. palette_ok in the matcher hashes the same
            // words, so the two must change together.
            key.palette_hash = duck_texture_hash_words_le(rec.palette, hi >= lo ? hi - lo + 1 : 0);
        }
        char name[192];
        if (!duck_texture_format_name(&key, name, sizeof name) || !name[0])
            continue;
        // Checked before build_image, so a repeated checkpoint costs a name lookup and not a new
        // image.
        if (pack.track.history->names.count(name))
            continue;
        ImageRef image = build_image(source, rec, r, d, key.semi_transparent, cfg.dump_texture_force_alpha_channel);
        if (!queue_dump(pack, name, std::move(image)))
            failed = true;
    }
    // After a failure the records and the dirty flag stay, so nothing is counted as dumped that
    // was not queued.
    if (failed)
        return false;
    source.dirty = false;
    if (!keep) {
        pack.track.palette_records -= source.records.size();
        source.records.clear();
    }
    return true;
}

} // namespace duck_texture

using namespace duck_texture;

namespace {

int fail(const char* text, char* error, size_t size)
{
    texture_pack::copy_error(text, error, size);
    return -1;
}

// Without page dumping a draw is recorded on every upload it overlaps, clipped to that upload;
// with it, on one snapshot of the whole texture page.
int record_draw(DuckTexturePack& pack, const HdTextureDrawQuery& q, const Rect& drawn, int semi)
{
    Tracking& t = pack.track;
    if (!pack.config.dump_texture_pages) {
        int result = 0;
        // finalizing (the record budget's relief) leaves the upload list alone
        for (const Upload& u : t.uploads) {
            if (!overlaps(u.rect, drawn))
                continue;
            // The intersection in VRAM words: an upload at x 320 to 383 and a draw at 352 to 415
            // leave x 352, width 32.
            const uint32_t x0 = std::max(u.rect.x, drawn.x), y0 = std::max(u.rect.y, drawn.y);
            const uint32_t x1 = std::min(u.rect.x + u.rect.w, drawn.x + drawn.w);
            const uint32_t y1 = std::min(u.rect.y + u.rect.h, drawn.y + drawn.h);
            if (record_usage(pack, *u.source, {x0, y0, x1 - x0, y1 - y0}, q, semi != 0))
                result = 1;
        }
        return result;
    }
    SourceRef page;
    for (const PageSource& p : t.pages) {
        if (p.format != q.depth || p.source->rect.x != q.page_x || p.source->rect.y != q.page_y)
            continue;
        // Indexed pages have one entry per CLUT position, while direct colour ignores the CLUT and
        // shares a single entry.
        if (q.depth == 2 || (p.clut_x == q.clut_x && p.clut_y == q.clut_y)) {
            page = p.source;
            break;
        }
    }
    if (!page) {
        page = capture_source(pack, {q.page_x, q.page_y, page_words(q.depth), 256}, q.vram, DUCK_KIND_TEXPAGE);
        if (!page)
            return 0;
        mark_tiles(t, page->rect);
        t.pages.push_back({page, q.depth, q.clut_x, q.clut_y});
    }
    return record_usage(pack, *page, drawn, q, semi != 0) ? 1 : 0;
}

} // namespace

int duck_texture_pack_dump_draw(DuckTexturePack* pack, const HdTextureDrawQuery* query, int semi_transparent,
                                char* error, size_t size)
{
    if (!pack || !query)
        return fail("texture dump needs a pack and a draw", error, size);
    try {
        Rect drawn;
        if (!query_rect(*query, drawn))
            return 0;
        {
            // The lock covers only this check, as the worker can set the error at any time and
            // queue_dump takes the same mutex later.
            std::lock_guard<std::mutex> lock(pack->worker.mutex);
            if (!pack->worker.error.empty())
                return fail(pack->worker.error.c_str(), error, size);
        }
        Tracking& t = pack->track;
        // Done before the 16-bit early return, so uploads count as seen even when nothing of the
        // draw is dumped.
        for (const Upload& u : t.uploads)
            if (overlaps(u.rect, drawn))
                u.source->seen = true;
        if (query->depth == 2 && !pack->config.dump_c16_textures)
            return 0;
        const int result = record_draw(*pack, *query, drawn, semi_transparent);
        if (!t.error.empty())
            return fail(t.error.c_str(), error, size);
        // The clock is read only on every 256th counted draw, and checkpoints start at least a
        // second apart.
        if ((++t.dump_draws & 0xFF) == 0) {
            const uint64_t now = psx_host_time_ns();
            if (now >= t.next_checkpoint_ns) {
                if (duck_texture_pack_checkpoint_dumps(pack, error, size) < 0)
                    return -1;
                t.next_checkpoint_ns = now + 1000000000ull;
            }
        }
        return result;
    } catch (const std::exception& e) {
        return fail(e.what(), error, size);
    } catch (...) {
        return fail("texture dump allocation failed", error, size);
    }
}

int duck_texture_pack_checkpoint_dumps(DuckTexturePack* pack, char* error, size_t size)
{
    if (!pack)
        return fail("texture dump checkpoint needs a pack", error, size);
    try {
        bool ok = true;
        // Clean sources have no change since they were last finalized and are skipped. Keeping the
        // records lets later draws widen them.
        for (const SourceRef& s : pack->track.sources)
            if (s->dirty && !finalize_source(*pack, *s, true))
                ok = false;
        return ok ? 1 : fail(pack->track.error.c_str(), error, size);
    } catch (const std::exception& e) {
        return fail(e.what(), error, size);
    } catch (...) {
        return fail("texture dump checkpoint allocation failed", error, size);
    }
}

int duck_texture_pack_flush_dumps(DuckTexturePack* pack, char* error, size_t size)
{
    if (!pack)
        return fail("texture dump flush needs a pack", error, size);
    try {
        bool ok = true;
        for (const SourceRef& s : pack->track.sources)
            if (!finalize_source(*pack, *s, false))
                ok = false;
        Worker& w = pack->worker;
        std::unique_lock<std::mutex> lock(w.mutex);
        // An empty queue is not enough, since the worker may still be busy with the last dump; a
        // thread that is not running ends the wait as well.
        w.wake.wait(lock, [&] { return (w.dump_queue.empty() && !w.busy) || !w.thread.joinable(); });
        if (!w.error.empty())
            return fail(w.error.c_str(), error, size);
        lock.unlock();
        return ok ? 1 : fail(pack->track.error.c_str(), error, size);
    } catch (const std::exception& e) {
        return fail(e.what(), error, size);
    } catch (...) {
        return fail("texture dump finalization allocation failed", error, size);
    }
}

void duck_texture_pack_reset_dump(DuckTexturePack* pack)
{
    if (!pack)
        return;
    // Flushed first, so the records collected so far are still tested against the old history.
    duck_texture_pack_flush_dumps(pack, nullptr, 0);
    // A new object instead of clearing the old one, because copy_tracking may have made another
    // pack share it.
    pack->track.history = std::make_shared<DumpHistory>();
    pack->track.error.clear();
    std::lock_guard<std::mutex> lock(pack->worker.mutex);
    pack->worker.error.clear();
}

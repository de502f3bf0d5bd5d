// Following VRAM-to-VRAM copies, and handing the whole tracking of a pack
// to the pack that replaces it on a reload; see duck_texture_tracking.h.
#include <algorithm>
#include <unordered_map>

#include "textures/duck_texture_pack_record.h"
#include "textures/duck_texture_tracking.h"
#include "textures/duck_texture_worker.h"

using namespace duck_texture;

// Follows a VRAM-to-VRAM copy in two steps. begin_copy finalizes the tracked uploads the
// destination touches and, when copies are converted to writes, notes in pending those that hold
// the whole destination; end_copy then captures their rectangles again from the VRAM it is given.
// The copy_pending flag joins the steps, so end_copy returns 0 unless a begin_copy succeeded
// before it. copy_tracking instead clones the uploads, pages and sources of one pack for another,
// building the clones in locals and replacing the target's tracking only once the budget check and
// the flush have passed.
int duck_texture_pack_begin_copy(DuckTexturePack* pack, uint32_t src_x, uint32_t src_y, uint32_t dst_x,
                                 uint32_t dst_y, uint32_t w, uint32_t h, const uint16_t* vram, uint64_t vram_words)
{
    if (!pack || !vram || vram_words < kVramWords)
        return 0;
    Tracking& t = pack->track;
    t.pending.clear();
    t.copy_pending = false;
    // Cut to 16 bits first, so the sums in the range check below cannot wrap around 32 bits; an x
    // of 65536 + 320 becomes 320.
    src_x = (uint16_t)src_x, src_y = (uint16_t)src_y, dst_x = (uint16_t)dst_x, dst_y = (uint16_t)dst_y;
    w = (uint16_t)w, h = (uint16_t)h;
    try {
        const Rect dst{dst_x, dst_y, w, h};
        if (w == 0 || h == 0 || src_x + w > 1024 || src_y + h > 512 || dst_x + w > 1024 || dst_y + h > 512) {
            invalidate(*pack, dst_x, dst_y, w, h);
            return 0;
        }
        if (pack->config.convert_copies_to_writes) {
            // finalizing never changes the upload list, so walk it directly
            for (const Upload& u : t.uploads) {
                if (!overlaps(u.rect, dst))
                    continue;
                if (!finalize_source(*pack, *u.source, false)) {
                    t.pending.clear();
                    return 0;
                }
                // Only an upload that holds the whole destination is taken again: for one spanning
                // x 320 to 383, a destination of 330 to 339 qualifies and 380 to 389 does not. The
                // full source rectangle is captured, while u.rect stays the part still tracked.
                if (contains(u.rect, dst))
                    t.pending.push_back({u.source->rect, u.rect, u.splits});
            }
            const size_t before = t.uploads.size();
            // These leave the list before invalidate runs; pending already describes them, and
            // end_copy pushes them back with a fresh source.
            t.uploads.erase(std::remove_if(t.uploads.begin(), t.uploads.end(),
                                           [&](const Upload& u) { return contains(u.rect, dst); }),
                            t.uploads.end());
            if (t.uploads.size() != before)
                entries_changed(*pack);
        }
        invalidate(*pack, dst_x, dst_y, w, h);
        t.copy_pending = true;
        return 1;
    } catch (...) {
        t.pending.clear();
        return 0;
    }
}

int duck_texture_pack_end_copy(DuckTexturePack* pack, const uint16_t* vram, uint64_t vram_words)
{
    if (!pack || !pack->track.copy_pending || !vram || vram_words < kVramWords)
        return 0;
    Tracking& t = pack->track;
    // Cleared before the work, so one begin_copy allows one end_copy, whatever fails below.
    t.copy_pending = false;
    bool ok = true;
    try {
        for (const PendingCopy& p : t.pending) {
            SourceRef source = capture_source(*pack, p.capture, vram, DUCK_KIND_TEXUPLOAD);
            if (!source) {
                ok = false;
                break;
            }
            mark_tiles(t, p.upload);
            t.uploads.push_back({std::move(source), p.upload, p.splits});
        }
    } catch (...) {
        ok = false;
    }
    t.pending.clear();
    // also after a failed capture: begin_copy took entries away and some
    // may have come back, so no cached match may outlive the copy
    entries_changed(*pack);
    return ok ? 1 : 0;
}

int duck_texture_pack_copy_tracking(DuckTexturePack* target, DuckTexturePack* origin)
{
    if (!target || !origin)
        return 0;
    if (target == origin)
        return 1;
    try {
        std::vector<Upload> uploads = origin->track.uploads;
        std::vector<PageSource> pages = origin->track.pages;
        // Keyed by the original source, so uploads and pages that shared a source share one clone,
        // and its bytes and records are counted once.
        std::unordered_map<const Source*, SourceRef> clones;
        std::deque<SourceRef> sources;
        uint64_t bytes = 0, records = 0;
        const bool same_folder = target->root == origin->root;
        auto clone_of = [&](const SourceRef& s) {
            const auto found = clones.find(s.get());
            if (found != clones.end())
                return found->second;
            auto c = std::make_shared<Source>(*s);
            c->owner = target;
            // the records were dumped into the other pack's folder
            if (!same_folder && !c->records.empty())
                c->dirty = true;
            bytes += c->bytes();
            records += c->records.size();
            clones.emplace(s.get(), c);
            sources.push_back(c);
            return c;
        };
        for (Upload& u : uploads)
            u.source = clone_of(u.source);
        for (PageSource& p : pages)
            p.source = clone_of(p.source);
        if (bytes > target->snapshot_budget)
            return 0;
        // The target's own records must reach its dump queue before its sources are replaced; if
        // that fails, the origin's tracking is not installed.
        if (duck_texture_pack_flush_dumps(target, nullptr, 0) != 1)
            return 0;
        Tracking& t = target->track;
        t.uploads = std::move(uploads);
        t.pages = std::move(pages);
        t.sources = std::move(sources);
        t.snapshot_bytes = bytes;
        t.palette_records = records;
        // The history pointer is shared, not copied, so a name queued by either pack is skipped by
        // both.
        if (same_folder)
            t.history = origin->track.history;
        t.pending.clear();
        t.copy_pending = false;
        t.hash_cache.clear();
        t.match_cache.clear();
        rebuild_tiles(t);
        ++target->revision;
        return 1;
    } catch (...) {
        return 0;
    }
}

// Which VRAM the pack still believes holds each captured upload after
// writes, wraps, coalescing, eviction, copies and a hand-over.
#include <gtest/gtest.h>

#include <set>

#include "duck_scene.h"

namespace {

using psxtest::DuckScene;
using duck_texture::Rect;

// Flattens each tracked upload to {x, y, w, h, splits}. The tracking order is kept, so comparing
// against a list also pins the order in which pieces are stored.
std::vector<std::array<uint32_t, 5>> entries(DuckScene& s)
{
    std::vector<std::array<uint32_t, 5>> out;
    for (const auto& u : s.track().uploads)
        out.push_back({u.rect.x, u.rect.y, u.rect.w, u.rect.h, u.splits});
    return out;
}

TEST(DuckTracking, OneWordWriteSplitsOnceThenRemoves)
{
    DuckScene s("MaxVRAMWriteSplits: 1\n");
    ASSERT_EQ(s.upload(0, 0, 64, 64), 1);
    const uint64_t rev = duck_texture_pack_revision(s.pack);
    duck_texture_pack_invalidate(s.pack, 10, 20, 1, 1);
    EXPECT_GT(duck_texture_pack_revision(s.pack), rev);
    using E = std::array<uint32_t, 5>;
    // The word at (10, 20) leaves full-width strips above (rows 0 to 19) and below (rows 21 to
    // 63), then the rest of row 20 on its left (10 words) and right (64 - 11 = 53 words). Every
    // piece carries a split count of 1, which is already the configured limit.
    EXPECT_EQ(entries(s), (std::vector<E>{{0, 0, 64, 20, 1}, {0, 21, 64, 43, 1}, {0, 20, 10, 1, 1},
                                          {11, 20, 53, 1, 1}}));
    // all four pieces keep the one source; a second cut removes the piece
    EXPECT_EQ(s.track().sources.size(), 1u);
    // (30, 30) lies in the lower strip only. That piece has used up its one split, so it goes as a
    // whole while the other three stay.
    duck_texture_pack_invalidate(s.pack, 30, 30, 1, 1);
    EXPECT_EQ(entries(s), (std::vector<E>{{0, 0, 64, 20, 1}, {0, 20, 10, 1, 1}, {11, 20, 53, 1, 1}}));
}

// Without a split setting, one written word drops the whole upload. Nothing refers to the source
// any more, so it goes too and gives back its snapshot bytes, two per VRAM word.
TEST(DuckTracking, DefaultWriteDropsEntryAndReleasesSource)
{
    DuckScene s;
    ASSERT_EQ(s.upload(0, 0, 64, 256), 1);
    EXPECT_EQ(s.track().snapshot_bytes, 2u * 64 * 256);
    duck_texture_pack_invalidate(s.pack, 5, 5, 1, 1);
    EXPECT_TRUE(s.track().uploads.empty());
    EXPECT_TRUE(s.track().sources.empty());
    EXPECT_EQ(s.track().snapshot_bytes, 0u);
}

TEST(DuckTracking, WrappedWriteCutsAtBothEdges)
{
    DuckScene s;
    // one-word uploads just inside and just outside each of the 4 pieces
    struct Case {
        uint32_t x, y;
        bool hit;
    } cases[] = {{1020, 510, true}, {1023, 511, true}, {1019, 510, false}, {1020, 509, false},
                 {0, 510, true},    {3, 511, true},    {4, 510, false},    {0, 0, true},
                 {3, 1, true},      {4, 0, false},     {0, 2, false},      {1020, 0, true},
                 {1023, 1, true},   {1020, 2, false},  {1019, 0, false}};
    // The rectangles are all distinct single words, so no upload here overwrites an earlier one
    // and every case is still tracked when the write comes.
    for (const Case& c : cases)
        ASSERT_EQ(s.upload(c.x, c.y, 1, 1), 1);
    // 8 x 4 words from (1020, 510) wrap on both axes: columns 1020 to 1023 and 0 to 3, rows 510 to
    // 511 and 0 to 1. That makes four separate rectangles, one in each corner of VRAM.
    duck_texture_pack_invalidate(s.pack, 1020, 510, 8, 4);
    std::set<std::pair<uint32_t, uint32_t>> left;
    for (const auto& u : s.track().uploads)
        left.insert({u.rect.x, u.rect.y});
    for (const Case& c : cases)
        EXPECT_EQ(left.count({c.x, c.y}), c.hit ? 0u : 1u) << c.x << "," << c.y;
}

TEST(DuckTracking, RevisionOnlyWhenSomethingWasMet)
{
    DuckScene s("", {});
    ASSERT_EQ(s.upload(0, 0, 16, 16), 1);
    uint64_t rev = duck_texture_pack_revision(s.pack);
    duck_texture_pack_invalidate(s.pack, 500, 300, 10, 10);
    // The write met nothing tracked, so results that depend on the revision remain valid and it
    // must not move.
    EXPECT_EQ(duck_texture_pack_revision(s.pack), rev);
    // a hash-cache rectangle alone: the revision moves, the upload stays
    duck_texture::mark_tiles(s.track(), {500, 300, 4, 4});
    // The record is put in by hand, so its tiles had to be marked first: a write to unmarked tiles
    // is turned away before the hash cache is looked at.
    s.track().hash_cache.push_back({{500, 300, 4, 4}, 7, s.vram.data()});
    duck_texture_pack_invalidate(s.pack, 501, 301, 1, 1);
    EXPECT_EQ(duck_texture_pack_revision(s.pack), rev + 1);
    EXPECT_TRUE(s.track().hash_cache.empty());
    EXPECT_EQ(s.track().uploads.size(), 1u);
    // larger than VRAM: everything goes
    duck_texture_pack_invalidate(s.pack, 0, 0, 1025, 1);
    EXPECT_TRUE(s.track().uploads.empty());
    EXPECT_TRUE(s.track().sources.empty());
}

// An upload directly below an earlier one, with the same x and width, is joined to it as one
// texture sent in strips. Once a draw has looked at the first strip the two stay separate.
TEST(DuckTracking, CoalescesDownwardContinuationUnlessSeen)
{
    for (const bool drawn : {false, true}) {
        DuckScene s("MaxVRAMWriteCoalesceHeight: 16\n");
        ASSERT_EQ(s.upload(0, 0, 64, 16, 1), 1);
        if (drawn) {
            const HdTextureDrawQuery q = s.query(0, 0, 2, 0, 0, 63, 15);
            size_t n = 9;
            // Asking for matches is enough to mark the upload as seen, even with no room for
            // results and whatever the answer is.
            duck_texture_pack_match_parts(s.pack, &q, 0, nullptr, 0, &n);
        }
        ASSERT_EQ(s.upload(0, 16, 64, 16, 2), 1);
        if (!drawn) {
            ASSERT_EQ(s.track().uploads.size(), 1u);
            const auto& u = s.track().uploads[0];
            EXPECT_EQ(u.rect.h, 32u);
            // The joined upload is hashed afresh over all 32 rows, so it equals the hash of a
            // single 64 x 32 upload; the strip's own source is gone.
            EXPECT_EQ(u.source->hash, s.rect_hash(0, 0, 64, 32));
            EXPECT_EQ(s.track().sources.size(), 1u);
        } else {
            EXPECT_EQ(s.track().uploads.size(), 2u);
        }
    }
}

TEST(DuckTracking, UploadPastRightEdgeRefusedAfterInvalidating)
{
    DuckScene s;
    ASSERT_EQ(s.upload(1000, 0, 8, 8), 1);
    // 1000 + 25 = 1025 passes the 1024-word edge, so nothing is captured. The VRAM was still
    // written, so the older upload at 1000 must go even though the call answers 0.
    EXPECT_EQ(duck_texture_pack_track_upload(s.pack, 1000, 0, 25, 8, s.vram.data(), s.vram.size()), 0);
    EXPECT_TRUE(s.track().uploads.empty());
    EXPECT_EQ(duck_texture_pack_track_upload(s.pack, 0, 0, 8, 8, nullptr, s.vram.size()), 0);
    // One word short of the full 1024 * 512 = 524288.
    EXPECT_EQ(duck_texture_pack_track_upload(s.pack, 0, 0, 8, 8, s.vram.data(), 524287), 0);
    EXPECT_EQ(duck_texture_pack_track_upload(nullptr, 0, 0, 8, 8, s.vram.data(), s.vram.size()), 0);
}

TEST(DuckTracking, SnapshotLargerThanBudgetIsRefusedWithText)
{
    DuckScene s("MaxHashCacheVRAMUsageMB: 0\n");
    // With a budget of 0 even a single word, two bytes of snapshot, is too much. The upload
    // answers 0 and leaves the reason in the tracker's error text.
    EXPECT_EQ(s.upload(0, 0, 1, 1), 0);
    EXPECT_EQ(s.track().error, "upload snapshot exceeds bounded authoring budget");
}

TEST(DuckTracking, CaptureBeyond8192EvictsOldestAfterDumpingIt)
{
    DuckScene s("DumpTextureWidthThreshold: 4\nDumpTextureHeightThreshold: 1\n");
    // the oldest source carries a usage record, so eviction must dump it
    ASSERT_EQ(s.upload(0, 0, 1, 1, 3), 1);
    // At 4 bits per texel, u 0 to 3 is exactly the one uploaded word. The 4 x 1 area just meets
    // both dump thresholds set above; a narrower draw would fall below the width threshold.
    HdTextureDrawQuery q = s.query(0, 0, 0, 0, 0, 3, 0, 0, 511);
    ASSERT_EQ(duck_texture_pack_dump_draw(s.pack, &q, 0, nullptr, 0), 1);
    const duck_texture::Source* first = s.track().sources.front().get();
    // Fills up to the limit: 1 + 8191 = 8192. The words lie in columns 64 to 575 and rows 1 to 16,
    // so they overwrite neither each other, nor the first upload, nor the palette in row 511.
    for (uint32_t i = 1; i < 8192; ++i)
        ASSERT_EQ(s.upload(64 + i % 512, 1 + i / 512, 1, 1), 1) << i;
    EXPECT_EQ(s.track().sources.size(), 8192u);
    EXPECT_EQ(s.track().sources.front().get(), first);
    // Drawing only records usage; no file appears while the source is still held.
    EXPECT_TRUE(psxtest::files_in(s.dumps()).empty());

    // (700, 400) is outside the filled block, so the oldest capture can only leave through the
    // limit and not through being overwritten.
    ASSERT_EQ(s.upload(700, 400, 1, 1), 1);
    EXPECT_EQ(s.track().sources.size(), 8192u);
    EXPECT_EQ(s.track().uploads.size(), 8192u);
    EXPECT_NE(s.track().sources.front().get(), first);
    EXPECT_NE(s.track().uploads.front().rect.x, 0u);
    // Files are written by the worker, so the folder is listed only after the flush has waited for
    // it.
    ASSERT_EQ(duck_texture_pack_flush_dumps(s.pack, nullptr, 0), 1);
    const auto dumped = psxtest::files_in(s.dumps());
    ASSERT_EQ(dumped.size(), 1u);
    EXPECT_EQ(dumped[0].rfind("texupload-P4-", 0), 0u) << dumped[0];
}

TEST(DuckTracking, TileMaskCoversEverythingTracked)
{
    // writes beside every tile mark are turned away unscanned, so the marks
    // must cover all that is tracked whatever happened before
    for (const char* config : {"MaxVRAMWriteSplits: 2\n", "DumpTexturePages: true\nConvertCopiesToWrites: true\n"}) {
        DuckScene s(config);
        // A fixed seed keeps the sequence repeatable, so the step number in a failure can be
        // reached again. The shift drops the low bits, which repeat quickly in this kind of
        // generator.
        uint32_t seed = 12345;
        auto next = [&](uint32_t n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) % n;
        };
        for (int step = 0; step < 3000; ++step) {
            const uint32_t x = next(1024), y = next(512), w = 1 + next(80), h = 1 + next(80);
            HdTextureDrawQuery q = s.query((uint16_t)(next(16) * 64), (uint16_t)(next(2) * 256), (uint8_t)next(2),
                                           0, 0, (uint8_t)next(256), (uint8_t)next(256),
                                           (uint16_t)(next(64) * 16), (uint16_t)next(512));
            size_t n = 0;
            switch (next(5)) {
            // Uploads are clamped to VRAM because one past the edge is refused. The invalidation
            // below keeps its raw size, so it also exercises wrapping writes.
            case 0: s.upload(x, y, std::min(w, 1024 - x), std::min(h, 512 - y), (uint16_t)step); break;
            case 1: duck_texture_pack_dump_draw(s.pack, &q, 0, nullptr, 0); break;
            case 2: duck_texture_pack_match_parts(s.pack, &q, 0, nullptr, 0, &n); break;
            case 3: duck_texture_pack_invalidate(s.pack, x, y, w, h); break;
            default:
                // Both corners stay inside VRAM, at most 899 + 80 = 979 across and 399 + 80 = 479
                // down. The second half runs only if the first accepted the copy.
                if (duck_texture_pack_begin_copy(s.pack, next(900), next(400), x % 900, y % 400, w, h, s.vram.data(),
                                                 s.vram.size()))
                    duck_texture_pack_end_copy(s.pack, s.vram.data(), s.vram.size());
            }
            // The mask kept up step by step is compared with one rebuilt from what is tracked now.
            // A bit missing from the kept mask would let a write slip past a tracked rectangle,
            // while an extra bit only costs a scan.
            const duck_texture::TileMask held = s.track().tiles;
            duck_texture::rebuild_tiles(s.track());
            for (int word = 0; word < 4; ++word)
                ASSERT_EQ(s.track().tiles.bits[word] & ~held.bits[word], 0u) << "step " << step;
            // The kept mask is put back so that the next step goes on from it. Leaving the rebuilt
            // one would repair the marks at every step and hide an error that builds up.
            s.track().tiles = held;
        }
        // Guards against a run that ends with nothing tracked, where the mask check would hold
        // trivially.
        EXPECT_FALSE(s.track().uploads.empty());
    }
}

TEST(DuckCopy, DefaultInvalidatesDestinationAndCompletes)
{
    DuckScene s;
    ASSERT_EQ(s.upload(0, 0, 64, 64), 1);
    ASSERT_EQ(s.upload(200, 0, 16, 16), 1);
    EXPECT_EQ(duck_texture_pack_end_copy(s.pack, s.vram.data(), s.vram.size()), 0); // nothing pending
    const uint64_t rev = duck_texture_pack_revision(s.pack);
    // The arguments are source, destination, size. The 4 x 4 destination at (8, 8) lies in the
    // first upload and drops it; the upload at the source (200, 0) is only read and stays.
    EXPECT_EQ(duck_texture_pack_begin_copy(s.pack, 200, 0, 8, 8, 4, 4, s.vram.data(), s.vram.size()), 1);
    ASSERT_EQ(s.track().uploads.size(), 1u);
    EXPECT_EQ(s.track().uploads[0].rect.x, 200u);
    EXPECT_EQ(duck_texture_pack_end_copy(s.pack, s.vram.data(), s.vram.size()), 1);
    // Each half of the copy moves the revision once.
    EXPECT_EQ(duck_texture_pack_revision(s.pack), rev + 2);
    EXPECT_EQ(duck_texture_pack_end_copy(s.pack, s.vram.data(), s.vram.size()), 0);
    // a source past the right edge: destination invalidated, not followed
    EXPECT_EQ(duck_texture_pack_begin_copy(s.pack, 1000, 0, 200, 0, 25, 1, s.vram.data(), s.vram.size()), 0);
    EXPECT_TRUE(s.track().uploads.empty());
}

TEST(DuckCopy, ConvertedCopyRecapturesTheWholeUpload)
{
    DuckScene s("ConvertCopiesToWrites: true\n");
    ASSERT_EQ(s.upload(0, 0, 64, 64, 1), 1);
    ASSERT_EQ(s.upload(300, 0, 8, 8, 9), 1);
    const uint64_t old_hash = s.track().uploads[0].source->hash;
    ASSERT_EQ(duck_texture_pack_begin_copy(s.pack, 300, 0, 28, 28, 8, 8, s.vram.data(), s.vram.size()), 1);
    // Stands in for the copy itself, which happens between the two calls. The second call must
    // read VRAM after this, or it would capture the old pixels.
    for (uint32_t r = 0; r < 8; ++r)
        for (uint32_t c = 0; c < 8; ++c)
            s.at(28 + c, 28 + r) = s.at(300 + c, r);
    ASSERT_EQ(duck_texture_pack_end_copy(s.pack, s.vram.data(), s.vram.size()), 1);
    ASSERT_EQ(s.track().uploads.size(), 2u);
    // The destination, 28 to 35 on both axes, lies wholly inside the 64 x 64 upload, so that whole
    // rectangle is captured again and added at the end of the list.
    const auto& u = s.track().uploads.back();
    EXPECT_EQ(u.rect.x, 0u);
    EXPECT_EQ(u.rect.w, 64u);
    EXPECT_EQ(u.rect.h, 64u);
    EXPECT_NE(u.source->hash, old_hash);
    EXPECT_EQ(u.source->hash, s.rect_hash(0, 0, 64, 64));
}

TEST(DuckCopy, ConvertedCopyOverlappingPartlyIsAPlainWrite)
{
    DuckScene s("ConvertCopiesToWrites: true\nMaxVRAMWriteSplits: 1\n"
                "DumpTextureWidthThreshold: 1\nDumpTextureHeightThreshold: 1\n");
    ASSERT_EQ(s.upload(0, 0, 64, 64, 1), 1);
    // 256 texels at 4 bits are 64 words, so this draw uses the whole upload and leaves one palette
    // record on its source.
    HdTextureDrawQuery q = s.query(0, 0, 0, 0, 0, 255, 63, 0, 511);
    ASSERT_EQ(duck_texture_pack_dump_draw(s.pack, &q, 0, nullptr, 0), 1);
    ASSERT_EQ(duck_texture_pack_begin_copy(s.pack, 300, 0, 60, 60, 8, 8, s.vram.data(), s.vram.size()), 1);
    EXPECT_EQ(s.track().palette_records, 0u); // its usage went to the dump queue
    ASSERT_EQ(duck_texture_pack_end_copy(s.pack, s.vram.data(), s.vram.size()), 1);
    using E = std::array<uint32_t, 5>;
    // The destination starts at (60, 60) and runs to 67, past the upload's edge at 63, so nothing
    // is recaptured. The cut leaves the 60 rows above and 60 words on the left of the last 4 rows,
    // both sharing the old source.
    EXPECT_EQ(entries(s), (std::vector<E>{{0, 0, 64, 60, 1}, {0, 60, 60, 4, 1}}));
    EXPECT_EQ(s.track().sources.size(), 1u);
    ASSERT_EQ(duck_texture_pack_flush_dumps(s.pack, nullptr, 0), 1);
    EXPECT_EQ(psxtest::files_in(s.dumps()).size(), 1u);
}

TEST(DuckCopy, FailedRecaptureStillEmptiesTheMatchCache)
{
    DuckScene s("ConvertCopiesToWrites: true\nMaxHashCacheVRAMUsageMB: 1\n"
                "DumpTextureWidthThreshold: 1\nDumpTextureHeightThreshold: 1\n");
    // dumps cannot be written: the worker fails on the first one
    std::ofstream(s.dumps()) << "a file where the dump folder goes";
    // The snapshots take 524288 and 261632 bytes, 785920 together. A second 512 x 512 capture does
    // not fit beside them in 1 MB, so the recapture depends on evicting something.
    ASSERT_EQ(s.upload(0, 0, 512, 512, 1), 1);
    ASSERT_EQ(s.upload(512, 0, 256, 511, 3), 1);
    HdTextureDrawQuery drawn = s.query(512, 0, 2, 0, 0, 3, 3);
    drawn.depth = 0;
    drawn.clut_y = 511;
    ASSERT_EQ(duck_texture_pack_dump_draw(s.pack, &drawn, 0, nullptr, 0), 1);
    // The flush makes sure the worker has already failed before the copy starts.
    ASSERT_EQ(duck_texture_pack_flush_dumps(s.pack, nullptr, 0), -1);

    // Holding a reference keeps the source alive for the usage record added below, whatever the
    // copy does to its upload.
    const duck_texture::SourceRef a = s.track().uploads[0].source;
    ASSERT_EQ(duck_texture_pack_begin_copy(s.pack, 512, 0, 8, 8, 8, 8, s.vram.data(), s.vram.size()), 1);
    // a draw elsewhere is cached between the two halves of the copy, and the
    // old source gains a record its eviction cannot dump
    HdTextureDrawQuery far = s.query(768, 256, 2, 0, 0, 15, 15);
    size_t n = 0;
    // Column 768 is just right of both uploads, so the answer is no match, and that answer is
    // cached too.
    EXPECT_EQ(duck_texture_pack_match_parts(s.pack, &far, 0, nullptr, 0, &n), 0);
    ASSERT_EQ(s.track().match_cache.size(), 1u);
    ASSERT_TRUE(duck_texture::record_usage(*s.pack, *a, {0, 0, 4, 4}, drawn, false));
    const uint64_t rev = duck_texture_pack_revision(s.pack);

    EXPECT_EQ(duck_texture_pack_end_copy(s.pack, s.vram.data(), s.vram.size()), 0);
    // Failure must not leave answers from before the copy in the cache, and the revision still has
    // to rise so that callers ask again.
    EXPECT_TRUE(s.track().match_cache.empty());
    EXPECT_GT(duck_texture_pack_revision(s.pack), rev);
    for (const auto& u : s.track().uploads)
        EXPECT_NE(u.rect.x, 0u) << "the copied-over upload stays untracked";
}

TEST(DuckCopy, HandOverClonesEachReferencedSourceOnce)
{
    DuckScene s("MaxVRAMWriteSplits: 3\n");
    ASSERT_EQ(s.upload(0, 0, 64, 64, 1), 1);
    ASSERT_EQ(s.upload(100, 0, 64, 64, 2), 1);
    ASSERT_EQ(s.upload(200, 0, 16, 16, 3), 1);
    duck_texture_pack_invalidate(s.pack, 30, 30, 1, 1);
    duck_texture_pack_invalidate(s.pack, 130, 30, 1, 1);
    duck_texture_pack_invalidate(s.pack, 200, 0, 1, 1);
    // The first two cuts fall inside their uploads and leave 4 pieces each. The third takes the
    // corner word at (200, 0), leaving only the 15 words to its right and the 15 rows below: 4 + 4
    // + 2 = 10.
    ASSERT_EQ(s.track().uploads.size(), 10u);
    // Texels 32 to 47 at 4 bits are words 8 to 11, so from base 192 the draw covers columns 200 to
    // 203, inside the piece below the cut.
    HdTextureDrawQuery q = s.query(192, 0, 0, 32, 4, 47, 9, 0, 511);
    ASSERT_EQ(duck_texture_pack_dump_draw(s.pack, &q, 0, nullptr, 0), 1);

    // the same folder opened again: history shared, records not re-dumped
    DuckTexturePack* same = nullptr;
    ASSERT_EQ(duck_texture_pack_create(s.root().string().c_str(), &same, nullptr, 0), 1);
    ASSERT_EQ(duck_texture_pack_copy_tracking(same, s.pack), 1);
    EXPECT_EQ(same->track.uploads.size(), 10u);
    ASSERT_EQ(same->track.sources.size(), 3u);
    std::set<const duck_texture::Source*> clones;
    // Ten pieces must share three clones, as they shared three sources. Each clone names the new
    // pack as its owner, and none may be an object the old pack still holds.
    for (const auto& u : same->track.uploads) {
        clones.insert(u.source.get());
        EXPECT_EQ(u.source->owner, same);
    }
    EXPECT_EQ(clones.size(), 3u);
    for (const auto& src : s.track().sources)
        EXPECT_EQ(clones.count(src.get()), 0u);
    EXPECT_EQ(same->track.snapshot_bytes, s.track().snapshot_bytes);
    EXPECT_EQ(same->track.palette_records, 1u);
    EXPECT_EQ(same->track.history, s.track().history);
    duck_texture_pack_destroy(same);

    // another folder: its own history, carried records marked for dumping
    DuckScene other;
    ASSERT_EQ(duck_texture_pack_copy_tracking(other.pack, s.pack), 1);
    EXPECT_NE(other.track().history, s.track().history);
    int dirty = 0;
    for (const auto& src : other.track().sources)
        dirty += src->dirty && !src->records.empty();
    // Only the third source was drawn with, so it alone has records to dump into the new folder.
    EXPECT_EQ(dirty, 1);
    EXPECT_EQ(duck_texture_pack_copy_tracking(nullptr, s.pack), 0);
    EXPECT_EQ(duck_texture_pack_copy_tracking(s.pack, s.pack), 1);
}

} // namespace

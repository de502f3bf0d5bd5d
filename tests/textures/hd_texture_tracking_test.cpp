// Upload hashes, palette hashes, tracking of uploads through later writes,
// and matching draws against tracked uploads of a CRC-named pack.
#include "textures/hd_texture_tracking.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/crc32.h"
#include "hd_texture_fixture.h"
#include "textures/hd_texture_entries.h"
#include "textures/hd_texture_match.h"

namespace {

using hd_texture::Fragment;
using hdtest::add_entry;
using hdtest::upload;

// Two fragments are equal only when the place in VRAM and the offset into the uploaded image both
// agree, so a piece that reads the wrong texels fails too.
bool same(const Fragment& a, const Fragment& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height && a.source_x == b.source_x &&
           a.source_y == b.source_y;
}

// Text for failure messages, one group a fragment, such as (64,64 64x26 src 0,0).
std::string show(const std::vector<Fragment>& fs)
{
    std::string s;
    for (const Fragment& f : fs)
        s += "(" + std::to_string(f.x) + "," + std::to_string(f.y) + " " + std::to_string(f.width) + "x" +
             std::to_string(f.height) + " src " + std::to_string(f.source_x) + "," + std::to_string(f.source_y) + ")";
    return s;
}

// Order counts, as fragment i is held against want[i]. A failed ASSERT leaves only this helper,
// and the calling test runs on.
void expect_fragments(const hd_texture::Upload* u, const std::vector<Fragment>& want)
{
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(u->fragments.size(), want.size()) << show(u->fragments);
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_TRUE(same(u->fragments[i], want[i])) << show(u->fragments);
}

TEST(HdTextureHashes, WordsAreFedLowByteFirst)
{
    // Low byte first gives 01 00; the other order would give 00 01 and another CRC.
    const uint16_t one = 0x0001;
    const uint8_t bytes[2] = {0x01, 0x00};
    EXPECT_EQ(hd_texture_crc32_words_le(&one, 1), crc32_compute(bytes, 2));
    EXPECT_EQ(hd_texture_crc32_words_le(nullptr, 4), 0u);
    EXPECT_EQ(hd_texture_crc32_words_le(&one, 0), 0u);
    // longer than one internal block of bytes
    const std::vector<uint16_t> w = hdtest::words(700, 1, 3);
    // The expected bytes are split off by shifts, so they do not depend on the host's byte order.
    std::vector<uint8_t> b;
    for (uint16_t v : w) {
        b.push_back((uint8_t)v);
        b.push_back((uint8_t)(v >> 8));
    }
    EXPECT_EQ(hd_texture_crc32_words_le(w.data(), w.size()), crc32_compute(b.data(), b.size()));
}

TEST(HdTextureHashes, PaletteWrapsWithinItsRow)
{
    std::vector<uint16_t> vram(1024 * 512);
    // As 13 is odd, the 16-bit values repeat only after 65536 words, or 64 rows, so nearby rows
    // and columns differ and a read from the wrong place changes the hash.
    for (size_t i = 0; i < vram.size(); ++i)
        vram[i] = (uint16_t)(i * 13 + 5);
    // The reference hash takes n words from column x and stays in row y: with x 1016, i 8 gives
    // column 0.
    const auto row_words = [&](uint32_t y, uint32_t x, uint32_t n) {
        std::vector<uint16_t> w;
        for (uint32_t i = 0; i < n; ++i)
            w.push_back(vram[y * 1024 + ((x + i) & 1023)]);
        return hd_texture_crc32_words_le(w.data(), w.size());
    };
    // 4-bit at column 1016: 1016..1023, then 0..7 of the same row
    EXPECT_EQ(hd_texture_hash_clut(vram.data(), vram.size(), 1016, 300, 0), row_words(300, 1016, 16));
    // Without this difference the check above could not tell row 300 from row 301.
    EXPECT_NE(row_words(300, 1016, 16), row_words(301, 1016, 16));
    // Row 519 is taken as row 7, and mode 1 hashes 256 words: columns 900 to 1023, then 0 to 131.
    EXPECT_EQ(hd_texture_hash_clut(vram.data(), vram.size(), 900, 512 + 7, 1), row_words(7, 900, 256));
    // Mode 2 has no palette to hash and gives 0, as do a VRAM one word short and a null pointer.
    EXPECT_EQ(hd_texture_hash_clut(vram.data(), vram.size(), 0, 0, 2), 0u);
    EXPECT_EQ(hd_texture_hash_clut(vram.data(), vram.size() - 1, 0, 0, 0), 0u);
    EXPECT_EQ(hd_texture_hash_clut(nullptr, vram.size(), 0, 0, 0), 0u);
}

TEST(HdTextureEntries, LookupAndSummary)
{
    HdTexturePack pack;
    add_entry(pack, 0xABC, 1);
    // The last argument makes the entry ambiguous, which the lookup below reports as 2 instead of
    // 1.
    add_entry(pack, 0xABC, 2, true);
    pack.duplicate_count = 1;
    pack.png_count = 3;
    HdTextureEntryRef ref;
    EXPECT_EQ(hd_texture_pack_lookup(&pack, 0xABC, 1, &ref), 1);
    EXPECT_EQ(ref.clut, 1u);
    EXPECT_EQ(std::string(ref.path), pack.entries[hd_texture::entry_key(0xABC, 1)].path);
    EXPECT_EQ(hd_texture_pack_lookup(&pack, 0xABC, 2, &ref), 2);
    // A miss is 0 and must leave a null path in the reused ref; a null pack is -1, so the two can
    // be told apart.
    EXPECT_EQ(hd_texture_pack_lookup(&pack, 0xABC, 3, &ref), 0);
    EXPECT_EQ(ref.path, nullptr);
    EXPECT_EQ(hd_texture_pack_lookup(nullptr, 0xABC, 1, &ref), -1);
    EXPECT_EQ(hd_texture_pack_has_texture(&pack, 0xABC), 1);
    EXPECT_EQ(hd_texture_pack_has_texture(&pack, 0xABD), 0);
    HdTexturePackInfo info;
    hd_texture_pack_get_info(&pack, &info);
    // Of the two keys added, the ambiguous one does not count as usable.
    EXPECT_EQ(info.usable_entries, 1u);
    EXPECT_EQ(info.ambiguous_keys, 1u);
    EXPECT_EQ(info.png_count, 3u);
    // The info still holds the last summary, so the zero count shows that a null pack resets it.
    hd_texture_pack_get_info(nullptr, &info);
    EXPECT_EQ(info.root, nullptr);
    EXPECT_EQ(info.png_count, 0u);
}

TEST(HdTextureTracking, UploadAcrossTheRightEdgeSplitsAndFillsItsRows)
{
    HdTexturePack pack;
    // Columns 1008 to 1023 take the image's first 16 columns and the rest land at column 0, hence
    // source x 16 in the second fragment.
    ASSERT_NE(upload(pack, 1008, 40, 32, 16, 1), 0u);
    expect_fragments(hdtest::newest(pack), {{1008, 40, 16, 16, 0, 0}, {0, 40, 16, 16, 16, 0}});
    // the bounds span every column, so the middle of VRAM finds it too
    EXPECT_EQ(hd_texture::upload_index_collect(pack.tracking, {{500, 41, 1, 1}}).size(), 1u);
    EXPECT_TRUE(hd_texture::upload_index_collect(pack.tracking, {{500, 100, 1, 1}}).empty());

    HdTexturePack whole;
    upload(whole, 0, 0, 1024, 512, 2);
    size_t cells = 0;
    for (const auto& cell : whole.tracking.cells)
        cells += cell.size();
    // With one upload tracked, the sum counts the cell entries that name it: 512 for the whole of
    // VRAM, or 1024 words an entry.
    EXPECT_EQ(cells, 512u);
}

TEST(HdTextureTracking, WritesCutUploads)
{
    HdTexturePack pack;
    upload(pack, 64, 64, 64, 64, 1);
    // a 4 x 4 hole leaves above, below, left and right, each pointing into the image
    hd_texture_pack_invalidate(&pack, 80, 90, 4, 4);
    // The hole is columns 80 to 83 and rows 90 to 93. The strips above and below keep the full
    // width, while left and right have only the hole's four rows, so no two pieces overlap. A
    // source offset is the position less the upload's origin: the right piece at 84,90 reads from
    // 20,26.
    expect_fragments(hdtest::newest(pack), {{64, 64, 64, 26, 0, 0},
                                            {64, 94, 64, 34, 0, 30},
                                            {64, 90, 16, 4, 0, 26},
                                            {84, 90, 44, 4, 20, 26}});
    // a write over all of it removes it
    hd_texture_pack_invalidate(&pack, 60, 60, 100, 100);
    EXPECT_EQ(hd_texture_pack_tracking_upload_count(&pack), 0u);
    // The tracked area has to shrink with the last upload, not only the count.
    EXPECT_EQ(pack.tracking.area.width, 0u);

    // the second upload to the same place cuts the first away
    upload(pack, 0, 0, 16, 16, 2);
    upload(pack, 0, 0, 16, 16, 3);
    ASSERT_EQ(hd_texture_pack_tracking_upload_count(&pack), 1u);
    // The upload removed above took serial 1 and the one just cut away took 2.
    EXPECT_EQ(hdtest::newest(pack)->serial, 3u);
    const std::vector<uint64_t> under = hd_texture::upload_index_collect(pack.tracking, {{0, 0, 16, 16}});
    // The index must drop the cut upload as well, or it would hand out a serial that is no longer
    // in the list.
    EXPECT_EQ(under, std::vector<uint64_t>{3});

    // a write wrapping past column 1023 reaches both edges, even when its
    // unwrapped rectangle lies outside everything tracked
    HdTexturePack edges;
    upload(edges, 0, 300, 20, 8, 5);
    hd_texture_pack_invalidate(&edges, 1010, 300, 20, 8);
    // The write covers columns 1010 to 1023 and 0 to 5, so the upload loses its first six columns
    // and keeps 14, read from source x 6.
    expect_fragments(hdtest::newest(edges), {{6, 300, 14, 8, 6, 0}});
    upload(edges, 1000, 200, 20, 8, 4);
    // Rows 200 to 319 take in the first upload's rows again, but its columns 0 to 5 are already
    // gone, so it stays as it was. The second spans 1000 to 1019 and keeps the ten columns before
    // 1010.
    hd_texture_pack_invalidate(&edges, 1010, 200, 20, 120);
    expect_fragments(&edges.tracking.uploads[0], {{6, 300, 14, 8, 6, 0}});
    expect_fragments(&edges.tracking.uploads[1], {{1000, 200, 10, 8, 0, 0}});
}

TEST(HdTextureTracking, RefusalsAndSerials)
{
    HdTexturePack pack;
    upload(pack, 0, 0, 8, 8, 1);
    const std::vector<uint16_t> w = hdtest::words(8, 8, 2);
    uint32_t crc = 5;
    // crc holds 5 beforehand, so the 0 after the refusal shows that no old value is left for the
    // caller to take as a hash.
    EXPECT_EQ(hd_texture_pack_track_upload(&pack, 0, 0, 8, 8, w.data(), w.size() - 1, &crc), 0);
    EXPECT_EQ(crc, 0u);
    expect_fragments(hdtest::newest(pack), {{0, 0, 8, 8, 0, 0}}); // nothing invalidated
    // An empty width, a height beyond VRAM's 512 rows and a null pack are refused as well, and the
    // count below stays at 1.
    EXPECT_EQ(hd_texture_pack_track_upload(&pack, 0, 0, 0, 8, w.data(), w.size(), &crc), 0);
    EXPECT_EQ(hd_texture_pack_track_upload(&pack, 0, 0, 8, 513, w.data(), w.size(), &crc), 0);
    EXPECT_EQ(hd_texture_pack_track_upload(nullptr, 0, 0, 8, 8, w.data(), w.size(), &crc), 0);
    EXPECT_EQ(hd_texture_pack_tracking_upload_count(&pack), 1u);

    hd_texture_pack_reset_tracking(&pack);
    EXPECT_EQ(hd_texture_pack_tracking_upload_count(&pack), 0u);
    upload(pack, 0, 0, 8, 8, 3);
    // The refused calls used up no serial either: the one accepted upload before the reset had 1.
    EXPECT_EQ(hdtest::newest(pack)->serial, 2u); // serials are not reused
}

TEST(HdTextureTracking, DebugListingStopsAtTheFirstObjectThatDoesNotFit)
{
    // two uploads over one pixel only come from a loaded tracking state
    HdTexturePack pack;
    pack.tracking.uploads.resize(2);
    pack.tracking.uploads[0] = {1, 0xABCDEF01, 64, 64, {}, {{0, 0, 64, 64, 0, 0}}, {}};
    pack.tracking.uploads[1] = {2, 0x12, 8, 8, {}, {{50, 50, 4, 4, 0, 0}, {28, 28, 8, 8, 0, 0}}, {}};
    // Filling the list directly skips the usual bookkeeping, so bounds, next serial and index are
    // set by hand. The index comes last because it is built from the uploads.
    for (auto& u : pack.tracking.uploads)
        u.bounds = hd_texture::union_of(u.fragments);
    pack.tracking.next_serial = 3;
    hd_texture::upload_index_rebuild(pack.tracking);
    add_entry(pack, 0xABCDEF01, 0);
    char buf[512];
    // Pixel 30,30 misses the newer upload's first fragment and hits its second, so the search may
    // not stop at the first one.
    ASSERT_EQ(hd_texture_pack_debug_uploads_at(&pack, 30, 30, buf, sizeof buf), 2u);
    const std::string text = buf;
    // The newest upload comes first, the hash has eight hex digits, and rect is the fragment under
    // the pixel, not the bounds.
    EXPECT_EQ(text, "{\"serial\":2,\"hash\":\"00000012\",\"w\":8,\"h\":8,\"rect\":[28,28,8,8],\"src\":[0,0],"
                    "\"in_pack\":0},{\"serial\":1,\"hash\":\"abcdef01\",\"w\":64,\"h\":64,\"rect\":[0,0,64,64],"
                    "\"src\":[0,0],\"in_pack\":1}");
    // find gives the place of the first object's closing brace, so one more is that object's
    // length; small adds a byte for the terminator.
    const size_t one = text.find("},{") + 1;
    std::vector<char> small(one + 1);
    EXPECT_EQ(hd_texture_pack_debug_uploads_at(&pack, 30, 30, small.data(), small.size()), 1u);
    EXPECT_EQ(std::string(small.data()), text.substr(0, one));
    // Without room for the terminator even the first object does not fit.
    EXPECT_EQ(hd_texture_pack_debug_uploads_at(&pack, 30, 30, small.data(), one), 0u);
    EXPECT_EQ(hd_texture_pack_debug_uploads_at(&pack, 100, 100, buf, sizeof buf), 0u);
    // buf held the full listing until now, so a miss must write the empty string itself.
    EXPECT_STREQ(buf, "");
}

// An 8-bit page at x 512 whose 64 x 64 texels are one 32 x 64 upload.
struct Scene {
    HdTexturePack pack;
    // Uploads are tracked in the pack and not written here, so this array only supplies the
    // palette row.
    std::vector<uint16_t> vram = std::vector<uint16_t>(1024 * 512, 0x1234);
    uint32_t clut = 0;
    HdTextureDrawQuery query;
    HdTextureMatch match;
    Scene()
    {
        for (int i = 0; i < 256; ++i)
            vram[480 * 1024 + i] = (uint16_t)(i * 3);
        clut = hd_texture_hash_clut(vram.data(), vram.size(), 0, 480, 1);
        query = hdtest::query(vram, 512, HD_TEXTURE_DEPTH_8, 63, 63);
        // The match hashes the palette from vram again, so the query has to name the row that clut
        // was taken from.
        query.clut_y = 480;
    }
    // Gives 1 for a match, 0 for none, 2 for an ambiguous entry and -1 for a query it cannot use.
    int run() { return hd_texture_pack_match(&pack, &query, &match); }
};

TEST(HdTextureMatch, OneCoveringUploadWithAnEntry)
{
    Scene s;
    const uint32_t crc = upload(s.pack, 512, 0, 32, 64, 1);
    EXPECT_EQ(s.run(), 0); // no entry yet
    add_entry(s.pack, crc, s.clut);
    ASSERT_EQ(s.run(), 1);
    EXPECT_EQ(s.match.hash, crc);
    EXPECT_EQ(s.match.clut, s.clut);
    EXPECT_EQ(s.match.upload_serial, 1u);
    EXPECT_EQ(s.match.upload_width, 32);
    EXPECT_EQ(s.match.source_x, 0);
    s.query.u_min = 8; // two texels a word
    s.query.v_min = 5;
    ASSERT_EQ(s.run(), 1);
    // u 8 at two texels a word is word 4, while v counts rows and stays 5.
    EXPECT_EQ(s.match.source_x, 4);
    EXPECT_EQ(s.match.source_y, 5);
    // half of it overwritten by a fill: no longer a match
    hd_texture_pack_invalidate(&s.pack, 512, 32, 32, 32);
    // The fill took rows 32 to 63 and the draw reaches v 63, so the upload no longer covers it.
    EXPECT_EQ(s.run(), 0);
    EXPECT_EQ(s.match.path, nullptr);
}

TEST(HdTextureMatch, PartsAmbiguityAndUnusableQueries)
{
    {
        Scene s; // two halves side by side, each with an entry
        add_entry(s.pack, upload(s.pack, 512, 0, 16, 64, 1), s.clut);
        add_entry(s.pack, upload(s.pack, 528, 0, 16, 64, 2), s.clut);
        // The draw reads words 512 to 543 and each upload holds 16 of them. Pieces are not joined:
        // one upload has to cover the whole draw.
        EXPECT_EQ(s.run(), 0);
    }
    {
        Scene s;
        add_entry(s.pack, upload(s.pack, 512, 0, 32, 64, 1), s.clut, true);
        EXPECT_EQ(s.run(), 2);
    }
    {
        Scene s;
        add_entry(s.pack, upload(s.pack, 512, 0, 32, 64, 1), s.clut);
        // The size is put back before the depth is spoilt, so each -1 has a single cause.
        s.query.vram_words = 1024 * 512 - 1;
        EXPECT_EQ(s.run(), -1);
        s.query.vram_words = 1024 * 512;
        s.query.depth = 3;
        EXPECT_EQ(s.run(), -1);
        // The first number packs the page: 8 in the low bits is x 512 in steps of 64, and the 1
        // from bit 7 up is the 8-bit depth.
        EXPECT_EQ(hd_texture_pack_match_draw(&s.pack, 8 | 1 << 7, 0, 480, 0, 63, 0, 63, s.vram.data(),
                                             s.vram.size(), &s.match),
                  1);
        EXPECT_EQ(hd_texture_pack_match_draw(&s.pack, 8 | 3 << 7, 0, 480, 0, 63, 0, 63, s.vram.data(),
                                             s.vram.size(), &s.match),
                  -1);
    }
}

TEST(HdTextureMatch, IndexedEntryOnlyForPalettedDraws)
{
    Scene s;
    const uint32_t crc = upload(s.pack, 512, 0, 32, 64, 1);
    add_entry(s.pack, crc, hd_texture::kIndexedClut);
    s.query.depth = HD_TEXTURE_DEPTH_4; // 64 texels are 16 words: inside the upload
    ASSERT_EQ(s.run(), 1);
    // The match reports the indexed key itself and not the hash of the palette in use.
    EXPECT_EQ(s.match.clut, hd_texture::kIndexedClut);
    s.query.depth = HD_TEXTURE_DEPTH_15;
    // 32 texels of 15 bits are 32 words, still inside the upload, so the 0 comes from the depth
    // and not from missing cover.
    s.query.u_max = 31;
    EXPECT_EQ(s.run(), 0);
    // an exact entry wins over the indexed one, even when ambiguous
    s.query.depth = HD_TEXTURE_DEPTH_4;
    // A 4-bit palette is hashed over 16 words, so the scene's clut, taken over 256, would not be
    // found.
    const uint32_t clut4 = hd_texture_hash_clut(s.vram.data(), s.vram.size(), 0, 480, 0);
    add_entry(s.pack, crc, clut4, true);
    EXPECT_EQ(s.run(), 2);
}

TEST(HdTextureMatch, TexelRangesThatWrap)
{
    {
        Scene s; // u_max < u_min: [200, 255] and [0, 9], both inside one 128-word upload
        add_entry(s.pack, upload(s.pack, 512, 0, 128, 64, 1), s.clut);
        s.query.u_min = 200;
        s.query.u_max = 9;
        ASSERT_EQ(s.run(), 1);
        // The source starts at u_min, 200 / 2, although the second range begins at word 0.
        EXPECT_EQ(s.match.source_x, 100);
        hd_texture_pack_invalidate(&s.pack, 512 + 3, 10, 1, 1); // inside [0, 9] / 2
        // Column 515 holds texels 6 and 7, so one lost word in the second range is enough to spoil
        // the match.
        EXPECT_EQ(s.run(), 0);
    }
    {
        Scene s; // 15-bit page at 960: the footprint wraps to column 0
        // The upload fills columns 960 to 1023 and 0 to 191. A 15-bit draw has no palette, so its
        // entry is keyed with 0.
        add_entry(s.pack, upload(s.pack, 960, 0, 256, 16, 1), 0);
        s.query.page_x = 960;
        s.query.depth = HD_TEXTURE_DEPTH_15;
        s.query.u_max = 255;
        s.query.v_max = 15;
        EXPECT_EQ(s.run(), 1);
        hd_texture_pack_invalidate(&s.pack, 191, 15, 1, 1); // the last column, wrapped
        EXPECT_EQ(s.run(), 0);
    }
}

} // namespace

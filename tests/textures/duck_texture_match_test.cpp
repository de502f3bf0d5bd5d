// Which replacement parts a draw gets: refused queries, placement in the
// draw's page and sort order, the semi-transparent pick, palette ranges,
// the part limits, ambiguity, and the match cache.
#include <gtest/gtest.h>

#include "duck_scene.h"

namespace {

using psxtest::DuckScene;
using psxtest::name_of;

// Only the fields a 16-bit name needs are set here; the palette fields keep whatever a fresh
// DuckTextureKey holds. Width and height come after x and y, so the second size is the part's and
// the first is the source's. The palette test starts from this key too and overwrites the format.
DuckTextureKey c16(uint64_t hash, uint16_t sw, uint16_t sh, uint16_t x, uint16_t y, uint16_t w, uint16_t h,
                   uint8_t kind = DUCK_KIND_TEXUPLOAD, uint8_t semi = 0)
{
    DuckTextureKey k;
    k.texture_hash = hash;
    k.source_width = sw;
    k.source_height = sh;
    k.x = x;
    k.y = y;
    k.width = w;
    k.height = h;
    k.kind = kind;
    k.format = DUCK_FORMAT_C16;
    k.semi_transparent = semi;
    return k;
}

// The words every scene uploads, so names can be made before the pack opens.
uint16_t texel(uint32_t c, uint32_t r) { return (uint16_t)(0x1000 + c * 3 + r * 97); }

// The words are gathered row by row, so the hash can be worked out before any scene exists and
// still agree with what upload_fn writes from texel. For example, texel(1, 0) is 0x1003 and
// texel(0, 1) is 0x1061, so swapping the two loops would change the hash of every upload larger
// than one row or column.
uint64_t upload_hash(uint32_t w, uint32_t h)
{
    std::vector<uint16_t> words;
    for (uint32_t r = 0; r < h; ++r)
        for (uint32_t c = 0; c < w; ++c)
            words.push_back(texel(c, r));
    return duck_texture_hash_words_le(words.data(), words.size());
}

// The result codes the tests rely on are 1 for a match, 0 for none, 2 for an ambiguous answer and
// -1 for a failed call. The list holds parts only for 1.
struct Parts {
    int result = 0;
    std::vector<DuckTextureMatch> list;
};

Parts match(DuckScene& s, const HdTextureDrawQuery& q, int semi = 0, size_t capacity = 64)
{
    Parts p;
    p.list.resize(capacity);
    // A count no test expects, so a call that returns without writing it shows up as a list of 99
    // parts.
    size_t n = 99;
    p.result = duck_texture_pack_match_parts(s.pack, &q, semi, p.list.data(), capacity, &n);
    p.list.resize(n);
    return p;
}

TEST(DuckMatch, RefusedQueriesGiveNothingAndAreNotCached)
{
    DuckScene s;
    // A refused query and a valid one that finds nothing both return 0, so only the cache size
    // tells them apart: a refusal leaves no entry. The last row is the valid one. A page is 256
    // texels wide, which takes 64 VRAM words at 4 bits and 128 at 8 bits: 960 + 64 ends exactly at
    // 1024, while 960 + 128 runs past it.
    struct Case {
        const char* what;
        uint16_t page_x, page_y;
        uint8_t depth, u0, u1;
        bool null_vram;
        bool refused;
    } cases[] = {
        {"u_max < u_min", 0, 0, 2, 5, 4, false, true},   {"page_x 32", 32, 0, 2, 0, 7, false, true},
        {"page_y 128", 0, 128, 2, 0, 7, false, true},     {"depth 3", 0, 0, 3, 0, 7, false, true},
        {"null vram", 0, 0, 2, 0, 7, true, true},         {"8-bit page at 960", 960, 0, 1, 0, 7, false, true},
        {"4-bit page at 960", 960, 0, 0, 0, 255, false, false},
    };
    for (const Case& c : cases) {
        // Without this, the entry stored for one case would be counted in the next.
        s.track().match_cache.clear();
        HdTextureDrawQuery q = s.query(c.page_x, c.page_y, c.depth, c.u0, 0, c.u1, 7);
        if (c.null_vram)
            q.vram = nullptr;
        EXPECT_EQ(match(s, q).result, 0) << c.what;
        EXPECT_EQ(s.track().match_cache.size(), c.refused ? 0u : 1u) << c.what;
    }
    // Misuse by the caller gives -1 rather than 0: a null array with room claimed, a null pack, a
    // null count. Starting at 5 proves that the failing call itself sets the count to zero.
    size_t n = 5;
    HdTextureDrawQuery q = s.query(0, 0, 2, 0, 0, 7, 7);
    EXPECT_EQ(duck_texture_pack_match_parts(s.pack, &q, 0, nullptr, 1, &n), -1);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(duck_texture_pack_match_parts(nullptr, &q, 0, nullptr, 0, &n), -1);
    EXPECT_EQ(duck_texture_pack_match_parts(s.pack, &q, 0, nullptr, 0, nullptr), -1);
}

TEST(DuckMatch, PartsArePlacedInThePageAndSorted)
{
    // an upload at (70, 10) on the page at x 64: whole, a 16 x 16 piece of
    // it, and the same texels named as a page rectangle
    const uint64_t h = upload_hash(32, 32);
    const DuckTextureKey whole = c16(h, 32, 32, 0, 0, 32, 32);
    // Both upload names carry the hash of the full 32 x 32 upload, not of their own rectangle; the
    // x, y and size fields then select the region inside it.
    const DuckTextureKey piece = c16(h, 32, 32, 8, 4, 16, 16);
    DuckScene s("", {name_of(whole) + ".png", name_of(piece) + ".png"});
    ASSERT_EQ(s.upload_fn(70, 10, 32, 32, texel), 1);
    // the page name hashes live VRAM: make it now that the texels are there
    const DuckTextureKey page = c16(s.rect_hash(70, 10, 32, 32), 256, 256, 6, 10, 32, 32, DUCK_KIND_TEXPAGE);
    std::ofstream(s.root() / "replacements" / (name_of(page) + ".png")) << "x";
    s.open();
    ASSERT_EQ(s.upload_fn(70, 10, 32, 32, texel), 1);

    // The UV box of 0..100 by 0..60 holds the upload entirely, since it sits at u 6..37 and v
    // 10..41 of this page. At 16 bits one texel is one VRAM word, so u is simply 70 - 64 = 6.
    const Parts p = match(s, s.query(64, 0, 2, 0, 0, 100, 60));
    ASSERT_EQ(p.result, 1);
    ASSERT_EQ(p.list.size(), 3u);
    // The three parts overlap, so their order matters: the page rectangle first, then the whole
    // upload, then the smaller piece. The checks below index the list by that order.
    EXPECT_EQ(p.list[0].key.kind, DUCK_KIND_TEXPAGE);
    EXPECT_EQ(p.list[1].width, 32);
    EXPECT_EQ(p.list[2].width, 16);
    // Entry numbers count from 1, which leaves 0 free to mean no entry.
    for (const auto& m : p.list)
        EXPECT_STREQ(m.path, s.pack->entries[m.entry - 1].path.c_str());
    const DuckTextureMatch& sub = p.list[2];
    // The origin is the upload's place in the page plus the piece's offset inside the upload. The
    // cover equals the full 16 x 16 piece here because nothing of it is clipped.
    EXPECT_EQ(sub.origin_u, 6 + 8);
    EXPECT_EQ(sub.origin_v, 10 + 4);
    EXPECT_EQ(sub.cover_u, 14);
    EXPECT_EQ(sub.cover_v, 14);
    EXPECT_EQ(sub.cover_width, 16);
    EXPECT_EQ(sub.cover_height, 16);
    // a draw reading only part of it: the cover is clipped to the UV box
    const Parts clip = match(s, s.query(64, 0, 2, 20, 20, 25, 22));
    ASSERT_EQ(clip.result, 1);
    // UV bounds are inclusive, so 20..25 is 6 texels and 20..22 is 3. All three parts contain this
    // box, and so all get the same cover.
    for (const auto& m : clip.list) {
        EXPECT_EQ(m.cover_u, 20);
        EXPECT_EQ(m.cover_v, 20);
        EXPECT_EQ(m.cover_width, 6);
        EXPECT_EQ(m.cover_height, 3);
    }
}

TEST(DuckMatch, SemiTransparencyPicksTheMatchingName)
{
    const uint64_t h = upload_hash(16, 16);
    DuckScene s("", {name_of(c16(h, 16, 16, 0, 0, 16, 16, DUCK_KIND_TEXUPLOAD, 0)) + ".png",
                     name_of(c16(h, 16, 16, 0, 0, 16, 16, DUCK_KIND_TEXUPLOAD, 1)) + ".png"});
    ASSERT_EQ(s.upload_fn(0, 0, 16, 16, texel), 1);
    const HdTextureDrawQuery q = s.query(0, 0, 2, 0, 0, 15, 15);
    // The third query repeats the first after the opposite one has been answered. A cache that
    // ignored the flag would hand back the wrong name on the second or third turn.
    for (int semi : {1, 0, 1}) {
        const Parts p = match(s, q, semi);
        ASSERT_EQ(p.result, 1);
        ASSERT_EQ(p.list.size(), 1u);
        EXPECT_EQ(p.list[0].key.semi_transparent, semi);
    }
    EXPECT_EQ(s.track().match_cache.size(), 2u);
}

TEST(DuckMatch, SixtyFourPartsButNotSixtyFive)
{
    for (const uint32_t parts : {64u, 65u}) {
        const uint64_t h = upload_hash(16, 16);
        std::vector<std::string> names;
        DuckScene s;
        // Part i goes to column i % 16 and row i / 16, so 64 parts fill four rows and the 65th
        // lands at (0, 4). Every part is one texel and none overlap.
        for (uint32_t i = 0; i < parts; ++i)
            std::ofstream(s.root() / "replacements" /
                          (name_of(c16(h, 16, 16, (uint16_t)(i % 16), (uint16_t)(i / 16), 1, 1)) + ".png"))
                << "x";
        s.open();
        ASSERT_EQ(s.upload_fn(0, 0, 16, 16, texel), 1);
        // room for more: the limit, not the caller's array, refuses 65
        const Parts p = match(s, s.query(0, 0, 2, 0, 0, 15, 15), 0, 128);
        EXPECT_EQ(p.result, parts == 64 ? 1 : -1) << parts;
        // A refused answer is empty, not cut down to the first 64 parts.
        EXPECT_EQ(p.list.size(), parts == 64 ? 64u : 0u);
        if (parts == 64)
            EXPECT_EQ(match(s, s.query(0, 0, 2, 0, 0, 15, 15), 0, 63).result, -1) << "capacity below the parts";
    }
}

// The left half has two files for one name and the right half has one. The right half alone would
// be a plain match, yet no part at all is handed out.
TEST(DuckMatch, AmbiguousPartMakesTheWholeAnswerAmbiguous)
{
    const uint64_t h = upload_hash(16, 16);
    const std::string twice = name_of(c16(h, 16, 16, 0, 0, 8, 16));
    DuckScene s("", {twice + ".png", twice + ".jpg", name_of(c16(h, 16, 16, 8, 0, 8, 16)) + ".png"});
    ASSERT_EQ(s.upload_fn(0, 0, 16, 16, texel), 1);
    const Parts p = match(s, s.query(0, 0, 2, 0, 0, 15, 15));
    EXPECT_EQ(p.result, 2);
    EXPECT_TRUE(p.list.empty());
    EXPECT_EQ(duck_texture_pack_request_decode(s.pack, 1), -1);
}

TEST(DuckMatch, PaletteRangesHashFromTheFirstClutWord)
{
    // a 4-bit texture with palette names over the whole CLUT and over 2..5
    DuckScene s;
    for (uint32_t i = 0; i < 16; ++i)
        s.at(32 + i, 500) = (uint16_t)(0x100 + i);
    ASSERT_EQ(s.upload_fn(0, 0, 4, 16, texel), 1);
    const uint64_t h = upload_hash(4, 16);
    // Four 4-bit texels share one word, so a source of 4 x 16 words is named with a region of 16 x
    // 16 texels.
    auto p4 = [&](uint8_t lo, uint8_t hi, uint64_t palette) {
        DuckTextureKey k = c16(h, 4, 16, 0, 0, 16, 16);
        k.format = DUCK_FORMAT_P4;
        k.palette_min = lo;
        k.palette_max = hi;
        k.palette_hash = palette;
        return name_of(k) + ".png";
    };
    // The range 2..5 spans four entries, and its hash is taken over four words starting at the
    // CLUT's first word, 32..35. The third row hashes 34..37 instead, where the indices really
    // point, and must not match.
    struct Case {
        uint8_t lo, hi;
        uint64_t palette;
        uint16_t clut_x;
        int result;
    } cases[] = {
        {0, 15, s.words_hash(32, 500, 16), 32, 1},
        {2, 5, s.words_hash(32, 500, 4), 32, 1},
        {2, 5, s.words_hash(34, 500, 4), 32, 0}, // words 2..5 are not what is hashed
        {0, 15, s.words_hash(32, 500, 16), 40, 0}, // CLUT not on a 16-word boundary
    };
    for (const Case& c : cases) {
        DuckScene t("", {p4(c.lo, c.hi, c.palette)});
        // The copied VRAM brings the CLUT along, but the new scene still has to be given the
        // upload itself, because upload names match against tracked uploads.
        t.vram = s.vram;
        ASSERT_EQ(t.upload_fn(0, 0, 4, 16, texel), 1);
        if (c.clut_x == 40)
            for (uint32_t i = 0; i < 16; ++i)
                t.at(40 + i, 500) = t.at(32 + i, 500);
        EXPECT_EQ(match(t, t.query(0, 0, 0, 0, 0, 15, 15, c.clut_x, 500)).result, c.result)
            << (int)c.lo << ".." << (int)c.hi << " at " << c.clut_x;
    }
}

TEST(DuckMatch, CachedUntilAnUploadAnywhere)
{
    const uint64_t h = upload_hash(16, 16);
    DuckScene s("", {name_of(c16(h, 16, 16, 0, 0, 16, 16)) + ".png"});
    ASSERT_EQ(s.upload_fn(0, 0, 16, 16, texel), 1);
    const HdTextureDrawQuery q = s.query(0, 0, 2, 0, 0, 15, 15);
    ASSERT_EQ(match(s, q).result, 1);
    // the entry list changes behind the pack's back: the cached answer holds
    const auto kept = s.track().uploads;
    // With no uploads left, a fresh search would find nothing, so a result of 1 can only come from
    // the cache.
    s.track().uploads.clear();
    EXPECT_EQ(match(s, q).result, 1);
    s.track().uploads = kept;
    ASSERT_EQ(s.upload(600, 300, 4, 4), 1); // far away
    // The first element is the 16 x 16 upload the name refers to. Dropping it changes the answer
    // only if the distant upload has already thrown the cached one away.
    s.track().uploads.erase(s.track().uploads.begin());
    EXPECT_EQ(match(s, q).result, 0);
}

TEST(DuckMatch, SingleCoveringPartOnly)
{
    const uint64_t h = upload_hash(16, 16);
    DuckScene halves("", {name_of(c16(h, 16, 16, 0, 0, 8, 16)) + ".png", name_of(c16(h, 16, 16, 8, 0, 8, 16)) + ".png"});
    ASSERT_EQ(halves.upload_fn(0, 0, 16, 16, texel), 1);
    DuckTextureMatch out;
    HdTextureDrawQuery q = halves.query(0, 0, 2, 0, 0, 15, 15);
    // A single match must cover the whole UV box by itself. u 0..15 needs both halves, so there is
    // none; with u_max at 7 the left half is enough.
    EXPECT_EQ(duck_texture_pack_match(halves.pack, &q, &out), 0);
    EXPECT_EQ(out.entry, 0u);
    q.u_max = 7;
    EXPECT_EQ(duck_texture_pack_match(halves.pack, &q, &out), 1);
    EXPECT_EQ(out.width, 8);

    DuckScene both("", {name_of(c16(h, 16, 16, 0, 0, 16, 16)) + ".png", name_of(c16(h, 16, 16, 0, 0, 16, 8)) + ".png"});
    ASSERT_EQ(both.upload_fn(0, 0, 16, 16, texel), 1);
    // Rows 0..7 are covered fully by both the 16 x 16 and the 16 x 8 part, so neither can be
    // chosen.
    HdTextureDrawQuery top = both.query(0, 0, 2, 0, 0, 15, 7);
    EXPECT_EQ(duck_texture_pack_match_draw(both.pack, &top, 0, &out), 2);
}

TEST(DuckMatch, OverBudgetFailsAndIsNotedOnce)
{
    // 257 one-texel parts of one upload: one more than a call may collect
    const uint64_t h = upload_hash(32, 32);
    DuckScene s;
    for (uint32_t i = 0; i < 257; ++i)
        std::ofstream(s.root() / "replacements" /
                      (name_of(c16(h, 32, 32, (uint16_t)(i % 32), (uint16_t)(i / 32), 1, 1)) + ".png"))
            << "x";
    s.open();
    ASSERT_EQ(s.upload_fn(0, 0, 32, 32, texel), 1);
    DuckTexturePackInfo info;
    duck_texture_pack_get_info(s.pack, &info);
    // Taken after opening and uploading, so that only notes made by the matching below are
    // counted.
    const uint64_t notes = info.ignored;
    // The second box differs by one row, so it is a new query and not a repeat of the first. Both
    // still contain all 257 parts, which reach only row 8, and the room for 512 rules out the
    // caller's array as the cause.
    for (uint8_t v_max : {31, 30}) {
        const Parts p = match(s, s.query(0, 0, 2, 0, 0, 31, v_max), 0, 512);
        EXPECT_EQ(p.result, -1);
        EXPECT_TRUE(p.list.empty());
    }
    duck_texture_pack_get_info(s.pack, &info);
    EXPECT_EQ(info.ignored, notes + 1);
    EXPECT_NE(std::string(info.notes).find("page candidate geometry/hash budget exceeded"), std::string::npos);
}

} // namespace

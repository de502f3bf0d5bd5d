// The HDT1 tracking blob: what the reader refuses, and a save and load
// after which draws match exactly as before.
#include "textures/hd_texture_state.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

#include "hd_texture_fixture.h"
#include "textures/hd_texture_entries.h"
#include "textures/hd_texture_match.h"

namespace {

// Writes blobs field by field, so each case states its layout plainly.
struct Blob {
    std::vector<uint8_t> b;
    // Low byte first, and bits above 16 are dropped: 0x1234 is stored as 34 12. The wider writers
    // build on this, so the whole blob is little-endian.
    Blob& u16(uint32_t v)
    {
        b.push_back((uint8_t)v);
        b.push_back((uint8_t)(v >> 8));
        return *this;
    }
    Blob& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Blob& u64(uint64_t v) { return u32((uint32_t)v).u32((uint32_t)(v >> 32)); }
    // Takes 24 bytes: magic at 0, version at 4, next serial at 8, upload count at 16 and a
    // reserved word at 20. Cases below patch single bytes by these offsets.
    Blob& header(uint64_t next, uint32_t uploads)
    {
        b.insert(b.end(), {'H', 'D', 'T', '1'});
        return u32(1).u64(next).u32(uploads).u32(0);
    }
    // Takes 20 bytes. The hash is the same for every upload, so one replacement entry for 0xC0FFEE
    // matches them all.
    Blob& upload(uint64_t serial, uint32_t w, uint32_t h, uint32_t fragments)
    {
        return u64(serial).u32(0xC0FFEE).u16(w).u16(h).u32(fragments);
    }
    // Takes 12 bytes: the place and size in VRAM, then where that piece starts inside its upload.
    Blob& fragment(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t sx, uint32_t sy)
    {
        return u16(x).u16(y).u16(w).u16(h).u16(sx).u16(sy);
    }
    int check() const { return hd_texture_pack_tracking_state_check(b.data(), b.size()); }
};

// Owns the buffer that save allocates and frees it at scope end; after a failed save the null
// pointer is harmless to free. It must not be copied, as both copies would free the same buffer.
struct Saved {
    uint8_t* data = nullptr;
    size_t size = 0;
    int ok = 0;
    explicit Saved(const HdTexturePack* pack) { ok = hd_texture_pack_tracking_state_save(pack, &data, &size); }
    ~Saved() { free(data); }
};

TEST(HdTextureState, EmptyTracking)
{
    HdTexturePack pack;
    hdtest::upload(pack, 0, 0, 8, 8, 1);
    hd_texture_pack_reset_tracking(&pack);
    const Saved s(&pack);
    ASSERT_EQ(s.ok, 1);
    Blob want;
    // The reset drops the upload but not its serial: 1 was used, so the next stays 2.
    want.header(2, 0);
    ASSERT_EQ(std::vector<uint8_t>(s.data, s.data + s.size), want.b);

    // Three uploads bring the next serial to 4. The load must replace this state, not merge with
    // it, so the count falls to 0 and the serial goes back to 2.
    HdTexturePack other;
    hdtest::upload(other, 0, 0, 8, 8, 1);
    hdtest::upload(other, 8, 0, 8, 8, 1);
    hdtest::upload(other, 16, 0, 8, 8, 1);
    ASSERT_EQ(hd_texture_pack_tracking_state_load(&other, s.data, s.size), 1);
    EXPECT_EQ(hd_texture_pack_tracking_upload_count(&other), 0u);
    EXPECT_EQ(other.tracking.next_serial, 2u);

    // A null pack saves as an untouched one, with 1 as the next serial.
    const Saved none(nullptr);
    ASSERT_EQ(none.ok, 1);
    Blob fresh;
    fresh.header(1, 0);
    EXPECT_EQ(std::vector<uint8_t>(none.data, none.data + none.size), fresh.b);
    // A null size pointer is refused. The junk data pointer is neither read nor freed here.
    uint8_t* data = (uint8_t*)1;
    EXPECT_EQ(hd_texture_pack_tracking_state_save(&pack, &data, nullptr), 0);
}

TEST(HdTextureState, Refusals)
{
    // Returns a new valid blob on each call, so a case can damage its own copy.
    const auto good = [] {
        Blob b;
        b.header(5, 2).upload(1, 32, 16, 2).fragment(0, 0, 16, 16, 0, 0).fragment(16, 0, 16, 16, 16, 0);
        b.upload(3, 8, 8, 1).fragment(4, 4, 8, 8, 0, 0); // overlaps the first upload: allowed
        return b;
    };
    ASSERT_EQ(good().check(), 1);
    {
        Blob b; // fragments that touch without overlapping, in and across uploads
        // The first upload's pieces meet at column 64 and between rows 0 and 1. The second
        // upload's piece lies on columns 60 to 63, the same as the first's, and passes because
        // overlap is refused only within one upload.
        b.header(9, 2).upload(1, 128, 2, 3).fragment(60, 0, 4, 1, 0, 0).fragment(64, 0, 64, 1, 4, 0);
        b.fragment(0, 1, 128, 1, 0, 1).upload(2, 4, 1, 1).fragment(60, 0, 4, 1, 0, 0);
        EXPECT_EQ(b.check(), 1);
    }

    struct Case {
        const char* what;
        Blob blob;
    };
    std::vector<Case> cases;
    {
        // The length must match the contents exactly, so one byte either way is refused.
        Blob b = good();
        b.b.push_back(0);
        cases.push_back({"one extra byte", b});
        b = good();
        b.b.pop_back();
        cases.push_back({"one byte short", b});
    }
    {
        Blob b;
        b.header(1, 0);
        b.b.pop_back();
        cases.push_back({"23 bytes", b});
    }
    {
        // 24 + 20 + 12 x 699,050 = 8,388,644: one upload cannot get there, so pad
        Blob b;
        b.header(2, 0);
        b.b.resize(0x800001);
        cases.push_back({"8,388,609 bytes", b});
    }
    {
        Blob b;
        // Every serial must be below the next one, and 1 is not below 1.
        b.header(1, 1).upload(1, 8, 8, 1).fragment(0, 0, 8, 8, 0, 0);
        cases.push_back({"serial equal to next serial", b});
    }
    {
        Blob b;
        // The two fragments lie side by side, so the repeated serial is the only fault.
        b.header(5, 2).upload(2, 8, 8, 1).fragment(0, 0, 8, 8, 0, 0).upload(2, 8, 8, 1).fragment(8, 0, 8, 8, 0, 0);
        cases.push_back({"two uploads of one serial", b});
    }
    {
        Blob b;
        // In VRAM both pieces cover columns 8 to 15 of rows 8 to 15. Their source areas do not
        // meet, so it is the placement that is refused.
        b.header(5, 1).upload(1, 32, 16, 2).fragment(0, 0, 16, 16, 0, 0).fragment(8, 8, 16, 8, 16, 0);
        cases.push_back({"overlapping fragments of one upload", b});
    }
    {
        Blob b; // the overlap lies across a 64-pixel boundary, on the last row
        // 512 full-width rows plus one extra piece make 513 fragments.
        b.header(5, 1).upload(1, 1024, 512, 513);
        for (uint32_t y = 0; y < 512; ++y)
            b.fragment(0, y, y == 511 ? 60 : 1024, 1, 0, y);
        // Row 511 was filled only up to column 59, and this piece covers 59 to 66, so a single
        // pixel is shared.
        b.fragment(59, 511, 8, 1, 59, 0);
        cases.push_back({"overlap with one of many fragments", b});
    }
    {
        Blob b;
        b.header(5, 1).upload(1, 32, 16, 1).fragment(0, 0, 16, 16, 24, 0);
        cases.push_back({"source x 24 + width 16 > 32", b});
    }
    {
        Blob b;
        // 1016 + 16 = 1032, past the 1024 columns. A fragment never wraps; an upload across the
        // edge is stored as two.
        b.header(5, 1).upload(1, 32, 16, 1).fragment(1016, 0, 16, 16, 0, 0);
        cases.push_back({"fragment across the right edge", b});
    }
    {
        Blob b;
        b.header(5, 1).upload(1, 32, 16, 0);
        cases.push_back({"upload without fragments", b});
    }
    {
        Blob b;
        // 262,144 fragments would need 3,145,728 bytes, but the data ends right after the upload's
        // own fields.
        b.header(5, 1).upload(1, 32, 16, 0x40000);
        cases.push_back({"more fragments than the data holds", b});
    }
    {
        Blob b;
        // Serials start at 1, so 0 can never be the next one.
        b.header(0, 0);
        cases.push_back({"next serial 0", b});
    }
    {
        Blob b = good();
        // Low byte of the version.
        b.b[4] = 2;
        cases.push_back({"version 2", b});
        b = good();
        b.b[20] = 1;
        cases.push_back({"reserved not 0", b});
        b = good();
        b.b[3] = '2';
        cases.push_back({"magic", b});
    }

    // One pack goes through all the cases, so a refused load that changed anything would show up
    // at once.
    HdTexturePack pack;
    hdtest::upload(pack, 100, 100, 8, 8, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.blob.check(), 0);
        EXPECT_EQ(hd_texture_pack_tracking_state_load(&pack, c.blob.b.data(), c.blob.b.size()), 0);
        ASSERT_EQ(hd_texture_pack_tracking_upload_count(&pack), 1u); // a refused load keeps the tracking
        EXPECT_EQ(pack.tracking.next_serial, 2u);
    }
    EXPECT_EQ(hd_texture_pack_tracking_state_check(nullptr, 24), 0);
}

TEST(HdTextureState, RoundTripMatchesAsBefore)
{
    std::vector<uint16_t> vram(1024 * 512);
    HdTexturePack pack;
    // 1000 + 48 passes 1024, so the upload fills columns 1000 to 1023 and then 0 to 23.
    const uint32_t crc = hdtest::upload(pack, 1000, 0, 48, 32, 1); // split at the right edge
    hd_texture_pack_invalidate(&pack, 1010, 30, 2, 2); // and holed outside the draw
    hdtest::upload(pack, 0, 100, 16, 16, 2);
    hdtest::add_entry(pack, crc, 0);
    HdTextureDrawQuery q = hdtest::query(vram, 960, HD_TEXTURE_DEPTH_15, 70, 20);
    // Counted from page x 960, the draw reads columns 1010 to 1030, which wrap to 0 to 6, so it
    // needs both pieces. It starts 10 texels into the upload, hence the source x of 10 below. The
    // hole in rows 30 and 31 lies below its last row, 20.
    q.u_min = 50;
    HdTextureMatch before, after;
    ASSERT_EQ(hd_texture_pack_match(&pack, &q, &before), 1);

    const Saved s(&pack);
    ASSERT_EQ(s.ok, 1);
    HdTexturePack other;
    hdtest::add_entry(other, crc, 0);
    hdtest::upload(other, 1000, 0, 8, 8, 9); // replaced by the load
    ASSERT_EQ(hd_texture_pack_tracking_state_load(&other, s.data, s.size), 1);
    ASSERT_EQ(hd_texture_pack_match(&other, &q, &after), 1);
    EXPECT_EQ(after.upload_serial, before.upload_serial);
    EXPECT_EQ(after.source_x, before.source_x);
    EXPECT_EQ(after.source_y, before.source_y);
    EXPECT_EQ(after.source_x, 10);
    const Saved again(&other);
    // Saving what was loaded gives the same bytes, so nothing was lost or reordered.
    EXPECT_EQ(std::vector<uint8_t>(again.data, again.data + again.size), std::vector<uint8_t>(s.data, s.data + s.size));
    // the index was rebuilt: a later write still cuts the loaded upload
    hd_texture_pack_invalidate(&other, 1020, 10, 1, 1);
    EXPECT_EQ(hd_texture_pack_match(&other, &q, &after), 0);
    // a new upload continues the serials
    hdtest::upload(other, 300, 300, 4, 4, 3);
    // Serials 1 and 2 came with the blob, although this pack had given out only serial 1 itself.
    EXPECT_EQ(hdtest::newest(other)->serial, 3u);
}

TEST(HdTextureState, TwoLoadedUploadsOverOneDrawAreAmbiguous)
{
    std::vector<uint16_t> vram(1024 * 512);
    Blob b;
    // Both uploads cover the same 16 x 16 pixels with the same hash, and only their serials
    // differ.
    b.header(3, 2).upload(1, 16, 16, 1).fragment(0, 0, 16, 16, 0, 0).upload(2, 16, 16, 1).fragment(0, 0, 16, 16, 0, 0);
    HdTexturePack pack;
    hdtest::add_entry(pack, 0xC0FFEE, 0);
    ASSERT_EQ(hd_texture_pack_tracking_state_load(&pack, b.b.data(), b.b.size()), 1);
    const HdTextureDrawQuery q = hdtest::query(vram, 0, HD_TEXTURE_DEPTH_15, 15, 15);
    // The newer serial does not win: the result is 2, distinct from 1 for a match and 0 for none.
    // The match output may be null.
    EXPECT_EQ(hd_texture_pack_match(&pack, &q, nullptr), 2);
}

} // namespace

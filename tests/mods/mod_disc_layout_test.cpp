// What plug-ins append to the disc: extents after the stock image and an
// audio layout of their own, their address limits, the all-or-nothing
// track append, and the drive's queries over them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "devices/disc/disc_drive_io.h"
#include "mods/mod_disc_layout.h"
#include "mods/mod_disc_patch.h"
#include "mods/mod_disc_row.h"
#include "support/temp_dir.h"

namespace {

// Clears the global layout and patch state around each test. The constructor also marks plug-in
// activation as running, since appends are refused outside it.
struct Fresh {
    Fresh()
    {
        mod_disc_patch_reset();
        mod_disc_layout_reset();
        mod_runtime_enable_disc_patches();
        mod_disc_layout_set_activating(true);
    }
    ~Fresh()
    {
        mod_disc_layout_set_activating(false);
        mod_disc_layout_reset();
        mod_disc_layout_set_image("");
        mod_disc_layout_set_resource_lookup(nullptr);
        mod_disc_patch_reset();
        // Comes last so that the drive's row is worked out from the state just cleared and not
        // from the test's own.
        mod_disc_row_update();
    }
};

// A raw image of `sectors` sectors: a sync pattern at the start marks it
// raw; the rest is a hole, so large images cost no disk.
std::string sparse_raw_image(const psxtest::TempDir& dir, uint32_t sectors, const char* name = "stock.bin")
{
    const std::filesystem::path p = dir.path() / name;
    {
        std::ofstream out(p, std::ios::binary);
        // Twelve sync bytes, then the address 00:02:00 of sector 0 and mode 2.
        const uint8_t sync[16] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 2, 0, 2};
        out.write(reinterpret_cast<const char*>(sync), sizeof sync);
    }
    // Done after the block has closed the stream, so the 16 bytes are already on disk when the
    // file is extended.
    std::filesystem::resize_file(p, uint64_t(sectors) * 2352);
    return p.string();
}

// Stored extent sectors with matching subheader copies; sector i's data is i + 1.
std::vector<uint8_t> extent_sectors(uint32_t count)
{
    std::vector<uint8_t> s(size_t(count) * kModExtentSectorBytes, 0);
    for (uint32_t i = 0; i < count; ++i) {
        // A stored sector begins at its subheader: 4 bytes, their copy, then 2048 data bytes.
        // Bytes 2 and 6 are the two submode copies, which have to agree; 0x08 marks data.
        uint8_t* sub = s.data() + size_t(i) * kModExtentSectorBytes;
        sub[2] = sub[6] = 0x08;
        std::memset(sub + 8, int(i + 1), 2048);
    }
    return s;
}

// Outlives the tests, so each one assigns the entries it uses. Pointers handed out below stay good
// until an entry's vector is replaced.
std::map<std::string, std::vector<uint8_t>> g_resources;
const uint8_t* resource_bytes(const char* id, size_t* size)
{
    const auto it = g_resources.find(id);
    if (it == g_resources.end())
        return nullptr;
    *size = it->second.size();
    return it->second.data();
}

TEST(ModDiscLayout, ExtentFollowsTheStockImageAsOneMoreTrack)
{
    Fresh fresh;
    psxtest::TempDir dir("mr-extent");
    const std::string image = sparse_raw_image(dir, 200000);
    mod_disc_layout_set_image(image);
    g_resources["pack"] = extent_sectors(3);
    mod_disc_layout_set_resource_lookup(resource_bytes);

    // Not 0 at first, so the check below shows that a refused append resets it.
    uint32_t first = 1;
    mod_disc_layout_set_activating(false);
    EXPECT_EQ(psx_mod_append_disc_extent("pack", 0, 3, &first), 0u) << "outside activation";
    EXPECT_EQ(first, 0u);
    mod_disc_layout_set_activating(true);
    // Starting at byte 1 leaves one byte too few for three whole sectors; the last one is not
    // padded.
    EXPECT_EQ(psx_mod_append_disc_extent("pack", 1, 3, &first), 0u) << "fewer bytes than sectors";
    ASSERT_EQ(psx_mod_append_disc_extent("pack", 0, 3, &first), 1u);
    // The extent starts right behind the stock image, whose last sector is 199999.
    EXPECT_EQ(first, 200000u);

    IsoDisc* disc = iso_open(image.c_str());
    ASSERT_NE(disc, nullptr);
    EXPECT_EQ(iso_sector_count(disc), 200003u);
    EXPECT_EQ(iso_track_count(disc), 2);
    EXPECT_EQ(iso_track_start_lba(disc, 2), 200000u);
    std::vector<uint8_t> raw(2352);
    // The stored sector has no sync or header, so the raw read has to build both. The address is
    // in BCD, hence 0x44, 0x28 and 0x52.
    ASSERT_EQ(iso_read_raw_sector(disc, 200002, raw.data(), 2352), 1);
    // LBA 200002 + 150 = 44:28:52
    const uint8_t header[16] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0x44, 0x28, 0x52, 2};
    EXPECT_EQ(std::memcmp(raw.data(), header, 16), 0);
    EXPECT_EQ(raw[16 + 2], 0x08);
    // User data starts at raw byte 24. This is the third extent sector, index 2, so it is filled
    // with 3.
    EXPECT_EQ(raw[24], 3);
    std::vector<uint8_t> user(2048);
    ASSERT_EQ(iso_read_sector(disc, 200001, user.data(), 2048), 1);
    EXPECT_EQ(user, std::vector<uint8_t>(2048, 2));
    iso_close(disc);
}

TEST(ModDiscLayout, ExtentRefusesMismatchedSubheaders)
{
    Fresh fresh;
    psxtest::TempDir dir("mr-extent");
    mod_disc_layout_set_image(sparse_raw_image(dir, 100));
    std::vector<uint8_t> s = extent_sectors(2);
    // Byte 6 of the second sector becomes 0x09 while byte 2 stays 0x08. The first sector is
    // intact, yet the whole extent is refused and its start stays 0.
    s[kModExtentSectorBytes + 6] ^= 1;
    uint32_t first = 0;
    EXPECT_EQ(mod_disc_layout_append_extent(s.data(), s.size(), 2, &first), 0);
    EXPECT_EQ(mod_runtime_disc_extent_start(), 0u);
}

TEST(ModDiscLayout, ExtentMayEndAtTheLastAddress)
{
    psxtest::TempDir dir("mr-extent");
    // With the 150-frame offset, 4 sectors give 449846 + 4 + 150 = 450000, an end just past
    // 99:59:74, the last address two-digit minutes can express. A fifth sector would need one
    // address more.
    const uint32_t stock = 449846;
    const std::string image = sparse_raw_image(dir, stock);
    const std::vector<uint8_t> s = extent_sectors(5);
    for (uint32_t count : {4u, 5u}) {
        // A new state in each round, so the accepted extent of 4 sectors does not add to the next
        // attempt.
        Fresh fresh;
        mod_disc_layout_set_image(image);
        uint32_t first = 0;
        const bool fits = stock + count + 150 <= 450000;
        EXPECT_EQ(mod_disc_layout_append_extent(s.data(), s.size(), count, &first), fits ? 1 : 0) << count;
        EXPECT_EQ(first, fits ? stock : 0u);
    }
}

TEST(ModDiscLayout, AudioTracksLeaveRoomForTheLeadOut)
{
    const uint8_t pcm[kModCddaSectorBytes] = {};
    for (uint32_t end : {449999u, 450000u}) {
        Fresh fresh;
        uint32_t start = 0;
        // The track starts at 150 and has end - 300 sectors, so with the 150-frame offset it ends
        // at `end`. An end of 449999 is accepted and 450000 is not: unlike a data extent, audio
        // must leave one address free for the lead-out.
        const int ok = mod_disc_layout_append_audio(end - 150 - 150, 0, pcm, &start);
        EXPECT_EQ(ok, end < 450000 ? 1 : 0) << end;
        EXPECT_EQ(start, ok ? 150u : 0u);
    }
}

TEST(ModDiscLayout, AtMost98AudioTracks)
{
    Fresh fresh;
    const uint8_t pcm[kModCddaSectorBytes] = {};
    uint32_t start = 0;
    // Track 1 is the data track, so 98 audio tracks bring the disc to 99, the highest number a CD
    // can have. The count below includes the data track.
    for (uint32_t i = 0; i < 98; ++i)
        ASSERT_EQ(mod_disc_layout_append_audio(1, 0, pcm, &start), 1) << i;
    EXPECT_EQ(mod_disc_layout_append_audio(1, 0, pcm, &start), 0);
    EXPECT_EQ(mod_runtime_cdda_track_count(), 99);

    // Emptied first, so the list of 99 below is refused for its own length and not for tracks
    // already there.
    mod_disc_layout_reset();
    std::vector<VUDIvoCddaTrack> many(99, VUDIvoCddaTrack{nullptr, 0, 0, 1});
    std::vector<uint32_t> starts(99, 7), counts(99, 7);
    EXPECT_EQ(psx_mod_append_cdda_tracks(many.data(), 99, starts.data(), counts.data()), 0);
    EXPECT_EQ(mod_disc_layout_audio_tracks(), 0u);
}

TEST(ModDiscLayout, TrackAppendIsAllOrNothingAndTheDriveSeesIt)
{
    Fresh fresh;
    psxtest::TempDir dir("mr-audio");
    const std::string image = sparse_raw_image(dir, 40);
    mod_disc_layout_set_image(image);
    g_resources["music"] = std::vector<uint8_t>(kModCddaSectorBytes * 3, 0);
    // Gives the third sector a rising byte pattern while the first two stay zero, so a read can be
    // matched to its place in the resource.
    for (size_t i = 0; i < kModCddaSectorBytes; ++i)
        g_resources["music"][kModCddaSectorBytes * 2 + i] = uint8_t(i);
    mod_disc_layout_set_resource_lookup(resource_bytes);

    uint32_t starts[3], counts[3];
    // The third entry needs three sectors from byte 1, that is 7057 bytes of a 7056-byte resource.
    // The first two are valid but must be withdrawn with it, and every output is set to 0.
    const VUDIvoCddaTrack bad[3] = {{"music", 0, 1, 0}, {"music", 0, 2, 0}, {"music", 1, 3, 0}};
    EXPECT_EQ(psx_mod_append_cdda_tracks(bad, 3, starts, counts), 0);
    EXPECT_EQ(mod_disc_layout_audio_tracks(), 0u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(starts[i] | counts[i], 0u) << i;
    // Without audio tracks the count is 0, not 1 for the data track.
    EXPECT_EQ(mod_runtime_cdda_track_count(), 0);
    EXPECT_EQ(mod_runtime_cdda_track_start(1), 0u);

    // The second track begins one sector into the resource and so takes its second and third
    // sectors.
    const VUDIvoCddaTrack good[2] = {{"music", 0, 1, 0}, {"music", kModCddaSectorBytes, 2, 0}};
    ASSERT_EQ(psx_mod_append_cdda_tracks(good, 2, starts, counts), 1);
    EXPECT_EQ(starts[0], 150u);
    // The first track covers sector 150, the second 151 and 152, which makes a total of 153
    // sectors.
    EXPECT_EQ(starts[1], 151u);
    EXPECT_EQ(counts[1], 2u);
    EXPECT_EQ(mod_runtime_cdda_track_start(1), 0u);
    EXPECT_EQ(mod_runtime_cdda_track_start(2), 150u);

    IsoDisc* disc = iso_open(image.c_str());
    ASSERT_NE(disc, nullptr);
    EXPECT_EQ(iso_cdda_track_count(disc), 3);
    EXPECT_EQ(iso_cdda_sector_count(disc), 153u);
    EXPECT_EQ(iso_cdda_track_is_audio(disc, 3), 1);
    std::vector<uint8_t> out(2352);
    // Sector 152 is the last of track 3 and holds the rising pattern: byte 2351 is 2351 modulo
    // 256, or 47. Sector 153 is past the end and is refused.
    ASSERT_EQ(iso_read_cdda_sector(disc, 152, out.data(), 2352), 1);
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(out[2351], uint8_t(2351));
    EXPECT_EQ(iso_read_cdda_sector(disc, 153, out.data(), 2352), 0);
    iso_close(disc);
}

} // namespace

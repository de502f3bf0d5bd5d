// Disc files for mod code: the ISO 9660 walk over the effective view of a
// test-made image, the three readers' results and refusals, the read
// session and which image files come from.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "iso_fixture.h"
#include "mod_donor_media_fixture.h"
#include "mods/mod_disc_files.h"
#include "mods/mod_disc_patch.h"
#include "mods/mod_runtime_state.h"
#include "support/temp_dir.h"

using namespace KelvaniteV4;

namespace {

// Assigning to this changes the mounted disc at once, because the resolver reads it on each call.
// The pointer that mounted() returns lasts until the next assignment.
std::string g_mounted;
const char* mounted() { return g_mounted.c_str(); }

struct DiscFiles : ::testing::Test {
    psxtest::TempDir dir{"modfiles"};
    isofix::Volume volume = isofix::standard_volume();
    std::string image;

    void SetUp() override
    {
        image = dir.str("game.iso");
        volume.save(image);
        // The plan and the resolver are global to the process, so an earlier test's plan must go
        // before this image is read.
        mod_disc_patch_reset();
        g_mounted = image;
        mod_runtime_set_mounted_disc_resolver(mounted, nullptr);
    }
    void TearDown() override
    {
        mod_disc_patch_reset();
        mod_runtime_set_mounted_disc_resolver(nullptr, nullptr);
        // One test below sets these paths; left in place they would redirect later tests to a
        // deleted image.
        mod_runtime_state().image_path.clear();
        mod_runtime_state().derived_disc_path.clear();
    }
    // Expected bytes straight from the volume in memory, bypassing the readers under test. size
    // may run over several sectors, since they lie one after another.
    std::vector<uint8_t> file_bytes(uint32_t lba, uint32_t size)
    {
        const uint8_t* p = volume.sector(lba);
        return std::vector<uint8_t>(p, p + size);
    }
};

TEST_F(DiscFiles, PathFormsFindTheSameFileAndTheVersionSuffixFindsNothing)
{
    // Either slash works as a separator, repeated, leading and trailing ones are ignored, and so
    // is letter case. A path must leave out the ;1 that directory entries carry, and a file cannot
    // be walked through like a folder.
    struct Case {
        const char* path;
        bool found;
    } cases[] = {
        {"FILE.BIN", true},     {"\\FILE.BIN", true}, {"/file.bin", true},         {"data\\inner.txt", true},
        {"//DATA//INNER.TXT/", true}, {"FILE.BIN;1", false}, {"DATA\\INNER.TXT;1", false}, {"NOPE.BIN", false},
        {"FILE.BIN/INNER.TXT", false},
    };
    for (const Case& c : cases) {
        uint32_t lba = 0, size = 0;
        EXPECT_EQ(psx_mod_disc_file_extent(c.path, &lba, &size), c.found ? 1 : 0) << c.path;
        if (c.found)
            EXPECT_TRUE((lba == 20 && size == 5000) || (lba == 23 && size == 10)) << c.path;
        else
            EXPECT_EQ(lba | size, 0u) << c.path;
    }
}

TEST_F(DiscFiles, CapacityAndSectorVectorOfAFileOf5000Bytes)
{
    std::vector<uint8_t> buf(5000, 0xEE);
    uint32_t size = 77;
    // One byte short of the file. The refusal also sets size to 0, which the earlier value 77
    // makes visible.
    EXPECT_EQ(psx_mod_read_disc_file("FILE.BIN", buf.data(), 4999, &size), 0);
    EXPECT_EQ(size, 0u);
    // A null buffer with capacity 0 asks for the size alone. With a capacity of 10, as below, the
    // same null buffer is refused.
    EXPECT_EQ(psx_mod_read_disc_file("FILE.BIN", nullptr, 0, &size), 1);
    EXPECT_EQ(size, 5000u);
    EXPECT_EQ(psx_mod_read_disc_file("FILE.BIN", nullptr, 10, &size), 0);
    // The one added byte keeps 0xEE unless the reader copies more than the 5000 bytes of the file.
    buf.resize(5001, 0xEE);
    ASSERT_EQ(psx_mod_read_disc_file("FILE.BIN", buf.data(), 5001, &size), 1);
    EXPECT_EQ(size, 5000u);
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + 5000), file_bytes(20, 5000));
    EXPECT_EQ(buf[5000], 0xEE) << "wrote past the file";

    std::vector<uint8_t> sectors;
    uint32_t lba = 0;
    std::string error;
    // The limit 0 lets any size through here. 5000 bytes need three sectors of 2048, so the vector
    // holds 6144 while size still gives 5000.
    ASSERT_TRUE(mod_runtime_read_disc_file_sectors("FILE.BIN", 0, sectors, lba, size, &error)) << error;
    EXPECT_EQ(sectors.size(), 6144u);
    EXPECT_EQ(lba, 20u);
    EXPECT_EQ(size, 5000u);
    EXPECT_EQ(sectors, file_bytes(20, 6144)) << "the last sector's tail belongs to the vector";

    // 5000 is over the limit of 4096. The vector was full from the call before, so finding it
    // empty shows that a refusal clears it.
    EXPECT_FALSE(mod_runtime_read_disc_file_sectors("FILE.BIN", 4096, sectors, lba, size, &error));
    EXPECT_EQ(error, "FILE.BIN: unsupported size 5000");
    EXPECT_TRUE(sectors.empty());
}

TEST_F(DiscFiles, ReasonsOfTheSectorReader)
{
    std::vector<uint8_t> out;
    uint32_t lba = 0, size = 0;
    std::string error;
    // DATA exists, but as a directory, and all three readers treat that as not found.
    EXPECT_FALSE(mod_runtime_read_disc_file_sectors("DATA", 0, out, lba, size, &error));
    EXPECT_EQ(error, "DATA: not found on the disc");
    EXPECT_EQ(psx_mod_read_disc_file("DATA", nullptr, 0, &size), 0);
    EXPECT_EQ(psx_mod_disc_file_extent("DATA", &lba, &size), 0);

    // A path that cannot be opened and an empty path give different reasons, so a caller can tell
    // a bad image from no disc.
    g_mounted = dir.str("missing.iso");
    EXPECT_FALSE(mod_runtime_read_disc_file_sectors("FILE.BIN", 0, out, lba, size, &error));
    EXPECT_EQ(error, "FILE.BIN: cannot open disc");
    g_mounted.clear();
    EXPECT_FALSE(mod_runtime_read_disc_file_sectors("FILE.BIN", 0, out, lba, size, &error));
    EXPECT_EQ(error, "FILE.BIN: no disc mounted");

    // a file entry running past the image's end
    g_mounted = image;
    // Three sectors from 38 are 38, 39 and 40, but the image has 40 sectors and ends with number
    // 39. The error names the first sector that failed, not the start of the file.
    volume.directory(18, {{"BIG.BIN;1", 38, 3 * 2048}});
    volume.save(image);
    EXPECT_FALSE(mod_runtime_read_disc_file_sectors("BIG.BIN", 0, out, lba, size, &error));
    EXPECT_EQ(error, "BIG.BIN: unreadable sector 40");
}

TEST_F(DiscFiles, AShortRecordFailsTheLookupEvenBeforeALaterMatch)
{
    // The last value gives the first entry a record length of 20, less than the fixed fields of an
    // ISO 9660 directory record take. The walk fails there instead of guessing where the next
    // record begins, so the good FILE.BIN entry is not reached.
    volume.directory(18, {{"A.BIN;1", 20, 10, false, 20}, {"FILE.BIN;1", 20, 5000}});
    volume.save(image);
    uint32_t lba = 0, size = 0;
    EXPECT_EQ(psx_mod_disc_file_extent("FILE.BIN", &lba, &size), 0);
}

TEST_F(DiscFiles, ReadsThroughThePlanAndFailEverythingOnceItIsRejected)
{
    ModDiscPlan plan;
    plan.fingerprint = std::string(64, 'a');
    ModDiscWrite w;
    w.target = ModPatchTarget::disc_user;
    // Positions for disc_user count 2048 bytes per sector from the start of the disc, so this is
    // byte 3 of sector 20, the fourth byte of FILE.BIN.
    w.position = 20 * 2048 + 3;
    // The guard is the byte now in the image, and the complement is sure to differ from it, so the
    // patch cannot pass unnoticed.
    w.expected = {volume.sector(20)[3]};
    w.replace = {uint8_t(~volume.sector(20)[3])};
    plan.writes.push_back(w);
    mod_disc_patch_install(plan);

    std::vector<uint8_t> buf(5000);
    uint32_t size = 0;
    ASSERT_EQ(psx_mod_read_disc_file("FILE.BIN", buf.data(), 5000, &size), 1);
    EXPECT_EQ(buf[3], uint8_t(~volume.sector(20)[3])) << "patched before the drive serves patches";
    EXPECT_EQ(buf[4], volume.sector(20)[4]);

    // the guard no longer matches: the plan is refused, every read fails
    volume.sector(20)[3] ^= 0x40;
    volume.save(image);
    EXPECT_EQ(psx_mod_read_disc_file("FILE.BIN", buf.data(), 5000, &size), 0);
    EXPECT_TRUE(mod_disc_plan_rejected());
    // INNER.TXT lies in sector 23, which the plan does not touch. It fails all the same, because a
    // rejected plan stops every read and not just those of the guarded sector.
    EXPECT_EQ(psx_mod_read_disc_file("DATA/INNER.TXT", buf.data(), 5000, &size), 0);
}

TEST_F(DiscFiles, RawImagesReadTheirUserDataAndRefuseForm2)
{
    for (uint8_t mode : {1, 2}) {
        const std::string raw = dir.str("raw" + std::to_string(mode) + ".bin");
        // The loop below sets the submode byte at 18 and its copy at 22, where 0x20 marks Form 2.
        // Sector 21 is the middle one of FILE.BIN, which covers 20 to 22, while INNER.TXT in
        // sector 23 stays readable.
        std::vector<uint8_t> bytes = donorfix::raw_image(volume.bytes(), mode);
        if (mode == 2)
            for (size_t s = 0; s < 40; ++s)
                bytes[s * 2352 + 18] = bytes[s * 2352 + 22] = (s == 21) ? 0x20 : 0; // only 21 is form 2
        std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        g_mounted = raw;
        std::vector<uint8_t> buf(5000);
        uint32_t size = 0;
        ASSERT_EQ(psx_mod_read_disc_file("DATA/INNER.TXT", buf.data(), 5000, &size), 1) << int(mode);
        EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + 10), file_bytes(23, 10));
        // Mode 1 has no subheader and the file reads normally; in mode 2 the Form 2 sector makes
        // the whole read fail.
        EXPECT_EQ(psx_mod_read_disc_file("FILE.BIN", buf.data(), 5000, &size), mode == 1 ? 1 : 0) << int(mode);
    }
}

TEST_F(DiscFiles, ASessionKeepsOneReaderPerImage)
{
    // The same content under another path, so the path alone decides whether the reader is
    // replaced.
    const std::string other = dir.str("other.iso");
    volume.save(other);
    ModDiscReadSessionState& s = mod_disc_read_session_state();
    {
        ModDiscReadSession session;
        uint32_t lba = 0, size = 0;
        ASSERT_EQ(psx_mod_disc_file_extent("FILE.BIN", &lba, &size), 1);
        // Kept for comparing addresses only; the session state owns the reader.
        PS1::ISOReader* kept = s.reader.get();
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(s.path, image);
        ASSERT_EQ(psx_mod_disc_file_extent("DATA/INNER.TXT", &lba, &size), 1);
        EXPECT_EQ(s.reader.get(), kept) << "the same image opened again";
        g_mounted = other;
        ASSERT_EQ(psx_mod_disc_file_extent("FILE.BIN", &lba, &size), 1);
        EXPECT_EQ(s.path, other);
        {
            // Sessions nest by a depth count. Ending this one brings the count back to the outer
            // session's level, and the reader is closed only when it reaches 0.
            ModDiscReadSession inner;
        }
        EXPECT_NE(s.reader, nullptr) << "an inner session closed the outer one's reader";
    }
    EXPECT_EQ(s.depth, 0u);
    EXPECT_EQ(s.reader, nullptr);
    EXPECT_TRUE(s.path.empty());
}

TEST_F(DiscFiles, TheDerivedDiscStandsInForTheCommittedImage)
{
    isofix::Volume derived = isofix::standard_volume();
    // Same directory and extents, other file bytes, so the first byte read tells which image it
    // came from.
    derived.file(20, 5000, 0x99);
    const std::string derived_path = dir.str("derived.bin.iso");
    derived.save(derived_path);
    RuntimeMods& rt = mod_runtime_state();
    // The derived disc replaces the mounted one only when the mounted path is this image; the
    // second disc below has another path and is read directly.
    rt.image_path = std::filesystem::u8path(image);
    rt.derived_disc_path = std::filesystem::u8path(derived_path);

    std::vector<uint8_t> buf(5000);
    uint32_t size = 0;
    ASSERT_EQ(psx_mod_read_disc_file("FILE.BIN", buf.data(), 5000, &size), 1);
    EXPECT_EQ(buf[0], derived.sector(20)[0]);
    EXPECT_NE(buf[0], volume.sector(20)[0]);

    // another disc of the roster is read as it is
    const std::string second = dir.str("disc2.iso");
    volume.save(second);
    g_mounted = second;
    ASSERT_EQ(psx_mod_read_disc_file("FILE.BIN", buf.data(), 5000, &size), 1);
    EXPECT_EQ(buf[0], volume.sector(20)[0]);

    // without a resolver: the derived disc
    mod_runtime_set_mounted_disc_resolver(nullptr, nullptr);
    EXPECT_EQ(mod_disc_files_image_path(), derived_path);
}

} // namespace

// A CHD mounted as a disc: the image reader and disc identification give for
// chdman's image of a dump what they give for the dump's cue sheet.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "devices/chd/chd_fixture.h"
#include "devices/chd/chd_internal.h"
#include "devices/disc/disc_identify.h"
#include "devices/disc/disc_iso_reader.h"
#include "devices/disc/disc_test_images.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Converts a cue sheet in dir to game.chd, replacing an earlier one because of -f. A function with
// a result cannot use ASSERT, so a failed conversion is recorded and the path still returned; the
// caller then fails when it opens the image.
fs::path make_chd(const psxtest::TempDir& dir, const std::string& cue)
{
    const fs::path out = dir / "game.chd";
    std::string why;
    EXPECT_TRUE(chdtest::run_chdman({"createcd", "-f", "-i", dir.str(cue), "-o", out.string()}, dir.str("chdman.log"),
                                    &why))
        << why;
    return out;
}

// Uses the cue sheet's reader as the reference for the CHD's. A failed ASSERT leaves only this
// function, so the calling test goes on with its own checks.
void expect_same_disc(const fs::path& cue_path, const fs::path& chd_path)
{
    PS1::ISOReader cue, chd;
    ASSERT_TRUE(cue.Open(cue_path.string()));
    ASSERT_TRUE(chd.Open(chd_path.string()));
    ASSERT_EQ(chd.TrackCount(), cue.TrackCount());
    for (int t = 1; t <= cue.TrackCount(); ++t) {
        EXPECT_EQ(chd.TrackStartLBA(t), cue.TrackStartLBA(t)) << "track " << t;
        EXPECT_EQ(chd.TrackPregapLBA(t), cue.TrackPregapLBA(t)) << "track " << t;
        EXPECT_EQ(chd.TrackIsAudio(t), cue.TrackIsAudio(t)) << "track " << t;
    }
    // Must match before the sector loop, which takes its bound from the cue sheet and reads both
    // images up to it.
    ASSERT_EQ(chd.GetSectorCount(), cue.GetSectorCount());
    // Compared with a literal rather than with the cue sheet, so two readers that fail in the same
    // way do not pass as equal.
    EXPECT_EQ(chd.GetVolumeID(), "KELVANITE_TEST");
    EXPECT_EQ(chd.GetRootDirectory(), cue.GetRootDirectory());
    uint8_t a[2352], b[2352];
    for (uint32_t lba = 0; lba < cue.GetSectorCount(); ++lba) {
        const bool raw = cue.ReadRawSector(lba, a);
        // Raw reads have to succeed or fail together. The bytes are compared only after a success,
        // as a failed read need not have filled the buffers.
        ASSERT_EQ(chd.ReadRawSector(lba, b), raw) << "LBA " << lba;
        if (raw) ASSERT_EQ(std::memcmp(a, b, 2352), 0) << "LBA " << lba;
        ASSERT_TRUE(cue.ReadSector(lba, a));
        ASSERT_TRUE(chd.ReadSector(lba, b)) << "LBA " << lba;
        // The buffers are reused from the raw read, but a cooked sector is only 2048 bytes, so the
        // comparison stops there.
        ASSERT_EQ(std::memcmp(a, b, 2048), 0) << "LBA " << lba;
    }
    // Valid LBAs end at the count minus one, so the first one past the end must be refused rather
    // than return old data.
    EXPECT_FALSE(chd.ReadSector(chd.GetSectorCount(), b));
    PS1::ISOFileEntry e1, e2;
    ASSERT_TRUE(cue.FindFile("SYSTEM.CNF", e1));
    ASSERT_TRUE(chd.FindFile("SYSTEM.CNF", e2));
    EXPECT_EQ(e2.lba, e1.lba);
    EXPECT_EQ(e2.size, e1.size);
}

// The genisoimage fixture padded past the sizes where chdman writes broken maps.
std::vector<uint8_t> padded_iso(uint32_t sectors)
{
    std::vector<uint8_t> iso = disctest::fixture_iso();
    iso.resize(size_t(sectors) * 2048, 0);
    return iso;
}

TEST(ChdDisc, MountsAndIdentifiesAsItsCueSheet)
{
    struct Case {
        const char* name;
        const char* cue;
    };
    // Track 1 has 300 sectors and track 2 has 120. In the first case 10 of those 120 are pregap,
    // so the files hold the whole disc; in the second the 20-frame postgap and the 2-second pregap
    // add 170 frames that neither file contains.
    const Case cases[] = {
        {"pregap in the file",
         "FILE \"game (track 1).bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
         "FILE \"game (track 2).bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:00:10\n"},
        {"pregap and postgap not in the files",
         "FILE \"game (track 1).bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n    POSTGAP 00:00:20\n"
         "FILE \"game (track 2).bin\" BINARY\n  TRACK 02 AUDIO\n    PREGAP 00:02:00\n    INDEX 01 00:00:00\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        psxtest::TempDir dir("chddisc");
        disctest::write_file(dir / "game (track 1).bin", disctest::to_raw(padded_iso(300), 2));
        disctest::write_file(dir / "game (track 2).bin", disctest::audio_sectors(120, 3));
        disctest::write_text(dir / "game.cue", k.cue);
        const fs::path chd = make_chd(dir, "game.cue");
        expect_same_disc(dir / "game.cue", chd);

        const KelvaniteV4::DiscIdentity from_cue = KelvaniteV4::identify_disc(dir / "game.cue", "", 0, false, false, nullptr);
        // Only the file of track 1 is named here, yet the fingerprint must come out the same as
        // for the whole cue sheet.
        const KelvaniteV4::DiscIdentity from_bin =
            KelvaniteV4::identify_disc(dir / "game (track 1).bin", "", 0, false, false, nullptr);
        const KelvaniteV4::DiscIdentity from_chd = KelvaniteV4::identify_disc(chd, "", 0, false, false, nullptr);
        EXPECT_EQ(from_chd.error, "");
        EXPECT_EQ(from_chd.serial, "SLUS-12345");
        EXPECT_EQ(from_chd.track_count, 2);
        // Without the length check, two identifications that both left the fingerprint empty would
        // compare as equal below.
        EXPECT_EQ(from_chd.toc_fingerprint.size(), 64u);
        EXPECT_EQ(from_chd.toc_fingerprint, from_cue.toc_fingerprint);
        EXPECT_EQ(from_bin.toc_fingerprint, from_cue.toc_fingerprint);
        EXPECT_EQ(from_chd.leadout_lba, from_cue.leadout_lba);
        EXPECT_TRUE(from_chd.netplay_ok);
    }
}

// A cooked track holds its 2048 user-data bytes at the start of each frame.
TEST(ChdDisc, CookedMode1Track)
{
    psxtest::TempDir dir("chddisc");
    // The padded image is kept in memory as the reference, so the CHD is checked against the bytes
    // chdman was given and not against another reader.
    const std::vector<uint8_t> iso = padded_iso(400);
    disctest::write_file(dir / "game.iso", iso);
    disctest::write_text(dir / "game.cue", "FILE \"game.iso\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n");
    PS1::ISOReader chd;
    ASSERT_TRUE(chd.Open(make_chd(dir, "game.cue").string()));
    ASSERT_EQ(chd.GetSectorCount(), 400u);
    EXPECT_EQ(chd.GetVolumeID(), "KELVANITE_TEST");
    uint8_t sector[2352];
    for (uint32_t lba = 0; lba < 400; ++lba) {
        ASSERT_TRUE(chd.ReadSector(lba, sector)) << lba;
        ASSERT_EQ(std::memcmp(sector, &iso[size_t(lba) * 2048], 2048), 0) << lba;
    }
    // like a 2048-byte image, a cooked track has no raw sectors
    EXPECT_FALSE(chd.ReadRawSector(16, sector));
}

// A download cut short and a damaged hunk: both tell the player the file
// and what is wrong with it.
TEST(ChdDisc, ACutOrDamagedImageSaysWhy)
{
    psxtest::TempDir dir("chddisc");
    disctest::write_file(dir / "game.bin", disctest::to_raw(padded_iso(300), 2));
    disctest::write_text(dir / "game.cue", "FILE \"game.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
    const std::vector<uint8_t> whole = disctest::read_file(make_chd(dir, "game.cue"));

    // The first half still begins with a whole header, so the file is recognised as a CHD and the
    // error has to come from its missing end.
    disctest::write_file(dir / "cut.chd", std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2));
    const KelvaniteV4::DiscIdentity cut = KelvaniteV4::identify_disc(dir / "cut.chd", "", 0, false, false, nullptr);
    EXPECT_FALSE(cut.image_opened);
    // rfind with position 0 matches only at the start, so this checks how the message begins and
    // leaves its ending open.
    EXPECT_EQ(cut.error.rfind("The CHD image \"cut.chd\" cannot be opened. ", 0), 0u) << cut.error;
    EXPECT_NE(cut.error.find("the file is cut short"), std::string::npos) << cut.error;

    // one byte changed in the hunk of LBAs 40 to 47
    chd_file* chd = nullptr;
    ASSERT_EQ(chd_open_memory(whole.data(), whole.size(), &chd, nullptr, 0), CHDERR_NONE);
    // A decoded map entry has the kind in byte 0, the length in bytes 1 to 3 and the file offset
    // in bytes 4 to 9. Offset plus half the length lands in the middle of hunk 5's stored data;
    // with 8 sectors to a hunk, that hunk starts at LBA 40.
    const uint64_t at = chd_be48(&chd->map[5 * CHD_MAP_ENTRY_BYTES + 4]) + chd_be24(&chd->map[5 * CHD_MAP_ENTRY_BYTES + 1]) / 2;
    // The map belongs to the open image, so the position has to be computed before closing it.
    chd_close(chd);
    std::vector<uint8_t> damaged = whole;
    damaged[at] ^= 0x55;
    disctest::write_file(dir / "bad.chd", damaged);
    const KelvaniteV4::DiscIdentity bad = KelvaniteV4::identify_disc(dir / "bad.chd", "", 0, false, false, nullptr);
    // The header and map are untouched, so opening succeeds and the damage only shows once sector
    // 40 is decoded.
    EXPECT_TRUE(bad.image_opened);
    EXPECT_EQ(bad.error.rfind("The CHD header is present, but its data track could not be scanned. The CHD image "
                              "\"bad.chd\" cannot be decoded at sector 40. Hunk 5",
                              0),
              0u)
        << bad.error;
}

}  // namespace

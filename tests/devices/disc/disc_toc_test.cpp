// Table-of-contents text and fingerprint, and the netplay disc test.
#include <gtest/gtest.h>

#include <filesystem>

#include "devices/disc/disc_iso_reader.h"
#include "devices/disc/disc_test_images.h"
#include "devices/disc/disc_toc.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace KelvaniteV4;

namespace {

// Checks the track text of a mounted disc, the SHA-256 fingerprint taken from it, and the netplay
// decision based on both. Most tests fill a DiscPathResolution by hand, pass it to
// fill_toc_from_mount and read the DiscIdentity; the netplay test builds its identity directly and
// needs no disc. Track files are created empty and then resized, because resize_file needs an
// existing file and a full-length disc of 150000 sectors would otherwise mean writing about 353
// MB.
void sparse(const fs::path& p, uint64_t bytes)
{
    disctest::write_text(p, "");
    fs::resize_file(p, bytes);
}

} // namespace

TEST(DiscToc, TextAndFingerprintOfATwoTrackDisc)
{
    psxtest::TempDir dir("toc");
    sparse(dir / "data.bin", 120000ull * 2352);
    sparse(dir / "audio.bin", 30000ull * 2352);
    disctest::write_text(dir / "game.cue",
                         "FILE data.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n"
                         "FILE audio.bin BINARY\nTRACK 02 AUDIO\nINDEX 00 00:00:00\nINDEX 01 00:02:00\n");
    PS1::ISOReader r;
    ASSERT_TRUE(r.Open((dir / "game.cue").string()));
    // The second file begins at sector 120000 and its INDEX 01 lies two seconds in, 2 * 75 = 150
    // sectors, so the track starts at 120150. `pregap` is the sector of INDEX 00, not a length;
    // track 1 has no INDEX 00 and shows 0. The lead-out is 120000 + 30000.
    EXPECT_EQ(disc_toc_text(r), "kelvanite-toc-v1\ntracks=2\nleadout=150000\nt=1,a=0,start=0,pregap=0\n"
                                "t=2,a=1,start=120150,pregap=120000\n");

    DiscPathResolution res;
    res.mount_path = dir / "game.cue";
    res.via_cue = true;
    DiscIdentity id;
    fill_toc_from_mount(id, res);
    EXPECT_TRUE(id.toc_opened);
    EXPECT_TRUE(id.via_cue);
    EXPECT_EQ(id.track_count, 2);
    EXPECT_EQ(id.leadout_lba, 150000u);
    // SHA-256 of the text above
    EXPECT_EQ(id.toc_fingerprint, "4437f5443c430d4b11784345b4173406798fab1b4552ce5e000f7d1952765fe5");
    // The resized data file reads as zeros, so no serial can be found. That is not an error: the
    // track list is still valid and `error` stays empty.
    EXPECT_EQ(id.serial, ""); // no volume descriptor
    EXPECT_EQ(id.error, "");
}

TEST(DiscToc, SingleImageAndItsSerial)
{
    DiscPathResolution res;
    res.mount_path = PSX_DISC_FIXTURE_ISO;
    DiscIdentity id;
    fill_toc_from_mount(id, res);
    // The fixture holds 2048-byte sectors, so its size gives the expected lead-out directly.
    const uint32_t n = (uint32_t)(disctest::fixture_iso().size() / 2048);
    // The boot file SLUS_123.45 becomes a serial with a hyphen for the underscore and no dot.
    EXPECT_EQ(id.serial, "SLUS-12345");
    EXPECT_EQ(id.track_count, 1);
    EXPECT_EQ(id.leadout_lba, n);
    PS1::ISOReader r;
    ASSERT_TRUE(r.Open(PSX_DISC_FIXTURE_ISO));
    EXPECT_EQ(disc_toc_text(r), "kelvanite-toc-v1\ntracks=1\nleadout=" + std::to_string(n) +
                                    "\nt=1,a=0,start=0,pregap=0\n");
}

TEST(DiscToc, ASheetTheDriveCannotReportIsNotMounted)
{
    // its only track is number 3: there would be no track 1 to report
    psxtest::TempDir dir("toc");
    sparse(dir / "a.bin", 10 * 2352);
    // INDEX 01 at sector 2 lies inside the ten-sector file, so the track number is the only thing
    // wrong with the sheet.
    disctest::write_text(dir / "game.cue", "FILE a.bin BINARY\nTRACK 03 AUDIO\nINDEX 01 00:00:02\n");
    DiscPathResolution res;
    res.mount_path = dir / "game.cue";
    DiscIdentity id;
    fill_toc_from_mount(id, res);
    EXPECT_FALSE(id.toc_opened);
    EXPECT_EQ(id.error,
              "The cue sheet \"game.cue\" cannot be mounted: line 2: the first track is numbered 3; numbering must "
              "start at 01.");
}

TEST(DiscToc, FailedMountKeepsAnEarlierText)
{
    DiscPathResolution res;
    res.mount_path = "/nonexistent/game.cue";
    DiscIdentity id;
    fill_toc_from_mount(id, res);
    EXPECT_FALSE(id.toc_opened);
    EXPECT_EQ(id.track_count, 0);
    EXPECT_EQ(id.toc_fingerprint, "");
    EXPECT_EQ(id.error, "\"game.cue\" does not exist.");
    // The same failing mount must not replace an error already recorded, so the first cause is the
    // one that stays.
    DiscIdentity earlier;
    earlier.error = "earlier";
    fill_toc_from_mount(earlier, res);
    EXPECT_EQ(earlier.error, "earlier");
}

TEST(DiscToc, NetplayExpectation)
{
    DiscIdentity disc;
    // This disc meets the full set of requirements; a case then changes either the disc or the
    // expectation.
    disc.toc_opened = true;
    disc.via_cue = true;
    disc.track_count = 2;
    disc.leadout_lba = 150000;
    disc.toc_fingerprint = "4437f5443c430d4b11784345b4173406798fab1b4552ce5e000f7d1952765fe5";

    struct Case {
        const char* name;
        void (*change_disc)(DiscIdentity&);
        // In order: cue required, track count, whether the lead-out is checked, its value, and the
        // fingerprint. A count of 0 or an empty fingerprint asks for nothing, but an unopened TOC
        // is refused even with no requirement set. Fingerprints compare with case. In the last
        // case three requirements fail and the track count is the one reported.
        NetplayDiscExpect expect;
        const char* message; // empty: accepted
    } cases[] = {
        {"no requirement", nullptr, {}, ""},
        {"everything matches", nullptr, {true, 2, true, 150000, disc.toc_fingerprint}, ""},
        {"toc not opened", [](DiscIdentity& d) { d.toc_opened = false; }, {}, "Disc TOC could not be opened for netplay."},
        {"bare bin", [](DiscIdentity& d) { d.via_cue = false; }, {true, 0, false, 0, ""},
         "Netplay requires the full .cue (with all track files), not a bare .bin / incomplete dump."},
        {"cue fallback with matching tracks", [](DiscIdentity& d) { d.cue_fallback = true; }, {true, 2, false, 0, ""},
         "Netplay requires the full .cue (with all track files), not a bare .bin / incomplete dump."},
        {"track count", nullptr, {false, 3, false, 0, ""},
         "Disc has 2 track(s); netplay requires 3 (use the supported multi-track .cue dump)."},
        {"lead-out", nullptr, {false, 2, true, 149999, ""}, "Disc lead-out LBA 150000 != required 149999."},
        {"fingerprint case", nullptr,
         {false, 0, false, 0, "4437F5443C430D4B11784345B4173406798FAB1B4552CE5E000F7D1952765FE5"},
         "Disc TOC fingerprint does not match this build's required dump."},
        {"first failure wins", nullptr, {false, 1, true, 1, "x"},
         "Disc has 2 track(s); netplay requires 1 (use the supported multi-track .cue dump)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiscIdentity d = disc;
        // Starting from a refusal with an old message shows that acceptance sets the flag and also
        // clears the text.
        d.netplay_ok = false;
        d.netplay_message = "stale";
        if (c.change_disc) c.change_disc(d);
        apply_netplay_disc_expect(d, c.expect);
        EXPECT_EQ(d.netplay_ok, std::string(c.message).empty());
        EXPECT_EQ(d.netplay_message, c.message);
    }
}

// Disc identification over real images: the image-file branch on 2048-byte,
// raw and cue/bin dumps, the serial test, the CRC-32, the volume descriptor
// probes, every verdict text, and a CHD that does not open.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "core/crc32.h"
#include "devices/disc/disc_identify.h"
#include "devices/disc/disc_test_images.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace KelvaniteV4;
using disctest::fixture_iso;

namespace {

// Shorthand for the tests that leave the CRC alone: expected value 0, no comparison, no
// calculation. Through it the crc fields keep their unset state, which is why SingleImages can
// expect crc_computed to be false. With expect left null no netplay requirements apply, and an
// image that opens is simply reported as netplay_ok.
DiscIdentity identify(const fs::path& p, const std::string& serial = "", const NetplayDiscExpect* expect = nullptr)
{
    return identify_disc(p, serial, 0, false, false, expect);
}

// A two-track dump: the fixture as raw Mode 2 data and 40 sectors of audio.
void two_track_dump(const fs::path& dir)
{
    // Mode 2 raw form turns each 2048-byte fixture sector into a 2352-byte one, which is what the
    // MODE2/2352 line in the sheet below declares.
    disctest::write_file(dir / "game (track 1).bin", disctest::to_raw(fixture_iso(), 2));
    disctest::write_file(dir / "game (track 2).bin", disctest::audio_sectors(40, 3));
    // The second file carries its own pregap: INDEX 00 at sector 0 and INDEX 01 at 00:00:10, which
    // is sector 10, so 10 of its 40 sectors lie ahead of the track's start. The names hold spaces
    // and therefore need the quotes.
    disctest::write_text(dir / "game.cue",
                         "FILE \"game (track 1).bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                         "FILE \"game (track 2).bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n"
                         "    INDEX 01 00:00:10\n");
}

// A 2048-byte-sector volume descriptor for the hand-made probes.
std::vector<uint8_t> pvd_sector(const char* volume)
{
    // Seventeen sectors, 0 to 16, are just enough to hold the descriptor at sector 16. The root
    // directory it names, sector 18, lies outside this image; callers copy the descriptor's 2048
    // bytes elsewhere and look at the header and volume name, not at files.
    disctest::IsoImage img(17);
    img.pvd(volume, 18, 2048);
    return std::vector<uint8_t>(img.sector(16), img.sector(16) + 2048);
}

// An image that did not open: refused for netplay, with or without an expectation.
void expect_netplay_refused(const fs::path& p, const DiscIdentity& id)
{
    EXPECT_FALSE(id.netplay_ok);
    // A default expectation sets no requirement of its own, so the refusal below comes from the
    // image not opening and not from a failed comparison. The message is checked on this second
    // pass because it is the one made with an expectation.
    NetplayDiscExpect any;
    const DiscIdentity tested = identify(p, "", &any);
    EXPECT_FALSE(tested.netplay_ok);
    EXPECT_EQ(tested.netplay_message, "Disc TOC could not be opened for netplay.");
}

// Overwrites bytes inside the file without growing it. The caller must make sure that at +
// bytes.size() does not exceed file.size(), since std::copy checks nothing.
void place(std::vector<uint8_t>& file, size_t at, const std::vector<uint8_t>& bytes)
{
    std::copy(bytes.begin(), bytes.end(), file.begin() + (ptrdiff_t)at);
}

} // namespace

TEST(IdentifyDisc, SingleImages)
{
    psxtest::TempDir dir("ident");
    const std::vector<uint8_t>& iso = fixture_iso();
    disctest::write_file(dir / "mode1.bin", disctest::to_raw(iso, 1));
    disctest::write_file(dir / "mode2.img", disctest::to_raw(iso, 2));
    // The same disc in three sector forms: 2048-byte, raw Mode 1 and raw Mode 2. One set of
    // expectations serves them all, so a result that depended on the container would fail here.
    for (const fs::path& p : {fs::path(PSX_DISC_FIXTURE_ISO), dir / "mode1.bin", dir / "mode2.img"}) {
        SCOPED_TRACE(p.string());
        const DiscIdentity id = identify(p);
        EXPECT_TRUE(id.image_opened);
        EXPECT_TRUE(id.iso_header);
        EXPECT_EQ(id.volume_id, "KELVANITE_TEST");
        EXPECT_EQ(id.serial, "SLUS-12345");
        EXPECT_EQ(id.region, "NTSC-U");
        EXPECT_TRUE(id.toc_opened);
        EXPECT_EQ(id.track_count, 1);
        // The single track starts at LBA 0, so the lead-out equals the number of sectors. It is
        // counted from the 2048-byte original even for the raw dumps, whose files are longer by
        // 304 bytes a sector.
        EXPECT_EQ(id.leadout_lba, iso.size() / 2048);
        EXPECT_EQ(id.toc_fingerprint.size(), 64u);
        EXPECT_FALSE(id.via_cue);
        EXPECT_FALSE(id.expected_serial_given);
        EXPECT_FALSE(id.crc_computed);
        EXPECT_TRUE(id.netplay_ok);
        EXPECT_EQ(id.error, "");
    }
    // the same sectors give the same fingerprint whatever the sector form
    EXPECT_EQ(identify(dir / "mode1.bin").toc_fingerprint, identify(PSX_DISC_FIXTURE_ISO).toc_fingerprint);
}

TEST(IdentifyDisc, Crc32)
{
    const std::vector<uint8_t>& iso = fixture_iso();
    // The reference value runs over the whole file as stored, which for this fixture is the plain
    // run of 2048-byte sectors.
    const uint32_t want = crc32_compute(iso.data(), iso.size());
    // The third argument is the expected CRC, the fourth asks for the comparison and the fifth for
    // the calculation. The four calls here walk through match, mismatch, calculation without
    // comparison, and comparison without calculation.
    DiscIdentity id = identify_disc(PSX_DISC_FIXTURE_ISO, "", want, true, true, nullptr);
    EXPECT_TRUE(id.crc_computed);
    EXPECT_TRUE(id.crc_check);
    EXPECT_EQ(id.crc32, want);
    EXPECT_TRUE(id.crc_matches);
    // Adding one always gives a different 32-bit value, even at the top of the range where it
    // wraps to 0, so the mismatch holds whatever the fixture's CRC is.
    id = identify_disc(PSX_DISC_FIXTURE_ISO, "", want + 1, true, true, nullptr);
    EXPECT_FALSE(id.crc_matches);
    id = identify_disc(PSX_DISC_FIXTURE_ISO, "", want, false, true, nullptr);
    EXPECT_EQ(id.crc32, want);
    EXPECT_FALSE(id.crc_matches); // nothing compared without check_crc
    // Asking for a comparison does not trigger the calculation: with the fifth argument false the
    // CRC stays 0 although an expected value was given.
    id = identify_disc(PSX_DISC_FIXTURE_ISO, "", want, true, false, nullptr);
    EXPECT_FALSE(id.crc_computed);
    EXPECT_EQ(id.crc32, 0u);
}

TEST(IdentifyDisc, CueDumpHasOneFingerprintWhicheverFileIsChosen)
{
    psxtest::TempDir dir("ident");
    two_track_dump(dir.path());
    const DiscIdentity cue = identify(dir / "game.cue");
    EXPECT_TRUE(cue.via_cue);
    EXPECT_EQ(cue.track_count, 2);
    EXPECT_EQ(cue.serial, "SLUS-12345");
    EXPECT_EQ(cue.error, "");
    // Picking either track file leads back to game.cue beside it. Track 2 is the harder case,
    // because it holds audio and no volume descriptor, so its volume name can come only from the
    // sheet's data track.
    for (const char* track : {"game (track 1).bin", "game (track 2).bin"}) {
        const DiscIdentity id = identify(dir / track);
        EXPECT_TRUE(id.switched_to_cue) << track;
        EXPECT_EQ(id.toc_fingerprint, cue.toc_fingerprint) << track;
        EXPECT_EQ(id.volume_id, "KELVANITE_TEST") << track;
    }
    // the CRC covers the data track's file only
    const std::vector<uint8_t> data = disctest::read_file(dir / "game (track 1).bin");
    EXPECT_EQ(identify_disc(dir / "game.cue", "", 0, false, true, nullptr).crc32,
              crc32_compute(data.data(), data.size()));

    // a bare track file with no sheet beside it is a different, one-track disc
    psxtest::TempDir bare("ident");
    // The copy goes to a separate folder because next to game.cue the file would be identified
    // through the sheet, as the loop above shows.
    fs::copy_file(dir / "game (track 1).bin", bare / "game.bin");
    const DiscIdentity lone = identify(bare / "game.bin");
    EXPECT_EQ(lone.track_count, 1);
    EXPECT_NE(lone.toc_fingerprint, cue.toc_fingerprint);

    NetplayDiscExpect expect;
    expect.require_cue = true;
    expect.required_tracks = 2;
    expect.required_disc_fp = cue.toc_fingerprint;
    // Even the audio file meets all three requirements, since the identity being tested is that of
    // the sheet it was switched to.
    EXPECT_TRUE(identify(dir / "game (track 2).bin", "", &expect).netplay_ok);
    // The lone file misses every requirement: no sheet, one track instead of two, another
    // fingerprint. The message expected below names the missing sheet, so that reason takes
    // precedence over the other two.
    const DiscIdentity refused = identify(bare / "game.bin", "", &expect);
    EXPECT_FALSE(refused.netplay_ok);
    EXPECT_EQ(refused.netplay_message,
              "Netplay requires the full .cue (with all track files), not a bare .bin / incomplete dump.");
}

TEST(IdentifyDisc, ExpectedSerial)
{
    struct Case {
        const char* expected;
        bool found;
    } cases[] = {
        {"slus-12345", true},   // through the start-up file's form and the serial
        {"SLUS_123.45", true},  // another length: searched as written
        {"slus12345", false},   // ten characters without the dash are not rewritten
        {"SCES-00001", false},
    };
    for (const Case& c : cases) {
        const DiscIdentity id = identify(PSX_DISC_FIXTURE_ISO, c.expected);
        EXPECT_TRUE(id.expected_serial_given);
        EXPECT_EQ(id.expected_serial_found, c.found) << c.expected;
        // SCES-00001 alone would give PAL, so the last row shows that an expected serial does not
        // override one read from the disc.
        EXPECT_EQ(id.region, "NTSC-U"); // the disc's own serial decides
    }
}

TEST(IdentifyDisc, VolumeDescriptorProbes)
{
    // The sizes sit on the edges of two probes. A 2048-byte sector 16 starts at 16 * 2048 = 32768
    // and ends at 34816; the raw Mode 2 form starts its data at 16 * 2352 + 24 = 37656 and ends at
    // 39704. One byte less and the probe is skipped.
    struct Case {
        const char* name;
        size_t size;
        size_t pvd_at;
        bool found;
    } cases[] = {
        {"34815 bytes are never probed", 34815, 32768, false},
        {"34816 bytes are probed at 32768", 34816, 32768, true},
        {"39704 bytes, raw sector 16", 39704, 37656, true},
        {"39704 bytes, 2048-byte sector 16", 39704, 32768, true},
        {"39703 bytes, raw sector 16 is not probed", 39703, 37656, false},
    };
    const std::vector<uint8_t> pvd = pvd_sector("PROBE");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        psxtest::TempDir dir("ident");
        std::vector<uint8_t> file(c.size, 0);
        // Trims the descriptor where the file is one byte short: 34815 - 32768 leaves 2047 of 2048
        // bytes. The CD001 mark is still present in those rows, so the miss is due to the file
        // size and not to missing text.
        std::vector<uint8_t> part(pvd.begin(), pvd.begin() + (ptrdiff_t)std::min(pvd.size(), c.size - c.pvd_at));
        place(file, c.pvd_at, part);
        // Byte 15 of a raw sector is its mode. Setting it to 2 for sector 16 matches the data
        // offset of 24 that 37656 was worked out from.
        if (c.pvd_at == 37656) file[16 * 2352 + 15] = 2;
        disctest::write_file(dir / "disc.iso", file);
        const DiscIdentity id = identify(dir / "disc.iso", "SCES-00001");
        EXPECT_TRUE(id.image_opened);
        EXPECT_EQ(id.iso_header, c.found);
        if (c.found) {
            EXPECT_EQ(id.volume_id, "PROBE");
            EXPECT_EQ(id.error, "");
        } else {
            EXPECT_EQ(id.error, "No ISO9660 CD001 header was found at the standard PS1 disc locations.");
            EXPECT_EQ(id.region, "PAL"); // from the expected serial
        }
    }
}

TEST(IdentifyDisc, SerialScanStopsAt16MiB)
{
    const std::vector<uint8_t> pvd = pvd_sector("BIG");
    // One marker lies 1 MiB inside the 16 MiB limit and one 1 MiB beyond it. The file has 18 MiB,
    // so both are really in the image and only the limit separates them.
    for (size_t marker : {size_t(15) << 20, size_t(17) << 20}) {
        psxtest::TempDir dir("ident");
        std::vector<uint8_t> file((size_t)18 << 20, 0);
        place(file, 32768, pvd);
        const std::string line = "BOOT = cdrom:\\SLUS_999.99;1";
        std::memcpy(file.data() + marker, line.data(), line.size());
        disctest::write_file(dir / "big.iso", file);
        const DiscIdentity id = identify(dir / "big.iso", "SLUS-99999");
        const bool inside = marker < ((size_t)16 << 20);
        EXPECT_EQ(id.serial, inside ? "SLUS-99999" : "");
        EXPECT_EQ(id.expected_serial_found, inside);
        // Holds in both rounds for different reasons: inside the limit the region follows the
        // serial found on the disc, beyond it the expected serial SLUS-99999 supplies it.
        EXPECT_EQ(id.region, "NTSC-U");
    }
}

TEST(IdentifyDisc, ImagesThatDoNotOpen)
{
    psxtest::TempDir dir("ident");
    const DiscIdentity missing = identify(dir / "missing.bin");
    EXPECT_FALSE(missing.image_opened);
    EXPECT_FALSE(missing.toc_opened);
    EXPECT_EQ(missing.error, "\"missing.bin\" does not exist.");
    EXPECT_FALSE(missing.netplay_ok);
    // No serial was read and none was passed in, so there is nothing to derive a region from.
    EXPECT_EQ(missing.region, "");

    // A sheet whose files are missing reports the resolution's note, not a
    // verdict about the sheet's own text.
    disctest::write_text(dir / "game.cue", "FILE \"game.bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n");
    const DiscIdentity cue = identify(dir / "game.cue");
    EXPECT_FALSE(cue.image_opened);
    EXPECT_FALSE(cue.iso_header);
    EXPECT_EQ(cue.error, "The cue sheet \"game.cue\" references files that are not next to it: \"game.bin\".");
    expect_netplay_refused(dir / "game.cue", cue);
}

TEST(IdentifyDisc, CHDThatDoesNotOpen)
{
    psxtest::TempDir dir("ident");
    // Eight bytes of text are the whole file, which is the length the error quotes. The upper-case
    // extension also shows that the CHD branch is chosen without regard to case.
    disctest::write_text(dir / "game.CHD", "MComprHD");
    const DiscIdentity id = identify(dir / "game.CHD");
    EXPECT_FALSE(id.image_opened);
    EXPECT_FALSE(id.toc_opened);
    EXPECT_EQ(id.error, "The CHD image \"game.CHD\" cannot be opened. The file is 8 bytes long, too short for a CHD "
                        "header.");
    expect_netplay_refused(dir / "game.CHD", id);
}

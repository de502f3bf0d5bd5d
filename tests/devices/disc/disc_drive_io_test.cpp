// The drive's disc functions: forwarding to the image, the mod runtime's
// appended extent and audio tracks in front of it, sector patches, and the
// timing span of every image read.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "devices/disc/disc_drive_io.h"
#include "devices/disc/disc_iso_reader.h"
#include "devices/disc/disc_test_images.h"
#include "support/temp_dir.h"

namespace {

// A mod plan: an extent of 10 sectors at `extent`, three audio tracks of
// 100 sectors from 1000 (the second mapped onto stock sector 5 onward),
// and a patch that stamps 0xAB into byte 0 of sector 17.
struct FakeMod {
    // Zero means no extent, in which case the sector count passes through unchanged.
    uint32_t extent = 0;
    // Zero switches the audio plan off; otherwise the audio tracks are numbered from 2.
    int audio_tracks = 0;
    int patched = 0;
} g_mod;

uint32_t fm_extent_start(void) { return g_mod.extent; }
uint32_t fm_sector_count(uint32_t stock) { return g_mod.extent ? g_mod.extent + 10 : stock; }
// Returns 0 outside the extent, which leaves the sector to the image. The two fill values let a
// test tell whether the cooked or the raw form was asked for.
int fm_read_extent(uint32_t lba, int raw, void* out, uint32_t out_len)
{
    if (!g_mod.extent || lba < g_mod.extent || lba >= g_mod.extent + 10) return 0;
    std::memset(out, raw ? 0xE2 : 0xE1, raw ? 2352 : 2048);
    return 1;
}
void fm_patch(uint32_t lba, int raw, void* data, uint32_t len)
{
    if (lba != 17) return;
    g_mod.patched++;
    static_cast<uint8_t*>(data)[0] = 0xAB;
    EXPECT_EQ(len, raw ? 2352u : 2048u);
}
// The count includes track 1, the data track, so three audio tracks give 4. Zero means the plan
// has no audio to offer.
int fm_cdda_count(void) { return g_mod.audio_tracks ? 1 + g_mod.audio_tracks : 0; }
// Track 0 asks for the end of the layout: with three tracks that is 1000 + 300 = 1300. Tracks 2 to
// 4 start at 1000, 1100 and 1200, and any other number gives 0.
uint32_t fm_cdda_start(int track)
{
    if (!g_mod.audio_tracks) return 0;
    if (track == 0) return 1000 + 100 * (uint32_t)g_mod.audio_tracks;
    if (track < 2 || track > 1 + g_mod.audio_tracks) return 0;
    return 1000 + 100 * (uint32_t)(track - 2);
}
// Returns 1 when the buffer was filled here, 2 when the caller must read the image sector put in
// image_lba, and 0 when the sector is not covered.
int fm_cdda_read(uint32_t lba, void* out, uint32_t out_len, uint32_t* image_lba)
{
    if (lba >= 1000 && lba < 1100) {
        std::memset(out, 0xCD, 2352);
        return 1;
    }
    if (lba >= 1100 && lba < 1200) {
        *image_lba = lba - 1100 + 5;
        return 2;
    }
    return 0;
}
// The entries are matched by position, so their order must follow the members of IsoModRow.
const IsoModRow k_fake_mod = {fm_extent_start, fm_sector_count, fm_read_extent, fm_patch,
                              fm_cdda_count,   fm_cdda_start,   fm_cdda_read};

struct Span {
    uint16_t kind;
    uint32_t value;
};
std::vector<Span> g_spans;
// The fixed start value lets fs_end check that what begin returned is handed on to end.
uint64_t fs_begin(void) { return 7; }
void fs_end(uint16_t kind, uint64_t start, uint32_t value)
{
    EXPECT_EQ(start, 7u);
    g_spans.push_back({kind, value});
}
const IsoSpanRow k_fake_span = {fs_begin, fs_end};

// Opens the same fixture content twice, as a raw 2352-byte image and as a 2048-byte image, so that
// tests can compare the two forms.
class DriveIo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The plan and the span list are globals, so each test has to start from cleared ones.
        g_mod = FakeMod{};
        g_spans.clear();
        disctest::write_file(dir_ / "raw.bin", disctest::to_raw(disctest::fixture_iso(), 2));
        raw_ = iso_open((dir_ / "raw.bin").string().c_str());
        cooked_ = iso_open(PSX_DISC_FIXTURE_ISO);
        ASSERT_NE(raw_, nullptr);
        ASSERT_NE(cooked_, nullptr);
        stock_ = (uint32_t)(disctest::fixture_iso().size() / 2048);
    }
    // Runs even when an assertion in SetUp failed, so the handles may still be null, which
    // iso_close accepts. Resetting the rows keeps the fakes out of later tests.
    void TearDown() override
    {
        iso_close(raw_);
        iso_close(cooked_);
        iso_reset_mod_row();
        iso_reset_span_row();
    }
    psxtest::TempDir dir_{"drive"};
    IsoDisc* raw_ = nullptr;
    IsoDisc* cooked_ = nullptr;
    uint32_t stock_ = 0;
};

} // namespace

// A null disc answers like a disc with one data track and no sectors, and every read fails.
TEST_F(DriveIo, NoDisc)
{
    uint8_t buf[2352];
    EXPECT_EQ(iso_open("/nonexistent.bin"), nullptr);
    EXPECT_EQ(iso_open(nullptr), nullptr);
    iso_close(nullptr);
    EXPECT_EQ(iso_track_count(nullptr), 1);
    EXPECT_EQ(iso_cdda_track_count(nullptr), 1);
    EXPECT_EQ(iso_sector_count(nullptr), 0u);
    EXPECT_EQ(iso_cdda_sector_count(nullptr), 0u);
    EXPECT_EQ(iso_track_start_lba(nullptr, 1), 0u);
    EXPECT_EQ(iso_track_pregap_lba(nullptr, 1), 0u);
    EXPECT_EQ(iso_cdda_track_start_lba(nullptr, 1), 0u);
    EXPECT_EQ(iso_cdda_track_pregap_lba(nullptr, 1), 0u);
    EXPECT_EQ(iso_track_is_audio(nullptr, 1), 0);
    EXPECT_EQ(iso_cdda_track_is_audio(nullptr, 1), 0);
    EXPECT_EQ(iso_read_sector(nullptr, 16, buf, sizeof buf), 0);
    EXPECT_EQ(iso_read_raw_sector(nullptr, 16, buf, sizeof buf), 0);
    EXPECT_EQ(iso_read_cdda_sector(nullptr, 16, buf, sizeof buf), 0);
}

TEST_F(DriveIo, WithoutAModPlanTheImageAnswers)
{
    PS1::ISOReader ref;
    ASSERT_TRUE(ref.Open(PSX_DISC_FIXTURE_ISO));
    iso_set_span_row(&k_fake_span);
    EXPECT_EQ(iso_track_count(cooked_), ref.TrackCount());
    EXPECT_EQ(iso_sector_count(cooked_), ref.GetSectorCount());
    EXPECT_EQ(iso_cdda_track_count(cooked_), iso_track_count(cooked_));
    EXPECT_EQ(iso_cdda_sector_count(cooked_), iso_sector_count(cooked_));
    EXPECT_EQ(iso_cdda_track_start_lba(cooked_, 1), iso_track_start_lba(cooked_, 1));
    EXPECT_EQ(iso_cdda_track_is_audio(cooked_, 1), 0);

    std::vector<uint8_t> got(2352), want(2352);
    ASSERT_EQ(iso_read_sector(cooked_, 16, got.data(), 2048), 1);
    ASSERT_TRUE(ref.ReadSector(16, want.data()));
    // Both buffers start zeroed, so the bytes past the 2048 of data take part in the comparison
    // too.
    EXPECT_EQ(got, want);
    EXPECT_EQ(iso_read_sector(cooked_, 16, got.data(), 2047), 0);
    EXPECT_EQ(iso_read_sector(cooked_, -1, got.data(), 2048), 0);
    EXPECT_EQ(iso_read_raw_sector(cooked_, 16, got.data(), 2352), 0); // no raw sectors in a 2048-byte image
    EXPECT_EQ(iso_read_raw_sector(raw_, 16, got.data(), 2351), 0);
    ASSERT_EQ(iso_read_raw_sector(raw_, 16, got.data(), 2352), 1);
    // A raw sector begins with 12 sync bytes and 3 address bytes, so byte 15 is the mode, here the
    // 2 passed to to_raw.
    EXPECT_EQ(got[15], 2);
    ASSERT_EQ(iso_read_cdda_sector(raw_, 16, want.data(), 2352), 1);
    EXPECT_EQ(got, want);
    EXPECT_EQ(iso_read_sector(cooked_, (int32_t)stock_, got.data(), 2048), 0);

    // every image read is timed, failed ones too; refused arguments are not
    ASSERT_EQ(g_spans.size(), 5u);
    // The five are the cooked read of 16, the failed raw read of 16, the raw and audio reads of 16
    // from raw_, and the read just past the end. The short buffers and the negative sector left no
    // span, and ref bypasses these functions.
    for (const Span& s : g_spans) EXPECT_EQ(s.kind, ISO_SPAN_KIND_DISC_READ);
    EXPECT_EQ(g_spans[0].value, 16u);
    EXPECT_EQ(g_spans[4].value, stock_);
}

TEST_F(DriveIo, AppendedExtentAndPatches)
{
    iso_set_mod_row(&k_fake_mod);
    g_mod.extent = stock_ + 50;
    EXPECT_EQ(iso_track_count(cooked_), 2);
    EXPECT_EQ(iso_track_start_lba(cooked_, 2), stock_ + 50);
    EXPECT_EQ(iso_track_pregap_lba(cooked_, 2), stock_ + 50);
    EXPECT_EQ(iso_track_is_audio(cooked_, 2), 0);
    EXPECT_EQ(iso_track_start_lba(cooked_, 3), 0u);
    EXPECT_EQ(iso_sector_count(cooked_), stock_ + 60);

    std::vector<uint8_t> buf(2352, 0);
    ASSERT_EQ(iso_read_sector(cooked_, (int32_t)stock_ + 55, buf.data(), 2048), 1);
    EXPECT_EQ(buf[0], 0xE1);
    ASSERT_EQ(iso_read_raw_sector(cooked_, (int32_t)stock_ + 55, buf.data(), 2352), 1);
    EXPECT_EQ(buf[2351], 0xE2);
    // The extent covers stock_ + 50 up to stock_ + 59, so this is the first sector past it.
    EXPECT_EQ(iso_read_sector(cooked_, (int32_t)stock_ + 60, buf.data(), 2048), 0);

    ASSERT_EQ(iso_read_sector(cooked_, 17, buf.data(), 2048), 1);
    EXPECT_EQ(buf[0], 0xAB);
    ASSERT_EQ(iso_read_raw_sector(raw_, 17, buf.data(), 2352), 1);
    EXPECT_EQ(buf[0], 0xAB);
    // The sync pattern starts 00 FF, so byte 1 shows that the patch changed byte 0 alone.
    EXPECT_EQ(buf[1], 0xFF);
    // One cooked and one raw read of sector 17 were patched, one call each.
    EXPECT_EQ(g_mod.patched, 2);

    iso_reset_mod_row();
    EXPECT_EQ(iso_track_count(cooked_), 1);
    EXPECT_EQ(iso_sector_count(cooked_), stock_);
}

TEST_F(DriveIo, ModAudioTracks)
{
    iso_set_mod_row(&k_fake_mod);
    g_mod.audio_tracks = 3;
    EXPECT_EQ(iso_cdda_track_count(raw_), 4);
    // The mod's audio plan answers before the image is consulted, so even a null disc reports four
    // tracks.
    EXPECT_EQ(iso_cdda_track_count(nullptr), 4);
    const int audio[] = {0, 0, 1, 1, 1, 0};
    for (int t = 0; t <= 5; t++) EXPECT_EQ(iso_cdda_track_is_audio(raw_, t), audio[t]) << t;
    EXPECT_EQ(iso_cdda_track_start_lba(raw_, 2), 1000u);
    EXPECT_EQ(iso_cdda_track_pregap_lba(raw_, 4), 1200u);
    EXPECT_EQ(iso_cdda_track_start_lba(raw_, 1), 0u);
    EXPECT_EQ(iso_cdda_sector_count(raw_), 1300u);
    // the plain track functions still describe the image
    EXPECT_EQ(iso_track_count(raw_), 1);

    std::vector<uint8_t> buf(2352), want(2352);
    ASSERT_EQ(iso_read_cdda_sector(raw_, 1050, buf.data(), 2352), 1);
    EXPECT_EQ(buf, std::vector<uint8_t>(2352, 0xCD));
    // Sector 1111 maps to 1111 - 1100 + 5 = 16, so the result must equal raw sector 16 of the
    // image.
    ASSERT_EQ(iso_read_cdda_sector(raw_, 1111, buf.data(), 2352), 1);
    ASSERT_EQ(iso_read_raw_sector(raw_, 16, want.data(), 2352), 1);
    EXPECT_EQ(buf, want);
    // While the mod supplies audio tracks, an audio read its plan does not cover fails instead of
    // falling back to the image, although sector 16 is readable there.
    EXPECT_EQ(iso_read_cdda_sector(raw_, 16, buf.data(), 2352), 0);
    EXPECT_EQ(iso_read_cdda_sector(raw_, 1050, buf.data(), 2351), 0);
    // a mod track mapped onto a 2048-byte image has no raw sectors to give
    EXPECT_EQ(iso_read_cdda_sector(cooked_, 1111, buf.data(), 2352), 0);
}

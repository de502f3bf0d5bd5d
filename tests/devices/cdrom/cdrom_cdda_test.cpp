// CD audio on the cycle clock: Play feeds one Red Book sector per 75th of a
// second into the sound processor's CD input, the position reports with
// interrupt 1, Pause and SeekL, GetlocP while playing, the ends of tracks
// (on into the next one, auto-pause, the lead-out), mute and the volume
// matrix, and the catch-up after a stalled service step.
#include <algorithm>

#include "cdrom_test_support.h"
#include "devices/disc/disc_test_images.h"

namespace {

using namespace cdtest;
using Bytes = std::vector<uint8_t>;
using Pcm = std::vector<int16_t>;

constexpr uint64_t kSector = 451584;
// CD audio is not among the drive's deadlines: it plays at the next service
// step, which the clock plans at most this far ahead.
constexpr uint64_t kServiceSlack = 16384 + 1;

struct CdromCdda : DriveTest {
    psxtest::TempDir dir{"cdrom_cdda"};
    Bytes audio; // the audio file: LBA 200 (track 2's pregap) onwards

    void SetUp() override
    {
        boot(write_audio_cue(dir, 200));
        audio = disctest::audio_sectors(700, 3);
    }
    Pcm sector_pcm(uint32_t lba) const
    {
        Pcm p(588 * 2);
        const uint8_t* b = audio.data() + (size_t)(lba - 200) * 2352;
        for (size_t i = 0; i < p.size(); i++) p[i] = (int16_t)(uint16_t)(b[2 * i] | b[2 * i + 1] << 8);
        return p;
    }
    static uint16_t left_peak(const Pcm& p)
    {
        int32_t m = 0;
        for (size_t i = 0; i < p.size(); i += 2) m = std::max(m, std::abs((int32_t)p[i]));
        return (uint16_t)std::min(m, 0x7FFF);
    }
    // Play (its first response acknowledged); returns the cycle it was written at.
    uint64_t play(std::initializer_list<uint8_t> params = {})
    {
        command(0x03, params);
        const uint64_t t0 = now();
        EXPECT_EQ(next_answer().bytes, Bytes{0x82});
        return t0;
    }
    // Runs past the k-th sector after t0 and returns what it fed in.
    Pcm sector_after(uint64_t t0, int k)
    {
        const uint64_t at = t0 + kSector * (uint64_t)(k + 1) + kServiceSlack;
        if (now() < at) run(at - now());
        return cd_input();
    }
};

TEST_F(CdromCdda, PlayFeedsSectorsAndReportsThePosition)
{
    exchange(0x0E, {0x04}); // reports on
    cd_input();
    const uint64_t t0 = play({0x02});
    for (int k = 0; k <= 10; k++) {
        const uint32_t lba = 350 + (uint32_t)k;
        SCOPED_TRACE(lba);
        const Pcm got = sector_after(t0, k);
        ASSERT_TRUE(got == sector_pcm(lba));
        const uint32_t a = lba + 150, f = a % 75;
        if (f % 10 != 0) {
            EXPECT_EQ(cdi::cd.irq_flag, 0u) << "reports only at every tenth frame";
            continue;
        }
        const uint16_t peak = left_peak(got);
        Bytes want{0x82, 0x02, 0x01};
        if ((f / 10) % 2) {
            const uint32_t rel = lba - 350; // relative time, 0x80 in the seconds byte
            want.insert(want.end(), {bcd(rel / 4500), (uint8_t)(bcd(rel % 4500 / 75) | 0x80), bcd(rel % 75)});
        } else {
            want.insert(want.end(), {bcd(a / 4500), bcd(a % 4500 / 75), (uint8_t)((f / 10) << 4)});
        }
        want.insert(want.end(), {(uint8_t)peak, (uint8_t)(peak >> 8)});
        EXPECT_EQ(flag(), 1u);
        EXPECT_EQ(response(), want);
        ack();
    }
    EXPECT_EQ(cdi::cd.cdda_sectors_played, 11u);

    // while an interrupt stays pending no report is sent
    sector_after(t0, 19); // LBA 369: frame 69
    command(0x01);        // Getstat, left unacknowledged
    sector_after(t0, 20); // LBA 370: frame 70 would report
    EXPECT_EQ(flag(), 3u);
    EXPECT_EQ(response(), Bytes{0x82});
}

TEST_F(CdromCdda, PauseStopsAndSeekMovesPlayback)
{
    const uint64_t t0 = play({0x02});
    EXPECT_TRUE(sector_after(t0, 0) == sector_pcm(350));
    exchange(0x09); // Pause
    EXPECT_EQ(next_answer().irq, 2u);
    EXPECT_EQ(cdi::cd.cdda_playing, 0);
    run(3 * kSector);
    EXPECT_TRUE(cd_input().empty()) << "nothing plays after Pause";

    setloc(620);
    EXPECT_EQ(exchange(0x15).irq, 3u); // SeekL
    EXPECT_EQ(next_answer().irq, 2u);
    const uint64_t t1 = play();
    EXPECT_EQ(cdi::cd.cdda_track, 3);
    EXPECT_TRUE(sector_after(t1, 0) == sector_pcm(620));
    EXPECT_TRUE(sector_after(t1, 1) == sector_pcm(621));
    const Answer loc = exchange(0x11); // GetlocP: track 3, relative 00:00:22, absolute 00:10:22
    EXPECT_EQ(loc.bytes, (Bytes{0x03, 0x01, 0x00, 0x00, 0x22, 0x00, 0x10, 0x22}));
}

TEST_F(CdromCdda, EndsOfTracks)
{
    const struct {
        const char* name;
        uint8_t mode;
        uint32_t from;
        bool stops;
        int track_after;
    } cases[] = {
        {"last track into the lead-out", 0x00, 897, true, 0},
        {"auto-pause at the end of track 2", 0x02, 597, true, 0},
        {"on into track 3", 0x00, 597, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boot(write_audio_cue(dir, 200));
        exchange(0x0E, {c.mode});
        setloc(c.from);
        const uint64_t t0 = play();
        for (int k = 0; k < 2; k++) sector_after(t0, k);
        EXPECT_EQ(cdi::cd.irq_flag, 0u);
        EXPECT_TRUE(sector_after(t0, 2) == sector_pcm(c.from + 2));
        if (c.stops) {
            EXPECT_EQ(flag(), 4u);
            EXPECT_EQ(response(), Bytes{0x02}) << "the playing bit is already cleared";
            EXPECT_EQ(cdi::cd.cdda_playing, 0);
            ack();
            EXPECT_TRUE(sector_after(t0, 3).empty());
        } else {
            EXPECT_EQ(cdi::cd.irq_flag, 0u);
            EXPECT_EQ(cdi::cd.cdda_track, c.track_after);
            EXPECT_TRUE(sector_after(t0, 3) == sector_pcm(c.from + 3));
        }
    }
}

TEST_F(CdromCdda, EndReportWaitsForThePendingInterrupt)
{
    setloc(898);
    const uint64_t t0 = play();
    sector_after(t0, 0);
    command(0x01); // left unacknowledged over the end of the disc
    sector_after(t0, 1);
    EXPECT_EQ(cdi::cd.cdda_playing, 0);
    EXPECT_EQ(cdi::cd.cdda_data_end_pending, 1);
    EXPECT_EQ(flag(), 3u);
    response();
    ack();
    run(kServiceSlack);
    EXPECT_EQ(flag(), 4u) << "reported once the guest acknowledged";
}

TEST_F(CdromCdda, MuteAndVolumeMatrix)
{
    const struct {
        const char* name;
        bool muted;
        uint8_t vol[4]; // LL, LR, RL, RR
    } cases[] = {
        {"identity", false, {0x80, 0x00, 0x00, 0x80}},
        {"swapped and halved", false, {0x00, 0x40, 0x40, 0x00}},
        {"both to both, loud", false, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"muted", true, {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boot(write_audio_cue(dir, 200));
        set_reg(0, 2);
        set_reg(2, c.vol[0]);
        set_reg(3, c.vol[1]);
        set_reg(0, 3);
        set_reg(2, c.vol[2]);
        set_reg(1, c.vol[3]);
        set_reg(3, 0x20);
        if (c.muted) exchange(0x0B);
        const uint64_t t0 = play({0x02});
        const Pcm got = sector_after(t0, 0);
        Pcm want = sector_pcm(350);
        for (size_t i = 0; i < want.size(); i += 2) {
            const int32_t l = want[i], r = want[i + 1];
            const int32_t wl = ((l * c.vol[0]) >> 7) + ((r * c.vol[2]) >> 7);
            const int32_t wr = ((r * c.vol[3]) >> 7) + ((l * c.vol[1]) >> 7);
            want[i] = c.muted ? 0 : (int16_t)std::clamp(wl, -32768, 32767);
            want[i + 1] = c.muted ? 0 : (int16_t)std::clamp(wr, -32768, 32767);
        }
        EXPECT_TRUE(got == want);
    }
    cdrom_init(nullptr);
    EXPECT_EQ(cdi::cd_decode_vol[0], 0xFFu) << "a drive reset keeps the matrix the guest committed";
}

TEST_F(CdromCdda, StalledServiceCatchesUpSixteenSectorsAtMost)
{
    play({0x02});
    cd_input();
    cdi::process_cdda_stream((int32_t)(40 * kSector));
    const Pcm got = cd_input();
    EXPECT_EQ(got.size(), 16u * 588 * 2);
    EXPECT_TRUE(Pcm(got.end() - 588 * 2, got.end()) == sector_pcm(365));
    EXPECT_EQ(cdi::cd.cdda_lba, 366);
    EXPECT_EQ(cdi::cd.cdda_delay, (int32_t)kSector) << "the backlog is dropped";
}

} // namespace

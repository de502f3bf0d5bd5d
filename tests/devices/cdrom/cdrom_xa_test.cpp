// XA-ADPCM through the read engine into the sound processor's CD input:
// hand-encoded audio sectors on a small Mode 2 disc, checked against PCM
// computed here from the documented decoding rules (sound units, filters,
// interleave, resampling to 44.1 kHz), the stream's history across sectors,
// the filter, mute, the volume matrix and the codings the drive refuses.
#include <algorithm>
#include <cstring>

#include "cdrom_test_support.h"
#include "devices/disc/disc_test_images.h"

namespace {

using namespace cdtest;
using Bytes = std::vector<uint8_t>;
using Pcm = std::vector<int16_t>;

constexpr uint8_t kAudio = 0x64;    // real-time, audio, Form 2
constexpr uint8_t kAudioEof = 0xE4; // ... and the end of the file
constexpr uint32_t kFirstXa = 200;  // the XA sectors sit behind the fixture's files

// Packs three flags into bit 0 (stereo), bit 2 (18.9 kHz) and bit 4 (8-bit samples): stereo at
// half rate with 4-bit samples gives 0x05. The two-bit rate and width fields can only come out as
// 0 or 1 here, so the reserved codings are passed as plain bytes by their test.
uint8_t coding_byte(bool stereo, bool half_rate, bool eight)
{
    return (uint8_t)((stereo ? 0x01 : 0) | (half_rate ? 0x04 : 0) | (eight ? 0x10 : 0));
}

// An audio sector: 18 sound groups of 128 bytes from raw byte 24. Every
// unit gets its own range and filter, the sample bytes a fixed pseudo-random
// pattern; `range` >= 0 forces one range on every unit.
Bytes xa_sector(uint32_t lba, uint8_t file, uint8_t channel, uint8_t submode, uint8_t coding, uint32_t seed,
                int range = -1)
{
    Bytes s(2352, 0);
    s[0] = 0;
    std::fill(s.begin() + 1, s.begin() + 11, 0xFF);
    // The header time counts from 150 sectors before LBA 0. For LBA 200, a is 350, which gives 0
    // minutes, 4 seconds and 50 frames, each stored as BCD, followed by mode 2.
    const uint32_t a = lba + 150;
    s[12] = bcd(a / 4500), s[13] = bcd(a / 75 % 60), s[14] = bcd(a % 75), s[15] = 2;
    const uint8_t sub[4] = {file, channel, submode, coding};
    std::copy(sub, sub + 4, s.begin() + 16);
    std::copy(sub, sub + 4, s.begin() + 20);
    uint32_t x = seed * 2654435761u + 1;
    // Takes bits 16 to 23 of the generator state, because the low bits of such a power-of-two
    // generator repeat after very few steps.
    auto next = [&x] { return x = x * 1103515245u + 12345u, (uint8_t)(x >> 16); };
    const bool eight = ((coding >> 4) & 3) == 1;
    for (int g = 0; g < 18; g++) {
        uint8_t* grp = s.data() + 24 + 128 * g;
        for (int u = 0; u < 8; u++) {
            // quiet ranges mostly, a loud one now and then to reach the clamp
            const int r = range >= 0 ? range : (eight ? 2 + next() % 7 : 3 + next() % 10);
            // The low nibble holds the range and bits 4 and 5 the filter. Ranges run from 2 to 8
            // for 8-bit units and from 3 to 12 for 4-bit ones, so a random unit does not go past
            // the largest shift.
            grp[4 + u] = (uint8_t)(r | (next() % 4) << 4);
        }
        std::copy(grp + 4, grp + 8, grp);       // the copies the console keeps
        std::copy(grp + 8, grp + 12, grp + 12);
        // The remaining 112 bytes are 28 words of 4 bytes. Each word carries one sample of every
        // unit, as a byte for 8-bit coding and as a nibble for 4-bit.
        for (int i = 16; i < 128; i++) grp[i] = next();
    }
    return s;
}

// ---- the documented decoder
struct History {
    // Index 0 is the newest decoded sample and index 1 the one before it. Zeroes stand for a new
    // stream, so a test declares a fresh History wherever the drive is expected to start over.
    int32_t l[2] = {}, r[2] = {};
};

int16_t predict(int32_t t, int shift, int filter, int32_t* h)
{
    static const int32_t k0[4] = {0, 60, 115, 98}, k1[4] = {0, 0, -52, -55};
    // Weights are in 64ths and the 32 rounds before the shift. With t = 7, shift 4, filter 2 and
    // history 1000, 500 the sum is 112 + ((115000 - 26000 + 32) >> 6) = 112 + 1391 = 1503. The
    // multiplication keeps a negative t from being shifted left.
    int32_t s = t * (1 << shift) + ((h[0] * k0[filter] + h[1] * k1[filter] + 32) >> 6);
    s = std::clamp(s, -32768, 32767);
    h[1] = h[0];
    // The clamped value goes into the history, not the raw sum, so one overflow also shapes the
    // samples predicted after it.
    h[0] = s;
    return (int16_t)s;
}

// Returns interleaved L, R pairs for mono too, so the later steps need no mono case. The units
// must be decoded in playing order, since each one predicts from the last samples of the unit
// before it on the same channel.
Pcm ref_decode(const Bytes& raw, uint8_t coding, History& h)
{
    const bool stereo = coding & 1, eight = ((coding >> 4) & 3) == 1;
    const int units = eight ? 4 : 8;
    Pcm out;
    for (int g = 0; g < 18; g++) {
        const uint8_t* grp = raw.data() + 24 + 128 * g;
        auto raw_sample = [&](int u, int j) -> int32_t {
            if (eight) return (int8_t)grp[16 + 4 * j + u];
            // Units 2n and 2n + 1 share byte n of the word, the even one in the low nibble.
            // Nibbles 8 to 15 stand for -8 to -1.
            const int nib = (grp[16 + 4 * j + u / 2] >> (4 * (u % 2))) & 15;
            return nib >= 8 ? nib - 16 : nib;
        };
        auto shift = [&](int u) {
            // A larger range means a quieter unit: with 4-bit samples range 3 shifts by 9 and
            // range 12 by 0. Ranges above the top value also shift by 0, which keeps the shift
            // from going negative.
            const int r = grp[4 + u] & 15, top = eight ? 8 : 12;
            return r <= top ? top - r : 0;
        };
        auto filter = [&](int u) { return (grp[4 + u] >> 4) & 3; };
        if (stereo) {
            for (int p = 0; p < units; p += 2)
                for (int j = 0; j < 28; j++) {
                    out.push_back(predict(raw_sample(p, j), shift(p), filter(p), h.l));
                    out.push_back(predict(raw_sample(p + 1, j), shift(p + 1), filter(p + 1), h.r));
                }
        } else {
            for (int u = 0; u < units; u++)
                for (int j = 0; j < 28; j++) {
                    const int16_t s = predict(raw_sample(u, j), shift(u), filter(u), h.l);
                    out.push_back(s);
                    out.push_back(s);
                }
        }
    }
    // Mono advances only the left history. Copying it to the right lets a following stereo sector
    // predict both channels from the same past.
    if (!stereo) std::copy(h.l, h.l + 2, h.r);
    return out;
}

// Linear interpolation in whole numbers, where f is the position between input frames j and j + 1
// in 44100ths. At 37800 a sector of 2016 frames gives exactly 2352 and f ends at 0, so each sector
// can be resampled by itself.
Pcm ref_resample(const Pcm& in, int rate)
{
    const int n = (int)in.size() / 2;
    Pcm out;
    int j = 0, f = 0;
    while (j < n && out.size() < 2 * 9408u) {
        // The last input frame has no successor, so it is interpolated against itself and simply
        // held.
        const int j1 = std::min(j + 1, n - 1);
        for (int c = 0; c < 2; c++)
            out.push_back((int16_t)(in[2 * j + c] + (int64_t)(in[2 * j1 + c] - in[2 * j + c]) * f / 44100));
        f += rate;
        if (f >= 44100) f -= 44100, j++;
    }
    return out;
}

Pcm ref_sector(const Bytes& raw, History& h)
{
    const uint8_t coding = raw[19];
    return ref_resample(ref_decode(raw, coding, h), (coding & 0x04) ? 18900 : 37800);
}

struct CdromXa : DriveTest {
    psxtest::TempDir dir{"cdrom_xa"};
    Bytes image;

    void SetUp() override
    {
        Bytes cooked(disctest::fixture_iso());
        // Pads the disc to 240 sectors, which leaves LBAs 200 to 239 for XA sectors. put() does
        // not check its range, so a test has to stay within them.
        cooked.resize((size_t)(kFirstXa + 40) * 2048, 0);
        image = disctest::to_raw(cooked, 2);
    }
    void put(uint32_t lba, const Bytes& sector) { std::copy(sector.begin(), sector.end(), image.begin() + lba * 2352); }
    // Mounts the image, sets mode and filter and starts ReadS at kFirstXa;
    // returns what reached the CD input, one entry per sector.
    std::vector<Pcm> play(uint8_t mode, int sectors, uint8_t file = 1, uint8_t channel = 0)
    {
        // The cue sheet is written from the image at this moment, so all put() calls must come
        // before play(). Booting again also gives each call a drive without a stream or history
        // from the previous one.
        boot(write_mode2_cue(dir, image));
        exchange(0x0E, {mode});
        exchange(0x0D, {file, channel});
        setloc(kFirstXa);
        exchange(0x1B);
        // Bit 7 of the mode is double speed, which halves the sector period. The first sector is
        // allowed two periods; for two sectors at double speed the run is 451584 + 225792 + 112896
        // = 790272 cycles, half a period short of a third sector.
        const uint64_t first = (mode & 0x80) ? 451584 : 903168, period = (mode & 0x80) ? 225792 : 451584;
        // A collecting step is 4096 cycles, far shorter than a sector period, so two sectors
        // cannot fall into one entry.
        return collect_cd_input(first + (uint64_t)(sectors - 1) * period + period / 2);
    }
};

TEST_F(CdromXa, EveryCodingDecodesToTheDocumentedPcm)
{
    const struct {
        const char* name;
        bool stereo, half_rate, eight;
        // Stereo frames at 44.1 kHz per sector. For 4-bit stereo at 37.8 kHz, 18 groups of 8 units
        // of 28 samples make 4032 samples or 2016 frames, and 2016 * 44100 / 37800 = 2352.
        size_t frames;
    } cases[] = {
        {"4-bit stereo 37.8 kHz", true, false, false, 2352},  {"4-bit stereo 18.9 kHz", true, true, false, 4704},
        {"4-bit mono 37.8 kHz", false, false, false, 4704},   {"4-bit mono 18.9 kHz", false, true, false, 9408},
        {"8-bit stereo 37.8 kHz", true, false, true, 1176},   {"8-bit stereo 18.9 kHz", true, true, true, 2352},
        {"8-bit mono 37.8 kHz", false, false, true, 2352},    {"8-bit mono 18.9 kHz", false, true, true, 4704},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint8_t coding = coding_byte(c.stereo, c.half_rate, c.eight);
        const Bytes s0 = xa_sector(kFirstXa, 1, 0, kAudio, coding, 11);
        const Bytes s1 = xa_sector(kFirstXa + 1, 1, 0, kAudio, coding, 12);
        put(kFirstXa, s0);
        put(kFirstXa + 1, s1);
        const std::vector<Pcm> got = play(0xC8, 2);
        ASSERT_EQ(got.size(), 2u);
        History h;
        const Pcm want0 = ref_sector(s0, h);
        const Pcm want1 = ref_sector(s1, h); // the second sector goes on from the first one's history
        // The length is checked against the table rather than the reference, so a wrong length
        // shared by the drive and ref_sector would still show.
        EXPECT_EQ(got[0].size(), 2 * c.frames);
        EXPECT_TRUE(got[0] == want0) << "first sector";
        EXPECT_TRUE(got[1] == want1) << "second sector, same stream";
        EXPECT_EQ(cdrom_xa_stream_active(), 1);
        EXPECT_EQ(cdi::cd.irq_flag, 0u) << "audio sectors are not announced to the guest";
    }
}

TEST_F(CdromXa, HandComputedSamples)
{
    // Unit 0 (left) and unit 1 (right) of every group: nibbles 7 and -8.
    Bytes s = xa_sector(kFirstXa, 1, 0, kAudio, coding_byte(true, false, false), 3);
    for (int g = 0; g < 18; g++) {
        uint8_t* grp = s.data() + 24 + 128 * g;
        grp[4] = 0x00;  // unit 0: range 0, filter 0
        grp[5] = 0x1D;  // unit 1: range 13 (the nibble itself), filter 1
        // The first byte of each word holds units 0 and 1: the low nibble 7 goes left, the high
        // nibble 8 means -8 and goes right. The other six units stay random, so only the start of
        // the sector is checked by hand.
        for (int j = 0; j < 28; j++) grp[16 + 4 * j] = 0x87;
    }
    put(kFirstXa, s);
    const std::vector<Pcm> got = play(0xC8, 1);
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].size(), 2u * 2352);
    EXPECT_EQ(got[0][0], 7 << 12) << "left: the nibble shifted by 12 - range";
    EXPECT_EQ(got[0][1], -8) << "right, range 13: the nibble unshifted, nothing to predict yet";
    // Right sample 2: -8 + (-8 * 60 + 32) >> 6 = -8 - 7 = -15; resampling
    // puts output frame 1 at 37800/44100 of the way from input 0 to input 1.
    EXPECT_EQ(got[0][3], (int16_t)(-8 + (-15 - -8) * 37800 / 44100));
}

TEST_F(CdromXa, AnotherChannelRestartsTheHistoryAndTheFilterSkipsIt)
{
    const uint8_t coding = coding_byte(true, false, false);
    const Bytes a0 = xa_sector(kFirstXa, 1, 0, kAudio, coding, 21);
    const Bytes b = xa_sector(kFirstXa + 1, 1, 5, kAudio, coding, 22);
    const Bytes a1 = xa_sector(kFirstXa + 2, 1, 0, kAudio, coding, 23);
    put(kFirstXa, a0);
    put(kFirstXa + 1, b);
    put(kFirstXa + 2, a1);

    std::vector<Pcm> got = play(0xC0, 3); // filter off: every channel plays
    ASSERT_EQ(got.size(), 3u);
    History h0, h1, h2;
    EXPECT_TRUE(got[0] == ref_sector(a0, h0));
    EXPECT_TRUE(got[1] == ref_sector(b, h1)) << "channel 5 starts from silence";
    EXPECT_TRUE(got[2] == ref_sector(a1, h2)) << "back on channel 0: a new stream again";
    EXPECT_EQ(cdi::cd.xa_stream_channel, 0u);

    got = play(0xC8, 3, 1, 0); // filter on channel 0: channel 5 is skipped, neither played nor delivered
    ASSERT_EQ(got.size(), 2u);
    History h;
    EXPECT_TRUE(got[0] == ref_sector(a0, h));
    EXPECT_TRUE(got[1] == ref_sector(a1, h)) << "the history runs on across the skipped sector";
    EXPECT_EQ(cdi::cd.irq_flag, 0u);
    // Sector 202 counts as delivered although it raised no interrupt, so the delivered position
    // follows played audio as well as data.
    EXPECT_EQ(cdrom_get_delivered_lba(), (int32_t)kFirstXa + 2);
}

TEST_F(CdromXa, MutedAudioIsTakenAsAudioAndSentAsSilence)
{
    const uint8_t coding = coding_byte(false, false, false);
    const Bytes s0 = xa_sector(kFirstXa, 1, 0, kAudio, coding, 31);
    const Bytes s1 = xa_sector(kFirstXa + 1, 1, 0, kAudio, coding, 32);
    put(kFirstXa, s0);
    put(kFirstXa + 1, s1);
    boot(write_mode2_cue(dir, image));
    exchange(0x0B); // Mute
    exchange(0x0E, {0xC0}); // XA on, filter off
    setloc(kFirstXa);
    exchange(0x1B);
    // Stops shortly after the first sector, leaving most of a 225792-cycle period to send Demute
    // before the second one is decoded. The next collection then runs past that second sector but
    // ends before a third.
    std::vector<Pcm> got = collect_cd_input(451584 + 1000);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], Pcm(2 * 4704, 0)) << "silence of the sector's length";
    EXPECT_EQ(cdi::cd.irq_flag, 0u) << "not handed to the guest as data";
    exchange(0x0C); // Demute
    got = collect_cd_input(225792);
    ASSERT_EQ(got.size(), 1u);
    History h;
    // Called only to move the history past the muted sector; its samples are dropped.
    ref_sector(s0, h);
    EXPECT_TRUE(got[0] == ref_sector(s1, h)) << "decoding went on while muted";
}

TEST_F(CdromXa, VolumeMatrixAppliesOnlyOnceCommitted)
{
    const Bytes s = xa_sector(kFirstXa, 1, 0, kAudio, coding_byte(true, false, false), 41);
    put(kFirstXa, s);
    boot(write_mode2_cue(dir, image));
    // LL 0x40, LR 0xFF, RL 0x20, RR 0x00
    set_reg(0, 2);
    set_reg(2, 0x40);
    set_reg(3, 0xFF);
    set_reg(0, 3);
    set_reg(1, 0x00);
    set_reg(2, 0x20);
    // 0x80 is unity gain, since the products are shifted right by 7. The four writes before this
    // must leave it in force until bit 5 is written to register 3 in bank 3.
    EXPECT_EQ(cdi::cd_decode_vol[0], 0x80u) << "staged, not in force yet";
    set_reg(3, 0x20);
    exchange(0x0E, {0xC0});
    setloc(kFirstXa);
    exchange(0x1B);
    const std::vector<Pcm> got = collect_cd_input(451584 + 1000);
    ASSERT_EQ(got.size(), 1u);
    History h;
    Pcm want = ref_sector(s, h);
    for (size_t i = 0; i < want.size(); i += 2) {
        // Both inputs are saved first, because the right output still needs the left sample after
        // want[i] has been overwritten.
        const int32_t l = want[i], r = want[i + 1];
        // Each product is shifted before the sum, which matters for small values: l = 1 and r = 3
        // give 0 + 0 = 0, while shifting the sum 64 + 96 would give 1.
        want[i] = (int16_t)std::clamp(((l * 0x40) >> 7) + ((r * 0x20) >> 7), -32768, 32767);
        want[i + 1] = (int16_t)std::clamp(((r * 0x00) >> 7) + ((l * 0xFF) >> 7), -32768, 32767);
    }
    EXPECT_TRUE(got[0] == want);
    EXPECT_TRUE(std::any_of(want.begin(), want.end(), [](int16_t v) { return v == 32767 || v == -32768; }))
        << "the fixture reaches the clamp";
}

TEST_F(CdromXa, ReservedCodingsAreNotPlayed)
{
    const struct {
        const char* name;
        uint8_t coding;
    } cases[] = {{"reserved rate", 0x08}, {"reserved sample width", 0x20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 0x08 puts 2 into the rate field and 0x20 puts 2 into the width field. xa_sector fills
        // both as 4-bit audio, so apart from the coding byte the sector looks like one that would
        // play.
        put(kFirstXa, xa_sector(kFirstXa, 1, 0, kAudio, c.coding, 51));
        EXPECT_TRUE(play(0xC0, 1).empty());
        EXPECT_EQ(cdrom_xa_stream_active(), 0);
        EXPECT_EQ(flag(), 1u) << "with the filter off it reaches the guest as data";
    }
}

TEST_F(CdromXa, EndOfTheSelectedFileReportsDataEnd)
{
    const uint8_t coding = coding_byte(true, false, false);
    put(kFirstXa, xa_sector(kFirstXa, 1, 0, kAudio, coding, 61));
    put(kFirstXa + 1, xa_sector(kFirstXa + 1, 1, 0, kAudioEof, coding, 62));
    // 0xCA is double speed, XA audio, the filter and auto-pause. The file and channel in both
    // sectors match the filter, which is what makes the end-of-file bit count for this stream.
    const std::vector<Pcm> got = play(0xCA, 2); // auto-pause on
    EXPECT_EQ(got.size(), 2u) << "the last sector still plays";
    EXPECT_EQ(flag(), 4u);
    EXPECT_EQ(cdi::cd.reading, 0) << "auto-pause stopped the read";
}

} // namespace

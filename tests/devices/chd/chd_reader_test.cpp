// CHD images read back exactly: chdman's images of a made-up four-track disc
// in each codec it writes, and hand-made zstd images; truncated and damaged
// images fail with a reason and leave good hunks readable.
#include <string.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "devices/chd/chd_cd.h"
#include "devices/chd/chd_fixture.h"
#include "devices/chd/chd_internal.h"
#include "support/temp_dir.h"

namespace {

using namespace chdtest;
using PS1::CHDTrackMode;

// Tests the CHD reader from the outside: whole images go in, and the sectors and subcode that come
// out are compared byte for byte with the source. ChdmanImages writes cue and bin files once per
// suite and has chdman convert them; ZstdImage builds a four-hunk image in memory and keeps the
// expected sectors beside it. The damage tests alter such an image before OpenChd opens it.
// Reading goes through chd_cd_read_toc for the layout and chd_cd_read_frame for sectors, or
// chd_read for whole hunks.
constexpr uint32_t kFrame = 2448;

Bytes concat(const std::vector<Bytes>& parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes swap16(Bytes b)
{
    for (size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
    return b;
}

// Opens in the constructor and closes in the destructor. A failed open is kept in err and text
// instead of stopping the test, since many tests expect one.
struct OpenChd {
    chd_file* chd = nullptr;
    chd_error err = CHDERR_NONE;
    char text[256] = "";
    explicit OpenChd(const std::string& path) { err = chd_open(path.c_str(), CHD_OPEN_READ, nullptr, &chd, text, sizeof text); }
    explicit OpenChd(const Bytes& data) { err = chd_open_memory(data.data(), data.size(), &chd, text, sizeof text); }
    ~OpenChd() { chd_close(chd); }
};

// What an image reader does with the table: stored frames from the CHD,
// every other LBA of the layout as zeros.
bool read_lba(chd_file* chd, const ChdCdToc& toc, uint32_t lba, uint8_t* sector, uint8_t* subcode, std::string* why)
{
    for (int i = 0; i < toc.count; ++i) {
        const ChdCdTrack& t = toc.tracks[i];
        // Only frames held in the CHD match. With the four-track disc below, LBA 205 lies in the
        // postgap of track 2 (200 to 209) and falls through to the zeros, while LBA 636 is CHD
        // frame 556 + 0.
        if (lba >= t.data_lba && lba < t.data_lba + t.frames) {
            char err[256] = "";
            const int flags = (t.mode == CHDTrackMode::AUDIO ? CHD_FRAME_AUDIO : 0) | CHD_FRAME_ECC;
            bool ok = chd_cd_read_frame(chd, t.chd_frame + (lba - t.data_lba), flags, sector, subcode, err, sizeof err);
            if (!ok) *why = err;
            return ok;
        }
    }
    memset(sector, 0, 2352);
    memset(subcode, 0, 96);
    return lba < toc.total_lbas;
}

// ---------------------------------------------------------------------------
// The source disc: one file per track, as dumping tools write them.
//   1 MODE1/2352  123 sectors: 100 with good ECC, 10 with a broken parity
//                 byte (kept whole by chdman), 13 of zeros
//   2 MODE2/2352   77 Form 1 sectors, then a 10-sector postgap
//   3 AUDIO       150-frame pregap in the file (INDEX 00), 201 frames
//   4 AUDIO        75-frame pregap not in the file (PREGAP), 50 frames
class ChdmanImages : public ::testing::TestWithParam<const char*> {
protected:
    // googletest runs this once per suite. The TEST_P and the TEST_F tests of this class form
    // different suites, Codecs/ChdmanImages and ChdmanImages, so it can run twice in one process
    // and has to rebuild what TearDownTestSuite removed.
    static void SetUpTestSuite()
    {
        dir_ = new psxtest::TempDir("chd");
        std::vector<Bytes> t1, t2, t3, t4;
        for (uint32_t i = 0; i < 123; ++i) {
            Bytes s = i < 110 ? mode1_sector(i, i) : Bytes(2352, 0);
            // Byte 2100 lies in the P parity, which begins at 2076, so the user data stays good
            // and only the ECC check fails. The reader must return this wrong byte unchanged.
            if (i >= 100 && i < 110) s[2100] ^= 0x5A;
            t1.push_back(s);
        }
        for (uint32_t i = 0; i < 77; ++i) t2.push_back(mode2_form1_sector(123 + i, 1000 + i));
        for (uint32_t i = 0; i < 351; ++i) t3.push_back(i < 150 ? Bytes(2352, 0) : audio_frame(i));
        for (uint32_t i = 0; i < 50; ++i) t4.push_back(audio_frame(1000 + i));
        files_[0] = concat(t1);
        files_[1] = concat(t2);
        files_[2] = concat(t3);
        files_[3] = concat(t4);
        for (int i = 0; i < 4; ++i) write_file(dir_->str("track0" + std::to_string(i + 1) + ".bin"), files_[i]);
        // Cue times are minutes:seconds:frames at 75 frames a second: 00:02:00 is 150 frames,
        // 00:01:00 is 75 and 00:00:10 is 10.
        const std::string cue =
            "FILE \"track01.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
            "FILE \"track02.bin\" BINARY\n  TRACK 02 MODE2/2352\n    INDEX 01 00:00:00\n    POSTGAP 00:00:10\n"
            "FILE \"track03.bin\" BINARY\n  TRACK 03 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n"
            "FILE \"track04.bin\" BINARY\n  TRACK 04 AUDIO\n    PREGAP 00:01:00\n    INDEX 01 00:00:00\n";
        write_file(dir_->str("disc.cue"), Bytes(cue.begin(), cue.end()));
        // The disc as a cue/bin reader lays it out: gaps not in a file are zeros.
        expected_ = concat({files_[0], files_[1], Bytes(10 * 2352, 0), files_[2], Bytes(75 * 2352, 0), files_[3]});
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }

    // Makes the image with one codec, or with chdman's default set when `codec` is empty. Several
    // tests ask for the same codec and so for the same file name; -f lets chdman overwrite it.
    std::string make(const std::string& codec)
    {
        const std::string out = dir_->str("disc_" + (codec.empty() ? std::string("default") : codec) + ".chd");
        std::vector<std::string> args = {"createcd", "-f", "-i", dir_->str("disc.cue"), "-o", out};
        if (!codec.empty()) args.insert(args.end(), {"-c", codec});
        std::string why;
        EXPECT_TRUE(run_chdman(args, dir_->str("chdman.log"), &why)) << why;
        return out;
    }

    // Static, because googletest makes a new fixture object for each test while the source disc is
    // shared by the suite.
    static psxtest::TempDir* dir_;
    static Bytes files_[4];
    static Bytes expected_;
};

psxtest::TempDir* ChdmanImages::dir_ = nullptr;
Bytes ChdmanImages::files_[4];
Bytes ChdmanImages::expected_;

TEST_P(ChdmanImages, ReadSectorForSectorAsTheCueSheet)
{
    const std::string codec = GetParam();
    OpenChd c(make(codec));
    ASSERT_EQ(c.err, CHDERR_NONE) << c.text;
    const chd_header* h = chd_get_header(c.chd);
    const uint32_t want0 = codec == "none" ? 0u
                           : codec == "cdzl" ? CHD_CODEC_CD_ZLIB
                           : codec == "cdfl" ? CHD_CODEC_CD_FLAC
                                             : CHD_CODEC_CD_LZMA;
    EXPECT_EQ(h->compression[0], want0);
    EXPECT_EQ(h->hunkbytes, 8 * kFrame);

    ChdCdToc toc;
    char err[256] = "";
    ASSERT_TRUE(chd_cd_read_toc(c.chd, &toc, err, sizeof err)) << err;
    // CHD frames are padded, LBAs are not: track 2 starts at frame 124 (123 rounded up), track 3
    // at 204 (124 + 77 = 201), track 4 at 556 (204 + 351 = 555). In LBAs track 3 begins at 123 +
    // 77 + 10 = 210 with its stored pregap, so its INDEX 01 is at 360; the pregap of track 4
    // begins at 561 and its data at 561 + 75 = 636.
    struct Want {
        CHDTrackMode mode;
        uint32_t frames, pregap;
        bool stored;
        uint32_t postgap;
        uint64_t chd_frame;
        uint32_t pregap_lba, start_lba, data_lba;
    };
    // Each track's frames start on a multiple of four CHD frames.
    const Want want[] = {
        {CHDTrackMode::MODE1_RAW, 123, 0, false, 0, 0, 0, 0, 0},
        {CHDTrackMode::MODE2_RAW, 77, 0, false, 10, 124, 123, 123, 123},
        {CHDTrackMode::AUDIO, 351, 150, true, 0, 204, 210, 360, 210},
        {CHDTrackMode::AUDIO, 50, 75, false, 0, 556, 561, 636, 636},
    };
    ASSERT_EQ(toc.count, 4);
    for (int i = 0; i < 4; ++i) {
        const ChdCdTrack& t = toc.tracks[i];
        SCOPED_TRACE("track " + std::to_string(i + 1));
        EXPECT_EQ(t.number, i + 1);
        EXPECT_EQ(t.mode, want[i].mode);
        EXPECT_EQ(t.frames, want[i].frames);
        EXPECT_EQ(t.pregap, want[i].pregap);
        EXPECT_EQ(t.pregap_stored, want[i].stored);
        EXPECT_EQ(t.postgap, want[i].postgap);
        EXPECT_EQ(t.chd_frame, want[i].chd_frame);
        EXPECT_EQ(t.pregap_lba, want[i].pregap_lba);
        EXPECT_EQ(t.start_lba, want[i].start_lba);
        EXPECT_EQ(t.data_lba, want[i].data_lba);
    }
    // 123 + 77 + 10 + 351 + 75 + 50 = 686 sectors. The check has to come before the loop, which
    // uses each LBA as an index into expected_.
    ASSERT_EQ(toc.total_lbas, expected_.size() / 2352);

    uint8_t sector[2352], subcode[96];
    const uint8_t zero_sub[96] = {};
    for (uint32_t lba = 0; lba < toc.total_lbas; ++lba) {
        std::string why;
        ASSERT_TRUE(read_lba(c.chd, toc, lba, sector, subcode, &why)) << "LBA " << lba << ": " << why;
        ASSERT_EQ(memcmp(sector, &expected_[size_t(lba) * 2352], 2352), 0) << "LBA " << lba;
        ASSERT_EQ(memcmp(subcode, zero_sub, 96), 0) << "LBA " << lba;
    }
}

// chdman strips sync and ECC only from sectors whose ECC its own check
// accepts, so set bits also show that our parity matches its check; the
// round trip shows the stripped sectors come back whole.
TEST_F(ChdmanImages, StripsEccThatReadsBackRebuilt)
{
    for (const char* codec : {"cdlz", "cdzl"}) {
        SCOPED_TRACE(codec);
        OpenChd c(make(codec));
        ASSERT_EQ(c.err, CHDERR_NONE) << c.text;
        // Follows a hunk's map entry to its compressed data: byte 0 is the compression type, the
        // six bytes from 4 on the file offset. The data begins with the bitmap of stripped frames,
        // bit f for frame f, which is a single byte for 8 frames. The type check comes first
        // because a stored hunk has no bitmap.
        auto bitmap = [&](uint32_t hunk) {
            const uint8_t* e = &c.chd->map[size_t(hunk) * CHD_MAP_ENTRY_BYTES];
            EXPECT_EQ(e[0], CHD_COMP_TYPE0) << "hunk " << hunk;
            uint8_t b = 0;
            EXPECT_TRUE(chd_source_read(c.chd, chd_be48(e + 4), &b, 1));
            return b;
        };
        // Hunk h holds CHD frames 8h to 8h + 7: hunk 12 is frames 96 to 103, and hunk 16, frames
        // 128 to 135, lies wholly in track 2, which starts at frame 124.
        EXPECT_EQ(bitmap(0), 0xFF) << "Mode 1 sectors";
        EXPECT_EQ(bitmap(12), 0x0F) << "frames 96-99 good, 100-103 with a broken parity byte";
        EXPECT_EQ(bitmap(16), 0xFF) << "Mode 2 Form 1 sectors";
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, ChdmanImages, ::testing::Values("cdlz", "cdzl", "cdfl", "none", ""),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(*info.param ? info.param : "default");
                         });

TEST_F(ChdmanImages, TruncatedImageIsRefusedWithAReason)
{
    const Bytes whole = read_file(make("cdlz"));
    // Also stops on an empty read, for which whole.size() - 1 below would wrap around.
    ASSERT_GT(whole.size(), 1000u);
    // 123 and 124 are one byte less than the header and the header alone. Losing a single byte at
    // the end must already fail the open here, unlike in the hand-made images, where the hunks
    // come last and a cut shows only when the hunk is read.
    for (size_t size : {size_t(0), size_t(8), size_t(64), size_t(123), size_t(124), size_t(1000), whole.size() / 2,
                        whole.size() - 1}) {
        Bytes cut(whole.begin(), whole.begin() + long(size));
        OpenChd c(cut);
        EXPECT_NE(c.err, CHDERR_NONE) << size;
        EXPECT_GT(strlen(c.text), 10u) << size;
    }
}

// ---------------------------------------------------------------------------
// Hand-made images: zstd hunks (which chdman cannot write), a stored hunk, a
// copy; hunks of 8 frames (2-byte length field) and of 27 (3 bytes, 64 KiB+).

Bytes frame_of(const Bytes& sector, uint32_t n)
{
    Bytes f = sector;
    for (uint32_t i = 0; i < 96; ++i) f.push_back(uint8_t(n * 7 + i));  // subcode that shows misplacement
    return f;
}

// Four hunks: 0 compressed with Mode 1 and Mode 2 frames mixed, 1 stored, 2 a copy of 0, 3
// compressed audio. The constructor fills every member, so a test that alters `image` has to call
// build_image again, while one that damages the file changes `built`.
struct ZstdImage {
    uint32_t per_hunk = 0;
    Bytes frames;  // the CHD's frames, audio big-endian as CHDs store it
    std::vector<Bytes> sectors;  // what reads must give, audio little-endian
    Image image;
    Built built;

    explicit ZstdImage(uint32_t fph) : per_hunk(fph)
    {
        image.codec0 = CHD_CODEC_CD_ZSTD;
        image.hunkbytes = fph * kFrame;
        const uint32_t track1 = 3 * fph;
        // Tracks start on a multiple of 4 frames. With 8 frames per hunk the audio starts at 24;
        // with 27 it starts at 84, and frames 81 to 83 are zero padding that belongs to no track.
        const uint32_t audio_start = (track1 + 3) & ~3u;
        for (uint32_t f = 0; f < 4 * fph; ++f) {
            Bytes s;
            if (f < fph) s = f % 2 ? mode2_form1_sector(f, f) : mode1_sector(f, f);
            else if (f < 2 * fph) s = mode2_form1_sector(f, f);
            else if (f < 3 * fph) s = sectors[f - 2 * fph];
            else if (f >= audio_start) s = audio_frame(f);
            else s = Bytes(2352, 0);
            sectors.push_back(s);
            Bytes stored = f >= audio_start ? swap16(s) : s;
            // The number within the hunk, not f: hunk 2 is written as a copy of hunk 0, so their
            // subcode must match as well as their sectors.
            Bytes fr = frame_of(stored, f % fph);
            frames.insert(frames.end(), fr.begin(), fr.end());
        }
        auto hunk_bytes = [&](uint32_t h) {
            return Bytes(frames.begin() + long(h * image.hunkbytes), frames.begin() + long((h + 1) * image.hunkbytes));
        };
        // Every frame of hunk 0 but frame 1 stripped of sync and ECC.
        image.hunks.push_back(cdzs_hunk(hunk_bytes(0), ((1u << fph) - 1) & ~2u));
        Hunk stored;
        stored.data = hunk_bytes(1);
        stored.crc = chd_crc16(stored.data.data(), stored.data.size());
        image.hunks.push_back(stored);
        Hunk copy;
        copy.kind = Hunk::Copy;
        copy.source = 0;
        image.hunks.push_back(copy);
        image.hunks.push_back(cdzs_hunk(hunk_bytes(3), 0));
        image.metadata = {{CDROM_TRACK_METADATA2_TAG, cht2(1, "MODE2_RAW", track1)},
                          {CDROM_TRACK_METADATA2_TAG, cht2(2, "AUDIO", 4 * fph - audio_start)}};
        built = build_image(image);
    }
};

class ZstdImages : public ::testing::TestWithParam<uint32_t> {};

TEST_P(ZstdImages, ReadBackExactly)
{
    ZstdImage z(GetParam());
    OpenChd c(z.built.file);
    ASSERT_EQ(c.err, CHDERR_NONE) << c.text;
    ChdCdToc toc;
    char err[256] = "";
    ASSERT_TRUE(chd_cd_read_toc(c.chd, &toc, err, sizeof err)) << err;
    ASSERT_EQ(toc.count, 2);
    EXPECT_EQ(toc.tracks[1].chd_frame, uint64_t((3 * z.per_hunk + 3) & ~3u));
    for (int t = 0; t < 2; ++t) {
        const ChdCdTrack& tr = toc.tracks[t];
        for (uint32_t i = 0; i < tr.frames; ++i) {
            const uint64_t f = tr.chd_frame + i;
            uint8_t sector[2352], subcode[96];
            const int flags = (tr.mode == CHDTrackMode::AUDIO ? CHD_FRAME_AUDIO : 0) | CHD_FRAME_ECC;
            ASSERT_TRUE(chd_cd_read_frame(c.chd, f, flags, sector, subcode, err, sizeof err))
                << "frame " << f << ": " << err;
            ASSERT_EQ(memcmp(sector, z.sectors[f].data(), 2352), 0) << "frame " << f;
            ASSERT_EQ(memcmp(subcode, &z.frames[f * kFrame + 2352], 96), 0) << "frame " << f;
        }
    }
    uint8_t sector[2352];
    // Four hunks make frame 4 * per_hunk the first one after the image. The null subcode pointer
    // means that only the sector is wanted.
    EXPECT_FALSE(chd_cd_read_frame(c.chd, 4 * z.per_hunk, 0, sector, nullptr, err, sizeof err));
    EXPECT_NE(strstr(err, "past the end"), nullptr) << err;
    std::vector<uint8_t> hunk(z.image.hunkbytes);
    EXPECT_EQ(chd_read(c.chd, 4, hunk.data(), err, sizeof err), CHDERR_HUNK_OUT_OF_RANGE);
}

INSTANTIATE_TEST_SUITE_P(HunkSizes, ZstdImages, ::testing::Values(8u, 27u));

// ---------------------------------------------------------------------------
// Damage: each case changes one thing of the 8-frame zstd image.

struct OpenDamage {
    const char* name;
    void (*damage)(Built& b);
    chd_error code;
    const char* says;
};

// The fixed numbers are places of big-endian header fields: 8 length, 12 version, 16 codec tags,
// 32 logical size, 40 map offset, 56 hunk size, 60 unit size, 110 inside the parent's hash. The
// map has its own 16-byte header, with the length first and the CRC at byte 10. For the size near
// 2^64, 2^64 - 256 plus 19584 - 1 wraps to 19327, which would come out as 0 hunks.
const OpenDamage kOpenDamage[] = {
    {"bad tag", [](Built& b) { b.file[0] = 'X'; }, CHDERR_INVALID_FILE, "MComprHD"},
    {"version 4", [](Built& b) { put_be_at(b.file, 12, 4, 4); }, CHDERR_UNSUPPORTED_VERSION, "version 4"},
    {"header length", [](Built& b) { put_be_at(b.file, 8, 120, 4); }, CHDERR_INVALID_FILE, "claims 120 bytes"},
    {"hunk size 0", [](Built& b) { put_be_at(b.file, 56, 0, 4); }, CHDERR_INVALID_FILE, "hunk size 0"},
    {"hunk size 2 GiB", [](Built& b) { put_be_at(b.file, 56, 0x7FFFF000u, 4); }, CHDERR_INVALID_FILE, "hunk size"},
    {"hunk size not frames", [](Built& b) { put_be_at(b.file, 56, 4096, 4); }, CHDERR_INVALID_FILE, "2448-byte frames"},
    {"logical size 2^60", [](Built& b) { put_be_at(b.file, 32, uint64_t(1) << 60, 8); }, CHDERR_INVALID_FILE, "hunks"},
    // rounding this up to whole hunks wraps a 64-bit sum
    {"logical size near 2^64", [](Built& b) { put_be_at(b.file, 32, ~uint64_t(0) - 0xFF, 8); }, CHDERR_INVALID_FILE, "hunks"},
    {"unit size 0", [](Built& b) { put_be_at(b.file, 60, 0, 4); }, CHDERR_INVALID_FILE, "unit size"},
    {"parent", [](Built& b) { b.file[110] = 1; }, CHDERR_REQUIRES_PARENT, "parent"},
    {"unknown codec", [](Built& b) { memcpy(&b.file[16], "xxxx", 4); }, CHDERR_NOT_SUPPORTED, "'xxxx'"},
    {"map offset", [](Built& b) { put_be_at(b.file, 40, b.file.size() + 5, 8); }, CHDERR_INVALID_FILE, "map offset"},
    {"map CRC", [](Built& b) { b.file[b.mapoffset + 10] ^= 1; }, CHDERR_INVALID_FILE, "CRC"},
    {"map entry", [](Built& b) { b.file[b.mapoffset + 16 + 9] ^= 0x40; }, CHDERR_INVALID_FILE, "map"},
    {"map length", [](Built& b) { put_be_at(b.file, b.mapoffset, 0x7FFFFFFF, 4); }, CHDERR_INVALID_FILE, "past the end"},
    {"map cut", [](Built& b) { b.file.resize(b.mapoffset + 20); }, CHDERR_INVALID_FILE, "map"},
};

TEST(ChdDamage, OpenRefusesWithAReason)
{
    for (const OpenDamage& d : kOpenDamage) {
        ZstdImage z(8);
        d.damage(z.built);
        OpenChd c(z.built.file);
        EXPECT_EQ(c.err, d.code) << d.name << ": " << c.text;
        EXPECT_NE(strstr(c.text, d.says), nullptr) << d.name << ": \"" << c.text << "\"";
        EXPECT_EQ(c.chd, nullptr) << d.name;
    }
}

TEST(ChdDamage, CopyOfALaterHunkIsRefused)
{
    ZstdImage z(8);
    // Hunk 2 would now copy hunk 3. Copies may point only to earlier hunks, which rules out loops
    // between them. The constructor has already built the file, so it is built again from the
    // changed description.
    z.image.hunks[2].source = 3;
    OpenChd c(build_image(z.image).file);
    EXPECT_EQ(c.err, CHDERR_INVALID_FILE);
    EXPECT_NE(strstr(c.text, "does not come before"), nullptr) << c.text;
}

TEST(ChdDamage, BadHunksFailAloneAndTheImageStaysUsable)
{
    struct Case {
        const char* name;
        void (*damage)(ZstdImage& z);
        // Damage to hunk 0 also lists hunk 2, its copy. The list must not be empty: bad[0] picks
        // the frames read at the end.
        std::vector<uint32_t> bad;  // hunks that must fail
        chd_error code;
        const char* says;
    };
    // Hunk 0 begins with its bitmap, then a 2-byte length field, then the zstd data. Clearing
    // bitmap bit 0 makes frame 0 count as complete though its sync and ECC were dropped, which the
    // CRC catches. 0xFF in the upper length byte claims at least 65280 bytes, more than a decoded
    // hunk of 19584. A failed copy names the hunk it copies, so "Hunk 0" fits hunk 2 as well.
    const Case cases[] = {
        {"zstd byte", [](ZstdImage& z) { z.built.file[z.built.first_hunk_offset + 40] ^= 0xFF; }, {0, 2},
         CHDERR_DECOMPRESSION_ERROR, "Hunk 0"},
        {"stored byte",
         [](ZstdImage& z) { z.built.file[z.built.first_hunk_offset + z.image.hunks[0].data.size() + 100] ^= 1; },
         {1}, CHDERR_DECOMPRESSION_ERROR, "CRC"},
        {"bitmap bit", [](ZstdImage& z) { z.built.file[z.built.first_hunk_offset] ^= 0x01; }, {0, 2},
         CHDERR_DECOMPRESSION_ERROR, "CRC"},
        {"length field", [](ZstdImage& z) { z.built.file[z.built.first_hunk_offset + 1] = 0xFF; }, {0, 2},
         CHDERR_DECOMPRESSION_ERROR, "claims"},
        {"cut in the last hunk", [](ZstdImage& z) { z.built.file.resize(z.built.file.size() - 10); }, {3},
         CHDERR_READ_ERROR, "past the end"},
    };
    for (const Case& k : cases) {
        ZstdImage z(8);
        k.damage(z);
        OpenChd c(z.built.file);
        ASSERT_EQ(c.err, CHDERR_NONE) << k.name << ": " << c.text;
        std::vector<uint8_t> hunk(z.image.hunkbytes);
        for (uint32_t h = 0; h < 4; ++h) {
            char err[256] = "";
            const bool bad = std::find(k.bad.begin(), k.bad.end(), h) != k.bad.end();
            chd_error e = chd_read(c.chd, h, hunk.data(), err, sizeof err);
            if (bad) {
                EXPECT_EQ(e, k.code) << k.name << " hunk " << h << ": " << err;
                EXPECT_NE(strstr(err, k.says), nullptr) << k.name << ": \"" << err << "\"";
            } else {
                EXPECT_EQ(e, CHDERR_NONE) << k.name << " hunk " << h << ": " << err;
                // chd_read gives the hunk with its stripped sync and ECC rebuilt, so it equals the
                // frames as they were before stripping.
                EXPECT_EQ(memcmp(hunk.data(), &z.frames[h * z.image.hunkbytes], hunk.size()), 0) << k.name << " " << h;
            }
        }
        // The frame cache forgets a failed hunk and serves good ones after it.
        char err[256];
        uint8_t sector[2352];
        // The good frame is number 1 or 9. Frame 9 is in the stored hunk, and frame 1 is the one
        // frame of hunk 0 that was not stripped, so the whole sector compares equal even with
        // flags 0, without CHD_FRAME_ECC.
        const uint32_t bad_frame = k.bad[0] * 8, good_frame = (k.bad[0] == 1 ? 0 : 1) * 8 + 1;
        EXPECT_FALSE(chd_cd_read_frame(c.chd, bad_frame, 0, sector, nullptr, err, sizeof err)) << k.name;
        EXPECT_TRUE(chd_cd_read_frame(c.chd, good_frame, 0, sector, nullptr, err, sizeof err)) << k.name << ": " << err;
        EXPECT_EQ(memcmp(sector, z.sectors[good_frame].data(), 2352), 0) << k.name;
    }
}

TEST(ChdOpen, MissingFileOrFolder)
{
    psxtest::TempDir dir("chd");
    // A non-null start value shows that chd_open itself clears the pointer on failure.
    chd_file* chd = reinterpret_cast<chd_file*>(1);
    char err[256] = "";
    EXPECT_EQ(chd_open(dir.str("absent.chd").c_str(), CHD_OPEN_READ, nullptr, &chd, err, sizeof err),
              CHDERR_FILE_NOT_FOUND);
    EXPECT_EQ(chd, nullptr);
    EXPECT_NE(strstr(err, "absent.chd"), nullptr) << err;
    EXPECT_EQ(chd_open(dir.str().c_str(), CHD_OPEN_READ, nullptr, &chd, err, sizeof err), CHDERR_FILE_NOT_FOUND);
}

// ---------------------------------------------------------------------------
// Metadata: "not found" is kept apart from a damaged chain.

TEST(ChdMetadata, NotFoundIsNotDamage)
{
    ZstdImage z(8);
    OpenChd c(z.built.file);
    ASSERT_EQ(c.err, CHDERR_NONE) << c.text;
    // Zeroed, and read with one byte less than its size, so the text is terminated whatever length
    // is copied.
    char text[256] = "";
    uint32_t len = 0, tag = 0;
    uint8_t flags = 0;
    ASSERT_EQ(chd_get_metadata(c.chd, CDROM_TRACK_METADATA2_TAG, 1, text, sizeof text - 1, &len, &tag, &flags),
              CHDERR_NONE);
    EXPECT_STREQ(text, cht2(2, "AUDIO", 8).c_str());
    EXPECT_EQ(len, strlen(text) + 1);
    EXPECT_EQ(tag, CDROM_TRACK_METADATA2_TAG);
    EXPECT_EQ(flags, 1);
    // A short buffer gets the start and the full length.
    char four[4];
    ASSERT_EQ(chd_get_metadata(c.chd, CDROM_TRACK_METADATA2_TAG, 0, four, 4, &len, nullptr, nullptr), CHDERR_NONE);
    EXPECT_EQ(memcmp(four, "TRAC", 4), 0);
    EXPECT_EQ(len, cht2(1, "MODE2_RAW", 24).size() + 1);
    EXPECT_EQ(chd_get_metadata(c.chd, CDROM_TRACK_METADATA2_TAG, 2, text, 255, &len, nullptr, nullptr),
              CHDERR_METADATA_NOT_FOUND);
    EXPECT_EQ(chd_get_metadata(c.chd, CDROM_TRACK_METADATA_TAG, 0, text, 255, &len, nullptr, nullptr),
              CHDERR_METADATA_NOT_FOUND);

    struct Case {
        const char* name;
        void (*damage)(Built& b);
        const char* says;
    };
    // Layout of an entry as used here: its length in 3 bytes from 5, the offset of the next entry
    // in 8 bytes from 8. The loop case points the first entry at itself; file size - 4 is a place
    // inside the file with no room for an entry header.
    const Case cases[] = {
        {"loop", [](Built& b) { put_be_at(b.file, b.metaoffset + 8, b.metaoffset, 8); }, "loops back"},
        {"next past the end", [](Built& b) { put_be_at(b.file, b.metaoffset + 8, b.file.size() - 4, 8); },
         "past the end"},
        {"length past the end", [](Built& b) { put_be_at(b.file, b.metaoffset + 5, 0xFFFFFF, 3); }, "claims"},
    };
    for (const Case& k : cases) {
        ZstdImage d(8);
        k.damage(d.built);
        OpenChd dc(d.built.file);
        ASSERT_EQ(dc.err, CHDERR_NONE) << k.name;
        char err[256] = "";
        // There is no sixth track entry, so the search has to walk the chain into the damage; with
        // a sound chain the same call would give CHDERR_METADATA_NOT_FOUND.
        EXPECT_EQ(chd_get_metadata(dc.chd, CDROM_TRACK_METADATA2_TAG, 5, text, 255, &len, nullptr, nullptr, err,
                                   sizeof err),
                  CHDERR_INVALID_METADATA)
            << k.name;
        EXPECT_NE(strstr(err, k.says), nullptr) << k.name << ": \"" << err << "\"";
        ChdCdToc toc;
        // Tracks found before the break must not be returned as if they were the complete disc.
        EXPECT_FALSE(chd_cd_read_toc(dc.chd, &toc, err, sizeof err)) << k.name;
    }
}

}  // namespace

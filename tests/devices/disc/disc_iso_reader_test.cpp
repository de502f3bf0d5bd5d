// Disc image reader: mounting single images and cue sheets, the LBA map of
// data spans and gaps, track queries, raw and user-data sector reads, and
// every refusal.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "devices/disc/disc_iso_reader.h"
#include "devices/disc/disc_test_images.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using disctest::fixture_iso;

namespace {

// A sparse file of `sectors` raw sectors; the first starts with the sync
// pattern so that a file with no declared size probes as raw.
void raw_file(const fs::path& p, uint64_t sectors)
{
    // The 12-byte sync of a raw sector: a zero, ten 0xFF and a zero.
    disctest::write_file(p, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00});
    // Growing the file fills it with zeros, so later sectors have no sync and the image has no
    // volume descriptor. Tests can ask for thousands of sectors without building them in memory.
    fs::resize_file(p, sectors * 2352);
}

// One run of consecutive disc sectors. segment is the index of the file in sheet order, or -1 for
// a gap that no file backs; file_sector counts from the start of that file and is 0 for gaps.
struct SpanWant {
    uint32_t start, count;
    int32_t segment;
    uint32_t file_sector;
};
// start is the disc address of INDEX 01 and pregap that of the track's first sector. The two are
// equal for a track without a pregap.
struct TrackWant {
    int32_t number;
    bool audio;
    uint32_t start, pregap;
};

// Checks the span list, the track list and the total, then asks the by-number queries for the same
// values. The fatal checks guard the indexing in the loops; they leave this helper only, so the
// calling test goes on after a failure here.
void expect_layout(const PS1::ISOReader& r, const std::vector<SpanWant>& spans,
                   const std::vector<TrackWant>& tracks, uint32_t total)
{
    ASSERT_EQ(r.Spans().size(), spans.size());
    for (size_t i = 0; i < spans.size(); i++) {
        const PS1::BinSpan& s = r.Spans()[i];
        EXPECT_EQ(s.start_lba, spans[i].start) << "span " << i;
        EXPECT_EQ(s.count, spans[i].count) << "span " << i;
        EXPECT_EQ(s.segment, spans[i].segment) << "span " << i;
        EXPECT_EQ(s.file_sector, spans[i].file_sector) << "span " << i;
    }
    ASSERT_EQ(r.TrackCount(), (int)tracks.size());
    for (size_t i = 0; i < tracks.size(); i++) {
        const PS1::CDTrack& t = r.Tracks()[i];
        EXPECT_EQ(t.number, tracks[i].number);
        EXPECT_EQ(t.audio, tracks[i].audio) << "track " << t.number;
        EXPECT_EQ(t.start_lba, tracks[i].start) << "track " << t.number;
        EXPECT_EQ(t.pregap_lba, tracks[i].pregap) << "track " << t.number;
        // These queries take the track number from the sheet, not the position in the list.
        EXPECT_EQ(r.TrackStartLBA(t.number), tracks[i].start);
        EXPECT_EQ(r.TrackPregapLBA(t.number), tracks[i].pregap);
        EXPECT_EQ(r.TrackIsAudio(t.number), tracks[i].audio);
    }
    EXPECT_EQ(r.GetSectorCount(), total);
}

// Copies n bytes from offset. The range must lie inside the vector, as nothing checks it.
std::vector<uint8_t> sector_of(const std::vector<uint8_t>& bytes, size_t offset, size_t n)
{
    return std::vector<uint8_t>(bytes.begin() + (ptrdiff_t)offset, bytes.begin() + (ptrdiff_t)(offset + n));
}

} // namespace

TEST(ISOReader, CookedImage)
{
    const std::vector<uint8_t>& iso = fixture_iso();
    const uint32_t n = (uint32_t)(iso.size() / 2048);
    PS1::ISOReader r;
    ASSERT_TRUE(r.Open(PSX_DISC_FIXTURE_ISO));
    EXPECT_TRUE(r.IsOpen());
    // One span from file 0 covers the whole disc, and a single data track starts at LBA 0.
    expect_layout(r, {{0, n, 0, 0}}, {{1, false, 0, 0}}, n);
    EXPECT_EQ(r.GetBinPath(), PSX_DISC_FIXTURE_ISO);
    EXPECT_EQ(r.GetVolumeID(), "KELVANITE_TEST");
    std::vector<uint8_t> buf(2352);
    // A 2048-byte image holds no sync, header or error-correction bytes, so a raw read is refused
    // instead of being made up. The user data of the same sector reads normally.
    EXPECT_FALSE(r.ReadRawSector(16, buf.data()));
    ASSERT_TRUE(r.ReadSector(16, buf.data()));
    EXPECT_EQ(sector_of(buf, 0, 2048), sector_of(iso, 32768, 2048));
    // With n sectors the last valid address is n - 1.
    EXPECT_FALSE(r.ReadSector(n, buf.data()));
    EXPECT_FALSE(r.ReadSector(0, nullptr));
}

TEST(ISOReader, RawImagesTakeTheDataOffsetFromTheModeByte)
{
    psxtest::TempDir dir("iso");
    const std::vector<uint8_t>& iso = fixture_iso();
    // User data begins at byte 16 of a raw Mode 1 sector and at byte 24 of a Mode 2 one. An offset
    // fixed for one mode would return data shifted by 8 bytes for the other.
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        const std::vector<uint8_t> raw = disctest::to_raw(iso, mode);
        const fs::path path = dir / ("mode" + std::to_string(mode) + ".img");
        disctest::write_file(path, raw);
        PS1::ISOReader r;
        ASSERT_TRUE(r.Open(path.string()));
        EXPECT_EQ(r.GetSectorCount(), iso.size() / 2048);
        EXPECT_EQ(r.GetVolumeID(), "KELVANITE_TEST");
        std::vector<uint8_t> buf(2352);
        for (uint32_t lba : {0u, 16u, 17u}) {
            ASSERT_TRUE(r.ReadSector(lba, buf.data()));
            EXPECT_EQ(sector_of(buf, 0, 2048), sector_of(iso, (size_t)lba * 2048, 2048)) << lba;
            ASSERT_TRUE(r.ReadRawSector(lba, buf.data()));
            EXPECT_EQ(buf, sector_of(raw, (size_t)lba * 2352, 2352)) << lba;
        }
    }
}

TEST(ISOReader, SmallFiles)
{
    psxtest::TempDir dir("iso");
    // Eleven bytes are one short of a sync pattern and far short of a sector. The file still
    // mounts, with its default track but no spans and a total of 0, so each read is out of range.
    disctest::write_text(dir / "tiny.bin", "0123456789a");
    PS1::ISOReader r;
    ASSERT_TRUE(r.Open((dir / "tiny.bin").string()));
    expect_layout(r, {}, {{1, false, 0, 0}}, 0);
    uint8_t buf[2352];
    EXPECT_FALSE(r.ReadSector(0, buf));
    EXPECT_EQ(r.GetVolumeID(), "");

    disctest::write_text(dir / "empty.bin", "");
    // The reader still has tiny.bin mounted at this point; the failed Open leaves it closed and
    // does not fall back to the earlier image.
    EXPECT_FALSE(r.Open((dir / "empty.bin").string()));
    EXPECT_FALSE(r.IsOpen());
}

TEST(ISOReader, CueLayouts)
{
    // Times are minutes, seconds and frames, 75 frames a second: 00:13:25 is 13 * 75 + 25 = 1000.
    // INDEX 00 marks a pregap stored in the file, so the total stays 5000. PREGAP and POSTGAP add
    // 150 sectors with no file behind them, giving 5150, and move later tracks. A pregap counts
    // for the track that follows, so track 2 reports 1000, while after a postgap its pregap is its
    // start, 1150.
    struct Case {
        const char* name;
        const char* cue;
        // Sizes in raw sectors for a.bin and b.bin, in that order. Rows name at most these two
        // files.
        std::vector<uint64_t> file_sectors;
        std::vector<SpanWant> spans;
        std::vector<TrackWant> tracks;
        uint32_t total;
    } cases[] = {
        {"index00",
         "FILE \"a.bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n"
         "TRACK 02 AUDIO\nINDEX 00 00:13:25\nINDEX 01 00:15:25\n",
         {5000},
         {{0, 1000, 0, 0}, {1000, 4000, 0, 1000}},
         {{1, false, 0, 0}, {2, true, 1150, 1000}},
         5000},
        {"pregap",
         "FILE \"a.bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n"
         "TRACK 02 AUDIO\nPREGAP 00:02:00\nINDEX 01 00:13:25\n",
         {5000},
         {{0, 1000, 0, 0}, {1000, 150, -1, 0}, {1150, 4000, 0, 1000}},
         {{1, false, 0, 0}, {2, true, 1150, 1000}},
         5150},
        {"two files",
         "FILE \"a.bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n"
         "FILE \"b.bin\" BINARY\nTRACK 02 AUDIO\nINDEX 00 00:00:00\nINDEX 01 00:02:00\n",
         {3000, 2000},
         {{0, 3000, 0, 0}, {3000, 2000, 1, 0}},
         {{1, false, 0, 0}, {2, true, 3150, 3000}},
         5000},
        {"postgap",
         "FILE \"a.bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\nPOSTGAP 00:02:00\n"
         "TRACK 02 AUDIO\nINDEX 01 00:13:25\n",
         {5000},
         {{0, 1000, 0, 0}, {1000, 150, -1, 0}, {1150, 4000, 0, 1000}},
         {{1, false, 0, 0}, {2, true, 1150, 1150}},
         5150},
        {"data ahead of the first track and an unreferenced file",
         "FILE \"a.bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:01:00\nFILE \"b.bin\" BINARY\n",
         {200, 30},
         {{0, 75, 0, 0}, {75, 125, 0, 75}, {200, 30, 1, 0}},
         {{1, false, 75, 75}},
         230},
        {"a track on the last sector of its file",
         "FILE \"a.bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:00:09\n",
         {10},
         {{0, 9, 0, 0}, {9, 1, 0, 9}},
         {{1, false, 0, 0}, {2, true, 9, 9}},
         10},
        {"no track at all",
         "FILE \"a.bin\" BINARY\n",
         {10},
         {{0, 10, 0, 0}},
         {{1, false, 0, 0}},
         10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        psxtest::TempDir dir("cue");
        const char* names[] = {"a.bin", "b.bin"};
        for (size_t i = 0; i < c.file_sectors.size(); i++) raw_file(dir / names[i], c.file_sectors[i]);
        disctest::write_text(dir / "game.cue", c.cue);
        PS1::ISOReader r;
        ASSERT_TRUE(r.Open((dir / "game.cue").string()));
        expect_layout(r, c.spans, c.tracks, c.total);
        // The path reported for a sheet is that of its first file, not of the sheet.
        EXPECT_EQ(r.GetBinPath(), (dir / "a.bin").string());
        // An unknown track number yields 0 and false, the same values as a data track at LBA 0, so
        // callers cannot detect it from these results.
        EXPECT_EQ(r.TrackStartLBA(99), 0u);
        EXPECT_FALSE(r.TrackIsAudio(99));
    }
}

TEST(ISOReader, GapsReadAsZerosAndFilesByTheirOffsets)
{
    psxtest::TempDir dir("cue");
    // The two files get different second arguments, so a read taken from the wrong file does not
    // compare equal.
    std::vector<uint8_t> a = disctest::audio_sectors(4, 1);
    std::vector<uint8_t> b = disctest::audio_sectors(3, 9);
    disctest::write_file(dir / "a.bin", a);
    disctest::write_file(dir / "b.bin", b);
    disctest::write_text(dir / "game.cue",
                         "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                         "FILE \"b.bin\" BINARY\nTRACK 02 AUDIO\nPREGAP 00:00:02\nINDEX 01 00:00:00\n");
    PS1::ISOReader r;
    ASSERT_TRUE(r.Open((dir / "game.cue").string()));
    // Four sectors of a.bin, two of pregap and three of b.bin: a.bin covers LBAs 0 to 3, the gap 4
    // and 5, and b.bin 6 to 8.
    ASSERT_EQ(r.GetSectorCount(), 9u);
    std::vector<uint8_t> buf(2352, 0xEE);
    ASSERT_TRUE(r.ReadRawSector(3, buf.data()));
    EXPECT_EQ(buf, sector_of(a, 3 * 2352, 2352));
    for (uint32_t lba : {4u, 5u}) {
        // Refilled before the gap read so that zeros can come only from the reader. A call that
        // returned true and left the buffer untouched would fail.
        std::fill(buf.begin(), buf.end(), 0xEE);
        ASSERT_TRUE(r.ReadRawSector(lba, buf.data()));
        EXPECT_EQ(buf, std::vector<uint8_t>(2352, 0));
        ASSERT_TRUE(r.ReadSector(lba, buf.data()));
        EXPECT_EQ(sector_of(buf, 0, 2048), std::vector<uint8_t>(2048, 0));
    }
    // LBA 7 is 7 - 6 = 1 sector into b.bin. The gap has to be left out of the file offset.
    ASSERT_TRUE(r.ReadRawSector(7, buf.data()));
    EXPECT_EQ(buf, sector_of(b, 1 * 2352, 2352));
    EXPECT_FALSE(r.ReadRawSector(9, buf.data()));

    // Close returns the reader to its unmounted state: counts of 0, no path, and reads that fail.
    r.Close();
    EXPECT_FALSE(r.IsOpen());
    EXPECT_EQ(r.GetSectorCount(), 0u);
    EXPECT_EQ(r.TrackCount(), 0);
    EXPECT_EQ(r.GetBinPath(), "");
    EXPECT_FALSE(r.ReadRawSector(0, buf.data()));
    EXPECT_FALSE(r.ReadSector(0, buf.data()));
}

TEST(ISOReader, RefusedImagesSayWhy)
{
    const std::string sheet = "The cue sheet \"game.cue\" ";
    // The expected texts pin the line number and the time as the sheet wrote them. A minute is
    // 4500 sectors, so 1000000:00:00 is 4500000000, above the 32-bit limit of 4294967295; it must
    // be reported as too large rather than wrapped. A start exactly at the end is refused too:
    // a.bin has sectors 0 to 19, and 00:00:20 is sector 20.
    struct Case {
        const char* name;
        const char* cue;
        std::string error;
    } cases[] = {
        {"2336-byte sectors", "FILE \"a.bin\" BINARY\nTRACK 01 MODE2/2336\nINDEX 01 00:00:00\n",
         sheet + "cannot be mounted: it declares 2336-byte sectors for \"a.bin\", a form this reader does not read."},
        {"two sector sizes in one file",
         "FILE \"a.bin\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\nTRACK 02 MODE2/2352\nINDEX 01 00:00:10\n",
         sheet + "cannot be mounted: its tracks declare both 2048- and 2352-byte sectors for \"a.bin\"."},
        {"missing file", "FILE \"a.bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\nFILE \"gone.bin\" BINARY\n",
         sheet + "cannot be mounted: \"gone.bin\" does not exist."},
        {"non-binary file", "FILE \"a.bin\" BINARY\nFILE \"song.wav\" WAVE\n",
         sheet + "names a track file that is not BINARY (WAVE/MP3), which has no fixed sector geometry."},
        {"no FILE", "TRACK 01 MODE2/2352\nINDEX 01 00:00:00\n", sheet + "names no FILE."},
        {"a device behind a link", "FILE \"dev.bin\" BINARY\n",
         sheet + "cannot be mounted: \"dev.bin\" is not a regular file."},
        {"a folder", "FILE \"folder.bin\" BINARY\n",
         sheet + "cannot be mounted: \"folder.bin\" is a directory, not a disc image file."},
        {"a name outside the folder", "FILE \"../a.bin\" BINARY\n",
         sheet + "cannot be mounted: \"../a.bin\" names a file outside the cue sheet's folder."},
        {"a numbering the drive cannot report", "FILE \"a.bin\" BINARY\nTRACK 02 MODE2/2352\nINDEX 01 00:00:00\n",
         sheet + "cannot be mounted: line 2: the first track is numbered 2; numbering must start at 01."},
        {"a track starting past the end of its file",
         "FILE \"a.bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:00:20\n",
         sheet + "cannot be mounted: line 5: track 02 starts at 00:00:20, past the end of \"a.bin\" (20 sectors, "
                 "00:00:20)."},
        {"a pregap starting past the end of its file",
         "FILE \"a.bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 00 00:00:25\n"
         "INDEX 01 00:00:27\n",
         sheet + "cannot be mounted: line 5: track 02's pregap starts at 00:00:25, past the end of \"a.bin\" (20 "
                 "sectors, 00:00:20)."},
        {"a start past 32 bits", "FILE \"a.bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 1000000:00:00\n",
         sheet + "cannot be mounted: line 3: track 01 starts at 1000000:00:00, past the end of \"a.bin\" (20 sectors, "
                 "00:00:20)."},
        {"LBAs past 32 bits", "FILE \"a.bin\" BINARY\nTRACK 01 MODE2/2352\nPREGAP 1000000:00:00\nINDEX 01 00:00:00\n",
         sheet + "lays out more sectors than a disc can address."},
        {"a postgap past 32 bits",
         "FILE \"a.bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\nPOSTGAP 2147483647:00:00\n",
         sheet + "lays out more sectors than a disc can address."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        psxtest::TempDir dir("cue");
        fs::create_directory(dir / "sub");
        raw_file(dir / "a.bin", 20);
        // The "../a.bin" row finds a real file both here and in the parent folder, so its refusal
        // is about the location and not about a missing file.
        raw_file(dir / "sub" / "a.bin", 20);
        fs::create_directory(dir / "sub" / "folder.bin");
        disctest::write_text(dir / "sub" / "song.wav", "RIFF");
        // A link with an ordinary image name that leads to a character device. The check has to
        // look at the target to refuse it.
        fs::create_symlink("/dev/null", dir / "sub" / "dev.bin");
        // Rows that mention the parent folder, the device link or the folder need the sheet inside
        // sub, where those entries exist. The other rows put it next to the top a.bin.
        const bool in_sub = std::strstr(c.cue, "../") || std::strstr(c.cue, "dev.bin") ||
                            std::strstr(c.cue, "folder.bin");
        const fs::path cue = (in_sub ? dir / "sub" : dir.path()) / "game.cue";
        disctest::write_text(cue, c.cue);
        PS1::ISOReader r;
        EXPECT_FALSE(r.Open(cue.string()));
        // A refusal leaves no partial mount: not open and no tracks, even when earlier lines of
        // the sheet were sound.
        EXPECT_FALSE(r.IsOpen());
        EXPECT_EQ(r.TrackCount(), 0);
        EXPECT_EQ(r.LastError(), c.error);
    }

    psxtest::TempDir dir("iso");
    fs::create_directory(dir / "games");
    disctest::write_text(dir / "empty.bin", "");
    // Image files opened directly. Their messages quote the last part of the path and lack the cue
    // sheet prefix.
    struct Image {
        fs::path path;
        std::string error;
    } images[] = {
        {"/nonexistent/disc.bin", "\"disc.bin\" does not exist."},
        {"/dev/null", "\"null\" is not a regular file."},
        {dir / "games", "\"games\" is a directory, not a disc image file."},
        {dir / "empty.bin", "\"empty.bin\" is empty (0 bytes)."},
    };
    for (const Image& i : images) {
        PS1::ISOReader r;
        EXPECT_FALSE(r.Open(i.path.string())) << i.path;
        EXPECT_EQ(r.LastError(), i.error);
    }
    PS1::ISOReader r;
    ASSERT_TRUE(r.Open(PSX_DISC_FIXTURE_ISO));
    // A successful mount leaves no error text, so a filled LastError always goes with a refusal in
    // these tests.
    EXPECT_EQ(r.LastError(), "");
}

TEST(ISOReader, OpenReplacesTheMountedImage)
{
    psxtest::TempDir dir("iso");
    // Zeros after the sync mean no volume descriptor. The name and root directory checked below
    // must therefore come out empty; anything else would be left over from the fixture mounted
    // first.
    raw_file(dir / "a.bin", 20);
    PS1::ISOReader r;
    ASSERT_TRUE(r.Open(PSX_DISC_FIXTURE_ISO));
    ASSERT_TRUE(r.Open((dir / "a.bin").string()));
    EXPECT_EQ(r.GetSectorCount(), 20u);
    EXPECT_EQ(r.GetVolumeID(), "");
    EXPECT_EQ(r.GetRootDirectory(), std::make_pair(0u, 0u));
    // A failed Open gives up the current image as well, so callers cannot count on keeping the old
    // disc when the new path is bad.
    EXPECT_FALSE(r.Open((dir / "missing.bin").string()));
    EXPECT_EQ(r.GetSectorCount(), 0u);
}

TEST(ISOReader, ABrokenCHDDoesNotMount)
{
    psxtest::TempDir dir("chd");
    // Holds the format's leading tag and nothing after it, so the file looks like a CHD but has no
    // complete header.
    disctest::write_text(dir / "disc.CHD", "MComprHD");
    PS1::ISOReader r;
    // Checked first because without CHD support the failure below would say nothing about the
    // broken file.
    EXPECT_TRUE(PS1::ISOReader::CHDSupported());
    EXPECT_FALSE(r.Open((dir / "disc.CHD").string()));
    EXPECT_FALSE(r.IsOpen());
    EXPECT_EQ(r.GetSectorCount(), 0u);
    EXPECT_EQ(r.TrackCount(), 0);
}

// ISO 9660 file access: the volume descriptor, directory walks with their
// edge cases, path lookup, whole-file reads and the raw-sector probe.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "devices/disc/disc_iso_reader.h"
#include "devices/disc/disc_test_images.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using disctest::IsoImage;

namespace {

// Keeps the order of the list, so comparing the result also checks the order in which the
// directory was walked.
std::vector<std::string> names(const std::vector<PS1::ISOFileEntry>& list)
{
    std::vector<std::string> out;
    for (const PS1::ISOFileEntry& e : list) out.push_back(e.name);
    return out;
}

// Mounts a hand-made image from a scratch folder.
struct Mounted {
    // Declared ahead of reader, so it is built first and destroyed last; the folder object
    // outlives the reader that has a file open in it.
    psxtest::TempDir dir{"iso9660"};
    PS1::ISOReader reader;

    explicit Mounted(const IsoImage& img)
    {
        disctest::write_file(dir / "disc.iso", img.bytes);
        // A fatal ASSERT cannot be used in a constructor, because it returns from the enclosing
        // function. A failed open is recorded here and the test body still runs on the unmounted
        // reader.
        EXPECT_TRUE(reader.Open((dir / "disc.iso").string()));
    }
};

// Root at sector 18 listing "." and "..", then the given records.
IsoImage with_root(uint32_t sectors, uint32_t root_size = 2048)
{
    // The root's size is given twice, in the descriptor and in the two dot records, and root_size
    // keeps them equal. Callers add their own records from after_dots() on.
    IsoImage img(sectors);
    img.pvd("ROOTED", 18, root_size);
    // The identifiers of "." and ".." are the single bytes 0 and 1. They are built with a count
    // because a plain "\0" literal would convert to an empty string. record() hands back the
    // position where the next record goes.
    size_t at = img.record(18u * 2048, 18, root_size, true, std::string(1, '\0'));
    img.record(at, 18, root_size, true, std::string(1, '\1'));
    return img;
}

// A directory record takes 33 fixed bytes plus its name, so a one-byte name makes 34. Two of them
// put the first free byte at 36864 + 68 = 36932. It must stay in step with the two records
// with_root writes.
size_t after_dots() { return 18u * 2048 + 34 + 34; }

} // namespace

class FixtureFiles : public ::testing::TestWithParam<int> {};

// Mode 0: the 2048-byte fixture; 1 and 2: it as raw Mode 1 / Mode 2 sectors.
TEST_P(FixtureFiles, LookupAndReads)
{
    psxtest::TempDir dir("iso9660");
    std::string path = PSX_DISC_FIXTURE_ISO;
    if (GetParam() != 0) {
        path = (dir / "raw.bin").string();
        disctest::write_file(path, disctest::to_raw(disctest::fixture_iso(), GetParam()));
    }
    PS1::ISOReader r;
    ASSERT_TRUE(r.Open(path));
    // A root at LBA 0 is what the reader reports when no descriptor was parsed, so this confirms
    // that Open read it.
    EXPECT_NE(r.GetRootDirectory().first, 0u);

    PS1::ISOFileEntry e;
    // Lookup ignores case and accepts a leading slash of either kind, yet the entry keeps the name
    // as the disc spells it.
    for (const char* p : {"SYSTEM.CNF", "system.cnf", "/SYSTEM.CNF", "\\SYSTEM.CNF"}) {
        ASSERT_TRUE(r.FindFile(p, e)) << p;
        EXPECT_EQ(e.name, "SYSTEM.CNF");
        EXPECT_FALSE(e.is_directory);
    }
    // The version suffix is dropped from the names on the disc but not from the path asked for, so
    // a caller must leave ";1" out.
    EXPECT_FALSE(r.FindFile("SYSTEM.CNF;1", e));
    ASSERT_TRUE(r.FindFile("MOVIES/INTRO.STR", e));
    EXPECT_EQ(e.size, 5120u);
    // A directory is a valid result of a lookup; callers that want a file have to test
    // is_directory.
    ASSERT_TRUE(r.FindFile("movies\\sub", e));
    EXPECT_TRUE(e.is_directory);
    EXPECT_FALSE(r.FindFile("MOVIES/SUB/DEEP.DAT", e));
    EXPECT_FALSE(r.FindFile("NOPE.BIN", e));

    const std::vector<std::string> root = names(r.ListFiles(""));
    EXPECT_NE(std::find(root.begin(), root.end(), "SLUS_123.45"), root.end());
    EXPECT_NE(std::find(root.begin(), root.end(), "MOVIES"), root.end());
    EXPECT_EQ(std::find(root.begin(), root.end(), "."), root.end());
    const std::vector<std::string> movies = names(r.ListFiles("movies"));
    EXPECT_EQ(movies, (std::vector<std::string>{"INTRO.STR", "SUB"}));
    EXPECT_TRUE(r.ListFiles("SYSTEM.CNF").empty()); // not a directory

    std::string movie;
    // 320 times 16 characters gives the 5120 bytes of INTRO.STR, which is two and a half sectors.
    // The odd half makes the final read end inside a sector.
    for (int i = 0; i < 320; i++) movie += "0123456789abcdef";
    // The fill value does not occur in the movie text, so a byte written beyond the requested
    // length shows up.
    std::vector<uint8_t> buf(8192, 0xEE);
    // 3000 bytes are one full sector and 952 bytes of the next. Byte 3000 must keep its fill: the
    // rest of the second sector may not spill into the caller's buffer.
    EXPECT_EQ(r.ReadFile("MOVIES/INTRO.STR", buf.data(), 3000), 3000u);
    EXPECT_EQ(std::string(buf.begin(), buf.begin() + 3000), movie.substr(0, 3000));
    EXPECT_EQ(buf[3000], 0xEE);
    // Here the buffer is larger than the file, and the return value is the file's size, not the
    // 8192 bytes on offer.
    EXPECT_EQ(r.ReadFile("MOVIES/INTRO.STR", buf.data(), buf.size()), 5120u);
    EXPECT_EQ(std::string(buf.begin(), buf.begin() + 5120), movie);
    EXPECT_EQ(r.GetFileSize("MOVIES/INTRO.STR"), 5120u);
    EXPECT_EQ(r.GetFileSize("NOPE"), 0u);
    EXPECT_EQ(r.ReadFile("NOPE", buf.data(), buf.size()), 0u);
    EXPECT_EQ(r.ReadFile("SYSTEM.CNF", nullptr, 10), 0u);

    const std::vector<uint8_t>& exe = disctest::fixture_exe();
    // The spare 100 bytes let the read stop at the end of the file rather than at the end of the
    // buffer; they are cut off again before the comparison.
    std::vector<uint8_t> got(exe.size() + 100);
    ASSERT_EQ(r.ReadFile("SLUS_123.45", got.data(), got.size()), exe.size());
    got.resize(exe.size());
    EXPECT_EQ(got, exe);
}

INSTANTIATE_TEST_SUITE_P(Images, FixtureFiles, ::testing::Values(0, 1, 2));

TEST(ISO9660, VolumeDescriptor)
{
    // A descriptor counts when its type is 1 and its mark is CD001. Blanks are removed throughout
    // the volume name, not just from the padding, hence MYGAMEDISC.
    struct Case {
        const char* name;
        std::string volume;
        uint8_t type;
        const char* ident;
        bool parsed;
        std::string want;
    } cases[] = {
        {"padded", "GAME_DISC", 1, "CD001", true, "GAME_DISC"},
        {"inner blanks", "MY GAME  DISC", 1, "CD001", true, "MYGAMEDISC"},
        {"type 2", "GAME", 2, "CD001", false, ""},
        {"not CD001", "GAME", 1, "CD002", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IsoImage img(20);
        img.pvd(c.volume, 18, 2048, c.type);
        // The mark sits in bytes 1 to 5, behind the type byte, and is written over the one pvd()
        // made. The count of 5 keeps the terminator out.
        std::copy_n(c.ident, 5, img.sector(16) + 1);
        // The record is present in every row, so a failed lookup below comes from the rejected
        // descriptor and not from an absent file.
        img.record(18u * 2048, 19, 10, false, "A.TXT;1");
        Mounted m(img);
        EXPECT_EQ(m.reader.GetVolumeID(), c.want);
        // The parse can be repeated on a mounted image and gives the same verdict that Open
        // reached.
        EXPECT_EQ(m.reader.ParseVolumeDescriptor(), c.parsed);
        PS1::ISOFileEntry e;
        EXPECT_EQ(m.reader.FindFile("A.TXT", e), c.parsed);
        if (!c.parsed) EXPECT_EQ(m.reader.GetRootDirectory(), std::make_pair(0u, 0u));
    }
}

TEST(ISO9660, DirectoryWalk)
{
    // Sector 18: ".", "..", a 20-byte record stepped over, FILE1, zero
    // padding; sector 19: FILE2; sector 20 starts with 0, so FILE3 after it
    // is never reached although the size covers it.
    IsoImage img(24);
    img.pvd("WALK", 18, 3 * 2048);
    size_t at = img.record(18u * 2048, 18, 3 * 2048, true, std::string(1, '\0'));
    at = img.record(at, 18, 3 * 2048, true, std::string(1, '\1'));
    // Only the length byte is set. Twenty is below the 33 fixed bytes of a record, so the entry is
    // unusable, but its length still tells the walk where to go on.
    img.sector(18)[at - 18u * 2048] = 20;
    at += 20;
    // Dropping ";1" leaves the trailing dot in place, so the listing shows "FILE1.". After this
    // record the sector holds zeros, and a zero length there moves the walk to the start of the
    // next sector.
    img.record(at, 22, 10, false, "FILE1.;1");
    img.record(19u * 2048, 22, 10, false, "FILE2");
    // The offset of 40 leaves byte 0 of sector 20 at zero. A zero length at the very start of a
    // sector ends the walk, unlike one found further in.
    img.record(20u * 2048 + 40, 22, 10, false, "FILE3");
    Mounted m(img);
    EXPECT_EQ(names(m.reader.ListFiles("")), (std::vector<std::string>{"FILE1.", "FILE2"}));

    // the record of a directory with no data length lists it as one sector
    IsoImage zero = with_root(24);
    zero.record(after_dots(), 20, 0, true, "EMPTY");
    zero.record(20u * 2048, 21, 5, false, "INSIDE.TXT");
    Mounted mz(zero);
    EXPECT_EQ(names(mz.reader.ListFiles("empty")), (std::vector<std::string>{"INSIDE.TXT"}));

    // a root whose first byte is 0 is empty
    IsoImage none = with_root(24);
    // Overwrites the length byte of the "." record that with_root placed there.
    none.sector(18)[0] = 0;
    Mounted mn(none);
    EXPECT_TRUE(mn.reader.ListFiles("").empty());
    EXPECT_TRUE(mn.reader.ListFilesByLBA(0, 2048).empty());
}

TEST(ISO9660, DirectoryRecords)
{
    uint8_t rec[64] = {};
    PS1::ISOFileEntry e;
    // One byte below the 33 that the fixed part of a record takes.
    rec[0] = 32;
    EXPECT_FALSE(PS1::ISOReader::ParseDirectoryRecord(rec, e));
    // The length is now sufficient, so the refusal comes from the empty identifier alone.
    rec[0] = 40;
    rec[32] = 0;
    EXPECT_FALSE(PS1::ISOReader::ParseDirectoryRecord(rec, e));
    // Numbers are read low byte first: 34 12 at offset 2 is LBA 0x1234, and 00 10 at offset 10 is
    // size 0x1000. Bit 1 of the flags at offset 25 marks a directory.
    rec[2] = 0x34, rec[3] = 0x12, rec[10] = 0x00, rec[11] = 0x10, rec[25] = 0x02;
    rec[32] = 1, rec[33] = 0;
    ASSERT_TRUE(PS1::ISOReader::ParseDirectoryRecord(rec, e));
    EXPECT_EQ(e.name, ".");
    EXPECT_EQ(e.lba, 0x1234u);
    EXPECT_EQ(e.size, 0x1000u);
    EXPECT_TRUE(e.is_directory);
    rec[33] = 1;
    ASSERT_TRUE(PS1::ISOReader::ParseDirectoryRecord(rec, e));
    EXPECT_EQ(e.name, "..");
    // an identifier length past its record is cut at the record's end
    std::copy_n("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 26, rec + 33);
    // The record is still 40 bytes long, so 40 - 33 = 7 characters remain for the name whatever
    // this byte claims, which gives ABCDEFG.
    rec[32] = 200;
    ASSERT_TRUE(PS1::ISOReader::ParseDirectoryRecord(rec, e));
    EXPECT_EQ(e.name, "ABCDEFG");
    // A record of exactly 33 bytes leaves no room for a name, although the identifier length still
    // says 200.
    rec[0] = 33;
    EXPECT_FALSE(PS1::ISOReader::ParseDirectoryRecord(rec, e));
}

TEST(ISO9660, SizesFromTheDiscAreBoundedByTheImage)
{
    // A root claiming almost 4 GiB in a 24-sector image lists what the image
    // holds; a directory beyond the image lists as empty.
    IsoImage img = with_root(24, 0xFFFFF801u);
    img.pvd("HUGE", 18, 0xFFFFF801u);
    // The image has sectors 0 to 23, so an extent at 30 is wholly outside it. The listing still
    // names FAR, because the record itself is sound.
    size_t at = img.record(after_dots(), 30, 2048, true, "FAR");
    // Starts on the last sector and claims almost 4 GiB, so one sector is all that can be read:
    // 2048 of the 6144 bytes requested below.
    img.record(at, 23, 0xFFFFFFFFu, false, "BIG.BIN");
    std::fill_n(img.sector(23), 2048, 0x5A);
    Mounted m(img);
    EXPECT_EQ(names(m.reader.ListFiles("")), (std::vector<std::string>{"FAR", "BIG.BIN"}));
    EXPECT_TRUE(m.reader.ListFiles("FAR").empty());
    // LBA 24 is the first one past the end.
    EXPECT_TRUE(m.reader.ListFilesByLBA(24, 2048).empty());
    // a file running past the image end comes back short
    std::vector<uint8_t> buf(3 * 2048);
    EXPECT_EQ(m.reader.ReadFile("BIG.BIN", buf.data(), buf.size()), 2048u);
    EXPECT_EQ(buf[0], 0x5A);
}

TEST(ISO9660, FirstFileIsRaw)
{
    psxtest::TempDir dir("probe");
    disctest::write_file(dir / "cooked.iso", std::vector<uint8_t>(4096, 0));
    disctest::write_file(dir / "raw.bin", disctest::to_raw(std::vector<uint8_t>(4096, 0), 2));
    // Five bytes are fewer than the 12 of a sync pattern, so the probe has to settle for "not raw"
    // without a full comparison.
    disctest::write_file(dir / "short.bin", std::vector<uint8_t>(5, 0));
    disctest::write_text(dir / "empty.bin", "");
    // A size declared in the sheet takes precedence, and audio counts as 2352 bytes even when the
    // file has no sync. The file's own bytes decide when nothing usable is declared, as with CDG.
    // Sizes that conflict, or 2336, give no answer. The raw column has meaning only where ok is
    // true.
    struct Case {
        const char* name;
        const char* cue; // null: probe the file itself
        const char* file;
        bool ok, raw;
    } cases[] = {
        {"cooked image", nullptr, "cooked.iso", true, false},
        {"raw image", nullptr, "raw.bin", true, true},
        {"short file", nullptr, "short.bin", true, false},
        {"empty file", nullptr, "empty.bin", false, false},
        {"missing file", nullptr, "missing.bin", false, false},
        {"declared 2048 wins over the sync", "FILE raw.bin BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n",
         nullptr, true, false},
        {"audio only", "FILE cooked.iso BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", nullptr, true, true},
        {"2336", "FILE raw.bin BINARY\nTRACK 01 MODE2/2336\nINDEX 01 00:00:00\n", nullptr, false, false},
        {"mixed", "FILE raw.bin BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:00:01\n",
         nullptr, false, false},
        {"undeclared", "FILE raw.bin BINARY\nTRACK 01 CDG\nINDEX 01 00:00:00\n", nullptr, true, true},
        {"no files", "REM nothing\n", nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path;
        if (c.cue) {
            path = (dir / "probe.cue").string();
            disctest::write_text(path, c.cue);
        } else {
            path = (dir / c.file).string();
        }
        // Starts from the opposite of the expected answer, so a call that succeeds without storing
        // its result fails the test.
        bool raw = !c.raw;
        EXPECT_EQ(PS1::ISOReader::FirstFileIsRaw(path, &raw), c.ok);
        if (c.ok) EXPECT_EQ(raw, c.raw);
    }
    // The same raw.bin succeeds in the table, so the refusal here is due to the null result
    // pointer.
    EXPECT_FALSE(PS1::ISOReader::FirstFileIsRaw((dir / "raw.bin").string(), nullptr));
}

// Cue sheet parser: lines into files and tracks, FILE name resolution below
// the sheet's folder, and the three sheet predicates.
#include <gtest/gtest.h>

#include <filesystem>

#include "devices/disc/disc_cue.h"
#include "devices/disc/disc_test_images.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace KelvaniteV4;

namespace {

// Feeds small cue sheets to the parser and checks the files, tracks, error text and predicates it
// gives back. Sheets go to disk as real files in a temporary folder, because the parser takes a
// path and looks FILE names up beside the sheet. Media files must therefore be created before the
// parse that records whether they exist. Three results are kept apart: ok says the sheet could be
// read, error names a layout fault, and usable() is the verdict on the sheet as a whole.
CueSheet parse_text(const psxtest::TempDir& dir, const std::string& text)
{
    disctest::write_text(dir / "game.cue", text);
    return parse_cue_sheet(dir / "game.cue");
}

void touch(const fs::path& p) { disctest::write_text(p, "x"); }

} // namespace

TEST(CueSheet, UnopenableAndEmptySheets)
{
    psxtest::TempDir dir("cue");
    const CueSheet missing = parse_cue_sheet(dir / "absent.cue");
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.files.empty());

    const CueSheet empty = parse_text(dir, "");
    EXPECT_TRUE(empty.ok);
    EXPECT_TRUE(empty.files.empty());
    EXPECT_TRUE(empty.tracks.empty());
    // An empty sheet was read without trouble, so ok is true, yet it describes nothing to use.
    // Callers need both answers.
    EXPECT_FALSE(empty.usable());
    EXPECT_FALSE(empty.has_non_binary_file());
    // With no tracks the index falls back to 0, which is not a valid position here because files
    // is empty.
    EXPECT_EQ(empty.data_file_index(), 0u);

    // a folder is not a cue sheet
    fs::create_directory(dir / "folder.cue");
    EXPECT_FALSE(parse_cue_sheet(dir / "folder.cue").ok);
}

// Covers the spellings a FILE line may have: quoted or bare names, either letter case, CRLF or LF
// endings, and a missing type. Six lines yield four entries, since the empty name and the name
// with an unclosed quote are dropped without spoiling the lines after them.
TEST(CueSheet, FileLines)
{
    psxtest::TempDir dir("cue");
    touch(dir / "Game (Disc 1).bin");
    touch(dir / "plain.bin");
    const CueSheet s = parse_text(dir,
                                  "FILE \"Game (Disc 1).bin\" BINARY\r\n"
                                  "file plain.bin binary\n"
                                  "FILE \"notype.bin\"\n"
                                  "FILE \"\" BINARY\n"
                                  "FILE \"unclosed.bin BINARY\n"
                                  "FILE track.wav WAVE");
    ASSERT_EQ(s.files.size(), 4u);
    EXPECT_EQ(s.files[0].name, "Game (Disc 1).bin");
    EXPECT_TRUE(s.files[0].binary);
    EXPECT_TRUE(s.files[0].exists);
    EXPECT_EQ(s.files[0].path, dir / "Game (Disc 1).bin");
    EXPECT_EQ(s.files[1].name, "plain.bin");
    EXPECT_TRUE(s.files[1].binary);
    EXPECT_EQ(s.files[2].name, "notype.bin");
    // A FILE line without a type is kept but not taken for binary.
    EXPECT_FALSE(s.files[2].binary);
    EXPECT_FALSE(s.files[2].exists);
    EXPECT_EQ(s.files[3].name, "track.wav"); // last line without a line break
    EXPECT_FALSE(s.files[3].binary);
    EXPECT_TRUE(s.has_non_binary_file());
    EXPECT_FALSE(s.usable());
}

// A track's gap lines count by their place relative to INDEX 01: PREGAP only before it, POSTGAP
// only after it. Of the nine TRACK lines, those numbered 0 and -3 leave no entry, so seven tracks
// remain and the list position of track 07 is 6.
TEST(CueSheet, TrackLayoutLines)
{
    psxtest::TempDir dir("cue");
    touch(dir / "a.bin");
    touch(dir / "b.bin");
    const CueSheet s = parse_text(dir,
                                  "REM a comment\n"
                                  "FILE \"a.bin\" BINARY\n"
                                  "  TRACK 01 MODE2/2352\n"
                                  "    INDEX 01 00:00:00\n"
                                  "    POSTGAP 00:02:00\n"
                                  "  TRACK 02 AUDIO\n"
                                  "    PREGAP 00:02:00\n"
                                  "    INDEX 00 40:10:20\n"
                                  "    INDEX 01 40:12:20\n"
                                  "    PREGAP 00:05:00\n"
                                  "    INDEX 02 41:00:00\n"
                                  "FILE \"b.bin\" BINARY\n"
                                  "  track 03 mode1/2048\n"
                                  "    POSTGAP 00:03:00\n"
                                  "    index 01 00:00:05\n"
                                  "  TRACK 04 MODE2/2336\n"
                                  "    INDEX 01 00:01:00\n"
                                  "  TRACK 05 MODE2/2340\n"
                                  "    INDEX 01 00:02:00\n"
                                  "  TRACK 06 CDG\n"
                                  "    INDEX 01 00:03:00\n"
                                  "  TRACK 00 MODE1/2048\n"
                                  "    INDEX 01 00:04:00\n"
                                  "  TRACK -3 MODE1/2048\n"
                                  "    INDEX 01 00:04:00\n"
                                  "  TRACK 07 MODE1/2048\n"
                                  "    INDEX 01 0:99:0\n");
    ASSERT_EQ(s.tracks.size(), 7u);
    const CueTrack& t1 = s.tracks[0];
    EXPECT_EQ(t1.number, 1);
    EXPECT_FALSE(t1.audio);
    EXPECT_EQ(t1.file_index, 0u);
    EXPECT_EQ(t1.index01, 0);
    EXPECT_FALSE(t1.has_index00);
    EXPECT_EQ(t1.pregap, 0);
    // Times are minutes, seconds and frames with 75 frames to the second, so 00:02:00 is 2 * 75 =
    // 150.
    EXPECT_EQ(t1.postgap, 150);
    EXPECT_EQ(t1.sector_size, 2352);

    const CueTrack& t2 = s.tracks[1];
    EXPECT_TRUE(t2.audio);
    // 40:10:20 is (40 * 60 + 10) * 75 + 20 = 180770. INDEX 01 lies two seconds later at 180920,
    // and the INDEX 02 line changes neither value.
    EXPECT_EQ(t2.index00, 180770);
    EXPECT_EQ(t2.index01, 180920);
    EXPECT_TRUE(t2.has_index00);
    EXPECT_EQ(t2.pregap, 150); // the PREGAP after INDEX 01 is ignored
    EXPECT_EQ(t2.sector_size, 2352);

    const CueTrack& t3 = s.tracks[2];
    // A track belongs to the latest FILE line above it, and its times count from the start of that
    // file, so they can begin near zero again.
    EXPECT_EQ(t3.file_index, 1u);
    EXPECT_EQ(t3.index01, 5);
    EXPECT_EQ(t3.postgap, 0); // POSTGAP before INDEX 01 is ignored
    EXPECT_EQ(t3.sector_size, 2048);

    EXPECT_EQ(s.tracks[3].sector_size, 2336);
    // A sector size of 0 marks a mode the parser gives no size for, here MODE2/2340 and CDG; the
    // track itself is still listed.
    EXPECT_EQ(s.tracks[4].sector_size, 0);
    EXPECT_EQ(s.tracks[5].sector_size, 0);
    EXPECT_EQ(s.tracks[6].number, 7); // tracks 0 and -3 took no INDEX
    // Seconds above 59 are neither refused nor clamped, and single digits are accepted: 0:99:0 is
    // 99 * 75 = 7425.
    EXPECT_EQ(s.tracks[6].index01, 7425);
    EXPECT_EQ(s.data_file_index(), 0u);
}

// Track 01 is audio in a.bin and track 02 is data in b.bin, so the answer is file 1, neither the
// first file nor the file of the first track.
TEST(CueSheet, DataFileIsTheFirstDataTracks)
{
    psxtest::TempDir dir("cue");
    touch(dir / "a.bin");
    touch(dir / "b.bin");
    const CueSheet s = parse_text(dir,
                                  "FILE \"a.bin\" BINARY\n"
                                  "TRACK 01 AUDIO\n"
                                  "INDEX 01 00:00:00\n"
                                  "FILE \"b.bin\" BINARY\n"
                                  "TRACK 02 MODE2/2352\n"
                                  "INDEX 01 00:00:00\n");
    ASSERT_EQ(s.tracks.size(), 2u);
    EXPECT_EQ(s.data_file_index(), 1u);
    // Both tracks start at 00:00:00 without an error because they lie in different files; the rule
    // that starts must increase holds within one file.
    EXPECT_EQ(s.error, "");
    EXPECT_TRUE(s.usable());
}

// Track layouts the drive could not report: each refused with the line that
// shows the fault, while the lines around it still parse.
TEST(CueSheet, LayoutsTheDriveCannotReportAreRefused)
{
    psxtest::TempDir dir("cue");
    touch(dir / "a.bin");
    const std::string head = "FILE \"a.bin\" BINARY\n";
    struct Case {
        const char* name;
        std::string cue;
        // The whole message is compared, line number included. In the last case INDEX 00 is the
        // start that counts: it sits at 00:00:30, equal to the start of track 01, and equality is
        // already refused although INDEX 01 follows at 00:00:40.
        const char* error;
    } cases[] = {
        {"numbering starts at 2", head + "TRACK 02 MODE2/2352\nINDEX 01 00:00:00\n",
         "line 2: the first track is numbered 2; numbering must start at 01"},
        {"numbering starts at 0", head + "TRACK 00 MODE2/2352\nINDEX 01 00:00:00\n",
         "line 2: the first track is numbered 0; numbering must start at 01"},
        {"a number repeated",
         head + "TRACK 01 MODE2/2352\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:10:00\n"
                "TRACK 02 AUDIO\nINDEX 01 00:20:00\n",
         "line 6: track 02 repeats an earlier track number"},
        {"a number skipped",
         head + "TRACK 01 MODE2/2352\nINDEX 01 00:00:00\nTRACK 03 AUDIO\nINDEX 01 00:10:00\n",
         "line 4: track 03 follows track 01; tracks must be numbered 01, 02, ... in order"},
        {"no INDEX 01 before the next track",
         head + "TRACK 01 MODE2/2352\nINDEX 00 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:10:00\n",
         "line 2: track 01 has no INDEX 01"},
        {"no INDEX 01 at the end", head + "TRACK 01 MODE2/2352\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n",
         "line 4: track 02 has no INDEX 01"},
        {"no INDEX 01 before a FILE line",
         head + "TRACK 01 MODE2/2352\nFILE \"a.bin\" BINARY\nINDEX 01 00:00:00\n",
         "line 2: track 01 has no INDEX 01 before the FILE line at line 3"},
        // a TITLE holding FILE counts as a FILE line and drops the track being built
        {"a title that reads as a FILE line",
         head + "TRACK 01 MODE2/2352\nTITLE \"PROFILE\nINDEX 01 00:00:00\n",
         "line 2: track 01 has no INDEX 01 before the FILE line at line 3"},
        {"INDEX 01 before any FILE", "TRACK 01 MODE1/2048\nINDEX 01 00:00:00\n" + head,
         "line 2: INDEX 01 of track 01 comes before any FILE line"},
        {"a pregap after its start", head + "TRACK 01 MODE2/2352\nINDEX 00 00:00:10\nINDEX 01 00:00:05\n",
         "line 4: track 01's INDEX 00 at 00:00:10 comes after its INDEX 01 at 00:00:05"},
        {"a track starting before the one ahead of it",
         head + "TRACK 01 MODE2/2352\nINDEX 01 00:00:30\nTRACK 02 AUDIO\nINDEX 01 00:00:20\n",
         "line 5: track 02 starts at 00:00:20, not after track 01 at 00:00:30"},
        {"a pregap reaching back to the track ahead",
         head + "TRACK 01 MODE2/2352\nINDEX 01 00:00:30\nTRACK 02 AUDIO\nINDEX 00 00:00:30\nINDEX 01 00:00:40\n",
         "line 5: track 02 starts at 00:00:30, not after track 01 at 00:00:30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CueSheet s = parse_text(dir, c.cue);
        // A layout fault leaves ok true, because the sheet was still read; only error and usable()
        // show the refusal.
        EXPECT_TRUE(s.ok);
        EXPECT_EQ(s.error, c.error);
        EXPECT_FALSE(s.usable());
        EXPECT_FALSE(s.files.empty());
    }
    // 99 tracks are the most a disc holds
    std::string many = head;
    for (int t = 1; t <= 100; t++) many += "TRACK " + std::to_string(t) + " AUDIO\nINDEX 01 00:" + std::to_string(t) + ":00\n";
    EXPECT_EQ(parse_text(dir, many).error, "line 200: track 100 is past 99, the last track a disc can hold");
}

// One minute is 60 * 75 = 4500 frames, so large minute fields pass 32 bits once multiplied. INDEX
// 00 lies after INDEX 01 here, yet the track is still stored and its values can be checked.
TEST(CueSheet, TimesAreComputedIn64Bits)
{
    psxtest::TempDir dir("cue");
    touch(dir / "a.bin");
    const CueSheet s = parse_text(dir,
                                  "FILE a.bin BINARY\n"
                                  "TRACK 01 MODE1/2048\n"
                                  "PREGAP 2147483647:59:74\n"
                                  "INDEX 00 99999999999:00:00\n"
                                  "INDEX 01 1000000:00:00\n");
    ASSERT_EQ(s.tracks.size(), 1u);
    EXPECT_EQ(s.tracks[0].pregap, (2147483647LL * 60 + 59) * 75 + 74);
    EXPECT_EQ(s.tracks[0].index00, 2147483647LL * 4500); // a number past 32 bits saturates
    // 1000000 * 4500 is 4500000000, more than even an unsigned 32-bit value can hold.
    EXPECT_EQ(s.tracks[0].index01, 4500000000LL);
}

TEST(CueSheet, NamesResolveNextToTheSheet)
{
    psxtest::TempDir dir("cue");
    fs::create_directory(dir / "tracks");
    touch(dir / "game.bin");
    touch(dir / "tracks" / "t2.bin");
    // The lookup ignores letter case and returns the spelling found on disk, not the one in the
    // sheet.
    EXPECT_EQ(resolve_cue_relative_file(dir.path(), "GAME.BIN"), dir / "game.bin");
    EXPECT_EQ(resolve_cue_relative_file(dir.path(), "tracks\\t2.bin"), dir / "tracks" / "t2.bin");
    // A parent step is accepted while the result stays inside the folder. Path comparison works on
    // the written elements, so this also shows that the path is returned without being shortened.
    EXPECT_EQ(resolve_cue_relative_file(dir.path(), "tracks/../game.bin"), dir / "tracks/../game.bin");
    // a different extension is not found: the candidate comes back as written
    EXPECT_EQ(resolve_cue_relative_file(dir.path(), "game.img"), dir / "game.img");
}

// A refused name comes back as an empty path, unlike a name that is merely not found, which comes
// back as a path inside the folder.
TEST(CueSheet, NamesOutsideTheFolderAreRefused)
{
    psxtest::TempDir dir("cue");
    fs::create_directory(dir / "disc");
    // The file really exists one level above the sheet's folder, so a refusal cannot be put down
    // to a missing file.
    touch(dir / "outside.bin");
    // Both slash styles are tried, as are device names with and without an extension in either
    // case. In a/../../outside.bin the steps go one down and two up, ending one above the folder.
    // The folders a and sub are not created, so the refusal does not depend on them. The last two
    // names lead to the folder itself.
    for (const char* name : {"/etc/passwd", "//server/share/x.bin", "\\\\server\\share\\x.bin",
                             "\\\\.\\PhysicalDrive0", "\\x.bin", "../outside.bin", "..\\outside.bin",
                             "a/../../outside.bin", "CON", "nul.bin", "com1", "LPT9.bin", ".", "sub/.."}) {
        EXPECT_TRUE(resolve_cue_relative_file(dir / "disc", name).empty()) << name;
    }
    disctest::write_text(dir / "disc" / "game.cue", "FILE \"../outside.bin\" BINARY\n");
    const CueSheet s = parse_cue_sheet(dir / "disc" / "game.cue");
    ASSERT_EQ(s.files.size(), 1u);
    // The entry keeps its name as written even though the name was refused; only exists tells that
    // there is nothing behind it.
    EXPECT_EQ(s.files[0].name, "../outside.bin");
    EXPECT_FALSE(s.files[0].exists);
    EXPECT_FALSE(s.usable());
}

// Existence is judged after following links: a link to a regular file counts, while a folder and a
// link to a character device do not.
TEST(CueSheet, OnlyRegularFilesExist)
{
    psxtest::TempDir dir("cue");
    fs::create_directory(dir / "folder.bin");
    fs::create_symlink("/dev/null", dir / "device.bin");
    touch(dir / "real.bin");
    fs::create_symlink(dir / "real.bin", dir / "link.bin");
    const CueSheet s = parse_text(dir,
                                  "FILE folder.bin BINARY\n"
                                  "FILE device.bin BINARY\n"
                                  "FILE link.bin BINARY\n");
    ASSERT_EQ(s.files.size(), 3u);
    EXPECT_FALSE(s.files[0].exists);
    EXPECT_FALSE(s.files[1].exists);
    EXPECT_TRUE(s.files[2].exists);
}

// Only the last extension counts and it must match in full, with case ignored on both sides. A
// bare .cue is a file name that starts with a dot, so it has no extension, and neither cu nor cuex
// passes for cue.
TEST(CueSheet, ExtensionTest)
{
    struct Case {
        const char* path;
        const char* ext;
        bool want;
    } cases[] = {
        {"a/game.cue", ".cue", true}, {"game.CUE", ".cue", true}, {"game.Chd", ".CHD", true},
        {"game.cue.bin", ".cue", false}, {".cue", ".cue", false}, {"game", ".cue", false},
        {"game.cu", ".cue", false},  {"game.cuex", ".cue", false},
    };
    for (const Case& c : cases) EXPECT_EQ(path_has_extension_ci(c.path, c.ext), c.want) << c.path;
}

// Disc path resolution: track files swapped for their cue sheet, unusable
// cue sheets falling back to an image, and the notes that explain it.
#include <gtest/gtest.h>

#include <filesystem>

#include "devices/disc/disc_paths.h"
#include "devices/disc/disc_test_images.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using KelvaniteV4::DiscPathResolution;
using KelvaniteV4::resolve_disc_path;

namespace {

// Checks resolve_disc_path against small files and cue sheets that the tests write under a
// psxtest::TempDir. A test creates the files that matter, resolves a path, and compares the paths,
// the three flags and, where it matters, the exact note in the returned DiscPathResolution. Track
// files hold only the word "data", so the outcome rests on file names, on which files exist and on
// the text of the sheet. expect_unchanged covers the common result in which the requested path is
// also the one to mount.
void touch(const fs::path& p) { disctest::write_text(p, "data"); }

// Adjacent literals join into one sheet. It owns its tracks only when both files exist: one test
// creates both and gets a switch, another creates only the first and gets none.
const char* kTwoTrackCue = "FILE \"game (track 1).bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                           "FILE \"game (track 2).bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n";

// The note is left to the caller, because an unchanged path can come with one (a sheet that cannot
// be used) or without one (a track file that no sheet names).
void expect_unchanged(const DiscPathResolution& r, const fs::path& want)
{
    EXPECT_EQ(r.requested, want);
    EXPECT_EQ(r.mount_path, want);
    EXPECT_EQ(r.data_path, want);
    EXPECT_FALSE(r.via_cue);
    EXPECT_FALSE(r.switched_to_cue);
    EXPECT_FALSE(r.cue_fallback);
}

} // namespace

TEST(DiscPaths, PathsThatAreNotChanged)
{
    expect_unchanged(resolve_disc_path(""), "");
    EXPECT_TRUE(resolve_disc_path("").note.empty());
    // These must come back exactly as given. On a POSIX system the backslash forms count as
    // relative names, so plainly making them absolute would put the current directory in front and
    // fail here.
    for (const char* p : {"//server/share/game.bin", "\\\\server\\share\\game.bin", "\\\\?\\C:\\game.bin"})
        expect_unchanged(resolve_disc_path(p), p);

    psxtest::TempDir dir("paths");
    touch(dir / "game.CHD");
    // The sheet names the .CHD file, yet the path must not switch to the cue.
    disctest::write_text(dir / "game.cue", "FILE \"game.CHD\" BINARY\n");
    expect_unchanged(resolve_disc_path(dir / "game.CHD"), dir / "game.CHD");
    // game.cue shares this file's stem but names game.CHD, so a shared stem alone must not cause a
    // switch.
    touch(dir / "game.raw");
    expect_unchanged(resolve_disc_path(dir / "game.raw"), dir / "game.raw");
    // A .bin can switch to a sheet, but the one sheet in this folder names another file. Finding
    // no owner is normal and leaves no note.
    touch(dir / "lonely.bin");
    const DiscPathResolution lonely = resolve_disc_path(dir / "lonely.bin");
    expect_unchanged(lonely, dir / "lonely.bin");
    EXPECT_TRUE(lonely.note.empty());
}

TEST(DiscPaths, RelativePathsBecomeAbsolute)
{
    psxtest::TempDir dir("paths");
    const fs::path cwd = fs::current_path();
    // The current directory belongs to the whole process, so it is put back before the checks.
    // disc.iso is never created: the path must become absolute even when no such file exists, and
    // expect_unchanged wants the requested path in absolute form too.
    fs::current_path(dir.path());
    const DiscPathResolution r = resolve_disc_path("disc.iso");
    fs::current_path(cwd);
    expect_unchanged(r, dir / "disc.iso");
}

TEST(DiscPaths, TrackFileSwitchesToItsCue)
{
    psxtest::TempDir dir("paths");
    touch(dir / "game (track 1).bin");
    touch(dir / "game (track 2).BIN"); // the sheet's name differs in case only
    disctest::write_text(dir / "game (track 1).cue", kTwoTrackCue);
    const DiscPathResolution r = resolve_disc_path(dir / "game (track 2).BIN");
    EXPECT_TRUE(r.via_cue);
    EXPECT_TRUE(r.switched_to_cue);
    EXPECT_FALSE(r.cue_fallback);
    // no cue sheet shares the chosen stem; the folder scan finds the owner
    EXPECT_EQ(r.mount_path, dir / "game (track 1).cue");
    // The chosen file was the audio track, but the data path is the file of the MODE2 track.
    EXPECT_EQ(r.data_path, dir / "game (track 1).bin");
    EXPECT_EQ(r.note, "Mounting \"game (track 1).cue\" instead of \"game (track 2).BIN\" so the disc's 2 tracks "
                      "(including CD audio) are available.");

    // a single-track dump switches silently
    touch(dir / "solo.img");
    // File names without quotes and lines without indentation must parse as well. With one track
    // there is nothing extra to gain from the sheet, so the note stays empty although the switch
    // took place.
    disctest::write_text(dir / "solo.cue", "FILE solo.img BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n");
    const DiscPathResolution solo = resolve_disc_path(dir / "solo.img");
    EXPECT_TRUE(solo.switched_to_cue);
    EXPECT_EQ(solo.mount_path, dir / "solo.cue");
    EXPECT_EQ(solo.data_path, dir / "solo.img");
    EXPECT_TRUE(solo.note.empty());
}

TEST(DiscPaths, TheOwningCueNeedNotShareTheStem)
{
    psxtest::TempDir dir("paths");
    touch(dir / "game.bin");
    touch(dir / "other.bin");
    // other.bin exists, so this sheet's file is present; it must be passed over because it does
    // not name game.bin. Picking a sheet by stem alone would mount the wrong disc.
    disctest::write_text(dir / "game.cue", "FILE other.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n");
    disctest::write_text(dir / "real.cue", "FILE game.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n");
    const DiscPathResolution r = resolve_disc_path(dir / "game.bin");
    EXPECT_TRUE(r.switched_to_cue);
    EXPECT_EQ(r.mount_path, dir / "real.cue");
}

TEST(DiscPaths, AnIncompleteCueDoesNotOwnItsTracks)
{
    psxtest::TempDir dir("paths");
    touch(dir / "game (track 1).bin");
    // Track 2 is not created, so the sheet is incomplete and the .bin is mounted by itself, even
    // though the sheet names it and shares its stem.
    disctest::write_text(dir / "game (track 1).cue", kTwoTrackCue);
    expect_unchanged(resolve_disc_path(dir / "game (track 1).bin"), dir / "game (track 1).bin");
}

TEST(DiscPaths, UsableCue)
{
    psxtest::TempDir dir("paths");
    touch(dir / "game (track 1).bin");
    touch(dir / "game (track 2).bin");
    // The audio file is listed first on purpose: data_path must follow the MODE2 track, here the
    // second FILE, and not simply take the first file of the sheet.
    disctest::write_text(dir / "game.cue",
                         "FILE \"game (track 2).bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                         "FILE \"game (track 1).bin\" BINARY\nTRACK 02 MODE2/2352\nINDEX 01 00:00:00\n");
    const DiscPathResolution r = resolve_disc_path(dir / "game.cue");
    EXPECT_TRUE(r.via_cue);
    // The sheet itself was requested, so via_cue is set without a switch, and there is nothing to
    // explain in a note.
    EXPECT_FALSE(r.switched_to_cue);
    EXPECT_EQ(r.mount_path, dir / "game.cue");
    EXPECT_EQ(r.data_path, dir / "game (track 1).bin");
    EXPECT_TRUE(r.note.empty());
}

TEST(DiscPaths, UnusableCueFallsBackToAnImage)
{
    // `beside` is the image created next to the sheet and `mounted` the one expected in its place,
    // which is also the name quoted in the note.
    struct Case {
        const char* name;
        const char* cue; // null: no cue file at all
        const char* beside;
        const char* mounted;
    } cases[] = {
        {"WAVE audio beside a data FILE",
         "FILE data.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\nFILE song.wav WAVE\nTRACK 02 AUDIO\n"
         "INDEX 01 00:00:00\n",
         "data.bin", "data.bin"},
        {"only FILE missing, image of the stem beside", "FILE gone.bin BINARY\n", "game.img", "game.img"},
        {"unreadable cue, image of the stem beside", nullptr, "game.iso", "game.iso"},
        {"image found by the folder scan", "FILE gone.bin BINARY\n", "game.CAR", "game.CAR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        psxtest::TempDir dir("paths");
        if (c.cue) disctest::write_text(dir / "game.cue", c.cue);
        touch(dir / c.beside);
        // The WAVE file has to exist, so that its type and not its absence makes the sheet
        // unusable.
        if (std::string(c.beside) == "data.bin") touch(dir / "song.wav");
        const DiscPathResolution r = resolve_disc_path(dir / "game.cue");
        EXPECT_TRUE(r.cue_fallback);
        EXPECT_FALSE(r.via_cue);
        EXPECT_EQ(r.mount_path, dir / c.mounted);
        // After a fallback no sheet stands between the two paths, so both name the image.
        EXPECT_EQ(r.data_path, dir / c.mounted);
        EXPECT_EQ(r.note, std::string("The cue sheet \"game.cue\" does not resolve to a usable BINARY payload; "
                                      "falling back to \"") +
                              c.mounted + "\". CD audio tracks described by the cue will not be available.");
    }
}

TEST(DiscPaths, UnusableCueNotes)
{
    // `tail` is what follows the quoted sheet name in the note.
    struct Case {
        const char* name;
        const char* cue; // null: no cue file
        const char* tail;
    } cases[] = {
        {"unreadable", nullptr, " could not be read."},
        {"non-binary", "FILE song.mp3 MP3\n",
         " references a non-BINARY track payload (WAVE/MP3), which has no fixed sector geometry and cannot be "
         "mounted."},
        {"no FILE", "REM nothing here\n", " names no FILE."},
        {"one missing", "FILE \"Game (Track 1).bin\" BINARY\n",
         " references files that are not next to it: \"Game (Track 1).bin\"."},
        {"two missing, one of them outside the folder", "FILE a.bin BINARY\nFILE \"..\\escape.bin\" BINARY\n",
         " references files that are not next to it: \"a.bin\", \"..\\escape.bin\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        psxtest::TempDir dir("paths");
        // The sheet sits one folder down so that "..\escape.bin" has a real target in the parent.
        // The note must still list it as missing, since a track file has to lie next to its sheet.
        fs::create_directory(dir / "disc");
        touch(dir / "escape.bin");
        const fs::path cue = dir / "disc" / "game.cue";
        if (c.cue) disctest::write_text(cue, c.cue);
        const DiscPathResolution r = resolve_disc_path(cue);
        // No image lies beside the sheet, so there is nothing to fall back to: the path stays and
        // only the note tells what is wrong.
        expect_unchanged(r, cue);
        EXPECT_EQ(r.note, std::string("The cue sheet \"game.cue\"") + c.tail);
    }

    // a track layout the drive could not report is refused even with its
    // data file and an image of the stem beside it
    psxtest::TempDir dir("paths");
    touch(dir / "data.bin");
    touch(dir / "game.img");
    disctest::write_text(dir / "game.cue", "FILE data.bin BINARY\nTRACK 01 MODE2/2352\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n");
    const DiscPathResolution r = resolve_disc_path(dir / "game.cue");
    expect_unchanged(r, dir / "game.cue");
    EXPECT_EQ(r.note, "The cue sheet \"game.cue\" cannot be mounted: line 2: track 01 has no INDEX 01.");
}

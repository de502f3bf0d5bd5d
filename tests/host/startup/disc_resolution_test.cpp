/*
 * Checks how a disc image is chosen, judged and described before launch. The DiscVerdict tests
 * call the functions in this process: validate_disc_image gives the verdict, and launch_check
 * wraps validate_disc_for_launch to collect the text a headless run gets. The DiscResolution tests
 * instead run a probe program in a scratch package, because configured and remembered discs are
 * looked up around the executable, and read the answer from its "disc=" line. The per-disc serial
 * table, the headless flag and the mod source are process-wide, so tests that set them put them
 * back.
 */
#include "host/startup/disc_resolution.h"

#include "devices/disc/disc_test_images.h"
#include "host/startup/bios_resolution.h"
#include "host/startup/session_flags.h"
#include "probe_package.h"

#include <gtest/gtest.h>

using hostprobe::kDash;
using hostprobe::Package;
using hostprobe::value;
namespace fs = std::filesystem;

namespace {

// Ends the warnings for discs that still launch; the not-found texts end with the selected path
// instead.
const std::string kWarnTail = "\n\nThis may be the wrong game or a corrupt image. The runtime will try to run it anyway.";
const std::string kNoIso = "No ISO9660 CD001 header was found at the standard PS1 disc locations.";
std::string no_file(const std::string& name) { return "\"" + name + "\" does not exist."; }

// Callers pass the serial in upper case, which is how the message prints it even when the expected
// serial was configured in lower case.
std::string no_serial(const std::string& serial)
{
    return "The disc header is readable, but it does not contain the expected game ID " + serial +
           " in the early disc metadata.";
}

// A cue sheet with one raw data track made from the fixture disc.
void write_cue_disc(const fs::path& cue, const std::string& bin_name)
{
    fs::create_directories(cue.parent_path());
    // The data file goes beside the sheet because the FILE line names it without a folder. to_raw
    // supplies the 2352-byte sectors that the TRACK line declares.
    disctest::write_file(cue.parent_path() / bin_name, disctest::to_raw(disctest::fixture_iso(), 2));
    disctest::write_text(cue, "FILE \"" + bin_name + "\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
}

// The decision and its text are kept apart because a warning comes with ok set to true.
struct Told {
    bool ok;
    std::string err;
};

Told launch_check(const fs::path& p, const std::string& serial)
{
    // Set before the call so that the verdict arrives as text on stderr, where the capture can
    // read it, and put back to 0 for the tests that follow.
    g_headless = 1;
    testing::internal::CaptureStderr();
    const bool ok = validate_disc_for_launch(p, serial);
    Told t{ok, testing::internal::GetCapturedStderr()};
    g_headless = 0;
    return t;
}

} // namespace

TEST(DiscVerdict, EveryMessage)
{
    psxtest::TempDir t;
    disctest::write_file(t / "game.iso", disctest::fixture_iso());
    // 40 sectors of 2048 bytes reach past sector 16, where ISO 9660 places its first volume
    // descriptor, so the finding is a missing header and not a file too short to hold one.
    disctest::write_file(t / "blank.iso", std::vector<uint8_t>(2048 * 40, 0));
    const std::vector<uint8_t> raw = disctest::to_raw(disctest::fixture_iso(), 2);
    const uint32_t sectors = uint32_t(raw.size() / 2352);
    // Cut on a sector boundary. The division rounds down, and the expected message repeats the
    // same expression: a disc of 301 sectors would leave 150, or 352800 bytes.
    disctest::write_file(t / "half.bin", std::vector<uint8_t>(raw.begin(), raw.begin() + (sectors / 2) * 2352));
    disctest::write_file(t / "empty.bin", {});
    fs::create_directory(t / "games");
    disctest::write_file(t / "bad.bin", raw);
    // The wrong track number stands on the sheet's second line, which the expected text has to
    // name.
    disctest::write_text(t / "bad.cue", "FILE \"bad.bin\" BINARY\nTRACK 02 MODE2/2352\nINDEX 01 00:00:00\n");
    const std::string bad = "The cue sheet \"bad.cue\" cannot be mounted: line 2: the first track is numbered 2; "
                            "numbering must start at 01.";
    const std::string half = "\"half.bin\" (" + std::to_string((sectors / 2) * 2352) + " bytes) holds " +
                             std::to_string(sectors / 2) + " sectors of the disc, but its ISO 9660 volume declares " +
                             std::to_string(sectors) +
                             ": the image looks cut short, and reads past its end will fail.";
    const std::string dir = "\"games\" is a directory, not a disc image file.";
    const std::string empty = "\"empty.bin\" is empty (0 bytes).";
    // A serial configured for a disc wins over the one passed in, so entries left in the table
    // could change the rows below.
    g_disc_serials.clear();
    // ok follows readable, not the other verdicts: a wrong serial or a missing header warns but
    // still launches. matches is true whenever no serial is expected, even for an image that
    // cannot be read; the missing image has one expected, so it gets false.
    struct Case {
        const char* name;
        std::string file, serial;
        bool ok, readable, iso, matches;
        std::string message, told;
    } cases[] = {
        {"good disc, right serial", "game.iso", "SLUS-12345", true, true, true, true, "", ""},
        {"good disc, no serial expected", "game.iso", "", true, true, true, true, "", ""},
        {"lower-case expected serial", "game.iso", "slus-12345", true, true, true, true, "", ""},
        {"wrong serial", "game.iso", "sles-99999", true, true, true, false, no_serial("SLES-99999"),
         "Disc Image Warning: " + no_serial("SLES-99999") + kWarnTail + "\n"},
        {"no ISO 9660", "blank.iso", "", true, true, false, true, kNoIso,
         "Disc Image Warning: " + kNoIso + kWarnTail + "\n"},
        {"missing image", "missing.iso", "SLUS-12345", false, false, false, false, no_file("missing.iso"),
         "Disc Image Not Found: " + no_file("missing.iso") + "\n\nSelected path:\n" + t.str("missing.iso") + "\n"},
        {"a directory as the disc", "games", "", false, false, false, true, dir,
         "Disc Image Not Found: " + dir + "\n\nSelected path:\n" + t.str("games") + "\n"},
        {"an empty image", "empty.bin", "", false, false, false, true, empty,
         "Disc Image Not Found: " + empty + "\n\nSelected path:\n" + t.str("empty.bin") + "\n"},
        {"a cue sheet the drive cannot report", "bad.cue", "", false, false, false, true, bad,
         "Disc Image Not Found: " + bad + "\n\nSelected path:\n" + t.str("bad.cue") + "\n"},
        {"half an image", "half.bin", "", true, true, true, true, half, "Disc Image Warning: " + half + kWarnTail + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same file goes through both functions: first the bare message, then the launch text,
        // which adds a title and, for an unreadable image, the selected path.
        const DiscImageCheck check = validate_disc_image(t / c.file, c.serial);
        EXPECT_EQ(check.readable, c.readable);
        EXPECT_EQ(check.has_iso_header, c.iso);
        EXPECT_EQ(check.serial_matches, c.matches);
        EXPECT_EQ(check.message, c.message);
        const Told told = launch_check(t / c.file, c.serial);
        EXPECT_EQ(told.ok, c.ok);
        EXPECT_EQ(told.err, c.told);
    }
}

TEST(DiscVerdict, EachConfiguredDiscHasItsOwnSerial)
{
    psxtest::TempDir t;
    // Shares its stem with the second configured disc, but differs in folder, letter case and
    // extension.
    hostprobe::write_file(t / "elsewhere" / "disc2.ISO", disctest::fixture_iso());
    // The two lists pair up by position, so DISC2.cue gets slus-12399.
    disc_serials_configure({"discs/Disc1.cue", "discs/DISC2.cue", "discs/Disc3.cue"},
                           {"SLUS-12345", "slus-12399", ""});
    // Lookup goes by file stem without regard to case: /x/DISC1.bin finds the entry for
    // discs/Disc1.cue. The second argument is the fallback for discs without an entry or a serial.
    EXPECT_EQ(expected_serial_for_disc("/x/DISC1.bin", "SLUS-00000"), "SLUS-12345");
    EXPECT_EQ(expected_serial_for_disc("/x/disc3.bin", "SLUS-00000"), "SLUS-00000"); // no serial of its own
    EXPECT_EQ(expected_serial_for_disc("/x/other.bin", "SLUS-00000"), "SLUS-00000");
    // The fixture does carry SLUS-12345, so the serial passed in would match. The warning about
    // SLUS-12399 shows that the disc's own entry was used.
    const Told told = launch_check(t / "elsewhere" / "disc2.ISO", "SLUS-12345");
    EXPECT_TRUE(told.ok);
    EXPECT_EQ(told.err, "Disc Image Warning: " + no_serial("SLUS-12399") + kWarnTail + "\n");
    g_disc_serials.clear();
    EXPECT_EQ(expected_serial_for_disc("/x/DISC1.bin", "SLUS-00000"), "SLUS-00000");
}

TEST(DiscVerdict, TrackFileIsMountedThroughItsCueSheet)
{
    psxtest::TempDir t;
    write_cue_disc(t / "game.cue", "game.bin");
    // A track file is swapped for the sheet beside it, while a sheet comes back unchanged.
    EXPECT_EQ(normalize_disc_path_for_launch(t / "game.bin"), t / "game.cue");
    EXPECT_EQ(normalize_disc_path_for_launch(t / "game.cue"), t / "game.cue");
    // A remembered relative path is first joined to the given folder, then swapped for its sheet
    // in the same way.
    EXPECT_EQ(resolve_persisted_disc_path("game.bin", t.path()), t / "game.cue");
    EXPECT_EQ(resolve_persisted_disc_path("", t.path()), fs::path());
    EXPECT_TRUE(validate_disc_image(t / "game.cue", "SLUS-12345").serial_matches);
}

TEST(DiscVerdict, RegionLabels)
{
    // The prefix decides, in either letter case. LSP counts as a three-letter prefix and needs no
    // number after it; "SC" is too short to decide, and SCED has no label even though SCES does.
    struct Case {
        const char* serial;
        const char* label;
    } cases[] = {
        {"slus-00123", "(USA)"}, {"SCUS-94163", "(USA)"}, {"LSP-12345", "(USA)"}, {"lsp", "(USA)"},
        {"SLES-01234", "(Europe)"}, {"SCES-00001", "(Europe)"}, {"SLPM-86000", "(Japan)"},
        {"SCPS-10001", "(Japan)"}, {"slps-00001", "(Japan)"}, {"SC", ""}, {"SCED-01234", ""}, {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(region_label_from_serial(c.serial), c.label) << c.serial;
}

TEST(DiscVerdict, DiscListIndexAndDiscByNumber)
{
    // Discs are matched by stem without regard to case, so a .bin elsewhere can match a .cue in
    // the list. The index counts from 0, with -1 for no match.
    const std::vector<fs::path> roster = {"discs/Game (Disc 1).cue", "discs/Game (Disc 2).cue"};
    EXPECT_EQ(roster_index_for_disc(roster, "/my/copy/GAME (DISC 2).bin"), 1);
    EXPECT_EQ(roster_index_for_disc(roster, "/my/copy/game (disc 1).cue"), 0);
    EXPECT_EQ(roster_index_for_disc(roster, "/my/copy/other.cue"), -1);
    EXPECT_EQ(roster_index_for_disc(roster, ""), -1);

    // Disc numbers count from 1, unlike the index above. This path has the stem of roster[1], so
    // asking for disc 2 keeps the player's copy, while asking for disc 1 switches to roster[0]. A
    // number outside the list, or a list of one, keeps the current disc.
    const fs::path mine = "/my/copy/game (disc 2).cue";
    struct Case {
        std::vector<fs::path> roster;
        int number;
        fs::path current, want;
    } cases[] = {
        {{roster[0]}, 1, mine, mine},        // one disc only
        {roster, 0, mine, mine},             // below the list
        {roster, 3, mine, mine},             // above the list
        {roster, 2, mine, mine},             // the player's own copy of disc 2
        {roster, 1, mine, roster[0]},        // another disc
        {roster, 2, fs::path(), roster[1]},  // nothing current
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolve_selected_disc(c.roster, c.number, c.current), c.want) << c.number;
}

TEST(DiscVerdict, ModImageIsWhatTheSessionMounts)
{
    EXPECT_EQ(session_disc_path("/discs/game.cue"), "/discs/game.cue");
    // Static, so the address handed over stays valid beyond this test's scope.
    static const DiscModSource mod = {[] { return fs::path("/mods/cache/derived.bin"); }};
    disc_resolution_set_mod_source(&mod);
    testing::internal::CaptureStdout();
    EXPECT_EQ(session_disc_path("/discs/game.cue"), "/mods/cache/derived.bin");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "kelvanite: stock disc remains /discs/game.cue; mounting private mod cache /mods/cache/derived.bin\n");
    // Without the reset, later calls in this process would go on mounting the derived image.
    disc_resolution_reset_mod_source();
    EXPECT_EQ(session_disc_path("/discs/game.cue"), "/discs/game.cue");
}

TEST(DiscResolution, CommandLineDiscIsTheOnlyCandidate)
{
    const Package pkg;
    write_cue_disc(pkg.root() / "discs" / "game.cue", "game.bin");
    // A good remembered disc is in place so that the refusal below cannot be explained by having
    // nothing to fall back on.
    disctest::write_text(pkg.root() / "disc.cfg", "discs/game.cue\n");

    // a track file on the command line mounts its cue sheet
    auto r = pkg.run({"disc", "--cli", (pkg.root() / "discs" / "game.bin").string(), "--serial", "SLUS-12345"});
    EXPECT_EQ(value(r.out, "disc"), (pkg.root() / "discs" / "game.cue").string()) << r.err;

    // refused: nothing else is tried, even with a good remembered disc
    const std::string missing = (pkg.scratch() / "missing.iso").string();
    r = pkg.run({"disc", "--cli", missing, "--serial", "SLUS-12345"});
    EXPECT_EQ(value(r.out, "disc"), "");
    EXPECT_EQ(r.err, "Disc Image Not Found: " + no_file("missing.iso") + "\n\nSelected path:\n" + missing + "\n");
    // A refused command-line disc must not replace the remembered one either.
    EXPECT_EQ(psxtest::read_text_file(pkg.root() / "disc.cfg"), "discs/game.cue\n");
}

TEST(DiscResolution, ConfiguredRememberedAndAskedFor)
{
    // The program sits in a/b/pkg, so a relative disc under a/discs is found only by climbing from
    // pkg through b to a.
    const Package pkg(HOST_PROBE, "a/b/pkg");
    // configured relative disc two folders above the executable
    hostprobe::write_file(pkg.scratch() / "a" / "discs" / "game.iso", disctest::fixture_iso());
    auto r = pkg.run({"disc", "--configured", "discs/game.iso", "--serial", "SLUS-12345"}, {}, "/");
    EXPECT_EQ(value(r.out, "disc"), (pkg.scratch() / "a" / "discs" / "game.iso").string()) << r.err;

    // a configured disc that is not there falls to the remembered one
    write_cue_disc(pkg.root() / "mine" / "game.cue", "game.bin");
    // The line ending must not become part of the path, and the remembered track file still has to
    // lead to its cue sheet.
    disctest::write_text(pkg.root() / "disc.cfg", "mine/game.bin\r\n");
    r = pkg.run({"disc", "--configured", "nowhere/game.iso", "--serial", "SLUS-12345"});
    EXPECT_EQ(value(r.out, "disc"), (pkg.root() / "mine" / "game.cue").string()) << r.err;
    // Falling past a missing configured disc is silent, unlike a missing disc named with --cli.
    EXPECT_EQ(r.err, "");

    // nothing usable: the picker cannot ask in an unattended run
    fs::remove(pkg.root() / "disc.cfg");
    r = pkg.run({"disc"});
    EXPECT_EQ(value(r.out, "disc"), "");
    EXPECT_EQ(r.err, "kelvanite: headless " + kDash +
                         " cannot prompt for 'Select Kelvanite disc image (.cue / .bin / .img / .iso / .car / "
                         ".chd)'.\n  Supply it on the command line:  --disc <path>   (or set it in game.toml).\n");
}

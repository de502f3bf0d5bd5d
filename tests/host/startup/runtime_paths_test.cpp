/*
 * Checks how the program finds its own folder, remembers chosen files, looks up runtime files and
 * asks for a missing one. The cases that depend on where the executable lies start a probe program
 * in a scratch package and read named values from its output. The search, path, picker and text
 * functions are called directly in the test process, so the picker test has to put back the global
 * flag and the environment variables it changes.
 */
#include "host/startup/runtime_paths.h"

#include "config/host_paths.h"
#include "host/startup/session_flags.h"
#include "probe_package.h"

#include <stdlib.h>

#include <gtest/gtest.h>

using hostprobe::Package;
using hostprobe::value;
using hostprobe::write_file;
namespace fs = std::filesystem;

TEST(RuntimePaths, ExecutableFolderAndItsFallbacks)
{
    const Package plain;
    EXPECT_EQ(value(plain.run({"exe-dir"}).out, "exe_dir"), plain.root().string());

    // an executable path of 1040 or more UTF-16 units is not taken from the OS
    std::string deep = "pkg";
    // Six rounds give 3 + 6 * 201 = 1209 characters, which passes 1040 whatever the scratch folder
    // is called. Parts of 200 keep each name under the usual limit of 255 bytes.
    while (deep.size() < 1100)
        deep += "/" + std::string(200, 'd');
    const Package far(HOST_PROBE, deep);
    ASSERT_GE(far.exe().string().size(), 1040u);
    // With the OS path refused, a non-empty APPIMAGE decides, then the folder of argv[0], and "."
    // is the last resort. An empty APPIMAGE counts as none.
    struct Case {
        std::optional<std::string> appimage;
        std::optional<std::string> argv0;
        std::string want;
    } cases[] = {
        {"/opt/apps/Game.AppImage", "/elsewhere/bin/kelvanite", "/opt/apps"},
        {std::nullopt, "/elsewhere/bin/kelvanite", "/elsewhere/bin"},
        {"", "/elsewhere/bin/kelvanite", "/elsewhere/bin"},
        {std::nullopt, "", "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        const auto r = far.run({"exe-dir"}, {{"APPIMAGE", c.appimage}}, {}, c.argv0);
        EXPECT_EQ(value(r.out, "exe_dir"), c.want) << r.err;
    }
}

TEST(RuntimePaths, RemembersChoicesRelativeInsideAndAbsoluteOutside)
{
    const Package pkg;
    const fs::path cfg = pkg.root() / "bios.cfg";
    const fs::path outside = pkg.scratch() / "other" / "x.bin";
    // A path under the package root is stored without the root, others as given. The check
    // compares the whole file, so each write must replace the previous line and not append to it.
    struct Write {
        fs::path path;
        std::string line;
    } writes[] = {
        {pkg.root() / "bios" / "SCPH1001.BIN", "bios/SCPH1001.BIN\n"},
        {outside, outside.string() + "\n"},
        {fs::path("rel/dir/a.bin"), "rel/dir/a.bin\n"},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.path.string());
        ASSERT_EQ(pkg.run({"write-cached", "bios.cfg", w.path.string()}).exit_code, 0);
        EXPECT_EQ(psxtest::read_text_file(cfg), w.line);
    }

    // Only the first line counts, without its trailing CRs. A relative entry is joined to the
    // package root, an absolute one comes back as it is, and an empty first line means nothing is
    // remembered even when a path follows it.
    struct Read {
        std::string content;
        std::string want; // "" for nothing remembered
    } reads[] = {
        {"disc/game.cue\n", (pkg.root() / "disc/game.cue").string()},
        {"disc/game.cue\r\n", (pkg.root() / "disc/game.cue").string()},
        {"disc/game.cue\r\r\n\n", (pkg.root() / "disc/game.cue").string()},
        {"disc/game.cue", (pkg.root() / "disc/game.cue").string()},
        {outside.string() + "\nsecond line\n", outside.string()},
        {"\ndisc/game.cue\n", ""},
        {"", ""},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.content);
        write_file(pkg.root() / "disc.cfg", r.content);
        EXPECT_EQ(value(pkg.run({"read-cached", "disc.cfg"}).out, "path"), r.want);
    }
    fs::remove(pkg.root() / "disc.cfg");
    EXPECT_EQ(value(pkg.run({"read-cached", "disc.cfg"}).out, "path"), "");
}

TEST(RuntimePaths, ExistingRuntimeFileBesideOrAboveTheExecutable)
{
    // The package lies two folders below "a", so a/discs/game.cue is found only by climbing from
    // pkg through a/b to a.
    const Package pkg(HOST_PROBE, "a/b/pkg");
    write_file(pkg.root() / "game.toml", "");
    write_file(pkg.scratch() / "a" / "discs" / "game.cue", "");
    struct Case {
        std::string text;
        std::string want;
    } cases[] = {
        {"game.toml", (pkg.root() / "game.toml").string()},
        {"discs/game.cue", (pkg.scratch() / "a" / "discs" / "game.cue").string()},
        {(pkg.root() / "game.toml").string(), (pkg.root() / "game.toml").string()},
        {"missing.toml", ""},
        {(pkg.root() / "missing.toml").string(), ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // the working folder plays no part
        EXPECT_EQ(value(pkg.run({"runtime-path", c.text}, {}, "/").out, "path"), c.want);
    }
}

TEST(RuntimePaths, UpwardSearchStartsAtAFilesFolderAndStopsAtTheRoot)
{
    psxtest::TempDir t;
    write_file(t / "top/marker.txt", "");
    write_file(t / "top/mid/low/file.bin", "");
    // The result is the folder holding the entry, not the entry's own path: low and mid lack
    // marker.txt, top has it.
    EXPECT_EQ(find_upward(t / "top/mid/low/file.bin", "marker.txt"), t / "top");
    EXPECT_EQ(find_upward(t / "top/mid/low", "mid"), t / "top");
    // This search climbs out of the scratch folder up to the file system's root, so the name must
    // exist in none of the folders above either.
    EXPECT_EQ(find_upward(t / "top/mid/low", "no-such-entry-anywhere.xyz"), fs::path());
}

TEST(RuntimePaths, AbsoluteRule)
{
    EXPECT_TRUE(KelvaniteV4::host_path_is_absolute("//server/share/x"));
    EXPECT_TRUE(KelvaniteV4::host_path_is_absolute("/usr/x"));
    EXPECT_FALSE(KelvaniteV4::host_path_is_absolute("rel/x"));
    std::error_code ec;
    EXPECT_EQ(KelvaniteV4::host_absolute("//server/share/x", ec), fs::path("//server/share/x"));
    EXPECT_FALSE(ec);
    EXPECT_EQ(KelvaniteV4::host_absolute("rel/x", ec), fs::current_path() / "rel/x");
    EXPECT_FALSE(ec);
    EXPECT_EQ(KelvaniteV4::host_resolve("/base", "rel/x"), fs::path("/base/rel/x"));
}

TEST(RuntimePaths, PickerInAnUnattendedRunNamesTheFlag)
{
    // A marker value: a picker that returns false must leave the caller's path untouched.
    fs::path out = "unchanged";
    g_headless = 1;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(pick_runtime_file("Select disc", "All\0*.*\0", out, "--disc"));
    const std::string err = testing::internal::GetCapturedStderr();
    g_headless = 0;
    EXPECT_EQ(err, "kelvanite: headless \xE2\x80\x94 cannot prompt for 'Select disc'.\n"
                   "  Supply it on the command line:  --disc <path>   (or set it in game.toml).\n");
    EXPECT_EQ(out, fs::path("unchanged"));

    // without a file dialog (no display to show one on) the player is told
    // the same way
    const char* display = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    // Copied before unsetenv, which may invalidate what getenv returned. Afterwards the two
    // pointers serve only to tell a variable that was set from one that was not.
    const std::string saved_display = display ? display : "", saved_wayland = wayland ? wayland : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(pick_runtime_file("Select BIOS", "All\0*.*\0", out, "--bios"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("--bios <path>"), std::string::npos);
    if (display) setenv("DISPLAY", saved_display.c_str(), 1);
    if (wayland) setenv("WAYLAND_DISPLAY", saved_wayland.c_str(), 1);
}

TEST(RuntimePaths, TextFunctions)
{
    EXPECT_EQ(trim_copy(" \t a b \r\n"), "a b");
    EXPECT_EQ(trim_copy("   "), "");
    // The two bytes of the accented letter pass through unchanged while the z after them is
    // raised.
    EXPECT_EQ(uppercase_ascii("slus-00123 \xC3\xA9z"), "SLUS-00123 \xC3\xA9Z");
    EXPECT_TRUE(lps_streq_ci("PSX", "psx"));
    EXPECT_FALSE(lps_streq_ci("psx", "ps"));
    EXPECT_FALSE(lps_streq_ci("\xC3\xA9", "\xC3\x89")); // only A..Z fold
}

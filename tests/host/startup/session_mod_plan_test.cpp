// The start-up's mod step in a copy of the program: the mods folder beside
// it is scanned, a package present commits the selection for the booting
// disc, and a mods folder that cannot be read leaves the game running
// without mods.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct ProgramCopy {
    psxtest::TempDir dir{"mods-startup"};
    fs::path program, mods;

    explicit ProgramCopy(const char* source = KELVANITE_PROGRAM)
    {
        program = dir.path() / "kelvanite";
        mods = dir.path() / "mods";
        fs::copy_file(source, program);
        // copy_file does not create folders, so bios has to exist first.
        fs::create_directories(dir.path() / "bios");
        fs::copy_file(fs::path(DEMO_BIN_DIR) / "bios" / "OpenBIOS.BIN", dir.path() / "bios" / "OpenBIOS.BIN");
        fs::copy(fs::path(DEMO_BIN_DIR) / "demo", dir.path() / "demo", fs::copy_options::recursive);
        // The executable and disc are given as absolute paths into the copy, so they do not depend
        // on the working folder. They go into quoted TOML strings unescaped, hence the scratch
        // path must hold no quotes or backslashes.
        write(dir.path() / "game.toml", "[game]\nname = \"Kelvanite Demo\"\nid = \"KLVN-00001\"\nexe = \"" +
                                            (dir.path() / "demo" / "KLVN_000.01").string() + "\"\ndiscs = [\"" +
                                            (dir.path() / "demo" / "kelvanite_demo.cue").string() +
                                            "\"]\n[deduzoiler]\nseeds = \"seeds.txt\"\n");
    }
    static void write(const fs::path& file, const std::string& text)
    {
        fs::create_directories(file.parent_path());
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the program starts.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }
    psxtest::ProgramRun run(std::map<std::string, std::optional<std::string>> env = {}) const
    {
        // Set after the caller's entries, so the limit of 30 frames holds for each run;
        // PSX_NETPLAY, by contrast, keeps the caller's value if there is one.
        env["PSX_FRAME_LIMIT"] = "30";
        if (!env.count("PSX_NETPLAY"))
            env["PSX_NETPLAY"] = std::nullopt;
        return psxtest::run_program(program, {"--headless"}, env, dir.path());
    }
};

bool has_line(const std::string& text, const std::string& line)
{
    // The added newline lets the first line match too. A last line without its own newline does
    // not count: in "a\nb" only "a" is found.
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// Its game_id equals the id in the copy's game.toml. It has no feature, so the package can be
// selected without patching anything or activating a plug-in.
const char* const kManifest = "format_version = 11\nid = \"demo-fix\"\nversion = \"1.0.0\"\nname = \"Demo fix\"\n"
                              "[[target]]\ngame_id = \"KLVN-00001\"\n";

TEST(SessionModPlan, APackageBesideTheProgramCommitsTheSelection)
{
    ProgramCopy p;
    p.write(p.mods / "installed" / "demo-fix" / "1.0.0" / "manifest.toml", kManifest);
    p.write(p.mods / "installed" / "broken" / "1.0.0" / "manifest.toml", "format_version = \n");
    const psxtest::ProgramRun r = p.run();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("kelvanite: mod manifest ignored: " + (p.mods / "installed" / "broken" / "1.0.0").string()),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::exists(p.mods / "state.toml")) << "the committed selection is saved";
    EXPECT_TRUE(has_line(r.out, "kelvanite: headless frontend enabled")) << r.out;
}

TEST(SessionModPlan, ANetplaySessionCommitsItsOwnViewInsteadOfTheSelection)
{
    ProgramCopy p;
    p.write(p.mods / "installed" / "demo-fix" / "1.0.0" / "manifest.toml", kManifest);
    const psxtest::ProgramRun r = p.run({{"PSX_NETPLAY", "1"}});
    EXPECT_EQ(r.exit_code, 1) << "netplay itself does not start in this build";
    EXPECT_TRUE(has_line(r.out, "kelvanite: mods cleared for netplay (vanilla session)")) << r.out;
    EXPECT_NE(r.err.find("kelvanite: netplay start failed"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(p.mods / "state.toml")) << "a netplay commit never saves the selection";
}

TEST(SessionModPlan, AnUnreadableModsFolderPlaysWithoutMods)
{
    ProgramCopy p;
    // A plain file where the folder of packages belongs makes the scan itself fail, unlike a
    // broken manifest, which costs only its own package.
    p.write(p.mods / "installed", "not a folder");
    const psxtest::ProgramRun r = p.run();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("kelvanite: mods unavailable: cannot scan packages: "), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(p.mods / "state.toml"));
}

TEST(SessionModPlan, NoModsFolderLeavesNoTrace)
{
    ProgramCopy p;
    const psxtest::ProgramRun r = p.run();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The prefix covers both the "mod manifest" and the "mods unavailable" messages.
    EXPECT_EQ(r.err.find("kelvanite: mod"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(p.mods));
}

#ifdef MOD_BOOT_PROBE
// A package whose feature patches the demo's executable in memory. The
// demo is entered at 0x80010000; RAM at 0x80180000 is cleared at reset and
// left alone by the BIOS and the demo.
std::string patching_manifest(const char* second_guard)
{
    return std::string(kManifest) +
           "[[feature]]\nid = \"main\"\nname = \"Main\"\ndefault_enabled = true\n"
           "[[patch]]\nfeature = \"main\"\ntarget = \"main_exe\"\naddress = 0x80180000\n"
           "expected = \"00000000\"\nreplace = \"deadbeef\"\n"
           "[[patch]]\nfeature = \"main\"\ntarget = \"main_exe\"\naddress = 0x80180004\n"
           "expected = \"" +
           second_guard + "\"\nreplace = \"cafe\"\n";
}

TEST(SessionModPlan, TheDemoBootedWithAModThatPatchesItsExecutable)
{
    // The plan applies as a whole or not at all: when the second guard fails, the first patch's
    // bytes must still be zero although its own guard held.
    struct Case {
        const char* name;
        const char* second_guard;
        bool applied;
        const char* bytes[2];
    } cases[] = {
        {"every guard holds", "0000", true, {"boot_bytes=80180000:deadbeef", "boot_bytes=80180004:cafe"}},
        {"the second guard differs", "0011", false, {"boot_bytes=80180000:00000000", "boot_bytes=80180004:0000"}},
    };
    for (const Case& c : cases) {
        ProgramCopy p(MOD_BOOT_PROBE);
        p.write(p.mods / "installed" / "demo-fix" / "1.0.0" / "manifest.toml", patching_manifest(c.second_guard));
        const psxtest::ProgramRun r = p.run({{"MOD_PROBE_BYTES", "80180000:4;80180004:2"}});
        EXPECT_EQ(r.exit_code, 0) << c.name << "\n" << r.err;
        const size_t at = r.out.find("kelvanite: applied mod plan ");
        EXPECT_EQ(at != std::string::npos, c.applied) << c.name << "\n" << r.out << r.err;
        // The address is that of the first differing byte, not of the patch: guard 0011 at
        // 0x80180004 matches the zero there and fails on 11 one byte later.
        const size_t rejected = r.err.find(" rejected at 0x80180005 (expected-byte guard failed; booting unmodified)\n");
        EXPECT_EQ(rejected != std::string::npos, !c.applied) << c.name << "\n" << r.err;
        if (!c.applied && rejected != std::string::npos) {
            const size_t line = r.err.rfind("kelvanite: mod plan ", rejected);
            ASSERT_NE(line, std::string::npos) << r.err;
            // The prefix has 20 characters, so the distance must be 84, leaving exactly 64 for the
            // fingerprint.
            EXPECT_EQ(rejected - line, std::string("kelvanite: mod plan ").size() + 64) << "the plan's fingerprint";
        }
        for (const char* b : c.bytes)
            EXPECT_TRUE(has_line(r.out, b)) << c.name << ": " << b << "\n" << r.out;
    }
}

// The built-in hook probe plug-in listed by a package: its VBlank callback
// counts the frames the demo counts, and its override, guarded by the
// probe program's words, leaves the demo's own first function alone.
uint64_t counter(const std::string& out, const std::string& name)
{
    const std::string key = "\nmod_counter=" + name + ":";
    const size_t at = ("\n" + out).find(key);
    // The position counts the newline put before the text, hence the - 1: for "mod_counter=x:7"
    // the key has 15 characters, is found at 0, and the number starts at 14. A counter that was
    // not printed also reads as 0.
    return at == std::string::npos ? 0 : std::stoull(out.substr(at + key.size() - 1));
}

TEST(SessionModPlan, TheHookProbeCountsTheDemosFrames)
{
    ProgramCopy p(MOD_BOOT_PROBE);
    p.write(p.mods / "installed" / "probe" / "1.0.0" / "manifest.toml",
            "format_version = 11\nid = \"probe\"\nversion = \"1.0.0\"\nname = \"Probe\"\n"
            "[[target]]\ngame_id = \"KLVN-00001\"\n"
            "[[feature]]\nid = \"main\"\nname = \"Main\"\ndefault_enabled = true\n"
            "[[plugin]]\nfeature = \"main\"\nid = \"kelvanite.hook_probe\"\n");
    const psxtest::ProgramRun r = p.run({{"MOD_PROBE_BYTES", "801F0004:4"}});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const size_t at = r.out.find("boot_bytes=801F0004:");
    // Must stop here on a miss: npos + 20 would wrap round to a small offset and the digits would
    // come from unrelated text.
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::string hex = r.out.substr(at + 20, 8);
    uint32_t frames = 0;
    // The bytes are printed in memory order, lowest first, so the value is built from the last
    // pair back: "17000000" gives 0x17, or 23 frames.
    for (int i = 3; i >= 0; --i)
        frames = frames << 8 | uint32_t(std::stoul(hex.substr(size_t(i) * 2, 2), nullptr, 16));
    const uint64_t vblanks = counter(r.out, "hook_probe.vblanks"), seen = counter(r.out, "hook_probe.demo_frames");
    EXPECT_GE(frames, 5u) << "the demo ran (the boot takes most of the 30 frames)\n" << r.out;
    EXPECT_GE(vblanks, frames) << r.out;
    // the demo may count one more frame after the last VBlank the plug-in saw
    EXPECT_LE(frames - seen, 1u) << r.out;
    EXPECT_EQ(counter(r.out, "hook_probe.calls"), 0u) << "the demo's entry is not the probe function";
}

TEST(SessionModPlan, WithoutAPlanTheProbeStaysInactive)
{
    ProgramCopy p(MOD_BOOT_PROBE);
    p.write(p.mods / "installed" / "demo-fix" / "1.0.0" / "manifest.toml", kManifest);
    const psxtest::ProgramRun r = p.run();
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Searches for the name itself, since counter() would give 0 for a counter that is present but
    // idle too.
    EXPECT_EQ(r.out.find("mod_counter=hook_probe."), std::string::npos) << r.out;
}
#endif

} // namespace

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
        fs::create_directories(dir.path() / "bios");
        fs::copy_file(fs::path(DEMO_BIN_DIR) / "bios" / "OpenBIOS.BIN", dir.path() / "bios" / "OpenBIOS.BIN");
        fs::copy(fs::path(DEMO_BIN_DIR) / "demo", dir.path() / "demo", fs::copy_options::recursive);
        write(dir.path() / "game.toml", "[game]\nname = \"Kelvanite Demo\"\nid = \"KLVN-00001\"\nexe = \"" +
                                            (dir.path() / "demo" / "KLVN_000.01").string() + "\"\ndiscs = [\"" +
                                            (dir.path() / "demo" / "kelvanite_demo.cue").string() +
                                            "\"]\n[deduzoiler]\nseeds = \"seeds.txt\"\n");
    }
    static void write(const fs::path& file, const std::string& text)
    {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }
    psxtest::ProgramRun run(std::map<std::string, std::optional<std::string>> env = {}) const
    {
        env["PSX_FRAME_LIMIT"] = "30";
        env["PSX_NETPLAY"] = std::nullopt;
        return psxtest::run_program(program, {"--headless"}, env, dir.path());
    }
};

bool has_line(const std::string& text, const std::string& line)
{
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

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

TEST(SessionModPlan, AnUnreadableModsFolderPlaysWithoutMods)
{
    ProgramCopy p;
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
    EXPECT_EQ(r.err.find("kelvanite: mod"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(p.mods));
}

#ifdef MOD_BOOT_PROBE
// The demo's executable is loaded at 0x80010000 and entered there; RAM at
// 0x80180000 is cleared at reset and left alone by the BIOS and the demo.
TEST(SessionModPlan, TheBootEntryWritesAllOfThePlanOrNone)
{
    const std::string fp(64, 'd');
    struct Case {
        const char* name;
        const char* writes;
        const char* out_line;
        const char* err_line;
        const char* bytes[2];
    } cases[] = {
        {"every guard holds", "80180000:00000000:deadbeef;80180004:0000:cafe", "kelvanite: applied mod plan ", nullptr,
         {"boot_bytes=80180000:deadbeef", "boot_bytes=80180004:cafe"}},
        {"the second guard differs", "80180000:00000000:deadbeef;80180004:0011:cafe", nullptr,
         "kelvanite: mod plan %s rejected at 0x80180005 (expected-byte guard failed; booting unmodified)",
         {"boot_bytes=80180000:00000000", "boot_bytes=80180004:0000"}},
    };
    for (const Case& c : cases) {
        ProgramCopy p(MOD_BOOT_PROBE);
        p.write(p.mods / "installed" / "demo-fix" / "1.0.0" / "manifest.toml", kManifest);
        const psxtest::ProgramRun r = p.run({{"MOD_PROBE_WRITES", c.writes}});
        EXPECT_EQ(r.exit_code, 0) << c.name << "\n" << r.err;
        if (c.out_line) {
            EXPECT_TRUE(has_line(r.out, c.out_line + fp)) << c.name << "\n" << r.out;
        } else {
            EXPECT_EQ(r.out.find("kelvanite: applied mod plan"), std::string::npos) << c.name;
        }
        if (c.err_line) {
            char line[256];
            std::snprintf(line, sizeof line, c.err_line, fp.c_str());
            EXPECT_TRUE(has_line(r.err, line)) << c.name << "\n" << r.err;
        }
        for (const char* b : c.bytes)
            EXPECT_TRUE(has_line(r.out, b)) << c.name << ": " << b << "\n" << r.out;
    }
}
#endif

} // namespace

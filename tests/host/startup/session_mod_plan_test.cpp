// The start-up's mod step in a copy of the program: the mods folder beside
// it is scanned, a package present commits the selection for the booting
// disc, and a mods folder that cannot be read leaves the game running
// without mods.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct ProgramCopy {
    psxtest::TempDir dir{"mods-startup"};
    fs::path program, mods;

    ProgramCopy()
    {
        program = dir.path() / "kelvanite";
        mods = dir.path() / "mods";
        fs::copy_file(KELVANITE_PROGRAM, program);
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
    psxtest::ProgramRun run() const
    {
        return psxtest::run_program(program, {"--headless"},
                                    {{"PSX_FRAME_LIMIT", "30"}, {"PSX_NETPLAY", std::nullopt}}, dir.path());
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

} // namespace

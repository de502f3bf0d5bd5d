// The first-run set-up host in a scratch project: it opens its launcher on
// the set-up wizard, whose generate job runs our generator on the demo
// disc, chains the rebuild and ends the launcher with the relaunch result;
// start-up then rebuilds (a stand-in toolchain's cmake writes the new
// program) and starts the rebuilt program with "--launcher". The two-disc
// set the wizard saved is what the project remembers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <chrono>
#include <optional>
#include <map>
#include <string>
#include <thread>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

void write(const fs::path& p, const std::string& text, bool exec = false)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    if (exec) fs::permissions(p, fs::perms::owner_all);
}

std::string read(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    if (!in) return "<none>";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Project {
    psxtest::TempDir dir{"setuphost"};
    fs::path root, program, started, pack;
    Project()
    {
        root = dir / "proj";
        program = root / "bin" / "kelvanite_setup_host";
        started = dir / "started.txt";
        pack = dir / "pack";
        fs::create_directories(root / "bin");
        fs::copy_file(KELVANITE_SETUP_HOST, program);
        fs::create_directories(root / "tools");
        fs::create_symlink(PSX_CODEGEN_TOOL, root / "tools" / "psx_codegen");
        write(root / "CMakeCache.txt", "");
        for (const char* d : {"demo", "demo2"}) fs::copy(fs::path(DEMO_BIN_DIR) / "demo", root / d, fs::copy_options::recursive);
        write(root / "bin" / "game.toml",
              "[game]\nname = \"Kelvanite Demo\"\nid = \"KLVN-00001\"\nexe = \"" + (root / "demo" / "KLVN_000.01").string() +
                  "\"\ndiscs = [\"" + (root / "demo" / "kelvanite_demo.cue").string() + "\", \"" +
                  (root / "demo2" / "kelvanite_demo.cue").string() + "\"]\n[deduzoiler]\nseeds = \"" DEMO_SEEDS
                  "\"\nout_dir = \"" + (root / "generated" / "demo_game").string() + "\"\n");
        // a toolchain pack whose cmake "builds" a program that notes how
        // it was started
        write(pack / "vorlen-toolchain.json", R"({"version": "1.0.14"})");
        write(pack / "bin/ld.lld", "");
        write(pack / "bin/clang", "#!/bin/sh\nwhile [ $# -gt 0 ]; do [ \"$1\" = -o ] && : > \"$2\"; shift; done\n", true);
        write(pack / "bin/cmake",
              "#!/bin/sh\n[ \"$1\" = --version ] && exit 0\n[ \"$1\" = --build ] && [ \"$3\" = --target ] && [ \"$4\" = "
              "kelvanite ] || exit 9\nprintf '#!/bin/sh\\necho \"$@\" > " + started.string() +
                  "\\n' > \"$2/bin/kelvanite\"\nchmod 700 \"$2/bin/kelvanite\"\n",
              true);
        fs::create_directories(dir / "tmp");
    }
    psxtest::ProgramRun run(const std::string& script, const char* no_launcher = nullptr, bool display = true) const
    {
        const std::optional<std::string> skip = no_launcher ? std::optional<std::string>(no_launcher) : std::nullopt;
        std::map<std::string, std::optional<std::string>> env = {{"LNG_SCRIPT", script}, {"LNG_TEST_HIDDEN", "1"},
                                                   {"LNG_FORCE_USABLE_BOUNDS", "1240x900"},
                                                   {"KELVANITE_TOOLCHAIN_DIR", pack.string()},
                                                   {"TMPDIR", (dir / "tmp").string()},
                                                   {"LIBGL_ALWAYS_SOFTWARE", "1"}, {"PSX_NO_LAUNCHER", skip},
                                                   {"KELVANITE_PROJECT_ROOT", std::nullopt},
                                                   {"KELVANITE_BUILD_DIR", std::nullopt}, {"PSX_NETPLAY", std::nullopt}};
        // without a display its message boxes go to standard error
        if (!display) env["DISPLAY"] = std::nullopt;
        return psxtest::run_program(program, {}, env, root / "bin", std::nullopt, 180);
    }
};

// "Generate & rebuild…" of the wizard in the 1100 x 868 window (Dear
// ImGui's own font: no font files beside the copy).
constexpr const char* kGenerate = "373,622";

TEST(SetupHost, GenerateThenRebuildRelaunchesTheBuiltProgram)
{
    Project p;
    const psxtest::ProgramRun r = p.run(std::string("wait:3;click:") + kGenerate + ";wait:900");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("kelvanite: relaunch after generate/rebuild\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("kelvanite-codegen: rebuilding kelvanite in " + p.root.string() + "\n"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("kelvanite-codegen: relaunching " + (p.root / "bin" / "kelvanite").string() + "\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("first-run setup host"), std::string::npos) << r.err;
    // the generator translated the disc's program into the project
    EXPECT_GT(fs::file_size(p.root / "generated" / "demo_game" / "demo_dispatch.cpp"), 1000u);
    // the relaunched program starts (it only notes its arguments)
    std::string started;
    for (int i = 0; i < 100 && (started = read(p.started)).find('\n') == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(started, "--launcher\n");
    // the wizard's two-disc set is what the project remembers, in order
    EXPECT_EQ(read(p.root / "disc.cfg"), (p.root / "demo" / "kelvanite_demo.cue").string() + "\n" +
                                             (p.root / "demo2" / "kelvanite_demo.cue").string() + "\n");
}

TEST(SetupHost, OpensItsLauncherEvenWhenToldNotToButOnlyInAProject)
{
    Project p;
    // the launcher is all the set-up host can offer
    const psxtest::ProgramRun in_project = p.run("wait:3;quit", "1");
    EXPECT_EQ(in_project.exit_code, 0) << in_project.err;
    EXPECT_NE(in_project.err.find("[dbg] script: 2 commands"), std::string::npos) << in_project.err;
    // outside a project there is nothing to generate: it says what it is
    fs::remove(p.root / "tools" / "psx_codegen");
    const psxtest::ProgramRun alone = p.run("wait:3;quit", "1", false);
    EXPECT_EQ(alone.exit_code, 1);
    EXPECT_NE(alone.err.find("This executable is the first-run setup host"), std::string::npos) << alone.err;
    EXPECT_EQ(alone.err.find("[dbg] script"), std::string::npos) << alone.err;
}

} // namespace

// The host glue's steps that work beside the executable, run from a copy of
// the glue probe in a scratch package folder: the disc preparation helper
// started from an argument vector, the launcher's "play" remembering BIOS
// and disc, and the in-game menu's relaunch.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "host/startup/probe_package.h"

namespace {

namespace fs = std::filesystem;
using hostprobe::Package;
using hostprobe::value;

void write_text(const fs::path& p, const std::string& text)
{
    std::ofstream f(p, std::ios::binary);
    f << text;
}

// A stand-in "python" that records its arguments one per line and writes
// the converted image where the script would (or fails with code 3 when
// the source's name says so).
void fake_python(const fs::path& bin)
{
    fs::create_directories(bin);
    const fs::path py = bin / "python";
    std::ofstream f(py);
    // The script sees its own path arguments as $1 for the helper, $2 for the source, $3 for
    // --out-dir and $4 for the output folder. Arguments are recorded before the failure branch.
    f << "#!/bin/sh\n"
         "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.txt\"\n"
         "case \"$2\" in *fail*) exit 3;; esac\n"
         "touch \"$4/Iron Lantern - Duelists of Korveth (USA).cue\"\n";
    f.close();
    // A file made by ofstream has no execute bit, and without one it could not be started as a
    // program.
    chmod(py.c_str(), 0755);
}

std::string path_env(const fs::path& bin) { return bin.string() + ":/usr/bin:/bin"; }

TEST(GlueProbe, DiscPreparationRunsTheHelperWithoutAShell)
{
    Package pkg(GLUE_PROBE);
    const fs::path bin = pkg.scratch() / "bin";
    fake_python(bin);
    fs::create_directories(pkg.root() / "tools");
    write_text(pkg.root() / "tools" / "prepare_disc.py", "# converts dumps\n");
    // a name a command processor would act on
    const fs::path source = pkg.scratch() / "dump \"x\" $(touch pwned); rm -rf y.iso";
    write_text(source, "raw");

    const auto run = pkg.run({"prepare-disc", source.string()}, {{"PATH", path_env(bin)}});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(value(run.out, "answer"), "1") << run.out;
    EXPECT_EQ(value(run.out, "error"), "");
    EXPECT_EQ(value(run.out, "result"),
              (pkg.root() / "idkv" / "Iron Lantern - Duelists of Korveth (USA).cue").string());
    // The source name must arrive as one unchanged line, with its quotes, $( ) and semicolon
    // intact; a shell would have split or run it.
    EXPECT_EQ(psxtest::read_text_file(bin / "args.txt"),
              (pkg.root() / "tools" / "prepare_disc.py").string() + "\n" + source.string() + "\n--out-dir\n" +
                  (pkg.root() / "idkv").string() + "\n");
    // Looks in both folders, as a stray touch would create its file in whichever one was the
    // working directory.
    EXPECT_FALSE(fs::exists(pkg.root() / "pwned"));
    EXPECT_FALSE(fs::exists(pkg.scratch() / "pwned"));
}

TEST(GlueProbe, DiscPreparationFailures)
{
    Package pkg(GLUE_PROBE);
    const fs::path bin = pkg.scratch() / "bin";
    fake_python(bin);
    const fs::path source = pkg.scratch() / "fail.bin";
    write_text(source, "raw");

    // The source exists, so the missing helper script is the error reported.
    auto run = pkg.run({"prepare-disc", source.string()}, {{"PATH", path_env(bin)}});
    EXPECT_EQ(value(run.out, "error"), "tools/prepare_disc.py not found near the executable.");
    fs::create_directories(pkg.scratch() / "tools");
    write_text(pkg.scratch() / "tools" / "prepare_disc.py", "#\n");
    run = pkg.run({"prepare-disc", source.string()}, {{"PATH", path_env(bin)}});
    EXPECT_EQ(value(run.out, "error"), "prepare_disc.py failed (exit 3). Check the dump is 2448 bytes/sector.")
        << "found in a folder above the executable";
    EXPECT_EQ(value(run.out, "answer"), "0");
    run = pkg.run({"prepare-disc", (pkg.scratch() / "none.bin").string()}, {{"PATH", path_env(bin)}});
    EXPECT_EQ(value(run.out, "error"), "Source dump not found.");
}

TEST(GlueProbe, PlayRemembersBiosAndDisc)
{
    Package pkg(GLUE_PROBE);
    const fs::path disc = pkg.root() / "discs" / "game.iso";
    fs::create_directories(disc.parent_path());
    write_text(disc, "not really a disc");
    // The probe starts the session with bios/old.bin and its launcher blanks the BIOS path, so the
    // checks below also show that the old choice is dropped.
    const auto run = pkg.run({"play", disc.string()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(value(run.out, "result"), "0");
    EXPECT_EQ(value(run.out, "bios_argument"), "bios/openbios.bin") << "no BIOS chosen: the bundled one";
    EXPECT_EQ(value(run.out, "disc_path"), disc.string());
    EXPECT_EQ(value(run.out, "renderer"), "0");
    EXPECT_FALSE(fs::exists(pkg.root() / "bios.cfg")) << "no BIOS chosen: nothing remembered";
    // The session keeps the full path, but the remembered one is relative to the package folder.
    EXPECT_EQ(psxtest::read_text_file(pkg.root() / "disc.cfg"), "discs/game.iso\n");
    const std::string settings = psxtest::read_text_file(pkg.root() / "settings.toml");
    EXPECT_NE(settings.find("discs/game.iso"), std::string::npos) << settings;
}

TEST(GlueProbe, MenuRelaunchSavesGameOptionsFirst)
{
    Package pkg(GLUE_PROBE);
    const fs::path values = pkg.root() / "game.options";
    // Has no format_version line, so finding one later proves that the file was rewritten.
    write_text(values, "volume=0\n");
    // The space in the last argument shows whether it survives the relaunch as one argument.
    const auto run = pkg.run({"relaunch", values.string(), "--disc", "a b.cue"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // One joined string checks the order too: shutdown comes before the relaunch message.
    EXPECT_NE(run.err.find("probe: shutdown_runtime\nkelvanite: relaunching\n"), std::string::npos) << run.err;
    EXPECT_NE(psxtest::read_text_file(values).find("format_version="), std::string::npos)
        << "the value file was written before the relaunch";
    const fs::path marker = pkg.root() / "relaunched.txt";
    // The new instance may still be running after the first has exited, so this polls for its file
    // for up to 200 x 25 ms, or 5 seconds.
    for (int i = 0; i < 200 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    // The file exists from the moment it is opened, so this gives the new instance time to write
    // its lines.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(psxtest::read_text_file(marker), "relaunch\n" + values.string() + "\n--disc\na b.cue\n")
        << "the new instance got the same arguments";
}

TEST(GlueProbe, FailedMenuRelaunchExitsWithOne)
{
    Package pkg(GLUE_PROBE);
    const fs::path values = pkg.root() / "game.options";
    write_text(values, "volume=0\n");
    // This step deletes the probe's own executable just before the relaunch, so there is nothing
    // left to start.
    const auto run = pkg.run({"relaunch-fail", values.string()});
    // The probe returns 9 if the pause service comes back, so 1 shows that the exit happened
    // inside it.
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("kelvanite: relaunch failed ("), std::string::npos) << run.err;
    // The options are saved before the attempt, so they survive its failure.
    EXPECT_NE(psxtest::read_text_file(values).find("format_version="), std::string::npos);
}

} // namespace

// The program with its launcher, under a virtual X display: "--launcher"
// opens the interface loop, the UI test script drives it (frame limit,
// PNG shots, clicks), and a click on Play boots the demo disc. Each case
// runs a copy of the program in a scratch folder, so the settings it
// saves stay there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include "support/run_program.h"
#include "support/temp_dir.h"

extern "C" unsigned char* stbi_load(const char* filename, int* x, int* y, int* comp, int req_comp);
extern "C" void stbi_image_free(void* p);

namespace fs = std::filesystem;

namespace {

struct ProgramCopy {
    psxtest::TempDir dir{"launcher"};
    fs::path program;

    ProgramCopy()
    {
        program = dir / "kelvanite";
        fs::copy_file(KELVANITE_PROGRAM, program);
        fs::create_directories(dir / "bios");
        fs::copy_file(fs::path(DEMO_BIN_DIR) / "bios" / "OpenBIOS.BIN", dir / "bios" / "OpenBIOS.BIN");
        fs::copy(fs::path(DEMO_BIN_DIR) / "demo", dir / "demo", fs::copy_options::recursive);
        std::ofstream(dir / "game.toml") << "[game]\nname = \"Kelvanite Demo\"\nid = \"KLVN-00001\"\nexe = \""
                                         << (dir / "demo" / "KLVN_000.01").string() << "\"\ndiscs = [\""
                                         << (dir / "demo" / "kelvanite_demo.cue").string() << "\"]\n[deduzoiler]\nseeds = \"seeds.txt\"\n";
    }
    psxtest::ProgramRun run(const std::map<std::string, std::optional<std::string>>& extra) const
    {
        std::map<std::string, std::optional<std::string>> env = {
            {"PSX_FRAME_LIMIT", "30"}, {"LNG_TEST_HIDDEN", "1"}, {"LNG_FORCE_USABLE_BOUNDS", "1240x900"},
            {"LIBGL_ALWAYS_SOFTWARE", "1"}, {"PSX_NETPLAY", std::nullopt}};
        for (const auto& [k, v] : extra) env[k] = v;
        return psxtest::run_program(program, {"--launcher"}, env, dir.path(), std::nullopt, 120);
    }
};

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const { return &rgb[(size_t(y) * w + x) * 3]; }
};

Picture load(const fs::path& p)
{
    Picture pic;
    int comp = 0;
    unsigned char* img = stbi_load(p.string().c_str(), &pic.w, &pic.h, &comp, 3);
    if (img) {
        pic.rgb.assign(img, img + size_t(pic.w) * pic.h * 3);
        stbi_image_free(img);
    }
    return pic;
}

// The PlayStation accent (0.18, 0.49, 1.0): the top of the Play button.
bool accent(const unsigned char* p)
{
    return std::abs(p[0] - 46) < 24 && std::abs(p[1] - 125) < 24 && p[2] > 225;
}

// Play: the box of accent pixels in the window's lower right quarter (its
// caption is white, its lower half darker); a point just under its top.
bool find_play(const Picture& pic, int* cx, int* cy)
{
    int x0 = pic.w, x1 = -1, y0 = pic.h;
    for (int y = pic.h / 2; y < pic.h; ++y)
        for (int x = pic.w / 2; x < pic.w; ++x)
            if (accent(pic.at(x, y))) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
            }
    if (x1 - x0 < 150) return false;
    *cx = (x0 + x1) / 2;
    *cy = y0 + 8;
    return true;
}

bool has_line(const std::string& text, const std::string& line)
{
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST(LauncherProgram, ASmokeRunClosesTheLauncherAndTheProgram)
{
    ProgramCopy p;
    const psxtest::ProgramRun r = p.run({{"LNG_SMOKE_FRAMES", "3"}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has_line(r.out + r.err, "kelvanite: launcher closed; exiting.")) << r.out << r.err;
    EXPECT_EQ(r.out.find("tty:"), std::string::npos) << "the game ran after the launcher closed";
}

TEST(LauncherProgram, ScriptShotsTheSettingsViewAndAClickOnPlayBootsTheDemo)
{
    ProgramCopy p;
    const fs::path shot = p.dir / "s.png";
    const psxtest::ProgramRun r =
        p.run({{"LNG_SCRIPT", "view:settings;wait:2;shot:" + shot.string() + ";quit"}});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("[dbg] script: 4 commands"), std::string::npos) << r.err;
    const Picture pic = load(shot);
    ASSERT_GT(pic.w, 0) << r.err;
    // the drawable's size, as the shot's log line gives it
    EXPECT_NE(r.err.find("(" + std::to_string(pic.w) + "x" + std::to_string(pic.h) + ")"), std::string::npos) << r.err;
    int cx = 0, cy = 0;
    ASSERT_TRUE(find_play(pic, &cx, &cy)) << "no Play button in the shot";
    EXPECT_GT(cx, pic.w - 24 - 210);
    EXPECT_LT(cx, pic.w - 24);
    EXPECT_GT(cy, pic.h - 24 - 46 - 24) << cx << "," << cy;
    EXPECT_LT(cy, pic.h - 24) << cx << "," << cy;

    const psxtest::ProgramRun play =
        p.run({{"LNG_SCRIPT", "wait:3;click:" + std::to_string(cx) + "," + std::to_string(cy) + ";wait:30"}});
    EXPECT_EQ(play.exit_code, 0) << play.err;
    EXPECT_EQ((play.out + play.err).find("launcher closed; exiting"), std::string::npos) << play.err;
    // the BIOS went on to the demo disc the launcher handed back
    EXPECT_NE((play.out + play.err).find("tty: kelvanite bios: boot cdrom:"), std::string::npos) << play.out << play.err;
}

TEST(LauncherProgram, TheChosenCardsSurviveTheLauncherRun)
{
    ProgramCopy p;
    std::ofstream(p.dir / "settings.toml") << "[memcard]\ncard1 = \"saves/mine.mcd\"\nenable2 = false\n";
    const psxtest::ProgramRun r = p.run({{"LNG_SCRIPT", "wait:2;quit"}});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::ifstream in(p.dir / "settings.toml");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("mine.mcd"), std::string::npos) << text;
    EXPECT_TRUE(has_line(text, "enable2 = false")) << text;
}

} // namespace

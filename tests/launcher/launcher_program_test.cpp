// The program with its launcher, under a virtual X display: "--launcher"
// opens the interface loop, the UI test script drives it (frame limit,
// PNG shots, clicks), and a click on Play boots the demo disc. Each case
// runs a copy of the program in a scratch folder, so the settings it
// saves stay there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

#include "config/keybinds_launcher.h"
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

// Play: the box of accent pixels in the footer's right half (its caption
// is white, its lower half darker; page headings above the footer share
// the colour); a point just under its top.
bool find_play(const Picture& pic, int* cx, int* cy)
{
    int x0 = pic.w, x1 = -1, y0 = pic.h;
    for (int y = std::max(0, pic.h - 120); y < pic.h; ++y)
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

// A key pressed while the controller page captures Cross is written to
// keybinds.ini and shown in Cross's cell: two runs bind Q, then X, and
// their shots differ only in one small box.
TEST(LauncherProgram, ACapturedKeyIsShownOnTheControllerPageAndSaved)
{
    ProgramCopy p;
    const std::string ini = (p.dir / "keybinds.ini").string();
    const fs::path a = p.dir / "a.png", c = p.dir / "c.png";
    const psxtest::ProgramRun q = p.run({{"LNG_SCRIPT", "view:controller;capbtn:6;key:q;shot:" + a.string() + ";quit"}});
    ASSERT_EQ(q.exit_code, 0) << q.err;
    rui_psx_binds_init(ini.c_str());
    EXPECT_EQ(rui_psx_binds_get(ini.c_str(), 0, 6), 20) << "Cross holds Q";
    const psxtest::ProgramRun x = p.run({{"LNG_SCRIPT", "view:controller;capbtn:6;key:x;shot:" + c.string() + ";quit"}});
    ASSERT_EQ(x.exit_code, 0) << x.err;
    rui_psx_binds_init(ini.c_str());
    EXPECT_EQ(rui_psx_binds_get(ini.c_str(), 0, 6), 27) << "Cross holds X";

    const Picture pa = load(a), pc = load(c);
    ASSERT_GT(pa.w, 0) << q.err;
    ASSERT_EQ(pa.w, pc.w);
    ASSERT_EQ(pa.h, pc.h);
    int x0 = pa.w, x1 = -1, y0 = pa.h, y1 = -1;
    for (int y = 0; y < pa.h; ++y)
        for (int xx = 0; xx < pa.w; ++xx)
            if (memcmp(pa.at(xx, y), pc.at(xx, y), 3) != 0) {
                x0 = std::min(x0, xx);
                x1 = std::max(x1, xx);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    ASSERT_GE(x1, 0) << "the label did not change";
    EXPECT_LT(x1 - x0, 140) << "more than one button changed: " << x0 << ".." << x1;
    EXPECT_LT(y1 - y0, 40) << y0 << ".." << y1;

    // a click on that button starts the capture the next key ends
    const std::string at = std::to_string((x0 + x1) / 2) + "," + std::to_string((y0 + y1) / 2);
    const psxtest::ProgramRun k = p.run({{"LNG_SCRIPT", "view:controller;wait:3;click:" + at + ";wait:2;key:c;wait:2;quit"}});
    ASSERT_EQ(k.exit_code, 0) << k.err;
    rui_psx_binds_init(ini.c_str());
    EXPECT_EQ(rui_psx_binds_get(ini.c_str(), 0, 6), 6) << "Cross holds C after a click at " << at;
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

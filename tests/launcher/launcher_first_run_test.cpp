// A first run of the launcher on a virtual X display, with a host that
// offers set-up and no desktop dialog: the wizard opens, its built-in
// browser picks a disc sheet in a scratch folder, the host verifies it,
// "Continue to launcher" closes the wizard and Play hands the sheet back.
// The UI test script drives it with clicks, typed text and keys.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/launcher/launcher_bridge.h"
#include "launcher/launcher_entry.h"
#include "launcher/launcher_platform.h"
#include "launcher_scratch.h"
#include "support/switches.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> g_verified;

int fake_verify(const char* path, DeduzoLauncherCDiscVerify* out)
{
    g_verified.push_back(path ? path : "");
    memset(out, 0, sizeof *out);
    const bool cue = path && strstr(path, ".cue");
    snprintf(out->serial, sizeof out->serial, "%s", cue ? "KLVN-00001" : "");
    snprintf(out->region, sizeof out->region, "%s", "NTSC-U");
    out->iso_ok = cue ? 1 : 0;
    out->verdict = cue ? DEDUZO_DISC_VERIFIED : DEDUZO_DISC_REJECTED;
    out->layout_ok = 1;
    return 1;
}

struct Host {
    LauncherTitle title;
    DeduzoLauncherCGameInfo info{};
    DeduzoLauncherCSettings block{};
    Host()
    {
        title.name = "Iron Lantern";
        title.players = 2;
        ae_fill_psx_launcher_game_info(&info, title);
        LauncherSession session;
        launcher_settings_prefill(launcher_settings_snapshot(session), session, title, &block);
        info.disc_verify = fake_verify;
        info.setup_offered = 1;
        info.prepare_generate = nullptr;
        info.prepare_disc = nullptr;
        info.rebuild = nullptr;
        info.toolchain_offered = 0;
        info.disc_roster = nullptr;
        info.disc_count = 0;
        info.bios_required = 0;
        info.sidecars_by_host = 1;
    }
    int run(const std::string& script, std::string* out)
    {
        psxtest::set_switch("LNG_SCRIPT", script.c_str());
        char path[1024] = {};
        const int r = deduzo_launcher_run_window("First run", &block, &info, nullptr, "", path, sizeof path);
        psxtest::set_switch("LNG_SCRIPT", nullptr);
        *out = path;
        return r;
    }
};

class FirstRun : public ::testing::Test {
protected:
    lntest::WorkIn w{"firstrun"};
    std::string old_path;
    void SetUp() override
    {
        old_path = getenv("PATH") ? getenv("PATH") : "";
        setenv("PATH", w.dir.str().c_str(), 1); // no zenity
        psxtest::set_switch("LNG_TEST_HIDDEN", "1");
        psxtest::set_switch("LNG_FORCE_USABLE_BOUNDS", "1240x900");
        psxtest::set_switch("LNG_FORCE_SCALE", nullptr);
        psxtest::set_switch("HOME", w.dir.str("discs").c_str());
        psxtest::set_switch("DEDUZO_DISC_HINT", nullptr);
        psxtest::set_switch("DEDUZO_APPIMAGE_PATH", nullptr);
        launcher_platform_set_quit_sdl(1);
        g_verified.clear();
    }
    void TearDown() override
    {
        setenv("PATH", old_path.c_str(), 1);
        for (const char* s : {"LNG_TEST_HIDDEN", "LNG_FORCE_USABLE_BOUNDS", "HOME"}) psxtest::set_switch(s, nullptr);
    }
};

// The points the script clicks, in the 1100 x 868 window the forced
// usable area gives, with Dear ImGui's own font (the test program has no
// font files beside it): the wizard's "Browse Disc", the browser's "Use
// selected file", "Continue to launcher" and Play.
constexpr const char* kBrowseDisc = "317,517";
constexpr const char* kUseSelected = "303,719";
constexpr const char* kContinue = "363,699";
constexpr const char* kPlay = "970,806";

struct Shot {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
};

extern "C" unsigned char* stbi_load(const char* filename, int* x, int* y, int* comp, int req_comp);
extern "C" void stbi_image_free(void* p);

Shot load(const std::string& p)
{
    Shot s;
    int comp = 0;
    unsigned char* img = stbi_load(p.c_str(), &s.w, &s.h, &comp, 3);
    if (img) {
        s.rgb.assign(img, img + size_t(s.w) * s.h * 3);
        stbi_image_free(img);
    }
    return s;
}

// Pixels of the theme's "ok" green in a band of rows: the "Disc verified"
// line and its tick.
int green_in_rows(const Shot& s, int y0, int y1)
{
    int n = 0;
    for (int y = y0; y < y1 && y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            const unsigned char* p = &s.rgb[(size_t(y) * s.w + x) * 3];
            n += p[1] > 150 && p[0] < 120 && p[2] < 170 && p[1] > p[0] + 60;
        }
    return n;
}

TEST_F(FirstRun, TheBuiltInBrowserPicksTheSheetAndPlayHandsItBack)
{
    const std::string cue = w.file("discs/A.cue", "FILE \"A.bin\" BINARY\n");
    w.file("discs/b.bin", "x");
    fs::create_directory(w.dir / "discs" / "c");
    Host h;
    std::string out;
    const std::string before = w.dir.str("before.png"), after = w.dir.str("after.png");
    const std::string script = std::string("wait:3;shot:") + before + ";click:" + kBrowseDisc + ";wait:3;text:" + cue +
                               ";key:Return;wait:1;click:" + kUseSelected + ";wait:3;shot:" + after +
                               ";click:" + kContinue + ";wait:3;click:" + kPlay + ";wait:10";
    ASSERT_EQ(h.run(script, &out), DEDUZO_LAUNCHER_PLAY);
    EXPECT_EQ(out, cue);
    ASSERT_FALSE(g_verified.empty());
    EXPECT_EQ(g_verified.back(), cue);
    // "Disc verified" in green under the wizard's media row, not before
    const Shot a = load(before), b = load(after);
    ASSERT_EQ(a.w, 1100);
    ASSERT_EQ(b.w, 1100);
    EXPECT_EQ(green_in_rows(a, 540, 566), 0);
    EXPECT_GT(green_in_rows(b, 540, 566), 40);
}

TEST_F(FirstRun, CancellingTheBrowserKeepsTheWizardAndQuitCloses)
{
    w.file("discs/A.cue", "x");
    Host h;
    std::string out;
    // Cancel stands beside "Use selected file"; Quit beside Continue
    const std::string script = std::string("wait:3;click:") + kBrowseDisc + ";wait:3;click:463,719;wait:3;click:539,702;wait:5";
    EXPECT_EQ(h.run(script, &out), DEDUZO_LAUNCHER_CLOSED);
    EXPECT_TRUE(g_verified.empty()) << g_verified.front();
    EXPECT_EQ(out, "");
}

} // namespace

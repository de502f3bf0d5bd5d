// The Mods pages over the mod runtime's own provider: a package archive
// installed through the page's Install button (a stand-in zenity answers
// the picker), its feature switched on in the list and Play pressed, which
// commits the selection. Then the program itself, under a virtual display:
// its launcher's Play commits that selection and the demo boots with the
// mod applied.
#include <string.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "imgui.h"
#include "launcher/launcher_mod_features_page.h"
#include "launcher/launcher_mod_helpers.h"
#include "launcher_cards_frame.h"
#include "launcher_ui_model.h"
#include "mods/mod_launcher_provider.h"
#include "mods/mod_runtime.h"
#include "mods/mods_install.h"
#include "mods/zip_writer.h"
#include "support/demo_folder.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

extern "C" unsigned char* stbi_load(const char* filename, int* x, int* y, int* comp, int req_comp);
extern "C" void stbi_image_free(void* p);

namespace fs = std::filesystem;

namespace {

const char* const kCrtManifest =
    "format_version = 11\nid = \"psx.enhancement.crt-filter\"\nversion = \"1.0.0\"\nname = \"CRT Filter\"\n"
    "[[target]]\ngame_id = \"KLVN-00001\"\n"
    "[[feature]]\nid = \"crt-filter\"\nname = \"CRT Filter\"\n"
    "[[plugin]]\nfeature = \"crt-filter\"\nid = \"psx.crt-filter\"\n";

// Play in a shot of the program's launcher: the widest box of accent
// pixels in the footer's right half; a point just under its top.
bool find_play(const fs::path& shot, int* cx, int* cy)
{
    int w = 0, h = 0, comp = 0;
    unsigned char* img = stbi_load(shot.string().c_str(), &w, &h, &comp, 3);
    if (!img) return false;
    int x0 = w, x1 = -1, y0 = h;
    for (int y = std::max(0, h - 120); y < h; ++y)
        for (int x = w / 2; x < w; ++x) {
            const unsigned char* p = img + (size_t(y) * w + x) * 3;
            if (std::abs(p[0] - 46) < 24 && std::abs(p[1] - 125) < 24 && p[2] > 225) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
            }
        }
    stbi_image_free(img);
    if (x1 - x0 < 150) return false;
    *cx = (x0 + x1) / 2;
    *cy = y0 + 8;
    return true;
}

class ModsPagesReal : public lntest::CardsFrame {
protected:
    void SetUp() override
    {
        width = 1100;
        height = 868;
        CardsFrame::SetUp();
    }
    // a left click at p, as the launcher's loop feeds it
    void click(LauncherModel* m, ImVec2 p)
    {
        ImGuiIO& io = ImGui::GetIO();
        for (const bool down : {false, false, true, false}) {
            io.MousePos = p;
            io.MouseDown[0] = down;
            io.DeltaTime = 1.0f / 60;
            frames(m, 1);
        }
    }
};

TEST_F(ModsPagesReal, InstallEnableAndPlayReachTheNextBoot)
{
    psxtest::TempDir dir("mods-pages-real");
    const psxtest::DemoFolder demo = psxtest::demo_folder(dir.path(), KELVANITE_PROGRAM, DEMO_BIN_DIR);
    const fs::path archive = dir.path() / "crt.vudivo";
    std::ofstream(archive, std::ios::binary) << ziptest::zip({{"manifest.toml", kCrtManifest}});

    // the program's own mods folder: the one beside its copy
    using namespace KelvaniteV4;
    mods_install();
    std::string error;
    ASSERT_TRUE(mod_runtime_initialize(dir.path() / "mods", "KLVN-00001", 0x80010000u, demo.exe, &error)) << error;
    lntest::UiModel m;
    const DeduzoLauncherCModProvider* provider = mod_runtime_launcher_provider();
    m->mod_provider = provider;
    ASSERT_EQ(provider->prepare, nullptr) << "this provider commits at Play on the UI thread";
    // a verified disc, as the model has it after the host's check
    m->media_loaded = 1;
    snprintf(m->media_path, sizeof m->media_path, "%s", demo.cue.c_str());
    snprintf(m->media_size_text, sizeof m->media_size_text, "1 MB");
    m->disc_verdict.verdict = DEDUZO_DISC_VERIFIED;
    m->view = 4;
    frames(m.get());
    ASSERT_EQ(m->view, 4);
    ASSERT_NE(child("##mod_feature_list"), nullptr) << "the features page is shown";

    {
        lntest::FakeZenity zenity(archive.string());
        const char* ext = provider->package_extension && *provider->package_extension ? provider->package_extension
                                                                                      : ".vudivo";
        // the toolbar sits in the page body itself, not in one of its children
        ImGuiWindow* body = nullptr;
        for (ImGuiWindow* w : GImGui->Windows) {
            const char* last = strrchr(w->Name, '/');
            if (last && strncmp(last, "/body_", 6) == 0 && w->LastFrameActive == ImGui::GetFrameCount()) body = w;
        }
        ASSERT_NE(body, nullptr);
        ImGui::ActivateItem(ImHashStr(("Install " + std::string(ext)).c_str(), 0, body->ID));
        frames(m.get(), 2);
    }
    EXPECT_STREQ(m->mod_status, "Package installed. Changes apply when you press PLAY.");
    frames(m.get());
    std::vector<ModFeatureListItem> items = mod_feature_list(m.get(), nullptr, nullptr);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_STREQ(items[0].feature.id, "crt-filter");
    EXPECT_FALSE(items[0].feature.enabled);

    const std::string scope = mod_feature_group_runs(items)[0].scope;
    press(m.get(), "##mod_feature_list", {scope.c_str(), items[0].feature.package_id, "crt-filter"}, "##enabled");
    items = mod_feature_list(m.get(), nullptr, nullptr);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].feature.enabled) << m->mod_status;

    click(m.get(), ImVec2(width - th.window_padding - 105, height - 62));
    EXPECT_EQ(m->launch_action, 1) << m->mod_status;
    EXPECT_STREQ(m->mod_status, "");
    mod_runtime_initialize({}, "", 0, {}, &error);

    // the program's launcher: a shot finds Play, a second run clicks it
    const std::map<std::string, std::optional<std::string>> env = {
        {"PSX_FRAME_LIMIT", "30"},      {"LNG_TEST_HIDDEN", "1"},   {"LNG_FORCE_USABLE_BOUNDS", "1240x900"},
        {"LIBGL_ALWAYS_SOFTWARE", "1"}, {"PSX_NETPLAY", std::nullopt}};
    const fs::path shot = dir.path() / "launcher.png";
    auto with = [&](const std::string& script) {
        auto e = env;
        e["LNG_SCRIPT"] = script;
        return psxtest::run_program(demo.program, {"--launcher"}, e, dir.path(), std::nullopt, 120);
    };
    const psxtest::ProgramRun look = with("wait:3;shot:" + shot.string() + ";quit");
    ASSERT_EQ(look.exit_code, 0) << look.err;
    int cx = 0, cy = 0;
    ASSERT_TRUE(find_play(shot, &cx, &cy)) << "no Play button in the shot\n" << look.err;
    const psxtest::ProgramRun play =
        with("wait:3;click:" + std::to_string(cx) + "," + std::to_string(cy) + ";wait:30");
    EXPECT_EQ(play.exit_code, 0) << play.err;
    const std::string all = play.out + play.err;
    EXPECT_EQ(all.find("launcher closed; exiting"), std::string::npos) << play.err;
    EXPECT_NE(all.find("tty: kelvanite bios: boot cdrom:"), std::string::npos) << all;
    EXPECT_NE(all.find("kelvanite: host enhancements: CRT Filter\n"), std::string::npos) << all;
}

} // namespace

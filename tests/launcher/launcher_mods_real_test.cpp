// The Mods pages over the mod runtime's own provider: a package archive
// installed through the page's install completion, its feature switched on
// from the features list, and Play's commit; the next boot of the demo
// from that folder applies the mod.
#include <string.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "imgui.h"
#include "launcher/launcher_mod_features_page.h"
#include "launcher/launcher_mod_helpers.h"
#include "launcher/launcher_mods_view.h"
#include "launcher/launcher_ui_theme.h"
#include "launcher_headless_imgui.h"
#include "launcher_ui_model.h"
#include "mods/mod_launcher_provider.h"
#include "mods/mod_runtime.h"
#include "mods/mods_install.h"
#include "mods/zip_writer.h"
#include "support/demo_folder.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const char* const kCrtManifest =
    "format_version = 11\nid = \"psx.enhancement.crt-filter\"\nversion = \"1.0.0\"\nname = \"CRT Filter\"\n"
    "[[target]]\ngame_id = \"KLVN-00001\"\n"
    "[[feature]]\nid = \"crt-filter\"\nname = \"CRT Filter\"\n"
    "[[plugin]]\nfeature = \"crt-filter\"\nid = \"psx.crt-filter\"\n";

void frame(LauncherModel* m, const LauncherTheme& th)
{
    ImGui::NewFrame();
    ImGui::Begin("mods");
    draw_mods_view(m, th);
    ImGui::End();
    ImGui::Render();
}

TEST(ModsPagesReal, InstallEnableAndPlayReachTheNextBoot)
{
    psxtest::TempDir dir("mods-pages-real");
    const psxtest::DemoFolder demo = psxtest::demo_folder(dir.path(), KELVANITE_PROGRAM, DEMO_BIN_DIR);
    const fs::path &program = demo.program, &exe = demo.exe, &cue = demo.cue, mods = dir.path() / "mods";
    const fs::path archive = dir.path() / "crt.vudivo";
    std::ofstream(archive, std::ios::binary) << ziptest::zip({{"manifest.toml", kCrtManifest}});

    using namespace KelvaniteV4;
    mods_install();
    std::string error;
    ASSERT_TRUE(mod_runtime_initialize(mods, "KLVN-00001", 0x80010000u, exe, &error)) << error;
    lntest::UiModel m;
    m->mod_provider = mod_runtime_launcher_provider();
    // a verified disc, as the model has it after the host's check
    m->media_loaded = 1;
    snprintf(m->media_path, sizeof m->media_path, "%s", cue.c_str());
    m->disc_verdict.verdict = DEDUZO_DISC_VERIFIED;

    mod_install_picked(m.get(), archive.c_str());
    EXPECT_STREQ(m->mod_status, "Package installed. Changes apply when you press PLAY.");

    auto imgui = std::make_unique<lntest::HeadlessImGui>(1200, 700);
    const LauncherTheme th = launcher_theme_make(LAUNCHER_THEME_PLAYSTATION);
    frame(m.get(), th);

    const std::vector<ModFeatureListItem> items = mod_feature_list(m.get(), nullptr, nullptr);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_STREQ(items[0].feature.id, "crt-filter");
    EXPECT_FALSE(items[0].feature.enabled);
    change_mod_feature(m.get(), items[0].feature, true);
    frame(m.get(), th);
    imgui.reset();
    const std::vector<ModFeatureListItem> after = mod_feature_list(m.get(), nullptr, nullptr);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_TRUE(after[0].feature.enabled) << m->mod_status;

    ASSERT_TRUE(mod_commit_launch(m.get())) << m->mod_status;
    mod_runtime_initialize({}, "", 0, {}, &error);

    const psxtest::ProgramRun r =
        psxtest::run_program(program, {"--headless"}, {{"PSX_FRAME_LIMIT", "30"}, {"PSX_NETPLAY", std::nullopt}},
                             dir.path());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("kelvanite: host enhancements: CRT Filter\n"), std::string::npos) << r.out;
}

} // namespace

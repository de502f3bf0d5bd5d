// The DISPLAY, AUDIO and SYSTEM cards: which rows the host's offers give
// (short and long form), the HD-pack folder name, and the cards drawn on
// the settings page with their buttons pressed.
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/user_settings.h"
#include "host/launcher/launcher_bridge.h"
#include "launcher/launcher_audio_system_panels.h"
#include "launcher/launcher_display_panel.h"
#include "launcher/launcher_profiles.h"
#include "launcher/launcher_settings_model.h"
#include "launcher_cards_frame.h"
#include "launcher_ui_model.h"

namespace {

using R = DisplayRow;

bool has(const std::vector<R>& rows, R r) { return std::find(rows.begin(), rows.end(), r) != rows.end(); }

// A model offering nothing but the aspect row.
struct Bare {
    // The model is zeroed and filled by hand, without the usual initialisation, so offers stay 0
    // until a test sets them. Mask 0x6 allows aspects 1 and 2, that is 16:9 and 21:9.
    LauncherModel m{};
    Bare()
    {
        m.profile = &kSystemProfilePsx;
        m.aspect_mask = 0x6;
    }
};

// The offers are switched on one after another in the same model, so each check builds on the
// flags set before it and the order matters.
TEST(DisplayRows, ShortFormUntilARicherOfferArrives)
{
    Bare b;
    EXPECT_FALSE(display_long_form(&b.m));
    EXPECT_EQ(display_rows(&b.m),
              (std::vector<R>{R::WindowScale, R::Fullscreen, R::Aspect, R::LinearFilter, R::Shader}));
    b.m.vsync_offered = 1; // vsync alone keeps the short form: a checkbox
    EXPECT_FALSE(display_long_form(&b.m));
    EXPECT_TRUE(has(display_rows(&b.m), R::Vsync));
    b.m.renderer_offered = 1; // a renderer choice: the long form, vsync as a combo
    EXPECT_TRUE(display_long_form(&b.m));
    const std::vector<R> rows = display_rows(&b.m);
    EXPECT_EQ(rows.front(), R::WindowScale);
    EXPECT_TRUE(has(rows, R::Renderer) && has(rows, R::Vsync) && has(rows, R::Shader));
    // The linear filter row is present unless hidden, unlike the other filter rows, which appear
    // only when offered.
    b.m.linear_filter_hidden = 1;
    EXPECT_FALSE(has(display_rows(&b.m), R::LinearFilter));
    b.m.texture_filter_offered = 1;
    EXPECT_TRUE(has(display_rows(&b.m), R::TextureFilter));
    // The texture filter is still offered at this point, but its row gives way to the scaling
    // filter's: only one of the two is listed.
    b.m.scaling_filter_offered = 1; // the sharp filter comes first
    EXPECT_TRUE(has(display_rows(&b.m), R::ScalingFilter));
    EXPECT_FALSE(has(display_rows(&b.m), R::TextureFilter));
}

TEST(DisplayRows, FrameInterpolationNeedsARendererOtherThanTheFirst)
{
    Bare b;
    b.m.frame_interp_offered = 1;
    // Index 0 hides the row even though the host offers interpolation. The row list therefore
    // depends on a current setting as well as on the offers, and has to be built again after the
    // renderer changes.
    b.m.settings.renderer_index = 0;
    EXPECT_FALSE(has(display_rows(&b.m), R::FrameInterp));
    b.m.settings.renderer_index = 1;
    EXPECT_TRUE(has(display_rows(&b.m), R::FrameInterp));
}

TEST(DisplayRows, HdPackFolderName)
{
    // The name is the last path component with its trailing separator kept, for both slash kinds:
    // "C:\\packs\\hd\\" gives "hd\\". A path that is only a separator gives that separator, and an
    // empty path gives an empty name.
    const struct {
        const char* path;
        const char* name;
    } cases[] = {{"/games/packs/hd/", "hd/"}, {"/games/packs/hd", "hd"}, {"C:\\packs\\hd\\", "hd\\"},
                 {"hd", "hd"},                {"/", "/"},               {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(hd_pack_folder_name(c.path), c.name) << c.path;
}

TEST(SystemCard, DiscChosenNeedsALoadedPathWithASize)
{
    LauncherModel m{};
    EXPECT_FALSE(system_disc_chosen(&m));
    m.media_loaded = 1;
    strcpy(m.media_path, "/d/game.cue");
    // "--" is the size text of a disc whose size is not known. The loaded flag and a path are not
    // enough while it stands.
    strcpy(m.media_size_text, "--");
    EXPECT_FALSE(system_disc_chosen(&m));
    strcpy(m.media_size_text, "700 MB");
    EXPECT_TRUE(system_disc_chosen(&m));
    EXPECT_STREQ(named_bios_picker_title("SCPH-1001"), "Select SCPH-1001");
}

class SettingsPage : public lntest::CardsFrame {
protected:
    void SetUp() override
    {
        // The base set-up runs first, so the sizes below hold even if it assigns its own.
        CardsFrame::SetUp();
        width = 1400;
        height = 4000;
    }
};

TEST_F(SettingsPage, EveryCardDrawsOnTheSettingsPage)
{
    lntest::UiModel m;
    // View 1 is the settings page. The tests of this fixture select it before drawing, as the
    // cards they press belong to that page.
    m->view = 1;
    frames(m.get());
    for (const char* card : {"disp", "audio", "system"}) EXPECT_NE(child(card), nullptr) << card;
}

TEST_F(SettingsPage, VolumeStepsByFiveWithinBounds)
{
    lntest::UiModel m;
    m->view = 1;
    // Starting at the upper bound shows that "+" is held at 100, and the next press then steps
    // down to 95. The same is done at 0 for the lower bound.
    m->settings.volume = 100;
    frames(m.get());
    press(m.get(), "audio", {"vol"}, "+");
    EXPECT_EQ(m->settings.volume, 100);
    press(m.get(), "audio", {"vol"}, "-");
    EXPECT_EQ(m->settings.volume, 95);
    m->settings.volume = 0;
    press(m.get(), "audio", {"vol"}, "-");
    EXPECT_EQ(m->settings.volume, 0);
}

TEST_F(SettingsPage, UseOpenBiosClearsAChosenBiosAndIsInertWithoutOne)
{
    lntest::UiModel m;
    m->view = 1;
    // With both verify hooks removed, no BIOS check takes part, so the path need not name a real
    // file.
    m->bios_verify = nullptr;
    m->bios_verify_with = nullptr;
    strcpy(m->settings.bios_path, "/bios/scph1001.bin");
    frames(m.get());
    press(m.get(), "system", {}, "Use OpenBIOS");
    EXPECT_STREQ(m->settings.bios_path, "");
    // The path is already empty here, so the second press must leave it as it is.
    press(m.get(), "system", {}, "Use OpenBIOS");
    EXPECT_STREQ(m->settings.bios_path, "");
}

TEST_F(SettingsPage, OptimizeWaitsForADiscAndForRunningJobs)
{
    lntest::UiModel m;
    m->view = 1;
    // Static, because the callback is a plain function pointer and its lambda cannot capture a
    // local. It is set to 0 separately, since a static's initialiser runs only once and the test
    // may be repeated in one process.
    static int calls;
    calls = 0;
    m->pgo_optimize = [](const char*, char*, int, char*, int, DeduzoLauncherCProgressFn, void*) {
        ++calls;
        return 1;
    };
    // The conditions are lifted one at a time: first no disc, then a disc with a job running, then
    // a disc and no job. Only the last press may open the confirmation.
    m->media_loaded = 0;
    frames(m.get());
    press(m.get(), "system", {}, "Optimize FMV Playback");
    EXPECT_EQ(m->pgo_confirm_open, 0);
    m->media_loaded = 1;
    strcpy(m->media_path, "/d/game.cue");
    strcpy(m->media_size_text, "700 MB");
    m->job_running = 1;
    press(m.get(), "system", {}, "Optimize FMV Playback");
    EXPECT_EQ(m->pgo_confirm_open, 0);
    m->job_running = 0;
    press(m.get(), "system", {}, "Optimize FMV Playback");
    EXPECT_EQ(m->pgo_confirm_open, 1);
    EXPECT_EQ(calls, 0); // the confirmation comes first
}

} // namespace

namespace {

TEST_F(SettingsPage, ShaderRowIsOfferedAndClearForgetsThePreset)
{
    lntest::UiModel m;
    m->view = 1;
    ASSERT_EQ(m->shader_offered, 1);
    // The preset does not exist on disk; clearing only forgets the path and does not need the
    // file.
    strcpy(m->settings.shader_path, "/nowhere/crt.glslp");
    frames(m.get());
    press(m.get(), "disp", {}, "Clear");
    EXPECT_STREQ(m->settings.shader_path, "");
}

TEST_F(SettingsPage, CycleButtonsStepTheirSettingAndKeepTheirIdentity)
{
    lntest::UiModel m;
    m->view = 1;
    frames(m.get());
    // Copied into a string because the label's buffer may be rewritten by the next call. It also
    // makes the later comparison one of text, where two char pointers would compare addresses.
    const std::string size_before = launcher_model_window_size_label(m.get());
    // ImGui takes a widget's identity from the part after "###" alone. The caption in front can
    // change with the setting while the button stays the same one, so the test can find it by
    // "###cycle" each time.
    press(m.get(), "disp", {"Window size"}, "###cycle");
    EXPECT_NE(launcher_model_window_size_label(m.get()), size_before);
    // the caption changed; the same button is pressed again
    const int32_t aspect = m->settings.aspect;
    press(m.get(), "disp", {"aspect_ratio"}, "###cycle");
    EXPECT_NE(m->settings.aspect, aspect);
    press(m.get(), "disp", {"aspect_ratio"}, "###cycle");
    press(m.get(), "disp", {"aspect_ratio"}, "###cycle");
    EXPECT_EQ(m->settings.aspect, aspect); // 4:3, 16:9, 21:9 and round
}

// A mod provider with one enabled feature that forces vsync off.
int one_feature(void*) { return 1; }
// The index is ignored, as the count above is 1 and only index 0 can be asked for.
int forcing_feature(void*, int, DeduzoLauncherCModFeature* f)
{
    strcpy(f->id, "smooth");
    strcpy(f->name, "Smooth Pacing");
    f->enabled = 1;
    f->forces_vsync_off = 1;
    return 1;
}

TEST_F(SettingsPage, AModForcingVsyncOffReplacesTheVsyncRowInBothForms)
{
    DeduzoLauncherCModProvider provider{};
    provider.feature_count = one_feature;
    provider.feature_get = forcing_feature;
    // All four pairs of form and forcing are tried, each on a fresh model, so that no vsync value
    // or offer carries over from the pair before.
    for (bool long_form : {false, true}) {
        for (bool forced : {false, true}) {
            lntest::UiModel m;
            m->view = 1;
            if (!long_form) { // the short form: no renderer, window size or interpolation offers
                m->renderer_offered = m->window_size_offered = m->frame_interp_offered = 0;
            }
            ASSERT_EQ(display_long_form(m.get()), long_form);
            m->mod_provider = forced ? &provider : nullptr;
            // A known start value of 1 makes a press visible: the checkbox of the short form
            // stores 2, so a value still at 1 means the press found no checkbox.
            m->settings.vsync = 1;
            frames(m.get());
            if (!long_form) {
                press(m.get(), "disp", {}, "##vsync");
                EXPECT_EQ(m->settings.vsync, forced ? 1 : 2) << "short form, forced " << forced;
            } else {
                press(m.get(), "disp", {}, "##vsync_mode");
                // The long form's combo does not change the setting when pressed; it opens a
                // popup. One open popup therefore proves the combo was there, and none proves it
                // was replaced.
                EXPECT_EQ(GImGui->OpenPopupStack.Size, forced ? 0 : 1) << "long form, forced " << forced;
            }
        }
    }
}

TEST(ShaderSetting, TravelsFromSettingsThroughTheLauncherAndBack)
{
    psxtest::TempDir dir("shset");
    LauncherTitle title;
    title.name = "Iron Lantern";
    LauncherSession session;
    session.post_shader = "/presets/crt \"royale\".glslp";
    const KelvaniteV4::UserSettings snapshot = launcher_settings_snapshot(session);
    DeduzoLauncherCSettings block{};
    launcher_settings_prefill(snapshot, session, title, &block);
    EXPECT_STREQ(block.shader_path, "/presets/crt \"royale\".glslp");

    // the player picks another preset; it goes back into the settings file
    strcpy(block.shader_path, "assets/shaders/scan\\lines.glsl");
    // Reading back starts from a copy of the snapshot, so the snapshot itself keeps the old preset
    // and the block's values are laid over the copy.
    KelvaniteV4::UserSettings u = snapshot;
    launcher_settings_read_back(DEDUZO_LAUNCHER_PLAY, block, "", title, session, u);
    ASSERT_TRUE(u.has_post_shader);
    EXPECT_EQ(u.post_shader, "assets/shaders/scan\\lines.glsl");
    // This path holds a backslash, which starts an escape in a quoted TOML string. It comes back
    // unchanged only if saving and loading treat it alike.
    const std::filesystem::path file = dir / "settings.toml";
    ASSERT_TRUE(KelvaniteV4::save_user_settings(file, u));
    const KelvaniteV4::UserSettings back = KelvaniteV4::load_user_settings(file);
    EXPECT_TRUE(back.has_post_shader);
    EXPECT_EQ(back.post_shader, u.post_shader);

    // cleared: an empty preset is kept as "none"
    block.shader_path[0] = 0;
    // The flag stays set while the text is empty, which keeps a deliberate "no shader" distinct
    // from a setting that was never made.
    launcher_settings_read_back(DEDUZO_LAUNCHER_PLAY, block, "", title, session, u);
    EXPECT_TRUE(u.has_post_shader);
    EXPECT_EQ(u.post_shader, "");
}

} // namespace

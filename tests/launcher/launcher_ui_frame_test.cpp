// The UI frame on a headless Dear ImGui context: the dashboard's one- and
// two-column layouts, the panel registry's lookups, the views' header
// buttons, and mouse coordinates made logical at a display scale.
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "imgui.h"
#include "imgui_internal.h"
#include "launcher/launcher_imgui.h"
#include "launcher/launcher_model_media.h"
#include "launcher/launcher_settings_model.h"
#include "launcher/launcher_ui_frame.h"
#include "launcher/launcher_ui_theme.h"
#include "launcher_ui_model.h"

namespace {

// Draws the whole launcher window through draw_ui without a display and checks the result by the
// windows Dear ImGui made and by the fields a click changed in the model. Clicks are played as
// separate frames, with the mouse first resting on a button, then pressed, then released, because
// Dear ImGui's buttons answer on release and need to have seen the mouse over them. Positions are
// computed from the theme's padding and the window size, so a change to the layout also needs a
// change here. Each test gets a new context, while loops inside a test share one and make a new
// model per case.
class Frame : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // Keeps Dear ImGui from reading or writing its settings file, so window positions from
        // another run cannot change the layout.
        io.IniFilename = nullptr;
        unsigned char* px;
        int w, h;
        // The pixels are not used; the call builds the font atlas, which must exist before the
        // first NewFrame when no renderer does it.
        io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
        launcher_ui_style(th, ImGui::GetStyle());
    }
    void TearDown() override { ImGui::DestroyContext(); }

    // a few frames of the whole window at this width; the names of the
    // windows the last one made
    std::string frames(LauncherModel* m, float width, int n = 3)
    {
        ImGuiIO& io = ImGui::GetIO();
        // The display width must equal the width passed to draw_ui, and both it and the time step
        // have to be set before NewFrame.
        io.DisplaySize = ImVec2(width, 700);
        io.DeltaTime = 1.0f / 60;
        for (int i = 0; i < n; ++i) {
            ImGui::NewFrame();
            draw_ui(m, th, width);
            ImGui::Render();
        }
        std::string names;
        // The list also holds windows from earlier frames. Without the frame check, the narrow
        // layout's windows would still be reported after the switch to the wide one.
        for (ImGuiWindow* w : GImGui->Windows)
            if (w->LastFrameActive == ImGui::GetFrameCount()) names += std::string(w->Name) + "\n";
        return names;
    }

    const LauncherTheme th = launcher_theme_make(LAUNCHER_THEME_PLAYSTATION);
};

TEST_F(Frame, DashboardHasOneColumnUpTo819AndTwoFrom820)
{
    lntest::UiModel m;
    const std::string narrow = frames(m.get(), 819);
    EXPECT_EQ(narrow.find("/dash_l"), std::string::npos) << narrow;
    EXPECT_NE(narrow.find("/body"), std::string::npos) << narrow;
    const std::string wide = frames(m.get(), 820);
    EXPECT_NE(wide.find("/dash_l"), std::string::npos) << wide;
    EXPECT_NE(wide.find("/dash_r"), std::string::npos) << wide;
}

TEST_F(Frame, RegistryFindsRowsAndComposesByProfile)
{
    lntest::UiModel m;
    // A null id and an unknown one both give null, and launcher_panel_available in turn answers 0
    // for a null panel, so the two can be chained without a check between them.
    EXPECT_EQ(launcher_panel_find(nullptr), nullptr);
    EXPECT_EQ(launcher_panel_find("nope"), nullptr);
    const LauncherPanel* save = launcher_panel_find("save");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->page, 0);
    EXPECT_EQ(launcher_panel_available(nullptr, m.get()), 0);
    EXPECT_EQ(launcher_panel_available(launcher_panel_find("game"), m.get()), 1);
    // the PlayStation profile saves on memory cards: its save panel is offered
    EXPECT_EQ(launcher_panel_available(save, m.get()), 1);
    EXPECT_NE(find_composed(m.get(), "game"), nullptr);
    m->solar_offered = 0;
    EXPECT_EQ(find_composed(m.get(), "solar"), nullptr);
    int rows = 0;
    // The table ends with a row whose id is null, which is not counted. Adding or removing a panel
    // changes the 12 below.
    for (const LauncherPanel* p = launcher_panels_all(); p->id; ++p) ++rows;
    EXPECT_EQ(rows, 12);
    EXPECT_STREQ(launcher_backend_name(), "Dear ImGui");
}

TEST_F(Frame, BackLeadsToTheDashboardOrTheNetplayModePage)
{
    // a click on "< Back" at the header's right edge
    for (const auto& c : {std::pair<int, int>{1, 0}, {9, 8}, {3, 8}, {5, 0}}) {
        lntest::UiModel m;
        m->view = c.first;
        frames(m.get(), 900);
        ImGuiIO& io = ImGui::GetIO();
        // 55 is half of a button 110 wide, so this aims at the middle of the last button in the
        // header.
        const float x = 900 - th.window_padding - 55, y = th.window_padding + 6 + 17;
        io.MousePos = ImVec2(x, y);
        // One frame with the mouse over the button before it goes down; the press would otherwise
        // not be counted as starting on it.
        frames(m.get(), 900, 1);
        io.MouseDown[0] = true;
        frames(m.get(), 900, 1);
        io.MouseDown[0] = false;
        frames(m.get(), 900, 1);
        EXPECT_EQ(m->view, c.second) << "from view " << c.first;
    }
}

TEST(UiEvents, MouseCoordinatesAreDividedByTheCoordinateScale)
{
    PsxEvent b = {};
    b.type = PSX_EVENT_MOUSE_BUTTON_DOWN;
    b.button.x = 300;
    b.button.y = 150;
    // The event's type decides which of its coordinates are scaled: 300 / 1.5 = 200 and 150 / 1.5
    // = 100.
    launcher_scale_event(b, 1.5f);
    EXPECT_FLOAT_EQ(b.button.x, 200);
    EXPECT_FLOAT_EQ(b.button.y, 100);
    PsxEvent w = {};
    w.type = PSX_EVENT_MOUSE_WHEEL;
    w.wheel.y = 3;
    w.wheel.mouse_x = 30;
    launcher_scale_event(w, 1.5f);
    EXPECT_FLOAT_EQ(w.wheel.y, 3); // the wheel's steps stay
    // Only the pointer position carried by the wheel event is a coordinate, so it is divided: 30 /
    // 1.5 = 20.
    EXPECT_FLOAT_EQ(w.wheel.mouse_x, 20);
    PsxEvent k = {};
    k.type = PSX_EVENT_MOUSE_MOTION;
    k.motion.x = 300;
    launcher_scale_event(k, 1.0f);
    EXPECT_FLOAT_EQ(k.motion.x, 300);
}

} // namespace

namespace {

// A disc the host has verified, its size known: what Play asks for.
void give_verified_disc(LauncherModel* m)
{
    m->media_loaded = 1;
    snprintf(m->media_path, sizeof m->media_path, "/d/game.cue");
    snprintf(m->media_size_text, sizeof m->media_size_text, "650 MB");
    m->disc_verdict.verdict = DEDUZO_DISC_VERIFIED;
}

// Frames of the whole window with the mouse on Play: hovering, pressing,
// then releasing it; launch_action right before the release.
int click_play(LauncherModel* m, const LauncherTheme& th)
{
    const float W = 1100, H = 868;
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(W, H);
    const auto frame = [&](ImVec2 p, bool down) {
        io.MousePos = p;
        io.MouseDown[0] = down;
        io.DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
        draw_ui(m, th, W);
        ImGui::Render();
    };
    // A point inside Play, measured from the right and bottom edges, so W and H must be the size
    // the frame is drawn at.
    const ImVec2 play(W - th.window_padding - 105, H - 62);
    // Two resting frames, since a new window only shows from its second one.
    frame(play, false);
    frame(play, false);
    frame(play, true);
    // Read while the button is still held: 0 here together with 1 afterwards shows that the
    // release starts the game and not the press.
    const int before = m->launch_action;
    frame(play, false);
    return before;
}

TEST_F(Frame, ClickingPlayWithAMediumPlays)
{
    lntest::UiModel m;
    give_verified_disc(m.get());
    EXPECT_EQ(click_play(m.get(), th), 0);
    EXPECT_EQ(m->launch_action, 1);
    EXPECT_STREQ(m->settings.rom_patch_source, "/d/game.cue") << "the boot source is recorded";
}

// A ROM patch that is on must be prepared before the game starts: one that
// cannot be keeps the launcher open on the page that shows why.
TEST_F(Frame, PlayWaitsForASwitchedOnRomPatch)
{
    lntest::UiModel m;
    give_verified_disc(m.get());
    m->rom_patch_offered = 1;
    // Choosing a patch also switches it on, which the next line makes sure of before the click.
    launcher_model_set_rom_patch(m.get(), "/d/fix.ips");
    ASSERT_EQ(m->settings.rom_patch_enabled, 1);
    click_play(m.get(), th);
    EXPECT_EQ(m->launch_action, 0);
    // The failed preparation moves the launcher to view 4, where rom_patch_status is shown.
    EXPECT_EQ(m->view, 4);
    EXPECT_STREQ(m->rom_patch_status, "The source ROM must verify before applying a patch.");

    launcher_model_toggle_rom_patch(m.get());
    ASSERT_EQ(m->settings.rom_patch_enabled, 0);
    // The first click left the launcher on view 4, so it goes back to the dashboard before Play is
    // clicked again.
    launcher_model_set_view(m.get(), 0);
    click_play(m.get(), th);
    EXPECT_EQ(m->launch_action, 1) << "a patch switched off does not stop the game";
}

} // namespace

namespace {

// What the fake mod provider should answer, and the path it was last asked to commit. It reaches
// the callbacks through the provider's context pointer.
struct FakeMods {
    int result = 0;
    const char* text = "";
    std::string committed;
};

int fake_commit(void* ctx, const char* path)
{
    auto* f = static_cast<FakeMods*>(ctx);
    // A null path is recorded as empty, because a std::string cannot be assigned from null.
    f->committed = path ? path : "";
    return f->result;
}
const char* fake_error(void* ctx) { return static_cast<FakeMods*>(ctx)->text; }

TEST_F(Frame, PlayCommitsTheModsFirstAndAFailureStaysOnTheModsPage)
{
    // A commit result of 1 lets the game start. On 0 the provider's error text becomes the status,
    // and if that text is empty a general message takes its place.
    struct Case {
        int result;
        const char* text;
        int action, view;
        const char* status;
    } cases[] = {{1, "", 1, 0, ""}, {0, "pack broken", 0, 4, "pack broken"}, {0, "", 0, 4, "The mod operation failed."}};
    for (const Case& c : cases) {
        lntest::UiModel m;
        give_verified_disc(m.get());
        // The model only points to the provider, and the provider to this, so both must last until
        // the last frame of the case.
        FakeMods fake{c.result, c.text, {}};
        DeduzoLauncherCModProvider p = {};
        p.context = &fake;
        p.commit = fake_commit;
        p.error = fake_error;
        m->mod_provider = &p;
        const float W = 1100, H = 868;
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(W, H);
        const ImVec2 play(W - th.window_padding - 105, H - 62);
        // The same rest, rest, press and release as in click_play.
        for (bool down : {false, false, true, false}) {
            io.MousePos = play;
            io.MouseDown[0] = down;
            io.DeltaTime = 1.0f / 60;
            ImGui::NewFrame();
            draw_ui(m.get(), th, W);
            ImGui::Render();
        }
        // Holds for the failing cases as well: the commit is attempted with the disc's path before
        // the launch is decided.
        EXPECT_EQ(fake.committed, "/d/game.cue");
        EXPECT_EQ(m->launch_action, c.action) << c.text;
        EXPECT_EQ(m->view, c.view) << c.text;
        EXPECT_STREQ(m->mod_status, c.status);
    }
}

} // namespace

namespace {

// The header's Mods button sits right of Settings; it opens the Mods view
// only once a verified disc is loaded.
TEST_F(Frame, ModsButtonOpensTheModsViewWithAVerifiedDisc)
{
    for (const bool verified : {false, true}) {
        lntest::UiModel m;
        if (verified) give_verified_disc(m.get());
        // No callbacks are set; opening the view needs a provider to be present, not a working
        // one.
        DeduzoLauncherCModProvider p = {};
        m->mod_provider = &p;
        const bool credits = m->credits_text && *m->credits_text;
        // Two buttons are always there, and the assist and credits ones come on top. The row is
        // aligned to the right, so the count shifts where Mods lies.
        const int n = 2 + (m->assist_offered ? 1 : 0) + (credits ? 1 : 0);
        const float W = 900, right = W - th.window_padding;
        // Buttons are 110 wide with gaps of 6. From the row's left end this skips Settings and one
        // gap and goes on to the middle of the second button. With two buttons that is right - 226
        // + 171, or 55 from the edge; with three it is right - 342 + 171, or 171 from it.
        const float x = right - (float(n - 1) * 6 + float(n) * 110) + 110 + 6 + 55;
        const float y = th.window_padding + 6 + 17;
        frames(m.get(), W);
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(x, y);
        frames(m.get(), W, 1);
        io.MouseDown[0] = true;
        frames(m.get(), W, 1);
        io.MouseDown[0] = false;
        frames(m.get(), W, 1);
        EXPECT_EQ(m->view, verified ? 4 : 0) << verified;
    }
}

} // namespace

// The setup wizard's decisions (heading and footer table, platform words,
// the track-image warning, "Find other discs", the finish button's hover
// text, the progress line's cut) and the game panel's verdict line and art
// height; then the wizard on a headless Dear ImGui context.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "imgui.h"
#include "imgui_internal.h"
#include "launcher/launcher_bios.h"
#include "launcher/launcher_file_browser.h"
#include "launcher/launcher_game_panel.h"
#include "launcher/launcher_modals.h"
#include "launcher/launcher_mods_view.h"
#include "launcher/launcher_roster.h"
#include "launcher/launcher_setup_wizard.h"
#include "launcher/launcher_signin_view.h"
#include "launcher/launcher_ui_theme.h"
#include "launcher_headless_imgui.h"
#include "launcher_scratch.h"

namespace {

// Checks the setup wizard and the game panel in two ways. The plain tests set a model's fields by
// hand and compare what the decision functions return, mostly from tables of inputs and expected
// results. The Headless tests draw the real views for a few frames and then look in Dear ImGui's
// window list for the windows the last frame made. The browser state g_picker and the sign-in
// counters are globals shared between tests, so the fixture resets the first around each test.
// verified() fills in a loaded disc that passed its check, for the cases that need one.
void verified(LauncherModel* m, const char* path = "/d/game.cue")
{
    m->media_loaded = 1;
    snprintf(m->media_path, sizeof m->media_path, "%s", path);
    snprintf(m->media_size_text, sizeof m->media_size_text, "650 MB");
    m->disc_verdict.verdict = DEDUZO_DISC_VERIFIED;
}

// The tests only care whether prepare_generate is set, so this does no work and reports 1.
int fake_generate(const char*, char*, int, char*, int, DeduzoLauncherCProgressFn, void*) { return 1; }

TEST(SetupWizard, HeadingAndFooterFollowConfirmGenerateAndRegen)
{
    // confirm: a generated build whose picks need confirming (media
    // missing); regen: a retail BIOS not compiled in
    struct Case {
        // The three flags are staged on the model, and the heading and footer are what must come
        // out. Regen decides the heading wherever it is set, but the footer also depends on the
        // other two: with generate and no confirm it stays kFooterContinue.
        bool confirm, generate, regen;
        SetupHeading heading;
        SetupFooter footer;
    } cases[] = {
        {true, true, false, kHeadingConfirm, kFooterConfirm},
        {true, true, true, kHeadingBios, kFooterRegen},
        {false, true, false, kHeadingSetupRequired, kFooterContinue},
        {false, true, true, kHeadingBios, kFooterContinue},
        {false, false, false, kHeadingSetupRequired, kFooterContinue},
        {false, false, true, kHeadingBios, kFooterRegen},
    };
    for (const Case& c : cases) {
        auto m = lntest::disc_model();
        m->setup_offered = 1;
        m->bios_required = 1;
        m->bios_usable = 1;
        if (c.generate) m->prepare_generate = fake_generate;
        // the model's own rules decide confirm-only and regen
        m->sources_generated = c.confirm ? 1 : 0;
        // Always the opposite of sources_generated here, so a row is either a built game waiting
        // for confirmation or a setup still to be done.
        m->setup_required = c.confirm ? 0 : 1;
        if (c.regen) {
            m->bios_needs_prepare = 1;
            m->bios_usable = 0;
            snprintf(m->settings.bios_path, sizeof m->settings.bios_path, "/b/scph1001.bin");
        }
        // Checks that the staged fields really produce the row's state. ASSERT ends the test here,
        // since a layout compared against the wrong state would say nothing. The streamed flags
        // print as digits, so "110" names the second-to-none regen row with confirm and generate
        // on.
        ASSERT_EQ(launcher_model_setup_media_confirm_only(m.get()) != 0, c.confirm)
            << c.confirm << c.generate << c.regen;
        ASSERT_EQ(launcher_model_setup_needs_bios_regen(m.get()) != 0, c.regen) << c.confirm << c.generate << c.regen;
        const SetupMediaLayout l = setup_media_layout(m.get());
        EXPECT_EQ(l.heading, c.heading) << c.confirm << c.generate << c.regen;
        EXPECT_EQ(l.footer, c.footer) << c.confirm << c.generate << c.regen;
    }
}

TEST(SetupWizard, PlatformWordsAndTheTrackImageWarning)
{
    // Classes are 1 for PlayStation words, 2 for Game Boy Advance, 3 for Super Nintendo and 0 for
    // anything else, including an empty or null title. "GBA PSX" gives 1, so the PlayStation words
    // win even when they come later in the text.
    const struct {
        const char* title;
        int cls;
    } words[] = {{"Sony PlayStation", 1}, {"psx", 1}, {"the ps1", 1},   {"Game Boy Advance", 2}, {"gba", 2},
                 {"Super Nintendo", 3},   {"SNES", 3}, {"Genesis", 0}, {"", 0},                 {nullptr, 0},
                 {"GBA PSX", 1}};
    for (const auto& w : words) EXPECT_EQ(setup_plat_class(w.title), w.cls) << (w.title ? w.title : "(null)");
    // An empty search word is found in any text here except an empty one, so the two calls differ
    // only in the text searched.
    EXPECT_TRUE(setup_plat_contains_ci("abc", ""));
    EXPECT_FALSE(setup_plat_contains_ci("", ""));
    // The two characters differ by 0x20 in their second byte, the same distance as 'A' and 'a', so
    // folding every byte that way would wrongly match them.
    EXPECT_FALSE(setup_plat_contains_ci("\xC3\x89", "\xC3\xA9")); // only A-Z fold

    auto m = lntest::disc_model();
    m->system_title = "PlayStation";
    const struct {
        const char* path;
        // The extension comes back in the path's own letter case, and nullptr means no warning.
        // Only the last extension counts: "game.bin.cue" is a cue sheet and passes.
        const char* ext;
    } paths[] = {{"/d/Game (Track 1).BIN", ".BIN"}, {"/d/game.img", ".img"}, {"/d/game.cue", nullptr},
                 {"/d/game.bin.cue", nullptr},       {"/d/noext", nullptr}};
    for (const auto& p : paths) {
        verified(m.get(), p.path);
        const char* ext = setup_track_image_ext(m.get());
        // Null becomes an empty string on both sides, so no std::string is built from a null
        // pointer and the texts are compared by content.
        EXPECT_EQ(ext ? std::string(ext) : "", p.ext ? p.ext : "") << p.path;
    }
    // The same kind of path that warns on a PlayStation gives nothing once the title is another
    // platform's.
    verified(m.get(), "/d/game.bin");
    m->system_title = "Genesis";
    EXPECT_EQ(setup_track_image_ext(m.get()), nullptr);
}

TEST(SetupWizard, FindOtherDiscsWantsSomeButNotAllDiscs)
{
    lntest::WorkIn w("discs");
    const std::string one = w.file("Game (Disc 1).cue");
    auto m = lntest::disc_model();
    // The model is handed this array by address, so it has to last through all the checks below.
    const DeduzoLauncherCDisc roster[2] = {{1, nullptr, nullptr}, {2, nullptr, nullptr}};
    m->disc_roster = roster;
    m->disc_count = 2;
    m->disc_selected = 1;
    // With two discs in the roster the offer goes off, on, off as none, one and then both have a
    // path. The slots passed to launcher_model_set_disc_path count from 0, while the roster's own
    // numbers start at 1.
    EXPECT_FALSE(setup_find_other_discs_enabled(m.get()));
    launcher_model_set_disc_path(m.get(), 0, one.c_str());
    EXPECT_TRUE(setup_find_other_discs_enabled(m.get()));
    launcher_model_set_disc_path(m.get(), 1, w.file("Game (Disc 2).cue").c_str());
    EXPECT_FALSE(setup_find_other_discs_enabled(m.get()));
}

TEST(SetupWizard, FinishTooltipNamesTheFirstThingMissing)
{
    // Every obstacle is staged at once and then removed one at a time, so each step shows which
    // text takes precedence over those still waiting behind it. Changing the order of the checks
    // in setup_finish_tooltip breaks this test even if each text stays the same.
    auto m = lntest::disc_model();
    m->media_word = "Disc";
    m->bios_required = 1;
    m->job_running = 1;
    m->bios_needs_prepare = 1;
    m->netplay_enabled = 1;
    char buf[96];
    EXPECT_STREQ(setup_finish_tooltip(m.get(), buf, sizeof buf), "Select a Disc first");
    snprintf(m->media_path, sizeof m->media_path, "/d/g.cue");
    EXPECT_STREQ(setup_finish_tooltip(m.get(), buf, sizeof buf), "Wait for the current job to finish");
    m->job_running = 0;
    EXPECT_STREQ(setup_finish_tooltip(m.get(), buf, sizeof buf),
                 "Generate & rebuild with this BIOS first, or switch to OpenBIOS");
    m->bios_needs_prepare = 0;
    EXPECT_STREQ(setup_finish_tooltip(m.get(), buf, sizeof buf), "BIOS check required");
    m->bios_usable = 1;
    EXPECT_STREQ(setup_finish_tooltip(m.get(), buf, sizeof buf), "Disc mount / track layout not accepted");
    m->disc_verdict.layout_ok = 1;
    // Null means nothing is missing. Netplay is still enabled at this point, so it does not hold
    // the button back by itself.
    EXPECT_EQ(setup_finish_tooltip(m.get(), buf, sizeof buf), nullptr);
}

// Height of a text as so many lines of 20 bytes (10 units each): a
// stand-in for the font that would happily cut a character in two.
float lines_of_20_bytes(const char* t, void*) { return float((strlen(t) + 19) / 20) * 10; }

TEST(SetupWizard, ProgressTextIsCutToTwoLinesBetweenCharacters)
{
    // -1 means the text fits whole and needs no cut: 5 bytes make one line, 10 units, under the
    // limit of 21.
    EXPECT_EQ(setup_progress_fit("short", 21, lines_of_20_bytes, nullptr), -1);
    // 45 ASCII bytes: 37 fit with the 3-byte ellipsis in two lines
    const std::string ascii(45, 'a');
    // 45 bytes make three lines, 30 units, which is too high. 37 plus the ellipsis is 40 bytes,
    // exactly two lines; 38 would make 41 and spill into a third.
    EXPECT_EQ(setup_progress_fit(ascii.c_str(), 21, lines_of_20_bytes, nullptr), 37);
    // two-byte characters: 37 bytes would end inside one, so 36
    std::string e;
    for (int i = 0; i < 25; ++i) e += "\xC3\xA9";
    // The text is 50 bytes, so it must be cut. 36 bytes hold 18 whole characters, and with the
    // ellipsis 39 bytes still take two lines.
    EXPECT_EQ(setup_progress_fit(e.c_str(), 21, lines_of_20_bytes, nullptr), 36);
    // The match is on exact letter case: "WARNING", "DO NOT" and "Do not" count wherever they
    // stand in these texts, but "Warning" does not.
    EXPECT_TRUE(setup_status_is_warning("WARNING: disk almost full"));
    EXPECT_TRUE(setup_status_is_warning("Building. DO NOT quit"));
    EXPECT_TRUE(setup_status_is_warning("Do not close the window"));
    EXPECT_FALSE(setup_status_is_warning("Warning: lower case"));
}

TEST(GamePanel, VerdictLineAndArtHeight)
{
    auto m = lntest::disc_model();
    EXPECT_STREQ(verdict_status(m.get()).text, "No disc selected");
    // The last row uses a verdict outside the named ones; it must read the same as 0 rather than
    // as a pass or a failure.
    const struct {
        int verdict;
        const char* text;
        VerdictTone tone;
    } rows[] = {{1, "Disc verified", kVerdictOk},
                {2, "Disc verified (warnings)", kVerdictWarn},
                {3, "Disc verification failed", kVerdictBad},
                {0, "Disc not recognized", kVerdictUnknown},
                {7, "Disc not recognized", kVerdictUnknown}};
    // Without this the line would stay at "No disc selected", as checked above; from here the
    // verdict alone decides.
    m->media_loaded = 1;
    for (const auto& r : rows) {
        m->disc_verdict.verdict = r.verdict;
        EXPECT_STREQ(verdict_status(m.get()).text, r.text);
        EXPECT_EQ(verdict_status(m.get()).tone, r.tone);
    }
    // a disc profile keeps 372 below the art (84 more without a desktop
    // picker); the art is capped at 368
    m->profile = lntest::disc_profile();
    // Measured once instead of fixed, because the value depends on whether the build has a desktop
    // picker. The last check adds to it and so holds for both.
    const float base = game_panel_reserved_height(m.get(), 0, 0);
    EXPECT_TRUE(base == 372 || base == 372 + 84) << base;
    // The padding of 8 is taken off twice, top and bottom: 600 - 16 - 372 = 212. At 2000 the
    // remainder is 1612 and the cap applies. At 450 only 62 is left, and it is returned as it is,
    // not raised to some minimum.
    EXPECT_FLOAT_EQ(game_panel_art_height(600, 8, 372), 600 - 16 - 372);
    EXPECT_FLOAT_EQ(game_panel_art_height(2000, 8, 372), 368);
    EXPECT_LT(game_panel_art_height(450, 8, 372), 96);
    m->disc_count = 2;
    m->job_message[0] = 'x';
    // The second disc and the job message together add 62 units plus the 30 passed in.
    EXPECT_FLOAT_EQ(game_panel_reserved_height(m.get(), 30, 0), base + 62 + 30);
}

// Holds a Dear ImGui context for the life of one test. The imgui member is built before SetUp
// runs, so the style can be applied there, and it outlives TearDown. g_picker is reset on both
// sides because it is global: a browser left open would otherwise appear in the next test's
// frames.
class Headless : public ::testing::Test {
protected:
    lntest::HeadlessImGui imgui{1200, 900};
    void SetUp() override
    {
        launcher_ui_style(th, ImGui::GetStyle());
        g_picker = BuiltinPickerState();
    }
    void TearDown() override { g_picker = BuiltinPickerState(); }
    // Several frames are drawn because a popup or an auto-sized window needs more than one to open
    // and settle at its size. Returns the first window of the last frame whose name contains the
    // given text, or null.
    ImGuiWindow* frames(LauncherModel* m, const char* window, int n = 3)
    {
        for (int i = 0; i < n; ++i) {
            ImGui::NewFrame();
            draw_launcher_modals(m, th);
            ImGui::Render();
        }
        // Dear ImGui keeps windows in this list after they stop being drawn, so the frame number
        // is what tells a window shown now from one shown earlier.
        for (ImGuiWindow* w : GImGui->Windows)
            if (w->LastFrameActive == ImGui::GetFrameCount() && strstr(w->Name, window)) return w;
        return nullptr;
    }
    // Draws a page inside a window for a few frames; whether a window
    // named like `window` was drawn in the last one.
    bool page_shows(void (*page)(LauncherModel*, const LauncherTheme&), LauncherModel* m, const char* window)
    {
        // Child windows carry their parent's name and their own in one string, so searching for
        // part of a name finds a block nested inside the page. Searching for "page" itself matches
        // the host window.
        for (int i = 0; i < 2; ++i) {
            ImGui::NewFrame();
            ImGui::Begin("page");
            page(m, th);
            ImGui::End();
            ImGui::Render();
        }
        for (ImGuiWindow* w : GImGui->Windows)
            if (w->LastFrameActive == ImGui::GetFrameCount() && strstr(w->Name, window)) return true;
        return false;
    }
    const LauncherTheme th = launcher_theme_make(LAUNCHER_THEME_PLAYSTATION);
};

TEST_F(Headless, TheWizardNeedsTheSetupOfferAndWidensForTheBrowser)
{
    auto m = lntest::disc_model();
    m->setup_wizard_open = 1;
    m->job_running = 1;
    // The wizard is marked open and a job runs, yet neither of its windows may appear while
    // setup_offered is unset.
    EXPECT_EQ(frames(m.get(), "Setup progress"), nullptr);
    EXPECT_EQ(frames(m.get(), "First-run setup"), nullptr);
    m->setup_offered = 1;
    m->job_running = 0;
    m->setup_step = 1;
    ImGuiWindow* w = frames(m.get(), "First-run setup");
    ASSERT_NE(w, nullptr);
    EXPECT_FLOAT_EQ(w->Size.x, 640);
    PickRequest r;
    r.embedded = true;
    open_builtin_picker(m.get(), std::move(r));
    w = frames(m.get(), "First-run setup");
    ASSERT_NE(w, nullptr);
    EXPECT_FLOAT_EQ(w->Size.x, 720);
    // Embedded, the browser is drawn inside the wizard's own window, which is why that window grew
    // from 640 to 720.
    EXPECT_EQ(frames(m.get(), "##builtin_picker_modal"), nullptr) << "embedded: no modal of its own";
    // a browser of the dashboard is a modal of its own, 720 wide
    m->setup_wizard_open = 0;
    PickRequest d;
    open_builtin_picker(m.get(), std::move(d));
    w = frames(m.get(), "##builtin_picker_modal");
    ASSERT_NE(w, nullptr);
    EXPECT_FLOAT_EQ(w->Size.x, 720);
}

TEST_F(Headless, ModalsFollowTheirFlags)
{
    auto m = lntest::disc_model();
    m->skip_confirm_open = 1;
    EXPECT_NE(frames(m.get(), "Skip the launcher on boot?"), nullptr);
    // Clearing the flag alone must close the popup within the frames drawn by the next call.
    m->skip_confirm_open = 0;
    EXPECT_EQ(frames(m.get(), "Skip the launcher on boot?"), nullptr);
    m->bios_switch_confirm = 1;
    EXPECT_NE(frames(m.get(), "Switch BIOS?"), nullptr);
    // the disabled generate button says why
    EXPECT_STREQ(bios_generate_unavailable_text(m.get()),
                 "Generate is unavailable (project/SDK not found).\nLaunch from Quillon Launcher, or run the game from "
                 "its source tree (src/current).");
    // The reasons are removed in order of precedence: no generate callback, then no disc, then the
    // general text once both are there.
    m->prepare_generate = fake_generate;
    EXPECT_STREQ(bios_generate_unavailable_text(m.get()), "Select a disc image first");
    verified(m.get());
    EXPECT_STREQ(bios_generate_unavailable_text(m.get()), "Generate is unavailable.");
}

// page_shows takes a page with two parameters, so this fixes the third one of draw_game_panel.
void game_panel(LauncherModel* m, const LauncherTheme& th) { draw_game_panel(m, th, false); }

TEST_F(Headless, CartridgeOffersShowOnlyWhenTheHostMakesThem)
{
    // A copy, so clearing disc_based does not alter the profile other tests share. It is static
    // because the model keeps its address.
    static LauncherSystemProfile cart = *lntest::disc_profile();
    cart.disc_based = 0;
    auto m = lntest::disc_model();
    m->profile = &cart;
    EXPECT_FALSE(page_shows(game_panel, m.get(), "msu1_patch_block"));
    m->msu1_patch_available = 1;
    EXPECT_TRUE(page_shows(game_panel, m.get(), "msu1_patch_block"));
    // the patch choice heads the Mods view even without a mod provider
    EXPECT_FALSE(page_shows(draw_mods_view, m.get(), "##rom_patch"));
    m->rom_patch_offered = 1;
    EXPECT_TRUE(page_shows(draw_mods_view, m.get(), "##rom_patch"));
}

// Globals, because the callbacks below are lambdas turned into plain function pointers and cannot
// capture anything.
int g_signin_state = 0;
int g_signin_calls = 0;

TEST_F(Headless, TheSignInViewMovesToTheLobbyListOnceSignedIn)
{
    DeduzoLauncherCNetplayCallbacks t{};
    t.sign_in_state = [](void*) { return g_signin_state; };
    t.sign_in = [](void*) { ++g_signin_calls; };
    t.pump = [](void*) {};
    auto m = lntest::disc_model();
    m->netplay = &t;
    m->netplay_enabled = 1;
    m->view = 9;
    // Set beforehand so that the reset to 0 at the end can be seen.
    m->np.list_started = 1;
    // State 2 is the one that leaves the view, so it is tried last, after the others have shown
    // that 9 stays.
    for (int state : {0, 1, 3}) {
        g_signin_state = state;
        page_shows(draw_netplay_signin_view, m.get(), "page");
        EXPECT_EQ(m->view, 9) << state;
    }
    EXPECT_EQ(g_signin_calls, 0) << "nothing signs in by itself";
    g_signin_state = 2;
    page_shows(draw_netplay_signin_view, m.get(), "page");
    EXPECT_EQ(m->view, 3);
    EXPECT_EQ(m->np.mode, 2);
    EXPECT_EQ(m->np.list_started, 0);
    EXPECT_STREQ(m->np_status, "Connecting to lobby server\xE2\x80\xA6");
}

} // namespace

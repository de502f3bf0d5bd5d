// The controller, assist, input, hotkey and settings pages: the labels of
// gamepad codes and key slots, the layout rules, the source list over a
// remembered-pad file, and the pages drawn on a headless Dear ImGui
// context from a model start-up builds.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "imgui.h"
#include "imgui_internal.h"
#include "launcher/launcher_assist_tools.h"
#include "launcher/launcher_binds.h"
#include "launcher/launcher_capture.h"
#include "launcher/launcher_capture_events.h"
#include "launcher/launcher_controller_config.h"
#include "launcher/launcher_controller_panel.h"
#include "launcher/launcher_input_panels.h"
#include "launcher/launcher_psx_pads.h"
#include "launcher/launcher_settings_model.h"
#include "launcher/launcher_panel_rows.h"
#include "launcher/launcher_settings_page.h"
#include "launcher/launcher_shader_presets.h"
#include "launcher/launcher_ui_frame.h"
#include "launcher/launcher_ui_theme.h"
#include "launcher_headless_imgui.h"
#include "launcher_scratch.h"
#include "launcher_ui_model.h"

namespace {

// Three number ranges share one code. A button is its index plus one, so 5 is button 4, "select".
// Axes start at 100 with the negative direction first, so 100 is "leftx-" and 101 is "leftx+".
// From 1000 on, the rest is a bit mask of buttons, and an empty mask counts as unbound, like zero
// and negative codes.
TEST(PadLabels, CodesOfButtonsAxesAndChords)
{
    struct Case {
        int32_t code;
        const char* want;
    } cases[] = {
        {5, "select"},     {101, "leftx+"},   {100, "leftx-"},        {1000, "(unbound)"},
        {1000 + (1 << 4) + (1 << 9), "select + l1"}, {0, "(unbound)"}, {-3, "(unbound)"},
        {8, "l3"},         {12, "dpup"},      {1 + 30, "button"}, // no SDL name
    };
    for (const Case& c : cases) {
        char out[96];
        settings_pad_label(c.code, out, sizeof out);
        EXPECT_STREQ(out, c.want) << c.code;
    }
    // a chord of every button is cut in the work buffer, and out is cut again
    char all[200];
    // The mask sets 26 bits, far more text than fits. The result stops at 95 characters although
    // the caller offers 200, so the limit comes from the function's own buffer.
    settings_pad_label(1000 + 0x3FFFFFF, all, sizeof all);
    EXPECT_EQ(strlen(all), 95u) << all;
    EXPECT_EQ(strncmp(all, "a + b + x + y + select", 22), 0) << all;
    char small[4];
    // Four bytes leave room for three letters and the terminator.
    settings_pad_label(5, small, sizeof small);
    EXPECT_STREQ(small, "sel");
}

TEST(Hotkeys, ColumnsByWidthAndThePlayStationList)
{
    struct Case {
        float w;
        // The steps lie at multiples of 280: two columns from 560, three from 840. The count stops
        // at three, as the width of 3000 shows.
        int cols;
    } cases[] = {{100, 1}, {559, 1}, {560, 2}, {600, 2}, {839, 2}, {840, 3}, {3000, 3}};
    for (const Case& c : cases) EXPECT_EQ(settings_hotkey_columns(c.w), c.cols) << c.w;
    lntest::UiModel m;
    m->open_launcher_hotkey_offered = 0;
    // One bit per hotkey in the list. Bit 16 is left out here because it depends on
    // open_launcher_hotkey_offered, which the second half of the test turns on.
    const uint32_t want = 1u << 0 | 1u << 4 | 1u << 7 | 1u << 8 | 1u << 9 | 1u << 14 | 1u << 15 | 1u << 17;
    EXPECT_EQ(settings_hotkey_mask(m.get()), want);
    m->open_launcher_hotkey_offered = 1;
    EXPECT_EQ(settings_hotkey_mask(m.get()), want | 1u << 16);
}

TEST(SettingsLayout, TwoColumnsWhenHalfHoldsLabelControlAndGaps)
{
    // label 200 and gap 10 need half >= 380: two columns from 770 on
    EXPECT_FALSE(settings_two_columns(769.9f, 10, 200));
    EXPECT_TRUE(settings_two_columns(770, 10, 200));
}

TEST(SettingsLayout, ShaderPresetsSortByNameBytes)
{
    lntest::WorkIn w("ln_shaders");
    // "crt-lottes" shows as "Crt Lottes": its lower-case 'r' sorts it after
    // "CRT Royale", where a case-blind order would put it before
    for (const char* f : {"zfast.glsl", "CRT Royale.glslp", "crt-lottes.glsl", "CRT.glsl", "\xC3\xA9" "cran.glsl"})
        w.file(std::string("sh/") + f);
    std::string order;
    for (const auto& e : shader_presets_scan(w.dir.str("sh"))) order += e.name + "|";
    // Names compare byte by byte: "CRT" is a prefix of "CRT Royale" and comes first, and the
    // accented letter starts with byte C3, above every ASCII letter, so it ends up last even after
    // "Zfast".
    EXPECT_EQ(order, "CRT|CRT Royale|Crt Lottes|Zfast|\xC3\xA9" "cran|");
}

TEST(ControllerPage, DuplicateKeysAndWhoElseHasThem)
{
    lntest::UiModel m;
    // Gives the 24 rows distinct primary keys and no alternates, so the only duplicates are those
    // the test plants afterwards.
    for (int r = 0; r < 24; ++r) {
        snprintf(m->key_labels[0][r], 32, "K%d", r);
        strcpy(m->key_labels_alt[0][r], "(unbound)");
    }
    strcpy(m->key_labels[0][6], "X");      // Cross, primary
    strcpy(m->key_labels_alt[0][14], "X"); // Start, alternate
    bool dup = false;
    // The arguments after the model are player, row and slot, with slot 0 for the primary key and
    // 1 for the alternate. A duplicate is found across both slots: row 6 holds X as primary, row
    // 14 as alternate.
    EXPECT_STREQ(config_key_slot_text(m.get(), 0, 6, 0, &dup), "X");
    EXPECT_TRUE(dup);
    EXPECT_STREQ(config_key_slot_text(m.get(), 0, 14, 1, &dup), "X");
    EXPECT_TRUE(dup);
    EXPECT_STREQ(config_key_slot_text(m.get(), 0, 7, 1, &dup), "-") << "an empty alternate";
    EXPECT_FALSE(dup) << "unbound texts are not duplicates";
    EXPECT_STREQ(config_key_slot_text(m.get(), 0, 7, 0, &dup), "K7");
    EXPECT_FALSE(dup);
    char also[160];
    // Lists the rows that hold the same key, leaving out the slot that was asked about.
    config_key_slot_also(m.get(), 0, 6, 0, also, sizeof also);
    EXPECT_STREQ(also, "Start");
    config_key_slot_also(m.get(), 0, 14, 1, also, sizeof also);
    EXPECT_STREQ(also, "Cross");
    strcpy(m->key_labels[0][14], "X"); // Start's primary too
    config_key_slot_also(m.get(), 0, 14, 1, also, sizeof also);
    EXPECT_STREQ(also, "Cross, Start") << "the alternate lists its own row's primary";
}

TEST(ControllerPage, SpeedGyroAndDeadzoneRules)
{
    // The speed is multiplied by ten, rounded and then held between 10 and 50: 7.3 becomes 73 and
    // is cut to 50, 0.2 becomes 2 and is raised to 10, and 2.34 becomes 23.4 and rounds to 23.
    EXPECT_EQ(config_fast_forward_speed(7.3, 10, 50, 10), 50);
    EXPECT_EQ(config_fast_forward_speed(0.2, 10, 50, 10), 10);
    EXPECT_EQ(config_fast_forward_speed(1.25, 10, 50, 10), 13) << "half away from zero";
    EXPECT_EQ(config_fast_forward_speed(2.34, 10, 50, 10), 23);
    // The output has the opposite sign of the input. It does not grow in proportion: 1 at a factor
    // of 2 gives 256, or 128 per unit, while 20 at a factor of 1 gives 1536 and not 2560.
    EXPECT_FLOAT_EQ(config_gyro_output(20, 1), -1536);
    EXPECT_FLOAT_EQ(config_gyro_output(-20, 1), 1536);
    EXPECT_FLOAT_EQ(config_gyro_output(1, 2), -256);
    EXPECT_FLOAT_EQ(config_gyro_output(0, 4), 0);
    // The upper end of the dead zone range has two settings: 50 while the value fits in it, and
    // 100 as soon as the value is 51 or more.
    EXPECT_EQ(config_deadzone_max(50), 50);
    EXPECT_EQ(config_deadzone_max(51), 100);
    EXPECT_EQ(config_deadzone_max(60), 100);
}

TEST(ControllerPage, PlayerCardPictureFollowsThePadMode)
{
    lntest::UiModel m;
    struct Case {
        int source, mode;
        // The pad mode decides the picture for sources 0 and 2; source 1 shows the digital pad
        // even when the mode is 1.
        const char* want;
    } cases[] = {{2, 1, "pad_analog.tga"}, {2, 2, "pad_digital.tga"}, {1, 1, "pad_digital.tga"}, {0, 1, "pad_analog.tga"}};
    for (const Case& c : cases) {
        m->settings.input_source[1] = c.source;
        m->settings.pad_mode[1] = c.mode;
        EXPECT_STREQ(launcher_player_picture(m.get(), 1), c.want) << c.source << "/" << c.mode;
    }
    // Works on a copy, so the shared profile constant stays as it is for the other tests. A
    // profile without an analog picture falls back to the plain "pad.tga", even though the last
    // case left source 0 and mode 1 set.
    LauncherSystemProfile plain = kSystemProfilePsx;
    plain.pad_analog_picture = nullptr;
    m->profile = &plain;
    EXPECT_STREQ(launcher_player_picture(m.get(), 1), "pad.tga");
}

TEST(AssistTools, ShortcutTextsColumnAndHint)
{
    lntest::UiModel m;
    ASSERT_GT(m->assist_pad_count, 0);
    char t[112];
    // A single button is shown with "select" in front of it, because it is pressed together with
    // that button. A chord code is shown as its own buttons in bit order.
    assist_pad_text(m.get(), 3, t, sizeof t); // button 2
    EXPECT_STREQ(t, "select + x");
    assist_pad_text(m.get(), 1000 + (1 << 2) + (1 << 4), t, sizeof t);
    EXPECT_STREQ(t, "x + select");
    EXPECT_STREQ(assist_key_text(0), "(unbound)");
    EXPECT_STREQ(assist_key_text(-4), "(unbound)");
    // Fills the eight shortcuts with chords. The hint concerns single buttons, so turning one of
    // them back to a plain code is enough to bring it up again.
    for (int i = 0; i < 8; ++i) m->settings.assist_buttons[i] = 1000 + (1 << 2) + (1 << 4);
    EXPECT_FALSE(assist_pad_chord_hint_shown(m.get())) << "chords only";
    m->settings.assist_buttons[1] = 3;
    EXPECT_TRUE(assist_pad_chord_hint_shown(m.get()));

    m->settings.input_source[0] = 1;
    EXPECT_FALSE(assist_pad_column_available(m.get()));
    EXPECT_STREQ(assist_pad_hidden_text(m.get()),
                 "Controller shortcuts hidden: set Player 1's input source to a gamepad.");
    // Player 1 now has a gamepad as source, but the model knows of no connected pad with that id,
    // so the column stays hidden for a different reason and with a different text.
    launcher_model_set_source(m.get(), 0, 2, 7, "Pad", "0300aa");
    EXPECT_FALSE(assist_pad_column_available(m.get())) << "no pad connected";
    EXPECT_STREQ(assist_pad_hidden_text(m.get()), "Controller shortcuts hidden: Player 1's gamepad is not connected.");
    // Under this profile the column shows although the gamepad is still not connected.
    m->profile = &kSystemProfileSnes;
    EXPECT_TRUE(assist_pad_column_available(m.get()));
}

TEST(Sources, RememberedOwnAndConnectedPadsOnceEach)
{
    lntest::WorkIn w("ln_sources");
    lntest::UiModel m;
    launcher_binds_load(m.get(), w.dir.str("config.ini").c_str(), w.dir.str("keybinds.ini").c_str());
    const char* pads_ini = launcher_binds_psx_pad_path();
    // Sets up the overlap the list must resolve: one remembered pad is also connected, one is
    // remembered only, and the second connected pad has never been stored but is the source of
    // player index 1. Three distinct ids should therefore give three entries.
    ASSERT_EQ(rui_psx_pad_binds_remember(pads_ini, "03000000aa", "Old Pad", -1), 1);
    ASSERT_EQ(rui_psx_pad_binds_remember(pads_ini, "03000000cc", "Desk Pad", -1), 1);
    LauncherGamepad pads[2] = {};
    pads[0].id = 4;
    strcpy(pads[0].guid, "03000000aa");
    strcpy(pads[0].name, "Wireless Controller");
    pads[1].id = 6;
    strcpy(pads[1].guid, "03000000bb");
    strcpy(pads[1].name, "Gamepad");
    launcher_model_set_source(m.get(), 1, 2, 6, "Gamepad", "03000000bb");

    LauncherSourceEntry e[kLauncherSourceEntries];
    EXPECT_EQ(launcher_source_entries(m.get(), 2, nullptr, 0, e), 2) << "remembered pads only";
    const int n = launcher_source_entries(m.get(), 0, pads, 2, e);
    ASSERT_EQ(n, 3);
    std::string shown;
    for (int i = 0; i < n; ++i) {
        char t[96];
        launcher_source_entry_text(e[i], t, sizeof t);
        // Taken is asked on behalf of player index 0, so the pad assigned to index 1 carries the
        // mark.
        shown += std::string(t) + (launcher_source_taken(m.get(), 0, e[i].guid) ? " [taken]" : "") + "|";
    }
    // the connected name replaces a name the user did not give
    EXPECT_NE(shown.find("Wireless Controller|"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Desk Pad (disconnected)|"), std::string::npos) << shown;
    // The device name "Gamepad" says nothing about the pad, so the entry shows "Controller" in its
    // place.
    EXPECT_NE(shown.find("Controller [taken]|"), std::string::npos) << shown;
    // A remembered pad that is connected takes over the live device id.
    EXPECT_EQ(e[0].id, 4u);
}

// The cross row of the pad's own section in input.ini.
std::string pad_cross()
{
    const std::string t = lntest::read(launcher_binds_psx_pad_path());
    const size_t sec = t.find("[mapping.03000000aa]");
    const size_t at = sec == std::string::npos ? sec : t.find("\ncross", sec);
    // Angle brackets keep a missing section or row apart from a row whose stored value is the word
    // "none".
    if (at == std::string::npos) return "<none>";
    // The match begins at the line break in front of "cross", so the search for the end of the
    // line starts one character later; from the match itself it would find that same break.
    const size_t eq = t.find('=', at), end = t.find('\n', at + 1);
    std::string v = t.substr(eq + 1, end - eq - 1);
    v.erase(0, v.find_first_not_of(' '));
    return v;
}

// The launcher's own store behind try_capture: a pad press and Backspace
// reach input.ini and the row's text.
TEST(Sources, CapturedPadButtonsReachThePadStore)
{
    lntest::WorkIn w("ln_pad_capture");
    lntest::UiModel m;
    launcher_binds_load(m.get(), w.dir.str("config.ini").c_str(), w.dir.str("keybinds.ini").c_str());
    // Device id 5 must equal the id in the button event below, while the GUID names the section of
    // input.ini that the press is written to.
    launcher_model_set_source(m.get(), 0, 2, 5, "Pad", "03000000aa");
    launcher_model_begin_pad_capture(m.get(), 6); // Cross
    PsxEvent e = {};
    e.type = PSX_EVENT_GAMEPAD_BUTTON_DOWN;
    e.gbutton.which = 5;
    e.gbutton.button = 3; // north
    try_capture(m.get(), &e);
    EXPECT_FALSE(m->capture_active);
    char label[32];
    rui_psx_pad_binds_label(launcher_binds_psx_pad_path(), "03000000aa", 6, label, sizeof label);
    // The model keeps its own copy of the row's text, so it is compared with a fresh answer from
    // the store, and the file is then checked on its own.
    EXPECT_STREQ(m->pad_labels[0][6], label);
    EXPECT_EQ(pad_cross(), "y") << lntest::read(launcher_binds_psx_pad_path());
    launcher_model_begin_pad_capture(m.get(), 6);
    // 8 is the SDL key code of Backspace and 42 its scancode. During a pad capture the key clears
    // the row instead of being bound.
    PsxEvent bs = {};
    bs.type = PSX_EVENT_KEY_DOWN;
    bs.key.key = 8;
    bs.key.scancode = 42;
    try_capture(m.get(), &bs);
    rui_psx_pad_binds_label(launcher_binds_psx_pad_path(), "03000000aa", 6, label, sizeof label);
    EXPECT_STREQ(m->pad_labels[0][6], label);
    EXPECT_EQ(pad_cross(), "none") << "Backspace unbinds";
}

// State behind the netplay callbacks. A null third member means a lobby of two, and a seat of -1
// means that the member has not been seated.
struct FakeLobby {
    int take_slot = -1; // -1: no match negotiated
    const char* members[3] = {"ana", "bo", nullptr};
    int seats[3] = {-1, 3, 0};
    int synced = 0;
};
// The callbacks are plain function pointers made from lambdas without captures, so they can reach
// the test's lobby only through the context pointer.
FakeLobby* lobby(void* c) { return static_cast<FakeLobby*>(c); }

TEST(Sources, NetplaySeatFromTheMatchTheMembersOrOne)
{
    lntest::UiModel m;
    FakeLobby f;
    DeduzoLauncherCNetplayCallbacks np;
    // Zeroing leaves the callbacks that are not assigned null. The first lookups therefore run
    // with no take_launch and must find the seat from the member list.
    memset(&np, 0, sizeof np);
    np.context = &f;
    m->netplay = &np;
    np.member_count = [](void* c) { return lobby(c)->members[2] ? 3 : 2; };
    np.member_get = [](void* c, int i, void* row) {
        // A member row starts with a four-byte seat number, followed directly by the name.
        memcpy(row, &lobby(c)->seats[i], 4);
        strcpy(static_cast<char*>(row) + 4, lobby(c)->members[i]);
        return 1;
    };
    np.member_sync = [](void* c) { return ++lobby(c)->synced; };
    strcpy(m->settings.player_name, "bo");
    // Seats are stored from zero and returned from one, so seat 3 gives 4. Without a seat the
    // place in the list is used: index 0 gives 1.
    EXPECT_EQ(launcher_netplay_seat(m.get()), 4) << "bo sits in seat 3";
    strcpy(m->settings.player_name, "ana");
    EXPECT_EQ(launcher_netplay_seat(m.get()), 1) << "no seat: the list index";
    strcpy(m->settings.player_name, "cy");
    EXPECT_EQ(launcher_netplay_seat(m.get()), 1);
    EXPECT_EQ(f.synced, 1) << "a name not among the members asks for a sync";
    np.take_launch = [](void* c, DeduzoLauncherCNetplayLaunch* out) {
        out->valid = lobby(c)->take_slot >= 0;
        out->local_slot = lobby(c)->take_slot;
        return 1;
    };
    f.take_slot = 2;
    // A negotiated match wins over the member list: slot 2 gives 3, although the player name is
    // still one that no member has.
    EXPECT_EQ(launcher_netplay_seat(m.get()), 3);
    // The callbacks dereference the context, so with a null one none of them may run; the answer
    // falls back to 1 even though a match slot is still set.
    np.context = nullptr;
    EXPECT_EQ(launcher_netplay_seat(m.get()), 1);
}

// The pages on a headless context: which regions a frame makes, and where.
class Pages : public ::testing::Test {
protected:
    // The style belongs to the ImGui context, which the ctx member has created by the time SetUp
    // runs.
    void SetUp() override { launcher_ui_style(th, ImGui::GetStyle()); }

    lntest::HeadlessImGui ctx{1280, 900};
    // Draws several frames because ImGui sizes windows from the contents it measured in the frame
    // before; after one frame the positions would not have settled.
    void frames(LauncherModel* m, float width, int n = 3)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(width, 900);
        io.DeltaTime = 1.0f / 60;
        for (int i = 0; i < n; ++i) {
            ImGui::NewFrame();
            draw_ui(m, th, width);
            ImGui::Render();
        }
    }
    // the child window of this frame named tail (children are called
    // "<parent>/<name>_<8 hex digits>")
    static ImGuiWindow* window(const std::string& tail)
    {
        const std::string key = "/" + tail + "_";
        for (ImGuiWindow* w : GImGui->Windows) {
            const std::string n = w->Name;
            if (w->LastFrameActive != ImGui::GetFrameCount() || n.size() < key.size() + 8) continue;
            const size_t at = n.size() - 8 - key.size();
            if (n.compare(at, key.size(), key) == 0 && n.find_first_not_of("0123456789ABCDEF", at + key.size()) == std::string::npos)
                return w;
        }
        return nullptr;
    }
    const LauncherTheme th = launcher_theme_make(LAUNCHER_THEME_PLAYSTATION);
};

// The width rule of the settings rows, inside a window of known width.
TEST_F(Pages, RowWidthsHaveAFloorOf150AndFitTheRoomBesideTheLabel)
{
    ImGui::NewFrame();
    ImGui::SetNextWindowSize(ImVec2(600, 200));
    ImGui::Begin("rows");
    const float pad = ImGui::GetStyle().FramePadding.x, arrow = ImGui::GetFrameHeight();
    // The room is what the line has left after the label and one spacing. The width is text plus
    // padding, plus the arrow when asked for, then cut to this room, and at last raised to 150 if
    // it is less.
    const float room = ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize("Label").x - th.spacing_x;
    EXPECT_FLOAT_EQ(panel_rows::fit_w("Label", th, 10, false), 150);
    EXPECT_FLOAT_EQ(panel_rows::fit_w("Label", th, 200, false), 200 + 2 * pad);
    EXPECT_FLOAT_EQ(panel_rows::fit_w("Label", th, 200, true), 200 + 2 * pad + arrow);
    EXPECT_FLOAT_EQ(panel_rows::fit_w("Label", th, 2000, false), room) << "cut to the room";
    // This label is wider than the window, so there is no room at all and the floor has to win
    // over the cut.
    const std::string long_label(120, 'W');
    EXPECT_FLOAT_EQ(panel_rows::fit_w(long_label.c_str(), th, 400, false), 150) << "never under 150";
    ImGui::End();
    ImGui::EndFrame();
}

TEST_F(Pages, SettingsStackTheRightColumnOrFallInOne)
{
    lntest::UiModel m(4); // the multitap switch needs three or more players
    launcher_model_set_view(m.get(), 1);
    frames(m.get(), 1280);
    // These lookups go by the current frame, so they are repeated after the page is drawn at
    // another width; an old pointer would not prove that the window was drawn again.
    ImGuiWindow* l = window("set_l");
    ImGuiWindow* r = window("set_r");
    ImGuiWindow* input = window("set_r_input");
    ImGuiWindow* hk = window("set_r_hotkeys");
    std::string names;
    for (ImGuiWindow* w : GImGui->Windows) names += std::string(w->Name) + "\n";
    ASSERT_TRUE(l && r && input && hk) << names;
    EXPECT_TRUE(g_settings_two_col);
    EXPECT_GT(r->Pos.x, l->Pos.x + l->Size.x - 1);
    EXPECT_FLOAT_EQ(input->Pos.x, r->Pos.x);
    EXPECT_GT(input->Pos.y, r->Pos.y);
    EXPECT_GT(hk->Pos.y, input->Pos.y);
    EXPECT_NE(window("hotkeys"), nullptr) << "the hotkeys panel draws in its child";

    frames(m.get(), 500);
    EXPECT_FALSE(g_settings_two_col);
    l = window("set_l");
    r = window("set_r");
    ASSERT_TRUE(l && r);
    EXPECT_FLOAT_EQ(r->Pos.x, l->Pos.x);
    // In one column the right part starts at the same x and below the bottom of the left part.
    EXPECT_GE(r->Pos.y, l->Pos.y + l->Size.y);

    // without its switches the input panel is dropped
    m->player_count = 2;
    m->virtual_stylus_offered = 0;
    frames(m.get(), 1280);
    EXPECT_EQ(window("set_r_input"), nullptr);
}

TEST_F(Pages, ControllerPageDrawsTheKeyboardTableAndShortcuts)
{
    lntest::WorkIn w("ln_cfg_page");
    lntest::UiModel m;
    launcher_binds_load(m.get(), w.dir.str("config.ini").c_str(), w.dir.str("keybinds.ini").c_str());
    // Source 1 is the keyboard, which has no device id, name or GUID to pass. It is set before the
    // page opens so that the page shows the keyboard table.
    launcher_model_set_source(m.get(), 0, 1, 0, nullptr, nullptr);
    launcher_model_open_config(m.get(), 0);
    ASSERT_EQ(m->view, 2);
    frames(m.get(), 1280);
    EXPECT_NE(window("cfg_src"), nullptr);
    EXPECT_NE(window("cfg_binds"), nullptr);
    EXPECT_NE(window("cfg_assist_binds"), nullptr);
    // a mod feature marked as a 3D camera opens the camera bindings
    struct Provider {
        static int count(void*) { return 2; }
        static int get(void* c, int i, DeduzoLauncherCModFeature* f)
        {
            f->enabled = 1;
            // Feature 0 never carries the mark, so the page has to look past the first feature to
            // find the camera. The context points at a local flag, which lets the test switch the
            // mark between frames.
            f->reserved = i == 1 && *static_cast<int*>(c);
            return 1;
        }
    };
    int camera = 0;
    DeduzoLauncherCModProvider mp;
    memset(&mp, 0, sizeof mp);
    mp.context = &camera;
    mp.feature_count = Provider::count;
    mp.feature_get = Provider::get;
    m->mod_provider = &mp;
    frames(m.get(), 1280);
    EXPECT_EQ(window("cfg_camera"), nullptr) << "no feature is a camera";
    camera = 1;
    frames(m.get(), 1280);
    EXPECT_NE(window("cfg_camera"), nullptr);
    m->mod_provider = nullptr;
    // other consoles draw their grid in the same section
    for (const LauncherSystemProfile* other : {&kSystemProfileSnes, &kSystemProfileN64}) {
        m->profile = other;
        frames(m.get(), 1280);
        EXPECT_NE(window("cfg_binds"), nullptr) << other->id;
    }
    // Puts the PlayStation profile back before the dashboard and the assist page are drawn.
    m->profile = &kSystemProfilePsx;
    // the dashboard's controller card
    launcher_model_set_view(m.get(), 0);
    frames(m.get(), 1280);
    EXPECT_NE(window("player0"), nullptr);
    // assist tools
    launcher_model_set_view(m.get(), 5);
    frames(m.get(), 1280);
    EXPECT_NE(window("assist_tools_page"), nullptr);
}

} // namespace

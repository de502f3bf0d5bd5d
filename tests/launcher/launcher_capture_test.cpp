/*
 * Calls the launcher model's capture, input source and reset functions directly, with no events,
 * and reads the results back from the same model. Each test builds its own zeroed PlayStation
 * model and switches on the offers it needs, since several setters do nothing for a feature that
 * is not offered. Starting a capture only marks a target in the model; the set_captured calls then
 * write to that target and leave the capture running until it is cancelled, replaced or advanced.
 * Players and rows are indexes from 0 throughout.
 */
#include "launcher/launcher_capture.h"

#include <string.h>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The caller owns the model. Mouse and gyro are left as not offered, so a test that needs them
// sets the flag first.
std::unique_ptr<LauncherModel> psx_model()
{
    auto m = std::make_unique<LauncherModel>();
    memset(m.get(), 0, sizeof *m);
    m->profile = &kSystemProfilePsx;
    m->input_source_offered = 1;
    m->multitap_offered = 1;
    m->player_count = 2;
    m->assist_pad_default = -1;
    return m;
}

TEST(LauncherCapture, RowCountsAndPadModes)
{
    auto m = psx_model();
    EXPECT_EQ(launcher_model_active_button_count(m.get(), 0), 24);
    m->profile = nullptr;
    EXPECT_EQ(launcher_model_active_button_count(m.get(), 0), 12);
    // Without a profile there are 12 rows, 0 to 11, so row 12 starts nothing. The return value
    // does not say so; capture_active does.
    EXPECT_EQ(launcher_model_begin_capture(m.get(), 12), 12);
    EXPECT_FALSE(m->capture_active);
    m->profile = &kSystemProfilePsx;

    // Source 1 is the keyboard, which forces pad mode 2. The mode is then zeroed by hand, so the
    // refused 1 and the accepted 2 can be told apart.
    launcher_model_set_source(m.get(), 0, 1, 0, nullptr, nullptr);
    EXPECT_EQ(m->settings.pad_mode[0], 2);
    m->settings.pad_mode[0] = 0;
    launcher_model_set_pad_mode(m.get(), 0, 1);
    EXPECT_EQ(m->settings.pad_mode[0], 0); // a keyboard player takes only D-Pad
    launcher_model_set_pad_mode(m.get(), 0, 2);
    EXPECT_EQ(m->settings.pad_mode[0], 2);

    // players 3..8 are their own, not player 2
    launcher_model_set_source(m.get(), 5, 2, 0, "Pad", "g");
    EXPECT_EQ(m->settings.pad_mode[5], 1);
    // Out-of-range modes are not ignored: 7 is stored as 2 and -1 as 1, and each call changes the
    // value the field held before it.
    launcher_model_set_pad_mode(m.get(), 5, 7);
    EXPECT_EQ(m->settings.pad_mode[5], 2);
    launcher_model_set_pad_mode(m.get(), 5, -1);
    EXPECT_EQ(m->settings.pad_mode[5], 1);
    EXPECT_EQ(m->settings.pad_mode[1], 0);

    // Without a multitap, player index 5 is out of reach, so the mode stays at 1.
    m->multitap_offered = 0;
    launcher_model_set_pad_mode(m.get(), 5, 2);
    EXPECT_EQ(m->settings.pad_mode[5], 1);
}

TEST(LauncherCapture, SourcesAndLabels)
{
    auto m = psx_model();
    const std::string long_guid(60, 'f');
    // Source 5 is stored as 2, and the device index is stored plus one (3 becomes 4), which leaves
    // 0 for no device. A null name becomes "Gamepad", and the 60-character GUID is cut to 39
    // characters.
    launcher_model_set_source(m.get(), 1, 5, 3, nullptr, long_guid.c_str());
    EXPECT_EQ(m->settings.input_source[1], 2);
    EXPECT_EQ(m->settings.pad_device[1], 4);
    EXPECT_STREQ(m->pad_device_name[1], "Gamepad");
    EXPECT_EQ(strlen(m->settings.pad_guid[1]), 39u);
    EXPECT_STREQ(launcher_model_player_src_label(m.get(), 1), m->settings.pad_guid[1]);
    launcher_model_set_source(m.get(), 1, 2, 0, "Arcade Stick", "");
    EXPECT_STREQ(launcher_model_player_src_label(m.get(), 1), "Arcade Stick");
    // the name and id may be the player's own fields
    launcher_model_set_source(m.get(), 1, 2, 0, m->pad_device_name[1], m->settings.pad_guid[1]);
    EXPECT_STREQ(m->pad_device_name[1], "Arcade Stick");

    // Cycling from the gamepad (2) wraps to none (0) and drops the device and its name; the next
    // step is the keyboard (1).
    EXPECT_EQ(launcher_model_cycle_player_src(m.get(), 1), 0);
    EXPECT_EQ(m->settings.pad_device[1], 0);
    EXPECT_STREQ(m->pad_device_name[1], "");
    EXPECT_STREQ(launcher_model_player_src_label(m.get(), 1), "None");
    EXPECT_EQ(launcher_model_cycle_player_src(m.get(), 1), 1);
    EXPECT_STREQ(launcher_model_player_src_label(m.get(), 1), "Keyboard");

    m->mouse_offered = 1;
    launcher_model_set_source(m.get(), 0, 2, 1, "Pad", "abc");
    // Taking the mouse moves the player off the gamepad: the source becomes the keyboard, the GUID
    // is emptied and the mode is D-Pad. Only player index 0 gets the mouse in its label, though
    // index 1 is on the keyboard too.
    launcher_model_set_mouse_source(m.get(), 1);
    EXPECT_EQ(m->settings.input_source[0], 1);
    EXPECT_STREQ(m->settings.pad_guid[0], "");
    EXPECT_EQ(m->settings.pad_mode[0], 2);
    EXPECT_STREQ(launcher_model_player_src_label(m.get(), 0), "Keyboard + Mouse");
    EXPECT_STREQ(launcher_model_player_src_label(m.get(), 1), "Keyboard");

    // Mouse sensitivity is held between 0.01 and 0.5, and the value returned is the one after
    // limiting.
    EXPECT_FLOAT_EQ(launcher_model_set_mouse_sensitivity(m.get(), 0.7f), 0.5f);
    EXPECT_FLOAT_EQ(launcher_model_set_mouse_sensitivity(m.get(), 0.001f), 0.01f);
    launcher_model_set_gyro_sensitivity(m.get(), 10.0f);
    EXPECT_FLOAT_EQ(m->settings.gyro_sensitivity, 0.0f); // not offered
    m->gyro_offered = 1;
    launcher_model_set_gyro_sensitivity(m.get(), 10.0f);
    EXPECT_FLOAT_EQ(m->settings.gyro_sensitivity, 4.0f);
    launcher_model_set_mouse_bind(m.get(), 2, -7);
    EXPECT_EQ(m->settings.mouse_binds[2], -1);
    // The delta is added to the stored value and the sum is limited: 0 + 250 gives 100.
    launcher_model_deadzone_delta(m.get(), 3, 250);
    EXPECT_EQ(m->settings.deadzone[3], 100);
}

TEST(LauncherCapture, MapAllWalksTheBindOrder)
{
    for (const bool pad : {false, true}) {
        auto m = psx_model();
        m->config_player = 1;
        if (pad) launcher_model_set_source(m.get(), 1, 2, 0, "Pad", "0300aa");
        launcher_model_begin_map_all(m.get());
        std::vector<int> rows;
        // The bound of 30 is above the 24 rows, so an advance that never finished would end in a
        // failed comparison, not an endless loop.
        for (int i = 0; i < 30 && m->map_all_active; ++i) {
            ASSERT_TRUE(m->capture_active);
            EXPECT_EQ(m->capture_from_pad, pad ? 1 : 0);
            // From the second row on, a pad capture waits for release, or the button that bound
            // one row could bind the next as well.
            EXPECT_EQ(m->capture_wait_release, pad && i > 0 ? 1 : 0);
            rows.push_back(m->capture_row);
            launcher_model_map_all_advance(m.get());
        }
        EXPECT_EQ(rows, std::vector<int>(kPsxGamepadBindOrder, kPsxGamepadBindOrder + 24));
        EXPECT_FALSE(m->capture_active);
        EXPECT_FALSE(m->capture_from_pad);
        EXPECT_EQ(m->map_all_step, 0);
    }
    auto m = psx_model();
    m->profile = &kSystemProfileSnes;
    launcher_model_begin_map_all(m.get());
    EXPECT_FALSE(m->map_all_active);
}

TEST(LauncherCapture, StoringGoesToTheCaptureTarget)
{
    auto m = psx_model();
    m->config_player = 2;
    ASSERT_EQ(launcher_model_begin_capture_slot(m.get(), 5, 1), 1);
    EXPECT_EQ(m->capture_slot, 1);
    // The capture begun above is for a key on player index 2, row 5.
    launcher_model_set_captured_pad(m.get(), 77); // a key capture takes no pad value
    launcher_model_set_captured_key(m.get(), 44);
    EXPECT_EQ(m->settings.key_bindings[2][5], 44);
    EXPECT_EQ(m->settings.pad_bindings[2][5], 0);
    EXPECT_TRUE(m->capture_active); // the event loop ends it

    launcher_model_begin_pad_capture(m.get(), 99); // switches the running capture
    EXPECT_TRUE(m->capture_from_pad);
    // Row 99 was not taken over: the running capture kept row 5 and only changed from key to pad,
    // so the 9 lands in pad_bindings[2][5].
    launcher_model_set_captured_pad(m.get(), 9);
    EXPECT_EQ(m->settings.pad_bindings[2][5], 9);

    m->assist_pad_count = 2;
    // With two shortcut rows only 0 and 1 exist, so row 2 is refused.
    launcher_model_begin_assist_capture(m.get(), 2, 0);
    EXPECT_FALSE(m->assist_capture);
    launcher_model_begin_assist_capture(m.get(), 1, 0);
    launcher_model_set_captured_key(m.get(), 60);
    EXPECT_EQ(m->settings.assist_keys[1], 60);
    EXPECT_EQ(m->settings.key_bindings[2][1], 0);

    // Button, hotkey and camera captures exclude one another: beginning one ends whichever was
    // running.
    launcher_model_begin_hk_capture(m.get(), 3);
    EXPECT_FALSE(m->capture_active);
    EXPECT_TRUE(m->hotkey_capture_active);
    launcher_model_begin_camera_capture(m.get(), 11);
    EXPECT_FALSE(m->hotkey_capture_active);
    EXPECT_TRUE(m->camera_capture_active);
    launcher_model_begin_capture(m.get(), 0);
    EXPECT_FALSE(m->camera_capture_active);
    // Hotkey rows run from 0 to 17, so 18 is one past the end.
    launcher_model_begin_hk_capture(m.get(), 18);
    EXPECT_FALSE(m->hotkey_capture_active);
    launcher_model_cancel_capture(m.get());
    launcher_model_set_captured_key(m.get(), 61);
    EXPECT_EQ(m->settings.key_bindings[2][0], 0);
}

TEST(LauncherCapture, ChordCodes)
{
    auto m = psx_model();
    m->assist_pad_default = 2;
    // Row 2 is the default row and stores a mask: button 3 gives 1000 + 8 = 1008, while row 0
    // stores 3 + 1 = 4. Buttons outside 0 to 31 give 0. Button 31 exceeds the int32_t range and
    // comes out negative, which is still a valid code.
    struct Case {
        int row, button;
        int32_t code;
    } cases[] = {{2, 3, 1008}, {0, 3, 4}, {2, 32, 0}, {0, 32, 0}, {2, 31, (int32_t)((1u << 31) + 1000u)}, {1, -1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(launcher_model_assist_pad_button_capture_binding(m.get(), c.row, c.button), c.code)
            << c.row << "/" << c.button;
}

TEST(LauncherCapture, ResetsAndSkipConfirmation)
{
    auto m = psx_model();
    m->settings.key_bindings[4][3] = 9;
    m->defaults.key_bindings[4][3] = 21;
    m->defaults.pad_bindings[4][3] = 22;
    launcher_model_reset_player_bindings(m.get(), 4);
    EXPECT_EQ(m->settings.key_bindings[4][3], 9); // the host keeps no bindings here
    m->bindings_in_settings = 1;
    m->defaults_present = 1;
    launcher_model_reset_player_bindings(m.get(), 4);
    EXPECT_EQ(m->settings.key_bindings[4][3], 21);
    EXPECT_EQ(m->settings.pad_bindings[4][3], 22);
    // These are the host's own shortcut defaults, which the reset copies into the settings.
    m->assist_pad_keys[7] = 5;
    m->assist_pad_buttons[0] = 6;
    launcher_model_reset_assist_bindings(m.get());
    EXPECT_EQ(m->settings.assist_keys[7], 5);
    EXPECT_EQ(m->settings.assist_buttons[0], 6);

    // Turning the skip on only opens the question and returns 0; the setting changes on
    // confirmation. Turning it off takes effect at once and returns 1.
    EXPECT_EQ(launcher_model_request_skip_toggle(m.get()), 0);
    EXPECT_TRUE(m->skip_confirm_open);
    EXPECT_EQ(m->settings.skip_launcher, 0);
    launcher_model_skip_confirm(m.get());
    EXPECT_EQ(m->settings.skip_launcher, 1);
    EXPECT_EQ(launcher_model_request_skip_toggle(m.get()), 1);
    EXPECT_EQ(m->settings.skip_launcher, 0);
    EXPECT_FALSE(m->skip_confirm_open);
}

TEST(LauncherCapture, NameTablesAndRelayTexts)
{
    EXPECT_STREQ(launcher_hotkey_name(18), "?");
    EXPECT_STREQ(launcher_hotkey_name(17), "Fast-forward toggle");
    EXPECT_STREQ(launcher_view_name(7), "Lobby");
    EXPECT_STREQ(launcher_button_name(-1), "?");
    EXPECT_STREQ(launcher_button_name(11), "Select");
    const char* with = launcher_model_relay_error_text("relay_unavailable", 1);
    const char* without = launcher_model_relay_error_text("relay_unavailable", 0);
    ASSERT_TRUE(with && without);
    EXPECT_STRNE(with, without);
    EXPECT_NE(strstr(without, "port forwarding"), nullptr);
    // A code without a text of its own gives null, as do an empty and a null code, so a caller has
    // to check before printing.
    EXPECT_EQ(launcher_model_relay_error_text("need_players", 0), nullptr);
    EXPECT_EQ(launcher_model_relay_error_text("", 0), nullptr);
    EXPECT_EQ(launcher_model_relay_error_text(nullptr, 0), nullptr);
    EXPECT_NE(launcher_model_relay_error_text("host_relay_spectators", 0), nullptr);
}

} // namespace

// The bindings glue under the other consoles' profiles: what each profile's
// rows show and which file a capture, a field edit or a reset changes.
#include "launcher/launcher_binds_other.h"

#include <string.h>

#include <gtest/gtest.h>

#include "launcher/launcher_binds.h"
#include "launcher/console_pad_specs.h"
#include "launcher/launcher_capture.h"
#include "launcher/launcher_profiles.h"
#include "launcher/n64_binds.h"
#include "launcher/snes_pad_map.h"
#include "launcher_scratch.h"
#include "platform/psx_sdl_input.h"

namespace {

class OtherBinds : public ::testing::Test {
protected:
    lntest::WorkIn work{"binds_other"};
    std::unique_ptr<LauncherModel> m = std::make_unique<LauncherModel>();
    void TearDown() override
    {
        launcher_binds_load(nullptr, nullptr, nullptr);
        rui_pad_binds_forget_all();
    }
    void load(const LauncherSystemProfile* p, const char* keybinds)
    {
        rui_pad_binds_forget_all();
        memset(m.get(), 0, sizeof *m);
        m->profile = p;
        m->player_count = p->max_players;
        launcher_binds_load(m.get(), work.dir.str("config.ini").c_str(),
                            keybinds ? work.dir.str(keybinds).c_str() : nullptr);
    }
    std::string file(const char* name) { return lntest::read(work.dir.str(name)); }
    int32_t sc(const char* key) { return psx_sdl_scancode_from_name(key); }
};

LauncherConnectedPad pad(int id, const char* name, const char* guid)
{
    LauncherConnectedPad p{};
    p.id = id;
    strcpy(p.name, name);
    strcpy(p.guid, guid);
    return p;
}

TEST_F(OtherBinds, N64KeysPadsFieldsAndResets)
{
    load(&kSystemProfileN64, "input.cfg");
    EXPECT_STREQ(m->key_labels[0][0], "X");
    EXPECT_STREQ(m->key_labels[3][0], "X"); // one keyboard table for every player

    launcher_binds_set_button(m.get(), 2, 0, sc("Q"));
    EXPECT_STREQ(m->key_labels[0][0], "Q");
    EXPECT_NE(file("input.cfg").find("kb.A.0=key:"), std::string::npos);

    // a field edit goes to the pad device only for a gamepad player
    launcher_binds_set_field(m.get(), 1, 2, 1, N64_BIND_BUTTON, 3);
    int32_t kind = -5, value = -5;
    rui_n64_binds_get(work.dir.str("input.cfg").c_str(), 0, 2, 1, &kind, &value);
    EXPECT_EQ(kind, N64_BIND_BUTTON);
    launcher_model_set_source(m.get(), 0, 2, 3, "Pad", "guid00001111");
    launcher_binds_set_field(m.get(), 1, 2, 1, N64_BIND_NONE, 7);
    rui_n64_binds_get(work.dir.str("input.cfg").c_str(), 1, 2, 1, &kind, &value);
    EXPECT_EQ(kind, N64_BIND_NONE);
    EXPECT_EQ(value, -1);

    // a captured stick pull: the pad's own row and the shared pad slot 0
    launcher_binds_set_pad_button(m.get(), 1, 14, 2, 1, -1);
    EXPECT_STREQ(m->pad_labels[0][14], "lefty-");
    rui_n64_binds_get(work.dir.str("input.cfg").c_str(), 1, 14, 0, &kind, &value);
    EXPECT_EQ(kind, N64_BIND_AXIS_NEG);
    EXPECT_EQ(value, 1);
    EXPECT_NE(file("input.ini").find("[mapping.guid00001111]"), std::string::npos);

    // resetting the gamepad player restores the pad device, not the keys
    launcher_binds_reset_player(m.get(), 1);
    rui_n64_binds_get(work.dir.str("input.cfg").c_str(), 1, 14, 0, &kind, &value);
    EXPECT_EQ(kind, N64_BIND_AXIS_NEG); // the stick-up default is the same pull
    EXPECT_STREQ(m->key_labels[0][0], "Q");
    launcher_model_set_source(m.get(), 0, 1, 0, nullptr, nullptr);
    launcher_binds_reset_player(m.get(), 1);
    EXPECT_STREQ(m->key_labels[1][0], "X");
}

TEST_F(OtherBinds, N64PadProfileDeleteFreesEveryPlayerOnIt)
{
    load(&kSystemProfileN64, "input.cfg");
    launcher_model_set_source(m.get(), 0, 2, 3, "Pad", "guidAAAA0000");
    launcher_model_set_source(m.get(), 1, 2, 3, "Pad", "guidAAAA0000");
    launcher_binds_save_n64_gamepad(m.get(), 1);
    char path[1024];
    rui_n64_pad_binds_path(work.dir.str("input.cfg").c_str(), path, sizeof path);
    EXPECT_EQ(rui_n64_pad_binds_known_count(path), 1);
    launcher_binds_delete_n64_gamepad(m.get(), 1);
    EXPECT_EQ(m->settings.input_source[0], 1);
    EXPECT_EQ(m->settings.input_source[1], 1);
}

TEST_F(OtherBinds, SnesPadMapProfilesAndHydration)
{
    load(&kSystemProfileSnes, nullptr);
    EXPECT_STREQ(m->pad_labels[0][0], "D-Pad Up");
    EXPECT_STREQ(m->key_labels[0][4], "X"); // page row A is generic button a

    // L (row 8) takes the left trigger's pull, not its negative direction
    launcher_binds_set_pad_button(m.get(), 1, 8, 2, 4, -1);
    EXPECT_STREQ(m->pad_labels[0][8], "L1");
    launcher_binds_set_pad_button(m.get(), 1, 8, 2, 4, 1);
    EXPECT_STREQ(m->pad_labels[0][8], "L2");
    EXPECT_NE(file("config.ini").find("L2"), std::string::npos);

    // player 2 holds pad B: player 1 takes the first other pad and its profile
    launcher_model_set_source(m.get(), 1, 2, 2, "Pad B", "guidBBBB");
    launcher_model_set_source(m.get(), 0, 2, 0, nullptr, nullptr);
    m->settings.pad_guid[0][0] = 0;
    snes_pad_profile_rename(work.dir.str("config.ini").c_str(), "guidCCCC", "Named C");
    const LauncherConnectedPad pads[] = {pad(2, "Pad B", "guidBBBB"), pad(5, "Pad C", "guidCCCC")};
    launcher_binds_hydrate_snes_pad_names(m.get(), pads, 2);
    EXPECT_STREQ(m->settings.pad_guid[0], "guidCCCC");
    EXPECT_STREQ(m->pad_device_name[0], "Named C");
    EXPECT_EQ(m->settings.deadzone[0], 10);
    EXPECT_STREQ(m->pad_device_name[1], "Pad B"); // no profile name: the connected pad's

    m->settings.deadzone[0] = 140;
    launcher_binds_save_snes_gamepad(m.get(), 1);
    EXPECT_TRUE(launcher_binds_snes_profile_exists("guidCCCC"));
    char dz[8];
    ASSERT_TRUE(snes_pad_profile_value(work.dir.str("config.ini").c_str(), "guidCCCC", "Deadzone", dz, sizeof dz));
    EXPECT_STREQ(dz, "100");
    launcher_binds_delete_snes_gamepad(m.get(), 1);
    EXPECT_FALSE(launcher_binds_snes_profile_exists("guidCCCC"));

    // reset: generic keys and the default pad map, both written
    launcher_binds_set_button(m.get(), 1, 4, sc("P"));
    EXPECT_STREQ(m->key_labels[0][4], "P");
    launcher_binds_reset_player(m.get(), 1);
    EXPECT_STREQ(m->key_labels[0][4], "X");
    EXPECT_STREQ(m->pad_labels[0][8], "L1");
}

TEST_F(OtherBinds, NesCameraAndZapperUnlessHostManaged)
{
    work.file("keybinds.ini", "[zapper]\nmouse = Yes\ncrosshair = on\n");
    load(&kSystemProfileNes, "keybinds.ini");
    EXPECT_EQ(m->zapper_mouse, 1);
    EXPECT_EQ(m->zapper_crosshair, 0);
    EXPECT_STREQ(m->camera_labels[0], "Keypad 8");
    EXPECT_STREQ(m->key_labels[0][4], "Z");
    EXPECT_STREQ(m->key_labels[5][0], "(unbound)"); // the store has four players

    launcher_binds_set_camera(m.get(), 0, 513);
    EXPECT_STREQ(m->camera_labels[0], "Mouse1");
    launcher_binds_reset_camera(m.get());
    EXPECT_STREQ(m->camera_labels[0], "Keypad 8");
    launcher_binds_set_zapper(m.get(), 0, 1);
    EXPECT_NE(file("keybinds.ini").find("mouse = false"), std::string::npos);

    // host-managed: the switches come from the settings block, no rows load
    memset(m.get(), 0, sizeof *m);
    m->profile = &kSystemProfileNes;
    m->bindings_in_settings = 1;
    m->settings.zapper_mouse_setting = -1;
    m->settings.zapper_crosshair_setting = 0;
    launcher_binds_load(m.get(), nullptr, work.dir.str("keybinds.ini").c_str());
    EXPECT_EQ(m->zapper_mouse, 0);
    EXPECT_EQ(m->zapper_crosshair, 1);
    EXPECT_STREQ(m->camera_labels[0], "");
    EXPECT_STREQ(m->key_labels[0][4], "");
}

TEST_F(OtherBinds, GameBoySlotsGenesisPadsAndGbaRows)
{
    load(&kSystemProfileGb, "runtime_prefs.ini");
    launcher_binds_set_button_slot(m.get(), 1, 4, 1, sc("P"));
    EXPECT_STREQ(m->key_labels_alt[0][4], "P");
    launcher_binds_set_button_slot(m.get(), 2, 4, 1, sc("O")); // only player 1
    EXPECT_STREQ(m->key_labels_alt[1][4], "");

    load(&kSystemProfileGenesis, "settings.ini");
    launcher_binds_set_pad_button(m.get(), 2, 4, 2, 5, 1);
    EXPECT_STREQ(m->pad_labels[1][4], "righttrigger+");
    launcher_binds_set_pad_button(m.get(), 3, 4, 1, 0, 0); // players 1..2 only
    EXPECT_STRNE(m->pad_labels[2][4], "a");

    load(&kSystemProfileGba, nullptr);
    launcher_binds_set_button(m.get(), 1, 6, sc("K")); // gba row L is generic l
    EXPECT_STREQ(m->key_labels[0][6], "K");
    EXPECT_NE(file("keybinds.ini").find("l       = K"), std::string::npos);
    launcher_binds_set_button(m.get(), 1, 10, sc("J")); // ten rows only
    EXPECT_STREQ(m->key_labels[0][10], "");
}

} // namespace

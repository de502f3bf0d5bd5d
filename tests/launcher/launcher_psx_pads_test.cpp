/*
 * Checks how pads are handed to players set to gamepad input, and what is remembered about a pad
 * under its GUID. A test sets player sources in a zeroed model, runs the sync or the launch step
 * with a list of connected pads, then looks at the GUID, name and device id left in the model. The
 * pad file is read back through the path that loading sets up, so the load in SetUp has to come
 * first. Model arrays and launcher_model_set_source count players from 0, while the calls that
 * rename, save, delete, bind and reset count from 1.
 */
#include "launcher/launcher_psx_pads.h"

#include <string.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "launcher/launcher_binds.h"
#include "launcher/launcher_capture.h"
#include "support/temp_dir.h"

namespace {

class PsxPads : public ::testing::Test {
protected:
    psxtest::TempDir dir{"psx_pads"};
    std::unique_ptr<LauncherModel> m = std::make_unique<LauncherModel>();
    void SetUp() override
    {
        rui_pad_binds_forget_all();
        // Has to come before the assignments below, which it would wipe.
        memset(m.get(), 0, sizeof *m);
        m->profile = &kSystemProfilePsx;
        m->player_count = 2;
        launcher_binds_load(m.get(), nullptr, (dir.path() / "keybinds.ini").string().c_str());
    }
    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so the model and the folder
        // still exist during this call.
        launcher_binds_load(nullptr, nullptr, nullptr);
        rui_pad_binds_forget_all();
    }
    // Source 2 is a gamepad; with no id, name or GUID the choice of pad is left to the sync or
    // launch step.
    void gamepad(int p) { launcher_model_set_source(m.get(), p, 2, 0, nullptr, nullptr); }
    const char* pad_file() { return launcher_binds_psx_pad_path(); }
};

LauncherConnectedPad pad(int id, const char* name, const char* guid)
{
    // Fields not set here stay zero. Both strings have to fit their fields, terminator included.
    LauncherConnectedPad p{};
    p.id = id;
    strcpy(p.name, name);
    strcpy(p.guid, guid);
    return p;
}

TEST_F(PsxPads, OnePadTwoPlayers)
{
    const LauncherConnectedPad pads[] = {pad(7, "Pad A", "guidaaaa1111")};
    for (const bool launch : {false, true}) {
        // Asked for again on both passes, so the launch step has to do the sharing itself instead
        // of passing on what sync left.
        gamepad(0);
        gamepad(1);
        if (launch)
            launcher_binds_prepare_psx_launch(m.get(), pads, 1);
        else
            launcher_binds_sync_psx_pad_sources(m.get(), pads, 1);
        for (int p = 0; p < 2; ++p) {
            EXPECT_STREQ(m->settings.pad_guid[p], "guidaaaa1111") << launch << p;
            EXPECT_STREQ(m->pad_device_name[p], "Pad A");
            EXPECT_EQ(m->pad_device_id[p], 7);
        }
    }
}

TEST_F(PsxPads, HandOverGivesPlayerOneTheFirstPad)
{
    const LauncherConnectedPad pads[] = {pad(1, "First", "guid1111aaaa"), pad(2, "Second", "guid2222bbbb")};
    gamepad(0);
    launcher_model_set_source(m.get(), 1, 2, 1, "First", "guid1111aaaa");
    gamepad(5); // beyond the visible players
    m->settings.deadzone[5] = 150;
    launcher_binds_sync_psx_pad_sources(m.get(), pads, 2);
    // Player index 1 already holds "First", so sync gives index 0 the other pad. Index 5 lies past
    // player_count (2) and gets none.
    EXPECT_STREQ(m->settings.pad_guid[0], "guid2222bbbb"); // the free pad
    EXPECT_STREQ(m->settings.pad_guid[5], "");

    launcher_model_set_source(m.get(), 0, 2, 0, nullptr, nullptr);
    launcher_binds_prepare_psx_launch(m.get(), pads, 2);
    // Unlike sync, the launch step gives index 0 the first pad in the list although index 1 holds
    // it. It also serves index 5, which sync had passed over.
    EXPECT_STREQ(m->settings.pad_guid[0], "guid1111aaaa");
    EXPECT_STREQ(m->settings.pad_guid[5], "guid2222bbbb");
    // The 150 set for index 5 is stored as 100, the top of the range.
    EXPECT_EQ(rui_psx_pad_binds_deadzone(pad_file(), "guid2222bbbb"), 100);
    char name[64];
    rui_psx_pad_binds_name(pad_file(), "guid1111aaaa", name, sizeof name);
    EXPECT_STREQ(name, "First");
}

TEST_F(PsxPads, UnpluggedAndRenamedPads)
{
    const LauncherConnectedPad pads[] = {pad(3, "SDL Name", "0300aaaabbbbcccc")};
    launcher_model_set_source(m.get(), 0, 2, 3, "SDL Name", "0300aaaabbbbcccc");
    launcher_binds_sync_psx_pad_sources(m.get(), pads, 1);
    char name[64];
    rui_psx_pad_binds_name(pad_file(), "0300aaaabbbbcccc", name, sizeof name);
    EXPECT_STREQ(name, ""); // the name did not change, so nothing was remembered

    const LauncherConnectedPad renamed_by_sdl[] = {pad(4, "New SDL Name", "0300aaaabbbbcccc")};
    launcher_binds_sync_psx_pad_sources(m.get(), renamed_by_sdl, 1);
    // The GUID is the same but the id and name are new: the pad is matched by GUID, and the
    // changed name is now stored.
    EXPECT_STREQ(m->pad_device_name[0], "New SDL Name");
    rui_psx_pad_binds_name(pad_file(), "0300aaaabbbbcccc", name, sizeof name);
    EXPECT_STREQ(name, "New SDL Name");

    launcher_binds_rename_psx_gamepad(m.get(), 1, "Couch Pad");
    launcher_binds_sync_psx_pad_sources(m.get(), pads, 1);
    // A name given by the user wins over "SDL Name" from the pad list, while the id still follows
    // the list, from 4 back to 3.
    EXPECT_STREQ(m->pad_device_name[0], "Couch Pad");
    EXPECT_EQ(m->pad_device_id[0], 3);

    launcher_binds_sync_psx_pad_sources(m.get(), nullptr, 0);
    // With nothing connected the player keeps the GUID and the stored name; only the device id
    // drops to 0.
    EXPECT_STREQ(m->settings.pad_guid[0], "0300aaaabbbbcccc");
    EXPECT_EQ(m->pad_device_id[0], 0);
    EXPECT_STREQ(m->pad_device_name[0], "Couch Pad");

    // a pad nobody named, unplugged, with no name of its own
    launcher_model_set_source(m.get(), 1, 2, 0, nullptr, "0300ddddeeeeffff");
    launcher_binds_sync_psx_pad_sources(m.get(), nullptr, 0);
    // The made-up name ends in the GUID's last eight characters. The literal is split because the
    // hex escape would otherwise take in the "eeeeffff" that follows.
    EXPECT_STREQ(m->pad_device_name[1], "Controller \xE2\x80\xA6" "eeeeffff");
    char short_name[64];
    rui_pad_made_up_name("abcdef", short_name, sizeof short_name);
    // A GUID of six characters is used whole, without the ellipsis.
    EXPECT_STREQ(short_name, "Controller abcdef");
}

TEST_F(PsxPads, RememberedPadsFillPlayersWithoutPads)
{
    rui_psx_pad_binds_remember(pad_file(), "remembered01", "Old Friend", -1);
    rui_psx_pad_binds_remember(pad_file(), "remembered02", "", -1);
    gamepad(0);
    gamepad(1);
    launcher_binds_sync_psx_pad_sources(m.get(), nullptr, 0);
    // With no pad connected, remembered pads are dealt out in the order they were stored. The
    // second has an empty name, so its player shows one made from the GUID.
    EXPECT_STREQ(m->settings.pad_guid[0], "remembered01");
    EXPECT_STREQ(m->pad_device_name[0], "Old Friend");
    EXPECT_STREQ(m->settings.pad_guid[1], "remembered02");
    EXPECT_STREQ(m->pad_device_name[1], "Controller \xE2\x80\xA6" "mbered02");
}

TEST_F(PsxPads, ForgettingAPadFreesItsPlayers)
{
    launcher_model_set_source(m.get(), 0, 2, 0, "P", "sharedguid00");
    launcher_model_set_source(m.get(), 2, 2, 0, "P", "sharedguid00");
    launcher_model_set_source(m.get(), 1, 2, 0, "Q", "otherguid000");
    m->settings.deadzone[0] = -5;
    launcher_binds_save_psx_gamepad(m.get(), 1);
    // The -5 is stored as 0, the bottom of the range.
    EXPECT_EQ(rui_psx_pad_binds_deadzone(pad_file(), "sharedguid00"), 0);
    // Three sources were set but one pad is known: saving lists a pad, choosing it does not.
    ASSERT_EQ(launcher_binds_psx_known_count(), 1);
    // Player 3 is index 2. Index 0 shares that GUID and is freed as well, back to source 1, while
    // index 1 has another pad and stays on source 2.
    launcher_binds_delete_psx_gamepad(m.get(), 3);
    EXPECT_EQ(m->settings.input_source[0], 1);
    EXPECT_EQ(m->settings.input_source[2], 1);
    EXPECT_STREQ(m->settings.pad_guid[2], "");
    EXPECT_EQ(m->settings.input_source[1], 2);
    EXPECT_EQ(launcher_binds_psx_known_count(), 0);
}

TEST_F(PsxPads, BindingOnePadInputShowsAndListsThePad)
{
    launcher_model_set_source(m.get(), 1, 2, 0, "Stick", "stickguid000");
    launcher_binds_set_pad_button(m.get(), 2, 4, 1, 0, 0); // triangle = a
    EXPECT_STREQ(m->pad_labels[1][4], "a");
    char name[64];
    rui_psx_pad_binds_name(pad_file(), "stickguid000", name, sizeof name);
    EXPECT_STREQ(name, "Stick");
    // Input 24 here and player 9 below are out of range. Both carry a code other than the one
    // bound above, so a label they overwrote would no longer read "a".
    launcher_binds_set_pad_button(m.get(), 2, 24, 1, 1, 0);
    launcher_binds_set_pad_button(m.get(), 9, 4, 1, 1, 0);
    EXPECT_STREQ(m->pad_labels[1][4], "a");
    launcher_binds_reset_player(m.get(), 2);
    EXPECT_STREQ(m->pad_labels[1][4], "y");

    // another profile's capture goes to its own store, not to input.ini
    m->profile = &kSystemProfileSnes;
    launcher_binds_set_pad_button(m.get(), 2, 4, 1, 0, 0);
    EXPECT_STREQ(m->pad_labels[1][4], "A");
    char label[32];
    // Read from the pad file itself, since the model's labels now belong to the other profile.
    rui_psx_pad_binds_label(pad_file(), "stickguid000", 4, label, sizeof label);
    EXPECT_STREQ(label, "y");
}

} // namespace

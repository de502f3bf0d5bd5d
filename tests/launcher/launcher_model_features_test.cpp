// The cartridge consoles' media features on the model: which pak ports
// show, what the Transfer Pak switch follows, and the offer gates.
#include "launcher/launcher_model_features.h"

#include <string.h>

#include <memory>

#include <gtest/gtest.h>

#include "launcher/launcher_profiles.h"

namespace {

// Models here are zeroed and skip initialisation, so whatever a case does not set is off and not
// offered. A case calls a setter or toggle and reads the settings block, often once before and
// once after raising the offer flag. Profile, player count and host port count together decide how
// many pak ports show, and a Transfer Pak setter ignores a port beyond them. For a port that
// shows, the setters store the path and run the host's inspector at once.
std::unique_ptr<LauncherModel> model(const LauncherSystemProfile* p, int players, int tpak_ports)
{
    auto m = std::make_unique<LauncherModel>();
    memset(m.get(), 0, sizeof *m);
    m->profile = p;
    m->player_count = players;
    m->tpak_ports = tpak_ports;
    return m;
}

int g_inspections;
// Writes both names into the record so a case can read back what it was called with. It fills the
// record even for bad.gb, which it refuses, so an empty summary afterwards has to be the model's
// doing.
int inspect(const char* cart, const char* save, void* record)
{
    ++g_inspections;
    snprintf(static_cast<char*>(record), 152, "%s|%s", cart, save ? save : "(none)");
    return strcmp(cart, "bad.gb") != 0;
}

TEST(ModelFeatures, PakPortsFollowPlayersAndTheHostsPorts)
{
    struct Case {
        const LauncherSystemProfile* profile;
        int players, host_ports, shown;
    } cases[] = {
        {&kSystemProfilePsx, 2, 0, 0},     // no port per player: the host's count, none here...
        {&kSystemProfileSnes, 2, 1, 1},    // ...one from the host...
        {&kSystemProfileSnes, 2, 4, 2},    // ...or as many as there are players
        {&kSystemProfileN64, 4, 0, 4},     // one per player, whatever the host says
        {&kSystemProfileN64, 8, 0, 4},     // at most four
    };
    // The temporary model lives until the end of the full expression, so the raw pointer stays
    // valid during the call.
    for (const Case& c : cases)
        EXPECT_EQ(launcher_model_pak_ports(model(c.profile, c.players, c.host_ports).get()), c.shown)
            << c.profile->id << c.players;
}

TEST(ModelFeatures, TransferPakSwitchAndInspection)
{
    // Two players give ports 0 and 1; the last check relies on port 2 being out of reach.
    auto m = model(&kSystemProfileN64, 2, 0);
    m->tpak_inspect = inspect;
    g_inspections = 0;
    launcher_model_set_tpak_rom(m.get(), 1, "zelda.gb");
    EXPECT_EQ(m->settings.tpak_switch[1], 1);
    EXPECT_TRUE(m->tpak_inspected[1]);
    // "(none)" appears when the save argument is null, so an unset save is handed over as null and
    // not as an empty string.
    EXPECT_STREQ(reinterpret_cast<char*>(m->tpak_info[1]), "zelda.gb|(none)");
    // Setting the save inspects the cartridge again, or the summary would still describe it
    // without a save.
    launcher_model_set_tpak_save(m.get(), 1, "zelda.sav");
    EXPECT_STREQ(reinterpret_cast<char*>(m->tpak_info[1]), "zelda.gb|zelda.sav");
    // The switch has three states: 1 on, -1 off by choice, and 0 for following the path.
    launcher_model_toggle_tpak(m.get(), 1);
    EXPECT_EQ(m->settings.tpak_switch[1], -1);
    EXPECT_FALSE(launcher_model_tpak_enabled(m.get(), 1));
    launcher_model_set_tpak_rom(m.get(), 1, "bad.gb"); // refused: summary cleared
    EXPECT_FALSE(m->tpak_inspected[1]);
    EXPECT_EQ(m->tpak_info[1][0], 0);
    // Clearing goes back to 0 and not to -1, so a later path can enable the port again.
    launcher_model_clear_tpak(m.get(), 1);
    EXPECT_EQ(m->settings.tpak_switch[1], 0);
    EXPECT_FALSE(launcher_model_tpak_enabled(m.get(), 1));
    // Written straight into the settings, since the setter would turn the switch to 1 and hide the
    // rule under test.
    strcpy(m->settings.tpak_paths[1][0], "x.gb"); // switch 0 follows the path
    EXPECT_TRUE(launcher_model_tpak_enabled(m.get(), 1));
    const int before = g_inspections;
    launcher_model_set_tpak_rom(m.get(), 2, "y.gb"); // port not shown with two players
    // Neither the inspector nor the path is touched for a hidden port.
    EXPECT_EQ(g_inspections, before);
    EXPECT_STREQ(m->settings.tpak_paths[2][0], "");
}

TEST(ModelFeatures, OfferGatesTrimsAndClamps)
{
    auto m = model(&kSystemProfileSnes, 2, 0);
    EXPECT_STREQ(launcher_model_audio_device_label(m.get()), "(system default)");
    launcher_model_set_audio_device(m.get(), "USB Audio");
    EXPECT_STREQ(launcher_model_audio_device_label(m.get()), "USB Audio");

    // None of these three features is offered yet, so the calls must leave the settings at zero.
    launcher_model_set_solar_zip(m.get(), "12345");
    launcher_model_toggle_integer_scale(m.get());
    launcher_model_toggle_hdpack(m.get());
    EXPECT_STREQ(m->settings.solar_zip, "");
    EXPECT_EQ(m->settings.integer_scale, 0);
    EXPECT_EQ(m->settings.hd_pack, 0);
    launcher_model_set_hdpack_dir(m.get(), "/packs/x"); // no gate
    EXPECT_STREQ(m->settings.hd_pack_dir, "/packs/x");

    m->solar_offered = m->integer_scale_offered = m->hd_pack_offered = 1;
    // Blanks are trimmed before the text is cut to 15 characters. Cutting first would spend three
    // places on the leading blanks and leave only 0123456789ab.
    launcher_model_set_solar_zip(m.get(), " \t 0123456789abcdefXYZ \t");
    EXPECT_STREQ(m->settings.solar_zip, "0123456789abcde");
    launcher_model_set_solar_country(m.get(), "  Deutschland ");
    // Trimmed in the same way, then cut to seven characters.
    EXPECT_STREQ(m->settings.solar_country, "Deutsch");
    // Values out of range are moved to the nearest end and not refused: 7 becomes 1, 9 becomes 8,
    // and 100 is raised to 300.
    launcher_model_set_solar_source(m.get(), 7);
    EXPECT_EQ(m->settings.solar_source, 1);
    launcher_model_set_solar_manual_step(m.get(), 9);
    EXPECT_EQ(m->settings.solar_manual_step, 8);
    launcher_model_set_solar_full_sun(m.get(), 100);
    EXPECT_EQ(m->settings.solar_full_sun, 300);
    launcher_model_toggle_integer_scale(m.get());
    launcher_model_toggle_hdpack(m.get());
    EXPECT_EQ(m->settings.integer_scale, 1);
    EXPECT_EQ(m->settings.hd_pack, 1);
}

TEST(ModelFeatures, ZapperSwitchesInTheSettingsBlock)
{
    auto m = model(&kSystemProfileNes, 2, 0);
    launcher_model_toggle_zapper_mouse(m.get());
    EXPECT_EQ(m->zapper_mouse, 0); // not offered
    m->zapper_offered = 1;
    // With this flag the toggles are expected to write to the settings block, which is where the
    // results are read.
    m->bindings_in_settings = 1;
    m->zapper_crosshair = 1;
    launcher_model_toggle_zapper_mouse(m.get());
    launcher_model_toggle_zapper_crosshair(m.get());
    EXPECT_EQ(m->settings.zapper_mouse_setting, 1);
    // The crosshair was on, so the toggle turns it off, stored as -1 like the Transfer Pak switch.
    // The mouse was off and becomes 1.
    EXPECT_EQ(m->settings.zapper_crosshair_setting, -1);
}

} // namespace

// settings.toml: reading (every key guarded, ranges, the failed flag),
// writing (only flagged values, fixed form, atomic replace), round trips,
// relative paths; and the in-place [controller] edit of game.toml.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "config/user_settings.h"
#include "config_fixture.h"

namespace {

using namespace cfgtest;
using KelvaniteV4::load_user_settings;
using KelvaniteV4::save_user_settings;
using KelvaniteV4::UserSettings;

// Returns the file's bytes unchanged. Binary mode keeps line ends from being translated, which the
// carriage-return cases of the game.toml tests depend on. A file that cannot be opened gives an
// empty string, just like an empty file, so a comparison with non-empty text fails for both.
std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream o;
    o << in.rdbuf();
    return o.str();
}

// Fixture for the settings tests. Both helpers work on the same settings.toml under root, so a
// test can save a record and then load that path to check the round trip. Each call replaces what
// the one before it left there.
class Settings : public Project {
protected:
    UserSettings read(const std::string& text) { return load_user_settings(write("settings.toml", text)); }
    // Saves the record and returns the file's text for an exact comparison. The result is checked
    // with EXPECT because an ASSERT can only stand in a function that returns void. After a failed
    // save the text returned is whatever the file already held.
    std::string saved(const UserSettings& s)
    {
        EXPECT_TRUE(save_user_settings(root / "settings.toml", s));
        return slurp(root / "settings.toml");
    }
};

// The text a saved file starts with. The [video] line is part of it because it is written even
// when no video key is flagged, while another table appears only when it has a key to hold.
// Expected [video] rows can therefore be appended directly; another table adds a blank line and
// its own header first.
const std::string kHeader = "# kelvanite user settings - written by the launcher. Safe to hand-edit.\n"
                            "# Overrides the bundled game.toml; the command line overrides this file.\n"
                            "\n[video]\n";

// parse_failed means that content was read and found broken. A missing file, an empty path, a
// folder and an unreadable file must leave it false, so a caller can tell broken content from
// having no settings at all. When it is true, no key may be flagged.
TEST_F(Settings, MissingBrokenAndUnopenableFiles)
{
    UserSettings s = load_user_settings(root / "none.toml");
    EXPECT_FALSE(s.parse_failed);
    EXPECT_FALSE(s.has_renderer);
    EXPECT_FALSE(load_user_settings("").parse_failed);

    // The table header lacks its closing bracket, but the renderer line after it is well formed.
    // The whole file still counts as broken: nothing is picked out of the part that could be read.
    s = read("[video\nrenderer = \"vulkan\"\n");
    EXPECT_TRUE(s.parse_failed);
    EXPECT_FALSE(s.has_renderer);
    // Invalid UTF-8 is a broken file too, also in literal strings and large
    // files, where the TOML library would read out of bounds.
    for (const std::string& text :
         {std::string("[video]\nrenderer = \"vulkan\"\n[netplay]\nplayer_name = '\xff'\n"),
          std::string("[netplay]\nplayer_name = '''\xc3'''\n"),
          "[video]\nrenderer = \"vulkan\"\n# " + std::string(140000, 'x') + "\na = '\xff'\n"}) {
        // The bad bytes are a lone \xff or a \xc3 without its continuation byte. In the third text
        // a valid renderer key comes first and more than 140000 bytes stand before the bad one,
        // yet the key must not be taken over.
        s = read(text);
        EXPECT_TRUE(s.parse_failed) << text.size();
        EXPECT_FALSE(s.has_renderer);
    }

    // A folder, or a file we may not read, is not a broken file.
    fs::create_directories(root / "dir.toml");
    EXPECT_FALSE(load_user_settings(root / "dir.toml").parse_failed);
    const fs::path locked = write("locked.toml", "[video]\nrenderer = \"vulkan\"\n");
    // Mode 0 denies reading to an ordinary user, but root ignores mode bits and would load the
    // file normally. The checks are skipped for root, because has_renderer would then be true.
    chmod(locked.c_str(), 0);
    if (geteuid() != 0) {
        const UserSettings l = load_user_settings(locked);
        EXPECT_FALSE(l.parse_failed);
        EXPECT_FALSE(l.has_renderer);
    }
    chmod(locked.c_str(), 0644);
}

// A key counts as given through its has_ flag. A value that is out of range, misspelt or of
// another type leaves the flag false, and the keys after it are still read.
TEST_F(Settings, VideoKeysAcceptedAndIgnored)
{
    UserSettings s = read("[video]\nrenderer = \"opengl\"\nwindow_width = 7680\nfov_scale = 1\n"
                          "auto_skip_fmv = true\nturbo_loads = true\nfast_boot = false\n"
                          "bios_hle = true\nfullscreen = true\nlow_latency_input = false\n"
                          "render_thread = true\npresent_thread = true\nframe_generation = true\n"
                          "vsync = \"adaptive\"\nframe_interpolation = true\n"
                          "frame_interpolation_fps = 60\naspect_ratio = \"21:9\"\n"
                          "adaptive_view = true\n");
    EXPECT_TRUE(s.has_renderer);
    // Renderer names are stored as codes: "software" is 0, "opengl" 1 and "vulkan" 2. The other
    // two codes show up in the write tests.
    EXPECT_EQ(s.renderer, 1);
    EXPECT_EQ(s.window_width, 7680);
    EXPECT_TRUE(s.has_fov_scale);
    // The file holds the integer 1, and TOML tells integers from floats, so the reader has to take
    // both for this key. The round trip needs that, because 1.0 is written as a plain 1.
    EXPECT_EQ(s.fov_scale, 1.0);
    EXPECT_TRUE(s.has_turbo_loads && s.turbo_loads);
    EXPECT_TRUE(s.has_fast_boot && !s.fast_boot);
    EXPECT_TRUE(s.has_fullscreen);
    // The record keeps a number although the file may hold a boolean: true becomes 1. Integers are
    // taken too, which is how a saved fullscreen = 2 finds its way back.
    EXPECT_EQ(s.fullscreen, 1);
    EXPECT_TRUE(s.has_low_latency_input && !s.low_latency_input);
    EXPECT_EQ(s.vsync, -1);
    EXPECT_EQ(s.frame_interpolation_fps, 60); // stored, but not flagged
    EXPECT_FALSE(s.has_frame_interpolation_fps);
    EXPECT_TRUE(s.has_aspect_ratio);
    EXPECT_EQ(s.aspect_ratio_width, 21);

    // Renderer names are compared with their case, so "OpenGL" is refused, and a width of 639 is
    // too small. fullscreen behaves differently: an integer it does not know still counts as given
    // and is stored as 0, so 5 sets the flag.
    s = read("[video]\nrenderer = \"OpenGL\"\nwindow_width = 639\nfullscreen = 5\nvsync = \"x\"\n");
    EXPECT_FALSE(s.has_renderer || s.has_window_width || s.has_vsync);
    EXPECT_TRUE(s.has_fullscreen);
    EXPECT_EQ(s.fullscreen, 0);
    // Three refusals that leave no flag: a negative width, a string where fullscreen takes a
    // boolean or an integer, and a ratio that is well formed but not among those accepted.
    s = read("[video]\nwindow_width = -1\nfullscreen = \"yes\"\naspect_ratio = \"5:4\"\n");
    EXPECT_FALSE(s.has_window_width || s.has_fullscreen || s.has_aspect_ratio);
    // A wrong type is skipped and the next key still read.
    s = read("[video]\nwindow_width = \"wide\"\nfov_scale = 1.5\n");
    EXPECT_FALSE(s.has_window_width);
    EXPECT_EQ(s.fov_scale, 1.5);
    // A table that is not a table costs only itself.
    s = read("video = 3\n[launcher]\nskip_launcher = true\n");
    EXPECT_TRUE(s.has_skip_launcher && s.skip_launcher);
}

TEST_F(Settings, HotkeysPathsAndTexts)
{
    // The pad codes probe both ends of the accepted range: 2098151 is taken and 2098152 refused, 0
    // is taken and -1 refused. Zero is a real value here, so it has to set its flag and must not
    // be read as "not given".
    UserSettings s = read("[hotkeys]\nrewind_pad = 2098151\nsave_state_menu_pad = 2098152\n"
                          "fast_forward_pad = -1\nfast_forward_toggle_pad = 0\n"
                          "fast_forward_speed = 2.26\nfast_forward_mode = \"toggle\"\n"
                          "[netplay]\nplayer_name = \"\"\nlobby_url = \"http://x\"\n"
                          "[bios]\npath = \"bios/scph-1001.bin\"\n[disc]\npath = \"d.cue\"\n"
                          "selected = -4\n[memcard]\ndir = \"cards\"\ncard1 = \"a.mcd\"\n"
                          "card2 = \"\"\nenable1 = false\n[localization]\nlanguage = \"fr\"\n"
                          "[tamboro_timing]\nmode = \"Permissive\"\nextra_early = 60\n"
                          "extra_late = 61\n");
    EXPECT_TRUE(s.has_rewind_pad);
    EXPECT_EQ(s.rewind_pad, 2098151);
    EXPECT_FALSE(s.has_save_state_menu_pad || s.has_fast_forward_pad);
    EXPECT_TRUE(s.has_fast_forward_toggle_pad);
    // Speeds are rounded to one decimal on reading, so 2.26 becomes 2.3. The writer rounds the
    // same way, which lets a saved speed read back unchanged.
    EXPECT_EQ(s.fast_forward_speed, 2.3);
    EXPECT_TRUE(s.has_fast_forward_mode && s.fast_forward_toggle);
    // An empty name is treated as not given, and so is the empty card2 further down. The lobby_url
    // after it is still read.
    EXPECT_FALSE(s.has_player_name);
    EXPECT_EQ(s.lobby_url, "http://x");
    // The path comes back just as the file has it. It is not joined to the settings folder, so a
    // caller that needs an absolute path has to resolve it.
    EXPECT_EQ(s.bios_path, fs::path("bios/scph-1001.bin"));
    EXPECT_EQ(s.disc_path, fs::path("d.cue"));
    // A disc number below the range is not refused like a bad window width: -4 is raised to 1 and
    // the flag is set.
    EXPECT_TRUE(s.has_disc_selected);
    EXPECT_EQ(s.disc_selected, 1);
    EXPECT_EQ(s.memcard_dir, fs::path("cards"));
    EXPECT_TRUE(s.has_card1 && !s.has_card2);
    EXPECT_TRUE(s.has_enable1 && !s.enable1 && !s.has_enable2);
    EXPECT_EQ(s.language, "fr");
    // The mode is matched without regard to case and stored in lower case, unlike the renderer
    // name, where a different case is refused.
    EXPECT_EQ(s.tamboro_mode, "permissive");
    // The two keys probe the upper limit from either side: 60 is taken, 61 is refused.
    EXPECT_TRUE(s.has_extra_early && !s.has_extra_late);

    // inf and nan are valid TOML floats, so parsing succeeds and the range check has to stop them.
    // NaN fails every ordered comparison, so a test of the form "below 1 or above 5" would let it
    // through. 5.5 and 0.5 are refused here, whereas saving such a speed clamps it.
    for (const char* speed : {"5.5", "0.5", "inf", "nan", "\"2\""})
        EXPECT_FALSE(read(std::string("[hotkeys]\nfast_forward_speed = ") + speed + "\n")
                         .has_fast_forward_speed)
            << speed;
    EXPECT_EQ(read("[hotkeys]\nfast_forward_speed = 3\n").fast_forward_speed, 3.0);
    EXPECT_FALSE(read("[tamboro_timing]\nmode = \"hard\"\n").has_tamboro_mode);
}

// The port arrays are indexed by player number minus one, so p1 is [0] and p5 is [4]. In port_mode
// 1 is analog and 2 is digital.
TEST_F(Settings, ControllerPlayers)
{
    UserSettings s = read("[controller]\np2_analog = false\np2_mode = \"analog\"\np1_device = \"pad\"\n"
                          "p3_deadzone = 100\np4_mode = \"hybrid\"\np5_analog = false\n"
                          "deadzone = 5000\nmultitap = false\njogcon_force_feedback = true\n");
    // Player 2 has both keys, and p2_mode wins: p2_analog = false alone would give 2, as it does
    // for player 5.
    EXPECT_EQ(s.port_mode[1], 1);
    EXPECT_TRUE(s.has_port_mode[1]);
    EXPECT_EQ(s.port_device[0], "pad");
    // "hybrid" is accepted as a second name for mode 1.
    EXPECT_EQ(s.port_mode[3], 1);
    EXPECT_EQ(s.port_mode[4], 2);
    EXPECT_EQ(s.deadzone, 5000);
    // The shared dead zone of 5000 fills in players 1, 2, 4 and 5, which have none of their own,
    // and sets their flags too. Player 3 keeps 100 even though the shared line comes later in the
    // file.
    for (int i : {0, 1, 3, 4}) {
        EXPECT_TRUE(s.has_port_deadzone[i]);
        EXPECT_EQ(s.port_deadzone[i], 5000);
    }
    EXPECT_EQ(s.port_deadzone[2], 100);
    EXPECT_TRUE(s.has_multitap && !s.multitap && s.jogcon_force_feedback);
    // A port without a device key keeps the text "none" with its flag false, so the text alone
    // does not tell whether the file named a device.
    EXPECT_FALSE(s.has_port_device[1]);
    EXPECT_EQ(s.port_device[1], "none");
}

TEST_F(Settings, EmptyRecordWritesTheHeaderOnly)
{
    // With no flag set, none of the defaults held in the record may reach the file.
    EXPECT_EQ(saved(UserSettings{}), kHeader);
}

TEST_F(Settings, FixedFormOfEveryRow)
{
    // Where a test line sets only the flag, the default of UserSettings is what gets written, for
    // example rewind_pad = 1272 or enable1 = true. Changing such a default therefore breaks the
    // expected text below even if the writer stays as it is.
    UserSettings s;
    s.has_renderer = true;
    s.renderer = 0;
    s.has_window_width = true;
    s.window_width = 1920;
    s.has_fov_scale = true;
    // One third has no finite decimal form. It is written with six digits as 0.333333, so a reload
    // gives a slightly different number.
    s.fov_scale = 1.0 / 3.0;
    s.has_auto_skip_fmv = s.auto_skip_fmv = true;
    s.has_fast_boot = true;
    s.has_bios_hle = s.bios_hle = true;
    s.has_fullscreen = true;
    s.fullscreen = 2;
    s.has_low_latency_input = true;
    s.has_render_thread = true;
    s.has_present_thread = true;
    s.has_frame_generation = true;
    s.has_vsync = true;
    s.vsync = 0;
    s.has_frame_interpolation = true;
    s.has_frame_interpolation_fps = true;
    s.frame_interpolation_fps = 120;
    s.has_aspect_ratio = true;
    s.aspect_ratio_width = 16;
    s.aspect_ratio_height = 9;
    s.has_adaptive_view = true;
    s.has_turbo_loads = s.turbo_loads = true; // never written
    s.has_rewind_pad = true;
    s.has_save_state_menu_pad = true;
    s.has_fast_forward_speed = true;
    // Above the upper limit, so it is written as 5 and reads back as 5.0, not as 7.3.
    s.fast_forward_speed = 7.3;
    s.has_fast_forward_mode = true;
    s.has_fast_forward_pad = true;
    s.has_fast_forward_toggle_pad = true;
    s.has_skip_launcher = s.skip_launcher = true;
    s.has_player_name = true;
    s.player_name = "A \"quoted\" \\ name\t";
    s.has_lobby_url = true; // empty: not written
    s.has_bios_path = true;
    // This path lies under the folder of settings.toml, so it is written relative to it, as
    // bios/scph-1001.bin, and also reads back in that relative form. The card2 path lies elsewhere
    // and stays absolute.
    s.bios_path = root / "bios" / "scph-1001.bin";
    s.has_disc_selected = true;
    // A disc number can be saved without a disc path: the [disc] table then holds only the
    // selected row.
    s.disc_selected = 2;
    s.has_card2 = true;
    s.card2 = "/elsewhere/card2.mcd";
    s.has_enable1 = true;
    s.has_port_device[1] = true;
    s.port_device[1] = "dualshock";
    s.has_port_mode[1] = true;
    s.port_mode[1] = 2;
    s.has_port_deadzone[0] = true;
    // When player 1 has a value of its own and the shared one is flagged too, the shared line
    // takes player 1's value: the 5000 set below is written as deadzone = 100.
    s.port_deadzone[0] = 100;
    s.has_deadzone = true;
    s.deadzone = 5000;
    s.has_multitap = true;
    s.has_multitap_analog = true;
    s.has_jogcon_force_feedback = true;
    s.has_language = true;
    s.language = "de";
    s.has_extra_late = true;
    s.extra_late = 12;
    // The whole file is compared, so the order of the tables, the blank lines and the column
    // padding are all part of the fixed form. Some rows, such as render_thread, have no padding
    // and must stay that way.
    EXPECT_EQ(saved(s), kHeader + "renderer          = \"software\"\n"
                                  "window_width      = 1920\n"
                                  "fov_scale         = 0.333333\n"
                                  "auto_skip_fmv     = true\n"
                                  "fast_boot         = false\n"
                                  "bios_hle          = true\n"
                                  "fullscreen        = 2\n"
                                  "low_latency_input = true\n"
                                  "render_thread = false\n"
                                  "present_thread = false\n"
                                  "frame_generation = false\n"
                                  "vsync             = \"immediate\"\n"
                                  "frame_interpolation = false\n"
                                  "frame_interpolation_fps = 120\n"
                                  "aspect_ratio      = \"16:9\"\n"
                                  "adaptive_view     = false\n"
                                  "\n[hotkeys]\n"
                                  "rewind_pad = 1272\n"
                                  "save_state_menu_pad = 2040\n"
                                  "fast_forward_speed = 5\n"
                                  "fast_forward_mode = \"hold\"\n"
                                  "fast_forward_pad = 1528\n"
                                  "fast_forward_toggle_pad = 0\n"
                                  "\n[launcher]\nskip_launcher = true\n"
                                  "\n[netplay]\n"
                                  "player_name = \"A \\\"quoted\\\" \\\\ name\\t\"\n"
                                  "\n[bios]\npath = \"bios/scph-1001.bin\"\n"
                                  "\n[disc]\nselected = 2\n"
                                  "\n[memcard]\n"
                                  "card2   = \"/elsewhere/card2.mcd\"\n"
                                  "enable1 = true\n"
                                  "\n[controller]\n"
                                  "p1_deadzone = 100\n"
                                  "p2_device = \"dualshock\"\n"
                                  "p2_mode   = \"digital\"\n"
                                  "multitap  = true\n"
                                  "multitap_analog = true\n"
                                  "jogcon_force_feedback = false\n"
                                  "deadzone  = 100\n"
                                  "\n[localization]\nlanguage = \"de\"\n"
                                  "\n[tamboro_timing]\nextra_late = 12\n");
    // What was written reads back as it was set.
    const UserSettings back = load_user_settings(root / "settings.toml");
    EXPECT_FALSE(back.parse_failed);
    EXPECT_EQ(back.player_name, s.player_name);
    EXPECT_EQ(back.bios_path, fs::path("bios/scph-1001.bin"));
    EXPECT_EQ(back.port_mode[1], 2);
    // turbo_loads was flagged and true in the saved record, but the writer leaves the row out, so
    // the setting does not survive a save.
    EXPECT_FALSE(back.has_turbo_loads);
    EXPECT_EQ(back.fast_forward_speed, 5.0);
    // The shared dead zone line now holds player 1's value and fills the others.
    EXPECT_EQ(back.port_deadzone[3], 100);
}

// One player's own dead zone stays that player's after a save: the others
// keep following game.toml.
TEST_F(Settings, LonePlayerDeadZoneIsNotSharedOnSave)
{
    // Only player 1 has a value and has_deadzone stays false. If the save turned this into a
    // shared deadzone line, the next load would give players 2 to 5 the value 100 as well.
    const fs::path p = write("settings.toml", "[controller]\np1_deadzone = 100\n");
    // The load is an argument, so it has finished before the save starts, and reading and
    // replacing the same path do not overlap. ASSERT stops here on failure, since the text
    // compared next would be the old one.
    ASSERT_TRUE(save_user_settings(p, load_user_settings(p)));
    EXPECT_EQ(slurp(p), kHeader + "\n[controller]\np1_deadzone = 100\n");
    const UserSettings back = load_user_settings(p);
    EXPECT_FALSE(back.has_deadzone);
    EXPECT_TRUE(back.has_port_deadzone[0]);
    EXPECT_EQ(back.port_deadzone[0], 100);
    // Indexes 1 to 4 stand for players 2 to 5, hence i + 1 in the message.
    for (int i = 1; i < 5; i++)
        EXPECT_FALSE(back.has_port_deadzone[i]) << "player " << i + 1;
}

// Out-of-range values in a record are not refused when saving. The writer turns each into a form
// the reader accepts, so the key is kept.
TEST_F(Settings, ValueForms)
{
    struct Case {
        double speed;
        const char* written;
    } speeds[] = {{7.3, "5"}, {0.2, "1"}, {2.26, "2.3"}, {NAN, "4"}, {INFINITY, "4"}, {2.5, "2.5"}};
    // Speeds are brought into 1 to 5 and rounded to a tenth: 7.3 gives 5, 0.2 gives 1 and 2.26
    // gives 2.3. NaN and infinity give 4, so infinity does not end up at the upper limit.
    for (const Case& c : speeds) {
        UserSettings s;
        s.has_fast_forward_speed = true;
        s.fast_forward_speed = c.speed;
        EXPECT_EQ(saved(s), kHeader + "\n[hotkeys]\nfast_forward_speed = " + c.written + "\n")
            << c.speed;
    }
    UserSettings s;
    s.has_vsync = true;
    for (const auto& [code, text] : std::vector<std::pair<int, const char*>>{
             {-1, "adaptive"}, {-5, "adaptive"}, {0, "immediate"}, {1, "on"}, {2, "vrr"}, {7, "on"}}) {
        // Codes without a name of their own fall back to a neighbour: -5 is written as "adaptive"
        // like -1, and 7 as "on" like 1. One record serves all turns because each save replaces
        // the whole file.
        s.vsync = code;
        EXPECT_EQ(saved(s), kHeader + "vsync             = \"" + text + "\"\n") << code;
    }
    UserSettings f;
    f.has_fov_scale = true;
    f.fov_scale = 1.25;
    EXPECT_EQ(saved(f), kHeader + "fov_scale         = 1.25\n");
    f.fov_scale = 1.0;
    // With no fraction to write, the file holds a TOML integer. The reload on the next line checks
    // that the reader still takes it for this floating-point key.
    EXPECT_EQ(saved(f), kHeader + "fov_scale         = 1\n");
    EXPECT_EQ(load_user_settings(root / "settings.toml").fov_scale, 1.0);
    UserSettings r;
    r.has_renderer = true;
    r.renderer = 2;
    EXPECT_EQ(saved(r), kHeader + "renderer          = \"vulkan\"\n");
    UserSettings d;
    d.has_deadzone = true;
    // With no player value flagged, the shared 5000 is written as it stands. Only a value of
    // player 1 would replace it, as in FixedFormOfEveryRow.
    d.deadzone = 5000;
    EXPECT_EQ(saved(d), kHeader + "\n[controller]\ndeadzone  = 5000\n");
    // Control characters survive the round trip as escapes.
    UserSettings n;
    n.has_language = true;
    // The literal is split because a hex escape swallows every hex digit that follows: "\x7Fb"
    // would be one escape with the value 7FB, not the byte 7F and the letter b.
    n.language = std::string("a\x01\x7F" "b\n");
    // Called for the file it leaves behind. The reloaded value is compared rather than the text,
    // so the exact spelling of the escapes is left open.
    saved(n);
    EXPECT_EQ(load_user_settings(root / "settings.toml").language, n.language);
}

TEST_F(Settings, RoundTripKeepsOnlyPresentAndAcceptedKeys)
{
    const fs::path p = write("settings.toml", "[video]\nrenderer = \"vulkan\"\nturbo_loads = true\n"
                                              "window_width = 100\nunknown = 1\n[controller]\n"
                                              "p2_analog = false\n[hotkeys]\nrewind_pad = 7\n");
    // Loading drops window_width, since 100 is too small, and the unknown key; saving drops
    // turbo_loads. p2_analog = false is stored as mode 2 and so comes back out as p2_mode =
    // "digital".
    UserSettings s = load_user_settings(p);
    ASSERT_TRUE(save_user_settings(p, s));
    EXPECT_EQ(slurp(p), kHeader + "renderer          = \"vulkan\"\n"
                                  "\n[hotkeys]\nrewind_pad = 7\n"
                                  "\n[controller]\np2_mode   = \"digital\"\n");
    // Reading the written file gives the same record again.
    const UserSettings again = load_user_settings(p);
    EXPECT_EQ(again.renderer, 2);
    EXPECT_EQ(again.port_mode[1], 2);
    EXPECT_EQ(again.rewind_pad, 7);
    // The second save must give the same text as the first: after one pass the file is in its
    // fixed form and no longer changes.
    ASSERT_TRUE(save_user_settings(p, again));
    EXPECT_EQ(slurp(p), kHeader + "renderer          = \"vulkan\"\n"
                                  "\n[hotkeys]\nrewind_pad = 7\n"
                                  "\n[controller]\np2_mode   = \"digital\"\n");
}

TEST_F(Settings, SaveCreatesFoldersAndNeverLeavesAPartialFile)
{
    UserSettings s;
    s.has_window_width = true;
    // Neither "new" nor "sub" exists yet, so the save has to create both levels before it can
    // write.
    EXPECT_TRUE(save_user_settings(root / "new" / "sub" / "settings.toml", s));
    EXPECT_TRUE(fs::exists(root / "new" / "sub" / "settings.toml"));

    // An unwritable folder: false, the old file intact, no temporary left.
    const fs::path ro = root / "ro";
    fs::create_directories(ro);
    // Written while the folder still allows it: with mode 0555 an ordinary user can create no
    // entry there. That is also why the save must fail, and it has to do so without touching the
    // old content. Root is not bound by the mode and skips the checks.
    write("ro/settings.toml", "old");
    chmod(ro.c_str(), 0555);
    if (geteuid() != 0) {
        EXPECT_FALSE(save_user_settings(ro / "settings.toml", s));
        EXPECT_EQ(slurp(ro / "settings.toml"), "old");
        size_t entries = 0;
        for (const auto& e : fs::directory_iterator(ro)) {
            (void)e;
            entries++;
        }
        // The one entry is the old settings.toml. A temporary left behind would make it two.
        EXPECT_EQ(entries, 1u);
    }
    // Gives the write permission back. Without it an ordinary user could not delete the file
    // inside when the folder is cleaned up.
    chmod(ro.c_str(), 0755);

    // A target that cannot be replaced (a folder stands there): false, and
    // no temporary is left beside it.
    fs::create_directories(root / "busy" / "settings.toml");
    // The parent folder is writable here, so it is the replacing of the target that fails, because
    // a file cannot take the place of a folder. The single entry counted afterwards is that folder
    // itself.
    EXPECT_FALSE(save_user_settings(root / "busy" / "settings.toml", s));
    EXPECT_TRUE(fs::is_directory(root / "busy" / "settings.toml"));
    size_t left = 0;
    for (const auto& e : fs::directory_iterator(root / "busy")) {
        (void)e;
        left++;
    }
    EXPECT_EQ(left, 1u);
}

// Only a path that lies under the folder is shortened. The path is normalised on the way, so
// a/../b.bin gives b.bin although no folder "a" exists. A file one level up stays absolute and
// does not become ../x.bin, a relative or empty path is returned as it is, and with an empty
// folder there is nothing to be relative to.
TEST_F(Settings, RelativeToFolder)
{
    using KelvaniteV4::relative_to_folder;
    EXPECT_EQ(relative_to_folder(root / "bios" / "x.bin", root), fs::path("bios/x.bin"));
    EXPECT_EQ(relative_to_folder(root / "a" / ".." / "b.bin", root), fs::path("b.bin"));
    EXPECT_EQ(relative_to_folder("/other/x.bin", root), fs::path("/other/x.bin"));
    EXPECT_EQ(relative_to_folder(root.parent_path() / "x.bin", root), root.parent_path() / "x.bin");
    EXPECT_EQ(relative_to_folder("rel/x.bin", root), fs::path("rel/x.bin"));
    EXPECT_EQ(relative_to_folder("", root), fs::path());
    EXPECT_EQ(relative_to_folder(root / "x", ""), root / "x");
}

// ---- a broken settings file set aside ----

TEST_F(Settings, BrokenFilesAreSetAsideWithoutReplacingEarlierOnes)
{
    using KelvaniteV4::set_aside_broken_settings;
    const fs::path file = root / "settings.toml";
    fs::path moved;
    std::string why;
    // each round: the broken file goes to the first free name, the earlier ones stay
    const char* const names[] = {"settings.toml.bad", "settings.toml.bad.2", "settings.toml.bad.3"};
    for (int i = 0; i < 3; i++) {
        // The content differs in each round, so the loop after this one can tell that an earlier
        // file still sits under its own name and was not overwritten.
        write("settings.toml", "[broken " + std::to_string(i));
        ASSERT_TRUE(set_aside_broken_settings(file, moved, why)) << why;
        // The first name carries no number and counting starts at 2, so the third broken file ends
        // in .bad.3.
        EXPECT_EQ(moved, root / names[i]);
        EXPECT_FALSE(fs::exists(file));
    }
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(slurp(root / names[i]), "[broken " + std::to_string(i));
#ifndef _WIN32
    // a dangling link holds its name too
    fs::create_symlink(root / "nowhere", root / "settings.toml.bad.4");
    // The link made just before points at nothing. fs::exists follows links and reports false for
    // it, so a search for a free name that relied on it alone would choose .bad.4 and replace the
    // link. The name expected is .bad.5.
    write("settings.toml", "[x");
    ASSERT_TRUE(set_aside_broken_settings(file, moved, why));
    EXPECT_EQ(moved, root / "settings.toml.bad.5");
#endif
    // a file that is not there stays not there, with the reason
    EXPECT_FALSE(set_aside_broken_settings(file, moved, why));
    EXPECT_FALSE(why.empty());
    // moved still holds the name from the previous successful call, so a failure has to clear it
    // and not merely leave it alone.
    EXPECT_TRUE(moved.empty());
}

// ---- in-place [controller] edit of game.toml ----

using Upsert = Project;

// Parses text held in memory. "game.toml" is only the name the library shows in its error
// messages. Invalid text throws, which fails the calling test.
toml::value parsed(const std::string& text)
{
    std::istringstream in(text, std::ios::binary);
    return toml::parse(in, "game.toml");
}

// Each form the controller table can take in valid TOML: the edit changes
// only the key's statement (or adds one) and the file reads back, through
// the TOML library, as the same values plus the key.
TEST_F(Upsert, EveryFormOfTheTableGetsTheKeyAndKeepsEveryOtherValue)
{
    using KelvaniteV4::upsert_game_toml_controller_bool;
    // Each row gives the file before, the exact text expected after, and the value to set. A
    // replaced statement is rewritten whole, so its indentation, spacing and trailing comment go.
    // A new key is put right after the last statement of the table, ahead of any blank lines. With
    // no controller table in the file, a new one is added at the end, or ahead of [controller.p1]
    // when only that exists.
    struct Case {
        const char* name;
        std::string before, after;
        bool value;
    } cases[] = {
        {"no section, no final newline", "[game]\nname = \"x\"",
         "[game]\nname = \"x\"\n\n[controller]\nmultitap_analog = true\n", true},
        {"empty file", "", "[controller]\nmultitap_analog = false\n", false},
        {"replace", "[controller]\n  multitap_analog\t=   false # old\nmultitap_analog_x = 1\n"
                    "# multitap_analog = false\n",
         "[controller]\nmultitap_analog = true\nmultitap_analog_x = 1\n# multitap_analog = false\n", true},
        {"insert after last key", "[controller]\na = 1\nb = 2\n\n\n[audio]\nx = 1\n",
         "[controller]\na = 1\nb = 2\nmultitap_analog = true\n\n\n[audio]\nx = 1\n", true},
        {"empty section", "[controller]\n[audio]\n", "[controller]\nmultitap_analog = true\n[audio]\n", true},
        {"header with blanks", "[ controller ]\nk = 1\n", "[ controller ]\nk = 1\nmultitap_analog = true\n", true},
        {"quoted header", "[\"controller\"]\nmultitap_analog = true\n",
         "[\"controller\"]\nmultitap_analog = false\n", false},
        {"indented header with a comment", "  [controller] # pads\nq = 1\n",
         "  [controller] # pads\nq = 1\nmultitap_analog = false\n", false},
        {"quoted key", "[controller]\n\"multitap_analog\" = false\n", "[controller]\nmultitap_analog = true\n", true},
        {"key in another table", "[audio]\nmultitap_analog = false\n[controller]\nx = 1",
         "[audio]\nmultitap_analog = false\n[controller]\nx = 1\nmultitap_analog = true\n", true},
        {"a header inside a string", "notes = \"\"\"\n[controller]\nmultitap_analog = false\n\"\"\"\n",
         "notes = \"\"\"\n[controller]\nmultitap_analog = false\n\"\"\"\n\n[controller]\nmultitap_analog = true\n",
         true},
        {"a key line inside a string", "[controller]\nhelp = '''\nmultitap_analog = false\n'''\n",
         "[controller]\nhelp = '''\nmultitap_analog = false\n'''\nmultitap_analog = true\n", true},
        {"a multi-line array", "[controller]\nports = [\n  [1, 2], # first\n  [3],\n]\n[audio]\nx = 1\n",
         "[controller]\nports = [\n  [1, 2], # first\n  [3],\n]\nmultitap_analog = true\n[audio]\nx = 1\n", true},
        {"a date and time", "[controller]\nwhen = 1979-05-27 07:32:00Z\n",
         "[controller]\nwhen = 1979-05-27 07:32:00Z\nmultitap_analog = true\n", true},
        {"dotted keys at the top", "controller.type = \"dualshock\"\n[game]\nname = \"x\"\n",
         "controller.type = \"dualshock\"\ncontroller.multitap_analog = true\n[game]\nname = \"x\"\n", true},
        {"a dotted key replaced", "controller.multitap_analog = false # off\n",
         "controller.multitap_analog = true\n", true},
        {"an inline table", "controller = { type = \"pad\" }\n",
         "controller = { type = \"pad\", multitap_analog = true }\n", true},
        {"an empty inline table", "controller = {}\n", "controller = { multitap_analog = false }\n", false},
        {"only a table below it", "[controller.p1]\ntype = 1\n",
         "[controller]\nmultitap_analog = true\n\n[controller.p1]\ntype = 1\n", true},
        {"carriage returns kept", "[controller]\r\nmultitap_analog = false\r\nz = 1\r\n",
         "[controller]\r\nmultitap_analog = true\r\nz = 1\r\n", true},
        {"carriage returns on a new line", "[controller]\r\nz = 1\r\n",
         "[controller]\r\nz = 1\r\nmultitap_analog = true\r\n", true},
        {"a NaN elsewhere", "x = nan\n[controller]\n", "x = nan\n[controller]\nmultitap_analog = true\n", true},
    };
    for (const Case& c : cases) {
        const fs::path p = write("game.toml", c.before);
        std::string why;
        EXPECT_TRUE(upsert_game_toml_controller_bool(p, "multitap_analog", c.value, &why)) << c.name << ": " << why;
        // The bytes must match, so the two rows with carriage returns also check that a rewritten
        // or added line ends in \r\n like the others.
        EXPECT_EQ(slurp(p), c.after) << c.name;
        // the library reads the old values and the key; a NaN never equals itself, so that file is read for the key
        toml::value want = parsed(c.before);
        // The expected value is built by the library from the old text, independently of the
        // editor. For a file without a controller key the [] adds an empty entry, which the next
        // line turns into a table so that the key can be set in it.
        toml::value& table = want.as_table()["controller"];
        if (!table.is_table()) table = toml::table{};
        table.as_table()["multitap_analog"] = c.value;
        const toml::value got = parsed(slurp(p));
        if (c.before.find("nan") == std::string::npos) EXPECT_EQ(got, want) << c.name;
        // This also runs for the row with the NaN, where the comparison of whole values is left
        // out.
        EXPECT_EQ(toml::find<bool>(got, "controller", "multitap_analog"), c.value) << c.name;
    }
}

// Files the edit cannot change and keep valid are left byte for byte, with
// the reason.
TEST_F(Upsert, RefusedEditsLeaveTheFileAndSayWhy)
{
    using KelvaniteV4::upsert_game_toml_controller_bool;
    // A refused edit must leave the file as it was, so text serves both as the input and as the
    // expected content afterwards.
    const struct {
        const char* name;
        std::string text;
        const char* key;
        std::string why; // the start of the reason
    } cases[] = {
        {"a top-level string", "controller = \"dualshock\"\n", "multitap_analog",
         "its \"controller\" is a string, not a table"},
        {"an array of tables", "[[controller]]\nk = 1\n", "multitap_analog",
         "its \"controller\" is an array, not a table"},
        {"an inline table holding the key", "controller = { multitap_analog = false }\n", "multitap_analog",
         "its \"controller\" is an inline table that holds \"multitap_analog\" already"},
        {"not TOML", "[controller\nk = 1\n", "multitap_analog", "it is not valid TOML: "},
        {"the table twice", "[controller]\n[controller]\n", "multitap_analog", "it is not valid TOML: "},
        {"not UTF-8", "[controller]\nname = \"\xFF\"\n", "multitap_analog", "it is not valid UTF-8"},
        {"no key", "[controller]\n", "", "no key was given"},
    };
    for (const auto& c : cases) {
        const fs::path p = write("game.toml", c.text);
        std::string why;
        EXPECT_FALSE(upsert_game_toml_controller_bool(p, c.key, true, &why)) << c.name;
        // Only the start of the reason is compared. After "it is not valid TOML: " the library's
        // own words follow, and they are not pinned here. A reason shorter than expected also
        // gives a non-zero result.
        EXPECT_EQ(why.compare(0, c.why.size(), c.why), 0) << c.name << ": " << why;
        EXPECT_EQ(slurp(p), c.text) << c.name;
    }
    // game.toml is still the valid file left by the last row, so it is the null key that is
    // refused. No fourth argument is passed, which shows that asking for the reason is optional.
    EXPECT_FALSE(upsert_game_toml_controller_bool(root / "game.toml", nullptr, true));
    std::string why;
    EXPECT_FALSE(upsert_game_toml_controller_bool(root / "missing.toml", "k", true, &why));
    EXPECT_EQ(why, "it cannot be read");
    // A refused edit must not create the file it could not read.
    EXPECT_FALSE(fs::exists(root / "missing.toml"));
}

} // namespace

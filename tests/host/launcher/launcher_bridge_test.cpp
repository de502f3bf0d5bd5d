// The launcher bridge: device names, the settings block pre-fill and
// read-back tables, the game description, the BIOS, disc and memory-card
// verdicts, BIOS preparation and the launcher step closed by the player.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "config/host_paths.h"
#include "core/crc32.h"
#include "devices/cards/memcard_files.h"
#include "devices/pads/pad_port.h"
#include "host/startup/host_session_neighbours.h"
#include "host/input/host_port_neighbours.h"
#include "host/startup/bios_resolution.h"
#include "host/frame/frame_pacing.h"
#include "host/menu/host_menu_neighbours.h"
#include "host/launcher/launcher_bridge.h"
#include "host/startup/regional_front_end.h"
#include "mods/psx_sha256_file.h"
#include "psx_dispatch.h"
#include "support/crc_forge.h"
#include "support/fresh_process.h"
#include "support/temp_dir.h"
#include "devices/disc/disc_test_images.h"

namespace {

namespace fs = std::filesystem;
using KelvaniteV4::UserSettings;

// Names are trimmed and compared without regard to case. Empty and "none" give source 0, the
// keyboard and the mouse spellings give 1, and a pad's own name or "gamepad" gives 2. The mouse
// shares source 1 with the keyboard, so it takes launcher_device_is_ps_mouse to tell the two
// apart.
TEST(LauncherDevices, NamesToSources)
{
    struct Case {
        const char* name;
        int source;
        bool mouse;
    } cases[] = {
        {"", 0, false},          {"none", 0, false},      {" NONE ", 0, false},
        {"  KeyBoard\t", 1, false}, {"mouse", 1, true},      {"PS_Mouse", 1, true},
        {" PlayStation_Mouse ", 1, true}, {"Xbox Wireless Controller", 2, false}, {"gamepad", 2, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KelvaniteV4::launcher_source_from_device(c.name), c.source) << "'" << c.name << "'";
        EXPECT_EQ(KelvaniteV4::launcher_device_is_ps_mouse(c.name), c.mouse) << "'" << c.name << "'";
    }
    EXPECT_EQ(KelvaniteV4::trim_launcher_device("  pad 1 \n"), "pad 1");
}

// A code that is not accepted falls back to the default of its slot, and the defaults differ:
// 1272, 2040, 1528 and 0 for slots 0 to 3. In the cases for slot 0, the codes 0, 26, 100, 111 and
// 1005 pass unchanged, while their neighbours 112 and 1000 and the negative -3 become 1272.
TEST(LauncherSettings, HotkeyCodesNormalise)
{
    const struct {
        int which;
        int32_t code, want;
    } cases[] = {
        {0, 50, 1272}, {1, 50, 2040}, {2, 27, 1528}, {3, 99, 0}, {0, 1005, 1005}, {0, 0, 0},
        {0, 26, 26},   {0, 100, 100}, {0, 111, 111}, {0, 112, 1272}, {0, 1000, 1272}, {0, -3, 1272},
    };
    for (const auto& c : cases) EXPECT_EQ(launcher_normalize_hotkey_pad(c.which, c.code), c.want) << c.code;
}

// The fakes below report through these globals. -1 means that no volume was set and, for a port,
// that no mod overrides its mode; SetUp puts both back to -1 before each test of the fixture.
int g_volume_set = -1;
int g_override[2] = {-1, -1};
int volume_77() { return 77; }
void remember_volume(int v) { g_volume_set = v; }
int mode_override(int port) { return g_override[port]; }

// Gives the settings block tests a session and a title to edit, with fake volume and pad mode
// hooks in place of the real ones. A test changes session_ or title_, calls prefill() to get the
// launcher's block, edits the block as a player would, and passes it to read_back().
class LauncherBlock : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The neutral table is copied first and one entry replaced, so the other hooks keep their
        // neutral behaviour. The copy is a member and not a local, so the address handed over
        // stays valid until TearDown resets the table.
        nb_ = *host_port_neighbours_neutral();
        nb_.mod_controller_mode_override = mode_override;
        host_port_neighbours_set(&nb_);
        menu_ = *host_menu_neighbours_neutral();
        menu_.volume_get = volume_77;
        menu_.volume_set = remember_volume;
        host_menu_neighbours_set(&menu_);
        g_override[0] = g_override[1] = -1;
        g_volume_set = -1;
        // The vsync mode is a process-wide variable which read_back() changes, so it is saved here
        // and restored in TearDown; otherwise the last vsync case would carry over into later
        // tests.
        saved_vsync_ = g_video_vsync;
        session_.memcard_dir = "/saves";
        // The order of this list fixes the language indices used below: "en" is 0, "fr" is 1 and
        // "de" is 2.
        title_.languages = {"en", "fr", "de"};
    }
    void TearDown() override
    {
        host_port_neighbours_reset();
        host_menu_neighbours_reset();
        g_video_vsync = saved_vsync_;
        g_ps_mouse_launcher_entry = false;
    }
    // Takes a new snapshot of session_ on every call, so a change to the session shows up in the
    // next block without any further step.
    DeduzoLauncherCSettings prefill()
    {
        DeduzoLauncherCSettings b;
        launcher_settings_prefill(launcher_settings_snapshot(session_), session_, title_, &b);
        return b;
    }
    // Starts from the session's own settings and lays the block over them. The session is passed
    // on as well and can change: the preferred pad and the disc index are written there, not just
    // into the returned settings.
    UserSettings read_back(const DeduzoLauncherCSettings& b, int result = DEDUZO_LAUNCHER_CLOSED,
                           const std::string& boot_path = "")
    {
        UserSettings u = launcher_settings_snapshot(session_);
        launcher_settings_read_back(result, b, boot_path, title_, session_, u);
        return u;
    }

    HostPortNeighbours nb_;
    HostMenuNeighbours menu_;
    LauncherSession session_;
    LauncherTitle title_;
    int32_t saved_vsync_ = 1;
};

TEST_F(LauncherBlock, PrefillTable)
{
    // The scale is the width in whole multiples of 320, held to at most 4: 1000 / 320 is 3.1 and
    // gives 3, 600 / 320 is 1.9 and gives 1, and 2560 / 320 is 8 but ends at 4.
    const struct {
        int width, scale;
    } widths[] = {{1000, 3}, {600, 1}, {2560, 4}, {640, 2}, {320, 1}};
    for (const auto& w : widths) {
        session_.window_width = w.width;
        EXPECT_EQ(prefill().window_scale, w.scale) << w.width;
    }

    // Dead zones are stored on a scale up to 32767 and shown as percentages: 3277 * 100 / 32767 is
    // just over 10, so the block holds 10.
    session_.port_deadzone[0] = 3277;
    session_.port_deadzone[1] = 0;
    session_.port_device[0] = "Xbox Pad";
    session_.port_device[1] = "auto";
    // The block holds the speed as a whole number of tenths, so 2.5 becomes 25. This matches the
    // scale of 10 that the game description hands to the launcher.
    session_.fast_forward_speed = 2.5;
    // A disabled card slot is shown as -1 in memcard_inserted, not as 0. Its path is still filled
    // in, so the launcher can show where the second card would be.
    session_.enable2 = false;
    session_.language = "de";
    // Hotkeys pass through the same normalising as in HotkeyCodesNormalise: 50 is not accepted and
    // becomes slot 0's default 1272, while 1005 is kept.
    session_.hotkey_pad[0] = 50;
    session_.hotkey_pad[1] = 1005;
    session_.aspect_num = 21;
    session_.aspect_den = 9;
    session_.disc_index = 2;
    DeduzoLauncherCSettings b = prefill();
    EXPECT_EQ(b.output_method, 2);
    EXPECT_EQ(b.deadzone[0], 10);
    EXPECT_EQ(b.deadzone[1], 0);
    EXPECT_EQ(b.input_source[0], 2);
    EXPECT_STREQ(b.pad_guid[0], "Xbox Pad");
    EXPECT_EQ(b.input_source[1], 2);
    EXPECT_STREQ(b.pad_guid[1], "") << "generic gamepad words are no names";
    EXPECT_EQ(b.volume, 77);
    EXPECT_EQ(b.audio_rate, 44100);
    EXPECT_EQ(b.audio_enabled, 1);
    EXPECT_EQ(b.fast_forward_speed, 25);
    EXPECT_EQ(b.memcard_inserted[0], 1);
    EXPECT_EQ(b.memcard_inserted[1], -1);
    EXPECT_STREQ(b.memcard_path[0], "/saves/card1.mcd");
    EXPECT_STREQ(b.memcard_path[1], "/saves/card2.mcd");
    EXPECT_EQ(b.language_index, 2);
    EXPECT_EQ(b.assist_buttons[0], 1272);
    EXPECT_EQ(b.assist_buttons[1], 1005);
    EXPECT_EQ(b.aspect, 2);
    EXPECT_EQ(b.widescreen, 0);
    EXPECT_EQ(b.disc_number, 2);

    // The denominator is still 9 from above, so this makes 16:9. That is aspect 1 and the one of
    // the two ratios tried here that sets the widescreen flag; 21:9 is aspect 2 with the flag at
    // 0.
    session_.aspect_num = 16;
    // The padded, lower-case name checks that the port's device goes through the trimming lookup.
    // The mouse then shows up in three places: source 1, mouse_source and reserved1.
    session_.port_device[0] = " ps_mouse ";
    session_.language = "jp";
    b = prefill();
    EXPECT_EQ(b.aspect, 1);
    EXPECT_EQ(b.widescreen, 1);
    EXPECT_EQ(b.reserved1, 1);
    EXPECT_EQ(b.input_source[0], 1);
    EXPECT_EQ(b.mouse_source, 1);
    EXPECT_EQ(b.language_index, 0) << "a language outside the list";
}

// Renderer 0 is offered only when the settings file names it, since an unnamed 0 turns into 1.
// Renderer 2 needs a title that offers Vulkan, and -1 falls back to 1 even when Vulkan is there.
// Index 1 is the entry the game description labels as recommended.
TEST_F(LauncherBlock, RendererAndVsyncOffered)
{
    const struct {
        int renderer;
        bool named, vulkan;
        int want;
    } cases[] = {
        {0, false, false, 1}, {0, true, false, 0}, {2, false, false, 1},
        {2, false, true, 2},  {-1, true, true, 1}, {1, true, false, 1},
    };
    for (const auto& c : cases) {
        session_.renderer = c.renderer;
        session_.settings_name_renderer = c.named;
        title_.offers_vulkan = c.vulkan;
        EXPECT_EQ(prefill().renderer_index, c.want) << c.renderer << (c.named ? " named" : "") << (c.vulkan ? " vk" : "");
    }
    // The modes are renumbered for the launcher: 0 becomes 2 and -1 becomes 3. Modes 1 and 2 both
    // become 1, so the block alone cannot tell them apart; VsyncReadBack shows how mode 2 survives
    // the round trip.
    const struct {
        int mode, block;
    } vs[] = {{0, 2}, {-1, 3}, {1, 1}, {2, 1}};
    for (const auto& v : vs) {
        g_video_vsync = v.mode;
        EXPECT_EQ(prefill().vsync, v.block) << v.mode;
    }
}

// The block is the launcher's: percentages outside 0..100 end at the dead
// zone's own limits instead of overflowing.
TEST_F(LauncherBlock, DeadZonePercentagesOutsideTheirRangeAreClamped)
{
    // 1094795585 times 32767 does not fit in 32 bits, and neither does INT32_MIN times 32767, so
    // the limit has to take effect before a 32-bit product is formed. 101 is the first value above
    // the range and must give the same 32767 as 100 does.
    for (const auto& [pc, dz] : std::vector<std::pair<int32_t, int32_t>>{
             {1094795585, 32767}, {101, 32767}, {-5, 0}, {INT32_MIN, 0}}) {
        DeduzoLauncherCSettings odd = prefill();
        odd.deadzone[0] = pc;
        EXPECT_EQ(read_back(odd).port_deadzone[0], dz) << pc;
    }
}

// Edits a range of fields at once and checks the settings they become. Some results also take
// effect outside the returned settings: the volume goes to the volume hook and the multitap mode
// to the pad port.
TEST_F(LauncherBlock, ReadBackTable)
{
    DeduzoLauncherCSettings b = prefill();
    b.deadzone[0] = 10;
    b.deadzone[1] = 100;
    // Slot 2 gets a code that is not accepted and slot 3 one that is, so the checks below see slot
    // 2's default 1528 next to an untouched 1005.
    b.assist_buttons[2] = 50;
    b.assist_buttons[3] = 1005;
    b.fast_forward_speed = 25;
    b.aspect = 1;
    b.volume = 30;
    b.language_index = 1;
    b.multitap_analog = 1;
    b.memcard_inserted[0] = -1;
    snprintf(b.player_name, sizeof b.player_name, "Ada");
    UserSettings u = read_back(b);
    // 10 percent of 32767 is 3276.7, cut to 3276. A dead zone of 3277 is shown as 10 percent too,
    // so a trip through the launcher can move the stored value by one. The setting without a port
    // number follows port 0.
    EXPECT_EQ(u.port_deadzone[0], 3276);
    EXPECT_EQ(u.deadzone, 3276);
    EXPECT_EQ(u.port_deadzone[1], 32767);
    EXPECT_EQ(u.fast_forward_pad, 1528);
    EXPECT_EQ(u.fast_forward_toggle_pad, 1005);
    EXPECT_DOUBLE_EQ(u.fast_forward_speed, 2.5);
    EXPECT_EQ(u.aspect_ratio_width, 16);
    EXPECT_EQ(u.aspect_ratio_height, 9);
    EXPECT_EQ(g_volume_set, 30);
    EXPECT_EQ(u.language, "fr");
    EXPECT_FALSE(u.enable1);
    EXPECT_EQ(u.player_name, "Ada");
    EXPECT_EQ(sio_get_multitap_analog(), 1) << "applied at once";
    EXPECT_FALSE(u.has_disc_path) << "closed takes no disc";

    // The block still asks for analog, so this shows that the session's flag outranks it. The
    // check of the pad port has to come after the read-back, which is what switches it from 1 back
    // to 0.
    session_.force_digital_pads = true;
    EXPECT_FALSE(read_back(b).multitap_analog) << "forced digital pads keep the multitap digital";
    EXPECT_EQ(sio_get_multitap_analog(), 0);
    b.aspect = 2;
    EXPECT_EQ(read_back(b).aspect_ratio_width, 21);
    // 7 is not an aspect the block knows, and the width of 4 shows the fallback to the plain
    // picture shape instead of keeping 21 from the step before.
    b.aspect = 7;
    EXPECT_EQ(read_back(b).aspect_ratio_width, 4);
}

// Block value 2 becomes mode 0 and 3 becomes -1. Value 1 keeps mode 2 if that was in force and
// otherwise gives 1, which undoes the loss in the prefill. Values without a meaning here, 0 and 4,
// leave the mode in force. The result goes to the running mode and to the settings alike.
TEST_F(LauncherBlock, VsyncReadBack)
{
    const struct {
        int in_force, block, want;
    } cases[] = {{1, 2, 0}, {1, 3, -1}, {0, 1, 1}, {2, 1, 2}, {1, 0, 1}, {-1, 4, -1}};
    for (const auto& c : cases) {
        g_video_vsync = c.in_force;
        session_.vsync = c.in_force;
        DeduzoLauncherCSettings b = prefill();
        b.vsync = c.block;
        const UserSettings u = read_back(b);
        EXPECT_EQ(g_video_vsync, c.want) << c.in_force << "/" << c.block;
        EXPECT_EQ(u.vsync, c.want) << c.in_force << "/" << c.block;
    }
}

// For source 2 the name in the block comes first, then a pad name already in the session, then the
// word "gamepad". For source 1 the launcher's mouse entry decides, if it is on, through
// mouse_source; if it is off, a mouse already chosen is kept, trimmed but with its own upper and
// lower case.
TEST_F(LauncherBlock, PortsReadBack)
{
    struct Case {
        const char* name;
        int source;
        const char* guid;
        const char* current;
        bool mouse_entry;
        int mouse_flag;
        const char* want;
    } cases[] = {
        {"named pad", 2, "Pad X", "keyboard", false, 0, "Pad X"},
        {"pad kept", 2, "", "Pad Y", false, 0, "Pad Y"},
        {"pad unnamed", 2, "", "keyboard", false, 0, "gamepad"},
        {"mouse entry on", 1, "", "keyboard", true, 1, "mouse"},
        {"mouse entry off", 1, "", "mouse", true, 0, "keyboard"},
        {"current mouse", 1, "", " PS_Mouse ", false, 0, "PS_Mouse"},
        {"keyboard", 1, "", "Pad Y", false, 0, "keyboard"},
        {"none", 0, "", "keyboard", false, 0, "none"},
    };
    for (const Case& c : cases) {
        session_.port_device[0] = c.current;
        g_ps_mouse_launcher_entry = c.mouse_entry;
        DeduzoLauncherCSettings b = prefill();
        b.input_source[0] = c.source;
        snprintf(b.pad_guid[0], sizeof b.pad_guid[0], "%s", c.guid);
        b.mouse_source = c.mouse_flag;
        // The pad number is set in every case, but only source 2 may pass it on to the session. As
        // session_ lives through the loop, the first mouse case also proves that the 2 left by the
        // pad cases is cleared to 0.
        b.pad_device[0] = 2;
        EXPECT_EQ(read_back(b).port_device[0], c.want) << c.name;
        EXPECT_EQ(session_.preferred_gamepad[0], c.source == 2 ? 2 : 0) << c.name;
    }
    g_ps_mouse_launcher_entry = false;

    DeduzoLauncherCSettings b = prefill();
    b.pad_mode[0] = 0;
    b.pad_mode[1] = 0;
    // Port 0 keeps -1, so the block's mode stands there, while port 1 is overridden with 2 against
    // the block's 0.
    g_override[1] = 2;
    UserSettings u = read_back(b);
    EXPECT_EQ(u.port_mode[0], 0) << "the block's mode";
    EXPECT_EQ(u.port_mode[1], 2) << "a mod's override wins";
    title_.pins_pad_modes = true;
    // Pinning is tried on port 0, which has no override, so this shows the pin winning over the
    // block and says nothing about a pin against a mod.
    title_.pinned_mode[0] = 1;
    EXPECT_EQ(read_back(b).port_mode[0], 1) << "the title pins its modes";
}

// A disc is taken over only when the result is PLAY. The disc number is stored only if the title
// lists several discs: the same block and path give no selection with an empty list, and disc 2
// once two are listed.
TEST_F(LauncherBlock, PlayTakesTheDiscAndItsNumber)
{
    DeduzoLauncherCSettings b = prefill();
    b.disc_number = 2;
    UserSettings u = read_back(b, DEDUZO_LAUNCHER_PLAY, "/discs/two.cue");
    EXPECT_TRUE(u.has_disc_path);
    EXPECT_EQ(u.disc_path, "/discs/two.cue");
    EXPECT_FALSE(u.has_disc_selected) << "a single-disc roster";
    // Disc numbers start at 1, so number 2 is the second entry. The block's number and the boot
    // path agree on that disc.
    title_.discs = {{"/discs/one.cue", "", ""}, {"/discs/two.cue", "", ""}};
    u = read_back(b, DEDUZO_LAUNCHER_PLAY, "/discs/two.cue");
    EXPECT_TRUE(u.has_disc_selected);
    EXPECT_EQ(u.disc_selected, 2);
    EXPECT_EQ(session_.disc_index, 2);
}

// Checks the description a launcher gets from a title: which options it offers, how they are
// labelled, and the callbacks it can call back into.
TEST(LauncherGameInfo, DescriptionTables)
{
    LauncherTitle t;
    t.name = "Iron Lantern";
    t.offers_vulkan = true;
    t.direct_shortcut = 2;
    t.direct_shortcut_button = 3;
    t.pins_pad_modes = true;
    t.discs = {{"/d/1.cue", "SLUS-00001", "fp1"}, {"/d/2.cue", "SLUS-00002", "fp2"}};
    t.languages = {"en", "fr"};
    DeduzoLauncherCGameInfo info;
    // A title left from earlier use stands in the structure, so the check further down proves that
    // the fill overwrites it.
    info.title = "stale";
    ae_fill_psx_launcher_game_info(&info, t);
    EXPECT_STREQ(info.system_code, "psx");
    EXPECT_STREQ(info.system_title, "PLAYSTATION");
    EXPECT_STREQ(info.media_word, "Disc");
    EXPECT_EQ(info.vsync_offered, 1);
    EXPECT_EQ(info.rewind_offered, 0);
    EXPECT_EQ(info.fmv_filter_offered, 0);
    EXPECT_EQ(info.multitap_offered, 0) << "pinned pad modes";
    EXPECT_EQ(info.default_pad_mode, 1) << "the pinned mode for every player";
    // The limits are in the same tenths as the block's speed, so 10 to 50 means 1.0 to 5.0.
    EXPECT_EQ(info.fast_forward_min, 10);
    EXPECT_EQ(info.fast_forward_max, 50);
    EXPECT_EQ(info.fast_forward_scale, 10);
    EXPECT_STREQ(info.title, "Iron Lantern");
    EXPECT_EQ(info.subtitle, nullptr);
    EXPECT_EQ(info.renderer_count, 3);
    EXPECT_STREQ(info.renderer_labels[1], "OpenGL (Recommended)");
    // The count is asserted before the labels are indexed, so that a shorter table ends the test
    // instead of reading past its entries. The disc and language lists below follow the same
    // pattern.
    ASSERT_EQ(info.assist_pad_count, 4);
    EXPECT_STREQ(info.assist_pad_labels[3], "Fast-forward toggle");
    // 0x4F8 is 1272 and 0x5F8 is 1528, the defaults launcher_normalize_hotkey_pad falls back to
    // for slots 0 and 2. Slot 1 takes the title's shortcut button instead: button 3 gives 1000 + 8
    // = 1008.
    EXPECT_EQ(info.assist_pad_buttons[0], 0x4F8);
    EXPECT_EQ(info.assist_pad_buttons[1], 1000 + (1 << 3));
    EXPECT_EQ(info.assist_pad_buttons[2], 0x5F8);
    // the launcher reads eight entries of both default tables
    for (int i = 4; i < 8; ++i) EXPECT_EQ(info.assist_pad_buttons[i] | info.assist_pad_keys[i], 0) << i;
    EXPECT_EQ(info.assist_pad_default, 2);
    EXPECT_EQ(info.bindings_in_settings, 1);
    ASSERT_EQ(info.disc_count, 2);
    EXPECT_EQ(info.disc_roster[1].number, 2);
    EXPECT_EQ(info.disc_roster[1].label, nullptr) << "the launcher names it";
    EXPECT_STREQ(info.disc_roster[1].path, "/d/2.cue");
    ASSERT_EQ(info.language_count, 2);
    EXPECT_STREQ(info.language_labels[1], "fr");
    EXPECT_EQ(info.disc_verify, ae_disc_verify);
    EXPECT_EQ(info.bios_verify, ae_bios_verify);
    EXPECT_EQ(info.netplay, nullptr);
    EXPECT_EQ(info.prepare_disc, nullptr) << "no tools/prepare_disc.py near the test program";
    EXPECT_EQ(info.bios_prepare, nullptr) << "no BIOS module builder";
    EXPECT_FALSE(g_lnch_can_regen);
}

// Stands for a module builder that is present whenever it is given a non-empty root.
int builder_on(const char* root) { return root && *root; }
int cached_no(const char*, const char*) { return 0; }
int cached_yes(const char*, const char*) { return 1; }
std::string g_progress;
void (*g_builder_progress)(void*, float, const char*);
void* g_builder_ctx;
void set_progress(void (*fn)(void*, float, const char*), void* ctx)
{
    g_builder_progress = fn;
    g_builder_ctx = ctx;
}
// Reports half progress through whatever callback is registered, then hands out a backend only if
// it was asked to build. The image and backend are static, so the returned pointer stays valid
// after the call.
const PsxBiosBackend* acquire_ok(const char*, const char*, int build, char*, size_t)
{
    if (g_builder_progress) g_builder_progress(g_builder_ctx, 0.5f, "half");
    static PsxBiosImage img{};
    static PsxBiosBackend b{&img, nullptr, nullptr, nullptr, 0, nullptr, 0};
    return build ? &b : nullptr;
}
const PsxBiosBackend* acquire_fail(const char*, const char*, int, char* error, size_t cap)
{
    snprintf(error, cap, "no shipped profile matches this image (size/CRC)");
    return nullptr;
}
// Writes each report as text, percent and a sign, such as "half@50+;". The plus shows that the
// caller's user pointer came through. Reports are appended, so their order and number can be
// checked in one comparison.
void record_progress(void* user, float f, const char* text)
{
    g_progress += std::string(text) + "@" + std::to_string(int(f * 100)) + (user ? "+" : "-") + ";";
}

// Follows one preparation from the refused empty path through a successful build to a failed one.
// The progress callback must be registered before the build starts and removed after it, since it
// refers to a caller's pointer that may not outlive the call.
TEST(LauncherBios, PreparationForwardsProgressAndErrors)
{
    char err[128];
    EXPECT_EQ(ae_bios_prepare("", err, sizeof err, record_progress, nullptr), 0);
    EXPECT_STREQ(err, "No BIOS selected.");
    const BiosModuleOps ok = {builder_on, cached_no, acquire_ok, set_progress};
    bios_resolution_set_module_ops(&ok);
    int user = 0;
    EXPECT_EQ(ae_bios_prepare("bios/SCPH5501.BIN", err, sizeof err, record_progress, &user), 1);
    EXPECT_EQ(g_progress, "half@50+;BIOS ready.@100+;");
    EXPECT_EQ(g_builder_progress, nullptr) << "the registration is removed afterwards";
    // This table has no progress hook although the caller passes a callback, so preparation has to
    // work without one. The builder's own error text must reach the caller unchanged.
    const BiosModuleOps bad = {builder_on, cached_no, acquire_fail, nullptr};
    bios_resolution_set_module_ops(&bad);
    EXPECT_EQ(ae_bios_prepare("bios/SCPH5501.BIN", err, sizeof err, record_progress, &user), 0);
    EXPECT_STREQ(err, "no shipped profile matches this image (size/CRC)");
    // The tables are locals of this test, so the module operations are reset before they go out of
    // scope.
    bios_resolution_reset_module_ops();
}

// A BIOS-sized file with a chosen CRC-32.
fs::path bios_file(const psxtest::TempDir& dir, const char* name, uint32_t crc, size_t size = kBiosImageBytes)
{
    // The fill gives a fixed content, and force_crc32 then changes it to hit the wanted checksum.
    // Files under four bytes are left as filled, as there is no room for a 32-bit adjustment.
    std::vector<uint8_t> data(size, 0x5A);
    if (size >= 4) psxtest::force_crc32(data, crc);
    const fs::path p = dir.path() / name;
    disctest::write_file(p, data);
    return p;
}

// Asks for the verdict on a file and returns the message as a string of its own, because the
// structure ends with this call. The flags are optional, and a caller that passes none still gets
// the check that the query was answered.
std::string verdict(const fs::path& p, int* usable = nullptr, int* crc = nullptr, int* prep = nullptr)
{
    DeduzoLauncherCBiosVerify v;
    EXPECT_EQ(ae_bios_verify(KelvaniteV4::path_utf8(p).c_str(), &v), 1);
    if (usable) *usable = v.usable;
    if (crc) *crc = v.crc_mismatch;
    if (prep) *prep = v.needs_prepare;
    return v.message;
}

// Registration takes the address of these objects, so they have static lifetime. Nothing here
// takes a registration back, which is why register_fake is used inside a fresh process; a second
// call with the same index would rewrite a backend already registered.
PsxBiosImage g_images[2];
PsxBiosBackend g_backends[2];
void register_fake(int i, uint32_t crc, int bundled)
{
    g_images[i] = PsxBiosImage{};
    g_images[i].size = kBiosImageBytes;
    g_images[i].crc32 = crc;
    g_images[i].image_id = bundled ? "OPENBIOS" : "SCPH-1001";
    g_images[i].bundled = uint32_t(bundled);
    g_backends[i] = PsxBiosBackend{&g_images[i], nullptr, nullptr, nullptr, 0, nullptr, 0};
    psx_bios_register(&g_backends[i]);
}

// With no backend registered, an empty path is usable only while OpenBIOS is allowed. The file
// size is checked before the checksum: one byte short of 524288 is refused on size alone. A
// full-sized image with another CRC stays usable and just carries the warning.
TEST(LauncherBios, VerdictsWithoutBackends)
{
    EXPECT_IN_FRESH_PROCESS({
        psxtest::TempDir dir("lbios");
        DeduzoLauncherCBiosVerify v;
        EXPECT_EQ(ae_bios_verify("x", nullptr), 0);
        ASSERT_EQ(psx_bios_registry_seeded_count(), 0u) << "the test program has no compiled-in BIOS";
        ae_bios_verify("", &v);
        EXPECT_EQ(v.usable, 1);
        EXPECT_STREQ(v.message, "OpenBIOS will be emitted on Generate & rebuild (optional: pick SCPH1001.BIN). "
                                "Play uses build-release/ after rebuild.");
        bios_resolution_set_openbios_allowed(false);
        ae_bios_verify("", &v);
        EXPECT_EQ(v.usable, 0);
        EXPECT_STREQ(v.message, "PlayStation BIOS required (SCPH1001.BIN).");
        bios_resolution_set_openbios_allowed(true);

        EXPECT_EQ(verdict(dir.path() / "missing.bin"), "BIOS file not found.");
        EXPECT_EQ(verdict(bios_file(dir, "short.bin", 0, 524287)),
                  "BIOS must be exactly 524288 bytes (got 524287). Use SCPH1001.BIN.");
        int usable = 0, crc = 0;
        EXPECT_EQ(verdict(bios_file(dir, "retail.bin", 0x37157331u), &usable, &crc), "SCPH1001.BIN (CRC OK).");
        EXPECT_EQ(usable, 1);
        EXPECT_EQ(crc, 0);
        EXPECT_EQ(verdict(bios_file(dir, "other.bin", 0x12345678u), &usable, &crc),
                  "CRC32 12345678 (this build expects SCPH-1001, CRC32 37157331).");
        EXPECT_EQ(usable, 1) << "nothing registered to compare with";
        EXPECT_EQ(crc, 1);
    });
}

// The order of steps matters. The retail image is refused while only the bundled backend exists,
// and accepted at the end once a backend with its CRC is registered. In between, a known image
// goes from needing preparation to ready when the cache reports it, and an unknown one is refused,
// with a rebuild suggested once regeneration is possible.
TEST(LauncherBios, VerdictsAgainstRegisteredBackends)
{
    EXPECT_IN_FRESH_PROCESS({
        psxtest::TempDir dir("lbios");
        register_fake(0, 0xABCDEF01u, 1);
        DeduzoLauncherCBiosVerify v;
        ae_bios_verify("", &v);
        EXPECT_EQ(v.usable, 1);
        EXPECT_STREQ(v.message, "Using bundled OpenBIOS.");

        const fs::path retail = bios_file(dir, "SCPH1001.BIN", 0x37157331u);
        EXPECT_EQ(verdict(retail), "This build runs its bundled OpenBIOS only; a retail BIOS cannot be selected. "
                                   "Clear the BIOS field to play.");

        int usable = 0, crc = 0, prep = 0;
        const BiosModuleOps builder = {builder_on, cached_no, acquire_ok, nullptr};
        bios_resolution_set_module_ops(&builder);
        const fs::path known = bios_file(dir, "SCPH5501.BIN", 0x8D8CB7E4u);
        EXPECT_EQ(verdict(known, &usable, &crc, &prep),
                  "SCPH-5501 (CRC OK). Prepare it once for this build (about a minute); then it is ready every "
                  "launch.");
        EXPECT_EQ(usable, 0);
        EXPECT_EQ(crc, 0) << "a known image clears the CRC warning";
        EXPECT_EQ(prep, 1);
        const BiosModuleOps cached = {builder_on, cached_yes, acquire_ok, nullptr};
        bios_resolution_set_module_ops(&cached);
        EXPECT_EQ(verdict(known, &usable), "SCPH-5501 (CRC OK, ready).");
        EXPECT_EQ(usable, 1);

        const fs::path odd = bios_file(dir, "odd.bin", 0x11111111u);
        EXPECT_EQ(verdict(odd, &usable, &crc, &prep),
                  "This BIOS is not compiled into this build and cannot be added to it. Use one this build accepts, "
                  "or clear the field for OpenBIOS.");
        EXPECT_EQ(usable, 0);
        EXPECT_EQ(crc, 1) << "an unknown image keeps its CRC warning";
        g_lnch_can_regen = true;
        EXPECT_EQ(verdict(odd, &usable, &crc, &prep),
                  "This BIOS is not compiled into the current build. Generate & rebuild to switch (or use OpenBIOS).");
        EXPECT_EQ(prep, 1);

        register_fake(1, 0x37157331u, 0);
        EXPECT_EQ(verdict(retail, &usable), "SCPH1001.BIN (CRC OK).") << "a matching backend";
        EXPECT_EQ(usable, 1);
    });
}

TEST(LauncherDisc, Verdicts)
{
    psxtest::TempDir dir("ldisc");
    const fs::path iso = dir.path() / "game.iso";
    disctest::write_file(iso, disctest::fixture_iso());
    // The 64 sectors reach past sector 16, where ISO 9660 keeps its first volume descriptor, so
    // the file is refused for its content and not for being too short.
    const fs::path junk = dir.path() / "junk.iso";
    disctest::write_file(junk, std::vector<uint8_t>(64 * 2048, 0x11));
    const std::string iso_text = KelvaniteV4::path_utf8(iso);

    DeduzoLauncherCDiscVerify v;
    EXPECT_EQ(ae_disc_verify("", &v), 0);
    EXPECT_EQ(ae_disc_verify(iso_text.c_str(), nullptr), 0);

    // The expectations are process-wide variables, so each step sets or clears what the next
    // verdict should depend on.
    g_lnch_expected_serial = "SLUS-12345";
    g_lnch_has_crc = false;
    ASSERT_EQ(ae_disc_verify(iso_text.c_str(), &v), 1);
    EXPECT_EQ(v.verdict, DEDUZO_DISC_VERIFIED);
    EXPECT_STREQ(v.serial, "SLUS-12345");
    EXPECT_STREQ(v.region, "NTSC-U");
    EXPECT_EQ(v.iso_ok, 1);
    EXPECT_EQ(v.layout_ok, 1);
    EXPECT_EQ(v.hand_off, 0);
    EXPECT_EQ(g_launcher_disc_path, iso_text);

    g_lnch_expected_serial = "SCES-00001";
    ae_disc_verify(iso_text.c_str(), &v);
    EXPECT_EQ(v.verdict, DEDUZO_DISC_REJECTED) << "the expected serial is not on the disc";
    // With no expected serial left, a serial mismatch cannot be the reason for the next rejection.
    g_lnch_expected_serial.clear();
    ae_disc_verify(KelvaniteV4::path_utf8(junk).c_str(), &v);
    EXPECT_EQ(v.verdict, DEDUZO_DISC_REJECTED) << "no ISO 9660 volume";

    // A wrong checksum only lowers the verdict to a warning, while a wrong serial rejects the
    // disc.
    g_lnch_has_crc = true;
    g_lnch_expected_crc = 0x1234;
    ae_disc_verify(iso_text.c_str(), &v);
    EXPECT_EQ(v.verdict, DEDUZO_DISC_WARNINGS) << "a CRC that differs";
    g_lnch_has_crc = false;
}

// The profile carries the disc's real digest and size throughout, and only its id changes. With an
// id that is not the disc's serial the verdict is a rejection; with "SLUS-12345" the same file is
// verified and handed to the other build. The catalog is a global list, hence the fresh process.
TEST(LauncherDisc, RegionalCatalogDecidesFirst)
{
    EXPECT_IN_FRESH_PROCESS({
        psxtest::TempDir dir("lregion");
        const fs::path iso = dir.path() / "game.iso";
        disctest::write_file(iso, disctest::fixture_iso());
        const fs::path other = dir.path() / "other-build";
        disctest::write_text(other, "#!/bin/sh\n");
        uint8_t digest[32];
        ASSERT_EQ(psx_sha256_file(iso, digest), PSX_FILE_HASH_OK);
        char hex[65];
        for (int i = 0; i < 32; ++i) snprintf(hex + 2 * i, 3, "%02x", digest[i]);
        namespace rg = KelvaniteV4::regional;
        rg::profiles.push_back(rg::Profile{"SLES-99999", hex, int64_t(disctest::fixture_iso().size()), other});
        DeduzoLauncherCDiscVerify v;
        ae_disc_verify(KelvaniteV4::path_utf8(iso).c_str(), &v);
        EXPECT_EQ(v.verdict, DEDUZO_DISC_REJECTED) << "a disc the catalog does not know";
        EXPECT_EQ(v.iso_ok, 0) << "decided before any identification";
        rg::profiles.back().id = "SLUS-12345";
        ae_disc_verify(KelvaniteV4::path_utf8(iso).c_str(), &v);
        EXPECT_EQ(v.verdict, DEDUZO_DISC_VERIFIED);
        EXPECT_EQ(v.hand_off, 1) << "another regional build serves it";
    });
}

// The return value says whether the question could be answered, not whether the card is good. A
// path with no file behind it returns 1 with valid at 0, and only an empty path or a null result
// returns 0.
TEST(LauncherMemcard, Inspection)
{
    psxtest::TempDir dir("lcard");
    DeduzoLauncherCMemcard m;
    EXPECT_EQ(ae_memcard_inspect("", &m), 0);
    EXPECT_EQ(ae_memcard_inspect("x", nullptr), 0);
    const std::string missing = dir.str("none.mcd");
    ASSERT_EQ(ae_memcard_inspect(missing.c_str(), &m), 1);
    EXPECT_EQ(m.valid, 0);
    EXPECT_EQ(m.used_count, 0);
    const std::string card = dir.str("card1.mcd");
    ASSERT_EQ(memcard_format_file(card.c_str()), 0);
    ASSERT_EQ(ae_memcard_inspect(card.c_str(), &m), 1);
    EXPECT_EQ(m.valid, 1);
    EXPECT_EQ(m.used_count, 0);
}

int hub_yes() { return 1; }

// The probe needs both a launch marked valid and a lobby client that says it joined a hub. Each
// condition is added in turn, and the answer stays 0 until both hold.
TEST(LauncherNetplay, HubProbe)
{
    DeduzoLauncherCNetplayLaunch launch{};
    EXPECT_EQ(ae_np_launch_is_ice_hub(nullptr), 0);
    EXPECT_EQ(ae_np_launch_is_ice_hub(&launch), 0);
    launch.valid = 1;
    EXPECT_EQ(ae_np_launch_is_ice_hub(&launch), 0) << "no lobby client";
    HostSessionNeighbours nb = *host_session_neighbours_neutral();
    nb.lobby_join_is_hub = hub_yes;
    host_session_neighbours_set(&nb);
    EXPECT_EQ(ae_np_launch_is_ice_hub(&launch), 1);
    host_session_neighbours_reset();
}

// What the launcher was handed, byte for byte.
std::vector<uint8_t> g_seen_block;
std::string g_seen_media;

// A launcher the player closes after changing some settings.
int closing_launcher(const char* window_title, DeduzoLauncherCSettings* s, const DeduzoLauncherCGameInfo* info,
                     void*, const char* media_path, char* boot_path, int boot_path_size)
{
    EXPECT_STREQ(info->system_code, "psx");
    EXPECT_STREQ(window_title, "Kelvanite") << "an untitled game";
    EXPECT_EQ(boot_path_size, 1024);
    EXPECT_STREQ(boot_path, "") << "handed over empty";
    // The copy is taken before the fields below are changed, since LauncherRun compares it with
    // the block as the host prepared it.
    g_seen_block.assign(reinterpret_cast<const uint8_t*>(s), reinterpret_cast<const uint8_t*>(s) + sizeof *s);
    g_seen_media = media_path ? media_path : "(none)";
    s->fullscreen = 1;
    s->renderer_index = 0;
    s->skip_launcher = 1;
    snprintf(s->player_name, sizeof s->player_name, "Grace");
    return DEDUZO_LAUNCHER_CLOSED;
}

// Runs the whole step twice, first without a launcher window and then with one that edits the
// block and closes. Closing still saves the edits to the settings file but does not apply them to
// the running session: the file says renderer 0 while the session keeps 1.
TEST(LauncherRun, UnavailableAndClosed)
{
    psxtest::TempDir dir("lrun");
    // Points the settings file into the temporary directory, so the run writes there. It is
    // cleared at the end because the directory goes away with this test.
    g_lnch_settings_path = dir.str("settings.toml");
    LauncherTitle title;
    LauncherSession session;
    EXPECT_EQ(launcher_bridge_run(title, session), DEDUZO_LAUNCHER_UNAVAILABLE) << "no launcher in this build";
    EXPECT_FALSE(fs::exists(g_lnch_settings_path)) << "nothing read back, nothing written";

    HostSessionNeighbours nb = *host_session_neighbours_neutral();
    nb.launcher_run_window = closing_launcher;
    host_session_neighbours_set(&nb);
    session.disc_path = "/discs/default.cue";
    EXPECT_EQ(launcher_bridge_run(title, session), DEDUZO_LAUNCHER_CLOSED);
    host_session_neighbours_reset();
    EXPECT_EQ(g_seen_media, "/discs/default.cue") << "the default disc is proposed";
    // the launcher works on the host's own block, not a converted copy
    DeduzoLauncherCSettings want;
    // The expected block can be built after the run because closing leaves the session as it was.
    // The BIOS check has to be repeated on it, as the block handed to the launcher has already
    // been through that step.
    launcher_settings_prefill(launcher_settings_snapshot(session), session, title, &want);
    launcher_bios_precheck(&want);
    // The sizes are asserted first, so that the byte comparison cannot read past the shorter
    // block.
    ASSERT_EQ(g_seen_block.size(), sizeof want);
    EXPECT_EQ(memcmp(g_seen_block.data(), &want, sizeof want), 0);
    const UserSettings u = KelvaniteV4::load_user_settings(g_lnch_settings_path);
    EXPECT_FALSE(u.parse_failed);
    EXPECT_EQ(u.fullscreen, 1);
    EXPECT_EQ(u.renderer, 0);
    EXPECT_TRUE(u.skip_launcher);
    EXPECT_EQ(u.player_name, "Grace");
    EXPECT_FALSE(u.has_turbo_loads) << "fast loading is never written";
    EXPECT_EQ(session.renderer, 1) << "closed leaves the session as it was";
    g_lnch_settings_path.clear();
}

} // namespace

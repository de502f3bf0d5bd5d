// The model's initialisation: what it copies from the host, how it cleans
// the settings up, which profile it chooses, and the host's own
// description and block going through it.
#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <string>

#include "host/launcher/launcher_bridge.h"
#include "launcher/launcher_model.h"
#include "launcher/launcher_profiles.h"
#include "launcher_scratch.h"

// A case fills a game description and a settings block, runs initialisation into a new model and
// compares the fields that result. Descriptions start zeroed or are filled by the host's own code,
// so a case names just the offers it is about. Host callbacks return fixed or prepared answers,
// and some count their calls in globals that a case resets first. The scratch folder must be
// entered before any model is built, since a remembered file lying in the working folder would
// change the results.
extern "C" size_t launcher_c_record_size(int which);

namespace {

// The sizes come from a function with C linkage, so they can be compared with what C++ computes.
// The last one is an offset: it catches a shift ahead of netplay_launch that an equal total size
// could hide.
TEST(LauncherRecords, CAndCppSeeOneLayout)
{
    EXPECT_EQ(launcher_c_record_size(0), sizeof(DeduzoLauncherCGameInfo));
    EXPECT_EQ(launcher_c_record_size(1), sizeof(DeduzoLauncherCSettings));
    EXPECT_EQ(launcher_c_record_size(2), sizeof(DeduzoLauncherCNetplayCallbacks));
    EXPECT_EQ(launcher_c_record_size(3), offsetof(DeduzoLauncherCSettings, netplay_launch));
}

// The model is large: one on the heap per case.
struct Built {
    std::unique_ptr<LauncherModel> m = std::make_unique<LauncherModel>();
    // Lets a case write m->field on the returned object as if it were the model pointer.
    LauncherModel* operator->() { return m.get(); }
};

// Initialisation looks for remembered choices in the working folder and
// the program's: these cases run in an empty scratch folder of their own.
struct ScratchWorkFolder : ::testing::Environment {
    std::unique_ptr<lntest::WorkIn> in;
    // GoogleTest runs this once before the first test and TearDown after the last, so the folder
    // change spans the whole run and does not happen during static initialisation.
    void SetUp() override { in = std::make_unique<lntest::WorkIn>("ln_model"); }
    void TearDown() override { in.reset(); }
};
// Registered from a namespace-scope initialiser so that it is in place before the tests run.
// GoogleTest takes ownership, so nothing here deletes it.
const ::testing::Environment* const g_scratch = ::testing::AddGlobalTestEnvironment(new ScratchWorkFolder);

Built build(const DeduzoLauncherCSettings* s, const DeduzoLauncherCGameInfo* g, const char* media = nullptr)
{
    Built b;
    // The current folder also serves as the program's folder, so both places searched for
    // remembered files are the scratch one.
    launcher_model_init_in(b.m.get(), s, g, media, std::filesystem::current_path().string().c_str());
    return b;
}

DeduzoLauncherCGameInfo psx_info()
{
    DeduzoLauncherCGameInfo g{};
    g.title = "Game";
    g.system_title = "PLAYSTATION";
    return g;
}

TEST(LauncherModelInit, PlayerCountAndProfile)
{
    // A count of 0 becomes 2 and a negative one 1, while the upper limit comes from the profile: 9
    // drops to 8 on PlayStation, but 8 drops to 2 on Super Nintendo. Titles match in any letter
    // case. When none matches, an offered renderer selects the PlayStation profile, otherwise
    // Super Nintendo is used.
    const struct {
        const char* title;
        int32_t renderer_offered, players;
        const LauncherSystemProfile* profile;
        int32_t want_players;
    } cases[] = {
        {"PLAYSTATION", 0, 0, &kSystemProfilePsx, 2},
        {"PLAYSTATION", 0, 9, &kSystemProfilePsx, 8},
        {"playstation", 0, 3, &kSystemProfilePsx, 3},
        {"SUPER NINTENDO", 0, 8, &kSystemProfileSnes, 2},
        {"Famicom", 0, 4, &kSystemProfileNes, 4},
        // only a whole title selects; then the offers decide
        {"PLAYSTATION2", 1, 4, &kSystemProfilePsx, 4},
        {"PLAYSTATION2", 0, 4, &kSystemProfileSnes, 2},
        {nullptr, 0, -3, &kSystemProfileSnes, 1},
    };
    for (const auto& c : cases) {
        DeduzoLauncherCGameInfo g{};
        g.system_title = c.title;
        g.renderer_offered = c.renderer_offered;
        g.player_count = c.players;
        Built m = build(nullptr, &g);
        EXPECT_EQ(m->profile, c.profile) << (c.title ? c.title : "(none)") << " " << c.players;
        EXPECT_EQ(m->player_count, c.want_players) << (c.title ? c.title : "(none)") << " " << c.players;
    }
    // With neither settings nor a description, the defaults must still give a usable model; -1
    // marks no pad and no disc chosen.
    Built unknown = build(nullptr, nullptr);
    EXPECT_EQ(unknown->profile, &kSystemProfileSnes);
    EXPECT_STREQ(unknown->title, "Unknown Game");
    EXPECT_STREQ(unknown->media_word, "ROM");
    EXPECT_EQ(unknown->assist_pad_default, -1);
    EXPECT_EQ(unknown->disc_selected, -1);
}

TEST(LauncherModelInit, SettingsComeBackNormalised)
{
    DeduzoLauncherCGameInfo g = psx_info();
    g.fast_forward_min = 10;
    g.fast_forward_max = 50;
    g.fast_forward_scale = 10;
    // An unknown depth or interval goes back to a default, so 75 gives 50 and 30 gives 15. The
    // speed is held to the host's range instead: 0 rises to 10, 70 drops to 50 and 25 stays.
    const struct {
        int32_t depth, interval, speed;
        int32_t want_depth, want_interval, want_speed;
    } cases[] = {
        {75, 30, 0, 50, 15, 10},
        {200, 12, 70, 200, 12, 50},
        {100, 1, 25, 100, 1, 25},
        {-1, 0, -5, 50, 15, 10},
    };
    for (const auto& c : cases) {
        DeduzoLauncherCSettings s{};
        s.rewind_depth = c.depth;
        s.rewind_interval = c.interval;
        s.fast_forward_speed = c.speed;
        Built m = build(&s, &g);
        EXPECT_EQ(m->settings.rewind_depth, c.want_depth) << c.depth;
        EXPECT_EQ(m->settings.rewind_interval, c.want_interval) << c.interval;
        EXPECT_EQ(m->settings.fast_forward_speed, c.want_speed) << c.speed;
    }
    DeduzoLauncherCGameInfo no_range = psx_info();
    // Minimum and maximum are left at 0 here, and a scale of 5000 is not accepted but replaced by
    // 1.
    no_range.fast_forward_scale = 5000;
    Built m = build(nullptr, &no_range);
    EXPECT_EQ(m->fast_forward_min, 2) << "a host minimum below 1";
    EXPECT_EQ(m->fast_forward_max, 2) << "never below the minimum";
    EXPECT_EQ(m->fast_forward_scale, 1);
}

TEST(LauncherModelInit, DiscRoster)
{
    // The second row has an empty path, which hides the valid third row behind it.
    DeduzoLauncherCDisc rows[3] = {{1, nullptr, "/d/1.cue"}, {2, nullptr, ""}, {3, nullptr, "/d/3.cue"}};
    DeduzoLauncherCGameInfo g = psx_info();
    g.disc_roster = rows;
    g.disc_count = 3;
    DeduzoLauncherCSettings s{};
    // The disc number is 1-based and the selection 0-based. 5 is past the end both times, so it
    // gives index 0 with one disc and index 1 with two.
    s.disc_number = 5;
    Built one = build(&s, &g);
    EXPECT_EQ(one->disc_count, 1) << "counting stops at the first row without a path";
    EXPECT_EQ(one->disc_selected, 0);
    rows[1].path = "/d/2.cue";
    g.disc_count = 2;
    Built two = build(&s, &g);
    EXPECT_EQ(two->disc_count, 2);
    EXPECT_EQ(two->disc_selected, 1) << "disc 5 of two selects the last";
    rows[0].path = nullptr;
    // With no path in the very first row there is no roster at all, so the pointer is dropped too.
    EXPECT_EQ(build(&s, &g)->disc_roster, nullptr);
}

TEST(LauncherModelInit, PadModes)
{
    DeduzoLauncherCGameInfo g = psx_info();
    g.input_source_offered = 1;
    g.default_pad_mode = 7; // clamped to 2
    DeduzoLauncherCSettings s{};
    s.input_source[0] = 1; // keyboard
    s.input_source[1] = 2;
    s.pad_mode[1] = 0;
    s.pad_mode[2] = 2;
    // Without a multitap the modes in the block do not count: all eight players get the default,
    // which is 7 brought down to 2.
    Built fixed = build(&s, &g);
    for (int p = 0; p < 8; ++p) EXPECT_EQ(fixed->settings.pad_mode[p], 2) << "without multitap, player " << p;
    g.multitap_offered = 1;
    Built tap = build(&s, &g);
    EXPECT_EQ(tap->settings.pad_mode[0], 2) << "a keyboard player gets D-Pad";
    EXPECT_EQ(tap->settings.pad_mode[1], 1) << "mode 0 becomes Analog";
    EXPECT_EQ(tap->settings.pad_mode[2], 2) << "a chosen mode stays";
    // The multitap is still offered, so the mode 0 that survives here depends on the input page
    // alone.
    g.input_source_offered = 0;
    EXPECT_EQ(build(&s, &g)->settings.pad_mode[1], 0) << "no input page, no clean-up";
}

TEST(LauncherModelInit, ClearsAStaleMatchAndKeepsAnEjectedCard)
{
    DeduzoLauncherCGameInfo g = psx_info();
    DeduzoLauncherCSettings s{};
    // A match left over from an earlier session must not start again, so initialisation wipes the
    // whole record.
    s.netplay_launch.valid = 1;
    s.netplay_launch.session_id = 77;
    snprintf(s.netplay_launch.peer, sizeof s.netplay_launch.peer, "10.0.0.2:7777");
    s.memcard_inserted[0] = 0;
    // 0 means nothing was chosen and becomes inserted, while -1 is a deliberate eject and has to
    // survive both initialisation and commit.
    s.memcard_inserted[1] = -1;
    s.rom_patch_enabled = 1;
    snprintf(s.rom_patch_source, sizeof s.rom_patch_source, "old.rom");
    Built m = build(&s, &g);
    const DeduzoLauncherCNetplayLaunch zero{};
    // Compared as one block, so a single field left over fails the check.
    EXPECT_EQ(memcmp(&m->settings.netplay_launch, &zero, sizeof zero), 0);
    EXPECT_EQ(m->settings.memcard_inserted[0], 1);
    EXPECT_EQ(m->settings.memcard_inserted[1], -1) << "an ejected card stays ejected for the host";
    EXPECT_EQ(m->settings.rom_patch_enabled, 0) << "no ROM patch offered";
    EXPECT_STREQ(m->settings.rom_patch_source, "");
    DeduzoLauncherCSettings back{};
    launcher_model_commit(m.m.get(), &back);
    EXPECT_EQ(back.memcard_inserted[1], -1);
    EXPECT_EQ(memcmp(&back, &m->settings, sizeof back), 0) << "the block goes back whole";
}

int g_card_calls;
// Refuses bad.mcd without touching the record. For other paths it marks entries 0 and 14, so the
// mask is tested well apart.
int inspect_card(const char* path, DeduzoLauncherCMemcard* out)
{
    ++g_card_calls;
    EXPECT_EQ(out->valid, 0) << "handed over zeroed";
    if (strcmp(path, "bad.mcd") == 0) return 0;
    out->valid = 1;
    out->used[0] = 1;
    out->used[14] = 1;
    return 1;
}

TEST(LauncherModelInit, MemoryCardsAreInspected)
{
    DeduzoLauncherCGameInfo g = psx_info();
    g.memcard_inspect = inspect_card;
    DeduzoLauncherCSettings s{};
    snprintf(s.memcard_path[0], sizeof s.memcard_path[0], "card1.mcd");
    snprintf(s.memcard_path[1], sizeof s.memcard_path[1], "bad.mcd");
    g_card_calls = 0;
    Built m = build(&s, &g);
    EXPECT_EQ(g_card_calls, 2);
    EXPECT_EQ(m->memcard_inspected[0], 1);
    EXPECT_EQ(m->memcard_valid[0], 1);
    // The mask is 1 + 16384 = 16385.
    EXPECT_EQ(m->memcard_blocks[0], (1u << 0) | (1u << 14)) << "bit i for block i+1";
    EXPECT_EQ(m->memcard_inspected[1], 0) << "no answer";
    // Only the first slot still has a path, so the count falls from two to one.
    s.memcard_path[1][0] = 0;
    g_card_calls = 0;
    build(&s, &g);
    EXPECT_EQ(g_card_calls, 1) << "an empty slot is not asked about";
}

TEST(LauncherModelInit, VideoAndInputCleanUps)
{
    DeduzoLauncherCGameInfo g = psx_info();
    // Bit n of the mask offers aspect n, so 0x4 offers aspect 2 and the 0x2 used later offers
    // aspect 1.
    g.aspect_mask = 0x4; // 21:9 only
    g.window_size_offered = 1;
    g.deadzone_offered = 1;
    g.mouse_offered = 1;
    g.vsync_offered = 1;
    const struct {
        int32_t aspect, want;
    } aspects[] = {{-2, 0}, {0, 0}, {1, 0}, {2, 2}, {5, 2}};
    for (const auto& a : aspects) {
        DeduzoLauncherCSettings s{};
        s.aspect = a.aspect;
        EXPECT_EQ(build(&s, &g)->settings.aspect, a.want) << a.aspect;
    }
    g.aspect_mask = 0x2;
    // The sensitivity is left at 0 in this block, which sets off the mouse reset checked at the
    // end.
    DeduzoLauncherCSettings s{};
    s.aspect = 2;
    s.window_width = 1000;
    s.deadzone[0] = 47;
    s.deadzone[1] = 3;
    s.vsync = 9;
    Built m = build(&s, &g);
    EXPECT_EQ(m->settings.aspect, 1) << "21:9 not offered, 16:9 is";
    // A choice that is not offered steps down to the next lower one that is, here from 2 to 1.
    EXPECT_EQ(m->settings.window_width, 960);
    EXPECT_EQ(m->settings.deadzone[0], 45);
    EXPECT_EQ(m->settings.deadzone[1], 45) << "player 1's for both";
    EXPECT_EQ(m->settings.vsync, 1);
    EXPECT_EQ(m->settings.input_source[0], 1) << "a mouse sensitivity of 0 resets the mouse set-up";
    EXPECT_EQ(m->settings.mouse_source, 1);
    EXPECT_FLOAT_EQ(m->settings.mouse_sensitivity, 0.06f);
    EXPECT_EQ(m->settings.mouse_binds[1], 2);
    EXPECT_EQ(m->settings.mouse_binds[2], -1);
}

TEST(LauncherModelInit, LockedMediaIsTakenAsItIs)
{
    DeduzoLauncherCGameInfo g = psx_info();
    // This path is not locked, so initialisation looks for a remembered one, and the scratch
    // folder holds none.
    Built missing = build(nullptr, &g, "/no/such/disc.cue");
    EXPECT_STREQ(missing->media_size_text, "--") << "a path that does not open, nothing remembered: no size";
    g.media_locked = 1;
    Built locked = build(nullptr, &g, "/no/such/disc.cue");
    // Locked media counts as loaded though the file cannot be opened, because the host's choice is
    // not to be replaced.
    EXPECT_EQ(locked->media_loaded, 1);
    EXPECT_STREQ(locked->media_path, "/no/such/disc.cue");
    EXPECT_EQ(locked->media_locked, 1);
}

// A netplay service answering the words initialisation reads.
struct FakeNetplay {
    int in_lobby = 0;
    int room = 0;
    int notified = 0;
} g_np;
const char* np_name(void*) { return "Ada Lovelace"; }
const char* np_server(void*) { return "lobby.example:7000"; }
int np_in_lobby(void* ctx) { return static_cast<FakeNetplay*>(ctx)->in_lobby; }
int np_multitap(void*) { return 0; }
int np_delay(void*) { return 1; }
// Answers 0 for a LAN room, so the prepared number can only come from asking about the other kind.
int np_room(void* ctx, int lan, int) { return lan ? 0 : static_cast<FakeNetplay*>(ctx)->room; }
int np_tap_for(void*, int players) { return players > 2 ? 1 : 0; }
// Gets no context pointer, so it writes to the global. Both arguments go into one number: entered
// 1 and view 3 give 13.
void np_notify(int entered, int view) { g_np.notified = entered * 10 + view; }

TEST(LauncherModelInit, NetplayServiceAtStart)
{
    DeduzoLauncherCNetplayCallbacks np{};
    np.context = &g_np;
    np.player_name = np_name;
    np.server_label = np_server;
    np.in_lobby = np_in_lobby;
    np.multitap = np_multitap;
    np.input_delay = np_delay;
    np.room_max_players = np_room;
    np.multitap_for_players = np_tap_for;
    DeduzoLauncherCGameInfo g = psx_info();
    g.player_count = 4;
    // Table and flag are both set here; the second half clears just the flag and expects netplay
    // to be off.
    g.netplay = &np;
    g.netplay_offered = 1;
    g.netplay_autostart = 1;
    g.netplay_view_notify = np_notify;
    g.lan_room_address = "192.168.1.9:7777";
    g_np = FakeNetplay{};
    // 12 is above the limit, so the cap to 8 can be seen.
    g_np.room = 12;
    g_np.in_lobby = 1;
    Built m = build(nullptr, &g);
    EXPECT_STREQ(m->settings.player_name, "Ada Lovelace") << "the service's name when the settings hold none";
    EXPECT_STREQ(m->lobby_name, "Ada Lovelace's Lobby");
    EXPECT_STREQ(m->lobby_server, "lobby.example:7000");
    EXPECT_EQ(m->room_max_players, 8) << "the service's answer, capped";
    EXPECT_EQ(m->view, 3);
    EXPECT_EQ(m->netplay_autostart, 1);
    EXPECT_EQ(g_np.notified, 13) << "entered view 3";
    EXPECT_EQ(m->lan_room, 1);
    EXPECT_STREQ(m->lan_room_address, "192.168.1.9:7777");
    // Four players would give 1 through np_tap_for, so the 0 shows that inside a lobby the lobby's
    // answer wins.
    EXPECT_EQ(m->lobby_multitap, 0) << "the lobby's own multitap answer";
    // np_delay answers 1, which is too low and is replaced by 6 instead of being raised to 2.
    EXPECT_EQ(m->lobby_input_delay, 6) << "a delay below 2";

    // Resets the room and lobby answers, so nothing from the first half can leak into the expected
    // local values.
    g_np = FakeNetplay{};
    g.netplay_offered = 0;
    DeduzoLauncherCSettings s{};
    snprintf(s.player_name, sizeof s.player_name, "Grace");
    Built off = build(&s, &g);
    EXPECT_EQ(off->netplay_enabled, 0) << "the flag and the table together";
    EXPECT_EQ(off->view, 0);
    EXPECT_EQ(off->room_max_players, 4) << "the local player count";
    EXPECT_EQ(off->lobby_multitap, 1) << "four players need the multitap";
    EXPECT_STREQ(off->settings.player_name, "Grace");
    EXPECT_EQ(off->lan_room, 0);
}

// The host's own description and block, as start-up builds them.
TEST(LauncherModelInit, TheHostsRecordsBuildAPlayStationModel)
{
    LauncherTitle title;
    title.name = "Iron Lantern";
    title.players = 2;
    // The shortcut counts from 1, so 3 is pad index 2. The button is a bit number, and 2 comes
    // back as 1000 + 4 = 1004.
    title.direct_shortcut = 3;
    title.direct_shortcut_button = 2;
    title.discs = {{"/d/1.cue", "", ""}, {"/d/2.cue", "", ""}};
    title.languages = {"en", "fr"};
    // Declared without an initialiser, as is block further down, so the host's fill calls must run
    // before the model reads either of them.
    DeduzoLauncherCGameInfo info;
    ae_fill_psx_launcher_game_info(&info, title);
    LauncherSession session;
    // Also 1-based: disc 2 of the two becomes selection 1.
    session.disc_index = 2;
    session.fast_forward_speed = 9.0;
    DeduzoLauncherCSettings block;
    launcher_settings_prefill(launcher_settings_snapshot(session), session, title, &block);

    Built m = build(&block, &info);
    EXPECT_EQ(m->profile, &kSystemProfilePsx);
    EXPECT_STREQ(m->title, "Iron Lantern");
    EXPECT_STREQ(m->media_word, "Disc");
    EXPECT_EQ(m->player_count, 2);
    EXPECT_EQ(m->disc_count, 2);
    EXPECT_EQ(m->disc_selected, 1);
    EXPECT_EQ(m->assist_pad_count, 4);
    EXPECT_EQ(m->assist_pad_default, 2) << "the 1-based shortcut becomes 0-based";
    EXPECT_EQ(m->assist_pad_buttons[2], 1000 + (1 << 2));
    // The title's own button gave 1004 in the model's list, yet the value in the block is not
    // overwritten by it.
    EXPECT_EQ(m->settings.assist_buttons[0], 1272) << "the block's own value stays";
    EXPECT_EQ(m->settings.fast_forward_speed, 50) << "9.0x is past the host's range";
    EXPECT_EQ(m->language_count, 2);
    EXPECT_EQ(m->renderer_offered, 1);
    EXPECT_EQ(m->settings.renderer_index, 1);
    EXPECT_EQ(m->netplay_enabled, 0);
    EXPECT_STREQ(m->key_labels[0][4], "X");
    EXPECT_STREQ(m->key_labels[0][23], "(unbound)");
}

} // namespace

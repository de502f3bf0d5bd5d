// The netplay pages over a fake service table: the room snapshot's rules
// for peer data, the automatic match settings, the network settings file,
// the service's error codes, the host addresses, the block-list push, the
// chat line and emoji forms, and a headless frame of each page and modal.
#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imgui.h"
#include "imgui_internal.h"
#include "launcher/deduzo_emoji.h"
#include "launcher/deduzo_emoji_sprites.h"
#include "launcher/deduzo_moderation.h"
#include "launcher/launcher_emoji_glyphs.h"
#include "launcher/launcher_ui_frame.h"
#include "launcher/launcher_ui_theme.h"
#include "launcher/netplay_chat.h"
#include "launcher/netplay_helpers.h"
#include "launcher/netplay_modals.h"
#include "launcher/netplay_lobby.h"
#include "launcher/netplay_pages.h"
#include "launcher/netplay_rows.h"
#include "launcher/netplay_settings_file.h"
#include "launcher_headless_imgui.h"
#include "launcher_scratch.h"
#include "launcher_ui_model.h"

namespace {

// Feeds the netplay code from canned data held in one struct. The free functions that follow reach
// it through the global g, and table() gathers them into the callback table the model points at.
// The NetplayPages fixture joins struct, table and model; a test then edits the data, calls the
// code under test and checks model fields or the counters the callbacks keep. Tests that draw
// create a headless ImGui context and build whole frames, some with mouse input set by hand.
// Block-push state, the moderation list and the emoji sprites outlive a test, so they are reset
// around their use.
struct Service {
    std::vector<NpMemberRow> members;
    std::vector<NpAddressRow> addresses;
    int address_asks = 0;
    int room_limit = 0;
    int spectators_on = 0, spectator_cap = 0, spectator_base = 0;
    const char* error = nullptr;
    int cleared = 0;
    int connected = 0;
    std::vector<std::string> pushed;
    std::vector<NpLobbyRow> lobbies;
    int in_room = 1;
    int refreshes = 0;
};
// Set by the fixture's SetUp to its own svc and not owned. The callbacks may run only while a
// NetplayPages test is alive.
Service* g;

int member_count(void*) { return int(g->members.size()); }
int member_get(void*, int i, void* out)
{
    // An index outside the list returns 0 and leaves out untouched. Otherwise a whole row is
    // copied, so the caller's buffer must be at least sizeof(NpMemberRow).
    if (i < 0 || i >= int(g->members.size())) return 0;
    memcpy(out, &g->members[size_t(i)], sizeof(NpMemberRow));
    return 1;
}
int room_limit(void*) { return g->room_limit; }
int spectators_offered(void*) { return g->spectators_on; }
int spectator_count(void*) { return g->spectator_cap; }
int spectator_info(void*, int) { return g->spectator_base; }
int address_get(void*, int i, void* out)
{
    // Counted before the range check, so asks past the end show up too; the host address test uses
    // this to prove where the launcher stops asking.
    ++g->address_asks;
    if (i >= int(g->addresses.size())) return 0;
    memcpy(out, &g->addresses[size_t(i)], sizeof(NpAddressRow));
    return 1;
}
const char* last_error(void*) { return g->error; }
void clear_error(void*)
{
    ++g->cleared;
    // Dropping the code is what keeps a second ingest from reporting the same error again.
    g->error = nullptr;
}
int is_connected(void*) { return g->connected; }
// Copied into a string at once, so the test does not depend on how long the caller keeps the list.
void push_blocked(void*, const char* list) { g->pushed.push_back(list); }
int lobby_count(void*) { return int(g->lobbies.size()); }
int lobby_get(void*, int i, void* out)
{
    if (i < 0 || i >= int(g->lobbies.size())) return 0;
    memcpy(out, &g->lobbies[size_t(i)], sizeof(NpLobbyRow));
    return 1;
}
int in_lobby(void*) { return g->in_room; }
void refresh_lobbies(void*) { ++g->refreshes; }
int plan_count(void*) { return 2; }
int plan_get(void*, int i, void* out)
{
    NpPlanRow row{};
    snprintf(row.name, sizeof row.name, "Pack %d", i);
    // Row 0 is installed and carries no reason; row 1 is missing and says why, so the mod plan
    // gets one of each kind.
    row.installed = i == 0;
    snprintf(row.reason, sizeof row.reason, "%s", i ? "needs another disc image" : "");
    memcpy(out, &row, sizeof row);
    return 1;
}
int plan_state(void*) { return 1; }

DeduzoLauncherCNetplayCallbacks table()
{
    // Entries not assigned here stay null. join_lobby and assign_memcard are among them, and tests
    // that need those set them on the fixture's table.
    DeduzoLauncherCNetplayCallbacks t{};
    t.member_count = member_count;
    t.member_get = member_get;
    t.room_player_limit = room_limit;
    t.spectators_offered = spectators_offered;
    t.spectator_count = spectator_count;
    t.spectator_info = spectator_info;
    t.local_address_get = address_get;
    t.last_error = last_error;
    t.clear_error = clear_error;
    t.is_connected = is_connected;
    t.push_blocked = push_blocked;
    t.lobby_count = lobby_count;
    t.lobby_get = lobby_get;
    t.in_lobby = in_lobby;
    t.refresh_lobbies = refresh_lobbies;
    t.plan_count = plan_count;
    t.plan_get = plan_get;
    t.plan_state = plan_state;
    return t;
}

NpMemberRow member(int slot, const char* name, bool spectator = false)
{
    NpMemberRow r{};
    r.slot = slot;
    snprintf(r.name, sizeof r.name, "%s", name);
    r.spectator = spectator;
    // Ready by default, so a test that wants an unready player has to clear this itself.
    r.ready = 1;
    return r;
}

class NetplayPages : public ::testing::Test {
protected:
    Service svc;
    // The model keeps the address of this table, so a callback replaced in the middle of a test
    // takes effect at once. Members are destroyed in reverse order, which takes the model down
    // before the table and the service it points to.
    DeduzoLauncherCNetplayCallbacks t = table();
    lntest::UiModel m;
    void SetUp() override
    {
        g = &svc;
        m->netplay = &t;
        m->netplay_enabled = 1;
        // The record of what was pushed lives outside the fixture; without this reset an earlier
        // test could suppress a push here.
        np_reset_block_push();
    }
    // a verified disc of the right layout, fit for netplay
    void give_fit_disc()
    {
        // Fills in the verdict, layout, fingerprint and media path together. The join tests call
        // it halfway, so the same action is seen refused first and accepted afterwards.
        m->disc_verdict.verdict = DEDUZO_DISC_VERIFIED;
        m->disc_verdict.layout_ok = 1;
        m->media_loaded = 1;
        snprintf(m->disc_verdict.fingerprint, sizeof m->disc_verdict.fingerprint, "ab12");
        snprintf(m->media_path, sizeof m->media_path, "/d/game.cue");
    }
};

TEST_F(NetplayPages, SnapshotTakesPeerRowsOnlyWhereTheyFit)
{
    struct Case {
        int limit, model_room, expect;
    } cases[] = {{1, 0, 2}, {1, 4, 4}, {9, 0, 8}, {3, 0, 3}};
    // A limit of 1 from the service is too small: the model's 4 is used if there is one, otherwise
    // the floor of 2. A limit of 9 is cut to 8, and 3 passes as it is.
    for (const Case& c : cases) {
        m->room_max_players = c.model_room;
        svc.room_limit = c.limit;
        LobbySnapshot s;
        np_lobby_snapshot(m.get(), &t, &s);
        EXPECT_EQ(s.max_seats, c.expect) << c.limit << "/" << c.model_room;
    }
    svc.room_limit = 4;
    svc.spectators_on = 1;
    svc.spectator_cap = 9;
    svc.spectator_base = 0; // a base of 0: no spectator table at all
    // Slot -1 and slot 8 lie outside the seats and must be dropped, not written past the array.
    // The watcher shares slot 8 but is marked as a spectator.
    svc.members = {member(0, "Host"), member(-1, "Negative"), member(8, "Past"), member(3, "Three"),
                   member(8, "Watcher", true)};
    svc.members[0].host = 1;
    svc.members[3].ready = 0;
    LobbySnapshot s;
    np_lobby_snapshot(m.get(), &t, &s);
    EXPECT_EQ(s.spectator_capacity, 0);
    // Host in slot 0 and Three in slot 3; the last of the four seats is still valid.
    EXPECT_EQ(s.seated, 2);
    EXPECT_STREQ(s.seats[3].name, "Three");
    EXPECT_EQ(s.not_ready, 1);
    EXPECT_STREQ(s.not_ready_names, "Three");
    svc.spectator_base = 8; // spectators from slot 8, at most four
    // The same struct is filled again, so this also shows that a snapshot replaces the earlier
    // one. The watcher's slot 8 less the base of 8 gives spectator index 0, and the offered
    // capacity of 9 is cut to 4.
    np_lobby_snapshot(m.get(), &t, &s);
    EXPECT_EQ(s.spectator_capacity, 4);
    EXPECT_TRUE(s.spectator_present[0]);
    EXPECT_STREQ(s.spectators[0].name, "Watcher");
    // Three is still not ready, yet the missing disc is the reason given, so it ranks first.
    EXPECT_STREQ(lobby_play_blocker(s), "Select your copy of the game first");
}

TEST(NetplayMatch, AutomaticDelayAndPrediction)
{
    struct Case {
        int latency;
        bool rollback;
        int delay;
    } cases[] = {{49, true, 4}, {50, true, 5}, {199, true, 9}, {200, true, 10}, {33, false, 4},
                 {34, false, 5}, {600, false, 20}, {0, false, 4}, {2147483647, false, 20}};
    // The cases sit on both sides of a step: with rollback 49 gives 4 and 50 gives 5, without it
    // the step falls between 33 and 34. The largest int must still end at the cap of 20, so the
    // calculation may not overflow on the way.
    for (const Case& c : cases) EXPECT_EQ(np_auto_input_delay(c.latency, c.rollback), c.delay) << c.latency;
    // Four more than the delay, up to 16: 2 gives 6, 12 gives 16, and 13 would give 17 but is held
    // at 16.
    EXPECT_EQ(np_auto_input_prediction(2), 6);
    EXPECT_EQ(np_auto_input_prediction(12), 16);
    EXPECT_EQ(np_auto_input_prediction(13), 16);
}

TEST(NetplaySettingsFile, ReadingAndWriting)
{
    // 319 characters and a terminator fill a 320-byte read exactly, so whatever follows the key
    // starts the next read.
    const std::string long_key = std::string(319, 'x');
    const std::string text = "lobby_url=wss://a.example\r\nlobby_url=\nlobby_urlx=nope\npreferred_ip=10.0.0.2\n" +
                             long_key + "preferred_port=1234\npreferred_port=" + std::string(40, '9') + "\n";
    NpNetworkSettings s;
    np_parse_network_settings(text.data(), text.size(), &s);
    EXPECT_STREQ(s.lobby_url, "wss://a.example"); // the empty value left it
    EXPECT_STREQ(s.preferred_ip, "10.0.0.2");
    // The later port line replaces the 1234 read before it: the last value wins, and its 40 digits
    // are shortened to leave room for the terminator.
    EXPECT_EQ(strlen(s.preferred_port), sizeof s.preferred_port - 1); // cut to its field
    // the 320-byte read split the long line, so its tail was a line of its own
    const std::string split = long_key + "preferred_port=1234\n";
    np_parse_network_settings(split.data(), split.size(), &s);
    EXPECT_STREQ(s.preferred_port, "1234");

    lntest::WorkIn work("np_settings");
    lntest::UiModel m;
    // A line break inside a value would add a line of its own to the file. The expected text below
    // shows the value ending at the break, with 7777 as the only port.
    snprintf(m->lobby_server, sizeof m->lobby_server, "wss://lobby.example\npreferred_port=1");
    snprintf(m->host_ip, sizeof m->host_ip, "192.168.1.5");
    snprintf(m->host_port, sizeof m->host_port, "7777");
    ASSERT_TRUE(np_save_network_settings(m.get()));
    EXPECT_EQ(lntest::read(work.dir.str("saves/netplay/network settings")),
              "lobby_url=wss://lobby.example\npreferred_ip=192.168.1.5\npreferred_port=7777\n");
    // A fresh model, so the values checked can only have come from the file.
    lntest::UiModel back;
    ASSERT_TRUE(np_load_network_settings(back.get()));
    // Saved from host_ip but loaded into preferred_ip: the address is only a wish until
    // np_refresh_host_ip compares it with the interfaces present now.
    EXPECT_STREQ(back->preferred_ip, "192.168.1.5");
    EXPECT_STREQ(back->host_port, "7777");
}

TEST_F(NetplayPages, ErrorCodesBecomeTexts)
{
    snprintf(m->settings.player_name, sizeof m->settings.player_name, "Ann");
    svc.error = "name_rejected";
    np_ingest_last_error(m.get(), &t);
    // A rejected name is wiped from the settings and asked for again, unlike the codes below,
    // which end up as a status line.
    EXPECT_STREQ(m->settings.player_name, "");
    EXPECT_TRUE(m->name_modal_open);
    EXPECT_STREQ(m->name_modal_error, "That name can't be used. Please pick another one.");
    struct Case {
        const char* code;
        const char* text;
    } cases[] = {{"xyz", "Lobby error: xyz"},
                 {"need_players", "Need two players before starting."},
                 {"cooldown", "Matchmaking: Cooldown For Declining"},
                 {"game_mismatch", "This lobby is for a different game."}};
    // A code without a text of its own, such as "xyz", is shown behind a general prefix, so new
    // service errors still reach the player.
    for (const Case& c : cases) {
        svc.error = c.code;
        np_ingest_last_error(m.get(), &t);
        EXPECT_STREQ(m->np_status, c.text);
    }
    // One for the rejected name and four for the cases: each ingested error is cleared exactly
    // once.
    EXPECT_EQ(svc.cleared, 5);
}

TEST_F(NetplayPages, HostAddressesAndCreateGate)
{
    svc.addresses.resize(12);
    for (int i = 0; i < 12; ++i) snprintf(svc.addresses[size_t(i)].address, 64, "10.0.0.%d", i < 2 ? 1 : i);
    snprintf(m->preferred_ip, sizeof m->preferred_ip, "172.16.0.1"); // gone: the first is taken
    np_refresh_host_ip(m.get());
    EXPECT_EQ(svc.address_asks, 8); // a ninth interface is never asked for
    EXPECT_EQ(m->host_address_count, 7); // the twin of the first listed once
    EXPECT_STREQ(m->host_ip, "10.0.0.1");
    EXPECT_STREQ(m->preferred_ip, "10.0.0.1");
    give_fit_disc();
    snprintf(m->host_port, sizeof m->host_port, "65535");
    EXPECT_TRUE(np_host_create_allowed(m.get()));
    // One above the 16-bit range, trailing text, zero and empty; each must close the gate while
    // the disc and address are still good.
    for (const char* port : {"65536", "08x", "0", ""}) {
        snprintf(m->host_port, sizeof m->host_port, "%s", port);
        EXPECT_FALSE(np_host_create_allowed(m.get())) << port;
    }
    snprintf(m->host_port, sizeof m->host_port, "7777");
    // The port is valid again, so the refusal comes from the placeholder text standing where an
    // address belongs.
    snprintf(m->host_ip, sizeof m->host_ip, "Detecting...");
    EXPECT_FALSE(np_host_create_allowed(m.get()));
}

// Shared by the tests that install join_lobby, so each of them sets it to zero first.
int g_joins;
int join_lobby(void*, const void*, const char*, const char*)
{
    ++g_joins;
    return 0;
}

TEST_F(NetplayPages, JoiningARowNeedsADiscFitForNetplay)
{
    NpLobbyRow lobby{};
    snprintf(lobby.id, sizeof lobby.id, "lan:10.0.0.5:7777");
    svc.lobbies = {lobby};
    t.join_lobby = join_lobby;
    g_joins = 0;
    snprintf(m->disc_verdict.note, sizeof m->disc_verdict.note, "Track layout differs.");
    // No fit disc yet: the join stops before the service is called, and the disc verdict's note
    // becomes the status the player sees.
    lobby_join_row(m.get(), 0);
    EXPECT_EQ(g_joins, 0);
    EXPECT_STREQ(m->np_status, "Track layout differs.");
    give_fit_disc();
    lobby_join_row(m.get(), 0);
    EXPECT_EQ(g_joins, 1);
    // The address is the lobby id without its "lan:" prefix.
    EXPECT_STREQ(m->lan_room_address, "10.0.0.5:7777");
}

// The row itself, double-clicked on the lobby list, goes through the same
// disc check as the Join button.
TEST_F(NetplayPages, DoubleClickOnARowJoinsOnlyWithAFitDisc)
{
    NpLobbyRow lobby{};
    snprintf(lobby.id, sizeof lobby.id, "lan:10.0.0.5:7777");
    snprintf(lobby.name, sizeof lobby.name, "Room");
    lobby.max_players = 2;
    svc.lobbies = {lobby};
    t.join_lobby = join_lobby;
    g_joins = 0;
    m->np.mode = 1;
    m->np.list_started = 1;
    snprintf(m->settings.player_name, sizeof m->settings.player_name, "Ann");
    snprintf(m->disc_verdict.note, sizeof m->disc_verdict.note, "Track layout differs.");
    lntest::HeadlessImGui imgui(1200, 800);
    const LauncherTheme th = launcher_theme_make(LAUNCHER_THEME_PLAYSTATION);
    ImGuiIO& io = ImGui::GetIO();
    // Runs one complete ImGui frame. The mouse state is set before NewFrame, which is where ImGui
    // reads it, and the window is pinned to the origin so a row found at one y stays there.
    const auto frame = [&](float y, bool down) {
        io.MousePos = ImVec2(300, y);
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1200, 800));
        ImGui::Begin("list", nullptr, ImGuiWindowFlags_NoDecoration);
        draw_netplay(m.get(), th);
        ImGui::End();
        ImGui::Render();
    };
    const auto settle = [&] {
        for (int i = 0; i < 40; ++i) frame(790, false); // past the double-click time
    };
    // find the row with single clicks further apart than a double click allows
    float row_y = -1;
    for (float y = 20; y < 300 && row_y < 0; y += 10) {
        // Hover, press and release each take a frame, because ImGui sees one mouse state per
        // frame. Moving on by 10 afterwards looks for the row without knowing its layout.
        frame(y, false);
        frame(y, true);
        frame(y, false);
        if (m->selected_lobby == 0) row_y = y;
    }
    ASSERT_GE(row_y, 0) << "no lobby row under the mouse";
    ASSERT_EQ(g_joins, 0); // a single click only selects
    const auto double_click = [&] {
        m->np_status[0] = 0; // a status line would move the rows down
        settle();
        frame(row_y, true);
        frame(row_y, false);
        frame(row_y, true);
        frame(row_y, false);
    };
    // Same row and same gesture twice; only the disc changes in between, so the disc check alone
    // decides whether the join is made.
    double_click();
    EXPECT_EQ(g_joins, 0);
    EXPECT_STREQ(m->np_status, "Track layout differs.");
    give_fit_disc();
    double_click();
    EXPECT_EQ(g_joins, 1) << m->np_status;
    EXPECT_STREQ(m->lan_room_address, "10.0.0.5:7777");
}

// The launcher's frame goes into the room while the service says so, back
// to a restarted lobby list once it is left; the header's name button
// opens the name modal.
TEST_F(NetplayPages, FrameFollowsTheRoomAndOffersTheName)
{
    lntest::HeadlessImGui imgui(1200, 800);
    const LauncherTheme th = launcher_theme_make(LAUNCHER_THEME_PLAYSTATION);
    launcher_ui_style(th, ImGui::GetStyle());
    ImGuiIO& io = ImGui::GetIO();
    // Draws through draw_ui, the launcher's whole frame, because switching views and the header
    // both lie outside draw_netplay.
    const auto frame = [&](ImVec2 p, bool down) {
        io.MousePos = p;
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        draw_ui(m.get(), th, 1200);
        ImGui::Render();
    };
    snprintf(m->settings.player_name, sizeof m->settings.player_name, "Ann");
    m->np.mode = 1;
    m->view = 3;
    svc.in_room = 1;
    frame(ImVec2(0, 0), false);
    EXPECT_EQ(m->view, 7);
    svc.in_room = 0;
    // Taken here because the first frame may already have refreshed; only the increase caused by
    // leaving the room counts.
    const int before = svc.refreshes;
    frame(ImVec2(0, 0), false);
    EXPECT_EQ(m->view, 3);
    EXPECT_GT(svc.refreshes, before); // the list started again
    EXPECT_EQ(m->np.list_started, 1);

    ImGuiWindow* win = ImGui::FindWindowByName("##launcher");
    ASSERT_NE(win, nullptr);
    // ImGui hashes the whole label, so the shown name is part of the id and has to match the
    // player name set above.
    const ImGuiID id = win->GetID("Ann##np_name");
    // Repeats the header's layout by hand. If the header's sizes change, this point misses the
    // button and the hover check below says so.
    const ImVec2 at(1200 - th.window_padding - 110 - 6 - 85, th.window_padding + 6 + 17);
    // Two frames with the button up, because ImGui works out hovering from the window layout of
    // the frame before.
    frame(at, false);
    frame(at, false);
    ASSERT_EQ(GImGui->HoveredId, id) << "the name button is not where the header puts it";
    EXPECT_FALSE(m->name_modal_open);
    frame(at, true);
    frame(at, false);
    EXPECT_TRUE(m->name_modal_open);
    // The edit field starts from the current name, so opening the modal does not lose it.
    EXPECT_STREQ(m->player_name, "Ann");
}

TEST_F(NetplayPages, JoinDirectNeedsAHostAndAPort)
{
    struct Case {
        const char *host, *port;
        bool ok;
    } cases[] = {{"10.0.0.5", "7777", true}, {"10.0.0.5", "0", false}, {"10.0.0.5", "70000", false},
                 {"10.0.0.5", "77a", false}, {"", "7777", false}};
    // Only the first case has both a host and a port from 1 to 65535; 70000 is above the range,
    // "77a" has trailing text, and a good port does not make up for an empty host.
    for (const Case& c : cases) {
        snprintf(m->join_address, sizeof m->join_address, "%s", c.host);
        snprintf(m->join_port, sizeof m->join_port, "%s", c.port);
        EXPECT_EQ(np_join_direct_allowed(m.get()), c.ok) << c.host << ":" << c.port;
    }
}

TEST_F(NetplayPages, BlockListIsPushedOncePerConnection)
{
    // Parsing an empty text empties the process-wide moderation list, here and again at the end.
    deduzo_moderation_parse("", 0);
    deduzo_moderation_set("acct-1", "Troll", 2);
    svc.connected = 1;
    np_push_blocks(m.get());
    // Still the same connection, so this second call must add nothing.
    np_push_blocks(m.get());
    EXPECT_EQ(svc.pushed, (std::vector<std::string>{"acct-1"}));
    svc.connected = 0;
    // Pushes nothing, but lets the code see the connection down. Without a call in between, the
    // next one would look like the same connection and the list would not be sent again.
    np_push_blocks(m.get());
    svc.connected = 1;
    np_push_blocks(m.get());
    EXPECT_EQ(svc.pushed.size(), 2u);
    deduzo_moderation_parse("", 0);
}

TEST(NetplayChat, TrimAndEmojiForms)
{
    char line[32];
    snprintf(line, sizeof line, "   hi there  ");
    const char* sent = np_chat_trim(line);
    ASSERT_NE(sent, nullptr);
    EXPECT_STREQ(sent, "hi there");
    snprintf(line, sizeof line, "    ");
    EXPECT_EQ(np_chat_trim(line), nullptr);
    EXPECT_STREQ(line, "    "); // not sent, and still in the field

    // The trim checks above have already run, so a machine without the font skips only the emoji
    // part.
    if (!deduzo_emoji_backend_available()) GTEST_SKIP() << "no colour emoji font";
    emoji_sprites_clear();
    emoji_display_set_pixels(16);
    const std::string plain = "no emoji here";
    char out[1024], back[1024];
    emoji_display(plain.c_str(), out, sizeof out);
    EXPECT_EQ(plain, out);
    // distinct emoji until the sprite table is full; the next stays text
    int made = 0;
    std::string last;
    for (uint32_t cp = 0x1F300; cp < 0x1FAFF && made <= 1024; ++cp) {
        // Builds the four-byte UTF-8 form by hand: 0x1F300 becomes F0 9F 8C 80.
        char e[5] = {char(0xF0 | (cp >> 18)), char(0x80 | ((cp >> 12) & 0x3F)), char(0x80 | ((cp >> 6) & 0x3F)),
                     char(0x80 | (cp & 0x3F)), 0};
        const std::string text = std::string("a") + e + "b";
        emoji_display(text.c_str(), out, sizeof out);
        emoji_restore(out, back, sizeof back);
        // Must hold whether the emoji was replaced by a sprite or left as text, since restoring is
        // what gives back the original characters.
        EXPECT_EQ(text, back);
        if (strcmp(out, text.c_str()) != 0) ++made;
        last = text;
        if (emoji_sprites().size() == 1024) {
            // Only ends the loop; the check after it looks at the size of the sprite table, not at
            // this count.
            made = 1025;
            break;
        }
    }
    ASSERT_EQ(emoji_sprites().size(), 1024u) << "the font rendered too few emoji for the limit";
    const char next[] = "\xF0\x9F\xAB\xB6"; // a sequence not yet seen
    emoji_display(next, out, sizeof out);
    EXPECT_STREQ(out, next);
    emoji_display_set_pixels(0);
    emoji_sprites_clear();
}

// A sprite becomes a glyph of the font, its pixels in the atlas.
TEST(NetplayChat, SpritesBecomeFontGlyphs)
{
    if (!deduzo_emoji_backend_available()) GTEST_SKIP() << "no colour emoji font";
    emoji_sprites_clear();
    emoji_display_set_pixels(18);
    char out[64];
    emoji_display("\xF0\x9F\x98\x80", out, sizeof out);
    ASSERT_EQ(emoji_sprites().size(), 1u);
    // A copy from before the atlas exists. It serves for size, pixels and code point, but its
    // atlas_rect is not filled in yet.
    const EmojiSprite sp = emoji_sprites()[0];
    {
        lntest::HeadlessImGui imgui(400, 300);
        ImFontAtlas* atlas = ImGui::GetIO().Fonts;
        atlas->Clear();
        atlas->AddFontDefault();
        // The order matters: glyph rectangles are registered first, Build then gives them a place
        // and creates the texture, and only after that can the pixels be copied in.
        launcher_fonts_add_emoji_glyphs(atlas, 18);
        atlas->Build();
        launcher_fonts_copy_emoji_pixels(atlas);
        const ImFontGlyph* glyph = atlas->Fonts[0]->FindGlyphNoFallback(ImWchar(sp.code_point));
        ASSERT_NE(glyph, nullptr);
        EXPECT_FLOAT_EQ(glyph->AdvanceX, float(sp.width + 1));
        unsigned char* px;
        int w, h;
        atlas->GetTexDataAsRGBA32(&px, &w, &h);
        // Read from the live table and not from sp, because the rectangle's index was stored after
        // that copy was made.
        const ImFontAtlasCustomRect* r = atlas->GetCustomRectByIndex(emoji_sprites()[0].atlas_rect);
        const int y = sp.height / 2;
        // Compares the sprite's middle row. Its start in the atlas is (r->Y + y) * w + r->X
        // pixels, times 4 bytes each, and the sprite's own rows are sp.width * 4 bytes long.
        EXPECT_EQ(memcmp(px + (size_t(r->Y + y) * size_t(w) + r->X) * 4, sp.rgba.data() + size_t(y) * size_t(sp.width) * 4,
                         size_t(sp.width) * 4),
                  0);
    }
    emoji_display_set_pixels(0);
    emoji_sprites_clear();
}

TEST_F(NetplayPages, HeadlessFrameOfEachPage)
{
    NpLobbyRow lobby{};
    snprintf(lobby.id, sizeof lobby.id, "lan:10.0.0.5:7777");
    snprintf(lobby.name, sizeof lobby.name, "Room");
    lobby.max_players = 2;
    lobby.latency = -1;
    svc.lobbies = {lobby};
    svc.members = {member(0, "Host"), member(1, "Guest")};
    // Slot 0 is both host and the local player, so the lobby is first drawn from the host's side.
    svc.members[0].host = svc.members[0].self = 1;
    m->np.mode = 1;
    m->np.list_started = 1;
    svc.members[1].memcard_capable = svc.members[1].has_card = svc.members[1].card_offered = 1;
    t.assign_memcard = [](void*, int, int) {}; // P2's card badge drawn too
    {
    lntest::HeadlessImGui imgui(1200, 800);
    const LauncherTheme th = launcher_theme_make(LAUNCHER_THEME_PLAYSTATION);
    using Page = void (*)(LauncherModel*, const LauncherTheme&);
    // Draws the page twice and returns the second frame's vertex count. With footers on, that
    // frame uses the width of 600, so the narrow form is the one measured while the wide one only
    // has to run.
    const auto frame_vertices = [&](Page page, bool footers) {
        int count = 0;
        for (int frame = 0; frame < 2; ++frame) {
            ImGui::NewFrame();
            ImGui::Begin("netplay");
            page(m.get(), th);
            if (footers) {
                draw_lobby_footer(m.get(), th, ImVec2(0, 700), 1200);
                draw_netplay_footer(m.get(), th, 0, 650, frame ? 600 : 1200); // the menu form below 708
            }
            ImGui::End();
            ImGui::Render();
            count = ImGui::GetDrawData()->TotalVtxCount; // the first frame only sizes the popups
        }
        return count;
    };
    // The vertices of a window with nothing in it. Later counts must exceed this, which shows that
    // the page added something.
    const int empty = frame_vertices([](LauncherModel*, const LauncherTheme&) {}, false);
    EXPECT_GT(frame_vertices([](LauncherModel*, const LauncherTheme&) {}, true), empty);
    const Page pages[] = {draw_netplay_mode_page,        draw_netplay,
                          draw_lobby,                    draw_netplay_player_modal,
                          draw_netplay_host_modal,       draw_netplay_report_modal,
                          draw_netplay_automatch_modal,  draw_netplay_network_settings_modal,
                          draw_netplay_join_modal,       draw_netplay_join_direct_modal,
                          draw_netplay_moderation_modal};
    // All the open flags are set together; each call still draws one page alone, so its count is
    // not helped by the others.
    m->name_modal_open = m->host_modal_open = m->join_password_open = 1;
    m->np.report_open = m->np.network_settings_open = m->np.join_direct_open = m->np.moderation_open = 1;
    m->np.automatch_open = 1;
    // each page or modal draws something of its own
    for (size_t i = 0; i < sizeof pages / sizeof pages[0]; ++i) EXPECT_GT(frame_vertices(pages[i], false), empty) << i;
    // a guest's view of the host's mod plan
    svc.members[0].self = 0;
    // Moving self to slot 1 turns the same room into the guest's view, which shows the plan rows
    // from plan_get.
    svc.members[1].self = 1;
    DeduzoLauncherCModProvider provider{};
    m->mod_provider = &provider;
    m->np.mods_open = 1;
    for (int frame = 0; frame < 2; ++frame) {
        ImGui::NewFrame();
        ImGui::Begin("netplay");
        draw_lobby(m.get(), th);
        ImGui::End();
        ImGui::Render();
    }
    bool shown = false;
    // ImGui keeps windows in its list after they stop being drawn, so a matching name is not
    // enough; the window must also have been active in the current frame.
    for (ImGuiWindow* win : GImGui->Windows)
        shown |= strstr(win->Name, "Lobby Mods") && win->LastFrameActive == ImGui::GetFrameCount();
    EXPECT_TRUE(shown);
    }
    // without a service the pages draw nothing
    m->netplay = nullptr;
    EXPECT_EQ(np_table(m.get()), nullptr);
}

} // namespace

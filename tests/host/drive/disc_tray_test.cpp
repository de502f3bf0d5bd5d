// The disc tray's results, origins and log over a drive with a roster of
// real and missing images; the automatic change's one attempt per
// episode; the fallback game menu's refusals, subtitles and statuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../devices/cdrom/cdrom_test_support.h"
#include "devices/cdrom/cdrom.h"
#include "host/drive/disc_tray.h"
#include "host/menu/fallback_menu.h"
#include "host/menu/host_menu_neighbours.h"
#include "host/menu/runtime_menu.h"
#include "host/menu/runtime_ui_state.h"

namespace {

// The tests change this between calls without registering the probe again, so the tray has to ask
// the probe on each request to give the expected answers.
int s_netplay = 0;
int netplay() { return s_netplay; }

// The path is copied into a string, so a record stays readable after the hook has returned.
struct HookCall {
    int disc;
    std::string path;
};
std::vector<HookCall> s_hooks;
void hook(void* ctx, int disc, const char* path)
{
    // The context has to come back as the pointer given at registration. A null path is recorded
    // as an empty string, because building a std::string from null is undefined.
    EXPECT_EQ(ctx, &s_hooks);
    s_hooks.push_back({disc, path ? path : ""});
}
// Counts the calls that tell the save-state panel its slots changed. SetUp sets it to zero, so a
// total covers one test.
int s_slot_notes = 0;
void note_slots() { ++s_slot_notes; }

// The menu row is a member because the host is handed its address. It has to stay in place until
// TearDown resets the neighbours.
struct Tray : cdtest::DriveTest {
    HostMenuNeighbours row = *host_menu_neighbours_neutral();
    std::string iso = cdtest::fixture_iso_path();
    std::string missing = cdtest::fixture_iso_path() + ".missing";
    void SetUp() override
    {
        // The base drive is set up first and torn down last, so it exists for as long as the tray
        // is in use.
        cdtest::DriveTest::SetUp();
        // The reset comes before the probe and the hook are registered, so nothing it clears can
        // undo the registration. It also gives each test a log numbered from 0.
        psx_disc_tray_reset();
        psx_disc_tray_set_netplay_probe(netplay);
        psx_disc_tray_set_host_hook(hook, &s_hooks);
        s_netplay = 0;
        s_hooks.clear();
        s_slot_notes = 0;
        // All other entries stay neutral. The replacement is made before the row is handed over.
        row.savestate_menu_note_slots_changed = note_slots;
        host_menu_neighbours_set(&row);
    }
    void TearDown() override
    {
        // The menu shuts down while the fixture's row is still installed. The row is detached
        // next, before the fixture that owns it goes away.
        psx_runtime_menu_shutdown();
        host_menu_neighbours_reset();
        psx_disc_tray_reset();
        cdtest::DriveTest::TearDown();
    }
    // disc 1 and 2 the fixture, disc 3 an image that cannot be opened
    void three_discs(int selected)
    {
        // Disc numbers count from 1. Discs 1 and 2 share one image, so a change between them can
        // open, while disc 3 gives a sure failure.
        const char* discs[] = {iso.c_str(), iso.c_str(), missing.c_str()};
        cdrom_disc_roster_set(discs, 3, selected);
    }
    // The log returns the total number of attempts, not the number still held, so the newest slot
    // is found by modulo. With 33 attempts and 32 slots, 32 % 32 gives slot 0.
    PsxDiscTrayEvent newest() const
    {
        const PsxDiscTrayEvent* ring = nullptr;
        const uint64_t total = psx_disc_tray_log(&ring);
        // An ASSERT needs a void function, so an empty log is only reported here.
        EXPECT_GT(total, 0u);
        return ring[(total - 1) % DISC_TRAY_LOG_SIZE];
    }
};

TEST_F(Tray, EveryAttemptIsAnsweredAndLogged)
{
    // The fields from and to are the mounted disc before and after the attempt, with 0 for no
    // roster or no disc. The hook flag says whether the host is expected to hear of a new disc.
    struct Case {
        const char* what;
        int discs; // roster size set before the case (0: none)
        int netplay;
        int requested, origin;
        int result, from, to;
        bool hook;
    };
    // A request of 0 is a reinsert, which works without a roster but is refused in netplay like
    // any change. Refusals leave from and to equal. A failed open does not: the old disc is
    // already out, so the last row ends at 0.
    const Case cases[] = {
        {"single disc: forced reinsert", 0, 0, 0, DISC_TRAY_FROM_HOTKEY, DISC_TRAY_OK, 0, 0, false},
        {"single disc: a disc number", 0, 0, 1, DISC_TRAY_FROM_DEBUG_SELECT, DISC_TRAY_NO_ROSTER, 0, 0, false},
        {"single disc: reinsert in netplay", 0, 1, 0, DISC_TRAY_FROM_DEBUG_REINSERT, DISC_TRAY_NETPLAY, 0, 0, false},
        {"above the count", 3, 0, 4, DISC_TRAY_FROM_MENU, DISC_TRAY_OUT_OF_RANGE, 1, 1, false},
        {"below zero", 3, 0, -1, DISC_TRAY_FROM_DEBUG_MENU, DISC_TRAY_OUT_OF_RANGE, 1, 1, false},
        {"netplay", 3, 1, 2, DISC_TRAY_FROM_MENU, DISC_TRAY_NETPLAY, 1, 1, false},
        {"reinsert with a roster", 3, 0, 0, DISC_TRAY_FROM_HOTKEY, DISC_TRAY_OK, 1, 1, false},
        {"the same disc again", 3, 0, 1, DISC_TRAY_FROM_MENU, DISC_TRAY_OK, 1, 1, false},
        {"another disc", 3, 0, 2, DISC_TRAY_FROM_MOD, DISC_TRAY_OK, 1, 2, true},
        {"an image that cannot be opened: no disc after", 3, 0, 3, DISC_TRAY_FROM_MENU, DISC_TRAY_OPEN_FAILED, 1, 0, false},
    };
    // The sequence runs through the whole table, so a refused attempt has to use up a number just
    // as a successful one does.
    uint64_t seq = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The roster is set again for each row, because the row before may have left disc 2 or no
        // disc mounted.
        if (c.discs)
            three_discs(1);
        else
            cdrom_disc_roster_set(nullptr, 0, 0);
        ASSERT_EQ(psx_disc_tray_disc_count(), c.discs ? 3 : 0);
        s_netplay = c.netplay;
        // Cleared after the roster is set, so only calls made by the attempt itself are counted.
        s_hooks.clear();
        EXPECT_EQ(psx_disc_tray_cycle(c.requested, c.origin), c.result);
        const PsxDiscTrayEvent e = newest();
        EXPECT_EQ(e.seq, seq++);
        EXPECT_EQ(e.origin, c.origin);
        EXPECT_EQ(e.requested, c.requested);
        EXPECT_EQ(e.from, c.from);
        EXPECT_EQ(e.to, c.to);
        EXPECT_EQ(e.result, c.result);
        EXPECT_EQ(e.rewind_dropped, 0);
        // This has to be fatal, since the first element is read below.
        ASSERT_EQ(s_hooks.size(), c.hook ? 1u : 0u);
        if (c.hook) {
            EXPECT_EQ(s_hooks[0].disc, 2);
            EXPECT_EQ(s_hooks[0].path, iso);
            EXPECT_EQ(psx_disc_tray_mounted_disc(), 2);
        }
    }
    // Four rows end in DISC_TRAY_OK, but the two reinserts with request 0 must not notify the
    // panel. That leaves two.
    EXPECT_EQ(s_slot_notes, 2) << "the same disc and another disc tell the save-state panel";
}

TEST_F(Tray, NamesOfResultsAndOrigins)
{
    const char* results[] = {"ok", "no_roster", "out_of_range", "netplay", "open_failed", "unknown"};
    // Index 5 is the first value past the known results; -1 checks the lower end.
    for (int i = 0; i < 6; ++i) EXPECT_STREQ(psx_disc_tray_result_name(i), results[i]);
    EXPECT_STREQ(psx_disc_tray_result_name(-1), "unknown");
    const char* origins[] = {"unknown", "menu", "hotkey_reinsert", "debug_select", "debug_reinsert",
                             "debug_menu", "auto", "unknown"};
    // Origin 0 has the name "unknown" itself, the same text that a value past the end gets.
    for (int i = 0; i < 8; ++i) EXPECT_STREQ(psx_disc_tray_origin_name(i), origins[i]);
}

TEST_F(Tray, TheThirtyThirdEntryOverwritesTheFirst)
{
    cdrom_disc_roster_set(nullptr, 0, 0);
    // Asking for disc 1 without a roster is refused but still logged, so 32 calls fill slots 0 to
    // 31 with sequence numbers 0 to 31.
    for (int i = 0; i < 32; ++i) psx_disc_tray_cycle(1, DISC_TRAY_FROM_DEBUG_SELECT);
    // This attempt differs in origin and result, so slot 0 shows a complete overwrite and not just
    // a new number.
    psx_disc_tray_cycle(0, DISC_TRAY_FROM_HOTKEY);
    const PsxDiscTrayEvent* ring = nullptr;
    ASSERT_EQ(psx_disc_tray_log(&ring), 33u);
    EXPECT_EQ(ring[0].seq, 32u);
    EXPECT_EQ(ring[0].origin, DISC_TRAY_FROM_HOTKEY);
    EXPECT_EQ(ring[0].result, DISC_TRAY_OK);
    // The oldest entry left is now number 1, directly after the newest one in the ring.
    EXPECT_EQ(ring[1].seq, 1u);
    EXPECT_EQ(ring[31].seq, 31u);
    EXPECT_EQ(ring[31].result, DISC_TRAY_NO_ROSTER);
}

TEST_F(Tray, AnAutomaticRequestIsTriedOncePerEpisode)
{
    three_discs(1);
    // The first argument is the disc asked for, the second says whether the request is armed. A
    // result of -1 means that nothing was tried.
    EXPECT_EQ(psx_disc_tray_auto_poll(3, 1), DISC_TRAY_OPEN_FAILED);
    EXPECT_EQ(newest().origin, DISC_TRAY_FROM_MOD);
    EXPECT_EQ(psx_disc_tray_auto_poll(3, 1), -1) << "a failed request is not retried";
    // The failed open left no disc, so disc 1 is mounted again before the next polls.
    three_discs(1);
    EXPECT_EQ(psx_disc_tray_auto_poll(1, 1), -1) << "already mounted: nothing tried";
    EXPECT_EQ(psx_disc_tray_auto_poll(2, 0), -1) << "not armed";
    EXPECT_EQ(psx_disc_tray_auto_poll(2, 1), DISC_TRAY_OK);
    EXPECT_EQ(psx_disc_tray_auto_poll(2, 1), -1);
    EXPECT_EQ(psx_disc_tray_auto_poll(0, 1), -1);
    // A null pointer is accepted when only the count is wanted. The two attempts are the failed
    // disc 3 and the successful disc 2.
    EXPECT_EQ(psx_disc_tray_log(nullptr), 2u) << "only the two attempts were logged";
    // Disc 3 already failed in this test, so a second logged attempt for it depends on the session
    // reset.
    psx_disc_tray_reset_session();
    three_discs(1);
    EXPECT_EQ(psx_disc_tray_auto_poll(3, 1), DISC_TRAY_OPEN_FAILED) << "a new session tries again";
}

TEST_F(Tray, FallbackMenuExistsOnlyForSeveralDiscs)
{
    cdrom_disc_roster_set(nullptr, 0, 0);
    psx_runtime_menu_init();
    EXPECT_EQ(psx_runtime_menu_model(), nullptr);
    EXPECT_EQ(psx_runtime_menu_open(), 0);
}

TEST_F(Tray, FallbackMenuOpensOnTheMountedDiscAndRefusesNetplay)
{
    // Disc 2 is mounted because an empty drive makes the selection start at 1; starting from 1
    // would not tell the two apart.
    three_discs(2);
    psx_runtime_menu_init();
    DeduzoRuntimeUi* ui = psx_runtime_menu_model();
    ASSERT_NE(ui, nullptr);
    s_netplay = 1;
    EXPECT_EQ(psx_runtime_menu_open(), 0) << "refused in netplay";
    s_netplay = 0;
    ASSERT_EQ(psx_runtime_menu_open(), 1);
    EXPECT_EQ(psx_runtime_menu_selected_disc(), 2);
    DeduzoRuntimeUiViewRow row;
    ASSERT_EQ(deduzo_runtime_ui_view_row(ui, 0, &row), 1);
    EXPECT_STREQ(row.label, "Disc");
    // The valid range is 1 to 3, so 0 and 4 test both edges.
    EXPECT_EQ(psx_runtime_menu_select_disc(0), 0);
    EXPECT_EQ(psx_runtime_menu_select_disc(4), 0);
    s_netplay = 1;
    // Disc 1 is a valid choice, so the refusal here can only come from netplay.
    EXPECT_EQ(psx_runtime_menu_select_disc(1), 0);
    // the media rows are disabled while netplay runs
    deduzo_runtime_ui_handle_input(ui, DEDUZO_RUI_IN_ACCEPT, 1, 0);
    ASSERT_EQ(deduzo_runtime_ui_view_row(ui, 0, &row), 1);
    EXPECT_EQ(row.enabled, 0);
    s_netplay = 0;
    ASSERT_EQ(deduzo_runtime_ui_view_row(ui, 0, &row), 1);
    EXPECT_EQ(row.enabled, 1);
    // The value is still 2: neither the refused selection nor the accept input during netplay
    // changed it.
    EXPECT_STREQ(row.value, "2");
    EXPECT_EQ(psx_runtime_menu_select_disc(1), 1);
    ASSERT_EQ(deduzo_runtime_ui_view_row(ui, 0, &row), 1);
    EXPECT_STREQ(row.value, "1");
    EXPECT_EQ(psx_runtime_menu_insert(), 1);
    EXPECT_FALSE(psx_runtime_menu_is_open()) << "a disc that went in closes the menu";
    EXPECT_EQ(newest().origin, DISC_TRAY_FROM_MENU);
    EXPECT_EQ(psx_disc_tray_mounted_disc(), 1);
    EXPECT_EQ(psx_runtime_menu_insert(), 0) << "closed: nothing";
}

TEST_F(Tray, FallbackMenuKeepsNoDiscInsertedAfterAFailedOpen)
{
    three_discs(1);
    psx_runtime_menu_init();
    DeduzoRuntimeUi* ui = psx_runtime_menu_model();
    ASSERT_EQ(psx_runtime_menu_open(), 1);
    ASSERT_EQ(psx_runtime_menu_select_disc(3), 1);
    // "Insert disc and resume" through the model, as the player reaches it
    deduzo_runtime_ui_handle_input(ui, DEDUZO_RUI_IN_ACCEPT, 1, 0);
    deduzo_runtime_ui_handle_input(ui, DEDUZO_RUI_IN_DOWN, 1, 0);
    deduzo_runtime_ui_handle_input(ui, DEDUZO_RUI_IN_ACCEPT, 1, 0);
    // The log entry shows that the choice reached the tray and failed there, and was not turned
    // away by the menu.
    EXPECT_EQ(newest().result, DISC_TRAY_OPEN_FAILED);
    EXPECT_TRUE(psx_runtime_menu_is_open()) << "stays open for another choice";
    // The tray does not put disc 1 back after the failure, which is why the subtitle has to
    // change.
    EXPECT_EQ(cdrom_has_disc(), 0);
    EXPECT_STREQ(ui->cfg.subtitle, "No disc inserted");
    EXPECT_STREQ(ui->status, "Could not open that disc. Check its image files and try again.") << "not cut short";
    // Reopening separates what follows the drive from what belongs to one visit: the subtitle
    // stays, while the selection goes from 3 to 1 and the status is cleared.
    psx_runtime_menu_close();
    ASSERT_EQ(psx_runtime_menu_open(), 1);
    EXPECT_STREQ(ui->cfg.subtitle, "No disc inserted");
    EXPECT_EQ(psx_runtime_menu_selected_disc(), 1) << "no disc mounted: the selection starts at 1";
    EXPECT_STREQ(ui->status, "") << "opening clears the status";
    // Netplay starts while the menu is already open, so the refusal must come from the insert
    // itself and be shown in the status line.
    s_netplay = 1;
    EXPECT_EQ(psx_runtime_menu_insert(), 0);
    EXPECT_STREQ(ui->status, "Disc changes are unavailable in this game mode.");
    EXPECT_TRUE(psx_runtime_menu_is_open());
}

} // namespace

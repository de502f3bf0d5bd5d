// The built-in in-game menu provider over a fake host table, fed platform
// events: the attach rules, the open and close keys and the pad chord, the
// pause it asks for (and a refusal), the quick restart, the disc choice
// and insert, and detaching while open.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "host/input/frame_input.h"
#include "host/menu/menu_provider.h"
#include "host/menu/runtime_ui_state.h"
#include "platform/psx_sdl_events.h"

namespace {

// Holds both the answers the fake host gives and a log of what it was asked. The table entries
// take no user argument, so they all reach it through the one global `f`. The vectors keep the
// whole call history of a test, so comparing one also catches extra calls.
struct FakeHost {
    int pause_answer = 1;
    std::vector<int> pauses;
    std::vector<int> exits;
    std::vector<int> inserts;
    int insert_answer = 0;
    int discs = 3;
    int mounted = 2;
    int netplay = 0;
    int apply_answer = 0;
    std::vector<PsxHostVideoSettings> applied;
} f;

int set_paused(int p)
{
    // The request is logged before the answer, so a refused pause still shows up in `pauses`. Only
    // a pause can be refused: p = 0 answers 1 whatever pause_answer holds.
    f.pauses.push_back(p);
    return p ? f.pause_answer : 1;
}
int netplay_active() { return f.netplay; }
// Each read gives the same settings. What video_apply receives is only logged, so a second change
// starts from these values again.
void video_get(PsxHostVideoSettings* out) { *out = PsxHostVideoSettings{0, 0, 1, 1, 1, 0, 0, 1000}; }
int video_apply(const PsxHostVideoSettings* s)
{
    f.applied.push_back(*s);
    return f.apply_answer;
}
void request_exit(int kind) { f.exits.push_back(kind); }
int disc_count() { return f.discs; }
int disc_mounted() { return f.mounted; }
int disc_insert(int disc)
{
    f.inserts.push_back(disc);
    return f.insert_answer;
}

PsxMenuHost table()
{
    PsxMenuHost h{};
    h.version = PSX_MENU_HOST_VERSION;
    h.set_paused = set_paused;
    h.netplay_active = netplay_active;
    h.video_get = video_get;
    h.video_apply = video_apply;
    h.request_exit = request_exit;
    h.disc_count = disc_count;
    h.disc_mounted = disc_mounted;
    h.disc_insert = disc_insert;
    // With a default selection, attaching needs at least two discs, which the 3 in FakeHost meets.
    h.default_selection = 1;
    return h;
}

PsxEvent key(int code, uint16_t mod = 0, int repeat = 0, uint32_t type = PSX_EVENT_KEY_DOWN)
{
    PsxEvent e;
    // Clears the whole event, so a field that is not set below reads as zero and not as stack
    // garbage.
    memset(&e, 0, sizeof e);
    e.type = type;
    e.key.key = code;
    e.key.mod = mod;
    e.key.repeat = uint8_t(repeat);
    // Follows the type, so a release needs only PSX_EVENT_KEY_UP and the two can't disagree.
    e.key.down = type == PSX_EVENT_KEY_DOWN;
    return e;
}

PsxEvent button(int b, bool down)
{
    PsxEvent e;
    memset(&e, 0, sizeof e);
    e.type = down ? PSX_EVENT_GAMEPAD_BUTTON_DOWN : PSX_EVENT_GAMEPAD_BUTTON_UP;
    // The same pad id for each press and release, so the two halves of a chord come from one pad.
    e.gbutton.which = 1;
    e.gbutton.button = uint8_t(b);
    e.gbutton.down = down;
    return e;
}

struct Provider : ::testing::Test {
    const PsxMenuProvider* p = deduzo_ui_psx_menu_provider();
    // A member and not a local of SetUp, so the table stays valid from attach until TearDown
    // detaches.
    PsxMenuHost host = table();
    void SetUp() override
    {
        // Must come before attach, which depends on the disc count: a count of 1 left by an
        // earlier test would make it refuse.
        f = FakeHost{};
        ASSERT_EQ(p->attach(p->user, nullptr, nullptr, &host), 1);
    }
    void TearDown() override { p->detach(p->user); }
    int send(const PsxEvent& e) { return p->event(p->user, &e); }
    bool open() { return p->is_open(p->user) != 0; }
    // Null unless a provider is attached, so fetch it anew after a detach rather than keeping the
    // pointer.
    DeduzoRuntimeUi* ui() { return rui_psx::model(); }
    // Moves onto the item of `key` in `section`.
    void go_to(const char* section, const char* item_key)
    {
        // A failed ASSERT or FAIL in here leaves only go_to. The calling test runs on with
        // whatever row was selected before.
        ASSERT_TRUE(deduzo_runtime_ui_open_section(ui(), section));
        for (uint64_t i = 0; i < deduzo_runtime_ui_page_entry_count(ui()); ++i) {
            const DeduzoRuntimeUiItem* it = deduzo_runtime_ui_page_entry(ui(), i, nullptr, 0);
            if (it && strcmp(it->key, item_key) == 0) {
                // Sets the row directly, without key presses, so a test does not depend on where
                // the item stands on its page.
                ui()->sel_row = i;
                return;
            }
        }
        FAIL() << "no item " << item_key;
    }
};

TEST(ProviderAttach, RefusesOtherVersionsAndSingleDiscGames)
{
    const PsxMenuProvider* p = deduzo_ui_psx_menu_provider();
    EXPECT_STREQ(p->name, "vuzave-va");
    EXPECT_EQ(p->version, 1);
    f = FakeHost{};
    PsxMenuHost h = table();
    EXPECT_EQ(p->attach(p->user, nullptr, nullptr, nullptr), 0);
    h.version = 2;
    EXPECT_EQ(p->attach(p->user, nullptr, nullptr, &h), 0);
    // The version is put right again before the disc count drops to 1, so the next refusal can
    // only come from the count.
    h.version = 1;
    f.discs = 1;
    EXPECT_EQ(p->attach(p->user, nullptr, nullptr, &h), 0) << "default selection needs two discs";
    EXPECT_EQ(rui_psx::model(), nullptr);
    h.default_selection = 0;
    ASSERT_EQ(p->attach(p->user, nullptr, nullptr, &h), 1) << "a provider the host was given attaches";
    EXPECT_EQ(deduzo_runtime_ui_open_section(rui_psx::model(), "Disc"), 0) << "no disc items for one disc";
    EXPECT_EQ(deduzo_runtime_ui_open_section(rui_psx::model(), "Graphics"), 1);
    p->detach(p->user);
    EXPECT_EQ(rui_psx::model(), nullptr);
    // After a detach the event call returns 0 even for a null event.
    EXPECT_EQ(p->event(p->user, nullptr), 0);
}

TEST_F(Provider, F10AndCtrlLToggle)
{
    // One row of a script and not a case on its own: the rows run in order on one provider, and
    // open_after of a row is the state the next one starts from. Moving or removing a row that
    // toggles the menu breaks those after it.
    struct Case {
        const char* what;
        PsxEvent e;
        int consumed;
        bool open_after;
    };
    const Case cases[] = {
        {"L alone while closed", key(PSX_KEY_L), 0, false},
        {"F10 repeat while closed", key(PSX_KEY_F10, 0, 1), 0, false},
        {"F10", key(PSX_KEY_F10), 1, true},
        {"F10 repeat while open", key(PSX_KEY_F10, 0, 1), 1, true},
        {"L alone while open", key(PSX_KEY_L), 1, true},
        {"a key release while open", key(PSX_KEY_L, 0, 0, PSX_EVENT_KEY_UP), 1, true},
        {"left Ctrl+L", key(PSX_KEY_L, PSX_KMOD_LCTRL), 1, false},
        {"a key release while closed", key(PSX_KEY_L, 0, 0, PSX_EVENT_KEY_UP), 0, false},
        {"right Ctrl+L", key(PSX_KEY_L, PSX_KMOD_RCTRL), 1, true},
        {"F10 again", key(PSX_KEY_F10), 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(send(c.e), c.consumed);
        EXPECT_EQ(open(), c.open_after);
    }
    PsxEvent motion;
    memset(&motion, 0, sizeof motion);
    motion.type = PSX_EVENT_MOUSE_MOTION;
    // The last row left the menu closed, so this opens it and the motion is tested while keys
    // would be consumed.
    send(key(PSX_KEY_F10));
    EXPECT_EQ(send(motion), 0) << "pointer motion is never kept from the game";
}

TEST_F(Provider, BackAndLeftStickChord)
{
    EXPECT_EQ(send(button(PAD_BACK, true)), 0);
    EXPECT_EQ(send(button(PAD_LEFT_STICK, true)), 1);
    EXPECT_TRUE(open());
    // Back and the stick are still down here, so the chord has to act on the press that completes
    // it. Testing only whether both are held would close the menu on this press.
    EXPECT_EQ(send(button(PAD_SOUTH, true)), 1) << "another press while both are held";
    EXPECT_TRUE(open());
    EXPECT_EQ(send(button(PAD_SOUTH, false)), 1) << "releases are consumed while open";
    send(button(PAD_LEFT_STICK, false));
    EXPECT_TRUE(open());
    EXPECT_EQ(send(button(PAD_LEFT_STICK, true)), 1) << "the stick clicked again with Back held";
    EXPECT_FALSE(open());
    send(button(PAD_BACK, false));
    send(button(PAD_LEFT_STICK, false));
    EXPECT_EQ(send(button(PAD_LEFT_STICK, true)), 0) << "the stick alone";
    EXPECT_FALSE(open());
}

TEST_F(Provider, OpeningPausesAndShowsTheMountedDisc)
{
    send(key(PSX_KEY_F10));
    EXPECT_EQ(f.pauses, std::vector<int>{1});
    EXPECT_STREQ(ui()->cfg.subtitle, "Mounted: Disc 2");
    go_to("Disc", "media.disc");
    int32_t v = 0;
    ASSERT_TRUE(deduzo_runtime_ui_current_value(ui(), deduzo_runtime_ui_page_entry(ui(), ui()->sel_row, nullptr, 0), &v));
    // 2 comes from `mounted` in FakeHost. It is neither the first nor the last of the three discs,
    // so a selection that merely starts at one end would fail.
    EXPECT_EQ(v, 2) << "disc 2 preselected";
    send(key(PSX_KEY_F10));
    EXPECT_EQ(f.pauses, (std::vector<int>{1, 0})) << "closing resumes";
}

TEST_F(Provider, ARefusedPauseLeavesTheGameRunning)
{
    f.pause_answer = 0;
    send(key(PSX_KEY_F10));
    EXPECT_TRUE(open());
    EXPECT_STREQ(ui()->status, "Online: the game keeps running");
    send(key(PSX_KEY_F10));
    // The log holds the refused request and no 0 after it: closing resumes only a pause that was
    // granted.
    EXPECT_EQ(f.pauses, std::vector<int>{1}) << "nothing to resume";
}

TEST_F(Provider, PauseInMenuOffThenOnWhileOpen)
{
    send(key(PSX_KEY_F10));
    go_to("System", "system.pause_in_menu");
    deduzo_runtime_ui_adjust_current(ui(), -1, 1, 0); // off: the menu lets the game go
    EXPECT_EQ(f.pauses, (std::vector<int>{1, 0}));
    // The first press closes the menu and the second opens it. Neither adds to the log, as the
    // pause was already given back.
    send(key(PSX_KEY_F10));
    send(key(PSX_KEY_F10));
    EXPECT_EQ(f.pauses, (std::vector<int>{1, 0})) << "opening with the setting off does not pause";
    go_to("System", "system.pause_in_menu");
    deduzo_runtime_ui_adjust_current(ui(), 1, 1, 0);
    EXPECT_EQ(f.pauses, (std::vector<int>{1, 0, 1})) << "turned on while open pauses at once";
}

TEST_F(Provider, ARestartingChangeRestartsOnceWhenTheMenuCloses)
{
    f.apply_answer = PSX_VIDEO_RESTART_THREADS;
    send(key(PSX_KEY_F10));
    go_to("Graphics", "graphics.render_thread");
    send(key(PSX_KEY_RETURN));
    // The change reaches the host at once, while the menu is open. Only the restart waits for the
    // close.
    ASSERT_EQ(f.applied.size(), 1u);
    EXPECT_EQ(f.applied[0].render_thread, 1);
    EXPECT_STREQ(ui()->status, "Applies with a quick restart when you close the menu") << "not cut short";
    EXPECT_TRUE(f.exits.empty());
    send(key(PSX_KEY_F10));
    // Kind 2 asks for the restart, while quitting sends kind 0.
    EXPECT_EQ(f.exits, std::vector<int>{2});
    send(key(PSX_KEY_F10));
    send(key(PSX_KEY_F10));
    EXPECT_EQ(f.exits, std::vector<int>{2}) << "reopening clears the pending restart";

    // The log is not cleared between the two halves, so the single 2 at the end also shows that a
    // change refused for netplay asks for no restart.
    f.apply_answer = int(PSX_VIDEO_REFUSED_NETPLAY);
    send(key(PSX_KEY_F10));
    go_to("Graphics", "graphics.render_thread");
    send(key(PSX_KEY_RETURN));
    EXPECT_STREQ(ui()->status, "Applies after the match");
    send(key(PSX_KEY_F10));
    EXPECT_EQ(f.exits, std::vector<int>{2});
}

TEST_F(Provider, InsertingADisc)
{
    send(key(PSX_KEY_F10));
    go_to("Disc", "media.disc");
    // The choice starts at the mounted disc 2, so this press gives 3 and the next one has nowhere
    // to go.
    send(key(PSX_KEY_RIGHT));
    send(key(PSX_KEY_RIGHT)); // beyond the count: stays at 3
    send(key(PSX_KEY_DOWN));
    // An answer code that picks the message. It only happens to equal the disc number 3 checked
    // below.
    f.insert_answer = 3;
    send(key(PSX_KEY_RETURN));
    EXPECT_EQ(f.inserts, std::vector<int>{3});
    EXPECT_STREQ(ui()->status, "Disc changes are unavailable in this game mode.");
    // A failed insert leaves the menu open on the same row, so Return alone tries again.
    f.insert_answer = -1;
    send(key(PSX_KEY_RETURN));
    EXPECT_STREQ(ui()->status, "That disc could not be inserted.");
    EXPECT_TRUE(open());
    f.insert_answer = 0;
    send(key(PSX_KEY_RETURN));
    EXPECT_FALSE(open()) << "a disc that went in closes the menu";
    f.netplay = 1;
    send(key(PSX_KEY_F10));
    go_to("Disc", "media.insert");
    EXPECT_EQ(deduzo_runtime_ui_item_enabled(ui(), deduzo_runtime_ui_page_entry(ui(), ui()->sel_row, nullptr, 0)), 0);
}

TEST_F(Provider, QuitNeedsTwoPresses)
{
    send(key(PSX_KEY_F10));
    go_to("System", "system.quit");
    send(key(PSX_KEY_RETURN));
    // The first press only arms the item. The second sends the request and closes the menu.
    EXPECT_TRUE(f.exits.empty());
    send(key(PSX_KEY_RETURN));
    EXPECT_EQ(f.exits, std::vector<int>{0});
    EXPECT_FALSE(open());
}

TEST_F(Provider, DetachWhileOpenResumesTheGame)
{
    send(key(PSX_KEY_F10));
    p->draw(p->user, 0, 480); // nothing to draw at a zero size, and no context is needed for that
    // No closing key is sent, so the 0 in the log can only come from detach.
    p->detach(p->user);
    EXPECT_EQ(f.pauses, (std::vector<int>{1, 0}));
    EXPECT_EQ(p->is_open(p->user), 0);
    EXPECT_EQ(send(key(PSX_KEY_F10)), 0);
    ASSERT_EQ(p->attach(p->user, nullptr, nullptr, &host), 1); // for TearDown
}

} // namespace

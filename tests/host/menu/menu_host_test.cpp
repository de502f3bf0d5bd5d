// The in-game menu host table: attach rules, every callback's answers, the
// posts the host pause service takes from the exchange and carries out on
// the emulation thread while a menu thread keeps posting, the status
// members and the disc-change hook.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/switches.h"
#include "config/user_settings.h"
#include "core/scheduler.h"
#include "diagnostics/diag_hooks.h"
#include "host/frame/host_mod_neighbours.h"
#include "host/input/host_pad_neighbours.h"
#include "host/menu/host_menu_neighbours.h"
#include "host/video/host_window_neighbours.h"
#include "host/present/host_gl_present_neighbours.h"
#include "host/present/host_gl_stats_neighbours.h"
#include "host/drive/host_drive_neighbours.h"
#include "host/frame/host_pause.h"
#include "host/menu/host_services.h"
#include "host/launcher/launcher_bridge.h"
#include "host/menu/menu_exchange.h"
#include "host/menu/menu_host.h"
#include "host/menu/menu_host_exit.h"
#include "host/startup/session_flags.h"
#include "support/fresh_process.h"
#include "support/temp_dir.h"

namespace {

// Runs the menu host against a fake runtime. Stubs in the neighbour tables answer from the global
// w and record in it what the host carried out, while a fake provider, prov, keeps the host table
// it receives on attach. Tests call that table as a menu would; requests land in the shared
// exchange, and host_pause_service later carries them out on the thread that calls it. Anything
// that uses prov.host therefore needs attach() first, and callbacks that depend on current
// settings or netplay need publish() too. The fixture rebuilds w, prov and the tables for each of
// its tests.
struct World {
    int gl = 1;
    int discs = 2;
    int mounted = 1;
    int fallback = 1;
    int kind[2] = {1, 0};
    int live_capable = 1;
    int host_only = 0;
    std::vector<std::string> osd;
    HostDiscChangeHook hook = nullptr;
    void* hook_ctx = nullptr;
    PsxHostVideoSettings current{0, 0, 1, 1080, 4, 0, 0, 1000};
    PsxHostVideoSettings boot{0, 0, 1, 1080, 4, 0, 0, 1000};
    // what the host pause service carried out, and on which thread
    std::vector<PsxHostVideoSettings> applied;
    std::vector<std::string> mods;
    std::vector<int> disc_cycles;
    int saves = 0, reloads = 0;
    std::thread::id emu;
    bool wrong_thread = false;
} w;

// Sets a flag instead of failing on the spot, so the threaded test can check it once at the end.
// The vectors in w have no lock: they rely on the recording stubs running on this one thread.
void on_emu()
{
    if (std::this_thread::get_id() != w.emu) w.wrong_thread = true;
}
int gl() { return w.gl; }
// With fewer than two discs the stubs answer as for a single-disc game: count 0, mounted 0 and no
// path.
int disc_count() { return w.discs >= 2 ? w.discs : 0; }
int mounted() { return w.discs >= 2 ? w.mounted : 0; }
const char* disc_path(int n) { return w.discs >= 2 && n >= 1 && n <= w.discs ? "/discs/disc.cue" : nullptr; }
void set_fallback(int on) { w.fallback = on; }
int kind(int p) { return w.kind[p]; }
int live_capable(const char*, const char*) { return w.live_capable; }
int host_only(const char*, const char*) { return w.host_only; }
void osd(const char* text, int ms) { w.osd.push_back(std::string(text) + "@" + std::to_string(ms)); }
void set_hook(HostDiscChangeHook hook, void* ctx)
{
    w.hook = hook;
    w.hook_ctx = ctx;
}
void current(PsxHostVideoSettings* out) { *out = w.current; }
void boot(PsxHostVideoSettings* out) { *out = w.boot; }
int apply_live(const PsxHostVideoSettings* s)
{
    on_emu();
    w.applied.push_back(*s);
    return 0;
}
// Records package, option and value, as in pkg:opt=3; a feature switch is recorded by enable as
// pkg:on or pkg:off. Both share one vector, which keeps their relative order.
void set_option(const char* pkg, const char*, const char* opt, const char* value)
{
    on_emu();
    w.mods.push_back(std::string(pkg) + ":" + opt + "=" + value);
}
// Does nothing, so an option that is also changed live is not recorded twice.
void set_live(const char*, const char*, const char*, const char*) {}
void enable(const char* pkg, const char*, int on)
{
    on_emu();
    w.mods.push_back(std::string(pkg) + ":" + (on ? "on" : "off"));
}
void save_selection() { w.saves++; }
void keybinds(const char*)
{
    on_emu();
    w.reloads++;
}
void input_config(const char*) {}
int disc_cycle(int disc, int)
{
    on_emu();
    w.disc_cycles.push_back(disc);
    return 0;
}

// A menu provider that records what the host hands it.
struct Provider {
    const PsxMenuHost* host = nullptr;
    int open = 1;
    int events = 0, draws = 0;
    int attach_answer = 1;
} prov;

int p_attach(void*, PsxSdlWindow*, void*, const PsxMenuHost* host)
{
    prov.host = host;
    return prov.attach_answer;
}
int p_event(void*, const union PsxEvent*)
{
    prov.events++;
    return 1;
}
int p_is_open(void*) { return prov.open; }
void p_set_open(void*, int open) { prov.open = open; }
void p_draw(void*, int, int) { prov.draws++; }

PsxMenuProvider kProvider = {1, "Test menu", nullptr, p_attach, p_event, p_is_open, p_set_open, p_draw, nullptr};

HostMenuExchange& ex() { return host_menu_exchange(); }

// Swapping under the lock empties the queue, so a second call returns only what was posted since
// the first.
std::vector<HostModPost> take_mods()
{
    std::lock_guard<std::mutex> lock(ex().mu);
    std::vector<HostModPost> out;
    out.swap(ex().mod_posts);
    return out;
}

class MenuHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        // w is cleared before emu is set, since the assignment would wipe the thread id. The test
        // thread plays the emulation thread.
        w = World{};
        w.emu = std::this_thread::get_id();
        prov = Provider{};
        // Attaching works once per run; this reset allows it again for each test.
        menu_host_reset();
        host_services_reset();
        // The pause stack outlives a test, and one test leaves its own push on it, so it is popped
        // until empty.
        while (psx_host_pause_pop() > 0) {
        }
        g_headless = 0;
        psxtest::set_switch("PSX_OVERLAY", nullptr);
        // Each table starts as a copy of the neutral one and gets stubs only where the tests need
        // an answer or a record. The tables are set by address, and tests that change a member
        // afterwards see the change take effect, so they have to live until TearDown resets them.
        pads_ = *host_pad_neighbours_neutral();
        mods_ = *host_mod_neighbours_neutral();
        window_ = *host_window_neighbours_neutral();
        pads_.player_device_kind = kind;
        mods_.mod_option_live_capable = live_capable;
        mods_.mod_option_live_host_only = host_only;
        window_.video_current = current;
        window_.video_boot = boot;
        window_.video_apply_live = apply_live;
        mods_.mod_feature_set_option = set_option;
        mods_.mod_set_option_live = set_live;
        mods_.mod_feature_enable = enable;
        mods_.mod_save_selection = save_selection;
        pads_.keybinds_init = keybinds;
        pads_.load_input_config = input_config;
        host_pad_neighbours_set(&pads_);
        host_mod_neighbours_set(&mods_);
        host_window_neighbours_set(&window_);
        menu_ = *host_menu_neighbours_neutral();
        menu_.runtime_menu_set_fallback_enabled = set_fallback;
        menu_.osd_push = osd;
        host_menu_neighbours_set(&menu_);
        present_ = *host_gl_present_neighbours_neutral();
        present_.gl_active = gl;
        host_gl_present_neighbours_set(&present_);
        stats_ = *host_gl_stats_neighbours_neutral();
        // The same stub answers for presentation and for live rescaling, so a test that wants GL
        // without rescaling has to replace this entry.
        stats_.gl_scale_live_capable = gl;
        host_gl_stats_neighbours_set(&stats_);
        drive_ = *host_drive_neighbours_neutral();
        drive_.disc_tray_disc_count = disc_count;
        drive_.disc_tray_mounted_disc = mounted;
        drive_.disc_tray_disc_path = disc_path;
        drive_.disc_tray_set_host_hook = set_hook;
        drive_.disc_tray_cycle = disc_cycle;
        host_drive_neighbours_set(&drive_);
    }
    void TearDown() override
    {
        menu_host_reset();
        host_services_reset();
        while (psx_host_pause_pop() > 0) {
        }
        psx_clear_return_to_lobby();
        host_pad_neighbours_reset();
        host_mod_neighbours_reset();
        host_window_neighbours_reset();
        host_menu_neighbours_reset();
        host_gl_present_neighbours_reset();
        host_gl_stats_neighbours_reset();
        host_drive_neighbours_reset();
        psxtest::set_switch("PSX_OVERLAY", nullptr);
    }
    // The provider has to be registered before the setup call, which looks it up and attaches it.
    // The captured output shows whether it did: a second attach leaves out_ empty.
    void attach()
    {
        psx_menu_set_provider(&kProvider);
        testing::internal::CaptureStdout();
        deduzo_overlay_setup("/opt/game/kelvanite");
        out_ = testing::internal::GetCapturedStdout();
    }
    // the snapshot the menu reads, as the pause service publishes it
    void publish(bool netplay)
    {
        // The callbacks answer from this copy, so a test that changes w.current publishes again.
        std::lock_guard<std::mutex> lock(ex().mu);
        ex().video_current = w.current;
        ex().video_boot = w.boot;
        ex().netplay = netplay;
    }

    HostPadNeighbours pads_;
    HostModNeighbours mods_;
    HostWindowNeighbours window_;
    HostMenuNeighbours menu_;
    HostGlPresentNeighbours present_;
    HostGlStatsNeighbours stats_;
    HostDriveNeighbours drive_;
    std::string out_;
};

TEST_F(MenuHost, AttachHandsTheTableAndRoutesInputAndDrawing)
{
    attach();
    ASSERT_EQ(ex().on.load(), 1);
    EXPECT_EQ(out_, "kelvanite: in-game menu ready (Test menu)\n");
    ASSERT_EQ(prov.host, menu_host_table());
    EXPECT_EQ(prov.host->version, 1);
    EXPECT_EQ(prov.host->default_selection, 0) << "a registered provider";
    ASSERT_NE(prov.host->assets_dir, nullptr);
    EXPECT_EQ(std::string(prov.host->assets_dir).substr(std::string(prov.host->assets_dir).size() - 7), "/assets");
    EXPECT_EQ(w.fallback, 0) << "the fallback runtime menu gives way";
    int dummy = 0;
    EXPECT_EQ(psx_host_input_sink_dispatch(reinterpret_cast<const union PsxEvent*>(&dummy)), 1);
    EXPECT_EQ(prov.events, 1);
    psx_host_overlay_draw(640, 480);
    EXPECT_EQ(prov.draws, 1);
    attach();
    EXPECT_EQ(out_, "") << "attached once per run";
}

TEST_F(MenuHost, NoAttachWithoutItsConditions)
{
    // Each row breaks one condition and leaves the others met, so a missing attach can only come
    // from that condition.
    struct Case {
        const char* name;
        const char* overlay_env;
        int headless, gl;
    } cases[] = {
        {"PSX_OVERLAY=0", "0", 0, 1},
        {"headless", nullptr, 1, 1},
        {"no OpenGL presentation", nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        menu_host_reset();
        w.fallback = 1;
        if (c.overlay_env) psxtest::set_switch("PSX_OVERLAY", c.overlay_env);
        g_headless = c.headless;
        w.gl = c.gl;
        attach();
        EXPECT_EQ(ex().on.load(), 0) << c.name;
        EXPECT_EQ(w.fallback, 1) << c.name;
        psxtest::set_switch("PSX_OVERLAY", nullptr);
        g_headless = 0;
        w.gl = 1;
    }
    menu_host_reset();
    // p_attach still runs here, but its 0 keeps the exchange off and the fallback menu enabled.
    prov.attach_answer = 0;
    attach();
    EXPECT_EQ(ex().on.load(), 0) << "a provider that refuses";
    EXPECT_EQ(w.fallback, 1);
}

TEST_F(MenuHost, BuiltInProviderIsTheDefaultSelection)
{
    // No provider is registered, so the host falls back to this entry, set after the table was
    // installed.
    menu_.menu_builtin_provider = [] { return static_cast<const PsxMenuProvider*>(&kProvider); };
    testing::internal::CaptureStdout();
    deduzo_overlay_setup(nullptr);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(ex().on.load(), 1);
    EXPECT_EQ(menu_host_table()->default_selection, 1);
}

TEST_F(MenuHost, CallbackAnswers)
{
    attach();
    const PsxMenuHost* h = prov.host;
    // Netplay rules come first. Pausing is refused but unpausing is accepted; a valid disc gets 3
    // and posts nothing, as the exchange check shows.
    publish(true);
    EXPECT_EQ(h->netplay_active(), 1);
    EXPECT_EQ(h->set_paused(1), 0) << "no pause in netplay";
    EXPECT_EQ(ex().pause_wanted.load(), 0);
    EXPECT_EQ(h->set_paused(0), 1);
    EXPECT_EQ(h->disc_insert(2), 3) << "a valid disc in netplay";
    EXPECT_EQ(ex().disc_req.exchange(0), 0);
    EXPECT_EQ(h->mod_set("pkg", "feat", "opt", "1"), 0) << "not host-only";
    w.host_only = 1;
    EXPECT_EQ(h->mod_set("pkg", "feat", "opt", "1"), 1) << "host-only options change in netplay";
    // The answer 0 alone does not show a refusal, because outside netplay a feature switch is
    // queued and still answers 0. The queue length of 1 below proves that only the host-only
    // option was posted.
    EXPECT_EQ(h->mod_set("pkg", "feat", nullptr, "true"), 0) << "feature switches never in netplay";
    EXPECT_EQ(take_mods().size(), 1u);

    publish(false);
    EXPECT_EQ(h->set_paused(1), 1);
    EXPECT_EQ(ex().pause_wanted.load(), 1);
    EXPECT_EQ(h->disc_insert(0), -1);
    EXPECT_EQ(h->disc_insert(3), -1);
    EXPECT_EQ(h->disc_insert(2), 0);
    EXPECT_EQ(ex().disc_req.exchange(0), 2);
    w.discs = 1;
    EXPECT_EQ(h->disc_count(), 0);
    EXPECT_EQ(h->disc_insert(1), -1) << "a single-disc game has no disc to insert";
    EXPECT_EQ(h->disc_path(1), nullptr);

    // The exchange stores kind + 1 because 0 means no request: 2 becomes 3. Kinds outside 0 to 2,
    // such as 7 and -1, are treated as kind 0 and stored as 1.
    const struct {
        int kind, stored;
    } exits[] = {{0, 1}, {1, 2}, {2, 3}, {7, 1}, {-1, 1}};
    for (const auto& e : exits) {
        h->request_exit(e.kind);
        EXPECT_EQ(ex().exit.exchange(0), e.stored) << e.kind;
    }
    EXPECT_EQ(ex().exit.exchange(0), 0);

    EXPECT_EQ(h->mod_set("pkg", "feat", nullptr, nullptr), 0);
    EXPECT_EQ(h->mod_set(nullptr, "feat", "o", "v"), 0);
    EXPECT_TRUE(take_mods().empty()) << "null arguments post nothing";
    EXPECT_EQ(h->mod_set("pkg", "feat", nullptr, "true"), 0);
    EXPECT_EQ(h->mod_set("pkg", "feat", "opt", "3"), 1) << "live-capable";
    const std::vector<HostModPost> mods = take_mods();
    ASSERT_EQ(mods.size(), 2u);
    EXPECT_EQ(mods[0].option, "");
    EXPECT_EQ(mods[0].value, "true");
    EXPECT_EQ(mods[1].option, "opt");
}

TEST_F(MenuHost, VideoApplyRestartBits)
{
    attach();
    const PsxMenuHost* h = prov.host;
    publish(false);
    EXPECT_EQ(h->video_apply(nullptr), 0);
    EXPECT_EQ(h->video_apply(&w.current), 0);
    PsxHostVideoSettings r = w.current;
    // The result is a bit mask of changes that wait for a restart: 1 for the renderer, 4 for the
    // render thread.
    r.renderer = 2;
    EXPECT_EQ(h->video_apply(&r), 1);
    r = w.current;
    r.render_thread = 1;
    EXPECT_EQ(h->video_apply(&r), 4);
    r = w.current;
    r.internal_resolution = 720;
    EXPECT_EQ(h->video_apply(&r), 0) << "a live-capable renderer changes its resolution without a restart";
    // a renderer already switched this run back to the boot one: no restart
    w.current.renderer = 2;
    // The comparison is with the boot settings: boot has renderer 1, current has 2, and asking for
    // 1 answers 0.
    publish(false);
    r = w.current;
    r.renderer = 1;
    EXPECT_EQ(h->video_apply(&r), 0);
    w.current.renderer = 1;

    publish(true);
    r = w.current;
    r.fullscreen = 1;
    EXPECT_EQ(h->video_apply(&r), 0) << "fullscreen is allowed in netplay";
    r = w.current;
    r.frame_generation = 1;
    // The cast is needed because the mask comes back signed and bit 31 is its sign. That bit is
    // set for frame generation in netplay, unlike for fullscreen above.
    EXPECT_EQ(uint32_t(h->video_apply(&r)) & 0x80000000u, 0x80000000u);
}

TEST_F(MenuHost, ResolutionNeedsARestartWhenTheRendererCannotRescale)
{
    w.live_capable = 0;
    // gl_active still answers 1, so the menu attaches; only rescaling is ruled out. The same
    // resolution change that answers 0 with a capable renderer now answers 2.
    stats_.gl_scale_live_capable = [] { return 0; };
    attach();
    publish(false);
    PsxHostVideoSettings r = w.current;
    r.internal_resolution = 720;
    EXPECT_EQ(prov.host->video_apply(&r), 2);
}

TEST_F(MenuHost, LauncherPagesInGame)
{
    attach();
    const PsxMenuHost* h = prov.host;
    w.current = w.boot = PsxHostVideoSettings{2, 1, 1, 1080, 4, 1, 0, 1000};
    publish(false);
    w.kind[0] = 3;
    w.kind[1] = 2;
    DeduzoLauncherCSettings s{};
    s.volume = 42; // left as passed
    h->launcher_settings_get(&s);
    EXPECT_EQ(s.fullscreen, 2);
    EXPECT_EQ(s.renderer_index, 1);
    EXPECT_EQ(s.render_thread, 1);
    EXPECT_EQ(s.present_thread, 0);
    EXPECT_EQ(s.frame_generation, 1);
    EXPECT_EQ(s.input_source[0], 1) << "the PlayStation Mouse shows as keyboard or mouse";
    EXPECT_EQ(s.input_source[1], 2);
    EXPECT_EQ(s.mouse_source, 1);
    EXPECT_EQ(s.pad_mode[0], 1);
    EXPECT_EQ(s.volume, 42);

    s.fullscreen = 1;
    s.render_thread = 0;
    EXPECT_EQ(h->launcher_settings_apply(&s), 4) << "the thread change waits for a relaunch";
    // Applying only leaves a post in the exchange. host_launcher_video merges it with whatever the
    // current settings are, so the page's fullscreen value of 1 becomes 2 when current is 2 and 1
    // when current is windowed, while 0 gives 0.
    ASSERT_TRUE(ex().ls_pending);
    const PsxHostVideoSettings v = host_launcher_video(w.current, ex().ls_post);
    EXPECT_EQ(v.fullscreen, 2) << "fullscreen on keeps the current mode";
    EXPECT_EQ(v.render_thread, 0);
    EXPECT_EQ(v.frame_generation, 1);
    PsxHostVideoSettings windowed = w.current;
    windowed.fullscreen = 0;
    EXPECT_EQ(host_launcher_video(windowed, ex().ls_post).fullscreen, 1);
    s.fullscreen = 0;
    h->launcher_settings_apply(&s);
    EXPECT_EQ(host_launcher_video(w.current, ex().ls_post).fullscreen, 0);

    DeduzoLauncherCGameInfo info{};
    info.quick_controls = 7;
    g_ps_mouse_launcher_entry = true;
    h->launcher_game_info(&info);
    g_ps_mouse_launcher_entry = false;
    EXPECT_STREQ(info.system_code, "psx");
    EXPECT_STREQ(info.system_title, "PLAYSTATION");
    EXPECT_EQ(info.vsync_offered, 0);
    EXPECT_EQ(info.render_pipeline_offered, 1);
    EXPECT_EQ(info.renderer_count, 2);
    EXPECT_STREQ(info.renderer_labels[1], "OpenGL");
    EXPECT_EQ(info.player_count, 2);
    EXPECT_STREQ(info.title, "Kelvanite");
    EXPECT_EQ(info.mouse_offered, 1);
    EXPECT_STREQ(info.mouse_label, "PlayStation Mouse");
    EXPECT_EQ(info.quick_controls, 7) << "fields not named are left as passed";
}

TEST_F(MenuHost, OnlyTheLastVideoPostOfAFrameIsApplied)
{
    attach();
    PsxHostVideoSettings first = w.current, second = w.current;
    first.fullscreen = 1;
    second.fullscreen = 2;
    // Both posts go in before a service pass and the second replaces the first; the pass takes it
    // out, so the next pass applies nothing.
    prov.host->video_apply(&first);
    prov.host->video_apply(&second);
    host_pause_service();
    ASSERT_EQ(w.applied.size(), 1u);
    EXPECT_EQ(w.applied[0].fullscreen, 2);
    host_pause_service();
    EXPECT_EQ(w.applied.size(), 1u) << "a post is applied once";
}

TEST_F(MenuHost, PostsFromTheMenuThreadAreCarriedOutOnTheEmulationThread)
{
    attach();
    std::atomic<bool> done{false};
    // The menu thread posts while the test thread services. It may read w.current without a lock
    // because apply_live records settings without storing them there.
    std::thread menu([&] {
        const PsxMenuHost* h = prov.host;
        for (int i = 0; i < 200; ++i) {
            const std::string v = std::to_string(i);
            h->mod_set("pkg", "feat", "opt", v.c_str());
            // True for i = 0, 50, 100 and 150. Requests that meet before a pass collapse into one,
            // hence 1 to 4 reloads further down.
            if (i % 50 == 0) h->reload_bindings();
            PsxHostVideoSettings r = w.current;
            // A different scale per post makes the applied ones traceable: some may be skipped,
            // but the numbers must rise.
            r.internal_scale = i;
            h->video_apply(&r);
        }
        h->mod_set("pkg", "feat", nullptr, "false");
        h->disc_insert(2);
        h->set_paused(1);
        done = true;
    });
    while (!done) host_pause_service();
    menu.join();
    // done can be seen before a pass has taken the last posts, so one more pass after the join
    // collects them.
    host_pause_service();

    EXPECT_FALSE(w.wrong_thread);
    // 200 options and one feature switch: mod posts queue up and none may be merged or lost,
    // unlike video posts.
    ASSERT_EQ(w.mods.size(), 201u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(w.mods[size_t(i)], "pkg:opt=" + std::to_string(i)) << "in call order";
    EXPECT_EQ(w.mods.back(), "pkg:off");
    EXPECT_GE(w.saves, 1) << "the selection is saved after a batch";
    ASSERT_FALSE(w.applied.empty());
    EXPECT_EQ(w.applied.back().internal_scale, 199) << "the last post wins";
    for (size_t i = 1; i < w.applied.size(); ++i)
        EXPECT_LT(w.applied[i - 1].internal_scale, w.applied[i].internal_scale);
    EXPECT_GE(w.reloads, 1);
    EXPECT_LE(w.reloads, 4);
    EXPECT_EQ(w.disc_cycles, std::vector<int>{2});
    EXPECT_EQ(psx_host_pause_depth(), 1) << "the menu's pause is held while it is open";
    EXPECT_EQ(psx_host_ui_capture_active(), 1);

    // back to the launcher: the pause is let go, the menu closed and the
    // scheduler asked to leave the guest
    prov.host->request_exit(1);
    // Capture starts after request_exit, so the message found comes from the service pass and not
    // from the request.
    testing::internal::CaptureStdout();
    host_pause_service();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "kelvanite: in-game menu -> frontend loop\n");
    EXPECT_EQ(psx_host_pause_depth(), 0);
    EXPECT_EQ(prov.open, 0);
    EXPECT_TRUE(host_menu_launcher_requested());
    EXPECT_TRUE(psx_return_to_lobby_requested());
    host_menu_exit_reset();
}

TEST_F(MenuHost, StatusMembersAreValidJsonWithAnEscapedName)
{
    PsxMenuProvider named = kProvider;
    named.name = "Menu \"A\" \\ B\n";
    psx_menu_set_provider(&named);
    testing::internal::CaptureStdout();
    deduzo_overlay_setup(nullptr);
    testing::internal::GetCapturedStdout();
    // Supplies the pause_depth of 1; pause_held is set by hand further down since no service pass
    // runs in this test.
    psx_host_pause_push("test");
    w.current.internal_resolution = 720;
    publish(false);
    ex().pause_held = 1;
    char buf[1024];
    const int n = psx_debug_menu_host_json(buf, sizeof buf);
    // The text has no enclosing braces: it holds members to be placed inside a larger object.
    EXPECT_EQ(std::string(buf),
              "\"provider\":\"Menu \\\"A\\\" \\\\ B\\n\",\"attached\":1,\"default_selection\":0,\"open\":1,"
              "\"paused\":1,\"pause_depth\":1,\"ui_capture\":0,\"netplay\":0,\"internal_resolution\":720,"
              "\"fullscreen\":0,\"render_thread\":0,\"frame_generation\":0,\"disc_count\":2,\"disc_mounted\":1");
    EXPECT_EQ(n, int(strlen(buf)));
    char tiny[16];
    // 15 characters and the terminator fill the 16 bytes, and the returned length stays below the
    // buffer size.
    EXPECT_LT(psx_debug_menu_host_json(tiny, sizeof tiny), int(sizeof tiny));
    EXPECT_EQ(strlen(tiny), sizeof tiny - 1) << "cut, still terminated";
}

TEST_F(MenuHost, DiscChangeHookRemembersTheDisc)
{
    psxtest::TempDir dir("menuhost");
    const std::string settings = dir.str("settings.toml");
    {
        // The inner scope closes the file, so its text is written out before the hook loads it.
        std::ofstream f(settings);
        f << "[video]\nrenderer = \"software\"\n";
    }
    menu_host_register_disc_hook(1, "/discs/disc1.cue", settings.c_str());
    ASSERT_NE(w.hook, nullptr);
    // Plays the disc tray reporting that disc 2 went in; the settings file on disk must then name
    // it.
    w.hook(w.hook_ctx, 2, "/discs/disc2.cue");
    const KelvaniteV4::UserSettings s = KelvaniteV4::load_user_settings(settings);
    EXPECT_TRUE(s.has_disc_selected);
    EXPECT_EQ(s.disc_selected, 2);
    EXPECT_EQ(s.disc_path, "/discs/disc2.cue");
    EXPECT_TRUE(s.has_renderer) << "other settings kept";
    EXPECT_EQ(s.renderer, 0);
    ASSERT_EQ(w.osd.size(), 1u);
    EXPECT_EQ(w.osd[0], "Disc 2 inserted@2500");

    const std::string broken = dir.str("broken.toml");
    {
        std::ofstream f(broken);
        f << "[video\nrenderer = \n";
    }
    // Registering again swaps in the broken file. The message still appears, bringing the count to
    // 2, though nothing is written.
    menu_host_register_disc_hook(1, "/discs/disc1.cue", broken.c_str());
    w.hook(w.hook_ctx, 2, "/discs/disc2.cue");
    std::ifstream f(broken);
    std::stringstream text;
    text << f.rdbuf();
    EXPECT_EQ(text.str(), "[video\nrenderer = \n") << "a file that does not parse is left alone";
    EXPECT_EQ(w.osd.size(), 2u);
}

TEST(MenuHostExit, BackToTheLauncherTakesTheNormalEnd)
{
    // The request sets flags for the whole process, so it runs in a process of its own.
    EXPECT_IN_FRESH_PROCESS({
        testing::internal::CaptureStdout();
        host_menu_request_launcher();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "kelvanite: in-game menu -> frontend loop\n");
        EXPECT_TRUE(host_menu_launcher_requested());
        EXPECT_TRUE(psx_return_to_lobby_requested()) << "the guest leaves the scheduler";
        EXPECT_STREQ(psx_crash_trace_exit_origin(), "menu_to_launcher");
    });
    using V = std::vector<std::string>;
    // Launcher switches already present are dropped and --launcher goes at the end, so it appears
    // exactly once; other arguments stay, here --disc with its file.
    EXPECT_EQ(host_menu_launcher_args(V{"--disc", "a.cue", "--no-launcher"}), (V{"--disc", "a.cue", "--launcher"}));
    EXPECT_EQ(host_menu_launcher_args(V{"--launcher", "--headless"}), (V{"--headless", "--launcher"}));
    EXPECT_EQ(host_menu_launcher_args(V{}), (V{"--launcher"}));
}

} // namespace

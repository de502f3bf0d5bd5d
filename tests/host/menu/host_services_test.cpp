// Host services for mods and the in-game menu: draw registrations under
// concurrent drawing, the input sink and menu registrations, Windows
// command-line quoting, the mods' controller hooks and host setters, and
// the classification of video changes.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <string>
#include <thread>

#include "devices/cdrom/cdrom.h"
#include "host/frame/frame_pacing.h"
#include "host/startup/host_relaunch.h"
#include "host/menu/host_services.h"
#include "host/drive/load_accel_steps.h"
#include "host/video/mod_host_setters.h"
#include "host/video/video_change_bits.h"
#include "psx_mod_host.h"

namespace {

// Drives the host's C entry points with recording callbacks and tables of inputs. The fixture
// tests reset the registered callbacks around each test, and their draw callbacks leave what they
// saw in globals for the test to read. One test registers callbacks while a second thread draws,
// so it counts through atomics instead. The remaining tests call plain functions without a
// fixture, and the one for mod setters puts shared globals back at its end.
int g_calls;
int g_last_w, g_last_h;
void* g_last_ctx;

void count_draw(int w, int h, void* ctx)
{
    ++g_calls;
    g_last_w = w;
    g_last_h = h;
    g_last_ctx = ctx;
}

// The tests expect 1 from a registration made inside a draw, so a leftover -1 shows that the
// replacing callback never ran.
int g_inner_result = -1;
void replace_self(int, int, void*) { g_inner_result = psx_host_overlay_set_draw_cb(count_draw, nullptr); }
void replace_hud(int, int, void*) { g_inner_result = psx_host_set_hud_draw_cb(count_draw, nullptr); }

class HostServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_services_reset();
        g_calls = 0;
        g_inner_result = -1;
    }
    // A test may end with count_draw still registered, as the replacement test does, so the reset
    // also runs afterwards.
    void TearDown() override { host_services_reset(); }
};

TEST_F(HostServices, OverlayDrawNeedsASizeAndPassesItsContext)
{
    int ctx = 0;
    EXPECT_EQ(psx_host_overlay_has_draw(), 0);
    EXPECT_EQ(psx_host_overlay_set_draw_cb(count_draw, &ctx), 0);
    EXPECT_EQ(psx_host_overlay_has_draw(), 1);
    psx_host_overlay_draw(0, 480);
    psx_host_overlay_draw(640, 0);
    EXPECT_EQ(g_calls, 0);
    psx_host_overlay_draw(640, 480);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_last_w, 640);
    EXPECT_EQ(g_last_h, 480);
    EXPECT_EQ(g_last_ctx, &ctx);
    psx_host_overlay_set_draw_cb(nullptr, nullptr);
    EXPECT_EQ(psx_host_overlay_has_draw(), 0);
    psx_host_overlay_draw(640, 480);
    EXPECT_EQ(g_calls, 1);
}

TEST_F(HostServices, CallbacksMayReplaceThemselvesFromInsideTheirDraw)
{
    psx_host_overlay_set_draw_cb(replace_self, nullptr);
    // This first draw runs replace_self, which does not count itself, so g_calls is still 0 until
    // the second draw reaches count_draw.
    psx_host_overlay_draw(320, 240);
    EXPECT_EQ(g_inner_result, 1) << "the old pair is not waited for from inside its own draw";
    psx_host_overlay_draw(320, 240);
    EXPECT_EQ(g_calls, 1) << "the replacement draws next";

    // Setting -1 again keeps the 1 left by the overlay half from passing for the HUD's answer.
    // g_calls is not cleared, so the HUD's counted draw takes it from 1 to 2.
    g_inner_result = -1;
    psx_host_set_hud_draw_cb(replace_hud, nullptr);
    psx_host_hud_draw(320, 240);
    EXPECT_EQ(g_inner_result, 1);
    psx_host_hud_draw(320, 240);
    EXPECT_EQ(g_calls, 2);
    psx_host_hud_draw(0, 240);
    EXPECT_EQ(g_calls, 2);
}

// Each callback only ever sees its own context: a draw running while the
// registration changes must not mix one pair's callback with another's.
std::atomic<int> g_mixed{0};
std::atomic<long> g_drawn{0};
int kCtxA, kCtxB;
void draw_a(int, int, void* ctx)
{
    if (ctx != &kCtxA) g_mixed++;
    g_drawn++;
}
void draw_b(int, int, void* ctx)
{
    if (ctx != &kCtxB) g_mixed++;
    g_drawn++;
}

TEST_F(HostServices, RegistrationsChangeSafelyWhileAnotherThreadDraws)
{
    std::atomic<bool> stop{false};
    std::thread presenter([&] {
        while (!stop) {
            psx_host_overlay_draw(640, 480);
            psx_host_hud_draw(640, 480);
        }
    });
    // swap until the presenter has drawn a good many times meanwhile
    for (long i = 0; i < 20000 || (g_drawn.load() < 20000 && i < 50000000); ++i) {
        // Odd i gives the overlay draw_a with kCtxA and the HUD draw_b with kCtxB, even i the
        // reverse. Callback and context change together, so a torn pair would hand kCtxB to draw_a
        // and raise g_mixed. At least 20000 swaps run, and more follow while fewer than 20000
        // draws are counted, up to 50000000 in all.
        psx_host_overlay_set_draw_cb(i & 1 ? draw_a : draw_b, i & 1 ? &kCtxA : &kCtxB);
        psx_host_set_hud_draw_cb(i & 1 ? draw_b : draw_a, i & 1 ? &kCtxB : &kCtxA);
    }
    stop = true;
    // Both counters are read after the join, when no draw can still change them; the join also has
    // to come before stop and presenter go out of scope.
    presenter.join();
    EXPECT_EQ(g_mixed.load(), 0);
    EXPECT_GT(g_drawn.load(), 0);
}

int g_sink_ctx;
// Answers 7 rather than 1 so that the dispatch check for 1 shows that a nonzero answer is
// normalised.
int consume(const union PsxEvent*, void* ctx) { return ctx == &g_sink_ctx ? 7 : 0; }

TEST_F(HostServices, InputSinkCaptureAndMenuRegistrations)
{
    const union PsxEvent* event = reinterpret_cast<const union PsxEvent*>(&g_sink_ctx);
    EXPECT_EQ(psx_host_input_sink_dispatch(event), 0) << "no sink";
    psx_host_set_input_sink(consume, &g_sink_ctx);
    // The sink would answer 7 here, since its context matches, so the 0 shows that a null event is
    // turned away before it.
    EXPECT_EQ(psx_host_input_sink_dispatch(nullptr), 0);
    EXPECT_EQ(psx_host_input_sink_dispatch(event), 1);

    psx_host_set_ui_capture(5);
    EXPECT_EQ(psx_host_ui_capture_active(), 1);
    psx_host_set_ui_capture(0);
    EXPECT_EQ(psx_host_ui_capture_active(), 0);

    // Version 2 is refused and leaves no provider set, version 1 is taken. The getter returns the
    // very pointer passed in, so a provider has to outlive its registration; passing null ends it
    // and answers 1.
    PsxMenuProvider v2{2, "new", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    PsxMenuProvider v1{1, "menu", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(psx_menu_set_provider(&v2), 0);
    EXPECT_EQ(psx_menu_provider(), nullptr);
    EXPECT_EQ(psx_menu_set_provider(&v1), 1);
    EXPECT_EQ(psx_menu_provider(), &v1);
    EXPECT_EQ(psx_menu_set_provider(nullptr), 1);
    EXPECT_EQ(psx_menu_provider(), nullptr);
}

TEST(HostRelaunch, WindowsQuotingRoundTrips)
{
    // Backslashes are doubled only where a quote follows. In the seventh row two backslashes and a
    // quote become five backslashes and a quote: two pairs, plus one to escape the quote. The
    // fourth row's trailing backslash is doubled because of the closing quote. Empty and null
    // arguments become a pair of quotes, which keeps their place on the line.
    struct Case {
        const char* arg;
        const char* quoted;
    } cases[] = {
        {"plain", "plain"},
        {"a b", "\"a b\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\dir with space\\", "\"C:\\dir with space\\\\\""},
        {"back\\slash", "back\\slash"},
        {"tab\there", "\"tab\there\""},
        {"x\\\\\"y", "\"x\\\\\\\\\\\"y\""},
        {"", "\"\""},
        {nullptr, "\"\""},
    };
    for (const Case& c : cases) {
        char buf[64];
        const size_t n = psx_win_cmdline_quote(c.arg, buf, sizeof buf);
        EXPECT_STREQ(buf, c.quoted) << (c.arg ? c.arg : "(null)");
        EXPECT_EQ(n, strlen(c.quoted));
        EXPECT_EQ(psx_win_cmdline_quote(c.arg, nullptr, 0), n) << "measuring only";
    }
    char small[4];
    // The return value is the full length, 7, even when the buffer is too short; three characters
    // and the terminator fit into the 4 bytes.
    EXPECT_EQ(psx_win_cmdline_quote("a b c", small, sizeof small), 7u);
    EXPECT_STREQ(small, "\"a ");

    const char* argv[] = {"C:\\Games\\kelvanite.exe", "--disc", "my disc.cue"};
    // The joined line is heap memory that the caller releases with free, also for zero arguments,
    // where it is an empty string and not null.
    char* line = psx_win_cmdline_join(3, argv);
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line, "C:\\Games\\kelvanite.exe --disc \"my disc.cue\"");
    free(line);
    line = psx_win_cmdline_join(0, argv);
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line, "");
    free(line);
}

TEST(ModHostSetters, RangesAreChecked)
{
    // Refusals are looked for on stderr and acceptances on stdout. Only EXPECT checks follow until
    // the captures end, so a failed one cannot leave them open.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(psx_mod_set_disc_speed(0, 257), 0);
    EXPECT_EQ(psx_mod_set_disc_speed(1025, 0), 0);
    EXPECT_EQ(psx_mod_set_disc_speed(0, 16), 1);
    EXPECT_EQ(g_mod_disc_instant_budget, 16);
    EXPECT_EQ(cdrom_get_instant_rate(), 16);
    EXPECT_EQ(psx_mod_set_disc_speed(4, 0), 1);
    EXPECT_EQ(g_mod_disc_divisor, 4);
    EXPECT_EQ(g_mod_disc_instant_budget, -1);

    EXPECT_EQ(psx_mod_set_texture_filter(3), 0);
    EXPECT_EQ(psx_mod_set_texture_filter(2), 1);
    EXPECT_EQ(g_mod_texfilter, 2);
    EXPECT_EQ(psx_mod_set_widescreen_hud_size(2), 0);
    EXPECT_EQ(psx_mod_set_widescreen_hud_size(1), 1);
    EXPECT_EQ(psx_mod_set_auto_skip_fmv(2), 0);
    EXPECT_EQ(psx_mod_set_auto_skip_fmv(1), 1);
    EXPECT_EQ(g_auto_skip_fmv, 1);
    EXPECT_EQ(psx_mod_set_bezel_artwork(""), 0);
    EXPECT_EQ(psx_mod_set_bezel_artwork(nullptr), 0);
    g_video_renderer = 0;
    EXPECT_EQ(psx_mod_set_bezel_artwork("art/bezel.png"), 1);
    EXPECT_EQ(g_bezel_path, "art/bezel.png");
    EXPECT_EQ(g_video_renderer, 1);
    EXPECT_EQ(psx_mod_set_load_acceleration(1025, 0), 0);
    EXPECT_EQ(psx_mod_set_load_acceleration(4, 61), 0);
    EXPECT_EQ(psx_mod_set_load_acceleration(8, 10), 1);
    EXPECT_EQ(g_turbo_load_release_frames, 10);

    // Starts from 1 so that the 120 Hz call can be seen turning vsync off. Rates 59 and 1001 are
    // refused, yet 0 is accepted and means uncapped, stored as a period of exactly 0.0.
    g_video_vsync = 1;
    EXPECT_EQ(psx_mod_set_native_vblank_rate(59), 0);
    EXPECT_EQ(psx_mod_set_native_vblank_rate(1001), 0);
    EXPECT_EQ(psx_mod_set_native_vblank_rate(60), 1);
    EXPECT_EQ(g_video_vsync, 1) << "60 Hz keeps vsync";
    EXPECT_DOUBLE_EQ(g_frame_period_ms, 1000.0 / 60);
    EXPECT_EQ(psx_mod_set_native_vblank_rate(120), 1);
    EXPECT_EQ(g_video_vsync, 0);
    EXPECT_DOUBLE_EQ(g_guest_frame_period_ms, 1000.0 / 120);
    EXPECT_EQ(psx_mod_set_native_vblank_rate(0), 1);
    EXPECT_EQ(g_frame_period_ms, 0.0);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("kelvanite: mod selected native guest VBlank pacing at 120 FPS (8.3333 ms/frame)\n"),
              std::string::npos);
    EXPECT_NE(out.find("kelvanite: mod selected uncapped native guest VBlank pacing\n"), std::string::npos);
    EXPECT_NE(err.find("kelvanite: mod rejected disc speed (divisor 0, instant budget 257)\n"), std::string::npos);
    EXPECT_NE(err.find("kelvanite: mod rejected invalid native VBlank rate 59 FPS\n"), std::string::npos);
    EXPECT_NE(err.find("kelvanite: mod rejected load acceleration (multiplier 1025, release frames 0)\n"),
              std::string::npos);
    // These globals are shared by the whole process, so the pacing goes back to the NTSC period
    // and FMV skipping to off before other tests run.
    g_mod_native_vblank_rate = 0;
    g_frame_period_ms = g_guest_frame_period_ms = PSX_NTSC_FRAME_MS;
    g_auto_skip_fmv = 0;
    mod_host_setters_reset();
}

TEST(VideoChangeBits, RestartAndLiveClasses)
{
    // Fields are positional: fullscreen, frame generation, renderer, internal resolution, internal
    // scale, two thread flags, supersampling. The rows after the first differ from this base in
    // one or two of them.
    const PsxHostVideoSettings base{0, 0, 1, 1080, 4, 0, 0, 1000};
    struct Case {
        const char* name;
        PsxHostVideoSettings want;
        // The backend column holds the bits for a backend that cannot rescale live, the restart
        // column those for one that can. A new resolution is therefore 0x2 in one and 0 in the
        // other, while a renderer change with a thread change is 0x1 | 0x4 = 0x5 in both.
        uint32_t restart, backend, live;
    } cases[] = {
        {"same", base, 0, 0, 0},
        {"renderer", {0, 0, 2, 1080, 4, 0, 0, 1000}, 0x1, 0x1, 0},
        {"render thread", {0, 0, 1, 1080, 4, 1, 0, 1000}, 0x4, 0x4, 0},
        {"renderer and thread", {0, 0, 0, 1080, 4, 0, 1, 1000}, 0x5, 0x5, 0},
        {"scale", {0, 0, 1, 1080, 5, 0, 0, 1000}, 0x2, 0x2, 0},
        {"resolution", {0, 0, 1, 720, 4, 0, 0, 1000}, 0, 0x2, 0x80},
        {"supersampling", {0, 0, 1, 1080, 4, 0, 0, 1500}, 0, 0x2, 0x80},
        {"fullscreen", {2, 0, 1, 1080, 4, 0, 0, 1000}, 0, 0, 0x01},
        {"frame generation", {0, 1, 1, 1080, 4, 0, 0, 1000}, 0, 0, 0x40},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(psx_host_video_restart_bits(&base, &c.want), c.restart) << c.name;
        EXPECT_EQ(psx_host_video_restart_bits_backend(&base, &c.want, 0), c.backend) << c.name;
        EXPECT_EQ(psx_host_video_restart_bits_backend(&base, &c.want, 1), c.restart) << c.name << " (live)";
        EXPECT_EQ(psx_host_video_live_changes(&base, &c.want), c.live) << c.name;
    }
    EXPECT_EQ(psx_host_video_restart_bits(nullptr, &base), 0u);
    EXPECT_EQ(psx_host_video_live_changes(&base, nullptr), 0u);
}

} // namespace

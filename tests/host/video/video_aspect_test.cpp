// Display aspect, widescreen projection and the host look: which aspects
// mods may select, what the inspection server's aspect applies at once,
// the projection mode and coprocessor aspect for each aspect and switch,
// the field-of-view scale, scanline strengths and the look worked out from
// the title's values and the mods' requests.
#include <string>

#include "devices/gte/gte_projection_state.h"
#include "diagnostics/diag_hooks.h"
#include "host/video/host_look.h"
#include "host/video/mod_host_setters.h"
#include "psx_mod_host.h"
#include "host/video/video_aspect.h"
#include "video_fakes.h"

using namespace videotest;
namespace gte = KelvaniteV4::GTE;

namespace {

// Fixture for the aspect and projection tests. On top of VideoTest's fakes it starts at a plain
// 4:3 picture with the game running, and it also resets the coprocessor's projection state, which
// lives outside g_video and would carry over to the next test.
class VideoAspect : public VideoTest {
protected:
    void SetUp() override
    {
        VideoTest::SetUp();
        g_video.aspect_num = 4;
        g_video.aspect_den = 3;
        g_video.ws_adaptive_view = 0;
        g_video.ws_engaged = 0;
        g_video.ws_native_wide = 0;
        // -1 stands for no mode chosen yet, so the next refresh_widescreen_projection configures
        // the widescreen layer whatever mode it works out.
        g_video.ws_projection_mode = -1;
        g_fov_scale = 0;
        // Widescreen engages only once the game has started; without this the refresh would switch
        // it off again, as WidescreenStaysOffBeforeTheGameStarts shows.
        fntrace_restore_game_started(1);
        gte_set_display_aspect(4, 3);
        gte_set_fov_scale(1, 1);
    }
    void TearDown() override
    {
        fntrace_restore_game_started(0);
        gte_set_display_aspect(4, 3);
        gte_set_fov_scale(1, 1);
        mod_host_setters_reset();
        VideoTest::TearDown();
    }
    // Runs f with both streams captured and returns its stdout. The stderr text is fetched just to
    // end that capture, since GoogleTest aborts when a second capture of the same stream starts
    // while one is open.
    static std::string quiet_stdout_of(void (*f)())
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        f();
        testing::internal::GetCapturedStderr();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(VideoAspect, FixedAspectsNotNarrowerThanFourThree)
{
    struct Case {
        uint32_t num, den;
        int ok;
    };
    // An aspect passes when num * 3 >= den * 4, neither term is zero and num does not exceed 99.
    // 8:6 gives 24 >= 24 and passes, 47:36 gives 141 < 144 and fails, and 100:9 fails on its first
    // term although it is wide enough.
    const Case cases[] = {{16, 9, 1}, {4, 3, 1}, {21, 9, 1}, {99, 1, 1}, {3, 4, 0},  {0, 9, 0},
                          {100, 9, 0}, {16, 0, 0}, {9, 99, 0}, {8, 6, 1}, {47, 36, 0}};
    for (const Case& c : cases) {
        g_video.aspect_num = 4;
        g_video.aspect_den = 3;
        g_video.ws_adaptive_view = 1;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(psx_mod_set_fixed_display_aspect(c.num, c.den), c.ok) << c.num << ":" << c.den;
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string pair = std::to_string(c.num) + ":" + std::to_string(c.den);
        if (c.ok) {
            EXPECT_EQ(out, "kelvanite: mod selected fixed display aspect " + pair + "\n");
            EXPECT_EQ(g_video.aspect_num, (int)c.num);
            EXPECT_EQ(g_video.aspect_den, (int)c.den);
            EXPECT_EQ(g_video.ws_adaptive_view, 0);
        } else {
            EXPECT_EQ(err, "kelvanite: mod rejected invalid display aspect " + pair + "\n");
            EXPECT_EQ(g_video.aspect_num, 4) << pair << " changes nothing";
            EXPECT_EQ(g_video.ws_adaptive_view, 1);
        }
    }
}

TEST_F(VideoAspect, AdaptiveAspectKeepsTheCurrentOne)
{
    g_video.aspect_num = 16;
    g_video.aspect_den = 9;
    testing::internal::CaptureStdout();
    EXPECT_EQ(psx_mod_set_adaptive_display_aspect(0, 0), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "kelvanite: mod selected adaptive display aspect (initial 16:9, fit to window, no upper aspect "
              "limit)\n");
    EXPECT_EQ(g_video.ws_adaptive_view, 1);
    EXPECT_EQ(g_video.ws_adaptive_max_num, 0);
    EXPECT_EQ(g_video.ws_adaptive_max_den, 0);

    testing::internal::CaptureStdout();
    EXPECT_EQ(psx_mod_set_adaptive_display_aspect(21, 9), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "kelvanite: mod selected adaptive display aspect (initial 16:9, range 4:3 through 21:9)\n");
    EXPECT_EQ(g_video.ws_adaptive_max_num, 21);
    EXPECT_EQ(g_video.aspect_num, 16) << "the aspect follows the window later";

    testing::internal::CaptureStderr();
    // 1:2 is narrower than 4:3, so it cannot be the upper end of the range; the 21:9 limit from
    // the previous call survives.
    EXPECT_EQ(psx_mod_set_adaptive_display_aspect(1, 2), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kelvanite: mod rejected invalid adaptive display aspect 1:2\n");
    EXPECT_EQ(g_video.ws_adaptive_max_num, 21);
}

TEST_F(VideoAspect, DebugAspectAppliesAtOnce)
{
    g_video.ws_engaged = 1;
    testing::internal::CaptureStdout();
    // One call has to reach the OpenGL and Vulkan presenters and the widescreen layer without
    // waiting for a frame. The third argument picks the adaptive view, as the last call of the
    // test shows with 0:0.
    EXPECT_EQ(psx_debug_display_aspect(16, 9, 0), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_fakes.gl_num, 16);
    EXPECT_EQ(g_fakes.gl_den, 9);
    EXPECT_EQ(g_fakes.vk_num, 16);
    EXPECT_EQ(g_fakes.vk_den, 9);
    EXPECT_EQ(g_video.ws_projection_mode, 1);
    ASSERT_EQ(g_fakes.ws.size(), 1u);
    EXPECT_EQ(g_fakes.ws[0].mode, 1);
    EXPECT_EQ(g_fakes.ws[0].num, 16);

    testing::internal::CaptureStderr();
    EXPECT_EQ(psx_debug_display_aspect(1, 1, 0), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_fakes.gl_num, 16) << "a refused aspect reaches nobody";
    testing::internal::CaptureStdout();
    EXPECT_EQ(psx_debug_display_aspect(0, 0, 1), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_video.ws_adaptive_view, 1);
}

TEST_F(VideoAspect, ProjectionModeFollowsTheAspectAndSwitches)
{
    struct Case {
        int num, den, native, local_view_only, mode, xnum, xden;
        const char* what;
    };
    // xnum/xden is the horizontal squeeze that fits the wide view into a 4:3 frame: (4 * den) / (3
    // * num), reduced. 16:9 gives 36/48 = 3/4 and 21:9 gives 36/63 = 4/7. Native wide and
    // local-view-only leave x unsqueezed at 1/1, with mode 2 and mode 0.
    const Case cases[] = {
        {4, 3, 0, 0, 0, 1, 1, "4:3"},
        {16, 9, 0, 0, 1, 3, 4, "16:9 squashed"},
        {16, 9, 1, 0, 2, 1, 1, "16:9 native wide"},
        {21, 9, 0, 1, 0, 1, 1, "local views only"},
        {21, 9, 0, 0, 1, 4, 7, "21:9 squashed"},
    };
    for (const Case& c : cases) {
        g_fakes.ws.clear();
        g_video.ws_engaged = 1;
        // Forgetting the mode makes the first refresh configure; the second one finds the same
        // mode and must add no entry to g_fakes.ws.
        g_video.ws_projection_mode = -1;
        g_video.aspect_num = c.num;
        g_video.aspect_den = c.den;
        g_video.ws_native_wide = c.native;
        g_fakes.local_view_only = c.local_view_only;
        g_video.ws_hud_sprt = 1;
        g_video.ws_anchor_addr = 0x80012340u;
        refresh_widescreen_projection();
        EXPECT_EQ(g_video.ws_projection_mode, c.mode) << c.what;
        EXPECT_EQ(gte::s_ws_xnum, c.xnum) << c.what;
        EXPECT_EQ(gte::s_ws_xden, c.xden) << c.what;
        ASSERT_EQ(g_fakes.ws.size(), 1u) << c.what;
        EXPECT_EQ(g_fakes.ws[0].num, c.num) << c.what;
        EXPECT_EQ(g_fakes.ws[0].den, c.den) << c.what;
        EXPECT_EQ(g_fakes.ws[0].mode, c.mode) << c.what;
        EXPECT_EQ(g_fakes.ws[0].anchor, 0x80012340u) << c.what;
        EXPECT_EQ(g_fakes.ws[0].hud_sprt, 1) << c.what;
        refresh_widescreen_projection();
        EXPECT_EQ(g_fakes.ws.size(), 1u) << c.what << ": nothing changed, nothing configured";
    }
    g_fakes.ws.clear();
    // The last case already left native wide at 0, so the value does not change here, yet the
    // layer is configured once more. With 21:9 still set the result is mode 1.
    psx_ws_set_native_wide(0);
    EXPECT_EQ(psx_ws_get_native_wide(), 0);
    ASSERT_EQ(g_fakes.ws.size(), 1u) << "the switch forces a new choice";
    EXPECT_EQ(g_fakes.ws[0].mode, 1);
}

TEST_F(VideoAspect, WidescreenStaysOffBeforeTheGameStarts)
{
    fntrace_restore_game_started(0);
    g_video.ws_engaged = 1;
    g_video.aspect_num = 16;
    g_video.aspect_den = 9;
    // Puts a wide aspect into the coprocessor state beforehand, so that an xnum of 1 afterwards
    // proves the refresh took it back.
    gte_set_display_aspect(16, 9);
    refresh_widescreen_projection();
    EXPECT_EQ(g_video.ws_engaged, 0);
    EXPECT_EQ(g_video.ws_projection_mode, -1);
    EXPECT_EQ(gte::s_ws_xnum, 1);
    ASSERT_EQ(g_fakes.ws.size(), 1u);
    EXPECT_EQ(g_fakes.ws[0].num, 4);
    EXPECT_EQ(g_fakes.ws[0].den, 3);
    EXPECT_EQ(g_fakes.ws[0].hud_sprt, 0);
    EXPECT_EQ(g_fakes.ws[0].mode, 0);
    refresh_widescreen_projection();
    EXPECT_EQ(g_fakes.ws.size(), 1u) << "disengaged: nothing more";
}

TEST_F(VideoAspect, FieldOfViewScale)
{
    struct Case {
        double fov;
        int num, den;
    };
    // The ratio is 1000 over the scale in thousandths, so 1.25 gives 1000/1250. 0 means unset and
    // gives 1/1 like 1.0, and 0.0001 would round to a zero divisor, so the divisor is held at 1.
    const Case cases[] = {{1.25f, 1000, 1250}, {0.0f, 1, 1}, {1.0f, 1, 1}, {0.0001f, 1000, 1}, {0.5f, 1000, 500}};
    for (const Case& c : cases) {
        g_fov_scale = c.fov;
        refresh_widescreen_projection();
        EXPECT_EQ(gte::s_h_scale_num, c.num) << c.fov;
        EXPECT_EQ(gte::s_h_scale_den, c.den) << c.fov;
    }
}

TEST_F(VideoAspect, ScanlineStrengthOnlyWithinRange)
{
    psx_video_set_scanlines(1, 0.25f);
    EXPECT_EQ(g_fakes.scanlines_on, 1);
    EXPECT_FLOAT_EQ(g_fakes.scanlines_strength, 0.25f);
    // The on switch and the strength are judged apart: an out-of-range strength is dropped while
    // the switch in the same call still takes effect, as the -0.1 call shows by turning scanlines
    // off.
    psx_video_set_scanlines(1, 1.5f);
    EXPECT_FLOAT_EQ(g_fakes.scanlines_strength, 0.25f) << "1.5 keeps the previous strength";
    psx_video_set_scanlines(0, -0.1f);
    EXPECT_EQ(g_fakes.scanlines_on, 0);
    float s = 0;
    EXPECT_EQ(psx_video_get_scanlines(&s), 0);
    EXPECT_FLOAT_EQ(s, 0.25f);
    EXPECT_EQ(psx_video_get_scanlines(nullptr), 0);
}

TEST_F(VideoAspect, SessionLookFromTheTitleAndTheRequests)
{
    g_video.title_look = HostLook{1, 0, 40, 1, 2, 1, 0};
    std::string out = quiet_stdout_of(session_host_look);
    EXPECT_EQ(out, "") << "nothing requested";
    EXPECT_EQ(g_video.screen, 1);
    EXPECT_EQ(g_video.scanlines, 0);
    EXPECT_FLOAT_EQ(g_video.scanline_strength, 0.4f);
    EXPECT_EQ(g_video.aa, 1);
    EXPECT_EQ(g_video.texfilter, 2);
    EXPECT_EQ(g_video.fmv_filter, 1);
    EXPECT_EQ(g_video.audio_spu_hq, 0);
    EXPECT_EQ(g_video.rewind_enabled, 0);
    EXPECT_EQ(g_video.rewind_depth, 50);
    EXPECT_EQ(g_video.rewind_interval, 15);

    HostEnhRequests& r = g_fakes.requests;
    // Each request leads with its requested flag. Here the screen becomes 3, scanlines 1 and the
    // strength 70 / 100 = 0.7; a -1 in a later field leaves the title's value in place.
    r.crt = {1, 3, 1, 70};
    r.image = {1, 0, -1, 3};
    r.audio_requested = 1;
    r.rewind = {1, 120, 10};
    out = quiet_stdout_of(session_host_look);
    EXPECT_EQ(out, "kelvanite: host enhancements: CRT Filter Image Filtering Enhanced Audio Rewind\n");
    EXPECT_EQ(g_video.screen, 3);
    EXPECT_EQ(g_video.scanlines, 1);
    EXPECT_FLOAT_EQ(g_video.scanline_strength, 0.7f);
    EXPECT_EQ(g_video.aa, 0);
    EXPECT_EQ(g_video.texfilter, 2) << "-1 keeps the title's filter";
    EXPECT_EQ(g_video.fmv_filter, 3);
    EXPECT_EQ(g_video.audio_spu_hq, 1);
    EXPECT_EQ(g_video.rewind_enabled, 1);
    EXPECT_EQ(g_video.rewind_depth, 120);
    EXPECT_EQ(g_video.rewind_interval, 10);

    no_requests(&r);
    // The look is worked out from title_look again, not from the previous g_video, so screen -1
    // falls back to the title's 1 and not to the 3 of the last session.
    r.crt = {1, -1, 0, 70};
    out = quiet_stdout_of(session_host_look);
    EXPECT_EQ(out, "kelvanite: host enhancements: CRT Filter\n");
    EXPECT_EQ(g_video.screen, 1) << "a mod disabled between sessions leaves the title's look";
    EXPECT_EQ(g_video.scanlines, 0);
    EXPECT_EQ(g_video.rewind_enabled, 0);
}

TEST_F(VideoAspect, LiveLookReachesTheBackEndsUnlessAModFilters)
{
    g_video.title_look = HostLook{0, 0, 50, 1, 0, 0, 0};
    g_fakes.gl_active = 1;
    HostEnhRequests& r = g_fakes.requests;
    r.crt = {1, 2, 1, 30};
    r.image = {1, 0, 1, 2};
    host_look_apply_live();
    EXPECT_EQ(g_fakes.scanlines_on, 1);
    EXPECT_FLOAT_EQ(g_fakes.scanlines_strength, 0.3f);
    EXPECT_EQ(g_video.screen, 2);
    EXPECT_EQ(g_video.aa, 0);
    EXPECT_EQ(g_fakes.fmv_filter, 2);
    EXPECT_EQ(gr_texture_filter(), 1) << "the software back end took the filter";

    psx_mod_set_texture_filter(0);
    ASSERT_GE(g_mod_texfilter, 0);
    // r refers to the fake's own record, so the row hands out its contents at the next call.
    // g_video follows the request while the renderer keeps the 0 set by the mod.
    r.image.texture_filter = 1;
    host_look_apply_live();
    EXPECT_EQ(g_video.texfilter, 1);
    EXPECT_EQ(gr_texture_filter(), 0) << "the mod's filter stays in force";
    // Texture filter and screen kind are GPU-side globals that neither fixture's TearDown puts
    // back by name, so they are returned to 0 here.
    gr_set_texture_filter(0);
    gpu_set_screen_kind(0);
}

} // namespace

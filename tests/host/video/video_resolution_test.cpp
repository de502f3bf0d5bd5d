// Internal resolution: preset words and line counts, the scale a request
// gives on each renderer with and without supersampling and the
// match-display cap, which request wins, the mods' request at session
// start, and live changes on a renderer that rescales or cannot.
#include <stdlib.h>

#include <string>

#include "config/psx_switches.h"
#include "host/dynres/dynres_glue.h"
#include "host/video/video_resolution.h"
#include "video_fakes.h"

using namespace videotest;

namespace {

// One row of the parse table. The value counts where ok is 1; refused rows carry 0 as a filler
// that is not compared.
struct ParseCase {
    const char* text;
    int ok;
    int32_t value;
};

// The parsed number also carries special meanings: 1 is native, -1 match display and -2 automatic.
// The plain texts "1" and "-1" are therefore refused although both numbers can come out of a word.
// Words match in either case, plain counts run from 2 to 8640, and a trailing space or a cut word
// fails.
TEST(VideoResolutionParse, PresetWordsAndLineCounts)
{
    const ParseCase cases[] = {
        {"native", 1, 1},   {"720p", 1, 720},   {"1080P", 1, 1080}, {"1440p", 1, 1440}, {"4K", 1, 2160},
        {"5k", 1, 2880},    {"8k", 1, 4320},    {"display", 1, -1}, {"AUTO", 1, -2},    {"8640", 1, 8640},
        {"2", 1, 2},        {"0900", 1, 900},   {"8641", 0, 0},     {"1", 0, 0},        {"12a", 0, 0},
        {"", 0, 0},         {"-1", 0, 0},       {"1080p ", 0, 0},   {"nativ", 0, 0},    {"natives", 0, 0},
        {"99999999999", 0, 0},
    };
    for (const ParseCase& c : cases) {
        int32_t v = 12345;
        EXPECT_EQ(psx_ir_parse(c.text, &v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : 12345) << c.text << ": a refused text leaves the value alone";
    }
    EXPECT_STREQ(psx_ir_label(2160), "4K");
    EXPECT_STREQ(psx_ir_label(-1), "Match display");
    EXPECT_STREQ(psx_ir_label(900), "?");
}

// The first six fields are passed to the resolver in this order. ss is the supersampling factor in
// thousandths, so 1500 is 1.5x, and 0 in ref, display or cap means unset.
struct ScaleCase {
    int lines, ref, display, limit, ss, cap, scale;
    const char* what;
};

// The scale is the wanted line count, times supersampling, divided by the reference and rounded
// up, then held between 1 and the limit: 720 lines at 1.5x are 1080, and 1080 / 240 = 4.5 gives 5.
// For a display match the cap comes after supersampling: 1440 x 2 = 2880 is cut to 1080 and gives
// 5, where capping first would give 2160 lines and 9.
TEST(VideoResolutionScale, RequestsGiveTheScale)
{
    const ScaleCase cases[] = {
        {1080, 240, 0, 32, 1000, 0, 5, "1080 lines on OpenGL"},
        {1080, 240, 0, 4, 1000, 0, 4, "1080 lines on the software renderer: its limit"},
        {1, 240, 2160, 32, 1000, 0, 1, "native"},
        {240, 240, 0, 32, 1000, 0, 1, "as many lines as one step"},
        {241, 240, 0, 32, 1000, 0, 2, "one line more"},
        {720, 0, 0, 32, 1000, 0, 3, "reference unset: 240"},
        {-1, 240, 2160, 32, 1000, 0, 9, "match a 2160-line display"},
        {-2, 240, 2160, 32, 1000, 1080, 5, "automatic counts as match display, capped at 1080"},
        {-1, 240, 2160, 32, 1000, 1, 1, "cap 1"},
        {-1, 240, 2160, 32, 1000, 200, 1, "cap below the reference"},
        {-1, 240, 0, 32, 1000, 0, 1, "unknown display"},
        {720, 240, 0, 32, 1500, 0, 5, "720 lines supersampled 1.5x: 1080"},
        {1, 240, 0, 32, 2000, 0, 1, "native stays native when supersampled"},
        {8640, 240, 0, 32, 4000, 0, 32, "8640 lines at 4x: 34,560 lines, the limit"},
        {8640, 240, 0, 32, 9000, 0, 32, "supersampling above 4x counts as 4x"},
        {8640, 40000, 0, 32, 4000, 0, 1, "a reference above the line count"},
        {-1, 240, 1080, 32, 2000, 0, 9, "match 1080 supersampled 2x: 2160"},
        {-1, 240, 0, 32, 2000, 0, 1, "match an unknown display supersampled"},
        {-1, 240, 1440, 32, 2000, 1080, 5, "the cap holds with supersampling"},
        {0, 240, 1080, 32, 1000, 0, 1, "nothing requested"},
    };
    for (const ScaleCase& c : cases)
        EXPECT_EQ(psx_resolve_internal_scale_ss_cap(c.lines, c.ref, c.display, c.limit, c.ss, c.cap), c.scale)
            << c.what;
}

// Starts each test with no resolution asked for, no supersampling and a 240-line reference. Tests
// then set just the sources they are about, so a leftover request of higher rank cannot decide the
// result.
class VideoResolution : public VideoTest {
protected:
    void SetUp() override
    {
        VideoTest::SetUp();
        g_video.internal_res = 0;
        g_video.internal_res_env = 0;
        g_video.ss_milli = 1000;
        g_video.ref_lines = 240;
        g_video.match_max_lines = 0;
        g_video.ss_disable_at_lines = 0;
        g_video.dynres = 0;
        g_video.scale = 1;
        g_video.title_scale = 1;
        g_video.title_ss_milli = 1000;
        // These two switches are held apart from g_video and outrank its fields, so they need
        // their own reset.
        psx_switch_set(PSX_SW_DYNRES, nullptr);
        psx_switch_set(PSX_SW_DYNRES_MIN, nullptr);
    }
    void TearDown() override
    {
        dynres_switch_off();
        psx_switch_set(PSX_SW_DYNRES, nullptr);
        psx_switch_set(PSX_SW_DYNRES_MIN, nullptr);
        VideoTest::TearDown();
    }
};

// Each step adds a request of higher rank while the lower ones stay set, so the new scale shows
// which one won. The argument is the display's line count, 0 for unknown, and matters to a
// matching request.
TEST_F(VideoResolution, TheEnvironmentBeatsTheModsWhichBeatTheConfiguration)
{
    g_video_renderer = 1;
    g_video.internal_res = 720;
    apply_internal_resolution(0);
    EXPECT_EQ(g_video.scale, 3) << "configured";
    g_fakes.mod_resolution = 1440;
    apply_internal_resolution(0);
    EXPECT_EQ(g_video.scale, 6) << "the mods' request";
    g_video.internal_res_env = 2160;
    apply_internal_resolution(0);
    EXPECT_EQ(g_video.scale, 9) << "the environment";
    EXPECT_EQ(effective_internal_resolution(), 2160);
    g_video.internal_res_env = -2;
    EXPECT_EQ(effective_internal_resolution(), -1) << "automatic reports as match display";
    apply_internal_resolution(1440);
    EXPECT_EQ(g_video.scale, 6) << "automatic matches the display lines given";

    // With all three sources cleared the call must not touch the scale. Matching the 2160-line
    // display would give 9 and native would give 1, so 7 can only be the old value.
    g_video.internal_res_env = 0;
    g_fakes.mod_resolution = 0;
    g_video.internal_res = 0;
    g_video.scale = 7;
    apply_internal_resolution(2160);
    EXPECT_EQ(g_video.scale, 7) << "nothing requested leaves the scale";
    g_video_renderer = 0;
    g_video.internal_res = 1080;
    apply_internal_resolution(0);
    EXPECT_EQ(g_video.scale, 4) << "software limit";
}

// Scale and supersampling come from the title's values even when the mods' request sets the
// resolution: 5 and 1000 turn into 2 and 1500.
TEST_F(VideoResolution, SessionStartTakesTheModsRequestElseTheTitles)
{
    g_video.title_resolution = 720;
    g_video.title_dynres = 1;
    g_video.title_scale = 2;
    g_video.title_ss_milli = 1500;
    g_video.scale = 5;
    g_fakes.requests.resolution = {1, -2};
    testing::internal::CaptureStdout();
    session_internal_resolution();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "kelvanite: host enhancements: Internal Resolution Auto\n");
    EXPECT_EQ(g_video.internal_res, -2);
    EXPECT_EQ(g_video.dynres, 1);
    EXPECT_EQ(g_video.scale, 2);
    EXPECT_EQ(g_video.ss_milli, 1500);

    // A fixed line count turns dynamic resolution off although title_dynres is still 1, so that
    // flag follows the request in force and not the title alone.
    g_fakes.requests.resolution = {1, 900};
    testing::internal::CaptureStdout();
    session_internal_resolution();
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "kelvanite: host enhancements: Internal Resolution ?\n") << "a count outside the presets";
    EXPECT_EQ(g_video.internal_res, 900);
    EXPECT_EQ(g_video.dynres, 0);

    g_fakes.requests.resolution = {1, 0};
    testing::internal::CaptureStdout();
    session_internal_resolution();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a request without a value is none";
    EXPECT_EQ(g_video.internal_res, 720);
    EXPECT_EQ(g_video.dynres, 1);
}

TEST_F(VideoResolution, LiveChangeOnARendererThatRescales)
{
    live_gl();
    g_video.scale = 3;
    testing::internal::CaptureStdout();
    // 1080 lines at 1.5x are 1620, and 1620 / 240 = 6.75 rounds up to 7. The return value 1 means
    // the change took effect without a relaunch.
    EXPECT_EQ(video_resolution_apply_live(1080, 0, 1500), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("kelvanite: internal scale 7x (live)\n"), std::string::npos) << out;
    ASSERT_EQ(g_fakes.live_scales.size(), 1u);
    EXPECT_EQ(g_fakes.live_scales[0], 7) << "1080 lines at 1.5x";
    EXPECT_EQ(g_video.scale, 7);
    int32_t ir = 0, ss = 0, capable = 0, failed = 1;
    psx_video_resolution_applied(&ir, &ss, &capable, &failed);
    EXPECT_EQ(ir, 1080);
    EXPECT_EQ(ss, 1500);
    EXPECT_EQ(capable, 1);
    EXPECT_EQ(failed, 0);

    g_fakes.gl_answer = 4; // the renderer settles on another scale
    testing::internal::CaptureStdout();
    EXPECT_EQ(video_resolution_apply_live(-2, 1, 0), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_video.scale, 4) << "the renderer's answer is the scale in force";
    psx_video_resolution_applied(&ir, &ss, nullptr, nullptr);
    EXPECT_EQ(ir, -2);
    EXPECT_EQ(ss, 1500) << "supersampling 0 keeps the value";
    EXPECT_EQ(g_video.dynres, 1);
}

// A failed live change splits the state in two: the scale and the applied record keep their old
// values, while internal_res already holds the new wish.
TEST_F(VideoResolution, LiveChangeThatNeedsARelaunch)
{
    struct Case {
        int gl_active, capable, answer;
        const char* what;
    };
    const Case cases[] = {
        {0, 0, -1, "Vulkan or software"},
        {1, 0, -1, "OpenGL without live rescaling"},
        {1, 1, 0, "the renderer refuses"},
    };
    for (const Case& c : cases) {
        // live_gl sets up a renderer that can rescale, so it has to run before the row's values
        // take parts of that away.
        live_gl();
        g_fakes.gl_active = c.gl_active;
        g_fakes.gl_live_capable = c.capable;
        g_fakes.gl_answer = c.answer;
        // The applied record starts at 720 lines, which agrees with scale 3. Reading 720 back
        // later proves that the refused 2160 was not recorded as applied.
        psx_video_applied_set(720, 1000);
        g_video.scale = 3;
        testing::internal::CaptureStdout();
        EXPECT_EQ(video_resolution_apply_live(2160, 0, 1000), 0) << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "kelvanite: internal resolution change needs a relaunch (live change unavailable)\n")
            << c.what;
        EXPECT_EQ(g_video.scale, 3) << c.what << ": the old scale stays";
        EXPECT_EQ(g_video.internal_res, 2160) << c.what << ": the wish is kept for the relaunch";
        int32_t ir = 0, failed = 0;
        psx_video_resolution_applied(&ir, nullptr, nullptr, &failed);
        EXPECT_EQ(ir, 720) << c.what;
        EXPECT_EQ(failed, 1) << c.what;
    }
}

// A switch that is set decides in both directions: "0" turns off what the configuration turned on,
// and "yes" turns on what it left off.
TEST_F(VideoResolution, DynamicResolutionSwitchesFollowTheEnvironment)
{
    g_video.dynres = 1;
    EXPECT_EQ(psx_video_dynres_wanted(), 1);
    psx_switch_set(PSX_SW_DYNRES, "0");
    EXPECT_EQ(psx_video_dynres_wanted(), 0);
    psx_switch_set(PSX_SW_DYNRES, "");
    EXPECT_EQ(psx_video_dynres_wanted(), 0) << "set but empty is off";
    g_video.dynres = 0;
    psx_switch_set(PSX_SW_DYNRES, "yes");
    EXPECT_EQ(psx_video_dynres_wanted(), 1);

    g_video.dynres_min = 720;
    EXPECT_EQ(psx_video_dynres_min_lines(), 720);
    psx_switch_set(PSX_SW_DYNRES_MIN, "1440p");
    EXPECT_EQ(psx_video_dynres_min_lines(), 1440);
    psx_switch_set(PSX_SW_DYNRES_MIN, "display");
    EXPECT_EQ(psx_video_dynres_min_lines(), -1);
    psx_switch_set(PSX_SW_DYNRES_MIN, "lots");
    EXPECT_EQ(psx_video_dynres_min_lines(), 720) << "not understood: the configuration";
}

TEST_F(VideoResolution, ReportsWhatWasRequested)
{
    g_video.internal_res = 1440;
    g_video.ref_lines = 0;
    g_video.requested_scale = 6;
    int32_t v[8];
    // The fill value differs from each expected one, so the zeros checked below must have been
    // written by the call.
    for (int32_t& x : v) x = -7;
    psx_video_resolution_info(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
    EXPECT_EQ(v[0], 1440);
    EXPECT_EQ(v[1], 240) << "an unset reference reports 240";
    EXPECT_EQ(v[2], 6);
    for (int i = 3; i < 8; ++i) EXPECT_EQ(v[i], 0) << "no window, field " << i;
    psx_video_resolution_info(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);

    g_video.aspect_num = 16;
    g_video.aspect_den = 9;
    g_video.ws_engaged = 1;
    g_fakes.gl_active = 1;
    PsxVideoConfigTelemetry t{};
    psx_video_config_telemetry(&t);
    EXPECT_EQ(t.presenter, 2);
    EXPECT_EQ(t.resolution, 1440);
    EXPECT_EQ(t.aspect_num, 16);
    EXPECT_EQ(t.aspect_den, 9);
    EXPECT_EQ(t.widescreen, 1);
    g_video.aspect_num = 8; // 8:6 is 4:3
    g_video.aspect_den = 6;
    g_fakes.gl_active = 0;
    // ws_engaged is still 1, so the report must weigh the aspect ratio as well: 8 x 3 = 24 = 6 x
    // 4, which is not wider than 4:3.
    psx_video_config_telemetry(&t);
    EXPECT_EQ(t.widescreen, 0);
    EXPECT_EQ(t.presenter, 0) << "headless";
}

} // namespace

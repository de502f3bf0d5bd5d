// Live video settings: the restart bits of requested records, what applies
// at once, settings.toml written with the live choices (and left alone when
// it does not parse), fullscreen switching on SDL's dummy driver, the
// default window size, the exclusive refresh choice, the display height
// and the OpenGL context attributes.
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

#include "config/psx_switches.h"
#include "config/user_settings.h"
#include "host/video/host_window.h"
#include "host/video/video_aspect.h"
#include "host/video/video_change_bits.h"
#include "host/video/video_resolution.h"
#include "platform/psx_sdl_display.h"
#include "support/temp_dir.h"
#include "video_fakes.h"

using namespace videotest;

namespace {

// Fixture with a fixed starting record: OpenGL at 1080 lines, scale 5, no supersampling, threads
// or frame generation. The fake renderer is not marked active, so a test that needs a live rescale
// calls live_gl first.
class VideoLive : public VideoTest {
protected:
    void SetUp() override
    {
        VideoTest::SetUp();
        g_video_renderer = 1;
        g_video.internal_res = 1080;
        g_video.dynres = 0;
        g_video.ss_milli = 1000;
        g_video.scale = 5;
        g_video.render_thread = 0;
        g_video.present_thread = 0;
        g_video.frame_generation = 0;
    }

    // Reading the record has a side effect: the first call after a session reset also stores the
    // boot record. Tests therefore call current() after setting the values that are to count as
    // running.
    static PsxHostVideoSettings current()
    {
        PsxHostVideoSettings v{};
        psx_video_current(&v);
        return v;
    }

    // Binary mode keeps line endings as written, so the result can be compared byte for byte.
    static std::string read(const std::string& path)
    {
        std::ifstream f(path, std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        return s.str();
    }
};

TEST_F(VideoLive, CurrentRecordAndBootRecord)
{
    g_video.dynres = 1;
    // The record reports switches as 0 or 1, so the 5 here and the 2 for the render thread both
    // come back as 1.
    g_video.frame_generation = 5;
    g_video.render_thread = 2;
    g_video.ss_milli = 2000;
    const PsxHostVideoSettings v = current();
    EXPECT_EQ(v.fullscreen, 0);
    EXPECT_EQ(v.frame_generation, 1);
    EXPECT_EQ(v.renderer, 1);
    EXPECT_EQ(v.internal_resolution, -2) << "dynamic resolution";
    EXPECT_EQ(v.internal_scale, 5);
    EXPECT_EQ(v.render_thread, 1);
    EXPECT_EQ(v.present_thread, 0);
    EXPECT_EQ(v.supersample_milli, 2000);
    int32_t ir = 0, ss = 0;
    psx_video_applied_get(&ir, &ss);
    EXPECT_EQ(ir, -2) << "the first record is what the renderer was started with";
    EXPECT_EQ(ss, 2000);

    g_video.scale = 9;
    EXPECT_EQ(current().internal_scale, 5) << "the scale reported is the boot record's";
    PsxHostVideoSettings boot{};
    psx_video_boot(&boot);
    EXPECT_EQ(boot.internal_scale, 5);
    // After the first record, a change of g_video.scale stays hidden behind the boot record until
    // this reset drops it.
    psx_video_session_reset();
    EXPECT_EQ(current().internal_scale, 9) << "a new session records a new boot record";
}

TEST_F(VideoLive, RestartBitsOfRequests)
{
    const PsxHostVideoSettings base = current();
    struct Case {
        const char* what;
        void (*change)(PsxHostVideoSettings&);
        uint32_t bits;
    };
    // Bit 0x1 is the renderer, 0x2 the scale, resolution and supersampling, 0x4 either thread, and
    // they combine by or: renderer and render thread give 0x1 | 0x4 = 0x5. The lambdas capture
    // nothing, so they convert to the plain function pointer in Case.
    const Case cases[] = {
        {"the current record", [](PsxHostVideoSettings&) {}, 0},
        {"renderer", [](PsxHostVideoSettings& r) { r.renderer = 2; }, 0x1},
        {"render thread", [](PsxHostVideoSettings& r) { r.render_thread = 1; }, 0x4},
        {"present thread", [](PsxHostVideoSettings& r) { r.present_thread = 1; }, 0x4},
        {"renderer and render thread",
         [](PsxHostVideoSettings& r) {
             r.renderer = 0;
             r.render_thread = 1;
         },
         0x5},
        {"internal scale", [](PsxHostVideoSettings& r) { r.internal_scale = 2; }, 0x2},
        {"resolution without a live rescale", [](PsxHostVideoSettings& r) { r.internal_resolution = 1440; }, 0x2},
        {"supersampling without a live rescale", [](PsxHostVideoSettings& r) { r.supersample_milli = 2000; }, 0x2},
    };
    for (const Case& c : cases) {
        PsxHostVideoSettings r = base;
        c.change(r);
        testing::internal::CaptureStdout();
        EXPECT_EQ(psx_video_apply_live(&r), c.bits) << c.what;
        testing::internal::GetCapturedStdout();
        g_video.internal_res = 1080; // what a refused live change left behind
        g_video.ss_milli = 1000;
    }
    EXPECT_EQ(psx_video_apply_live(nullptr), 0u);
}

TEST_F(VideoLive, ResolutionAndFrameGenerationApplyLiveOnOpenGL)
{
    live_gl();
    const PsxHostVideoSettings base = current();
    PsxHostVideoSettings r = base;
    r.internal_resolution = 1440;
    r.frame_generation = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(psx_video_apply_live(&r), 0u) << "everything took effect now";
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_video.internal_res, 1440);
    // 1440 lines are 1440 / 240 = 6 times the console's 240. The fake accepts the scale as asked,
    // so no restart bit is left.
    EXPECT_EQ(g_video.scale, 6);
    EXPECT_EQ(g_video.frame_generation, 1);
    EXPECT_EQ(g_fakes.frame_generation, 1);
    EXPECT_EQ(current().internal_resolution, 1440);

    g_fakes.gl_active = 0; // Vulkan: frame generation is OpenGL's
    r.frame_generation = 0;
    testing::internal::CaptureStdout();
    psx_video_apply_live(&r);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_video.frame_generation, 1);
}

TEST_F(VideoLive, LiveChoicesAreWrittenIntoTheSettingsFile)
{
    psxtest::TempDir dir("video");
    const std::string path = dir.str("settings.toml");
    {
        // The inner block closes the stream, so the text is on disk before the settings code reads
        // the file.
        std::ofstream f(path);
        f << "[video]\nfov_scale = 1.5\n";
    }
    g_overlay_settings_path = path;
    // Starts from the running record, so just the three fields below differ. 0x5 covers renderer
    // and render thread; frame generation asks for no restart bit but is still written to the
    // file.
    PsxHostVideoSettings r = current();
    r.renderer = 2;
    r.render_thread = 1;
    r.frame_generation = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(psx_video_apply_live(&r), 0x5u);
    testing::internal::GetCapturedStdout();
    const KelvaniteV4::UserSettings u = KelvaniteV4::load_user_settings(path);
    EXPECT_FALSE(u.parse_failed);
    EXPECT_TRUE(u.has_renderer);
    EXPECT_EQ(u.renderer, 2);
    EXPECT_TRUE(u.has_fullscreen);
    EXPECT_EQ(u.fullscreen, 0);
    EXPECT_TRUE(u.render_thread);
    EXPECT_TRUE(u.has_present_thread);
    EXPECT_FALSE(u.present_thread);
    EXPECT_TRUE(u.frame_generation);
    EXPECT_TRUE(u.has_fov_scale) << "other settings are kept";
    EXPECT_DOUBLE_EQ(u.fov_scale, 1.5);

    // a request equal to what runs leaves the file alone
    std::remove(path.c_str());
    // Read again from what runs, which a change awaiting a restart has not altered. The file was
    // removed first, so a write would make it reappear.
    r = current();
    EXPECT_EQ(psx_video_apply_live(&r), 0u);
    EXPECT_FALSE(std::ifstream(path).good());
}

TEST_F(VideoLive, ASettingsFileThatDoesNotParseIsNotReplaced)
{
    psxtest::TempDir dir("video");
    const std::string path = dir.str("settings.toml");
    // The section header lacks its closing bracket, so the text fails to parse. Writing a fresh
    // file over it would lose window_width, which is why the bytes on disk must remain.
    const std::string broken = "[video\nrenderer = \"opengl\"\nwindow_width = 1600\n";
    {
        std::ofstream f(path, std::ios::binary);
        f << broken;
    }
    g_overlay_settings_path = path;
    PsxHostVideoSettings r = current();
    r.renderer = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(psx_video_apply_live(&r), 0x1u) << "the change itself still counts";
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("does not parse"), std::string::npos) << err;
    EXPECT_EQ(read(path), broken) << "the player's file is left as it was";
}

TEST(VideoWindowSize, DefaultSizeForTheUsableArea)
{
    struct Case {
        int w, num, den, uw, uh, want_w, want_h;
        const char* what;
    };
    // An unset width starts from two thirds of the usable height, taken down to a step such as
    // 960, 720 or 480: 1440 gives 960, while 1040 gives 693 and so 480. The height is then worked
    // back from the truncated width: 960 * 16 / 9 = 1706, and 1706 * 9 / 16 = 959. A set width of
    // 3000 is cut to 2560, whose 1920 lines exceed 1440, so it ends at 1440 * 4 / 3 = 1920.
    const Case cases[] = {
        {0, 4, 3, 2560, 1440, 1280, 960, "unset on 2560 x 1440: 960 lines"},
        {0, 4, 3, 1920, 1080, 960, 720, "unset on a 1080-line area: 720 lines"},
        {0, 4, 3, 1920, 1040, 640, 480, "two thirds of 1040 lines hold 480"},
        {0, 4, 3, 1280, 700, 640, 480, "below 720 usable lines: 480"},
        {0, 16, 9, 2560, 1440, 1706, 959, "unset 16:9"},
        {3000, 4, 3, 2560, 1440, 1920, 1440, "too wide and too tall: fitted to the height"},
        {100, 4, 3, 2560, 1440, 640, 480, "at least 640"},
        {800, 4, 3, 0, 0, 800, 600, "unknown area, width set"},
        {0, 16, 9, 0, 0, 853, 479, "unknown area, width unset"},
        {0, 0, 0, 0, 0, 640, 480, "a broken aspect counts as 4:3"},
    };
    for (const Case& c : cases) {
        int w = c.w;
        EXPECT_EQ(psx_window_size_for_bounds(&w, c.num, c.den, c.uw, c.uh), c.want_h) << c.what;
        EXPECT_EQ(w, c.want_w) << c.what;
    }
}

TEST(VideoWindowSize, ExclusiveRefreshWithinATolerance)
{
    const PsxDisplayMode desktop{1, 1920, 1080, 1.0f, 60.0f};
    struct Case {
        int w, h;
        float hz;
        double want;
        int ok;
    };
    // The size must match the desktop's and the rate must lie near the wanted one: 119.88 is 0.12
    // off and 120.2 is 0.2 off, both accepted, while 119.7 is 0.3 off. A wanted rate of 0 does not
    // accept even the desktop's own mode.
    const Case cases[] = {
        {1920, 1080, 119.88f, 120, 1}, {1920, 1080, 119.7f, 120, 0}, {1920, 1080, 120.2f, 120, 1},
        {1280, 720, 120.0f, 120, 0},   {1920, 1080, 60.0f, 0, 0},
    };
    for (const Case& c : cases) {
        const PsxDisplayMode m{1, c.w, c.h, 1.0f, c.hz};
        EXPECT_EQ(psx_exclusive_mode_accepts(&desktop, c.want, &m), c.ok) << c.w << "x" << c.h << " " << c.hz;
    }
    psx_switch_set(PSX_SW_EXCLUSIVE_REFRESH_HZ, "120");
    EXPECT_EQ(psx_exclusive_refresh_hz(), 120.0);
    psx_switch_set(PSX_SW_EXCLUSIVE_REFRESH_HZ, "29");
    EXPECT_EQ(psx_exclusive_refresh_hz(), 0.0) << "below 30 is ignored";
    // Trailing letters spoil the whole value; it is not read as 144. The null below clears the
    // switch so later tests do not inherit it.
    psx_switch_set(PSX_SW_EXCLUSIVE_REFRESH_HZ, "144hz");
    EXPECT_EQ(psx_exclusive_refresh_hz(), 0.0);
    psx_switch_set(PSX_SW_EXCLUSIVE_REFRESH_HZ, nullptr);
    EXPECT_EQ(psx_exclusive_refresh_hz(), 0.0);
}

// A real (dummy-driver) window.
class VideoWindow : public VideoTest {
protected:
    // Order matters: the driver is chosen before SDL starts video, and the window exists before
    // host_window_set hands it to the video units. setenv with 0 keeps a driver already named in
    // the environment.
    void SetUp() override
    {
        VideoTest::SetUp();
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        char err[256] = {0};
        ASSERT_EQ(psx_sdl_video_init(err, sizeof err), 1) << err;
        window_ = psx_sdl_create_window("video test", 800, 600, PSX_WINDOW_RESIZABLE);
        ASSERT_NE(window_, nullptr) << psx_sdl_get_error();
        host_window_set(window_);
    }
    void TearDown() override
    {
        host_window_set(nullptr);
        // A failed ASSERT in SetUp may leave window_ null, and TearDown runs all the same. The
        // shared pointer is cleared before the window it names is destroyed, and SDL quits after
        // that.
        if (window_) psx_sdl_destroy_window(window_);
        psx_sdl_video_quit();
        VideoTest::TearDown();
    }
    PsxSdlWindow* window_ = nullptr;
};

TEST_F(VideoWindow, FullscreenAndBackRestoresTheWindow)
{
    ASSERT_EQ(psx_sdl_set_window_position(window_, 40, 50), 1);
    const uint32_t before = psx_sdl_get_window_flags(window_);
    ASSERT_TRUE(before & PSX_WINDOW_RESIZABLE);
    for (int mode : {2, 1}) {
        EXPECT_EQ(psx_window_fullscreen_set(window_, mode), 0) << "windowed -> " << mode;
        EXPECT_EQ(psx_window_fullscreen_mode(), mode);
        // Asking again for the current mode must not save the geometry a second time, or the
        // fullscreen size would replace the 800 x 600 needed for the way back.
        EXPECT_EQ(psx_window_fullscreen_set(window_, mode), 0) << "the same mode again";
        const PsxWindowFullscreen* s = psx_window_fullscreen_state();
        EXPECT_EQ(s->w, 800);
        EXPECT_EQ(s->h, 600);
        EXPECT_EQ(s->bordered, 1);
        EXPECT_EQ(s->resizable, 1);
        EXPECT_EQ(psx_window_fullscreen_set(window_, 0), 0) << mode << " -> windowed";
        EXPECT_EQ(psx_window_fullscreen_mode(), 0);
        int x = 0, y = 0, w = 0, h = 0;
        psx_sdl_get_window_position(window_, &x, &y);
        psx_sdl_get_window_size(window_, &w, &h);
        EXPECT_EQ(x, 40) << mode;
        EXPECT_EQ(y, 50) << mode;
        EXPECT_EQ(w, 800) << mode;
        EXPECT_EQ(h, 600) << mode;
        const uint32_t f = psx_sdl_get_window_flags(window_);
        EXPECT_TRUE(f & PSX_WINDOW_RESIZABLE) << mode;
        EXPECT_FALSE(f & PSX_WINDOW_BORDERLESS) << mode;
        EXPECT_FALSE(f & PSX_WINDOW_FULLSCREEN) << mode;
    }
    // A mode of 3 and a null window are refused with -1 and leave the mode at 0.
    EXPECT_EQ(psx_window_fullscreen_set(window_, 3), -1);
    EXPECT_EQ(psx_window_fullscreen_set(nullptr, 1), -1);
    EXPECT_EQ(psx_window_fullscreen_mode(), 0);
}

TEST_F(VideoWindow, TheLiveSettingsSwitchFullscreen)
{
    PsxHostVideoSettings r{};
    psx_video_current(&r);
    r.fullscreen = 1;
    // 0 means no restart is needed: the switch acts at once on the window registered through
    // host_window_set, as the call itself names none.
    EXPECT_EQ(psx_video_apply_live(&r), 0u);
    EXPECT_EQ(psx_window_fullscreen_mode(), 1);
    PsxHostVideoSettings now{};
    psx_video_current(&now);
    EXPECT_EQ(now.fullscreen, 1);
    EXPECT_EQ(host_window_neighbours()->window_fullscreen_mode(), 1) << "the frame asks the same switch";
    EXPECT_EQ(host_window_neighbours()->window_fullscreen_set(0), 0);
    EXPECT_EQ(psx_window_fullscreen_mode(), 0);
}

TEST_F(VideoWindow, DisplayHeightWindowSizeAndContextAttributes)
{
    PsxDisplayMode m{};
    ASSERT_EQ(psx_sdl_get_current_display_mode(psx_sdl_get_primary_display(), &m), 1);
    EXPECT_GT(m.h, 0);
    EXPECT_EQ(psx_sdl_display_pixel_height(window_), m.h);
    EXPECT_EQ(psx_sdl_display_pixel_height(nullptr), m.h) << "the primary display";

    int w = 0, h = 0;
    EXPECT_EQ(clamp_window_aspect(&w, &h, 4, 3), h);
    EXPECT_GE(w, 640);
    EXPECT_EQ(h, w * 3 / 4);

    EXPECT_EQ(psx_debug_window_size(1024, 700), 1);
    psx_sdl_get_window_size(window_, &w, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 700);
    // 63 is under and 16385 over the accepted range; 1024 x 700 above passes although it is not
    // 4:3, so this call does no aspect fitting.
    EXPECT_EQ(psx_debug_window_size(63, 700), 0);
    EXPECT_EQ(psx_debug_window_size(1024, 16385), 0);
    psx_sdl_get_window_size(window_, &w, &h);
    EXPECT_EQ(w, 1024) << "refused sizes change nothing";

    // SDL2 reads the buffer sizes back from a context only; the profile
    // and version come from the request itself
    configure_core_gl_context_attributes();
    const int want[][2] = {{PSX_GL_CONTEXT_PROFILE_MASK, PSX_GL_CONTEXT_PROFILE_CORE},
                           {PSX_GL_CONTEXT_MAJOR_VERSION, 3},
                           {PSX_GL_CONTEXT_MINOR_VERSION, 3}};
    for (const auto& a : want) {
        // Starts at -1 so a read that stores nothing cannot pass for a wanted value.
        int v = -1;
        EXPECT_EQ(psx_sdl_gl_get_attribute(a[0], &v), 1) << a[0];
        EXPECT_EQ(v, a[1]) << a[0];
    }
}

} // namespace

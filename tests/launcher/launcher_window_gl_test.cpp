// The launcher window on a virtual X display: the OpenGL 3.3 core context,
// the fit to a forced usable area, and SDL kept running for the game.
#include <gtest/gtest.h>

#include "launcher/launcher_platform.h"
#include "platform/psx_sdl_app.h"
#include "platform/psx_sdl_display.h"
#include "support/switches.h"

namespace {

TEST(LauncherWindow, OpensAGl33CoreContextAndClosesEverything)
{
    psxtest::set_switch("LNG_FORCE_USABLE_BOUNDS", nullptr);
    launcher_platform_set_quit_sdl(1);
    LauncherPlatform p;
    ASSERT_NE(launcher_platform_open(&p, "Test launcher", 900, 640), 0);
    ASSERT_NE(p.window, nullptr);
    ASSERT_NE(p.gl_context, nullptr);
    int major = 0, minor = 0, profile = 0;
    psx_sdl_gl_get_attribute(PSX_GL_CONTEXT_MAJOR_VERSION, &major);
    psx_sdl_gl_get_attribute(PSX_GL_CONTEXT_MINOR_VERSION, &minor);
    psx_sdl_gl_get_attribute(PSX_GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_EQ(major * 10 + minor, 33);
    EXPECT_EQ(profile, PSX_GL_CONTEXT_PROFILE_CORE);
    EXPECT_EQ(p.logical_w, 900);
    EXPECT_EQ(p.logical_h, 640);
    EXPECT_EQ(p.pixel_w, 900);
    EXPECT_FLOAT_EQ(p.ui_scale, 1.0f);
    launcher_platform_present(&p);
    launcher_platform_close(&p);
    EXPECT_EQ(p.window, nullptr);
    EXPECT_EQ(p.gl_context, nullptr);
    EXPECT_EQ(psx_sdl_video_running(), 0);
}

TEST(LauncherWindow, PreservedSdlOutlivesTheWindow)
{
    launcher_platform_set_quit_sdl(0);
    LauncherPlatform p;
    ASSERT_NE(launcher_platform_open(&p, nullptr, 0, 500), 0);
    int w = -1, h = -1;
    psx_sdl_get_window_size(p.window, &w, &h);
    EXPECT_EQ(h, 500); // no fitting for a request of width 0
    launcher_platform_close(&p);
    EXPECT_EQ(psx_sdl_video_running(), 1);
    launcher_platform_set_quit_sdl(1);
    psx_sdl_quit();
}

TEST(LauncherWindow, ForcedUsableAreaShrinksTheCreatedWindow)
{
    psxtest::set_switch("LNG_FORCE_USABLE_BOUNDS", "1000x700");
    launcher_platform_set_quit_sdl(1);
    LauncherPlatform p;
    ASSERT_NE(launcher_platform_open(&p, "fit", 1100, 880), 0);
    // placed within the forced area after creation at 820 x 636
    EXPECT_LE(p.logical_w, 1000);
    EXPECT_LE(p.logical_h, 700);
    launcher_platform_close(&p);
    psxtest::set_switch("LNG_FORCE_USABLE_BOUNDS", nullptr);
}

} // namespace

// Launcher frame time at 1280 x 720: opens the launcher window, draws the
// PlayStation dashboard frame after frame (GL finished each time, no swap)
// and prints the median and the 90th percentile of nine runs of 60 frames,
// each figure as one "name value unit" line.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "launcher/launcher_imgui.h"
#include "launcher/launcher_platform.h"
#include "launcher/launcher_theme.h"
#include "launcher_ui_model.h"
#include "platform/psx_sdl_display.h"

int main()
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    launcher_platform_set_quit_sdl(1);
    LauncherPlatform p = {};
    if (!launcher_platform_open(&p, "bench", 1280, 720)) {
        fprintf(stderr, "bench_launcher_frame: no launcher window (run under xvfb-run)\n");
        return 1;
    }
    psx_sdl_set_window_size(p.window, 1280, 720);
    launcher_platform_refresh_metrics(&p);
    if (p.pixel_w != 1280 || p.pixel_h != 720)
        fprintf(stderr, "bench_launcher_frame: the window is %dx%d (a larger virtual screen is needed)\n", p.pixel_w,
                p.pixel_h);
    psx_sdl_gl_set_swap_interval(0);
    using Finish = void (*)();
    const auto finish = reinterpret_cast<Finish>(psx_sdl_gl_get_proc_address("glFinish"));
    lntest::UiModel m;
    const LauncherTheme theme = launcher_theme_make(LAUNCHER_THEME_PLAYSTATION);
    LauncherUiLoop* loop = launcher_ui_begin(&p, m.get(), &theme);
    for (int i = 0; i < 10; ++i) launcher_ui_frame(loop); // fonts, first frames
    if (finish) finish();
    std::vector<double> per_frame;
    for (int run = 0; run < 9; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 60; ++i) {
            launcher_ui_frame(loop);
            if (finish) finish();
        }
        const auto t1 = std::chrono::steady_clock::now();
        per_frame.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count() / 60);
    }
    launcher_ui_end(loop);
    launcher_platform_close(&p);
    std::sort(per_frame.begin(), per_frame.end());
    printf("launcher_frame_1280x720_median %.3f ms\n", per_frame[4]);
    printf("launcher_frame_1280x720_p90 %.3f ms\n", per_frame[7]);
    return 0;
}

// Renderer selection and the front end: the render back end from the
// requested renderer, the GPU, the scale; then headless, the hidden OpenGL
// validation mode (a hidden window with the OpenGL renderer's context; it
// never falls back) or the game window with input, audio and the SDL
// software presenter, or the OpenGL or the Vulkan renderer presenting into
// the window (a window whose context or device cannot be made runs on the
// software presenter).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/interrupts.h"
#include "devices/spu/audio_trace.h"
#include "devices/spu/spu.h"
#include "gpu/gl_backend.h"
#include "gpu/gl_renderer.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "gpu/vk_renderer.h"
#include "host/audio/audio_output.h"
#include "host/frame/frame_pacing.h"
#include "host/present/host_gl_post.h"
#include "host/present/host_gl_wiring.h"
#include "host/present/host_vk_wiring.h"
#include "host/probes/host_perf_neighbours.h"
#include "host/input/host_input_ini.h"
#include "host/input/host_input_install.h"
#include "host/input/host_input_map.h"
#include "host/input/host_players.h"
#include "host/startup/host_code_neighbours.h"
#include "host/startup/host_relaunch.h"
#include "host/startup/host_session_neighbours.h"
#include "host/video/host_window.h"
#include "host/video/host_window_neighbours.h"
#include "host/startup/session_flags.h"
#include "host/startup/startup_state.h"
#include "host/present/sw_present.h"
#include "host/video/video_state.h"
#include "host/video/video_window.h"
#include "host/video/window_icon.h"
#include "overlay/autocompile.h"
#include "overlay/code_provider.h"
#include "overlay/overlay_capture.h"
#include "platform/psx_sdl_display.h"
#include "platform/psx_sdl_gamepad.h"
#include "platform/psx_sdl_video.h"

namespace {

const char* renderer_name(int r) { return r == 2 ? "vulkan" : r == 1 ? "opengl" : "software"; }

HostSessionNeighbours s_session_row;
HostWindowNeighbours s_window_row;
HostCodeNeighbours s_code_row;

int window_exists() { return host_window() ? 1 : 0; }
uint64_t ticks_ms() { return psx_sdl_get_ticks(); }
void relaunch_self() { host_relaunch_self_now(); }
void provider_poll() { code_provider_active()->poll(); }

// The host's own entries of the frame's rows: shut-down and relaunch, the
// game window and its clock, capture, the code provider and the
// autocompiler.
void install_frame_rows()
{
    s_session_row = *host_session_neighbours();
    s_session_row.shutdown_runtime = shutdown_runtime;
    s_session_row.relaunch_self = relaunch_self;
    host_session_neighbours_set(&s_session_row);

    s_window_row = *host_window_neighbours();
    s_window_row.window_exists = window_exists;
    s_window_row.ticks_ms = ticks_ms;
    host_window_neighbours_set(&s_window_row);

    s_code_row = *host_code_neighbours();
    s_code_row.overlay_autocapture_tick = overlay_autocapture_tick;
    s_code_row.code_provider_poll = provider_poll;
    s_code_row.autocompile_busy = autocompile_busy;
    host_code_neighbours_set(&s_code_row);
}

void audio_pump_setup()
{
    audio_trace_init();
    psx_set_midframe_audio_pump(sdl_audio_pump_midframe);
    spu_set_output_gate(spu_output_suppressed);
    sdl_audio_pump(0);
}

// The OpenGL renderer on the game window's context: the GPU draws through
// it and the frame presents through it. False when the context or the
// pipeline cannot be had (the reason printed); the caller then presents in
// software.
bool opengl_presenter(const StartupSession& s, PsxSdlWindow* window)
{
    GL_BACKEND.set_scale(g_video.scale);
    host_gl_post_apply();
    if (!gl_renderer_init_context(window)) {
        gl_renderer_set_cpu_auth_dual(0);
        return false;
    }
    host_gl_wiring_install(s);
    gr_set_backend(GR_BACKEND_OPENGL);
    gr_init(gpu_get_vram());
    // the renderer's ceiling is known now
    host_perf_neighbours()->dynres_setup();
    return true;
}

// The Vulkan renderer on the game window: the device is made, the GPU
// draws through it and the frame presents through it. False when the
// device cannot be made (the reason printed); the caller then presents in
// software.
bool vulkan_presenter(PsxSdlWindow* window)
{
    VK_BACKEND.set_scale(g_video.scale);
    vk_renderer_set_present_mode(g_video_vsync ? 1 : 0);
    if (!vk_renderer_init_context(window)) return false;
    host_vk_wiring_install();
    vk_renderer_set_display_aspect(g_video.aspect_num, g_video.aspect_den);
    gr_set_backend(GR_BACKEND_VULKAN);
    gr_init(gpu_get_vram());
    return true;
}

// The game window made the host's, with its icon and fullscreen mode;
// false (the reason printed) when it could not be made.
bool show_window(PsxSdlWindow* window)
{
    if (!window) {
        std::fprintf(stderr, "SDL_CreateWindow failed: %s\n", psx_sdl_get_error());
        return false;
    }
    host_window_set(window);
    psx_apply_window_icon(window, g_main_argv[0]);
    psx_window_fullscreen_reset();
    if (g_video.fullscreen && psx_window_fullscreen_set(window, g_video.fullscreen) != 0)
        std::fprintf(stderr, "Fullscreen setup failed: %s\n", psx_sdl_get_error());
    return true;
}

int window_frontend(StartupSession& s)
{
    char err[256] = {};
    if (!psx_sdl_video_init(err, sizeof err) || !psx_sdl_gamepad_init(err, sizeof err)) {
        std::fprintf(stderr, "SDL_Init failed: %s\n", err);
        return 1;
    }
    load_input_config(g_main_argv[0]);
    // the ports' dead zones are settled; the shared one follows port 1
    controller_deadzone = s.port_deadzone[0];
    refresh_player_devices();

    // without a device the pump still drains the sound processor
    sdl_audio_open_output(s.audio_buffer_ms);

    uint32_t flags = PSX_WINDOW_RESIZABLE;
    const bool want_gl = g_video_renderer == 1;
    const bool want_vk = g_video_renderer == 2;
    if (want_gl) {
        configure_core_gl_context_attributes();
        flags |= PSX_WINDOW_OPENGL;
    }
    if (want_vk) flags |= PSX_WINDOW_VULKAN;
    if (g_hidden_window) {
        flags |= PSX_WINDOW_HIDDEN;
        g_video.fullscreen = 0;
    } else if (std::strcmp(psx_sdl_video_driver(), "offscreen") == 0) {
        // SDL's last resort without X11 or Wayland: a window nobody sees
        std::fprintf(stderr,
                     "kelvanite: no display to open the game window on (SDL fell back to its offscreen video "
                     "driver); start it under X11 or Wayland, or run with --headless or --hidden-window\n");
        return 1;
    }
    // the configured width (or one sized to the display) at the aspect
    int w = g_video.win_w;
    int h = 0;
    clamp_window_aspect(&w, &h, g_video.aspect_num, g_video.aspect_den);
    PsxSdlWindow* window = psx_sdl_create_window(s.window_title.c_str(), w, h, flags);
    bool gl_window = want_gl && window;
    bool vk_window = want_vk && window;
    if (want_gl && !window) {
        // a video driver without OpenGL: the context cannot be made
        std::printf("kelvanite: GL context creation failed (%s)\n", psx_sdl_get_error());
        window = psx_sdl_create_window(s.window_title.c_str(), w, h, flags & ~PSX_WINDOW_OPENGL);
    }
    if (want_vk && !window) {
        // a video driver without Vulkan: no surface can be made
        std::printf("kelvanite: vulkan: SDL_Vulkan_LoadLibrary failed (%s)\n", psx_sdl_get_error());
        window = psx_sdl_create_window(s.window_title.c_str(), w, h, flags & ~PSX_WINDOW_VULKAN);
    }
    if (!show_window(window)) return 1;
    {
        static const char* const kModes[] = {"windowed", "borderless fullscreen", "exclusive fullscreen"};
        int ww = w, wh = h;
        psx_sdl_get_window_size(window, &ww, &wh);
        std::printf("kelvanite: game window %dx%d, %s%s\n", ww, wh, kModes[psx_window_fullscreen_mode()],
                    g_hidden_window ? " (hidden)" : "");
    }
    refresh_host_display_cadence(1, 1);

    if (gl_window && opengl_presenter(s, window)) {
        log_present_cadence();
        frame_interpolation_configure_renderer();
        return 0;
    }
    if (want_gl) std::printf("kelvanite: the OpenGL renderer is not available; using the software renderer\n");
    if (vk_window && vulkan_presenter(window)) {
        log_present_cadence();
        return 0;
    }
    if (want_vk) {
        std::printf("kelvanite: the Vulkan renderer is not available; using the software renderer\n");
        gr_set_backend(GR_BACKEND_SOFTWARE);
        if (vk_window) {
            // SDL's renderer wants a window of its own kind
            host_window_set(nullptr);
            psx_sdl_destroy_window(window);
            window = psx_sdl_create_window(s.window_title.c_str(), w, h, flags & ~PSX_WINDOW_VULKAN);
            if (!show_window(window)) return 1;
        }
    }

    // software presentation: renderer, letterboxed logical size, staging
    // buffer and streaming texture
    sdl_renderer = psx_sdl_create_renderer(window, "opengl");
    if (!sdl_renderer) {
        std::fprintf(stderr, "SDL_CreateRenderer failed: %s\n", psx_sdl_get_error());
        return 1;
    }
    psx_sdl_set_render_vsync(sdl_renderer, 1);
    const int scale = g_video.scale > 0 ? g_video.scale : 1;
    g_logical_w = scale * g_video.aspect_num * 480 / g_video.aspect_den;
    psx_sdl_set_render_logical_presentation(sdl_renderer, g_logical_w, scale * 480, PSX_LOGICAL_PRESENTATION_LETTERBOX);
    const int f = scale < 4 ? scale : 4;
    if (!ensure_sdl_pixel_buf_capacity(uint64_t(f) * f * 640 * 576)) {
        std::fprintf(stderr, "failed to allocate %dx staging buffer\n", f);
        return 1;
    }
    if (ensure_sdl_present_texture(scale * 640, scale * 576) != 0) {
        std::fprintf(stderr, "SDL_CreateTexture failed: %s\n", psx_sdl_get_error());
        return 1;
    }
    log_present_cadence();
    return 0;
}

} // namespace

int startup_select_renderer(StartupSession& s)
{
    (void)s;
    int backend = 0;
    if (g_headless && !g_headless_opengl) {
        std::printf("kelvanite: renderer backend requested: %s%s\n", renderer_name(g_video_renderer),
                    g_video_renderer ? " (headless)" : "");
    } else {
        std::printf("kelvanite: renderer backend requested: %s%s\n", renderer_name(g_video_renderer),
                    g_headless_opengl ? " (hidden context)" : "");
    }
    gr_set_backend(backend);
    gpu_init();
    if (g_video.scale < 1) g_video.scale = 1;
    if (g_video.scale > 4) {
        std::printf("kelvanite: supersampling %dx clamped to %dx (%s maximum)\n", g_video.scale, 4, "software");
        g_video.scale = 4;
    }
    gr_set_scale(g_video.scale);
    g_video.scale = gr_scale();
    return 0;
}

namespace {

// The hidden window and the OpenGL renderer's context of a validation run;
// the GPU then draws through the OpenGL back end. 1 when it cannot be made
// (the reason printed): such a run ends, it never falls back.
int headless_opengl_frontend(const StartupSession& s)
{
    char err[256] = {};
    if (!psx_sdl_video_init(err, sizeof err)) {
        std::printf("kelvanite: GL context creation failed (%s)\n", err);
        return 1;
    }
    configure_core_gl_context_attributes();
    PsxSdlWindow* window = psx_sdl_create_window("kelvanite", 640, 480, PSX_WINDOW_OPENGL | PSX_WINDOW_HIDDEN);
    if (!window) {
        std::printf("kelvanite: GL context creation failed (%s)\n", psx_sdl_get_error());
        return 1;
    }
    host_window_set(window);
    GL_BACKEND.set_scale(g_video.scale);
    host_gl_post_apply();
    if (!gl_renderer_init_context(window)) return 1;
    host_gl_wiring_install(s);
    gr_set_backend(GR_BACKEND_OPENGL);
    gr_init(gpu_get_vram());
    return 0;
}

} // namespace

int startup_bring_up_frontend(StartupSession& s)
{
    install_frame_rows();
    host_input_install();
    host_input_game_start_reset();
    if (const uint64_t frames = startup_frame_limit()) startup_arm_frame_limit(frames);
    if (g_headless_opengl) {
        if (headless_opengl_frontend(s) != 0) return 1;
        audio_pump_setup();
        std::printf("kelvanite: headless frontend enabled (hidden OpenGL context)\n");
        return 0;
    }
    if (g_headless) {
        audio_pump_setup();
        std::printf("kelvanite: headless frontend enabled\n");
        return 0;
    }
    return window_frontend(s);
}

// The launcher's interface loop (see launcher_imgui.h).
#include "launcher/launcher_imgui.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "backends/imgui_impl_opengl3.h"
#include "config/psx_switches.h"
#include "host/input/frame_input.h"
#include "host/menu/imgui_input.h"
#include "imgui.h"
#include "imgui_internal.h"
#include "launcher/deduzo_emoji_sprites.h"
#include "launcher/launcher_emoji_glyphs.h"
#include "launcher/deduzo_moderation.h"
#include "launcher/launcher_artwork.h"
#include "launcher/launcher_backend.h"
#include "launcher/launcher_boot_timing.h"
#include "launcher/launcher_capture.h"
#include "launcher/launcher_debug.h"
#include "launcher/launcher_game_panel.h"
#include "launcher/launcher_imgui_shim.h"
#include "launcher/launcher_launch_commit.h"
#include "launcher/launcher_mod_helpers.h"
#include "launcher/launcher_psx_pads.h"
#include "launcher/launcher_saves_page.h"
#include "launcher/launcher_settings_model.h"
#include "launcher/launcher_ui_frame.h"
#include "launcher/launcher_ui_theme.h"
#include "launcher/netplay_chat.h"
#include "platform/psx_sdl_display.h"
#include "platform/psx_sdl_input.h"
#include "platform/psx_sdl_video.h"

namespace {

// Glyph ranges; Dear ImGui here keeps 16-bit characters, so the ranges
// above U+FFFF (emoji) cannot be asked for.
const ImWchar kRanges[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0};
// Pairs of first and last character, ended by 0. Dear ImGui keeps the pointer rather than a copy
// until the atlas is built, so the ranges must outlive build_fonts's calls.
const ImWchar kSymbolRanges[] = {0x2000, 0x206F, 0x2190, 0x21FF, 0x2300, 0x23FF, 0x2460, 0x24FF, 0x25A0,
                                 0x25FF, 0x2600, 0x26FF, 0x2700, 0x27BF, 0x2B00, 0x2BFF, 0};
// Compared as prefixes by driver_whitelisted: the video drivers for which new_frame works out the
// mouse position from global coordinates.
const char* const kWhitelist[] = {"windows", "cocoa", "x11", "DIVE", "VMAN"};

constexpr unsigned kColorBufferBit = 0x4000;
using ViewportFn = void (*)(int, int, int, int);
using ClearColorFn = void (*)(float, float, float, float);
using ClearFn = void (*)(unsigned);

} // namespace

// The state of one interface run, from launcher_ui_begin to launcher_ui_end. It borrows platform,
// model and theme, which must outlive it. It is created zeroed, so built_scale 0 makes the first
// frame build the fonts, and last_ticks 0 marks that no frame has been timed yet.
struct LauncherUiLoop {
    LauncherPlatform* platform;
    LauncherModel* model;
    const LauncherTheme* theme;
    // Set by the first gamepad button press that reaches the pages and never cleared, so an
    // untouched gamepad does not steer the interface.
    bool pad_nav_armed;
    float built_scale;
    bool fonts_marked, swapped;
    uint64_t last_ticks;
    ViewportFn viewport;
    ClearColorFn clear_color;
    ClearFn clear;
    // A release whose press came in the same pump waits for the next
    // frame: this Dear ImGui reads held state once per frame, so both in
    // one frame would be no press at all.
    PsxEvent carry;
    bool has_carry;
    // Buttons and keys pressed during the current pump; both records are cleared when a pump
    // starts.
    uint32_t mouse_down_now;
    bool key_down_now[PSX_NUM_SCANCODES];
    bool close_when_done; // a close asked for while the launch commit runs
};

namespace {

using Loop = LauncherUiLoop;

bool file_readable(const std::string& path)
{
    if (path.empty()) return false;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    fclose(f);
    return true;
}

// Rebuilds the whole font atlas for a scale and uploads it again. Fonts are rasterised at a size
// derived from the density, and FontGlobalScale is set from that same density, so the two must
// change together.
void build_fonts(Loop& L, float scale)
{
    ImGuiIO& io = ImGui::GetIO();
    const float density = scale > 0 ? scale : 1.0f;
    const float size = launcher_imgui::RasterSize(L.theme->font_size, density);
    io.Fonts->Clear();
    ImFontConfig cfg;
    cfg.OversampleH = cfg.OversampleV = 2;
    const std::string base = asset("assets/fonts/LatoLatin-Regular.ttf");
    ImFont* font = file_readable(base) ? io.Fonts->AddFontFromFileTTF(base.c_str(), size, &cfg, kRanges) : nullptr;
    // Without the base font the built-in one is used alone; the Japanese and symbol fonts are
    // merged only into a loaded base font.
    if (!font) {
        ImFontConfig def;
        def.SizePixels = size;
        io.Fonts->AddFontDefault(&def);
    } else {
        ImFontConfig merge = cfg;
        // Merging adds glyphs to the font added just before, so the base font has to come first.
        merge.MergeMode = true;
        const std::string jp = asset("assets/fonts/NotoSansJP-Subset.ttf");
        if (file_readable(jp)) io.Fonts->AddFontFromFileTTF(jp.c_str(), size, &merge, io.Fonts->GetGlyphRangesJapanese());
        const std::string sym = asset("assets/fonts/NotoSansSymbols2-Regular.ttf");
        ImFontConfig snap = merge;
        snap.PixelSnapH = true;
        if (file_readable(sym)) io.Fonts->AddFontFromFileTTF(sym.c_str(), size, &snap, kSymbolRanges);
    }
    // colour emoji in user text: one glyph of its own per rendered sprite,
    // at the size the fonts are rasterised
    emoji_display_set_pixels(int(size + 0.5f));
    // Order matters: the emoji glyphs are registered before Build, which assigns their places in
    // the atlas, their pixels are copied after it, and only then is the texture made from the
    // finished atlas.
    launcher_fonts_add_emoji_glyphs(io.Fonts, size);
    io.Fonts->Build();
    launcher_fonts_copy_emoji_pixels(io.Fonts);
    io.FontGlobalScale = launcher_imgui::FontScale(density);
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
    launcher_ui_style(*L.theme, ImGui::GetStyle());
}

bool capture_active(const LauncherModel* m)
{
    return m->capture_active || m->hotkey_capture_active || m->camera_capture_active;
}

// A key or pad press while a binding is being captured: bound, or Escape
// cancelling every capture; it never reaches the pages.
void capture_event(LauncherModel* m, const PsxEvent& e)
{
    if (e.type == PSX_EVENT_KEY_DOWN && !e.key.repeat) {
        // Escape ends all three kinds of capture at once, so it cannot itself be bound as a
        // captured key here.
        if (e.key.scancode == PSX_SCANCODE_ESCAPE) {
            launcher_model_cancel_capture(m);
            launcher_model_cancel_hk_capture(m);
            launcher_model_cancel_camera_capture(m);
            return;
        }
        if (m->capture_active) launcher_model_set_captured_key(m, e.key.scancode);
    } else if (e.type == PSX_EVENT_GAMEPAD_BUTTON_DOWN && m->capture_active) {
        // Pad buttons are stored one higher than their number: button 0 becomes 1 and button 5
        // becomes 6.
        launcher_model_set_captured_pad(m, int32_t(e.gbutton.button) + 1);
    }
}

// Routes one event. Coordinates are scaled first so the interface sees logical units, and closing
// is tested before capture so the window can be closed while a binding is awaited. During a
// capture no event is passed on to Dear ImGui.
void handle_event(Loop& L, PsxEvent& e)
{
    LauncherPlatform* p = L.platform;
    launcher_scale_event(e, p->coord_scale);
    ImGuiIO& io = ImGui::GetIO();
    if (e.type == PSX_EVENT_QUIT || e.type == PSX_EVENT_WINDOW_CLOSE_REQUESTED) {
        p->close_requested = 1;
        return;
    }
    if (capture_active(L.model)) {
        capture_event(L.model, e);
        return;
    }
    imgui_input_event(io, e);
    if (e.type == PSX_EVENT_GAMEPAD_BUTTON_DOWN) {
        L.pad_nav_armed = true;
        launcher_frame_note_pad_press(e.gbutton.button);
    }
}

// true when e releases what this pump pressed
bool undoes_this_pump(Loop& L, const PsxEvent& e)
{
    switch (e.type) {
    case PSX_EVENT_MOUSE_BUTTON_DOWN:
        // The guard keeps the shift within the 32-bit mask. Pressing button 1 sets the mask to 2,
        // and its release then finds 2 >> 1 & 1 = 1.
        if (e.button.button < 32) L.mouse_down_now |= 1u << e.button.button;
        return false;
    case PSX_EVENT_MOUSE_BUTTON_UP: return e.button.button < 32 && (L.mouse_down_now >> e.button.button & 1);
    case PSX_EVENT_KEY_DOWN:
        if (e.key.scancode >= 0 && e.key.scancode < PSX_NUM_SCANCODES) L.key_down_now[e.key.scancode] = true;
        return false;
    case PSX_EVENT_KEY_UP:
        return e.key.scancode >= 0 && e.key.scancode < PSX_NUM_SCANCODES && L.key_down_now[e.key.scancode];
    default: return false;
    }
}

// This frame's events: the one held over from the last pump first, then
// up to 16 ms of waiting for one and every further queued one, up to a
// release of something pressed in this same pump.
void pump(Loop& L)
{
    // Cleared before the carried event is looked at; otherwise that release would still match its
    // press and be held back again for ever.
    L.mouse_down_now = 0;
    memset(L.key_down_now, 0, sizeof L.key_down_now);
    PsxEvent e;
    bool got;
    if (L.has_carry) {
        e = L.carry;
        L.has_carry = false;
        got = true;
    } else {
        // The wait paces an idle loop at about 60 passes a second, yet returns at once when an
        // event comes. A carried release skips it, since there is already something to show.
        got = psx_sdl_wait_event_timeout(&e, 16) != 0;
    }
    while (got) {
        if (undoes_this_pump(L, e)) {
            // Events behind the release stay in SDL's queue, so their order is kept. For a queued
            // press, release, press, the first frame sees the press and the next one sees the
            // release and the second press.
            L.carry = e;
            L.has_carry = true;
            return;
        }
        handle_event(L, e);
        got = psx_sdl_poll_event(&e) != 0;
    }
}

// An unknown driver counts as not listed. Only the start of the name has to match.
bool driver_whitelisted()
{
    const char* d = psx_sdl_video_driver();
    if (!d) return false;
    for (const char* w : kWhitelist)
        if (strncmp(d, w, strlen(w)) == 0) return true;
    return false;
}

// Prepares Dear ImGui's input and opens its frame. The settings on io must be in place before
// ImGui::NewFrame, which reads them.
void new_frame(Loop& L)
{
    LauncherPlatform* p = L.platform;
    ImGuiIO& io = ImGui::GetIO();
    ImGui_ImplOpenGL3_NewFrame();
    // Gamepad navigation is off during a capture, so the button being bound does not also move the
    // focus.
    const bool nav = !capture_active(L.model) && L.pad_nav_armed;
    if (nav)
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    else
        io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
    const uint64_t now = psx_sdl_get_ticks();
    // Milliseconds to seconds: 16 ticks give 0.016. The first frame, and one within the same
    // millisecond as the last, gives 0.
    const float dt = L.last_ticks && now > L.last_ticks ? float(now - L.last_ticks) / 1000.0f : 0.0f;
    L.last_ticks = now;
    imgui_input_new_frame(io, p->window, dt);
    // Guards the divisions below; without a logical size the previous display values stay.
    if (p->logical_w > 0 && p->logical_h > 0) {
        const bool minimized = (psx_sdl_get_window_flags(p->window) & PSX_WINDOW_MINIMIZED) != 0;
        io.DisplaySize = minimized ? ImVec2(0, 0) : ImVec2(float(p->logical_w), float(p->logical_h));
        // Framebuffer pixels per logical unit: 1920 pixels over 1280 units give 1.5.
        io.DisplayFramebufferScale = ImVec2(float(p->pixel_w) / float(p->logical_w),
                                            float(p->pixel_h) / float(p->logical_h));
        // Set after imgui_input_new_frame, so this position is the one the frame uses. With the
        // mouse at 500, the window at 200 and a scale of 1.5, x is (500 - 200) / 1.5 = 200. The
        // window must have keyboard focus.
        if (p->coord_scale != 1.0f && driver_whitelisted() && psx_sdl_get_keyboard_focus() == p->window) {
            float gx = 0, gy = 0;
            int wx = 0, wy = 0;
            psx_sdl_get_global_mouse_position(&gx, &gy);
            psx_sdl_get_window_position(p->window, &wx, &wy);
            io.MousePos = ImVec2((gx - float(wx)) / p->coord_scale, (gy - float(wy)) / p->coord_scale);
        }
    }
    ImGui::NewFrame();
    // Must follow NewFrame, which updates this flag itself; clearing it keeps the navigation
    // highlight visible while the page is drawn.
    if (psx_switch(PSX_SW_LNG_NAV_ALWAYS)) GImGui->NavDisableHighlight = false;
}

// Clears the window to the theme's background and draws the finished frame over it. It does not
// swap; launcher_backend_run does that afterwards. A GL call that was not found is left out.
void present(Loop& L)
{
    LauncherPlatform* p = L.platform;
    const LauncherColor& bg = L.theme->window_bg;
    if (L.viewport) L.viewport(0, 0, p->pixel_w, p->pixel_h);
    if (L.clear_color) L.clear_color(bg.r, bg.g, bg.b, bg.a);
    if (L.clear) L.clear(kColorBufferBit);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

} // namespace

// Divides mouse coordinates in place, so it must run once per event: x 300 at scale 1.5 becomes
// 200. A scale of 1, 0 or below changes nothing. For the wheel only the pointer position is
// converted, not the amount turned.
void launcher_scale_event(PsxEvent& e, float s)
{
    if (s == 1.0f || s <= 0) return;
    switch (e.type) {
    case PSX_EVENT_MOUSE_MOTION:
        e.motion.x /= s;
        e.motion.y /= s;
        e.motion.xrel /= s;
        e.motion.yrel /= s;
        break;
    case PSX_EVENT_MOUSE_BUTTON_DOWN:
    case PSX_EVENT_MOUSE_BUTTON_UP:
        e.button.x /= s;
        e.button.y /= s;
        break;
    case PSX_EVENT_MOUSE_WHEEL:
        e.wheel.mouse_x /= s;
        e.wheel.mouse_y /= s;
        break;
    default: break;
    }
}

// Sets up Dear ImGui and loads the pictures; the launcher's GL context must be current. Returns
// null when an argument is null, and otherwise a loop that the caller ends with launcher_ui_end.
LauncherUiLoop* launcher_ui_begin(LauncherPlatform* platform, LauncherModel* model, const LauncherTheme* theme)
{
    if (!platform || !model || !theme) return nullptr;
    Loop* L = new Loop();
    L->platform = platform;
    L->model = model;
    L->theme = theme;
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    // Keeps Dear ImGui from reading or writing its settings file.
    io.IniFilename = nullptr;
    launcher_ui_set_theme(theme);
    imgui_input_setup(io);
    if (!ImGui_ImplOpenGL3_Init("#version 330")) fprintf(stderr, "[rui] the OpenGL 3 back end did not start\n");
    L->viewport = reinterpret_cast<ViewportFn>(psx_sdl_gl_get_proc_address("glViewport"));
    L->clear_color = reinterpret_cast<ClearColorFn>(psx_sdl_gl_get_proc_address("glClearColor"));
    L->clear = reinterpret_cast<ClearFn>(psx_sdl_gl_get_proc_address("glClear"));
    launcher_boot_timing_mark("rui:imgui_gl_ready");
    g_frame_pictures = {};
    game_panel_load_pictures();
    saves_page_load_pictures();
    launcher_boot_timing_mark("rui:textures_loaded");
    return L;
}

// Builds and draws one frame without swapping it. Metrics are refreshed first, because both the
// font scale and the page width come from them.
void launcher_ui_frame(LauncherUiLoop* L)
{
    LauncherPlatform* platform = L->platform;
    launcher_platform_refresh_metrics(platform);
    // Fonts are rebuilt when the scale changes or new emoji sprites are ready. This has to happen
    // before new_frame, as the atlas may not change while a frame is open.
    if (platform->ui_scale != L->built_scale || emoji_sprites_take_dirty()) {
        build_fonts(*L, platform->ui_scale);
        L->built_scale = platform->ui_scale;
        if (!L->swapped && !L->fonts_marked) {
            launcher_boot_timing_mark("rui:fonts_built");
            L->fonts_marked = true;
        }
    }
    new_frame(*L);
    // While a launch commit runs its own screen replaces the pages, so the model cannot be edited
    // through them meanwhile.
    if (launcher_launch_commit_running())
        launcher_launch_commit_draw(*L->theme, L->close_when_done);
    else
        draw_ui(L->model, *L->theme, float(platform->logical_w));
    ImGui::Render();
    present(*L);
}

// Pictures are released while the GL back end is still up, the back end goes before the Dear ImGui
// context it belongs to, and the theme is unset last. Null is accepted.
void launcher_ui_end(LauncherUiLoop* L)
{
    if (!L) return;
    g_frame_pictures = {};
    game_panel_release();
    saves_page_free_pictures();
    ImGui_ImplOpenGL3_Shutdown();
    imgui_input_shutdown(ImGui::GetIO());
    ImGui::DestroyContext();
    launcher_ui_set_theme(nullptr);
    delete L;
}

// Runs the interface until a launch or a close is settled and returns the model's launch_action,
// or 0 when an argument is null.
int launcher_backend_run(LauncherPlatform* platform, LauncherModel* model, const LauncherTheme* theme)
{
    if (!platform || !model || !theme) return 0;
    launcher_boot_timing_mark("rui:backend_run:begin");
    LauncherUiLoop* L = launcher_ui_begin(platform, model, theme);
    launcher_debug_init();
    deduzo_moderation_load(asset("").c_str());
    const int64_t limit = psx_switch(PSX_SW_LNG_SMOKE_FRAMES);
    int64_t frames = 0;

    for (;;) {
        // Apart from the frame limit below, this poll is the only way out of the loop.
        if (launcher_launch_commit_poll(model, platform, L->close_when_done)) break;
        // A limit of 3 draws three frames and leaves on the fourth pass; 0 or less means no limit.
        // If a commit is running then, the close is only noted and the commit finishes first.
        if (limit > 0 && ++frames > limit) {
            if (!launcher_launch_commit_running()) {
                platform->close_requested = 1;
                break;
            }
            L->close_when_done = true;
        }
        pump(*L);
        launcher_ui_frame(L);
        launcher_launch_commit_after_frame(model, platform, L->close_when_done);
        // Debug steps act on the model, so during a commit they are not run; a pending one asks
        // for a close once the commit is done.
        if (launcher_launch_commit_running()) {
            if (launcher_debug_step_pending(platform)) L->close_when_done = true;
        } else {
            launcher_debug_step(platform, model);
        }
        launcher_platform_present(platform);
        if (!L->swapped) {
            launcher_boot_timing_mark("rui:first_swap");
            L->swapped = true;
        }
    }

    launcher_boot_timing_mark("rui:action_requested");
    launcher_boot_timing_mark("rui:input_closed");
    launcher_ui_end(L);
    launcher_boot_timing_mark("rui:backend_closed");
    launcher_launch_commit_reset();

    // closing the window plays in resume mode and closes otherwise
    if (platform->close_requested && model->launch_action == 0) {
        // The mods are committed before the action becomes 1, as no launch commit was chosen on
        // this path. Without resume mode the action is 2 and neither mods nor pads are prepared.
        if (model->resume_mode) mod_commit_launch(model);
        model->launch_action = model->resume_mode ? 1 : 2;
        if (model->launch_action == 1) launcher_binds_prepare_psx_launch(model, nullptr, 0);
    } else if (model->launch_action == 1 || model->launch_action == 3) {
        launcher_binds_prepare_psx_launch(model, nullptr, 0);
    }
    return model->launch_action;
}

// The launcher window over the platform's SDL calls.
#include "launcher/launcher_platform.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/psx_switches.h"
#include "launcher/launcher_boot_timing.h"
#include "launcher/launcher_image.h"
#include "platform/psx_sdl_app.h"
#include "platform/psx_sdl_display.h"
#include "platform/psx_sdl_video.h"

namespace {

// One process-wide flag, not one per window. It is read at the moment of a close or of a failed
// open, so a change made while the window is open still decides what the next close does.
struct State {
    bool quit_sdl = true;
};
State s;

// Reached from the close and from the two open failures that come after SDL has started; a failed
// SDL start returns without it.
void quit_if_owned()
{
    if (s.quit_sdl) psx_sdl_quit();
}

// A switch given with empty text still counts as set, since just the null pointer means absent.
bool switch_set(PsxSwitchId id)
{
    const char* t = psx_switch_text(id);
    return t != nullptr;
}

// The usable area a forced "WxH" or the display gives; false when neither.
bool usable_area(PsxSdlWindow* window, PsxRect* out)
{
    int32_t w = 0, h = 0;
    // The parser rejects null, so an unset switch falls through to the display. A forced area has
    // its origin at 0,0 whatever display the window is on.
    if (launcher_platform_parse_bounds(psx_switch_text(PSX_SW_LNG_FORCE_USABLE_BOUNDS), &w, &h)) {
        *out = PsxRect{0, 0, w, h};
        return true;
    }
    // Before the window exists the primary display has to stand in. Afterwards the window's own
    // display is asked, so the creation fit and the final placement can work from different areas.
    const PsxDisplayId d = window ? psx_sdl_get_display_for_window(window) : psx_sdl_get_primary_display();
    PsxRect r{};
    if (d && psx_sdl_get_display_usable_bounds(d, &r) && r.w > 0 && r.h > 0) {
        *out = r;
        return true;
    }
    return false;
}

// Here w and h are the size without borders, and x and y place that inner area. With an area 1920
// wide at 0, w 1280 and borders of 8, x is 8 + (1920 - 1296) / 2 = 320.
void place_centred(PsxSdlWindow* window, const PsxRect& u, int w, int h, int top, int left, int bottom, int right)
{
    int x = u.x + left + (u.w - (w + left + right)) / 2;
    int y = u.y + top + (u.h - (h + top + bottom)) / 2;
    // A frame larger than the area gives a negative half-difference; these clamps keep its left
    // and top edges, and so the title bar, inside the area.
    if (x < u.x + left) x = u.x + left;
    if (y < u.y + top) y = u.y + top;
    psx_sdl_set_window_position(window, x, y);
}

// The placement after the context exists, in SDL window units.
void final_placement(LauncherPlatform* p, int32_t req_w, int32_t req_h)
{
    const float sc = p->coord_scale > 0.0f ? p->coord_scale : 1.0f;
    // The request is in logical units while SDL takes window units: a 1280 wide request at a
    // factor of 1.5 becomes 1920.
    const int tw = (int)((float)req_w * sc);
    const int th = (int)((float)req_h * sc);
    PsxRect u{};
    if (!usable_area(p->window, &u)) {
        // With no known area there is nothing to clamp against. At a factor of 1 the created size
        // already equals the request, so the window is left alone.
        if (sc != 1.0f) {
            psx_sdl_set_window_size(p->window, tw, th);
            psx_sdl_center_window(p->window);
            launcher_platform_refresh_metrics(p);
        }
        return;
    }
    int top = 0, left = 0, bottom = 0, right = 0;
    psx_sdl_get_window_borders_size(p->window, &top, &left, &bottom, &right);
    // Sixteen logical units per side, truncated before doubling: a factor of 1.5 gives 2 * 24 =
    // 48.
    const int margin = 2 * (int)(16.0f * sc);
    const int aw = u.w - left - right - margin;
    const int ah = u.h - top - bottom - margin;
    // Each side is cut on its own, so the aspect ratio may change. A 1280x800 request with
    // 1318x658 available becomes 1280x658, is centred and then maximized. If borders and margin
    // use up the area, the full request is applied instead.
    if (aw > 0 && ah > 0 && (tw > aw || th > ah)) {
        const int w = tw < aw ? tw : aw;
        const int h = th < ah ? th : ah;
        psx_sdl_set_window_size(p->window, w, h);
        place_centred(p->window, u, w, h, top, left, bottom, right);
        psx_sdl_maximize_window(p->window);
    } else {
        psx_sdl_set_window_size(p->window, tw, th);
        place_centred(p->window, u, tw, th, top, left, bottom, right);
    }
    // The resize makes the sizes and factor read before it stale.
    launcher_platform_refresh_metrics(p);
}

} // namespace

void launcher_platform_set_quit_sdl(int quit) { s.quit_sdl = quit != 0; }

int launcher_platform_parse_bounds(const char* text, int32_t* w, int32_t* h)
{
    int a = 0, b = 0;
    // The outputs are written on success alone. Text after the second number is ignored, so
    // "1280x720abc" reads as 1280 by 720.
    if (!text || sscanf(text, "%dx%d", &a, &b) != 2 || a <= 0 || b <= 0) return 0;
    *w = a;
    *h = b;
    return 1;
}

LauncherSize launcher_platform_fit(int32_t req_w, int32_t req_h, int32_t usable_w, int32_t usable_h)
{
    const LauncherSize req{req_w, req_h};
    if (usable_w <= 0 || usable_h <= 0) return req;
    // Reserves 64 units in each direction. An area too small for that returns the request
    // unchanged, as an unknown area does.
    const int32_t aw = usable_w - 64, ah = usable_h - 64;
    if (aw <= 0 || ah <= 0) return req;
    if (req_w <= aw && req_h <= ah) return req;
    const float rw = (float)aw / (float)req_w, rh = (float)ah / (float)req_h;
    // The tighter side sets the ratio for both. 1280x800 on 1024x768 leaves 960x704, giving ratios
    // 0.75 and 0.88, so the result is 960x600.
    const float r = rw < rh ? rw : rh;
    if (r >= 1.0f) return req;
    const int32_t sw = (int32_t)((float)req_w * r), sh = (int32_t)((float)req_h * r);
    LauncherSize out;
    // The 820 and 600 minimums win over the aspect ratio where the area has room for them.
    // 1920x960 on 1024x768 scales to 960x480, and the height is then raised to 600.
    out.w = (sw < 820 && aw >= 820) ? 820 : (sw < aw ? sw : aw);
    out.h = (sh < 600 && ah >= 600) ? 600 : (sh < ah ? sh : ah);
    if (out.w == 0) out.w = req_w;
    if (out.h == 0) out.h = req_h;
    return out;
}

int launcher_platform_open(LauncherPlatform* p, const char* title, int32_t w, int32_t h)
{
    if (!p) return 0;
    // Cleared before anything can fail, so a failure leaves both pointers null. A record that
    // still holds a window must be closed first, because its pointers are overwritten here.
    memset(p, 0, sizeof *p);
    launcher_boot_timing_mark("rui:platform_open:begin");
    // Hints for the joystick drivers have to be in place before SDL starts them.
    psx_sdl_set_hint("SDL_JOYSTICK_HIDAPI_PS5", "1");
    if (!psx_sdl_init_app()) {
        fprintf(stderr, "[launcher] SDL_Init failed: %s\n", psx_sdl_get_error());
        return 0;
    }
    const int v = psx_sdl_get_version();
    // The version is packed as major * 1000000 + minor * 1000 + patch, so 3002010 prints as
    // 3.2.10.
    fprintf(stderr, "[launcher] SDL runtime %d.%d.%d (%s)\n", v / 1000000, (v / 1000) % 1000, v % 1000,
            psx_sdl_get_revision());
    // SDL applies these attributes when it creates the window and context, so they must be set
    // before both.
    psx_sdl_gl_set_attribute(PSX_GL_CONTEXT_MAJOR_VERSION, 3);
    psx_sdl_gl_set_attribute(PSX_GL_CONTEXT_MINOR_VERSION, 3);
    psx_sdl_gl_set_attribute(PSX_GL_CONTEXT_PROFILE_MASK, PSX_GL_CONTEXT_PROFILE_CORE);
    psx_sdl_gl_set_attribute(PSX_GL_DOUBLEBUFFER, 1);
    psx_sdl_gl_set_depth_size(0);

    uint32_t flags = PSX_WINDOW_OPENGL | PSX_WINDOW_RESIZABLE | PSX_WINDOW_HIGH_PIXEL_DENSITY;
    const int script = psx_switch_find("LNG_SCRIPT");
    // Hiding takes both switches; the hidden switch alone leaves the window visible.
    if (script >= 0 && switch_set((PsxSwitchId)script) && switch_set(PSX_SW_LNG_TEST_HIDDEN))
        flags |= PSX_WINDOW_HIDDEN;

    const bool fit = w > 0 && h > 0;
    LauncherSize size{w, h};
    if (fit) {
        PsxRect u{};
        size = usable_area(nullptr, &u) ? launcher_platform_fit(w, h, u.w, u.h) : size;
    }
    p->window = psx_sdl_create_window(title ? title : "Launcher", size.w, size.h, flags);
    if (!p->window) {
        fprintf(stderr, "[launcher] SDL_CreateWindow failed: %s\n", psx_sdl_get_error());
        quit_if_owned();
        return 0;
    }
    p->gl_context = psx_sdl_gl_create_context(p->window);
    // Undone in reverse order: the window goes before SDL does, and its pointer is nulled so that
    // the caller's record holds nothing destroyed.
    if (!p->gl_context) {
        fprintf(stderr, "[launcher] SDL_GL_CreateContext failed: %s\n", psx_sdl_get_error());
        psx_sdl_destroy_window(p->window);
        p->window = nullptr;
        quit_if_owned();
        return 0;
    }
    psx_sdl_gl_make_current(p->window, p->gl_context);
    psx_sdl_gl_set_swap_interval(1);
    // Must run before the placement, which reads the factor computed here.
    launcher_platform_refresh_metrics(p);
    // Passes the original request, not the fitted size, because the placement scales and clamps
    // again with the real borders and factor.
    if (fit) final_placement(p, w, h);
    launcher_boot_timing_mark("rui:platform_open:window+gl_ready");
    return 1;
}

void launcher_platform_refresh_metrics(LauncherPlatform* p)
{
    if (!p || !p->window) return;
    int w = 0, h = 0;
    psx_sdl_get_window_size(p->window, &w, &h);
    psx_sdl_get_window_size_in_pixels(p->window, &p->pixel_w, &p->pixel_h);
    float scale = psx_sdl_get_window_display_scale(p->window);
    if (scale <= 0.0f) scale = 1.0f;
    const char* forced = psx_switch_text(PSX_SW_LNG_FORCE_SCALE);
    // A forced scale counts above 1 and up to 4; other values, including text that is not a
    // number, leave the display's scale in force.
    if (forced && *forced) {
        const float f = strtof(forced, nullptr);
        if (f > 1.0f && f <= 4.0f) scale = f;
    }
    p->ui_scale = scale;
    p->coord_scale = 1.0f;
    p->logical_w = w;
    p->logical_h = h;
    // Equal window and pixel widths at a scale above 1 mean that window units are pixels, so the
    // logical size is derived. At 1920 pixels and scale 1.5 it is 1280 wide with a factor of 1.5.
    // A 1280 window with 2560 pixels keeps its size and a factor of 1.
    if (w > 0 && scale > 1.0f && w == p->pixel_w) {
        p->logical_w = (int32_t)((float)p->pixel_w / scale);
        p->logical_h = (int32_t)((float)p->pixel_h / scale);
        // Divides by the truncated logical width, so the factor maps that width back to the
        // window's; the test avoids a division by zero.
        if (p->logical_w > 0) p->coord_scale = (float)w / (float)p->logical_w;
    }
}

void launcher_platform_present(LauncherPlatform* p)
{
    if (!p || !p->window) return;
    psx_sdl_gl_swap_window(p->window);
}

void launcher_platform_close(LauncherPlatform* p)
{
    if (!p) return;
    // The context goes before the window it was made for. Nulling both pointers lets a repeated
    // close skip the deletions.
    if (p->gl_context) psx_sdl_gl_delete_context(p->gl_context);
    p->gl_context = nullptr;
    if (p->window) psx_sdl_destroy_window(p->window);
    p->window = nullptr;
    quit_if_owned();
}

void launcher_platform_set_icon(LauncherPlatform* p, const char* image_path)
{
    if (!p || !p->window || !image_path || !image_path[0]) return;
    int32_t w = 0, h = 0;
    uint8_t* px = launcher_image_load_rgba(image_path, &w, &h);
    if (!px) return;
    // The row pitch is in bytes, four per RGBA pixel. The buffer belongs to this function and is
    // released once the icon is set.
    psx_sdl_set_window_icon_rgba32(p->window, px, w, h, w * 4);
    launcher_image_free(px);
}

// Fullscreen switching, the default window size, the display's pixel
// height and the OpenGL context attributes.
#include "host/video/video_window.h"

#include <math.h>
#include <stdlib.h>

#include "config/psx_switches.h"

namespace {

// Switches the game window between windowed, borderless and exclusive fullscreen, and works out
// window sizes and pixel heights from what SDL reports about the display. A switch runs through
// psx_window_fullscreen_set, which records the windowed placement when it starts from mode 0,
// hands over to enter_borderless or leave_to, and puts the record back when they fail. That record
// is the one struct below, shared by the helpers and the state queries; a switch writes its mode
// field only after its window calls have succeeded. The sizing functions do not touch it.
PsxWindowFullscreen s_window_fullscreen;

PsxDisplayId display_of(PsxSdlWindow* window)
{
    // A display id of 0 means SDL found none for the window, so the primary display stands in.
    const PsxDisplayId d = psx_sdl_get_display_for_window(window);
    return d ? d : psx_sdl_get_primary_display();
}

// Leaving windowed mode: what to put back later.
void remember_windowed(PsxSdlWindow* window)
{
    PsxWindowFullscreen& s = s_window_fullscreen;
    const uint32_t f = psx_sdl_get_window_flags(window);
    // The flags are read before the restore below, which would clear the maximised one.
    s.was_maximised = (f & PSX_WINDOW_MAXIMIZED) ? 1 : 0;
    s.resizable = (f & PSX_WINDOW_RESIZABLE) ? 1 : 0;
    s.bordered = (f & PSX_WINDOW_BORDERLESS) ? 0 : 1;
    // A maximised window would report its maximised rectangle. Restoring first, and syncing so
    // that the restore has taken effect, makes the reads below return the normal placement that
    // leave_to needs.
    if (s.was_maximised) {
        psx_sdl_restore_window(window);
        psx_sdl_sync_window(window);
    }
    psx_sdl_get_window_position(window, &s.x, &s.y);
    psx_sdl_get_window_size(window, &s.w, &s.h);
    s.cursor_visible = psx_sdl_cursor_visible() ? 1 : 0;
}

int enter_borderless(PsxSdlWindow* window)
{
    PsxRect b;
    // Read before this function changes the window, so a failure here leaves it as it was.
    if (!psx_sdl_get_display_bounds(display_of(window), &b)) return -1;
    // Borderless mode is an ordinary window spread over the display, so SDL's own fullscreen is
    // switched off and an exclusive mode set by an earlier leave_to is dropped.
    if (!psx_sdl_set_window_fullscreen(window, 0) || !psx_sdl_set_window_fullscreen_mode(window, nullptr)) return -1;
    // The chain stops at the first call that fails. The position comes from the display's bounds
    // because a second display does not start at 0, 0: to the right of a 1920 wide one, b.x is
    // 1920.
    if (!psx_sdl_restore_window(window) || !psx_sdl_sync_window(window) || !psx_sdl_set_window_bordered(window, 0) ||
        !psx_sdl_set_window_resizable(window, 0) || !psx_sdl_set_window_position(window, b.x, b.y) ||
        !psx_sdl_set_window_size(window, b.w, b.h) || !psx_sdl_sync_window(window))
        return -1;
    s_window_fullscreen.mode = 1;
    psx_sdl_hide_cursor();
    return 0;
}

// The exclusive mode at the desktop's size, refresh and density, or at
// PSX_EXCLUSIVE_REFRESH_HZ when the display offers that refresh there.
int exclusive_mode(PsxSdlWindow* window, PsxDisplayMode* out)
{
    const PsxDisplayId d = display_of(window);
    PsxDisplayMode desktop;
    if (!psx_sdl_get_desktop_display_mode(d, &desktop)) return 0;
    // This fills *out with the fallback, which stands unless the wanted refresh below is accepted.
    if (!psx_sdl_get_closest_fullscreen_display_mode(d, desktop.w, desktop.h, desktop.refresh_rate, 1, out)) return 0;
    const double hz = psx_exclusive_refresh_hz();
    PsxDisplayMode wanted;
    // The closest mode may still be far off, hence the second check and the separate variable.
    // With 120 asked and only 60 on offer, 60 is rejected and *out keeps the desktop's refresh.
    if (hz > 0 && psx_sdl_get_closest_fullscreen_display_mode(d, desktop.w, desktop.h, (float)hz, 1, &wanted) &&
        psx_exclusive_mode_accepts(&desktop, hz, &wanted))
        *out = wanted;
    return 1;
}

// Modes 0 and 2: out of SDL fullscreen, the windowed placement back, then
// maximised again (0) or into exclusive fullscreen (2).
int leave_to(PsxSdlWindow* window, int mode, const PsxDisplayMode* exclusive)
{
    const PsxWindowFullscreen& s = s_window_fullscreen;
    // `exclusive` is null for mode 0. For mode 2 it is stored while the window is out of
    // fullscreen and takes effect at the switch further down.
    if (!psx_sdl_set_window_fullscreen(window, 0) || !psx_sdl_set_window_fullscreen_mode(window, exclusive)) return -1;
    if (!psx_sdl_restore_window(window) || !psx_sdl_sync_window(window) ||
        !psx_sdl_set_window_bordered(window, s.bordered) || !psx_sdl_set_window_resizable(window, s.resizable))
        return -1;
    // nothing was remembered when the window never was windowed here
    if (s.w > 0 && s.h > 0 &&
        (!psx_sdl_set_window_size(window, s.w, s.h) || !psx_sdl_set_window_position(window, s.x, s.y)))
        return -1;
    if (mode == 0) {
        // Maximising comes after size and position, so the window still has its normal rectangle
        // to return to.
        if (s.was_maximised && !psx_sdl_maximize_window(window)) return -1;
        s_window_fullscreen.mode = 0;
        if (s.cursor_visible)
            psx_sdl_show_cursor();
        else
            psx_sdl_hide_cursor();
        return 0;
    }
    if (!psx_sdl_set_window_fullscreen(window, 1)) return -1;
    s_window_fullscreen.mode = 2;
    psx_sdl_hide_cursor();
    return 0;
}

} // namespace

extern "C" {

const PsxWindowFullscreen* psx_window_fullscreen_state(void) { return &s_window_fullscreen; }
int psx_window_fullscreen_mode(void) { return s_window_fullscreen.mode; }
void psx_window_fullscreen_reset(void) { s_window_fullscreen = PsxWindowFullscreen{}; }

double psx_exclusive_refresh_hz(void)
{
    const char* v = psx_switch_text(PSX_SW_EXCLUSIVE_REFRESH_HZ);
    if (!v || !*v) return 0;
    char* end = nullptr;
    // The whole text must be a number: "59.94" passes, while "60Hz" stops at the H and gives 0. A
    // NaN fails both range comparisons.
    const double hz = strtod(v, &end);
    return end && *end == 0 && hz >= 30.0 && hz <= 1000.0 ? hz : 0;
}

int psx_exclusive_mode_accepts(const PsxDisplayMode* desktop, double hz, const PsxDisplayMode* c)
{
    if (!desktop || !c || hz <= 0) return 0;
    // The tolerance is relative, so at 60 Hz it is 0.12 Hz and a 59.94 Hz mode is accepted.
    return c->w == desktop->w && c->h == desktop->h && fabs((double)c->refresh_rate - hz) <= hz * 0.002 ? 1 : 0;
}

int psx_window_fullscreen_set(PsxSdlWindow* window, int mode)
{
    if (!window || mode < 0 || mode > 2) return -1;
    if (mode == s_window_fullscreen.mode) return 0;
    // a failed switch leaves the mode and what windowed mode returns to
    const PsxWindowFullscreen before = s_window_fullscreen;
    // Only a switch out of windowed mode records the placement; between modes 1 and 2 the window
    // has fullscreen geometry, which would overwrite it.
    if (before.mode == 0) remember_windowed(window);
    int r = -1;
    if (mode == 1) {
        r = enter_borderless(window);
    } else if (mode == 2) {
        PsxDisplayMode m;
        r = exclusive_mode(window, &m) ? leave_to(window, 2, &m) : -1;
    } else {
        r = leave_to(window, 0, nullptr);
    }
    if (r != 0) {
        s_window_fullscreen = before;
        return -1;
    }
    return 0;
}

int psx_window_size_for_bounds(int* w, int num, int den, int uw, int uh)
{
    // A ratio without positive terms becomes 4:3, which also keeps the divisions below from
    // dividing by zero.
    if (num < 1 || den < 1) {
        num = 4;
        den = 3;
    }
    // Noted before the floor of 640 hides whether a width was configured.
    const bool unset = *w < 1;
    int width = *w < 640 ? 640 : *w;
    if (uw > 0 && uh > 0) {
        if (unset) {
            // An unconfigured window gets 240 lines for every full 360 usable ones, and at least
            // 480. With 1440 usable lines that is 960, so 4:3 gives a width of 1280.
            const int64_t lines = uh >= 720 ? (int64_t)(uh / 360) * 240 : 480;
            width = (int)((int64_t)num * lines / den);
            if (width < 640) width = 640;
        }
        // The usable area wins over the floor of 640. At 4:3 a width of 1600 on 1920 x 1040 would
        // need 1200 lines, so it shrinks to 1386 and the height returned is 1039.
        if (width > uw) width = uw;
        if ((int64_t)den * width / num > uh) width = (int)((int64_t)num * uh / den);
    } else if (unset) {
        // With the area unknown the size aims at 480 lines: 853 wide for 16:9, 640 for 4:3.
        const int64_t fit = (int64_t)num * 480 / den;
        width = fit > 640 ? (int)fit : 640;
    }
    *w = width;
    return (int)((int64_t)den * width / num);
}

int clamp_window_aspect(int* w, int* h, int num, int den)
{
    if (!w) return 0;
    PsxRect b{0, 0, 0, 0};
    // Zeroed bounds tell the size function that the area is unknown.
    if (!psx_sdl_get_display_usable_bounds(psx_sdl_get_primary_display(), &b)) b = PsxRect{0, 0, 0, 0};
    const int height = psx_window_size_for_bounds(w, num, den, b.w, b.h);
    if (h) *h = height;
    return height;
}

int psx_sdl_display_pixel_height(PsxSdlWindow* window)
{
    PsxDisplayId d = window ? psx_sdl_get_display_for_window(window) : 0;
    if (!d) d = psx_sdl_get_primary_display();
    PsxDisplayMode m;
    if (!d || !psx_sdl_get_current_display_mode(d, &m) || m.h <= 0) return 0;
    // The mode's height is scaled to pixels and rounded: 1080 at density 1.5 gives 1620. A density
    // of 0 or less counts as 1.
    const double density = m.pixel_density > 0 ? m.pixel_density : 1.0;
    return (int)(m.h * density + 0.5);
}

void configure_core_gl_context_attributes(void)
{
    // SDL applies these when it creates the window and context, so they have no effect on a
    // context that already exists.
    psx_sdl_gl_set_attribute(PSX_GL_CONTEXT_PROFILE_MASK, PSX_GL_CONTEXT_PROFILE_CORE);
    psx_sdl_gl_set_attribute(PSX_GL_CONTEXT_MAJOR_VERSION, 3);
    psx_sdl_gl_set_attribute(PSX_GL_CONTEXT_MINOR_VERSION, 3);
    psx_sdl_gl_set_attribute(PSX_GL_DOUBLEBUFFER, 1);
    psx_sdl_gl_set_attribute(PSX_GL_STENCIL_SIZE, 8);
}

} // extern "C"

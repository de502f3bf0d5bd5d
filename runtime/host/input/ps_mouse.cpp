// The PlayStation Mouse: motion accumulator, capture binding, and the
// window row both mouse bindings read.
#include <math.h>

#include "host/menu/host_menu_neighbours.h"
#include "host/input/host_mice.h"
#include "platform/psx_sdl_input.h"

namespace {

// ---- accumulator ----
constexpr float kMaxMotion = 3840.0f;
// Motion not yet handed to a frame, fractions included, so slow movement adds up over several
// latches.
float s_dx, s_dy;
// s_held follows the buttons as they are now; s_pressed remembers presses since the last latch, so
// a click that starts and ends between two latches is still reported.
uint8_t s_held, s_pressed;
PsMouseFrame s_frame = {0, 0, 0xFFFF};

// Bounds the backlog: a full 3840 counts drain at 127 per latch in 31 latches.
float clamp_motion(float v) { return v < -kMaxMotion ? -kMaxMotion : v > kMaxMotion ? kMaxMotion : v; }

// This frame's whole counts (at most one byte); the rest stays.
int8_t take(float& acc)
{
    // With 200.5 stored, the first latch takes 127 and leaves 73.5, the next takes 73 and leaves
    // 0.5.
    float whole = truncf(acc);
    if (whole > 127.0f) whole = 127.0f;
    if (whole < -128.0f) whole = -128.0f;
    acc -= whole;
    return (int8_t)whole;
}

// ---- binding ----
bool enabled_, live_, captured_, hinted_;
PsxSdlWindow* window_;

void osd(const char* text, int ms) { host_menu_neighbours()->osd_push(text, ms); }

// Motion, buttons and the latched frame are cleared even when nothing was captured, so no button
// stays held after a release.
void release_capture()
{
    if (captured_ && window_) host_mouse_window()->set_relative(window_, 0);
    captured_ = false;
    ps_mouse_input_reset();
}

bool real_mouse(uint32_t which) { return which != PSX_TOUCH_MOUSEID && which != PSX_PEN_MOUSEID; }

// ---- window row ----
uint64_t sdl_now_ns() { return psx_sdl_get_ticks() * 1000000ull; }
int sdl_window_active(PsxSdlWindow* w)
{
    if (!w || psx_sdl_get_keyboard_focus() != w) return 0;
    return (psx_sdl_get_window_flags(w) & (PSX_WINDOW_HIDDEN | PSX_WINDOW_MINIMIZED)) == 0;
}
const uint8_t* sdl_keyboard() { return psx_sdl_get_keyboard_state(nullptr); }

const HostMouseWindow kSdlWindow = {
    sdl_now_ns, sdl_window_active, psx_sdl_set_window_relative_mouse_mode, psx_sdl_mouse_buttons,
    psx_sdl_global_mouse_buttons, sdl_keyboard,
};
// Never null, because the setter turns null into the SDL row; callers use it without a check.
const HostMouseWindow* s_window_row = &kSdlWindow;

} // namespace

void host_mouse_window_set(const HostMouseWindow* row) { s_window_row = row ? row : &kSdlWindow; }
const HostMouseWindow* host_mouse_window(void) { return s_window_row; }

void ps_mouse_input_reset(void)
{
    s_dx = s_dy = 0;
    s_held = s_pressed = 0;
    ps_mouse_input_neutral(&s_frame);
}

void ps_mouse_input_motion(float dx, float dy)
{
    // NaN fails both comparisons in clamp_motion and would stay in the sum until the next reset.
    if (isnan(dx) || isnan(dy)) return;
    s_dx = clamp_motion(s_dx + dx);
    s_dy = clamp_motion(s_dy + dy);
}

void ps_mouse_input_button(uint32_t mask, bool down)
{
    const uint8_t m = (uint8_t)(mask & 3u);
    if (down) {
        s_pressed |= m;
        s_held |= m;
    } else {
        s_held &= (uint8_t)~m;
    }
}

// Meant for one call per frame: each call consumes motion and the remembered presses, while
// ps_mouse_input_frame rereads the result without consuming anything.
uint32_t ps_mouse_input_latch(void)
{
    const uint8_t seen = (uint8_t)(s_held | s_pressed);
    s_frame.dx = take(s_dx);
    s_frame.dy = take(s_dy);
    s_frame.buttons = 0xFFFF;
    // Buttons are active low: left alone gives 0xF7FF, right alone 0xFBFF, both 0xF3FF.
    if (seen & 1u) s_frame.buttons &= (uint16_t)~0x0800u;
    if (seen & 2u) s_frame.buttons &= (uint16_t)~0x0400u;
    s_pressed = 0;
    return seen;
}

void ps_mouse_input_frame(PsMouseFrame* out)
{
    if (out) *out = s_frame;
}

void ps_mouse_input_neutral(PsMouseFrame* out)
{
    if (out) *out = PsMouseFrame{0, 0, 0xFFFF};
}

void psx_ps_mouse_set_enabled(bool on)
{
    if (on) {
        enabled_ = true;
        return;
    }
    release_capture();
    // Clearing hinted_ makes the capture hint appear again after the mouse is next enabled.
    enabled_ = hinted_ = false;
}

bool psx_ps_mouse_enabled(void) { return enabled_; }
bool psx_ps_mouse_captured(void) { return captured_; }

void psx_ps_mouse_release(void) { release_capture(); }

void psx_ps_mouse_begin(PsxSdlWindow* window, bool live)
{
    if (!enabled_) return;
    // Must run before window_ is overwritten, since release_capture switches relative mode off on
    // the stored window.
    if (window_ && window_ != window) release_capture();
    window_ = window;
    live_ = live;
    // Checked on each call, so capture also ends when focus is lost without a window event
    // arriving.
    if (captured_ && (!live_ || !host_mouse_window()->window_active(window_))) release_capture();
    if (live_ && window_ && !hinted_) {
        osd("PlayStation Mouse: click in the window to capture", 3000);
        hinted_ = true;
    }
}

bool psx_ps_mouse_event(const PsxEvent& e)
{
    if (!enabled_) return false;
    const uint32_t own = psx_sdl_window_id(window_);
    switch (e.type) {
    case PSX_EVENT_MOUSE_MOTION:
        if (!captured_ || !real_mouse(e.motion.which)) return false;
        ps_mouse_input_motion(e.motion.xrel, e.motion.yrel);
        return true;
    case PSX_EVENT_MOUSE_BUTTON_DOWN:
    case PSX_EVENT_MOUSE_BUTTON_UP: {
        if (!real_mouse(e.button.which)) return false;
        const bool down = e.type == PSX_EVENT_MOUSE_BUTTON_DOWN;
        if (captured_) {
            if (e.button.button == 1) ps_mouse_input_button(1, down);
            if (e.button.button == 3) ps_mouse_input_button(2, down);
            // While captured, every real mouse button is consumed, including those with no
            // PlayStation counterpart.
            return true;
        }
        if (!down || e.button.button != 1 || !window_ || e.button.windowID != own || !live_ ||
            !host_mouse_window()->window_active(window_))
            return false;
        if (!host_mouse_window()->set_relative(window_, 1)) {
            osd("PlayStation Mouse: the mouse could not be captured", 2000);
            return false;
        }
        captured_ = true;
        // Drops whatever was gathered before capture. The capturing click itself is not reported
        // as a press, and its later release only clears a bit that is already clear.
        ps_mouse_input_reset();
        osd("PlayStation Mouse captured (Esc releases)", 1500);
        return true;
    }
    case PSX_EVENT_KEY_DOWN:
    case PSX_EVENT_KEY_UP:
        // Scancode 41 is Escape. Only a fresh press releases; a key-up that follows finds
        // captured_ false and passes through unconsumed.
        if (!captured_ || e.key.scancode != 41) return false;
        if (e.type == PSX_EVENT_KEY_DOWN && !e.key.repeat) {
            release_capture();
            osd("PlayStation Mouse released", 1200);
        }
        return true;
    case PSX_EVENT_WINDOW_HIDDEN:
    case PSX_EVENT_WINDOW_MINIMIZED:
    case PSX_EVENT_WINDOW_FOCUS_LOST:
        // Returns false afterwards so that other handlers still see the window event.
        if (window_ && e.window.windowID == own) release_capture();
        return false;
    case PSX_EVENT_MOUSE_REMOVED: release_capture(); return false;
    default: return false;
    }
}

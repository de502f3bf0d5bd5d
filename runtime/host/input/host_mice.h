// The host mouse in the game: the PlayStation Mouse on a port of device
// kind 3 (captured in relative mode by a click, its motion accumulated
// between frames and latched once per frame) and the local mouse policy a
// mod installs to steer port 1's right stick. The frame loop offers every
// SDL event to the PlayStation Mouse first, then to the local policy; a
// consumed event goes no further. Emulation thread only.
#pragma once
#include <stdint.h>

#include "platform/psx_sdl_events.h"
#include "platform/psx_sdl_video.h"

// ---- PlayStation Mouse: accumulator ----
struct PsMouseFrame {
    int8_t dx, dy;
    uint16_t buttons; // active low: 0x0800 left, 0x0400 right
};
void ps_mouse_input_reset(void);
void ps_mouse_input_motion(float dx, float dy);
// mask bit 0 left, bit 1 right
void ps_mouse_input_button(uint32_t mask, bool down);
// Fixes this frame's motion and buttons; the buttons seen (bit 0 left,
// bit 1 right, held or pressed since the last latch).
uint32_t ps_mouse_input_latch(void);
void ps_mouse_input_frame(PsMouseFrame* out);
void ps_mouse_input_neutral(PsMouseFrame* out);

// ---- PlayStation Mouse: SDL binding ----
void psx_ps_mouse_set_enabled(bool on);
bool psx_ps_mouse_enabled(void);
bool psx_ps_mouse_captured(void);
// Releases capture and drops what was accumulated.
void psx_ps_mouse_release(void);
void psx_ps_mouse_begin(PsxSdlWindow* window, bool live);
bool psx_ps_mouse_event(const PsxEvent& event);

// ---- local mouse policy: SDL binding ----
void psx_local_mouse_begin(PsxSdlWindow* window, bool live);
bool psx_local_mouse_event(const PsxEvent& event);
// Port 1's pad this frame; may overwrite the right-stick bytes.
void psx_local_mouse_pad(bool valid, bool analog, uint16_t buttons, uint8_t* right_x, uint8_t* right_y);
void psx_local_mouse_reset(void);
// Forgets the policy (game start, shut-down).
void psx_local_mouse_clear(void);
bool psx_local_mouse_installed(void);
// Whether the frame lets the mouse act (no headless run, netplay, self-check
// lock, render pass, save-state menu, rewind browser, input guard or UI
// capture).
bool local_mouse_live(void);

// What both bindings ask of the window and the mouse; tests put fakes here
// (SDL's dummy video driver gives no window the keyboard focus).
struct HostMouseWindow {
    uint64_t (*now_ns)(void);
    // has the keyboard focus and is neither hidden nor minimized
    int (*window_active)(PsxSdlWindow* window);
    int (*set_relative)(PsxSdlWindow* window, int on);
    uint32_t (*mouse_buttons)(void);        // bit n-1: button n, from the window's events
    uint32_t (*global_mouse_buttons)(void); // the same as the system sees it now
    const uint8_t* (*keyboard)(void);       // 512 entries by scancode
};
void host_mouse_window_set(const HostMouseWindow* row); // null: SDL's
const HostMouseWindow* host_mouse_window(void);

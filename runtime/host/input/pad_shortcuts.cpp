// Gamepad shortcuts, the mods' local stick read and injected host events.
#include "host/input/pad_shortcuts.h"

#include "config/keybinds.h"
#include "host/input/frame_input.h"
#include "host/frame/host_rewind_neighbours.h"
#include "host/frame/host_netplay_neighbours.h"
#include "host/input/host_pad_read.h"
#include "host/input/host_pad_sampling.h"
#include "host/video/host_window.h"
#include "platform/psx_sdl_events.h"
#include "platform/psx_sdl_input.h"
#include "psx_mod_input.h"
#include "core/psx_state_hooks.h"

namespace {

// Tests shortcut codes against port 1's gamepad, hands mods one local player's stick bytes, and
// injects synthetic input. A shortcut code is decoded into a button, an axis direction or a chord,
// and mods can set a permission bit that lets a one-button chord work without Back. Injected input
// is pushed as SDL events instead of changing input state directly.
constexpr int kBack = 4;
constexpr int kLastButton = 25;
constexpr int16_t kAxisThreshold = 16000;

bool held(PsxSdlGamepad* g, int button) { return psx_sdl_gamepad_button(g, button) != 0; }

bool direct_allowed(int index)
{
    // The range test comes first so that the shift count stays within 0..3.
    if (index < 0 || index > 3 || !((g_direct_shortcut_allowed >> index) & 1)) return false;
    if (index != 0) return true;
    return host_rewind_neighbours()->rewind_enabled() && !host_rewind_neighbours()->rewind_title_blocked();
}

uint32_t window_id() { return psx_sdl_window_id(host_window()); }

} // namespace

bool hotkey_shortcut_down(int index, int32_t code)
{
    const bool direct = direct_allowed(index);
    if (code <= 0 || code == 1000) return false;
    PsxSdlGamepad* g = g_players[0].gamepad;
    if (!g) return false;
    if (code < 1000) {
        if (!held(g, kBack)) return false;
        if (code <= 99) {
            const int b = code - 1;
            return b <= kLastButton && held(g, b);
        }
        // Each axis owns two codes and the low bit picks the direction: 104 and 105 both give axis
        // 2, negative and positive. 100..111 cover axes 0..5; 112 gives 6 and is refused.
        const int axis = code / 2 - 50;
        if (axis < 0 || axis > 5) return false;
        const int16_t v = psx_sdl_gamepad_axis(g, axis);
        return (code & 1) ? v > kAxisThreshold : v < -kAxisThreshold;
    }
    const uint32_t mask = (uint32_t)(code - 1000);
    // A bit above button 25 rejects the whole code; the loop below would never look at it and
    // could report the chord as held.
    if (mask >> (kLastButton + 1)) return false;
    // Code 1272 is mask 272, buttons 4 and 8, so it names its own combination. Code 1256 is mask
    // 256, button 8 alone, and needs Back unless direct use is allowed.
    const bool single = (mask & (mask - 1)) == 0;
    if (single && !direct && !held(g, kBack)) return false;
    for (int b = 0; b <= kLastButton; ++b)
        if (((mask >> b) & 1u) && !held(g, b)) return false;
    return true;
}

extern "C" int psx_mod_allow_direct_shortcut(uint32_t index)
{
    if (index > 3) return 0;
    g_direct_shortcut_allowed |= (int32_t)(1u << index);
    return 1;
}

extern "C" int psx_mod_read_local_pad_sticks(uint32_t player, uint8_t out[4])
{
    // Centred before any refusal, so a caller that ignores a 0 result still reads sticks at rest.
    if (out) out[0] = out[1] = out[2] = out[3] = 0x80;
    if (!out || player > 1 || psx_netplay_active() || host_netplay_neighbours()->netplay_resimulating() || host_rewind_neighbours()->selfcheck_resimulating())
        return 0;
    const PlayerInput& p = g_players[player];
    const uint8_t* keys = psx_sdl_get_keyboard_state(nullptr);
    if (p.kind == HOST_DEVICE_KEYBOARD) {
        // The key bindings count players from 1, this function from 0.
        psx_keybinds_sticks(keys, (int)player + 1, out);
        return 1;
    }
    if (p.kind == HOST_DEVICE_GAMEPAD && p.gamepad) {
        pad_sticks_for(p, out);
        return 1;
    }
    // Reached when player 0 has neither the keyboard nor an open gamepad. The gamepad pass runs
    // second, on bytes the keyboard pass has already filled.
    if (player == 0 && dev_any_input_enabled()) {
        psx_keybinds_sticks(keys, 1, out);
        dev_any_controller_sticks(out);
        return 1;
    }
    return 0;
}

int psx_debug_push_host_key(const char* name, int down)
{
    const int32_t scancode = psx_sdl_scancode_from_name(name);
    if (scancode <= 0) return 0;
    PsxEvent e{};
    e.key.type = down ? PSX_EVENT_KEY_DOWN : PSX_EVENT_KEY_UP;
    e.key.windowID = window_id();
    e.key.scancode = scancode;
    e.key.key = psx_sdl_key_from_scancode(scancode);
    e.key.down = down ? 1 : 0;
    return psx_sdl_push_event(&e);
}

int psx_debug_push_host_button(const char* name, int down)
{
    const int button = psx_sdl_gamepad_button_from_string(name);
    if (button < 0) return 0;
    PsxEvent e{};
    e.gbutton.type = down ? PSX_EVENT_GAMEPAD_BUTTON_DOWN : PSX_EVENT_GAMEPAD_BUTTON_UP;
    // The event carries the instance id of port 1's gamepad, so it appears to come from that pad.
    e.gbutton.which = g_players[0].instance_id;
    e.gbutton.button = (uint8_t)button;
    e.gbutton.down = down ? 1 : 0;
    return psx_sdl_push_event(&e);
}

// A result of 0 can still leave earlier events queued, since each push is made separately. The
// motion event leaves xrel and yrel at 0, so it adds nothing to a captured PlayStation Mouse.
int psx_debug_push_host_mouse(int x, int y, int value)
{
    PsxEvent e{};
    e.motion.type = PSX_EVENT_MOUSE_MOTION;
    e.motion.windowID = window_id();
    e.motion.x = (float)x;
    e.motion.y = (float)y;
    if (!psx_sdl_push_event(&e)) return 0;
    if (value != 0) {
        PsxEvent w{};
        w.wheel.type = PSX_EVENT_MOUSE_WHEEL;
        w.wheel.windowID = window_id();
        w.wheel.y = (float)value;
        w.wheel.mouse_x = (float)x;
        w.wheel.mouse_y = (float)y;
        return psx_sdl_push_event(&w);
    }
    for (const uint32_t type : {PSX_EVENT_MOUSE_BUTTON_DOWN, PSX_EVENT_MOUSE_BUTTON_UP}) {
        PsxEvent b{};
        b.button.type = type;
        b.button.windowID = window_id();
        b.button.button = 1;
        b.button.down = type == PSX_EVENT_MOUSE_BUTTON_DOWN;
        b.button.clicks = 1;
        b.button.x = (float)x;
        b.button.y = (float)y;
        if (!psx_sdl_push_event(&b)) return 0;
    }
    return 1;
}

// Per-frame questions of the host sampling about the keyboard bindings:
// which inputs a player holds (a key from the keyboard state, a mouse
// button from SDL), the pad word and stick bytes they drive, and controls
// suppressed until they are released.
#include <cstring>

#include "config/keybinds.h"
#include "config/keybinds_state.h"
#include "platform/psx_sdl_input.h"

namespace {

bool s_suppressed[kKeybindPlayers][kKeybindCodeLimit];

bool code_ok(int32_t code) { return code >= 1 && code < kKeybindCodeLimit; }

bool code_held(const uint8_t* keyboard, int p, int32_t code)
{
    bool down = false;
    if (code >= 1 && code < PSX_SDL_SCANCODES) down = keyboard[code] != 0;
    else if (code > kKeybindMouseBase && code < kKeybindCodeLimit) down = psx_sdl_mouse_button_down(code - kKeybindMouseBase);
    else return false;
    if (s_suppressed[p][code]) {
        if (!down) s_suppressed[p][code] = false; // released once: live again
        return false;
    }
    return down;
}

bool input_held(const uint8_t* keyboard, int p, int input)
{
    if (s_session_active[p]) return code_held(keyboard, p, s_session_binds[p][input]);
    // both codes are looked at, so a released one ends its suppression
    const bool primary = code_held(keyboard, p, s_binds[p][input]);
    const bool alternate = code_held(keyboard, p, s_alt_binds[p][input]);
    return primary || alternate;
}

}  // namespace

extern "C" {

uint32_t psx_keybinds_pad_word(const uint8_t* keyboard, int player)
{
    if (!keyboard || !keybinds_player_ok(player)) return 0xFFFFFFFFu;
    uint32_t word = 0xFFFF;
    for (int i = 0; i <= kKbSelect; ++i)
        if (input_held(keyboard, player - 1, i)) word &= ~(uint32_t)kKeybindInputTable[i].bit;
    return word;
}

void psx_keybinds_sticks(const uint8_t* keyboard, int player, uint8_t sticks[4])
{
    if (!keyboard || !sticks || !keybinds_player_ok(player)) return;
    const int p = player - 1;
    // right after left and down after up, so right and down win
    static const struct {
        int input;
        int byte;
        uint8_t value;
    } kDirections[] = {
        {kKbLsLeft, 0, 0x00}, {kKbLsRight, 0, 0xFF}, {kKbLsUp, 1, 0x00}, {kKbLsDown, 1, 0xFF},
        {kKbRsLeft, 2, 0x00}, {kKbRsRight, 2, 0xFF}, {kKbRsUp, 3, 0x00}, {kKbRsDown, 3, 0xFF},
    };
    for (const auto& d : kDirections)
        if (input_held(keyboard, p, d.input)) sticks[d.byte] = d.value;
}

int psx_keybinds_dpad_active(const uint8_t* keyboard, int player)
{
    if (!keyboard || !keybinds_player_ok(player)) return 0;
    bool any = false;
    for (int i = kKbUp; i <= kKbRight; ++i) any = input_held(keyboard, player - 1, i) || any;
    return any;
}

void psx_keybinds_host_keys(const uint8_t* keyboard, uint8_t out[512])
{
    if (!out) return;
    if (!keyboard) {
        std::memset(out, 0, PSX_SDL_SCANCODES);
        return;
    }
    std::memcpy(out, keyboard, PSX_SDL_SCANCODES);
    for (int code = 1; code < PSX_SDL_SCANCODES; ++code)
        if (s_suppressed[0][code]) out[code] = 0;
}

void psx_keybinds_suppress_control(int player, int32_t code)
{
    if (keybinds_player_ok(player) && code_ok(code)) s_suppressed[player - 1][code] = true;
}

void psx_keybinds_release_control(int player, int32_t code)
{
    if (keybinds_player_ok(player) && code_ok(code)) s_suppressed[player - 1][code] = false;
}

int psx_keybinds_control_suppressed(int player, int32_t code)
{
    return keybinds_player_ok(player) && code_ok(code) && s_suppressed[player - 1][code];
}

}  // extern "C"

// Injected gamepad buttons: per port, the buttons held and those pressed
// since the frame began.
#include "host/input/injected_pad.h"

#include "host/input/host_input_map.h"
#include "host/input/host_players.h"
#include "platform/psx_sdl_events.h"

namespace {

// Button events flagged as injected become one bit mask pair per port, and the masks become an
// active-low pad word. A press sets its bit in both masks, a release clears only the held one, and
// the word is built from the two joined. The pressed masks have to be cleared before a frame's
// events are noted, or that frame's short taps would be lost.
struct InjectedPad {
    uint32_t held[2] = {0, 0};
    uint32_t pressed[2] = {0, 0};
};
InjectedPad s_inj;

} // namespace

int injected_pad_note(const PsxEvent* e)
{
    if (!e || (e->type != PSX_EVENT_GAMEPAD_BUTTON_DOWN && e->type != PSX_EVENT_GAMEPAD_BUTTON_UP) ||
        !e->gbutton.injected || e->gbutton.button >= 32)
        return 0;
    for (int port = 0; port < 2; ++port) {
        if (g_players[port].instance_id != e->gbutton.which) continue;
        const uint32_t bit = 1u << e->gbutton.button;
        if (e->type == PSX_EVENT_GAMEPAD_BUTTON_DOWN) {
            s_inj.held[port] |= bit;
            s_inj.pressed[port] |= bit;
        } else {
            s_inj.held[port] &= ~bit;
        }
        return 1;
    }
    return 0;
}

void injected_pad_frame_begin(void) { s_inj.pressed[0] = s_inj.pressed[1] = 0; }

uint16_t injected_pad_word(int port, PadStyle style)
{
    if (port < 0 || port > 1) return 0xFFFF;
    const uint32_t mask = s_inj.held[port] | s_inj.pressed[port];
    if (!mask) return 0xFFFF;
    uint16_t word = 0xFFFF;
    for (const PsxButtonMap& e : controller_map_for(g_players[port])) {
        for (const HostPadSource& s : e.sources) {
            if (s.kind != HOST_SOURCE_BUTTON || s.index < 0 || s.index >= 32 || !((mask >> s.index) & 1u)) continue;
            // A cleared bit means pressed: a psx_mask of 0x0008 turns 0xFFFF into 0xFFF7.
            word &= (uint16_t)~e.psx_mask;
            if (style == PadStyle::digital) word &= (uint16_t)~e.dpad_mask;
            // One matching source is enough for this entry.
            break;
        }
    }
    return word;
}

void injected_pad_reset(void) { s_inj = InjectedPad{}; }

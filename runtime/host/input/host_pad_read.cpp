// Button words, sticks and the connected-gamepad walk.
#include "host/input/host_pad_read.h"

#include <math.h>

#include <vector>

#include "devices/pads/pad_port.h"

namespace {

// Turns gamepad state into active-low console button words and stick bytes by testing the sources
// in a button map. The file-local helpers decide which sources count and whether a stick still has
// its plain axis bindings; the exported readers build on them. Walks over connected gamepads go
// through host_gamepad_at, which opens devices when needed and records those handles in this list,
// so that host_pad_read_close_on_demand closes them and leaves the players' own handles alone.
std::vector<PsxSdlGamepad*> s_opened_on_demand;

// Tells whether a source may press a button. The range test comes before the shift, because
// shifting a 32-bit value by 32 or more is undefined; with exclude 0x40, button 6 is dropped and
// button 5 still counts.
bool counts(const HostPadSource& s, uint32_t exclude, PadStyle style)
{
    if (s.kind == HOST_SOURCE_BUTTON) return !(s.index >= 0 && s.index < 32 && ((exclude >> s.index) & 1u));
    // the analog style leaves the sticks to the stick bytes
    return style == PadStyle::digital || s.index == HOST_AXIS_LT || s.index == HOST_AXIS_RT;
}

bool any_active(const PsxButtonMap& e, PsxSdlGamepad* g, int32_t t)
{
    for (const HostPadSource& s : e.sources)
        if (host_source_active(g, s, t)) return true;
    return false;
}

bool single(const PsxButtonMap& e, int32_t kind, int32_t axis)
{
    return e.sources.size() == 1 && e.sources[0].kind == kind && e.sources[0].index == axis;
}

// One stick: bytes x, y from axes (ax, ay) with entries up, down, left, right.
void stick(const PsxButtonMapArray& map, PsxSdlGamepad* g, int32_t t, int first, int ax, int ay, uint8_t* x,
           uint8_t* y)
{
    const PsxButtonMap& up = map[first];
    const PsxButtonMap& down = map[first + 1];
    const PsxButtonMap& left = map[first + 2];
    const PsxButtonMap& right = map[first + 3];
    // The proportional conversion needs all four directions on their own half of the expected
    // axes. One remapped or doubled direction makes the whole stick digital, with bytes 0, 0x80 or
    // 255.
    if (single(up, HOST_SOURCE_AXIS_NEG, ay) && single(down, HOST_SOURCE_AXIS_POS, ay) &&
        single(left, HOST_SOURCE_AXIS_NEG, ax) && single(right, HOST_SOURCE_AXIS_POS, ax)) {
        psx_stick_to_dualshock(psx_sdl_gamepad_axis(g, ax), psx_sdl_gamepad_axis(g, ay), t, controller_anti_deadzone, x,
                               y);
        return;
    }
    *x = *y = 0x80;
    // Later tests overwrite earlier ones, so with opposite directions held, right beats left and
    // down beats up.
    if (any_active(left, g, t)) *x = 0;
    if (any_active(right, g, t)) *x = 255;
    if (any_active(up, g, t)) *y = 0;
    if (any_active(down, g, t)) *y = 255;
}

} // namespace

uint16_t controller_pad_buttons(const PsxButtonMapArray& map, PsxSdlGamepad* g, int32_t threshold, uint32_t exclude,
                                PadStyle style)
{
    uint16_t r = 0xFFFF;
    if (!g) return r;
    const int32_t t = host_input_threshold(threshold);
    for (const PsxButtonMap& e : map) {
        bool pressed = false;
        for (const HostPadSource& s : e.sources) {
            if (counts(s, exclude, style) && host_source_active(g, s, t)) {
                pressed = true;
                break;
            }
        }
        if (!pressed) continue;
        // Clearing bits marks a press: mask 0x0010 takes 0xFFFF to 0xFFEF. Entries sharing a mask
        // add up without disturbing each other.
        r &= (uint16_t)~e.psx_mask;
        if (style == PadStyle::digital) r &= (uint16_t)~e.dpad_mask;
    }
    return r;
}

void pad_sticks_for(const PlayerInput& player, uint8_t sticks[4])
{
    // Without a gamepad the four bytes stay as they were, so the caller has to fill in centred
    // values first.
    if (!player.gamepad) return;
    const PsxButtonMapArray& map = controller_map_for(player);
    const int32_t t = host_input_threshold(player.deadzone);
    stick(map, player.gamepad, t, HOST_INPUT_LS_UP, HOST_AXIS_LEFTX, HOST_AXIS_LEFTY, &sticks[0], &sticks[1]);
    stick(map, player.gamepad, t, HOST_INPUT_RS_UP, HOST_AXIS_RIGHTX, HOST_AXIS_RIGHTY, &sticks[2], &sticks[3]);
}

bool controller_mapped_dpad_active(const PsxButtonMapArray& map, PsxSdlGamepad* g, int32_t threshold)
{
    if (!g) return false;
    const int32_t t = host_input_threshold(threshold);
    for (const PsxButtonMap& e : map) {
        // Only entries that drive one of the d-pad bits 4 to 7 matter here.
        if (!(e.psx_mask & 0x00F0)) continue;
        for (const HostPadSource& s : e.sources)
            if (counts(s, 0, PadStyle::analog) && host_source_active(g, s, t)) return true;
    }
    return false;
}

double left_stick_length(PsxSdlGamepad* g)
{
    const double x = psx_sdl_gamepad_axis(g, HOST_AXIS_LEFTX);
    const double y = psx_sdl_gamepad_axis(g, HOST_AXIS_LEFTY);
    return sqrt(x * x + y * y);
}

int host_joystick_count(void) { return psx_sdl_get_joysticks(nullptr, 0); }

PsxSdlGamepad* host_gamepad_at(int index)
{
    const int32_t id = psx_sdl_joystick_id_for_index(index);
    if (id == 0 || !psx_sdl_is_gamepad(id)) return nullptr;
    // A handle that is already open is returned without being recorded, so the list holds just
    // what this function opened.
    if (PsxSdlGamepad* g = psx_sdl_get_gamepad_from_id(id)) return g;
    PsxSdlGamepad* g = psx_sdl_open_gamepad(id);
    if (g) s_opened_on_demand.push_back(g);
    return g;
}

void dev_any_controller_sticks(uint8_t sticks[4])
{
    for_each_connected_gamepad([&](PsxSdlGamepad* g) {
        uint8_t x = 0x80, y = 0x80;
        psx_stick_to_dualshock(psx_sdl_gamepad_axis(g, HOST_AXIS_LEFTX), psx_sdl_gamepad_axis(g, HOST_AXIS_LEFTY),
                               controller_deadzone, controller_anti_deadzone, &x, &y);
        // Either byte off centre writes the pair, so a gamepad pushed straight up also replaces x
        // with 0x80.
        if (x != 0x80 || y != 0x80) sticks[0] = x, sticks[1] = y;
        x = y = 0x80;
        psx_stick_to_dualshock(psx_sdl_gamepad_axis(g, HOST_AXIS_RIGHTX), psx_sdl_gamepad_axis(g, HOST_AXIS_RIGHTY),
                               controller_deadzone, controller_anti_deadzone, &x, &y);
        if (x != 0x80 || y != 0x80) sticks[2] = x, sticks[3] = y;
        return false;
    });
}

int host_any_gamepad_button_held(void)
{
    return for_each_connected_gamepad([](PsxSdlGamepad* g) {
               for (int b = 0; b < PSX_GAMEPAD_BUTTON_COUNT; ++b)
                   if (psx_sdl_gamepad_button(g, b)) return true;
               return false;
           })
               ? 1
               : 0;
}

void host_pad_read_close_on_demand(void)
{
    for (PsxSdlGamepad* g : s_opened_on_demand) psx_sdl_close_gamepad(g);
    // Emptying the list keeps a second call from closing the same handles again.
    s_opened_on_demand.clear();
}

// Per-frame pad sampling into the controller port.
#include "config/psx_switches.h"
#include "host/input/host_pad_sampling.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "config/keybinds.h"
#include "devices/pads/pad_ext.h"
#include "devices/pads/pad_port.h"
#include "host/input/frame_input.h"
#include "host/frame/host_rewind_neighbours.h"
#include "host/input/host_input_neighbours.h"
#include "host/input/host_mice.h"
#include "host/input/host_pad_read.h"
#include "host/input/injected_pad.h"
#include "host/frame/host_pause.h"
#include "host/input/pad_policy.h"
#include "host/startup/runtime_paths.h"
#include "platform/psx_sdl_events.h"

namespace {

// Builds the pad of each controller port once per frame and writes it to the emulated port.
// sample_pad_into_sio either applies a forced button word or loops over the ports through
// pad_ext_resolve, which gets the callbacks in kHost; one of these leads back to
// capture_pad_slot_view for a port's own devices. A capture reads device, mode policy and extra
// inputs in that order and merges active-low words with AND, so a press from one input survives
// the others. Devices, modes and policies live in globals shared with other units. This constant
// pad, with its valid field 0, is the starting value.
constexpr PsxNetPad kNeutral = {0xFFFF, {0x80, 0x80, 0x80, 0x80}, 0, 0};
constexpr uint16_t kDpadBits = 0x00F0;

const uint8_t* keys() { return psx_sdl_get_keyboard_state(nullptr); }
uint16_t key_word(int player_number) { return (uint16_t)psx_keybinds_pad_word(keys(), player_number); }
bool ui_capture() { return host_input_neighbours()->ui_capture_active() != 0; }
// A seat on the multitap is digital unless analog multitap is switched on; where this is true it
// overrides the player's mode.
bool multitap_digital(int seat) { return sio_pad_on_multitap((uint32_t)seat) && !sio_get_multitap_analog(); }
uint32_t exclusion(int port) { return port == 0 ? g_p1_claimed_buttons : 0u; }

void centre(uint8_t sticks[4]) { sticks[0] = sticks[1] = sticks[2] = sticks[3] = 0x80; }

// The port's own button word in a style; 0xFFFF for a device without buttons.
uint16_t own_buttons(int port, const PlayerInput& p, int kind, PadStyle style)
{
    if (kind == HOST_DEVICE_KEYBOARD) return key_word(port + 1);
    if (kind == HOST_DEVICE_GAMEPAD)
        return controller_pad_buttons(controller_map_for(p), p.gamepad, p.deadzone, exclusion(port), style);
    return 0xFFFF;
}

// Leaves the array alone for a device without sticks, so callers pass centred bytes in.
void own_sticks(int port, const PlayerInput& p, int kind, uint8_t sticks[4])
{
    if (kind == HOST_DEVICE_KEYBOARD)
        psx_keybinds_sticks(keys(), port + 1, sticks);
    else if (kind == HOST_DEVICE_GAMEPAD && p.gamepad)
        pad_sticks_for(p, sticks);
}

// Every connected gamepad's buttons, each through its own GUID's map.
uint16_t every_gamepad_buttons(PadStyle style)
{
    uint16_t w = 0xFFFF;
    for_each_connected_gamepad([&](PsxSdlGamepad* g) {
        char guid[PSX_GUID_TEXT_SIZE + 8];
        psx_sdl_gamepad_guid(g, guid, sizeof guid);
        // ANDing active-low words gathers presses: 0xFFEF and 0xFFBF give 0xFFAF, both buttons
        // held. Returning false below keeps the walk going to the last gamepad.
        w &= controller_pad_buttons(controller_map_for_guid(guid), g, controller_deadzone, 0, style);
        return false;
    });
    return w;
}

// ---- the PadExtHost callbacks ----
int guard_active(void*, uint32_t, const PsxNetPad*)
{
    return savestate_input_guard_blocks((uint32_t)psx_sdl_get_ticks()) != 0;
}

int capture_local(void*, uint32_t port, PsxNetPad* pad, int guard)
{
    return pad && capture_pad_slot_view((int)port, pad, guard != 0, false) ? 1 : 0;
}

int source_sample(void*, uint32_t port, VUDIvoControllerState* state, uint32_t* released)
{
    return mod_controller_source_sample(port, state, released);
}

void source_release(void*, uint32_t port, PsxNetPad* pad)
{
    if (port > 1) return;
    PlayerInput& p = g_players[port];
    // When a mod's source lets go, the port gets its own device's connection and capability back,
    // and the returned mode decides the type.
    p.mode = assert_sio_pad_profile((int)port, port == 0 && dev_any_input_enabled());
    *pad = kNeutral;
    pad->valid = 1;
    pad->type = p.mode == HOST_MODE_ANALOG ? 1 : 0;
}

void source_resolve(void*, uint32_t port, const VUDIvoControllerState* st, int guard, PsxNetPad* pad)
{
    if (port > 1 || !st || !pad) return;
    const PlayerInput& p = g_players[port];
    const uint8_t sticks[4] = {(uint8_t)st->lx, (uint8_t)st->ly, (uint8_t)st->rx, (uint8_t)st->ry};
    if (!mod_controller_source_connected(port)) {
        pad->buttons = (uint16_t)st->buttons;
        memcpy(pad->axes, sticks, 4);
        pad->valid = 0;
        pad->type = st->analog ? 1 : 0;
        sio_set_pad_connected(port, 0);
        return;
    }
    memcpy(pad->axes, sticks, 4);
    pad->valid = 1;
    const bool mt = multitap_digital((int)port);
    // Multitap digital outranks a mode override, and a negative override means there is none.
    int mode = mt ? HOST_MODE_DIGITAL : p.mode;
    if (g_mod_controller_mode_override[port] >= 0 && !mt) mode = g_mod_controller_mode_override[port];
    const int handed = st->analog ? mode : HOST_MODE_DIGITAL;
    const PadSources src = {p.kind != HOST_DEVICE_NONE, true, port == 0 && dev_any_input_enabled()};
    const int resolved = controller_policy_resolve_mode((int)port, (int)port + 1, handed, src, p, pad->buttons, pad->axes);
    // Analog needs the source, the multitap rule and the resolved mode to agree; otherwise the
    // sticks are centred, as a digital pad has none.
    pad->type = st->analog && !mt && resolved == HOST_MODE_ANALOG ? 1 : 0;
    if (pad->type == 0) centre(pad->axes);
    // The guard blanks the input after the type is settled, so the pad keeps its type while
    // blocked.
    if (guard) {
        centre(pad->axes);
        pad->buttons = 0xFFFF;
    }
    sio_set_pad_connected(port, 1);
    const ModControllerPolicy& pol = g_mod_controller_policy[port];
    sio_set_pad_config_capable(port, pol.fn ? pol.config_capable : handed != HOST_MODE_DIGITAL);
}

void mouse_reset(void*) { psx_local_mouse_reset(); }

void mouse_fold(void*, uint8_t valid, uint8_t type, uint16_t buttons, uint8_t* rx, uint8_t* ry)
{
    psx_local_mouse_pad(valid != 0, type != 0, buttons, rx, ry);
}

uint8_t trigger_byte(int16_t v)
{
    if (v <= 0) return 0;
    if (v == 32767) return 255;
    // Rounds to nearest: 16384 gives (16384 * 255 + 16383) / 32767 = 128, and values of 64 or less
    // give 0.
    return (uint8_t)(((int32_t)v * 255 + 16383) / 32767);
}

void host_extras(void*, uint32_t port, uint32_t* flags, uint32_t* left, uint32_t* right)
{
    *flags = *left = *right = 0;
    if (port > 1) return;
    const PlayerInput& p = g_players[port];
    if (p.kind != HOST_DEVICE_GAMEPAD || !p.gamepad) return;
    *flags |= VUDIVO_PAD_FRAME_HOST_GAMEPAD;
    // The flag separates a trigger at rest from a gamepad that has none, since both report 0.
    if (psx_sdl_gamepad_has_axis(p.gamepad, HOST_AXIS_LT)) {
        *flags |= VUDIVO_PAD_FRAME_TRIGGER_LEFT;
        *left = trigger_byte(psx_sdl_gamepad_axis(p.gamepad, HOST_AXIS_LT));
    }
    if (psx_sdl_gamepad_has_axis(p.gamepad, HOST_AXIS_RT)) {
        *flags |= VUDIVO_PAD_FRAME_TRIGGER_RIGHT;
        *right = trigger_byte(psx_sdl_gamepad_axis(p.gamepad, HOST_AXIS_RT));
    }
}

int pad_transform(void*, uint32_t port, const VUDIvoPadFrame* frame, const VUDIvoPadOutput* in, VUDIvoPadOutput* out)
{
    return mod_pad_transform_run(port, frame, in, out);
}

int host_pad(void*, uint32_t port, uint16_t* buttons, uint8_t axes[4])
{
    if (port > 1) return 0;
    // Capturing into a scratch pad leaves the caller's outputs untouched on failure.
    PsxNetPad scratch;
    if (!capture_pad_slot_view((int)port, &scratch, false, true)) return 0;
    *buttons = scratch.buttons;
    memcpy(axes, scratch.axes, 4);
    return 1;
}

// Filled by position: an entry moved or inserted here must follow the field order of PadExtHost.
const PadExtHost kHost = {nullptr,    guard_active, capture_local, source_sample, source_release, source_resolve,
                          mouse_reset, mouse_fold,   host_extras,   pad_transform, host_pad};

// ---- PSX_HOLD_PADS ----
struct PadHold {
    int words = 0;
    uint16_t word[2] = {0xFFFF, 0xFFFF};
};

const PadHold& env_pad_hold()
{
    static const PadHold hold = [] {
        PadHold h;
        const char* s = psx_switch_text(PSX_SW_HOLD_PADS);
        unsigned a = 0xFFFF, b = 0xFFFF;
        // Takes one or two hex words separated by a comma; FFEF alone gives n = 1 and leaves the
        // second port undriven. Unset or unparsable text keeps words at 0, which turns the hold
        // off.
        const int n = s ? sscanf(s, "%x,%x", &a, &b) : 0;
        if (n >= 1) {
            h.words = n;
            h.word[0] = (uint16_t)a;
            h.word[1] = (uint16_t)(n >= 2 ? b : 0xFFFF);
            printf("kelvanite: PSX_HOLD_PADS %d port(s)\n", n);
        }
        return h;
    }();
    return hold;
}

} // namespace

bool dev_any_input_enabled(void)
{
    static const bool on = [] {
        const char* s = psx_switch_text(PSX_SW_DEV_INPUT);
        if (!s) return false;
        std::string v = trim_copy(s);
        for (char& c : v) c = (char)tolower((unsigned char)c);
        return v == "1" || v == "true" || v == "yes" || v == "on";
    }();
    return on;
}

// Fills one port's pad in stages: device, base mode, policy, type and style, then the merged
// inputs. On a false return with a valid port the pad has been set to neutral with valid 0.
bool capture_pad_slot_view(int port, PsxNetPad* pad, bool suppress, bool raw)
{
    if (!pad || port < 0 || port > 1) return false;
    *pad = kNeutral;
    const bool dev = port == 0 && dev_any_input_enabled();
    const PlayerInput& p = g_players[port];
    const int kind = p.kind;
    if (!dev && kind == HOST_DEVICE_NONE) return false;
    const bool suppressed = suppress || ui_capture();
    const int pn = port + 1;

    if (kind == HOST_DEVICE_PS_MOUSE) {
        PsMouseFrame f;
        if (suppressed)
            ps_mouse_input_neutral(&f);
        else
            ps_mouse_input_frame(&f);
        *pad = PsxNetPad{f.buttons, {(uint8_t)f.dx, (uint8_t)f.dy, 0x80, 0x80}, PSX_PAD_TYPE_MOUSE, 1};
        return true;
    }

    const int base = multitap_digital(port) ? HOST_MODE_DIGITAL : p.mode;
    const bool policy = g_mod_controller_policy[port].fn != nullptr;
    uint8_t sticks[4] = {0x80, 0x80, 0x80, 0x80};
    // Sticks are read only where a later step can use them: analog or wheel output, a policy's
    // decision, or the raw view.
    if (base == HOST_MODE_ANALOG || p.wheel || policy || raw) own_sticks(port, p, kind, sticks);
    // The policy sees the analog style, in which a pushed stick is not reported as d-pad presses.
    const uint16_t policy_buttons = own_buttons(port, p, kind, PadStyle::analog);
    const int resolved =
        controller_policy_resolve_mode(port, pn, base, PadSources{kind != HOST_DEVICE_NONE, true, dev}, p, policy_buttons, sticks);

    uint8_t type;
    PadStyle style = PadStyle::analog;
    bool keep_sticks = true, overlay;
    // A plain digital pad drops its stick bytes and lets the sticks act as buttons; a wheel keeps
    // its sticks in either mode, and raw keeps the analog style throughout.
    if (resolved == HOST_MODE_ANALOG) {
        type = p.wheel ? PSX_PAD_TYPE_JOGCON : PSX_PAD_TYPE_ANALOG;
        overlay = true;
    } else if (p.wheel) {
        type = PSX_PAD_TYPE_JOGCON;
        overlay = raw;
    } else {
        type = PSX_PAD_TYPE_DIGITAL;
        if (!raw) style = PadStyle::digital;
        keep_sticks = overlay = raw;
    }
    // Suppression waits until the type is known, so the game sees a resting pad of the same kind
    // instead of a change of controller.
    if (suppressed) {
        *pad = kNeutral;
        pad->type = type;
        pad->valid = 1;
        return true;
    }

    uint16_t buttons = own_buttons(port, p, kind, style);
    buttons &= key_word(pn);
    buttons &= injected_pad_word(port, style);
    if (dev) buttons &= every_gamepad_buttons(style);
    if (!keep_sticks) centre(sticks);
    if (overlay) {
        psx_keybinds_sticks(keys(), pn, sticks);
        if (dev) dev_any_controller_sticks(sticks);
    }
    if (ui_capture()) {
        buttons = 0xFFFF;
        centre(sticks);
    }
    pad->buttons = buttons;
    memcpy(pad->axes, sticks, 4);
    pad->type = type;
    pad->valid = 1;
    return true;
}

bool capture_pad_slot_exclusive(int port, PsxNetPad* pad, int seat)
{
    if (!pad || port < 0 || port > 1) return false;
    *pad = kNeutral;
    const PlayerInput& p = g_players[port];
    const int kind = p.kind;
    if (kind == HOST_DEVICE_NONE || kind == HOST_DEVICE_PS_MOUSE) return false;
    const int pn = port + 1;
    // The seat decides the multitap rule, while devices, policy and bindings are still looked up
    // by port.
    const int base = multitap_digital(seat) ? HOST_MODE_DIGITAL : p.mode;
    uint8_t sticks[4] = {0x80, 0x80, 0x80, 0x80};
    if (base == HOST_MODE_ANALOG || p.wheel || g_mod_controller_policy[port].fn) own_sticks(port, p, kind, sticks);
    const uint16_t policy_buttons = own_buttons(port, p, kind, PadStyle::analog);
    const int resolved =
        controller_policy_resolve_mode(port, pn, base, PadSources{true, true, false}, p, policy_buttons, sticks);
    if (resolved == HOST_MODE_ANALOG || p.wheel) {
        pad->type = p.wheel ? PSX_PAD_TYPE_JOGCON : PSX_PAD_TYPE_ANALOG;
        pad->buttons = own_buttons(port, p, kind, PadStyle::analog);
        memcpy(pad->axes, sticks, 4);
    } else {
        pad->type = PSX_PAD_TYPE_DIGITAL;
        pad->buttons = own_buttons(port, p, kind, PadStyle::digital);
    }
    pad->valid = 1;
    int start = -1;
    if (kind == HOST_DEVICE_GAMEPAD)
        start = p.gamepad && psx_sdl_gamepad_button(p.gamepad, 6) ? 1 : 0;
    else
        start = !(key_word(pn) & 0x0008);
    host_input_neighbours()->start_bisect_line("cap", port, start, pad);
    return true;
}

int apply_input_override_to_sio(uint16_t word)
{
    const PlayerInput& p = g_players[0];
    sio_set_pad_state_slot(0, word);
    int mode = p.kind == HOST_DEVICE_NONE && dev_any_input_enabled() ? HOST_MODE_ANALOG : p.mode;
    if (g_mod_controller_policy[0].fn) {
        // The query carries the mode as a mask, 2 for digital and 1 for analog, and flags a d-pad
        // press when one of bits 4 to 7 is clear.
        const uint32_t m = mode == HOST_MODE_DIGITAL ? 2 : 1;
        const VUDIvoControllerPolicyQuery q = {sizeof q, 1, 0, m, m, 0, (word & kDpadBits) != kDpadBits ? 1u : 0u,
                                               word, 0x80, 0x80, 0x80, 0x80};
        mode = controller_policy_ask(0, q, mode);
    }
    const bool analog = mode == HOST_MODE_ANALOG;
    uint8_t x = 0x80, y = 0x80;
    if (analog) {
        // An analog pad gets the d-pad on its left stick too: word 0xFFBF has bit 6 clear, so y
        // becomes 255. Down is tested before up and right before left, so they win when both are
        // held.
        y = !(word & 0x0040) ? 255 : !(word & 0x0010) ? 0 : 0x80;
        x = !(word & 0x0020) ? 255 : !(word & 0x0080) ? 0 : 0x80;
    }
    sio_set_pad_sticks(0, x, y, 0x80, 0x80);
    const uint8_t type = p.wheel ? PSX_PAD_TYPE_JOGCON : analog ? PSX_PAD_TYPE_ANALOG : PSX_PAD_TYPE_DIGITAL;
    sio_request_pad_type(0, type);
    const uint8_t axes[4] = {x, y, 0x80, 0x80};
    host_input_neighbours()->selfcheck_note_pad(0, word, axes, type);
    return 0;
}

void env_pad_hold_apply(void)
{
    const PadHold& h = env_pad_hold();
    if (h.words < 1) return;
    sio_set_pad_state_slot(0, h.word[0]);
    // The second port is marked connected first, as it may have no device assigned.
    if (h.words >= 2) {
        sio_set_pad_connected(1, 1);
        sio_set_pad_state_slot(1, h.word[1]);
    }
}

void sample_pad_into_sio(void)
{
    uint16_t word = 0xFFFF;
    // An override ends the sample early, so neither port is captured from its devices in that
    // frame.
    if (host_rewind_neighbours()->selfcheck_mash_override(&word)) {
        psx_local_mouse_reset();
        apply_input_override_to_sio(word);
        return;
    }
    int ports = g_offline_pad_count;
    // Held to 1 or 2, the size of the per-port tables: 0 becomes 1 and 5 becomes 2.
    ports = ports < 1 ? 1 : ports > 2 ? 2 : ports;
    const HostInputNeighbours* in = host_input_neighbours();
    uint32_t frame = 0;
    const bool consumer = in->start_consumer_frame(&frame) != 0;
    ps_mouse_input_latch();
    for (int port = 0; port < ports; ++port) {
        PsxNetPad pad = kNeutral;
        // A port without a pad is skipped before the SIO write and the notes, so its last state is
        // not overwritten here.
        if (!pad_ext_resolve(&kHost, (uint32_t)port, &pad)) continue;
        psx_pad_apply_to_sio((uint32_t)port, &pad);
        in->selfcheck_note_pad(port, pad.buttons, pad.axes, pad.type);
        if (consumer) in->start_consumer_note(port, frame, pad.buttons);
        if (port == 0) in->start_bisect_line("offline", 0, -1, &pad);
    }
}

// Undoes input state kept outside g_players; the players' own gamepads stay open, as
// host_players_reset handles those.
void host_pad_sampling_reset(void)
{
    injected_pad_reset();
    mod_controller_policy_reset();
    psx_local_mouse_clear();
    host_pad_read_close_on_demand();
}

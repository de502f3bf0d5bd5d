// Controller presentation policies and mode overrides.
#include "host/input/pad_policy.h"

#include <stdio.h>

#include "config/keybinds.h"
#include "host/input/host_pad_read.h"
#include "platform/psx_sdl_events.h"

// Keeps one policy callback and one fixed mode override per port, and turns a port's base mode
// into the mode its callback picks. Resolution gathers stick and d-pad activity from the sources
// the caller permits, packs it with the buttons and stick bytes into a query, and accepts 1 or 2
// as the answer. The override is stored here but plays no part in that resolution. The extern "C"
// setters index both tables with a zero-based player.
ModControllerPolicy g_mod_controller_policy[2] = {{nullptr, 1, 0}, {nullptr, 1, 0}};
int32_t g_mod_controller_mode_override[2] = {-1, -1};

namespace {

// The port's own gamepad settles the question alone: while its stick rests this returns false
// without asking the other gamepads, even with every_gamepad set.
bool stick_active(const PadSources& src, const PlayerInput& p)
{
    if (src.device && p.kind == HOST_DEVICE_GAMEPAD && p.gamepad)
        return left_stick_length(p.gamepad) > host_input_threshold(p.deadzone);
    if (src.every_gamepad)
        return for_each_connected_gamepad([](PsxSdlGamepad* g) { return left_stick_length(g) > controller_deadzone; });
    return false;
}

// Unlike stick_active, an idle source does not end the search: own gamepad, every gamepad and
// keyboard are tried until one reports a press.
bool dpad_active(const PadSources& src, const PlayerInput& p, int player_number)
{
    if (p.kind == HOST_DEVICE_GAMEPAD && p.gamepad &&
        controller_mapped_dpad_active(controller_map_for(p), p.gamepad, p.deadzone))
        return true;
    if (src.every_gamepad && for_each_connected_gamepad([](PsxSdlGamepad* g) {
            char guid[PSX_GUID_TEXT_SIZE + 8];
            psx_sdl_gamepad_guid(g, guid, sizeof guid);
            return controller_mapped_dpad_active(controller_map_for_guid(guid), g, controller_deadzone);
        }))
        return true;
    return src.keyboard && psx_keybinds_dpad_active(psx_sdl_get_keyboard_state(nullptr), player_number) != 0;
}

} // namespace

// Port and callback are used unchecked, so the caller must have verified both.
int controller_policy_ask(int port, const VUDIvoControllerPolicyQuery& q, int mode)
{
    const uint32_t r = g_mod_controller_policy[port].fn(&q);
    if (r == 1 || r == 2) return (int)r;
    fprintf(stderr, "kelvanite: mod controller policy returned invalid mode %u (player %u)\n", r, q.player);
    return mode;
}

int controller_policy_resolve_mode(int port, int player_number, int base_mode, const PadSources& sources,
                                   const PlayerInput& player, uint16_t buttons, const uint8_t sticks[4])
{
    if (port < 0 || port > 1 || !g_mod_controller_policy[port].fn) return base_mode;
    // The query carries 2 or 1 only, while a bad answer gives back base_mode unchanged: base mode
    // 0 is asked as 1 but falls back to 0.
    const uint32_t m = base_mode == 2 ? 2 : 1;
    const VUDIvoControllerPolicyQuery q = {
        sizeof(VUDIvoControllerPolicyQuery),
        (uint32_t)player_number,
        (uint32_t)port,
        m,
        m,
        stick_active(sources, player) ? 1u : 0u,
        dpad_active(sources, player, player_number) ? 1u : 0u,
        buttons,
        sticks[0],
        sticks[1],
        sticks[2],
        sticks[3],
    };
    return controller_policy_ask(port, q, base_mode);
}

void mod_controller_policy_reset(void)
{
    for (int i = 0; i < 2; ++i) {
        g_mod_controller_policy[i] = {nullptr, 1, 0};
        g_mod_controller_mode_override[i] = -1;
    }
}

extern "C" int psx_mod_set_controller_presentation_policy(uint32_t player, VUDIvoControllerPolicyFn policy,
                                                          uint32_t initial_mode, uint32_t config_capable)
{
    if (player > 1 || !policy || (initial_mode != 1 && initial_mode != 2)) {
        fprintf(stderr, "kelvanite: mod rejected controller-presentation policy (player %u, initial mode %u)\n", player,
                initial_mode);
        return 0;
    }
    // A later registration for the same player replaces the earlier one; a rejected call leaves it
    // in place.
    g_mod_controller_policy[player] = {policy, (int32_t)initial_mode, config_capable ? 1 : 0};
    return 1;
}

extern "C" int psx_mod_set_controller_mode_override(uint32_t player, uint32_t mode)
{
    if (player > 1 || (mode != 1 && mode != 2)) {
        fprintf(stderr, "kelvanite: mod rejected controller-mode override (player %u, mode %u)\n", player, mode);
        return 0;
    }
    g_mod_controller_mode_override[player] = (int32_t)mode;
    return 1;
}

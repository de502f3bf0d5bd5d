// Host devices of the two ports: device texts, gamepad assignment and the
// port announcement.
#include "host/input/host_players.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "devices/pads/pad_ext.h"
#include "devices/pads/pad_port.h"
#include "host/input/host_mice.h"
#include "host/input/jogcon_ffb.h"
#include "host/launcher/launcher_bridge.h"
#include "host/input/pad_policy.h"
#include "host/startup/runtime_paths.h"
#include "core/psx_state_hooks.h"

// Assigns host devices to the two ports and tells the emulated controller port what is plugged in.
// set_player_device turns a device text into a kind and an optional GUID; refresh_player_devices
// then drops a gamepad that no longer fits, picks and opens another, and announces the result
// through assert_sio_pad_profile. The shared state is this array: a port's entry owns its open
// gamepad handle until close_player releases it. Changing a device text alone opens or closes
// nothing, so a refresh has to follow.
PlayerInput g_players[2];
int32_t g_offline_pad_count = 2;

namespace {

std::string lower(std::string s)
{
    for (char& c : s) c = (char)tolower((unsigned char)c);
    return s;
}

std::vector<int32_t> joysticks()
{
    std::vector<int32_t> ids(8);
    for (;;) {
        // Starts with room for 8 ids and asks again until the list fits. With 10 joysticks the
        // first pass resizes to 10 and the second returns them, and the loop copes with one being
        // plugged in between.
        const int n = psx_sdl_get_joysticks(ids.data(), (int)ids.size());
        const bool fits = (size_t)n <= ids.size();
        ids.resize((size_t)n);
        if (fits) return ids;
    }
}

std::string guid_for_id(int32_t id)
{
    char text[PSX_GUID_TEXT_SIZE + 8];
    psx_sdl_joystick_guid_for_id(id, text, sizeof text);
    return text;
}

void copy_guid(PlayerInput& p, const std::string& text) { snprintf(p.guid, sizeof p.guid, "%s", text.c_str()); }

// Step 2: whether the port keeps the gamepad it holds.
bool keeps_gamepad(PlayerInput& p)
{
    if (!p.gamepad) return false;
    // True here means no search is needed: the port no longer wants a gamepad, so the handle it
    // held is closed.
    if (p.kind != HOST_DEVICE_GAMEPAD) {
        close_player(p);
        return true;
    }
    char now[PSX_GUID_TEXT_SIZE + 8];
    psx_sdl_gamepad_guid(p.gamepad, now, sizeof now);
    // An unknown GUID on either side counts as a match, so a connected gamepad is not dropped for
    // lack of one.
    if (psx_sdl_gamepad_connected(p.gamepad) && (!p.guid[0] || !now[0] || strcmp(p.guid, now) == 0)) return true;
    close_player(p);
    return false;
}

// Step 3: the index in SDL's list of the gamepad this port takes, -1 none.
int choose_gamepad(const PlayerInput& me, const PlayerInput& other)
{
    const int n = psx_sdl_get_joysticks(nullptr, 0);
    int guid_match = -1, first_free = -1;
    for (int i = 0; i < n; ++i) {
        const int32_t id = psx_sdl_joystick_id_for_index(i);
        if (id == 0 || !psx_sdl_is_gamepad(id)) continue;
        const std::string guid = guid_for_id(id);
        if (other.gamepad && other.instance_id == id) continue;
        // The gamepad the other port used last is left for it, unless both ports remember the same
        // one.
        if (other.kind == HOST_DEVICE_GAMEPAD && other.preferred_instance == id && id != me.preferred_instance)
            continue;
        if (id == me.preferred_instance) {
            // The remembered gamepad wins at once when its GUID fits or none is asked for;
            // otherwise it is merely a fallback candidate.
            if (!me.guid[0] || guid == me.guid) return i;
            if (first_free < 0) first_free = i;
            continue;
        }
        if (guid_match < 0 && me.guid[0] && guid == me.guid) guid_match = i;
        if (first_free < 0) first_free = i;
    }
    // With a match at 2 and the first free at 0 the result is 2. When the wanted GUID is absent,
    // the port still takes a free gamepad.
    return guid_match >= 0 ? guid_match : first_free;
}

// Step 4.
void open_gamepad(PlayerInput& p, int port, int index)
{
    const int32_t id = psx_sdl_joystick_id_for_index(index);
    if (id == 0) return;
    PsxSdlGamepad* g = psx_sdl_open_gamepad(id);
    if (!g) return;
    p.gamepad = g;
    // close_player clears instance_id but keeps preferred_instance, which lets a later refresh
    // find the same gamepad again.
    p.instance_id = p.preferred_instance = psx_sdl_gamepad_id(g);
    copy_guid(p, guid_for_id(psx_sdl_joystick_id_for_index(index)));
    const char* name = psx_sdl_gamepad_name(g);
    p.wheel = psx_controller_name_is_wheel(name) ? 1 : 0;
    printf("kelvanite runtime: opened controller for slot %d (instance %d): %s\n", port + 1, p.instance_id,
           name ? name : "(unnamed)");
    if (p.wheel) printf("kelvanite runtime: steering wheel detected for slot %d; using JogCon SIO input\n", port + 1);
    p.rumble_sent = 0;
    p.rumble_error_logged = 0;
}

// Step 5.
void announce(PlayerInput& p, int port)
{
    // The profile is asserted first, since some branches below raise the capability it may have
    // left at 0.
    p.mode = assert_sio_pad_profile(port, false);
    uint32_t type = 0;
    const int transform_type = mod_pad_transform_initial_type((uint32_t)port);
    if (p.kind == HOST_DEVICE_PS_MOUSE) {
        type = 4;
    } else if (transform_type >= 0) {
        type = (uint32_t)transform_type;
        if (type == 1 || type == 2) sio_set_pad_config_capable((uint32_t)port, 1);
    } else if (p.wheel) {
        type = 2;
        sio_set_pad_config_capable((uint32_t)port, 1);
    } else if (p.mode == HOST_MODE_ANALOG) {
        // a DualShock keeps the mode its program chose; any other pad
        // before it becomes one in digital mode, as a console pad starts
        type = sio_get_pad_analog((uint32_t)port) == 1 ? 1 : 0;
        sio_set_pad_config_capable((uint32_t)port, 1);
    }
    sio_set_pad_type((uint32_t)port, type, 0x80, 0x80, 0x80, 0x80);
}

} // namespace

bool psx_controller_name_is_wheel(const char* name)
{
    if (!name || !*name) return false;
    static const char* const kTokens[] = {"wheel", "g29",  "g920", "g923", "g27",       "g25",          "driving force", "t150",
                                          "t300",  "t500", "t248", "tx racing", "thrustmaster", "fanatec", "moza"};
    const std::string n = lower(name);
    for (const char* t : kTokens)
        if (n.find(t) != std::string::npos) return true;
    return false;
}

const PsxButtonMapArray& controller_map_for(const PlayerInput& player) { return controller_map_for_guid(player.guid); }

void set_player_device(PlayerInput& p, const std::string& device, int mode)
{
    p.mode = mode;
    p.guid[0] = 0;
    const std::string trimmed = trim_copy(device);
    const std::string d = lower(trimmed);
    if (d.empty() || d == "none")
        p.kind = HOST_DEVICE_NONE;
    else if (d == "keyboard")
        p.kind = HOST_DEVICE_KEYBOARD;
    else if (KelvaniteV4::launcher_device_is_ps_mouse(d))
        p.kind = HOST_DEVICE_PS_MOUSE;
    else if (d == "auto" || d == "gamepad" || d == "controller")
        p.kind = HOST_DEVICE_GAMEPAD;
    else {
        p.kind = HOST_DEVICE_GAMEPAD;
        // Other text is taken as a GUID, trimmed but with its case kept, because the later
        // comparison is case-sensitive.
        copy_guid(p, trimmed);
    }
}

int effective_player_mode_for_sio(const PlayerInput& player, int port)
{
    if (sio_pad_on_multitap((uint32_t)port) && !sio_get_multitap_analog()) return HOST_MODE_DIGITAL;
    return player.mode;
}

int assert_sio_pad_profile(int port, bool force_connected)
{
    if (port < 0 || port > 1) return HOST_MODE_ANALOG;
    const PlayerInput& p = g_players[port];
    sio_set_pad_connected((uint32_t)port, p.kind != HOST_DEVICE_NONE || force_connected);
    const int mode = effective_player_mode_for_sio(p, port);
    const ModControllerPolicy& policy = g_mod_controller_policy[port];
    bool capable;
    if (p.kind == HOST_DEVICE_PS_MOUSE)
        capable = false;
    else if (policy.fn)
        capable = policy.config_capable != 0;
    else
        capable = mode != HOST_MODE_DIGITAL || p.wheel;
    sio_set_pad_config_capable((uint32_t)port, capable ? 1 : 0);
    // A policy's initial mode replaces the player's mode, even the digital mode forced by the
    // multitap.
    return policy.fn ? policy.initial_mode : mode;
}

void close_player(PlayerInput& p)
{
    jogcon_ffb_stop_playing(p.ffb);
    psx_jogcon_haptic_close(p.ffb);
    p.ffb.open_attempted = 0;
    if (p.gamepad) {
        // Motors are stopped while the handle is still valid; after the close they could no longer
        // be reached through it.
        if (p.rumble_small || p.rumble_large) psx_sdl_gamepad_rumble(p.gamepad, 0, 0, 0);
        psx_sdl_close_gamepad(p.gamepad);
        p.gamepad = nullptr;
        p.instance_id = -1;
    }
    p.rumble_small = p.rumble_large = p.rumble_sent = p.rumble_error_logged = 0;
    p.wheel = 0;
}

void refresh_player_devices(void)
{
    psx_local_mouse_reset();
    const bool netplay = psx_netplay_active() != 0;
    for (int port = 0; port < 2; ++port) {
        PlayerInput& me = g_players[port];
        const PlayerInput& other = g_players[port ^ 1];
        // keeps_gamepad runs even for a port set to another device, because it also closes a
        // handle left from an earlier one. Port 0 chooses before port 1.
        if (!keeps_gamepad(me) && me.kind == HOST_DEVICE_GAMEPAD) {
            const int chosen = choose_gamepad(me, other);
            if (chosen >= 0) open_gamepad(me, port, chosen);
        }
        // During netplay the devices are still opened, but the emulated port is not told here.
        if (!netplay) announce(me, port);
    }
    const bool mouse = g_players[0].kind == HOST_DEVICE_PS_MOUSE || g_players[1].kind == HOST_DEVICE_PS_MOUSE;
    psx_ps_mouse_set_enabled(mouse && !netplay);
}

int32_t psx_sdl_joystick_id_for_index(int index)
{
    if (index < 0) return 0;
    // The list is fetched anew on each call; an index past its end gives 0, which callers treat as
    // no joystick.
    const std::vector<int32_t> ids = joysticks();
    return (size_t)index < ids.size() ? ids[(size_t)index] : 0;
}

int16_t p1_host_axis_value(void*, int axis)
{
    if (axis < 0 || axis > 5 || !g_players[0].gamepad) return 0;
    return psx_sdl_gamepad_axis(g_players[0].gamepad, axis);
}

void host_players_reset(void)
{
    for (PlayerInput& p : g_players) {
        // Closing comes first, as overwriting the entry would lose the open handle.
        close_player(p);
        p = PlayerInput{};
    }
    g_offline_pad_count = 2;
}

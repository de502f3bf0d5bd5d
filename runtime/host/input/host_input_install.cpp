// The frame loop's host-input rows.
#include "host/input/host_input_install.h"

#include "config/keybinds.h"
#include "devices/pads/pad_ext.h"
#include "devices/pads/pad_port.h"
#include "host/input/frame_input.h"
#include "host/input/host_ffb_neighbours.h"
#include "host/input/host_mouse_neighbours.h"
#include "host/input/host_pad_neighbours.h"
#include "host/input/host_port_neighbours.h"
#include "host/input/host_input_ini.h"
#include "host/input/host_mice.h"
#include "host/input/host_pad_read.h"
#include "host/input/host_pad_sampling.h"
#include "host/input/jogcon_ffb.h"
#include "host/input/pad_policy.h"
#include "host/input/pad_shortcuts.h"

namespace {

// Connects the frame loop's four neighbour tables to the host-input code. Each table has a static
// row here and a pointer to the row that was in force before; installing copies the earlier row,
// overwrites the entries that host input provides and puts the copy in force. The small functions
// in between adapt the types: they turn port numbers into g_players entries, bool into int and
// pointers into references. The port row alone tells install and uninstall whether the rows are in
// place.
HostPortNeighbours s_port_row;
const HostPortNeighbours* s_port_before = nullptr;
HostPadNeighbours s_pad_row;
const HostPadNeighbours* s_pad_before = nullptr;
HostFfbNeighbours s_ffb_row;
const HostFfbNeighbours* s_ffb_before = nullptr;
HostMouseNeighbours s_mouse_row;
const HostMouseNeighbours* s_mouse_before = nullptr;

// Port numbers other than 0 and 1 give null. The player functions below test for it, so such a
// number gets a neutral answer instead of reaching outside g_players.
PlayerInput* player(int p) { return p >= 0 && p <= 1 ? &g_players[p] : nullptr; }

void close_port(int p)
{
    if (PlayerInput* pl = player(p)) close_player(*pl);
}
int device_kind(int p) { return player(p) ? player(p)->kind : 0; }
int gamepad_open(int p) { return player(p) && player(p)->gamepad ? 1 : 0; }
int gamepad_connected(int p) { return player(p) ? psx_sdl_gamepad_connected(player(p)->gamepad) : 0; }
int32_t gamepad_instance(int p) { return player(p) ? player(p)->instance_id : -1; }
// Bit b stands for SDL button b, so buttons 0 and 11 held together give 0x0801. The shift needs
// button numbers below 32.
uint32_t gamepad_buttons(int p)
{
    uint32_t bits = 0;
    if (PlayerInput* pl = player(p))
        for (int b = 0; b < PSX_GAMEPAD_BUTTON_COUNT; ++b)
            if (psx_sdl_gamepad_button(pl->gamepad, b)) bits |= 1u << b;
    return bits;
}
int gamepad_axis(int p, int axis) { return player(p) ? psx_sdl_gamepad_axis(player(p)->gamepad, axis) : 0; }

// The frame sends the large motor as `low` and the small one as on/off.
int gamepad_rumble(int p, uint16_t low, uint16_t high, uint32_t ms)
{
    PlayerInput* pl = player(p);
    if (!pl || !pl->gamepad) return -1;
    if (!psx_sdl_gamepad_rumble(pl->gamepad, low, high, ms)) return -1;
    // Dividing by 257 maps 0..65535 onto 0..255: 65535 gives 255 and 32896 gives 128. The fields
    // are written only after the rumble call succeeded, so a failed call leaves the last values
    // that were sent.
    pl->rumble_large = (uint8_t)(low / 257);
    pl->rumble_small = (uint8_t)(high >> 8);
    pl->rumble_sent = 1;
    return 0;
}

uint16_t mapped_pad_word(int p)
{
    PlayerInput* pl = player(p);
    // The pad word is active low, so 0xFFFF means that nothing is pressed.
    if (!pl) return 0xFFFF;
    // Claimed buttons exist for player 1 alone, so port 1 passes an empty mask.
    return controller_pad_buttons(controller_map_for(*pl), pl->gamepad, pl->deadzone, p == 0 ? g_p1_claimed_buttons : 0,
                                  PadStyle::analog);
}
int shortcut_down(int which, int code) { return hotkey_shortcut_down(which, code) ? 1 : 0; }
uint16_t keybinds_word(const uint8_t* keys, int pad) { return (uint16_t)psx_keybinds_pad_word(keys, pad); }
int offline_pads() { return g_offline_pad_count; }
int ffb_enabled() { return psx_jogcon_ffb_player_enabled(); }
int ffb_invert() { return g_jogcon_ffb_invert; }

int mouse_live() { return local_mouse_live() ? 1 : 0; }
void local_begin(PsxSdlWindow* w, int live) { psx_local_mouse_begin(w, live != 0); }
int local_event(const PsxEvent* e) { return e && psx_local_mouse_event(*e) ? 1 : 0; }
int local_installed() { return psx_local_mouse_installed() ? 1 : 0; }
void ps_begin(PsxSdlWindow* w, int live) { psx_ps_mouse_begin(w, live != 0); }
int ps_event(const PsxEvent* e) { return e && psx_ps_mouse_event(*e) ? 1 : 0; }
int ps_enabled() { return psx_ps_mouse_enabled() ? 1 : 0; }

void pad_state_slot(int port, int word) { sio_set_pad_state_slot((uint32_t)port, (uint16_t)word); }
// The locals let a caller pass null for either motor. The large motor's value is also the return
// value.
uint8_t pad_rumble(int port, uint8_t* small, uint8_t* large)
{
    uint8_t s = 0, l = 0;
    sio_get_pad_rumble((uint32_t)port, &s, &l);
    if (small) *small = s;
    if (large) *large = l;
    return l;
}
int pad_analog(int port) { return sio_get_pad_analog((uint32_t)port); }
int jogcon_motor(int port, uint8_t* command, uint8_t* strength)
{
    sio_get_pad_jogcon_motor((uint32_t)port, command, strength);
    return 1;
}
int on_multitap(int port) { return sio_pad_on_multitap((uint32_t)port); }
void config_capable(int port, int on) { sio_set_pad_config_capable((uint32_t)port, on); }
void pad_set_analog(int port, int mode, int lx, int ly, int rx, int ry)
{
    // The casts keep the low 8 bits, so stick positions have to arrive as 0..255.
    sio_set_pad_analog((uint32_t)port, mode, (uint8_t)lx, (uint8_t)ly, (uint8_t)rx, (uint8_t)ry);
}
int override_port1(uint16_t word) { return apply_input_override_to_sio(word); }
int mode_override(int port) { return port >= 0 && port <= 1 ? g_mod_controller_mode_override[port] : -1; }

} // namespace

void host_input_install(void)
{
    // A second install would save s_port_row as its own predecessor, and uninstall could no longer
    // bring the earlier row back. One test covers all four tables because they are installed
    // together.
    if (host_port_neighbours() == &s_port_row) return;
    // controller port and what drives it
    s_port_before = host_port_neighbours();
    // The copy comes before the assignments, so an entry not named below keeps the earlier row's
    // function.
    s_port_row = *s_port_before;
    HostPortNeighbours& p = s_port_row;
    p.sio_set_pad_state_slot = pad_state_slot;
    p.sio_get_pad_rumble = pad_rumble;
    p.sio_get_pad_analog = pad_analog;
    p.sio_get_pad_jogcon_motor = jogcon_motor;
    p.sio_set_multitap = sio_set_multitap;
    p.sio_get_multitap = sio_get_multitap;
    p.sio_pad_on_multitap = on_multitap;
    p.sio_get_multitap_analog = sio_get_multitap_analog;
    p.sio_set_pad_config_capable = config_capable;
    p.sio_set_pad_analog = pad_set_analog;
    p.sample_pad_into_sio = sample_pad_into_sio;
    p.mod_controller_source_begin_frame = mod_controller_source_begin_frame;
    p.apply_input_override_to_sio = override_port1;
    p.env_pad_hold_apply = env_pad_hold_apply;
    p.mod_controller_mode_override = mode_override;
    // The table keeps this address, not a copy, which is why the row is static. It goes in force
    // only after its entries are filled.
    host_port_neighbours_set(&s_port_row);

    // host pads and bindings
    s_pad_before = host_pad_neighbours();
    s_pad_row = *s_pad_before;
    HostPadNeighbours& k = s_pad_row;
    k.refresh_player_devices = refresh_player_devices;
    k.close_player = close_port;
    k.player_device_kind = device_kind;
    k.player_gamepad_open = gamepad_open;
    k.player_gamepad_connected = gamepad_connected;
    k.player_gamepad_instance = gamepad_instance;
    k.player_gamepad_buttons = gamepad_buttons;
    k.player_gamepad_axis = gamepad_axis;
    k.player_gamepad_rumble = gamepad_rumble;
    k.player_mapped_pad_word = mapped_pad_word;
    k.any_gamepad_button_held = host_any_gamepad_button_held;
    k.hotkey_shortcut_down = shortcut_down;
    k.keybinds_pad_word = keybinds_word;
    k.offline_pad_count = offline_pads;
    k.keybinds_init = psx_keybinds_init;
    k.load_input_config = load_input_config;
    host_pad_neighbours_set(&s_pad_row);

    // force feedback
    s_ffb_before = host_ffb_neighbours();
    s_ffb_row = *s_ffb_before;
    HostFfbNeighbours& f = s_ffb_row;
    f.jogcon_ffb_enabled = ffb_enabled;
    f.jogcon_ffb_invert = ffb_invert;
    f.jogcon_haptic_open = jogcon_frame_haptic_open;
    f.jogcon_play = jogcon_frame_play;
    f.jogcon_stop = jogcon_frame_stop;
    host_ffb_neighbours_set(&s_ffb_row);

    // The mice follow the same steps: save the pointer, copy the row, overwrite entries, put it in
    // force.
    s_mouse_before = host_mouse_neighbours();
    s_mouse_row = *s_mouse_before;
    HostMouseNeighbours& m = s_mouse_row;
    m.local_mouse_live = mouse_live;
    m.local_mouse_begin = local_begin;
    m.local_mouse_event = local_event;
    m.local_mouse_reset = psx_local_mouse_reset;
    m.local_mouse_installed = local_installed;
    m.ps_mouse_begin = ps_begin;
    m.ps_mouse_event = ps_event;
    m.ps_mouse_release = psx_ps_mouse_release;
    m.ps_mouse_enabled = ps_enabled;
    m.ps_mouse_input_reset = ps_mouse_input_reset;
    host_mouse_neighbours_set(&s_mouse_row);
}

void host_input_uninstall(void)
{
    // If another owner has put its own port row on top, nothing is restored and all four tables
    // stay as they are. The same test makes a call without an install do nothing.
    if (host_port_neighbours() != &s_port_row) return;
    // The earlier rows come back by pointer, so they must still exist at this point.
    host_port_neighbours_set(s_port_before);
    s_port_before = nullptr;
    host_pad_neighbours_set(s_pad_before);
    s_pad_before = nullptr;
    host_ffb_neighbours_set(s_ffb_before);
    s_ffb_before = nullptr;
    host_mouse_neighbours_set(s_mouse_before);
    s_mouse_before = nullptr;
}

void host_input_game_start_reset(void)
{
    mod_controller_source_reset();
    mod_pad_transform_reset();
    psx_keybinds_clear_session_players();
    host_pad_sampling_reset();
    g_direct_shortcut_allowed = 0;
    for (HostModRumble& m : g_mod_rumble) m = HostModRumble{};
    // mapped_pad_word hands this mask on for port 0, so a claim left from the last game would
    // otherwise carry over into the next one.
    g_p1_claimed_buttons = 0;
}

// Leaves the neighbour rows installed; host_input_uninstall takes those away.
void host_input_shutdown(void)
{
    psx_local_mouse_clear();
    psx_ps_mouse_release();
    close_player(g_players[0]);
    close_player(g_players[1]);
}

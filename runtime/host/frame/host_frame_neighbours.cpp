// The neutral row of the frame loop's neighbour table.
#include "host/frame/host_frame_neighbours.h"

#include "host/dynres/dynres_glue.h"
#include "host/frame/frame_pacing.h"
#include "host/menu/host_services.h"
#include "host/video/host_window.h"
#include "host/probes/load_probes.h"
#include "host/video/video_aspect.h"
#include "host/video/video_live.h"
#include "host/video/video_window.h"
#include "platform/psx_clock.h"

namespace {

// Shared by the entries whose neutral answer is a plain 0, such as the multitap state or the
// offline pad count.
int no() { return 0; }
int no_int(int) { return 0; }
void nothing() {}
void ignore_int(int) {}
void ignore_text(const char*) {}
void ignore_two(int, int) {}
int has_window() { return host_window() != nullptr; }
int no_display(int*, double*, double*) { return 0; }
uint64_t ticks() { return psx_host_mono_ms(); }
int nothing_requested(int* flag)
{
    // The output is written even though nothing is requested, so a caller that reads its flag
    // afterwards never sees an uninitialised value. The stubs below with output pointers follow
    // the same rule and also accept null.
    if (flag) *flag = 0;
    return 0;
}
uint8_t no_rumble(int, uint8_t* small, uint8_t* large)
{
    if (small) *small = 0;
    if (large) *large = 0;
    return 0;
}
int no_jogcon(int, uint8_t* command, uint8_t* strength)
{
    if (command) *command = 0;
    if (strength) *strength = 0;
    return 0;
}
void ignore_pad(int, int) {}
void ignore_analog(int, int, int, int, int, int) {}
// -1 stands for no open pad.
int32_t no_instance(int) { return -1; }
uint32_t no_buttons(int) { return 0; }
int centred(int, int) { return 0; }
// The entry reports success as 0, so a pad that isn't there has to answer with something else.
int rumble_refused(int, uint16_t, uint16_t, uint32_t) { return -1; }
// Pad words are active-low: 0xFFFF means all sixteen buttons are released, whereas 0 would mean
// that all are held.
uint16_t nothing_pressed(int) { return 0xFFFF; }
uint16_t nothing_bound(const uint8_t*, int) { return 0xFFFF; }
// 0 tells the caller that port 2 wasn't driven.
int override_port1_only(uint16_t) { return 0; }
int no_haptic(int, int* constant, int* spring)
{
    if (constant) *constant = 0;
    if (spring) *spring = 0;
    return 0;
}
void ignore_effect(int, int, int, uint32_t) {}
void ignore_option(const char*, const char*, const char*, const char*) {}
void ignore_enable(const char*, const char*, int) {}
// Adapts the window's switch to the row's shorter signature. The window is looked up on each call,
// so one created later is found as well.
int fullscreen_set(int mode) { return psx_window_fullscreen_set(host_window(), mode); }
int apply_live(const PsxHostVideoSettings* want) { return (int)psx_video_apply_live(want); }
// The row speaks milliseconds and dynamic resolution seconds. Converting before the division keeps
// the fraction: 1500 gives 1.5, where integer division would give 1.
void hold_ms(uint32_t ms) { dynres_request_hold(double(ms) / 1000.0); }

// -1 is the row's value for no override; 0 would read as a mode that a mod had chosen.
int no_override_mode(int) { return -1; }
int no_pkg(const char*, const char*) { return 0; }
const DeduzoLauncherCModProvider* no_mods() { return nullptr; }
// Leaves both structures untouched and reports that no launcher can be opened.
int no_launcher(DeduzoLauncherCGameInfo*, DeduzoLauncherCSettings*) { return DEDUZO_LAUNCHER_UNAVAILABLE; }
int no_codegen(DeduzoLauncherCGameInfo*) { return 0; }
template <typename T> void zero(T* out)
{
    // T{} clears the whole structure, so a counter added to it later is zero here without further
    // work.
    if (out) *out = T{};
}

// The names must stay in the order in which the structure declares them, as C++ requires of
// designated initialisers. A field left out would become a null pointer, and calling through it
// would crash, so each new entry of the structure needs a neutral function here. Entries that name
// real functions, such as dynres_tick, do work even under this row.
const HostFrameNeighbours kNeutral = {
    .window_exists = has_window,
    .window_fullscreen_mode = psx_window_fullscreen_mode,
    .display_probe = no_display,
    .window_fullscreen_set = fullscreen_set,
    .ticks_ms = ticks,
    .sio_set_pad_state_slot = ignore_pad,
    .sio_get_pad_rumble = no_rumble,
    .sio_get_pad_analog = no_int,
    .sio_get_pad_jogcon_motor = no_jogcon,
    .sio_set_multitap = ignore_int,
    .sio_get_multitap = no,
    .sio_pad_on_multitap = no_int,
    .sio_get_multitap_analog = no,
    .sio_set_pad_config_capable = ignore_two,
    .sio_set_pad_analog = ignore_analog,
    .sample_pad_into_sio = nothing,
    .refresh_player_devices = nothing,
    .close_player = ignore_int,
    .player_device_kind = no_int,
    .player_gamepad_open = no_int,
    .player_gamepad_connected = no_int,
    .player_gamepad_instance = no_instance,
    .player_gamepad_buttons = no_buttons,
    .player_gamepad_axis = centred,
    .player_gamepad_rumble = rumble_refused,
    .player_mapped_pad_word = nothing_pressed,
    .any_gamepad_button_held = no,
    .hotkey_shortcut_down = [](int, int) { return 0; },
    .keybinds_pad_word = nothing_bound,
    .offline_pad_count = no,
    .mod_controller_source_begin_frame = nothing,
    .apply_input_override_to_sio = override_port1_only,
    .env_pad_hold_apply = nothing,
    .keybinds_init = ignore_text,
    .load_input_config = ignore_text,
    .jogcon_ffb_enabled = no,
    .jogcon_ffb_invert = no,
    .jogcon_haptic_open = no_haptic,
    .jogcon_play = ignore_effect,
    .jogcon_stop = ignore_int,
    .overlay_autocapture_tick = nothing,
    .code_provider_poll = nothing,
    .mod_note_vsync_forced_off = nothing,
    .mod_disc_request = nothing_requested,
    .mod_on_savestate_loaded = nothing,
    .mod_savestates_supported = [] { return 1; },
    .mod_feature_set_option = ignore_option,
    .mod_set_option_live = ignore_option,
    .mod_feature_enable = ignore_enable,
    .mod_save_selection = nothing,
    .shutdown_runtime = nothing,
    .relaunch_self = nothing,
    .video_current = psx_video_current,
    .video_boot = psx_video_boot,
    .video_apply_live = apply_live,
    .input_sink_dispatch = psx_host_input_sink_dispatch,
    .set_ui_capture = psx_host_set_ui_capture,
    .dynres_tick = dynres_tick,
    .dynres_hold = hold_ms,
    .perf_frame_tick = perf_frame_tick,
    .perf_frame_end = perf_frame_end,
    .perf_note_ticks = perf_note_ticks,
    .post_load_probe_on_vblank = post_load_probe_on_vblank,
    .post_load_probe_arm = post_load_probe_arm,

    .mod_controller_mode_override = no_override_mode,
    .mod_option_live_capable = no_pkg,
    .mod_option_live_host_only = no_pkg,
    .mod_launcher_provider = no_mods,
    .launcher_run_window = no_launcher,
    .launcher_set_preserve_sdl = ignore_int,
    .codegen_setup_apply = no_codegen,
    .lobby_join_is_hub = no,
    .lobby_set_disc_fp = ignore_text,
    .autocompile_busy = no,
    .perf_counters = zero<HostPerfCounters>,
    .probe_counters = zero<HostProbeCounters>,
    .vr_stats = zero<HostVrStats>,
};

// Starts at the neutral row, so calls made before any owner installs its own row already have
// valid targets.
const HostFrameNeighbours* s_row = &kNeutral;

} // namespace

const HostFrameNeighbours* host_frame_neighbours(void) { return s_row; }
// Keeps the pointer and makes no copy, so later changes to the caller's row take effect at once.
// Null becomes the neutral row, which lets callers use the result without a test.
void host_frame_neighbours_set(const HostFrameNeighbours* row) { s_row = row ? row : &kNeutral; }
void host_frame_neighbours_reset(void) { s_row = &kNeutral; }
// An owner copies this row, replaces its own entries in the copy and installs that. The remaining
// entries then keep working functions.
const HostFrameNeighbours* host_frame_neighbours_neutral(void) { return &kNeutral; }

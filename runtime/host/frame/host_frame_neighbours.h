// What the frame-loop units (the VBlank frame, pause loops, hotkeys, frame
// input, presentation, pacing, audio output, the frame audio step, load
// acceleration, interpolation) read and call in layers that are not part
// of this build yet: the window's display and fullscreen switch, the host
// pads and force feedback, the controller port, the interpreter's capture,
// the mod runtime, and the host's own later parts (shut-down, relaunch,
// live video, the input sink, dynamic resolution, performance
// diagnostics). The neutral row answers as a build with none of them:
// nothing active or open, no pads, no bindings, nothing refused. The
// host's input sink and UI capture, dynamic resolution, the performance
// diagnostics and the post-load probe, and the live video settings with
// the window's fullscreen switch are built: the neutral row asks them. The
// relaunch stays refused until start-up installs it. Owners install their
// own row; what the frame asks of the drive, the widescreen layer, the
// OpenGL and Vulkan presenters, the in-game menus, netplay, rewind with the
// rollback self-check, save states and the mice are rows of their own
// (host/drive/host_drive_neighbours.h,
// host/video/host_widescreen_neighbours.h,
// host/present/host_gl_*_neighbours.h, host/present/host_vk_neighbours.h,
// host/menu/host_menu_neighbours.h, host/frame/host_netplay_neighbours.h,
// host/frame/host_rewind_neighbours.h, host/frame/host_savestate_neighbours.h,
// host/input/host_mouse_neighbours.h).
//
// The second block serves the launcher bridge, the in-game menu host, the
// host services, the load probes and dynamic resolution: the launcher
// window and the code-generator set-up, the mod runtime's live options,
// and the gathered counters of layers the diagnostics report. Its neutral
// answers: no launcher (it cannot open), all counters zero.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "deduzo_launcher_c.h"
#include "psx_menu_host.h"
#include "host/video/video_state.h"
#include "platform/psx_sdl_events.h"
#include "platform/psx_sdl_video.h"

// Counters of the performance diagnostics the frame feeds.
enum {
    HOST_PERF_PACER = 0,     // ticks spent in the pacer
    HOST_PERF_REPORT_WAIT,   // the frame report's wait figure
    HOST_PERF_DYNRES_WAIT,   // dynamic resolution's wait figure
    HOST_PERF_AUTOCAPTURE,   // overlay auto-capture
    HOST_PERF_CODE_PROVIDER, // the code provider's poll
};

// Force-feedback effects of the JogCon back end.
enum { HOST_FFB_CONSTANT = 0, HOST_FFB_SPRING = 1 };

// Running totals the runtime cadence report takes differences of, gathered
// from the overlay loader and capture, the OpenGL uploads and the VR
// render passes.
typedef struct HostPerfCounters {
    uint64_t dirty_insns, dirty_dispatches;
    uint64_t overlay_native, overlay_interp, overlay_stale;
    uint32_t overlay_loads, overlay_invalidations, overlay_unregistered, overlay_revalidations;
    uint32_t hot_native_owner;
    uint64_t hot_native_activations;
    uint64_t shadow_calls, shadow_divergences;
    uint32_t shadow_first_address;
    uint32_t capture_triggers;
    int32_t capture_overlays;
    uint64_t capture_last_dispatch_delta;
    uint64_t load_total_us, load_max_us, load_last_us;
    uint64_t gl_upload_calls, gl_upload_rects, gl_upload_pixels;
    double gl_cpu_ms, gl_tex_ms, gl_draw_ms;
    int32_t vr_active;
    uint64_t vr_pairs, vr_shed, vr_empty, vr_failures, vr_verify, vr_mismatch;
    double vr_avg_pair_ms, vr_last_pair_ms;
} HostPerfCounters;

// What the post-load probe reads of the machine each VBlank (running
// totals unless named otherwise).
typedef struct HostProbeCounters {
    uint64_t present_skips, swaps, dirty_marks;
    int32_t present_forced, present_rect_dirty;
    uint64_t gp0_commands;
    uint64_t vblank_raised, vblank_delivered, vblank_acked;
    uint64_t dirty_blocks, dirty_insns, dirty_pumps, guest_stores;
    uint32_t live_pc, ra, irq_pc, resume_pc, func, last_store, idle_pc;
    int32_t unit, dispatch_depth, exc, cool;
    uint32_t istat, imask, tcb, sr, cause;
    int32_t gp9f8, gpA48, iec, im2;
    uint64_t chk[6], ci[6];
    uint64_t adv_n, adv_sum, svc;
    uint32_t adv_max;
    uint64_t idle_skip_n, idle_skip_cyc, hz_n, hz_cyc;
    int32_t cd_pending, cd_cmd, cd_delay, cd_read, cd_read_delay, cd_xa, cd_wait, cd_boost;
} HostProbeCounters;

// The VR session as the readiness receipt follows it.
typedef struct HostVrStats {
    uint64_t session_generation, execution_generation, submitted_session_generation;
    uint32_t running, tracking;
    uint64_t submitted, empty, failures;
} HostVrStats;

typedef struct HostFrameNeighbours {
    // window and its display; probe returns 0 without a window, else fills
    // the display id and the current and highest refresh at its size
    int (*window_exists)(void);
    int (*window_fullscreen_mode)(void);
    int (*display_probe)(int* display, double* current_hz, double* max_hz);
    // 0 on success, -1 on failure
    int (*window_fullscreen_set)(int mode);
    uint64_t (*ticks_ms)(void);
    // controller port
    void (*sio_set_pad_state_slot)(int port, int word);
    uint8_t (*sio_get_pad_rumble)(int port, uint8_t* small, uint8_t* large);
    int (*sio_get_pad_analog)(int port);
    int (*sio_get_pad_jogcon_motor)(int port, uint8_t* command, uint8_t* strength);
    void (*sio_set_multitap)(int on);
    int (*sio_get_multitap)(void);
    int (*sio_pad_on_multitap)(int port);
    int (*sio_get_multitap_analog)(void);
    void (*sio_set_pad_config_capable)(int port, int capable);
    void (*sio_set_pad_analog)(int port, int mode, int lx, int ly, int rx, int ry);
    // host pads, keyboard bindings and force feedback (players 0 and 1)
    void (*sample_pad_into_sio)(void);
    void (*refresh_player_devices)(void);
    void (*close_player)(int player);
    int (*player_device_kind)(int player); // 0 none, 1 keyboard, 2 gamepad, 3 mouse
    int (*player_gamepad_open)(int player);
    int (*player_gamepad_connected)(int player);
    int32_t (*player_gamepad_instance)(int player);
    uint32_t (*player_gamepad_buttons)(int player); // bit n: gamepad button n held
    int (*player_gamepad_axis)(int player, int axis);
    // 0 on success
    int (*player_gamepad_rumble)(int player, uint16_t low, uint16_t high, uint32_t ms);
    uint16_t (*player_mapped_pad_word)(int player); // active-low, claimed buttons left out
    int (*any_gamepad_button_held)(void);
    int (*hotkey_shortcut_down)(int which, int code);
    uint16_t (*keybinds_pad_word)(const uint8_t* keys, int pad);
    int (*offline_pad_count)(void);
    void (*mod_controller_source_begin_frame)(void);
    // drives port 1 with a pad word; 1 when port 2 was driven as well
    int (*apply_input_override_to_sio)(uint16_t word);
    void (*env_pad_hold_apply)(void);
    void (*keybinds_init)(const char* argv0);
    void (*load_input_config)(const char* argv0);
    int (*jogcon_ffb_enabled)(void);
    int (*jogcon_ffb_invert)(void);
    int (*jogcon_haptic_open)(int player, int* has_constant, int* has_spring);
    void (*jogcon_play)(int player, int effect, int level, uint32_t ms);
    void (*jogcon_stop)(int player);
    // interpreter and overlays
    void (*overlay_autocapture_tick)(void);
    void (*code_provider_poll)(void);
    // mod runtime
    void (*mod_note_vsync_forced_off)(void);
    int (*mod_disc_request)(int* flag);
    void (*mod_on_savestate_loaded)(void);
    int (*mod_savestates_supported)(void);
    void (*mod_feature_set_option)(const char* package, const char* feature, const char* option, const char* value);
    void (*mod_set_option_live)(const char* package, const char* feature, const char* option, const char* value);
    void (*mod_feature_enable)(const char* package, const char* feature, int on);
    void (*mod_save_selection)(void);
    // the host's later parts
    void (*shutdown_runtime)(void);
    // returns only when the new process could not be started
    void (*relaunch_self)(void);
    void (*video_current)(PsxHostVideoSettings* out);
    void (*video_boot)(PsxHostVideoSettings* out);
    int (*video_apply_live)(const PsxHostVideoSettings* want);
    int (*input_sink_dispatch)(const PsxEvent* event);
    void (*set_ui_capture)(int on);
    void (*dynres_tick)(void);
    void (*dynres_hold)(uint32_t ms);
    void (*perf_frame_tick)(uint64_t frame);
    void (*perf_frame_end)(void);
    void (*perf_note_ticks)(int counter, uint64_t ticks);
    void (*post_load_probe_on_vblank)(int accelerating, int presented);
    void (*post_load_probe_arm)(void);

    // ---- launcher bridge, menu host, host services, probes, dynamic resolution ----
    // a mod's pad mode for a port, -1 none
    int (*mod_controller_mode_override)(int port);
    // mod runtime
    int (*mod_option_live_capable)(const char* package, const char* feature);
    int (*mod_option_live_host_only)(const char* package, const char* feature);
    const DeduzoLauncherCModProvider* (*mod_launcher_provider)(void);
    // the launcher window and the code-generator set-up (1 when a rebuild
    // path exists)
    int (*launcher_run_window)(DeduzoLauncherCGameInfo* info, DeduzoLauncherCSettings* settings);
    void (*launcher_set_preserve_sdl)(int on);
    int (*codegen_setup_apply)(DeduzoLauncherCGameInfo* info);
    // netplay lobby
    int (*lobby_join_is_hub)(void);
    void (*lobby_set_disc_fp)(const char* fingerprint);
    // the interpreter's autocompiler is at work
    int (*autocompile_busy)(void);
    // gathered counters of the diagnostics
    void (*perf_counters)(HostPerfCounters* out);
    void (*probe_counters)(HostProbeCounters* out);
    void (*vr_stats)(HostVrStats* out);
} HostFrameNeighbours;

// The row in force (never null).
const HostFrameNeighbours* host_frame_neighbours(void);
// Installs a complete row; null restores the neutral one. The row must
// outlive its use.
void host_frame_neighbours_set(const HostFrameNeighbours* row);
void host_frame_neighbours_reset(void);
// The neutral row, for owners that replace a few entries only.
const HostFrameNeighbours* host_frame_neighbours_neutral(void);

// What the frame-loop units (the VBlank frame, pause loops, hotkeys, frame
// input, presentation, pacing, audio output, the frame audio step, load
// acceleration, interpolation) read and call in layers that are not part
// of this build yet: netplay, save states, rewind and the rollback
// self-check, the OpenGL and Vulkan presenters, the window's display and
// fullscreen switch, the in-game menus (messages, volume, key map, runtime
// menu, save-state panel), the host pads, mice and force
// feedback, the controller port, the interpreter's capture,
// the mod runtime, and the host's own later parts (shut-down, relaunch,
// live video, the input sink, dynamic resolution, performance
// diagnostics). The neutral row answers as a build with none of them:
// nothing active or open, no pads, no bindings, full volume, nothing
// refused. The host's input sink and UI capture, dynamic resolution, the
// performance diagnostics and the post-load probe, and the live video
// settings with the window's fullscreen switch are built: the neutral row
// asks them. The relaunch stays refused until start-up installs it. Owners
// install their own row; what the frame asks of the drive and of the
// widescreen layer are rows of their own (host/drive/host_drive_neighbours.h,
// host/video/host_widescreen_neighbours.h).
//
// The second block serves the launcher bridge, the in-game menu host, the
// host services, the load probes and dynamic resolution: the launcher
// window and the code-generator set-up, the in-game menus' built-in
// provider, the mod runtime's live options, save-state and rewind blocks,
// the OpenGL renderer's context, scale, cost and statistics records, and
// the gathered counters of layers the diagnostics report. Its neutral
// answers: no launcher (it cannot open), no provider, no GL renderer, all
// counters zero.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "deduzo_launcher_c.h"
#include "psx_menu_host.h"
#include "host/video/video_state.h"
#include "platform/psx_sdl_events.h"
#include "platform/psx_sdl_video.h"

// What the OpenGL presenter is told about the movie stream with each CPU
// picture.
typedef struct HostPresentStamp {
    uint64_t cycle;
    uint64_t frame;
    uint32_t fmv_epoch;
    uint32_t stream_generation;
    uint32_t stream_start_lba;
    uint32_t delivered_lba;
    uint32_t decode_count;
} HostPresentStamp;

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

// The OpenGL render thread's cost record and the render ring's statistics
// (running totals).
typedef struct HostGlRenderCosts {
    uint64_t frames;
    uint64_t render_ns;
    uint64_t cpu_ns, gpu_ns;
    uint64_t frames_measured, gpu_frames, frames_dropped;
} HostGlRenderCosts;
typedef struct HostGlRingStats {
    uint64_t busy_ns;
    uint64_t queue_wait_ns; // the emulation thread waiting on a full ring
    int32_t active;
} HostGlRingStats;

// The six counters of the renderer's host cost ledger, in ledger order.
enum {
    HOST_LEDGER_INTERP_WAIT = 0,
    HOST_LEDGER_PASS_COST,
    HOST_LEDGER_INTERP_EXTRA,
    HOST_LEDGER_SWAP,
    HOST_LEDGER_INTERP_PRESENTS,
    HOST_LEDGER_SWAPS,
    HOST_LEDGER_COUNT
};

// The renderer's own dynamic-resolution statistics.
typedef struct HostGlDynresStats {
    int32_t level, ceiling;
    uint64_t steps, deferred;
    int32_t last_from, last_to;
    double last_ms, last_prep_ms, last_seed_ms, last_rects_ms, last_wide_ms;
    uint64_t hr_reallocs, wide_reallocs;
} HostGlDynresStats;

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
// The save-state status the receipt matches a requested load against.
typedef struct HostSavestateStatus {
    uint64_t generation;
    int32_t pending, last_result, last_op, last_slot; // op 1 save, 2 load; result 1 ok, 0 failed
} HostSavestateStatus;

typedef struct HostFrameNeighbours {
    // netplay and the self-check
    int (*netplay_resimulating)(void);
    int (*selfcheck_resimulating)(void);
    void (*netplay_soft_exit)(const char* reason);
    void (*netplay_barrier_admit)(int slot);
    void (*netplay_rb_flush_resume)(void);
    int (*netplay_rb_tip_holding)(void);
    int (*netplay_catchup_budget)(void);
    void (*netplay_catchup_consume_frame)(void);
    void (*netplay_finish_frame)(void);
    uint32_t (*netplay_sim_tick)(void);
    int (*netplay_rb_fmv_media_active)(void);
    uint32_t (*netplay_rb_confirmed_remaining)(void);
    uint32_t (*netplay_rb_episode_target)(void);
    void (*netplay_hold_last_present_tick)(void);
    void (*netplay_note_present)(void);
    int (*netplay_is_host)(void);
    int (*netplay_request_save)(void);
    int (*netplay_request_load)(void);
    // 1 while presentation is locked for netplay (native scale, no hires)
    int (*netplay_presentation_locked)(void);
    // 1 when only the local player's part of the picture is shown: port 0
    // or 1, vertical split (halves side by side) or horizontal
    int (*netplay_local_viewport)(int* port, int* vertical);
    void (*selfcheck_flush_load)(void);
    int (*selfcheck_replay_input)(void);
    int (*selfcheck_mash_override)(uint16_t* word);
    int (*selfcheck_input_locked)(void);
    void (*selfcheck_finish_frame)(int multitap_missing);
    // save states and rewind
    int (*savestate_title_blocked)(void);
    int (*savestate_slot_exists)(int slot);
    int (*savestate_request_save)(int slot);
    int (*savestate_request_load)(int slot);
    int (*rewind_enabled)(void);
    int (*rewind_title_blocked)(void);
    int (*rewind_is_open)(void);
    void (*rewind_toggle)(void);
    void (*rewind_note_frame)(void);
    void (*rewind_present_tick)(uint64_t ms);
    void (*rewind_nav_held)(int left, int right, int confirm, int cancel, uint64_t ms);
    // presenters
    int (*gl_active)(void);
    int (*gl_interpolation_owns_cadence)(void);
    int (*gl_vendor_is_nvidia)(void);
    int (*gl_render_thread_running)(void);
    void (*gl_set_swap_interval)(int interval);
    void (*gl_set_interpolation)(int mode, double host_hz, double fps, double source_fps, int blend);
    void (*gl_set_interpolation_blend)(int blend);
    void (*gl_set_present_thread)(int on, int slots);
    int (*gl_start_render_thread)(int frames_in_flight);
    void (*gl_frame_gen_set_method)(int method);
    void (*gl_frame_gen_set_enabled)(int on);
    void (*gl_frame_gen_configure)(double host_hz, double guest_hz);
    void (*gl_render_thread_frame_boundary)(void);
    void (*gl_set_interpolation_suspended)(int on);
    void (*gl_present_vram)(int x, int y, int w, int h, int aa, int fit_4_3);
    int (*gl_present_wide_fbo)(int x, int y, int h, int aa);
    void (*gl_sync_cpu)(void);
    void (*gl_flush_cpu_uploads)(void);
    void (*gl_set_fmv_filter)(int filter);
    void (*gl_note_present_depth24)(int on);
    void (*gl_present)(const uint32_t* pixels, int w, int h, int aa, int fit_4_3, const HostPresentStamp* stamp);
    void (*gl_present_blank)(void);
    // re-presents the last frame; 0 when there is none
    int (*gl_present_hold_last)(void);
    void (*gl_set_scanlines)(int on, float strength);
    void (*gl_set_display_aspect)(int num, int den);
    void (*gl_fit_wide_aspect)(int width, int* num, int* den);
    void (*gl_restage_vram_after_savestate)(void);
    void (*gl_invalidate_present)(void);
    int (*vk_active)(void);
    void (*vk_set_present_mode)(int interval);
    void (*vk_present_cpu)(const uint32_t* pixels, int w, int h, int flags, int native_43);
    int (*vk_present_wide)(int x, int y, int h, int aa);
    void (*vk_present_vram)(int x, int y, int w, int h, int aa, int fit_4_3);
    void (*vk_present_blank)(void);
    void (*vk_set_display_aspect)(int num, int den);
    void (*vk_restage_vram_after_savestate)(void);
    void (*projection_reset_session)(void);
    // window and its display; probe returns 0 without a window, else fills
    // the display id and the current and highest refresh at its size
    int (*window_exists)(void);
    int (*window_fullscreen_mode)(void);
    int (*display_probe)(int* display, double* current_hz, double* max_hz);
    // 0 on success, -1 on failure
    int (*window_fullscreen_set)(int mode);
    uint64_t (*ticks_ms)(void);
    // in-game menus
    void (*osd_push)(const char* text, int ms);
    void (*osd_set_status)(const char* text);
    void (*osd_draw_sdl)(PsxSdlRenderer* renderer);
    int (*volume_get)(void);
    void (*volume_adjust)(int delta);
    int (*keymap_match_event)(int action, int key, int scancode, int mods);
    int (*keymap_down)(int action, const uint8_t* keys, int mods);
    int (*runtime_menu_open)(void);
    int (*runtime_menu_is_open)(void);
    void (*runtime_menu_close)(void);
    void (*runtime_menu_input)(int code, int repeat);
    void (*savestate_menu_set_state)(int open, int slot);
    void (*savestate_menu_note_slots_changed)(void);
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
    // mice
    int (*local_mouse_live)(void);
    void (*local_mouse_begin)(PsxSdlWindow* window, int live);
    int (*local_mouse_event)(const PsxEvent* event);
    void (*local_mouse_reset)(void);
    int (*local_mouse_installed)(void);
    void (*ps_mouse_begin)(PsxSdlWindow* window, int live);
    int (*ps_mouse_event)(const PsxEvent* event);
    void (*ps_mouse_release)(void);
    int (*ps_mouse_enabled)(void);
    void (*ps_mouse_input_reset)(void);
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
    // in-game menus: volume, the built-in provider
    void (*volume_set)(int percent);
    const PsxMenuProvider* (*menu_builtin_provider)(void);
    void (*runtime_menu_set_fallback_enabled)(int on);
    // a mod's pad mode for a port, -1 none
    int (*mod_controller_mode_override)(int port);
    // mod runtime
    int (*mod_option_live_capable)(const char* package, const char* feature);
    int (*mod_option_live_host_only)(const char* package, const char* feature);
    const DeduzoLauncherCModProvider* (*mod_launcher_provider)(void);
    // save states and rewind
    void (*savestate_set_title_blocked)(int on);
    void (*rewind_set_title_blocked)(int on);
    // the launcher window and the code-generator set-up (1 when a rebuild
    // path exists)
    int (*launcher_run_window)(DeduzoLauncherCGameInfo* info, DeduzoLauncherCSettings* settings);
    void (*launcher_set_preserve_sdl)(int on);
    int (*codegen_setup_apply)(DeduzoLauncherCGameInfo* info);
    // netplay lobby
    int (*lobby_join_is_hub)(void);
    void (*lobby_set_disc_fp)(const char* fingerprint);
    // OpenGL renderer: its context, internal scale, dynamic resolution, costs
    void* (*gl_context)(void);
    int (*gl_scale_live_capable)(void);
    int (*gl_dynres_ceiling)(void);
    int (*gl_step_internal_scale_now)(int level);
    void (*gl_dynres_stats)(HostGlDynresStats* out);
    void (*gl_render_thread_measure)(int on);
    void (*gl_render_thread_costs)(HostGlRenderCosts* out);
    void (*gl_ring_stats)(HostGlRingStats* out);
    void (*gl_host_ledger)(uint64_t out[HOST_LEDGER_COUNT]);
    void (*gl_frame_gen_costs)(uint64_t* generated, double* cost_s);
    void (*gl_frame_gen_counts)(uint64_t* generated, uint64_t* real);
    void (*gl_frame_gen_hold)(int kind, double seconds);
    // writes an object's text ("{}" when none)
    void (*gl_swap_timing_json)(char* buffer, size_t size);
    void (*gl_present_probe_reset)(void);
    // the interpreter's autocompiler is at work
    int (*autocompile_busy)(void);
    // gathered counters of the diagnostics
    void (*perf_counters)(HostPerfCounters* out);
    void (*probe_counters)(HostProbeCounters* out);
    void (*vr_stats)(HostVrStats* out);
    void (*savestate_status)(HostSavestateStatus* out);
    // JSON members of the save-state status, without braces
    void (*savestate_status_json)(char* buffer, size_t size);
} HostFrameNeighbours;

// The row in force (never null).
const HostFrameNeighbours* host_frame_neighbours(void);
// Installs a complete row; null restores the neutral one. The row must
// outlive its use.
void host_frame_neighbours_set(const HostFrameNeighbours* row);
void host_frame_neighbours_reset(void);
// The neutral row, for owners that replace a few entries only.
const HostFrameNeighbours* host_frame_neighbours_neutral(void);

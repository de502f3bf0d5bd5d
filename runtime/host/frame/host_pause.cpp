// The host pause stack, the in-game menu's service step, the input guard
// and the save-state notifications.
#include "host/frame/host_pause.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "core/scheduler.h"
#include "diagnostics/diag_hooks.h"
#include "gpu/gpu_core.h"
#include "host/audio/audio_output.h"
#include "host/frame/frame_pacing.h"
#include "host/frame/host_events.h"
#include "host/frame/host_mod_neighbours.h"
#include "host/input/host_pad_neighbours.h"
#include "host/probes/host_perf_neighbours.h"
#include "host/startup/host_session_neighbours.h"
#include "host/video/host_window_neighbours.h"
#include "host/frame/host_savestate_neighbours.h"
#include "host/input/host_mouse_neighbours.h"
#include "host/frame/host_netplay_neighbours.h"
#include "host/menu/host_menu_neighbours.h"
#include "host/present/host_gl_present_neighbours.h"
#include "host/present/host_vk_neighbours.h"
#include "host/drive/host_drive_neighbours.h"
#include "host/startup/host_relaunch.h"
#include "host/menu/menu_host_exit.h"
#include "config/game_options.h"
#include "host/menu/menu_exchange.h"
#include "host/present/sw_present.h"
#include "host/frame/vblank_frame.h"
#include "platform/psx_sdl_events.h"
#include "platform/psx_sdl_video.h"
#include "core/psx_state_hooks.h"

extern "C" {
int32_t savestate_menu_open;
// Counts from 0 to 11; messages show it plus one.
int32_t savestate_menu_slot;
int32_t savestate_menu_open_key;
int32_t savestate_menu_ignore_toggle_release;
uint32_t g_savestate_input_guard_min_until;
// Doubles as the on/off flag: savestate_input_guard_blocks takes 0 here as "not armed", whatever
// the minimum holds.
uint32_t g_savestate_input_guard_max_until;
int32_t runtime_menu_chord_was;
}

namespace {

// Number of entries in use. Names sit at indexes 0 to depth - 1, and a pop puts null back in the
// slot it frees.
int s_pause_depth;
const char* s_pause_reason[HOST_PAUSE_MAX];
HostPauseRefuseProbe s_pause_refuse;


// The cut to 32 bits makes the value wrap, so guard times must be compared by signed difference,
// not with a plain less-than.
uint32_t ticks32() { return (uint32_t)psx_sdl_get_ticks(); }

void reset_mice()
{
    host_mouse_neighbours()->local_mouse_reset();
    host_mouse_neighbours()->ps_mouse_input_reset();
}

// Reads the window's settings first and holds the lock only for the copy. The caller must not hold
// ex.mu, since a std::mutex cannot be locked twice by one thread.
void publish_video(HostMenuExchange& ex)
{
    PsxHostVideoSettings cur{}, boot{};
    host_window_neighbours()->video_current(&cur);
    host_window_neighbours()->video_boot(&boot);
    std::lock_guard<std::mutex> lock(ex.mu);
    ex.video_current = cur;
    ex.video_boot = boot;
    ex.netplay = psx_netplay_active() != 0;
}

// A provider without an is_open callback counts as closed, which also makes the service step
// release the menu's pause.
int provider_open(HostMenuExchange& ex)
{
    return ex.provider.is_open ? ex.provider.is_open(ex.provider.user) : 0;
}

void provider_set_open(HostMenuExchange& ex, int open)
{
    if (ex.provider.set_open) ex.provider.set_open(ex.provider.user, open);
}

// Pops only if the menu's own push succeeded. The pop removes the top entry whatever its name, so
// pushes and pops must nest. Clearing pause_tried lets the next opening try again.
void release_menu_pause(HostMenuExchange& ex)
{
    if (ex.pause_held) psx_host_pause_pop();
    ex.pause_held = 0;
    ex.pause_tried = 0;
}

// Applies the posts in the order they were made and saves the selection once for the whole batch.
// A post with an empty option switches the feature itself: the value "true" turns it on, and
// anything else, "1" included, turns it off.
void apply_mod_posts(const std::vector<HostModPost>& posts)
{
    for (const HostModPost& p : posts) {
        if (!p.option.empty()) {
            host_mod_neighbours()->mod_feature_set_option(p.package.c_str(), p.feature.c_str(), p.option.c_str(), p.value.c_str());
            host_mod_neighbours()->mod_set_option_live(p.package.c_str(), p.feature.c_str(), p.option.c_str(), p.value.c_str());
        } else {
            host_mod_neighbours()->mod_feature_enable(p.package.c_str(), p.feature.c_str(), p.value == "true");
        }
    }
    if (!posts.empty()) host_mod_neighbours()->mod_save_selection();
}

// Handles the front-end and relaunch requests by name and treats any other non-zero request as
// quit. While netplay runs, front-end and quit end in netplay_soft_exit and return to the caller.
void menu_exit(HostMenuExchange& ex, int request)
{
    if (request == HOST_MENU_EXIT_FRONTEND) {
        // Cleared before the release; if it stayed set while the provider still reported open, the
        // next service step would push the pause again.
        ex.pause_wanted = 0;
        release_menu_pause(ex);
        provider_set_open(ex, 0);
        if (psx_netplay_active()) {
            host_netplay_neighbours()->netplay_soft_exit("menu_to_frontend");
            return;
        }
        // the normal end runs (exit trace, shut-down, overlay captures), not
        // the netplay lobby's short path, and the launcher opens again
        host_menu_request_launcher();
        return;
    }
    if (request == HOST_MENU_EXIT_RELAUNCH) {
        printf("kelvanite: in-game menu -> relaunch for restart-only settings\n");
        fflush(stdout);
        psx_crash_trace_set_exit_origin("menu_relaunch");
        // the new instance replaces this one without exit handlers
        game_options_save_now();
        host_session_neighbours()->shutdown_runtime();
        fprintf(stderr, "kelvanite: relaunching\n");
        host_session_neighbours()->relaunch_self();
        // Reached only when relaunch_self returns, which means it failed. The runtime is already
        // shut down by then, so the process flushes its streams and ends with code 1.
        fprintf(stderr, "kelvanite: relaunch failed (%s)\n", host_relaunch_last_error());
        fflush(nullptr);
        exit(1);
    }
    if (psx_netplay_active()) {
        host_netplay_neighbours()->netplay_soft_exit("menu_quit");
        return;
    }
    host_exit_orderly("menu_quit", 0);
}

} // namespace

extern "C" {

// The probe runs before the depth check and gets the substituted name, so it never sees null.
int psx_host_pause_push(const char* name)
{
    if (!name) name = "host";
    if (s_pause_refuse && s_pause_refuse(name)) return 0;
    if (s_pause_depth >= HOST_PAUSE_MAX) return 0;
    s_pause_reason[s_pause_depth++] = name;
    return 1;
}

// A result of 0 is ambiguous: it comes from an empty stack and also from removing the last entry
// (depth 1 to 0).
int psx_host_pause_pop(void)
{
    if (s_pause_depth <= 0) return 0;
    s_pause_reason[--s_pause_depth] = nullptr;
    return s_pause_depth;
}

int psx_host_pause_depth(void) { return s_pause_depth; }

const char* psx_host_pause_reason(void) { return s_pause_depth > 0 ? s_pause_reason[s_pause_depth - 1] : nullptr; }

void psx_host_pause_set_refuse_probe(HostPauseRefuseProbe probe) { s_pause_refuse = probe; }

int host_pause_refuse_netplay(const char*) { return psx_netplay_active() != 0; }

// Applies what the menu posted, in a fixed order: disc, pause, video, mods, bindings, and the exit
// last. Each atomic request is taken with exchange(0), so it is acted on once.
void host_pause_service(void)
{
    HostMenuExchange& ex = host_menu_exchange();
    if (!ex.on.load()) return;
    publish_video(ex);

    if (const int disc = ex.disc_req.exchange(0)) {
        const int r = host_drive_neighbours()->disc_tray_cycle(disc, 1);
        // A failed disc change reopens the menu, so the player can choose again.
        if (r != 0) {
            host_menu_neighbours()->osd_push("Disc unavailable. Check files and choose again.", 5000);
            provider_set_open(ex, 1);
        }
        printf("kelvanite: in-game menu disc %d -> %d\n", disc, r);
    }

    // Read after the disc step, which may just have reopened the menu. Input capture follows this
    // value even when no pause is wanted.
    const int open = provider_open(ex);
    host_pad_neighbours()->set_ui_capture(open);
    if (ex.pause_wanted.load() && open) {
        // One attempt per opening: a refused push leaves pause_held at 0 and is not repeated each
        // step. release_menu_pause clears the mark when the menu closes or the pause is no longer
        // wanted.
        if (!ex.pause_tried) {
            ex.pause_tried = 1;
            ex.pause_held = psx_host_pause_push("overlay");
        }
    } else {
        release_menu_pause(ex);
    }

    bool video = false, ls = false;
    PsxHostVideoSettings video_post{};
    HostLauncherVideoPost ls_post{};
    std::vector<HostModPost> posts;
    {
        // Moves the posts out under the lock and applies them after it is released, so whoever
        // posts does not wait for the video or mod calls. The swap leaves ex.mod_posts empty.
        std::lock_guard<std::mutex> lock(ex.mu);
        video = ex.video_pending;
        video_post = ex.video_post;
        ex.video_pending = false;
        ls = ex.ls_pending;
        ls_post = ex.ls_post;
        ex.ls_pending = false;
        posts.swap(ex.mod_posts);
    }
    if (video) host_window_neighbours()->video_apply_live(&video_post);
    if (ls) {
        // Reads the settings again after a video post has been applied, so a launcher post taken
        // in the same step is merged into what the window reports now.
        PsxHostVideoSettings cur{};
        {
            std::lock_guard<std::mutex> lock(ex.mu);
            host_window_neighbours()->video_current(&cur);
        }
        cur = host_launcher_video(cur, ls_post);
        host_window_neighbours()->video_apply_live(&cur);
    }
    apply_mod_posts(posts);

    if (ex.reload_binds.exchange(0)) {
        host_pad_neighbours()->keybinds_init(ex.argv0.c_str());
        host_pad_neighbours()->load_input_config(ex.argv0.c_str());
    }
    // Published a second time so the menu sees the settings as they stand after the posts.
    publish_video(ex);
    // Last because menu_exit may not return; posts made together with the exit have been applied
    // by then.
    if (const int request = ex.exit.exchange(0)) menu_exit(ex, request);
}

void savestate_menu_set_open(int open)
{
    savestate_menu_open = open ? 1 : 0;
    host_menu_neighbours()->savestate_menu_set_state(savestate_menu_open, savestate_menu_slot);
}

void savestate_menu_move(int delta)
{
    // The second remainder keeps the slot in 0 to 11 for negative steps: from slot 0 with delta
    // -1, -1 % 12 is -1, plus 12 is 11. From slot 11 with delta 1 it wraps to 0.
    savestate_menu_slot = ((savestate_menu_slot + delta) % 12 + 12) % 12;
    host_menu_neighbours()->savestate_menu_set_state(savestate_menu_open, savestate_menu_slot);
}

// Each refusal shows a message and leaves the panel open; it closes only once a request is
// accepted. For a load, an empty slot is reported before the netplay host role is checked.
void savestate_menu_submit(int save)
{
    if (host_savestate_neighbours()->savestate_title_blocked() || !host_mod_neighbours()->mod_savestates_supported()) {
        host_menu_neighbours()->osd_push("Save states are unavailable in this game mode", 1800);
        return;
    }
    const bool netplay = psx_netplay_active() != 0;
    int accepted;
    if (save) {
        if (netplay && !host_netplay_neighbours()->netplay_is_host()) {
            host_menu_neighbours()->osd_push("Save states are host-only in netplay", 1500);
            return;
        }
        // The netplay request takes no slot, so the panel's slot reaches only the local save.
        accepted = netplay ? host_netplay_neighbours()->netplay_request_save() : host_savestate_neighbours()->savestate_request_save(savestate_menu_slot);
    } else {
        if (!host_savestate_neighbours()->savestate_slot_exists(savestate_menu_slot)) {
            char text[64];
            snprintf(text, sizeof text, "Slot %d is empty", savestate_menu_slot + 1);
            host_menu_neighbours()->osd_push(text, 1200);
            return;
        }
        if (netplay && !host_netplay_neighbours()->netplay_is_host()) {
            host_menu_neighbours()->osd_push("Save states are host-only in netplay", 1500);
            return;
        }
        reset_mice();
        // Armed before the request, while the confirming button is probably still down. If the
        // request is not accepted the guard stays armed and runs out by itself.
        savestate_input_guard_arm();
        accepted = netplay ? host_netplay_neighbours()->netplay_request_load() : host_savestate_neighbours()->savestate_request_load(savestate_menu_slot);
    }
    if (accepted) savestate_menu_set_open(0);
}

// Sets two limits: armed at tick 1000, input is blocked outright until 1090 and then, only while
// something is held, until 1700.
void savestate_input_guard_arm(void)
{
    const uint32_t now = ticks32();
    g_savestate_input_guard_min_until = now + 90u;
    g_savestate_input_guard_max_until = now + 700u;
    // A sum that wraps to exactly 0 would read as "off", so it becomes 1.
    if (!g_savestate_input_guard_max_until) g_savestate_input_guard_max_until = 1;
}

// Not a pure test: when nothing is held it also clears both limits, which ends the guard, so a
// later press gets through at once.
int savestate_input_guard_active(void)
{
    const uint8_t* keys = psx_sdl_get_keyboard_state(nullptr);
    bool held = false;
    if (keys)
        held = keys[PSX_SCANCODE_RETURN] || keys[PSX_SCANCODE_KP_ENTER] || keys[PSX_SCANCODE_SPACE] ||
               keys[PSX_SCANCODE_L];
    // 0xFFFF is the pad word with nothing pressed; any other value counts as held.
    if (!held) held = host_pad_neighbours()->keybinds_pad_word(keys, 1) != 0xFFFF;
    if (!held) held = host_pad_neighbours()->any_gamepad_button_held() != 0;
    if (!held) {
        g_savestate_input_guard_min_until = 0;
        g_savestate_input_guard_max_until = 0;
    }
    return held;
}

int savestate_input_guard_blocks(uint32_t now)
{
    if (!g_savestate_input_guard_max_until) return 0;
    // The signed difference stays right across the tick wrap: with a limit of 0xFFFFFFF0 and now
    // at 5, the result is 21, so the limit has passed.
    if ((int32_t)(now - g_savestate_input_guard_max_until) < 0) {
        if ((int32_t)(now - g_savestate_input_guard_min_until) < 0) return 1;
        return savestate_input_guard_active();
    }
    // Past the maximum the guard drops even if a button is still held, so a stuck button cannot
    // block input for good.
    g_savestate_input_guard_min_until = 0;
    g_savestate_input_guard_max_until = 0;
    return 0;
}

void psx_frontend_on_savestate_notify(int is_load, int slot, int ok)
{
    char text[64];
    if (!is_load) {
        if (ok) host_menu_neighbours()->savestate_menu_note_slots_changed();
        snprintf(text, sizeof text, ok ? "Saved slot %d" : "Save failed slot %d", slot + 1);
    } else {
        // Arms the guard afresh, so its time counts from the finished load rather than from the
        // request. A failed load leaves mice and guard alone.
        if (ok) {
            reset_mice();
            savestate_input_guard_arm();
        }
        snprintf(text, sizeof text, ok ? "Loaded slot %d" : "Load failed slot %d", slot + 1);
    }
    host_menu_neighbours()->osd_push(text, 2000);
}

void psx_frontend_on_savestate_refused(const char* message) { host_menu_neighbours()->osd_push(message, 3000); }

// Drops what was timed or drawn before the load: frame pacing, the frame rate count, smoothing,
// audio sync and the presented picture. Both renderers restage VRAM, and the next present is
// forced.
void psx_frontend_on_savestate_loaded(void)
{
    ++s_fmv_timeline_epoch;
    host_gl_present_neighbours()->projection_reset_session();
    reset_mice();
    host_mod_neighbours()->mod_on_savestate_loaded();
    s_force_present_after_load = 1;
    s_disabled_frame_presented = 0;
    host_perf_neighbours()->dynres_hold(2000);
    smooth_60_reset();
    s_frame_pacer.deadline = 0;
    s_fps_last_time = 0;
    s_fps_last_frame = 0;
    g_audio_cycle_resync = 1;
    gpu_depth24_on_savestate_loaded();
    // The depth is read after gpu_depth24_on_savestate_loaded, so the cutover gets the mode as
    // that call leaves it.
    depth24_cutover_clear(gpu_display_is_depth24());
    host_gl_present_neighbours()->gl_restage_vram_after_savestate();
    host_vk_neighbours()->vk_restage_vram_after_savestate();
    host_gl_present_neighbours()->gl_invalidate_present();
    host_perf_neighbours()->post_load_probe_arm();
}

// The lighter form for a rollback snapshot: mice, input guard, frame pacing and the mod hook are
// left alone.
void psx_frontend_on_rb_snap_loaded(void)
{
    ++s_fmv_timeline_epoch;
    g_audio_cycle_resync = 1;
    const int d24 = gpu_display_is_depth24() != 0;
    const int movie = host_drive_neighbours()->mdec_active_within(8) != 0;
    // A present is forced only for a 24-bit display, recent movie decoding or an active or pending
    // stream. With a stream alone, the cutover is still cleared with 0, because only depth and
    // decoding enter its argument.
    if (d24 || movie || host_drive_neighbours()->cdrom_fmv_stream_pending() || host_drive_neighbours()->cdrom_xa_stream_active()) {
        depth24_cutover_clear(d24 || movie);
        s_force_present_after_load = 1;
    } else {
        depth24_cutover_clear_blank();
    }
    host_gl_present_neighbours()->gl_restage_vram_after_savestate();
    host_vk_neighbours()->vk_restage_vram_after_savestate();
    host_gl_present_neighbours()->gl_invalidate_present();
}

// Also removes the refuse probe, so it must be set again before pauses can be refused. The panel
// fields are written directly, without telling the menu row.
void host_pause_reset(void)
{
    s_pause_depth = 0;
    for (const char*& r : s_pause_reason) r = nullptr;
    s_pause_refuse = nullptr;
    savestate_menu_open = 0;
    savestate_menu_slot = 0;
    savestate_menu_open_key = 0;
    savestate_menu_ignore_toggle_release = 0;
    g_savestate_input_guard_min_until = 0;
    g_savestate_input_guard_max_until = 0;
    runtime_menu_chord_was = 0;
}

} // extern "C"

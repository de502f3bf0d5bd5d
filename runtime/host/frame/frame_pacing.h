// Frame pacing: the wall-clock pacer that holds each guest frame to its
// period, how the period follows the guest's video standard and the host
// panel, when the display's vsync paces instead (the swap interval), the
// fast-forward multiplier and lock, and the game-mode decision. Emulation
// thread, except psx_present_vsync_owns_cadence (read by presenters).
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FramePacer {
    uint64_t deadline; // performance-counter ticks, 0 = not started
} FramePacer;
extern FramePacer s_frame_pacer;

extern double g_frame_period_ms;
extern double g_guest_frame_period_ms;
extern int32_t g_video_vsync;    // 0 off, 1 / -1 synchronised (adaptive), 2 off for frame generation
extern int32_t g_video_renderer; // 0 software, 1 OpenGL, 2 Vulkan
extern double g_host_refresh_hz;
extern double g_host_refresh_max_hz;
extern int32_t g_host_refresh_display_idx;
extern uint64_t g_host_refresh_last_probe_ms;
extern int32_t g_present_vsync_disabled;
extern int32_t g_netplay_vsync_forced_off;
extern int32_t g_mod_native_vblank_rate;
extern uint32_t g_video_timing_generation_seen;
extern double g_fast_forward_preference;
extern int32_t g_manual_turbo_latched;
extern int32_t g_fast_forward_toggle_mode;

#define PSX_NTSC_FRAME_MS 16.683350016683352
#define PSX_PAL_FRAME_MS 20.0

// The counter the pacer reads and the sleep it uses; tests inject theirs.
typedef struct FramePacerClock {
    uint64_t (*counter)(void);
    uint64_t (*frequency)(void);
    void (*sleep_ms)(uint32_t ms);
} FramePacerClock;
void frame_pacer_set_clock(const FramePacerClock* clock); // null restores the host clock
uint64_t frame_pacer_counter(void);
uint64_t frame_pacer_frequency(void);

void frame_pacer_wait(FramePacer* pacer, double period_ms);
uint32_t frame_pacing_sleep_ms(uint64_t now, uint64_t deadline, uint64_t frequency, uint64_t cap_ticks);

void sync_guest_cadence_to_video_standard(void);
// Temporal blending as the mods chose it, handed to the OpenGL renderer
// (at start-up once it presents, and on each video-standard change).
void frame_interpolation_configure_renderer(void);
void refresh_host_display_cadence(int announce, int force);
int present_effective_swap_interval(void);
void apply_present_cadence(void);
void log_present_cadence(void);
int present_should_wall_pace(void);
int host_driver_vsync_unreliable(void);
int psx_present_vsync_owns_cadence(void);

int psx_video_timing_is_pal(void);
uint32_t psx_video_timing_generation(void);

// Negative means "max" (no pacing).
double manual_fast_forward_multiplier(void);
// The same rule on a given PSX_FAST_FORWARD_SPEED value (null = unset).
double fast_forward_multiplier_from(const char* env, double preference);
double psx_fast_forward_preference(double x);
void fast_forward_toggle_flip(void);

typedef struct PsxGameModeEnv {
    const char* psx_game_mode;
    const char* xdg_current_desktop;
    const char* gamescope_wayland_display;
    const char* steam_gamepad_ui;
    int32_t command_line; // -1 none, 0 --no-game-mode, 1 --game-mode
} PsxGameModeEnv;
// 1 game mode, 0 desktop; reason gets the deciding source.
int psx_game_mode_detect(const PsxGameModeEnv* env, const char** reason);

#ifdef __cplusplus
}
#endif

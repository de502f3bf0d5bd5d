// The session state the start-up sequence builds and the shut-down reads:
// the title's and the player's values after their precedence, the run's
// configuration paths, the CPU state of the one guest session and what the
// front end opened. One session per process.
#pragma once
#include <stdint.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/game_config.h"
#include "config/user_settings.h"
#include "host/startup/command_line.h"
#include "host/frame/frame_pacing.h"
#include "host/probes/host_debug_queries.h"
#include "psx_cpu_state.h"
#include "state/psx_netplay_config.h"

extern "C" {
extern int g_main_argc;
extern char** g_main_argv;
}
extern double g_fov_scale;

struct StartupSession {
    // title (game.toml)
    bool has_title = false;
    KelvaniteV4::GameConfig title;
    std::string title_name, serial, region;
    std::string window_title = "Flarebolt Deduzoiled";
    std::string language = "en";
    std::vector<std::filesystem::path> roster;
    std::filesystem::path default_disc;
    int32_t disc_index = 1;
    bool offers_vulkan = false;
    uint32_t entry_pc = 0;
    bool openbios_allowed = true;
    bool fast_boot = false, bios_hle = false, keep_intro = false;
    bool spu_hq = false;
    int32_t audio_buffer_ms = 180;
    uint32_t expected_crc = 0;
    bool has_expected_crc = false;
    // players
    std::string port_device[2] = {"keyboard", "none"};
    int32_t port_mode[2] = {1, 1};
    int32_t port_deadzone[2] = {3277, 3277};
    int32_t deadzone = -1;
    bool multitap = true, multitap_analog = true, legacy_cfg = false;
    // settings.toml and the folders
    std::filesystem::path exe_dir;
    std::filesystem::path settings_path;
    KelvaniteV4::UserSettings settings;
    std::filesystem::path memcard_dir;
    std::string card1, card2;
    bool enable1 = true, enable2 = true;
    bool skip_launcher = false;
    // command line
    StartupOptions options;
    PsxNetplayConfig netplay{};
    std::string disc_path; // resolved, empty for an empty drive
    std::string bios_path;
};

StartupSession& startup_session();
// The CPU state of the guest session (zero-filled before the guest runs).
CPUState& startup_cpu();

// Title configuration, user settings and environment overrides.
void startup_apply_title(StartupSession& s, const std::filesystem::path& config_path);
// Loads settings.toml beside the program (a file with a syntax error is
// moved aside as ".bad" and ignored) and applies it, then the environment.
void startup_apply_settings(StartupSession& s);

// Renderer selection and GPU initialisation (after the BIOS is loaded);
// 0 or an exit code.
int startup_select_renderer(StartupSession& s);
// PGXP for this run from the title's video settings, the switches and a
// pending mod request.
void startup_arm_pgxp(StartupSession& s);
// Front end: headless, hidden OpenGL validation or the game window with
// input, audio and the software presenter; 0 or an exit code.
int startup_bring_up_frontend(StartupSession& s);

// Per-session mod plan; false ends the start-up (its message printed).
bool apply_session_mod_plan(bool netplay);
// A netplay session is over (or never started): the offline selection
// comes back.
void end_session_netplay_mod_plan();
// After the disc is mounted: the mod plan's disc patches start to apply.
void session_mod_plan_disc_mounted(void);

// Normal end after the guest returned: exit trace, summary lines and the
// orderly shut-down; the exit code.
int startup_finish_session(CPUState& cpu);
void shutdown_runtime(void);

// PSX_FRAME_LIMIT: frames after which the host ends the guest session
// normally (0: run until the guest ends).
uint64_t startup_frame_limit(void);
void startup_arm_frame_limit(uint64_t frames);

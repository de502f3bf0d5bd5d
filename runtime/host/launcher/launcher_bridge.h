// The host's side of the launcher boundary: the PlayStation system profile,
// the game description with its callbacks (BIOS check and preparation, disc
// check and preparation, memory-card inspection, netplay hub probe), the
// settings block the host pre-fills from the values in force and reads
// back when the launcher returns, and the whole launcher step of start-up.
// The launcher calls the callbacks on its own UI or job thread while the
// start-up thread waits; they never throw.
#pragma once
#include <stdint.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/user_settings.h"
#include "deduzo_launcher_c.h"

// ---- bridge state, set by start-up before the launcher runs ----
extern std::string g_lnch_argv0;
extern std::string g_lnch_expected_serial;
extern uint32_t g_lnch_expected_crc;
extern bool g_lnch_has_crc;
extern bool g_lnch_can_regen;
extern int g_lnch_netplay_available;
extern std::string g_lnch_settings_path; // settings.toml beside the executable
extern std::string g_launcher_disc_path;
extern std::string g_session_disc_fp;
extern bool g_session_netplay_disc_ok;
extern std::string g_rui_config_ini_path;
extern std::string g_rui_keybinds_path;
extern bool g_ps_mouse_launcher_entry;

// The renderer labels of the launcher and of the in-game settings pages.
extern const char* const kPsxRendererLabels[3];
extern const char* const kOvlRenderers[3];
extern const char* const kPsxHostShortcutLabels[4];

// ---- device names ----
namespace KelvaniteV4 {
std::string trim_launcher_device(const std::string& text);
bool launcher_device_is_ps_mouse(const std::string& text);
// 0 none, 1 keyboard or PlayStation Mouse, 2 a gamepad.
int launcher_source_from_device(const std::string& name);
} // namespace KelvaniteV4

// ---- callbacks: 1 when they produced an answer, 0 when they could not ----
int ae_bios_verify(const char* path, DeduzoLauncherCBiosVerify* out);
int ae_bios_prepare(const char* path, char* error, int error_size, DeduzoLauncherCProgressFn progress, void* user);
struct AeBiosPrepareContext {
    DeduzoLauncherCProgressFn progress;
    void* user;
};
void ae_bios_prepare_progress(void* context, float fraction, const char* text);
int ae_disc_verify(const char* path, DeduzoLauncherCDiscVerify* out);
int ae_prepare_disc(const char* source, char* result, int result_size, char* error, int error_size);
int ae_memcard_inspect(const char* path, DeduzoLauncherCMemcard* out);
int ae_np_launch_is_ice_hub(const DeduzoLauncherCNetplayLaunch* launch);

void ae_rui_set_sidecar_paths(const char* argv0);

// ---- the title and the session values the launcher works on ----
struct LauncherDisc {
    std::string path, serial, fingerprint;
};

struct LauncherTitle {
    std::string name;
    std::string subtitle;
    int32_t players = 2;
    bool quick_controls = false;
    std::string window_icon;
    bool pins_pad_modes = false;
    int32_t pinned_mode[2] = {1, 1};
    bool offers_render_pipeline = false;
    bool offers_vulkan = false;
    int32_t direct_shortcut = 0;        // 1-based shortcut with a direct pad button, 0 none
    int32_t direct_shortcut_button = 0; // its button number
    std::vector<LauncherDisc> discs;
    std::vector<std::string> languages;
    std::string game_toml_path; // the title configuration file in use, empty none
};

// The values in force when the launcher opens, and what "play" hands back.
struct LauncherSession {
    int32_t renderer = 1;
    bool settings_name_renderer = false; // settings.toml itself names a renderer
    bool render_thread = false, present_thread = false, frame_generation = false;
    int32_t vsync = 1;
    bool fast_boot = false, bios_hle = false;
    int32_t fullscreen = 0;
    bool frame_interpolation = false;
    int32_t frame_interpolation_fps = 0;
    int32_t hotkey_pad[4] = {1272, 2040, 1528, 0};
    bool hotkey_pad_set[4] = {};
    int32_t aspect_num = 4, aspect_den = 3;
    double fast_forward_speed = 4.0;
    bool fast_forward_toggle = false;
    bool skip_launcher = false;
    std::optional<std::string> player_name, lobby_url;
    std::string bios_path;    // UTF-8, empty none
    std::string disc_path;    // the default disc, empty none
    std::string memcard_dir;  // UTF-8
    std::optional<std::string> card1, card2;
    std::optional<std::string> post_shader; // the launcher's shader preset, as stored
    bool enable1 = true, enable2 = true;
    bool multitap = true, multitap_analog = true;
    std::string language = "en";
    std::string port_device[2] = {"keyboard", "none"};
    int32_t port_mode[2] = {1, 1};
    int32_t port_deadzone[2] = {3277, 3277};
    int32_t deadzone = 3277;
    int32_t window_width = 1280;
    bool auto_skip_fmv = false, turbo_loads = false;
    int32_t disc_index = 1;
    bool force_digital_pads = false;
    bool offer_bios_choice = false;
    int32_t preferred_gamepad[2] = {0, 0};
    bool netplay_from_lobby = false;
    std::string bios_argument; // the BIOS start-up resolves after "play"
};

// Writes the PlayStation system's texts and the offers every description
// of it carries.
void launcher_profile_apply(DeduzoLauncherCGameInfo* info);
// Builds the game description (zero-filled first). The texts it points to
// live in the bridge until the next call.
void ae_fill_psx_launcher_game_info(DeduzoLauncherCGameInfo* info, const LauncherTitle& title);
// Checks the BIOS path the block carries: a usable file is stored in
// canonical form, one that is not usable is cleared.
void launcher_bios_precheck(DeduzoLauncherCSettings* block);

// Pad hotkey codes as on loading: 0, 1..26, 100..111 and codes above 1000
// stay; any other becomes the shortcut's default.
int32_t launcher_normalize_hotkey_pad(int which, int32_t code);

KelvaniteV4::UserSettings launcher_settings_snapshot(const LauncherSession& session);
void launcher_settings_prefill(const KelvaniteV4::UserSettings& snapshot, const LauncherSession& session,
                               const LauncherTitle& title, DeduzoLauncherCSettings* block);
// Takes the block back into the snapshot after "play" (0) or "closed" (1);
// boot_path is the disc the launcher hands back to play.
void launcher_settings_read_back(int result, const DeduzoLauncherCSettings& block, const std::string& boot_path,
                                 const LauncherTitle& title, LauncherSession& session,
                                 KelvaniteV4::UserSettings& snapshot);
// The players' host devices, modes and dead zones the settings name
// (players 1 and 2), over the values in force.
void launcher_take_players(const KelvaniteV4::UserSettings& u, std::string device[2], int32_t mode[2],
                           int32_t deadzone[2], int32_t& global_deadzone);
// "play": the session takes the snapshot's values and remembers the BIOS
// and disc beside the executable.
void launcher_session_take(const KelvaniteV4::UserSettings& snapshot, LauncherSession& session);

// The launcher step of start-up: builds both records, runs the launcher,
// reads its answer back and writes settings.toml; the launcher's result
// (DEDUZO_LAUNCHER_UNAVAILABLE when it cannot open).
int launcher_bridge_run(const LauncherTitle& title, LauncherSession& session);

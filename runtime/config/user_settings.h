// settings.toml: the player's own choices beside the executable. Every
// setting is a presence flag and a value; only flagged values are applied
// and written back, so an untouched setting keeps following game.toml. The
// reader never throws; the writer replaces the file atomically.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

namespace KelvaniteV4 {

struct UserSettings {
    bool parse_failed = false; // the file has a TOML syntax error

    // [video]
    bool has_renderer = false;
    int32_t renderer = 1; // 0 software, 1 opengl, 2 vulkan
    bool has_window_width = false;
    int32_t window_width = 1280;
    bool has_post_shader = false;
    std::string post_shader; // as written: a path, or a name in assets/shaders
    bool has_fov_scale = false;
    double fov_scale = 1.0;
    bool has_auto_skip_fmv = false;
    bool auto_skip_fmv = false;
    bool has_turbo_loads = false; // read, never written
    bool turbo_loads = false;
    bool has_fast_boot = false;
    bool fast_boot = false;
    bool has_bios_hle = false;
    bool bios_hle = false;
    bool has_fullscreen = false;
    int32_t fullscreen = 0;
    bool has_low_latency_input = false;
    bool low_latency_input = true;
    bool has_render_thread = false;
    bool render_thread = false;
    bool has_present_thread = false;
    bool present_thread = false;
    bool has_frame_generation = false;
    bool frame_generation = false;
    bool has_vsync = false;
    int32_t vsync = 1; // 1 on, 0 off, -1 adaptive, 2 vrr
    bool has_frame_interpolation = false;
    bool frame_interpolation = false;
    bool has_frame_interpolation_fps = false;
    int32_t frame_interpolation_fps = 0;
    // [launcher], [netplay]
    bool has_skip_launcher = false;
    bool skip_launcher = false;
    bool has_player_name = false;
    std::string player_name;
    bool has_lobby_url = false;
    std::string lobby_url;
    // [video]
    bool has_aspect_ratio = false;
    int32_t aspect_ratio_width = 4;
    int32_t aspect_ratio_height = 3;
    bool has_adaptive_view = false;
    bool adaptive_view = false;
    // [hotkeys]: gamepad shortcut codes
    bool has_rewind_pad = false;
    int32_t rewind_pad = 1272;
    bool has_save_state_menu_pad = false;
    int32_t save_state_menu_pad = 2040;
    bool has_fast_forward_pad = false;
    int32_t fast_forward_pad = 1528;
    bool has_fast_forward_speed = false;
    double fast_forward_speed = 4.0;
    bool has_fast_forward_mode = false;
    bool fast_forward_toggle = false; // false hold, true toggle
    bool has_fast_forward_toggle_pad = false;
    int32_t fast_forward_toggle_pad = 0;
    // [bios], [disc], [memcard]: paths as written (relative to the settings folder)
    bool has_bios_path = false;
    std::filesystem::path bios_path;
    bool has_disc_path = false;
    std::filesystem::path disc_path;
    bool has_disc_selected = false;
    int32_t disc_selected = 1;
    bool has_memcard_dir = false;
    std::filesystem::path memcard_dir;
    bool has_card1 = false;
    std::filesystem::path card1;
    bool has_card2 = false;
    std::filesystem::path card2;
    bool has_enable1 = false;
    bool enable1 = true;
    bool has_enable2 = false;
    bool enable2 = true;
    // [controller]: index i is player i+1
    bool has_port_device[5] = {};
    std::string port_device[5] = {"keyboard", "none", "none", "none", "none"};
    bool has_port_mode[5] = {};
    int32_t port_mode[5] = {1, 1, 1, 1, 1};
    bool has_port_deadzone[5] = {};
    int32_t port_deadzone[5] = {3277, 3277, 3277, 3277, 3277};
    bool has_deadzone = false;
    int32_t deadzone = 3277;
    bool has_multitap = false;
    bool multitap = true;
    bool has_multitap_analog = false;
    bool multitap_analog = true;
    bool has_jogcon_force_feedback = false;
    bool jogcon_force_feedback = false;
    // [localization], [tamboro_timing]
    bool has_language = false;
    std::string language = "en";
    bool has_tamboro_mode = false;
    std::string tamboro_mode = "stock";
    bool has_extra_early = false;
    int32_t extra_early = 0;
    bool has_extra_late = false;
    int32_t extra_late = 0;
};

extern const char* const kDevKeys[5];
extern const char* const kAnalogKeys[5];
extern const char* const kModeKeys[5];
extern const char* const kDzKeys[5];

// Defaults for an empty path or a missing file; defaults with parse_failed
// for a TOML syntax error; a file that cannot be opened gives the defaults.
UserSettings load_user_settings(const std::filesystem::path& path);

// Writes the flagged values in the fixed form, replacing the file
// atomically; true when the new file is in place.
bool save_user_settings(const std::filesystem::path& path, const UserSettings& settings);

// The name a broken settings file is moved to: "<file>.bad", or when that
// is taken (an earlier broken file), "<file>.bad.2", ".bad.3" and so on;
// empty when every name is taken.
std::filesystem::path broken_settings_name(const std::filesystem::path& file);
// Renames `file` to broken_settings_name(file), never over another file.
// False, with the reason, when it stays where it is.
bool set_aside_broken_settings(const std::filesystem::path& file, std::filesystem::path& moved_to,
                               std::string& why);

// `path` relative to `folder` when it lies inside it, else unchanged.
std::filesystem::path relative_to_folder(const std::filesystem::path& path,
                                         const std::filesystem::path& folder);

// Sets `key = true|false` in game.toml's controller table (its own line in
// a [controller] section, a dotted key, a pair in an inline table, or a new
// section), leaving every other byte as it was; true when the edited file
// was written. The file is left as it is, with the reason in `error` (may be
// null), when it is not valid TOML, when its "controller" is no table, or
// when the edited text would not read back as the same values plus the key.
bool upsert_game_toml_controller_bool(const std::filesystem::path& path, const char* key,
                                      bool value, std::string* error = nullptr);

} // namespace KelvaniteV4

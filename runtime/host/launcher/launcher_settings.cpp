// The launcher's settings block: the snapshot of the values in force, the
// block pre-filled from it, what the host takes back when the launcher
// returns, and what a session that plays takes from the snapshot.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <system_error>

#include "config/host_paths.h"
#include "devices/pads/pad_port.h"
#include "host/startup/bios_resolution.h"
#include "host/startup/disc_resolution.h"
#include "host/frame/frame_pacing.h"
#include "host/input/host_port_neighbours.h"
#include "host/menu/host_menu_neighbours.h"
#include "host/launcher/launcher_bridge.h"
#include "host/startup/runtime_paths.h"

namespace {

namespace fs = std::filesystem;
using KelvaniteV4::UserSettings;
using KelvaniteV4::path_from_utf8;
using KelvaniteV4::path_utf8;

// Carries settings between three forms: the session's values, a UserSettings snapshot with a
// presence flag beside most values, and the flat block the launcher edits. The path is
// launcher_settings_snapshot, launcher_settings_prefill, the launcher itself,
// launcher_settings_read_back and, when the player starts the game, launcher_session_take. Prefill
// and read-back mirror each other, so a change to one encoding needs the same change in the other.
// Some values bypass the snapshot: the volume goes through the menu, and g_video_vsync is read and
// written directly.
const int32_t kHotkeyDefaults[4] = {1272, 2040, 1528, 0};

// N comes from the array itself, so the size cannot disagree with the field. Longer text is cut
// and still terminated.
template <size_t N> void put(char (&dst)[N], const std::string& text)
{
    snprintf(dst, N, "%s", text.c_str());
}

std::string lower_trimmed(const std::string& s)
{
    std::string t = trim_copy(s);
    for (char& c : t)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return t;
}

// A device name worth handing to the launcher as a gamepad's name.
std::string gamepad_name(const std::string& device)
{
    const std::string t = lower_trimmed(device);
    if (t.empty() || t == "auto" || t == "gamepad" || t == "controller") return {};
    return device;
}

// Cross-multiplying avoids division and rounding, and 64 bits avoid overflow. 1920:1080 matches
// 16:9 because 1920 * 9 and 1080 * 16 are both 17280.
bool ratio_is(int32_t num, int32_t den, int32_t a, int32_t b) { return int64_t(num) * b == int64_t(den) * a; }

// The index order is shared with hotkey_flag, kHotkeyDefaults, the session's hotkey_pad and the
// block's assist_buttons, so all of them must change together.
int32_t* hotkey_field(UserSettings& s, int which)
{
    switch (which) {
    case 0: return &s.rewind_pad;
    case 1: return &s.save_state_menu_pad;
    case 2: return &s.fast_forward_pad;
    default: return &s.fast_forward_toggle_pad;
    }
}

// Must keep the order of hotkey_field, since the loops use one index for a value and its flag.
bool* hotkey_flag(UserSettings& s, int which)
{
    switch (which) {
    case 0: return &s.has_rewind_pad;
    case 1: return &s.has_save_state_menu_pad;
    case 2: return &s.has_fast_forward_pad;
    default: return &s.has_fast_forward_toggle_pad;
    }
}

// A BIOS path as start-up resolves BIOS arguments: an existing file in
// canonical form (absolute when that fails), a missing one as typed.
fs::path resolved_bios(const std::string& typed)
{
    const fs::path r = resolve_bios_path(typed.c_str(), g_lnch_argv0.c_str());
    if (r.empty() || !runtime_path_exists(r)) return path_from_utf8(typed);
    std::error_code ec;
    fs::path canon = fs::canonical(r, ec);
    if (ec) canon = fs::absolute(r, ec);
    return canon;
}

// A setting marked present with its value.
template <typename T, typename V> void keep(bool& has, T& field, const V& value)
{
    has = true;
    field = value;
}

// In 64 bits: the block is the launcher's, any value may come back. A dead
// zone outside 0..32767 is clamped there, as start-up clamps it anyway.
int32_t percent_from_deadzone(int32_t dz) { return int32_t((int64_t(dz) * 100 + 16383) / 32767); }
// Drops the fraction while percent_from_deadzone rounds, so whole percents survive the round trip:
// 25 gives 8191, and 8191 gives 25 again. 101 would give 33094 and is clamped to 32767.
int32_t deadzone_from_percent(int32_t pc)
{
    const int64_t dz = int64_t(pc) * 32767 / 100;
    return int32_t(dz < 0 ? 0 : dz > 32767 ? 32767 : dz);
}

} // namespace

// Lets 0, 1..26, 100..111 and anything above 1000 through. Other codes, such as 50, 1000 or -1,
// become the default of that shortcut.
int32_t launcher_normalize_hotkey_pad(int which, int32_t code)
{
    if (code == 0 || (code >= 1 && code <= 26) || (code >= 100 && code <= 111) || code > 1000) return code;
    // An index outside 0..3 takes the last entry, 0. The table equals the first four entries of
    // kShortcutPadDefaults, written there in hexadecimal: 0x4F8 is 1272.
    return kHotkeyDefaults[which < 0 || which > 3 ? 3 : which];
}

// Sets the presence flag of each value it keeps. Optional values the session lacks stay unflagged,
// so the later steps can tell "not set" from a default.
UserSettings launcher_settings_snapshot(const LauncherSession& s)
{
    UserSettings u;
    keep(u.has_renderer, u.renderer, s.renderer);
    keep(u.has_render_thread, u.render_thread, s.render_thread);
    keep(u.has_present_thread, u.present_thread, s.present_thread);
    keep(u.has_frame_generation, u.frame_generation, s.frame_generation);
    keep(u.has_vsync, u.vsync, s.vsync);
    keep(u.has_fast_boot, u.fast_boot, s.fast_boot);
    keep(u.has_bios_hle, u.bios_hle, s.bios_hle);
    keep(u.has_fullscreen, u.fullscreen, s.fullscreen);
    keep(u.has_frame_interpolation, u.frame_interpolation, s.frame_interpolation);
    keep(u.has_frame_interpolation_fps, u.frame_interpolation_fps, s.frame_interpolation_fps);
    for (int i = 0; i < 4; ++i) {
        *hotkey_flag(u, i) = true;
        *hotkey_field(u, i) = s.hotkey_pad[i];
    }
    // One flag covers both numbers of the ratio, so the height is stored without its own.
    keep(u.has_aspect_ratio, u.aspect_ratio_width, s.aspect_num);
    u.aspect_ratio_height = s.aspect_den;
    keep(u.has_fast_forward_speed, u.fast_forward_speed, s.fast_forward_speed);
    keep(u.has_fast_forward_mode, u.fast_forward_toggle, s.fast_forward_toggle);
    keep(u.has_skip_launcher, u.skip_launcher, s.skip_launcher);
    if (s.player_name) keep(u.has_player_name, u.player_name, *s.player_name);
    if (s.lobby_url) keep(u.has_lobby_url, u.lobby_url, *s.lobby_url);
    keep(u.has_bios_path, u.bios_path, path_from_utf8(s.bios_path));
    // Without a disc the flag stays clear, and launcher_session_take then leaves the session's
    // disc alone.
    if (!s.disc_path.empty()) keep(u.has_disc_path, u.disc_path, path_from_utf8(s.disc_path));
    keep(u.has_memcard_dir, u.memcard_dir, path_from_utf8(s.memcard_dir));
    keep(u.has_enable1, u.enable1, s.enable1);
    keep(u.has_enable2, u.enable2, s.enable2);
    if (s.card1) keep(u.has_card1, u.card1, path_from_utf8(*s.card1));
    if (s.card2) keep(u.has_card2, u.card2, path_from_utf8(*s.card2));
    if (s.post_shader) keep(u.has_post_shader, u.post_shader, *s.post_shader);
    keep(u.has_multitap, u.multitap, s.multitap);
    keep(u.has_multitap_analog, u.multitap_analog, s.multitap_analog);
    keep(u.has_language, u.language, s.language);
    for (int p = 0; p < 2; ++p) {
        u.has_port_device[p] = u.has_port_mode[p] = u.has_port_deadzone[p] = true;
        u.port_device[p] = s.port_device[p];
        u.port_mode[p] = s.port_mode[p];
        u.port_deadzone[p] = s.port_deadzone[p];
    }
    // The global dead zone follows the first port's; the read-back does the same.
    keep(u.has_deadzone, u.deadzone, s.port_deadzone[0]);
    keep(u.has_window_width, u.window_width, s.window_width);
    // carried for the block, never written
    u.auto_skip_fmv = s.auto_skip_fmv;
    u.turbo_loads = s.turbo_loads;
    return u;
}

// Translates the snapshot into the launcher's numbers. The title limits what may be preselected,
// and values outside the launcher's choices fall to a default.
void launcher_settings_prefill(const UserSettings& u, const LauncherSession& s, const LauncherTitle& title,
                               DeduzoLauncherCSettings* b)
{
    if (!b) return;
    // every byte, padding included: the block crosses to the launcher whole
    memset(b, 0, sizeof *b);
    b->output_method = 2;
    // One step is 320 pixels, held to 1..4: 640 gives 2, 1920 gives 6 and so 4, and 639 gives 1.
    // The exact width travels in window_width.
    const int32_t scale = u.window_width / 320;
    b->window_scale = scale < 2 ? 1 : (scale > 4 ? 4 : scale);
    b->fullscreen = u.fullscreen;
    const bool wide = ratio_is(u.aspect_ratio_width, u.aspect_ratio_height, 16, 9);
    b->widescreen = b->reserved1 = wide ? 1 : 0;
    b->audio_enabled = 1;
    b->audio_rate = 44100;
    // The volume is not in the snapshot; it comes from the menu, and the read-back returns it
    // there.
    b->volume = host_menu_neighbours()->volume_get();
    b->input_source[0] = KelvaniteV4::launcher_source_from_device(u.port_device[0]);
    b->input_source[1] = KelvaniteV4::launcher_source_from_device(u.port_device[1]);
    b->deadzone[0] = percent_from_deadzone(u.port_deadzone[0]);
    b->deadzone[1] = percent_from_deadzone(u.port_deadzone[1]);
    b->pad_mode[0] = u.port_mode[0];
    b->pad_mode[1] = u.port_mode[1];
    // Generic names such as "auto" leave the field empty, and the read-back then falls back to the
    // port's present name.
    if (b->input_source[0] == 2) put(b->pad_guid[0], gamepad_name(u.port_device[0]));
    if (b->input_source[1] == 2) put(b->pad_guid[1], gamepad_name(u.port_device[1]));
    b->mouse_source = KelvaniteV4::launcher_device_is_ps_mouse(u.port_device[0]) ? 1 : 0;
    b->skip_launcher = u.skip_launcher ? 1 : 0;
    b->msu1_enabled = 0;
    if (u.has_player_name) put(b->player_name, u.player_name);
    // Ratios other than 21:9 and 16:9 become 0, which comes back as 4:3.
    b->aspect = ratio_is(u.aspect_ratio_width, u.aspect_ratio_height, 21, 9) ? 2 : (wide ? 1 : 0);
    b->window_width = u.window_width;
    int32_t r = u.renderer;
    // Index 2 is valid just for titles that offer Vulkan; an index out of range becomes 1, OpenGL.
    if (r < 0 || r > (title.offers_vulkan ? 2 : 1)) r = 1;
    // Software is preselected only if settings_name_renderer is set; otherwise 0 becomes OpenGL
    // too.
    if (r == 0 && !s.settings_name_renderer) r = 1;
    b->renderer_index = r;
    b->render_thread = u.render_thread ? 1 : 0;
    b->present_thread = u.present_thread ? 1 : 0;
    b->frame_generation = u.frame_generation ? 1 : 0;
    // Taken from the global in force, not from the snapshot: 0 becomes 2, -1 becomes 3, and the
    // rest, 2 included, become 1.
    b->vsync = g_video_vsync == 0 ? 2 : (g_video_vsync == -1 ? 3 : 1);
    b->frame_interp = u.frame_interpolation ? 1 : 0;
    b->interp_fps = u.frame_interpolation_fps;
    // hotkey_field needs a record it may write to, and u is const.
    UserSettings copy = u;
    for (int i = 0; i < 4; ++i) b->assist_buttons[i] = launcher_normalize_hotkey_pad(i, *hotkey_field(copy, i));
    // Sent in tenths to match fast_forward_scale in the game description: 4.0 becomes 40. Rounding
    // keeps a value like 2.3 from losing a tenth.
    b->fast_forward_speed = int32_t(lround(u.fast_forward_speed * 10.0));
    b->fast_forward_toggle = u.fast_forward_toggle ? 1 : 0;
    b->skip_fmv = u.auto_skip_fmv ? 1 : 0;
    b->turbo_loads = u.turbo_loads ? 1 : 0;
    b->language_index = 0;
    // A language the title does not list leaves index 0, the first entry.
    for (size_t i = 0; i < title.languages.size(); ++i)
        if (title.languages[i] == u.language) {
            b->language_index = int32_t(i);
            break;
        }
    put(b->bios_path, path_utf8(u.bios_path));
    if (u.has_post_shader) put(b->shader_path, u.post_shader);
    const fs::path folder = u.memcard_dir;
    // Without a card path of its own, a slot shows a default file name in the memory card folder.
    put(b->memcard_path[0], path_utf8(u.has_card1 ? u.card1 : folder / "card1.mcd"));
    put(b->memcard_path[1], path_utf8(u.has_card2 ? u.card2 : folder / "card2.mcd"));
    // An empty slot is -1 rather than 0; the read-back counts values from 1 up as inserted.
    b->memcard_inserted[0] = u.enable1 ? 1 : -1;
    b->memcard_inserted[1] = u.enable2 ? 1 : -1;
    b->disc_number = s.disc_index;
    b->multitap = u.multitap ? 1 : 0;
    b->multitap_analog = u.multitap_analog ? 1 : 0;
}

// Turns the block back into the snapshot for both a started and a closed launcher; the disc choice
// alone depends on play. It also acts at once on the volume, g_video_vsync, the multitap mode and
// the game's toml file, so it is more than a copy.
void launcher_settings_read_back(int result, const DeduzoLauncherCSettings& b, const std::string& boot_path,
                                 const LauncherTitle& title, LauncherSession& s, UserSettings& u)
{
    const bool play = result == DEDUZO_LAUNCHER_PLAY;
    char name[sizeof b.player_name + 1];
    // The field may come back full and without a terminator. The precision stops the read at its
    // end, and the extra byte in name holds the zero.
    snprintf(name, sizeof name, "%.*s", int(sizeof b.player_name), b.player_name);
    keep(u.has_player_name, u.player_name, name);
    // Bounds the other text fields in the same way, stopping at the first zero or at the field's
    // size.
    auto text = [](const char* field, size_t n) { return std::string(field, strnlen(field, n)); };
    if (play && !boot_path.empty()) keep(u.has_disc_path, u.disc_path, path_from_utf8(boot_path));
    // A disc number matters just for titles with two or more discs, and 0 means no choice was
    // made.
    if (play && title.discs.size() >= 2 && b.disc_number >= 1) {
        u.has_disc_selected = true;
        u.disc_selected = b.disc_number;
        s.disc_index = b.disc_number;
    }
    keep(u.has_fullscreen, u.fullscreen, b.fullscreen);
    keep(u.has_skip_launcher, u.skip_launcher, b.skip_launcher != 0);
    keep(u.has_aspect_ratio, u.aspect_ratio_width, b.aspect == 1 ? 16 : (b.aspect == 2 ? 21 : 4));
    u.aspect_ratio_height = b.aspect == 1 || b.aspect == 2 ? 9 : 3;

    const int32_t* sources = b.input_source;
    const std::string guids[2] = {text(b.pad_guid[0], sizeof b.pad_guid[0]), text(b.pad_guid[1], sizeof b.pad_guid[1])};
    const int32_t* choices = b.pad_device;
    const int32_t* modes = b.pad_mode;
    const int32_t* zones = b.deadzone;
    for (int p = 0; p < 2; ++p) {
        const std::string current = u.port_device[p];
        std::string device;
        // Cleared first, so a port that is not a gamepad keeps no earlier choice.
        s.preferred_gamepad[p] = 0;
        if (sources[p] == 2) {
            // The launcher's own identifier wins, then a gamepad name already set for the port,
            // then the generic "gamepad".
            if (!guids[p].empty())
                device = guids[p];
            else if (KelvaniteV4::launcher_source_from_device(current) == 2)
                device = current;
            else
                device = "gamepad";
            s.preferred_gamepad[p] = choices[p];
        } else if (sources[p] == 1) {
            // Where the mouse entry is offered, the launcher's choice decides for the first port.
            // Elsewhere a mouse already named in the settings survives, since source 1 alone
            // cannot tell it from a keyboard.
            if (p == 0 && g_ps_mouse_launcher_entry)
                device = b.mouse_source ? "mouse" : "keyboard";
            else if (KelvaniteV4::launcher_device_is_ps_mouse(current))
                device = KelvaniteV4::trim_launcher_device(current);
            else
                device = "keyboard";
        } else {
            device = "none";
        }
        u.has_port_device[p] = true;
        u.port_device[p] = device;
        const int override_mode = host_port_neighbours()->mod_controller_mode_override(p);
        u.has_port_mode[p] = true;
        // A mod's mode comes first, then the mode pinned by the title, then the player's choice. A
        // negative override means there is none.
        u.port_mode[p] = override_mode >= 0 ? override_mode : (title.pins_pad_modes ? title.pinned_mode[p] : modes[p]);
        u.has_port_deadzone[p] = true;
        u.port_deadzone[p] = deadzone_from_percent(zones[p]);
    }
    keep(u.has_deadzone, u.deadzone, u.port_deadzone[0]);
    keep(u.has_render_thread, u.render_thread, b.render_thread != 0);
    keep(u.has_present_thread, u.present_thread, b.present_thread != 0);
    keep(u.has_frame_generation, u.frame_generation, b.frame_generation != 0);
    keep(u.has_window_width, u.window_width, b.window_width);
    keep(u.has_renderer, u.renderer, b.renderer_index);
    // A value outside 1..3 leaves both the snapshot and the global as they were.
    if (b.vsync >= 1 && b.vsync <= 3) {
        int32_t v = b.vsync == 2 ? 0 : (b.vsync == 3 ? -1 : 1);
        // The launcher shows modes 1 and 2 alike as 1, so a 2 in force is kept instead of dropping
        // to 1. This has to read the global before it is overwritten below.
        if (b.vsync == 1 && g_video_vsync == 2) v = 2;
        u.has_vsync = true;
        u.vsync = v;
        g_video_vsync = v;
        s.vsync = v;
    }
    keep(u.has_frame_interpolation, u.frame_interpolation, b.frame_interp != 0);
    keep(u.has_frame_interpolation_fps, u.frame_interpolation_fps, b.interp_fps);
    for (int i = 0; i < 4; ++i) {
        *hotkey_flag(u, i) = true;
        *hotkey_field(u, i) = launcher_normalize_hotkey_pad(i, b.assist_buttons[i]);
    }
    // Dividing by 10.0 undoes the tenths and keeps the fraction: 25 gives 2.5.
    keep(u.has_fast_forward_speed, u.fast_forward_speed, psx_fast_forward_preference(b.fast_forward_speed / 10.0));
    keep(u.has_fast_forward_mode, u.fast_forward_toggle, b.fast_forward_toggle != 0);
    u.auto_skip_fmv = b.skip_fmv != 0;
    u.turbo_loads = b.turbo_loads != 0;
    host_menu_neighbours()->volume_set(b.volume);

    const std::string bios = text(b.bios_path, sizeof b.bios_path);
    // If no choice was offered or the field is empty, the path is dropped, and
    // launcher_session_take then falls back to OpenBIOS.
    if (s.offer_bios_choice && !bios.empty()) {
        u.has_bios_path = true;
        u.bios_path = resolved_bios(bios);
    } else {
        u.has_bios_path = false;
        u.bios_path.clear();
    }
    keep(u.has_enable1, u.enable1, b.memcard_inserted[0] >= 1);
    keep(u.has_enable2, u.enable2, b.memcard_inserted[1] >= 1);
    keep(u.has_multitap, u.multitap, b.multitap != 0);
    // Forced digital pads override the launcher's answer.
    keep(u.has_multitap_analog, u.multitap_analog, s.force_digital_pads ? false : b.multitap_analog != 0);
    sio_set_multitap_analog(u.multitap_analog ? 1 : 0);
    std::string why;
    // With forced digital pads the file is left alone, so the forced false does not replace the
    // value stored there. A failed edit is reported and the run goes on.
    if (!title.game_toml_path.empty() && !s.force_digital_pads &&
        !KelvaniteV4::upsert_game_toml_controller_bool(path_from_utf8(title.game_toml_path), "multitap_analog",
                                                       u.multitap_analog, &why))
        fprintf(stderr, "kelvanite: %s was not edited (multitap_analog stays as it is there): %s\n",
                title.game_toml_path.c_str(), why.c_str());
    const std::string c1 = text(b.memcard_path[0], sizeof b.memcard_path[0]),
                      c2 = text(b.memcard_path[1], sizeof b.memcard_path[1]);
    // An empty card field keeps the card already in the snapshot.
    if (!c1.empty()) keep(u.has_card1, u.card1, path_from_utf8(c1));
    const std::string shader = text(b.shader_path, sizeof b.shader_path);
    // An empty shader is stored just when one was set before, which is how the player turns it
    // off.
    if (!shader.empty() || u.has_post_shader) keep(u.has_post_shader, u.post_shader, shader);
    if (!c2.empty()) keep(u.has_card2, u.card2, path_from_utf8(c2));
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    if (!title.languages.empty() && b.language_index >= 0 && size_t(b.language_index) < title.languages.size())
        keep(u.has_language, u.language, title.languages[size_t(b.language_index)]);
}

// Moves the snapshot into the session about to play, together with the video and fast-forward
// globals, and writes the BIOS and disc cache files. It relies on the read-back having already
// settled the snapshot.
void launcher_session_take(const UserSettings& u, LauncherSession& s)
{
    const char* argv0 = g_lnch_argv0.c_str();
    g_video_renderer = s.renderer = u.renderer;
    s.render_thread = u.render_thread;
    s.present_thread = u.present_thread;
    s.frame_generation = u.frame_generation;
    g_video_vsync = s.vsync = u.vsync;
    s.fullscreen = u.fullscreen;
    s.frame_interpolation = u.frame_interpolation;
    s.frame_interpolation_fps = u.frame_interpolation_fps;
    s.aspect_num = u.aspect_ratio_width;
    s.aspect_den = u.aspect_ratio_height;
    UserSettings copy = u;
    for (int i = 0; i < 4; ++i) s.hotkey_pad[i] = *hotkey_flag(copy, i) ? *hotkey_field(copy, i) : kHotkeyDefaults[i];
    // A NaN or infinite speed becomes 4.0 before it reaches the session and the global.
    s.fast_forward_speed = isfinite(u.fast_forward_speed) ? u.fast_forward_speed : 4.0;
    g_fast_forward_preference = s.fast_forward_speed;
    s.fast_forward_toggle = u.fast_forward_toggle;
    g_fast_forward_toggle_mode = s.fast_forward_toggle ? 1 : 0;
    s.fast_boot = u.fast_boot;
    s.bios_hle = u.bios_hle;
    // Both start off for the session whatever the snapshot holds.
    s.auto_skip_fmv = false;
    s.turbo_loads = false;
    s.netplay_from_lobby = false;

    if (!u.has_bios_path || u.bios_path.empty()) {
        write_cached_path(argv0, "bios.cfg", fs::path());
        // bios_path stays empty to show that no BIOS was chosen, while bios_argument still names
        // the image to use.
        s.bios_path.clear();
        s.bios_argument = "bios/openbios.bin";
    } else {
        write_cached_path(argv0, "bios.cfg", u.bios_path);
        s.bios_path = s.bios_argument = path_utf8(u.bios_path);
    }
    // Without a disc, neither the session's path nor the cache is touched. Otherwise both get the
    // same normalised path.
    if (u.has_disc_path && !u.disc_path.empty()) {
        const fs::path disc = normalize_disc_path_for_launch(u.disc_path);
        s.disc_path = path_utf8(disc);
        write_cached_path(argv0, "disc.cfg", disc);
    }
    s.enable1 = u.enable1;
    s.enable2 = u.enable2;
    if (u.has_card1) s.card1 = path_utf8(anchor_on_exe_dir(argv0, u.card1));
    if (u.has_card2) s.card2 = path_utf8(anchor_on_exe_dir(argv0, u.card2));
    if (u.has_post_shader) s.post_shader = u.post_shader;
    if (u.has_language) s.language = u.language;
    // The session's own arrays are passed, so ports without a flag keep their present values.
    launcher_take_players(u, s.port_device, s.port_mode, s.port_deadzone, s.deadzone);
    s.window_width = u.window_width;
}

// Each value has its own flag, and a clear flag leaves the caller's value as it was. The arrays
// must hold two entries, one for each port.
void launcher_take_players(const UserSettings& u, std::string device[2], int32_t mode[2], int32_t deadzone[2],
                           int32_t& global_deadzone)
{
    for (int p = 0; p < 2; ++p) {
        if (u.has_port_device[p]) device[p] = u.port_device[p];
        if (u.has_port_mode[p]) mode[p] = u.port_mode[p];
        if (u.has_port_deadzone[p]) deadzone[p] = u.port_deadzone[p];
    }
    if (u.has_deadzone) global_deadzone = u.deadzone;
}

// settings.toml writer: the flagged values in a fixed order and spacing so
// the file stays stable under hand editing. The text is built in memory and
// replaces the file atomically, so a crash or a full disk never leaves a
// half-written file behind.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <system_error>

#include "config/runtime_config.h"
#include "config/user_settings.h"
#include "platform/psx_files.h"

namespace KelvaniteV4 {

namespace fs = std::filesystem;

namespace {

// Builds the text of settings.toml from the flagged settings and puts it in place of the old file.
// save_user_settings makes the folder, has settings_text lay out all sections in memory, and
// passes the result on in a single write. Strings go through basic_string, and paths first through
// relative_to_folder, so that files inside the settings folder are stored relative to it. What is
// written here must stay readable by load_user_settings, so key names, accepted words and number
// forms have to change on both sides together.
std::string basic_string(const std::string& text)
{
    std::string out = "\"";
    // Unsigned, because bytes of multi-byte UTF-8 characters are negative where char is signed and
    // would pass the c < 0x20 test below.
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04X", c);
                out += esc;
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

// Forward slashes need no escaping in the file and Windows accepts them as separators. The text is
// UTF-8, which is how the reader decodes a path.
std::string path_text(const fs::path& value, const fs::path& folder)
{
    const std::u8string u8 = relative_to_folder(value, folder).u8string();
    std::string s(u8.begin(), u8.end());
    for (char& c : s)
        if (c == '\\')
            c = '/';
    return basic_string(s);
}

// The stream's default form: at most six significant digits, no trailing zeros.
std::string number(double v)
{
    std::ostringstream o;
    // 1.0 comes out as 1 and 2.30 as 2.3. The first is an integer to TOML, so the reader converts
    // integers for the keys written this way.
    o << v;
    return o.str();
}

// A stream prints a bool as 1 or 0 by default, which TOML would read as an integer and the
// reader's flag would reject.
const char* b(bool v) { return v ? "true" : "false"; }

// Brings a speed that did not come through the reader into the range it accepts, or the line would
// be ignored on the next load. 0.5 becomes 1, 7.25 becomes 5, 2.26 becomes 2.3, and NaN or an
// infinity becomes 4.
double normalised_speed(double v)
{
    if (!std::isfinite(v))
        return 4.0;
    if (v < 1.0)
        return 1.0;
    return std::trunc(std::min(v, 5.0) * 10.0 + 0.5) / 10.0;
}

// A TOML key belongs to the last header above it, so each section's header has to be written
// before its keys and whenever at least one of them is. A new key therefore needs its flag in the
// header's condition as well as its own line.
std::string settings_text(const UserSettings& s, const fs::path& folder)
{
    std::ostringstream o;
    o << "# kelvanite user settings - written by the launcher. Safe to hand-edit.\n";
    o << "# Overrides the bundled game.toml; the command line overrides this file.\n\n";
    // Written even when no video setting is flagged; an empty table is valid and reads back as
    // nothing set.
    o << "[video]\n";
    if (s.has_renderer)
        o << "renderer          = \""
          << (s.renderer == 2 ? "vulkan" : s.renderer == 1 ? "opengl" : "software") << "\"\n";
    if (s.has_window_width)
        o << "window_width      = " << s.window_width << "\n";
    if (s.has_post_shader)
        o << "post_shader       = " << basic_string(s.post_shader) << "\n";
    if (s.has_fov_scale)
        o << "fov_scale         = " << number(s.fov_scale) << "\n";
    if (s.has_auto_skip_fmv)
        o << "auto_skip_fmv     = " << b(s.auto_skip_fmv) << "\n";
    if (s.has_fast_boot)
        o << "fast_boot         = " << b(s.fast_boot) << "\n";
    if (s.has_bios_hle)
        o << "bios_hle          = " << b(s.bios_hle) << "\n";
    if (s.has_fullscreen)
        o << "fullscreen        = " << s.fullscreen << "\n";
    if (s.has_low_latency_input)
        o << "low_latency_input = " << b(s.low_latency_input) << "\n";
    if (s.has_render_thread)
        o << "render_thread = " << b(s.render_thread) << "\n";
    if (s.has_present_thread)
        o << "present_thread = " << b(s.present_thread) << "\n";
    if (s.has_frame_generation)
        o << "frame_generation = " << b(s.frame_generation) << "\n";
    // The words are ones the reader maps back to the same codes: 0, -1, 2 and 1 in the order
    // tested. Any other positive code is written as "on".
    if (s.has_vsync)
        o << "vsync             = \""
          << (s.vsync == 0 ? "immediate" : s.vsync < 0 ? "adaptive" : s.vsync == 2 ? "vrr" : "on")
          << "\"\n";
    if (s.has_frame_interpolation)
        o << "frame_interpolation = " << b(s.frame_interpolation) << "\n";
    if (s.has_frame_interpolation_fps)
        o << "frame_interpolation_fps = " << s.frame_interpolation_fps << "\n";
    // Quoted, since the reader expects a string and 4:3 is no bare TOML value.
    if (s.has_aspect_ratio)
        o << "aspect_ratio      = \"" << s.aspect_ratio_width << ":" << s.aspect_ratio_height
          << "\"\n";
    if (s.has_adaptive_view)
        o << "adaptive_view     = " << b(s.adaptive_view) << "\n";

    // Lists the same six flags as the lines below. If one were left out and set alone, its key
    // would land in [video].
    if (s.has_rewind_pad || s.has_save_state_menu_pad || s.has_fast_forward_pad ||
        s.has_fast_forward_toggle_pad || s.has_fast_forward_speed || s.has_fast_forward_mode)
        o << "\n[hotkeys]\n";
    if (s.has_rewind_pad)
        o << "rewind_pad = " << s.rewind_pad << "\n";
    if (s.has_save_state_menu_pad)
        o << "save_state_menu_pad = " << s.save_state_menu_pad << "\n";
    if (s.has_fast_forward_speed)
        o << "fast_forward_speed = " << number(normalised_speed(s.fast_forward_speed)) << "\n";
    if (s.has_fast_forward_mode)
        o << "fast_forward_mode = \"" << (s.fast_forward_toggle ? "toggle" : "hold") << "\"\n";
    if (s.has_fast_forward_pad)
        o << "fast_forward_pad = " << s.fast_forward_pad << "\n";
    if (s.has_fast_forward_toggle_pad)
        o << "fast_forward_toggle_pad = " << s.fast_forward_toggle_pad << "\n";

    if (s.has_skip_launcher)
        o << "\n[launcher]\nskip_launcher = " << b(s.skip_launcher) << "\n";

    // An empty name is left out even when flagged, because the reader ignores empty text; with
    // both empty the header is dropped too.
    const bool name = s.has_player_name && !s.player_name.empty();
    const bool lobby = s.has_lobby_url && !s.lobby_url.empty();
    if (name || lobby)
        o << "\n[netplay]\n";
    if (name)
        o << "player_name = " << basic_string(s.player_name) << "\n";
    if (lobby)
        o << "lobby_url = " << basic_string(s.lobby_url) << "\n";

    if (s.has_bios_path)
        o << "\n[bios]\npath = " << path_text(s.bios_path, folder) << "\n";
    if (s.has_disc_path || s.has_disc_selected)
        o << "\n[disc]\n";
    if (s.has_disc_path)
        o << "path = " << path_text(s.disc_path, folder) << "\n";
    if (s.has_disc_selected)
        o << "selected = " << s.disc_selected << "\n";

    if (s.has_memcard_dir || s.has_card1 || s.has_card2 || s.has_enable1 || s.has_enable2)
        o << "\n[memcard]\n";
    if (s.has_memcard_dir)
        o << "dir     = " << path_text(s.memcard_dir, folder) << "\n";
    if (s.has_card1)
        o << "card1   = " << path_text(s.card1, folder) << "\n";
    if (s.has_card2)
        o << "card2   = " << path_text(s.card2, folder) << "\n";
    if (s.has_enable1)
        o << "enable1 = " << b(s.enable1) << "\n";
    if (s.has_enable2)
        o << "enable2 = " << b(s.enable2) << "\n";

    bool controller = s.has_deadzone || s.has_multitap || s.has_multitap_analog ||
                      s.has_jogcon_force_feedback;
    // One flag of one player is enough to need the header.
    for (int i = 0; i < 5; i++)
        controller |= s.has_port_device[i] || s.has_port_mode[i] || s.has_port_deadzone[i];
    if (controller)
        o << "\n[controller]\n";
    for (int i = 0; i < 5; i++) {
        if (s.has_port_device[i])
            o << kDevKeys[i] << " = " << basic_string(s.port_device[i]) << "\n";
        // The reader fills this from either pN_mode or the boolean pN_analog; it is always saved
        // under the mode key.
        if (s.has_port_mode[i])
            o << kModeKeys[i] << "   = \"" << pad_mode_to_string(s.port_mode[i]) << "\"\n";
        if (s.has_port_deadzone[i])
            o << kDzKeys[i] << " = " << s.port_deadzone[i] << "\n";
    }
    if (s.has_multitap)
        o << "multitap  = " << b(s.multitap) << "\n";
    if (s.has_multitap_analog)
        o << "multitap_analog = " << b(s.multitap_analog) << "\n";
    if (s.has_jogcon_force_feedback)
        o << "jogcon_force_feedback = " << b(s.jogcon_force_feedback) << "\n";
    // Only a shared dead zone that is set is written: the line fills every
    // player without one of their own when it is read back.
    if (s.has_deadzone)
        o << "deadzone  = " << (s.has_port_deadzone[0] ? s.port_deadzone[0] : s.deadzone) << "\n";

    if (s.has_language)
        o << "\n[localization]\nlanguage = " << basic_string(s.language) << "\n";
    if (s.has_tamboro_mode || s.has_extra_early || s.has_extra_late)
        o << "\n[tamboro_timing]\n";
    if (s.has_tamboro_mode)
        o << "mode = " << basic_string(s.tamboro_mode) << "\n";
    if (s.has_extra_early)
        o << "extra_early = " << s.extra_early << "\n";
    if (s.has_extra_late)
        o << "extra_late = " << s.extra_late << "\n";
    return o.str();
}

} // namespace

// Both paths are made canonical first, so that links and ".." parts do not hide that one lies
// inside the other. With the folder /games/k, /games/k/cards/a.mcd gives cards/a.mcd, while
// /games/other/a.mcd gives ../other/a.mcd and is returned as it came. Each fallback returns the
// caller's own path, not the canonical one.
fs::path relative_to_folder(const fs::path& p, const fs::path& folder)
{
    if (p.empty())
        return {};
    // A path that is already relative is kept, since making it canonical would resolve it against
    // the working directory and not against `folder`.
    if (folder.empty() || !p.is_absolute())
        return p;
    std::error_code ec;
    // The weak form also accepts a path whose last parts do not exist yet, such as a memory card
    // still to be created.
    const fs::path cp = fs::weakly_canonical(p, ec);
    if (ec)
        return p;
    const fs::path cf = fs::weakly_canonical(folder, ec);
    if (ec)
        return p;
    const fs::path rel = cp.lexically_relative(cf);
    // The empty test must come first, as begin() of an empty path must not be dereferenced. Empty
    // means no relative form exists, for example across two Windows drives. Only a whole first
    // part of ".." counts as outside; a folder named "..saves" does not.
    if (rel.empty() || rel.has_root_name() || *rel.begin() == "..")
        return p;
    return rel;
}

bool save_user_settings(const fs::path& path, const UserSettings& settings)
{
    const fs::path folder = path.parent_path();
    // A bare file name has an empty parent, so there is no folder to create.
    if (!folder.empty()) {
        std::error_code ec;
        // The error is not looked at here; the result of the save comes from the write below
        // alone.
        fs::create_directories(folder, ec);
    }
    return psx::atomic_write_file(path, settings_text(settings, folder));
}

} // namespace KelvaniteV4

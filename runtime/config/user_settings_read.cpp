// settings.toml reader. Every key is read in its own guard: a wrong type or
// a value outside its accepted set leaves that setting unflagged and the
// rest of the file is still read.
#include <cmath>
#include <system_error>

#include "config/config_toml.h"
#include "config/user_settings.h"

namespace KelvaniteV4 {

namespace fs = std::filesystem;

// Turns settings.toml into a UserSettings. load_user_settings reads the bytes, checks them as
// UTF-8 and parses them into one tree, then wraps each section in a Table and hands it to the code
// that knows its keys. Every section fills the same UserSettings, where a value counts only once
// its has_ flag is set, so that flag is raised after any conversion that can throw. The key names
// have external linkage because the writer builds its controller lines from them too.
const char* const kDevKeys[5] = {"p1_device", "p2_device", "p3_device", "p4_device", "p5_device"};
const char* const kAnalogKeys[5] = {"p1_analog", "p2_analog", "p3_analog", "p4_analog",
                                    "p5_analog"};
const char* const kModeKeys[5] = {"p1_mode", "p2_mode", "p3_mode", "p4_mode", "p5_mode"};
const char* const kDzKeys[5] = {"p1_deadzone", "p2_deadzone", "p3_deadzone", "p4_deadzone",
                                "p5_deadzone"};

namespace {

// One table of the file; each accessor swallows every fault of its key.
class Table {
public:
    explicit Table(const toml::value& t) : t_(t) {}

    // Runs `read` on the value when the key is present. The conversions inside `read` throw on a
    // wrong type, which ends here and skips the rest of that callback only; whatever it assigned
    // before the throw stays.
    template <typename F>
    void key(const char* name, F read) const
    {
        try {
            if (const toml::value* v = toml_opt(t_, name))
                read(*v);
        } catch (const std::exception&) {
        }
    }
    void flag(const char* name, bool& has, bool& out) const
    {
        key(name, [&](const toml::value& v) {
            // The conversion comes first: when it throws, neither the value nor the flag has
            // changed.
            out = v.as_boolean();
            has = true;
        });
    }
    void ranged(const char* name, int64_t lo, int64_t hi, bool& has, int32_t& out) const
    {
        key(name, [&](const toml::value& v) {
            const int64_t n = v.as_integer();
            // Compared as 64 bits before narrowing: 4294967936 would wrap to 640 as an int32_t and
            // pass for a valid window width.
            if (n >= lo && n <= hi) {
                out = int32_t(n);
                has = true;
            }
        });
    }
    void text(const char* name, bool& has, std::string& out) const
    {
        key(name, [&](const toml::value& v) {
            const std::string& s = v.as_string().str;
            // An empty string counts as not set, so the default stays; the writer omits empty
            // netplay names to match.
            if (!s.empty()) {
                out = s;
                has = true;
            }
        });
    }
    void path(const char* name, bool& has, fs::path& out) const
    {
        key(name, [&](const toml::value& v) {
            const std::string& s = v.as_string().str;
            if (!s.empty()) {
                // The char8_t string makes the path constructor take the bytes as UTF-8; a plain
                // std::string would be read in the platform's narrow encoding, which on Windows
                // can garble names outside ASCII.
                out = fs::path(std::u8string(s.begin(), s.end()));
                has = true;
            }
        });
    }

private:
    // Only a reference, so the parsed tree must outlive the Table. Here each Table is a temporary
    // for one call while `root` lives on in load_user_settings.
    const toml::value& t_;
};

// 21 buttons at one bit each give at most 2^21 - 1 = 2097151, and adding 1000 gives 2098151.
constexpr int64_t kMaxShortcut = 2098151; // 1000 + a chord of 21 buttons

void read_video(const Table& t, UserSettings& s)
{
    t.key("renderer", [&](const toml::value& v) {
        const std::string& r = v.as_string().str;
        // Names match exactly, case included; anything else becomes -1 and leaves the renderer
        // unflagged.
        const int code = r == "software" ? 0 : r == "opengl" ? 1 : r == "vulkan" ? 2 : -1;
        if (code >= 0) {
            s.renderer = code;
            s.has_renderer = true;
        }
    });
    t.ranged("window_width", 640, 7680, s.has_window_width, s.window_width);
    t.text("post_shader", s.has_post_shader, s.post_shader);
    t.key("fov_scale", [&](const toml::value& v) {
        // `fov_scale = 1` is an integer in TOML and as_floating would throw on it. The writer
        // itself prints 1.0 as 1, so both forms must be accepted.
        s.fov_scale = v.is_integer() ? double(v.as_integer()) : v.as_floating();
        s.has_fov_scale = true;
    });
    t.flag("auto_skip_fmv", s.has_auto_skip_fmv, s.auto_skip_fmv);
    t.flag("turbo_loads", s.has_turbo_loads, s.turbo_loads);
    t.flag("fast_boot", s.has_fast_boot, s.fast_boot);
    t.flag("bios_hle", s.has_bios_hle, s.bios_hle);
    t.key("fullscreen", [&](const toml::value& v) {
        // Takes a number or a boolean, with true as 1 and false as 0. Unlike the ranged keys, a
        // number outside 0 to 2 is not dropped: 3 becomes 0 and is still flagged.
        const int32_t n = v.is_integer() ? int32_t(v.as_integer()) : (v.as_boolean() ? 1 : 0);
        s.fullscreen = (n < 0 || n > 2) ? 0 : n;
        s.has_fullscreen = true;
    });
    t.flag("low_latency_input", s.has_low_latency_input, s.low_latency_input);
    t.flag("render_thread", s.has_render_thread, s.render_thread);
    t.flag("present_thread", s.has_present_thread, s.present_thread);
    t.flag("frame_generation", s.has_frame_generation, s.frame_generation);
    t.key("vsync", [&](const toml::value& v) {
        const std::string& m = v.as_string().str;
        int code;
        // Two spellings each for on and off lead to one code; the writer puts out "on" and
        // "immediate", so a file using the others changes wording on the next save but keeps its
        // meaning.
        if (m == "on" || m == "vsync")
            code = 1;
        else if (m == "off" || m == "immediate")
            code = 0;
        else if (m == "adaptive")
            code = -1;
        else if (m == "vrr")
            code = 2;
        else
            return;
        s.vsync = code;
        s.has_vsync = true;
    });
    t.flag("frame_interpolation", s.has_frame_interpolation, s.frame_interpolation);
    t.key("frame_interpolation_fps", [&](const toml::value& v) {
        s.frame_interpolation_fps = int32_t(v.as_integer());
        // Accepts 0 or at least 90. With 60 the field holds 60 but the flag is false, so the flag
        // must be tested before the value is used.
        s.has_frame_interpolation_fps =
            s.frame_interpolation_fps == 0 || s.frame_interpolation_fps >= 90;
    });
    t.key("aspect_ratio", [&](const toml::value& v) {
        if (parse_aspect_ratio(v.as_string().str, s.aspect_ratio_width, s.aspect_ratio_height))
            s.has_aspect_ratio = true;
    });
    t.flag("adaptive_view", s.has_adaptive_view, s.adaptive_view);
}

void read_hotkeys(const Table& t, UserSettings& s)
{
    t.ranged("rewind_pad", 0, kMaxShortcut, s.has_rewind_pad, s.rewind_pad);
    t.ranged("save_state_menu_pad", 0, kMaxShortcut, s.has_save_state_menu_pad,
             s.save_state_menu_pad);
    t.key("fast_forward_speed", [&](const toml::value& v) {
        const double x = v.is_integer() ? double(v.as_integer()) : v.as_floating();
        // TOML allows inf and nan as floats, hence the finite test; speeds outside 1 to 5 are
        // dropped here, while the writer clamps them.
        if (std::isfinite(x) && x >= 1.0 && x <= 5.0) {
            // Rounds to one decimal: 2.26 gives 22.6 + 0.5 = 23.1, cut to 23, so 2.3.
            s.fast_forward_speed = std::trunc(x * 10.0 + 0.5) / 10.0;
            s.has_fast_forward_speed = true;
        }
    });
    t.key("fast_forward_mode", [&](const toml::value& v) {
        const std::string& m = v.as_string().str;
        if (m == "hold" || m == "toggle") {
            s.fast_forward_toggle = m == "toggle";
            s.has_fast_forward_mode = true;
        }
    });
    t.ranged("fast_forward_pad", 0, kMaxShortcut, s.has_fast_forward_pad, s.fast_forward_pad);
    t.ranged("fast_forward_toggle_pad", 0, kMaxShortcut, s.has_fast_forward_toggle_pad,
             s.fast_forward_toggle_pad);
}

void read_controller(const Table& t, UserSettings& s)
{
    for (int i = 0; i < 5; i++) {
        t.text(kDevKeys[i], s.has_port_device[i], s.port_device[i]);
        // The boolean analog key and the mode key below fill the same field. The mode key is read
        // second so that it wins when a file has both; the writer puts out only the mode key, so
        // an analog key turns into a mode on the next save.
        t.key(kAnalogKeys[i], [&](const toml::value& v) {
            s.port_mode[i] = v.as_boolean() ? 1 : 2;
            s.has_port_mode[i] = true;
        });
        t.key(kModeKeys[i], [&](const toml::value& v) {
            s.port_mode[i] = pad_mode_from_settings_string(v.as_string().str, 1);
            s.has_port_mode[i] = true;
        });
        t.ranged(kDzKeys[i], 0, 32767, s.has_port_deadzone[i], s.port_deadzone[i]);
    }
    t.flag("multitap", s.has_multitap, s.multitap);
    t.flag("multitap_analog", s.has_multitap_analog, s.multitap_analog);
    t.flag("jogcon_force_feedback", s.has_jogcon_force_feedback, s.jogcon_force_feedback);
    t.ranged("deadzone", 0, 32767, s.has_deadzone, s.deadzone);
    // Must follow the loop, which settles who has a dead zone of their own. With deadzone = 5000
    // and p2_deadzone = 8000, player 2 keeps 8000 and the other four get 5000. They are flagged as
    // well, so a later save writes a line for each player.
    if (s.has_deadzone)
        for (int i = 0; i < 5; i++)
            if (!s.has_port_deadzone[i]) {
                s.port_deadzone[i] = s.deadzone;
                s.has_port_deadzone[i] = true;
            }
}

} // namespace

UserSettings load_user_settings(const fs::path& path)
{
    UserSettings s;
    if (path.empty())
        return s;
    std::error_code ec;
    // The error_code overload reports a failure through `ec` instead of throwing; a failed lookup
    // and a missing file both end in the defaults.
    const fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st))
        return s;

    // Only a broken file is reported (and moved aside by the caller); a
    // file that cannot be opened keeps its contents.
    UserSettings failed;
    failed.parse_failed = true;
    std::string text;
    // A directory under this name is treated like an unreadable file, not a broken one.
    if (fs::is_directory(st) || !read_toml_bytes(path, text))
        return s;
    // Has to come before the parse. A file saved as Latin-1 fails here: an é is the single byte
    // 0xE9, which as UTF-8 needs two continuation bytes, and a closing quote (0x22) after it is
    // none.
    if (!utf8_fault(text).empty())
        return failed;
    toml::value root;
    try {
        root = parse_toml_text(text, path);
    } catch (const toml::syntax_error&) {
        return failed;
    } catch (const std::exception&) {
        return s;
    }

    // A second guard around a whole section: a fault in finding or reading one leaves the others
    // to be read.
    const auto table = [&](const char* name, auto read) {
        try {
            if (const toml::value* t = toml_opt(root, name))
                read(Table(*t));
        } catch (const std::exception&) {
        }
    };
    table("video", [&](const Table& t) { read_video(t, s); });
    table("hotkeys", [&](const Table& t) { read_hotkeys(t, s); });
    table("launcher",
          [&](const Table& t) { t.flag("skip_launcher", s.has_skip_launcher, s.skip_launcher); });
    table("netplay", [&](const Table& t) {
        t.text("player_name", s.has_player_name, s.player_name);
        t.text("lobby_url", s.has_lobby_url, s.lobby_url);
    });
    table("bios", [&](const Table& t) { t.path("path", s.has_bios_path, s.bios_path); });
    table("disc", [&](const Table& t) {
        t.path("path", s.has_disc_path, s.disc_path);
        t.key("selected", [&](const toml::value& v) {
            const int32_t n = int32_t(v.as_integer());
            // Numbers below 1 are raised to 1 and still flagged, so 0 selects disc 1.
            s.disc_selected = n < 1 ? 1 : n;
            s.has_disc_selected = true;
        });
    });
    table("memcard", [&](const Table& t) {
        t.path("dir", s.has_memcard_dir, s.memcard_dir);
        t.path("card1", s.has_card1, s.card1);
        t.path("card2", s.has_card2, s.card2);
        t.flag("enable1", s.has_enable1, s.enable1);
        t.flag("enable2", s.has_enable2, s.enable2);
    });
    table("localization", [&](const Table& t) { t.text("language", s.has_language, s.language); });
    table("tamboro_timing", [&](const Table& t) {
        t.key("mode", [&](const toml::value& v) {
            // Stored in lower case: "Easy" is accepted and kept as "easy". An unlisted mode leaves
            // the default unflagged.
            const std::string m = lower_ascii(v.as_string().str);
            for (const char* ok : {"stock", "off", "medium", "permissive", "easy", "custom"})
                if (m == ok) {
                    s.tamboro_mode = m;
                    s.has_tamboro_mode = true;
                }
        });
        t.ranged("extra_early", 0, 60, s.has_extra_early, s.extra_early);
        t.ranged("extra_late", 0, 60, s.has_extra_late, s.extra_late);
    });
    table("controller", [&](const Table& t) { read_controller(t, s); });
    return s;
}

} // namespace KelvaniteV4

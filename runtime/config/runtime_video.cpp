// The [video] table of game.toml into the picture members of the runtime
// record, the internal-resolution presets and the aspect-ratio parser shared
// with settings.toml.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include <fmt/format.h>

#include "config/config_toml.h"
#include "config/host_paths.h"

// Positive entries are line counts, with 1 standing for native. The negative ones are markers, not
// sizes: -1 for the display and -2 for auto, so users of `lines` must test for them before doing
// arithmetic. Keys must stay in lower case, because resolution_value lowers the text before
// comparing.
const std::array<PsxIrPreset, 9> k_psx_ir_presets = {{
    {"native", "Native", 1},
    {"720p", "720p", 720},
    {"1080p", "1080p", 1080},
    {"1440p", "1440p", 1440},
    {"4k", "4K", 2160},
    {"5k", "5K", 2880},
    {"8k", "8K", 4320},
    {"display", "Match display", -1},
    {"auto", "Auto", -2},
}};

namespace KelvaniteV4 {

namespace {

[[noreturn]] void fail(const std::string& msg) { throw std::runtime_error(msg); }

// Whole-text base-10 int as the standard string-to-int conversion reads it.
bool parse_int_part(const std::string& s, int& out)
{
    if (s.empty())
        return false;
    // strtol reports overflow only through errno and never clears it, so a stale ERANGE from an
    // earlier call would reject a good number.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    // The int32 bounds matter where long has 64 bits: 3000000000 fits there without ERANGE but not
    // in an int.
    if (end == s.c_str() || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return false;
    // Everything must be consumed, so "9x" and "9 " fail. Leading white space and a sign are still
    // accepted, as strtol skips or reads them.
    if (size_t(end - s.c_str()) != s.size())
        return false;
    out = int(v);
    return true;
}

// A line count, a preset key (any case), or for `allow_auto` also "auto".
bool resolution_value(const toml::value& v, bool allow_auto, int32_t& out)
{
    if (v.is_integer()) {
        const int64_t n = v.as_integer();
        // A plain number starts at 2, so the native value 1 can be reached only through the
        // "native" key.
        if (n < 2 || n > 8640)
            return false;
        out = int32_t(n);
        return true;
    }
    if (!v.is_string())
        return false;
    const std::string text = lower_ascii(toml_str(v));
    if (text.empty())
        return false;
    for (const PsxIrPreset& p : k_psx_ir_presets) {
        if (text == p.key) {
            // "auto" is a known key, but where it is not allowed it fails here instead of falling
            // through to the digit loop.
            if (p.lines == -2 && !allow_auto)
                return false;
            out = p.lines;
            return true;
        }
    }
    // Digits in quotes work like an integer, so "1080" gives 1080. The cap is tested after each
    // digit, which stops a very long number before it can overflow.
    int64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
        if (n > 8640)
            return false;
    }
    if (n < 2)
        return false;
    out = int32_t(n);
    return true;
}

// Integer or float; another TOML type is the library's cast error.
double int_or_float(const toml::value& v)
{
    if (v.is_integer())
        return double(v.as_integer());
    return v.cast<toml::value_t::floating>();
}

// Pairs a spelling with the code stored for it. The codes need not follow the list order, and two
// spellings may share a code.
struct Choice {
    const char* text;
    int32_t code;
};

// Takes the array by reference so that N is deduced from the table. The match is exact, so
// "Vulkan" fails where a resolution key in any case would pass. `out` is written only on a match.
template <size_t N>
bool pick(const std::string& text, const Choice (&choices)[N], int32_t& out)
{
    for (const Choice& c : choices)
        if (text == c.text) {
            out = c.code;
            return true;
        }
    return false;
}

} // namespace

// Writes width and height only when the whole text is accepted, so a caller's earlier ratio
// survives a failure. A second colon, as in "16:9:1", fails because "9:1" is not one whole number.
bool parse_aspect_ratio(const std::string& text, int& width, int& height)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size())
        return false;
    int w = 0, h = 0;
    if (!parse_int_part(text.substr(0, colon), w) || !parse_int_part(text.substr(colon + 1), h))
        return false;
    if (w < 1 || w > 99 || h < 1 || h > 99)
        return false;
    // Compares by cross-multiplying, so no rounding occurs and the limits themselves pass. 16:9
    // gives 48 against 36 and 288 against 144, so it is accepted; 5:4 gives 15 < 16 and is too
    // narrow; 36:10 gives 320 < 324 and is too wide. The 1..99 bounds keep the products small.
    if (w * 3 < h * 4 || h * 32 < w * 9)
        return false;
    width = w;
    height = h;
    return true;
}

// A missing key leaves its member as it was, so values already in rc serve as the defaults. A bad
// value throws at once, and keys read before it are already stored, so rc is then only partly
// updated.
void read_runtime_video_table(const toml::value& t, const std::filesystem::path& root,
                              RuntimeConfig& rc)
{
    const auto opt = [&](const char* key) { return toml_opt(t, key); };
    const auto flag = [&](const char* key, bool& out) {
        if (const toml::value* v = opt(key))
            out = toml_bool(*v);
    };
    // The bounds are inclusive and tested on the 64-bit value before it is narrowed. fmt::runtime
    // is needed because the message is a parameter, not a compile-time format string.
    const auto ranged = [&](const char* key, int64_t lo, int64_t hi, const char* message,
                            int32_t& out) {
        if (const toml::value* v = opt(key)) {
            const int64_t n = toml_int(*v);
            if (n < lo || n > hi)
                fail(fmt::format(fmt::runtime(message), n));
            out = int32_t(n);
        }
    };
    // 0, or a line count within 240..8640.
    const auto lines_cap = [&](const char* key, const char* message, int32_t& out) {
        if (const toml::value* v = opt(key)) {
            const int64_t n = toml_int(*v);
            if (n != 0 && (n < 240 || n > 8640))
                fail(fmt::format(fmt::runtime(message), n));
            out = int32_t(n);
        }
    };
    // `choices` is a generic parameter so that arrays of different lengths keep their size for
    // pick().
    const auto choice = [&](const char* key, const auto& choices, const char* message,
                            int32_t& out) {
        if (const toml::value* v = opt(key)) {
            const std::string& s = toml_str(*v);
            if (!pick(s, choices, out))
                fail(fmt::format(fmt::runtime(message), s));
        }
    };

    ranged("supersampling", 1, 32, "[video] supersampling out of range (1..32): {}",
           rc.supersampling);
    ranged("depth24_trailing_margin", 0, 64,
           "[video] depth24_trailing_margin out of range (0..64): {}", rc.depth24_trailing_margin);
    if (const toml::value* v = opt("internal_resolution"))
        if (!resolution_value(*v, true, rc.internal_resolution))
            fail("[video] internal_resolution must be native, 720p, 1080p, 1440p, 4k, 5k, 8k, "
                 "display, auto, or a number of lines");
    flag("dynamic_resolution", rc.dynamic_resolution);
    // Shares the parser with internal_resolution but passes false, so "auto" is refused here while
    // "display" is still accepted as -1.
    if (const toml::value* v = opt("dynamic_resolution_min"))
        if (!resolution_value(*v, false, rc.dynamic_resolution_min))
            fail("[video] dynamic_resolution_min must be native, 720p, 1080p, 1440p, 4k, 5k, 8k, "
                 "display, or a number of lines");
    ranged("resolution_reference_lines", 120, 1024,
           "[video] resolution_reference_lines out of range (120..1024): {}",
           rc.resolution_reference_lines);
    lines_cap("match_display_max_lines",
              "[video] match_display_max_lines must be 0 (no cap) or 240..8640: {}",
              rc.match_display_max_lines);
    lines_cap("supersample_disable_at_lines",
              "[video] supersample_disable_at_lines must be 0 or 240..8640: {}",
              rc.supersample_disable_at_lines);
    ranged("window_width", 640, 7680, "[video] window_width out of range (640..7680): {}",
           rc.window_width);
    flag("antialiasing", rc.antialiasing);
    static const Choice aa[] = {{"off", 0}, {"fxaa", 1}, {"fxaa_hq", 2}};
    choice("antialiasing_mode", aa,
           "[video] antialiasing_mode must be \"off\", \"fxaa\" or \"fxaa_hq\": {}",
           rc.antialiasing_mode);
    if (const toml::value* v = opt("bloom")) {
        const double b = int_or_float(*v);
        // Written as a negated range so that NaN, for which both comparisons are false, is
        // rejected too.
        if (!(b >= 0.0 && b <= 2.0))
            fail(fmt::format("[video] bloom out of range (0.0..2.0): {}", b));
        rc.bloom = float(b);
    }
    if (const toml::value* v = opt("post_shader"))
        if (!toml_str(*v).empty())
            rc.post_shader = host_resolve(root, toml_str(*v));
    if (const toml::value* v = opt("supersample")) {
        const double f = int_or_float(*v);
        if (!(f >= 1.0 && f <= 4.0))
            fail(fmt::format("[video] supersample out of range (1.0..4.0): {}", f));
        // Stored in thousandths, rounded to the nearest: 1.5 becomes 1500, and 1.3337 becomes
        // 1334.
        rc.supersample = int32_t(f * 1000.0 + 0.5);
    }
    // "xbr" is 3 and there is no entry for 2, so the code must not be taken as a position in this
    // list.
    static const Choice tex[] = {{"nearest", 0}, {"bilinear", 1}, {"xbr", 3}};
    choice("texture_filtering", tex,
           "[video] texture_filtering must be \"nearest\", \"bilinear\" or \"xbr\": {}",
           rc.texture_filtering);
    static const Choice fmv[] = {{"nearest", 0}, {"bilinear", 1}, {"sharp", 2}, {"bicubic", 3}};
    choice("fmv_filter", fmv,
           "[video] fmv_filter must be \"nearest\", \"bilinear\", \"sharp\" or \"bicubic\": {}",
           rc.fmv_filter);
    static const Choice renderer[] = {{"software", 0}, {"opengl", 1}, {"vulkan", 2}};
    choice("renderer", renderer,
           "[video] renderer must be \"software\", \"opengl\" or \"vulkan\": {}", rc.renderer);
    flag("offer_vulkan", rc.offer_vulkan);
    flag("geometry_correction", rc.geometry_correction);
    flag("perspective_texturing", rc.perspective_texturing);
    flag("pgxp_cpu_mode", rc.pgxp_cpu_mode);
    // The has_ member records that the game set a value, which the number alone cannot show when
    // it equals the default.
    if (opt("pgxp_tolerance")) {
        rc.pgxp_tolerance = toml_number(t, "pgxp_tolerance");
        rc.has_pgxp_tolerance = true;
    }
    if (const toml::value* v = opt("pgxp_position_fallback")) {
        rc.pgxp_position_fallback = toml_bool(*v);
        rc.has_pgxp_position_fallback = true;
    }
    flag("pgxp_preserve_projection", rc.pgxp_preserve_projection);
    flag("fmv_chroma_smoothing", rc.fmv_chroma_smoothing);
    static const Choice lod[] = {{"off", 0}, {"mipmap", 1}};
    choice("texture_lod", lod, "[video] texture_lod must be \"off\" or \"mipmap\": {}",
           rc.texture_lod);
    if (const toml::value* v = opt("anisotropic_filtering")) {
        const int32_t n = int32_t(toml_int(*v));
        if (n < 1 || n > 16)
            fail(fmt::format("[video] anisotropic_filtering must be 1..16: {}", n));
        rc.anisotropic_filtering = n;
    }
    flag("accurate_blending", rc.accurate_blending);
    // "scaled" is a second spelling for code 1, so it cannot be told apart from "on" after
    // reading.
    static const Choice dither[] = {{"off", 0}, {"on", 1}, {"scaled", 1}, {"fine", 2}};
    choice("dithering", dither, "[video] dithering must be \"on\", \"fine\" or \"off\": {}",
           rc.dithering);
    flag("pgxp_depth_buffer", rc.pgxp_depth_buffer);
    flag("pgxp_color_correction", rc.pgxp_color_correction);
    if (opt("pgxp_depth_threshold"))
        rc.pgxp_depth_threshold = toml_number(t, "pgxp_depth_threshold");
    if (const toml::value* v = opt("pgxp_seam")) {
        static const Choice seam[] = {{"off", 0}, {"fine", 1}, {"wide", 2}};
        if (!pick(toml_str(*v), seam, rc.pgxp_seam))
            fail("[video] pgxp_seam must be \"off\", \"fine\" or \"wide\"");
    }
    flag("pgxp_mod_only", rc.pgxp_mod_only);
    static const Choice crt[] = {{"raw", 0}, {"crt", 1}, {"composite", 2}, {"trinitron", 3}};
    choice("crt_filter", crt,
           "[video] crt_filter must be \"raw\"|\"crt\"|\"composite\"|\"trinitron\": {}",
           rc.crt_filter);
    flag("scanlines", rc.scanlines);
    if (opt("scanline_strength")) {
        const double s = toml_number(t, "scanline_strength");
        // Out-of-range strengths are clamped instead of refused, so 1.7 becomes 1.0. NaN needs its
        // own test because std::clamp would return it unchanged.
        rc.scanline_strength = std::isnan(s) ? 0.0 : std::clamp(s, 0.0, 1.0);
    }
    flag("auto_skip_fmv", rc.auto_skip_fmv);
    flag("offer_skip_fmv", rc.offer_skip_fmv);
    // The three keys share one path through pointers to their members. They have no range check,
    // unlike most numbers in this table.
    for (const auto& [key, member] :
         {std::pair{"fmv_skip_total_table", &rc.fmv_skip_total_table},
          std::pair{"fmv_skip_movie_id", &rc.fmv_skip_movie_id},
          std::pair{"fmv_skip_end_total", &rc.fmv_skip_end_total}})
        if (const toml::value* v = opt(key))
            *member = int32_t(toml_int(*v));
    flag("fmv_skip_no_xa", rc.fmv_skip_no_xa);
    if (const toml::value* v = opt("fmv_skip_no_xa_hold")) {
        const int32_t n = int32_t(toml_int(*v));
        // Both ends are allowed; 3600 vblanks last about a minute at 60 Hz.
        if (n < 4 || n > 3600)
            fail("[video] fmv_skip_no_xa_hold must be between 4 and 3600 vblanks");
        rc.fmv_skip_no_xa_hold = n;
    }
    flag("low_latency_input", rc.low_latency_input);
    flag("texture_window_batching", rc.texture_window_batching);
    flag("render_thread", rc.render_thread);
    flag("offer_render_pipeline", rc.offer_render_pipeline);
    flag("present_thread", rc.present_thread);
    flag("frame_generation", rc.frame_generation);
    static const Choice fg[] = {{"redraw", 0}, {"reprojection", 1}};
    choice("frame_generation_method", fg,
           "[video] frame_generation_method must be \"redraw\"|\"reprojection\": {}",
           rc.frame_generation_method);
    // Six spellings share four codes: "vsync" equals "on" and "immediate" equals "off". "adaptive"
    // is negative, so a test for non-zero covers it as well.
    static const Choice vsync[] = {
        {"on", 1}, {"vsync", 1}, {"off", 0}, {"immediate", 0}, {"adaptive", -1}, {"vrr", 2}};
    choice("vsync", vsync,
           "[video] vsync must be \"on\"|\"off\"|\"immediate\"|\"adaptive\"|\"vrr\": {}", rc.vsync);
    flag("frame_interpolation", rc.frame_interpolation);
    if (const toml::value* v = opt("frame_interpolation_fps")) {
        const int32_t fps = int32_t(toml_int(*v));
        // 0 is let through ahead of the lower limit because it selects the display's rate. 60 is
        // refused and 120 accepted.
        if (fps != 0 && fps < 90)
            fail("[video] frame_interpolation_fps must be 0 (display) or >= 90");
        rc.frame_interpolation_fps = fps;
    }
    flag("offer_frame_interpolation", rc.offer_frame_interpolation);
    if (const toml::value* v = opt("aspect_ratio")) {
        const std::string& s = toml_str(*v);
        // The parser gets the members directly, which is fine because it does not touch them on
        // failure.
        if (!parse_aspect_ratio(s, rc.aspect_ratio_width, rc.aspect_ratio_height))
            fail(fmt::format("[video] aspect_ratio must be \"W:H\", no narrower than 4:3 and no "
                             "wider than 32:9 (e.g. \"4:3\", \"16:9\"): {}",
                             s));
    }
}

} // namespace KelvaniteV4

// Reads `[video] fov_scale` for the projection scale (see
// gte_projection_scale.h).
#include "devices/gte_projection_scale.h"

#include <math.h>
#include <stdio.h>

#include <functional>
#include <sstream>
#include <stdexcept>

#include <toml.hpp>

namespace {

// A missing table or key quietly gives 1.0; a wrong type or range throws, which read_guarded
// reports.
double fov_scale_of(const toml::value& root) {
    if (!root.contains("video")) return 1.0;
    const toml::value& video = root.at("video");
    if (!video.as_table().count("fov_scale")) return 1.0;
    const toml::value& v = video.at("fov_scale");
    double x;
    if (v.is_floating()) x = v.as_floating();
    else if (v.is_integer()) x = (double)v.as_integer();
    else throw std::runtime_error("must be a number");
    // TOML floats may be inf or nan, which also end here; 8 passes, while 0 and 8.5 throw.
    if (!(isfinite(x) && x > 0.0 && x <= 8.0)) throw std::runtime_error("must be > 0 and <= 8");
    return x;
}

// The parse comes in as a callable so that it runs inside the try: syntax errors and bad values
// share one fallback.
double read_guarded(const std::function<toml::value()>& parse) {
    const char* why = nullptr;
    std::string text;
    try {
        return fov_scale_of(parse());
    } catch (const std::exception& e) {
        // Copied because the text behind what() may die with the exception when the handler ends,
        // and why is printed after that.
        text = e.what();
        why = text.c_str();
    } catch (...) {
        why = "unknown error";
    }
    fprintf(stderr, "kelvanite: [video] fov_scale ignored (%s); using 1.0 (faithful)\n", why);
    return 1.0;
}

}  // namespace

double psx_projection_scale_load_config(const std::filesystem::path& path) {
    return read_guarded([&] {
        // A u8string does not convert to std::string, so its UTF-8 bytes are copied across.
        const std::u8string u8 = path.u8string();
        return toml::parse(std::string(u8.begin(), u8.end()));
    });
}

double psx_projection_scale_from_text(std::string_view text, const std::string& name) {
    return read_guarded([&] {
        std::istringstream in{std::string(text)};
        return toml::parse(in, name);
    });
}

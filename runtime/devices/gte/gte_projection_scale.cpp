// Reads `[video] fov_scale` for the projection scale (see
// gte_projection_scale.h).
#include "devices/gte/gte_projection_scale.h"

#include <math.h>
#include <stdio.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <toml.hpp>

#include "config/config_toml.h"
#include "config/host_paths.h"

namespace {

// Looks up video.fov_scale in a parsed document: a missing table or key gives 1.0, a wrong type or
// range throws. Both public functions wrap their parsing in a lambda and hand it to read_guarded,
// where every exception ends as one message and the value 1.0. Code added inside those lambdas may
// therefore throw freely.
double fov_scale_of(const toml::value& root) {
    if (!root.contains("video")) return 1.0;
    const toml::value& video = root.at("video");
    if (!video.as_table().count("fov_scale")) return 1.0;
    const toml::value& v = video.at("fov_scale");
    double x;
    if (v.is_floating()) x = v.as_floating();
    else if (v.is_integer()) x = (double)v.as_integer();
    else throw std::runtime_error("must be a number");
    // NaN and infinity fail isfinite; 8.0 itself is accepted, 0 is not.
    if (!(isfinite(x) && x > 0.0 && x <= 8.0)) throw std::runtime_error("must be > 0 and <= 8");
    return x;
}

toml::value parse_text(std::string_view text, const std::string& name) {
    // the parser reads past the end of text that is not UTF-8
    if (!KelvaniteV4::utf8_fault(text).empty()) throw std::runtime_error(name + " is not valid UTF-8 text");
    std::istringstream in{std::string(text)};
    return toml::parse(in, name);
}

// The parse runs inside the try block, so errors from opening, reading, parsing and range checking
// share one exit.
double read_guarded(const std::function<toml::value()>& parse) {
    const char* why = nullptr;
    std::string text;
    try {
        return fov_scale_of(parse());
    } catch (const std::exception& e) {
        // Copied because the exception object is gone once the handler ends, while the message is
        // printed after it.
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
        const std::string name = KelvaniteV4::path_utf8(path);
        std::error_code ec;
        // Checked first because some systems open a folder as a stream and fail only on reading.
        // With ec, a failed query does not throw and the open below decides.
        if (std::filesystem::is_directory(path, ec)) throw std::runtime_error(name + " is a folder, not a file");
        std::ifstream in(path, std::ios::binary);
        if (!in) return toml::parse(name); // the library's own open error
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) throw std::runtime_error("cannot read " + name);
        return parse_text(text, name);
    });
}

double psx_projection_scale_from_text(std::string_view text, const std::string& name) {
    return read_guarded([&] { return parse_text(text, name); });
}

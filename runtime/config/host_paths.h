// Host path rules shared by the configuration readers: what counts as an
// absolute configured path, how a configured path is anchored on the project
// root, and how a BIOS ROM path that names no file is matched to a ROM image
// of the same model lying beside it.
#pragma once
#include <filesystem>
#include <string>
#include <system_error>

namespace KelvaniteV4 {

// The network form (two separators, then a non-separator, more than two
// characters in all), or a path the platform calls absolute.
bool host_path_is_absolute(const std::filesystem::path& path);

// `path` unchanged (error cleared) when absolute by the rule above; else its
// absolute form against the current folder, with a failure reported in
// `error` (and an empty result).
std::filesystem::path host_absolute(const std::filesystem::path& path, std::error_code& error);

// `path` itself when absolute, else `base` / `path`, made absolute against the
// current folder when still relative. Reads no file; a file-system failure
// while making the path absolute is thrown.
std::filesystem::path host_resolve(const std::filesystem::path& base,
                                   const std::filesystem::path& path);

// The stem's text after its last '-' (the whole stem without one), ASCII
// upper-cased; empty for a path without a stem.
std::string bios_model_token(const std::filesystem::path& path);

// `path` when it names an existing non-folder entry (or is empty); else the
// first .bin/.rom file of the same model token in its folder and then in that
// folder's "bios" subfolder; else `path` unchanged. Never throws.
std::filesystem::path resolve_bios_rom(const std::filesystem::path& path);

// A host path as UTF-8 text, for messages.
std::string path_utf8(const std::filesystem::path& path);

// A path from UTF-8 text (command line, configuration, remembered choices).
std::filesystem::path path_from_utf8(const std::string& text);

} // namespace KelvaniteV4

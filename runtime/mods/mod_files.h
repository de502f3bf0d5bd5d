// File and digest helpers of the mod package store: whole-file reads with a
// size limit, the safe package-relative name rule, SHA-256 as text, and the
// test that a path stays inside a folder once links are resolved.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace KelvaniteV4 {

// Files above this many bytes are refused.
constexpr uint64_t kModReadFileLimit = 268435456;

// The whole file. Messages: "cannot open <path>", "archive is too large",
// "cannot read <path>".
bool read_file(const std::filesystem::path& path, std::vector<uint8_t>& bytes, std::string* error);
// 1..512 bytes, no leading separator or drive, and no "..", "." or empty
// component left after lexical normalisation ("/" and "\" both separate).
bool safe_archive_name(std::string_view name);
// SHA-256 as 64 lower-case hexadecimal digits.
std::string fingerprint_text(std::string_view bytes);
std::string fingerprint_text(const std::vector<uint8_t>& bytes);
// Exactly 64 digits 0-9a-f.
bool lower_sha256_text(std::string_view text);
// True when `path` exists and, with every link resolved, lies inside the
// resolved `folder` (not the folder itself).
bool resolves_inside(const std::filesystem::path& path, const std::filesystem::path& folder);

} // namespace KelvaniteV4

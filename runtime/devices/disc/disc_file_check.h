// Why a path cannot serve as a disc image's data file, in one sentence that
// names the file: missing, a directory, not a regular file, unreadable (with
// the system's reason) or empty.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

namespace KelvaniteV4 {

// The last component of `path` between double quotes, for messages.
std::string disc_quoted_name(const std::filesystem::path& path);

// Empty when `path` is a regular, readable file of at least one byte; else
// the reason. `size` (may be null) receives the file's size when it has one.
std::string disc_file_problem(const std::filesystem::path& path, uint64_t* size = nullptr);

} // namespace KelvaniteV4

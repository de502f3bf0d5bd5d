// Whole-file reads for the launcher's small stores (INI files, binding
// files, save files, patches). Writes go through psx::atomic_write_file.
#pragma once
#include <filesystem>
#include <string>

namespace launcher {

// The file's bytes in `out`; false (and `out` empty) when it cannot be
// opened or read, or is not a regular file.
bool read_file(const std::filesystem::path& path, std::string& out);

}  // namespace launcher

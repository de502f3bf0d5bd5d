// File replacement that is never seen half-written: the data goes to a
// temporary beside the target, is flushed to disk, and is renamed over it.
#pragma once
#include <cstddef>
#include <filesystem>
#include <string>

namespace psx {

// Writes `size` bytes to `target` atomically. On failure returns false,
// leaves any existing target untouched, removes the temporary and, when
// `error` is given, stores one sentence saying what failed.
bool atomic_write_file(const std::filesystem::path& target, const void* data, size_t size,
                       std::string* error = nullptr);

inline bool atomic_write_file(const std::filesystem::path& target, const std::string& text,
                              std::string* error = nullptr)
{
    return atomic_write_file(target, text.data(), text.size(), error);
}

} // namespace psx

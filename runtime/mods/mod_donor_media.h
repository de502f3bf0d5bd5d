// Loads verified media (a donor file from the player's own copy of another
// game) into memory in its canonical byte form, and succeeds only when the
// bytes match the declared size and SHA-256: "psx-disc" as its data track
// of 2048-byte sectors, "n64-rom" brought to big-endian order, "file" as is.
// No shared state; any thread.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "mods/mod_resolution.h"

namespace KelvaniteV4 {

constexpr uint64_t kModMediaSizeLimit = 536870912;
constexpr uint64_t kModN64RomSizeLimit = 67108864;

// `bytes` is emptied at entry and set only on success; `error` (when not
// null) is cleared at entry and holds the reason on failure.
bool load_mod_media(const std::filesystem::path& path, const std::string& format, uint64_t size,
                    const std::string& sha256, ModMediaBytes& bytes, std::string* error);

} // namespace KelvaniteV4

// Names in CRC-named texture packs: "<texture crc>-<clut crc>.png" or
// "<texture crc>-index.png" (any palette), and the Hashes.ini rows that
// attach a text to such a key. A key is texture crc << 32 | clut crc.
#pragma once
#include <stdint.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

namespace hd_texture {

constexpr uint32_t kIndexedClut = 0xFFFFFFFFu;

inline uint64_t entry_key(uint32_t hash, uint32_t clut) { return (uint64_t)hash << 32 | clut; }

// "<1-8 hex>-<1-8 hex>" or "<1-8 hex>-index" (any letter case).
bool parse_key_text(std::string_view text, uint32_t& hash, uint32_t& clut);

// A file name whose extension is .png in any case and whose stem is a key.
bool parse_png_filename(const std::filesystem::path& path, uint32_t& hash, uint32_t& clut);

// Rows "key = text" of the file into map (a later row of a key replaces the
// earlier one); unreadable files and unusable lines add nothing.
void parse_hashes_ini(const std::filesystem::path& path, std::unordered_map<uint64_t, std::string>& map);

} // namespace hd_texture

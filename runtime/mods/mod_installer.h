// The ZIP side of the archive installer: the central directory of an
// archive held in memory, the checked content of one entry, and the
// extraction of every entry into a fresh folder (also used for the code
// generator host's toolchain packs).
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace KelvaniteV4 {

struct ZipEntry {
    std::string name;   // backslashes made "/"; a directory keeps its "/"
    std::string target; // the name in normal form, without a final "/"
    uint16_t method = 0;
    uint32_t crc = 0;
    uint32_t compressed = 0;
    uint32_t size = 0;
    uint32_t local_offset = 0;
    uint32_t unix_mode = 0; // st_mode bits of an archive made on Unix, else 0
    bool directory = false;
};

// What a listing accepts.
struct ZipLimits {
    uint64_t expanded = 268435456; // bytes of all entries together
    uint32_t entries = 4096;
};

// Every entry in directory order, each name safe, the total within the
// limits; an empty archive is refused with empty_error.
bool read_zip_listing(const std::vector<uint8_t>& zip, std::vector<ZipEntry>& entries, const ZipLimits& limits,
                      const char* empty_error, std::string* error);

// Every entry in directory order, each name safe, the total within the
// limit, and a root manifest.toml among them.
bool read_zip_directory(const std::vector<uint8_t>& zip, std::vector<ZipEntry>& entries, std::string* error);
// Stored or inflated content, its size and CRC-32 checked.
bool read_zip_entry(const std::vector<uint8_t>& zip, const ZipEntry& entry, std::vector<uint8_t>& content,
                    std::string* error);
// Writes every entry below the existing folder dest (nothing planted there
// may redirect a write; a repeated name overwrites). Files keep the
// owner's execute bit of an archive made on Unix; link entries are refused.
bool extract_zip_entries(const std::vector<uint8_t>& zip, const std::vector<ZipEntry>& entries,
                         const std::filesystem::path& dest, std::string* error);

} // namespace KelvaniteV4

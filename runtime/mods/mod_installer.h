// The ZIP side of the archive installer: the central directory of an
// archive held in memory, and the checked content of one entry.
#pragma once
#include <cstdint>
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
    bool directory = false;
};

// Every entry in directory order, each name safe, the total within the
// limit, and a root manifest.toml among them.
bool read_zip_directory(const std::vector<uint8_t>& zip, std::vector<ZipEntry>& entries, std::string* error);
// Stored or inflated content, its size and CRC-32 checked.
bool read_zip_entry(const std::vector<uint8_t>& zip, const ZipEntry& entry, std::vector<uint8_t>& content,
                    std::string* error);

} // namespace KelvaniteV4

// The retail BIOS images this program knows by size and CRC-32 (the rows a
// BIOS module may be built for), and a test's extra row.
#pragma once
#include <cstddef>
#include <cstdint>

struct PsxKnownBiosImage {
    const char* stem;
    const char* id;
    uint32_t crc32;
    uint32_t size;
};

// The retail images this program knows, in table order.
extern const PsxKnownBiosImage psx_known_bios_images[];
extern const size_t psx_known_bios_image_count;

// Every BIOS image is this long.
constexpr uint32_t kBiosImageBytes = 524288;

// The known image with this CRC-32 and size (the table's rows in order,
// then the extra row), or null.
const PsxKnownBiosImage* psx_known_bios_image(uint32_t crc32, uint32_t size);

// One more known image after the table (null removes it): how a test hands
// over an image of its own with a profile for it.
void psx_known_bios_set_extra(const PsxKnownBiosImage* row);

// The known retail BIOS images.
#include "codegen/bios_known_images.h"

// Identifies a BIOS image by CRC-32 and size, looking through a fixed table and then one optional
// extra row.
const PsxKnownBiosImage psx_known_bios_images[] = {
    {"SCPH1001", "SCPH-1001", 0x37157331u, kBiosImageBytes},
    {"SCPH5500", "SCPH-5500", 0xFF3EEB8Cu, kBiosImageBytes},
    {"SCPH5501", "SCPH-5501", 0x8D8CB7E4u, kBiosImageBytes},
    {"SCPH5552", "SCPH-5552", 0xD786F0B9u, kBiosImageBytes},
};
const size_t psx_known_bios_image_count = sizeof psx_known_bios_images / sizeof psx_known_bios_images[0];

namespace {
const PsxKnownBiosImage* s_extra = nullptr;
}

const PsxKnownBiosImage* psx_known_bios_image(uint32_t crc32, uint32_t size)
{
    // The table goes first, so an extra row with the same CRC-32 and size cannot replace a
    // built-in one.
    for (size_t i = 0; i < psx_known_bios_image_count; i++)
        if (psx_known_bios_images[i].crc32 == crc32 && psx_known_bios_images[i].size == size)
            return &psx_known_bios_images[i];
    if (s_extra && s_extra->crc32 == crc32 && s_extra->size == size)
        return s_extra;
    return nullptr;
}

void psx_known_bios_set_extra(const PsxKnownBiosImage* row)
{
    // Only the pointer is kept; the row must outlive its use here.
    s_extra = row;
}

// Card images in memory: the formatted layout, the header test and the
// directory reading shared by loading and the launcher's summary.
#include "devices/cards/memcard_image.h"

#include <cstring>

namespace {

constexpr uint32_t kFrame = kMemcardSectorBytes;
constexpr uint32_t kBlockBytes = 8192;
constexpr uint32_t kBlocks = 15;

// XOR of the first 127 bytes; the last byte of the frame holds the result and is not part of it.
uint8_t check_byte(const uint8_t* frame)
{
    uint8_t c = 0;
    for (uint32_t i = 0; i < kFrame - 1; ++i) c ^= frame[i];
    return c;
}

// Must come after the frame's other bytes are set, or the check byte no longer matches. The header
// gives 0x4D ^ 0x43 = 0x0E.
void seal(uint8_t* frame) { frame[kFrame - 1] = check_byte(frame); }

}  // namespace

void memcard_format(uint8_t* image)
{
    std::memset(image, 0, kBlockBytes);
    uint8_t* f = image;
    f[0] = 'M';
    f[1] = 'C';
    seal(f);
    for (uint32_t n = 1; n <= kBlocks; ++n) { // free directory entries
        f = image + n * kFrame;
        f[0] = 0xA0;
        f[8] = f[9] = 0xFF;
        seal(f);
    }
    for (uint32_t n = 16; n <= 35; ++n) { // unused broken-sector list
        f = image + n * kFrame;
        std::memset(f, 0xFF, 4);
        f[8] = f[9] = 0xFF;
        seal(f);
    }
    // Frame 63 is the last one of the first block and repeats the header, so the copy has to
    // follow seal.
    std::memcpy(image + 63 * kFrame, image, kFrame);
    std::memset(image + kBlockBytes, 0xFF, kMemcardBytes - kBlockBytes);
}

MemcardFileShape memcard_file_shape(size_t size, uint32_t* ext_len)
{
    if (size < kMemcardBytes) return MemcardFileShape::short_file;
    // The subtraction cannot wrap, because smaller sizes have already returned.
    if (size - kMemcardBytes > kMemcardExtensionMax) return MemcardFileShape::extension_long;
    if (ext_len) *ext_len = (uint32_t)(size - kMemcardBytes);
    return MemcardFileShape::card;
}

bool memcard_image_formatted(const uint8_t* image)
{
    return image[0] == 'M' && image[1] == 'C' && image[kFrame - 1] == check_byte(image);
}

// The caller must pass a zeroed summary: used_blocks is counted up, and an invalid file leaves the
// block fields untouched. The size must match exactly and is tested first, so bytes is not read
// for a short file. The check byte is not tested.
void memcard_summarise_bytes(const uint8_t* bytes, size_t size, MemcardSummary* out)
{
    out->total_blocks = kBlocks;
    out->valid = size == kMemcardBytes && bytes[0] == 'M' && bytes[1] == 'C';
    if (!out->valid) return;
    for (uint32_t n = 1; n <= kBlocks; ++n) {
        // Only the high four bits decide: 0x51 is used, while the 0xA0 written by memcard_format
        // is free.
        const bool used = (bytes[n * kFrame] >> 4) == 0x5;
        out->used[n - 1] = used;
        if (used) ++out->used_blocks;
    }
}

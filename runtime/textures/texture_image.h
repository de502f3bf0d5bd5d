// Replacement images in memory: PNG, JPEG or still WebP. The probe reads
// only the header to learn format and size and refuse what will not be
// decoded; the decoder gives RGBA8 pixels. Both apply the same fixed limits
// before any pixel is decoded and describe every refusal in one line.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

enum : uint32_t { TEXTURE_IMAGE_PNG = 0, TEXTURE_IMAGE_JPEG = 1, TEXTURE_IMAGE_WEBP = 2 };

struct TextureImageProbe {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = 0;
};

struct DecodedTextureImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba; // R, G, B, A per pixel, rows packed, top first
};

// RGBA of width x height x 4 may not pass max_rgba_bytes (capped at 64 MiB).
bool texture_image_probe(const uint8_t* data, size_t size, uint64_t max_rgba_bytes, TextureImageProbe& probe,
                         std::string& error);
bool texture_image_decode(const uint8_t* data, size_t size, uint64_t max_rgba_bytes, DecodedTextureImage& image,
                          std::string& error);

namespace texture_image_detail {

// The WebP side, left out where the build has no libwebp: the header's
// size (refusing animation) and the pixels into a buffer of w x h x 4.
bool webp_header(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height, std::string& error);
bool webp_pixels(const uint8_t* data, size_t size, uint32_t width, uint32_t height, uint8_t* rgba);

} // namespace texture_image_detail

// WebP through libwebp: the feature query for the header, RGBA decoding
// into the caller's buffer.
#include <webp/decode.h>

#include "textures/texture_image.h"

namespace texture_image_detail {

bool webp_header(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height, std::string& error)
{
    WebPBitstreamFeatures features;
    // Reads the bitstream's features without decoding pixels; data cut off within the header fails
    // here as well.
    if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK) {
        error = "malformed WebP texture image header";
        return false;
    }
    if (features.has_animation) {
        error = "animated WebP texture images are unsupported";
        return false;
    }
    // A value that is not positive becomes 0, which recognise then refuses, instead of a huge
    // unsigned number.
    width = features.width > 0 ? (uint32_t)features.width : 0;
    height = features.height > 0 ? (uint32_t)features.height : 0;
    return true;
}

bool webp_pixels(const uint8_t* data, size_t size, uint32_t width, uint32_t height, uint8_t* rgba)
{
    // Rows are packed; at the 8192-pixel limit a stride is 32768 bytes, well within the int
    // libwebp takes.
    const size_t stride = (size_t)width * 4;
    return WebPDecodeRGBAInto(data, size, rgba, stride * height, (int)stride) != nullptr;
}

} // namespace texture_image_detail

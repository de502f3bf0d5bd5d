// Builds without libwebp (the Windows cross build) refuse WebP images.
#include "textures/texture_image.h"

namespace texture_image_detail {

bool webp_header(const uint8_t*, size_t, uint32_t&, uint32_t&, std::string& error)
{
    error = "WebP texture images are not supported by this build";
    return false;
}

bool webp_pixels(const uint8_t*, size_t, uint32_t, uint32_t, uint8_t*) { return false; }

} // namespace texture_image_detail

// Recognising, checking and decoding replacement images; PNG and JPEG go
// through stb_image, WebP through texture_image_webp.cpp.
#include "textures/texture_image.h"

#include <limits.h>
#include <string.h>

#include <new>

#include <stb_image.h>

namespace {

// Caps the encoded input and the decoded RGBA alike. 4096 x 4096 x 4 and 8192 x 2048 x 4 reach it
// exactly; 8192 x 8192 would need 256 MiB, so the side limit alone does not suffice.
constexpr uint64_t kMaxBytes = 64ull << 20;
constexpr uint32_t kMaxSide = 8192;

// What the header says; false with error set when it is refused.
bool recognise(const uint8_t* data, size_t size, uint64_t max_rgba_bytes, TextureImageProbe& probe,
               std::string& error)
{
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (!data || size == 0) {
        error = "texture image is empty";
        return false;
    }
    // Besides bounding the work, this keeps size within an int, which the stb_image calls take.
    if (size > kMaxBytes) {
        error = "texture image exceeds 64 MiB encoded limit";
        return false;
    }
    uint32_t format, w = 0, h = 0;
    // The type comes from the leading bytes alone, never from a file name: the full 8-byte PNG
    // signature, or the FF D8 that starts a JPEG.
    if ((size >= 8 && memcmp(data, kPng, 8) == 0) || (size >= 2 && data[0] == 0xFF && data[1] == 0xD8)) {
        format = data[0] == 0x89 ? TEXTURE_IMAGE_PNG : TEXTURE_IMAGE_JPEG;
        int iw, ih, channels;
        if (!stbi_info_from_memory(data, (int)size, &iw, &ih, &channels) || iw < 0 || ih < 0) {
            error = format == TEXTURE_IMAGE_PNG ? "malformed PNG texture image header"
                                                : "malformed JPEG texture image header";
            return false;
        }
        w = (uint32_t)iw;
        h = (uint32_t)ih;
    } else if (size >= 12 && memcmp(data, "RIFF", 4) == 0 && memcmp(data + 8, "WEBP", 4) == 0) {
        // RIFF carries its length in bytes 4 to 7, which is why the WEBP tag is compared at offset
        // 8.
        format = TEXTURE_IMAGE_WEBP;
        if (!texture_image_detail::webp_header(data, size, w, h, error))
            return false;
    } else {
        error = "texture image must be PNG, JPEG, or WebP";
        return false;
    }
    // A side of 0 is refused here too, with the same message.
    if (w < 1 || w > kMaxSide || h < 1 || h > kMaxSide) {
        error = "texture image dimensions exceed 8192 pixels per side";
        return false;
    }
    const uint64_t budget = max_rgba_bytes < kMaxBytes ? max_rgba_bytes : kMaxBytes;
    // Widened to 64 bits before multiplying. With max_rgba_bytes at 1000000, 500 x 500 needs
    // exactly that and passes, 501 x 500 does not.
    if ((uint64_t)w * h * 4 > budget) {
        error = "texture image exceeds decoded RGBA budget (maximum 64 MiB)";
        return false;
    }
    // Filled only after every check, so a refused image leaves the caller's probe at its defaults.
    probe.width = w;
    probe.height = h;
    probe.format = format;
    return true;
}

} // namespace

bool texture_image_probe(const uint8_t* data, size_t size, uint64_t max_rgba_bytes, TextureImageProbe& probe,
                         std::string& error)
{
    probe = TextureImageProbe{};
    error.clear();
    return recognise(data, size, max_rgba_bytes, probe, error);
}

bool texture_image_decode(const uint8_t* data, size_t size, uint64_t max_rgba_bytes, DecodedTextureImage& image,
                          std::string& error)
{
    image = DecodedTextureImage{};
    error.clear();
    TextureImageProbe probe;
    // The probe's own checks run first, so no pixel memory is requested for an image the limits
    // refuse.
    if (!recognise(data, size, max_rgba_bytes, probe, error))
        return false;
    try {
        std::vector<uint8_t> rgba;
        if (probe.format == TEXTURE_IMAGE_WEBP) {
            // Sized from the header; webp_pixels derives the same length from the width and height
            // it is given.
            rgba.assign((size_t)probe.width * probe.height * 4, 0);
            if (!texture_image_detail::webp_pixels(data, size, probe.width, probe.height, rgba.data())) {
                error = "malformed WebP texture image payload";
                return false;
            }
        } else {
            int w, h, channels;
            // The final 4 asks for RGBA whatever the file stores; channels receives the file's own
            // count and is not used.
            stbi_uc* pixels = stbi_load_from_memory(data, (int)size, &w, &h, &channels, 4);
            if (!pixels) {
                error = "malformed PNG/JPEG texture image payload";
                return false;
            }
            // Releases stb_image's buffer on every way out, including a bad_alloc thrown by the
            // copy below.
            struct Free {
                stbi_uc* p;
                ~Free() { stbi_image_free(p); }
            } owner{pixels};
            // The caller's budget was checked against the header's size, so pixels of another size
            // are not accepted.
            if ((uint32_t)w != probe.width || (uint32_t)h != probe.height) {
                error = "texture dimensions changed during decode";
                return false;
            }
            rgba.assign(pixels, pixels + (size_t)w * h * 4);
        }
        image.width = probe.width;
        image.height = probe.height;
        // The result is handed over only when complete; the earlier returns leave image empty.
        image.rgba = std::move(rgba);
        return true;
    } catch (const std::bad_alloc&) {
        image = DecodedTextureImage{};
        error = "texture image allocation failed";
        return false;
    }
}

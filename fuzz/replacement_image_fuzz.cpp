// Replacement images as outside input: probe and decode agree on every
// buffer, a decoded image has exactly width x height x 4 bytes within the
// budget, and a refusal always says why and leaves the image empty.
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "textures/texture_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr uint64_t kBudget = 4u << 20; // keeps each run small
    TextureImageProbe probe;
    std::string probe_error;
    const bool probed = texture_image_probe(data, size, kBudget, probe, probe_error);
    if (probed != probe_error.empty())
        abort();
    DecodedTextureImage image;
    std::string error;
    const bool decoded = texture_image_decode(data, size, kBudget, image, error);
    if (decoded != error.empty())
        abort();
    if (!decoded) {
        if (!image.rgba.empty() || image.width || image.height)
            abort();
        // a header refusal is the same in both
        if (!probed && error != probe_error)
            abort();
        return 0;
    }
    if (!probed || image.width != probe.width || image.height != probe.height)
        abort();
    if (image.rgba.size() != (size_t)image.width * image.height * 4 || image.rgba.size() > kBudget)
        abort();
    return 0;
}

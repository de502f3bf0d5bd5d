// Replacement file names of CRC-named packs as outside input: any bytes
// either refuse or give a key whose canonical name parses back to it, and
// a name that parses stays a key text once its extension is cut off.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "textures/hd_texture_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    uint32_t hash = 0, clut = 0, h2 = 0, c2 = 0;
    if (hd_texture::parse_key_text(text, hash, clut)) {
        if (text.size() < 3 || text.size() > 17)
            abort();
        if (!hd_texture::parse_png_filename(std::filesystem::path("d") / (text + ".png"), h2, c2) || h2 != hash ||
            c2 != clut)
            abort();
    }
    if (text.find('\0') != std::string::npos || !hd_texture::parse_png_filename(std::filesystem::path(text), hash, clut))
        return 0;
    char canonical[32];
    if (clut == hd_texture::kIndexedClut)
        snprintf(canonical, sizeof canonical, "%X-index.PNG", (unsigned)hash);
    else
        snprintf(canonical, sizeof canonical, "%08x-%x.png", (unsigned)hash, (unsigned)clut);
    if (!hd_texture::parse_png_filename(canonical, h2, c2) || h2 != hash || c2 != clut)
        abort();
    return 0;
}

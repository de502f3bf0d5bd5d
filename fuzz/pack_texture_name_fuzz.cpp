// Texture file names as outside input: any bytes either refuse or give a
// valid key whose canonical name parses back to the same key and name.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "textures/duck_texture_name.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string name(reinterpret_cast<const char*>(data), size); // stops at the first NUL as a C name
    DuckTextureKey key;
    if (!duck_texture_parse_name(name.c_str(), &key))
        return 0;
    if (!duck_texture::valid_key(key))
        abort();
    const std::string stem = duck_texture::stem(key);
    if (stem.empty() || stem.size() > 191)
        abort();
    DuckTextureKey again;
    if (!duck_texture_parse_name(stem.c_str(), &again) || duck_texture::stem(again) != stem)
        abort();
    if (again.texture_hash != key.texture_hash || again.palette_hash != key.palette_hash || again.x != key.x ||
        again.y != key.y || again.width != key.width || again.height != key.height)
        abort();
    return 0;
}

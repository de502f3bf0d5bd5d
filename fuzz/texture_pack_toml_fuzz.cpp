// texture-pack.toml: any bytes are either refused with a message or give
// the game_ids strings, each of which normalises to letters and digits.
#include <ctype.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "textures/hd_texture_install.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> ids;
    std::string error;
    if (!hd_texture_pack_toml_game_ids(text, "texture-pack.toml", ids, error)) {
        if (error.empty() || !ids.empty()) abort();
        return 0;
    }
    for (const std::string& id : ids)
        for (char c : hd_texture_normalized_game_id(id.c_str()))
            if (!isalnum(static_cast<unsigned char>(c)) || islower(static_cast<unsigned char>(c))) abort();
    return 0;
}

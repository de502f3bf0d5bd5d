// Screenshot paths from clients: an accepted path is short, relative, free
// of ".." and names a file; a refused one always says why.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <string>

#include "host/present/present_shot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    char err[256] = "";
    if (present_shot_path_allowed(text.c_str(), err, sizeof err)) {
        const std::filesystem::path p(text);
        if (text.empty() || text.size() >= PRESENT_SHOT_PATH_MAX || p.has_root_path() || !p.has_filename()) abort();
        for (const auto& part : p)
            if (part == "..") abort();
    } else if (!err[0]) {
        abort();
    }
    return 0;
}

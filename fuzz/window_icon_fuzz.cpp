// Window icon files: any bytes either decode to a whole RGBA image of at
// least 1 x 1 or are refused.
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "host/video/window_icon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> rgba;
    int w = -1, h = -1;
    if (window_icon_decode(data, size, rgba, w, h)) {
        if (w < 1 || h < 1 || rgba.size() != (size_t)w * (size_t)h * 4u) abort();
    } else if (!rgba.empty()) {
        abort();
    }
    return 0;
}

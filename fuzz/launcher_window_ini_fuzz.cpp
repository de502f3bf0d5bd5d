// launcher-window.ini as outside input: whatever the text, the size read is
// the default 1100 x 880 or both sides lie in 200..16384.
#include <stdint.h>
#include <stdlib.h>

#include "launcher/launcher_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int32_t w = -1, h = -1;
    launcher_window_file_parse(reinterpret_cast<const char*>(data), size, &w, &h);
    const bool fallback = w == 1100 && h == 880;
    const bool in_range = w >= 200 && w <= 16384 && h >= 200 && h <= 16384;
    if (!fallback && !in_range) abort();
    return 0;
}

// A picture file as outside input, through the texture path's header check
// and decode: any pixels returned have the size the header gave, within the
// limits, and are released once.
#include <stdint.h>
#include <stdlib.h>

#include "launcher/launcher_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int32_t hw = 0, hh = 0;
    const int header = launcher_image_header(data, size, &hw, &hh);
    if (header && (hw <= 0 || hh <= 0)) abort();
    int32_t w = 0, h = 0;
    // a small largest side keeps one run's memory low
    uint8_t* px = launcher_image_decode_checked(data, size, 1024, &w, &h);
    if (px) {
        if (!header || w != hw || h != hh || w > 1024 || h > 1024) abort();
        volatile uint8_t last = px[(size_t)w * h * 4 - 1];
        (void)last;
        launcher_image_colorkey(px, w, h, 24);
        launcher_image_free(px);
    }
    return 0;
}

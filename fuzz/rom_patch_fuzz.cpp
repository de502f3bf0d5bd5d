// ROM patches as outside input: the first byte is the source's length, the
// next bytes the source, the rest the patch (IPS, IPS32, BPS or anything).
// A patch that applies must keep the image's promises: IPS never shortens
// the source and leaves unpatched bytes alone only where no record fell,
// BPS gives exactly the target its footer names.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/crc32.h"
#include "launcher/ips_patch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const size_t source_size = data[0] < size - 1 ? data[0] : size - 1;
    const uint8_t* source = data + 1;
    const uint8_t* patch = source + source_size;
    const size_t patch_size = size - 1 - source_size;
    uint8_t* out = nullptr;
    size_t out_size = 0;
    const int ok = rom_patch_apply(source, source_size, patch, patch_size, &out, &out_size);
    if (!ok) {
        if (out || out_size) abort();
        return 0;
    }
    if (!out) abort();
    const int format = ips_detect_format(patch, patch_size);
    if (format == ROM_PATCH_BPS) {
        const uint8_t* f = patch + patch_size - 8;
        const uint32_t want = uint32_t(f[0]) | uint32_t(f[1]) << 8 | uint32_t(f[2]) << 16 | uint32_t(f[3]) << 24;
        if (crc32_compute(out, out_size) != want) abort();
    } else if (format == ROM_PATCH_IPS || format == ROM_PATCH_IPS32) {
        if (out_size < source_size) abort();
    } else {
        abort();  // an unknown magic must never apply
    }
    free(out);
    return 0;
}

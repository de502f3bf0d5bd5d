// Slot thumbnails: any bytes in a slot's thumbnail file are read without
// harm; they are taken only when they hold the whole 128 x 96 picture under
// its header, and then pixel for pixel as the file has them.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <string>
#include <vector>

#include "fuzz_scratch.h"
#include "state/savestate.h"

namespace {

uint32_t le32(const uint8_t* p) { return p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

constexpr int kW = SAVESTATE_THUMB_W, kH = SAVESTATE_THUMB_H;
constexpr size_t kBytes = 12 + size_t(kW) * kH * 4;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzScratch scratch("thumb_fuzz");
    static bool configured = false;
    if (!configured) {
        savestate_configure(scratch.dir.string().c_str(), 0x1234u, 0x80010000u, "openbios", 0);
        configured = true;
    }
    // the first byte's low bit asks for the file to be filled up to a whole
    // picture by repeating the bytes after its header, so short inputs
    // reach the pixel loop
    if (size < 1) return 0;
    std::vector<uint8_t> file(data + 1, data + size);
    if ((data[0] & 1) && file.size() > 12 && file.size() < kBytes) {
        const size_t have = file.size() - 12;
        file.resize(kBytes);
        for (size_t i = 12 + have; i < kBytes; i++) file[i] = file[12 + (i - 12) % have];
    }
    char path[1024];
    if (!savestate_slot_path(3, path, sizeof path)) abort();
    std::string thumb = path;
    thumb.replace(thumb.size() - 3, 3, "thumb");
    {
        std::ofstream out(thumb, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    std::vector<uint32_t> px(size_t(kW) * kH, 0xAAAAAAAAu);
    const int got = savestate_read_thumb(3, px.data(), kW, kH);
    const bool whole = file.size() >= kBytes && le32(file.data()) == SAVESTATE_THUMB_MAGIC &&
                       le32(file.data() + 4) == uint32_t(kW) && le32(file.data() + 8) == uint32_t(kH);
    if (got != (whole ? 1 : 0)) {
        fprintf(stderr, "thumb: read %d for a file of %zu bytes\n", got, file.size());
        abort();
    }
    for (size_t i = 0; whole && i < px.size(); i++)
        if (px[i] != le32(file.data() + 12 + 4 * i)) {
            fprintf(stderr, "thumb: pixel %zu is 0x%08X\n", i, px[i]);
            abort();
        }
    // a thumbnail that is not there is simply none
    remove(thumb.c_str());
    if (savestate_read_thumb(3, px.data(), kW, kH) != 0) abort();
    return 0;
}

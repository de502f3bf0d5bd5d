// The slot thumbnail: 128 x 96 pixels of the current display, scaled by
// sampling, in a small file beside the slot's state blob.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "gpu/gpu_core.h"
#include "platform/psx_files.h"
#include "state/boot_state_internal.h"
#include "state/savestate.h"
#include "state/savestate_internal.h"

namespace {

// Samples the display into a fixed grid of ARGB words and stores it, or reads it back, as a
// 12-byte header of magic, width and height followed by one 32-bit word per pixel. Capture and
// read share the slot's "thumb" path and the same offsets, so a layout change has to be made in
// both. sample_display_thumb does no file work and can be called alone with a buffer of kW * kH
// words.
constexpr int kW = SAVESTATE_THUMB_W;
constexpr int kH = SAVESTATE_THUMB_H;
constexpr size_t kHeader = 12;
// 12 + 128 * 96 * 4 = 49164 bytes.
constexpr size_t kBytes = kHeader + (size_t)kW * kH * 4;

} // namespace

namespace savestate {

void sample_display_thumb(uint32_t* pixels, int zero_when_disabled)
{
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    int w = info.width, h = info.visible_height;
    // A display without a size is sampled as 320 x 240, so the scaling has an extent to work with.
    if (w == 0 || h == 0) {
        w = 320;
        h = 240;
    }
    for (int r = 0; r < kH; ++r) {
        const int sy = (int)((int64_t)r * h / kH);
        for (int x = 0; x < kW; ++x) {
            // The shift divides by 128 and so holds only while kW is 128. With a width of 320,
            // column 127 reads 317.
            const int sx = (int)(((int64_t)x * w) >> 7);
            // A disabled display gives opaque black, or all-zero words when the caller asked for
            // that; sampled pixels are forced opaque.
            uint32_t argb = zero_when_disabled ? 0u : 0xFF000000u;
            if (!info.disabled)
                argb = gpu_display_pixel_argb(&info, sx, sy) | 0xFF000000u;
            *pixels++ = argb;
        }
    }
}

} // namespace savestate

extern "C" {

int savestate_capture_thumb(int slot)
{
    std::string path;
    if (!savestate::slot_file(slot, "thumb", path))
        return 0;
    std::vector<uint32_t> pixels((size_t)kW * kH);
    savestate::sample_display_thumb(pixels.data(), 0);
    std::vector<uint8_t> file(kBytes);
    boot_state::put_u32(file.data(), SAVESTATE_THUMB_MAGIC);
    boot_state::put_u32(file.data() + 4, kW);
    boot_state::put_u32(file.data() + 8, kH);
    for (size_t i = 0; i < pixels.size(); ++i)
        boot_state::put_u32(file.data() + kHeader + 4 * i, pixels[i]);
    savestate::ensure_dir(savestate::config().dir);
    std::string error;
    if (!psx::atomic_write_file(path, file.data(), file.size(), &error)) {
        // the state itself may be saved: the slot then simply shows no picture
        fprintf(stderr, "savestate: slot %d thumbnail %s not written: %s\n", slot, path.c_str(), error.c_str());
        return 0;
    }
    return 1;
}

int savestate_read_thumb(int slot, uint32_t* pixels, int width, int height)
{
    // No scaling is done here, so the caller's buffer must have exactly the stored dimensions.
    if (!pixels || width != kW || height != kH)
        return 0;
    std::string path;
    if (!savestate::slot_file(slot, "thumb", path))
        return 0;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return 0;
    std::vector<uint8_t> file(kBytes);
    const bool read = fread(file.data(), 1, kBytes, f) == kBytes;
    fclose(f);
    // The header is checked before the first pixel is copied, so a refused file leaves the
    // caller's buffer untouched. Bytes beyond kBytes are not looked at.
    if (!read || boot_state::get_u32(file.data()) != SAVESTATE_THUMB_MAGIC ||
        boot_state::get_u32(file.data() + 4) != (uint32_t)kW || boot_state::get_u32(file.data() + 8) != (uint32_t)kH)
        return 0;
    for (int i = 0; i < kW * kH; ++i)
        pixels[i] = boot_state::get_u32(file.data() + kHeader + 4 * (size_t)i);
    return 1;
}

} // extern "C"

// The UI test script's PNG capture (see launcher_capture_png.h).
#include "launcher/launcher_capture_png.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/psx_sdl_display.h"

extern "C" unsigned char* stbi_write_png_to_mem(const unsigned char* pixels, int stride_bytes, int x, int y, int n,
                                                int* out_len);

namespace {

constexpr unsigned kPackAlignment = 0x0D05, kRgba = 0x1908, kUnsignedByte = 0x1401;
using PixelStorei = void (*)(unsigned, int);
using ReadPixels = void (*)(int, int, int, int, unsigned, unsigned, void*);

} // namespace

int launcher_write_gl_rows_png(const char* path, uint8_t* px, int w, int h)
{
    if (!path || !px || w < 1 || h < 1) return 0;
    const size_t n = size_t(w) * size_t(h);
    for (size_t i = 0; i < n; ++i) memmove(px + i * 3, px + i * 4, 3);
    const size_t row = size_t(w) * 3;
    // GL's first row is the bottom one; without scratch the picture stays upside down
    if (uint8_t* tmp = static_cast<uint8_t*>(malloc(row))) {
        for (int y = 0; y < h / 2; ++y) {
            uint8_t* a = px + size_t(y) * row;
            uint8_t* b = px + size_t(h - 1 - y) * row;
            memcpy(tmp, a, row);
            memcpy(a, b, row);
            memcpy(b, tmp, row);
        }
        free(tmp);
    }
    int len = 0;
    unsigned char* png = stbi_write_png_to_mem(px, int(row), w, h, 3, &len);
    bool ok = png && len > 0;
    if (ok) {
        FILE* f = fopen(path, "wb");
        ok = f && fwrite(png, 1, size_t(len), f) == size_t(len);
        if (f && fclose(f) != 0) ok = false;
    }
    free(png);
    if (ok)
        fprintf(stderr, "[dbg] shot -> %s (%dx%d)\n", path, w, h);
    else
        fprintf(stderr, "[dbg] shot FAILED -> %s\n", path);
    return ok ? 1 : 0;
}

int launcher_capture_png(const char* path, int w, int h)
{
    if (w < 1 || h < 1) return 0;
    const auto store = reinterpret_cast<PixelStorei>(psx_sdl_gl_get_proc_address("glPixelStorei"));
    const auto read = reinterpret_cast<ReadPixels>(psx_sdl_gl_get_proc_address("glReadPixels"));
    uint8_t* px = static_cast<uint8_t*>(malloc(size_t(w) * size_t(h) * 4));
    if (!px || !store || !read) {
        free(px);
        fprintf(stderr, "[dbg] shot FAILED -> %s\n", path ? path : "");
        return 0;
    }
    store(kPackAlignment, 1);
    read(0, 0, w, h, kRgba, kUnsignedByte, px);
    const int ok = launcher_write_gl_rows_png(path, px, w, h);
    free(px);
    return ok;
}

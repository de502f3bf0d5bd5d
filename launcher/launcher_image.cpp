// Image decoding through stb_image (PNG, JPEG and TGA only), and textures.
#include "launcher/launcher_image.h"

#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "launcher/launcher_gl.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

// Fails for an empty file as well as an unreadable one. The file is closed on every path after
// opening, and out may hold partial data when the result is false.
bool read_whole(const char* path, std::vector<uint8_t>& out)
{
    if (!path || !path[0]) return false;
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    bool ok = fseek(f, 0, SEEK_END) == 0;
    const long n = ok ? ftell(f) : -1;
    ok = ok && n > 0 && fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        out.resize((size_t)n);
        ok = fread(out.data(), 1, out.size(), f) == out.size();
    }
    fclose(f);
    return ok;
}

// Asks stb_image for 4 channels whatever the file holds, so callers can count on 4 bytes per
// pixel. The size limit is there because the library takes an int. w and h are written only on
// success, and the caller owns the pixels.
uint8_t* decode(const uint8_t* data, size_t size, int32_t* w, int32_t* h)
{
    if (!data || size == 0 || size > 0x7fffffff) return nullptr;
    int x = 0, y = 0, n = 0;
    stbi_uc* px = stbi_load_from_memory(data, (int)size, &x, &y, &n, 4);
    if (!px) return nullptr;
    if (x <= 0 || y <= 0) {
        stbi_image_free(px);
        return nullptr;
    }
    *w = x;
    *h = y;
    return px;
}

// Reads the file, checks and decodes it against the context's own texture limit, keys it if asked,
// then uploads it. Each failure returns a texture with id 0, and no GL texture is created before
// the pixels are ready.
LauncherTexture load_texture(const char* path, int tolerance, bool key)
{
    const LauncherTexture none{0, 0, 0};
    std::vector<uint8_t> bytes;
    if (!read_whole(path, bytes)) return none;
    const LauncherGl* gl = launcher_gl();
    if (!gl) return none;
    GLint max_side = 0;
    gl->GetIntegerv(GL_MAX_TEXTURE_SIZE, &max_side);
    int32_t w = 0, h = 0;
    uint8_t* px = launcher_image_decode_checked(bytes.data(), bytes.size(), max_side, &w, &h);
    if (!px) return none;
    // A negative tolerance would match nothing, not even the key pixel itself, so it is raised to
    // 0.
    if (key) launcher_image_colorkey(px, w, h, tolerance < 0 ? 0 : tolerance);
    GLuint id = 0;
    gl->GenTextures(1, &id);
    gl->BindTexture(GL_TEXTURE_2D, id);
    gl->PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Linear filtering without mipmaps is needed because only level 0 is uploaded; GL's default
    // minifying filter would leave the texture incomplete.
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    gl->BindTexture(GL_TEXTURE_2D, 0);
    // TexImage2D has copied the pixels by now, so they can go.
    stbi_image_free(px);
    return LauncherTexture{id, w, h};
}

} // namespace

// Needs no GL context. Either output pointer may be null.
uint8_t* launcher_image_load_rgba(const char* path, int32_t* out_w, int32_t* out_h)
{
    std::vector<uint8_t> bytes;
    if (!read_whole(path, bytes)) return nullptr;
    int32_t w = 0, h = 0;
    uint8_t* px = decode(bytes.data(), bytes.size(), &w, &h);
    if (!px) return nullptr;
    if (out_w) *out_w = w;
    if (out_h) *out_h = h;
    return px;
}

void launcher_image_free(uint8_t* pixels)
{
    if (pixels) stbi_image_free(pixels);
}

int launcher_image_header(const uint8_t* data, size_t size, int32_t* w, int32_t* h)
{
    if (!data || size == 0 || size > 0x7fffffff) return 0;
    int x = 0, y = 0, n = 0;
    if (!stbi_info_from_memory(data, (int)size, &x, &y, &n) || x <= 0 || y <= 0) return 0;
    *w = x;
    *h = y;
    return 1;
}

uint8_t* launcher_image_decode_checked(const uint8_t* data, size_t size, int32_t max_side, int32_t* w, int32_t* h)
{
    int32_t hw = 0, hh = 0;
    if (!launcher_image_header(data, size, &hw, &hh)) return nullptr;
    // Multiplied in 64 bits so that large sides cannot overflow. 8192 x 2048 is exactly the limit
    // and passes; 8192 x 2049 is refused, all before any pixel is decoded.
    if ((int64_t)hw * hh > kLauncherImageMaxPixels) return nullptr;
    if ((hw > hh ? hw : hh) > max_side) return nullptr;
    int32_t dw = 0, dh = 0;
    uint8_t* px = decode(data, size, &dw, &dh);
    if (!px) return nullptr;
    // the header promised the size the limits were checked against
    if (dw != hw || dh != hh) {
        stbi_image_free(px);
        return nullptr;
    }
    *w = dw;
    *h = dh;
    return px;
}

void launcher_image_colorkey(uint8_t* rgba, int32_t w, int32_t h, int tolerance)
{
    if (!rgba || w <= 0 || h <= 0) return;
    const int kr = rgba[0], kg = rgba[1], kb = rgba[2];
    const size_t n = (size_t)w * (size_t)h;
    for (size_t i = 0; i < n; ++i) {
        uint8_t* p = rgba + i * 4;
        const int dr = abs(p[0] - kr), dg = abs(p[1] - kg), db = abs(p[2] - kb);
        // The largest channel difference decides. With key (255, 0, 255), the pixel (250, 4, 255)
        // differs by 5, 4 and 0, so d is 5: it is cleared at tolerance 5 and kept at 4. Colours
        // stay as they are; only alpha changes.
        int d = dr > dg ? dr : dg;
        if (db > d) d = db;
        if (d <= tolerance) p[3] = 0;
    }
}

LauncherTexture launcher_texture_load(const char* path) { return load_texture(path, 0, false); }

LauncherTexture launcher_texture_load_colorkey(const char* path, int tolerance)
{
    return load_texture(path, tolerance, true);
}

void launcher_texture_free(LauncherTexture* texture)
{
    if (!texture || texture->id == 0) return;
    const LauncherGl* gl = launcher_gl();
    GLuint id = texture->id;
    if (gl) gl->DeleteTextures(1, &id);
    // A zero id makes a second release of the same texture do nothing.
    texture->id = 0;
}

// Dumps of render-pass generations as PNG files. Dumps only ever go into
// a folder under "dumps" beside the program, named by a bare name, and
// never replace a file: a caller's path cannot reach anything else.
#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "gpu/gl_api.h"
#include "gpu/gl_render_pass_gen.h"
#include "gpu/gl_rt.h"
#include "gpu/png_write.h"
#include "platform/psx_files.h"
#include "platform/psx_paths.h"

namespace {

// Turns a generation's textures into PNG files. Arming stores a folder name and a countdown in the
// shared generation state; promotion then calls pass_dump_generation, which reads back each image
// and hands its rows to gl_dump_write_png. The encoder writes through this callback into a memory
// buffer, so the disk is touched only once the whole PNG exists.
int append(void* ctx, const void* data, size_t len)
{
    auto* out = static_cast<std::vector<uint8_t>*>(ctx);
    const auto* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + len);
    return 1;
}

} // namespace

int gl_dump_name_ok(const char* name)
{
    // 399 characters and the terminator fill the 400-byte folder buffer of gl_dump_arm, so its
    // snprintf cannot cut a name that passes here.
    if (!name || !name[0] || strlen(name) > 399) return 0;
    if (strstr(name, "..")) return 0;
    for (const char* c = name; *c; c++)
        if (*c == '/' || *c == '\\' || *c == ':') return 0;
    return 1;
}

int gl_dump_write_png(const char* folder, const char* file, const uint8_t* rgb, int w, int h)
{
    if (!gl_dump_name_ok(folder) || !gl_dump_name_ok(file) || w <= 0 || h <= 0) return 0;
    std::vector<uint8_t> png;
    const uint64_t size = png_file_size((uint32_t)w, (uint32_t)h, 3);
    if (!size) return 0;
    png.reserve((size_t)size);
    if (!png_write_image(append, &png, rgb, (uint32_t)w, (uint32_t)h, 3)) return 0;
    const std::filesystem::path dir = std::filesystem::path(psx_exe_dir()) / "dumps" / folder;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::string err;
    if (!psx::create_file_exclusive(dir / file, png.data(), png.size(), &err)) {
        fprintf(stderr, "kelvanite: dump %s/%s not written: %s\n", folder, file, err.c_str());
        return 0;
    }
    return 1;
}

int gl_dump_arm(char folder[400], int* left, const char* name, int count)
{
    // A refused request also cancels dumps armed earlier.
    if (count <= 0 || !gl_dump_name_ok(name)) {
        *left = 0;
        folder[0] = 0;
        return 0;
    }
    snprintf(folder, 400, "%s", name);
    *left = count;
    return count;
}

int gl_renderer_pass_dump_arm(const char* dir, int count)
{
    gl_renderer_render_thread_sync("pass_dump_arm");
    return gl_dump_arm(g_glpgen.dump_dir, &g_glpgen.dump_left, dir, count) ? 1 : 0;
}

void pass_dump_generation(int slot)
{
    PassGenState& s = g_glpgen;
    const PassGeneration& g = s.gen[slot];
    if (s.dump_left <= 0 || !g.valid || g.cap_w <= 0 || g.cap_h <= 0) return;
    std::vector<uint8_t> rgb((size_t)g.cap_w * g.cap_h * 3);
    if (!s.fbo) gl.GenFramebuffers(1, &s.fbo);
    // The vector holds tight RGB rows. With GL's default alignment of 4, a width of 5 would take
    // 16 bytes a row instead of 15 and run past its end.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    for (uint32_t i = 0; i < g.count; i++) {
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, s.fbo);
        gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.tex[slot][i], 0);
        gl.ReadPixels(0, 0, g.cap_w, g.cap_h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        char name[64];
        // Generation 2, image 1, stamp 32768 gives g002_01_a32768.png.
        snprintf(name, sizeof name, "g%03llu_%02u_a%05u.png", (unsigned long long)s.dump_gen, i, g.thresholds[i]);
        gl_dump_write_png(s.dump_dir, name, rgb.data(), g.cap_w, g.cap_h);
    }
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    // Both move once per generation, whether or not its files could be written.
    ++s.dump_gen;
    --s.dump_left;
}

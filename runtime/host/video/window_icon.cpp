// The window icon: found once beside the program, checked as a PNG of at
// most 256 x 256 before the image library decodes it.
#include "config/psx_switches.h"
#include "host/video/window_icon.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <system_error>

#include <stb_image.h>

#include "devices/fmv_hd/image_header.h"
#include "platform/psx_paths.h"

namespace fs = std::filesystem;

namespace {

// Finds the icon file, checks and decodes it, and sets it on the window. psx_apply_window_icon
// takes the path from a search that runs once per process, reads the file into memory and passes
// the bytes to window_icon_decode, which checks the header before stb_image sees them. Once a path
// is found, whatever goes wrong with the file ends up in one reason string for a single warning;
// when no file is found, nothing is printed.
bool regular_file(const fs::path& p)
{
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

std::string folder_of(const fs::path& p)
{
    std::error_code ec;
    // Made absolute first because a bare program name has no parent folder: "game" started in
    // /opt/x gives /opt/x.
    const fs::path abs = fs::absolute(p, ec);
    return ec ? std::string() : abs.parent_path().string();
}

std::string base_folder(const char* argv0)
{
    // The first source that gives a folder wins, and "." at the end keeps the result from being
    // empty.
    std::string base = psx_exe_dir();
    if (base.empty()) {
        const char* appimage = psx_switch_text(PSX_SW_APPIMAGE);
        if (appimage && *appimage) base = folder_of(appimage);
    }
    if (base.empty() && argv0 && *argv0) base = folder_of(argv0);
    if (base.empty()) {
        const char* sdl = psx_sdl_get_base_path();
        if (sdl && *sdl) base = sdl;
    }
    return base.empty() ? "." : base;
}

} // namespace

std::string window_icon_find(const std::string& base)
{
    const fs::path b(base);
    const fs::path candidates[] = {b / "assets" / "kelvanite.png", b / "kelvanite.png",
                                   b / ".." / "assets" / "kelvanite.png"};
    for (const fs::path& c : candidates)
        if (regular_file(c)) return c.string();
    return std::string();
}

const std::string& psx_window_icon_path(const char* argv0)
{
    // Initialised by the first call only: a later argv0 is ignored, and an empty result is kept
    // too.
    static const std::string path = window_icon_find(base_folder(argv0));
    return path;
}

bool window_icon_decode(const uint8_t* bytes, size_t size, std::vector<uint8_t>& rgba, int& w, int& h,
                        std::string* why)
{
    w = h = 0;
    rgba.clear();
    // The size test comes first, so the header check is skipped for an oversized file and the cast
    // to int below cannot overflow.
    std::string fault = size > kWindowIconMaxBytes
                            ? "the file is larger than " + std::to_string(kWindowIconMaxBytes) + " bytes"
                            : image_header_fault(bytes, size, ImageFileKind::png, kWindowIconMaxSide,
                                                 kWindowIconMaxSide);
    int n = 0;
    // The final 4 asks for RGBA whatever the file holds; n receives the file's own channel count.
    stbi_uc* px = fault.empty() ? stbi_load_from_memory(bytes, (int)size, &w, &h, &n, 4) : nullptr;
    if (fault.empty() && !px) fault = "the PNG data cannot be decoded";
    if (px && (w < 1 || h < 1)) fault = "the PNG decodes to no pixels";
    // Copied out so that stb_image's buffer can be freed at one place for success and failure
    // alike. A 64 x 64 icon takes 16384 bytes.
    if (fault.empty()) rgba.assign(px, px + (size_t)w * (size_t)h * 4u);
    if (px) stbi_image_free(px);
    if (!fault.empty()) {
        // The decoder may already have written w and h; rgba is still empty here.
        w = h = 0;
        if (why) *why = fault;
        return false;
    }
    return true;
}

void psx_apply_window_icon(PsxSdlWindow* window, const char* argv0)
{
    if (!window) return;
    const std::string& path = psx_window_icon_path(argv0);
    if (path.empty()) return;
    std::string why;
    std::vector<uint8_t> bytes;
    FILE* f = fopen(path.c_str(), "rb");
    // Stays -1 when the seek fails, which the size test below treats as unreadable.
    long size = -1;
    if (f && fseek(f, 0, SEEK_END) == 0) size = ftell(f);
    if (!f) {
        why = std::string("it cannot be opened (") + strerror(errno) + ")";
    } else if (size < 1 || fseek(f, 0, SEEK_SET) != 0) {
        why = "it is empty or cannot be read";
    } else if ((unsigned long)size > kWindowIconMaxBytes) {
        why = "the file is larger than " + std::to_string(kWindowIconMaxBytes) + " bytes";
    } else {
        // Reached only with a size inside the limit, so an oversized file costs no allocation.
        bytes.resize((size_t)size);
        if (fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) why = "it cannot be read whole";
    }
    if (f) fclose(f);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (why.empty() && window_icon_decode(bytes.data(), bytes.size(), rgba, w, h, &why)) {
        // The last argument is the length of a row in bytes.
        psx_sdl_set_window_icon_rgba32(window, rgba.data(), w, h, w * 4);
        return;
    }
    static bool warned = false;
    if (!warned) {
        warned = true;
        fprintf(stderr, "kelvanite: window icon %s not used: %s; the window keeps the default icon\n", path.c_str(),
                why.c_str());
    }
}

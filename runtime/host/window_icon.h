// The game window's icon: "kelvanite.png" found once among the assets
// beside the program, decoded with stb_image and set on the window.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "platform/psx_sdl_video.h"

// The icon file's path, found on the first call and kept (empty when no
// candidate is a regular file). argv0 may be null.
const std::string& psx_window_icon_path(const char* argv0);
// Sets the icon when the file can be read and decoded; otherwise the
// window keeps the platform's default, silently.
void psx_apply_window_icon(PsxSdlWindow* window, const char* argv0);

// The search itself, from a given base folder (the first call's rule).
std::string window_icon_find(const std::string& base);
// Decodes PNG (or other stb_image) bytes to RGBA; false for anything that
// is not an image of at least 1 x 1.
bool window_icon_decode(const uint8_t* bytes, size_t size, std::vector<uint8_t>& rgba, int& w, int& h);

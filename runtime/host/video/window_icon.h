// The game window's icon: "kelvanite.png" found once among the assets
// beside the program, checked as a PNG, decoded with stb_image and set on
// the window.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "platform/psx_sdl_video.h"

// Icons larger than this (file bytes, pixels per side) are refused.
constexpr size_t kWindowIconMaxBytes = 4u << 20;
constexpr uint32_t kWindowIconMaxSide = 256;

// The icon file's path, found on the first call and kept (empty when no
// candidate is a regular file). argv0 may be null.
const std::string& psx_window_icon_path(const char* argv0);
// Sets the icon when the file is a PNG within the icon limits that decodes;
// otherwise the window keeps the platform's default and one warning names
// the file and the reason.
void psx_apply_window_icon(PsxSdlWindow* window, const char* argv0);

// The search itself, from a given base folder (the first call's rule).
std::string window_icon_find(const std::string& base);
// Decodes icon bytes to RGBA after checking they are a PNG within the icon
// limits; false, with the reason in `why` (may be null), for anything else.
bool window_icon_decode(const uint8_t* bytes, size_t size, std::vector<uint8_t>& rgba, int& w, int& h,
                        std::string* why = nullptr);

// What an image file read from a folder the user can write (the window icon,
// HD movie frames) must be before the image library sees it: the image
// library picks its decoder by content and some of its decoders overrun
// their buffers on hostile input, so only a PNG or a baseline/progressive
// JPEG whose header declares a size within the caller's limits goes on.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>

enum class ImageFileKind { png, jpeg };

struct ImageHeader {
    uint32_t width = 0, height = 0;
};

// Empty when `bytes` begin as a file of `kind` whose declared size is at
// least 1 x 1 and at most max_width x max_height (the header then holds
// it); otherwise why not, in a few words ("not a PNG file", "PNG of
// 1000 x 70000 pixels exceeds 256 x 256", ...).
std::string image_header_fault(const uint8_t* bytes, size_t size, ImageFileKind kind, uint32_t max_width,
                               uint32_t max_height, ImageHeader* header = nullptr);

// "PNG" or "JPEG".
const char* image_file_kind_name(ImageFileKind kind);

// The names of replacement and dump files in hash-named texture packs: the
// key a name spells out (how the texture reached VRAM, its depth, the hashes
// of its texels and palette, where it lies in its source), its validity
// rules, and the parse and format between the two. A pack indexes entries
// by stem(), so names that differ only in extension, hex letter case or
// leading zeros denote one texture.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <string_view>

enum : uint8_t { DUCK_KIND_TEXUPLOAD = 0, DUCK_KIND_TEXPAGE = 1 };
enum : uint8_t { DUCK_FORMAT_P4 = 0, DUCK_FORMAT_P8 = 1, DUCK_FORMAT_C16 = 2 };

struct DuckTextureKey {
    uint64_t texture_hash = 0;
    uint64_t palette_hash = 0; // 0 for C16
    uint16_t source_width = 0; // VRAM words, 1..1024
    uint16_t source_height = 0; // rows, 1..512
    uint16_t x = 0; // texels inside the source
    uint16_t y = 0;
    uint16_t width = 0; // texels
    uint16_t height = 0;
    uint8_t kind = 0;
    uint8_t format = 0;
    uint8_t semi_transparent = 0;
    uint8_t palette_min = 0;
    uint8_t palette_max = 0;
};

// 1 and *key filled when name (a bare file name, with or without an image
// extension) is a valid texture name; 0 otherwise, *key untouched.
int duck_texture_parse_name(const char* name, DuckTextureKey* key);

// The key's name without extension, terminated; 1 when the key is valid and
// the whole name fitted in size bytes, 0 otherwise.
int duck_texture_format_name(const DuckTextureKey* key, char* buffer, size_t size);

namespace duck_texture {

bool valid_key(const DuckTextureKey& key);

// The canonical name of the key; empty when the key is invalid.
std::string stem(const DuckTextureKey& key);

// The whole text as an unsigned number of the value's width: digits only
// (hex digits of either case in base 16), leading zeros allowed.
bool number(std::string_view text, uint64_t& value, int base);
bool number(std::string_view text, uint32_t& value, int base);
bool number(std::string_view text, uint16_t& value, int base);

// "<w>x<h>", split at the first lower-case x, both non-zero 16-bit numbers.
bool dimensions(std::string_view text, uint16_t& w, uint16_t& h);

// True when the file name's last extension is .png, .jpg, .jpeg or .webp
// in any ASCII letter case.
bool image_extension(std::string_view path);

} // namespace duck_texture

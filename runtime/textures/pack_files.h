// What both pack readers need of the file system and of their callers'
// error buffers: UTF-8 paths, one folder listed in byte order, and a
// reason copied into a caller's buffer.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace texture_pack {

std::filesystem::path path_of(std::string_view utf8);
std::string utf8_of(const std::filesystem::path& path);

// Names of the regular files (PSX_DIR_FILES) or folders directly in dir,
// in byte order; -1 when dir cannot be read.
int list(const std::filesystem::path& dir, int kind, std::vector<std::string>& names);

// The whole regular file at a UTF-8 path when it holds 1 to max_bytes
// bytes; false otherwise.
bool read_whole_file(const std::string& utf8_path, uint64_t max_bytes, std::vector<uint8_t>& bytes);

// text cut to fit size bytes with its terminator; nothing for a null buffer.
void copy_error(const char* text, char* error, size_t size);

// A new Pack opened by open(pack, root) into *out; what it throws becomes the
// error text. 1 on success.
template <class Pack, class Open>
int create_pack(const char* root, Pack** out, Open open, char* error, size_t size)
{
    try {
        auto pack = std::make_unique<Pack>();
        open(*pack, root);
        *out = pack.release();
        return 1;
    } catch (const std::exception& e) {
        copy_error(e.what(), error, size);
    } catch (...) {
        copy_error("texture pack allocation failed", error, size);
    }
    return 0;
}

} // namespace texture_pack

// See pack_files.h.
#include "textures/pack_files.h"

#include <string.h>

#include <algorithm>
#include <fstream>

#include "platform/psx_dirs.h"

namespace texture_pack {

namespace {

// The callback list hands to psx_dir_match; user is the caller's names vector.
int collect(void* user, const char* name)
{
    static_cast<std::vector<std::string>*>(user)->emplace_back(name);
    return 0;
}

} // namespace

std::filesystem::path path_of(std::string_view utf8)
{
    // char8_t makes the path constructor read the bytes as UTF-8 on every platform; plain char
    // would be taken in the native narrow encoding, which on Windows need not be UTF-8.
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string utf8_of(const std::filesystem::path& path)
{
    const std::u8string s = path.u8string();
    return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

int list(const std::filesystem::path& dir, int kind, std::vector<std::string>& names)
{
    names.clear();
    return psx_dir_match(utf8_of(dir).c_str(), "*", kind, collect, &names);
}

bool read_whole_file(const std::string& utf8_path, uint64_t max_bytes, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path_of(utf8_path), std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    // Opened at the end, the stream's position is the file size; a failed tellg gives -1 and is
    // refused with the empty file. The limit is checked before the buffer is sized.
    const std::streamoff size = in.tellg();
    if (size <= 0 || (uint64_t)size > max_bytes)
        return false;
    bytes.resize((size_t)size);
    in.seekg(0);
    return (bool)in.read(reinterpret_cast<char*>(bytes.data()), size);
}

void copy_error(const char* text, char* error, size_t size)
{
    if (!error || size == 0)
        return;
    // One byte is kept for the terminator: size 8 copies at most 7 characters.
    const size_t n = std::min(strlen(text), size - 1);
    memcpy(error, text, n);
    error[n] = 0;
}

} // namespace texture_pack

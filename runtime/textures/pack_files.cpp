// See pack_files.h.
#include "textures/pack_files.h"

#include <string.h>

#include <algorithm>

#include "platform/psx_dirs.h"

namespace texture_pack {

namespace {

int collect(void* user, const char* name)
{
    static_cast<std::vector<std::string>*>(user)->emplace_back(name);
    return 0;
}

} // namespace

std::filesystem::path path_of(std::string_view utf8)
{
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

void copy_error(const char* text, char* error, size_t size)
{
    if (!error || size == 0)
        return;
    const size_t n = std::min(strlen(text), size - 1);
    memcpy(error, text, n);
    error[n] = 0;
}

} // namespace texture_pack

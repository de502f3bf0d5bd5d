// Names of atomic_write_file's temporaries, shared by both sides of
// psx_files: "<name>.<pid>.tmp" (older builds) or "<name>.<pid>.<n>.tmp".
#pragma once
#include <filesystem>

namespace psx {

// The folder a target's temporaries go in.
inline std::filesystem::path temp_folder_of(const std::filesystem::path& target)
{
    std::filesystem::path dir = target.parent_path();
    return dir.empty() ? std::filesystem::path(".") : dir;
}

// Whether s (what follows "<name>.") is "<pid>.tmp" or "<pid>.<n>.tmp".
template <class Char>
bool is_temp_suffix(const Char* s)
{
    static const Char tail[] = {'.', 't', 'm', 'p', 0};
    int numbers = 0;
    for (;;) {
        if (*s < '0' || *s > '9')
            return false;
        while (*s >= '0' && *s <= '9')
            ++s;
        ++numbers;
        const Char* a = s;
        const Char* b = tail;
        while (*a && *a == *b)
            ++a, ++b;
        if (*a == 0 && *b == 0)
            return true;
        if (*s != '.' || numbers == 2)
            return false;
        ++s;
    }
}

} // namespace psx

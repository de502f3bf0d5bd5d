// Whole-file reads for the launcher's stores.
#include "launcher_read_file.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace launcher {

// Clears the output first, then copies a regular file's bytes in binary mode, so line endings stay
// as stored; a stream that goes bad midway drops the partial data.
bool read_file(const std::filesystem::path& path, std::string& out)
{
    out.clear();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        out.clear();
        return false;
    }
    return true;
}

}  // namespace launcher

// The one test of a disc data file that every reader and verdict shares, so
// that they all tell the player the same reason.
#include "devices/disc/disc_file_check.h"

#include <cerrno>
#include <fstream>
#include <system_error>

#include "config/host_paths.h"

namespace fs = std::filesystem;

namespace KelvaniteV4 {

std::string disc_quoted_name(const fs::path& path) { return "\"" + path_utf8(path.filename()) + "\""; }

std::string disc_file_problem(const fs::path& path, uint64_t* size)
{
    const std::string name = disc_quoted_name(path);
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (st.type() == fs::file_type::not_found) return name + " does not exist.";
    if (ec) return name + " cannot be read: " + ec.message() + ".";
    if (fs::is_directory(st)) return name + " is a directory, not a disc image file.";
    if (!fs::is_regular_file(st)) return name + " is not a regular file.";
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        const int err = errno;
        return name + " cannot be opened" + (err ? ": " + std::generic_category().message(err) : std::string()) + ".";
    }
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    if (end < 0) return name + " cannot be read to its end.";
    if (size) *size = (uint64_t)end;
    if (end == 0) return name + " is empty (0 bytes).";
    return {};
}

} // namespace KelvaniteV4

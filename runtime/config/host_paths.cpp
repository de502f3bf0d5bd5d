// Host path rules of the configuration readers.
#include "config/host_paths.h"

#include <system_error>

namespace KelvaniteV4 {

namespace fs = std::filesystem;

namespace {

bool is_sep(char c) { return c == '/' || c == '\\'; }

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// First matching ROM image in `dir`, in directory order; empty when none.
fs::path find_rom_in(const fs::path& dir, const std::string& token)
{
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec)
        return {};
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            return {};
        // A separate error code: an entry that cannot be queried is skipped, while ec stays
        // reserved for failures of the directory walk itself.
        std::error_code sec;
        if (!it->is_regular_file(sec) || sec)
            continue;
        const fs::path& p = it->path();
        std::string ext = p.extension().string();
        for (char& c : ext)
            c = ascii_lower(c);
        if (ext != ".bin" && ext != ".rom")
            continue;
        if (bios_model_token(p) == token)
            return p;
    }
    return {};
}

} // namespace

std::string path_utf8(const fs::path& path)
{
    // u8string gives UTF-8 on every platform, whereas string() on Windows gives the native narrow
    // encoding.
    const std::u8string u8 = path.u8string();
    return std::string(reinterpret_cast<const char*>(u8.data()), u8.size());
}

fs::path path_from_utf8(const std::string& text)
{
    // The char8_t string tells fs::path that the bytes are UTF-8.
    return fs::path(std::u8string(text.begin(), text.end()));
}

bool host_path_is_absolute(const fs::path& path)
{
    const std::string s = path.string();
    // "//host/x" passes here even where the platform has no network form; "///x" is left to the
    // platform's rule.
    if (s.size() > 2 && is_sep(s[0]) && is_sep(s[1]) && !is_sep(s[2]))
        return true;
    // Windows: root name and root directory; POSIX: a root directory.
    return path.is_absolute();
}

fs::path host_absolute(const fs::path& path, std::error_code& error)
{
    error.clear();
    if (host_path_is_absolute(path))
        return path;
    fs::path abs = fs::absolute(path, error);
    if (error)
        return {};
    return abs;
}

fs::path host_resolve(const fs::path& base, const fs::path& path)
{
    if (host_path_is_absolute(path))
        return path;
    fs::path joined = base / path;
    // The joined path is still relative when base itself is, as with base "game".
    if (!host_path_is_absolute(joined))
        joined = fs::absolute(joined);
    return joined;
}

std::string bios_model_token(const fs::path& path)
{
    const std::string stem = path.stem().string();
    if (stem.empty())
        return {};
    // "scph-1001.bin" gives "1001", "scph1001.bin" gives "SCPH1001", and a stem that ends in '-'
    // gives an empty token.
    const size_t dash = stem.rfind('-');
    std::string token = dash == std::string::npos ? stem : stem.substr(dash + 1);
    for (char& c : token)
        c = ascii_upper(c);
    return token;
}

fs::path resolve_bios_rom(const fs::path& path)
{
    if (path.empty())
        return path;
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (!ec && fs::exists(st) && !fs::is_directory(st))
        return path;
    const std::string token = bios_model_token(path);
    // Without a token there is no model to match, so no folder is searched.
    if (token.empty())
        return path;
    const fs::path dir = path.parent_path();
    fs::path found = find_rom_in(dir, token);
    if (found.empty())
        found = find_rom_in(dir / "bios", token);
    return found.empty() ? path : found;
}

} // namespace KelvaniteV4

// Artwork discovery, asset paths and folder links (see launcher_artwork.h).
#include "launcher/launcher_artwork.h"

#include <stdint.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/psx_sdl_video.h"

namespace fs = std::filesystem;

namespace {

// Finds a game's cover pictures on disk, resolves launcher asset names and builds folder URLs,
// keeping no state between calls. Paths enter and leave as UTF-8 strings and become fs::path
// values inside the functions, through from_u8 and to_u8. scan checks the key before it touches
// the disk, filters the directory entries and sorts the rest with rank. launcher_directory_url
// confirms that a folder exists, then hands its absolute path to launcher_directory_path_url for
// encoding.
constexpr uintmax_t kMaxImageBytes = 32u * 1024 * 1024;

// Going through u8string makes the path read the bytes as UTF-8; on Windows a plain char string
// would be read in the active code page.
fs::path from_u8(const std::string& s) { return fs::path(std::u8string(s.begin(), s.end())); }

std::string to_u8(const fs::path& p)
{
    const std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
}

std::string lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

std::string slashes(std::string s)
{
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

bool image_extension(const fs::path& p)
{
    const std::string e = lower(to_u8(p.extension()));
    return e == ".png" || e == ".jpg" || e == ".jpeg" || e == ".tga";
}

} // namespace

namespace launcher_artwork {

// Without separators or a leading '.', a key can be neither ".." nor a nested path, so scan stays
// directly below its folder.
bool key_valid(const std::string& key)
{
    if (key.empty() || key.size() > 64 || key[0] == '.') return false;
    for (unsigned char c : key) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '.' || c == '_';
        if (!ok) return false;
    }
    return true;
}

// The first match wins, so "front_back.png" ranks 0. Folder names are left out of the test.
int rank(const std::string& path)
{
    const std::string name = lower(to_u8(from_u8(path).filename()));
    if (name.find("front") != std::string::npos) return 0;
    if (name.find("back") != std::string::npos) return 1;
    if (name.find("disc") != std::string::npos) return 2;
    return 3;
}

std::vector<std::string> scan(const std::string& folder, const std::string& key)
{
    std::vector<std::string> out;
    if (!key_valid(key)) return out;
    try {
        std::error_code ec;
        const fs::path dir = fs::absolute(from_u8(folder) / from_u8(key), ec).lexically_normal();
        if (ec) return {};
        fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
        if (ec) return {};
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            const fs::directory_entry& e = *it;
            // A separate error code per entry lets one unreadable file be skipped without ending
            // the loop, which watches ec.
            std::error_code ek;
            // The link test is needed as well because is_regular_file follows links and would
            // accept a link to a file.
            if (e.is_symlink(ek) || !e.is_regular_file(ek)) continue;
            if (!image_extension(e.path())) continue;
            const uintmax_t size = e.file_size(ek);
            if (ek || size > kMaxImageBytes) continue;
            out.push_back(to_u8(e.path()));
        }
        // an error while advancing keeps what was found before it
        std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
            const int ra = rank(a), rb = rank(b);
            // Path order breaks ties, so the result does not depend on the directory's own order:
            // "z_front.png" precedes "a_back.png".
            return ra != rb ? ra < rb : a < b;
        });
    } catch (...) {
        return {};
    }
    return out;
}

} // namespace launcher_artwork

std::string launcher_asset_join(const std::string& base_in, const char* name_in)
{
    const std::string name = slashes(name_in ? name_in : "");
    // "C:/x" counts as absolute but "C:x" does not and is joined to the base. OR-ing 0x20 folds
    // 'C' (0x43) to 'c' (0x63).
    const bool absolute = (!name.empty() && name[0] == '/') ||
                          (name.size() >= 3 && ((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z') &&
                           name[1] == ':' && name[2] == '/');
    if (absolute) return name;
    std::string base = slashes(base_in);
    if (!base.empty() && !name.empty() && base.back() != '/') base += '/';
    return base + name;
}

std::string asset(const char* name)
{
    const char* base = psx_sdl_get_base_path();
    return launcher_asset_join(base ? base : "", name);
}

std::string launcher_directory_path_url(const std::string& path)
{
    const std::string& given = path;
    std::string t = slashes(to_u8(from_u8(path).lexically_normal()));
    const auto sep = [](char c) { return c == '/' || c == '\\'; };
    if (given.size() >= 2 && sep(given[0]) && sep(given[1])) {
        // Normalizing may collapse the two leading separators of a network path. "/server/share"
        // gets one slash back, so the host name is not taken for a local folder.
        if (t.compare(0, 2, "//") != 0) t = (t.size() && t[0] == '/' ? "/" : "//") + t;
    }
    std::string out = t.compare(0, 2, "//") == 0 ? "file:" : (!t.empty() && t[0] == '/') ? "file://" : "file:///";
    static const char kHex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < t.size(); ++i) {
        const unsigned char c = (unsigned char)t[i];
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        const bool drive = c == ':' && i == 1 && t.size() > 2 && t[2] == '/';
        if (plain || drive) {
            out += char(c);
        } else {
            // Encoding works on UTF-8 bytes, high nibble first: a space gives %20, and a two-byte
            // character gives two escapes.
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

bool launcher_directory_url(const char* folder, std::string& url, std::string& error)
{
    url.clear();
    error.clear();
    if (!folder || !*folder) {
        error = "No folder selected.";
        return false;
    }
    try {
        std::error_code ec;
        const fs::path abs = fs::absolute(from_u8(folder), ec);
        if (ec) {
            error = ec.message();
            return false;
        }
        const fs::file_status st = fs::status(abs, ec);
        if (fs::is_directory(st)) {
            url = launcher_directory_path_url(to_u8(abs));
            return true;
        }
        if (ec) {
            error = ec.message();
            return false;
        }
        error = "The selected folder does not exist.";
        return false;
    } catch (const std::exception& e) {
        url.clear();
        error = std::string("Invalid folder path: ") + e.what();
        return false;
    }
}

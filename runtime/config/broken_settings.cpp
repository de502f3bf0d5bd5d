// A settings file that does not parse is moved aside, never over an earlier
// broken file: the first free name of "<file>.bad", "<file>.bad.2", ...
#include <string>
#include <system_error>

#include "config/user_settings.h"

namespace KelvaniteV4 {

namespace fs = std::filesystem;

namespace {

// Far more than anyone keeps; past it the file stays where it is.
constexpr int kMaxBadCopies = 999;

bool name_taken(const fs::path& p)
{
    std::error_code ec;
    // a dangling link or an entry that cannot be examined counts as taken
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

} // namespace

fs::path broken_settings_name(const fs::path& file)
{
    for (int n = 1; n <= kMaxBadCopies; n++) {
        fs::path candidate = file;
        candidate += n == 1 ? std::string(".bad") : ".bad." + std::to_string(n);
        if (!name_taken(candidate))
            return candidate;
    }
    return {};
}

bool set_aside_broken_settings(const fs::path& file, fs::path& moved_to, std::string& why)
{
    moved_to = broken_settings_name(file);
    if (moved_to.empty()) {
        why = "every name from .bad to .bad." + std::to_string(kMaxBadCopies) + " is taken";
        return false;
    }
    std::error_code ec;
    fs::rename(file, moved_to, ec);
    if (ec) {
        why = ec.message();
        moved_to.clear();
        return false;
    }
    return true;
}

} // namespace KelvaniteV4

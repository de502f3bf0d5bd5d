// Runtime paths, remembered choices, the start-up picker and text helpers.
#include "host/startup/runtime_paths.h"

#include "codegen/codegen_sidecar.h"
#include "config/host_paths.h"
#include "config/psx_switches.h"
#include "config/user_settings.h"
#include "host/startup/session_flags.h"
#include "platform/psx_dialogs.h"
#include "platform/psx_paths.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;
using KelvaniteV4::host_absolute;
using KelvaniteV4::host_path_is_absolute;
using KelvaniteV4::host_resolve;
using KelvaniteV4::path_from_utf8;
using KelvaniteV4::path_utf8;

namespace {

// Longest executable path accepted from the OS, in UTF-16 units as on the
// host the rule comes from.
constexpr size_t kMaxModulePathUnits = 1039;

// Counts without converting, and expects valid UTF-8: "é" (C3 A9) gives 1, and "a" followed by F0
// 9F 98 80 gives 1 + 2 = 3.
size_t utf16_units(const std::string& utf8)
{
    size_t n = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) == 0x80)
            continue; // continuation byte
        n += c >= 0xF0 ? 2 : 1; // four-byte sequences need a surrogate pair
    }
    return n;
}

// $APPIMAGE: the bundle a packaged build runs from.
const char* appimage_env()
{
    return psx_switch_text(PSX_SW_APPIMAGE);
}

// Failure is reported through ok, so exe_dir_from_argv() can move on to its next source.
fs::path parent_of_absolute(const fs::path& p, bool& ok)
{
    std::error_code ec;
    const fs::path abs = host_absolute(p, ec);
    ok = !ec && !abs.empty();
    return ok ? abs.parent_path() : fs::path();
}

} // namespace

// An error such as denied access counts as absent. status() follows links, so a link whose target
// is gone is absent too.
bool runtime_path_exists(const fs::path& p)
{
    std::error_code ec;
    const fs::file_status st = fs::status(p, ec);
    return !ec && st.type() != fs::file_type::none && st.type() != fs::file_type::not_found;
}

// The first source that works wins: the system's path, the bundle, argv[0], then the working
// directory. A system path of 1039 units is accepted; one of 1040 is passed over as if there were
// none.
fs::path exe_dir_from_argv(const char* argv0)
{
    const std::string& self = psx_exe_path();
    const size_t units = utf16_units(self);
    if (units >= 1 && units <= kMaxModulePathUnits)
        return path_from_utf8(self).parent_path();
    bool ok = false;
    const char* app = appimage_env();
    if (app && *app) {
        fs::path dir = parent_of_absolute(path_from_utf8(app), ok);
        if (ok)
            return dir;
    }
    if (argv0 && *argv0) {
        fs::path dir = parent_of_absolute(path_from_utf8(argv0), ok);
        if (ok)
            return dir;
    }
    return ".";
}

// Returns the folder that holds the relative path, not the joined path. From /a/b, "x.toml" is
// tried as /a/b/x.toml, /a/x.toml and /x.toml; the nearest match wins.
fs::path find_upward(const fs::path& start_in, const fs::path& relative)
{
    std::error_code ec;
    fs::path start = host_absolute(start_in, ec);
    if (ec || start.empty()) {
        ec.clear();
        start = fs::current_path(ec);
        if (ec)
            return {};
    }
    // A start that is a file, or does not exist, is replaced by its parent folder.
    if (!fs::is_directory(start, ec))
        start = start.parent_path();
    for (;;) {
        if (runtime_path_exists(start / relative))
            return start;
        const fs::path parent = start.parent_path();
        // At the root, parent_path() gives back the same path; without this test the loop would
        // not end.
        if (parent.empty() || parent == start)
            return {};
        start = parent;
    }
}

// A relative path is searched from the executable's folder upwards, an absolute one is tested
// where it is. The result is empty when nothing exists there or the path cannot be made absolute.
fs::path resolve_existing_runtime_path(const char* text, const char* argv0)
{
    if (!text || !*text)
        return {};
    const fs::path p = path_from_utf8(text);
    std::error_code ec;
    if (!host_path_is_absolute(p)) {
        const fs::path exe_dir = exe_dir_from_argv(argv0);
        if (runtime_path_exists(exe_dir / p)) {
            fs::path abs = host_absolute(exe_dir / p, ec);
            return ec ? fs::path() : abs;
        }
        const fs::path found = find_upward(exe_dir, p);
        if (found.empty())
            return {};
        fs::path abs = host_absolute(found / p, ec);
        return ec ? fs::path() : abs;
    }
    if (!runtime_path_exists(p))
        return {};
    fs::path abs = host_absolute(p, ec);
    return ec ? fs::path() : abs;
}

fs::path anchor_on_exe_dir(const char* argv0, const fs::path& path)
{
    // Empty stays empty, so that "nothing remembered" does not turn into the executable's folder.
    if (path.empty())
        return {};
    return host_resolve(exe_dir_from_argv(argv0), path);
}

fs::path sidecar_cfg_path(const char* argv0, const char* name)
{
    return exe_dir_from_argv(argv0) / (name ? name : "");
}

// Counterpart of write_cached_path(). Whether the remembered path still exists is not tested, so
// the caller has to do that.
fs::path read_cached_path(const char* argv0, const char* name)
{
    // one reader and writer for these files, shared with the launcher and
    // the code generator host
    std::string line;
    if (!codegen_read_line_file(path_utf8(sidecar_cfg_path(argv0, name)), &line))
        return {};
    try {
        // A line that cannot be turned into a path counts as nothing remembered.
        return anchor_on_exe_dir(argv0, path_from_utf8(line));
    } catch (const fs::filesystem_error&) {
        return {};
    }
}

void write_cached_path(const char* argv0, const char* name, const fs::path& path)
{
    const fs::path exe_dir = exe_dir_from_argv(argv0);
    // A relative path keeps its meaning when the program's folder is moved along with its files,
    // because read_cached_path() joins it to the folder of that moment.
    const fs::path rel = KelvaniteV4::relative_to_folder(path, exe_dir);
    std::string text = path_utf8(rel);
    // Windows accepts forward slashes too, so one spelling serves every host.
    for (char& c : text)
        if (c == '\\')
            c = '/';
    // an empty path removes the file: nothing is remembered
    codegen_write_line_file(path_utf8(exe_dir / (name ? name : "")), text);
}

// out_path is written on success alone; a cancelled dialog, an empty choice and a run that cannot
// prompt return false and leave it unchanged.
bool pick_runtime_file(const char* title, const char* filter, fs::path& out_path,
                       const char* cli_flag)
{
    const char* t = title ? title : "";
    const char* flag = cli_flag ? cli_flag : "";
    // Tested before the dialog, so an unattended run does not wait for a window nobody will
    // answer.
    if (session_is_unattended()) {
        std::fprintf(stderr,
                     "kelvanite: headless \xE2\x80\x94 cannot prompt for '%s'.\n"
                     "  Supply it on the command line:  %s <path>   (or set it in game.toml).\n",
                     t, flag);
        return false;
    }
    if (!psx_dialog_available()) {
        // say so rather than ending start-up without a word
        std::fprintf(stderr,
                     "kelvanite: no file dialog on this system \xE2\x80\x94 cannot prompt for '%s'.\n"
                     "  Supply it on the command line:  %s <path>   (or set it in game.toml).\n",
                     t, flag);
        return false;
    }
    std::string chosen;
    if (psx_dialog_pick_file(t, filter, &chosen) != 1 || chosen.empty())
        return false;
    out_path = path_from_utf8(chosen);
    return true;
}

// The casts are needed because isspace() is undefined for negative values, which UTF-8 bytes have
// where char is signed. For " a b " b stops at 1 and e at 4, giving "a b"; text of blanks alone
// gives an empty string.
std::string trim_copy(const std::string& text)
{
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b])))
        b++;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])))
        e--;
    return text.substr(b, e - b);
}

// The range test keeps the result independent of the locale and leaves the bytes of longer UTF-8
// characters alone.
std::string uppercase_ascii(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

// Two nulls are equal, but null and "" are not. Comparing "ab" with "abc" stops where the
// terminator meets 'c', so neither string is read past its end.
bool lps_streq_ci(const char* a, const char* b)
{
    if (!a || !b)
        return a == b;
    for (;; a++, b++) {
        char ca = *a, cb = *b;
        if (ca >= 'A' && ca <= 'Z')
            ca = char(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = char(cb - 'A' + 'a');
        if (ca != cb)
            return false;
        if (!ca)
            return true;
    }
}

// Toolchain discovery, health and activation.
#include "codegen/codegen_toolchain.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "codegen/codegen_host.h"
#include "codegen/codegen_sidecar.h"
#include "config/host_paths.h"
#include "config/psx_switches.h"
#include "platform/psx_dirs.h"
#include "platform/psx_files.h"
#include "platform/psx_process.h"

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// Finds a cmake and compiler the host can build with, proves that they work and records them in
// the host's state. The search only looks for a cmake file in the candidate folders; the version,
// the tools and a trial compile are checked afterwards on the one folder it returns. A pack that
// passes is put into this process's environment, so that programs started later find it. When no
// pack passes, the system's own tools are tried with the same trial compile.
const char kExe[] = ".exe";
const char kPathSep = ';';
#else
const char kExe[] = "";
const char kPathSep = ':';
#endif
// The oldest pack version accepted, compared number by number, so 1.0.9 is too old.
const char kMinVersion[] = "1.0.14";
const char kLayout[] = "toolchains/cmake-clang-v1";

bool is_file(const std::string& p)
{
    return !p.empty() && psx_path_is_file(p.c_str()) == 1;
}
bool is_dir(const std::string& p)
{
    return !p.empty() && psx_path_is_dir(p.c_str()) == 1;
}
std::string tool(const std::string& bin, const char* name)
{
    return codegen_join(bin, std::string(name) + kExe);
}
std::string sw(PsxSwitchId id)
{
    const char* v = psx_switch_text(id);
    return v ? v : "";
}

// A variable of this process's environment (not a switch: the search
// path the programs the host starts are given).
std::string env_value(const char* name)
{
    const size_t n = std::strlen(name);
    // The '=' must follow the name directly, so asking for "PATH" does not return "PATHEXT".
    for (const std::string& e : psx_environment_copy())
        if (e.size() > n && e.compare(0, n, name) == 0 && e[n] == '=')
            return e.substr(n + 1);
    return {};
}

// Sub-folders that may hold a pack: not hidden, and not one set aside as
// broken ("<pack>.broken").
int first_sub(void* user, const char* name)
{
    auto* out = static_cast<std::vector<std::string>*>(user);
    // ".broken" has 7 characters: "latest.broken" is skipped, "latest" is kept.
    const size_t n = std::strlen(name);
    if (name[0] != '.' && !(n > 7 && std::strcmp(name + n - 7, ".broken") == 0))
        out->push_back(name);
    return 0;
}

bool probe_compiles(const std::string& compiler, const std::string& extra_path)
{
    std::error_code ec;
    const fs::path tmp = fs::temp_directory_path(ec);
    fs::path dir;
    if (ec || !psx::create_private_dir(tmp, "kelvanite-tc-probe-", dir))
        return false;
    const fs::path src = dir / "probe.c";
    const char text[] = "int main(void){return 0;}\n";
    // Compiles and links a whole program, so a missing linker or start-up file shows as well as a
    // bad compiler. "-x c" makes a C++ driver treat the source as C, and the size leaves out the
    // terminating zero.
    bool ok = psx::create_file_exclusive(src, text, sizeof text - 1) &&
              codegen_run_quiet({compiler, "-x", "c", src.string(), "-o", (dir / "probe").string()}, "",
                                extra_path) == 0;
    fs::remove_all(dir, ec);
    return ok;
}

} // namespace

int codegen_run_quiet(const std::vector<std::string>& argv, const std::string& cwd, const std::string& extra_path)
{
    return codegen_run_capture(argv, cwd, nullptr, 0, extra_path);
}

int codegen_run_capture(const std::vector<std::string>& argv, const std::string& cwd, std::string* out, size_t max,
                        const std::string& extra_path)
{
    PsxChildSpec spec;
    spec.argv = argv;
    spec.cwd = cwd;
    spec.lower_priority = false;
    spec.env = psx_environment_copy();
    // Goes in front of the search path of this child only. The separator is left out when there is
    // no old path, since an empty entry can mean the current folder.
    if (!extra_path.empty()) {
        const std::string old = env_value("PATH");
        psx_env_list_set(spec.env, "PATH", extra_path + (old.empty() ? "" : kPathSep + old));
    }
    PsxChild child;
    if (!psx_child_start(spec, &child, nullptr))
        return -1;
    char buf[512];
    long n;
    // Reading goes on after max characters are kept, or with no buffer at all, so that the child
    // can finish.
    while ((n = psx_child_read(&child, buf, sizeof buf)) > 0)
        if (out && out->size() < max)
            out->append(buf, std::min(size_t(n), max - out->size()));
    psx_child_close_output(&child);
    int code = -1;
    return psx_child_wait(&child, &code) ? code : -1;
}

std::vector<std::string> codegen_toolchain_cache_bases()
{
    std::vector<std::string> bases;
    // The order of the list is the search order: with XDG_DATA_HOME "/d" it starts with
    // "/d/vorlen/toolchains/cmake-clang-v1", then the same under "/d/kelvanite", then the two
    // under the home folder.
    const std::string xdg = sw(PSX_SW_XDG_DATA_HOME), home = sw(PSX_SW_HOME);
    for (const char* who : {"vorlen", "kelvanite"}) {
        if (!xdg.empty())
            bases.push_back(codegen_join(codegen_join(xdg, who), kLayout));
    }
    for (const char* who : {"vorlen", "kelvanite"}) {
        if (!home.empty())
            bases.push_back(codegen_join(codegen_join(home, std::string(".local/share/") + who), kLayout));
    }
    // XDG_DATA_HOME may itself name the home's .local/share, which would list the same folders
    // twice; the first of each is kept.
    std::vector<std::string> unique;
    for (const std::string& b : bases) {
        bool seen = false;
        for (const std::string& u : unique)
            seen = seen || u == b;
        if (!seen && b.size() <= 1399)
            unique.push_back(b);
    }
    return unique;
}

std::string codegen_pack_bin_under(const std::string& folder)
{
    if (!is_dir(folder))
        return {};
    // The folder may be a pack itself or hold packs; the pack itself wins, then the first
    // sub-folder listed that has a cmake.
    const std::string bin = codegen_join(folder, "bin");
    if (is_file(tool(bin, "cmake")))
        return bin;
    std::vector<std::string> subs;
    psx_dir_match(folder.c_str(), "*", PSX_DIR_FOLDERS, first_sub, &subs);
    for (const std::string& sub : subs) {
        const std::string b = codegen_join(codegen_join(folder, sub), "bin");
        if (is_file(tool(b, "cmake")))
            return b;
    }
    return {};
}

std::string codegen_resolve_toolchain_bin()
{
    const CodegenHostState& st = codegen_host_state();
    // The folder reported earlier comes first, but only while its cmake still exists.
    if (!st.cli_toolchain_bin.empty() && is_file(tool(st.cli_toolchain_bin, "cmake")))
        return st.cli_toolchain_bin;
    const std::string set = sw(PSX_SW_KELVANITE_TOOLCHAIN_DIR);
    // A setting that leads to no pack is passed over, and the search goes on.
    if (!set.empty()) {
        const std::string b = codegen_pack_bin_under(set);
        if (!b.empty())
            return b;
    }
    if (!st.project_root.empty()) {
        std::string stamped;
        // The stamp names the bin folder itself, not the pack's root. If that folder has gone, the
        // file test fails and the toolchain folder is searched instead.
        if (codegen_read_line_file(codegen_join(st.project_root, "toolchain/.kelvanite-bin"), &stamped) &&
            is_file(tool(stamped, "cmake")))
            return stamped;
        const std::string b = codegen_pack_bin_under(codegen_join(st.project_root, "toolchain"));
        if (!b.empty())
            return b;
    }
    for (const std::string& base : codegen_toolchain_cache_bases()) {
        // The empty name stands for the base itself, so packs under other names are considered
        // only after "latest" and "offline".
        for (const char* prefer : {"latest", "offline", ""}) {
            const std::string b = codegen_pack_bin_under(*prefer ? codegen_join(base, prefer) : base);
            if (!b.empty())
                return b;
        }
    }
    return {};
}

std::string codegen_pack_version(const std::string& pack_root)
{
    std::ifstream f(KelvaniteV4::path_from_utf8(codegen_join(pack_root, "vorlen-toolchain.json")), std::ios::binary);
    // If the file did not open, the read yields nothing and the empty text ends as "no version".
    // Only the first 4095 bytes are looked at.
    std::string text(4095, '\0');
    f.read(text.data(), std::streamsize(text.size()));
    text.resize(size_t(f.gcount()));
    size_t at = text.find("\"version\"");
    if (at == std::string::npos)
        return {};
    // 9 is the length of "version" with its quotes, so the next quote found opens the value.
    at = text.find('"', at + 9);
    if (at == std::string::npos)
        return {};
    const size_t end = text.find('"', at + 1);
    if (end == std::string::npos || end == at + 1 || end - at - 1 > 63)
        return {};
    return text.substr(at + 1, end - at - 1);
}

int codegen_version_cmp(const char* a, const char* b)
{
    a = a ? a : "";
    b = b ? b : "";
    if ((*a == 'v' || *a == 'V') && std::isdigit(static_cast<unsigned char>(a[1])))
        ++a;
    if ((*b == 'v' || *b == 'V') && std::isdigit(static_cast<unsigned char>(b[1])))
        ++b;
    // Each round compares one number and uses up at least one digit on both sides, so the loop
    // ends. "1.0.9" against "1.0.14" is -1, since 9 < 14; "1.0" against "1.0.0" is -1, since the
    // first runs out; "1.0.14-a" against "1.0.14" is 0, since what follows the numbers is ignored.
    for (;;) {
        const bool da = std::isdigit(static_cast<unsigned char>(*a)), db = std::isdigit(static_cast<unsigned char>(*b));
        if (da && !db)
            return 1;
        if (!da && !db)
            return 0;
        if (!da)
            return -1;
        unsigned long long x = 0, y = 0;
        while (std::isdigit(static_cast<unsigned char>(*a)))
            x = x * 10 + unsigned(*a++ - '0');
        while (std::isdigit(static_cast<unsigned char>(*b)))
            y = y * 10 + unsigned(*b++ - '0');
        if (x != y)
            return x < y ? -1 : 1;
        if (*a == '.')
            ++a;
        if (*b == '.')
            ++b;
    }
}

int codegen_activate_toolchain(const std::string& bin)
{
    if (bin.empty())
        return 0;
    // The pack's root is the folder above bin; the variables below point there.
    const std::string root = KelvaniteV4::path_utf8(KelvaniteV4::path_from_utf8(bin).parent_path());
    const std::string old = env_value("PATH");
    std::string path = bin;
    // The final order is the pack's python/bin when it exists, its bin, then the old path.
    const std::string py = codegen_join(root, "python/bin");
    if (is_dir(py))
        path = py + kPathSep + path;
    if (!old.empty())
        path += kPathSep + old;
    // a PATH that does not fit is refused, never cut
    if (path.size() > 8191)
        return 0;
    // The length check comes before the first change, so a refusal leaves the environment as it
    // was.
    psx_env_set("PATH", path.c_str());
    psx_env_set("VORLEN_TOOLCHAIN_DIR", root.c_str());
    psx_env_set("ZLIB_ROOT", root.c_str());
    // The root is added only when the text does not already contain it, so repeated activation
    // does not lengthen this list. One that would grow too long stays as it is, and activation
    // still succeeds.
    const std::string prefix = env_value("CMAKE_PREFIX_PATH");
    if (prefix.empty())
        psx_env_set("CMAKE_PREFIX_PATH", root.c_str());
    else if (prefix.find(root) == std::string::npos && prefix.size() + root.size() < 8191)
        psx_env_set("CMAKE_PREFIX_PATH", (root + kPathSep + prefix).c_str());
    codegen_host_state().toolchain_bin = bin;
    return 1;
}

int codegen_pack_bin_is_healthy(const std::string& bin)
{
    const std::string cmake = tool(bin, "cmake"), clang = tool(bin, "clang");
    if (!is_file(cmake) || codegen_run_quiet({cmake, "--version"}, "") != 0)
        return 0;
    // Either name of the linker will do, but one must be in the pack, even if the system has its
    // own.
    if (!is_file(clang) || !(is_file(tool(bin, "ld.lld")) || is_file(tool(bin, "lld"))))
        return 0;
    if (codegen_run_quiet({clang, "--version"}, "") != 0)
        return 0;
    return probe_compiles(clang, bin) ? 1 : 0;
}

int codegen_system_toolchain_healthy()
{
    // No minimum version applies here; the tools only have to run and pass the trial compile.
    const std::string cmake = psx_find_program("cmake"), cxx = psx_find_program("c++");
    if (cmake.empty() || cxx.empty() || codegen_run_quiet({cmake, "--version"}, "") != 0)
        return 0;
    return probe_compiles(cxx, "") ? 1 : 0;
}

int codegen_pack_ready(const std::string& bin)
{
    CodegenHostState& st = codegen_host_state();
    if (bin.empty())
        return 0;
    const std::string root = KelvaniteV4::path_utf8(KelvaniteV4::path_from_utf8(bin).parent_path());
    const std::string version = codegen_pack_version(root);
    // The version is checked before the health test, so an old or unmarked pack is refused without
    // starting a program.
    if (version.empty() || codegen_version_cmp(version.c_str(), kMinVersion) < 0 || !codegen_pack_bin_is_healthy(bin))
        return 0;
    if (!codegen_activate_toolchain(bin))
        return 0;
    // Stored only after activation succeeded, so a refused pack leaves the earlier cmake and
    // compiler in place.
    st.cmake = tool(bin, "cmake");
    st.compiler = tool(bin, "clang");
    return 1;
}

int codegen_toolchain_ready()
{
    CodegenHostState& st = codegen_host_state();
    // Stays empty when the system's tools are chosen, so it names a folder only for an active
    // pack.
    st.toolchain_bin.clear();
    // Only the one folder found is tried: if it proves unhealthy, the system's tools come next,
    // not the remaining cache folders.
    if (codegen_pack_ready(codegen_resolve_toolchain_bin()))
        return 1;
    if (!codegen_system_toolchain_healthy())
        return 0;
    st.cmake = psx_find_program("cmake");
    st.compiler = psx_find_program("c++");
    return 1;
}

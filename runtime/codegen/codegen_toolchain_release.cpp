// Published toolchain packs: release addresses, the latest tag, the
// checked download.
#include "codegen/codegen_toolchain_release.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "codegen/bios_module_pin.h"
#include "codegen/codegen_host.h"
#include "codegen/codegen_job_support.h"
#include "codegen/codegen_toolchain.h"
#include "codegen/codegen_toolchain_install.h"
#include "config/host_paths.h"
#include "config/psx_switches.h"
#include "platform/psx_dirs.h"
#include "platform/psx_files.h"
#include "platform/psx_process.h"

namespace fs = std::filesystem;
using KelvaniteV4::path_from_utf8;
using KelvaniteV4::path_utf8;

#ifdef _WIN32
// Used as the last part of the download address and as the file name in the scratch folder, so it
// must match the published file's name exactly.
const char kToolchainAsset[] = "cmake-clang-v1-windows-x64.zip";
#else
const char kToolchainAsset[] = "cmake-clang-v1-linux-x64.zip";
#endif

namespace {

#ifdef _WIN32
// Takes the output of the header request, so that the captured text holds the final address and
// nothing else.
const char kNullFile[] = "NUL";
#else
const char kNullFile[] = "/dev/null";
#endif

// The packs this build trusts. None is published yet, so a download is
// refused until a release's digest is pinned here.
const std::array<ToolchainPin, 0> kPins{};
// Borrowed, not copied: the object passed to codegen_toolchain_pin_for_test must live as long as
// it is set.
const ToolchainPin* s_test_pin = nullptr;

// A setting that is present but empty counts as not set and gives the fallback.
std::string setting(PsxSwitchId id, const char* fallback)
{
    const char* v = psx_switch_text(id);
    return v && *v ? v : fallback;
}

// No repository is named by default: nothing is published yet, and a
// guessed name would ask a stranger's repository on every start.
std::string repository()
{
    // Empty means that no repository is configured. The functions that start curl test for this
    // first, because the address builders below don't.
    return setting(PSX_SW_KELVANITE_TOOLCHAIN_REPO, "");
}

// https for the real service; local files for a mirror the player keeps.
// Redirects may only lead to https. Addresses go after "--url", so a
// setting can never be read as an option.
std::vector<std::string> curl_argv(const std::string& curl)
{
    return {curl, "--proto", "=https,file", "--proto-redir", "=https"};
}

} // namespace

// The comparison is exact, so letter case counts. kPins has no entries, so at present a match can
// come just from the test pin; null means the pack must not be installed.
const ToolchainPin* codegen_toolchain_pin_for(const std::string& sha256)
{
    for (const ToolchainPin& p : kPins)
        if (sha256 == p.sha256)
            return &p;
    if (s_test_pin && sha256 == s_test_pin->sha256)
        return s_test_pin;
    return nullptr;
}

// Passing null takes the test pin away again.
void codegen_toolchain_pin_for_test(const ToolchainPin* pin)
{
    s_test_pin = pin;
}

// With the repository "owner/name" the path is "/owner/name/releases/latest/download/" followed by
// the asset name. The web setting replaces everything before that path, which is how a file mirror
// is used.
std::string codegen_toolchain_download_url()
{
    return setting(PSX_SW_KELVANITE_TOOLCHAIN_WEB, "https://github.com") + "/" +
           repository() + "/releases/latest/download/" +
           kToolchainAsset;
}

std::string codegen_toolchain_api_url()
{
    return setting(PSX_SW_KELVANITE_TOOLCHAIN_API, "https://api.github.com") + "/repos/" +
           repository() + "/releases/latest";
}

std::string codegen_toolchain_page_url()
{
    return setting(PSX_SW_KELVANITE_TOOLCHAIN_WEB, "https://github.com") + "/" +
           repository() + "/releases/latest";
}

std::string codegen_release_tag_in(const std::string& text)
{
    size_t at = text.find("\"tag_name\"");
    if (at != std::string::npos) {
        // "tag_name" with its two quotes is 10 characters, so the search starts behind the key. In
        // "tag_name": "v1.0.14" the value's quotes are at 12 and 20, and 20 - 12 - 1 = 7
        // characters are taken.
        const size_t open = text.find('"', at + 10);
        const size_t close = open == std::string::npos ? open : text.find('"', open + 1);
        // Covers a missing quote as well as an empty value. Once the key was found there is no
        // second try with the address form below.
        if (close == std::string::npos || close == open + 1)
            return {};
        // At most 63 characters are kept; a longer tag is cut, not refused.
        const std::string tag = text.substr(open + 1, std::min<size_t>(close - open - 1, 63));
        // a tag is one word: anything else is not an answer we understand
        return tag.find_first_of(" \t\r\n") == std::string::npos ? tag : std::string();
    }
    // The second form is a release page address, as the fallback request of
    // codegen_remote_toolchain_version prints it.
    at = text.find("/releases/tag/");
    if (at == std::string::npos)
        return {};
    // 14 is the length of "/releases/tag/". The tag then runs to the first delimiter or, when
    // there is none, to the end of the text.
    at += 14;
    const size_t end = text.find_first_of("\"\n\r #'?", at);
    return text.substr(at, std::min<size_t>((end == std::string::npos ? text.size() : end) - at, 63));
}

// out must not be null and is cleared first, so every failure leaves it empty.
int codegen_remote_toolchain_version(std::string* out)
{
    out->clear();
    if (repository().empty())
        return 0;
    const std::string curl = psx_find_program("curl");
    CodegenScratchDir dir;
    if (curl.empty() || !dir.make("kelvanite-tc-latest-"))
        return 0;
    const std::string file = path_utf8(dir.path / "latest.json");
    // -f makes curl exit with an error on an HTTP error status, which is what leads to the second
    // request. Each request may take 15 seconds, so the two together can hold the caller for about
    // 30.
    std::vector<std::string> argv = curl_argv(curl);
    for (const std::string& a : {std::string("-fsSL"), std::string("--connect-timeout"), std::string("5"),
                                 std::string("--max-time"), std::string("15"), std::string("-A"),
                                 std::string("kelvanite-codegen"), std::string("-H"),
                                 std::string("Accept: application/vnd.github+json"), std::string("-o"), file,
                                 std::string("--url"), codegen_toolchain_api_url()})
        argv.push_back(a);
    std::string text;
    if (codegen_run_quiet(argv, "") == 0 && psx_path_is_file(file.c_str()) == 1) {
        std::ifstream f(path_from_utf8(file), std::ios::binary);
        // At most 8191 bytes are looked at and the string is then cut to what was read. A
        // "tag_name" further into the answer would not be found.
        text.resize(8191);
        f.read(text.data(), std::streamsize(text.size()));
        text.resize(size_t(f.gcount()));
    } else {
        // the release page redirects to ".../releases/tag/<tag>"
        argv = curl_argv(curl);
        // -I asks for headers only, -L follows the redirect and -w prints the address it ended at.
        // This runs when the first request failed, not when its answer merely held no tag.
        for (const std::string& a :
             {std::string("-fsSIL"), std::string("--connect-timeout"), std::string("5"), std::string("--max-time"),
              std::string("15"), std::string("-A"), std::string("kelvanite-codegen"), std::string("-o"),
              std::string(kNullFile), std::string("-w"), std::string("%{url_effective}"), std::string("--url"),
              codegen_toolchain_page_url()})
            argv.push_back(a);
        if (codegen_run_capture(argv, "", &text, 8191) != 0)
            return 0;
    }
    *out = codegen_release_tag_in(text);
    return out->empty() ? 0 : 1;
}

int codegen_download_and_install_toolchain(CodegenProgressFn progress, void* context, std::string* error)
{
    // Tested before the address is built, since an empty repository would still give a well-formed
    // but meaningless address.
    if (repository().empty())
        return codegen_fail(error, "No toolchain release repository is set (KELVANITE_TOOLCHAIN_REPO, owner/name).");
    const std::string url = codegen_toolchain_download_url();
    if (url.size() > 511)
        return codegen_fail(error, "The toolchain download address is too long.");
    CodegenScratchDir dir;
    if (!dir.make("kelvanite-tc-dl-"))
        return codegen_fail(error, "Cannot create a private temporary folder for the download.");
    const std::string zip = path_utf8(dir.path / kToolchainAsset);
    codegen_report(progress, context, 0.10f, "Downloading portable cmake/clang\xE2\x80\xA6");
    const std::string curl = psx_find_program("curl");
    if (curl.empty())
        return codegen_fail(error, "Toolchain download failed (curl not found). Check network / curl.");
    // No total time limit is set here, unlike in the version query, so a slow transfer may run on.
    // A failed attempt is repeated up to 3 times, 2 seconds apart.
    std::vector<std::string> argv = curl_argv(curl);
    for (const std::string& a : {std::string("-fsSL"), std::string("--retry"), std::string("3"),
                                 std::string("--retry-delay"), std::string("2"), std::string("-o"), zip,
                                 std::string("--url"), url})
        argv.push_back(a);
    const int code = codegen_run_quiet(argv, "");
    // codegen_run_quiet gives -1 when curl could not be started; the message shows that as exit 1.
    if (code != 0)
        return codegen_fail(error, "Toolchain download failed (curl exit " + std::to_string(code < 0 ? 1 : code) +
                               "). Check network / curl.");
    // An exit code of 0 alone is not taken as proof that a file was written.
    if (psx_path_is_file(zip.c_str()) != 1)
        return codegen_fail(error, "Toolchain download failed: nothing was received.");
    // nothing downloaded is unpacked, let alone run, unless this build trusts it
    const std::string digest = bios_module_file_sha256(zip);
    if (!codegen_toolchain_pin_for(digest))
        return codegen_fail(error, "The downloaded toolchain pack is not one this build trusts (SHA-256 " + digest +
                               "); it was not installed.");
    return codegen_install_toolchain_zip(zip, progress, context, error);
}

int codegen_toolchain_update_available(std::string* local, std::string* remote)
{
    local->clear();
    remote->clear();
    // The first character decides: "1" or "yes" skips the check, while an empty value or one
    // starting with "0" does not.
    const char* skip = psx_switch_text(PSX_SW_VORLEN_TOOLCHAIN_SKIP_UPDATE);
    if (skip && *skip && *skip != '0')
        return 0;
    if (codegen_host_state().project_root.empty())
        return 0;
    // Done before the local version is read, so a pack under the earlier cache name counts as
    // installed.
    codegen_migrate_legacy_toolchain();
    *local = codegen_local_toolchain_version();
    // no pack of ours to update (the system's toolchain is in use): no query
    if (local->empty())
        return 0;
    // The result can be ignored because a failed query leaves remote empty, and the return below
    // then gives 0.
    codegen_remote_toolchain_version(remote);
    // Just a strictly older local pack counts: "1.0.13" against "v1.0.14" gives 1, while
    // "1.0.14-rc1" against "1.0.14" compares equal and gives 0. Both texts are filled for the
    // caller either way.
    return !local->empty() && !remote->empty() && codegen_version_cmp(local->c_str(), remote->c_str()) == -1 ? 1 : 0;
}

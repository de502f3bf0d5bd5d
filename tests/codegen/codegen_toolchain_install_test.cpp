// Toolchain installation from ZIPs (picked, and downloaded from file://
// addresses), the cache layout, healing and discarding broken packs, the
// earlier cache name, and the update check, on scratch trees with packs of
// stand-in tools.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "codegen/bios_module_pin.h"
#include "codegen/codegen_host.h"
#include "codegen/codegen_sidecar.h"
#include "codegen/codegen_toolchain.h"
#include "codegen/codegen_toolchain_install.h"
#include "codegen/codegen_toolchain_release.h"
#include "mods/zip_writer.h"
#include "support/switches.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const char kOk[] = "#!/bin/sh\nexit 0\n";
// Creates the file named after -o, as a real link would. kOk in the place of clang would exit 0
// but leave no output behind.
const char kLinks[] = "#!/bin/sh\nwhile [ $# -gt 0 ]; do [ \"$1\" = -o ] && : > \"$2\"; shift; done\nexit 0\n";
const char kFails[] = "#!/bin/sh\nexit 1\n";

// The entries of a pack under prefix ("" or "dir/"); version null: no
// version file.
std::vector<ziptest::Entry> pack_entries(const std::string& prefix, const char* version, const char* clang = kLinks)
{
    std::vector<ziptest::Entry> e;
    // 0100755 is the Unix mode of a regular file with rwxr-xr-x, which the extractor has to carry
    // over for the tool to run. Keep cmake as the first entry: the "no cmake" case drops it by
    // erasing begin().
    e.push_back({prefix + "bin/cmake", kOk, true, false, 0, 0100755});
    e.push_back({prefix + "bin/clang", clang, true, false, 0, 0100755});
    e.push_back({prefix + "bin/ld.lld", kOk, true, false, 0, 0100755});
    if (version)
        e.push_back({prefix + "vorlen-toolchain.json", std::string("{\"version\": \"") + version + "\"}"});
    return e;
}

void write(const fs::path& p, const std::string& text, bool exec = false)
{
    fs::create_directories(p.parent_path());
    // The stream is a temporary and closes at the end of this statement. That matters for scripts,
    // since Linux refuses to run a file that is still open for writing.
    std::ofstream(p, std::ios::binary) << text;
    if (exec)
        fs::permissions(p, fs::perms::owner_all);
}

// Environment the activation changes, put back after each test.
struct SavedEnv {
    std::vector<std::pair<std::string, std::string>> saved;
    // Names that had no value are kept apart because putting them back means removing them;
    // setting them to "" would leave them defined.
    std::vector<std::string> unset;
    SavedEnv()
    {
        for (const char* n : {"PATH", "CMAKE_PREFIX_PATH", "VORLEN_TOOLCHAIN_DIR", "KELVANITE_TOOLCHAIN_DIR", "ZLIB_ROOT"}) {
            if (const char* v = std::getenv(n))
                saved.emplace_back(n, v);
            else
                unset.push_back(n);
        }
    }
    // Runs when the fixture is destroyed, so the environment comes back even when an ASSERT ends a
    // test early.
    ~SavedEnv()
    {
        for (auto& [n, v] : saved)
            setenv(n.c_str(), v.c_str(), 1);
        for (auto& n : unset)
            unsetenv(n.c_str());
    }
};

struct Toolchain : ::testing::Test {
    void SetUp() override
    {
        codegen_host_reset();
        codegen_host_state().cfg = &kCodegenConfig;
        // The root is set directly, so these tests do not depend on project discovery. Installs
        // add a toolchain link inside this folder.
        codegen_host_state().project_root = (dir.path() / "project").string();
        fs::create_directories(dir.path() / "project");
        for (const char* s : {"KELVANITE_PROJECT_ROOT", "KELVANITE_TOOLCHAIN_DIR", "HOME", "KELVANITE_TOOLCHAIN_REPO",
                              "KELVANITE_TOOLCHAIN_WEB", "KELVANITE_TOOLCHAIN_API", "VORLEN_TOOLCHAIN_SKIP_UPDATE"})
            psxtest::set_switch(s, nullptr);
        psxtest::set_switch("XDG_DATA_HOME", data().string().c_str());
        // no system cmake or compiler on PATH: only packs count; curl stays
        fs::create_directories(dir.path() / "sysbin");
        fs::create_symlink("/usr/bin/curl", dir.path() / "sysbin/curl");
        // The scripted tools still run with this narrow PATH: they name /bin/sh by its full path
        // and use only what the shell has built in.
        setenv("PATH", (dir.path() / "sysbin").c_str(), 1);
    }
    void TearDown() override
    {
        // The pin override outlives a test, and one test passes the address of a local variable,
        // so it is dropped here before the next test starts.
        codegen_toolchain_pin_for_test(nullptr);
        codegen_host_reset();
    }
    fs::path data() const { return dir.path() / "data"; }
    // New installs go under vorlen. The kelvanite folder with the same ending is the earlier
    // location, which the migration test fills.
    fs::path base() const { return data() / "vorlen/toolchains/cmake-clang-v1"; }
    fs::path zip_file(const std::vector<ziptest::Entry>& entries, const char* name = "pack.zip")
    {
        // Each call with the default name overwrites the same pack.zip, so a path from an earlier
        // call leads to the newest archive.
        write(dir.path() / name, ziptest::zip(entries));
        return dir.path() / name;
    }
    // Built together with the fixture, so it records the environment before SetUp replaces PATH,
    // and it restores the values after TearDown has run.
    SavedEnv env;
    psxtest::TempDir dir{"codegen_tc"};
};

TEST_F(Toolchain, ZipShapesInstallUnderTheirVersionTag)
{
    struct Case {
        const char* what;
        std::string prefix;
        const char* version;
        const char* tag;   // null: refused
        const char* error; // the refusal's sentence
    };
    // The tag becomes a folder name next to the "latest" link. A version of "latest" would clash
    // with that link and falls back to "offline", as a missing version does. A slash would make
    // two folders, so 1.0/22 becomes 1.0_22. A leading v is kept.
    const Case cases[] = {
        {"one top-level folder", "cmake-clang-v1/", "1.0.20", "1.0.20", nullptr},
        {"pack at the root", "", "v1.0.21", "v1.0.21", nullptr},
        {"no version file", "", nullptr, "offline", nullptr},
        {"version latest", "x/", "latest", "offline", nullptr},
        {"slash in the version", "", "1.0/22", "1.0_22", nullptr},
        {"pack two levels down", "a/b/", "1.0.20", nullptr, "Extracted toolchain but cmake was not found."},
        {"no cmake", "", "1.0.20", nullptr, "Toolchain zip missing bin/cmake."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts with no cache and no project link, so a pack from the row before cannot
        // satisfy its checks.
        fs::remove_all(data());
        fs::remove_all(dir.path() / "project/toolchain");
        std::vector<ziptest::Entry> entries = pack_entries(c.prefix, c.version);
        if (std::string(c.what) == "no cmake")
            entries.erase(entries.begin());
        std::string error;
        const int ok = codegen_install_toolchain_zip(zip_file(entries).string(), nullptr, nullptr, &error);
        // Checked before the rows split: the staging folder must be gone after a refusal as well
        // as after an install.
        EXPECT_FALSE(fs::exists(base() / ".staging-host"));
        if (!c.tag) {
            EXPECT_EQ(ok, 0);
            EXPECT_EQ(error, c.error);
            continue;
        }
        ASSERT_EQ(ok, 1) << error;
        const fs::path q = base() / c.tag;
        // the tools kept their execute bit, so the pack runs and is active
        EXPECT_EQ(codegen_host_state().toolchain_bin, (q / "bin").string());
        // This ownership is what a later cleanup goes by: a pack that is not ours stays when a
        // newer version is installed.
        EXPECT_EQ(codegen_pack_is_ours(q.string()), 1);
        EXPECT_TRUE(fs::is_symlink(base() / "latest"));
        // Both sides are resolved, because the scratch folder may itself be reached through a link
        // and plain paths would then differ.
        EXPECT_EQ(fs::canonical(base() / "latest"), fs::canonical(q));
        EXPECT_TRUE(fs::is_symlink(dir.path() / "project/toolchain"));
        std::string stamp;
        // project/toolchain is a link, so this stamp is read from the folder it leads to. It names
        // the bin of the versioned folder and not the one under "latest".
        ASSERT_TRUE(codegen_read_line_file((dir.path() / "project/toolchain/.kelvanite-bin").string(), &stamp));
        EXPECT_EQ(stamp, (q / "bin").string());
    }
}

TEST_F(Toolchain, ZipRefusalsLeaveNothingInstalled)
{
    std::string error;
    EXPECT_EQ(codegen_install_toolchain_zip((dir.path() / "none.zip").string(), nullptr, nullptr, &error), 0);
    EXPECT_EQ(error, "Toolchain zip not found: " + (dir.path() / "none.zip").string());
    // a name leading out of the staging folder is refused before anything is written
    std::vector<ziptest::Entry> evil = pack_entries("", "1.0.20");
    evil.push_back({"../escaped", "x"});
    EXPECT_EQ(codegen_install_toolchain_zip(zip_file(evil).string(), nullptr, nullptr, &error), 0);
    EXPECT_EQ(error, "Failed to extract toolchain zip (unsafe ZIP path: ../escaped).");
    // From the staging folder base()/.staging-host, "../escaped" would land exactly here.
    EXPECT_FALSE(fs::exists(base() / "escaped"));
    // a link entry could point a later write anywhere
    std::vector<ziptest::Entry> link = pack_entries("", "1.0.20");
    // 0120777 is the Unix mode of a symbolic link, whose content is its target. Honouring it would
    // make bin/ld lead to /etc.
    link.push_back({"bin/ld", "/etc", false, false, 0, 0120777});
    EXPECT_EQ(codegen_install_toolchain_zip(zip_file(link).string(), nullptr, nullptr, &error), 0);
    EXPECT_EQ(error, "Failed to extract toolchain zip (cannot extract archive entry: bin/ld).");
    // The rest of that archive was a complete 1.0.20 pack, so this shows that one bad entry stops
    // the whole install.
    EXPECT_FALSE(fs::exists(base() / "1.0.20"));
    // SetUp has already cleared HOME, so without XDG_DATA_HOME there is nothing left to derive the
    // cache folder from.
    psxtest::set_switch("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(codegen_install_toolchain_zip(zip_file(pack_entries("", "1.0.20")).string(), nullptr, nullptr, &error), 0);
    EXPECT_EQ(error, "Cannot resolve shared toolchain directory.");
}

TEST_F(Toolchain, ANewVersionRemovesOlderInstallsOfOursOnly)
{
    std::string error;
    ASSERT_EQ(codegen_install_toolchain_zip(zip_file(pack_entries("p/", "1.0.20")).string(), nullptr, nullptr, &error), 1)
        << error;
    // Two neighbours that must survive the cleanup: a folder with a leading dot, and a pack the
    // installer did not put there.
    write(base() / ".keep/x", "x");
    write(base() / "players/bin/cmake", kOk, true); // a pack the player put there
    std::vector<std::pair<float, std::string>> steps;
    // A lambda without captures converts to a plain function pointer, so the vector that collects
    // the steps travels through ctx.
    auto progress = [](void* ctx, float f, const char* text) {
        static_cast<std::vector<std::pair<float, std::string>>*>(ctx)->emplace_back(f, text);
    };
    ASSERT_EQ(codegen_install_toolchain_zip(zip_file(pack_entries("p/", "1.0.21")).string(), progress, &steps, &error), 1)
        << error;
    EXPECT_FALSE(fs::exists(base() / "1.0.20"));
    EXPECT_TRUE(fs::exists(base() / "1.0.21/bin/cmake"));
    EXPECT_EQ(fs::canonical(base() / "latest"), fs::canonical(base() / "1.0.21"));
    EXPECT_TRUE(fs::exists(base() / ".keep/x"));
    EXPECT_TRUE(fs::exists(base() / "players/bin/cmake"));
    // the project's link follows the new pack, whose bin the stamp names
    std::string stamp;
    ASSERT_TRUE(codegen_read_line_file((dir.path() / "project/toolchain/.kelvanite-bin").string(), &stamp));
    EXPECT_EQ(stamp, (base() / "1.0.21/bin").string());
    // Order matters as much as the values: older installs are reported as going only after the new
    // pack's activation. The bytes E2 80 A6 are the UTF-8 ellipsis.
    const std::vector<std::pair<float, std::string>> want = {
        {0.45f, "Extracting portable cmake/clang\xE2\x80\xA6"},
        {0.70f, "Installing into shared toolchain cache\xE2\x80\xA6"},
        {0.85f, "Activating toolchain\xE2\x80\xA6"},
        {0.92f, "Removing older toolchain installs\xE2\x80\xA6"},
    };
    EXPECT_EQ(steps, want);
}

TEST_F(Toolchain, BrokenCachesAreHealedWithANote)
{
    std::string error;
    // The result is 0 because the pack cannot link, yet its files stay installed. That leaves the
    // broken cache the next steps need.
    ASSERT_EQ(codegen_install_toolchain_zip(zip_file(pack_entries("", "1.0.20", kFails)).string(), nullptr, nullptr,
                                            &error),
              0);
    // the pack is in place (its clang cannot link) and "latest" points at it
    ASSERT_TRUE(fs::exists(base() / "1.0.20/bin/cmake"));
    // The readiness check is more than a query: on a broken cache it also removes the links,
    // renames the pack and records a note.
    EXPECT_EQ(codegen_toolchain_is_ready(), 0);
    // symlink_status looks at the link itself. Plain exists() follows it and would also say false
    // for a link left dangling, which would hide a missed removal.
    EXPECT_FALSE(fs::exists(fs::symlink_status(base() / "latest")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "project/toolchain")));
    // the pack "latest" led to was set aside, and is not found any more
    EXPECT_FALSE(fs::exists(base() / "1.0.20"));
    // Setting aside means renaming with .broken added, so the files are still on disk but the
    // folder no longer counts as a pack.
    EXPECT_TRUE(fs::exists(base() / "1.0.20.broken/bin/cmake"));
    ASSERT_NE(codegen_toolchain_repair_note(), nullptr);
    EXPECT_STREQ(codegen_toolchain_repair_note(),
                 "Removed a broken portable toolchain cache (compiler/linker failed a smoke test). Download the latest "
                 "pack to continue.");
    // a broken pack the player named is used as it is, never moved
    write(dir.path() / "own/bin/cmake", kOk, true);
    write(dir.path() / "own/bin/clang", kFails, true);
    write(dir.path() / "own/bin/ld.lld", kOk);
    psxtest::set_switch("KELVANITE_TOOLCHAIN_DIR", (dir.path() / "own").c_str());
    EXPECT_EQ(codegen_toolchain_is_ready(), 0);
    EXPECT_TRUE(fs::exists(dir.path() / "own/bin/clang"));
    EXPECT_FALSE(fs::exists(dir.path() / "own.broken"));

    // with nothing to heal, only the discard note
    psxtest::set_switch("KELVANITE_TOOLCHAIN_DIR", nullptr);
    ASSERT_EQ(codegen_install_toolchain_zip(zip_file(pack_entries("", "1.0.22")).string(), nullptr, nullptr, &error), 1);
    // The pack was sound when installed and breaks only now, in place. With "latest" removed as
    // well, the readiness check has to come upon it as a versioned folder, which leads to the
    // other note.
    write(base() / "1.0.22/bin/clang", kFails, true);
    fs::remove(base() / "latest");
    EXPECT_EQ(codegen_toolchain_is_ready(), 0);
    EXPECT_TRUE(fs::exists(base() / "1.0.22.broken"));
    EXPECT_STREQ(codegen_toolchain_repair_note(),
                 "Portable toolchain is installed but cannot compile/link (path or library error). Redownload the "
                 "latest pack.");

    // a sound cache: ready, no note
    ASSERT_EQ(codegen_install_toolchain_zip(zip_file(pack_entries("", "1.0.23")).string(), nullptr, nullptr, &error), 1);
    EXPECT_EQ(codegen_toolchain_is_ready(), 1);
    // The previous readiness check left a note, so this also shows that a successful one clears
    // it.
    EXPECT_EQ(codegen_toolchain_repair_note(), nullptr);
}

TEST_F(Toolchain, EnsureModesAndTheCheckedDownload)
{
    std::string error;
    // Mode 0 only looks for a pack, mode 1 may download one, and mode 2 installs the ZIP given as
    // the second argument.
    EXPECT_EQ(codegen_ensure_toolchain(0, nullptr, nullptr, nullptr, &error), 0);
    EXPECT_EQ(error, "No portable toolchain found. Enable automatic download, pick a cmake-clang-v1 zip, or set "
                     "KELVANITE_TOOLCHAIN_DIR.");
    // no release repository named: nothing is asked
    EXPECT_EQ(codegen_ensure_toolchain(1, nullptr, nullptr, nullptr, &error), 0);
    EXPECT_EQ(error, "No toolchain release repository is set (KELVANITE_TOOLCHAIN_REPO, owner/name).");
    // the release's download path as a local mirror
    const std::string zip = ziptest::zip(pack_entries("", "1.0.20"));
    psxtest::set_switch("KELVANITE_TOOLCHAIN_WEB", ("file://" + (dir.path() / "web").string()).c_str());
    psxtest::set_switch("KELVANITE_TOOLCHAIN_REPO", "o/r");
    EXPECT_EQ(codegen_ensure_toolchain(1, nullptr, nullptr, nullptr, &error), 0);
    EXPECT_EQ(error, "Toolchain download failed (curl exit 37). Check network / curl.");
    const fs::path published = dir.path() / "web/o/r/releases/latest/download" / kToolchainAsset;
    write(published, zip);
    // Hashed from the published file itself, so both the refusal's message and the pin below refer
    // to the exact bytes that curl fetches.
    const std::string digest = bios_module_file_sha256(published.string());
    ASSERT_EQ(digest.size(), 64u);
    // not pinned: never unpacked
    EXPECT_EQ(codegen_ensure_toolchain(1, nullptr, nullptr, nullptr, &error), 0);
    EXPECT_EQ(error, "The downloaded toolchain pack is not one this build trusts (SHA-256 " + digest +
                         "); it was not installed.");
    EXPECT_FALSE(fs::exists(base() / "1.0.20"));
    // Only the pin differs from the refused attempt above: the same file from the same address now
    // installs.
    const ToolchainPin pin = {"1.0.20", digest.c_str()};
    codegen_toolchain_pin_for_test(&pin);
    ASSERT_EQ(codegen_ensure_toolchain(1, nullptr, nullptr, nullptr, &error), 1) << error;
    EXPECT_EQ(codegen_host_state().toolchain_bin, (base() / "1.0.20/bin").string());
    // ready now: mode 1 installs nothing more, mode 2 takes the picked ZIP
    EXPECT_EQ(codegen_ensure_toolchain(1, zip_file(pack_entries("", "1.0.30")).c_str(), nullptr, nullptr, &error), 1);
    EXPECT_FALSE(fs::exists(base() / "1.0.30"));
    ASSERT_EQ(codegen_ensure_toolchain(2, (dir.path() / "pack.zip").c_str(), nullptr, nullptr, &error), 1) << error;
    EXPECT_EQ(fs::canonical(base() / "latest"), fs::canonical(base() / "1.0.30"));
    // a pack below the minimum version installs but is not ready
    EXPECT_EQ(codegen_ensure_toolchain(2, zip_file(pack_entries("", "1.0.13")).c_str(), nullptr, nullptr, &error), 0);
    EXPECT_EQ(error, "Toolchain zip installed but cmake will not run (or is below version 1.0.14). Set "
                     "KELVANITE_TOOLCHAIN_DIR to a pack whose bin/cmake passes --version.");
    // With the root gone, the error is about the root and not about a missing pack, so the root is
    // checked before any search.
    codegen_host_state().project_root.clear();
    EXPECT_EQ(codegen_ensure_toolchain(0, nullptr, nullptr, nullptr, &error), 0);
    EXPECT_EQ(error, "Project root is not available.");
    // the download's private folders are gone
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
        EXPECT_NE(e.path().filename().string().rfind("kelvanite-tc-dl-", 0), 0u) << e.path();
}

TEST_F(Toolchain, TheEarlierCacheNameIsMigrated)
{
    const fs::path legacy = data() / "kelvanite/toolchains/cmake-clang-v1/latest";
    write(legacy / "bin/cmake", kOk, true);
    write(legacy / "bin/clang", kLinks, true);
    write(legacy / "bin/ld.lld", kOk);
    write(legacy / "vorlen-toolchain.json", "{\"version\": \"1.0.15\"}");
    EXPECT_EQ(codegen_toolchain_is_ready(), 1);
    // Migration adds a link and copies nothing: the files stay in the old folder and the new
    // "latest" leads to them. The active bin is nevertheless named through the new path.
    EXPECT_TRUE(fs::is_symlink(base() / "latest"));
    EXPECT_EQ(fs::canonical(base() / "latest"), fs::canonical(legacy));
    EXPECT_EQ(codegen_host_state().toolchain_bin, (base() / "latest/bin").string());
}

TEST_F(Toolchain, UpdateCheckComparesWithTheLatestRelease)
{
    std::string error;
    ASSERT_EQ(codegen_install_toolchain_zip(zip_file(pack_entries("", "1.0.20")).string(), nullptr, nullptr, &error), 1);
    psxtest::set_switch("KELVANITE_TOOLCHAIN_REPO", "o/r");
    psxtest::set_switch("KELVANITE_TOOLCHAIN_API", ("file://" + (dir.path() / "api").string()).c_str());
    psxtest::set_switch("KELVANITE_TOOLCHAIN_WEB", ("file://" + (dir.path() / "web").string()).c_str());
    std::string local, remote;
    // neither the API nor the page answers a tag
    EXPECT_EQ(codegen_toolchain_update_available(&local, &remote), 0);
    // The local version is filled in even when no remote tag could be had, while the remote one
    // comes back empty.
    EXPECT_EQ(local, "1.0.20");
    EXPECT_EQ(remote, "");
    // tag_name is neither the first field nor on the first line, so the tag has to be searched for
    // in the text.
    write(dir.path() / "api/repos/o/r/releases/latest", "{\"url\": \"x\",\n  \"tag_name\": \"v1.0.30\", \"name\": \"y\"}");
    EXPECT_EQ(codegen_toolchain_update_available(&local, &remote), 1);
    EXPECT_EQ(remote, "v1.0.30");
    psxtest::set_switch("VORLEN_TOOLCHAIN_SKIP_UPDATE", "1");
    EXPECT_EQ(codegen_toolchain_update_available(&local, &remote), 0);
    // remote still held v1.0.30 from the call before, so a skipped check must clear it.
    EXPECT_EQ(remote, "");
    // The value counts and not just the presence of the switch: "0" leaves the check on.
    psxtest::set_switch("VORLEN_TOOLCHAIN_SKIP_UPDATE", "0");
    EXPECT_EQ(codegen_toolchain_update_available(&local, &remote), 1);
    write(dir.path() / "api/repos/o/r/releases/latest", "{\"tag_name\": \"1.0.20\"}");
    EXPECT_EQ(codegen_toolchain_update_available(&local, &remote), 0);
    // With equal versions there is no update, but the remote tag is still reported.
    EXPECT_EQ(remote, "1.0.20");
}

TEST_F(Toolchain, WhenTheApiFailsTheTagComesFromTheReleasePagesRedirect)
{
    psxtest::set_switch("KELVANITE_TOOLCHAIN_REPO", "o/r");
    // curl as the service answers: the API refuses, the page redirects
    const fs::path log = dir.path() / "curl.log";
    // sysbin/curl is a link to the system's curl. Writing without removing it first would open
    // that file through the link.
    fs::remove(dir.path() / "sysbin/curl");
    // The script logs its arguments, one line per call. A call with -fsSIL gets the redirect's
    // final address; any other call exits 22, curl's code for an HTTP error under -f.
    write(dir.path() / "sysbin/curl",
          "#!/bin/sh\necho \"$@\" >> " + log.string() +
              "\ncase \"$*\" in *-fsSIL*) printf 'https://github.com/o/r/releases/tag/v1.0.40';; *) exit 22;; esac\n",
          true);
    // no pack of ours: nothing to update, nothing asked
    std::string local, remote;
    EXPECT_EQ(codegen_toolchain_update_available(&local, &remote), 0);
    // The script logs before it does anything else, so a missing log proves that curl was never
    // started.
    EXPECT_FALSE(fs::exists(log));
    std::string error;
    ASSERT_EQ(codegen_install_toolchain_zip(zip_file(pack_entries("", "1.0.20")).string(), nullptr, nullptr, &error), 1);
    EXPECT_EQ(codegen_toolchain_update_available(&local, &remote), 1);
    EXPECT_EQ(remote, "v1.0.40");
    std::ifstream in(log);
    std::string api, page;
    std::getline(in, api);
    std::getline(in, page);
    // The API is asked first, so its call is the first log line. --proto limits curl to https and
    // file, and --proto-redir allows redirects to https only.
    EXPECT_EQ(api.rfind("--proto =https,file --proto-redir =https -fsSL ", 0), 0u) << api;
    EXPECT_NE(api.find(" --url https://api.github.com/repos/o/r/releases/latest"), std::string::npos) << api;
    // -I asks for headers only, -L follows the redirect, and -w prints the address reached at the
    // end, whose last part is the tag. The time limits keep a slow answer from holding up the
    // check for long.
    EXPECT_EQ(page, "--proto =https,file --proto-redir =https -fsSIL --connect-timeout 5 --max-time 15 -A "
                    "kelvanite-codegen -o /dev/null -w %{url_effective} --url https://github.com/o/r/releases/latest");
}

TEST(ToolchainRelease, TagsFromTheApiOrTheRedirect)
{
    struct Case {
        const char* text;
        const char* tag;
    };
    // A tag ends at ?, # or the line end, so 1.0.31?x=1 gives 1.0.31. A line break inside the JSON
    // value voids the whole tag instead of cutting it to v1. An address still ending in /latest
    // was not redirected to a tag and gives an empty one.
    const Case cases[] = {
        {"{\"tag_name\":\"v1.2.3\"}", "v1.2.3"},
        {"{\"tag_name\": \"\"}", ""},
        {"{\"tag_name\": \"v1\n2\"}", ""},
        {"https://h/o/r/releases/tag/v1.0.30", "v1.0.30"},
        {"https://h/o/r/releases/tag/1.0.31?x=1", "1.0.31"},
        {"https://h/o/r/releases/tag/1.0.32#top", "1.0.32"},
        {"https://h/o/r/releases/tag/1.0.33\r\n", "1.0.33"},
        {"https://h/o/r/releases/latest", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(codegen_release_tag_in(c.text), c.tag) << c.text;
}

} // namespace

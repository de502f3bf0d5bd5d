// Project discovery, the generated-source checks, the setup self-check and
// the toolchain search and health, on scratch trees.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "codegen/codegen_host.h"
#include "codegen/codegen_toolchain.h"
#include "support/switches.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Builds throwaway project trees and tool packs on disk and checks what the codegen host makes of
// them. make_project and make_pack lay out the trees, and fresh() resets the one shared host state
// so that a root found earlier cannot carry over into the next case. A case then steers the search
// through the state's exe_dir or through switches, calls the host, and compares both the return
// value and the state or report it left. The version test at the end needs no tree.
void touch(const fs::path& p, const std::string& text = "")
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A project as this program's configuration sees one: the title
// configuration, the generator, the generated game and BIOS sources.
void make_project(const fs::path& root, bool game = true, bool bios = true)
{
    // The two overlay_cache lines differ in value, section and spacing. A reader that stopped at
    // the first would report false; the self-check test expects true.
    touch(root / "bin/game.toml", "[game]\noverlay_cache = false\n[x]\n  overlay_cache =  true\n");
    touch(root / "tools/psx_codegen");
    touch(root / "CMakeCache.txt");
    if (game)
        touch(root / "generated/demo_game/demo_dispatch.cpp");
    if (bios) {
        touch(root / "generated/openbios/OpenBIOS_full.cpp");
        touch(root / "generated/openbios/OpenBIOS_dispatch.cpp", "x\nextern const PsxBiosBackend OpenBIOS_psx_bios_backend = {\n");
    }
}

// A fresh host linked with this program's configuration.
void fresh()
{
    // The configuration is set after the reset, so it holds whatever the reset does to the state.
    codegen_host_reset();
    codegen_host_state().cfg = &kCodegenConfig;
}

struct HostFixture : ::testing::Test {
    void SetUp() override
    {
        fresh();
        // With these four unset, no project or pack named by the developer's own environment can
        // answer in place of the scratch tree.
        psxtest::set_switch("KELVANITE_PROJECT_ROOT", nullptr);
        psxtest::set_switch("KELVANITE_TOOLCHAIN_DIR", nullptr);
        psxtest::set_switch("XDG_DATA_HOME", nullptr);
        psxtest::set_switch("HOME", nullptr);
    }
    void TearDown() override { codegen_host_reset(); }
    // googletest builds a new fixture for each test, so tests do not share this tree. Cases inside
    // one test do, which is why they use separate subfolders.
    psxtest::TempDir dir{"codegen_project"};
};

TEST_F(HostFixture, DiscoveryFromTheExecutablesTreeOrTheSetting)
{
    const fs::path proj = dir.path() / "proj";
    make_project(proj);
    struct Case {
        fs::path exe_dir;
        std::string setting; // empty: unset
        fs::path found;      // empty: none
    };
    fs::create_directories(dir.path() / "elsewhere/tools"); // a folder without the generator
    fs::path deep = dir.path() / "deep";
    make_project(deep);
    // Ten folders named d are appended below, so the project root is ten parents up from deep_exe
    // and nine up from its parent_path(). The two rows sit on either side of the search limit.
    fs::path deep_exe = deep;
    for (int i = 0; i < 10; i++)
        deep_exe /= "d";
    const fs::path tree = dir.path() / "tree";
    // From releases/1.2 the project is not a parent folder: the search has to climb to tree and
    // then look down into src/current.
    make_project(tree / "src/current");
    const Case cases[] = {
        {proj / "bin/a/b", "", proj},
        {proj / "bin/a/b", (dir.path() / "elsewhere").string(), proj}, // a setting that is no project is ignored
        {dir.path() / "nowhere", proj.string(), proj},
        {deep_exe, "", ""},                 // ten levels up is too far
        {deep_exe.parent_path(), "", deep}, // nine is not
        {tree / "releases/1.2", "", tree / "src/current"},
    };
    for (const Case& c : cases) {
        // Without this reset, the root found by the previous row would still be in the state when
        // the ten-level row expects none.
        fresh();
        fs::create_directories(c.exe_dir);
        codegen_host_state().exe_dir = c.exe_dir.string();
        psxtest::set_switch("KELVANITE_PROJECT_ROOT", c.setting.empty() ? nullptr : c.setting.c_str());
        EXPECT_EQ(codegen_discover_project_root(), c.found.empty() ? 0 : 1) << c.exe_dir;
        // Checked on failure too: a search that returns 0 must leave the root empty.
        EXPECT_EQ(fs::path(codegen_host_state().project_root), c.found) << c.exe_dir;
    }
}

// The report's code is 0 when game and BIOS sources are both present, 2 when the root is found but
// one of them is missing, and 1 when there is no root or no configuration to report on.
TEST_F(HostFixture, SelfCheckReportsWhatIsMissing)
{
    struct Case {
        bool game, bios;
        int code;
        const char* missing_line;
    };
    const Case cases[] = {
        {true, true, 0, "  \"sources_missing\": false,\n"},
        {true, false, 2, "  \"bios_backends_present\": false,\n"},
        {false, true, 2, "  \"game_dispatch_present\": false,\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        fresh();
        // Each row gets its own root (p0, p1, p2), so files made for one row cannot fill the gap
        // another row is testing.
        const fs::path root = dir.path() / ("p" + std::to_string(n++));
        make_project(root, c.game, c.bios);
        psxtest::set_switch("KELVANITE_PROJECT_ROOT", root.string().c_str());
        std::string report;
        EXPECT_EQ(codegen_selfcheck_report(&kCodegenConfig, &report), c.code);
        EXPECT_NE(report.find(c.missing_line), std::string::npos) << report;
        // rfind with position 0 can match only at the very start, so this is a prefix test and
        // also fixes the order of the first two fields.
        EXPECT_EQ(report.rfind("{\n  \"display_name\": \"Kelvanite\",\n  \"project_root\": \"", 0), 0u) << report;
        EXPECT_EQ(fs::path(codegen_host_state().project_root), root);
        EXPECT_NE(report.find("  \"expected_bios_crc32\": \"0x37157331\",\n"), std::string::npos);
        // the last overlay_cache line decides
        EXPECT_NE(report.find("  \"overlay_cache_configured\": true,\n"), std::string::npos);
        EXPECT_NE(report.find("  \"toolchain_note\": \"\"\n}\n"), std::string::npos);
    }
    fresh();
    codegen_host_state().exe_dir = (dir.path() / "none").string();
    // The switch still names p2 from the last row, which would be found as a root, so it has to be
    // cleared before the case without a project.
    psxtest::set_switch("KELVANITE_PROJECT_ROOT", nullptr);
    std::string report;
    EXPECT_EQ(codegen_selfcheck_report(&kCodegenConfig, &report), 1);
    EXPECT_EQ(report, "{\"error\": \"project root not found\"}\n");
    // A configuration whose fields are all zero counts as not linked, even though the pointer
    // passed is not null.
    const CodegenHostConfig unlinked = {};
    EXPECT_EQ(codegen_selfcheck_report(&unlinked, &report), 1);
    EXPECT_EQ(report, "{\"error\": \"no codegen host config linked\"}\n");
    const char* argv[] = {"kelvanite", "--headless"};
    // -1 says that the arguments did not ask for a self-check, which keeps it apart from the
    // report's own codes 0, 1 and 2.
    EXPECT_EQ(codegen_selfcheck_if_asked(&kCodegenConfig, 2, argv), -1);
}

#ifndef _WIN32
// A pack of tools that answer as the real ones do: cmake and clang run,
// and clang writes the file after -o.
void make_pack(const fs::path& root, const char* version, bool ld_lld, bool clang_works = true)
{
    const std::string ok = "#!/bin/sh\nexit 0\n";
    // The working script shifts through its arguments: for "a.c -o a" it creates an empty file a
    // and exits 0. The other one exits 1 and leaves no output.
    const std::string cc = clang_works ? "#!/bin/sh\nwhile [ $# -gt 0 ]; do [ \"$1\" = -o ] && : > \"$2\"; shift; done\nexit 0\n"
                                       : "#!/bin/sh\nexit 1\n";
    touch(root / "bin/cmake", ok);
    touch(root / "bin/clang", cc);
    // The linker is written but gets no execute bit below, and a pack built this way is still
    // expected to be healthy.
    touch(root / (ld_lld ? "bin/ld.lld" : "bin/lld"), ok);
    for (const char* t : {"bin/cmake", "bin/clang"})
        fs::permissions(root / t, fs::perms::owner_all);
    if (version)
        touch(root / "vorlen-toolchain.json", std::string("{\"name\": \"pack\", \"version\": \"") + version + "\"}");
}

TEST_F(HostFixture, PacksFoundCheckedAndActivated)
{
    // nested in the folder the setting names, lld under its short name
    const fs::path set = dir.path() / "set";
    make_pack(set / "cmake-clang-v1", "v1.0.14", false);
    psxtest::set_switch("KELVANITE_TOOLCHAIN_DIR", set.string().c_str());
    const std::string bin = codegen_resolve_toolchain_bin();
    EXPECT_EQ(bin, (set / "cmake-clang-v1/bin").string());
    EXPECT_EQ(codegen_pack_bin_is_healthy(bin), 1);

    // a per-user cache's "latest", with a clang that cannot link
    psxtest::set_switch("KELVANITE_TOOLCHAIN_DIR", nullptr);
    const fs::path data = dir.path() / "data";
    psxtest::set_switch("XDG_DATA_HOME", data.string().c_str());
    make_pack(data / "kelvanite/toolchains/cmake-clang-v1/latest", "1.0.20", true, false);
    // Finding a pack and judging it are separate steps: the folder is returned although its clang
    // exits 1, and only the health call turns it down.
    const std::string cached = codegen_resolve_toolchain_bin();
    EXPECT_EQ(cached, (data / "kelvanite/toolchains/cmake-clang-v1/latest/bin").string());
    EXPECT_EQ(codegen_pack_bin_is_healthy(cached), 0);

    // activation: bin first on PATH, the pack root in CMAKE_PREFIX_PATH once
    const char* old_path = std::getenv("PATH");
    // Copied into a string because the pointer from getenv may no longer be valid once activation
    // has changed PATH.
    const std::string saved_path = old_path ? old_path : "";
    ASSERT_EQ(codegen_activate_toolchain(bin), 1);
    // The second call shows the difference between the two variables: PATH gains bin in front each
    // time and so starts with it twice, while CMAKE_PREFIX_PATH still holds the root alone.
    ASSERT_EQ(codegen_activate_toolchain(bin), 1);
    EXPECT_EQ(std::string(std::getenv("PATH")).rfind(bin + ":" + bin + ":", 0), 0u);
    EXPECT_EQ(std::string(std::getenv("CMAKE_PREFIX_PATH")), (set / "cmake-clang-v1").string());
    // a PATH that would not fit is refused whole
    EXPECT_EQ(codegen_activate_toolchain("/" + std::string(9000, 'p') + "/bin"), 0);
    // Activation changes the environment of the whole process and HostFixture does not save it, so
    // later tests would inherit these values.
    setenv("PATH", saved_path.c_str(), 1);
    unsetenv("CMAKE_PREFIX_PATH");
    unsetenv("VORLEN_TOOLCHAIN_DIR");
    unsetenv("ZLIB_ROOT");
}
#endif

TEST(CodegenToolchain, VersionsCompareByNumbers)
{
    struct Case {
        const char* a;
        const char* b;
        int cmp;
    };
    // A leading v and a suffix such as -rc1 do not count, and null equals the empty string. Parts
    // compare as numbers, so 1.10 is above 1.9 because 10 > 9. A missing part ranks below a zero,
    // which puts 1.0 under 1.0.0.
    const Case cases[] = {
        {"v1.0.14", "1.0.14", 0}, {"1.0.13", "1.0.14", -1}, {"1.0.14.1", "1.0.14", 1}, {"1.0.14-rc1", "1.0.14", 0},
        {"1.0", "1.0.0", -1},     {"1.10", "1.9", 1},        {nullptr, "", 0},           {"", "1", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(codegen_version_cmp(c.a, c.b), c.cmp) << (c.a ? c.a : "null") << " vs " << c.b;
}

} // namespace

// The catalog scan over fixture mods trees: which versions it keeps, the
// warnings it gives, developer features, and the move of the old layout.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/host_paths.h"
#include "mod_tree.h"
#include "mods/mod_package_manager.h"
#include "support/temp_dir.h"

using namespace KelvaniteV4;
using modtree::manifest;
using modtree::put;
namespace fs = std::filesystem;

namespace {

// Flattens the nested catalog into "id@version" strings in its own order, so one comparison covers
// both missing and unwanted packages.
std::vector<std::string> keys(const ModPackageManager& m)
{
    std::vector<std::string> out;
    for (const auto& [id, versions] : m.catalog)
        for (const auto& [v, p] : versions) out.push_back(id + "@" + v);
    return out;
}

// Turns a path into text as UTF-8 on every platform, for comparison with the paths inside the
// warnings.
std::string text(const fs::path& p) { return path_utf8(p); }

} // namespace

TEST(ModCatalog, EmptyRootAndUnlistableTree)
{
    psxtest::TempDir dir("modcat");
    ModPackageManager m(dir.path());
    // A successful scan must leave the caller's error text alone, so it starts with a value that
    // would show a write.
    std::string error = "untouched";
    EXPECT_TRUE(m.scan(&error));
    EXPECT_TRUE(m.catalog.empty());
    EXPECT_EQ(error, "untouched");

    // A plain file where the bundled folder belongs cannot be listed. The installed package is
    // valid, so an empty catalog afterwards means that the scan stopped at the first failure.
    modtree::write_text(dir / "bundled", "not a folder");
    put(dir.path(), "installed", "a", "1.0.0", manifest("a", "1.0.0"));
    EXPECT_FALSE(m.scan(&error));
    EXPECT_EQ(error.rfind("cannot scan packages: ", 0), 0u) << error;
    // The text after the prefix comes from the system and differs between platforms, so only its
    // presence is checked.
    EXPECT_GT(error.size(), std::string("cannot scan packages: ").size());
    EXPECT_TRUE(m.catalog.empty()) << "the installed tree must not be read after the bundled one failed";
}

TEST(ModCatalog, FixtureTreeGivesCatalogAndWarnings)
{
    psxtest::TempDir dir("modcat");
    const fs::path r = dir.path();
    // The same id and version is put in both trees, and the descriptions tell which copy the
    // catalog kept: the installed one.
    put(r, "bundled", "a", "1.0.0", manifest("a", "1.0.0", "", "description = \"bundled\"\n"));
    put(r, "installed", "a", "1.0.0", manifest("a", "1.0.0", "", "description = \"installed\"\n"));
    put(r, "installed", "a", "2.0.0", manifest("a", "2.0.0"));
    put(r, "installed", "solo", "1.0.0", manifest("solo", "1.0.0"));
    // These three are passed over without a warning: a version folder with no manifest, a loose
    // file, and a manifest one level too deep.
    fs::create_directories(r / "bundled" / "nomanifest" / "1.0.0");
    modtree::write_text(r / "bundled" / "loose.txt", "x");
    modtree::write_text(r / "bundled" / "deep" / "1.0.0" / "x" / "manifest.toml", manifest("deep", "1.0.0"));
    // Folder Up against id up shows that the comparison respects case; the next line has a folder
    // version, 1.0.1, that differs from the manifest's 1.0.0.
    put(r, "installed", "Up", "1.0.0", manifest("up", "1.0.0"));
    put(r, "installed", "ver", "1.0.1", manifest("ver", "1.0.0"));
    std::string bad = manifest("broken", "1.0.0");
    // Overwrites the format line at the very start of the text, so it relies on manifest() writing
    // that line first.
    bad.replace(0, std::string("format_version = 11").size(), "format_version = 99");
    put(r, "installed", "broken", "1.0.0", bad);

    ModPackageManager m(r);
    ASSERT_TRUE(m.scan(nullptr));
    EXPECT_EQ(keys(m), (std::vector<std::string>{"a@1.0.0", "a@2.0.0", "solo@1.0.0"}));
    const ModPackage& same = m.catalog["a"]["1.0.0"];
    EXPECT_EQ(same.description, "installed");
    EXPECT_EQ(same.origin, ModPackageOrigin::installed);
    EXPECT_TRUE(same.also_bundled);
    // The flag goes by id and not by version: 2.0.0 exists only in the installed tree, but a
    // bundled 1.0.0 of the same package is enough to set it.
    EXPECT_TRUE(m.catalog["a"]["2.0.0"].also_bundled);
    EXPECT_FALSE(m.catalog["solo"]["1.0.0"].also_bundled);

    const std::string broken = text(r / "installed" / "broken" / "1.0.0" / "manifest.toml");
    const std::vector<std::string> expected = {
        text(r / "installed" / "Up" / "1.0.0" / "manifest.toml") + ": package path does not match manifest id/version",
        broken + ": " + broken + ": unsupported format_version",
        text(r / "installed" / "ver" / "1.0.1" / "manifest.toml") + ": package path does not match manifest id/version",
    };
    std::vector<std::string> got = m.warnings;
    // Directory listing order is not specified, so both lists are sorted before they are compared.
    std::sort(got.begin(), got.end());
    std::vector<std::string> want = expected;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);

    // a second scan replaces the warnings instead of adding to them
    ASSERT_TRUE(m.scan(nullptr));
    EXPECT_EQ(m.warnings.size(), expected.size());
    EXPECT_EQ(keys(m).size(), 3u);
}

TEST(ModCatalog, DeveloperFeaturesAreStripped)
{
    psxtest::TempDir dir("modcat");
    const fs::path r = dir.path();
    using modtree::feature;
    // The developer channel is set here for the whole package, which then disappears from the
    // catalog; in the next package it marks one feature, and only that feature and its option go.
    put(r, "bundled", "devonly", "1.0.0",
        manifest("devonly", "1.0.0", feature("d"), "channel = \"developer\"\n"));
    put(r, "bundled", "mixed", "1.0.0",
        manifest("mixed", "1.0.0",
                 feature("keep") + feature("dev", "channel = \"developer\"\n") + modtree::int_option("keep", "k", 1) +
                     modtree::int_option("dev", "d", 1) + modtree::requires_feature("keep", "dev")));
    ModPackageManager m(r);
    // An excluded id that matches no package must change nothing.
    m.excluded_ids = {"nothing"};
    ASSERT_TRUE(m.scan(nullptr));
    // The message is evaluated only when the check fails, which means the list has an entry, so
    // front() is valid there.
    EXPECT_TRUE(m.warnings.empty()) << m.warnings.front();
    EXPECT_EQ(keys(m), (std::vector<std::string>{"mixed@1.0.0"}));
    const ModPackage& p = m.catalog["mixed"]["1.0.0"];
    ASSERT_EQ(p.features.size(), 1u);
    EXPECT_EQ(p.features[0].id, "keep");
    ASSERT_EQ(p.options.size(), 1u);
    EXPECT_EQ(p.options[0].id, "k");
    // an entry of a kept feature that names the removed one stays
    ASSERT_EQ(p.constraints.size(), 1u);

    // Both settings are turned round: devonly is now allowed in, and mixed is left out by its id
    // although its features would all be accepted.
    m.allow_developer_features = true;
    m.excluded_ids = {"mixed"};
    ASSERT_TRUE(m.scan(nullptr));
    EXPECT_EQ(keys(m), (std::vector<std::string>{"devonly@1.0.0"}));
}

TEST(ModCatalog, LegacyLayoutMigrates)
{
    psxtest::TempDir dir("modcat");
    const fs::path r = dir.path();
    // Three cases for the old tree: b already exists as bundled, i already exists as installed,
    // and m exists only there. Just m may move; the descriptions show which copy was kept.
    put(r, "bundled", "b", "1.0.0", manifest("b", "1.0.0", "", "description = \"real\"\n"));
    put(r, "installed", "i", "1.0.0", manifest("i", "1.0.0", "", "description = \"real\"\n"));
    put(r, "packages", "b", "1.0.0", manifest("b", "1.0.0", "", "description = \"legacy\"\n"));
    put(r, "packages", "i", "1.0.0", manifest("i", "1.0.0", "", "description = \"legacy\"\n"));
    put(r, "packages", "m", "1.0.0", manifest("m", "1.0.0", "", "description = \"legacy\"\n"));
    modtree::write_text(r / "packages" / "loose.txt", "x");

    ModPackageManager m(r);
    ASSERT_TRUE(m.scan(nullptr));
    EXPECT_TRUE(m.warnings.empty());
    // The whole old folder goes, with the loose file and the two versions that were not needed.
    EXPECT_FALSE(fs::exists(r / "packages"));
    EXPECT_EQ(m.catalog["b"]["1.0.0"].description, "real");
    EXPECT_EQ(m.catalog["i"]["1.0.0"].description, "real");
    EXPECT_EQ(m.catalog["m"]["1.0.0"].description, "legacy");
    EXPECT_EQ(m.catalog["m"]["1.0.0"].origin, ModPackageOrigin::installed);
    EXPECT_TRUE(fs::exists(r / "installed" / "m" / "1.0.0" / "manifest.toml"));
    // A version that is already bundled is dropped, not copied into the installed tree as a second
    // copy.
    EXPECT_FALSE(fs::exists(r / "installed" / "b"));
}

TEST(ModCatalog, FailedMigrationKeepsTheLegacyCopy)
{
    psxtest::TempDir dir("modcat");
    const fs::path r = dir.path();
    put(r, "packages", "m", "1.0.0", manifest("m", "1.0.0"));
    // A file named m stands where the folder installed/m has to be made, so the move cannot
    // succeed.
    modtree::write_text(r / "installed" / "m", "a file where the id folder belongs");
    ModPackageManager m(r);
    m.scan(nullptr);
    ASSERT_EQ(m.warnings.size(), 1u);
    EXPECT_EQ(m.warnings[0], text(r / "packages") + ": could not migrate 1 package version(s) to " +
                                 text(r / "installed") + "; the old catalog was left in place");
    EXPECT_TRUE(fs::exists(r / "packages" / "m" / "1.0.0" / "manifest.toml"));
    // The second scan tries again and fails in the same way: there is still one warning, not two,
    // and the old copy is still there.
    m.scan(nullptr);
    EXPECT_EQ(m.warnings.size(), 1u);
    EXPECT_TRUE(fs::exists(r / "packages" / "m" / "1.0.0" / "manifest.toml"));
}

TEST(ModCatalog, SetRootKeepsQuickOverrides)
{
    psxtest::TempDir dir("modcat");
    put(dir.path(), "bundled", "a", "1.0.0", manifest("a", "1.0.0"));
    ModPackageManager m(dir.path());
    ASSERT_TRUE(m.scan(nullptr));
    // Every kind of state gets one entry, so the checks after set_root show which are dropped with
    // the old root and which one survives.
    m.selections["a"].enabled = true;
    m.quick_overrides["a/legacy"] = true;
    m.source_bindings["s"] = "x";
    m.set_root(dir / "other");
    EXPECT_TRUE(m.catalog.empty());
    EXPECT_TRUE(m.selections.empty());
    EXPECT_TRUE(m.source_bindings.empty());
    EXPECT_EQ(m.quick_overrides.size(), 1u);
    EXPECT_EQ(m.installed_root(), dir / "other" / "installed");
}

#ifndef _WIN32
#include <stdlib.h>
#include <sys/stat.h>

// A copy that fails halfway must not leave a destination behind: the next
// scan would take it for a finished move and delete the intact legacy copy.
TEST(ModCatalog, FailedMigrationCopyLeavesNoPartialDestination)
{
    psxtest::TempDir dir("modcat");
    const fs::path r = dir.path();
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/dev/shm/modcat.XXXXXX";
    if (!mkdtemp(tmpl)) GTEST_SKIP() << "no /dev/shm";
    const fs::path other = tmpl;
    // Removes the folder on every way out, including the early returns made by GTEST_SKIP and a
    // failed ASSERT.
    struct Cleanup {
        fs::path p;
        ~Cleanup()
        {
            // The error_code overload reports failure without throwing, which matters in a
            // destructor.
            std::error_code ec;
            fs::remove_all(p, ec);
        }
    } cleanup{other};
    struct stat a{}, b{};
    // Equal device numbers mean one file system, where the rename would simply work. Only across
    // two of them does it fail and the move fall back to copying, which is what this test needs.
    if (stat(r.c_str(), &a) != 0 || stat(other.c_str(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "needs a second file system for a failing rename";

    put(r, "packages", "m", "1.0.0", manifest("m", "1.0.0"));
    // std::filesystem::copy reports an error for a FIFO, so the copy of the version folder fails
    // even when the test runs as root.
    ASSERT_EQ(mkfifo((r / "packages" / "m" / "1.0.0" / "pipe").c_str(), 0600), 0);
    // The link puts the installed tree on the other file system while the old packages stay on the
    // first.
    fs::create_directory_symlink(other, r / "installed");
    ModPackageManager m(r);
    m.scan(nullptr);
    ASSERT_EQ(m.warnings.size(), 1u);
    EXPECT_NE(m.warnings[0].find("could not migrate 1 package version(s)"), std::string::npos);
    EXPECT_FALSE(fs::exists(other / "m" / "1.0.0"));
    m.scan(nullptr);
    // If the first scan had left a partial folder, this second one would have taken it for the
    // finished move and deleted the only complete copy.
    EXPECT_TRUE(fs::exists(r / "packages" / "m" / "1.0.0" / "manifest.toml"));
}
#endif

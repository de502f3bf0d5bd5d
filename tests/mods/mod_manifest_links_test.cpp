// What the manifest reader does with links on the way out of a package,
// and modtool check-manifest against the reader. POSIX only: links and a
// spawned tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "mod_manifest_cases.h"
#include "mods/mod_files.h"
#include "mods/mod_package_manager.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

using namespace KelvaniteV4;
using namespace modcases;
namespace fs = std::filesystem;

// A package may not make the reader hash or read a file outside its folder,
// not even through a link inside it.
TEST(ModManifest, LinksOutOfThePackageAreRefused)
{
    psxtest::TempDir t("mod-manifest");
    const std::string sha = fingerprint_text(std::string("secret"));
    std::ofstream(t / "outside.bin", std::ios::binary) << "secret";
    fs::create_directories(t / "outdir");
    std::ofstream(t / "outdir" / "p.bin", std::ios::binary) << "secret";

    const fs::path pkg = t / "pkg";
    const std::string overlay = featured(1, file_overlay("link.bin", sha));
    write_package(pkg, overlay);
    fs::create_symlink(t / "outside.bin", pkg / "link.bin");
    ModPackage p;
    std::string error;
    EXPECT_FALSE(ModPackageManager::read_manifest(pkg / "manifest.toml", p, &error));
    EXPECT_EQ(error, (pkg / "manifest.toml").string() + ": overlay file path is unsafe");

    // a linked folder on the way out
    const fs::path pkg2 = t / "pkg2";
    write_package(pkg2, featured(1, file_overlay("sub/p.bin", sha)));
    fs::create_directory_symlink(t / "outdir", pkg2 / "sub");
    EXPECT_FALSE(ModPackageManager::read_manifest(pkg2 / "manifest.toml", p, &error));
    EXPECT_EQ(error, (pkg2 / "manifest.toml").string() + ": overlay file path is unsafe");

    // a link that stays inside is fine
    const fs::path pkg3 = t / "pkg3";
    write_package(pkg3, featured(1, file_overlay("link.bin", sha)), {{"real.bin", "secret"}});
    fs::create_symlink(pkg3 / "real.bin", pkg3 / "link.bin");
    EXPECT_TRUE(ModPackageManager::read_manifest(pkg3 / "manifest.toml", p, &error)) << error;

    const std::string patch = "[[derived_disc]]\npatch = \"d.vcdiff\"\npatch_sha256 = \"" + sha +
                              "\"\noutput_sha256 = \"" + sha + "\"\noutput_size = 1\n";
    const fs::path pkg4 = t / "pkg4";
    write_package(pkg4, legacy(1, patch));
    fs::create_symlink(t / "outside.bin", pkg4 / "d.vcdiff");
    EXPECT_FALSE(ModPackageManager::read_manifest(pkg4 / "manifest.toml", p, &error));
    EXPECT_EQ(error, (pkg4 / "manifest.toml").string() + ": derived_disc patch path is unsafe");

    // a folder is not a patch file
    const fs::path pkg5 = t / "pkg5";
    write_package(pkg5, legacy(1, patch));
    fs::create_directory(pkg5 / "d.vcdiff");
    EXPECT_FALSE(ModPackageManager::read_manifest(pkg5 / "manifest.toml", p, &error));
    EXPECT_EQ(error, (pkg5 / "manifest.toml").string() + ": derived_disc patch asset is missing: d.vcdiff");

    // a payload that is not there
    const fs::path pkg6 = t / "pkg6";
    write_package(pkg6, featured(1, file_overlay("gone.bin", sha)));
    EXPECT_FALSE(ModPackageManager::read_manifest(pkg6 / "manifest.toml", p, &error));
    EXPECT_EQ(error, (pkg6 / "manifest.toml").string() + ": cannot open " + (pkg6 / "gone.bin").string());
}

// modtool check-manifest prints the reader's own line.
TEST(ModManifest, ModtoolPrintsTheReadersLine)
{
    psxtest::TempDir t("mod-manifest");
    const fs::path good = write_package(t / "good", featured(1, ""));
    const fs::path bad = write_package(t / "bad", legacy(12, ""));
    const fs::path lib = write_package(t / "lib", "format_version = 1\n");
    for (const fs::path& m : {bad, lib}) {
        ModPackage p;
        std::string error;
        ASSERT_FALSE(ModPackageManager::read_manifest(m, p, &error));
        const psxtest::ProgramRun run = psxtest::run_program(PSX_MODTOOL, {"check-manifest", m.string()});
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.err, error + "\n");
    }
    const psxtest::ProgramRun ok = psxtest::run_program(PSX_MODTOOL, {"check-manifest", good.string()});
    EXPECT_EQ(ok.exit_code, 0) << ok.err;
    EXPECT_EQ(ok.out.rfind("ok\npkg 1.0.0 (format_version 1): 2 features", 0), 0u) << ok.out;
    EXPECT_EQ(psxtest::run_program(PSX_MODTOOL, {"check"}).exit_code, 2);
}

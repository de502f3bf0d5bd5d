// Texture packs chosen as mod features: a feature's pack folders are checked
// for their game before it is enabled (the verdict kept per game and folder)
// and again, past that cache, when a plan is installed or replacements are
// switched on; the running feature opens its pack in the texture layer, and
// mod code switches dumping and reloads it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "mod_tree.h"
#include "mods/mod_activation.h"
#include "mods/mod_runtime_state.h"
#include "mods/mod_texture_services.h"
#include "mods/mods_install.h"
#include "psx_mod_options.h"
#include "support/temp_dir.h"
#include "textures/duck_texture_name.h"
#include "textures/hd_texture_diag.h"
#include "textures/hd_texture_install.h"
#include "textures/hd_texture_session.h"
#include "textures/texture_dump_png.h"

namespace fs = std::filesystem;
using namespace KelvaniteV4;

namespace {

const char* const kPkg = "tex.pkg";
// Must be the same in the manifest's resources, the direct validator calls and the cache keys, or
// the tests would look up verdicts nobody stored.
const char* const kGame = "SLUS-01234";

// Builds the manifest of one feature with two switches, two pack folders for kGame and the plug-in
// that opens a pack. It declares "pack" before "extra", and the enabling test counts on "pack"
// being checked first.
std::string pack_manifest()
{
    std::string body = modtree::feature("hd");
    // The defaults matter to the tests: replacements start on, so enabling checks the folders, and
    // dumping starts off.
    for (const char* option : {"replacements", "dump"})
        body += std::string("[[option]]\nfeature = \"hd\"\nid = \"") + option + "\"\nlabel = \"" + option +
                "\"\ntype = \"boolean\"\ndefault = \"" + (std::string(option) == "dump" ? "false" : "true") + "\"\n";
    for (const char* resource : {"pack", "extra"})
        body += std::string("[[resource]]\nfeature = \"hd\"\nid = \"") + resource + "\"\nlabel = \"" + resource +
                "\"\nformat = \"directory\"\ntexture_game_id = \"" + kGame + "\"\n";
    body += "[[plugin]]\nfeature = \"hd\"\nid = \"psx.hd-textures\"\n";
    return modtree::manifest(kPkg, "1.0.0", body);
}

// One 16 x 16 replacement drawn at twice its size.
void add_replacement(const fs::path& folder)
{
    // The file name is derived from this key, so the key must describe a complete 16 x 16 texture
    // for the pack to count the file as a replacement.
    DuckTextureKey key;
    key.texture_hash = 0x1234;
    key.source_width = key.width = 16;
    key.source_height = key.height = 16;
    key.kind = DUCK_KIND_TEXUPLOAD;
    key.format = DUCK_FORMAT_C16;
    fs::create_directories(folder / "replacements");
    // 32 x 32 pixels of four bytes, twice the 16 x 16 of the key in each direction.
    std::vector<uint8_t> rgba(32 * 32 * 4, 0x80);
    duck_texture::write_dump_png(folder / "replacements" / (duck_texture::stem(key) + ".png"), rgba.data(), 32, 32);
}

// Asks the validator directly, past the cache, and returns its message. The tests compare
// last_error with it and so do not depend on the wording. It expects a refusal, so call it just
// for a folder that must fail.
std::string validator_says(const fs::path& folder)
{
    char resolved[4096] = {}, message[1024] = {};
    EXPECT_EQ(gpu_hd_textures_validate_install(folder.string().c_str(), kGame, resolved, sizeof resolved, message,
                                               sizeof message),
              0);
    return message;
}

// Has to match the cache's own key, game id, line feed and folder; otherwise the lookups with at()
// throw and those with count() find nothing.
std::string key_of(const fs::path& folder) { return std::string(kGame) + "\n" + folder.string(); }

// A runtime over one package whose feature "hd" has two texture-pack
// folders: "pack" (empty until a test fills it) and "extra" (a usable pack).
struct ModTexturePacks : ::testing::Test {
    psxtest::TempDir dir{"mr-texpack"};
    fs::path root, pack, extra;

    void SetUp() override
    {
        mods_install(); // the built-in plug-ins and the resolver
        // The texture session and the cached verdicts outlive a test, so both are dropped here and
        // again in TearDown.
        gpu_hd_textures_shutdown();
        texture_install_status().clear();
        root = dir.path() / "mods";
        // Both folders carry the game's name, so they lie under different parents to give two
        // paths and two cache keys.
        pack = dir.path() / "a" / "slus_01234";
        extra = dir.path() / "b" / "slus_01234";
        fs::create_directories(pack);
        add_replacement(extra);
        modtree::put(root, "installed", kPkg, "1.0.0", pack_manifest());
        std::string error;
        // The runtime's game differs from the packs' game on purpose or not, it makes no
        // difference here: the manifest targets any game, and the folders are judged by the id in
        // their resource.
        ASSERT_TRUE(mod_runtime_initialize(root, "KLVN-00001", 0, {}, &error)) << error;
        ModPackageManager& m = mod_runtime_state().manager;
        ASSERT_TRUE(m.set_feature_resource_path(kPkg, "hd", "pack", pack, &error)) << error;
        ASSERT_TRUE(m.set_feature_resource_path(kPkg, "hd", "extra", extra, &error)) << error;
    }
    void TearDown() override
    {
        gpu_hd_textures_shutdown();
        texture_install_status().clear();
        std::string ignored;
        // Starts the runtime again without a mods root while the temporary folder still exists, as
        // dir is destroyed after TearDown has returned.
        mod_runtime_initialize({}, "", 0, {}, &ignored);
    }
    // Returns a copy, so a text kept by a test is not changed by the next runtime call.
    static std::string last_error() { return mod_runtime_state().last_error; }
};

TEST_F(ModTexturePacks, EnablingChecksEachFolderInOrderAndKeepsTheVerdict)
{
    // Taken while the folder is still empty; this message must come back below even after the
    // folder has been filled.
    const std::string unusable = validator_says(pack);
    ASSERT_FALSE(unusable.empty());
    EXPECT_EQ(psx_mod_feature_enable(kPkg, "hd", 1), 0);
    EXPECT_EQ(last_error(), unusable);
    EXPECT_FALSE(mod_runtime_state().manager.feature_enabled(kPkg, "hd"));
    EXPECT_EQ(texture_install_status().count(key_of(extra)), 0u) << "the check stops at the first failing folder";

    // the cached failure answers until a forced check looks again
    add_replacement(pack);
    EXPECT_EQ(psx_mod_feature_enable(kPkg, "hd", 1), 0);
    EXPECT_EQ(last_error(), unusable);
    const ModPackage* p = mod_runtime_state().manager.selected_package(kPkg);
    ASSERT_NE(p, nullptr);
    std::string error;
    // The last argument forces a new look at the folders. The fresh verdict replaces the cached
    // failure, which is why the same enable call succeeds on the next line.
    EXPECT_TRUE(texture_install_check(mod_runtime_state().manager, *p, "hd", &error, true)) << error;
    EXPECT_EQ(psx_mod_feature_enable(kPkg, "hd", 1), 1) << last_error();
    EXPECT_TRUE(texture_install_status().at(key_of(extra)).ok);
}

TEST_F(ModTexturePacks, APackOnlyDumpedIsNotCheckedButSwitchingReplacementsOnIs)
{
    // With replacements off the pack would just be dumped into, so an empty folder is no reason to
    // refuse the feature.
    ASSERT_EQ(psx_mod_feature_set_option(kPkg, "hd", "replacements", "false"), 1) << last_error();
    EXPECT_EQ(psx_mod_feature_enable(kPkg, "hd", 1), 1) << last_error();
    EXPECT_TRUE(texture_install_status().empty()) << "nothing validated";

    // straight to the validator, whatever the cache holds
    texture_install_status()[key_of(pack)] = {true, "stale"};
    EXPECT_EQ(psx_mod_feature_set_option(kPkg, "hd", "replacements", "true"), 0);
    EXPECT_EQ(last_error(), validator_says(pack));
    // A refused change leaves the old value in place.
    EXPECT_EQ(mod_runtime_state().manager.feature_option_value(kPkg, "hd", "replacements"), "false");
}

TEST_F(ModTexturePacks, APlanChecksAgainAndItsFeatureOpensThePack)
{
    GpuHdTextureDiag diag{};
    // Nothing has been committed or activated yet, so each of the three calls has nothing to act
    // on and returns 0.
    EXPECT_EQ(psx_mod_set_hd_texture_dump(1), 0) << "no pack session yet";
    EXPECT_EQ(psx_mod_reload_hd_texture_pack(), 0);
    EXPECT_EQ(psx_mod_set_hd_texture_pack("pack", 1, 0), 0) << "no running feature";
    gpu_hd_textures_get_diag(&diag);
    EXPECT_TRUE(!diag.root || !*diag.root);

    add_replacement(pack);
    ASSERT_EQ(psx_mod_feature_enable(kPkg, "hd", 1), 1) << last_error();
    const fs::path image = dir.path() / "disc.bin";
    // Sixteen raw sectors of 2352 zero bytes stand in for a disc, which is 37632 bytes.
    std::ofstream(image, std::ios::binary) << std::string(size_t(16) * 2352, '\0');

    // the folder emptied since it was chosen: the installation looks again
    fs::remove_all(pack / "replacements");
    const std::string unusable = validator_says(pack);
    std::string error;
    EXPECT_FALSE(mod_runtime_commit(image, &error, true));
    EXPECT_EQ(last_error(), unusable);
    add_replacement(pack);
    // The failed commit is not final: the same call succeeds once the folder is usable again.
    ASSERT_TRUE(mod_runtime_commit(image, &error, true)) << error;
    EXPECT_TRUE(texture_install_status().at(key_of(pack)).ok) << "the failed verdict was replaced";

    // Opening the pack belongs to the plug-in, so activation has to follow a successful commit.
    mod_runtime_activate_plugins();
    gpu_hd_textures_get_diag(&diag);
    ASSERT_TRUE(diag.root && *diag.root);
    // Compares the folders themselves and not their spelling, as the texture layer may write the
    // path differently.
    EXPECT_TRUE(fs::equivalent(fs::path(diag.root), pack)) << diag.root;
    EXPECT_EQ(diag.replacements, 1);
    EXPECT_EQ(diag.dump, 0);

    EXPECT_EQ(psx_mod_set_hd_texture_dump(1), 1);
    gpu_hd_textures_get_diag(&diag);
    EXPECT_EQ(diag.dump, 1);
    // A reload keeps the session on the same folder, which the last check confirms.
    EXPECT_NE(psx_mod_reload_hd_texture_pack(), 0);
    gpu_hd_textures_get_diag(&diag);
    EXPECT_TRUE(fs::equivalent(fs::path(diag.root), pack));
}

} // namespace

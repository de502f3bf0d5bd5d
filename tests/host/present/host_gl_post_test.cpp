// Where a configured post-effect preset is found: the file itself, else the
// file of that name in assets/shaders beside the executable.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/present/host_gl_post.h"
#include "platform/psx_paths.h"
#include "support/temp_dir.h"

namespace {

std::string found(const std::filesystem::path& p)
{
    char out[1024];
    host_gl_post_preset_path(p, out, sizeof out);
    return out;
}

TEST(HostGlPost, APresetIsTheFileElseTheUserShaderFoldersElseAsGiven)
{
    psxtest::TempDir dir("host_gl_post");
    std::ofstream(dir / "mine.pfx") << "pfx 1\n";
    EXPECT_EQ(found(dir / "mine.pfx"), (dir / "mine.pfx").string());
    EXPECT_EQ(found(""), "");
    // a name the folder beside the executable holds
    const std::filesystem::path assets = std::filesystem::path(psx_exe_dir()) / "assets", shaders = assets / "shaders";
    const bool had_assets = std::filesystem::exists(assets), had_shaders = std::filesystem::exists(shaders);
    std::filesystem::create_directories(shaders);
    const std::string name = "host_gl_post_" + dir.path().filename().string() + ".pfx";
    std::ofstream(shaders / name) << "pfx 1\n";
    EXPECT_EQ(found(dir / name), (shaders / name).string());
    std::filesystem::remove(shaders / name);
    // the folders as they were
    if (!had_assets) std::filesystem::remove_all(assets);
    else if (!had_shaders) std::filesystem::remove_all(shaders);
    // nowhere: as given, so the load says which file it could not open
    EXPECT_EQ(found(dir / name), (dir / name).string());
}

} // namespace

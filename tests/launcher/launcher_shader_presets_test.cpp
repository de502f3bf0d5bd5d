// Shader presets under a presets folder: which files are listed and under
// which names, how a configured path is recognised, and the path stored
// for a chosen preset.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/launcher_shader_presets.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

void touch(const fs::path& p)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

TEST(ShaderPresets, ScanListsReadableNamesAndSkipsHiddenAndOtherFiles)
{
    psxtest::TempDir dir("shd");
    const fs::path root = dir / "assets/shaders";
    // Eleven files, of which five are listed. The others have another extension, or a name
    // starting with '_' or '.', and that also rules out everything below a folder so named. The
    // extension is compared without regard to case, so FOO.GLSLP counts.
    for (const char* f : {"crt-royale/crt_royale_fast.glslp", "_lib/common.glsl", ".cache/x.glsl", "FOO.GLSLP",
                          "a.slangp", "notes.txt", "a_b.glsl", "a-b.glsl", "sub/_private.glsl", "sub/.hidden.glslp",
                          "zz/simple.glsl"})
        touch(root / f);
    fs::create_directories(root / "folder.glsl"); // a folder is no preset
    const std::vector<ShaderPresetEntry> got = shader_presets_scan(root.string());
    std::vector<std::string> names;
    for (const ShaderPresetEntry& e : got) names.push_back(e.name);
    // The list comes sorted by display name. "a_b" and "a-b" both read "A B", and both stay: equal
    // names are not merged, so a name alone does not identify a preset.
    const std::vector<std::string> want = {"A B", "A B", "Crt Royale Crt Royale Fast", "FOO", "Zz Simple"};
    EXPECT_EQ(names, want);
    for (const ShaderPresetEntry& e : got) {
        EXPECT_TRUE(fs::is_regular_file(e.path)) << e.path;
        // Paths use forward slashes on every platform, so a stored path does not depend on where
        // it was written.
        EXPECT_EQ(e.path.find('\\'), std::string::npos);
    }
    EXPECT_EQ(got[2].path, (root / "crt-royale/crt_royale_fast.glslp").generic_string());
    // A missing presets folder gives an empty list and not an error.
    EXPECT_TRUE(shader_presets_scan((dir / "absent").string()).empty());
}

TEST(ShaderPresets, DisplayNames)
{
    // '/', '-' and '_' each become one space, so "a__b" keeps two. Only the first letter of a word
    // is raised and the rest is left alone; a word that starts with a digit, such as "1st", stays
    // as it is.
    const struct {
        const char* rel;
        const char* name;
    } cases[] = {{"crt-royale/crt_royale_fast", "Crt Royale Crt Royale Fast"},
                 {"x", "X"},
                 {"", ""},
                 {"1st_pass", "1st Pass"},
                 {"already Up", "Already Up"},
                 {"a__b", "A  B"}};
    for (const auto& c : cases) EXPECT_EQ(shader_preset_display_name(c.rel), c.name) << c.rel;
}

TEST(ShaderPresets, ConfiguredPathMatchesDirectlyOrBelowTheProgramFolder)
{
    psxtest::TempDir dir("shd");
    const fs::path bin = dir / "bin";
    const fs::path preset = bin / "assets/shaders/crt/crt.glslp";
    touch(preset);
    // Exists on disk, so its mismatch below comes from being a different file and not from being
    // absent.
    touch(bin / "assets/shaders/other.glsl");
    const std::string base = bin.string();
    EXPECT_TRUE(shader_path_matches_in(preset.string(), preset.string().c_str(), base));
    // The detour through ".." is resolved before comparing, so two spellings of one file match.
    EXPECT_TRUE(shader_path_matches_in(preset.string(), (bin / "assets/shaders/crt/../crt/crt.glslp").string().c_str(),
                                       base));
    // relative to the working folder it names nothing; below the program's
    // folder (the asset fallback) it names the preset
    EXPECT_TRUE(shader_path_matches_in(preset.string(), "assets/shaders/crt/crt.glslp", base));
    EXPECT_FALSE(shader_path_matches_in(preset.string(), "assets/shaders/other.glsl", base));
    EXPECT_FALSE(shader_path_matches_in(preset.string(), "assets/shaders/gone.glslp", base));
    // An empty or null configured path means no preset is chosen. It must not resolve to the base
    // folder and match by accident.
    EXPECT_FALSE(shader_path_matches_in(preset.string(), "", base));
    EXPECT_FALSE(shader_path_matches_in(preset.string(), nullptr, base));
    // a preset that has gone matches nothing, not even its own path
    const std::string gone = (bin / "assets/shaders/gone.glslp").string();
    EXPECT_FALSE(shader_path_matches_in(gone, gone.c_str(), base));
}

TEST(ShaderPresets, StoredPathIsRelativeToTheWorkingFolderAndFoundAgain)
{
    psxtest::TempDir dir("shd");
    const fs::path bin = dir / "bin";
    const fs::path root = bin / "assets/shaders";
    const fs::path preset = root / "crt/crt.glslp";
    touch(preset);
    // With the program's folder as the working folder, the stored path is simply the part below
    // it.
    const std::string stored = shader_preset_stored_path(preset.generic_string(), "PLAYSTATION", bin.string(),
                                                         root.string());
    EXPECT_EQ(stored, "assets/shaders/crt/crt.glslp");
    // next launch from another working folder: found through the program folder
    EXPECT_TRUE(shader_path_matches_in(preset.string(), stored.c_str(), bin.string()));
    // The working folder given here is never created; the relative path is worked out from the
    // names and climbs out with "..".
    EXPECT_EQ(shader_preset_stored_path(preset.generic_string(), "PLAYSTATION", (dir / "elsewhere").string(),
                                        root.string()),
              "../bin/assets/shaders/crt/crt.glslp");
    // For this platform the working folder plays no part: from "/" a relative path would spell out
    // every folder, but the result still starts at assets/shaders.
    EXPECT_EQ(shader_preset_stored_path(preset.generic_string(), "SUPER NINTENDO", "/", root.string()),
              "assets/shaders/crt/crt.glslp");
    // no working folder: the full path
    EXPECT_EQ(shader_preset_stored_path(preset.generic_string(), "PLAYSTATION", "", root.string()),
              preset.generic_string());
}

} // namespace

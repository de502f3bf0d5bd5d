/*
 * Gives loader cases a known start: a scratch cache tree on disk, filled with copies of fixture
 * modules and their range files, and fixture guest code in emulated RAM. build_dir names a folder
 * from the same root and configuration hash that init later hands to the loader, and put fills
 * that folder. Folders and files get explicit modes on the way, so the umask of the machine cannot
 * change the outcome.
 */
#include "overlay_support.h"

#include <string.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "psx_memory.h"
#include "config/psx_switches.h"
#include "overlay/overlay_cache_paths.h"
#include "overlay/overlay_loader.h"
#include "overlay/overlay_loader_internal.h"

namespace fs = std::filesystem;

namespace {

constexpr fs::perms kOwnFolder = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec;

} // namespace

OverlayCache::OverlayCache() : root_(tmp_.str("cache")) { make_dir(root_); }

// Walks from path up to the root, setting the mode at each level: for root /t/cache and path
// /t/cache/a/b it visits b, a and cache. The length test ends the walk if the path never equals
// the root.
void OverlayCache::make_dir(const std::string& path) const
{
    fs::create_directories(path);
    // umask may leave folders group-writable; the loader refuses those
    for (fs::path p = path; p.string().size() >= root_.size(); p = p.parent_path()) {
        fs::permissions(p, kOwnFolder);
        if (p.string() == root_) break;
    }
}

std::string OverlayCache::build_dir(const char* tier, const char* seg) const
{
    char tier_dir[1024];
    // The game id equals init's default argument. The check is non-fatal because gtest's ASSERT
    // macros cannot be used in a function that returns a value.
    EXPECT_TRUE(overlay_cache_tier_dir(root_.c_str(), "TEST-001", tier, tier_dir, sizeof tier_dir));
    char build[40];
    overlay_cache_build_name(kConfigHash, build);
    std::string dir = std::string(tier_dir) + "/" + build;
    if (seg) dir += std::string("/") + seg;
    make_dir(dir);
    return dir;
}

std::string OverlayCache::companion(const std::string& module, const char* suffix)
{
    // Expects a name ending in ".so" and drops those three characters: "/c/m.so" with ".ranges"
    // gives "/c/m.ranges".
    return module.substr(0, module.size() - 3) + suffix;
}

std::string OverlayCache::put(const char* module, const char* ranges, const std::string& dir,
                              const std::string& name) const
{
    make_dir(dir);
    const std::string path = dir + "/" + name;
    // a new file renamed over the old one, as a publisher does: a module
    // already mapped from this path keeps its own pages
    const std::string tmp = path + ".tmp";
    fs::copy_file(std::string(PSX_OVL_FIXTURE_DIR) + "/" + module + ".so", tmp, fs::copy_options::overwrite_existing);
    // The mode is set before the rename, so the final name never shows a file with the wrong
    // permissions.
    fs::permissions(tmp, kOwnFolder);
    fs::rename(tmp, path);
    // The text comes from the fixture called ranges, but the file is named after the module, so
    // one module can be paired with another's ranges.
    if (ranges) write(companion(path, ".ranges"), fixture_text((std::string(ranges) + ".ranges").c_str()));
    return path;
}

void OverlayCache::write(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    EXPECT_TRUE(out.good()) << path;
    out.close();
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
}

void OverlayCache::init(const char* game) const { overlay_loader_init(root_.c_str(), game, kConfigHash); }

std::string fixture_text(const char* file)
{
    std::ifstream in(std::string(PSX_OVL_FIXTURE_DIR) + "/" + file, std::ios::binary);
    EXPECT_TRUE(in.good()) << file;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void overlay_guest_load()
{
    std::ifstream in(PSX_OVL_GUEST_IMAGE, std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The third function starts at offset 0x40, so 0x50 bytes reach at least 16 bytes into it.
    ASSERT_GE(image.size(), 0x50u);
    // The mask turns the guest address into a RAM offset: 0x80100000 becomes 0x100000, where
    // overlay_test_reset clears old bytes first.
    memcpy(g_psx_ram + (kFnA & 0x1FFFFFu), image.data(), image.size());
}

void overlay_test_reset()
{
    overlay_loader_test_reset();
    memset(g_psx_ram + 0x100000u, 0, 0x1000u);
    overlay_guest_load();
}

void overlay_test_switch(const char* name, const char* value)
{
    const int id = psx_switch_find(name);
    // Stops on an unknown name, so a negative id is never cast and passed on.
    ASSERT_GE(id, 0) << name;
    psx_switch_set((PsxSwitchId)id, value);
}

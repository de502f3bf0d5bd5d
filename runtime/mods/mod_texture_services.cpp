// The texture-pack services of the mod interface: the running feature's pack
// opened, dumping switched and the pack reloaded through the texture layer,
// and the install check of a feature's pack folders with its verdict cache.
#include "mods/mod_texture_services.h"

#include <cstdio>

#include "config/host_paths.h"
#include "psx_mod_options.h"
#include "textures/hd_texture_diag.h"
#include "textures/hd_texture_hooks.h"
#include "textures/hd_texture_install.h"
#include "textures/hd_texture_session.h"

namespace KelvaniteV4 {

// Opens texture packs for the running feature and judges whether a chosen folder suits its game.
// The install check goes through a feature's pack resources, resolves each folder and asks the
// verdict cache, which runs the validator on a miss. The C entry points work directly on the
// texture layer and do not consult that cache. A verdict stays as it is when the folder's contents
// change, until a forced check replaces it.
std::map<std::string, TextureInstallVerdict>& texture_install_status()
{
    static std::map<std::string, TextureInstallVerdict> cache;
    return cache;
}

namespace {

TextureInstallVerdict validate(const std::string& game_id, const std::string& folder)
{
    // Zero-filled, so the message is an empty string if the validator writes none. The resolved
    // path is not kept.
    char resolved[4096] = {}, message[1024] = {};
    TextureInstallVerdict v;
    v.ok = gpu_hd_textures_validate_install(folder.c_str(), game_id.c_str(), resolved, sizeof resolved, message,
                                            sizeof message) != 0;
    v.message = message;
    return v;
}

} // namespace

const TextureInstallVerdict& texture_install_verdict(const std::string& game_id, const std::string& folder)
{
    auto& cache = texture_install_status();
    // The line break keeps the two parts apart; without it, "ab" with "c" and "a" with "bc" would
    // share one verdict.
    const std::string key = game_id + "\n" + folder;
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.emplace(key, validate(game_id, folder)).first;
    // The reference survives later insertions, since map entries do not move. A forced check
    // assigns into the same entry, so a held reference then shows the new verdict.
    return it->second;
}

bool texture_install_check(const ModPackageManager& manager, const ModPackage& package, const std::string& feature,
                           std::string* error, bool force)
{
    // a pack used only for dumping needs no replacements to check
    if (manager.feature_option_value(package.id, feature, "replacements") == "false")
        return true;
    for (const ModResource& r : package.resources) {
        // A feature without any texture-pack resource therefore passes.
        if (r.feature != feature || r.texture_game_id.empty())
            continue;
        const std::string folder = path_utf8(manager.feature_resource_path(package.id, feature, r.id));
        // Stored under the same key that the lookup below builds, so the folder is validated once,
        // not twice.
        if (force)
            texture_install_status()[r.texture_game_id + "\n" + folder] = validate(r.texture_game_id, folder);
        const TextureInstallVerdict& v = texture_install_verdict(r.texture_game_id, folder);
        if (!v.ok) {
            if (error)
                *error = v.message;
            // Stops at the first unusable pack, so the error is that pack's message and later ones
            // are not looked at.
            return false;
        }
    }
    return true;
}

} // namespace KelvaniteV4

extern "C" {

int psx_mod_set_hd_texture_pack(const char* resource, int replacements, int dumping)
{
    char folder[4096] = {};
    if (!resource || !*resource || !psx_mod_current_resource_path(resource, folder, sizeof folder)) {
        std::fprintf(stderr, "kelvanite: HD textures require a selected pack folder\n");
        return 0;
    }
    char message[512] = {};
    if (!gpu_hd_textures_configure(folder, replacements, dumping, message, sizeof message)) {
        std::fprintf(stderr, "kelvanite: HD textures: %s\n", message);
        return 0;
    }
    std::printf("kelvanite: HD textures: %s (replacements %s, dumping %s)\n", folder, replacements ? "on" : "off",
                dumping ? "on" : "off");
    return 1;
}

int psx_mod_set_hd_texture_dump(int on)
{
    GpuHdTextureDiag diag{};
    gpu_hd_textures_get_diag(&diag);
    // An empty root is taken to mean that no pack is open, and the dump switch is then left alone.
    if (!diag.root || !*diag.root)
        return 0;
    gpu_hd_textures_set_dump_enabled(on);
    return 1;
}

int psx_mod_reload_hd_texture_pack(void)
{
    char message[512] = {};
    const int done = gpu_hd_textures_reload(message, sizeof message);
    if (!done)
        std::fprintf(stderr, "kelvanite: HD textures: %s\n", message);
    return done;
}

} // extern "C"

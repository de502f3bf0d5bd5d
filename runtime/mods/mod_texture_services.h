// Texture packs chosen as mod features: the running feature's pack opened
// with its switches (psx_mod_options.h), and the check that a feature's pack
// folder really is a usable pack for its game, with the verdicts cached per
// game id and folder for the life of the process.
#pragma once
#include <map>
#include <string>

#include "mods/mod_package_manager.h"

namespace KelvaniteV4 {

struct TextureInstallVerdict {
    bool ok = false;
    std::string message;
};

// Key: texture_game_id, "\n", the folder as UTF-8.
std::map<std::string, TextureInstallVerdict>& texture_install_status();
// The cached verdict for a folder, validated and stored when absent.
const TextureInstallVerdict& texture_install_verdict(const std::string& game_id, const std::string& folder);
// True when every texture-pack resource of the feature is usable (or its
// replacements are off); force validates again and replaces the cache.
bool texture_install_check(const ModPackageManager& manager, const ModPackage& package, const std::string& feature,
                           std::string* error, bool force);

} // namespace KelvaniteV4

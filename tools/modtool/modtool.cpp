// modtool: tools for mod package authors.
//   modtool check-manifest <manifest.toml>
//     Reads the manifest with the package store's reader. Prints "ok" and a
//     summary line on success (exit 0), else the reader's
//     "<path>: <message>" on standard error (exit 1).
//   modtool resolve <mods-root> <game-id> <exe-sha256> <disc-sha256>
//     Scans the mods root, loads its state.toml when there is one, and
//     resolves the plan the program would commit for that game and image,
//     with the plug-ins built into the program registered. Prints the
//     plan's canonical text and "fingerprint=<sha256>" (exit 0), or the
//     plan's errors one per line on standard error (exit 1).
// Exit 2 for a usage error.
#include <cstdio>
#include <cstring>
#include <string>

#include "config/host_paths.h"
#include "mods/mod_package_manager.h"
#include "mods/mod_plan_text.h"
#include "mods/mod_resolution.h"
#include "mods/mods_install.h"

using namespace KelvaniteV4;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: modtool check-manifest <manifest.toml>\n"
                         "       modtool resolve <mods-root> <game-id> <exe-sha256> <disc-sha256>\n");
    return 2;
}

int check_manifest(const char* file)
{
    ModPackage package;
    std::string error;
    if (!ModPackageManager::read_manifest(path_from_utf8(file), package, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("ok\n");
    std::printf("%s %s (format_version %d): %zu features, %zu options, %zu resources, %zu patches, %zu overlays, "
                "%zu plugins, %zu derived discs\n",
                package.id.c_str(), package.version.c_str(), int(package.format_version), package.features.size(),
                package.options.size(), package.resources.size(), package.patches.size(), package.overlays.size(),
                package.plugins.size(), package.derived_discs.size());
    return 0;
}

int resolve(const char* root, const char* game_id, const char* exe_sha256, const char* disc_sha256)
{
    mod_register_builtin_plugins();
    ModPackageManager manager(path_from_utf8(root));
    std::string error;
    if (!manager.scan(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    for (const std::string& w : manager.warnings)
        std::fprintf(stderr, "warning: %s\n", w.c_str());
    if (!manager.load_state(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const ModResolution plan = manager.resolve(game_id, exe_sha256, disc_sha256, false);
    if (!plan.valid) {
        for (const std::string& e : plan.errors)
            std::fprintf(stderr, "%s\n", e.c_str());
        return 1;
    }
    std::string text;
    if (!canonical_resolution(plan.packages, plan.selections, plan.writes, plan.overlays, plan.derived_discs,
                              plan.plugins, plan.resources, disc_sha256, text, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::printf("fingerprint=%s\n", plan.fingerprint.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "check-manifest") == 0) return check_manifest(argv[2]);
    if (argc == 6 && std::strcmp(argv[1], "resolve") == 0) return resolve(argv[2], argv[3], argv[4], argv[5]);
    return usage();
}

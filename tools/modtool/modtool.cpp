// modtool: tools for mod package authors.
//   modtool check-manifest <manifest.toml>
// Reads the manifest with the package store's reader. Prints "ok" and a
// summary line on success (exit 0), else the reader's "<path>: <message>"
// on standard error (exit 1). Exit 2 for a usage error.
#include <cstdio>
#include <cstring>
#include <string>

#include "config/host_paths.h"
#include "mods/mod_package_manager.h"

using namespace KelvaniteV4;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: modtool check-manifest <manifest.toml>\n");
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

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "check-manifest") == 0) return check_manifest(argv[2]);
    return usage();
}

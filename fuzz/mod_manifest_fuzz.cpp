// manifest.toml: any bytes are refused with one "<path>: <message>" or give
// a package that keeps the reader's promises (a known format version, a
// valid id and version, targets, features, guards inside their bounds).
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "fuzz_scratch.h"
#include "mods/mod_ids.h"
#include "mods/mod_package_manager.h"
#include "mods/mod_patch_codec.h"

using namespace KelvaniteV4;

namespace {

void check_package(const ModPackage& p)
{
    if (p.format_version < 1 || p.format_version > 11) abort();
    if (!valid_id(p.id) || !parse_semver(p.version).valid || p.name.empty()) abort();
    if (p.targets.empty() || p.features.empty()) abort();
    for (const ModPatch& patch : p.patches) {
        if (patch.expected.empty()) abort();
        if (!patch.replace.empty() && patch.replace.size() != patch.expected.size()) abort();
        for (const ModPatchField& f : patch.fields)
            if (f.offset + (f.replace.empty() ? value_encoding_width(f.encoding) : f.replace.size()) >
                patch.expected.size())
                abort();
    }
    for (const ModOverlay& o : p.overlays)
        if (o.size == 0) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzScratch scratch("mod_manifest");
    const std::filesystem::path manifest = scratch.write("manifest.toml", data, size);
    ModPackage package;
    std::string error;
    if (!ModPackageManager::read_manifest(manifest, package, &error)) {
        if (error.rfind(manifest.string() + ": ", 0) != 0) abort();
        return 0;
    }
    if (!error.empty()) abort();
    check_package(package);
    return 0;
}

// The mod package store's manager. So far its manifest reader: one
// manifest.toml into a validated ModPackage; the catalog of package
// versions under the mods root grows this class.
#pragma once
#include <filesystem>
#include <string>

#include "mods/mod_package.h"

namespace KelvaniteV4 {

class ModPackageManager {
public:
    // Reads and checks every table of the manifest into `package` (reset
    // first, unless the file does not parse). False with one
    // "<path>: <message>" in `error` (when not null) at the first broken
    // rule; the record is then partly filled and must be discarded.
    static bool read_manifest(const std::filesystem::path& manifest, ModPackage& package, std::string* error);
};

} // namespace KelvaniteV4

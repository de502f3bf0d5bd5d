// The resolved mod plan for one disc image: guarded writes, overlays,
// derived discs, plug-ins and resources, with the selections it came from,
// its problems and its fingerprint. Plain values; only the package
// pointers (into the manager's catalog) and the verified media bytes
// (shared, never changed) are not deep-copied.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mods/mod_package.h"
#include "mods/mod_package_manager.h"
#include "mods/mod_selection.h"

namespace KelvaniteV4 {

using ModMediaBytes = std::shared_ptr<const std::vector<uint8_t>>;

struct ModResolution {
    struct Write {
        struct Field {
            uint64_t offset = 0; // from the write's address, inside the guard
            std::vector<uint8_t> bytes;
        };
        ModPatchTarget target = ModPatchTarget::main_exe;
        uint64_t address = 0;
        std::vector<uint8_t> expected; // the guard, never empty
        std::vector<uint8_t> replace;  // plain write; empty for a sparse one
        std::vector<Field> fields;     // sparse write: sorted, disjoint, inside the guard
        std::string package;
        std::string feature;
    };

    struct Overlay {
        ModPatchTarget target = ModPatchTarget::disc_raw;
        uint64_t offset = 0;
        std::vector<uint8_t> payload;
        std::string sha256;
        std::string expected_sha256; // empty: stock bytes not compared
        std::string package;
        std::string feature;
    };

    struct DerivedDisc {
        std::string kind = "vcdiff";
        std::filesystem::path patch;
        std::string patch_sha256;
        uint64_t output_size = 0;
        std::string output_sha256;
        std::string package;
    };

    struct Plugin {
        std::string id;
        std::string package;
        std::string feature;
        bool netplay_local_view = false;
        bool netplay_input = false;
        bool netplay_host_output = false;
        bool netplay_host_only = false; // kept out of the canonical text
    };

    struct Resource {
        std::string package;
        std::string feature;
        std::string id;
        std::filesystem::path path;
        std::string format;
        std::string sha256;  // verified media only
        ModMediaBytes bytes; // verified media only, already checked
    };

    using Diagnostic = ModDiagnostic;
    using ImplicitFeature = ModImplicitFeature;

    bool valid = false;
    std::string fingerprint;
    std::vector<const ModPackage*> packages;
    std::vector<Write> writes;
    std::vector<Overlay> overlays;
    std::vector<DerivedDisc> derived_discs;
    std::vector<Plugin> plugins;
    std::vector<Resource> resources;
    std::vector<Diagnostic> diagnostics;
    std::vector<ImplicitFeature> implicit_features;
    std::map<std::string, ModSelection> selections;
    std::vector<std::string> errors;
};

// What a built-in resolver may read besides its own package.
struct ModBuiltinResolverContext {
    const std::map<std::string, const ModPackage*>& admitted; // into the catalog
    const std::map<std::string, ModSelection>& selections;
};

} // namespace KelvaniteV4

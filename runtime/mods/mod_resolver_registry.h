// The registry's built-in resolvers and media preparers: native callables
// a package names by id ("builtin:<id>" as its resolver, or its prepare
// key). Entries are never replaced; nothing in the program registers one
// yet, so the maps only store and hand out what native code puts there.
#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "mods/mod_package.h"
#include "mods/mod_resolution.h"
#include "mods/mod_selection.h"

namespace KelvaniteV4 {

using ModBuiltinResolver =
    std::function<bool(const ModPackage& package, const ModSelection& selection,
                       const ModBuiltinResolverContext& context, std::vector<ModResolution::Write>& writes,
                       std::vector<std::string>& errors)>;

using ModProgress = std::function<bool(float value, const std::string& text)>;

struct ModPrepareContext {
    const ModPackage& package;
    std::string feature_id;
    std::filesystem::path media_path;
    std::filesystem::path output_root;
    std::filesystem::path program_dir;
    std::map<std::string, std::filesystem::path> inputs;
    ModProgress progress;
};

using ModPreparerFn = std::function<bool(const ModPrepareContext& context,
                                         std::map<std::string, std::filesystem::path>& outputs, std::string& error)>;

struct MediaPreparer {
    ModPreparerFn primary;
    ModPreparerFn secondary; // may be empty
};

std::map<std::string, ModBuiltinResolver>& builtin_resolvers();
std::map<std::string, MediaPreparer>& media_preparers();

bool mod_register_builtin_resolver(const std::string& id, ModBuiltinResolver resolver);
bool mod_register_media_preparer(const std::string& id, ModPreparerFn primary, ModPreparerFn secondary);
void mod_clear_builtin_resolvers_for_tests();

} // namespace KelvaniteV4

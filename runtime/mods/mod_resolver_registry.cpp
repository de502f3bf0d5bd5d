// The built-in resolver and media preparer maps of the registry.
#include "mods/mod_resolver_registry.h"

#include <utility>

#include "mods/mod_ids.h"

namespace KelvaniteV4 {

// Built on first use, so a registration made during static initialisation of another source file
// still finds a constructed map.
std::map<std::string, ModBuiltinResolver>& builtin_resolvers()
{
    static std::map<std::string, ModBuiltinResolver> map;
    return map;
}

std::map<std::string, MediaPreparer>& media_preparers()
{
    static std::map<std::string, MediaPreparer> map;
    return map;
}

// Returns false for an invalid id, an empty callable or a taken id; the earlier entry then stays.
bool mod_register_builtin_resolver(const std::string& id, ModBuiltinResolver resolver)
{
    if (!valid_id(id) || !resolver || builtin_resolvers().count(id))
        return false;
    builtin_resolvers().emplace(id, std::move(resolver));
    return true;
}

// Only primary is required. An empty secondary is stored as it is, so test it before calling.
bool mod_register_media_preparer(const std::string& id, ModPreparerFn primary, ModPreparerFn secondary)
{
    if (!valid_id(id) || !primary || media_preparers().count(id))
        return false;
    media_preparers().emplace(id, MediaPreparer{std::move(primary), std::move(secondary)});
    return true;
}

void mod_clear_builtin_resolvers_for_tests() { builtin_resolvers().clear(); }

} // namespace KelvaniteV4

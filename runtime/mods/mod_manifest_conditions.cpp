// The option conditions of patches, overlays, plug-ins, derived discs and
// requirements: when_option/when_value and the `when` table.
#include <algorithm>

#include "mods/mod_lookup.h"
#include "mods/mod_manifest_reader.h"

namespace KelvaniteV4 {

// Gathers the two spellings of a condition into one map from option id to required value, then
// checks the whole map against the options of the given feature. The options must therefore be
// complete before this is called. An entry with neither spelling adds nothing to the map, and
// table_name only serves the messages.
void read_conditions(const toml::value& entry, const std::vector<ModOption>& options, const std::string& feature,
                     ModConditions& conditions, const std::string& table_name)
{
    const std::string when_option = strict_string(entry, "when_option", "");
    const std::string when_value = strict_string(entry, "when_value", "");
    // The two keys come as a pair: one empty and one set fails, both empty means no condition.
    if (when_option.empty() != when_value.empty())
        manifest_fail(table_name + " condition requires both when_option and when_value");
    if (!when_option.empty()) conditions[when_option] = when_value;
    if (has_key(entry, "when")) {
        // a value that is not a string is the library's type error
        ModConditions when;
        for (const auto& kv : toml::find(entry, "when").as_table())
            when[kv.first] = kv.second.as_string().str;
        for (const auto& kv : when) {
            const auto it = conditions.find(kv.first);
            // Naming an option in both spellings is fine if the values agree. when_option "mode"
            // with when_value "a" and when = { mode = "a" } make one condition; mode = "b" in the
            // table fails.
            if (it != conditions.end() && it->second != kv.second)
                manifest_fail(table_name + " has conflicting conditions for " + kv.first);
            conditions[kv.first] = kv.second;
        }
    }
    for (const auto& kv : conditions) {
        const auto o = std::find_if(options.begin(), options.end(), [&](const ModOption& x) {
            return x.feature == feature && x.id == kv.first;
        });
        if (o == options.end()) manifest_fail(table_name + " references unknown option");
        // Values follow the same rules as option values, so "05" is refused for an integer option.
        if (!valid_option_value(*o, kv.second)) manifest_fail(table_name + " condition has invalid option value");
    }
}

} // namespace KelvaniteV4

// Manifest [[feature]] and [[option]] tables, the implicit legacy feature
// and the disabled_by pass.
#include "mods/mod_lookup.h"
#include "mods/mod_manifest_reader.h"

namespace KelvaniteV4 {

namespace {

// Builds the feature and option lists that the later table readers look things up in. A package
// that declares no features gets one implicit feature with the id "legacy", which then owns its
// options, so later code can rely on each option having an owner. Entries are appended only after
// their checks, which lets the same lookup find both unknown owners and repeated ids. Features
// must be read before options.
void read_features(ManifestRead& r)
{
    ModPackage& p = r.package;
    if (!r.declares_features) {
        ModFeature legacy;
        legacy.id = "legacy";
        legacy.name = p.name;
        legacy.author = p.author;
        legacy.description = p.description;
        legacy.channel = p.channel;
        legacy.implicit = true;
        p.features.push_back(std::move(legacy));
        return;
    }
    for (const toml::value* e : table_array(r.root, "feature")) {
        ModFeature f;
        // The feature starts on the package's channel, and its own channel key replaces that from
        // format_version 6 on.
        f.channel = p.channel;
        f.id = req_string(*e, "id");
        f.name = req_string(*e, "name");
        f.author = strict_string(*e, "author", "");
        f.description = strict_string(*e, "description", "");
        f.group = strict_string(*e, "group", "General");
        f.default_enabled = lenient_bool(*e, "default_enabled", false);
        f.hidden = lenient_bool(*e, "hidden", false);
        f.quick = lenient_bool(*e, "quick", false);
        if (has_key(*e, "vsync")) {
            if (r.format_version < 11) manifest_fail("feature vsync requires format_version 11");
            // "off" is the one accepted value; leaving the key out is how a feature states no
            // wish.
            if (req_string(*e, "vsync") != "off") manifest_fail("feature vsync must be \"off\"");
            f.vsync_off = true;
        }
        if (has_key(*e, "channel")) {
            if (r.format_version < 6) manifest_fail("per-feature channel requires format_version 6");
            if (!mod_channel_from_name(req_string(*e, "channel"), f.channel))
                manifest_fail("channel must be stable, experimental or developer");
        }
        // The feature is not in the list yet, so a hit here is an earlier entry with the same id.
        if (!valid_id(f.id) || find_feature(p, f.id)) manifest_fail("invalid or duplicate feature id");
        if (f.name.empty()) manifest_fail("feature name is empty");
        p.features.push_back(std::move(f));
    }
    // Reached with an empty feature array, where the key exists but the loop never ran.
    if (p.features.empty()) manifest_fail("package has no [[feature]] entries");
}

// Defaults of all three types are stored as text, the form valid_option_value and the constraints
// work on.
void read_option_type(const toml::value& e, const std::string& type, ModOption& o)
{
    if (type == "boolean") {
        o.type = ModOptionType::boolean;
        o.default_value = lenient_string(e, "default", "false");
        if (o.default_value != "true" && o.default_value != "false")
            manifest_fail("boolean default must be true or false");
    } else if (type == "choice") {
        o.type = ModOptionType::choice;
        o.default_value = req_string(e, "default");
        // The choices must be in place before the default is tested, since valid_option_value
        // searches them.
        for (const toml::value* c : table_array(e, "choice")) {
            ModChoice choice;
            choice.value = req_string(*c, "value");
            choice.label = req_string(*c, "label");
            o.choices.push_back(std::move(choice));
        }
        if (!valid_option_value(o, o.default_value)) manifest_fail("choice default is not declared");
    } else if (type == "integer") {
        o.type = ModOptionType::integer;
        o.min = req_int(e, "min");
        o.max = req_int(e, "max");
        o.step = lenient_int(e, "step", 1);
        const int64_t def = req_int(e, "default");
        // The default must lie on the grid that starts at min. With min 0, max 10 and step 4, a
        // default of 8 passes and 10 fails with remainder 2, so max itself may be off the grid.
        // The step test comes before the modulo to keep a zero out of it.
        if (o.min > o.max || o.step < 1 || def < o.min || def > o.max ||
            (uint64_t(def) - uint64_t(o.min)) % uint64_t(o.step) != 0)
            manifest_fail("invalid integer bounds/default");
        // Printing the number gives the canonical text that parse_canonical_int64 accepts.
        o.default_value = std::to_string(def);
    } else {
        manifest_fail("unknown option type");
    }
}

void read_options(ManifestRead& r)
{
    ModPackage& p = r.package;
    if (has_key(r.root, "option")) {
        for (const toml::value* e : table_array(r.root, "option")) {
            ModOption o;
            // Without declared features the entry's own feature key is not read at all.
            o.feature = r.declares_features ? req_string(*e, "feature") : "legacy";
            o.id = req_string(*e, "id");
            o.label = req_string(*e, "label");
            o.description = strict_string(*e, "description", "");
            o.group = strict_string(*e, "group", "General");
            o.disabled_by = strict_string(*e, "disabled_by", "");
            const std::string type = req_string(*e, "type");
            if (!find_feature(p, o.feature)) manifest_fail("option references unknown feature");
            // Ids are unique within a feature only, so two features may each have an option with
            // the same id.
            if (!valid_id(o.id) || find_option(p, o.feature, o.id)) manifest_fail("invalid or duplicate option id");
            read_option_type(*e, type, o);
            p.options.push_back(std::move(o));
        }
    }
    // A second pass over the full list, because disabled_by may name an option declared further
    // down.
    for (const ModOption& o : p.options) {
        if (o.disabled_by.empty()) continue;
        if (o.disabled_by == o.id) manifest_fail("option disabled_by references itself");
        const ModOption* by = find_option(p, o.feature, o.disabled_by);
        // Lookup within the option's own feature also turns away a boolean option of another
        // feature.
        if (!by || by->type != ModOptionType::boolean)
            manifest_fail("option disabled_by must name a boolean option in the same feature");
    }
}

} // namespace

void read_features_and_options(ManifestRead& r)
{
    read_features(r);
    read_options(r);
}

} // namespace KelvaniteV4

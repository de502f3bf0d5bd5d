// Manifest [[constraint]] (rules between a package's own features and
// options) and [[requirement]] (features of other packages) tables.
#include <algorithm>

#include "mods/mod_lookup.h"
#include "mods/mod_manifest_reader.h"

namespace KelvaniteV4 {

namespace {

// Reads the rules that tie a package's options and features together, and the requirements it
// places on features of other packages. read_constraints settles the owning feature and the kind,
// then passes the half-filled constraint to the reader for that kind and stores it once that
// returns. References inside the package are looked up at once, which is why features and options
// must already be loaded. References to other packages can only be checked for the form of their
// ids.
void read_ordered_integer(ManifestRead& r, const toml::value& e, ModConstraint& c)
{
    const ModPackage& p = r.package;
    const std::string direction = req_string(e, "direction");
    c.options = toml::find<std::vector<std::string>>(e, "options");
    if (direction == "nondecreasing") c.direction = ModConstraintDirection::nondecreasing;
    else if (direction == "nonincreasing") c.direction = ModConstraintDirection::nonincreasing;
    else manifest_fail("ordered_integer direction must be nondecreasing or nonincreasing");
    if (c.options.size() < 2) manifest_fail("ordered_integer requires at least two options");
    for (size_t i = 0; i < c.options.size(); i++) {
        const ModOption* o = find_option(p, c.feature, c.options[i]);
        // Limiting the list to integer options is what lets the comparison of defaults below parse
        // each value as a number.
        if (!o || o->type != ModOptionType::integer)
            manifest_fail("ordered_integer must reference same-feature integer options");
        // Only the part before index i is searched, and its end means "not found". For a, b, a the
        // search at index 2 stops at index 0, which is not that end, so the list fails.
        if (std::find(c.options.begin(), c.options.begin() + long(i), c.options[i]) != c.options.begin() + long(i))
            manifest_fail("ordered_integer contains a duplicate option");
    }
    std::string why;
    // Hands constraint_satisfied the declared defaults as if they were the current values. The
    // empty string is a fallback only, since the loop above has already found each id.
    const auto defaults = [&](const std::string& id) {
        const ModOption* o = find_option(p, c.feature, id);
        return o ? o->default_value : std::string();
    };
    // A package whose defaults break its own rule is refused here: defaults 5 and 3 fail under
    // nondecreasing.
    if (!constraint_satisfied(p, c, defaults, &why)) manifest_fail("constraint defaults are invalid: " + why);
}

// The demand is either that a feature of this package is needed, or that it is needed with one of
// its options at a given value.
void read_requires_feature(ManifestRead& r, const toml::value& e, ModConstraint& c)
{
    const ModPackage& p = r.package;
    if (r.format_version < 4) manifest_fail("requires_feature constraints require format_version 4");
    c.requires_feature = req_string(e, "requires_feature");
    if (!find_feature(p, c.requires_feature)) manifest_fail("requires_feature references unknown feature");
    c.requires_option = lenient_string(e, "requires_option", "");
    c.requires_value = lenient_string(e, "requires_value", "");
    // Both empty means the feature alone is demanded. A value that is not a string was read as
    // empty, so it fails here if its partner is set.
    if (c.requires_option.empty() != c.requires_value.empty())
        manifest_fail("requires_feature option constraint requires both requires_option and requires_value");
    if (!c.requires_option.empty()) {
        const ModOption* o = find_option(p, c.requires_feature, c.requires_option);
        if (!o) manifest_fail("requires_feature references unknown option");
        // The option is looked up in the required feature, not in the one that owns the
        // constraint.
        if (!valid_option_value(*o, c.requires_value)) manifest_fail("requires_feature references invalid option value");
    }
}

} // namespace

void read_constraints(ManifestRead& r)
{
    if (!has_key(r.root, "constraint")) return;
    // The version gate applies only once the table is present, so older manifests without
    // constraints still read.
    if (r.format_version < 3) manifest_fail("constraints require format_version 3");
    for (const toml::value* e : table_array(r.root, "constraint")) {
        ModConstraint c;
        c.feature = req_string(*e, "feature");
        const std::string kind = req_string(*e, "kind");
        // Must precede the kind readers, since read_ordered_integer looks its options up under
        // this feature.
        if (!find_feature(r.package, c.feature)) manifest_fail("constraint references unknown feature");
        if (kind == "ordered_integer") {
            c.kind = ModConstraintKind::ordered_integer;
            read_ordered_integer(r, *e, c);
        } else if (kind == "requires_feature") {
            c.kind = ModConstraintKind::requires_feature;
            read_requires_feature(r, *e, c);
        } else {
            manifest_fail("unknown constraint kind");
        }
        r.package.constraints.push_back(std::move(c));
    }
}

void read_requirements(ManifestRead& r)
{
    if (!has_key(r.root, "requirement")) return;
    // Requirements need a declared owner; the implicit legacy feature cannot carry them.
    if (!r.declares_features) manifest_fail("requirements require explicit [[feature]] ownership");
    if (r.format_version < 7) manifest_fail("requirements require format_version 7");
    static const char* const allowed[] = {"feature", "package", "version", "requires_feature",
                                          "when", "when_option", "when_value", nullptr};
    ModPackage& p = r.package;
    for (const toml::value* e : table_array(r.root, "requirement")) {
        // Runs before the required keys are read, so a misspelled "pakage" is reported as an
        // unknown field and not as a missing "package".
        const std::string extra = unknown_key(*e, allowed);
        if (!extra.empty()) manifest_fail("requirement has unknown field: " + extra);
        ModFeatureRequirement q;
        q.feature = req_string(*e, "feature");
        if (!find_feature(p, q.feature)) manifest_fail("requirement references unknown feature");
        q.package = req_string(*e, "package");
        q.requires_feature = req_string(*e, "requires_feature");
        // An absent version becomes "*", but an explicit empty string is kept and refused below.
        q.version = lenient_string(*e, "version", "*");
        if (!valid_id(q.package) || !valid_id(q.requires_feature)) manifest_fail("requirement references an invalid id");
        // Compares with the id from the package table, which has to be read by now.
        if (q.package == p.id)
            manifest_fail("requirement names its own package; use a requires_feature [[constraint]] instead");
        if (q.version.empty()) manifest_fail("requirement version is empty");
        // The conditions test options of the feature that makes the requirement, not options of
        // the required package.
        read_conditions(*e, p.options, q.feature, q.conditions, "requirement");
        p.requirements.push_back(std::move(q));
    }
}

} // namespace KelvaniteV4

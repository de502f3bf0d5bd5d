// Package lookups, option value rules and the ordered-integer test.
#include "mods/mod_lookup.h"

#include <charconv>

namespace KelvaniteV4 {

// Lookups walk the package's own lists front to back and return a pointer into them, so a result
// stays good only while that list is neither changed nor destroyed. The value rules build on
// parse_canonical_int64: valid_option_value uses it for integer options and constraint_satisfied
// uses it on both sides of each pair. Nothing is stored between calls; option values reach
// constraint_satisfied through the value_of callback, so defaults and chosen values can go through
// one test.
const ModFeature* find_feature(const ModPackage& package, std::string_view feature)
{
    for (const ModFeature& f : package.features)
        if (f.id == feature) return &f;
    return nullptr;
}

const ModOption* find_option(const ModPackage& package, std::string_view feature, std::string_view option)
{
    for (const ModOption& o : package.options)
        if (o.feature == feature && o.id == option) return &o;
    return nullptr;
}

const ModResource* find_resource(const ModPackage& package, std::string_view feature, std::string_view resource)
{
    for (const ModResource& r : package.resources)
        if (r.feature == feature && r.id == resource) return &r;
    return nullptr;
}

// On failure out keeps its old value, since it is written only after the last check.
bool parse_canonical_int64(std::string_view text, int64_t& out)
{
    if (text.empty()) return false;
    int64_t v = 0;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, v, 10);
    if (r.ec != std::errc() || r.ptr != end) return false;
    // from_chars takes "007" and "-0", but printing the results gives "7" and "0", which differ
    // from the text and are refused.
    if (std::to_string(v) != text) return false;
    out = v;
    return true;
}

bool valid_option_value(const ModOption& option, std::string_view text)
{
    switch (option.type) {
    case ModOptionType::boolean: return text == "true" || text == "false";
    case ModOptionType::choice:
        for (const ModChoice& c : option.choices)
            if (c.value == text) return true;
        return false;
    case ModOptionType::integer: {
        int64_t v = 0;
        // The step test must stay ahead of the modulo below, which would otherwise divide by zero.
        if (!parse_canonical_int64(text, v) || v < option.min || v > option.max || option.step <= 0) return false;
        // Unsigned subtraction holds the distance from min even when it exceeds the int64 range.
        // With min 10 and step 5, 25 gives 15 % 5 = 0 and passes, while 27 gives 17 % 5 = 2 and
        // fails.
        return (uint64_t(v) - uint64_t(option.min)) % uint64_t(option.step) == 0;
    }
    }
    return false;
}

bool constraint_satisfied(const ModPackage& package, const ModConstraint& constraint,
                          const std::function<std::string(const std::string&)>& value_of,
                          std::string* error)
{
    if (constraint.kind != ModConstraintKind::ordered_integer) return false;
    auto name_of = [&](const std::string& id) {
        const ModOption* o = find_option(package, constraint.feature, id);
        return o ? o->label : id;
    };
    const bool up = constraint.direction == ModConstraintDirection::nondecreasing;
    // Neighbours are enough because the order is transitive. Values 3, 5, 4 under nondecreasing
    // pass the first pair and fail at 5, 4. A list of fewer than two options passes untested.
    for (size_t i = 1; i < constraint.options.size(); i++) {
        int64_t a = 0, b = 0;
        if (!parse_canonical_int64(value_of(constraint.options[i - 1]), a) ||
            !parse_canonical_int64(value_of(constraint.options[i]), b)) {
            if (error) *error = "constraint references a non-integer value";
            return false;
        }
        // Equal neighbours pass in both directions.
        if (up ? a > b : a < b) {
            if (error)
                *error = name_of(constraint.options[i - 1]) +
                         (up ? " must be less than or equal to " : " must be greater than or equal to ") +
                         name_of(constraint.options[i]);
            return false;
        }
    }
    return true;
}

} // namespace KelvaniteV4

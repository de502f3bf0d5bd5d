// Lookups into a package and the rules on option values, shared by the
// manifest reader and the selection and resolution code. Pure functions.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "mods/mod_package.h"

namespace KelvaniteV4 {

// The first match, or null.
const ModFeature* find_feature(const ModPackage& package, std::string_view feature);
const ModOption* find_option(const ModPackage& package, std::string_view feature, std::string_view option);
const ModResource* find_resource(const ModPackage& package, std::string_view feature, std::string_view resource);

// The canonical decimal text of an int64: no "+", no leading zero, no "-0",
// no blanks.
bool parse_canonical_int64(std::string_view text, int64_t& out);
// "true"/"false", a declared choice value, or an integer on the option's
// range and step grid.
bool valid_option_value(const ModOption& option, std::string_view text);

// An ordered_integer constraint against option values from `value_of`
// (adjacent pairs, first failing pair reported). False without a message
// for any other kind.
bool constraint_satisfied(const ModPackage& package, const ModConstraint& constraint,
                          const std::function<std::string(const std::string&)>& value_of,
                          std::string* error);

} // namespace KelvaniteV4

// Feature lists of netplay mod plans.
#include "mods/mod_feature_list.h"

#include <vector>

#include "mods/mod_package_manager.h"

namespace KelvaniteV4 {
namespace {

// Reads the feature list of a netplay plan in three levels: commas part the tokens, the first "="
// parts name from options, and "+" parts the options. feat_csv_wants answers whether a feature is
// named, and feat_csv_apply_options passes its option values to the package manager. split keeps
// empty parts, so "a,,b" gives three and an empty text gives one; the callers deal with the empty
// ones.
std::vector<std::string> split(const std::string& text, char sep)
{
    std::vector<std::string> parts;
    size_t at = 0;
    for (;;) {
        const size_t end = text.find(sep, at);
        parts.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            return parts;
        at = end + 1;
    }
}

} // namespace

void feat_token_split(const std::string& token, std::string& name, std::string& options)
{
    const size_t eq = token.find('=');
    name = token.substr(0, eq);
    options = eq == std::string::npos ? std::string() : token.substr(eq + 1);
}

bool feat_csv_wants(const char* list, const std::string& feature)
{
    // Only a null or empty list wants everything. A list such as "," is not empty but names
    // nothing, so it wants no feature.
    if (!list || !*list)
        return true;
    for (const std::string& token : split(list, ',')) {
        std::string name, options;
        feat_token_split(token, name, options);
        if (!name.empty() && name == feature)
            return true;
    }
    return false;
}

bool feat_csv_apply_options(ModPackageManager& manager, const std::string& package, const std::string& feature,
                            const char* list, std::string* error)
{
    if (!list || !*list)
        return true;
    for (const std::string& token : split(list, ',')) {
        std::string name, options;
        feat_token_split(token, name, options);
        // Tokens without options are passed over, so in "f,f=a~1" the second one is applied.
        if (name != feature || options.empty())
            continue;
        std::vector<std::string> items = split(options, '+');
        // Drops one empty item only: "a~1+" is accepted, while "a~1++" still holds an empty item
        // and is refused as malformed.
        if (!items.empty() && items.back().empty())
            items.pop_back(); // a trailing "+" ends the walk
        for (const std::string& item : items) {
            const size_t tilde = item.find('~');
            // The name must not be empty but the value may be: "a~" sets a to an empty text. Later
            // tildes belong to the value.
            if (tilde == std::string::npos || tilde == 0) {
                if (error)
                    *error = package + "/" + feature + ": malformed option in netplay mod plan";
                return false;
            }
            const std::string option = item.substr(0, tilde);
            std::string why;
            // Options are set one by one, so those before a refused item stay set when this
            // returns false.
            if (!manager.set_feature_option(package, feature, option, item.substr(tilde + 1), &why)) {
                if (error)
                    *error = !why.empty() ? why
                                          : package + "/" + feature + ": unsupported netplay option " + option;
                return false;
            }
        }
        return true;
    }
    return true;
}

} // namespace KelvaniteV4

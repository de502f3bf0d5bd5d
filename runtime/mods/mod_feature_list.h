// The text in which a netplay mod plan names features and their option
// values: comma-separated tokens "feature" or "feature=opt~value+opt~value".
#pragma once
#include <string>

namespace KelvaniteV4 {

class ModPackageManager;

void feat_token_split(const std::string& token, std::string& name, std::string& options);
// An empty list wants every feature.
bool feat_csv_wants(const char* list, const std::string& feature);
// Sets the option values of the first token of the feature that has any.
bool feat_csv_apply_options(ModPackageManager& manager, const std::string& package, const std::string& feature,
                            const char* list, std::string* error);

} // namespace KelvaniteV4

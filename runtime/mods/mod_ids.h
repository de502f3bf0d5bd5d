// Names and versions of mod packages: the id rule every stored name obeys,
// semantic versions with their order and requirement test, and the release
// channels. Pure functions; byte-wise and case-sensitive throughout.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace KelvaniteV4 {

enum class ModChannel : int32_t { stable = 0, experimental = 1, developer = 2 };

struct SemanticVersion {
    int64_t major = 0;
    int64_t minor = 0;
    int64_t patch = 0;
    std::string prerelease; // everything after the first "-"
    bool valid = false;
};

// 1..96 bytes of [a-z0-9._-], neither starting nor ending with ".".
bool valid_id(std::string_view text);
// MAJOR.MINOR.PATCH[-anything]; no build metadata.
SemanticVersion parse_semver(std::string_view text);
// Sign only: versions by number then tag (a tag orders first, tags compare
// as text); anything not a version falls back to the whole texts.
int32_t compare_semver(std::string_view a, std::string_view b);
// "", "*", ">=", "<=", ">", "<", "^" or an exact text.
bool version_satisfies(std::string_view version, std::string_view requirement);

const char* mod_channel_name(ModChannel channel);
// Leaves `out` alone unless `name` is exactly a channel name.
bool mod_channel_from_name(std::string_view name, ModChannel& out);

} // namespace KelvaniteV4

// Mod ids, semantic versions and release channels.
#include "mods/mod_ids.h"

namespace KelvaniteV4 {

// Checks mod ids, parses and orders version texts, and maps release channels to and from their
// names. Comparisons and requirement tests both rest on parse_semver, whose valid flag decides
// between numeric order and plain text order. No function keeps state, so calls may come in any
// order.
bool valid_id(std::string_view text)
{
    if (text.empty() || text.size() > 96 || text.front() == '.' || text.back() == '.') return false;
    for (char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
        if (!ok) return false;
    }
    return true;
}

namespace {

// One decimal run of the core; false for an empty run or one past int64.
bool parse_number(std::string_view digits, int64_t& out)
{
    if (digits.empty()) return false;
    int64_t v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        const int d = c - '0';
        // Tested before the multiplication, so v * 10 + d cannot pass INT64_MAX. Leading zeros are
        // accepted: "007" reads as 7.
        if (v > (INT64_MAX - d) / 10) return false;
        v = v * 10 + d;
    }
    out = v;
    return true;
}

int32_t compare_bytes(std::string_view a, std::string_view b)
{
    const int c = a.compare(b); // char_traits<char> compares as unsigned bytes
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

SemanticVersion parse_semver(std::string_view text)
{
    SemanticVersion v;
    std::string_view core = text;
    // Only the first dash splits, so "1.2.3-rc-1" has the core 1.2.3 and the tag "rc-1".
    const size_t dash = text.find('-');
    if (dash != std::string_view::npos) {
        core = text.substr(0, dash);
        v.prerelease = std::string(text.substr(dash + 1));
    }
    int64_t* fields[3] = {&v.major, &v.minor, &v.patch};
    size_t start = 0;
    for (int i = 0; i < 3; i++) {
        const size_t dot = core.find('.', start);
        const bool last = i == 2;
        if (last != (dot == std::string_view::npos)) return v;
        const std::string_view run = core.substr(start, last ? std::string_view::npos : dot - start);
        if (!parse_number(run, *fields[i])) return v;
        start = dot + 1;
    }
    v.valid = true;
    return v;
}

int32_t compare_semver(std::string_view a, std::string_view b)
{
    const SemanticVersion x = parse_semver(a);
    const SemanticVersion y = parse_semver(b);
    // One bad side switches both to text order, where "1.10" comes before "1.9".
    if (!x.valid || !y.valid) return compare_bytes(a, b);
    if (x.major != y.major) return x.major < y.major ? -1 : 1;
    if (x.minor != y.minor) return x.minor < y.minor ? -1 : 1;
    if (x.patch != y.patch) return x.patch < y.patch ? -1 : 1;
    if (x.prerelease.empty() != y.prerelease.empty()) return x.prerelease.empty() ? 1 : -1;
    // Tags are not split at dots, so "rc.10" orders before "rc.9".
    return compare_bytes(x.prerelease, y.prerelease);
}

bool version_satisfies(std::string_view version, std::string_view requirement)
{
    auto starts = [&](std::string_view op) { return requirement.substr(0, op.size()) == op; };
    if (requirement.empty() || requirement == "*") return true;
    // The two-character operators go first: ">" would also match ">=1.0.0" and leave "=1.0.0",
    // which does not parse.
    if (starts(">=")) return compare_semver(version, requirement.substr(2)) >= 0;
    if (starts("<=")) return compare_semver(version, requirement.substr(2)) <= 0;
    if (starts(">")) return compare_semver(version, requirement.substr(1)) > 0;
    if (starts("<")) return compare_semver(version, requirement.substr(1)) < 0;
    if (starts("^")) {
        const std::string_view rest = requirement.substr(1);
        const SemanticVersion v = parse_semver(version);
        const SemanticVersion r = parse_semver(rest);
        // "^1.2.0" takes 1.9.3 but not 1.1.9 or 2.0.0. Text that does not parse is refused here
        // instead of falling back to text order.
        return v.valid && r.valid && v.major == r.major && compare_semver(version, rest) >= 0;
    }
    return version == requirement;
}

const char* mod_channel_name(ModChannel channel)
{
    switch (channel) {
    case ModChannel::experimental: return "experimental";
    case ModChannel::developer: return "developer";
    default: return "stable";
    }
}

bool mod_channel_from_name(std::string_view name, ModChannel& out)
{
    if (name == "stable") out = ModChannel::stable;
    else if (name == "experimental") out = ModChannel::experimental;
    else if (name == "developer") out = ModChannel::developer;
    else return false;
    return true;
}

} // namespace KelvaniteV4

// The manifest reader's frame: parse, reset, the package table with its
// targets, dependencies and conflicts, then the other tables in order; every
// failure becomes "<path>: <message>". Also the shared key readers.
#include <algorithm>
#include <exception>

#include "config/config_toml.h"
#include "config/host_paths.h"
#include "mods/mod_manifest_reader.h"
#include "mods/mod_package_manager.h"

namespace KelvaniteV4 {

// Turns a TOML manifest into a ModPackage, one table at a time. read_manifest binds the parsed
// document and the caller's package into one ManifestRead, which the table readers share and fill
// in a fixed order. The helpers come in two manners: the req_ and strict_ ones let the library's
// exception out on a wrong type, the lenient_ ones treat a wrong type like a missing key. Failures
// travel as exceptions up to the single catch in read_manifest, and code after a manifest_fail
// call counts on it not returning.
bool has_key(const toml::value& table, const char* key) { return table.is_table() && table.contains(key); }

// toml::find throws on a missing key as well as on a wrong type, so these three need no checks of
// their own.
std::string req_string(const toml::value& table, const char* key) { return toml::find<std::string>(table, key); }
int64_t req_int(const toml::value& table, const char* key) { return toml::find<int64_t>(table, key); }
bool req_bool(const toml::value& table, const char* key) { return toml::find<bool>(table, key); }

// Only absence gives the fallback: author = 5 still fails the read.
std::string strict_string(const toml::value& table, const char* key, const std::string& fallback)
{
    return has_key(table, key) ? req_string(table, key) : fallback;
}

// A value of the wrong type gives the fallback silently, so use this only where a bad value may
// pass for an absent one.
std::string lenient_string(const toml::value& table, const char* key, const std::string& fallback)
{
    if (!has_key(table, key)) return fallback;
    const toml::value& v = toml::find(table, key);
    return v.is_string() ? v.as_string().str : fallback;
}

// order = "3" is a string and order = 3.0 a float, so both give the fallback.
int64_t lenient_int(const toml::value& table, const char* key, int64_t fallback)
{
    if (!has_key(table, key)) return fallback;
    const toml::value& v = toml::find(table, key);
    return v.is_integer() ? v.as_integer() : fallback;
}

bool lenient_bool(const toml::value& table, const char* key, bool fallback)
{
    if (!has_key(table, key)) return fallback;
    const toml::value& v = toml::find(table, key);
    return v.is_boolean() ? v.as_boolean() : fallback;
}

// The pointers lead into the parsed document and must not outlive it. A missing key throws here,
// so callers with an optional table ask has_key first.
std::vector<const toml::value*> table_array(const toml::value& table, const char* key)
{
    std::vector<const toml::value*> out;
    for (const toml::value& e : toml::find(table, key).as_array()) {
        (void)e.as_table(); // the library's type error for a non-table element
        out.push_back(&e);
    }
    return out;
}

// Returns an empty string when each key is listed. The allowed array must end in nullptr, which is
// the only thing that stops the inner loop on an unknown key.
std::string unknown_key(const toml::value& table, const char* const* allowed)
{
    std::vector<std::string> unknown;
    for (const auto& kv : table.as_table()) {
        bool known = false;
        for (const char* const* a = allowed; *a && !known; a++)
            known = kv.first == *a;
        if (!known) unknown.push_back(kv.first);
    }
    // the smallest, so the message does not hang on the table's hash order
    return unknown.empty() ? std::string() : *std::min_element(unknown.begin(), unknown.end());
}

namespace {

bool web_url(const std::string& url) { return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0; }

// Fills the package's own fields first and checks most of them afterwards, so a missing name is
// reported ahead of an unsupported format_version.
void read_package_table(ManifestRead& r, const std::filesystem::path& manifest)
{
    const toml::value& root = r.root;
    ModPackage& p = r.package;
    // The full 64-bit number is kept for the range check and the later version gates. 4294967297
    // would narrow to 1 in the package field, but the check below sees the wide value and refuses
    // it.
    r.format_version = req_int(root, "format_version");
    p.format_version = int32_t(r.format_version);
    p.id = req_string(root, "id");
    p.version = req_string(root, "version");
    p.name = req_string(root, "name");
    p.author = strict_string(root, "author", "");
    if (has_key(root, "author_link")) {
        for (const toml::value* e : table_array(root, "author_link")) {
            ModAuthorLink link;
            link.name = req_string(*e, "name");
            link.url = req_string(*e, "url");
            // Only names are compared, so two links may share a URL.
            const bool duplicate = std::any_of(p.author_links.begin(), p.author_links.end(),
                                               [&](const ModAuthorLink& l) { return l.name == link.name; });
            if (link.name.empty() || duplicate) manifest_fail("empty or duplicate author link name");
            if (!web_url(link.url)) manifest_fail("author link URL must use http or https");
            p.author_links.push_back(std::move(link));
        }
    }
    p.description = strict_string(root, "description", "");
    p.license = strict_string(root, "license", "");
    p.source_name = strict_string(root, "source_name", "");
    p.source_url = strict_string(root, "source_url", "");
    if (!p.source_url.empty()) {
        if (!web_url(p.source_url)) manifest_fail("source URL must use http or https");
        // A source URL without a name still gets a label to show; a name without a URL is kept as
        // it is.
        if (p.source_name.empty()) p.source_name = "Project page";
    }
    p.resolver = strict_string(root, "resolver", "declarative");
    p.save_compatibility = strict_string(root, "save_compatibility", "shared");
    // Without a channel key the package keeps the default that ModPackage starts with. Features
    // take this value over later, so it must be settled before they are read.
    if (has_key(root, "channel") && !mod_channel_from_name(req_string(root, "channel"), p.channel))
        manifest_fail("channel must be stable, experimental or developer");
    // Overlay and derived disc paths are joined to this folder, so it has to be set before those
    // tables are read.
    p.folder = manifest.parent_path();

    if (r.format_version < 1 || r.format_version > 11) manifest_fail("unsupported format_version");
    if (!valid_id(p.id)) manifest_fail("invalid package id");
    if (!parse_semver(p.version).valid) manifest_fail("invalid semantic version");
    if (p.name.empty()) manifest_fail("package name is empty");
    if (p.resolver != "declarative" && p.resolver.rfind("builtin:", 0) != 0)
        manifest_fail("resolver must be declarative or builtin:<id>");
    if (p.save_compatibility != "shared" && p.save_compatibility != "isolated")
        manifest_fail("save_compatibility must be shared or isolated");

    // A prepare value that is not a string counts as absent, while a non-empty one fails on any
    // format_version below 9.
    p.prepare = lenient_string(root, "prepare", "");
    if (!p.prepare.empty() && (r.format_version < 9 || !valid_id(p.prepare)))
        manifest_fail("media preparation requires format_version 9 and a valid provider id");

    if (has_key(root, "target")) {
        for (const toml::value* e : table_array(root, "target")) {
            ModTarget t;
            t.game_id = req_string(*e, "game_id");
            t.exe_sha256 = strict_string(*e, "exe_sha256", "");
            t.disc_sha256 = strict_string(*e, "disc_sha256", "");
            if (t.game_id.empty()) manifest_fail("target game_id is empty");
            p.targets.push_back(std::move(t));
        }
    }
    // Catches a missing target key and an empty array alike.
    if (p.targets.empty()) manifest_fail("package has no [[target]] entries");

    if (has_key(root, "dependency")) {
        for (const toml::value* e : table_array(root, "dependency")) {
            ModRequirement d;
            d.id = req_string(*e, "id");
            // A dependency without a version gets "*".
            d.version = strict_string(*e, "version", "*");
            if (!valid_id(d.id)) manifest_fail("invalid dependency id");
            p.dependencies.push_back(std::move(d));
        }
    }
    if (has_key(root, "conflicts")) {
        // The typed find throws if one element is not a string, so the loop only has to check the
        // form of the ids.
        p.conflicts = toml::find<std::vector<std::string>>(root, "conflicts");
        for (const std::string& c : p.conflicts)
            if (!valid_id(c)) manifest_fail("invalid conflict id");
    }
}

} // namespace

// The package is reset only after the file has parsed. A parse error therefore leaves the caller's
// package untouched, while a later failure leaves it partly filled; use it only when the result is
// true.
bool ModPackageManager::read_manifest(const std::filesystem::path& manifest, ModPackage& package, std::string* error)
{
    try {
        const toml::value root = parse_toml_file(manifest);
        package = ModPackage();
        ManifestRead r{root, package};
        // Set before the table readers run, because they choose between explicit features and the
        // implicit legacy one by this flag.
        r.declares_features = has_key(root, "feature");
        read_package_table(r, manifest);
        // The order matters. Features and options come first because later tables look them up,
        // and resources come before the overlays that take slices of them. check_host_only runs
        // last, since it needs the finished lists of plug-ins, patches, overlays, resources and
        // requirements.
        read_features_and_options(r);
        read_resources(r);
        read_constraints(r);
        read_requirements(r);
        read_patches(r);
        read_overlays(r);
        read_plugins(r);
        read_derived_discs(r);
        check_host_only(r);
        return true;
    } catch (const std::exception& e) {
        if (error) *error = path_utf8(manifest) + ": " + e.what();
        return false;
    }
}

} // namespace KelvaniteV4

// Manifest [[resource]] tables: verified media identities, source bindings
// for a media preparer and package-relative defaults.
#include "mods/mod_files.h"
#include "mods/mod_lookup.h"
#include "mods/mod_manifest_reader.h"

namespace KelvaniteV4 {

namespace {

// Reads the resource tables into the package, each as a plain file or folder, verified media with
// a size and SHA-256, or a source binding. Fields are collected first, then check_bindings judges
// how they combine, and the feature, id, label and format are checked last. A resource is appended
// only after that, which lets the duplicate test see the earlier ones. The package's prepare entry
// must be read before this step, because source inputs depend on it.
constexpr int64_t kVerifiedMediaMax = 536870912; // 512 MiB

bool one_of(const std::string& s, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (s == n) return true;
    return false;
}

void check_bindings(const ManifestRead& r, const ModResource& res)
{
    const bool v9 = r.format_version >= 9;
    // The order of branches decides which rules apply: a default path comes first, so a default
    // combined with input_only is refused here and never reaches the input rules.
    if (!res.default_path.empty()) {
        if (!safe_archive_name(res.default_path) || res.input_only || !res.sha256.empty() ||
            !res.shared_source.empty() || !one_of(res.format, {"file", "directory", "folder"}))
            manifest_fail("resource default must be a safe package-relative file or folder");
        // A plain default works in older formats; only hiding it needs version 9.
        if (res.hidden && !v9) manifest_fail("source bindings require format_version 9");
    } else if (res.input_only) {
        if (!v9) manifest_fail("source bindings require format_version 9");
        if (!res.shared_source.empty() && !valid_id(res.shared_source))
            manifest_fail("shared_source requires an input resource and valid id");
        if (r.package.prepare.empty()) manifest_fail("source inputs require a trusted preparer");
    } else if (res.hidden) {
        if (!v9) manifest_fail("source bindings require format_version 9");
        if (!res.shared_source.empty()) manifest_fail("shared_source requires an input resource and valid id");
    } else if (!res.shared_source.empty()) {
        // This branch fails in any version; the version only selects the message.
        manifest_fail(v9 ? "shared_source requires an input resource and valid id"
                         : "source bindings require format_version 9");
    }
}

} // namespace

void read_resources(ManifestRead& r)
{
    if (!has_key(r.root, "resource")) return;
    if (r.format_version < 5) manifest_fail("resources require format_version 5");
    ModPackage& p = r.package;
    for (const toml::value* e : table_array(r.root, "resource")) {
        ModResource res;
        res.feature = r.declares_features ? req_string(*e, "feature") : "legacy";
        res.id = req_string(*e, "id");
        res.label = req_string(*e, "label");
        res.description = lenient_string(*e, "description", "");
        res.file_patterns = lenient_string(*e, "file_patterns", "");
        res.file_description = lenient_string(*e, "file_description", "");
        res.texture_game_id = lenient_string(*e, "texture_game_id", "");
        res.format = lenient_string(*e, "format", "file");
        res.required = lenient_bool(*e, "required", false);
        // Any one of these marks the resource as verified media, and both size and sha256 then
        // become mandatory. A table that gives just a size therefore fails on the missing digest.
        if (has_key(*e, "size") || has_key(*e, "sha256") || res.format == "n64-rom" || res.format == "psx-disc") {
            if (r.format_version < 8) manifest_fail("verified media requires format_version 8");
            const int64_t size = req_int(*e, "size");
            const std::string sha = req_string(*e, "sha256");
            // The size may run from 1 byte up to and including the limit. The formats directory
            // and folder are left out, so a folder cannot carry a digest.
            if (size < 1 || size > kVerifiedMediaMax || !lower_sha256_text(sha) ||
                !one_of(res.format, {"file", "n64-rom", "psx-disc"}))
                manifest_fail("invalid verified media identity or format");
            res.size = size;
            res.sha256 = sha;
        }
        res.shared_source = lenient_string(*e, "shared_source", "");
        res.input_only = lenient_bool(*e, "input_only", false);
        res.hidden = lenient_bool(*e, "hidden", false);
        res.default_path = lenient_string(*e, "default", "");
        // Needs the format, digest and binding fields filled in, so it has to follow all of the
        // reads above.
        check_bindings(r, res);
        if (!find_feature(p, res.feature)) manifest_fail("resource references unknown feature");
        // The lookup uses feature and id together, so two features may each have a resource of the
        // same id.
        if (!valid_id(res.id) || find_resource(p, res.feature, res.id))
            manifest_fail("invalid or duplicate resource id");
        if (res.label.empty()) manifest_fail("resource label is empty");
        if (!one_of(res.format, {"file", "directory", "folder", "n64-rom", "psx-disc"}))
            manifest_fail("unsupported resource format");
        p.resources.push_back(std::move(res));
    }
}

} // namespace KelvaniteV4

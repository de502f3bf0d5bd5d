// Manifest [[overlay]], [[plugin]] and [[derived_disc]] tables, the rule
// that overlays need exact discs, and the host-only rule that closes the
// read. Files a manifest names are read only when they lie inside the
// package folder once links are resolved.
#include "config/host_paths.h"
#include "mods/mod_files.h"
#include "mods/mod_lookup.h"
#include "mods/mod_manifest_reader.h"

namespace KelvaniteV4 {

namespace {

// Reads the entries that bring content: disc overlays, plug-ins and derived discs, then settles
// which features are host-only. Each reader checks an entry in full before appending it to the
// package. An overlay takes its bytes from a file in the package or from a slice of a declared
// resource, and the two ways are checked differently: a file is read and hashed during the read, a
// slice is only checked for its bounds. Features, options and resources must be loaded first, and
// check_host_only must follow all the lists it searches.
void read_resource_slice(ManifestRead& r, const toml::value& e, ModOverlay& o)
{
    if (r.format_version < 10) manifest_fail("resource overlays require format_version 10");
    o.resource = req_string(e, "resource");
    const ModResource* res = find_resource(r.package, o.feature, o.resource);
    if (!res || res->input_only || res->format != "file" || res->size == 0 || !lower_sha256_text(res->sha256))
        manifest_fail("overlay requires a verified same-feature file resource");
    const int64_t at = lenient_int(e, "resource_offset", 0);
    const int64_t size = req_int(e, "size");
    // Comparing with what is left after the offset avoids a sum that could overflow. For a
    // resource of 100 bytes, offset 90 with size 10 fits because 10 are left, and size 11 fails.
    // An offset of 100 leaves nothing and fails too, as size is at least 1.
    if (at < 0 || size < 1 || at > res->size || res->size - at < size)
        manifest_fail("overlay resource slice is out of bounds");
    o.resource_offset = uint64_t(at);
    o.size = uint64_t(size);
}

// Needs o.file and o.sha256 filled in beforehand, and sets o.size from the bytes actually read.
void check_file_payload(const ManifestRead& r, ModOverlay& o)
{
    // a link may not lead the reader to a file outside the package
    std::error_code ec;
    // A file that does not exist skips this test, so that read_file reports it with its own
    // message.
    if (std::filesystem::exists(o.file, ec) && !resolves_inside(o.file, r.package.folder))
        manifest_fail("overlay file path is unsafe");
    std::vector<uint8_t> bytes;
    std::string why;
    if (!read_file(o.file, bytes, &why)) manifest_fail(why);
    if (bytes.empty()) manifest_fail("overlay payload is empty");
    if (fingerprint_text(bytes) != o.sha256) manifest_fail("overlay payload checksum failed");
    o.size = bytes.size();
}

// Makes an overlay depend on whether a feature is on or off. The package and feature are not
// looked up, only their ids are checked for form, and enabled has no default.
void read_when_feature(ManifestRead& r, const toml::value& e, ModOverlay& o)
{
    if (r.format_version < 4) manifest_fail("overlay when_feature requires format_version 4");
    const toml::value& t = toml::find(e, "when_feature");
    static const char* const allowed[] = {"package", "feature", "enabled", nullptr};
    const std::string extra = unknown_key(t, allowed);
    if (!extra.empty()) manifest_fail("overlay when_feature has unknown field: " + extra);
    o.has_when_feature = true;
    o.when_feature_package = req_string(t, "package");
    o.when_feature_feature = req_string(t, "feature");
    o.when_feature_enabled = req_bool(t, "enabled");
    if (!valid_id(o.when_feature_package) || !valid_id(o.when_feature_feature))
        manifest_fail("overlay when_feature references an invalid id");
}

} // namespace

void read_overlays(ManifestRead& r)
{
    if (!has_key(r.root, "overlay")) return;
    if (!r.declares_features) manifest_fail("disc overlays require explicit [[feature]] ownership");
    ModPackage& p = r.package;
    // Counts entries to give a default order. Three overlays of which only the second sets order =
    // 10 get 0, 10 and 2.
    int64_t position = 0;
    for (const toml::value* e : table_array(r.root, "overlay")) {
        ModOverlay o;
        o.feature = req_string(*e, "feature");
        if (!find_feature(p, o.feature)) manifest_fail("overlay references unknown feature");
        const std::string target = req_string(*e, "target");
        if (target == "disc_raw") o.target = ModPatchTarget::disc_raw;
        else if (target == "disc_user") o.target = ModPatchTarget::disc_user;
        else manifest_fail("overlay target must be disc_raw or disc_user");
        const int64_t offset = req_int(*e, "offset");
        // The sign has to be checked before the cast, which would turn -1 into a huge offset.
        if (offset < 0) manifest_fail("overlay offset is negative");
        o.offset = uint64_t(offset);
        const bool by_file = has_key(*e, "file");
        // Equal answers mean both keys or neither, and both cases fail.
        if (by_file == has_key(*e, "resource")) manifest_fail("overlay requires exactly one file or resource");
        if (!by_file) {
            read_resource_slice(r, *e, o);
        } else {
            const std::string file = req_string(*e, "file");
            // The name is checked as text before it is joined to the folder; where links lead is
            // checked later, in check_file_payload.
            if (!safe_archive_name(file)) manifest_fail("overlay file path is unsafe");
            o.file = p.folder / path_from_utf8(file);
        }
        o.sha256 = req_string(*e, "sha256");
        o.expected_sha256 = strict_string(*e, "expected_sha256", "");
        if (!lower_sha256_text(o.sha256) || (!o.expected_sha256.empty() && !lower_sha256_text(o.expected_sha256)))
            manifest_fail("overlay hashes must be lowercase SHA-256");
        // A file overlay may leave out expected_sha256, a resource overlay may not.
        if (o.expected_sha256.empty() && !by_file) manifest_fail("resource overlay requires expected_sha256");
        // Has to wait until the hash above is read and checked for form, because the payload is
        // compared with it.
        if (by_file) check_file_payload(r, o);
        o.order = lenient_int(*e, "order", position);
        read_conditions(*e, p.options, o.feature, o.conditions, "overlay");
        if (has_key(*e, "when_feature")) read_when_feature(r, *e, o);
        p.overlays.push_back(std::move(o));
        position++;
    }
    // A single overlay makes disc_sha256 mandatory on each target, though the target table itself
    // lets it be left out.
    if (!p.overlays.empty())
        for (const ModTarget& t : p.targets)
            if (!lower_sha256_text(t.disc_sha256))
                manifest_fail("feature disc overlays require an exact disc_sha256 on every [[target]]");
}

void read_plugins(ManifestRead& r)
{
    if (!has_key(r.root, "plugin")) return;
    if (!r.declares_features) manifest_fail("plugins require explicit [[feature]] ownership");
    if (r.format_version < 5) manifest_fail("plugins require format_version 5");
    ModPackage& p = r.package;
    int64_t position = 0;
    for (const toml::value* e : table_array(r.root, "plugin")) {
        ModPlugin plugin;
        plugin.feature = req_string(*e, "feature");
        if (!find_feature(p, plugin.feature)) manifest_fail("plugin references unknown feature");
        plugin.id = req_string(*e, "id");
        if (!valid_id(plugin.id)) manifest_fail("invalid plugin id");
        // As with overlays, the entry's position is the default order.
        plugin.order = lenient_int(*e, "order", position);
        // At most one of the four flags gets set. An absent netplay key, or one that is not a
        // string, sets none of them.
        const std::string role = lenient_string(*e, "netplay", "");
        if (role == "local_view") plugin.netplay_local_view = true;
        else if (role == "input") plugin.netplay_input = true;
        else if (role == "host_output") plugin.netplay_host_output = true;
        else if (role == "host_only") {
            // This role has a higher gate than the table: the other three work from format_version
            // 5.
            if (r.format_version < 11) manifest_fail("plugin netplay = \"host_only\" requires format_version 11");
            plugin.netplay_host_only = true;
        } else if (!role.empty())
            manifest_fail("plugin netplay must be \"local_view\", \"input\", \"host_output\" or \"host_only\"");
        read_conditions(*e, p.options, plugin.feature, plugin.conditions, "plugin");
        p.plugins.push_back(std::move(plugin));
        position++;
    }
}

// Serves only packages without declared features, whose options all belong to the implicit legacy
// feature.
void read_derived_discs(ManifestRead& r)
{
    if (!has_key(r.root, "derived_disc")) return;
    if (r.declares_features)
        manifest_fail("derived_disc is a legacy conversion artifact and may not be used by feature-style packages");
    ModPackage& p = r.package;
    for (const toml::value* e : table_array(r.root, "derived_disc")) {
        ModDerivedDisc d;
        d.kind = lenient_string(*e, "kind", "vcdiff");
        const std::string patch = req_string(*e, "patch");
        d.patch_sha256 = req_string(*e, "patch_sha256");
        d.output_size = req_int(*e, "output_size");
        d.output_sha256 = req_string(*e, "output_sha256");
        if (d.kind != "vcdiff") manifest_fail("derived_disc kind must be vcdiff");
        if (!safe_archive_name(patch)) manifest_fail("derived_disc patch path is unsafe");
        if (!lower_sha256_text(d.patch_sha256) || !lower_sha256_text(d.output_sha256))
            manifest_fail("derived_disc hashes must be lowercase SHA-256");
        if (d.output_size < 1) manifest_fail("derived_disc output_size must be positive");
        // "legacy" is the id that read_features gives the implicit feature; the two must stay the
        // same or the options are not found.
        read_conditions(*e, p.options, "legacy", d.conditions, "derived_disc");
        // The first condition is also copied into the single when_option and when_value pair.
        // Further ones are found only in the conditions map.
        if (!d.conditions.empty()) {
            d.when_option = d.conditions.begin()->first;
            d.when_value = d.conditions.begin()->second;
        }
        d.patch = p.folder / path_from_utf8(patch);
        std::error_code ec;
        // The error_code overload returns false instead of throwing, so a missing patch gets this
        // message. The link test follows once the file is known to exist.
        if (!std::filesystem::is_regular_file(d.patch, ec))
            manifest_fail("derived_disc patch asset is missing: " + patch);
        if (!resolves_inside(d.patch, p.folder)) manifest_fail("derived_disc patch path is unsafe");
        p.derived_discs.push_back(std::move(d));
    }
}

// Marks a feature host-only when it has at least one host_only plug-in and nothing that conflicts
// with that; features without such a plug-in are left as they are.
void check_host_only(ManifestRead& r)
{
    ModPackage& p = r.package;
    for (ModFeature& f : p.features) {
        bool host_only = false, other = false;
        // The conditional picks which of the two flags to set, so a feature with mixed plug-ins
        // ends up with both.
        for (const ModPlugin& pl : p.plugins)
            if (pl.feature == f.id) (pl.netplay_host_only ? host_only : other) = true;
        if (!host_only) continue;
        // Works on any list whose entries have a feature field.
        auto owns = [&](const auto& list) {
            for (const auto& x : list)
                if (x.feature == f.id) return true;
            return false;
        };
        // Two host_only plug-ins in one feature pass, while one host_only and one input plug-in
        // fail. Options and constraints are not counted as contributions.
        if (other || owns(p.patches) || owns(p.overlays) || owns(p.resources) || owns(p.requirements))
            manifest_fail("feature " + f.id +
                          ": a netplay = \"host_only\" plugin's feature may contribute nothing but host_only plugins");
        f.host_only = true;
    }
}

} // namespace KelvaniteV4

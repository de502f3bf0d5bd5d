// state.toml: the player's choices (quick-menu overrides, shared-source
// bindings, package and feature selections) written by a fixed-layout
// writer of our own and read back through the TOML library.
#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "config/config_toml.h"
#include "config/host_paths.h"
#include "mods/mod_lookup.h"
#include "mods/mod_package_manager.h"
#include "platform/psx_files.h"

namespace fs = std::filesystem;

namespace KelvaniteV4 {

// Turns the manager's choices into the text of state.toml and back. save_state hands the live
// selections and sources to write_state, which builds the whole document in memory and publishes
// it in one atomic write; load_state empties the maps, parses the file and refills them. The
// committed copies are taken after a successful write or at the end of a load, so they mark the
// last stored choices. Keys and strings go through quote_toml, so a dotted id stays one key and a
// path with backslashes reads back unchanged.
std::string quote_toml(const std::string& text)
{
    std::string out = "\"";
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += ch;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
            // raw control bytes are not valid TOML; the file must read back
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", unsigned(c));
            out += buf;
        } else {
            // Tabs are legal inside a quoted TOML string, and bytes from 0x80 up pass through
            // untouched, which keeps UTF-8 text intact.
            out += ch;
        }
    }
    return out + "\"";
}

namespace {

// A null package gives false, so write_state can pass the result of a failed catalog lookup
// straight in.
bool legacy_only(const ModPackage* p) { return p && p->features.size() == 1 && p->features[0].implicit; }

// Each value is written as a quoted string, whatever type it was read from: an integer 4 is loaded
// as the text 4 and saved as "4", which loads as the same text. The map's sorted order gives equal
// choices equal output.
void write_map(std::string& out, const std::map<std::string, std::string>& values)
{
    for (const auto& [k, v] : values) out += quote_toml(k) + " = " + quote_toml(v) + "\n";
}

// Raised for content that parses as TOML but breaks a rule of the state format. load_state catches
// it together with the TOML library's own exceptions.
struct StateError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A scalar as option text; false for any other type.
bool scalar_text(const toml::value& v, std::string& out)
{
    if (v.is_string()) out = v.as_string().str;
    else if (v.is_boolean()) out = v.as_boolean() ? "true" : "false";
    else if (v.is_integer()) out = std::to_string(v.as_integer());
    else return false;
    return true;
}

void read_values(const toml::value& table, std::map<std::string, std::string>& out, const char* refusal)
{
    // A missing values table is not an error: the entry simply has no options set.
    if (!table.is_table() || !table.contains("values")) return;
    for (const auto& [key, v] : toml::find(table, "values").as_table()) {
        std::string text;
        // One array, table, float or date among the values ends the whole load, not just this
        // entry.
        if (!scalar_text(v, text)) throw StateError(refusal);
        out[key] = text;
    }
}

std::string read_id(const toml::value& table, const char* key, const char* refusal)
{
    // find throws when the key is missing or not a string, so that case also ends in load_state's
    // catch.
    const std::string id = toml::find<std::string>(table, key);
    if (!valid_id(id)) throw StateError(refusal);
    return id;
}

} // namespace

bool ModPackageManager::save_state(std::string* error) const
{
    // After a failed write the committed copies still hold the earlier choices, while the live
    // maps keep the new ones.
    if (!write_state(selections, source_bindings, error)) return false;
    committed_selections_ = selections;
    committed_sources_ = source_bindings;
    return true;
}

// Selections and sources come from the arguments, so a caller can write a set other than the live
// one; the quick overrides and the catalog are always the manager's own.
bool ModPackageManager::write_state(const std::map<std::string, ModSelection>& choices,
                                    const std::map<std::string, fs::path>& sources, std::string* error) const
{
    std::error_code ec;
    fs::create_directories(root, ec);
    if (ec) {
        if (error) *error = "cannot create mods directory: " + ec.message();
        return false;
    }
    // Must come before any table header, because TOML would otherwise read the key as part of that
    // table.
    std::string out = "format_version = 2\n";
    if (!quick_overrides.empty()) {
        out += "\n[quick_mods]\n";
        for (const auto& [k, v] : quick_overrides) out += quote_toml(k) + (v ? " = true\n" : " = false\n");
    }
    if (!sources.empty()) {
        out += "\n[sources]\n";
        for (const auto& [k, v] : sources) out += quote_toml(k) + " = " + quote_toml(path_utf8(v)) + "\n";
    }
    for (const auto& [id, sel] : choices) {
        out += "\n[[package]]\nid = " + quote_toml(id) + "\n";
        if (!sel.version.empty()) out += "version = " + quote_toml(sel.version) + "\n";
        // Only a package whose single feature is implicit keeps its switch and values at package
        // level; real features get entries of their own in the second loop.
        if (legacy_only(find_selected(catalog, id, sel))) {
            out += sel.enabled ? "enabled = true\n" : "enabled = false\n";
            if (!sel.values.empty()) {
                // This header belongs to the latest [[package]] entry, so it has to be written
                // before the next one starts. The feature tables below depend on the same rule.
                out += "[package.values]\n";
                write_map(out, sel.values);
            }
        }
    }
    for (const auto& [id, sel] : choices) {
        const ModPackage* package = find_selected(catalog, id, sel);
        for (const auto& [fid, fsel] : sel.features) {
            bool on = fsel.enabled;
            // A feature the player never switched is written with the package's default.
            // load_state marks each feature it reads as set, so a default of on comes back as an
            // explicit choice of on.
            if (!fsel.enabled_set && package)
                if (const ModFeature* f = find_feature(*package, fid)) on = f->default_enabled;
            out += "\n[[feature]]\npackage_id = " + quote_toml(id) + "\nid = " + quote_toml(fid) + "\n";
            out += on ? "enabled = true\n" : "enabled = false\n";
            if (!fsel.values.empty()) {
                out += "[feature.values]\n";
                write_map(out, fsel.values);
            }
            if (!fsel.resources.empty()) {
                out += "[feature.resources]\n";
                write_map(out, fsel.resources);
            }
        }
    }
    // renamed over the old file, which is never deleted first
    std::string why;
    if (!psx::atomic_write_file(root / "state.toml", out, &why)) {
        if (error) *error = "cannot publish state: " + why;
        return false;
    }
    return true;
}

bool ModPackageManager::load_state(std::string* error)
{
    selections.clear();
    quick_overrides.clear();
    source_bindings.clear();
    committed_selections_.clear();
    committed_sources_.clear();
    const fs::path file = root / "state.toml";
    std::error_code ec;
    // The link itself is tested, not its target: a dangling state.toml goes on to be parsed
    // instead of passing for a first run. With no file at all, the load succeeds with empty
    // choices.
    if (!fs::exists(fs::symlink_status(file, ec))) return true;
    try {
        const toml::value doc = parse_toml_file(file);
        const int64_t format = toml::find<int64_t>(doc, "format_version");
        if (format != 1 && format != 2) throw StateError("unsupported state format_version");
        // A quick-menu entry that is not a boolean is skipped, while a bad source binding below
        // refuses the file.
        if (doc.contains("quick_mods"))
            for (const auto& [key, v] : toml::find(doc, "quick_mods").as_table())
                if (v.is_boolean()) quick_overrides[key] = v.as_boolean();
        if (doc.contains("sources"))
            for (const auto& [key, v] : toml::find(doc, "sources").as_table()) {
                if (!valid_id(key) || !v.is_string()) throw StateError("invalid shared source binding");
                source_bindings[key] = path_from_utf8(v.as_string().str);
            }
        if (doc.contains("package"))
            for (const toml::value& e : toml::find(doc, "package").as_array()) {
                const std::string id = read_id(e, "id", "invalid state package id");
                ModSelection sel;
                sel.enabled = toml::find_or(e, "enabled", false);
                sel.version = toml::find_or(e, "version", std::string());
                read_values(e, sel.values, "state option values must be scalar");
                // A repeated id keeps the last entry, as the whole selection is replaced. That is
                // also why packages are read before features: the other order would wipe the
                // features already attached.
                selections[id] = std::move(sel);
            }
        if (format == 2 && doc.contains("feature"))
            for (const toml::value& e : toml::find(doc, "feature").as_array()) {
                const std::string package = toml::find<std::string>(e, "package_id");
                const std::string id = toml::find<std::string>(e, "id");
                if (!valid_id(package) || !valid_id(id)) throw StateError("invalid state feature identity");
                ModFeatureSelection fsel;
                fsel.enabled = toml::find<bool>(e, "enabled");
                // The enabled key is required here, since find throws without it, so each feature
                // read from the file counts as an explicit choice.
                fsel.enabled_set = true;
                read_values(e, fsel.values, "state feature option values must be scalar");
                if (e.contains("resources"))
                    for (const auto& [key, v] : toml::find(e, "resources").as_table()) {
                        if (!valid_id(key)) throw StateError("invalid state feature resource id");
                        if (!v.is_string()) throw StateError("state feature resource paths must be strings");
                        fsel.resources[key] = v.as_string().str;
                    }
                // Creates the selection when the file has no [[package]] entry for this id.
                selections[package].features[id] = std::move(fsel);
            }
    } catch (const std::exception& e) {
        // Entries read before the failure stay in the live maps, and the committed copies are made
        // to match them.
        committed_selections_ = selections;
        committed_sources_ = source_bindings;
        if (error) *error = path_utf8(file) + ": " + e.what();
        return false;
    }
    committed_selections_ = selections;
    committed_sources_ = source_bindings;
    return true;
}

} // namespace KelvaniteV4

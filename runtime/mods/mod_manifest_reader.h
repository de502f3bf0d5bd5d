// Internal to the manifest reader: the state of one read, the three ways a
// key is read (required, optional strict, optional lenient) and the steps
// in their order. A broken rule throws ManifestFault with its message; a
// wrong TOML type or missing key is the TOML library's own exception.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <toml.hpp>

#include "mods/mod_package.h"

namespace KelvaniteV4 {

struct ManifestFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void manifest_fail(const std::string& message) { throw ManifestFault(message); }

struct ManifestRead {
    const toml::value& root;
    ModPackage& package;
    int64_t format_version = 0; // as written, before it is kept as 32 bits
    bool declares_features = false;
};

bool has_key(const toml::value& table, const char* key);

std::string req_string(const toml::value& table, const char* key);
int64_t req_int(const toml::value& table, const char* key);
bool req_bool(const toml::value& table, const char* key);
std::string strict_string(const toml::value& table, const char* key, const std::string& fallback);
std::string lenient_string(const toml::value& table, const char* key, const std::string& fallback);
int64_t lenient_int(const toml::value& table, const char* key, int64_t fallback);
bool lenient_bool(const toml::value& table, const char* key, bool fallback);
// The entries of an array of tables, each checked to be a table.
std::vector<const toml::value*> table_array(const toml::value& table, const char* key);
// The first key of `table` (itself a table) outside `allowed` (a
// null-terminated list); empty when there is none.
std::string unknown_key(const toml::value& table, const char* const* allowed);

// Conditions of one entry: when_option/when_value and the `when` table.
void read_conditions(const toml::value& entry, const std::vector<ModOption>& options, const std::string& feature,
                     ModConditions& conditions, const std::string& table_name);

// The steps after the package table, in reading order.
void read_features_and_options(ManifestRead& r);
void read_resources(ManifestRead& r);
void read_constraints(ManifestRead& r);
void read_requirements(ManifestRead& r);
void read_patches(ManifestRead& r);
void read_overlays(ManifestRead& r);
void read_plugins(ManifestRead& r);
void read_derived_discs(ManifestRead& r);
void check_host_only(ManifestRead& r);

} // namespace KelvaniteV4

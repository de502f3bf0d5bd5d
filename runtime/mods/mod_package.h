// The in-memory form of one mod package version: every table of its
// manifest, validated, plus where the catalog found it. Plain values that
// own all their texts and lists; copies are deep.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "mods/mod_ids.h"

namespace KelvaniteV4 {

enum class ModPackageOrigin : int32_t { bundled = 0, installed = 1 };

struct ModAuthorLink {
    std::string name;
    std::string url;
};

// A package may list several targets. The defaults are empty texts, so the any-game case needs an
// explicit "*" in game_id, while an empty hash already means no restriction.
struct ModTarget {
    std::string game_id;     // "*" for any game
    std::string exe_sha256;  // empty = any executable
    std::string disc_sha256; // empty = any image
};

// One [[dependency]] entry.
struct ModRequirement {
    std::string id;
    std::string version = "*";
};

// Options, patches, overlays, plug-ins and resources name their feature by this id text. Ids are
// looked up within one package, so the same id in two packages stands for two features.
struct ModFeature {
    std::string id;
    std::string name;
    std::string author;
    std::string description;
    std::string group = "General";
    ModChannel channel = ModChannel::stable;
    bool default_enabled = false;
    bool hidden = false;
    bool implicit = false; // the "legacy" feature of a manifest without features
    bool quick = false;
    bool host_only = false; // contributes only host_only plug-ins
    bool vsync_off = false;
};

enum class ModOptionType : int32_t { boolean = 0, choice = 1, integer = 2 };

struct ModChoice {
    std::string value;
    std::string label;
};

// Values are texts whatever the type. patch_step compares the current value with default_value as
// text, and encode_option_value turns it into a number only when bytes are needed.
struct ModOption {
    std::string feature;
    std::string id;
    std::string label;
    std::string description;
    std::string group = "General";
    ModOptionType type = ModOptionType::boolean;
    std::string default_value;
    // Both ends are inclusive. option_range_fits_encoding looks at these two ends and not at step,
    // so an integer option left at 0 and 0 is tested for the value 0 alone.
    int64_t min = 0;
    int64_t max = 0;
    int64_t step = 1;
    std::vector<ModChoice> choices;
    std::string disabled_by; // a boolean option of the same feature
};

struct ModResource {
    std::string feature;
    std::string id;
    std::string label;
    std::string description;
    std::string file_patterns;
    std::string file_description;
    std::string texture_game_id;
    std::string format = "file";
    bool required = false;
    // Signed here but cast to unsigned when load_verified_media passes it on with sha256 and
    // format, so it must not be negative.
    int64_t size = 0;   // verified media only
    std::string sha256; // verified media only
    std::string shared_source;
    bool input_only = false;
    bool hidden = false;
    std::string default_path; // package-relative
};

enum class ModPatchTarget : int32_t { main_exe = 0, disc_raw = 1, disc_user = 2 };
// The first three are contiguous little-endian values. The MIPS pair spreads one 32-bit value over
// the immediates of two instructions, so its bytes are not adjacent.
enum class ModValueEncoding : int32_t { u8 = 0, u16le = 1, u32le = 2, mips_lui_ori_u32 = 3 };
enum class ModIntegerPredicateOp : int32_t { eq = 0, ne = 1, lt = 2, le = 3, gt = 4, ge = 5 };

// Option id -> required value, ordered byte-wise.
using ModConditions = std::map<std::string, std::string>;

// One piece of a sparse patch. A non-empty replace makes it literal, and option, encoding and
// addend are then ignored; otherwise the bytes come from the option's value plus addend.
struct ModPatchField {
    // Counted from the start of the patch's expected bytes, not from the patch address in the
    // target.
    uint64_t offset = 0;
    std::vector<uint8_t> replace; // literal field
    std::string option;           // option field
    ModValueEncoding encoding = ModValueEncoding::u8;
    int64_t addend = 0;
};

// patch_step picks the form by what is filled: a non-empty fields list wins, then replace_option,
// then the fixed replace bytes. Filling two forms means the later one is ignored.
struct ModPatch {
    std::string feature;
    ModPatchTarget target = ModPatchTarget::main_exe;
    uint64_t address = 0;
    // The guard: the bytes the target should hold before the write. It is also the base that
    // option values are laid over, and what sparse pieces are compared with.
    std::vector<uint8_t> expected;
    std::vector<uint8_t> replace;
    std::string replace_option;
    ModValueEncoding encoding = ModValueEncoding::u8;
    // Position of the encoded value inside expected, used only with replace_option. patch_step
    // casts it to unsigned before indexing, so it must not be negative.
    int64_t replace_offset = 0;
    int64_t addend = 0;
    bool omit_when_default = false;
    std::string when_option;
    std::string when_value;
    ModConditions conditions;
    // The defaults below, eq and 0, already form a meaningful test, so a separate flag has to tell
    // whether a predicate was given.
    bool has_when_integer = false;
    std::string when_integer_option;
    ModIntegerPredicateOp when_integer_op = ModIntegerPredicateOp::eq;
    int64_t when_integer_value = 0;
    std::vector<ModPatchField> fields;
    int64_t order = 0;
};

// A non-empty resource wins over file. resource_offset applies to the resource form only; a file
// is taken whole and must be exactly size bytes long.
struct ModOverlay {
    std::string feature;
    ModPatchTarget target = ModPatchTarget::disc_raw;
    uint64_t offset = 0;
    std::filesystem::path file; // file overlay
    std::string resource;       // resource overlay
    uint64_t resource_offset = 0;
    // Fingerprint of the payload itself, that is of the size bytes cut from a resource, not of the
    // whole resource.
    std::string sha256;
    std::string expected_sha256;
    uint64_t size = 0;
    ModConditions conditions;
    // Needed because when_feature_enabled = false is a value of its own and cannot also mean that
    // no condition was given.
    bool has_when_feature = false;
    std::string when_feature_package;
    std::string when_feature_feature;
    bool when_feature_enabled = false;
    int64_t order = 0;
};

struct ModPlugin {
    std::string feature;
    std::string id;
    ModConditions conditions;
    int64_t order = 0;
    bool netplay_local_view = false;
    bool netplay_input = false;
    bool netplay_host_output = false;
    bool netplay_host_only = false;
};

struct ModDerivedDisc {
    std::string kind = "vcdiff";
    std::filesystem::path patch;
    std::string patch_sha256;
    int64_t output_size = 0;
    std::string output_sha256;
    std::string when_option;
    std::string when_value;
    ModConditions conditions; // on options of "legacy"
};

enum class ModConstraintKind : int32_t { ordered_integer = 0, requires_feature = 1 };
enum class ModConstraintDirection : int32_t { nondecreasing = 0, nonincreasing = 1 };

// Works inside one package: the constraint functions take a single ModPackage and its selection. A
// link to another package's feature is a ModFeatureRequirement.
struct ModConstraint {
    std::string feature;
    ModConstraintKind kind = ModConstraintKind::ordered_integer;
    ModConstraintDirection direction = ModConstraintDirection::nondecreasing;
    std::vector<std::string> options;
    std::string requires_feature;
    std::string requires_option;
    std::string requires_value;
};

// One [[requirement]] entry: a feature of another package.
struct ModFeatureRequirement {
    std::string feature;
    std::string package;
    std::string version = "*";
    std::string requires_feature;
    ModConditions conditions;
};

// The lists are flat and joined by id texts instead of pointers, so a copy stays consistent by
// itself. Removing a feature means removing its entries from each list that names it.
struct ModPackage {
    int32_t format_version = 0;
    std::string id;
    std::string version;
    std::string name;
    std::string author;
    std::vector<ModAuthorLink> author_links;
    std::string description;
    std::string license;
    std::string source_name;
    std::string source_url;
    std::string resolver = "declarative";
    std::string prepare;
    std::string save_compatibility = "shared";
    ModChannel channel = ModChannel::stable;
    ModPackageOrigin origin = ModPackageOrigin::installed;
    bool also_bundled = false;
    std::filesystem::path folder;
    std::vector<ModTarget> targets;
    std::vector<ModRequirement> dependencies;
    std::vector<std::string> conflicts;
    std::vector<ModFeature> features;
    std::vector<ModOption> options;
    std::vector<ModConstraint> constraints;
    std::vector<ModFeatureRequirement> requirements;
    std::vector<ModPatch> patches;
    std::vector<ModOverlay> overlays;
    std::vector<ModPlugin> plugins;
    std::vector<ModResource> resources;
    std::vector<ModDerivedDisc> derived_discs;
};

} // namespace KelvaniteV4

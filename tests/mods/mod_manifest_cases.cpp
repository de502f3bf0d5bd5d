// The table of manifest snippets (see mod_manifest_cases.h).
#include "mod_manifest_cases.h"

#include "mods/mod_files.h"

namespace modcases {

namespace {

// Builds a table of small TOML manifests, each paired with the outcome that loading it must give:
// "ok" or an error text, with the package files some rows need. Text helpers write one valid TOML
// table at a time, so a row can vary a single detail. Six builders append their rows by theme to
// one vector, and the function at the end runs them in turn. Many rows hold two faults on purpose,
// and the expected message then fixes which check comes first.
std::string q(const std::string& s) { return "\"" + s + "\""; }

// Has the form of a lowercase SHA-256 but matches no payload used here, so it passes format checks
// and fails content checks. It is built during static initialisation, so the table must not be
// requested from the initialiser of a global in another source file.
const std::string kSha = std::string(64, 'a');

// An empty feature leaves the key out, as packages without feature tables need no owner. The extra
// text comes last and still belongs to this table. It has to end with a newline, because callers
// append further tables to the result.
std::string resource(const std::string& feature, const std::string& id, const std::string& extra)
{
    return "[[resource]]\n" + (feature.empty() ? "" : "feature = " + q(feature) + "\n") + "id = " + q(id) +
           "\nlabel = \"R\"\n" + extra;
}

// The three keys that tie a resource to known content. The size is signed so that rows can also
// write zero and negative sizes.
std::string verified(long long size, const std::string& sha, const std::string& format = "file")
{
    return "format = " + q(format) + "\nsize = " + std::to_string(size) + "\nsha256 = " + q(sha) + "\n";
}

// Fixes the owner to main. The body must supply target, offset and source, which lets rows leave
// any of them out.
std::string overlay(const std::string& body) { return "[[overlay]]\nfeature = \"main\"\n" + body; }

// Takes size bytes from position at of the resource named donor. Both hashes are well formed, so a
// refusal comes from the slice, the resource or the version.
std::string res_overlay(long long at, long long size)
{
    return overlay("target = \"disc_raw\"\noffset = 0\nresource = \"donor\"\nresource_offset = " + std::to_string(at) +
                   "\nsize = " + std::to_string(size) + "\nsha256 = " + q(kSha) + "\nexpected_sha256 = " + q(kSha) +
                   "\n");
}

// Leaves output_size out, so rows have to pass it in extra, and can pass a bad one without
// creating a duplicate key.
std::string derived(const std::string& patch, const std::string& extra = "")
{
    return "[[derived_disc]]\npatch = " + q(patch) + "\npatch_sha256 = " + q(kSha) + "\noutput_sha256 = " + q(kSha) +
           "\n" + extra;
}

// Writes just the owner and the id. Role and conditions come through extra, which must bring its
// own newlines.
std::string plugin(const std::string& feature, const std::string& id, const std::string& extra = "")
{
    return "[[plugin]]\nfeature = " + q(feature) + "\nid = " + q(id) + "\n" + extra;
}

// Works for any kind of constraint: the kind and its keys are part of the body.
std::string constraint(const std::string& feature, const std::string& body)
{
    return "[[constraint]]\nfeature = " + q(feature) + "\n" + body;
}

// Owned by main. Rows that need another owner write the table out in full.
std::string requirement(const std::string& body) { return "[[requirement]]\nfeature = \"main\"\n" + body; }

void package_table(std::vector<ManifestCase>& c)
{
    // The valid remainder of a manifest, which lets the rows below spoil the lines in front of it.
    const std::string tail = "version = \"1.0.0\"\nname = \"P\"\n" + target();
    c.push_back({"fv_0", legacy(0, ""), "unsupported format_version"});
    c.push_back({"fv_12", legacy(12, ""), "unsupported format_version"});
    // 4294967297 is 2^32 + 1 and would become a valid 1 if it were cut to 32 bits, so the range
    // check has to come before any narrowing.
    c.push_back({"fv_2pow32_plus1", legacy(4294967297LL, ""), "unsupported format_version"});
    c.push_back({"fv_1", legacy(1, ""), "ok"});
    // The id is bad as well, so this fixes that the version is judged first. The row after it adds
    // a bad source URL, which is reported before both.
    c.push_back({"fv_before_id", "format_version = 99\nid = \"Bad Id\"\n" + tail, "unsupported format_version"});
    c.push_back({"source_url_first", "format_version = 99\nid = \"Bad Id\"\nsource_url = \"ftp://x\"\n" + tail,
                 "source URL must use http or https"});
    // The scheme is matched with case, so HTTPS is refused although URL schemes normally ignore
    // case.
    c.push_back({"source_url_caps", legacy(1, "", "source_url = \"HTTPS://x\"\n"), "source URL must use http or https"});
    c.push_back({"bad_id", "format_version = 1\nid = \"Bad\"\n" + tail, "invalid package id"});
    c.push_back({"bad_version", "format_version = 1\nid = \"p\"\nversion = \"1.0\"\nname = \"P\"\n" + target(),
                 "invalid semantic version"});
    c.push_back({"empty_name", "format_version = 1\nid = \"p\"\nversion = \"1.0.0\"\nname = \"\"\n" + target(),
                 "package name is empty"});
    // A missing key is a parser-level failure that names the key, unlike the empty name above,
    // which gets the loader's own message.
    c.push_back({"missing_name", "format_version = 1\nid = \"p\"\nversion = \"1.0.0\"\n" + target(), "toml:name"});
    // The first link has nothing after its scheme, and the reported fault is still the repeated
    // name, so the URL check asks for no more than the prefix.
    c.push_back({"author_link_dup",
                 legacy(1, "[[author_link]]\nname = \"a\"\nurl = \"https://\"\n[[author_link]]\nname = \"a\"\nurl = "
                           "\"https://b\"\n"),
                 "empty or duplicate author link name"});
    c.push_back({"author_link_empty", legacy(1, "[[author_link]]\nname = \"\"\nurl = \"https://a\"\n"),
                 "empty or duplicate author link name"});
    c.push_back({"author_link_scheme", legacy(1, "[[author_link]]\nname = \"a\"\nurl = \"mailto:a\"\n"),
                 "author link URL must use http or https"});
    // The id after builtin: may be empty at this stage.
    c.push_back({"resolver_builtin", legacy(1, "", "resolver = \"builtin:\"\n"), "ok"});
    c.push_back({"resolver_caps", legacy(1, "", "resolver = \"Declarative\"\n"),
                 "resolver must be declarative or builtin:<id>"});
    c.push_back({"save_compat", legacy(1, "", "save_compatibility = \"separate\"\n"),
                 "save_compatibility must be shared or isolated"});
    c.push_back({"channel_caps", legacy(1, "", "channel = \"Stable\"\n"),
                 "channel must be stable, experimental or developer"});
    // A prepare value that is not a string is treated as absent. Otherwise version 8 would refuse
    // it, as the next row does for a string.
    c.push_back({"prepare_integer", legacy(8, "", "prepare = 5\n"), "ok"});
    c.push_back({"prepare_fv8", legacy(8, "", "prepare = \"prep\"\n"),
                 "media preparation requires format_version 9 and a valid provider id"});
    // The version is high enough here, so the capital letter in the provider id is what fails. The
    // message is shared with the version gate.
    c.push_back({"prepare_bad_id", legacy(9, "", "prepare = \"Prep\"\n"),
                 "media preparation requires format_version 9 and a valid provider id"});
    c.push_back({"no_target", head(1), "package has no [[target]] entries"});
    // An empty array counts the same as no target at all.
    c.push_back({"empty_target", head(1, "target = []\n"), "package has no [[target]] entries"});
    c.push_back({"target_game_id", head(1) + "[[target]]\ngame_id = \"\"\n", "target game_id is empty"});
    // The dependency version must be a string. This is stricter than the requirement table further
    // down, where an integer version is ignored.
    c.push_back({"dependency_version_int", legacy(1, "[[dependency]]\nid = \"x\"\nversion = 1\n"), "toml:bad_cast"});
    c.push_back({"dependency_id", legacy(1, "[[dependency]]\nid = \"X\"\n"), "invalid dependency id"});
    c.push_back({"conflict_blank", legacy(1, "", "conflicts = [\"a b\"]\n"), "invalid conflict id"});
    // A bare string is not taken as a list with one element.
    c.push_back({"conflict_string", legacy(1, "", "conflicts = \"a\"\n"), "toml:bad_cast"});
    // Unknown keys at the top level are ignored, in contrast to nested tables such as replace_from
    // and when_integer, which refuse them.
    c.push_back({"unknown_top_key", legacy(1, "", "frobnicate = 3\n"), "ok"});
    c.push_back({"syntax_error", "format_version = \n", "toml:"});
    // The byte FF cannot occur in UTF-8, so the text is refused by the parser before any key is
    // looked at.
    c.push_back({"bad_utf8", "name = \"\xff\"\n", "toml:UTF-8"});
}

void features_and_options(std::vector<ManifestCase>& c)
{
    // Writing an empty feature array is an error. It does not turn the manifest into one without
    // features.
    c.push_back({"feature_empty_array", head(1, "feature = []\n") + target(), "package has no [[feature]] entries"});
    c.push_back({"feature_not_array", head(1, "feature = 1\n") + target(), "toml:bad_cast"});
    // The name is empty too, so the id check must come before the name check. The id collides
    // because featured already declares main.
    c.push_back({"feature_dup_id_first",
                 featured(1, "[[feature]]\nid = \"main\"\nname = \"\"\n"), "invalid or duplicate feature id"});
    c.push_back({"feature_name_empty", featured(1, "[[feature]]\nid = \"third\"\nname = \"\"\n"),
                 "feature name is empty"});
    // The name that packages without features use internally is still free for a declared feature.
    c.push_back({"feature_named_legacy", featured(1, "[[feature]]\nid = \"legacy\"\nname = \"L\"\n"), "ok"});
    // The version gate answers first for a valid value. The next row has the right version and
    // shows that "off" is the one value accepted.
    c.push_back({"vsync_fv10", featured(10, "[[feature]]\nid = \"v\"\nname = \"V\"\nvsync = \"off\"\n"),
                 "feature vsync requires format_version 11"});
    c.push_back({"vsync_on", featured(11, "[[feature]]\nid = \"v\"\nname = \"V\"\nvsync = \"on\"\n"),
                 "feature vsync must be \"off\""});
    c.push_back({"feature_channel_fv5",
                 featured(5, "[[feature]]\nid = \"c\"\nname = \"C\"\nchannel = \"experimental\"\n"),
                 "per-feature channel requires format_version 6"});
    // The feature key of an option must name a declared feature, but a package without feature
    // tables ignores the key, as the next row shows.
    c.push_back({"option_unknown_feature", featured(1, bool_option("nope", "b")), "option references unknown feature"});
    c.push_back({"option_legacy_ignores_feature", legacy(1, bool_option("nope", "b")), "ok"});
    // Option ids have to be unique within a feature, not within the package: the row after this
    // one uses b in main and in other and passes.
    c.push_back({"option_dup_same_feature", featured(1, bool_option("main", "b") + bool_option("main", "b")),
                 "invalid or duplicate option id"});
    c.push_back({"option_same_id_two_features", featured(1, bool_option("main", "b") + bool_option("other", "b")),
                 "ok"});
    // The default is given as text, and just the exact words true and false are allowed.
    c.push_back({"bool_default_other", legacy(1, bool_option("", "b", "default = \"yes\"\n")),
                 "boolean default must be true or false"});
    c.push_back({"choice_undeclared",
                 legacy(1, "[[option]]\nid = \"c\"\nlabel = \"C\"\ntype = \"choice\"\ndefault = \"z\"\n"
                           "choice = [{ value = \"a\", label = \"A\" }]\n"),
                 "choice default is not declared"});
    // With an empty choice list no default can be valid, so it fails with the same message as an
    // undeclared default.
    c.push_back({"choice_empty",
                 legacy(1, "[[option]]\nid = \"c\"\nlabel = \"C\"\ntype = \"choice\"\ndefault = \"z\"\nchoice = []\n"),
                 "choice default is not declared"});
    // With minimum 0, maximum 10 and step 3 the selectable values are 0, 3, 6 and 9, and each must
    // be accepted as the default.
    for (long long def : {0, 3, 6, 9})
        c.push_back({"int_step3_default" + std::to_string(def), legacy(1, int_option("", "n", 0, 10, 3, def)), "ok"});
    // 10 is inside the bounds but not reachable, since 10 mod 3 is 1. Being the maximum does not
    // make it selectable.
    c.push_back({"int_step3_default10", legacy(1, int_option("", "n", 0, 10, 3, 10)), "invalid integer bounds/default"});
    // Step 0 has to be refused before the grid test, which would otherwise divide by zero.
    c.push_back({"int_step0", legacy(1, int_option("", "n", 0, 10, 0, 0)), "invalid integer bounds/default"});
    c.push_back({"int_min_over_max", legacy(1, int_option("", "n", 5, 4, 1, 5)), "invalid integer bounds/default"});
    // The step is a string and counts as absent. With a step of 3 the default 10 would fail as
    // above, so passing shows that the fallback step is used instead.
    c.push_back({"int_step_string",
                 legacy(1, "[[option]]\nid = \"n\"\nlabel = \"N\"\ntype = \"integer\"\nmin = 0\nmax = 10\n"
                           "step = \"3\"\ndefault = 10\n"),
                 "ok"});
    // Maximum minus minimum is 2^64 - 1 here, and the default lies more than 2^63 above the
    // minimum. Neither distance fits a signed 64-bit number, so the grid test must not compute
    // them as signed values.
    c.push_back({"int_full_range",
                 legacy(1, "[[option]]\nid = \"n\"\nlabel = \"N\"\ntype = \"integer\"\nmin = -9223372036854775808\n"
                           "max = 9223372036854775807\ndefault = 77\n"),
                 "ok"});
    c.push_back({"type_caps", legacy(1, "[[option]]\nid = \"b\"\nlabel = \"B\"\ntype = \"Boolean\"\n"),
                 "unknown option type"});
    // Pointing at itself has its own message, although b is a boolean option of the right feature.
    c.push_back({"disabled_by_self", legacy(1, bool_option("", "b", "disabled_by = \"b\"\n")),
                 "option disabled_by references itself"});
    c.push_back({"disabled_by_integer",
                 legacy(1, int_option("", "n", 0, 1, 1, 0) + bool_option("", "b", "disabled_by = \"n\"\n")),
                 "option disabled_by must name a boolean option in the same feature"});
    // The lookup stays inside one feature: a exists and is boolean, but it belongs to other.
    c.push_back({"disabled_by_other_feature",
                 featured(1, bool_option("other", "a") + bool_option("main", "b", "disabled_by = \"a\"\n")),
                 "option disabled_by must name a boolean option in the same feature"});
    // The named option is declared later in the text, so references have to be resolved after all
    // options are read.
    c.push_back({"disabled_by_later", featured(1, bool_option("main", "b", "disabled_by = \"a\"\n") +
                                                      bool_option("main", "a")),
                 "ok"});
}

void resources(std::vector<ManifestCase>& c)
{
    // the gate matrix: what each source binding needs at each version
    const struct {
        const char* name;
        std::string keys;
    } kinds[] = {
        {"input_only", "input_only = true\nshared_source = \"disc-one\"\n"},
        {"hidden", "hidden = true\n"},
        {"shared_source", "shared_source = \"disc-one\"\n"},
        {"default", "default = \"data/pad.bin\"\n"},
    };
    // The columns must stay in the order of the kinds array above, because both are read with the
    // same index. In the row for version 9, shared_source fails for a new reason: the gate is
    // open, but the key needs an input resource.
    const struct {
        int fv;
        const char* expect[4]; // input_only, hidden, shared_source, default
    } rows[] = {
        {4, {"resources require format_version 5", "resources require format_version 5",
             "resources require format_version 5", "resources require format_version 5"}},
        {5, {"source bindings require format_version 9", "source bindings require format_version 9",
             "source bindings require format_version 9", "ok"}},
        {7, {"source bindings require format_version 9", "source bindings require format_version 9",
             "source bindings require format_version 9", "ok"}},
        {8, {"source bindings require format_version 9", "source bindings require format_version 9",
             "source bindings require format_version 9", "ok"}},
        {9, {"ok", "ok", "shared_source requires an input resource and valid id", "ok"}},
    };
    for (const auto& row : rows)
        for (int k = 0; k < 4; k++) {
            // An input resource needs a preparer at version 9. Below that version the prepare
            // string would itself be refused, and its message would hide the gate being tested.
            const std::string top = row.fv >= 9 ? "prepare = \"prep\"\n" : "";
            c.push_back({"gate_fv" + std::to_string(row.fv) + "_" + kinds[k].name,
                         legacy(row.fv, resource("", "r", kinds[k].keys), top), row.expect[k]});
        }
    // The same keys as in the matrix but without the prepare line, so the missing provider is what
    // fails.
    c.push_back({"input_without_prepare", legacy(9, resource("", "r", "input_only = true\n")),
                 "source inputs require a trusted preparer"});
    c.push_back({"input_bad_shared", legacy(9, resource("", "r", "input_only = true\nshared_source = \"Bad\"\n"),
                                            "prepare = \"prep\"\n"),
                 "shared_source requires an input resource and valid id"});
    // A default is allowed from version 5 on, but it does not lift the version 9 gate of the
    // hidden key beside it.
    c.push_back({"hidden_default_fv8", legacy(8, resource("", "r", "hidden = true\ndefault = \"a.bin\"\n")),
                 "source bindings require format_version 9"});
    c.push_back({"hidden_default_fv9", legacy(9, resource("", "r", "hidden = true\ndefault = \"a.bin\"\n")), "ok"});
    // A string is not a boolean, so the key counts as absent. Were it read as true, version 5
    // would refuse it as a source binding.
    c.push_back({"input_only_string", legacy(5, resource("", "r", "input_only = \"true\"\n")), "ok"});
    // 536870912 bytes, or 512 MiB, is the largest verified size that passes. The loop below takes
    // one byte more, zero and a negative size.
    c.push_back({"verified_max", legacy(8, resource("", "r", verified(536870912, kSha))), "ok"});
    for (long long size : {536870913LL, 0LL, -1LL})
        c.push_back({"verified_size_" + std::to_string(size), legacy(8, resource("", "r", verified(size, kSha))),
                     "invalid verified media identity or format"});
    c.push_back({"verified_sha63", legacy(8, resource("", "r", verified(10, std::string(63, 'a')))),
                 "invalid verified media identity or format"});
    c.push_back({"verified_sha_upper", legacy(8, resource("", "r", verified(10, std::string(64, 'A')))),
                 "invalid verified media identity or format"});
    // Size and hash describe one file, so a folder cannot be verified media even with both
    // present.
    c.push_back({"verified_folder", legacy(8, resource("", "r", verified(10, kSha, "folder"))),
                 "invalid verified media identity or format"});
    // The disc format makes the size mandatory, so leaving it out is a missing key at version 8.
    // At version 7 the gate answers before the key is looked for.
    c.push_back({"psx_disc_no_size_fv8", legacy(8, resource("", "r", "format = \"psx-disc\"\n")), "toml:size"});
    c.push_back({"psx_disc_no_size_fv7", legacy(7, resource("", "r", "format = \"psx-disc\"\n")),
                 "verified media requires format_version 8"});
    c.push_back({"format_unknown", legacy(5, resource("", "r", "format = \"tape\"\n")), "unsupported resource format"});
    // The format is unknown here too, but the default path is checked first.
    c.push_back({"format_unknown_default", legacy(5, resource("", "r", "format = \"tape\"\ndefault = \"a\"\n")),
                 "resource default must be a safe package-relative file or folder"});
    // The second sample reaches the loader as a single leading backslash, because TOML also
    // unescapes it. The others cover an absolute path, a drive prefix, a climb above the package
    // root and a trailing separator.
    for (const char* bad : {"/abs", "\\\\abs", "c:x", "a/../../x", "a/"})
        c.push_back({std::string("default_unsafe_") + bad, legacy(5, resource("", "r", "default = " + q(bad) + "\n")),
                     "resource default must be a safe package-relative file or folder"});
    // An input or verified resource cannot carry a bundled default. The path is harmless, yet the
    // message is the one for unsafe paths, as in the next row.
    c.push_back({"default_on_input",
                 legacy(9, resource("", "r", "input_only = true\ndefault = \"a\"\n"), "prepare = \"prep\"\n"),
                 "resource default must be a safe package-relative file or folder"});
    c.push_back({"default_on_verified", legacy(8, resource("", "r", verified(10, kSha) + "default = \"a\"\n")),
                 "resource default must be a safe package-relative file or folder"});
    // Label and feature are both wrong, so the feature lookup must run before the label check.
    c.push_back({"resource_feature_before_label",
                 featured(5, "[[resource]]\nfeature = \"nope\"\nid = \"r\"\nlabel = \"\"\n"),
                 "resource references unknown feature"});
    c.push_back({"resource_label_empty", featured(5, "[[resource]]\nfeature = \"main\"\nid = \"r\"\nlabel = \"\"\n"),
                 "resource label is empty"});
    c.push_back({"resource_dup", featured(5, resource("main", "r", "") + resource("main", "r", "")),
                 "invalid or duplicate resource id"});
    // Resource ids are unique per feature, and options have an id space of their own: main holds a
    // resource and an option that are both named r.
    c.push_back({"resource_two_features",
                 featured(5, resource("main", "r", "") + resource("other", "r", "") + bool_option("main", "r")),
                 "ok"});
    c.push_back({"resource_missing_feature_key", featured(5, "[[resource]]\nid = \"r\"\nlabel = \"R\"\n"),
                 "toml:feature"});
}

void patches(std::vector<ManifestCase>& c)
{
    // The shared integer option, 0 to 10 with default 0, that the replace_from and fields rows
    // refer to. It comes before the patch in the text.
    const std::string n = int_option("main", "n", 0, 10, 1, 0);
    // Four zero bytes, which fits a guard of four bytes. Rows with another guard length have to
    // write their own replacement, unless they fail before the lengths are compared.
    const std::string lit = "replace = \"00000000\"\n";
    // As with options, a package without feature tables ignores the owner. The row also shows that
    // a patch target may be written as plain disc.
    c.push_back({"patch_legacy_ignores_feature",
                 legacy(1, "[[patch]]\nfeature = \"zzz\"\ntarget = \"disc\"\noffset = 0\nexpected = \"00\"\n"
                           "replace = \"01\"\n"),
                 "ok"});
    c.push_back({"patch_missing_feature",
                 featured(1, "[[patch]]\ntarget = \"main_exe\"\naddress = 0\nexpected = \"00\"\nreplace = \"01\"\n"),
                 "toml:feature"});
    c.push_back({"patch_unknown_feature", featured(1, exe_patch("0", "00", "replace = \"01\"\n", "nope")),
                 "patch references unknown feature"});
    // No replacement is given either, so the target name is checked before the replacement keys.
    c.push_back({"patch_target_caps",
                 featured(1, "[[patch]]\nfeature = \"main\"\ntarget = \"DISC\"\noffset = 0\nexpected = \"00\"\n"),
                 "patch target must be main_exe, disc_raw, or disc_user"});
    c.push_back({"patch_address_negative", featured(1, exe_patch("-4", "00", "replace = \"01\"\n")),
                 "patch address is negative"});
    // Spaces, underscores and tabs between digits are dropped, which leaves DEADBEEF, four bytes
    // like the replacement.
    c.push_back({"patch_hex_separators", featured(1, exe_patch("0", "DE AD_be\tef", lit)), "ok"});
    // Covers a 0x prefix, an odd number of digits, no text, separators alone and letters outside
    // hex. The text with separators alone ends up empty and is refused as such.
    for (const char* bad : {"0xDEAD", "ABC", "", " _ ", "GG"})
        c.push_back({std::string("patch_expected_") + bad, featured(1, exe_patch("0", bad, lit)),
                     "patch expected must be non-empty hex"});
    // 4294967292 is 2^32 - 4, so four bytes end exactly at the top of the address space. The next
    // row needs a fifth byte and the one after starts at 2^32 itself.
    c.push_back({"main_exe_top_4", featured(1, exe_patch("4294967292", "00000000", lit)), "ok"});
    c.push_back({"main_exe_top_5", featured(1, exe_patch("4294967292", "0000000000", "replace = \"0000000000\"\n")),
                 "main_exe patch exceeds 32-bit guest address space"});
    c.push_back({"main_exe_2pow32", featured(1, exe_patch("4294967296", "00", "replace = \"00\"\n")),
                 "main_exe patch exceeds 32-bit guest address space"});
    // The patches are three bytes long. In a raw sector of 2352 bytes, 2349 + 3 just fits, and in
    // user data of 2048 bytes so does 2045 + 3. One byte later crosses into the next sector.
    const struct {
        const char* target;
        int offset;
        const char* expect;
    } sectors[] = {
        {"disc_raw", 2349, "ok"},
        {"disc_raw", 2350, "disc patch may not cross a sector boundary"},
        {"disc_user", 2045, "ok"},
        {"disc_user", 2046, "disc patch may not cross a sector boundary"},
    };
    for (const auto& s : sectors)
        c.push_back({std::string(s.target) + "_" + std::to_string(s.offset),
                     featured(1, "[[patch]]\nfeature = \"main\"\ntarget = " + q(s.target) + "\noffset = " +
                                     std::to_string(s.offset) + "\nexpected = \"000000\"\nreplace = \"010101\"\n"),
                     s.expect});
    // The offset is 2^43, and divided by 2048 user bytes it gives sector 2^32, the first number
    // that 32 bits cannot hold.
    c.push_back({"disc_lba_range",
                 featured(1, "[[patch]]\nfeature = \"main\"\ntarget = \"disc_user\"\noffset = 8796093022208\n"
                             "expected = \"00\"\nreplace = \"01\"\n"),
                 "disc patch LBA exceeds runtime index range"});
    // An empty fields array still counts as present, so this is two replacement forms at once and
    // not the empty list error tested further down.
    c.push_back({"replace_and_fields", featured(4, exe_patch("0", "00", "replace = \"01\"\nfields = []\n")),
                 "patch requires exactly one of replace, replace_from, or fields"});
    c.push_back({"no_replacement", featured(1, exe_patch("0", "00", "")),
                 "patch requires exactly one of replace, replace_from, or fields"});
    c.push_back({"replace_length", featured(1, exe_patch("0", "0000", "replace = \"01\"\n")),
                 "patch expected/replace must be equal-length non-empty hex"});
    // The table holds an unknown key as well, so the version gate must answer before the keys are
    // examined.
    c.push_back({"replace_from_fv1", featured(1, n + exe_patch("0", "00", "replace_from = { bogus = 1 }\n")),
                 "replace_from requires format_version 2"});
    // Writing omit_when_default = false is allowed at version 2. The gate to version 3 reacts to
    // the value true, as a later row shows.
    c.push_back({"replace_from_u16_fv2",
                 featured(2, n + exe_patch("0", "0000", replace_from("n", "u16le", ", omit_when_default = false"))),
                 "ok"});
    c.push_back({"replace_from_unknown_key", featured(2, n + exe_patch("0", "00", replace_from("n", "u8", ", x = 1"))),
                 "replace_from has unknown field: x"});
    c.push_back({"replace_from_negative",
                 featured(2, n + exe_patch("0", "00", replace_from("n", "u8", ", offset = -1"))),
                 "replace_from offset must not be negative"});
    c.push_back({"replace_from_encoding_caps", featured(2, n + exe_patch("0", "00", replace_from("n", "U8"))),
                 "replace_from encoding is unsupported"});
    c.push_back({"replace_from_mips_fv2", featured(2, n + exe_patch("0", kLuiOri, replace_from("n", "mips_lui_ori_u32"))),
                 "typed MIPS encodings and omit_when_default require format_version 3"});
    c.push_back({"replace_from_omit_fv2",
                 featured(2, n + exe_patch("0", "00", replace_from("n", "u8", ", omit_when_default = true"))),
                 "typed MIPS encodings and omit_when_default require format_version 3"});
    c.push_back({"replace_from_boolean", featured(2, bool_option("main", "b") + exe_patch("0", "00", replace_from("b", "u8"))),
                 "replace_from must reference a same-feature integer option"});
    // The option n exists, but in the feature other, and a patch in main may not read it.
    c.push_back({"replace_from_other_feature",
                 featured(2, int_option("other", "n", 0, 1, 1, 0) + exe_patch("0", "00", replace_from("n", "u8"))),
                 "replace_from must reference a same-feature integer option"});
    // The guard has 8 bytes. A 32-bit value at offset 5 would end at 9, while at offset 4, in the
    // next row, it ends exactly at 8.
    c.push_back({"replace_from_u32_offset5",
                 featured(2, n + exe_patch("0", "0000000000000000", replace_from("n", "u32le", ", offset = 5"))),
                 "replace_from value exceeds expected byte range"});
    c.push_back({"replace_from_u32_offset4",
                 featured(2, n + exe_patch("0", "0000000000000000", replace_from("n", "u32le", ", offset = 4"))),
                 "ok"});
    // Both ends of the option range, with the addend applied, must fit 0 to 65535: 1 - 2 is below
    // zero, 65534 + 1 just fits and 65535 + 1 does not. In the last row 1 plus the largest 64-bit
    // number overflows, which must be reported and not wrapped into range.
    const struct {
        const char* name;
        long long min, max, addend;
        const char* expect;
    } ranges[] = {
        {"u16_0_70000", 0, 70000, 0, "replace_from option range/addend does not fit encoding"},
        {"u16_1_10_minus2", 1, 10, -2, "replace_from option range/addend does not fit encoding"},
        {"u16_0_65534_plus1", 0, 65534, 1, "ok"},
        {"u16_0_65535_plus1", 0, 65535, 1, "replace_from option range/addend does not fit encoding"},
        {"u16_max_addend", 0, 1, 9223372036854775807LL, "replace_from option range/addend does not fit encoding"},
    };
    // The minimum serves as the default and the step is 1, so the option itself is valid and the
    // encoding check decides.
    for (const auto& r : ranges)
        c.push_back({r.name,
                     featured(2, int_option("main", "w", r.min, r.max, 1, r.min) +
                                     exe_patch("0", "0000",
                                               replace_from("w", "u16le", ", addend = " + std::to_string(r.addend)))),
                     r.expect});
    // Covers the shape of the patch: target, alignment, guard length, offset and addend. The
    // second message below is about the instructions found in the guard.
    const std::string pair_msg = "typed MIPS LUI/ORI encoding requires one aligned complete main_exe instruction pair "
                                 "at offset zero without an addend";
    const std::string linked_msg = "typed MIPS encoding guard is not a linked LUI/ORI register pair";
    // The row mips_ok is the base and the others change one thing each. Four spoil the shape
    // through the length, the address or the addend, or the instructions: a second instruction
    // other than ORI, a different source register, or register 0, which cannot hold a value.
    const struct {
        const char* name;
        const char* address;
        std::string guard;
        std::string extra;
        std::string expect;
    } mips[] = {
        {"mips_ok", "0x80010000", kLuiOri, "", "ok"},
        {"mips_12_bytes", "0x80010000", std::string(kLuiOri) + "00000000", "", pair_msg},
        {"mips_unaligned", "0x80010002", kLuiOri, "", pair_msg},
        {"mips_addend", "0x80010000", kLuiOri, ", addend = 1", pair_msg},
        {"mips_addiu", "0x80010000", "3412023C 78564224", "", linked_msg},
        {"mips_ori_other_source", "0x80010000", "3412023C 78566234", "", linked_msg},
        {"mips_lui_r0", "0x80010000", "3412003C 78560034", "", linked_msg},
    };
    for (const auto& m : mips)
        c.push_back({m.name, featured(3, n + exe_patch(m.address, m.guard, replace_from("n", "mips_lui_ori_u32", m.extra))),
                     m.expect});
    // The guard is a proper pair, but instruction encodings are limited to the executable, so a
    // disc target gets the shape message.
    c.push_back({"mips_disc_target",
                 featured(3, n + "[[patch]]\nfeature = \"main\"\ntarget = \"disc\"\noffset = 0\nexpected = \"" +
                                 kLuiOri + "\"\n" + replace_from("n", "mips_lui_ori_u32")),
                 pair_msg});

    // Puts a list of fields behind a guard that is 8 zero bytes unless a row gives another. The
    // fields write inside that guard, so it sets the limit for their offsets.
    auto fields = [&](const std::string& list, int fv = 4, const char* guard = "0000000000000000") {
        return featured(fv, n + exe_patch("0x80010000", guard, "fields = [" + list + "]\n"));
    };
    c.push_back({"fields_fv3", fields("{ replace = \"00\" }", 3), "sparse patch fields require format_version 4"});
    // With fields as the one replacement form, an empty list gets its own message.
    c.push_back({"fields_empty", fields(""), "sparse patch fields must not be empty"});
    c.push_back({"fields_unknown", fields("{ replace = \"00\", zap = 1 }"), "sparse patch field has unknown field: zap"});
    c.push_back({"fields_negative", fields("{ offset = -1, replace = \"00\" }"),
                 "sparse patch field offset must not be negative"});
    c.push_back({"fields_neither", fields("{ offset = 1 }"),
                 "sparse patch field requires exactly one of literal replace or option encoding"});
    // An addend belongs to an option value, so it may not stand next to a literal.
    c.push_back({"fields_replace_and_addend", fields("{ replace = \"00\", addend = 1 }"),
                 "sparse patch field requires exactly one of literal replace or option encoding"});
    // The addend alone marks the field as dynamic, so the complaint is about the missing option
    // and encoding, not about a missing replacement.
    c.push_back({"fields_only_addend", fields("{ addend = 1 }"), "sparse dynamic field requires option and encoding"});
    c.push_back({"fields_literal_empty", fields("{ replace = \"\" }"), "sparse patch literal field must be non-empty hex"});
    c.push_back({"fields_encoding", fields("{ option = \"n\", encoding = \"u24\" }"),
                 "sparse dynamic field encoding is unsupported"});
    c.push_back({"fields_not_integer", fields("{ option = \"zz\", encoding = \"u8\" }"),
                 "sparse dynamic field must reference a same-feature integer option"});
    // The largest value is 10 + 250 = 260, which one byte cannot hold.
    c.push_back({"fields_range", fields("{ option = \"n\", encoding = \"u8\", addend = 250 }"),
                 "sparse dynamic field option range/addend does not fit encoding"});
    // The 16-bit value covers bytes 0 and 1, so the literal at byte 1 collides with it.
    c.push_back({"fields_u16_then_literal", fields("{ option = \"n\", encoding = \"u16le\" }, { offset = 1, replace = \"00\" }"),
                 "sparse patch fields overlap"});
    // The instruction field claims just the two 16-bit immediates, bytes 0 to 1 and 4 to 5 of the
    // little-endian pair. A literal on bytes 2 and 3 therefore does not overlap it.
    c.push_back({"fields_mips_and_gap_literal",
                 featured(4, n + exe_patch("0x80010000", kLuiOri,
                                           "fields = [{ option = \"n\", encoding = \"mips_lui_ori_u32\" }, "
                                           "{ offset = 2, replace = \"0000\" }]\n")),
                 "ok"});
    // The default guard is all zero bytes and holds no instruction pair, so the field fails
    // although address and length are right.
    c.push_back({"fields_mips_unlinked",
                 fields("{ option = \"n\", encoding = \"mips_lui_ori_u32\" }"),
                 "sparse typed MIPS field requires an aligned linked main_exe LUI/ORI guard without an addend"});
    // Four bytes from offset 6 end at 10, past the 8 bytes of the guard.
    c.push_back({"fields_literal_past_guard", fields("{ offset = 6, replace = \"00000000\" }"),
                 "sparse patch field exceeds expected guard"});
    c.push_back({"fields_u32_past_guard", fields("{ offset = 5, option = \"n\", encoding = \"u32le\" }"),
                 "sparse patch field exceeds expected guard"});

    // Option a runs from 0 to 9 with default 2, and b is boolean. The condition rows below test
    // against these two.
    const std::string ab = int_option("main", "a", 0, 9, 1, 2) + bool_option("main", "b");
    auto cond = [&](const std::string& keys) { return featured(1, ab + exe_patch("0", "00", "replace = \"01\"\n" + keys)); };
    c.push_back({"cond_half", cond("when_option = \"a\"\n"), "patch condition requires both when_option and when_value"});
    // The when_option pair and the when table are merged into one set of conditions, so a cannot
    // be 2 and 3 at once. Stating the same value twice is accepted in the next row.
    c.push_back({"cond_conflict", cond("when_option = \"a\"\nwhen_value = \"2\"\nwhen = { a = \"3\" }\n"),
                 "patch has conflicting conditions for a"});
    c.push_back({"cond_agree", cond("when_option = \"a\"\nwhen_value = \"2\"\nwhen = { a = \"2\", b = \"true\" }\n"), "ok"});
    // Condition values are text even for integer options, so a bare 3 is a type error.
    c.push_back({"cond_not_string", cond("when = { a = 3 }\n"), "toml:bad_cast"});
    // The option o is declared, but in another feature, and is therefore unknown to this patch.
    c.push_back({"cond_unknown_option",
                 featured(1, ab + int_option("other", "o", 0, 1, 1, 0) +
                                 exe_patch("0", "00", "replace = \"01\"\nwhen = { o = \"1\" }\n")),
                 "patch references unknown option"});
    c.push_back({"cond_bad_boolean", cond("when = { b = \"yes\" }\n"), "patch condition has invalid option value"});
    // The text must be the canonical spelling of the number, so 02 is refused although 2 is a
    // valid choice.
    c.push_back({"cond_bad_integer", cond("when = { a = \"02\" }\n"), "patch condition has invalid option value"});

    // Step 2 gives the values 0, 2, 4, 6, 8 and 10, which separates being inside the bounds from
    // being selectable.
    const std::string even = int_option("main", "e", 0, 10, 2, 0);
    auto wi = [&](int fv, const std::string& table) {
        return featured(fv, even + bool_option("main", "b") + exe_patch("0", "00", "replace = \"01\"\nwhen_integer = " + table + "\n"));
    };
    c.push_back({"when_integer_fv3", wi(3, "{ option = \"e\", op = \"eq\", value = 2 }"),
                 "when_integer requires format_version 4"});
    c.push_back({"when_integer_unknown", wi(4, "{ option = \"e\", op = \"eq\", value = 2, x = 1 }"),
                 "when_integer has unknown field: x"});
    c.push_back({"when_integer_op", wi(4, "{ option = \"e\", op = \"EQ\", value = 2 }"),
                 "when_integer op must be eq, ne, lt, le, gt, or ge"});
    c.push_back({"when_integer_boolean", wi(4, "{ option = \"b\", op = \"eq\", value = 0 }"),
                 "when_integer must reference a same-feature integer option"});
    // 5 is inside the bounds but off the grid, so an equality test could not become true. With lt,
    // in the row below, 5 is a sensible limit that splits 0, 2, 4 from the rest.
    c.push_back({"when_integer_eq_off_grid", wi(4, "{ option = \"e\", op = \"eq\", value = 5 }"),
                 "when_integer equality value is not selectable"});
    c.push_back({"when_integer_lt_off_grid", wi(4, "{ option = \"e\", op = \"lt\", value = 5 }"), "ok"});
    // 11 lies outside 0 to 10 and is refused for an ordering operator as well as for equality.
    for (const char* op : {"eq", "gt"})
        c.push_back({std::string("when_integer_bounds_") + op,
                     wi(4, std::string("{ option = \"e\", op = \"") + op + "\", value = 11 }"),
                     "when_integer value is outside option bounds"});
}

void overlays_plugins_discs(std::vector<ManifestCase>& c)
{
    const std::string hello = "hello";
    // Computed from the payload, so the accepted rows stay right if the text is changed.
    const std::string hello_sha = KelvaniteV4::fingerprint_text(hello);
    // A verified resource of 100 bytes. The slice rows below measure against this size.
    const std::string donor = resource("main", "donor", verified(100, kSha));
    // The key is refused by its presence, even with an empty array, when the package declares no
    // features.
    c.push_back({"overlay_legacy", legacy(10, "", "overlay = []\n"), "disc overlays require explicit [[feature]] ownership"});
    // Overlays do not take the short name disc that patches accept.
    c.push_back({"overlay_target_disc", featured(10, overlay("target = \"disc\"\noffset = 0\n")),
                 "overlay target must be disc_raw or disc_user"});
    // The table has no target or offset either, so the owner is checked before both.
    c.push_back({"overlay_unknown_feature", featured(10, "[[overlay]]\nfeature = \"x\"\n"),
                 "overlay references unknown feature"});
    c.push_back({"overlay_negative", featured(10, overlay("target = \"disc_raw\"\noffset = -1\n")),
                 "overlay offset is negative"});
    c.push_back({"overlay_neither", featured(10, overlay("target = \"disc_raw\"\noffset = 0\nsha256 = \"" + kSha + "\"\n")),
                 "overlay requires exactly one file or resource"});
    c.push_back({"overlay_both",
                 featured(10, donor + overlay("target = \"disc_raw\"\noffset = 0\nfile = \"a\"\nresource = \"donor\"\n")),
                 "overlay requires exactly one file or resource"});
    c.push_back({"overlay_resource_fv9", featured(9, resource("main", "donor", verified(100, kSha)) + res_overlay(0, 10)),
                 "resource overlays require format_version 10"});
    // A slice must start at zero or later, hold at least one byte and end by 100: 90 + 10 fits and
    // 90 + 11 does not. A start of 101 has to fail too, without the remaining length wrapping
    // below zero.
    const struct {
        long long at, size;
        const char* expect;
    } slices[] = {
        {90, 10, "ok"},
        {90, 11, "overlay resource slice is out of bounds"},
        {101, 1, "overlay resource slice is out of bounds"},
        {0, 0, "overlay resource slice is out of bounds"},
        {-1, 1, "overlay resource slice is out of bounds"},
        {0, 100, "ok"},
    };
    for (const auto& s : slices)
        c.push_back({"slice_" + std::to_string(s.at) + "_" + std::to_string(s.size),
                     featured(10, donor + res_overlay(s.at, s.size)), s.expect});
    // One message for a resource without verification, in the disc format, used as input, or owned
    // by another feature. The four rows below take one reason each.
    const std::string unverified = "overlay requires a verified same-feature file resource";
    c.push_back({"overlay_resource_plain", featured(10, resource("main", "donor", "") + res_overlay(0, 1)), unverified});
    c.push_back({"overlay_resource_disc", featured(10, resource("main", "donor", verified(100, kSha, "psx-disc")) + res_overlay(0, 1)),
                 unverified});
    // The prepare line is needed here. Without it the manifest would fail earlier for lacking a
    // preparer.
    c.push_back({"overlay_resource_input",
                 featured(10, resource("main", "donor", verified(100, kSha) + "input_only = true\n") + res_overlay(0, 1),
                          "prepare = \"prep\"\n"),
                 unverified});
    c.push_back({"overlay_resource_other_feature",
                 featured(10, resource("other", "donor", verified(100, kSha)) + res_overlay(0, 1)), unverified});
    // A file overlay may omit the expected hash, as overlay_file_ok shows, but a resource overlay
    // may not.
    c.push_back({"overlay_resource_no_expected",
                 featured(10, donor + overlay("target = \"disc_raw\"\noffset = 0\nresource = \"donor\"\nsize = 1\nsha256 = \"" +
                                              kSha + "\"\n")),
                 "resource overlay requires expected_sha256"});
    // No such file is supplied, so getting the hash message shows that the form of the hash is
    // checked before the payload is opened.
    c.push_back({"overlay_upper_sha_before_read", featured(1, file_overlay("missing.bin", std::string(64, 'A'))),
                 "overlay hashes must be lowercase SHA-256"});
    c.push_back({"overlay_bad_expected", featured(1, file_overlay("p.bin", hello_sha, "expected_sha256 = \"abc\"\n")),
                 "overlay hashes must be lowercase SHA-256", {{"p.bin", hello}}});
    c.push_back({"overlay_unsafe", featured(1, file_overlay("../p.bin", hello_sha)), "overlay file path is unsafe"});
    c.push_back({"overlay_file_ok", featured(1, file_overlay("p.bin", hello_sha)), "ok", {{"p.bin", hello}}});
    // The hash is the right one for no bytes, so it is the emptiness that is refused and not the
    // checksum.
    c.push_back({"overlay_file_empty", featured(1, file_overlay("p.bin", KelvaniteV4::fingerprint_text(""))),
                 "overlay payload is empty", {{"p.bin", ""}}});
    // Well formed but not the hash of the payload, so this gets past the format check and fails on
    // content.
    c.push_back({"overlay_file_checksum", featured(1, file_overlay("p.bin", kSha)), "overlay payload checksum failed",
                 {{"p.bin", hello}}});
    c.push_back({"overlay_when_feature_fv3",
                 featured(3, file_overlay("p.bin", hello_sha,
                                          "when_feature = { package = \"x\", feature = \"y\", enabled = true }\n")),
                 "overlay when_feature requires format_version 4", {{"p.bin", hello}}});
    // All required keys are present and valid, which leaves the extra key z as the single fault.
    c.push_back({"overlay_when_feature_extra",
                 featured(4, file_overlay("p.bin", hello_sha,
                                          "when_feature = { package = \"x\", feature = \"y\", enabled = true, z = 1 }\n")),
                 "overlay when_feature has unknown field: z", {{"p.bin", hello}}});
    c.push_back({"overlay_when_feature_no_enabled",
                 featured(4, file_overlay("p.bin", hello_sha, "when_feature = { package = \"x\", feature = \"y\" }\n")),
                 "toml:enabled", {{"p.bin", hello}}});
    c.push_back({"overlay_when_feature_bad_id",
                 featured(4, file_overlay("p.bin", hello_sha,
                                          "when_feature = { package = \"X\", feature = \"y\", enabled = false }\n")),
                 "overlay when_feature references an invalid id", {{"p.bin", hello}}});
    // The wildcard target carries no disc hash, so an overlay could meet an unknown image. The
    // whole manifest is written out because this row must choose its own target.
    c.push_back({"overlay_inexact_disc",
                 head(10) + "[[target]]\ngame_id = \"*\"\n[[feature]]\nid = \"main\"\nname = \"M\"\n" + donor +
                     res_overlay(0, 1),
                 "feature disc overlays require an exact disc_sha256 on every [[target]]"});
    // The same loose target is fine when the package has no overlays.
    c.push_back({"no_overlay_inexact_disc", head(1) + "[[target]]\ngame_id = \"*\"\n", "ok"});

    // Naming the internal feature legacy as owner does not help: a package without feature tables
    // cannot hold plugins.
    c.push_back({"plugin_legacy", legacy(11, plugin("legacy", "p")), "plugins require explicit [[feature]] ownership"});
    c.push_back({"plugin_fv4", featured(4, plugin("main", "p")), "plugins require format_version 5"});
    c.push_back({"plugin_unknown_feature", featured(5, plugin("nope", "p")), "plugin references unknown feature"});
    c.push_back({"plugin_bad_id", featured(5, plugin("main", "P")), "invalid plugin id"});
    c.push_back({"plugin_host_only_fv10", featured(10, plugin("main", "p", "netplay = \"host_only\"\n")),
                 "plugin netplay = \"host_only\" requires format_version 11"});
    c.push_back({"plugin_role_caps", featured(5, plugin("main", "p", "netplay = \"Input\"\n")),
                 "plugin netplay must be \"local_view\", \"input\", \"host_output\" or \"host_only\""});
    // A role that is not a string counts as absent, so the plugin loads. A string with the wrong
    // case, as in the row above, is refused.
    c.push_back({"plugin_role_number", featured(5, plugin("main", "p", "netplay = 3\n")), "ok"});
    c.push_back({"plugin_condition", featured(5, plugin("main", "p", "when = { q = \"1\" }\n")),
                 "plugin references unknown option"});
    const std::string host_only_msg =
        "feature main: a netplay = \"host_only\" plugin's feature may contribute nothing but host_only plugins";
    // An ordinary plugin beside a host_only one in the same feature is enough to break the rule.
    // The rows below do the same with a patch and a resource.
    c.push_back({"host_only_mixed", featured(11, plugin("main", "h", "netplay = \"host_only\"\n") + plugin("main", "p")),
                 host_only_msg});
    // An option is a setting and not a contribution, so it may sit next to a host_only plugin.
    c.push_back({"host_only_with_option",
                 featured(11, int_option("main", "n", 0, 1, 1, 0) + plugin("main", "h", "netplay = \"host_only\"\n")),
                 "ok"});
    c.push_back({"host_only_with_patch",
                 featured(11, plugin("main", "h", "netplay = \"host_only\"\n") + exe_patch("0", "00", "replace = \"01\"\n")),
                 host_only_msg});
    c.push_back({"host_only_with_resource",
                 featured(11, resource("main", "r", "") + plugin("main", "h", "netplay = \"host_only\"\n")), host_only_msg});
    // The rule is applied per feature, so a patch owned by other does not disturb main.
    c.push_back({"host_only_other_feature_patch",
                 featured(11, plugin("main", "h", "netplay = \"host_only\"\n") +
                                  exe_patch("0", "00", "replace = \"01\"\n", "other")),
                 "ok"});

    c.push_back({"derived_featured", featured(1, derived("p.vcdiff", "output_size = 1\n")),
                 "derived_disc is a legacy conversion artifact and may not be used by feature-style packages"});
    c.push_back({"derived_kind", legacy(1, derived("p.vcdiff", "output_size = 1\nkind = \"xdelta\"\n")),
                 "derived_disc kind must be vcdiff"});
    c.push_back({"derived_unsafe", legacy(1, derived("../p.vcdiff", "output_size = 1\n")),
                 "derived_disc patch path is unsafe"});
    // Written in full because the helper fills both hashes with valid text.
    c.push_back({"derived_upper",
                 legacy(1, "[[derived_disc]]\npatch = \"p\"\npatch_sha256 = \"" + std::string(64, 'A') +
                               "\"\noutput_sha256 = \"" + kSha + "\"\noutput_size = 1\n"),
                 "derived_disc hashes must be lowercase SHA-256"});
    c.push_back({"derived_size0", legacy(1, derived("p.vcdiff", "output_size = 0\n")),
                 "derived_disc output_size must be positive"});
    // No file is supplied with this row, so the path and hash checks pass and the existence check
    // fails, naming the relative path.
    c.push_back({"derived_missing", legacy(1, derived("sub/p.vcdiff", "output_size = 1\n")),
                 "derived_disc patch asset is missing: sub/p.vcdiff"});
    // A single table in place of an array of tables is a type error.
    c.push_back({"derived_single_table", legacy(1, "[derived_disc]\npatch = \"p\"\n"), "toml:bad_cast"});
    // Both entries share one patch file whose content does not match the hash given, and the row
    // still passes: at this stage the file has to exist, but it is not hashed. The integer kind
    // counts as absent.
    c.push_back({"derived_two",
                 legacy(1, bool_option("", "b") + derived("p.vcdiff", "output_size = 1\nkind = 7\n") +
                               derived("p.vcdiff", "output_size = 2\nwhen = { b = \"true\" }\n")),
                 "ok", {{"p.vcdiff", "patch"}}});
    // The same condition as above, but without the option b being declared.
    c.push_back({"derived_condition", legacy(1, derived("p.vcdiff", "output_size = 1\nwhen = { b = \"true\" }\n")),
                 "derived_disc references unknown option", {{"p.vcdiff", "patch"}}});
}

void constraints_requirements(std::vector<ManifestCase>& c)
{
    // The defaults are deliberately the wrong way round, low 5 and high 3, so the order in which a
    // constraint lists them decides whether it holds. The labels differ from the ids to show which
    // of them a message uses.
    const std::string lh = int_option("main", "low", 0, 9, 1, 5, "Minimum") + int_option("main", "high", 0, 9, 1, 3, "Maximum");
    // The options come as ready TOML text with their own quotes, so a row can also pass something
    // that is not a string.
    auto ordered = [](const std::string& dir, const std::string& opts) {
        return "kind = \"ordered_integer\"\ndirection = \"" + dir + "\"\noptions = [" + opts + "]\n";
    };
    c.push_back({"constraint_fv2", featured(2, lh + constraint("main", ordered("nonincreasing", "\"low\", \"high\""))),
                 "constraints require format_version 3"});
    // Nonincreasing from low to high means 5 >= 3, which the defaults meet.
    c.push_back({"ordered_fv3", featured(3, lh + constraint("main", ordered("nonincreasing", "\"low\", \"high\""))), "ok"});
    c.push_back({"requires_feature_fv3",
                 featured(3, constraint("main", "kind = \"requires_feature\"\nrequires_feature = \"other\"\n")),
                 "requires_feature constraints require format_version 4"});
    // A package without feature tables has a single feature called legacy, so main is unknown
    // there. The next row uses the right name and passes.
    c.push_back({"constraint_legacy_main",
                 legacy(3, int_option("", "a", 0, 1, 1, 0) + constraint("main", ordered("nondecreasing", "\"a\""))),
                 "constraint references unknown feature"});
    c.push_back({"constraint_legacy_ok",
                 legacy(3, int_option("", "a", 0, 1, 1, 0) + int_option("", "b", 0, 1, 1, 0) +
                               constraint("legacy", ordered("nondecreasing", "\"a\", \"b\""))),
                 "ok"});
    // There is also just one option in the list, so the direction is checked before the count.
    c.push_back({"ordered_direction_first", featured(3, lh + constraint("main", ordered("up", "\"low\""))),
                 "ordered_integer direction must be nondecreasing or nonincreasing"});
    c.push_back({"ordered_one", featured(3, lh + constraint("main", ordered("nondecreasing", "\"low\""))),
                 "ordered_integer requires at least two options"});
    c.push_back({"ordered_boolean",
                 featured(3, lh + bool_option("main", "b") + constraint("main", ordered("nondecreasing", "\"low\", \"b\""))),
                 "ordered_integer must reference same-feature integer options"});
    c.push_back({"ordered_duplicate", featured(3, lh + constraint("main", ordered("nonincreasing", "\"low\", \"low\""))),
                 "ordered_integer contains a duplicate option"});
    c.push_back({"ordered_not_strings", featured(3, lh + constraint("main", ordered("nonincreasing", "\"low\", 1"))),
                 "toml:bad_cast"});
    // 5 <= 3 is false, and the message is built from the option labels Minimum and Maximum, not
    // from the ids.
    c.push_back({"ordered_labels", featured(3, lh + constraint("main", ordered("nondecreasing", "\"low\", \"high\""))),
                 "constraint defaults are invalid: Minimum must be less than or equal to Maximum"});
    c.push_back({"ordered_labels_reverse",
                 featured(3, lh + constraint("main", ordered("nondecreasing", "\"high\", \"low\""))), "ok"});
    c.push_back({"ordered_nonincreasing_fail",
                 featured(3, lh + constraint("main", ordered("nonincreasing", "\"high\", \"low\""))),
                 "constraint defaults are invalid: Maximum must be greater than or equal to Minimum"});
    // Neighbours are compared in list order: 1 <= 3 holds and 3 <= 2 does not, so the message
    // names y and z. These options were given no label, and their ids appear in its place.
    c.push_back({"ordered_second_pair",
                 featured(3, int_option("main", "x", 0, 9, 1, 1) + int_option("main", "y", 0, 9, 1, 3) +
                                 int_option("main", "z", 0, 9, 1, 2) +
                                 constraint("main", ordered("nondecreasing", "\"x\", \"y\", \"z\""))),
                 "constraint defaults are invalid: y must be less than or equal to z"});
    // Equal defaults satisfy both directions, so neither comparison is strict.
    c.push_back({"ordered_equal",
                 featured(3, int_option("main", "x", 0, 9, 1, 4) + int_option("main", "y", 0, 9, 1, 4) +
                                 constraint("main", ordered("nondecreasing", "\"x\", \"y\"")) +
                                 constraint("main", ordered("nonincreasing", "\"x\", \"y\""))),
                 "ok"});
    // A choice option with values a and b, owned by other. The constraints under test belong to
    // main and look across to it.
    const std::string choice = "[[option]]\nfeature = \"other\"\nid = \"mode\"\nlabel = \"Mode\"\ntype = \"choice\"\n"
                               "default = \"a\"\nchoice = [{ value = \"a\", label = \"A\" }, { value = \"b\", label = \"B\" }]\n";
    auto req_feat = [&](const std::string& extra) {
        return featured(4, choice + constraint("main", "kind = \"requires_feature\"\nrequires_feature = \"other\"\n" + extra));
    };
    c.push_back({"requires_feature_ok", req_feat("requires_option = \"mode\"\nrequires_value = \"b\"\n"), "ok"});
    c.push_back({"requires_feature_unknown",
                 featured(4, constraint("main", "kind = \"requires_feature\"\nrequires_feature = \"third\"\n")),
                 "requires_feature references unknown feature"});
    // As with patch conditions, option and value have to come together.
    c.push_back({"requires_feature_half", req_feat("requires_option = \"mode\"\n"),
                 "requires_feature option constraint requires both requires_option and requires_value"});
    c.push_back({"requires_feature_option", req_feat("requires_option = \"nope\"\nrequires_value = \"a\"\n"),
                 "requires_feature references unknown option"});
    // The value is checked against the declared choices, and c is not among them.
    c.push_back({"requires_feature_value", req_feat("requires_option = \"mode\"\nrequires_value = \"c\"\n"),
                 "requires_feature references invalid option value"});
    // The number is read as absent, so neither half of the option pair is set and the plain
    // feature constraint remains.
    c.push_back({"requires_feature_number_option", req_feat("requires_option = 3\n"), "ok"});
    c.push_back({"constraint_kind", featured(3, constraint("main", "kind = \"exclusive\"\n")), "unknown constraint kind"});

    c.push_back({"requirement_legacy", legacy(7, "[[requirement]]\nfeature = \"legacy\"\npackage = \"x\"\n"
                                                 "requires_feature = \"y\"\n"),
                 "requirements require explicit [[feature]] ownership"});
    c.push_back({"requirement_fv6", featured(6, requirement("package = \"x\"\nrequires_feature = \"y\"\n")),
                 "requirements require format_version 7"});
    // The owner is unknown too, so unexpected keys are refused before the feature is looked up.
    c.push_back({"requirement_unknown_first",
                 featured(7, "[[requirement]]\nfeature = \"nope\"\nextra = 1\npackage = \"x\"\nrequires_feature = \"y\"\n"),
                 "requirement has unknown field: extra"});
    c.push_back({"requirement_feature", featured(7, "[[requirement]]\nfeature = \"nope\"\npackage = \"x\"\n"
                                                    "requires_feature = \"y\"\n"),
                 "requirement references unknown feature"});
    c.push_back({"requirement_bad_id", featured(7, requirement("package = \"X\"\nrequires_feature = \"y\"\n")),
                 "requirement references an invalid id"});
    // The package built by featured has the id pkg, so this requirement points back at its own
    // package. Links inside one package are made with a constraint.
    c.push_back({"requirement_own", featured(7, requirement("package = \"pkg\"\nrequires_feature = \"y\"\n")),
                 "requirement names its own package; use a requires_feature [[constraint]] instead"});
    // An empty version text is an error, whereas leaving the key out is allowed.
    c.push_back({"requirement_version_empty",
                 featured(7, requirement("package = \"x\"\nrequires_feature = \"y\"\nversion = \"\"\n")),
                 "requirement version is empty"});
    // The integer version counts as absent, unlike in the dependency table, where it is a type
    // error.
    c.push_back({"requirement_ok", featured(7, bool_option("main", "b") +
                                                   requirement("package = \"x\"\nrequires_feature = \"y\"\n"
                                                               "version = 5\nwhen = { b = \"true\" }\n")),
                 "ok"});
    // A lone when_value is refused in the same way as a lone when_option on a patch.
    c.push_back({"requirement_condition", featured(7, requirement("package = \"x\"\nrequires_feature = \"y\"\n"
                                                                  "when_value = \"1\"\n")),
                 "requirement condition requires both when_option and when_value"});
}

} // namespace

// Returns a freshly built table by value. The rows keep the order of the calls, and a new group of
// cases has to be called here to take part.
std::vector<ManifestCase> manifest_cases()
{
    std::vector<ManifestCase> c;
    package_table(c);
    features_and_options(c);
    resources(c);
    patches(c);
    overlays_plugins_discs(c);
    constraints_requirements(c);
    return c;
}

} // namespace modcases

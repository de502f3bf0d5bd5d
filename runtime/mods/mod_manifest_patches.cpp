// Manifest [[patch]] tables: guarded byte writes into the boot executable or
// the disc image, with literal, option-encoded or sparse replacements and
// their conditions.
#include "mods/mod_lookup.h"
#include "mods/mod_manifest_reader.h"
#include "mods/mod_patch_codec.h"

namespace KelvaniteV4 {

namespace {

// Turns each patch table of a manifest into a ModPatch appended to the package, and throws at the
// first broken rule. The feature, target, address and expected bytes are read first, because the
// replacement readers measure their spans against that guard and look up options within that
// feature. Bounds, order and conditions follow, and a patch is stored only once they have passed.
// Options and features must already be in the package, since the patches refer to them by id; an
// option that is missing or not an integer comes back as null and is refused by the caller.
const ModOption* integer_option(const ModPackage& p, const std::string& feature, const std::string& id)
{
    const ModOption* o = find_option(p, feature, id);
    return o && o->type == ModOptionType::integer ? o : nullptr;
}

void read_replace_from(ManifestRead& r, const toml::value& e, ModPatch& patch)
{
    if (r.format_version < 2) manifest_fail("replace_from requires format_version 2");
    const toml::value& t = toml::find(e, "replace_from");
    static const char* const allowed[] = {"option", "encoding", "offset", "addend", "omit_when_default", nullptr};
    const std::string extra = unknown_key(t, allowed);
    if (!extra.empty()) manifest_fail("replace_from has unknown field: " + extra);
    patch.replace_option = req_string(t, "option");
    const std::string encoding = req_string(t, "encoding");
    // Without an offset the value starts at the first guard byte. The sign is checked on the
    // signed number, before the cast to unsigned below could turn -1 into a huge offset.
    patch.replace_offset = lenient_int(t, "offset", 0);
    if (patch.replace_offset < 0) manifest_fail("replace_from offset must not be negative");
    patch.addend = lenient_int(t, "addend", 0);
    patch.omit_when_default = lenient_bool(t, "omit_when_default", false);
    if (!parse_value_encoding(encoding, patch.encoding)) manifest_fail("replace_from encoding is unsupported");
    const bool mips = patch.encoding == ModValueEncoding::mips_lui_ori_u32;
    // The table itself needs version 2, while these two additions need 3, so this test has to wait
    // until the encoding is parsed.
    if ((mips || patch.omit_when_default) && r.format_version < 3)
        manifest_fail("typed MIPS encodings and omit_when_default require format_version 3");
    const ModOption* o = integer_option(r.package, patch.feature, patch.replace_option);
    if (!o) manifest_fail("replace_from must reference a same-feature integer option");
    const uint64_t guard = patch.expected.size(), width = value_encoding_width(patch.encoding);
    const uint64_t at = uint64_t(patch.replace_offset);
    // Testing at > guard first keeps the unsigned subtraction from wrapping. With an 8-byte guard
    // and a 4-byte value, offset 4 fits, while offset 5 leaves 3 bytes and is refused.
    if (at > guard || guard - at < width) manifest_fail("replace_from value exceeds expected byte range");
    // The check takes the option's definition and the addend rather than a chosen value, so a
    // misfit is refused while the manifest loads.
    if (!option_range_fits_encoding(*o, patch.encoding, patch.addend))
        manifest_fail("replace_from option range/addend does not fit encoding");
    if (mips) {
        // LUI and ORI carry one 32-bit value as two 16-bit halves in two 4-byte instructions. The
        // guard must therefore be exactly those 8 bytes, starting on an instruction boundary.
        if (patch.target != ModPatchTarget::main_exe || guard != 8 || patch.addend != 0 || at != 0 ||
            patch.address % 4 != 0)
            manifest_fail("typed MIPS LUI/ORI encoding requires one aligned complete main_exe instruction pair at "
                          "offset zero without an addend");
        // The callee gets a bare pointer without a length, so the test for a guard of 8 bytes has
        // to come before it.
        if (!linked_lui_ori_pair(patch.expected.data()))
            manifest_fail("typed MIPS encoding guard is not a linked LUI/ORI register pair");
    }
}

void read_field(ManifestRead& r, const toml::value& f, ModPatch& patch)
{
    static const char* const allowed[] = {"offset", "replace", "option", "encoding", "addend", nullptr};
    const std::string extra = unknown_key(f, allowed);
    if (!extra.empty()) manifest_fail("sparse patch field has unknown field: " + extra);
    ModPatchField field;
    const int64_t offset = lenient_int(f, "offset", 0);
    if (offset < 0) manifest_fail("sparse patch field offset must not be negative");
    field.offset = uint64_t(offset);
    const bool literal = has_key(f, "replace");
    // Any one of the three keys makes the field dynamic. A literal with a stray addend is thus
    // both kinds, and a field with just an offset is neither; the equality test below refuses
    // both.
    const bool dynamic = has_key(f, "option") || has_key(f, "encoding") || has_key(f, "addend");
    if (literal == dynamic) manifest_fail("sparse patch field requires exactly one of literal replace or option encoding");
    const uint64_t guard = patch.expected.size();
    uint64_t span = 0;
    if (literal) {
        if (!parse_hex_bytes(req_string(f, "replace"), field.replace) || field.replace.empty())
            manifest_fail("sparse patch literal field must be non-empty hex");
        span = field.replace.size();
    } else {
        // An addend alone is enough to reach this branch, so the two keys it depends on are
        // checked here.
        if (!has_key(f, "option") || !has_key(f, "encoding"))
            manifest_fail("sparse dynamic field requires option and encoding");
        field.option = req_string(f, "option");
        if (!parse_value_encoding(req_string(f, "encoding"), field.encoding))
            manifest_fail("sparse dynamic field encoding is unsupported");
        field.addend = lenient_int(f, "addend", 0);
        const ModOption* o = integer_option(r.package, patch.feature, field.option);
        if (!o) manifest_fail("sparse dynamic field must reference a same-feature integer option");
        if (!option_range_fits_encoding(*o, field.encoding, field.addend))
            manifest_fail("sparse dynamic field option range/addend does not fit encoding");
        // Unlike replace_from, the pair may sit anywhere in the guard, as long as address plus
        // offset is a multiple of 4. The range tests must stay ahead of the pointer arithmetic, as
        // short-circuiting keeps a bad offset from being read. In a 16-byte guard offset 8 passes,
        // while offset 12 leaves 4 bytes and fails.
        if (field.encoding == ModValueEncoding::mips_lui_ori_u32 &&
            (patch.target != ModPatchTarget::main_exe || field.addend != 0 || (patch.address + field.offset) % 4 != 0 ||
             field.offset > guard || guard - field.offset < 8 ||
             !linked_lui_ori_pair(patch.expected.data() + field.offset)))
            manifest_fail("sparse typed MIPS field requires an aligned linked main_exe LUI/ORI guard without an addend");
        span = value_encoding_width(field.encoding);
    }
    // Covers both kinds of field through span. A 3-byte literal at offset 6 of an 8-byte guard is
    // refused, as 2 bytes remain.
    if (field.offset > guard || guard - field.offset < span) manifest_fail("sparse patch field exceeds expected guard");
    // Compares the new field with those accepted before it, so each pair is tested once. A dynamic
    // field passes a literal size of 0, because its replace stays empty, while a literal one is at
    // least 1 byte.
    for (const ModPatchField& other : patch.fields)
        if (owned_bytes_intersect(field.offset, field.encoding, field.replace.size(), other.offset, other.encoding,
                                  other.replace.size()))
            manifest_fail("sparse patch fields overlap");
    patch.fields.push_back(std::move(field));
}

void read_fields(ManifestRead& r, const toml::value& e, ModPatch& patch)
{
    if (r.format_version < 4) manifest_fail("sparse patch fields require format_version 4");
    const std::vector<const toml::value*> fields = table_array(e, "fields");
    // An empty list would satisfy the choice of one replacement form and yet give nothing to
    // write.
    if (fields.empty()) manifest_fail("sparse patch fields must not be empty");
    for (const toml::value* f : fields)
        read_field(r, *f, patch);
}

void check_bounds(const ModPatch& patch)
{
    const uint64_t guard = patch.expected.size();
    if (patch.target == ModPatchTarget::main_exe) {
        // The first test bounds the address, so the sum in the second cannot wrap. The end may
        // equal 2^32: eight bytes at 0xFFFFFFF8 fit, nine do not.
        if (patch.address >= (1ull << 32) || patch.address + guard > (1ull << 32))
            manifest_fail("main_exe patch exceeds 32-bit guest address space");
        return;
    }
    const uint64_t sector = patch.target == ModPatchTarget::disc_raw ? 2352 : 2048;
    // The guard must end within the sector it starts in. Raw offset 4700 is byte 2348 of sector 1,
    // so 4 bytes just reach 2352 and 5 are refused.
    if (patch.address % sector + guard > sector) manifest_fail("disc patch may not cross a sector boundary");
    if (patch.address / sector >= (1ull << 32)) manifest_fail("disc patch LBA exceeds runtime index range");
}

void read_when_integer(ManifestRead& r, const toml::value& e, ModPatch& patch)
{
    if (r.format_version < 4) manifest_fail("when_integer requires format_version 4");
    const toml::value& t = toml::find(e, "when_integer");
    static const char* const allowed[] = {"option", "op", "value", nullptr};
    const std::string extra = unknown_key(t, allowed);
    if (!extra.empty()) manifest_fail("when_integer has unknown field: " + extra);
    patch.has_when_integer = true;
    patch.when_integer_option = req_string(t, "option");
    if (!parse_integer_predicate_op(req_string(t, "op"), patch.when_integer_op))
        manifest_fail("when_integer op must be eq, ne, lt, le, gt, or ge");
    patch.when_integer_value = req_int(t, "value");
    const ModOption* o = integer_option(r.package, patch.feature, patch.when_integer_option);
    if (!o) manifest_fail("when_integer must reference a same-feature integer option");
    const int64_t v = patch.when_integer_value;
    // This must precede the step test, whose subtraction relies on v being no less than min.
    if (v < o->min || v > o->max) manifest_fail("when_integer value is outside option bounds");
    const bool equality = patch.when_integer_op == ModIntegerPredicateOp::eq ||
                          patch.when_integer_op == ModIntegerPredicateOp::ne;
    // Only eq and ne need a value the option can take; an ordering test works between two steps.
    // With min 10 and step 5, 20 passes and 22 leaves a remainder of 2. Subtracting as unsigned
    // avoids signed overflow across a very wide range.
    if (equality && (uint64_t(v) - uint64_t(o->min)) % uint64_t(o->step) != 0)
        manifest_fail("when_integer equality value is not selectable");
}

} // namespace

void read_patches(ManifestRead& r)
{
    if (!has_key(r.root, "patch")) return;
    ModPackage& p = r.package;
    int64_t position = 0;
    for (const toml::value* e : table_array(r.root, "patch")) {
        ModPatch patch;
        patch.feature = r.declares_features ? req_string(*e, "feature") : "legacy";
        if (!find_feature(p, patch.feature)) manifest_fail("patch references unknown feature");
        const std::string target = req_string(*e, "target");
        if (target == "main_exe") {
            const int64_t address = req_int(*e, "address");
            if (address < 0) manifest_fail("patch address is negative");
            patch.address = uint64_t(address);
        } else if (target == "disc_raw" || target == "disc" || target == "disc_user") {
            // "disc" is accepted as another spelling of disc_raw. The main_exe branch leaves the
            // target at its initial value.
            patch.target = target == "disc_user" ? ModPatchTarget::disc_user : ModPatchTarget::disc_raw;
            const int64_t offset = req_int(*e, "offset");
            if (offset < 0) manifest_fail("patch offset is negative");
            patch.address = uint64_t(offset);
        } else {
            manifest_fail("patch target must be main_exe, disc_raw, or disc_user");
        }
        if (!parse_hex_bytes(req_string(*e, "expected"), patch.expected) || patch.expected.empty())
            manifest_fail("patch expected must be non-empty hex");
        // Counts the forms present, so that none and several fail alike.
        const int ways = int(has_key(*e, "replace")) + int(has_key(*e, "replace_from")) + int(has_key(*e, "fields"));
        if (ways != 1) manifest_fail("patch requires exactly one of replace, replace_from, or fields");
        if (has_key(*e, "replace")) {
            // The guard is already known to be non-empty, so equal length also rules out an empty
            // replacement.
            if (!parse_hex_bytes(req_string(*e, "replace"), patch.replace) ||
                patch.replace.size() != patch.expected.size())
                manifest_fail("patch expected/replace must be equal-length non-empty hex");
        } else if (has_key(*e, "replace_from")) {
            read_replace_from(r, *e, patch);
        } else {
            read_fields(r, *e, patch);
        }
        check_bounds(patch);
        // Without an order key a patch takes its position in the file, so the third table gets 2.
        patch.order = lenient_int(*e, "order", position);
        read_conditions(*e, p.options, patch.feature, patch.conditions, "patch");
        if (!patch.conditions.empty()) {
            // The first condition is repeated in the single option and value pair, while
            // conditions keeps the full set.
            patch.when_option = patch.conditions.begin()->first;
            patch.when_value = patch.conditions.begin()->second;
        }
        if (has_key(*e, "when_integer")) read_when_integer(r, *e, patch);
        p.patches.push_back(std::move(patch));
        position++;
    }
}

} // namespace KelvaniteV4

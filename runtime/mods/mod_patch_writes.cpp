// Patch writes, overlay payloads and the per-package verified-media cache.
#include "mods/mod_patch_writes.h"

#include <algorithm>

#include "mods/mod_donor_media.h"
#include "mods/mod_files.h"
#include "mods/mod_lookup.h"
#include "mods/mod_patch_codec.h"

namespace KelvaniteV4 {

namespace {

// Lowest byte first: 0x1234 with width 2 appends 34 12. Higher bits are cut silently, so callers
// check the range beforehand.
void put_le(std::vector<uint8_t>& out, uint64_t v, size_t width)
{
    for (size_t i = 0; i < width; i++)
        out.push_back(uint8_t(v >> (8 * i)));
}

// A piece of a sparse write that would rewrite its guard is no field.
void add_piece(const ModPatch& patch, uint64_t offset, std::vector<uint8_t> bytes,
               std::vector<ModResolution::Write::Field>& fields)
{
    // The offset is tested first so that the subtraction cannot wrap below zero. A piece that
    // reaches past the guard cannot be compared with it and is kept as a field.
    if (offset <= patch.expected.size() && bytes.size() <= patch.expected.size() - offset &&
        std::equal(bytes.begin(), bytes.end(), patch.expected.begin() + offset))
        return;
    fields.push_back({offset, std::move(bytes)});
}

// Fills what all patch forms share; patch_step adds either `replace` or `fields`.
ModResolution::Write make_write(const ModPackage& package, const ModPatch& patch)
{
    ModResolution::Write w;
    w.target = patch.target;
    w.address = patch.address;
    w.expected = patch.expected;
    w.package = package.id;
    w.feature = patch.feature;
    return w;
}

} // namespace

// Fails on text that is no integer, on overflow of the sum, on a negative sum and on one too large
// for the encoding. "250" with addend 5 gives FF as u8, with addend 6 it fails. `bytes` is empty
// after a failure.
bool encode_option_value(const std::string& text, int64_t addend, ModValueEncoding encoding,
                         std::vector<uint8_t>& bytes)
{
    bytes.clear();
    int64_t value = 0, sum = 0;
    if (!parse_canonical_int64(text, value) || __builtin_add_overflow(value, addend, &sum) || sum < 0)
        return false;
    const uint64_t v = uint64_t(sum);
    switch (encoding) {
    case ModValueEncoding::u8:
        if (v > 0xFFu) return false;
        put_le(bytes, v, 1);
        return true;
    case ModValueEncoding::u16le:
        if (v > 0xFFFFu) return false;
        put_le(bytes, v, 2);
        return true;
    case ModValueEncoding::u32le:
        if (v > 0xFFFFFFFFu) return false;
        put_le(bytes, v, 4);
        return true;
    case ModValueEncoding::mips_lui_ori_u32:
        if (v > 0xFFFFFFFFu) return false;
        // High half first, each half little-endian: 0x80123456 gives 12 80 56 34. The high half
        // needs no carry correction because ORI zero-extends its immediate.
        put_le(bytes, v >> 16, 2);
        put_le(bytes, v & 0xFFFFu, 2);
        return true;
    }
    return false;
}

// Adds at most one write or one error. It does not look at the patch's conditions, so the caller
// must already have decided that the patch applies.
void patch_step(const ModPackage& package, const ModSelection& selection, const ModPatch& patch,
                std::vector<ModResolution::Write>& writes, std::vector<std::string>& errors)
{
    const std::string who = package.id + "/" + patch.feature;
    ModResolution::Write w = make_write(package, patch);
    if (!patch.fields.empty()) {
        for (const ModPatchField& field : patch.fields) {
            if (!field.replace.empty()) {
                add_piece(patch, field.offset, field.replace, w.fields);
                continue;
            }
            std::vector<uint8_t> bytes;
            if (!encode_option_value(effective_option_value(package, selection, patch.feature, field.option),
                                     field.addend, field.encoding, bytes)) {
                // One bad field drops the whole patch. `w` is still local here, so pieces already
                // gathered never reach the plan.
                errors.push_back(who + ": could not encode sparse field option " + field.option);
                return;
            }
            // Two pieces keep the opcode halves out of the write: a field at offset 8 yields
            // pieces at 8 and 12. Either one is dropped alone if it equals the guard.
            if (field.encoding == ModValueEncoding::mips_lui_ori_u32) {
                add_piece(patch, field.offset, {bytes[0], bytes[1]}, w.fields);
                add_piece(patch, field.offset + 4, {bytes[2], bytes[3]}, w.fields);
            } else {
                add_piece(patch, field.offset, std::move(bytes), w.fields);
            }
        }
        if (w.fields.empty())
            return;
        // Puts the pieces in ascending offset order whatever the manifest order; pieces with equal
        // offsets keep theirs.
        std::stable_sort(w.fields.begin(), w.fields.end(),
                         [](const auto& a, const auto& b) { return a.offset < b.offset; });
        writes.push_back(std::move(w));
        return;
    }
    if (patch.replace_option.empty()) {
        w.replace = patch.replace;
        writes.push_back(std::move(w));
        return;
    }
    const std::string value = effective_option_value(package, selection, patch.feature, patch.replace_option);
    // Compares the option's text, not the encoded bytes. With default "5" and addend 1 the patch
    // is left out at "5", even though 6 would have been written.
    if (patch.omit_when_default)
        if (const ModOption* option = find_option(package, patch.feature, patch.replace_option);
            option && value == option->default_value)
            return;
    std::vector<uint8_t> bytes;
    if (!encode_option_value(value, patch.addend, patch.encoding, bytes)) {
        errors.push_back(who + ": could not encode replace_from option " + patch.replace_option);
        return;
    }
    // Starts from the guard so that bytes around the value keep their content. Guard 10 20 30 40
    // with the u16le value 0x1234 at offset 1 becomes 10 34 12 40.
    w.replace = patch.expected;
    const uint64_t at = uint64_t(patch.replace_offset);
    if (patch.encoding == ModValueEncoding::mips_lui_ori_u32) {
        // Skips bytes 2-3, the upper half of the LUI word, which hold its opcode and registers.
        const uint8_t pos[4] = {0, 1, 4, 5};
        for (size_t i = 0; i < 4; i++)
            if (at + pos[i] < w.replace.size())
                w.replace[at + pos[i]] = bytes[i];
    } else {
        for (size_t i = 0; i < bytes.size(); i++)
            if (at + i < w.replace.size())
                w.replace[at + i] = bytes[i];
    }
    // A write that changes nothing is dropped, except under omit_when_default: there a non-default
    // choice stays in the plan even if it encodes to the guard's own bytes.
    if (w.replace == w.expected && !patch.omit_when_default)
        return;
    writes.push_back(std::move(w));
}

// The cache key holds only feature and resource id, so one cache must serve a single package under
// a single selection. A hit skips loading and checking.
bool load_verified_media(const ModPackage& package, const ModSelection& selection, const ModResource& resource,
                         ModMediaCache& cache, ModMediaBytes& bytes, std::string& message)
{
    message.clear();
    const auto key = std::make_pair(resource.feature, resource.id);
    if (auto it = cache.find(key); it != cache.end()) {
        bytes = it->second;
        return true;
    }
    const std::filesystem::path path = effective_resource_path(package, selection, resource.feature, resource.id, {});
    if (!load_mod_media(path, resource.format, uint64_t(resource.size), resource.sha256, bytes, &message))
        return false;
    // Reached only after a successful load, so a failure is tried again, and reported again, by
    // the next overlay that uses the resource.
    cache[key] = bytes;
    return true;
}

// Adds either one overlay or one error. As in patch_step, conditions are left to the caller.
void overlay_step(const ModPackage& package, const ModSelection& selection, const ModOverlay& overlay,
                  ModMediaCache& cache, std::vector<ModResolution::Overlay>& overlays,
                  std::vector<std::string>& errors)
{
    const std::string who = package.id + "/" + overlay.feature + ": ";
    std::vector<uint8_t> payload;
    if (!overlay.resource.empty()) {
        // Stands when the resource id is unknown or the slice does not fit; a load failure with
        // its own text replaces it below.
        std::string message = "overlay resource is unavailable or out of bounds";
        const ModResource* resource = find_resource(package, overlay.feature, overlay.resource);
        ModMediaBytes media;
        std::string why;
        const bool loaded = resource && load_verified_media(package, selection, *resource, cache, media, why);
        // The order matters: `media` is tested before it is dereferenced, and the offset before
        // the subtraction, which could otherwise wrap. With 100 bytes, offset 90 and size 20, only
        // 10 remain and the overlay is refused.
        if (loaded && media && overlay.resource_offset <= media->size() &&
            media->size() - overlay.resource_offset >= overlay.size) {
            payload.assign(media->begin() + overlay.resource_offset,
                           media->begin() + overlay.resource_offset + overlay.size);
        } else {
            if (resource && !loaded && !why.empty())
                message = why;
            errors.push_back(who + message);
            return;
        }
    } else {
        std::string why;
        if (!read_file(overlay.file, payload, &why)) {
            errors.push_back(who + why);
            return;
        }
    }
    // Covers both sources. The cheap size test comes first, so a payload of the wrong length is
    // never hashed.
    if (payload.size() != overlay.size || fingerprint_text(payload) != overlay.sha256) {
        errors.push_back(who + "overlay payload changed after installation");
        return;
    }
    // expected_sha256 is only handed on; the bytes being overlaid are not read here.
    overlays.push_back({overlay.target, overlay.offset, std::move(payload), overlay.sha256, overlay.expected_sha256,
                        package.id, overlay.feature});
}

} // namespace KelvaniteV4

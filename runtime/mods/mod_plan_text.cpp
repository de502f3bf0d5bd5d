// Canonical plan text and the write/overlay conflict passes.
#include "mods/mod_plan_text.h"

#include <algorithm>
#include <exception>

#include "config/host_paths.h"

namespace KelvaniteV4 {

namespace {

// Turns a resolution into line-based text and sifts gathered writes and overlays for clashes. The
// text keeps the order of the lists it is given, so that order is part of the result. The conflict
// passes take items one by one and compare each with those already accepted: the earlier item
// wins, an exact repeat is dropped silently, and overlaps that agree may stand. Writes have to be
// accepted first, because the overlay pass compares payloads with the accepted write list. Both
// passes find the bytes a write really changes through for_each_owned_span.
std::string hex_number(uint64_t v)
{
    static const char digits[] = "0123456789abcdef";
    // The loop below would give no digit at all for zero.
    if (v == 0)
        return "0";
    std::string out;
    while (v) {
        // Digits come out lowest first, so each goes in front: 0x1a0 yields 0, a, 1 and ends as
        // "1a0", with no leading zeros.
        out.insert(out.begin(), digits[v & 15u]);
        v >>= 4;
    }
    return out;
}

// The names are part of the canonical text and of the conflict keys, so renaming one changes the
// text of each plan that has such a write.
const char* target_name(ModPatchTarget target)
{
    switch (target) {
    case ModPatchTarget::main_exe: return "main_exe";
    case ModPatchTarget::disc_raw: return "disc_raw";
    default: return "disc_user";
    }
}

const char* overlay_target_name(ModPatchTarget target)
{
    return target == ModPatchTarget::disc_raw ? "disc_raw_overlay" : "disc_user_overlay";
}

// Writes the effective state, with defaults filled in, not the raw selection. Host-only features
// leave no trace, and a package that has no other kind adds no line, not even its id.
void append_package(std::string& text, const ModPackage& package, const std::map<std::string, ModSelection>& selections)
{
    bool any = false;
    for (const ModFeature& f : package.features)
        any = any || !f.host_only;
    if (!any)
        return;
    text += package.id + "@" + package.version + "\n";
    const auto entry = selections.find(package.id);
    for (const ModFeature& feature : package.features) {
        if (feature.host_only)
            continue;
        // Without a selection entry the defaults stand. An implicit feature follows the
        // package-level switch and values; any other follows its own feature entry, whose switch
        // counts only when enabled_set is true.
        bool enabled = feature.default_enabled;
        const std::map<std::string, std::string>* values = nullptr;
        if (entry != selections.end()) {
            if (feature.implicit) {
                enabled = entry->second.enabled;
                values = &entry->second.values;
            } else if (auto fs = entry->second.features.find(feature.id); fs != entry->second.features.end()) {
                enabled = fs->second.enabled_set ? fs->second.enabled : feature.default_enabled;
                values = &fs->second.values;
            }
        }
        text += "feature:" + feature.id + "=" + (enabled ? "enabled" : "disabled") + "\n";
        // A disabled feature lists its option values too, so changing one of them still changes
        // the text.
        for (const ModOption& option : package.options) {
            if (option.feature != feature.id)
                continue;
            std::string value = option.default_value;
            if (values)
                if (auto v = values->find(option.id); v != values->end())
                    value = v->second;
            text += "feature:" + feature.id + ":" + option.id + "=" + value + "\n";
        }
    }
}

// Files one clash twice, as a plain message and as a diagnostic naming the key and both parties.
// The message is moved only after push_back has copied it.
void report(std::vector<std::string>& errors, std::vector<ModResolution::Diagnostic>& diagnostics,
            const std::string& package, const std::string& feature, const char* what, ModPatchTarget target,
            uint64_t at, const std::string& related_package, const std::string& related_feature)
{
    const std::string key = overlap_resource(target, at);
    std::string message = package + "/" + feature + what + key + " with " + related_package + "/" + related_feature;
    errors.push_back(message);
    diagnostics.push_back({std::move(message), key, package, feature, related_package, related_feature});
}

// Checks the shape that the later passes rely on when they index. A plain write replaces exactly
// as many bytes as it guards. A sparse write has an empty replace and non-empty fields in
// ascending order, which may touch but not overlap.
bool valid_write(const ModResolution::Write& w)
{
    if (w.expected.empty())
        return false;
    if (w.fields.empty())
        return w.replace.size() == w.expected.size();
    if (!w.replace.empty())
        return false;
    uint64_t end = 0;
    for (const ModResolution::Write::Field& f : w.fields) {
        // The offset is compared with the guard size before the subtraction, which would otherwise
        // wrap. With an 8-byte guard, a field at offset 6 with 3 bytes fails, as only 2 remain.
        if (f.bytes.empty() || f.offset < end || f.offset > w.expected.size() ||
            f.bytes.size() > w.expected.size() - f.offset)
            return false;
        end = f.offset + f.bytes.size();
    }
    return true;
}

// Leaves out target and owner: accept_writes has matched the target before it calls, and equal
// bytes from two packages count as one write.
bool same_write(const ModResolution::Write& a, const ModResolution::Write& b)
{
    if (a.address != b.address || a.expected != b.expected || a.replace != b.replace ||
        a.fields.size() != b.fields.size())
        return false;
    for (size_t i = 0; i < a.fields.size(); i++)
        if (a.fields[i].offset != b.fields[i].offset || a.fields[i].bytes != b.fields[i].bytes)
            return false;
    return true;
}

// The first address in both guards whose bytes differ.
bool guard_mismatch(const ModResolution::Write& a, const ModResolution::Write& w, uint64_t& at)
{
    // Guards of 8 bytes at 0x100 and 0x104 are compared from 0x104 up to, not including, 0x108.
    // Disjoint guards give lo >= hi, and the loop does not run.
    const uint64_t lo = std::max(a.address, w.address);
    const uint64_t hi = std::min(a.address + a.expected.size(), w.address + w.expected.size());
    for (uint64_t x = lo; x < hi; x++)
        if (a.expected[x - a.address] != w.expected[x - w.address]) {
            at = x;
            return true;
        }
    return false;
}

} // namespace

// Gives two digits for each byte, unlike hex_number, so byte boundaries stay clear: 0x05 0xa0
// becomes "05a0".
std::string hex_bytes(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15u];
    }
    return out;
}

std::string overlap_resource(ModPatchTarget target, uint64_t address)
{
    return std::string(target_name(target)) + ":0x" + hex_number(address) + "-0x" + hex_number(address + 1);
}

// Appends one line per item in a fixed order of sections. Overlays and derived discs enter by
// digest, not by content, while writes enter with all their bytes.
bool canonical_resolution(const std::vector<const ModPackage*>& packages,
                          const std::map<std::string, ModSelection>& selections,
                          const std::vector<ModResolution::Write>& writes,
                          const std::vector<ModResolution::Overlay>& overlays,
                          const std::vector<ModResolution::DerivedDisc>& derived_discs,
                          const std::vector<ModResolution::Plugin>& plugins,
                          const std::vector<ModResolution::Resource>& resources, const std::string& source_disc,
                          std::string& text, std::string* error)
{
    text = "source_disc=" + source_disc + "\n";
    for (const ModPackage* package : packages)
        append_package(text, *package, selections);
    for (const ModResolution::Write& w : writes) {
        if (w.fields.empty()) {
            text += std::string(target_name(w.target)) + "@" + hex_number(w.address) + ":" + hex_bytes(w.expected) +
                    ">" + hex_bytes(w.replace);
        } else {
            // Guard and owned fields are written apart, so a sparse write and a plain one with the
            // same effect have different texts. Each field ends in a comma, the last one too.
            text += std::string("sparse_") + target_name(w.target) + "@" + hex_number(w.address) +
                    ":guard=" + hex_bytes(w.expected) + ":owned=";
            for (const ModResolution::Write::Field& f : w.fields)
                text += hex_number(f.offset) + "=" + hex_bytes(f.bytes) + ",";
        }
        text += ":" + w.package + ":" + w.feature + "\n";
    }
    for (const ModResolution::Overlay& o : overlays)
        text += std::string(overlay_target_name(o.target)) + "@" + hex_number(o.offset) + ":" + o.sha256 + ":" +
                o.expected_sha256 + ":" + o.package + ":" + o.feature + "\n";
    for (const ModResolution::DerivedDisc& d : derived_discs)
        text += "derived_disc:" + d.kind + ":" + d.patch_sha256 + ":" + std::to_string(d.output_size) + ":" +
                d.output_sha256 + ":" + d.package + "\n";
    // A host-only plug-in is skipped, so adding one gives no plug-in line here.
    for (const ModResolution::Plugin& p : plugins)
        if (!p.netplay_host_only)
            text += "plugin:" + p.id + ":" + p.package + ":" + p.feature + "\n";
    for (const ModResolution::Resource& r : resources) {
        text += "resource:" + r.package + ":" + r.feature + ":" + r.id + "=";
        // A resource with loaded bytes is identified by format, size and digest, one without them
        // by its path.
        if (r.bytes) {
            text += r.format + ":" + std::to_string(r.bytes->size()) + ":" + r.sha256;
        } else {
            // the path's bytes as stored; only a host path with no UTF-8
            // form fails here, and that fails the plan, not the caller
            try {
                text += path_utf8(r.path);
            } catch (const std::exception&) {
                text.clear();
                if (error)
                    *error = r.package + "/" + r.feature + ": " + r.id + ": resource path has no UTF-8 form";
                return false;
            }
        }
        text += "\n";
    }
    return true;
}

// A plain write owns its whole range, a sparse one just its fields and not the guard bytes between
// them. The pointers given to the visitor lead into the write's own vectors, so they last only
// while the write is alive and unchanged.
void for_each_owned_span(const ModResolution::Write& write, const ModOwnedSpanVisitor& visitor)
{
    if (write.fields.empty()) {
        const uint64_t n = std::min(write.replace.size(), write.expected.size());
        if (n)
            visitor(write.address, write.expected.data(), write.replace.data(), n);
        return;
    }
    for (const ModResolution::Write::Field& f : write.fields) {
        if (f.offset > write.expected.size() || f.bytes.size() > write.expected.size() - f.offset)
            continue; // only a valid write reaches the passes
        if (!visitor(write.address + f.offset, write.expected.data() + f.offset, f.bytes.data(), f.bytes.size()))
            return;
    }
}

// Ranges are half-open, so spans that merely touch do not overlap: 4 bytes at 0x10 and 4 at 0x14
// give false. Both walks stop at the first hit, which also keeps a later pair from setting hit
// back to false.
bool writes_overlap(const ModResolution::Write& a, const ModResolution::Write& b)
{
    if (a.target != b.target)
        return false;
    bool hit = false;
    for_each_owned_span(a, [&](uint64_t xa, const uint8_t*, const uint8_t*, uint64_t na) {
        for_each_owned_span(b, [&](uint64_t xb, const uint8_t*, const uint8_t*, uint64_t nb) {
            hit = xa < xb + nb && xb < xa + na;
            return !hit;
        });
        return !hit;
    });
    return hit;
}

// Compares addresses only, so the caller must have matched the targets. A shared byte disagrees
// when either its guard or its replacement differs, and `at` is set only when the result is true.
bool write_overlap_mismatch(const ModResolution::Write& a, const ModResolution::Write& b, uint64_t& at)
{
    bool found = false;
    for_each_owned_span(a, [&](uint64_t xa, const uint8_t* ga, const uint8_t* ra, uint64_t na) {
        for_each_owned_span(b, [&](uint64_t xb, const uint8_t* gb, const uint8_t* rb, uint64_t nb) {
            const uint64_t lo = std::max(xa, xb), hi = std::min(xa + na, xb + nb);
            for (uint64_t x = lo; x < hi && !found; x++)
                if (ga[x - xa] != gb[x - xb] || ra[x - xa] != rb[x - xb]) {
                    at = x;
                    found = true;
                }
            return !found;
        });
        return !found;
    });
    return found;
}

// Works greedily in input order: a refused write is not kept, so later writes are not compared
// with it.
std::vector<ModResolution::Write> accept_writes(const std::vector<ModResolution::Write>& gathered,
                                               std::vector<std::string>& errors,
                                               std::vector<ModResolution::Diagnostic>& diagnostics)
{
    std::vector<ModResolution::Write> accepted;
    for (const ModResolution::Write& w : gathered) {
        // Has to come first, since the steps below index into the guard by the sizes tested here.
        if (!valid_write(w)) {
            errors.push_back(w.package + "/" + w.feature + ": resolver emitted invalid write");
            continue;
        }
        bool keep = true;
        for (const ModResolution::Write& a : accepted) {
            // owned spans lie inside the guard: disjoint guards never meet
            if (a.target != w.target || a.address >= w.address + w.expected.size() ||
                w.address >= a.address + a.expected.size())
                continue;
            // The repeated write would change nothing, so it is dropped without an error.
            if (same_write(a, w)) {
                keep = false;
                break;
            }
            uint64_t at = 0;
            // Guards are compared over their whole shared range, even on bytes neither write owns,
            // because two different expectations for one byte cannot both hold.
            if (guard_mismatch(a, w, at)) {
                report(errors, diagnostics, w.package, w.feature, " has an incompatible guard at ", w.target, at,
                       a.package, a.feature);
                keep = false;
                break;
            }
            // Two sparse writes may share a guard and own different bytes, or own the same byte
            // with the same replacement. If one puts 0x01 at an address and the other 0x02, the
            // later one is refused.
            if (writes_overlap(a, w) && write_overlap_mismatch(a, w, at)) {
                report(errors, diagnostics, w.package, w.feature, " collides at ", w.target, at, a.package,
                       a.feature);
                keep = false;
                break;
            }
        }
        if (keep)
            accepted.push_back(w);
    }
    return accepted;
}

// Checks each overlay first against the writes, then against the overlays accepted before it. A
// write's guard plays no part here; only its replacement bytes must equal the payload where the
// two meet.
std::vector<ModResolution::Overlay> accept_overlays(const std::vector<ModResolution::Overlay>& gathered,
                                                   const std::vector<ModResolution::Write>& writes,
                                                   std::vector<std::string>& errors,
                                                   std::vector<ModResolution::Diagnostic>& diagnostics)
{
    std::vector<ModResolution::Overlay> accepted;
    for (const ModResolution::Overlay& o : gathered) {
        const uint64_t lo_o = o.offset, hi_o = o.offset + o.payload.size();
        bool keep = true;
        for (const ModResolution::Write& a : writes) {
            if (a.target != o.target)
                continue;
            uint64_t at = 0;
            bool found = false;
            for_each_owned_span(a, [&](uint64_t x, const uint8_t*, const uint8_t* r, uint64_t n) {
                const uint64_t lo = std::max(x, lo_o), hi = std::min(x + n, hi_o);
                // Each index counts from its own range's start: with a payload at 0x100 and a span
                // at 0x104, the first pair compared is payload[4] and r[0].
                for (uint64_t y = lo; y < hi && !found; y++)
                    if (o.payload[y - lo_o] != r[y - x]) {
                        at = y;
                        found = true;
                    }
                return !found;
            });
            if (found) {
                report(errors, diagnostics, o.package, o.feature, " collides at ", o.target, at, a.package,
                       a.feature);
                keep = false;
                break;
            }
        }
        // Testing keep here skips the pass when a write has already refused the overlay, so an
        // overlay is reported at most once.
        for (size_t i = 0; keep && i < accepted.size(); i++) {
            const ModResolution::Overlay& b = accepted[i];
            const uint64_t lo_b = b.offset, hi_b = b.offset + b.payload.size();
            if (b.target != o.target || !(lo_o < hi_b && lo_b < hi_o))
                continue;
            // A repeat must also carry the same expected digest. With equal bytes but another
            // digest, the loop below finds no difference with this entry and the overlay can stay
            // as an entry of its own.
            if (b.offset == o.offset && b.payload == o.payload && b.expected_sha256 == o.expected_sha256) {
                keep = false;
                break;
            }
            const uint64_t lo = std::max(lo_o, lo_b), hi = std::min(hi_o, hi_b);
            for (uint64_t y = lo; y < hi; y++)
                if (o.payload[y - lo_o] != b.payload[y - lo_b]) {
                    report(errors, diagnostics, o.package, o.feature, " collides at ", o.target, y, b.package,
                           b.feature);
                    keep = false;
                    break;
                }
        }
        if (keep)
            accepted.push_back(o);
    }
    return accepted;
}

} // namespace KelvaniteV4

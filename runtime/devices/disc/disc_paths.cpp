// Disc path resolution: a track file is swapped for the cue sheet that owns
// it, an unusable cue sheet falls back to an image it names or that lies
// beside it (one whose track layout is refused does not), and whatever
// cannot be used keeps the chosen path with a note saying why.
#include "devices/disc/disc_paths.h"

#include <system_error>

#include "config/host_paths.h"
#include "devices/disc/disc_cue.h"

namespace fs = std::filesystem;

namespace KelvaniteV4 {

namespace {

// The order is a preference: the sibling search tries the cue's own name with each extension in
// turn and takes the first that is present.
const char* const kImageExtensions[] = {".bin", ".img", ".iso", ".car"};

bool is_sep(fs::path::value_type c) { return c == '/' || c == '\\'; }

fs::path absolute_or_self(const fs::path& p)
{
    const fs::path::string_type& s = p.native();
    // A path with two leading separators and then a name, such as \\host\share, is kept as it is,
    // even where the platform's path type sees no root name in it.
    if (s.size() >= 3 && is_sep(s[0]) && is_sep(s[1]) && !is_sep(s[2])) return p;
    if (p.has_root_name() && p.has_root_directory()) return p;
    if (p.empty()) return p;
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    // If the current directory cannot be applied, the path goes on unchanged rather than failing
    // the resolution.
    return ec ? p : abs;
}

// An error while asking counts as absent. Directories count as present, so callers that need a
// file test for that themselves.
bool present(const fs::path& p)
{
    std::error_code ec;
    const fs::file_status st = fs::status(p, ec);
    return !ec && fs::exists(st);
}

bool same_file_path(const fs::path& a, const fs::path& b)
{
    // Comparing by identity needs both files to exist; it also matches two spellings or links of
    // one file. Otherwise the normalized text decides, so a/../b.bin equals b.bin.
    if (present(a) && present(b)) {
        std::error_code ec;
        const bool same = fs::equivalent(a, b, ec);
        if (!ec && same) return true;
    }
    return a.lexically_normal() == b.lexically_normal();
}

std::string quoted(const fs::path& p) { return "\"" + path_utf8(p.filename()) + "\""; }

bool refers_to(const CueSheet& sheet, const fs::path& image)
{
    // A sheet that cannot be mounted owns nothing, so a track file is never swapped for a cue that
    // would fail where the file itself might mount.
    if (!sheet.usable()) return false;
    for (const CueFileRef& f : sheet.files)
        if (same_file_path(f.path, image)) return true;
    return false;
}

// Tries the cue with the image's own name first, which avoids parsing every sheet in the folder in
// the common case. Only then is the folder scanned, and the first sheet naming the image wins in
// whatever order the directory lists them.
fs::path find_owning_cue(const fs::path& image)
{
    fs::path candidate = image;
    candidate.replace_extension(".cue");
    if (present(candidate) && refers_to(parse_cue_sheet(candidate), image)) return candidate;
    std::error_code ec;
    const fs::path parent = image.parent_path();
    if (!fs::is_directory(parent, ec)) return {};
    fs::directory_iterator it(parent, ec), end;
    // The error_code form of increment ends the loop on a directory error instead of throwing.
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path entry = it->path();
        // The same-name cue was already tried above.
        if (!path_has_extension_ci(entry, ".cue") || same_file_path(entry, candidate)) continue;
        if (refers_to(parse_cue_sheet(entry), image)) return entry;
    }
    return {};
}

bool has_image_extension(const fs::path& p)
{
    for (const char* ext : kImageExtensions)
        if (path_has_extension_ci(p, ext)) return true;
    return false;
}

// The first pass builds names, turning game.cue into game.bin, then game.img and so on. The second
// looks at real entries with the same stem, so an extension spelled otherwise can still match.
fs::path find_sibling_image(const fs::path& cue)
{
    std::error_code ec;
    for (const char* ext : kImageExtensions) {
        fs::path candidate = cue;
        candidate.replace_extension(ext);
        if (present(candidate) && !fs::is_directory(candidate, ec)) return candidate;
    }
    const fs::path parent = cue.parent_path();
    if (!fs::is_directory(parent, ec)) return {};
    const fs::path stem = cue.stem();
    fs::directory_iterator it(parent, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path entry = it->path();
        if (entry.stem() == stem && has_image_extension(entry)) return entry;
    }
    return {};
}

fs::path data_file_of(const CueSheet& sheet, const fs::path& fallback)
{
    // An index outside the list means the sheet has no data file to offer, and the fallback is
    // used.
    const size_t i = sheet.data_file_index();
    return i < sheet.files.size() ? sheet.files[i].path : fallback;
}

// A usable sheet keeps itself as mount path, a refused layout keeps it with a note, and anything
// else looks for a replacement image before giving up with a reason.
void resolve_cue(DiscPathResolution& r)
{
    const CueSheet sheet = parse_cue_sheet(r.requested);
    if (sheet.usable()) {
        r.via_cue = true;
        r.data_path = data_file_of(sheet, r.requested);
        return;
    }
    if (!sheet.error.empty()) {
        // a layout the drive could not report is refused, not worked around
        r.note = "The cue sheet " + quoted(r.requested) + " cannot be mounted: " + sheet.error + ".";
        return;
    }
    fs::path candidate;
    const size_t di = sheet.data_file_index();
    // Replacements are tried from best to weakest: the sheet's data file, then the first existing
    // BINARY file it names, then an image beside the cue.
    if (di < sheet.files.size() && sheet.files[di].binary && sheet.files[di].exists) {
        candidate = sheet.files[di].path;
    } else {
        for (const CueFileRef& f : sheet.files) {
            if (f.binary && f.exists) {
                candidate = f.path;
                break;
            }
        }
    }
    if (candidate.empty()) candidate = find_sibling_image(r.requested);
    if (!candidate.empty()) {
        // Both paths move to the replacement, while via_cue stays false because the sheet is no
        // longer what gets mounted.
        r.mount_path = absolute_or_self(candidate);
        r.data_path = r.mount_path;
        r.cue_fallback = true;
        r.note = "The cue sheet " + quoted(r.requested) +
                 " does not resolve to a usable BINARY payload; falling back to " + quoted(r.mount_path) +
                 ". CD audio tracks described by the cue will not be available.";
        return;
    }
    r.note = "The cue sheet " + quoted(r.requested);
    // From here the mount path is still the cue itself; the branches only choose which reason the
    // note gives.
    if (!sheet.ok) {
        r.note += " could not be read.";
    } else if (sheet.has_non_binary_file()) {
        r.note += " references a non-BINARY track payload (WAVE/MP3), which has no fixed sector "
                  "geometry and cannot be mounted.";
    } else if (sheet.files.empty()) {
        r.note += " names no FILE.";
    } else {
        r.note += " references files that are not next to it: ";
        bool first = true;
        for (const CueFileRef& f : sheet.files) {
            // Files that do exist are left out, so the note lists just the missing names.
            if (f.exists) continue;
            if (!first) r.note += ", ";
            r.note += "\"" + f.name + "\"";
            first = false;
        }
        r.note += ".";
    }
}

void resolve_image(DiscPathResolution& r)
{
    const fs::path cue = find_owning_cue(r.requested);
    // No sheet claims the image, so it is mounted alone with the defaults already set.
    if (cue.empty()) return;
    const CueSheet sheet = parse_cue_sheet(cue);
    r.mount_path = absolute_or_self(cue);
    r.data_path = data_file_of(sheet, r.requested);
    r.via_cue = true;
    r.switched_to_cue = true;
    // A sheet with a single track switches silently, as the player gains no tracks from it.
    if (sheet.tracks.size() > 1)
        r.note = "Mounting " + quoted(r.mount_path) + " instead of " + quoted(r.requested) + " so the disc's " +
                 std::to_string(sheet.tracks.size()) + " tracks (including CD audio) are available.";
}

} // namespace

DiscPathResolution resolve_disc_path(const fs::path& chosen)
{
    DiscPathResolution r;
    // The defaults are set before any test, so every early return below hands back paths that
    // match the chosen file.
    r.requested = absolute_or_self(chosen);
    r.mount_path = r.requested;
    r.data_path = r.requested;
    if (r.requested.empty() || path_has_extension_ci(r.requested, ".chd")) return r;
    if (path_has_extension_ci(r.requested, ".cue")) {
        resolve_cue(r);
        return r;
    }
    // Files with other extensions pass through unchanged and without a note.
    if (has_image_extension(r.requested)) resolve_image(r);
    return r;
}

} // namespace KelvaniteV4

// Disc resolution and validation at start-up.
#include "host/startup/disc_resolution.h"

#include "config/host_paths.h"
#include "devices/disc/disc_identify.h"
#include "devices/disc/disc_paths.h"
#include "host/startup/bios_resolution.h"
#include "host/launcher/launcher_warning.h"
#include "host/startup/runtime_paths.h"

#include <cstdio>

namespace fs = std::filesystem;
using KelvaniteV4::path_utf8;

// Picks the image to mount by trying the command line, the configured disc, the remembered disc
// and the file picker in that order, normalizing each candidate before validating it. Validation
// looks up the serial in this map, so disc_serials_configure has to run first if the discs of a
// set carry different serials. Discs are matched by upper-cased file stem throughout, which makes
// folder, extension and letter case irrelevant. A mod's image is put in place of the chosen one
// only at the end, in session_disc_path.
std::unordered_map<std::string, std::string> g_disc_serials;

namespace {

fs::path no_mod_disc()
{
    return {};
}
const DiscModSource k_no_mod_source = {no_mod_disc};
// Never null, because the setter replaces null with the default; session_disc_path can therefore
// call through it unchecked. Only the pointer is kept, so an installed source must outlive its
// use.
const DiscModSource* s_mod_source = &k_no_mod_source;

// The common key for comparing discs: "/a/Game (Disc 2).cue" and "/b/game (disc 2).chd" both give
// "GAME (DISC 2)".
std::string upper_stem(const fs::path& p)
{
    return uppercase_ascii(path_utf8(p.stem()));
}

} // namespace

void disc_resolution_set_mod_source(const DiscModSource* source)
{
    s_mod_source = source ? source : &k_no_mod_source;
}

void disc_resolution_reset_mod_source()
{
    s_mod_source = &k_no_mod_source;
}

void disc_serials_configure(const std::vector<fs::path>& discs, const std::vector<std::string>& serials)
{
    g_disc_serials.clear();
    // Stops at the shorter list. With three discs and two serials the third gets no entry and
    // falls back to the title's serial. If two discs share a stem, the later serial replaces the
    // earlier one.
    for (size_t i = 0; i < discs.size() && i < serials.size(); i++)
        if (!serials[i].empty())
            g_disc_serials[upper_stem(discs[i])] = serials[i];
}

std::string expected_serial_for_disc(const fs::path& path, const std::string& expected_serial)
{
    if (g_disc_serials.empty())
        return expected_serial;
    const auto it = g_disc_serials.find(upper_stem(path));
    return it == g_disc_serials.end() ? expected_serial : it->second;
}

DiscImageCheck validate_disc_image(const fs::path& path, const std::string& expected_serial)
{
    const std::string want = expected_serial_for_disc(path, expected_serial);
    const KelvaniteV4::DiscIdentity id = KelvaniteV4::identify_disc(path, want, 0, false, false, nullptr);
    DiscImageCheck c;
    c.readable = id.image_opened;
    c.has_iso_header = id.iso_header;
    // With no serial to look for, the image counts as matching, so a title without one gets no
    // warning about it.
    c.serial_matches = want.empty() ? true : id.expected_serial_found;
    c.message = id.error;
    // Fills in a text only when the identification gave none, and only once the more basic checks
    // have passed.
    if (c.readable && c.has_iso_header && !c.serial_matches && c.message.empty())
        c.message = "The disc header is readable, but it does not contain the expected game ID " +
                    uppercase_ascii(want) + " in the early disc metadata.";
    c.truncated = c.readable && !id.truncation.empty();
    // Appended after a blank line, so an earlier complaint such as a wrong serial stays visible.
    if (c.truncated)
        c.message += (c.message.empty() ? "" : "\n\n") + id.truncation;
    return c;
}

bool validate_disc_for_launch(const fs::path& path, const std::string& expected_serial)
{
    const DiscImageCheck c = validate_disc_image(path, expected_serial);
    if (!c.readable) {
        const std::string text = c.message + "\n\nSelected path:\n" + path_utf8(path);
        launcher_warning("Disc Image Not Found", text.c_str());
        return false;
    }
    // These findings only warn; the function still returns true and the image is used.
    if (!c.has_iso_header || !c.serial_matches || c.truncated) {
        const std::string text =
            c.message + "\n\nThis may be the wrong game or a corrupt image. The runtime will try to run it anyway.";
        launcher_warning("Disc Image Warning", text.c_str());
    }
    return true;
}

fs::path normalize_disc_path_for_launch(const fs::path& path)
{
    return KelvaniteV4::resolve_disc_path(path).mount_path;
}

fs::path resolve_persisted_disc_path(const fs::path& path, const fs::path& base)
{
    if (path.empty())
        return {};
    return normalize_disc_path_for_launch(KelvaniteV4::host_resolve(base, path));
}

fs::path resolve_disc_for_runtime(const fs::path& configured_disc, const char* cli_disc,
                                  const std::string& expected_serial, const char* argv0)
{
    // Null and "" both mean not given. A given path has no fallback, and its existence is not
    // tested first, so a missing file reaches the validation and the player is told.
    if (cli_disc && *cli_disc) {
        const fs::path p = normalize_disc_path_for_launch(KelvaniteV4::path_from_utf8(cli_disc));
        return validate_disc_for_launch(p, expected_serial) ? p : fs::path();
    }
    if (!configured_disc.empty()) {
        fs::path p = configured_disc;
        // A relative path that is not found stays unchanged, and the existence test below then
        // decides.
        if (!KelvaniteV4::host_path_is_absolute(p)) {
            const fs::path found = resolve_existing_runtime_path(path_utf8(p).c_str(), argv0);
            if (!found.empty())
                p = found;
        }
        p = normalize_disc_path_for_launch(p);
        // Testing existence first lets a configured path that is gone be passed over without a
        // warning, so the next source gets its turn.
        if (runtime_path_exists(p) && validate_disc_for_launch(p, expected_serial))
            return p;
    }
    const fs::path cached = read_cached_path(argv0, "disc.cfg");
    if (!cached.empty()) {
        const fs::path p = resolve_persisted_disc_path(cached, exe_dir_from_argv(argv0));
        if (!p.empty() && runtime_path_exists(p) && validate_disc_for_launch(p, expected_serial))
            return p;
    }
    const std::string title = "Select " + bios_picker_game_name() +
                              " disc image (.cue / .bin / .img / .iso / .car / .chd)";
    // Labels and patterns alternate, each ended by a null. The literal's own terminator adds the
    // second null that closes the list, so this must stay a char array; a std::string built from
    // it would stop at the first null.
    static const char filter[] = "PS1 Disc Images (*.cue;*.bin;*.img;*.iso;*.car;*.chd)\0"
                                 "*.cue;*.bin;*.img;*.iso;*.car;*.chd\0"
                                 "All Files (*.*)\0*.*\0";
    // An image that cannot be opened brings the picker back after the warning; cancelling ends the
    // loop with an empty path. Only an accepted choice is written to "disc.cfg", in its normalized
    // form.
    for (;;) {
        fs::path chosen;
        if (!pick_runtime_file(title.c_str(), filter, chosen, "--disc"))
            return {};
        const fs::path p = normalize_disc_path_for_launch(chosen);
        if (validate_disc_for_launch(p, expected_serial)) {
            write_cached_path(argv0, "disc.cfg", p);
            return p;
        }
    }
}

std::string region_label_from_serial(const std::string& serial)
{
    if (serial.size() <= 2)
        return {};
    const std::string s = uppercase_ascii(serial);
    // rfind with position 0 can match only at the start, so "slus-12345", upper-cased above, gives
    // "(USA)".
    auto starts = [&](const char* prefix) { return s.rfind(prefix, 0) == 0; };
    if (starts("SCUS") || starts("SLUS") || starts("LSP"))
        return "(USA)";
    if (starts("SCES") || starts("SLES"))
        return "(Europe)";
    if (starts("SCPS") || starts("SLPS") || starts("SLPM"))
        return "(Japan)";
    return {};
}

int roster_index_for_disc(const std::vector<fs::path>& roster, const fs::path& disc)
{
    if (disc.empty())
        return -1;
    const std::string want = upper_stem(disc);
    for (size_t i = 0; i < roster.size(); i++)
        if (upper_stem(roster[i]) == want)
            return int(i);
    return -1;
}

fs::path resolve_selected_disc(const std::vector<fs::path>& roster, int disc_number, const fs::path& current)
{
    // With three discs, number 2 selects index 1, while 0 or 4 keeps the current disc. A list of
    // fewer than two discs leaves nothing to select.
    if (roster.size() < 2 || disc_number < 1 || size_t(disc_number) > roster.size())
        return current;
    const fs::path& r = roster[size_t(disc_number - 1)];
    if (current.empty())
        return r;
    return upper_stem(current) == upper_stem(r) ? current : r;
}

std::string session_disc_path(const fs::path& disc)
{
    const fs::path effective = s_mod_source->effective_disc_path();
    if (!effective.empty()) {
        std::printf("kelvanite: stock disc remains %s; mounting private mod cache %s\n", path_utf8(disc).c_str(),
                    path_utf8(effective).c_str());
        return path_utf8(effective);
    }
    return path_utf8(disc);
}

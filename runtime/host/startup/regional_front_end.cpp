// The regional front end: catalog, disc matching, selection record,
// hand-over to another build.
#include "host/startup/regional_front_end.h"

#include "config/config_toml.h"
#include "config/host_paths.h"
#include "devices/disc/disc_identify.h"
#include "devices/disc/disc_paths.h"
#include "mods/psx_sha256_file.h"
#include "platform/psx_files.h"
#include "platform/psx_paths.h"
#include "platform/psx_process.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <toml.hpp>

namespace fs = std::filesystem;

namespace KelvaniteV4::regional {

// Decides at start-up which of several builds should run, by matching a disc image against a
// catalog found near the executable. startup() has load() fill the namespace state, takes the disc
// from the command line or else from the saved record, and lets identify() choose the profile;
// then this process goes on or spawn() starts the other build. The launcher's route splits that in
// two: picked() parks the match and handoff() spawns it. load() has to run first, since the other
// steps depend on profiles, self and root.
std::vector<Profile> profiles;
// Compared with a profile's backend to tell whether this process is the build that serves a disc.
fs::path self;
fs::path root;
bool disc_selection_locked = false;
// startup() refills this from its own command line, so a later handoff() passes the same flags on.
std::vector<std::string> launch_flags;
std::string selected_disc;
// Points into profiles, so changing that vector would leave it dangling; load() resets both
// together.
const Profile* pending = nullptr;
std::string pending_disc;

namespace {

const char* const kCatalogName = "regional-launch.toml";
const char* const kSelectionName = "europe-selection.toml";

// The weak form accepts a path whose last parts do not exist, which a catalog entry for a build
// that is not installed needs.
fs::path weakly_canonical_or_same(const fs::path& p)
{
    std::error_code ec;
    fs::path c = fs::weakly_canonical(p, ec);
    return ec ? p : c;
}

// Spelling is compared first because equivalent() cannot confirm a match for files that do not
// exist. After that, two names that lead to one file count as the same, and an error counts as
// different.
bool same_file(const fs::path& a, const fs::path& b)
{
    if (a == b)
        return true;
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

bool is_self(const fs::path& backend)
{
    return same_file(backend, self);
}

// Puts the high nibble first, so 0x3f becomes "3f". The letters must stay lower case, because
// identify() compares this text exactly with the catalog's digest.
std::string hex_digest(const uint8_t d[32])
{
    static const char digits[] = "0123456789abcdef";
    std::string s(64, '0');
    for (int i = 0; i < 32; i++) {
        s[size_t(2 * i)] = digits[d[i] >> 4];
        s[size_t(2 * i + 1)] = digits[d[i] & 15];
    }
    return s;
}

// The disc path as the catalog compares it: absolute, lexically normal, UTF-8.
std::string normal_disc_text(const std::string& disc)
{
    fs::path p = KelvaniteV4::path_from_utf8(disc);
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    return KelvaniteV4::path_utf8((ec ? p : abs).lexically_normal());
}

// The parser reads past the end of text that is not UTF-8, so that is
// refused first, with where it stops.
toml::value parse_toml_text(const std::string& text, const std::string& name)
{
    const std::string bad = KelvaniteV4::utf8_fault(text);
    if (!bad.empty())
        throw std::runtime_error(name + ": " + bad);
    std::istringstream in(text);
    return toml::parse(in, name);
}

std::string read_whole(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    if (!in)
        throw std::runtime_error("Cannot read " + KelvaniteV4::path_utf8(p));
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Longest module path the OS answer is taken at.
constexpr size_t kMaxModulePath = 32767;

} // namespace

// One bad entry throws and refuses the whole catalog. toml::find throws on a missing key or a
// wrong type, so the profile array and the four fields of an entry are required, while the lock is
// optional and stays false unless it is a boolean true.
Catalog parse_catalog(const std::string& text, const std::string& name, const fs::path& root_dir)
{
    const toml::value doc = parse_toml_text(text, name);
    Catalog cat;
    if (doc.is_table() && doc.contains("disc_selection_locked")) {
        const toml::value& v = doc.at("disc_selection_locked");
        cat.disc_selection_locked = v.is_boolean() && v.as_boolean();
    }
    const auto& entries = toml::find<toml::array>(doc, "profile");
    for (const toml::value& t : entries) {
        Profile p;
        p.id = toml::find<std::string>(t, "id");
        p.sha256 = toml::find<std::string>(t, "sha256");
        p.size = toml::find<int64_t>(t, "size");
        const std::string backend = toml::find<std::string>(t, "backend");
        const fs::path rel = KelvaniteV4::path_from_utf8(backend);
        // Joining an absolute path would discard root_dir, so it is refused before the join.
        if (backend.empty() || KelvaniteV4::host_path_is_absolute(rel) ||
            (rel.has_root_name() && rel.has_root_directory()))
            throw std::runtime_error("Profile backend must be relative");
        // Resolved before the containment test so that links and ".." count: with root /pkg,
        // "a/../../x" becomes /x, whose relative form "../x" is refused. root_dir must be
        // canonical as well, as load() makes it.
        p.backend = weakly_canonical_or_same(root_dir / rel);
        const fs::path inside = p.backend.lexically_relative(root_dir);
        // The relative form is empty when the two paths have different roots, such as another
        // drive.
        if (inside.empty() || *inside.begin() == "..")
            throw std::runtime_error("Profile backend escapes package");
        if (p.id.empty() || p.sha256.size() != 64 || p.size == 0)
            throw std::runtime_error("Invalid regional identity");
        // Unique ids give identify() at most one candidate for a serial.
        for (const Profile& earlier : cat.profiles)
            if (earlier.id == p.id || same_file(earlier.backend, p.backend))
                throw std::runtime_error("Duplicate regional profile");
        cat.profiles.push_back(std::move(p));
    }
    return cat;
}

// The record's profile id is not read back; identify() works the profile out again from the disc.
std::string selection_disc_from_text(const std::string& text, const std::string& name)
{
    const toml::value doc = parse_toml_text(text, name);
    return toml::find<std::string>(doc, "disc");
}

// Old state is cleared first and profiles is filled after the last check, so a throw part way
// leaves it empty. launch_flags and selected_disc are not touched.
void load(const char* argv0)
{
    profiles.clear();
    root.clear();
    disc_selection_locked = false;
    pending = nullptr;
    pending_disc.clear();
    std::error_code ec;
    self.clear();
    if (argv0 && *argv0) {
        fs::path abs = fs::absolute(KelvaniteV4::path_from_utf8(argv0), ec);
        self = weakly_canonical_or_same(ec ? KelvaniteV4::path_from_utf8(argv0) : abs);
    }
    // The system's answer replaces the one from argv[0], which depends on how the program was
    // called and on the working directory.
    const std::string& module = psx_exe_path();
    if (!module.empty() && module.size() <= kMaxModulePath)
        self = weakly_canonical_or_same(KelvaniteV4::path_from_utf8(module));

    fs::path dir = self.parent_path();
    fs::path found;
    // Looks in the executable's folder and at most three folders above it: for /p/a/b/game these
    // are /p/a/b, /p/a, /p and the root.
    for (int i = 0; i < 4 && !dir.empty(); i++) {
        if (fs::is_regular_file(dir / kCatalogName, ec)) {
            found = dir;
            break;
        }
        const fs::path up = dir.parent_path();
        if (up == dir)
            break;
        dir = up;
    }
    if (found.empty())
        return;
    root = weakly_canonical_or_same(found);
    const fs::path catalog = root / kCatalogName;
    Catalog cat = parse_catalog(read_whole(catalog), KelvaniteV4::path_utf8(catalog), root);
    disc_selection_locked = cat.disc_selection_locked;
    // A build missing from the catalog would fail is_self() for every profile and could never
    // serve a disc itself, so that is an error.
    bool declared = false;
    for (const Profile& p : cat.profiles)
        declared = declared || is_self(p.backend);
    if (cat.profiles.empty() || !declared)
        throw std::runtime_error("Executable not declared in regional catalog");
    profiles = std::move(cat.profiles);
}

// Goes from cheap to costly: serial, then size, then a hash of the data file, which is read for a
// candidate that passed the first two. The pointer returned is valid until profiles changes.
const Profile* identify(const fs::path& disc, bool require_backend)
{
    const DiscPathResolution res = resolve_disc_path(disc);
    const DiscIdentity id = identify_disc(disc, std::string(), 0, false, false, nullptr);
    if (!id.image_opened || !id.iso_header || res.cue_fallback)
        return nullptr;
    for (const Profile& p : profiles) {
        if (p.id != id.serial)
            continue;
        // a size that cannot be taken is the caller's error to see
        if (int64_t(fs::file_size(res.data_path)) != p.size)
            continue;
        uint8_t digest[32];
        // Ends the search, because another profile would need the hash of the same file.
        if (psx_sha256_file(res.data_path, digest) != PSX_FILE_HASH_OK)
            return nullptr;
        if (hex_digest(digest) != p.sha256)
            continue;
        std::error_code ec;
        // A build that is not installed is treated like an unknown disc, so a caller that asks for
        // this can go straight on to spawn().
        if (require_backend && !fs::is_regular_file(p.backend, ec))
            continue;
        return &p;
    }
    return nullptr;
}

void remember(const Profile& profile, const std::string& disc)
{
    const toml::value record{{"profile", profile.id}, {"disc", disc}};
    std::ostringstream text;
    text << record;
    const std::string bytes = text.str();
    // The process id in the name keeps two builds that save at the same time from sharing a
    // temporary file.
    const fs::path tmp = root / ("europe-selection-" + std::to_string(psx_process_id()) + ".tmp");
    switch (psx::replace_file_via(root / kSelectionName, tmp, bytes.data(), bytes.size())) {
    case psx::ReplaceResult::done:
        return;
    case psx::ReplaceResult::temporary_failed:
        throw std::runtime_error("Cannot save regional selection");
    case psx::ReplaceResult::replace_failed:
        break;
    }
    throw std::runtime_error("Cannot commit regional selection");
}

// The choice is saved after the start succeeds, so a build that cannot be started is not
// remembered. remember() can still throw here, and both callers catch that.
int spawn(const Profile& profile, const std::string& disc)
{
    std::vector<std::string> args{"--disc", disc};
    args.insert(args.end(), launch_flags.begin(), launch_flags.end());
    std::string error;
    if (!psx_process_spawn(KelvaniteV4::path_utf8(profile.backend), args, nullptr, &error)) {
        std::fprintf(stderr, "regional launcher: %s\n", error.c_str());
        return 1;
    }
    remember(profile, disc);
    return 0;
}

// Goes on in this process without a catalog, without a known disc, when a remembered disc no
// longer matches, or when this build serves the disc; the probe and select-only modes turn the
// middle two into exit code 1. Exceptions end here as 1.
int startup(int argc, char** argv)
{
    try {
        load(argc > 0 ? argv[0] : nullptr);
        if (profiles.empty())
            return -1;
        bool probe = false, select_only = false, exec_probe = false, ui_route = false;
        bool disc_from_cli = false;
        std::string disc;
        launch_flags.clear();
        for (int i = 1; i < argc; i++) {
            const char* a = argv[i];
            // A value must follow; a --disc in last place falls through to the final branch and is
            // kept as an ordinary flag.
            if (!std::strcmp(a, "--disc") && i + 1 < argc) {
                disc = argv[++i];
                disc_from_cli = true;
            } else if (!std::strcmp(a, "--game") && i + 1 < argc) {
                i++; // the backend finds its own title configuration
            } else if (!std::strcmp(a, "--regional-probe")) {
                probe = true;
            } else if (!std::strcmp(a, "--regional-select-only")) {
                select_only = true;
            } else if (!std::strcmp(a, "--regional-exec-probe")) {
                exec_probe = true;
                launch_flags.push_back(a);
            } else if (!std::strcmp(a, "--regional-ui-route-probe")) {
                // The other build gets the plain exec probe, so it reports that it was entered and
                // exits instead of taking the route again.
                ui_route = exec_probe = true;
                launch_flags.push_back("--regional-exec-probe");
            } else {
                launch_flags.push_back(a);
            }
        }
        if (disc.empty()) {
            const fs::path record = root / kSelectionName;
            std::error_code ec;
            if (fs::exists(record, ec)) {
                // Has its own try so that a damaged record loses just the remembered disc, where
                // the outer catch would end the program.
                try {
                    disc = selection_disc_from_text(read_whole(record), KelvaniteV4::path_utf8(record));
                } catch (const std::exception&) {
                    std::fputs("Ignoring unreadable European selection record\n", stderr);
                    disc.clear();
                }
            }
        }
        if (disc.empty())
            return (probe || select_only) ? 1 : -1;
        disc = normal_disc_text(disc);
        const Profile* p = identify(KelvaniteV4::path_from_utf8(disc), true);
        if (!p) {
            std::fputs("Unsupported European disc or missing backend\n", stderr);
            // A disc named on the command line has to be served, so failure is final; a remembered
            // one that has gone lets the start continue.
            return (probe || select_only || disc_from_cli) ? 1 : -1;
        }
        if (select_only)
            remember(*p, disc);
        // Answered before the self test, so neither mode starts a build.
        if (probe || select_only) {
            std::printf("regional profile=%s backend=%s\n", p->id.c_str(),
                        KelvaniteV4::path_utf8(p->backend.filename()).c_str());
            return 0;
        }
        if (is_self(p->backend)) {
            // Returns before remember(), so this process leaves the saved choice as it was.
            if (exec_probe) {
                std::printf("regional entered=%s\n", p->id.c_str());
                return 0;
            }
            selected_disc = disc;
            remember(*p, disc);
            return -1;
        }
        // Takes the launcher's path, picked() and then handoff(), in place of the direct spawn, so
        // that route can be tried without the launcher.
        if (ui_route)
            return picked(disc) == 1 ? handoff() : 1;
        return spawn(*p, disc);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "regional launcher: %s\n", e.what());
        return 1;
    }
}

// Starts nothing itself, which leaves the moment of the hand-over to the caller. Errors are
// printed and become -1, so no std::exception reaches the launcher.
int picked(const std::string& disc_in)
{
    try {
        if (profiles.empty())
            return 0;
        const std::string disc = normal_disc_text(disc_in);
        const Profile* p = identify(KelvaniteV4::path_from_utf8(disc), true);
        if (!p)
            return -1;
        if (is_self(p->backend)) {
            remember(*p, disc);
            return 0;
        }
        pending = p;
        pending_disc = disc;
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "regional selection: %s\n", e.what());
        return -1;
    }
}

// pending stays set, so a call after a failed start tries the same build again.
int handoff()
{
    if (!pending)
        return 1;
    try {
        return spawn(*pending, pending_disc);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "regional handoff: %s\n", e.what());
        return 1;
    }
}

} // namespace KelvaniteV4::regional

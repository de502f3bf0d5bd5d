// The regional front end: one package may ship several builds of this
// program, each serving other European discs. A catalog beside them
// ("regional-launch.toml") lists every supported disc by boot serial, data
// size and SHA-256 with the build that serves it. Run first in main, the
// front end finds out which disc the player wants and either lets this
// process go on or starts the right build and ends this one. It remembers
// the choice ("europe-selection.toml"), serves the launcher's disc pick and
// carries out the hand-over the launcher asks for. Without a catalog it
// does nothing.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace KelvaniteV4::regional {

struct Profile {
    std::string id;                // the disc's boot serial
    std::string sha256;            // of the disc's data file, 64 lower-case hex digits
    int64_t size = 0;              // of the disc's data file
    std::filesystem::path backend; // weakly canonical
};

// Process-wide state, written on the main thread only.
extern std::vector<Profile> profiles;
extern std::filesystem::path self;
extern std::filesystem::path root;
extern bool disc_selection_locked;
extern std::vector<std::string> launch_flags;
extern std::string selected_disc; // UTF-8; set when this build serves the chosen disc
extern const Profile* pending;    // a hand-over the launcher asked for
extern std::string pending_disc;

// -1: go on in this process; otherwise the exit code main returns at once.
int startup(int argc, char** argv);

// Reads the catalog near the executable; throws std::exception with the
// reason when it is unusable. No catalog leaves `profiles` empty.
void load(const char* argv0);

// The catalog's entry for a disc image, or null.
const Profile* identify(const std::filesystem::path& disc, bool require_backend);

// Writes the selection record; throws on failure (the temporary is removed).
void remember(const Profile& profile, const std::string& disc);

// Starts the profile's build on the disc: 0 when started, 1 when not.
int spawn(const Profile& profile, const std::string& disc);

// The launcher's disc pick: -1 not in the catalog (or an error), 0 served
// here (remembered) or no catalog, 1 served by another build (hand-over
// pending).
int picked(const std::string& disc);

// Carries out the pending hand-over: 1 when none or it fails, else spawn's result.
int handoff();

// The catalog as found in folder `root`: the disc-selection lock and the
// profiles, checked one by one. Throws the reason when unusable; `name`
// labels TOML syntax errors.
struct Catalog {
    bool disc_selection_locked = false;
    std::vector<Profile> profiles;
};
Catalog parse_catalog(const std::string& text, const std::string& name,
                      const std::filesystem::path& root);

// The `disc` string of a selection record's text; throws when there is none.
std::string selection_disc_from_text(const std::string& text, const std::string& name);

} // namespace KelvaniteV4::regional

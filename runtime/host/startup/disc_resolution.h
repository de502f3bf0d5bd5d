// Which disc image the run mounts: from the command line, the title's
// configured disc, the disc remembered in "disc.cfg" or the player's pick;
// the chosen file turned into the file really mounted (a cue sheet for one
// of its track files, and the like); a check that the image reads, carries
// ISO 9660 and holds the expected serial, with the player told about images
// that are missing or look wrong. Also the multi-disc helpers: each disc's
// own serial, a disc's place in the configured list, a disc by its number,
// a serial's region label and the image a mod may mount instead.
#pragma once
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

// Configured disc serials by disc image stem (UTF-8, ASCII upper-cased).
extern std::unordered_map<std::string, std::string> g_disc_serials;

// Refills g_disc_serials from the title's disc list and serials, paired by
// index; entries without a serial are skipped.
void disc_serials_configure(const std::vector<std::filesystem::path>& discs,
                            const std::vector<std::string>& serials);

struct DiscImageCheck {
    bool readable = false;       // the image opened
    bool has_iso_header = false; // an ISO 9660 primary volume descriptor was found
    bool serial_matches = false; // the expected serial was found, or none was expected
    bool truncated = false;      // it holds fewer sectors than its ISO 9660 volume declares
    std::string message;         // what is wrong, for the player; may be empty
};

// The validated image to mount, or empty. `cli_disc` (UTF-8, may be null)
// is the only candidate when given.
std::filesystem::path resolve_disc_for_runtime(const std::filesystem::path& configured_disc,
                                               const char* cli_disc,
                                               const std::string& expected_serial, const char* argv0);

// False only when the image cannot be opened; the player has been told
// about anything wrong either way.
bool validate_disc_for_launch(const std::filesystem::path& path, const std::string& expected_serial);

// The silent check behind it.
DiscImageCheck validate_disc_image(const std::filesystem::path& path, const std::string& expected_serial);

// The serial this image must carry: its configured disc's own, found by
// file name, else the title's.
std::string expected_serial_for_disc(const std::filesystem::path& path, const std::string& expected_serial);

// "(USA)", "(Europe)", "(Japan)" or empty.
std::string region_label_from_serial(const std::string& serial);

// Index of `disc` in the configured list by file stem (any folder, any
// case), or -1.
int roster_index_for_disc(const std::vector<std::filesystem::path>& roster, const std::filesystem::path& disc);

// The disc to boot for a 1-based disc number; the player's own copy of that
// disc (same stem) wins over the configured path.
std::filesystem::path resolve_selected_disc(const std::vector<std::filesystem::path>& roster, int disc_number,
                                            const std::filesystem::path& current);

// The path to mount for a chosen path.
std::filesystem::path normalize_disc_path_for_launch(const std::filesystem::path& path);

// A remembered disc path resolved against `base` and normalized; empty stays empty.
std::filesystem::path resolve_persisted_disc_path(const std::filesystem::path& path,
                                                  const std::filesystem::path& base);

// The image the session really mounts (UTF-8): a mod's own disc image when
// one is in effect, else `disc`.
std::string session_disc_path(const std::filesystem::path& disc);

// The mod runtime's effective disc path, until it installs its own answer
// (an empty path: no mod image in effect).
struct DiscModSource {
    std::filesystem::path (*effective_disc_path)();
};
void disc_resolution_set_mod_source(const DiscModSource* source);
void disc_resolution_reset_mod_source();

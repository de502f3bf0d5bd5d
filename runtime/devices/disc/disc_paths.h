// Disc path resolution: maps the file the player chose (a cue sheet, one of
// its track files, a single image or a .chd) to the image to mount and the
// file that holds the data track, with at most one note for the player.
// Reads the file system only; never throws.
#pragma once
#include <filesystem>
#include <string>

namespace KelvaniteV4 {

struct DiscPathResolution {
    std::filesystem::path requested;  // the chosen path, made absolute
    std::filesystem::path mount_path; // the image to mount
    std::filesystem::path data_path;  // the file holding the data track
    bool via_cue = false;             // mount_path is a usable cue sheet
    bool switched_to_cue = false;     // the chosen track file was replaced by its cue sheet
    bool cue_fallback = false;        // an unusable cue sheet was replaced by an image file
    std::string note;                 // UTF-8; empty when there is nothing to say
};

DiscPathResolution resolve_disc_path(const std::filesystem::path& chosen);

} // namespace KelvaniteV4

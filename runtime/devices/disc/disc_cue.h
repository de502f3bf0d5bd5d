// Cue sheets: the text files that lay a disc out as BINARY track files and
// tracks. Lines the parser does not understand are skipped, but a track
// layout the drive could not report (numbering that does not run 1, 2, ...,
// a track without INDEX 01, tracks out of order in their file) is refused
// with its line; FILE names are outside input and resolve only to files
// below the sheet's folder.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "config/host_paths.h" // path_from_utf8, path_utf8

namespace KelvaniteV4 {

struct CueFileRef {
    std::string name;           // as written on the FILE line, without quotes
    std::filesystem::path path; // resolved below the cue folder; empty when refused
    bool binary = false;        // type word BINARY (any case)
    bool exists = false;        // at parse time `path` named a regular file
};

// Times are frames (75 per second) kept in 64 bits so that no cue text can
// wrap them; the image reader refuses layouts that do not fit 32-bit LBAs.
struct CueTrack {
    int32_t number = 0;
    bool audio = false;
    size_t file_index = 0;   // FILE entry in force at the INDEX 01 line
    int64_t index01 = 0;     // frames from the start of that file
    int64_t index00 = 0;     // 0 when there is none
    bool has_index00 = false;
    int64_t pregap = 0;      // PREGAP frames (not held by the file)
    int64_t postgap = 0;     // POSTGAP frames after the track
    int32_t sector_size = 0; // 2048, 2336, 2352, or 0 when none is declared
    int32_t index00_line = 0; // 1-based lines of the INDEX 00 and 01 lines
    int32_t index01_line = 0;
};

struct CueSheet {
    bool ok = false; // the cue file could be opened
    std::vector<CueFileRef> files;
    std::vector<CueTrack> tracks;
    // The first layout the drive could not report, as "line N: reason";
    // empty when the tracks are sound.
    std::string error;

    // ok, no layout error, at least one file, and every file BINARY and present.
    bool usable() const;
    bool has_non_binary_file() const;
    // File of the first data track (0 when none qualifies).
    size_t data_file_index() const;
};

CueSheet parse_cue_sheet(const std::filesystem::path& path);
// The same over an open stream; FILE names resolve against `cue_folder`.
CueSheet parse_cue_sheet_stream(std::istream& in, const std::filesystem::path& cue_folder);

// Resolves a FILE name next to the sheet: backslashes count as separators,
// letter case is matched when the exact name is absent. Absolute, network,
// drive-relative and device names and names that climb out of `cue_folder`
// give an empty path.
std::filesystem::path resolve_cue_relative_file(const std::filesystem::path& cue_folder,
                                                const std::string& name);

// "mm:ss:ff" of a frame count (75 frames a second).
std::string cue_time_text(int64_t frames);

// Case-insensitive extension test; `extension` includes the dot (".cue").
bool path_has_extension_ci(const std::filesystem::path& path, const char* extension);

// Same length and the same bytes after `toupper` (non-ASCII bytes exactly).
bool text_equal_ci(const std::string& a, const std::string& b);

// True when `path` names a regular file (links followed); errors give false.
bool disc_is_regular_file(const std::filesystem::path& path);

} // namespace KelvaniteV4

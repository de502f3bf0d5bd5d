// Runtime paths of the game host: the executable folder (the anchor of every
// file read or written at run time), lookups beside the executable and in
// the folders above it, the one-line remembered-choice files ("bios.cfg",
// "disc.cfg") beside it, the start-up file picker and three small text
// functions. Nothing here keeps state between calls.
#pragma once
#include <filesystem>
#include <string>

// Folder of the running executable: the OS's answer, else the folder of
// $APPIMAGE, else that of `argv0`, else ".". Never empty.
std::filesystem::path exe_dir_from_argv(const char* argv0);

// True when the entry's status can be taken and is neither none nor
// not-found (of any type; a failed query counts as absent).
bool runtime_path_exists(const std::filesystem::path& path);

// The nearest folder from `start` upward (a file starts at its folder) that
// holds an entry `relative`; empty when none does.
std::filesystem::path find_upward(const std::filesystem::path& start,
                                  const std::filesystem::path& relative);

// An existing entry named by UTF-8 `text`: a relative text beside the
// executable or in a folder above it, an absolute one as it is; absolute
// form, or empty when there is none.
std::filesystem::path resolve_existing_runtime_path(const char* text, const char* argv0);

// Empty for an empty `path`, else `path` resolved against the executable
// folder.
std::filesystem::path anchor_on_exe_dir(const char* argv0, const std::filesystem::path& path);

// The executable folder / `name`.
std::filesystem::path sidecar_cfg_path(const char* argv0, const char* name);

// The path remembered in the file `name` beside the executable (first line,
// anchored on the executable folder); empty when the file is missing,
// unreadable or its first line is empty. Does not test that the path exists.
std::filesystem::path read_cached_path(const char* argv0, const char* name);

// Remembers `path` in the file `name` beside the executable: relative to the
// executable folder when inside it, "/" separators, one line. A file that
// cannot be written is left as it was, without a message.
void write_cached_path(const char* argv0, const char* name, const std::filesystem::path& path);

// Asks the player for an existing file (`filter`: NUL-separated description
// and pattern strings ending in an empty string). Unattended runs, and a
// system without a file dialog, print how to give the file on the command
// line with `cli_flag` instead. True with `out_path` set when a file was
// chosen; `out_path` is left as it was otherwise.
bool pick_runtime_file(const char* title, const char* filter, std::filesystem::path& out_path,
                       const char* cli_flag);

// Copy without leading and trailing white space.
std::string trim_copy(const std::string& text);
// Only the letters a..z change, to A..Z.
std::string uppercase_ascii(const std::string& text);
// Equal with only the letters A..Z folded.
bool lps_streq_ci(const char* a, const char* b);

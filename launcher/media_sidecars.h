// The launcher's remembered set-up choices: "rom.cfg" (the media path),
// "disc.cfg" (the disc, or one line per disc of a set) and "bios.cfg"
// (the BIOS path). Each holds one value and a line feed; an empty value
// removes the file. They are read and written through the code generator
// host's line files, the form the host's start-up reads too.
#pragma once
#include <string>
#include <vector>

// Longest disc set text kept in disc.cfg; a longer set keeps the media path.
constexpr size_t kDiscSetTextMax = 4159;

// The value a sidecar's text holds: its first line without trailing line
// ends and blanks, at most 1023 bytes; false when it is empty or longer.
bool media_sidecar_value(const char* text, size_t size, std::string* out);

// disc.cfg's value for a roster: the slot paths joined by "\n" (an empty
// slot an empty line); the media path when that text would exceed
// kDiscSetTextMax or when no slot's path opens for reading.
std::string media_sidecar_disc_text(const std::vector<std::string>& slot_paths, const std::string& media_path);

// Writes `value` into `dir`/`name` (dir "" = the working folder), or
// removes the file when the value is empty. A full name over 1099
// characters, or a write that fails, is skipped without a word.
void media_sidecar_write_in(const std::string& dir, const char* name, const std::string& value);

// The folder part of a path (before its last "/" or "\"); "" when none.
std::string media_sidecar_folder_of(const std::string& path);

// A remembered path: `name` itself when it holds a folder separator or a
// drive colon, else `name` in the working folder, then in `exe_dir`; the
// first whose value opens for reading. False when none does.
bool media_sidecar_try_cached(const char* name, const std::string& exe_dir, std::string* out);

// The path opens for binary reading (tested anew on every call).
bool lm_path_opens(const char* path);
// The file-name part of a path: after its last "/" or "\".
const char* lm_file_name_part(const char* path);

// The file-name parts of two texts (after the last "/" or "\") are equal,
// ASCII case ignored; 0 when either text is empty.
int lm_same_cache_name(const char* a, const char* b);

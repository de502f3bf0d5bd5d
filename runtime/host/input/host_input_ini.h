// input.ini beside the executable: the gamepad mapping file. A missing file
// is written with the commented default (replaced whole, never
// half-written); an existing one is read into the maps of host_input_map.h
// ([controller] enabled and deadzone, [mapping], [mapping.<guid>]). Lines,
// sections and names it does not know are ignored. Emulation thread only.
#pragma once
#include <filesystem>
#include <functional>
#include <string>

// One meaningful line of the file as the game reads it: comments cut at
// ";" or "#", white space trimmed. A header gives its section name
// lower-cased; any other line with "=" gives its key lower-cased and its
// value as written. The launcher's pad store reads through the same scan,
// so both see the same file.
struct InputIniLine {
    bool header;
    std::string section; // the section this line opens or sits in
    std::string key;
    std::string value;
};
void input_ini_scan(const std::string& text, const std::function<void(const InputIniLine&)>& visit);

// The default file, byte for byte (872 bytes, LF line ends).
const std::string& input_ini_default_text(void);
// Applies the lines of a file to maps that host_input_map_reset() prepared.
void input_ini_apply(const std::string& text);

// Rebuilds the maps from input.ini in the executable's folder (writing the
// default file when there is none), then loads the keyboard bindings.
void load_input_config(const char* argv0);
// The same with input.ini in `folder`.
void load_input_config_in(const std::filesystem::path& folder, const char* argv0);

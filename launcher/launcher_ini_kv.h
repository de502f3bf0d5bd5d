// Sets one key in one section of an INI file, keeping every other line as
// it stands (CRLF becomes LF). The launcher keeps the host hotkeys of
// config.ini's [KeyMap] through it. Launcher thread only.
#pragma once
#include <string>

// The file's new text: the key's active line replaced, else its line
// commented out with "#" uncommented, else the line added after the
// section's last non-blank line; the section appended when missing.
std::string launcher_ini_kv_apply(const std::string& text, const char* section, const char* key, const char* value);
// The same on the file at `path` (written whole through a temporary); a
// null value writes the key with nothing after "=". 1 when written.
int launcher_ini_kv_write(const char* path, const char* section, const char* key, const char* value);

/* The launcher's one INI editor: sets a single key in a single section and
   keeps every other line of the file as it was. Used by the binding stores
   and the platform settings file of the other console profiles. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* Sets `key = value` (null value: empty) in `[section]` of the file at
   `path`: replaces the key's active line, else a line that comments the key
   out with "#", else adds the line after the section's last non-blank line;
   a missing section is appended. The file is replaced whole (line feeds
   only); one that cannot be written is left as it was. */
void launcher_ini_kv_write(const char* path, const char* section, const char* key, const char* value);

#ifdef __cplusplus
}
#endif

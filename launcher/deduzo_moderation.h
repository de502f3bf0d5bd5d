// The player's list of online accounts to ignore (chat hidden) or block
// (hidden everywhere, kept out of matchmaking), kept in "moderation.ini"
// beside the launcher's assets. Keyed by the lobby server's opaque account
// id; the label is a readable reminder, never matched. One process-wide
// table of up to 512 entries; every change is written at once.
#pragma once
#include <stddef.h>

#include <string>

// Empties the list, marks it loaded, remembers "<dir>/moderation.ini"
// ("." for a null or empty dir) and reads that file when it exists. 0.
int deduzo_moderation_load(const char* dir);
// Rewrites the file; 0, or -1 before any load or when it cannot be written.
int deduzo_moderation_save();
int deduzo_moderation_level(const char* id); // 0 none, 1 ignored, 2 blocked
int deduzo_moderation_is_ignored(const char* id);
int deduzo_moderation_is_blocked(const char* id);
// Adds, relabels, changes or (level 0) removes an entry, then saves. An id
// that could not stand in the file ("=", "[", ";", a blank or a control
// character anywhere, '#' first) is refused.
void deduzo_moderation_set(const char* id, const char* label, int level);
int deduzo_moderation_count();
int deduzo_moderation_get(int index, char* id_buf, size_t id_size, char* label_buf, size_t label_size,
                          int* level_out);
// The blocked ids joined by ';'; the whole length, also when only a prefix
// of whole ids fits in buf (null buf: only the length).
int deduzo_moderation_blocked_list(char* buf, size_t size);

// The file's text: parse replaces the table (as load does, without a path
// or a file); format gives what save writes.
void deduzo_moderation_parse(const char* text, size_t size);
std::string deduzo_moderation_format();

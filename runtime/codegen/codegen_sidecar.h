// The small setup files of the code generator host ("bios.cfg",
// "disc.cfg", the generate stamp, the toolchain stamp): their texts read
// and written. A reader takes the first line and strips trailing tabs,
// blanks, CR and LF; an empty line counts as absent.
#pragma once
#include <stddef.h>

#include <string>
#include <vector>

// The first line of a text, stripped; false when it is empty.
bool codegen_sidecar_first_line(const char* text, size_t size, std::string* out);
// Every line of a text (a multi-disc "disc.cfg"), stripped, empty ones kept
// as empty entries, at most `max` lines; a last line without LF counts.
std::vector<std::string> codegen_sidecar_lines(const char* text, size_t size, size_t max);
// The generate stamp: a decimal count of seconds since 1970 on the first
// line (at most 63 characters); false for anything else or for 0.
bool codegen_sidecar_stamp(const char* text, size_t size, long long* seconds);

// The same over files: the first line of the file at path (at most 64 KiB
// read); false when it cannot be read or the line is empty.
bool codegen_read_line_file(const std::string& path, std::string* out);
// Writes text and LF to path through a temporary (so a reader never sees
// half of it); an empty text deletes the file. False when it failed.
bool codegen_write_line_file(const std::string& path, const std::string& text);

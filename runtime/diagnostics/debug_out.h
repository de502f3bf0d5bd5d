// The one folder the inspection commands write their files into,
// "debug_out" beside the program. A request names a file by a bare name
// only (no folders, no ".."), and a file already there is never replaced,
// so a client of the loopback port cannot reach or clobber anything else.
#pragma once

#include <stddef.h>

#include <filesystem>
#include <string>

enum class DebugOutResult { written, bad_name, exists, failed };

// True for a bare file name: 1 to 255 bytes, none of them "/", "\", ":" or
// a control character, and no ".." anywhere.
bool debug_out_name_ok(const char *name);

// The folder: psx_exe_dir()/debug_out unless a test pointed it elsewhere.
std::filesystem::path debug_out_dir();
// Points the folder at dir (tests); an empty path restores the default.
void debug_out_set_dir(const std::filesystem::path &dir);

// Creates the folder when missing, and inside it the folder sub when sub is
// neither null nor empty (sub must be a bare name too), then creates name
// there exclusively with the bytes. On failure nothing of the file stays;
// error, when given, receives the reason.
DebugOutResult debug_out_write(const char *sub, const char *name, const void *data, size_t size,
                               std::string *error = nullptr);

// For back ends that write by path: checks name, lets write(path, ctx) fill a
// file of a private scratch folder inside the output folder, and creates
// name from its bytes as debug_out_write does; the scratch folder goes
// again. A write that returns false gives failed.
DebugOutResult debug_out_write_via(const char *sub, const char *name, bool (*write)(const char *path, void *ctx),
                                   void *ctx, std::string *error = nullptr);

// The reply text of a refusal: "bad file name", "file exists" or
// "write failed" (written: "").
const char *debug_out_result_text(DebugOutResult result);

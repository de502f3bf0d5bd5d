// Folders and the facts about files that loading native code depends on:
// listing a folder by a shell pattern, kinds and times of entries, who owns
// an entry and who may write it, resolved paths and empty marker files.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { PSX_DIR_FILES = 0, PSX_DIR_FOLDERS = 1 };

// Calls visit (user, name) for every regular file (PSX_DIR_FILES) or folder
// (PSX_DIR_FOLDERS) directly in dir whose name matches the shell pattern,
// in byte order of the names; "." and ".." are never listed. A non-zero
// result of visit stops the walk. Returns the number of names visited, -1
// when dir cannot be read.
int psx_dir_match(const char* dir, const char* pattern, int kind,
                  int (*visit)(void* user, const char* name), void* user);

// 1 when path names a folder / a regular file (links followed).
int psx_path_is_dir(const char* path);
int psx_path_is_file(const char* path);

// Last modification of the entry in nanoseconds since 1970; 0 when unknown.
uint64_t psx_path_mtime(const char* path);

// 1 when the entry (links followed) belongs to the user running this
// process and neither its group nor others may write it; 0 otherwise or
// when it does not exist.
int psx_path_private(const char* path);

// The absolute path with every link, "." and ".." resolved, of an entry
// that exists. 1 when it fits out (with its terminator), 0 otherwise.
int psx_path_resolve(const char* path, char* out, size_t out_size);

// Opens an existing regular file for reading (links followed): a handle
// >= 0, or -1. psx_file_handle_resolve gives the absolute path of what the
// handle has open (1 when it fits out); psx_file_handle_close closes it.
int psx_file_open_read(const char* path);
int psx_file_handle_resolve(int handle, char* out, size_t out_size);
void psx_file_handle_close(int handle);
// Creates an empty file at path unless something exists there already.
// 1 when the file exists afterwards.
int psx_file_touch(const char* path);

#ifdef __cplusplus
}
#endif

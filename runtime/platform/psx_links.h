// Folder links: an entry that stands for another folder (a symbolic link
// here, a directory link on Windows), so the toolchain cache can point
// "latest" and a project's "toolchain" at one installed pack without a
// copy. Told apart from a real folder, so removing a link never removes
// what it points at.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Creates link pointing at the existing folder target (made absolute).
// Nothing may exist at link yet. 1 when made, 0 otherwise (the caller
// copies instead).
int psx_dir_link_create(const char* link, const char* target);

// 1 when the entry at path is itself a link (not followed), 0 otherwise.
int psx_path_is_link(const char* path);

#ifdef __cplusplus
}
#endif

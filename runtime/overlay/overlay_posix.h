// The overlay loader's way to the operating system: module files of a cache
// folder, build folders of another code generator or configuration, and
// overlay modules as shared objects.
#pragma once
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*psx_overlay_name_visit)(void* user, const char* name);

// Visits the module files ("*_*.so") of dir in name order; their number, 0
// when dir cannot be read.
int psx_overlay_posix_scan_cache_dir(const char* dir, psx_overlay_name_visit visit, void* user);

// Visits the "cg*" folders of tier_dir other than expected that hold at
// least one module file; their number.
int psx_overlay_posix_find_other_cache_tag(const char* tier_dir, const char* expected, psx_overlay_name_visit visit,
                                           void* user);

// A module mapped with every symbol bound; null with the reason in error.
void* psx_overlay_posix_library_open(const char* path, char* error, size_t error_size);
// A symbol the module itself defines (none from its dependencies).
void* psx_overlay_posix_library_symbol(void* library, const char* name);
// Visits the module's exported functions in the order of its dynamic
// symbol table; their number, -1 without one.
int psx_overlay_posix_library_entry(void* library, psx_overlay_name_visit visit, void* user);
void psx_overlay_posix_library_close(void* library);

#ifdef __cplusplus
}
#endif

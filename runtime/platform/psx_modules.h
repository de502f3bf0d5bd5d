// Native code modules (ELF shared objects, DLLs on Windows) mapped into the
// process: open, look up a symbol the module itself defines, list the
// functions it exports, close. Modules are opened with every symbol bound at
// once and kept out of the global namespace, so two modules may export the
// same names. On Windows a module is opened only by a path with a folder in
// it (a bare name would be searched for), and exports come in name order.
#pragma once
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Maps the module at path. Null on failure with the system's reason in
// error (cut to error_size - 1 characters; error may be null).
void* psx_module_open(const char* path, char* error, size_t error_size);

// Address of name when the module itself defines it; null when it does not,
// also when only a library the module depends on defines that name.
void* psx_module_symbol(void* module, const char* name);

// Calls visit (user, name) for every function the module defines and
// exports, in the order of its dynamic symbol table; a non-zero result of
// visit stops the walk. Returns the number of names visited, or -1 when the
// module has no dynamic symbol table.
int psx_module_exports(void* module, int (*visit)(void* user, const char* name), void* user);

// Releases one reference to the module (null is ignored).
void psx_module_close(void* module);

#ifdef __cplusplus
}
#endif

// The images loaded into this process (the program, shared libraries,
// overlay modules): a list taken from the dynamic loader and kept, so that
// crash reports can place an address in an image from a signal handler;
// and symbol names for addresses outside signal handlers.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Retakes the list when images were loaded or unloaded since the last
// time. Not for signal handlers; the lookups below may run meanwhile.
void psx_modules_refresh(void);

// The image whose loaded segments hold `address`: 1 with its base (lowest
// loaded address) and full path. With `executable` set only segments that
// may run code count. Usable in a signal handler.
int psx_module_find(uint64_t address, int executable, uint64_t* base, const char** path);
// The program's own image: its base and the range of its executable
// segment; 1 when known. Usable in a signal handler.
int psx_module_main_text(uint64_t* base, uint64_t* text_lo, uint64_t* text_hi);

// The nearest symbol at or below `address` (demangled, into name) with the
// distance to it, and the short name and base of the image holding it.
// Returns 0 when no image holds the address; the symbol is empty when the
// image exports none near it. Not for signal handlers.
int psx_symbol_lookup(uint64_t address, char* name, size_t name_cap, uint64_t* displacement, char* module,
                      size_t module_cap, uint64_t* module_base);

#ifdef __cplusplus
}
#endif
